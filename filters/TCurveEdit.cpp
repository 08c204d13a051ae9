/*
 * Lets the user shape a 256-entry level table with the mouse and paints it over a histogram. Mode
 * 0 draws freehand straight into the curve's lut; modes 1 and 2 edit control points, from which
 * RenderCurves rebuilds lut as a Catmull-Rom spline or as straight lines. Mouse positions pass
 * through curvePosition into table coordinates; a press then selects or adds a point, and a move
 * drags, removes or restores it. The state of such a gesture lives in active, deleted and lastPos.
 * Edits hold lock_, which the helpers leave to their callers.
 */
#include "filters/TCurveEdit.h"

#include <QMouseEvent>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

int clampLevel(int v) { return std::clamp(v, 0, 255); }

// Rounds a mouse coordinate to the nearest integer, halves upward.
int roundHalfUp(double v) { return int(std::floor(v + 0.5)); }

// One Catmull-Rom coordinate at t between b and c, tangents from a and d.
double spline(double a, double b, double c, double d, double t)
{
    // Gives b at t = 0 and c at t = 1, so the curve runs through its control points.
    return 0.5 * (2 * b + (c - a) * t + (2 * a - 5 * b + 4 * c - d) * t * t + (3 * b - a - 3 * c + d) * t * t * t);
}

} // namespace

