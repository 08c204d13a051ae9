#include "docview/MyMDIArea.h"

#include <QApplication>
#include <QMdiSubWindow>

QMdiSubWindow* MyMDIArea::activeSubWindow()
{
    if (QMdiSubWindow* current = currentSubWindow()) return current;
    if (QApplication::activeWindow()) return nullptr;
    const QList<QMdiSubWindow*> windows = subWindowList(QMdiArea::ActivationHistoryOrder);
    if (windows.isEmpty()) return nullptr;
    QMdiSubWindow* last = windows.last();
    setActiveSubWindow(last);
    return last;
}
