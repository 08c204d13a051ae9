/*
 * Builds and runs modal message boxes whose text is taken literally. The four named variants only
 * choose an icon and hand everything to show, which sets up the box, picks a default button,
 * blocks in exec and translates the clicked button into its standard value.
 */
#include "widgets/PlainMessageBox.h"

#include <QAbstractButton>
#include <QPushButton>

namespace PlainMessageBox {

QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                                 QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    // The box starts with no text, so the caller's text is set only once the format is plain and
    // is never examined for markup.
    QMessageBox box(icon, title, QString(), buttons, parent);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    // button() gives null for a button the box lacks, so a default outside the requested set also
    // takes the fallback below.
    if (defaultButton != QMessageBox::NoButton && box.button(defaultButton)) {
        box.setDefaultButton(defaultButton);
    } else {
        // As the toolkit's own boxes do: Return means the first accepting button.
        for (QAbstractButton* button : box.buttons())
            if (box.buttonRole(button) == QMessageBox::AcceptRole) {
                // With Ok | Cancel this picks Ok; Yes has a role of its own, so Yes | No leaves
                // the loop without a choice.
                box.setDefaultButton(qobject_cast<QPushButton*>(button));
                break;
            }
    }
    box.exec();
    // A null clicked button maps to NoButton.
    return box.standardButton(box.clickedButton());
}

QMessageBox::StandardButton critical(QWidget* parent, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    return show(parent, QMessageBox::Critical, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton warning(QWidget* parent, const QString& title, const QString& text,
                                    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    return show(parent, QMessageBox::Warning, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton information(QWidget* parent, const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    return show(parent, QMessageBox::Information, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    return show(parent, QMessageBox::Question, title, text, buttons, defaultButton);
}

} // namespace PlainMessageBox
