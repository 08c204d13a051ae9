/*
 * Turns the live widget tree into JSON lines and keeps a file in step with it. A timer set up by
 * installWidgetMap ticks in the event loop; each tick lets widgetMapText walk the visible windows
 * and build the whole text, which writeMap stores when it differs from the last text stored. Each
 * visible window gets a number, carried as "top" by the lines that belong to it. Menu entries and
 * list rows take their rectangles from the widget that draws them, converted to global screen
 * coordinates like those of the widgets.
 */
#include "app/WidgetMap.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSaveFile>
#include <QTabBar>
#include <QTimer>
#include <QWidget>

namespace zentrel {

namespace {

// Often enough for a driver that waits on a widget, rare enough to cost
// nothing beside the event loop.
constexpr int kWriteIntervalMs = 200;

// Adds the rows under parent to those of their children, descending through column 0, where item
// models by convention hang child rows. Two lens groups with 3 and 4 photos give 2 + 3 + 4 = 9.
// Depths 0 to 3 are counted; anything deeper is left out.
int countRows(const QAbstractItemModel& model, const QModelIndex& parent, int depth)
{
    // The image list is two levels deep (lens groups, photos).
    constexpr int kMaxDepth = 3;
    int rows = model.rowCount(parent);
    int total = rows;
    if (depth < kMaxDepth)
        for (int r = 0; r < rows; ++r) total += countRows(model, model.index(r, 0, parent), depth + 1);
    return total;
}

QJsonObject describe(QWidget& widget, int top)
{
    QJsonObject entry;
    entry["top"] = top;
    const QPoint origin = widget.mapToGlobal(QPoint(0, 0));
    entry["class"] = QString::fromLatin1(widget.metaObject()->className());
    entry["name"] = widget.objectName();
    entry["x"] = origin.x();
    entry["y"] = origin.y();
    entry["w"] = widget.width();
    entry["h"] = widget.height();
    entry["enabled"] = widget.isEnabled();
    if (widget.hasFocus()) entry["focus"] = true;
    if (widget.isWindow()) {
        entry["window"] = true;
        // internalWinId just reads the native handle, where winId would create a native window as
        // a side effect. It is written as a string because a JSON number read as a double may not
        // hold a large handle exactly.
        entry["wid"] = QString::number(widget.internalWinId());
        entry["title"] = widget.windowTitle();
        entry["active"] = widget.isActiveWindow();
        entry["modal"] = widget.isModal() || QApplication::activeModalWidget() == &widget;
    }
    // The first matching class decides. A widget that matches none, such as a group box that is
    // not checkable, keeps just the common keys.
    if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
        entry["text"] = button->text();
        entry["checked"] = button->isChecked();
    } else if (auto* label = qobject_cast<QLabel*>(&widget)) {
        entry["text"] = label->text();
    } else if (auto* edit = qobject_cast<QLineEdit*>(&widget)) {
        entry["text"] = edit->text();
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(&widget)) {
        entry["text"] = spin->text();
    } else if (auto* slider = qobject_cast<QAbstractSlider*>(&widget)) {
        entry["value"] = slider->value();
    } else if (auto* combo = qobject_cast<QComboBox*>(&widget)) {
        entry["text"] = combo->currentText();
    } else if (auto* group = qobject_cast<QGroupBox*>(&widget); group && group->isCheckable()) {
        entry["text"] = group->title();
        entry["checked"] = group->isChecked();
    } else if (auto* tabs = qobject_cast<QTabBar*>(&widget)) {
        entry["text"] = tabs->tabText(tabs->currentIndex());
    } else if (auto* bar = qobject_cast<QProgressBar*>(&widget)) {
        entry["value"] = bar->value();
        entry["maximum"] = bar->maximum();
    } else if (auto* view = qobject_cast<QAbstractItemView*>(&widget)) {
        if (view->model()) entry["rows"] = countRows(*view->model(), view->rootIndex(), 0);
    }
    return entry;
}

// The entries of a menu or menu bar are no widgets of their own.
template <class Menu>
void describeItems(Menu& menu, int top, QString& text)
{
    for (QAction* action : menu.actions()) {
        const QRect box = menu.actionGeometry(action);
        // An entry without a laid-out rectangle gives the pointer nothing to aim at.
        if (action->isSeparator() || !action->isVisible() || box.isEmpty()) continue;
        const QPoint origin = menu.mapToGlobal(box.topLeft());
        QJsonObject entry;
        entry["top"] = top;
        entry["item"] = action->text();
        entry["action"] = action->objectName();
        entry["x"] = origin.x();
        entry["y"] = origin.y();
        entry["w"] = box.width();
        entry["h"] = box.height();
        entry["enabled"] = action->isEnabled();
        text += QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact)) + '\n';
    }
}

