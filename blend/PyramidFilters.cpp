// The reduce and expand steps of the blender's pyramids: separable 5-tap
// binomial filters over signed 16-bit levels, in column blocks spread over
// the worker pool. Each worker reads every level row it needs once, keeps
// only a few filtered rows, and writes disjoint columns of the output.
#include "blend/DiskBlending.h"

#include "blend/FmbPixel.h"

#include "core/StreamImage.h"
#include "core/ThreadPool.h"

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kvl::ZTRenderer {

namespace {

constexpr int kReduceTaps[5] = {1, 4, 6, 4, 1};
// Items between progress calls of the column-block loops.
constexpr int kProgressInterval = 10;

inline bool validAlpha(int16_t a) { return uint16_t(a) <= kAlpha16MaxValid; }

// Column x of a level of width w, moved by one width with wrap; -1 outside.
inline int levelColumn(int x, int w, bool wrap)
{
    x = fmb::wrapColumn(x, w, wrap);
    return (x >= 0 && x < w) ? x : -1;
}

// Column blocks of a rectangle a worker takes at a time.
constexpr int kBlocksPerThread = 3;

// Column blocks of a rectangle: at least 64 columns, a few per pool thread,
// taken in turn, so that workers the machine slows down take fewer of them.
struct ColumnBlocks {
    int32_t x0, x1, width, count;
    ColumnBlocks(int32_t left, int32_t right, int threads)
        : x0(left), x1(right)
    {
        const int32_t span = std::max(0, right - left);
        const int32_t parts = std::max(threads, 1) * kBlocksPerThread;
        width = std::max<int32_t>(64, (span + parts - 1) / parts);
        count = span == 0 ? 0 : (span + width - 1) / width;
    }
    int32_t start(int b) const { return x0 + b * width; }
    int32_t end(int b) const { return std::min(x0 + (b + 1) * width, x1); }
};

// Bands of kStripeRows rows of a rectangle, from its top.
struct RowBands {
    int32_t top, bottom, count;
    RowBands(int32_t first, int32_t last)
        : top(first), bottom(last)
    {
        const int32_t rows = DiskBlending::kStripeRows;
        count = last > first ? (last - first + rows - 1) / rows : 0;
    }
    int32_t start(int b) const { return top + b * DiskBlending::kStripeRows; }
    int32_t end(int b) const { return std::min(top + (b + 1) * DiskBlending::kStripeRows, bottom); }
};

// One fine row filtered horizontally at the even columns of a block:
// colour sums, opacity sum and tap count per coarse column.
struct ReduceRow {
    int32_t y = INT32_MIN;
    std::vector<float> sum;  // 4 per coarse column: three colours, opacity
    std::vector<int32_t> n;
};

} // namespace

namespace {

// The five taps of the reduction weighed and summed per channel: for each
// tap, weight times value added to the sum, tap after tap. The vector form
// does each lane's multiply and add separately, in the same order, so both
// give the same floats.
inline void weighTaps(const float* const taps[5], float s[4])
{
#if defined(__SSE2__)
    __m128 v = _mm_setzero_ps();
    for (int t = 0; t < 5; ++t)
        v = _mm_add_ps(v, _mm_mul_ps(_mm_set1_ps(float(kReduceTaps[t])), _mm_loadu_ps(taps[t])));
    _mm_storeu_ps(s, v);
#else
    s[0] = s[1] = s[2] = s[3] = 0.f;
    for (int t = 0; t < 5; ++t)
        for (int c = 0; c < 4; ++c)
            s[c] += float(kReduceTaps[t]) * taps[t][c];
#endif
}

// The same over five neighbouring pixels of one row, stride floats apart.
inline void weighTaps(const float* first, size_t stride, float s[4])
{
    const float* taps[5];
    for (int t = 0; t < 5; ++t)
        taps[t] = first + size_t(t) * stride;
    weighTaps(taps, s);
}

} // namespace

void DiskBlending::reduceLevel_mp(StreamImage* fine, StreamImage* coarse, _trect rect, bool wrap,
                                  const LevelProgressFn& prog, bool overlap)
{
    const int32_t fw = fine->width, fh = fine->height, cw = coarse->width, ch = coarse->height;
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    rect.right = std::min(rect.right, fw);
    rect.bottom = std::min(rect.bottom, fh);
    if (rect.left >= rect.right || rect.top >= rect.bottom) return;
    const ColumnBlocks blocks(rect.left, rect.right, poolThreads());
    const RowBands bands(rect.top, rect.bottom);

    auto body = [&](int item, void*) {
        const int b = item % blocks.count, band = item / blocks.count;
        const int32_t bs = blocks.start(b), be = blocks.end(b);
        const int32_t X0 = (bs + 1) / 2, X1 = std::min((be + 1) / 2, cw);
        if (X0 >= X1) return;
        const int32_t cols = X1 - X0;
        // Bands start an even number of rows apart: each coarse row belongs
        // to one band.
        const int32_t top = bands.start(band);
        const int32_t firstRow = top + (top & 1);
        const int32_t lastRow = bands.end(band); // exclusive
        if (firstRow >= lastRow) return;

        // Per fine column of the window: colours, opacity and validity.
        const int32_t winX0 = 2 * X0 - 2, winW = 2 * (cols - 1) + 5;
        std::vector<float> px(static_cast<size_t>(winW) * 4);
        std::vector<int32_t> pn(static_cast<size_t>(winW));
        ReduceRow ring[5];
        for (ReduceRow& r : ring) {
            r.sum.assign(size_t(cols) * 4, 0.f);
            r.n.assign(size_t(cols), 0);
        }

        auto filterRow = [&](int32_t y) -> const ReduceRow& {
            ReduceRow& row = ring[((y % 5) + 5) % 5];
            if (row.y == y) return row;
            row.y = y;
            std::fill(row.sum.begin(), row.sum.end(), 0.f);
            std::fill(row.n.begin(), row.n.end(), 0);
            if (y < 0 || y >= fh) return row;
            const int16_t* line = reinterpret_cast<const int16_t*>(fine->getLine(y, true));
            // A level's alphas come in runs of one value (all opaque, mostly):
            // each run's opacity is divided out once.
            int lastAlpha = -1;
            float lastOpacity = 0.f;
            for (int32_t i = 0; i < winW; ++i) {
                const int x = levelColumn(winX0 + i, fw, wrap);
                const int16_t* p = x >= 0 ? line + 4 * x : nullptr;
                if (p && validAlpha(p[3])) {
                    const int alpha = int(uint16_t(p[3]));
                    if (alpha != lastAlpha) {
                        lastAlpha = alpha;
                        lastOpacity = float(int(kAlpha16NoData) - alpha) / float(kAlpha16NoData);
                    }
                    px[size_t(i) * 4 + 0] = float(p[0]);
                    px[size_t(i) * 4 + 1] = float(p[1]);
                    px[size_t(i) * 4 + 2] = float(p[2]);
                    px[size_t(i) * 4 + 3] = lastOpacity;
                    pn[size_t(i)] = 1;
                } else {
                    px[size_t(i) * 4 + 0] = px[size_t(i) * 4 + 1] = px[size_t(i) * 4 + 2] = px[size_t(i) * 4 + 3] = 0.f;
                    pn[size_t(i)] = 0;
                }
            }
            fine->unlockLine(y);
            for (int32_t X = 0; X < cols; ++X) {
                float s[4];
                int32_t n = 0;
                weighTaps(px.data() + size_t(2 * X) * 4, 4, s);
                for (int t = 0; t < 5; ++t)
                    n += kReduceTaps[t] * pn[size_t(2 * X + t)];
                std::copy(s, s + 4, row.sum.begin() + size_t(X) * 4);
                row.n[size_t(X)] = n;
            }
            return row;
        };

        for (int32_t r = firstRow; r < lastRow; r += 2) {
            const int32_t R = r / 2;
            if (R >= ch) break;
            int16_t* out = reinterpret_cast<int16_t*>(coarse->getLine(R, false));
            const ReduceRow* rows[5];
            for (int t = 0; t < 5; ++t) rows[t] = &filterRow(r - 2 + t);
            // The tap count is the same over most of a row (the full 256 inside
            // the level): its reciprocal is taken once per run of one count.
            int32_t lastN = 0;
            float lastInv = 0.f;
            for (int32_t X = 0; X < cols; ++X) {
                float s[4];
                int32_t n = 0;
                const float* taps[5];
                for (int t = 0; t < 5; ++t) {
                    taps[t] = rows[t]->sum.data() + size_t(X) * 4;
                    n += kReduceTaps[t] * rows[t]->n[size_t(X)];
                }
                weighTaps(taps, s);
                int16_t* p = out + 4 * size_t(X0 + X);
                if (n == 0) {
                    p[0] = p[1] = p[2] = 0;
                    p[3] = int16_t(uint16_t(65535));
                    continue;
                }
                if (n != lastN) {
                    lastN = n;
                    lastInv = 1.f / float(n);
                }
                const float inv = lastInv;
                const float half = 0.5f * float(n);
                p[0] = int16_t(int((s[0] + half) * inv));
                p[1] = int16_t(int((s[1] + half) * inv));
                p[2] = int16_t(int((s[2] + half) * inv));
                if (overlap) {
                    p[3] = 0;
                } else {
                    const float o = std::clamp(s[3] / 256.f, 0.f, 1.f);
                    p[3] = o >= 1.f ? int16_t(0) : int16_t(uint16_t(int((1.f - o) * float(kAlpha16MaxValid) + 0.5f)));
                }
            }
            coarse->unlockLine(R);
        }
    };
    ComputeParallel::forInTurn(0, bands.count * blocks.count, poolThreads(), body, nullptr, prog, kProgressInterval);
    if (prog) prog(-1, -1);
}

namespace {

// A coarse row filtered horizontally at every fine column of a block: per
// fine column the three colour sums and the weight count, side by side, so
// that a fine pixel's taps of one coarse row are one 16-byte load.
struct ExpandRow {
    int32_t y = INT32_MIN;
    std::vector<int32_t> sum; // 4 per fine column: three colours, the count
};

// The expansion sums of one fine row: the filtered coarse rows it takes,
// with weights 1, 6, 1 on an even fine row and 4, 4 on an odd one (whose
// third row counts with weight 0).
struct RowTaps {
    const int32_t *h0, *h1, *h2;
};

// The sums of one fine column (three colours, then the count), weighed by
// rows. Integer sums: the order of the additions does not change them.
template <bool oddRow>
inline void expandSums(const RowTaps& t, size_t k, int32_t s[4])
{
#if defined(__SSE2__)
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.h0 + k));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.h1 + k));
    __m128i v;
    if constexpr (oddRow) {
        v = _mm_slli_epi32(_mm_add_epi32(a, b), 2);
    } else {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.h2 + k));
        v = _mm_add_epi32(_mm_add_epi32(a, c), _mm_add_epi32(_mm_slli_epi32(b, 2), _mm_slli_epi32(b, 1)));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(s), v);
