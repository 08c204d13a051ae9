/*
 * Runs the two halves of a pyramid blend in place: a descent that reduces a level and then expands
 * the result back onto it, and an ascent that expands each level onto the next finer one. Callers
 * size and create the pyramid, build the level records with the pass's type, run the descent or
 * the ascent, then drop the records. Each pass picks its pixel type at run time, cuts the columns
 * into tiles and filters them on the pool. Tiles share rows but write separate columns and read
 * only the other level, so they need no locks.
 */
#include "blend/FmbBlend.h"

#include "blend/FmbPixel.h"
#include "blend/StreamRow.h"
#include "core/ThreadPool.h"

#include <algorithm>
#include <mutex>

namespace kvl::ZTRenderer {

namespace {

// Widest section for which the tile count adapts to the pool, and the
// tile width that is wide enough on its own.
constexpr int kAdaptiveWidthLimit = 40959;
constexpr int kWideTile = 320;
// From 64 threads on, two tiles per thread already take all 128 tiles, so halving the count is not
// tried.
constexpr int kMaxAdaptivePool = 63;

// Binomial taps of the reduce (1 4 6 4 1) and of the expand by parity.
constexpr int kReduceTaps[5] = {1, 4, 6, 4, 1};

int poolThreads()
{
    return std::max(1, ThreadPool::pool.threadCount());
}

// Columns x0 to x1 count in the coarser level; coarse pixel (X, Y) is centred on fine pixel (2X,
// 2Y).
template <class P>
void reduceTile(const FmbLevelData& d, int x0, int x1)
{
    using R = fmb::Rules<P>;
    const int fw = d.width, fh = d.height;
    const StreamRow none;
    for (int Y = 0; Y < d.coarserHeight; ++Y) {
        StreamRow fine[5];
        for (int i = 0; i < 5; ++i) {
            const int y = 2 * Y - 2 + i;
            // Rows beyond the level stay empty and are skipped, so Y = 0 uses only the last three
            // of its five taps.
            if (y >= 0 && y < fh)
                fine[i] = StreamRow(d.image, y, true);
        }
        StreamRow out(d.coarser, Y, false);
        P* dst = out.as<P>();
        for (int X = x0; X < x1; ++X) {
            _GPixelF acc;
            for (int i = 0; i < 5; ++i) {
                if (!fine[i])
                    continue;
                const P* row = fine[i].as<P>();
                for (int j = 0; j < 5; ++j) {
                    const int x = fmb::wrapColumn(2 * X - 2 + j, fw, d.wrap);
                    // wrapColumn goes round just once, so a very narrow level can still give a
                    // column outside the row.
                    if (x < 0 || x >= fw || !R::hasData(row[x]))
                        continue;
                    const int w = kReduceTaps[i] * kReduceTaps[j];
                    acc.weight += w;
                    for (int k = 0; k < 3; ++k) acc.sum[k] += float(w) * R::colour(row[x], k);
                    acc.sum[3] += float(w) * R::coverage(row[x]);
                }
            }
            float colour[3];
            // Colour is averaged over the taps with data alone, so holes do not darken it, while
            // coverage is divided by the full 256. If taps of weight 128 hold opaque pixels of
            // colour 1000, the result is colour 1000 with coverage one half.
            for (int k = 0; k < 3; ++k)
                colour[k] = acc.weight > 0 ? acc.sum[k] / float(acc.weight)
                                           : (acc.sum[k] + 127.f) / float(fmb::kFullReduceWeight);
            // An opaque 16-bit pixel has coverage 65280 / 65279, a little above 1, hence the upper
            // clamp.
            const float coverage = std::clamp(acc.sum[3] / float(fmb::kFullReduceWeight), 0.f, 1.f);
            R::storeReduced(dst[X], colour, acc.weight, coverage);
        }
    }
}

// Taps of one axis: coarse indices and weights for a fine position.
inline int expandTaps(int f, int idx[3], int w[3])
{
    // Either parity sums to 8 per axis, so a full support weighs 64. Fine position 6 takes coarse
    // 2, 3, 4 with weights 1, 6, 1; position 7 takes 3 and 4 equally.
    if ((f & 1) == 0) {
        idx[0] = f / 2 - 1, idx[1] = f / 2, idx[2] = f / 2 + 1;
        w[0] = 1, w[1] = 6, w[2] = 1;
        return 3;
    }
    idx[0] = (f - 1) / 2, idx[1] = (f + 1) / 2;
    w[0] = 4, w[1] = 4;
    return 2;
}

template <class P>
void writeExpandedPixel(P& p, const _GPixelF& acc, const FmbLevelData& d)
{
    fmb::Rules<P>::apply(p, acc.sum, acc.weight, d.type);
}

template <class P>
void expandTileT(const FmbLevelData& d, int first, int end, int x0, int x1)
{
    using R = fmb::Rules<P>;
    const int cw = d.coarserWidth, ch = d.coarserHeight;
    for (int y = std::max(first, 0); y < std::min(end, d.height); ++y) {
        int ry[3], wy[3];
        const int ny = expandTaps(y, ry, wy);
        StreamRow coarse[3];
        // The top level's record has a coarser height of 0, so no row is opened there and a fill
        // pass only marks its holes.
        for (int i = 0; i < ny; ++i)
            if (ry[i] >= 0 && ry[i] < ch)
                coarse[i] = StreamRow(d.coarser, ry[i], true);
        StreamRow fineRow(d.image, y, false);
        P* fine = fineRow.as<P>();
        for (int x = x0; x < x1; ++x) {
            P& p = fine[x];
            const bool has = R::hasData(p);
            // Holes stay untouched while a Laplacian is built, so they remain holes for the later
            // fill.
            if (d.type == kFmbSubtract && !has)
                continue;
            int rx[3], wx[3];
            const int nx = expandTaps(x, rx, wx);
            _GPixelF acc;
            for (int i = 0; i < ny; ++i) {
                if (!coarse[i])
                    continue;
                const P* row = coarse[i].as<P>();
                for (int j = 0; j < nx; ++j) {
                    const int cx = fmb::wrapColumn(rx[j], cw, d.wrap);
                    if (cx < 0 || cx >= cw || !R::hasData(row[cx]))
                        continue;
                    const int w = wy[i] * wx[j];
                    acc.weight += w;
                    for (int k = 0; k < 3; ++k) acc.sum[k] += float(w) * R::colour(row[cx], k);
                }
            }
            // Marking comes before the add, so the expanded value lands on colour 0. The marker
            // counts as data, so a filled pixel also feeds the next finer level, even if no coarse
            // tap reached it.
            if (d.type == kFmbFillCollapse && !has)
                R::mark(p);
            // The weight is a divisor and must not be 0. In overlap mode border pixels drop out as
            // well: row 0 lacks its tap at -1 and reaches at most 7 * 8 = 56 of 64.
            if (acc.weight > 0 && (!d.overlapMode || acc.weight == fmb::kFullExpandWeight))
                writeExpandedPixel(p, acc, d);
        }
    }
}

template <class Fn>
void overTiles(const FmbLevelData& d, Fn fn)
{
    int tiles, tileWidth;
    FmbBlend::tiling(d.section.right - d.section.left, poolThreads(), tiles, tileWidth);
    struct Job {
        const FmbLevelData* d;
        int tileWidth;
        Fn* fn;
    } job{&d, tileWidth, &fn};
    // The lambda captures nothing and gets its state through ctx; job and fn live in this stack
    // frame and must outlast every tile.
    ComputeParallel::forInterleaved(0, tiles, 0, [](int t, void* ctx) {
        Job& j = *static_cast<Job*>(ctx);
        const int x0 = j.d->section.left + t * j.tileWidth;
        const int x1 = std::min(x0 + j.tileWidth, j.d->section.right);
        // Rounding the tile width up can leave tiles past the edge: 4100 columns in 128 tiles of
        // 33 end within tile 124, and tiles 125 to 127 are empty.
        if (x0 < x1)
            (*j.fn)(x0, x1);
    }, &job);
}

template <class P>
void reduceLevel(const FmbLevelData& d)
{
    // The copy only makes the tiling follow the coarser level's columns, which are the ones
    // written.
    FmbLevelData coarse = d;
    coarse.section = {0, 0, d.coarserWidth, d.coarserHeight};
    overTiles(coarse, [&](int x0, int x1) { reduceTile<P>(d, x0, x1); });
}

template <class P>
void expandRows(const FmbLevelData& d, int first, int end)
{
    overTiles(d, [&](int x0, int x1) { expandTileT<P>(d, first, end, x0, x1); });
}

// The pixel passed to f serves only to carry its type; other pixel types do nothing.
template <class F>
void byType(int32_t type, F f)
{
    switch (type) {
    case pxBGRA16S: f(pixel16s{}); break;
    case pxBGRAHalf: f(pixelHalf{}); break;
    case pxBGRAFloat: f(pixelFloat{}); break;
    default: break;
    }
}

} // namespace

int FmbBlendHelpers::levelCount(int width, int height, bool wrap)
{
    if (width < 2 || height < 2)
        return 1;
    const int grow = wrap ? 0 : 1;
    int levels = 2, w = width, h = height;
    // Counting starts at 2 because the level after the last one tested is included: 8 x 8 goes to
    // 4 x 4 and 2 x 2, then stops with 4 levels, the last 1 x 1.
    while (h >= 3 && w + grow >= 4 && levels < kMaxLevels) {
        w = (w + grow) / 2;
        h = (h + 1) / 2;
        ++levels;
    }
    return levels;
}

void FmbBlendHelpers::allocPyramid(Pyramid& pyramid, int levels, int width, int height, int32_t pixelType, bool wrap)
{
    pyramid.clear();
    int w = width, h = height;
    for (int k = 0; k < levels; ++k) {
        pyramid.emplace_back(StreamImage::create(std::max(w, 1), std::max(h, 1), pixelType, fillTransparentBlack));
        // Must round as levelCount does: 5 columns become 3 without wrap and 2 with it. A wrapped
        // width of 1 halves to 0, which the max above lifts to 1.
        w = (w + (wrap ? 0 : 1)) / 2;
        h = (h + 1) / 2;
    }
}

void FmbBlend::tiling(int width, int threads, int& tiles, int& tileWidth)
{
    const auto ceilDiv = [](int a, int b) { return (a + b - 1) / b; };
    tiles = kMaxTiles;
    tileWidth = ceilDiv(width, tiles);
    bool wide = false;
    // Halves the count until tiles are 320 wide or there are at most two per thread: 4000 columns
    // on 8 threads give 16 tiles of 250. Wider sections than the limit skip this, as 128 tiles are
    // then at least 320 wide already.
    if (width + kMaxTiles - 1 <= kAdaptiveWidthLimit && threads <= kMaxAdaptivePool) {
        while (tiles > 1) {
            tiles /= 2;
            tileWidth = ceilDiv(width, tiles);
            if (tileWidth >= kWideTile) {
                wide = true;
                break;
            }
            if (tiles <= 2 * threads)
                break;
        }
    }
    // Narrow sections get fixed 32-column tiles instead: 100 columns make 4 tiles, the last with 4
    // columns.
    if (!wide && width + kMaxTiles - 1 <= kAdaptiveWidthLimit && tileWidth < kMinTileWidth) {
        tiles = ceilDiv(width, kMinTileWidth);
        tileWidth = kMinTileWidth;
    }
    tiles = std::clamp(tiles, 1, kMaxTiles);
}

void FmbBlend::createLevelData(FmbParams& params, Pyramid& pyramid, const _trect& section, int levels,
                               int32_t type, bool wrap, const FmbOptions& options)
{
    params.levels = levels;
    params.top = section.top;
    params.height0 = pyramid.empty() ? 0 : pyramid[0]->height;
    params.data.assign(size_t(levels), FmbLevelData());
    for (int k = 0; k < levels; ++k) {
        FmbLevelData& d = params.data[size_t(k)];
        d.level = k;
        // The records hold plain pointers, so the pyramid must outlive them and have at least this
        // many levels.
        d.image = pyramid[size_t(k)].get();
        d.width = d.image->width;
        d.height = d.image->height;
        // Only level 0 is limited to the section; coarser levels are processed whole.
        d.section = k == 0 ? section : _trect{0, 0, d.width, d.height};
        if (k + 1 < levels) {
            d.coarser = pyramid[size_t(k + 1)].get();
            d.coarserWidth = d.coarser->width;
            d.coarserHeight = d.coarser->height;
        }
        d.processedRows = d.section.top - 2;
        d.type = type;
        d.wrap = wrap;
        d.overlapMode = options.overlapMode;
        d.inpaintInStripes = options.inpaintInStripes;
    }
}

void FmbBlend::reduceExpandStripe(int first, int end, FmbParams& params, int level)
{
    for (int c = level; c + 1 < params.levels; ++c) {
        const FmbLevelData& d = params.data[size_t(c)];
        byType(d.image->pixelType, [&](auto px) {
            using P = decltype(px);
            // The reduce must come first, since it needs level c before the expand changes it in
            // place. Level c + 1 is still unsubtracted when its own turn comes.
            reduceLevel<P>(d);
            expandRows<P>(d, c == level ? first : 0, c == level ? end : d.height);
        });
    }
}

void FmbBlend::expandTile(int tile, int first, int end, const FmbLevelData& level, const _trect& section,
                          int tileWidth)
{
    // Runs on the calling thread; section and tileWidth must match the tiling that numbered the
    // tiles.
    const int x0 = section.left + tile * tileWidth;
    const int x1 = std::min(x0 + tileWidth, section.right);
    if (x0 >= x1)
        return;
    byType(level.image->pixelType, [&](auto px) { expandTileT<decltype(px)>(level, first, end, x0, x1); });
}

void FmbBlend::expandStripeRek(int first, int end, FmbParams& params, int level, const FmbOptions& options)
{
    // Each level is expanded only from the final values of the next
    // coarser one: level by level, coarse to fine, in stripes of rows.
    for (int c = level; c >= 0; --c) {
        FmbLevelData& d = params.data[size_t(c)];
        // The margins may run past the level, and the expand clips them. With a section of rows 0
        // to 100 and 64-row stripes, the stripes are -2 to 62 and 62 to 104. They must not
        // overlap, as a row visited twice would have the value applied twice.
        const int from = c == level ? first : d.section.top - 2;
        const int to = c == level ? end : d.section.bottom + 4;
        const int rows = d.inpaintInStripes && options.inpaintStripeRows > 0 ? options.inpaintStripeRows : to - from;
        for (int a = from; a < to; a += std::max(rows, 1)) {
            const int b = std::min(a + std::max(rows, 1), to);
            byType(d.image->pixelType, [&](auto px) { expandRows<decltype(px)>(d, a, b); });
            d.processedRows = b;
        }
    }
}

void FmbBlend::freeLevelData(FmbParams& params)
{
    // Drops only the records; the images still belong to the pyramid.
    params.data.clear();
    params.levels = 0;
}

} // namespace kvl::ZTRenderer
