/*
 * Routes the paint, resize and key events of a scrollable canvas: on a repaint the host, once set,
 * draws into the canvas's image before the canvas paints itself, and on a resize it is asked to
 * update the scroll bars, whose ranges setPictureRanges computes.
 */
#include "dialogs/ScrollCanvasWidget.h"

#include "dialogs/PRenderHost.h"
#include "dialogs/PaintCanvas.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QScrollBar>

ScrollCanvasWidget::ScrollCanvasWidget(QWidget* parent) : QAbstractScrollArea(parent)
{
    canvas = new PaintCanvas(this);
    setViewport(canvas);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    // The viewport covers the area and gets the mouse moves, so it needs tracking of its own.
    canvas->setMouseTracking(true);
}

void ScrollCanvasWidget::keyPressEvent(QKeyEvent* event)
{
    if (keyPressed(event)) {
        event->accept();
        return;
    }
    if (keysToScrollArea) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void ScrollCanvasWidget::paintEvent(QPaintEvent* event)
{
    canvas->updateBitmapSize();
    if (host)
        host->renderCanvas(&canvas->image, event->rect());
    canvas->paintCanvas();
}

void ScrollCanvasWidget::resizeEvent(QResizeEvent*)
{
    if (host)
        host->updateScrollBars();
}

bool ScrollCanvasWidget::keyPressed(QKeyEvent*) { return false; }

void ScrollCanvasWidget::setPictureRanges(int width, int height, double scale)
{
    QScrollBar* hb = horizontalScrollBar();
    QScrollBar* vb = verticalScrollBar();
    const QWidget* view = viewport();
    hb->setPageStep(view->width());
    vb->setPageStep(view->height());
    if (width > 0 && height > 0) {
        // At scale 4 a picture 4000 pixels wide takes 1000; a view of 800 leaves 0 to 200. Qt
        // raises a negative maximum to the minimum, so a picture that fits cannot scroll.
        hb->setRange(0, int(width / scale) - view->width());
        vb->setRange(0, int(height / scale) - view->height());
        return;
    }
    hb->setRange(0, 10 - view->width());
    vb->setRange(0, 10 - view->height());
    hb->setValue(0);
    vb->setValue(0);
    viewport()->update();
}
