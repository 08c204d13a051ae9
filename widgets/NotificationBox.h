// A notice with a check box against further showing. The caller keeps the
// choice in the settings record and asks only while its flag allows it.
// GUI thread only.
#pragma once

#include <QString>

class QWidget;

class NotificationBox {
public:
    // Runs the box modally; true when "do not show again" was ticked.
    static bool show(QWidget* parent, const QString& title, const QString& text);
};
