/*
 * Carries out the level-by-level work of a multi-band blend on disk-backed pyramids. update
 * derives the wrap flag and the seam level from the output, memoryNeeded then fixes levelCount,
 * and allocPyramid creates levels from both, so they run in that order. A new image is reduced to
 * coarser levels, turned into difference bands, merged into resultPyramid under the mask weights
 * and its levels emptied again; sumUpPyramid finally adds the bands back into level 0. Alpha is
 * inverted throughout: 0 marks a pixel with data, the maximum one without. Swap errors collect in
 * swapFailed instead of stopping a step.
 */
#include "blend/DiskBlending.h"

#include "blend/FmbPixel.h"
#include "blend/PanoInpaint.h"
#include "core/DiskStreamImgManager.h"
#include "core/StreamImage.h"
#include "core/ThreadPool.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kvl::ZTRenderer {

namespace {

// Rows between progress calls of the row loops.
constexpr int kRowProgressInterval = 10;
// Counted in loop items. The weights' reduction works in chunks of 8 rows and therefore divides
// it: 30 / 8 gives a call every 3 chunks.
constexpr int kMaskProgressInterval = 30;
// Bytes of temporary storage per level-0 pixel: two colour pyramids of
// 8 bytes and one mask byte, less what the discarded levels give back.
constexpr int64_t kBytesPerPixel = 15;
constexpr int64_t kSeamBytesPerPixel = 14;

// The taps add up to 16, so a complete 5 x 5 footprint weighs 16 x 16 = 256.
constexpr int kMaskTaps[5] = {1, 4, 6, 4, 1};
// Coarse rows of one item of the weights' reduction.
constexpr int32_t kAlphaChunkRows = 8;
// Workers of one parallel loop at most.
constexpr int kMaxLoopWorkers = 32;
// Columns of one block of the column-block merge: fixed, so that the
// blocks (and with them the dither) do not follow the worker count.
constexpr int32_t kMergeBlockColumns = 256;

} // namespace

DiskBlending::DiskBlending(BlenderOptions* opts) : levelBlockLimit(StreamImage::kBlockLimit)
{
    // The record is not copied, so it has to stay alive while a blend runs. The methods below
    // accept null and then treat the switches as off.
    options = opts;
}

DiskBlending::~DiskBlending()
{
    deleteLevels();
}

void DiskBlending::deleteLevels()
{
    resultPyramid.clear();
    currentPyramid.clear();
    maskPyramid.clear();
    seamPyramid.clear();
}

void DiskBlending::limitBudget(int maxBlocks)
{
    DiskStreamImgManager::limitBudget(maxBlocks);
}

int DiskBlending::poolThreads() const
{
    return std::max(1, ThreadPool::pool.threadCount()); // reads the count under the thread-list lock
}

// Never more workers than items, and at least one even for zero items: 5 blocks on a pool of 16
// threads get 5 workers.
int DiskBlending::mergeWorkers(int items) const
{
    return std::max(1, std::min({items, poolThreads(), kMaxLoopWorkers}));
}

void DiskBlending::update(const _tFOVSection& section, tTransformType type, int32_t w, int32_t h)
{
    fovSection = section;
    projectionType = type;
    width = w;
    height = h;
    // The output counts as a closed ring if it spans 360 degrees within a small tolerance; the
    // filters then take columns beyond one edge from the other.
    wrap360 = std::fabs(section.panRight - section.panLeft - 360.0) < 0.0001;
    maxLevels = kMaxLevels;
    minLevelSize = kMinLevelSize;
    // Widened before multiplying, since 100000 x 50000 = 5000000000 does not fit 32 bits.
    const int64_t pixels = int64_t(w) * int64_t(h);
    // seamScale is always 2 to the power of seamLevel; change the two together.
    if (pixels >= kSeamLevel3Pixels) {
        seamScale = 8;
        seamLevel = 3;
    } else if (pixels >= kSeamLevel2Pixels) {
        seamScale = 4;
        seamLevel = 2;
    } else {
        seamScale = 2;
        seamLevel = 1;
    }
    // Levels made for the previous size no longer fit. levelCount still holds its old value here
    // until memoryNeeded runs again.
    deleteLevels();
    singleRowMode = false;
}