#else
    for (int c = 0; c < 4; ++c)
        s[c] = oddRow ? 4 * t.h0[k + c] + 4 * t.h1[k + c] : t.h0[k + c] + 6 * t.h1[k + c] + t.h2[k + c];
#endif
}

#if defined(__SSE2__)
// std::clamp(x, 0, 32767) in each lane.
inline __m128i clampColour(__m128i x)
{
    x = _mm_andnot_si128(_mm_cmplt_epi32(x, _mm_setzero_si128()), x);
    const __m128i top = _mm_set1_epi32(32767);
    const __m128i over = _mm_cmpgt_epi32(x, top);
    return _mm_or_si128(_mm_andnot_si128(over, x), _mm_and_si128(over, top));
}

// The colours of pixel p with the expansion of the full support applied:
// v = (s + 32) >> 6 per colour, then p - v taken to 16 bits (subtract),
// p + v or v held to 0..32767 (the adds, replace), as the scalar loop
// does it; the alpha stays.
template <laplaceType type>
inline void applyFull(int16_t* p, const int32_t s[4])
{
    const __m128i sums = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i v = _mm_srli_epi32(_mm_add_epi32(sums, _mm_set1_epi32(32)), 6);
    const __m128i pixel = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    __m128i out;
    if constexpr (type == laplaceSubtract) {
        const __m128i low = _mm_srai_epi32(_mm_slli_epi32(v, 16), 16); // v's low 16 bits, signed
        out = _mm_sub_epi16(pixel, _mm_packs_epi32(low, low));
    } else if constexpr (type == laplaceAdd || type == laplaceAddFill) {
        const __m128i wide = _mm_srai_epi32(_mm_unpacklo_epi16(pixel, pixel), 16);
        const __m128i sum = clampColour(_mm_add_epi32(wide, v));
        out = _mm_packs_epi32(sum, sum);
    } else {
        const __m128i held = clampColour(v);
        out = _mm_packs_epi32(held, held);
    }
    out = _mm_insert_epi16(out, uint16_t(p[3]), 3);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), out);
}
#endif

