// Message boxes whose text is shown as characters. Most of the program's
// boxes name something from outside (a project, a photo, a file, a preset):
// left to guess, the toolkit would take a name such as "<h1>x</h1>.dud" for
// markup and draw it, or load the picture an <img> names. These take the
// static QMessageBox calls' arguments and answer as they do. GUI thread only.
#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace PlainMessageBox {

// Runs a box with icon, title, text and buttons modally; the button that
// closed it, or NoButton when it was closed without one.
QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                                 QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                 QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

QMessageBox::StandardButton critical(QWidget* parent, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                     QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
QMessageBox::StandardButton warning(QWidget* parent, const QString& title, const QString& text,
                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
QMessageBox::StandardButton information(QWidget* parent, const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

} // namespace PlainMessageBox