// Counts level 0 plus one per halving and stops after the first level that falls below
// minLevelSize on a side, which is still counted. With a minimum of 16, an output of 100 x 50
// gives 50 x 25 and 25 x 13, so 3 levels. An output that starts below the minimum gets one level.
int DiskBlending::computeLevelCount() const
{
    int n = 1;
    int32_t w = width, h = height;
    if (w >= minLevelSize && h >= minLevelSize) {
        while (n <= maxLevels) {
            w /= 2;
            ++n;
            if (w < minLevelSize) break;
            h = (h + 1) / 2;
            if (h < minLevelSize) break;
        }
    }
    return n;
}

// Widths round down and heights round up: 101 x 51 becomes 50 x 26, then 25 x 13. The merge loops
// and computeLevelCount halve the same way and have to stay in step with this.
void DiskBlending::levelSize(int k, int32_t& w, int32_t& h) const
{
    w = width;
    h = height;
    for (int i = 0; i < k; ++i) {
        w /= 2;
        h = (h + 1) / 2;
    }
}

int64_t DiskBlending::memoryNeeded(double c)
{
    int n = computeLevelCount();
    const double s = fovSection.panRight - fovSection.panLeft;
    if (s >= 0 && c > 0) {
        const double r = c / s;
        // An image much narrower than the output gets fewer levels, until 2^n no longer exceeds
        // half its width in output pixels. For 36 of 360 degrees at width 10000 that half is 500,
        // so 9 levels (512) drop to 8 (256). Counts below 3 are not reduced. A scale of -1 skips
        // this, and a zero span gives an infinite ratio that fails the test.
        if (r < 0.5) {
            while (n >= 3 && std::ldexp(1.0, n) > r * double(width) * 0.5) --n;
        }
    }
    // allocPyramid and the smoothing in buildAlphaPyramid read this count, so the call is needed
    // even if the caller ignores the estimate.
    levelCount = n;

    auto product = [&](int k) { return int64_t(width >> k) * int64_t(height >> k); };
    int64_t bytes = 0;
    for (int k = 0; k < n; ++k) bytes += kBytesPerPixel * product(k);
    const bool seams = options && options->optimizeSeams;
    if (seams)
        for (int k = seamLevel; k < n; ++k) bytes += kSeamBytesPerPixel * product(k);
    int64_t ws = 0, hs = 0;
    if (seamLevel < n) {
        ws = width >> seamLevel;
        hs = height >> seamLevel;
    }
    const int64_t p = ws * hs;
    // Working storage at the seam level. With seam optimisation the larger of two needs counts: at
    // 100 x 50 that is 45000 against 15304, and the second wins just for tiny levels, such as 11
    // against 9 at 1 x 1.
    bytes += seams ? std::max(9 * p, (ws + 2) * (hs + 2) + 2 * p) : 8 * p;
    return bytes;
}

// Levels below firstLevel take no slot, so index 0 of the pyramid is then level firstLevel;
// copyPyramid allows for that shift. Levels are appended, so the pyramid should come in empty.
// Masks start at 255, which keeps the result, and colour levels start without data.
void DiskBlending::allocPyramid(PmdImage<StreamImage>& pyramid, int firstLevel, bool mask)
{
    for (int k = 0; k < levelCount; ++k) {
        if (k < firstLevel) continue;
        int32_t w, h;
        levelSize(k, w, h);
        pyramid.push_back(mask ? StreamImage::create(w, h, pxGrey8, fillWhite, levelBlockLimit)
                               : StreamImage::create(w, h, pxBGRA16S, fillTransparentBlack, levelBlockLimit));
    }
}

// Rounds outward so that the coarse rectangle covers the fine one: columns 3..7 become 1..4. In
// singleRowMode the right edge rounds down instead, giving 1..3. w and h are the coarse level's
// size.
_trect DiskBlending::halveRect(const _trect& r, int32_t w, int32_t h) const
{
    return {r.left / 2, r.top / 2, std::min((r.right + (singleRowMode ? 0 : 1)) / 2, w),
            std::min((r.bottom + 1) / 2, h)};
}