// One fine row of a pass over cols pixels from line on. The pass's kind and
// switches are template arguments, so that the loop over the pixels holds
// only the work of its own kind.
template <laplaceType type, bool fullSupport, bool doubleOut, bool opaqueOut, bool oddRow>
void laplaceRow(int16_t* line, int32_t cols, const RowTaps& t)
{
    const RowTaps taps = t; // held in registers: the row's writes cannot move it
    for (int32_t i = 0; i < cols; ++i) {
        int16_t* p = line + 4 * size_t(i);
        const bool noData = !validAlpha(p[3]);
        if (noData && type != laplaceAddFill) {
            if (opaqueOut) p[3] = 0;
            continue;
        }
        int32_t s[4];
        expandSums<oddRow>(taps, size_t(i) * 4, s);
        const int32_t n = s[3];
        if (noData) { // type 4: a hole becomes a marker pixel first
            p[0] = p[1] = p[2] = 0;
            p[3] = int16_t(DiskBlending::kFillMarkerAlpha);
        }
        const bool apply = fullSupport ? n == 64 : n > 0;
#if defined(__SSE2__)
        if (n == 64) { // the full support, most of a level: all three colours at once
            applyFull<type>(p, s);
        } else if (apply) {
#else
        if (apply) {
#endif
            int32_t v[3];
            if (n == 64) { // the full support: the same rounding as the division below
                for (int c = 0; c < 3; ++c)
                    v[c] = int32_t((uint32_t(s[c]) + 32u) >> 6);
            } else {
                for (int c = 0; c < 3; ++c)
                    v[c] = int32_t((uint32_t(s[c]) + uint32_t(n / 2)) / uint32_t(n));
            }
            for (int c = 0; c < 3; ++c) {
                if constexpr (type == laplaceSubtract)
                    p[c] = int16_t(p[c] - v[c]);
                else if constexpr (type == laplaceAdd || type == laplaceAddFill)
                    p[c] = int16_t(std::clamp(p[c] + v[c], 0, 32767));
                else
                    p[c] = int16_t(std::clamp(v[c], 0, 32767));
            }
        }
        if (doubleOut && validAlpha(p[3])) {
            p[0] = int16_t(uint16_t(p[0]) << 1);
            p[1] = int16_t(uint16_t(p[1]) << 1);
            p[2] = int16_t(uint16_t(p[2]) << 1);
            p[3] = 0;
        }
        if (opaqueOut) p[3] = 0;
    }
}

using LaplaceRowFn = void (*)(int16_t*, int32_t, const RowTaps&);

template <laplaceType type, bool oddRow>
LaplaceRowFn laplaceRowOf(bool fullSupport, bool doubleOut, bool opaqueOut)
{
    static constexpr LaplaceRowFn rows[2][2][2] = {
        {{laplaceRow<type, false, false, false, oddRow>, laplaceRow<type, false, false, true, oddRow>},
         {laplaceRow<type, false, true, false, oddRow>, laplaceRow<type, false, true, true, oddRow>}},
        {{laplaceRow<type, true, false, false, oddRow>, laplaceRow<type, true, false, true, oddRow>},
         {laplaceRow<type, true, true, false, oddRow>, laplaceRow<type, true, true, true, oddRow>}},
    };
    return rows[fullSupport][doubleOut][opaqueOut];
}

template <laplaceType type>
LaplaceRowFn laplaceRowOf(bool fullSupport, bool doubleOut, bool opaqueOut, bool oddRow)
{
    return oddRow ? laplaceRowOf<type, true>(fullSupport, doubleOut, opaqueOut)
                  : laplaceRowOf<type, false>(fullSupport, doubleOut, opaqueOut);
}

// Every kind other than subtract and the two adds replaces (as before).
LaplaceRowFn laplaceRowFor(laplaceType type, bool fullSupport, bool doubleOut, bool opaqueOut, bool oddRow)
{
    switch (type) {
    case laplaceSubtract: return laplaceRowOf<laplaceSubtract>(fullSupport, doubleOut, opaqueOut, oddRow);
    case laplaceAdd: return laplaceRowOf<laplaceAdd>(fullSupport, doubleOut, opaqueOut, oddRow);
    case laplaceAddFill: return laplaceRowOf<laplaceAddFill>(fullSupport, doubleOut, opaqueOut, oddRow);
    default: return laplaceRowOf<laplaceReplace>(fullSupport, doubleOut, opaqueOut, oddRow);
    }
}

// Pass `p` over rows [top, bottom) and columns [xs, xe) of its fine level.
void laplaceBlock(const LaplacePass& p, int32_t top, int32_t bottom, int32_t xs, int32_t xe)
{
    StreamImage* fine = p.fine;
    StreamImage* coarse = p.coarse;
    const int32_t cw = coarse->width, ch = coarse->height;
    const laplaceType type = p.type;
    const bool wrap = p.wrap, fullSupport = p.fullSupport, doubleOut = p.doubleOut, opaqueOut = p.opaqueOut;
    const int32_t cols = xe - xs;
    if (cols <= 0) return;
    ExpandRow cache[3];
    for (ExpandRow& r : cache)
        r.sum.assign(size_t(cols) * 4, 0);

    // The coarse columns the block's taps reach, lo..hi: colours (zero
    // where a tap adds nothing) and weights 1 or 0, gathered once per
    // coarse row so that the taps below need no wrap or alpha test.
    const int32_t lo = (xs >> 1) - 1, hi = ((xe - 1) >> 1) + 1;
    std::vector<int32_t> gathered(size_t(hi - lo + 1) * 4);

    auto filterRow = [&](int32_t Y) -> const ExpandRow& {
        Y = std::clamp(Y, 0, ch - 1);
        for (ExpandRow& r : cache)
            if (r.y == Y) return r;
        // Rows go down the level: the lowest row held is the one no
        // longer needed.
        ExpandRow* oldest = &cache[0];
        for (ExpandRow& r : cache)
            if (r.y < oldest->y) oldest = &r;
        ExpandRow& row = *oldest;
        row.y = Y;
        const int16_t* line = reinterpret_cast<const int16_t*>(coarse->getLine(Y, true));
        for (int32_t X = lo; X <= hi; ++X) {
            int32_t* g = gathered.data() + size_t(X - lo) * 4;
            const int x = levelColumn(X, cw, wrap);
            const int16_t* p = x >= 0 ? line + 4 * x : nullptr;
            if (p && validAlpha(p[3])) {
                g[0] = p[0];
                g[1] = p[1];
                g[2] = p[2];
                g[3] = 1;
            } else {
                g[0] = g[1] = g[2] = g[3] = 0;
            }
        }
        coarse->unlockLine(Y);
        // An even fine column x takes coarse columns x/2 - 1 .. x/2 + 1 with
        // weights 1, 6, 1, an odd one x/2 and x/2 + 1 with 4, 4: the columns
        // go by pairs, so that the loop holds no test of the parity.
        const auto even = [&](int32_t i) {
            const int32_t* g = gathered.data() + size_t(((xs + i) >> 1) - 1 - lo) * 4;
            int32_t* out = row.sum.data() + size_t(i) * 4;
            for (int c = 0; c < 4; ++c)
                out[c] = g[c] + 6 * g[4 + c] + g[8 + c];
        };
        const auto odd = [&](int32_t i) {
            const int32_t* g = gathered.data() + size_t(((xs + i) >> 1) - lo) * 4;
            int32_t* out = row.sum.data() + size_t(i) * 4;
            for (int c = 0; c < 4; ++c)
                out[c] = 4 * g[c] + 4 * g[4 + c];
        };
        int32_t i = 0;
        if ((xs & 1) != 0 && i < cols) odd(i++);
        for (; i + 1 < cols; i += 2) {
#if defined(__SSE2__)
            // The pair's three coarse columns, loaded once: even = a + 6b + c,
            // odd = 4b + 4c (integer sums: the same however they are formed).
            const int32_t* g = gathered.data() + size_t(((xs + i) >> 1) - 1 - lo) * 4;
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + 4));
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + 8));
            int32_t* out = row.sum.data() + size_t(i) * 4;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                             _mm_add_epi32(_mm_add_epi32(a, c),
                                           _mm_add_epi32(_mm_slli_epi32(b, 2), _mm_slli_epi32(b, 1))));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_slli_epi32(_mm_add_epi32(b, c), 2));