// With tracking on, moves arrive without a pressed button too, which the cross cursor over a point
// depends on.
TCurveEdit::TCurveEdit(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

// Maps a widget position to column and level, level 0 at the bottom. At 258 x 258 pixels both
// scales are 1: pixel (1, 1) gives (0, 255) and pixel (256, 256) gives (255, 0). Positions at or
// beyond the edge fall outside 0 .. 255, so callers clamp or skip them before indexing lut.
QPoint TCurveEdit::curvePosition(const QPointF& p) const
{
    const double sx = (width() - 2) / 256.0;
    const double sy = (height() - 2) / 256.0;
    const int X = roundHalfUp(p.x());
    const int Y = roundHalfUp(p.y());
    return QPoint(int(X / sx + 0.5) - 1, 256 - int(Y / sy + 0.5));
}

// Mode 0 replaces lut by manualLut, including strokes from the mouse handlers, which write lut
// alone. The caller holds lock_.
void TCurveEdit::bringTableInLine()
{
    if (mode_ == 0)
        std::memcpy(curve->lut, curve->manualLut, 256);
    else if (mode_ == 1 || mode_ == 2)
        RenderCurves();
}

void TCurveEdit::SetMode(int m)
{
    // Without a curve the mode is not stored either.
    if (!curve)
        return;
    QMutexLocker guard(lock_);
    mode_ = m;
    bringTableInLine();
    update();
}

void TCurveEdit::UpdateCurves()
{
    if (!curve)
        return;
    QMutexLocker guard(lock_);
    bringTableInLine();
    update();
}

// Rebuilds lut from the points, which must be sorted by x. It takes no lock, because its callers
// already hold lock_.
void TCurveEdit::RenderCurves()
{
    if (!curve)
        return;
    const std::vector<kvl::tpoint>& p = curve->points;
    uint8_t* lut = curve->lut;
    const int n = int(p.size());
    if (n == 0) {
        // A list emptied by a damaged block: the identity.
        for (int k = 0; k < 256; ++k)
            lut[k] = uint8_t(k);
        return;
    }
    for (int i = 0; i < n; ++i) {
        // Neighbours beyond the list repeat the end point, so the end segments need no special
        // case.
        const kvl::tpoint& P0 = p[size_t(std::max(i - 1, 0))];
        const kvl::tpoint& P1 = p[size_t(i)];
        const kvl::tpoint& P2 = p[size_t(std::min(i + 1, n - 1))];
        const kvl::tpoint& P3 = p[size_t(std::min(i + 2, n - 1))];
        if (mode_ == 2) {
            // Skips the last point, which is its own successor, and points sharing a column, where
            // the slope would divide by zero.
            if (P2.x <= P1.x)
                continue;
            // From (0, 0) to (4, 10) the step is 2.5 and the columns get 0, 3, 5, 8, 10. The loop
            // header advances v, so columns skipped as out of range still count towards the slope.
            const double step = double(P2.y - P1.y) / double(P2.x - P1.x);
            double v = P1.y;
            for (int x = P1.x; x <= P2.x; ++x, v += step) {
                if (x < 0 || x > 255)
                    continue;
                lut[x] = uint8_t(clampLevel(int(v + 0.5)));
            }
        } else {
            int lastX = INT32_MIN, lastY = INT32_MIN;
            double t = 0.0;
            // For points within 0 .. 255 a step of 0.001 moves x by less than one column, so the
            // segment leaves no gaps. Where the spline turns back in x, the later sample wins.
            for (int s = 0; s < 1000; ++s, t += 0.001) {
                const int x = clampLevel(int(spline(P0.x, P1.x, P2.x, P3.x, t) + 0.5));
                const int y = clampLevel(int(spline(P0.y, P1.y, P2.y, P3.y, t) + 0.5));
                if (x == lastX && y == lastY)
                    continue;
                lut[x] = uint8_t(y);
                lastX = x;
                lastY = y;
            }
        }
    }
    // Must follow the segments: the spline can swing past the first or last point, and these two
    // loops overwrite that with the constant end levels.
    for (int k = 0; k < p[0].x && k < 256; ++k)
        lut[k] = uint8_t(clampLevel(p[0].y));
    for (int k = std::max(p[size_t(n - 1)].x + 1, 0); k < 256; ++k)
        lut[k] = uint8_t(clampLevel(p[size_t(n - 1)].y));
}

void TCurveEdit::Smooth()
{
    if (!curve || mode_ != 0)
        return;
    QMutexLocker guard(lock_);
    uint8_t L[256];
    // The averages read a copy; in place, each column would take in neighbours already smoothed.
    std::memcpy(L, curve->lut, 256);
    auto at = [&](int i) { return int(L[std::clamp(i, 0, 255)]); };
    // Columns 0 and 255 stay as they are. Near the ends the index is clamped: levels 10, 20, 30,
    // 40 give column 1 (10 + 10 + 20 + 30 + 40 + 2) / 5 = 22.
    for (int c = 1; c <= 254; ++c)
        curve->lut[c] = uint8_t((at(c - 2) + at(c - 1) + at(c) + at(c + 1) + at(c + 2) + 2) / 5);
    update();
}

// Sets active to the point within kHitRadius of (x, y), measured in table units rather than
// pixels, or to -1. At or beyond an end point's column only that end point is tested.
void TCurveEdit::Set_Active(int x, int y)
{
    const std::vector<kvl::tpoint>& p = curve->points;
    const int n = int(p.size());
    auto hit = [&](int i) { return std::abs(p[size_t(i)].x - x) <= kHitRadius && std::abs(p[size_t(i)].y - y) <= kHitRadius; };
    active = -1;
    if (n == 0)
        return;
    if (x <= p[0].x) {
        active = hit(0) ? 0 : -1;
        return;
    }
    if (x >= p[size_t(n - 1)].x) {
        active = hit(n - 1) ? n - 1 : -1;
        return;
    }
    for (int i = 0; i + 1 < n; ++i) {
        if (!(p[size_t(i)].x <= x && x <= p[size_t(i + 1)].x))
            continue;
        active = -1;
        // The nearer neighbour by column is tried first, the right one on a tie. If x is exactly
        // on an inner point, both adjoining intervals match and the later one decides.
        const bool leftNearer = x - p[size_t(i)].x < p[size_t(i + 1)].x - x;
        const int first = leftNearer ? i : i + 1;
        const int second = leftNearer ? i + 1 : i;
        if (hit(first))
            active = first;
        else if (hit(second))
            active = second;
    }
}

// Restores strictly rising columns after point i has moved. With more than two points, one that
// reaches or passes a neighbour's column is erased, and its index is kept for check_insert.
void TCurveEdit::check_delete(int i)
{
    std::vector<kvl::tpoint>& p = curve->points;
    const int n = int(p.size());
    if (i < 0 || i >= n)
        return;
    if (n == 2) {
        const int other = 1 - i;
        if (p[size_t(i)].x == p[size_t(other)].x) {
            // Two points are never merged: the moved one steps aside, to
            // the right when it stands at column 0, so that it stays a level.
            p[size_t(i)].x += p[size_t(i)].x > 0 ? -1 : 1;
        }
        // The drag must follow its point through the swap: with the other point at 20, point 1
        // dragged to 20 steps to 19, becomes point 0, and active changes to 0.
        if (p[1].x < p[0].x) {
            std::swap(p[0], p[1]);
            active = active == 1 ? 0 : 1;
        }
        return;
    }
    if ((i > 0 && p[size_t(i - 1)].x >= p[size_t(i)].x) || (i < n - 1 && p[size_t(i)].x >= p[size_t(i + 1)].x)) {
        p.erase(p.begin() + i);
        active = -1;
        deleted = i;
    }
}

// Brings back a point erased during this drag once the mouse is strictly inside its old gap. With
// points at 0, 100 and 200, dragging the middle one to 205 erases it; returning to 150 inserts it
// again at index 1.
void TCurveEdit::check_insert(int x, int y)
{
    if (deleted == -1)
        return;
    std::vector<kvl::tpoint>& p = curve->points;
    const int n = int(p.size());
    const int d = deleted;
    const bool fits = (d == 0 && n > 0 && x < p[0].x) || (d == n && n > 0 && p[size_t(n - 1)].x < x) ||
                      (d > 0 && d < n && p[size_t(d - 1)].x < x && x < p[size_t(d)].x);
    if (!fits)
        return;
    p.insert(p.begin() + d, kvl::tpoint{x, y});
    active = d;
}

void TCurveEdit::updateCursor(int x, int y)
{
    bool near = false;
    if (mode_ != 0 && curve)
        for (const kvl::tpoint& q : curve->points)
            near = near || (std::abs(q.x - x) <= kHitRadius && std::abs(q.y - y) <= kHitRadius);
    setCursor(near ? Qt::CrossCursor : Qt::ArrowCursor);
}

void TCurveEdit::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !curve)
        return;
    {
        QMutexLocker guard(lock_);
        // A removed point can only return within the gesture that removed it.
        deleted = -1;
        QPoint pos = curvePosition(e->localPos());
        lastPos = pos;
        if (mode_ == 1 || mode_ == 2) {
            Set_Active(pos.x(), pos.y());
            if (active == -1 && int(curve->points.size()) != kMaxPoints) {
                curve->points.push_back({pos.x(), pos.y()});
                std::stable_sort(curve->points.begin(), curve->points.end());
            }
            // Sorting may have moved the new point, so its index is looked up again.
            Set_Active(pos.x(), pos.y());
            if (active >= 0 && active < int(curve->points.size())) {
                pos = QPoint(clampLevel(pos.x()), clampLevel(pos.y()));
                curve->points[size_t(active)] = {pos.x(), pos.y()};
                check_delete(active);
                RenderCurves();
            }
            // A point added outside the square is kept inside it.
            for (kvl::tpoint& q : curve->points)
                q = {clampLevel(q.x), clampLevel(q.y)};
        } else if (pos.x() >= 0 && pos.x() <= 255) {
            curve->lut[pos.x()] = uint8_t(clampLevel(pos.y()));
        }
        updateCursor(pos.x(), pos.y());
    }
    update();
    // Emitted after the locked block has ended, so a directly connected slot can take the same
    // lock.
    emit changed();
}