// Turns the pyramid into difference bands in place, finest level first. The coarsest level has
// nothing below it to subtract and keeps its averaged values, from which sumUpPyramid later
// starts.
void DiskBlending::buildGaussLaplace(PmdImage<StreamImage>& pyramid, _trect rect)
{
    for (int k = 0; k + 1 < pyramid.size(); ++k) {
        StreamImage* fine = pyramid[k];
        StreamImage* coarse = pyramid[k + 1];
        // The coarse level gets no data everywhere; dropping its blocks
        // does that without touching them.
        discardLevel(coarse);
        const bool overlap = options && options->overlapMode;
        // Runs one step past the end so that the last stripe gets its subtraction too. With
        // stripes of 64 rows and rows 0..100, i = 0 reduces 0..64, i = 64 reduces 64..100 and
        // subtracts 0..64, and i = 128 only subtracts 64..100.
        for (int32_t i = rect.top; i < rect.bottom + kStripeRows; i += kStripeRows) {
            if (i < rect.bottom)
                reduceLevel_mp(fine, coarse, {rect.left, i, rect.right, std::min(i + kStripeRows, rect.bottom)},
                               wrap360, progress, overlap);
            // The Laplacian of a stripe follows the reduction of the next
            // one, which still reads Gaussian rows across the border.
            if (i - kStripeRows >= rect.top) {
                const _trect done{rect.left, i - kStripeRows, rect.right, std::min(i, rect.bottom)};
                if (done.top < done.bottom)
                    buildLaplaceLevel_mp(fine, coarse, done, laplaceSubtract, wrap360, progress, overlap, false);
            }
        }
        rect = halveRect(rect, coarse->width, coarse->height);
        keepAlive();
    }
    checkSwapErrors();
}

// Only reduces, leaving the subtraction to buildLaplaceNMerge, so the levels hold plain averages
// afterwards. firstLevelBuilt is called once level 1 is complete, after which level 0 is no longer
// read here.
void DiskBlending::buildGauss(PmdImage<StreamImage>& pyramid, int count, _trect rect,
                              const std::function<void()>& firstLevelBuilt)
{
    count = std::min(count, pyramid.size());
    const bool overlap = options && options->overlapMode;
    for (int k = 0; k + 1 < count; ++k) {
        StreamImage* fine = pyramid[k];
        StreamImage* coarse = pyramid[k + 1];
        discardLevel(coarse);
        reduceLevel_mp(fine, coarse, rect, wrap360, progress, overlap);
        rect = halveRect(rect, coarse->width, coarse->height);
        if (k == 0 && firstLevelBuilt) firstLevelBuilt();
    }
    // With fewer than two levels there is nothing to reduce, but the caller still gets its one
    // call.
    if (count < 2 && firstLevelBuilt) firstLevelBuilt();
    checkSwapErrors();
}

