/*
 * Draws the overlay shapes by working out sample positions and passing them to a few pixel
 * writers. The line methods share step, which clips the line, walks it along its longer axis and
 * calls back for each sample; setPixel then blends a colour, while invertAt flips the pixel. Rows
 * are fetched only after a check against width and height, so a surface of size 0 is never
 * touched.
 */
#include "docview/LineDrawer.h"

#include "core/VirtualCamera.h"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace kvl {

namespace {

// Corners at or below this row are marked by callers as not showable.
constexpr double kFarCornerY = 100000.0;
// The colour of the quarter circles.
constexpr int kCircleColour = 0x464646;

// The cast to unsigned comes before the shift, so a colour with its top bit set gives 128 to 255
// and not a negative number.
uint32_t transparencyOf(int colour) { return uint32_t(colour) >> 24; }

} // namespace

// Needs w from 0 to 256, where 256 replaces the colour fully; more would wrap k. A channel of 100
// blended with 200 at weight 64 gives (100 * 192 + 200 * 64) / 256 = 125.
uint32_t LineDrawer::blend(uint32_t p, uint32_t c, uint32_t w)
{
    if (w == 0) return p;
    const uint32_t k = 256 - w;
    const uint32_t r = (((p & 0xff0000u) * k + (c & 0xff0000u) * w) >> 8) & 0xff0000u;
    const uint32_t g = (((p & 0xff00u) * k + (c & 0xff00u) * w) >> 8) & 0xff00u;
    const uint32_t b = (((p & 0xffu) * k + (c & 0xffu) * w) >> 8) & 0xffu;
    return (p & 0xff000000u) | r | g | b;
}

void LineDrawer::setPixel(double x, double y, int colour)
{
    const int W = width(), H = height();
    const double strength = 256.0 - transparencyOf(colour);
    if (antiAlias) {
        // Negative positions are refused first, so that the cast to int below rounds down.
        if (x < 0 || y < 0 || x >= W || y >= H) return;
        const int ix = int(x), iy = int(y);
        const double fx = x - ix, fy = y - iy;
        const auto weight = [&](double a) { return uint32_t(a * strength + 0.5); };
        // Each pixel's share is its overlap with the dot: at (10.25, 5.5) an opaque colour gets
        // weights 96 and 32 in row 5 and the same in row 6, 256 together. Shares beyond the right
        // or bottom edge are dropped.
        const uint32_t w00 = weight((1 - fx) * (1 - fy)), w10 = weight(fx * (1 - fy));
        const uint32_t w01 = weight((1 - fx) * fy), w11 = weight(fx * fy);
        const bool right = ix < W - 1, below = iy < H - 1;
        uint32_t* row = scanLine(iy);
        row[ix] = blend(row[ix], uint32_t(colour), w00);
        if (right) row[ix + 1] = blend(row[ix + 1], uint32_t(colour), w10);
        if (below) {
            uint32_t* next = scanLine(iy + 1);
            next[ix] = blend(next[ix], uint32_t(colour), w01);
            if (right) next[ix + 1] = blend(next[ix + 1], uint32_t(colour), w11);
        }
        return;
    }
    const int ix = int(x + 0.5), iy = int(y + 0.5);
    if (ix < 0 || iy < 0 || ix >= W || iy >= H) return;
    uint32_t* row = scanLine(iy);
    row[ix] = blend(row[ix], uint32_t(colour), uint32_t(strength));
}

template <class F>
bool LineDrawer::step(_tpointd a, _tpointd b, double shift, F at)
{
    const int W = width(), H = height();
    if (a.x == b.x && a.y == b.y) {
        // A point: clipping would call it too short to see.
        if (a.x < 0 || a.y < 0 || a.x >= W || a.y >= H) return false;
        at(a.x + shift, a.y + shift, 0);
        return true;
    }
    if (!VirtualCamera::clipLine(a, b, W, H)) return false;
    // The shift follows the clipping, so samples may lie just outside the surface; the pixel
    // writers check the bounds again.
    a.x += shift;
    a.y += shift;
    b.x += shift;
    b.y += shift;
    // Equal ends would make the slope 0 / 0 and end the loop before its first sample.
    if (a.x == b.x && a.y == b.y) {
        at(a.x, a.y, 0);
        return true;
    }
    // One pixel per step along the longer axis leaves no gaps, and computing from k keeps rounding
    // errors from adding up. (0, 0) to (4, 2) gives (0, 0), (1, 0.5), (2, 1) and (3, 1.5).
    if (std::fabs(a.x - b.x) > std::fabs(a.y - b.y)) {
        const double dir = b.x > a.x ? 1.0 : -1.0;
        const double slope = (a.y - b.y) / (a.x - b.x);
        for (int k = 0;; ++k) {
            const double x = a.x + k * dir;
            if (dir > 0 ? x >= b.x : x <= b.x) break;
            at(x, a.y + k * dir * slope, k);
        }
    } else {
        const double dir = b.y > a.y ? 1.0 : -1.0;
        const double slope = (a.x - b.x) / (a.y - b.y);
        for (int k = 0;; ++k) {
            const double y = a.y + k * dir;
            if (dir > 0 ? y >= b.y : y <= b.y) break;
            at(a.x + k * dir * slope, y, k);
        }
    }
    return true;
}

void LineDrawer::drawLine(const _tpointd& a, const _tpointd& b, int colour)
{
    step(a, b, 0.0, [&](double x, double y, int) { setPixel(x, y, colour); });
}

