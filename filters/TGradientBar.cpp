/*
 * Renders a grey ramp and its frame into a cached image, which painting copies to the widget.
 * Painting redraws it only on a size mismatch, so a later change of direction or palette takes
 * Update() and a repaint.
 */
#include "filters/TGradientBar.h"

#include <QPainter>

TGradientBar::TGradientBar(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    for (int i = 0; i < 256; ++i)
        colours[i] = qRgb(i, i, i);
}

void TGradientBar::Update()
{
    const int W = width(), H = height();
    image.fill(palette().color(QPalette::Window));
    QPainter p(&image);
    const int L = vertical ? H : W;
    const int n = L - 2;
    const int count = n > 1 ? n : 2;
    const int d = count - 1;
    const int e = vertical ? W - 1 : H - 1;
    for (int i = 1; i <= count; ++i) {
        // Runs from exactly 0 to 255: at length 130, d is 127 and i = 2 gives 255 / 127 = 2.
        const int idx = (255 * (i - 1)) / d;
        p.setPen(QColor::fromRgb(colours[vertical ? 255 - idx : idx]));
        if (vertical)
            p.drawLine(1, i, e, i);
        else
            p.drawLine(i, 1, i, e);
    }
    // The frame comes last because the ramp lines run into its right or bottom edge.
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(0, H - 1, 0, 0);
    p.drawLine(0, 0, W - 1, 0);
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(W - 1, 0, W - 1, H - 1);
    p.drawLine(W - 1, H - 1, 0, H - 1);
}

void TGradientBar::paintEvent(QPaintEvent*)
{
    if (image.size() != size()) {
        image = QImage(size(), QImage::Format_RGB32);
        Update();
    }
    QPainter(this).drawImage(0, 0, image);
}
