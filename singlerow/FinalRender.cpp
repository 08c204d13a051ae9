/*
 * Sorts a ring's photos into layers, finds the start column of a panned panorama and resamples one
 * photo row into 16-bit pixels. For each photo, MapLineContext::setUp turns the corner mapping
 * into steps per row and column; the caller also sets the tables, depth, rewarp and destination,
 * which setUp leaves alone. mapline then only reads the context and writes its own row.
 */
#include "singlerow/FinalRender.h"

#include "core/StreamImage.h"
#include "singlerow/PanoramaRecalc.h"

#include <algorithm>
#include <cstring>

namespace kvl::singlerow {

namespace {
// A 16-bit inverted alpha at or above this means no data.
constexpr uint16_t kNoData = 0xFF00;
constexpr double kMinStep = 1e-5;
} // namespace

std::vector<std::vector<int>> ringLayers(int n)
{
    std::vector<std::vector<int>> layers(3);
    if (n <= 0) return layers;
    std::vector<char> done(size_t(n), 0);
    for (int i = 0; i < n;) {
        layers[0].push_back(i);
        done[size_t(i)] = 1;
        const int k = i + 3;
        // The last steps are bent so that, from three photos up, the closing copy n - 1 lands in
        // the first layer beside photo 0, which it repeats. For n = 8 the walk is 0, 3, 7.
        if (k == n) i += 2;
        else if (k == n - 2) i += 4;
        else i = k;
    }
    for (int p = 0; p < 2; ++p) {
        for (int i = p + 1; i < n;) {
            if (!done[size_t(i)]) {
                layers[size_t(p + 1)].push_back(i);
                done[size_t(i)] = 1;
            }
            i += 3;
            // Photo n - 1 is already taken, so the walk steps back to n - 2, which could otherwise
            // be left out. For n = 8 the layers become 0 3 7, 1 4 6 and 2 5.
            if (p == 0 && i == n - 1) i = n - 2;
        }
    }
    return layers;
}

int panColumnShift(int panOffset, double renderScale, double workScale, int width)
{
    if (width <= 0 || workScale <= 0) return 0;
    const int shift = int(-panOffset * renderScale / workScale + 0.5);
    // A shift of any size and sign lands inside the row.
    return ((shift % width) + width) % width;
}

void MapLineContext::setUp(const _tmapping& m, double ox, double oy, double xl, double yl)
{
    mapping = m;
    width = m.width;
    height = m.height;
    const double w = std::max(1, m.width), h = std::max(1, m.height);
    // Corners run top left, top right, bottom left, bottom right; rowStep follows the left edge.
    rowStep[0] = (m.p[2].x - m.p[0].x) / h;
    rowStep[1] = (m.p[2].y - m.p[0].y) / h;
    topStep[0] = (m.p[1].x - m.p[0].x) / w;
    topStep[1] = (m.p[1].y - m.p[0].y) / w;
    bottomStep[0] = (m.p[3].x - m.p[2].x) / w;
    bottomStep[1] = (m.p[3].y - m.p[2].y) / w;
    offset[0] = ox;
    offset[1] = oy;
    xLimit = xl;
    yLimit = yl;
}

void mapline(int row, const MapLineContext& c)
{
    uint16_t* out = reinterpret_cast<uint16_t*>(c.destination->getLine(row, false));
    if (!out) return;
    const double h = std::max(1, c.height);
    double sx = c.mapping.p[0].x + row * c.rowStep[0] - c.offset[0];
    double sy = c.mapping.p[0].y + row * c.rowStep[1] - c.offset[1];
    // The column step blends from the top edge's to the bottom edge's: at row 25 of 100 it is
    // three quarters top and one quarter bottom.
    const double dx = ((h - row) * c.topStep[0] + row * c.bottomStep[0]) / h;
    const double dy = ((h - row) * c.topStep[1] + row * c.bottomStep[1]) / h;
    // Columns to skip until the walk enters the photo: sx = -10 with dx = 0.5 skips 20. Steps
    // under kMinStep are left out to avoid a huge quotient.
    const double t1 = (sx < 0 && dx > kMinStep) ? -sx / dx : 0;
    const double t2 = (sy < 0 && dy > kMinStep) ? -sy / dy : 0;
    int start = int(std::max(t1, t2));
    if (start < 0) start = 0;
    const int w = std::min<int>(c.width, int(c.destination->width));
    sx += start * dx;
    sy += start * dy;
    // The photo's columns end where the walk leaves it.
    int end = start;
    for (double x = sx, y = sy; end < w; ++end, x += dx, y += dy)
        if ((dx > 0 && x > c.xLimit) || (dx < 0 && x < 0) || (dy > 0 && y > c.yLimit) || (dy < 0 && y < 0))
            break;
    constexpr int kRun = 256;
    uint64_t run16[kRun];
    uint32_t run8[kRun];
    for (int first = start; first < end; first += kRun) {
        const int n = std::min(kRun, end - first);
        if (c.sixteenBit)
            c.rewarp->rewarpRun16(sx, sy, dx, dy, n, run16);
        else
            c.rewarp->rewarpRun(sx, sy, dx, dy, n, run8);
        for (int i = 0; i < n; ++i) {
            uint16_t px[4];
            if (c.sixteenBit) {
                const uint64_t v = run16[i];
                for (int k = 0; k < 4; ++k)
                    px[k] = uint16_t(v >> (16 * k));
                if (c.table16)
                    for (int k = 0; k < 3; ++k)
                        px[k] = c.table16[px[k]];
            } else {
                const uint32_t v = run8[i];
                for (int k = 0; k < 4; ++k) {
                    const uint8_t b = uint8_t(v >> (8 * k));
                    // A byte moves to the high half, so an inverted alpha of 255 becomes 0xFF00,
                    // exactly kNoData. Alpha bypasses the exposure table.
                    px[k] = uint16_t((k < 3 && c.table8 ? c.table8[b] : b) << 8);
                }
            }
            uint16_t* o = out + 4 * (first + i);
            // Without data only alpha is written and the old colours stay.
            if (px[3] < kNoData) {
                o[0] = uint16_t(px[0] >> 1);
                o[1] = uint16_t(px[1] >> 1);
                o[2] = uint16_t(px[2] >> 1);
            }
            o[3] = px[3];
        }
    }
    c.destination->unlockLine(row);
}

} // namespace kvl::singlerow
