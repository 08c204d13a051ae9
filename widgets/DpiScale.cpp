/*
 * Rescales a widget tree by kDpiScale and prepares icons for buttons and actions. dpiScale handles
 * one widget, its font and its icons, then calls itself for the child widgets, so one call on the
 * top widget covers the tree as it stands; widgets added later are not reached. It works from the
 * current sizes and keeps no mark of what is done, so a second call on the same tree scales it
 * again. setIconAtNx and ThemeHelpers::invertIcon work on a single button and do not depend on
 * that walk.
 */
#include "widgets/DpiScale.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>

QString ThemeHelpers::defStyleName;
QPalette ThemeHelpers::defPalette;
QFont ThemeHelpers::defFont;

namespace {

// Maxima above this are "unlimited" and stay.
constexpr int kLargestScaledMaximum = 99999;

// The cast drops the fraction, so sizes round down and negative positions move towards zero.
int scaled(int value) { return int(value * kDpiScale); }
QSize scaled(const QSize& s) { return QSize(scaled(s.width()), scaled(s.height())); }

// The factor hangs on the family name: 10 point Segoe UI becomes 13.3, 10 point Arial becomes 15.
// A family not listed returns before setFont and keeps its font untouched.
void scaleFont(QWidget* widget)
{
    QFont font = widget->font();
    const QString family = font.family();
    // A font set in pixels has no point size (-1): its pixels grow instead.
    auto grow = [&font](double factor) {
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() * factor);
        else if (font.pixelSize() > 0)
            font.setPixelSize(qRound(font.pixelSize() * factor));
    };
    if (family == QLatin1String("Segoe UI")) {
        grow(1.33);
    } else if (family == QLatin1String("Arial Black") || family == QLatin1String("Arial") ||
               family == QLatin1String("Tahoma") || family == QLatin1String("Verdana")) {
        grow(1.5);
    } else if (family == QLatin1String(".SF NS Text") || family == QLatin1String(".AppleSystemUIFont")) {
        if (font.pointSize() == 9) font.setPointSizeF(12.0);
    } else {
        return;
    }
    widget->setFont(font);
}

} // namespace

void dpiScale(QWidget* widget, bool child)
{
    // Taken before the limits change, since raising a minimum can resize the widget at once and
    // the size would then be scaled twice.
    const QSize size = widget->size();
    if (widget->minimumWidth() != 0) widget->setMinimumWidth(scaled(widget->minimumWidth()));
    if (widget->minimumHeight() != 0) widget->setMinimumHeight(scaled(widget->minimumHeight()));
    // Qt's default maximum, 16777215, lies above the bound, so a widget without a maximum of its
    // own stays unlimited.
    if (widget->maximumWidth() <= kLargestScaledMaximum) widget->setMaximumWidth(scaled(widget->maximumWidth()));
    if (widget->maximumHeight() <= kLargestScaledMaximum) widget->setMaximumHeight(scaled(widget->maximumHeight()));
    // A child's position is relative to its parent and has to grow with it; the top widget keeps
    // its place and changes only its size.
    if (child) {
        const QPoint p = widget->pos();
        widget->setGeometry(scaled(p.x()), scaled(p.y()), scaled(size.width()), scaled(size.height()));
    } else {
        widget->resize(scaled(size.width()), scaled(size.height()));
    }
    scaleFont(widget);

    if (auto* push = qobject_cast<QPushButton*>(widget)) {
        // This looks at the height after scaling: a button still at 30 or less is held at exactly
        // 32.
        if (push->height() <= 30) {
            push->setMinimumHeight(32);
            push->setMaximumHeight(32);
            push->setSizePolicy(QSizePolicy::Fixed, push->sizePolicy().horizontalPolicy());
        }
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        // Runs after scaleFont and sees the grown font: a 10 point Segoe UI label is now 13.3,
        // which pointSize() rounds to 13, and is set back to 12.
        if (label->font().pointSize() == 13) {
            QFont font = label->font();
            font.setPointSize(12);
            label->setFont(font);
        }
    }
    if (auto* tool = qobject_cast<QToolButton*>(widget)) {
        QFont font = tool->font();
        font.setPointSize(12);
        tool->setFont(font);
    }
    if (auto* table = qobject_cast<QTableWidget*>(widget)) {
        table->setIconSize(scaled(table->iconSize()));
        for (QHeaderView* header : {table->horizontalHeader(), table->verticalHeader()}) {
            header->setDefaultSectionSize(scaled(header->defaultSectionSize()));
            header->setMinimumSectionSize(scaled(header->minimumSectionSize()));
        }
    }
    // Push and tool buttons are QAbstractButtons too, so their icon size is scaled here and not in
    // their own branches above.
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) button->setIconSize(scaled(button->iconSize()));
    if (auto* tabs = qobject_cast<QTabWidget*>(widget)) tabs->setIconSize(scaled(tabs->iconSize()));
    if (auto* combo = qobject_cast<QComboBox*>(widget)) combo->setIconSize(scaled(combo->iconSize()));
    if (auto* bar = qobject_cast<QToolBar*>(widget)) {
        bar->setIconSize(scaled(bar->iconSize()));
        for (QAction* action : bar->actions()) scaleActionIcon(action);
    }
    if (auto* menu = qobject_cast<QMenu*>(widget))
        for (QAction* action : menu->actions()) scaleActionIcon(action);

    // children() also returns layouts, actions and other plain objects; the type test is what
    // makes the static_cast valid.
    for (QObject* object : widget->children())
        if (object->isWidgetType()) dpiScale(static_cast<QWidget*>(object), true);
}