// Spreads the seam written at `level` over the other mask levels: hard 0 or 255 towards level 0,
// smoothed towards the coarse end. rect is in the coordinates of `level`, and both directions
// start from it.
void DiskBlending::buildAlphaPyramid(PmdImage<StreamImage>& masks, _trect rect, int level)
{
    // Upward to level 0: every finer level carries the hard seam.
    _trect r = rect;
    for (int k = level; k >= 1 && k < masks.size(); --k) {
        StreamImage* coarse = masks[k];
        StreamImage* fine = masks[k - 1];
        const int32_t fw = fine->width, fh = fine->height;
        const int32_t j0 = 2 * r.top, j1 = std::min(2 * r.bottom, fh);
        const _trect cr = r;
        auto body = [&](int j, void*) {
            const int32_t Y = j / 2;
            // Odd rows lie between two coarse rows: row 5 averages rows 2 and 3. If row 3 is
            // outside the rectangle, row 2 serves twice, so that values from beyond it do not leak
            // in.
            const int32_t Y2 = (j & 1) ? ((j + 1) / 2 < cr.bottom ? (j + 1) / 2 : j / 2) : Y;
            const uint8_t* c0 = coarse->getLine(Y, true);
            const uint8_t* c1 = coarse->getLine(Y2, true);
            uint8_t* out = fine->getLine(j, false);
            // With an odd width the last column has no coarse partner and the loop below stops
            // before it, so it keeps this 0 and takes the new image.
            out[fw - 1] = 0;
            const int32_t i1 = std::min(2 * cr.right, fw);
            for (int32_t i = 2 * cr.left; i < i1; ++i) {
                const int32_t X = i / 2;
                int v;
                if ((i & 1) == 0) {
                    v = (j & 1) ? (c0[X] + c1[X]) / 2 : c0[X];
                } else {
                    const int32_t X2 = (i + 1) / 2 < cr.right ? (i + 1) / 2 : X;
                    v = (j & 1) ? (c0[X] + c0[X2] + c1[X] + c1[X2]) / 4 : (c0[X] + c0[X2]) / 2;
                }
                // Back to a hard seam. Ties go to the new image: one 255 and one 0 average to 127
                // and give 0, while three of four at 255 give 191 and so 255.
                out[i] = v > 127 ? 255 : 0;
            }
            fine->unlockLine(j);
            coarse->unlockLine(Y2);
            coarse->unlockLine(Y);
        };
        if (j0 < j1) ComputeParallel::forInTurn(j0, j1, 0, body, nullptr, progress, kMaskProgressInterval);
        // With an odd height the last row is replaced by a copy of the row above. This has to
        // follow the parallel loop, which writes that row.
        if (fh % 2 == 1 && fh > 2) {
            const uint8_t* src = fine->getLine(fh - 2, true);
            uint8_t* dst = fine->getLine(fh - 1, false);
            std::memcpy(dst, src, size_t(fw));
            fine->unlockLine(fh - 1);
            fine->unlockLine(fh - 2);
        }
        // The + 1 takes in the last column or row of an odd size: a coarse right edge of 50
        // becomes 101 for a width of 101 and is clipped to 100 for a width of 100.
        r = {2 * r.left, 2 * r.top, std::min(2 * r.right + 1, fw), std::min(2 * r.bottom + 1, fh)};
        keepAlive();
    }

    // Downward from the seam level: progressively smoothed weights.
    r = rect;
    for (int k = level; k + 1 < levelCount && k + 1 < masks.size(); ++k) {
        StreamImage* fine = masks[k];
        StreamImage* coarse = masks[k + 1];
        const int32_t fw = fine->width, fh = fine->height, cw = coarse->width, ch = coarse->height;
        discardLevel(coarse); // reads as 255 (no data)
        r.left = std::max(r.left, 0);
        r.top = std::max(r.top, 0);
        r.right = std::min(r.right, fw);
        r.bottom = std::min(r.bottom, fh);
        const _trect fr = r;
        // Coarse row R is centred on fine row 2R, and just the rows whose centre lies in the
        // rectangle are computed: fine rows 3..9 give R = 2, 3, 4, centred on 4, 6 and 8. Columns
        // follow the same rule, and the rest stays at 255.
        const int32_t R0 = (fr.top + 1) / 2, R1 = std::min((fr.bottom + 1) / 2, ch);
        const int32_t X0 = (fr.left + 1) / 2, X1 = std::min((fr.right + 1) / 2, cw);
        const bool wrap = wrap360;
        // The 5 x 5 filter in two passes: each fine row is filtered across
        // once per chunk of coarse rows (sums and tap counts per coarse
        // column), then the chunk's rows sum five of those down. The
        // integer sums are the same as tap by tap.
        const int32_t cols = X1 - X0;
        const int32_t chunks = (R1 - R0 + kAlphaChunkRows - 1) / kAlphaChunkRows;
        auto body = [&](int c, void*) {
            const int32_t Ra = R0 + c * kAlphaChunkRows, Rb = std::min(R1, Ra + kAlphaChunkRows);
            // The fine rows under the chunk's five-row footprints. Coarse rows 8..15 need fine
            // rows 14..32, so 19 of them. The next chunk starts at row 30 and filters the shared
            // rows again, which keeps chunks independent of each other.
            const int32_t firstRow = 2 * Ra - 2, rowCount = 2 * (Rb - 1) + 3 - firstRow;
            std::vector<int32_t> sum(size_t(rowCount) * size_t(cols)), taps(size_t(rowCount) * size_t(cols));
            std::vector<char> present(size_t(rowCount), 0);
            for (int32_t i = 0; i < rowCount; ++i) {
                const int32_t y = firstRow + i;
                // At the top and bottom the range runs past the level, from row -2 for R = 0. A
                // null line is marked absent, and its taps then leave the divisor as well.
                const uint8_t* row = fine->getLine(y, true);
                if (!row) continue;
                present[size_t(i)] = 1;
                int32_t* hs = sum.data() + size_t(i) * size_t(cols);
                int32_t* hn = taps.data() + size_t(i) * size_t(cols);
                for (int32_t X = X0; X < X1; ++X) {
                    int sx = 0, nx = 0;
                    const int x0 = 2 * X - 2;
                    if (x0 >= 0 && x0 + 4 < fw) {
                        for (int tx = 0; tx < 5; ++tx) {
                            // 255 counts as 254, so a computed weight never reaches 255, the value
                            // of pixels that were not computed: a footprint full of 255 gives 254.
                            const int v = row[x0 + tx] == 255 ? 254 : row[x0 + tx];
                            sx += kMaskTaps[tx] * v;
                        }
                        nx = 16;
                    } else {
                        for (int tx = 0; tx < 5; ++tx) {
                            // Near the sides a column either wraps round or drops out with its
                            // tap. Without wrap, X = 0 keeps taps 6 + 4 + 1 = 11, and with the
                            // same loss at the top the corner divides by 121 instead of 256.
                            const int x = fmb::wrapColumn(x0 + tx, fw, wrap);
                            if (x < 0 || x >= fw) continue;
                            const int v = row[x] == 255 ? 254 : row[x];
                            sx += kMaskTaps[tx] * v;
                            nx += kMaskTaps[tx];
                        }
                    }
                    hs[X - X0] = sx;
                    hn[X - X0] = nx;
                }
                fine->unlockLine(y);
            }
            for (int32_t R = Ra; R < Rb; ++R) {
                uint8_t* out = coarse->getLine(R, false);
                // Index of the first of the five filtered rows for R: in the chunk starting at row
                // 8, R = 9 starts at index 2, which is fine row 16.
                const int32_t base = 2 * R - 2 - firstRow;
                for (int32_t X = 0; X < cols; ++X) {
                    int s = 0, n = 0;
                    for (int ty = 0; ty < 5; ++ty) {
                        const size_t i = size_t(base + ty);
                        if (!present[i]) continue;
                        s += kMaskTaps[ty] * sum[i * size_t(cols) + size_t(X)];
                        n += kMaskTaps[ty] * taps[i * size_t(cols) + size_t(X)];
                    }
                    // Inside the level every tap counts (n = 256): the sums are
                    // not negative, so the division is a shift there.
                    out[X0 + X] = n == 0 ? 255 : uint8_t(n == 256 ? (s + 128) >> 8 : (s + n / 2) / n);
                }
                coarse->unlockLine(R);
            }
        };
        if (R0 < R1 && X0 < X1)
            ComputeParallel::forInTurn(0, chunks, 0, body, nullptr, progress, kMaskProgressInterval / kAlphaChunkRows);
        r = {r.left / 2, r.top / 2, std::min((r.right + 1) / 2, cw), std::min((r.bottom + 1) / 2, ch)};
        keepAlive();
    }
    checkSwapErrors();
}

