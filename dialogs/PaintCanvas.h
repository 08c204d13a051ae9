// A widget that owns a 32-bit image of its own size and paints it, always
// opaque: the viewport of every ScrollCanvasWidget and the canvas of the
// views that render themselves. Whoever draws writes into `image` between
// updateBitmapSize and the paint. GUI thread only.
#pragma once

#include <QImage>
#include <QWidget>

class PaintCanvas : public QWidget {
    Q_OBJECT
public:
    explicit PaintCanvas(QWidget* parent);

    // Replaces the image by a new one of the widget's size when the sizes
    // differ (a zero side becomes 10); the new content is undefined.
    void updateBitmapSize();
    // Makes every pixel opaque and draws the image over the whole widget.
    void paintCanvas();

    QImage image;

protected:
    void paintEvent(QPaintEvent* event) override;
};