// The second argument is ignored. An icon with one size gains a scaled copy beside the original, a
// 16 and 32 pair gains a smaller one, and other icons stay as they are.
void scaleActionIcon(QAction* action, double)
{
    QIcon icon = action->icon();
    if (icon.isNull()) return;
    const QList<QSize> sizes = icon.availableSizes(QIcon::Normal, QIcon::Off);
    if (sizes.size() == 1) {
        const QPixmap pixmap = icon.pixmap(sizes[0], QIcon::Normal, QIcon::Off);
        icon.addPixmap(pixmap.scaled(scaled(sizes[0]), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        action->setIcon(icon);
        return;
    }
    const bool pair = sizes.size() == 2 && ((sizes[0] == QSize(16, 16) && sizes[1] == QSize(32, 32)) ||
                                            (sizes[0] == QSize(32, 32) && sizes[1] == QSize(16, 16)));
    if (!pair) return;
    const QPixmap first = icon.pixmap(sizes[0], QIcon::Normal, QIcon::Off);
    // Made from whichever size is listed first: 16 gives 9 and 32 gives 19, fractions dropped.
    const QSize small(int(sizes[0].width() * 0.6), int(sizes[0].height() * 0.6));
    QIcon fresh;
    fresh.addPixmap(first.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    for (const QSize& s : sizes) fresh.addPixmap(icon.pixmap(s, QIcon::Normal, QIcon::Off));
    action->setIcon(fresh);
}

void setIconAtNx(QAbstractButton* button, const QString& file, double, const QSize& size, QIcon::Mode, QIcon::State)
{
    QIcon icon;
    icon.addFile(file, size, QIcon::Normal, QIcon::Off);
    const QList<QSize> sizes = icon.availableSizes(QIcon::Normal, QIcon::Off);
    // Set before the @2x file is added, so the button takes its size from the base image; if that
    // yields no size, the button keeps its former one.
    if (!sizes.isEmpty()) button->setIconSize(sizes.first());
    QString twice = file;
    const int dot = twice.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        twice += QStringLiteral("@2x");
    else
        twice.insert(dot, QStringLiteral("@2x"));
    if (QFileInfo::exists(twice)) icon.addFile(twice, size, QIcon::Normal, QIcon::Off);
    button->setIcon(icon);
}

void ThemeHelpers::invertIcon(QPushButton* button)
{
    const QIcon old = button->icon();
    QIcon inverted;
    for (const QSize& size : old.availableSizes(QIcon::Normal, QIcon::Off)) {
        QImage image = old.pixmap(size, QIcon::Normal, QIcon::Off).toImage();
        // InvertRgb leaves the alpha channel alone, so transparent areas stay transparent. Only
        // the Normal, Off images are carried over; an icon that lists no sizes leaves the button
        // with an empty one.
        image.invertPixels(QImage::InvertRgb);
        inverted.addPixmap(QPixmap::fromImage(image), QIcon::Normal, QIcon::Off);
    }
    button->setIcon(inverted);
}