// Blends columns x0..x1 of one row into the result. Where one side has no data the other is taken
// unchanged, whatever the mask says; the mask decides only where both have data.
void DiskBlending::mergeLine(int16_t* result, const int16_t* current, int32_t x0, int32_t x1, const uint8_t* mask,
                             bool dither, DitherSeed& seed)
{
    // The weights of the last undithered pixel: away from the seam long runs
    // of pixels share both alphas and the mask value, and so their weights.
    int lastKey = -1;
    float lastR = 0.f, lastC = 0.f, lastInv = 0.f;
    for (int32_t x = x0; x < x1; ++x) {
        int16_t* r = result + 4 * size_t(x);
        const int16_t* c = current + 4 * size_t(x);
        const int aR = uint16_t(r[3]) >> 8;
        const int aC = uint16_t(c[3]) >> 8;
        if (aR == 255) {
            if (aC != 255) std::memcpy(r, c, 8);
            continue;
        }
        if (aC == 255) continue;
        const int m = mask[x];
        // The key is never negative, so a lastKey of -1 matches no pixel and forces a fresh
        // computation.
        const int key = aR << 16 | aC << 8 | m;
        float fR, fC, inv;
        if (key == lastKey) {
            fR = lastR;
            fC = lastC;
            inv = lastInv;
        } else {
            // Each side's coverage scales its share of the mask. With both alphas 0 and m = 100
            // the weights are 50 and 77.5, so 1000 and 2000 blend to 205000 / 127.5, cut to 1607.
            // Both coverages are at least 1 here, so the undithered sum cannot be zero.
            const int wR = 255 - aR, wC = 255 - aC;
            fR = float(wR * m) / float(wR + wC);
            fC = float((255 - m) * wC) / float(wR + wC);
            // Weights at or next to the ends of the mask range draw no random numbers, which
            // leaves one-sided areas free of noise and lets them use the cached weights.
            if (dither && m >= 2 && m <= 252) {
                fR = float(std::trunc(double(fR) + 2.0 * seed.next() / 32767.0 - 1.0 + 0.5));
                fC = float(std::trunc(double(fC) + 2.0 * seed.next() / 32767.0 - 1.0 + 0.5));
                lastKey = -1; // a dithered pixel's weights are its own
            } else {
                lastKey = key;
                lastR = fR;
                lastC = fC;
            }
            // Taken after the dither, from the changed weights, so that the two shares still add
            // up to one and brightness does not drift.
            inv = 1.f / (fR + fC);
            lastInv = inv;
        }
        for (int k = 0; k < 3; ++k) r[k] = int16_t(int((float(r[k]) * fR + float(c[k]) * fC) * inv));
        // The pixel keeps the smaller of the two alphas, that is the better coverage.
        if (!(aR < aC)) r[3] = c[3];
    }
}

