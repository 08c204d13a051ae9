// Adapting widgets to the screen: the recursive DPI scaling of a widget
// tree by the fixed factor 1.2, the scaling of an action's icon, a button
// icon with its double-resolution file, and the dark-theme inversion of a
// button icon (ThemeHelpers). GUI thread only.
#pragma once

#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QSize>
#include <QString>

class QAbstractButton;
class QAction;
class QPushButton;
class QWidget;

constexpr double kDpiScale = 1.2;

// Scales sizes, geometry, fonts and icon sizes of the widget and all its
// widget children; callers pass child = false.
void dpiScale(QWidget* widget, bool child = false);
// One size: adds it scaled by 1.2; the pair 16 and 32: puts the first listed
// scaled by 0.6 in front; anything else stays.
void scaleActionIcon(QAction* action, double unused = kDpiScale);
// The icon of a file and its "@2x" twin for one size (mode Normal, Off).
void setIconAtNx(QAbstractButton* button, const QString& file, double unused, const QSize& size,
                 QIcon::Mode mode = QIcon::Normal, QIcon::State state = QIcon::Off);

class ThemeHelpers {
public:
    static QString defStyleName;
    static QPalette defPalette;
    static QFont defFont;

    // Inverts the colour channels of every size of the button's icon.
    static void invertIcon(QPushButton* button);
};
