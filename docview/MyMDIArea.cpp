#include "docview/MyMDIArea.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

QMdiSubWindow* MyMDIArea::activeSubWindow()
{
    if (QMdiSubWindow* current = currentSubWindow()) return current;
    if (QApplication::activeWindow()) return nullptr;
    const QList<QMdiSubWindow*> windows = subWindowList(QMdiArea::ActivationHistoryOrder);
    if (windows.isEmpty()) return nullptr;
    QMdiSubWindow* last = windows.last();
    activateLater(last);
    return last;
}

void MyMDIArea::activateLater(QMdiSubWindow* window)
{
    // Asked from inside a switch between maximised windows (a show or focus
    // event of the switch wants to know the active window), activating at
    // once starts a switch back, and the two chase each other without end.
    // Once the event that asked has been handled, the window is activated,
    // unless another one has become current by then.
    const QPointer<QMdiSubWindow> target(window);
    QTimer::singleShot(0, this, [this, target] {
        if (target && !currentSubWindow()) setActiveSubWindow(target);
    });
}