void TCurveEdit::mouseMoveEvent(QMouseEvent* e)
{
    if (!curve)
        return;
    QPoint pos = curvePosition(e->localPos());
    // Comes before the button test so that the cursor also changes while hovering.
    updateCursor(pos.x(), pos.y());
    if (!(e->buttons() & Qt::LeftButton))
        return;
    {
        QMutexLocker guard(lock_);
        const QPoint prev = lastPos;
        lastPos = pos;
        if (mode_ == 1 || mode_ == 2) {
            pos = QPoint(clampLevel(pos.x()), clampLevel(pos.y()));
            if (active >= 0 && active < int(curve->points.size())) {
                curve->points[size_t(active)] = {pos.x(), pos.y()};
                check_delete(active);
                RenderCurves();
            } else if (active == -1 && deleted != -1) {
                check_insert(pos.x(), pos.y());
                if (active != -1)
                    RenderCurves();
            }
        } else {
            int xs, ys, xe, ye;
            // Fills every column between the last two mouse positions, since a fast stroke skips
            // some. The ends are ordered left to right for the loop.
            if (prev.x() <= pos.x()) {
                xs = prev.x(), ys = prev.y(), xe = pos.x(), ye = pos.y();
            } else {
                xs = pos.x(), ys = pos.y(), xe = prev.x(), ye = prev.y();
            }
            // Negated slope in 16.16 fixed point; the -k below turns the sign back. From (10, 0)
            // to (14, 8) r is -131072, and k = 2 adds 262144 >> 16 = 4.
            const int r = xe == xs ? 0 : int((int64_t(ys - ye) * 65536) / (xe - xs));
            for (int k = 0; xs + k <= xe; ++k) {
                const int x = xs + k;
                if (x < 0 || x > 255)
                    continue;
                curve->lut[x] = uint8_t(clampLevel(ys + int((int64_t(-k) * r) >> 16)));
            }
        }
    }
    update();
    emit changed();
}

