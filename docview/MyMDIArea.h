// MyMDIArea: the main window's area of document windows. Its operation
// activeSubWindow is how every part of the program finds the document it
// works on. GUI thread only.
#pragma once

#include <QMdiArea>

class MyMDIArea : public QMdiArea {
    Q_OBJECT
public:
    using QMdiArea::QMdiArea;

    // The current sub-window; null while another top-level window (a dialog)
    // is active and none is current; otherwise the most recently used one,
    // activated again; null without sub-windows.
    QMdiSubWindow* activeSubWindow();
    // Makes window the active one as soon as the event being handled is done.
    void activateLater(QMdiSubWindow* window);
};