#else
            even(i);
            odd(i + 1);
#endif
        }
        if (i < cols) even(i);
        return row;
    };

    for (int32_t y = top; y < bottom; ++y) {
        // An odd row takes two coarse rows: the third counts with weight 0.
        const ExpandRow* rows[3];
        const int32_t Y = y >> 1;
        const bool oddRow = (y & 1) != 0;
        if (!oddRow) {
            rows[0] = &filterRow(Y - 1);
            rows[1] = &filterRow(Y);
            rows[2] = &filterRow(Y + 1);
        } else {
            rows[0] = &filterRow(Y);
            rows[1] = &filterRow(Y + 1);
            rows[2] = rows[1];
        }
        int16_t* line = reinterpret_cast<int16_t*>(fine->getLine(y, false));
        const RowTaps taps{rows[0]->sum.data(), rows[1]->sum.data(), rows[2]->sum.data()};
        laplaceRowFor(type, fullSupport, doubleOut, opaqueOut, oddRow)(line + 4 * size_t(xs), cols, taps);
        fine->unlockLine(y);
    }
}

} // namespace

void DiskBlending::buildLaplaceLevel_mp(StreamImage* fine, StreamImage* coarse, _trect rect, laplaceType type,
                                        bool wrap, const LevelProgressFn& prog, bool fullSupport, bool doubleOut)
{
    const LaplacePass pass{fine, coarse, rect, type, wrap, fullSupport, doubleOut};
    runLaplacePasses(&pass, 1, 0, {}, prog);
}