void TCurveEdit::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        active = -1;
}

// Qt's default would forward the double click to mousePressEvent; the empty override prevents a
// second press.
void TCurveEdit::mouseDoubleClickEvent(QMouseEvent*) {}

void TCurveEdit::showEvent(QShowEvent*) {}

void TCurveEdit::DrawRaster(QPainter& p)
{
    QPen pen(QColor(0xA0, 0xA0, 0xA0), 1.0, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const int W = width(), H = height();
    // One spacing, taken from the width, serves both directions: at 258 pixels the lines lie at
    // 64, 128 and 192.
    const int q = (W - 2) / 4;
    for (int k = 1; k <= 3; ++k) {
        p.drawLine(1, k * q, W - 1, k * q);
        p.drawLine(k * q, 1, k * q, H - 1);
    }
}

void TCurveEdit::DrawPoints(QPainter& p)
{
    const double sx = (width() - 2) / 256.0;
    const double sy = (height() - 2) / 256.0;
    const int H = height();
    p.setPen(QColor::fromRgb(curveColour));
    for (int i = 0; i < int(curve->points.size()); ++i) {
        const kvl::tpoint& q = curve->points[size_t(i)];
        const int px = int(q.x * sx + 0.5);
        const int py = int(q.y * sy + 0.5);
        // Set for each point, so the red fill of the dragged one does not carry over to the next.
        p.setBrush(i == active ? QBrush(QColor(0xFF, 0, 0)) : QBrush(Qt::NoBrush));
        p.drawRect(px - 1, H - 4 - py, 3, 3);
    }
}

void TCurveEdit::paintEvent(QPaintEvent*)
{
    if (image.size() != size())
        image = QImage(size(), QImage::Format_RGB32);
    if (curve) {
        const int W = width(), H = height();
        const double sx = (W - 2) / 256.0;
        const double sy = (H - 2) / 256.0;
        image.fill(QColor(0xDD, 0xDD, 0xDD));
        QPainter p(&image);
        // Histogram.
        int64_t series[256];
        int64_t m = 0;
        for (int b = 0; b < 256; ++b) {
            const int64_t r = hist[b], g = hist[256 + b], bl = hist[512 + b];
            series[b] = histChannel == 1 ? r : histChannel == 2 ? g : histChannel == 3 ? bl : r + g + bl;
            m = std::max(m, series[b]);
        }
        const int base = histChannel == 1 ? 0xFF0000 : histChannel == 2 ? 0x00FF00 : histChannel == 3 ? 0x0000FF : 0;
        // Halfway between the channel colour and the grey background of 221: red becomes (238,
        // 110, 110).
        p.setPen(QColor(((base >> 16) + 221) / 2, (((base >> 8) & 255) + 221) / 2, ((base & 255) + 221) / 2));
        for (int i = 1; i <= W - 2; ++i) {
            const int bin = std::clamp((256 * i) / (W - 2) - 1, 0, 255);
            // Scaled so that the tallest bin fills the height; an empty histogram has m = 0 and
            // must not divide.
            const int h = m > 0 ? int(series[bin] * (H - 2) / m) : 0;
            p.drawLine(i, H - 1, i, H - 2 - h);
        }
        DrawRaster(p);
        // Curve.
        p.setPen(QColor::fromRgb(curveColour));
        // Counterpart of curvePosition: at height 258 level 255 lies on row 1 and level 0 on row
        // 256.
        auto Y = [&](int v) { return int((256 - v) * sy + 0.5); };
        p.drawPoint(1, Y(curve->lut[0]));
        for (int k = 1; k < 256; ++k)
            p.drawLine(int(k * sx + 0.5), Y(curve->lut[k - 1]), int((k + 1) * sx + 0.5), Y(curve->lut[k]));
        // Frame.
        p.setPen(palette().color(QPalette::Dark));
        p.drawLine(0, H - 1, 0, 0);
        p.drawLine(0, 0, W - 1, 0);
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(W - 1, 0, W - 1, H - 1);
        p.drawLine(W - 1, H - 1, 0, H - 1);
        if (mode_ == 1 || mode_ == 2)
            DrawPoints(p);
    }
    QPainter w(this);
    w.drawImage(0, 0, image);
}