void DiskBlending::mergeLevel_mp(StreamImage* result, StreamImage* current, StreamImage* mask, _trect rect,
                                 bool dither)
{
    if (rect.left >= rect.right || rect.top >= rect.bottom) return;
    // The blocks are as wide whatever the worker count, and each row of a
    // block starts its own dither: the merge is the same on any count.
    const int32_t span = rect.right - rect.left;
    const int32_t blockWidth = kMergeBlockColumns;
    // Rounded up, with a narrower last block: 600 columns make blocks of 256, 256 and 88. Workers
    // may hold the same row at once but write separate columns of it.
    const int count = (span + blockWidth - 1) / blockWidth;
    const int workers = mergeWorkers(count);
    auto body = [&](int b, void*) {
        const int32_t xs = rect.left + b * blockWidth, xe = std::min(xs + blockWidth, rect.right);
        for (int32_t y = rect.top; y < rect.bottom; ++y)
            mergeRow(result, current, mask, y, xs, xe, dither, DitherSeed::forRow(y, b));
    };
    ComputeParallel::forInTurn(0, count, workers, body, nullptr, progress, kRowProgressInterval);
    keepAlive();
}

// Does not test the lines for null, so y has to lie inside all three images; the callers clip
// their rectangle first. The seed comes by value, which starts each call on its own dither
// sequence.
void DiskBlending::mergeRow(StreamImage* result, StreamImage* current, StreamImage* mask, int y, int32_t x0,
                            int32_t x1, bool dither, DitherSeed seed)
{
    auto* rl = reinterpret_cast<int16_t*>(result->getLine(y, false));
    const auto* cl = reinterpret_cast<const int16_t*>(current->getLine(y, true));
    const uint8_t* ml = mask->getLine(y, true);
    mergeLine(rl, cl, x0, x1, ml, dither, seed);
    mask->unlockLine(y);
    current->unlockLine(y);
    result->unlockLine(y);
}

// Merges the new image's levels as they stand, so they must already be difference bands, as
// buildGaussLaplace leaves them. rect is in level-0 coordinates and is clipped and halved on the
// way down.
void DiskBlending::mergeLevels(_trect rect)
{
    for (int k = 0; k < resultPyramid.size() && k < currentPyramid.size() && k < maskPyramid.size(); ++k) {
        StreamImage* result = resultPyramid[k];
        StreamImage* current = currentPyramid[k];
        StreamImage* mask = maskPyramid[k];
        rect.left = std::max(rect.left, 0);
        rect.top = std::max(rect.top, 0);
        rect.right = std::min(rect.right, result->width);
        rect.bottom = std::min(rect.bottom, result->height);
        if (rect.left < rect.right && rect.top < rect.bottom) {
            const _trect r = rect;
            const int workers = mergeWorkers(r.bottom - r.top);
            auto body = [&](int y, void*) {
                mergeRow(result, current, mask, y, r.left, r.right, true, DitherSeed::forRow(y));
            };
            ComputeParallel::forInTurn(r.top, r.bottom, workers, body, nullptr, progress, kRowProgressInterval);
        }
        rect = halveRect(rect, result->width / 2, (result->height + 1) / 2);
        checkSwapErrors();
        // The merged level is emptied for the next image. Masks go back to 255 too, except in
        // singleRowMode, where they keep their values.
        discardLevel(current);
        if (!singleRowMode) discardLevel(mask);
    }
}

