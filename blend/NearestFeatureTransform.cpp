#include "blend/NearestFeatureTransform.h"

#include "blend/GrassfireStrips.h"
#include "blend/MaskOptimize.h"
#include "blend/StreamRow.h"
#include "core/Pixel.h"
#include "core/ThreadPool.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace kvl::ZTRenderer {

namespace {

// Keep-alive cadence of the mask pass.
constexpr int kMaskTickRows = 10;
constexpr int kOptimiseTickRows = 30;
// Bytes at or above this count as "keep the result" when the area is grown;
// the overlap flag 0xC0 is one of them.
constexpr uint8_t kGrowThreshold = 192;
// Rows of one band of the grown keep area on a worker, at least; a tall mask
// gets taller bands, so that the two rows copied at each band edge stay few.
constexpr int kGrowBandRows = 64;
constexpr int kMaxGrowBands = 64;

inline float cand(float v) { return v > 0.f ? v + 1.f : 1.f; }

// True when the rectangle holds at least one overlap pixel. Without any
// overlap createImageMasks leaves a rectangle at most one pixel wide or high
// on tiny levels, which would otherwise pass for a real overlap and leave
// coverage flags in the mask as if they were weights.
bool holdsOverlap(StreamImage* mask, const _trect& r)
{
    for (int y = r.top; y < r.bottom; ++y) {
        StreamRow row(mask, y, true);
        for (int x = r.left; x < r.right; ++x)
            if (row.bytes()[x] == kFlagOverlap)
                return true;
    }
    return false;
}

void clearMask(StreamImage* mask)
{
    for (int y = 0; y < mask->height; ++y) {
        StreamRow row(mask, y, false);
        std::memset(row.bytes(), 0, size_t(mask->width));
    }
}

} // namespace

