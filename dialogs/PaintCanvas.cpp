#include "dialogs/PaintCanvas.h"

#include <QPainter>

namespace {

// A side the image takes when the widget has none yet.
constexpr int kEmptySide = 10;

QSize imageSize(const QSize& widget)
{
    return QSize(widget.width() > 0 ? widget.width() : kEmptySide, widget.height() > 0 ? widget.height() : kEmptySide);
}

} // namespace

PaintCanvas::PaintCanvas(QWidget* parent)
    : QWidget(parent), image(imageSize(size()), QImage::Format_RGB32)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A new bitmap holds whatever memory it got: until a host draws into
    // it, it shows the widget's background, never that memory.
    image.fill(palette().color(backgroundRole()));
}

void PaintCanvas::updateBitmapSize()
{
    const QSize wanted = imageSize(size());
    if (image.size() != wanted) {
        image = QImage(wanted, QImage::Format_RGB32);
        image.fill(palette().color(backgroundRole()));
    }
}

void PaintCanvas::paintCanvas()
{
    // Hosts write whole pixels, alpha included; the screen must never see
    // through the canvas.
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] |= 0xff000000u;
    }
    QPainter painter(this);
    painter.drawImage(QRect(0, 0, width(), height()), image);
}

void PaintCanvas::paintEvent(QPaintEvent*) { paintCanvas(); }
