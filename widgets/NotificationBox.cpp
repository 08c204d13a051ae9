#include "widgets/NotificationBox.h"

#include "widgets/Translate.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QMessageBox>

bool NotificationBox::show(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent,
                    Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    // Notices name the files they are about; a name is shown as it is spelt.
    box.setTextFormat(Qt::PlainText);
    auto* check = new QCheckBox(qo("Diesen Hinweis nicht mehr anzeigen"), &box);
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    auto* buttons = box.findChild<QDialogButtonBox*>();
    if (grid && buttons) {
        // The check box takes the buttons' place; they move one row down.
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(buttons), &row, &column, &rowSpan, &columnSpan);
        grid->removeWidget(buttons);
        grid->addWidget(check, row, column, rowSpan, columnSpan, Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(buttons, row + 1, column, rowSpan, columnSpan);
    }
    box.exec();
    return check->isChecked();
}
