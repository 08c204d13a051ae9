#include "dialogs/ScrollCanvasWidget.h"

#include "dialogs/PRenderHost.h"
#include "dialogs/PaintCanvas.h"

#include <QKeyEvent>
#include <QPaintEvent>

ScrollCanvasWidget::ScrollCanvasWidget(QWidget* parent) : QAbstractScrollArea(parent)
{
    canvas = new PaintCanvas(this);
    setViewport(canvas);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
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
