// PanoScrollCanvas: the scroll area in the middle of a document window. Its
// viewport is a PaintCanvas that the window's renderer draws into; it hands
// every mouse, wheel, focus and enter/leave event to the window's current
// tool and repaints what the tool reports dirty; it shows file-name tool tips
// and the input-image menu, draws the inverted rubber lines of the tools and
// takes dropped photos or a project file. Its scroll bars are the ones the
// view state sets through the host's scrollBars callback (scrollBarsOf).
// GUI thread only.
#pragma once

#include "core/Rect.h"

#include <QAbstractScrollArea>
#include <QUrl>

#include <string>
#include <vector>

class MDIChildWin;
class PaintCanvas;

class PanoScrollCanvas : public QAbstractScrollArea {
    Q_OBJECT
public:
    PanoScrollCanvas(QWidget* parent, MDIChildWin* window);

    // The mouse flags word of the tools: 1 Shift, 2 Ctrl, 4 left, 8 right.
    static int flagsOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
    // The host's scrollBars callback on a document window's canvas: command
    // 1 reads the position, 0 sets it, 2 sets the range 0 .. value - page
    // and remembers value as the content extent, 3 reads that extent.
    // window is the document window's hostHandle.
    static int scrollBarsOf(void* window, int horizontal, int command, int value);
    // The local file names of dropped URLs, slashes only, sorted by
    // character code; non-local URLs give nothing.
    static std::vector<std::wstring> droppedNames(const QList<QUrl>& urls);
    // Opens a project file or imports photos into the window, as a drop does.
    void takeDroppedFiles(const std::vector<std::wstring>& names);

    MDIChildWin* window = nullptr;
    PaintCanvas* paintCanvas = nullptr;
    bool rubberPending = false;
    int rubberLines[2][4] = {};
    int contentExtent[2] = {0, 0}; // vertical, horizontal
    // Paints that rendered the view anew (and so wiped any rubber line).
    int fullPaints = 0;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool hasPanorama() const;
    // Repaints the viewport at once when the tool marked more than a pixel.
    void repaintDirty(const kvl::_trect& dirty);
};