// Does the subtraction and the merge in one walk, for a pyramid that buildGauss left as plain
// averages. Going from fine to coarse matters: level k + 1 must still hold its averages while
// level k is subtracted from it.
void DiskBlending::buildLaplaceNMerge(_trect rect, bool dither)
{
    const int levels = std::min({resultPyramid.size(), currentPyramid.size(), maskPyramid.size()});
    const bool overlap = options && options->overlapMode;
    for (int k = 0; k < levels; ++k) {
        StreamImage* result = resultPyramid[k];
        StreamImage* current = currentPyramid[k];
        StreamImage* mask = maskPyramid[k];
        // The coarsest level has no coarser one to subtract and is merged as it is.
        const bool last = k + 1 >= currentPyramid.size();
        rect.left = std::max(rect.left, 0);
        rect.top = std::max(rect.top, 0);
        rect.right = std::min(rect.right, result->width);
        rect.bottom = std::min(rect.bottom, result->height);
        if (rect.left < rect.right) {
            for (int32_t i = rect.top; i < rect.bottom + kStripeRows; i += kStripeRows) {
                if (i < rect.bottom && !last)
                    buildLaplaceLevel_mp(current, currentPyramid[k + 1],
                                         {rect.left, i, rect.right, std::min(i + kStripeRows, rect.bottom)},
                                         laplaceSubtract, wrap360, progress, overlap, false);
                // The merge trails the subtraction by one stripe, so it only sees rows that are
                // already bands; the extra step at the end merges the last stripe.
                if (i - kStripeRows >= rect.top) {
                    const _trect done{rect.left, i - kStripeRows, rect.right, std::min(i, rect.bottom)};
                    if (done.top < done.bottom) mergeLevel_mp(result, current, mask, done, dither);
                }
            }
        }
        rect = halveRect(rect, result->width / 2, (result->height + 1) / 2);
        checkSwapErrors();
        discardLevel(current);
        if (!singleRowMode) discardLevel(mask);
    }
}

// Collapses the pyramid in place from the coarsest level up, each level receiving the expanded sum
// of the one below, so level 0 ends as the finished image. Holes are filled in the coarsest level
// first, because laplaceAddFill carries that filling upwards; a single level gets no filling.
void DiskBlending::sumUpPyramid(PmdImage<StreamImage>& pyramid, bool poleSmoothing, tInpaintMethod method,
                                bool finalDouble, bool finalOpaque)
{
    const int size = pyramid.size();
    if (size == 0) return;
    if (method == inpaintPyramid && size >= 2) {
        FmbOptions fill;
        if (options) {
            fill.overlapMode = options->overlapMode;
            fill.inpaintInStripes = options->inpaintInStripes;
            fill.inpaintStripeRows = options->inpaintStripeRows;
        }
        PanoInpaint::inpaint(pyramid.back(), fill, wrap360);
    }
    double degrees = 7.0;
    if (poleSmoothing) poleAdjust(pyramid.back(), degrees);
    const bool overlap = options && options->overlapMode;
    const laplaceType type = method == inpaintPyramid ? laplaceAddFill : laplaceAdd;
    // The pole smoothing of level 0 reads its alpha: it is set after.
    const bool opaqueInPass = finalOpaque && size >= 2 && !(poleSmoothing && size <= 3);
    for (int k = size - 2; k >= 0; --k) {
        StreamImage* fine = pyramid[k];
        LaplacePass pass{fine, pyramid[k + 1], {0, 0, fine->width, fine->height}, type, wrap360, overlap};
        // Both switches apply to level 0 alone, since a coarser level is still input to the next
        // pass.
        pass.doubleOut = finalDouble && k == 0;
        pass.opaqueOut = opaqueInPass && k == 0;
        runLaplacePasses(&pass, 1, 0, {}, progress);
        if (poleSmoothing && k >= size - 3) poleAdjust(fine, degrees);
    }
    if (finalOpaque && !opaqueInPass) setAlphaValid(pyramid[0]);
    checkSwapErrors();
}