void LineDrawer::drawDashedLine(const _tpointd& a, const _tpointd& b, int colour)
{
    step(a, b, 0.0, [&](double x, double y, int) {
        // The pattern hangs on the position and not on the line's start, so clipping does not
        // shift the dashes.
        if (int(x + y) % 6 <= 3) setPixel(x, y, colour);
    });
}

void LineDrawer::invertAt(double x, double y)
{
    const int ix = int(x + 0.5), iy = int(y + 0.5);
    if (ix < 0 || iy < 0 || ix >= width() || iy >= height()) return;
    uint32_t* row = scanLine(iy);
    // Flips the three colour channels and keeps the top byte. It ignores antiAlias, since a
    // blended pixel could not be restored by a second pass.
    row[ix] ^= 0xffffffu;
}

void LineDrawer::invertLine(const _tpointd* a, const _tpointd* b)
{
    if (!a || !b) return;
    step(*a, *b, 0.0, [&](double x, double y, int) { invertAt(x, y); });
}

void LineDrawer::drawFocusLine(const _tpointd* a, const _tpointd* b)
{
    if (!a || !b || (a->x == b->x && a->y == b->y)) return;
    step(*a, *b, 0.0, [&](double x, double y, int k) {
        if (k & 1) invertAt(x, y);
    });
}

void LineDrawer::drawLine2(const _tpointd& a, const _tpointd& b, int colour)
{
    // The shift of -1 makes a stamp for position 10 cover 9 and 10. Neighbouring stamps overlap,
    // so a partly transparent colour is blended more than once.
    step(a, b, -1.0, [&](double x, double y, int) {
        setPixel(x, y, colour);
        setPixel(x, y + 1, colour);
        setPixel(x + 1, y, colour);
        setPixel(x + 1, y + 1, colour);
    });
}

void LineDrawer::drawRect(_trect r, int colour)
{
    const int W = width(), H = height();
    if (r.left > W || r.top > H || r.right < 0 || r.bottom < 0) return;
    const int x0 = std::max(r.left, 0), x1 = std::min(r.right, W);
    const int y0 = std::max(r.top, 0), y1 = std::min(r.bottom, H);
    const uint32_t T = transparencyOf(colour);
    if (T == 0) {
        const uint32_t c = uint32_t(colour) & 0xffffffu;
        // The inner std::max keeps the fill from running backwards when right is less than left.
        for (int y = y0; y < y1; ++y) std::fill(scanLine(y) + x0, scanLine(y) + std::max(x0, x1), c);
        return;
    }
    // Full transparency (255) gives weight 0 and draws nothing, whereas setPixel keeps a weight of
    // 1 for it.
    const uint32_t m = 255 - T;
    if (m == 0) return;
    for (int y = y0; y < y1; ++y) {
        uint32_t* row = scanLine(y);
        for (int x = x0; x < x1; ++x) row[x] = blend(row[x], uint32_t(colour), m);
    }
}

void LineDrawer::drawCircleSegmentAA(double cx, double cy, double r, int quadrant, int)
{
    if (cx - r > width() || cy - r > height() || cx + r < 0 || cy + r < 0) return;
    if (quadrant < 0 || quadrant > 3) return;
    // Signs of the quadrant's x and y directions.
    const double sx = (quadrant == 0 || quadrant == 2) ? 1.0 : -1.0;
    const double sy = quadrant < 2 ? 1.0 : -1.0;
    // Each quadrant draws just one of the four axis points, so a full circle made of four calls
    // does not blend any of them twice.
    switch (quadrant) {
    case 0: setPixel(cx, cy + r, kCircleColour); break;
    case 1: setPixel(cx - r, cy, kCircleColour); break;
    case 2: setPixel(cx + r, cy, kCircleColour); break;
    default: setPixel(cx, cy - r, kCircleColour); break;
    }
    if (r <= 0) return;
    double d = r;
    for (int k = 1;; ++k) {
        // Takes the next odd number off the squared distance, which leaves r * r - k * k without a
        // fresh start: r = 5 gives 24, 21, 16. Both mirrored halves are drawn at once, so the loop
        // ends where they meet at 45 degrees.
        const double square = d * d - 2.0 * (k - 1) - 1.0;
        if (square < 0) break;
        d = std::sqrt(square);
        setPixel(cx + sx * k, cy + sy * d, kCircleColour);
        setPixel(cx + sx * d, cy + sy * k, kCircleColour);
        if (!(d > k)) break;
    }
}

void LineDrawer::drawPolygon(const _tpointd corners[4], int colour, bool thick, int skipFarCorners)
{
    for (int i = 0; i < 4; ++i) {
        const _tpointd& a = corners[i];
        const _tpointd& b = corners[(i + 1) % 4];
        // One far corner drops both edges that meet in it.
        if (skipFarCorners && (a.y > kFarCornerY || b.y > kFarCornerY)) continue;
        if (thick)
            drawLine2(a, b, colour);
        else
            drawLine(a, b, colour);
    }
}

int LineDrawerQt::width() const { return image ? image->width() : 0; }
int LineDrawerQt::height() const { return image ? image->height() : 0; }
// QImage detaches here when its pixels are shared, so other copies of the image do not see the
// drawing.
uint32_t* LineDrawerQt::scanLine(int y) { return reinterpret_cast<uint32_t*>(image->scanLine(y)); }

} // namespace kvl
