/*
 * Maps levels to columns and back, and draws two triangular pointers the mouse can move. A press
 * picks a pointer, moves carry it through dragTo() and the release lets go; dragging holds the
 * choice in between. Each paint renders both pointers afresh, so a new value needs just a repaint.
 */
#include "filters/THiLoBar.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

THiLoBar::THiLoBar(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

void THiLoBar::SetPositionLo(int v)
{
    low = std::clamp(v, 0, 255);
    repaint();
}

void THiLoBar::SetPositionHi(int v)
{
    high = std::clamp(v, 0, 255);
    repaint();
}

void THiLoBar::SetDown(bool d)
{
    if (d == down)
        return;
    down = d;
    repaint();
}

int THiLoBar::columnOf(int v) const { return margin + ((width() - 1 - 2 * margin) * v) / 255; }

// Both mappings truncate, so a bar under 266 pixels wide loses levels: at width 138 the span is
// 127, level 100 sits at column 54, and column 54 reads back as 98.
int THiLoBar::valueAt(double x) const
{
    const int X = int(std::floor(x + 0.5));
    const int span = std::max(width() - 1 - 2 * margin, 1);
    return std::clamp(((X - margin) * 255) / span, 0, 255);
}

void THiLoBar::dragTo(int v)
{
    int& value = dragging == 1 ? low : high;
    const bool differs = value != v;
    value = v;
    repaint();
    // Emitted after the value is stored, so a slot reads the new one.
    if (differs)
        emit changed();
}

void THiLoBar::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const int v = valueAt(e->localPos().x());
    // The low pointer wins where both are in reach: with 100 and 104, a press at 103 takes the low
    // one.
    if (std::abs(low - v) <= kGrab)
        dragging = 1;
    else if (std::abs(high - v) <= kGrab)
        dragging = 2;
    else
        return;
    dragTo(v);
}

void THiLoBar::mouseMoveEvent(QMouseEvent* e)
{
    if (!(e->buttons() & Qt::LeftButton) || dragging == 0)
        return;
    dragTo(valueAt(e->localPos().x()));
}

void THiLoBar::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        dragging = 0;
}

void THiLoBar::PointerPaint(QPainter& p, int value, bool filled)
{
    const int c = columnOf(value);
    const int H = height();
    // Rows measured from the tip: a pointer down has its tip at the bottom.
    auto row = [&](int fromBottom) { return down ? H - fromBottom : H - 11 + fromBottom; };
    auto tri = [&](int tip, int spread, int base) {
        p.drawLine(c, row(tip), c - spread, row(base));
        p.drawLine(c - spread, row(base), c + spread, row(base));
        p.drawLine(c + spread, row(base), c, row(tip));
    };
    // The half-width of 5 equals the margin, so at level 0 the outline starts at column 0.
    tri(1, 5, 10);
    if (filled) {
        tri(2, 4, 9);
        tri(3, 3, 8);
        tri(4, 2, 7);
        p.drawLine(c, row(2), c, row(3));
        p.drawLine(c, row(3), c, row(4));
        p.drawLine(c, row(4), c, row(7));
    }
}

void THiLoBar::Update()
{
    image.fill(palette().color(QPalette::Window));
    QPainter p(&image);
    p.setPen(Qt::black);
    PointerPaint(p, high, false);
    PointerPaint(p, low, true);
}

void THiLoBar::paintEvent(QPaintEvent*)
{
    if (image.size() != size())
        image = QImage(size(), QImage::Format_RGB32);
    Update();
    QPainter(this).drawImage(0, 0, image);
}