// Matches the pyramids at their coarse ends: a target of 4 levels takes levels 2 to 5 of a source
// of 6. A longer target copies nothing, and the first level that differs in size ends the copy,
// since whole lines are copied by the source's length.
void DiskBlending::copyPyramid(PmdImage<StreamImage>& target, PmdImage<StreamImage>& source)
{
    const int n = target.size();
    const int offset = source.size() - n;
    if (offset < 0) return;
    for (int k = 0; k < n; ++k) {
        StreamImage* to = target[k];
        StreamImage* from = source[offset + k];
        if (to->width != from->width || to->height != from->height || to->bytesPerPixel != from->bytesPerPixel)
            return;
        const size_t bytes = size_t(from->width) * size_t(from->bytesPerPixel);
        for (int y = 0; y < from->height; ++y) {
            std::memcpy(to->getLine(y, false), from->getLine(y, true), bytes);
            from->unlockLine(y);
            to->unlockLine(y);
        }
    }
    checkSwapErrors();
}

namespace {

// Valid means alpha 0 and invalid the maximum. One-byte images have no alpha: invalid fills them
// with 255 and valid leaves them alone. Pixel sizes other than 1, 4 and 8 bytes stay unchanged.
void setAlpha(StreamImage* image, bool valid)
{
    const int bpp = image->bytesPerPixel;
    const int h = image->height;
    // From the bottom up: a pass that has just walked the image down finds
    // its last blocks still in memory, and the next pass from the top its
    // first ones.
    ComputeParallel::forInTurn(0, h, 0, [&](int i, void*) {
        const int y = h - 1 - i;
        uint8_t* line = image->getLine(y, false);
        for (int x = 0; x < image->width; ++x) {
            uint8_t* p = line + size_t(x) * size_t(bpp);
            if (bpp == 1) {
                if (!valid) p[0] = 255;
            } else if (bpp == 4) {
                p[3] = valid ? 0 : 255;
            } else if (bpp == 8) {
                const uint16_t a = valid ? 0 : 65535;
                std::memcpy(p + 6, &a, 2);
            }
        }
        image->unlockLine(y);
    });
}

} // namespace

void DiskBlending::setAlphaValid(StreamImage* image)
{
    setAlpha(image, true);
}

void DiskBlending::setAlphaInvalid(StreamImage* image)
{
    setAlpha(image, false);
}

void DiskBlending::discardLevel(StreamImage* level)
{
    // Blocks on disk are dropped unread and unwritten. Blocks in memory are
    // refilled in place on the pool: giving them back would make the next
    // touch fault in fresh pages and fill them one block at a time under the
    // manager's lock, which stalls every worker. Threads of other passes may
    // still be writing or loading blocks of this level, so each block is
    // dropped by the image under the manager's lock.
    uint8_t fill[16];
    const int bytes = level->fillValue(fill) ? level->bytesPerPixel : 0;
    std::vector<int> rows;
    for (int b = 0; b < level->numBlocks; ++b) {
        // Gathers the rows of the blocks that have to be refilled here. The last block may be
        // short: with 64 lines per block and 100 rows, block 1 gives rows 64..99.
        if (!level->discardBlock(b, bytes > 0)) continue;
        const int first = b * level->linesPerBlock;
        const int last = std::min(level->height, first + level->linesPerBlock);
        for (int y = first; y < last; ++y) rows.push_back(y);
    }
    if (rows.empty()) return;
    const size_t lineBytes = size_t(level->width) * size_t(bytes);
    ComputeParallel::forInTurn(0, int(rows.size()), 0, [&](int i, void*) {
        const int y = rows[size_t(i)];
        uint8_t* line = level->getLine(y, false);
        if (bytes == 1) {
            std::memset(line, fill[0], lineBytes);
        } else {
            for (size_t x = 0; x < lineBytes; x += size_t(bytes)) std::memcpy(line + x, fill, size_t(bytes));
        }
        level->unlockLine(y);
    });
}

// Looks through the levels of the four pyramids and sets swapFailed if one reports an error. The
// flag is not cleared here, so a failure remains known after the levels are deleted.
bool DiskBlending::checkSwapErrors()
{
    for (PmdImage<StreamImage>* pyramid : {&resultPyramid, &currentPyramid, &maskPyramid, &seamPyramid})
        for (int k = 0; k < pyramid->size(); ++k)
            if ((*pyramid)[k]->ioError) swapFailed = true;
    return swapFailed;
}

} // namespace kvl::ZTRenderer