void NFT::createImageMasks(StreamImage* result, StreamImage* image, StreamImage* mask, _trect& rect)
{
    // Rows on the workers, each with the overlap's columns in it; the
    // bounds are gathered afterwards.
    const int h = std::max(height, 0);
    std::vector<int> rowMin(size_t(h), width), rowMax(size_t(h), -1);
    const SeamProgress keepAlive = progress;
    ComputeParallel::forInTurn(
        0, h, 0,
        [&](int y, void*) {
            StreamRow a(result, y, true);
            StreamRow b(image, y, true);
            StreamRow m(mask, y, false);
            const uint16_t* ra = a.as<uint16_t>();
            const uint16_t* rb = b.as<uint16_t>();
            uint8_t* out = m.bytes();
            int lo = width, hi = -1;
            for (int x = 0; x < width; ++x) {
                uint8_t flag = 0;
                if (ra[4 * x + 3] < kNoDataAlpha)
                    flag |= kFlagResult;
                if (rb[4 * x + 3] < kNoDataAlpha)
                    flag |= kFlagNew;
                if (flag == kFlagOverlap) {
                    lo = std::min(lo, x);
                    hi = x;
                }
                out[x] = flag;
            }
            rowMin[size_t(y)] = lo;
            rowMax[size_t(y)] = hi;
        },
        nullptr,
        [keepAlive](int, int) {
            if (keepAlive)
                keepAlive(-1, -1);
        },
        kMaskTickRows);
    int minX = width, maxX = 0, minY = height, maxY = 0;
    for (int y = 0; y < h; ++y) {
        if (rowMax[size_t(y)] < 0)
            continue;
        minX = std::min(minX, rowMin[size_t(y)]);
        maxX = std::max(maxX, rowMax[size_t(y)]);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    rect.left = minX > 0 ? minX - 1 : minX;
    rect.top = minY > 0 ? minY - 1 : minY;
    rect.right = maxX < width - 2 ? maxX + 2 : maxX + 1;
    rect.bottom = maxY < height - 2 ? maxY + 2 : maxY + 1;
}

void NFT::nearestFeatureTransform(StreamImage* mask, _trect* rectPtr, bool wrap, StreamImage* resultSeam,
                                  StreamImage* imageSeam, StreamImage* resultCoarse,
                                  StreamImage* imageCoarse, int singleRowOverlap)
{
    wrap360 = wrap;
    const _trect rect = *rectPtr;
    const bool thin = rect.right - rect.left <= 1 || rect.bottom - rect.top <= 1;
    if (rect.right <= rect.left || rect.bottom <= rect.top || (thin && !holdsOverlap(mask, rect))) {
        clearMask(mask);
        return;
    }
    if (rect.right - rect.left != width)
        wrap360 = false;

    std::unique_ptr<MaskOptimize> optimiser;
    std::unique_ptr<StreamImage> work;
    // Without its level images the seam cannot be optimised; it stays in
    // the middle of the overlap rather than failing.
    optimising = optimizeSeams && resultSeam && imageSeam && resultCoarse && imageCoarse;
    if (optimising) {
        std::unique_ptr<StreamImage> flags(StreamImage::create(width, height, pxGrey8));
        for (int y = 0; y < height; ++y) {
            StreamRow from(mask, y, true);
            StreamRow to(flags.get(), y, false);
            std::memcpy(to.bytes(), from.bytes(), size_t(width));
        }
        optimiser = std::make_unique<MaskOptimize>(wrap360, mask, progress, flags.release());
        work.reset(StreamImage::create(width, height, pxGrey8));
    }

    std::unique_ptr<StreamImage> resultDepth(StreamImage::create(width, height, pxBGRA8));
    std::unique_ptr<StreamImage> imageDepth(StreamImage::create(width, height, pxBGRA8));
    applyDistanceTransforms(mask, rect, resultDepth.get(), imageDepth.get());
    growKeepArea(mask, rect);

    if (optimiser) {
        for (int y = rect.top; y < rect.bottom; ++y) {
            if (y % kOptimiseTickRows == 0)
                tick();
            StreamRow from(optimiser->flags.get(), y, true);
            StreamRow to(work.get(), y, false);
            std::memcpy(to.bytes(), from.bytes(), size_t(width));
        }
        _trect area = rect;
        optimiser->run(area, resultSeam, imageSeam, resultCoarse, imageCoarse, singleRowOverlap, resultDepth.get(),
                       imageDepth.get());
        swapFailed = swapFailed || optimiser->swapFailed;
        optimiser.reset();
        // Pixels only the result covers stay with the result whatever the
        // contours enclose.
        for (int y = rect.top; y < rect.bottom; ++y) {
            if (y % kOptimiseTickRows == 0)
                tick();
            StreamRow flags(work.get(), y, true);
            StreamRow out(mask, y, false);
            for (int x = rect.left; x < rect.right; ++x)
                if (flags.bytes()[x] == kFlagResult)
                    out.bytes()[x] = kSeamKeepResult;
        }
        swapFailed = swapFailed || work->ioError;
    }
    swapFailed = swapFailed || resultDepth->ioError || imageDepth->ioError;
}

void NFT::applyDistanceTransforms(StreamImage* mask, const _trect& rect, StreamImage* resultDepth,
                                  StreamImage* imageDepth)
{
    // The rows of both passes around the grassfire stand on their own.
    ComputeParallel::forInTurn(rect.top, rect.bottom, 0, [&](int y, void*) {
        StreamRow m(mask, y, true);
        StreamRow a(resultDepth, y, false);
        StreamRow b(imageDepth, y, false);
        float* da = a.as<float>();
        float* db = b.as<float>();
        for (int x = rect.left; x < rect.right; ++x) {
            const uint8_t flag = m.bytes()[x];
            da[x] = (flag & kFlagResult) ? 1.f : 0.f;
            db[x] = (flag & kFlagNew) ? 1.f : 0.f;
        }
    });

    GrassfireJob job;
    job.resultDepth = resultDepth;
    job.imageDepth = imageDepth;
    job.rect = rect;
    job.wrap360 = wrap360;
    grassfireInStrips(job, grassfireStripCount(rect.right - rect.left), progress);

    ComputeParallel::forInTurn(rect.top, rect.bottom, 0, [&](int y, void*) {
        StreamRow m(mask, y, false);
        StreamRow a(resultDepth, y, true);
        StreamRow b(imageDepth, y, true);
        const float* da = a.as<float>();
        const float* db = b.as<float>();
        uint8_t* out = m.bytes();
        for (int x = rect.left; x < rect.right; ++x) {
            const bool keep = da[x] >= db[x] && (!optimising || out[x] == kFlagOverlap);
            out[x] = keep ? kSeamKeepResult : kSeamTakeNew;
        }
    });
}

// Grows the keep-the-result area by about one pixel, as a forward pass that
// spreads each kept pixel left and into the row above, then a backward pass
// (which also counts what the forward pass wrote) that spreads it right and
// into the row below. A pass never reads a pixel it has already written
// before it counts it, so a forward row is its original row plus the spread
// of the kept pixels of itself and of the original row below, and a finished
// row is its forward row plus the spread of the kept pixels of its own and of
// the forward row above: each finished row needs only the original rows
// next to it. Bands of rows go to the workers; the rows on either side of
// each band edge are copied first, as a neighbouring band may overwrite them.
void NFT::growKeepArea(StreamImage* mask, const _trect& rect) const
{
    const int w = width;
    const int end = std::min(mask->height, rect.bottom + 1); // the backward pass writes one row below
    if (end <= 0 || rect.right <= rect.left)
        return;
    const int bandRows = std::max(kGrowBandRows, (end + kMaxGrowBands - 1) / kMaxGrowBands);
    const int bands = (end + bandRows - 1) / bandRows;
    // Original rows a - 1 and a of every band that starts at a > 0.
    std::vector<std::vector<uint8_t>> edges(size_t(2 * bands));
    for (int k = 1; k < bands; ++k)
        for (int j = 0; j < 2; ++j) {
            StreamRow row(mask, k * bandRows - 1 + j, true);
            edges[size_t(2 * k + j)].assign(row.bytes(), row.bytes() + w);
        }
    auto counted = [&](const uint8_t* row, int x) { return row[x] >= kGrowThreshold; };
    // The forward row y from original rows y and y + 1 (null when y + 1 is
    // not a forward row).
    auto forwardRow = [&](int y, const uint8_t* original, const uint8_t* below, uint8_t* out) {
        std::memcpy(out, original, size_t(w));
        if (y >= rect.top && y < rect.bottom)
            for (int x = rect.left; x < rect.right; ++x)
                if (counted(original, x)) {
                    if (x > 0)
                        out[x - 1] = 255;
                    out[x] = 255;
                }
        if (below)
            for (int x = rect.left; x < rect.right; ++x)
                if (counted(below, x)) {
                    if (x > 0)
                        out[x - 1] = 255;
                    out[x] = 255;
                    if (x < w - 1)
                        out[x + 1] = 255;
                }
    };
    ComputeParallel::forInTurn(0, bands, 0, [&](int k, void*) {
        const int first = k * bandRows, last = std::min(end, first + bandRows);
        std::vector<uint8_t> before(static_cast<size_t>(w)), current(static_cast<size_t>(w));
        auto isForward = [&](int y) { return y >= rect.top && y < rect.bottom; };
        if (first > 0)
            forwardRow(first - 1, edges[size_t(2 * k)].data(), isForward(first) ? edges[size_t(2 * k + 1)].data() : nullptr,
                       before.data());
        for (int y = first; y < last; ++y) {
            StreamRow row(mask, y, false);
            const uint8_t* below = nullptr;
            StreamRow next;
            if (isForward(y + 1)) {
                if (y + 1 < last) {
                    next = StreamRow(mask, y + 1, true);
                    below = next.bytes();
                } else {
                    below = edges[size_t(2 * (k + 1) + 1)].data();
                }
            }
            forwardRow(y, row.bytes(), below, current.data());
            uint8_t* out = row.bytes();
            std::memcpy(out, current.data(), size_t(w));
            if (y < rect.bottom)
                for (int x = rect.left; x < rect.right; ++x)
                    if (counted(current.data(), x)) {
                        if (x + 1 < w)
                            out[x + 1] = 255;
                        out[x] = 255;
                    }
            if (y > 0 && y - 1 < rect.bottom)
                for (int x = rect.left; x < rect.right; ++x)
                    if (counted(before.data(), x)) {
                        if (x + 1 < w)
                            out[x + 1] = 255;
                        out[x] = 255;
                        if (x > 0)
                            out[x - 1] = 255;
                    }
            std::swap(before, current);
        }
    });
}

void grassfireDistanceFunc(int index, void* context)
{
    const GrassfireJob& job = *static_cast<const GrassfireJob*>(context);
    StreamImage* depth = index == 0 ? job.resultDepth : job.imageDepth;
    const _trect r = job.rect;
    const float far = float(std::max(r.right - r.left, r.bottom - r.top));
    const int sweeps = job.wrap360 ? 2 : 1;

    StreamRow prev;
    for (int y = r.top; y < r.bottom; ++y) {
        StreamRow cur(depth, y, false);
        float* row = cur.as<float>();
        const float* up = y == r.top ? nullptr : prev.as<float>();
        for (int s = 0; s < sweeps; ++s) {
            for (int x = r.left; x < r.right; ++x) {
                if (!(row[x] > 0.f))
                    continue;
                const float u = up ? cand(up[x]) : far;
                float l;
                if (x > r.left)
                    l = cand(row[x - 1]);
                else
                    l = job.wrap360 ? cand(row[r.right - 1]) : far;
                row[x] = std::min(l, u);
            }
        }
        prev = std::move(cur);
    }
    prev.release();

    for (int y = r.bottom - 1; y >= r.top; --y) {
        StreamRow cur(depth, y, false);
        float* row = cur.as<float>();
        const float* down = y == r.bottom - 1 ? nullptr : prev.as<float>();
        for (int s = 0; s < sweeps; ++s) {
            for (int x = r.right - 1; x >= r.left; --x) {
                if (!(row[x] > 0.f))
                    continue;
                const float b = down ? cand(down[x]) : far;
                float rt;
                if (x < r.right - 1)
                    rt = cand(row[x + 1]);
                else
                    rt = job.wrap360 ? row[r.left] + 1.f : far;
                const float v = std::min(rt, b);
                if (v < row[x])
                    row[x] = v;
            }
        }
        prev = std::move(cur);
    }
}

} // namespace kvl::ZTRenderer