// The rows of a flat list (the pages of the preferences and of the web
// export) are no widgets either; a driver aims at a page by its text.
void describeRows(QListWidget& list, int top, QString& text)
{
    for (int row = 0; row < list.count(); ++row) {
        QListWidgetItem* item = list.item(row);
        // visualItemRect is in viewport coordinates, so clipping and mapping both go through the
        // viewport, not the list with its frame. Clipping keeps the centre of the rectangle on the
        // visible part: a row at y 90, 20 high, in a viewport 100 high is reported 10 high.
        const QRect box = list.visualItemRect(item).intersected(list.viewport()->rect());
        if (item->isHidden() || box.isEmpty()) continue;
        const QPoint origin = list.viewport()->mapToGlobal(box.topLeft());
        QJsonObject entry;
        entry["top"] = top;
        entry["list"] = list.objectName();
        entry["row"] = row;
        entry["text"] = item->text();
        entry["selected"] = item->isSelected();
        entry["x"] = origin.x();
        entry["y"] = origin.y();
        entry["w"] = box.width();
        entry["h"] = box.height();
        text += QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact)) + '\n';
    }
}

void writeMap(const QString& path)
{
    static QString last;
    const QString text = widgetMapText();
    if (text == last) return;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(text.toUtf8());
    // The text is remembered only once the file is in place, so a failed write is tried again at
    // the next tick. QSaveFile swaps the finished file in, so a reader never meets half a map.
    if (file.commit()) last = text;
}

} // namespace

QString widgetMapText()
{
    QString text;
    int index = 0;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        // Hidden windows take no number, so a window's number can change from one map to the next
        // as others open or close.
        ++index;
        QList<QWidget*> widgets{top};
        widgets += top->findChildren<QWidget*>();
        for (QWidget* widget : widgets) {
            // A dialog is listed under its own window, not its parent's.
            if (!widget->isVisible() || widget->window() != top) continue;
            text += QString::fromUtf8(QJsonDocument(describe(*widget, index)).toJson(QJsonDocument::Compact)) + '\n';
            if (auto* menu = qobject_cast<QMenu*>(widget)) describeItems(*menu, index, text);
            if (auto* bar = qobject_cast<QMenuBar*>(widget)) describeItems(*bar, index, text);
            if (auto* list = qobject_cast<QListWidget*>(widget)) describeRows(*list, index, text);
        }
        // The actions stand for the state of the open project.
        if (qobject_cast<QMainWindow*>(top)) {
            for (QAction* action : top->findChildren<QAction*>()) {
                // The name is the only key that identifies an action here, as these lines carry no
                // position.
                if (action->objectName().isEmpty()) continue;
                QJsonObject entry;
                entry["top"] = index;
                entry["action"] = action->objectName();
                entry["enabled"] = action->isEnabled();
                entry["checked"] = action->isChecked();
                text += QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact)) + '\n';
            }
        }
    }
    return text;
}

void installWidgetMap(QObject* owner)
{
    const QString path = qEnvironmentVariable("ZENTREL_WIDGET_MAP");
    if (path.isEmpty()) return;
    auto* timer = new QTimer(owner);
    // The path is captured by value because the timer outlives this call; deleting the timer with
    // its owner ends the connection.
    QObject::connect(timer, &QTimer::timeout, [path]() { writeMap(path); });
    timer->start(kWriteIntervalMs);
}

} // namespace zentrel
