// The frame every effect of the plug-in runs in: the area clipped to the
// image, the row loop with its progress reports, the alpha mask and the
// 16-bit lookup of 256-entry tables. An effect reads rows only through the
// record's source callback and writes only the colour components of the rows
// of its area through the destination callback. Effects run one at a time on
// the caller's thread; they report no errors (an area outside the image, or a
// record without line callbacks, does nothing).
#pragma once

#include "filters/EffectRecord.h"

#include <cstdint>

namespace kvl::fx {

// Pixels are blue, green, red, alpha.
enum { kBlue = 0, kGreen = 1, kRed = 2, kAlpha = 3 };

// Areas with more pixel steps than this report progress row by row.
constexpr long long kProgressBound = 160000;

struct FrameArea {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    int rows = -1; // y1 - y0: a difference, not a count
    int cols = -1; // x1 - x0
    bool is16 = false;
    int width = 0, height = 0;
};

// Reads and clips the record's area. False when the effect has nothing to
// do at all (no record, no line callbacks, or an area outside the image):
// then not even the initial progress report is made.
inline bool beginFrame(const _EffectRecord* r, FrameArea& a)
{
    if (!r || !r->srcLineFn || !r->dstLineFn)
        return false;
    a.height = r->imageHeight;
    a.width = r->imageWidth;
    a.is16 = (r->is16Bit & 1) != 0;
    a.x0 = r->areaX0;
    a.y0 = r->areaY0;
    a.x1 = r->areaX1;
    a.y1 = r->areaY1;
    if (a.x0 >= a.width || a.y0 >= a.height || a.x1 < 0 || a.y1 < 0)
        return false;
    if (a.x0 < 0)
        a.x0 = 0;
    if (a.y0 < 0)
        a.y0 = 0;
    if (a.x1 > a.width - 1)
        a.x1 = a.width - 1;
    if (a.y1 > a.height - 1)
        a.y1 = a.height - 1;
    a.rows = a.y1 - a.y0;
    a.cols = a.x1 - a.x0;
    return true;
}

// The report made once the effect's tables are built.
inline void reportStart(const _EffectRecord* r)
{
    if (r->progressFn)
        r->progressFn(0, 1);
}

// Runs row(y, source line, destination line) for every row of the area,
// reporting progress when the area exceeds bound: every row whose whole
// percentage is a multiple of 5.
template <class RowFn>
void forEachRow(const _EffectRecord* r, const FrameArea& a, long long bound, RowFn&& row)
{
    if (a.rows < 0)
        return;
    const bool report = r->progressFn && (long long)a.rows * a.cols > bound;
    for (int y = a.y0; y <= a.y1; ++y) {
        const int i = y - a.y0;
        if (report && ((long long)i * 100 / a.rows) % 5 == 0)
            r->progressFn(i, a.rows);
        const void* src = r->srcLineFn(y);
        void* dst = r->dstLineFn(y);
        if (!src || !dst)
            continue; // a host without that row: nothing to read or write
        row(y, src, dst);
    }
}

// The alpha rule: a source alpha of 0 keeps the old value, anything else
// blends the new value in proportion to alpha.
template <unsigned Max>
inline unsigned blend(unsigned fresh, unsigned old, unsigned a)
{
    return unsigned((uint64_t(fresh) * a + uint64_t(old) * (Max - a)) / Max);
}

// A 256-entry table of 8-bit values applied to a 16-bit component: linear
// between neighbouring entries, except in the top two steps, which take the
// entry itself. Results lie in 0 .. 65280.
template <class T>
inline unsigned lookup16(const T* table, unsigned v)
{
    const unsigned h = v >> 8;
    const unsigned f = v & 255u;
    if (h >= 254)
        return unsigned(table[h]) * 256u;
    return (unsigned(table[h]) * 256u * (255u - f) + unsigned(table[h + 1]) * 256u * f) / 255u;
}

// Runs a per-pixel colour map over one row: map(s, out) fills out[3] (blue,
// green, red) from the source pixel s; the alpha rule blends them in. Alpha
// of the destination is never written.
template <class C, unsigned Max, class Map>
inline void mapRow(const C* s, C* d, int x0, int x1, Map&& map)
{
    for (int x = x0; x <= x1; ++x) {
        const C* sp = s + 4 * x;
        C* dp = d + 4 * x;
        const unsigned a = sp[kAlpha];
        if (a == 0) {
            dp[0] = sp[0];
            dp[1] = sp[1];
            dp[2] = sp[2];
            continue;
        }
        unsigned out[3];
        map(sp, out);
        if (a == Max) {
            dp[0] = C(out[0]);
            dp[1] = C(out[1]);
            dp[2] = C(out[2]);
        } else {
            for (int c = 0; c < 3; ++c)
                dp[c] = C(blend<Max>(out[c], sp[c], a));
        }
    }
}

} // namespace kvl::fx