void DiskBlending::runLaplacePasses(const LaplacePass* passes, int passCount, int extraItems,
                                    const std::function<void(int)>& extra, const LevelProgressFn& prog)
{
    // Per pass: its rectangle clipped to the level, its bands and blocks.
    struct Work {
        LaplacePass pass;
        ColumnBlocks blocks;
        RowBands bands;
        int items;
    };
    std::vector<Work> work;
    int total = 0;
    for (int i = 0; i < passCount; ++i) {
        LaplacePass p = passes[i];
        if (!p.fine || !p.coarse) continue;
        const int32_t fw = p.fine->width, fh = p.fine->height;
        p.rect.left = std::max(p.rect.left, 0);
        p.rect.top = std::max(p.rect.top, 0);
        p.rect.right = std::min(p.rect.right, fw);
        p.rect.bottom = std::min(p.rect.bottom, fh);
        if (p.rect.left >= p.rect.right || p.rect.top >= p.rect.bottom || p.coarse->width <= 0 ||
            p.coarse->height <= 0)
            continue;
        Work w{p, ColumnBlocks(p.rect.left, p.rect.right, poolThreads()), RowBands(p.rect.top, p.rect.bottom), 0};
        w.items = w.bands.count * w.blocks.count;
        total += w.items;
        work.push_back(w);
    }
    const int extraCount = std::max(extraItems, 0);
    if (total + extraCount == 0) return;
    auto body = [&](int item, void*) {
        for (const Work& w : work) {
            if (item < w.items) {
                const int b = item % w.blocks.count, band = item / w.blocks.count;
                laplaceBlock(w.pass, w.bands.start(band), w.bands.end(band), w.blocks.start(b), w.blocks.end(b));
                return;
            }
            item -= w.items;
        }
        extra(item);
    };
    ComputeParallel::forInTurn(0, total + extraCount, poolThreads(), body, nullptr, prog, kProgressInterval);
    if (prog && total > 0) prog(-1, -1);
}

} // namespace kvl::ZTRenderer
