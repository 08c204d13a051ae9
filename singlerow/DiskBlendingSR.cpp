/*
 * Blends the overlap of two neighbouring photos through disk-streamed image pyramids and writes
 * the outcome back into both. overlapBlend drives the whole path: copy in, find the seam on a
 * reduced level, build mask levels, merge band by band, sum up, write back. Colours travel as
 * signed 16-bit values with an unsigned 16-bit alpha beside them, and a one-byte mask carries the
 * weight of the left photo. Two further methods bring a photo or a finished blend mask into a
 * pyramid level along a mapping, one output row at a time. Parallel loops are cut so that no two
 * workers write the same row.
 */
#include "singlerow/DiskBlendingSR.h"

#include "blend/NearestFeatureTransform.h"
#include "core/DiskStreamImgManager.h"
#include "core/PanoImage.h"
#include "core/Pixel.h"
#include "core/StreamImage.h"
#include "core/ThreadPool.h"
#include "project/Mask.h"
#include "singlerow/Overlap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace kvl::singlerow {

using ZTRenderer::StreamImage;

namespace {

// Expand weights of the pyramid: even fine pixels 1-6-1 over three coarse
// ones, odd fine pixels 4-4 over two.
struct Taps {
    // Can be -1 or lead past the coarse image; the caller skips such taps and divides by the
    // weight that remains.
    int first; // coarse index of the first tap
    int n;
    int w[3];
};
// The weights of one axis add up to 8, so a full neighbourhood weighs 64. Fine pixel 6 takes the
// coarse pixels 2, 3, 4 with 1, 6, 1; fine pixel 7 takes 3 and 4 with 4 each.
Taps tapsFor(int i)
{
    if ((i & 1) == 0)
        return {i / 2 - 1, 3, {1, 6, 1}};
    return {i / 2, 2, {4, 4, 0}};
}

// Rows of a stream image pinned for the scope.
struct Row {
    StreamImage* img;
    int y;
    uint8_t* p;
    Row(StreamImage* image, int row, bool readOnly) : img(image), y(row), p(image->getLine(row, readOnly)) {}
    ~Row()
    {
        if (p)
            img->unlockLine(y);
    }
    // Each Row owns one pin; a copy would release it a second time.
    Row(const Row&) = delete;
    Row& operator=(const Row&) = delete;
};

// Pixels are 8 bytes, four 16-bit components with alpha last, at byte 6. memcpy reads it without
// asking for alignment.
uint16_t alphaAt(const uint8_t* row, int x)
{
    uint16_t a;
    std::memcpy(&a, row + size_t(x) * 8 + 6, 2);
    return a;
}
void setAlpha(uint8_t* row, int x, uint16_t a) { std::memcpy(row + size_t(x) * 8 + 6, &a, 2); }

// One output row of a mapping: its first source point S and the step D
// between columns, with (ox, oy) subtracted from the points.
struct RowWalk {
    double sx, sy, dx, dy;
    // The points p[0] and p[1] span the top edge, p[2] and p[3] the bottom edge. S slides from
    // p[0] towards p[2] as r grows. Width and height must be at least 1, which the callers check,
    // because both are divisors.
    RowWalk(const _tmapping& m, int r, double ox, double oy)
    {
        const double w = m.width, h = m.height;
        const auto& p = m.p;
        sx = p[0].x + double(p[2].x - p[0].x) * r / h - ox;
        sy = p[0].y + double(p[2].y - p[0].y) * r / h - oy;
        // The step is the mix of the top and bottom edge steps by row. With a top step of 2, a
        // bottom step of 4 and h = 10, row 5 steps by (2 * 5 + 4 * 5) / 10 = 3.
        dx = (double(p[1].x - p[0].x) / w * (h - r) + double(p[3].x - p[2].x) / w * r) / h;
        dy = (double(p[1].y - p[0].y) / w * (h - r) + double(p[3].y - p[2].y) / w * r) / h;
    }
    // The first column whose point can lie inside (x, y >= 0).
    double firstColumn() const
    {
        // With sx = -10 and dx = 4 the walk reaches x = 0 at column 2.5. A step that is tiny, zero
        // or negative gives no bound here and the walk starts at column 0, which also keeps the
        // division away from zero.
        const double t1 = dx > 0.00001 && sx < 0 ? -sx / dx : 0;
        const double t2 = dy > 0.00001 && sy < 0 ? -sy / dy : 0;
        return std::max(t1, t2);
    }
    static bool leaves(double x, double y, double dx, double dy, double w, double h)
    {
        // Only the side the walk is heading for counts: once past it, no later column can come
        // back in. A point that has not yet entered from the other side must not end the walk.
        return (dx > 0 && x > w) || (dx < 0 && x < 0) || (dy > 0 && y > h) || (dy < 0 && y < 0);
    }
};

} // namespace

// An S-shaped fall from 255 to 0 made of two parabolas that meet at the half-way point, where the
// value is 128. An empty or negative width gives an empty row; for a width of 1 the second
// assignment wins and the row is 0.
std::vector<uint8_t> crossFadeRow(int w)
{
    std::vector<uint8_t> row(size_t(std::max(w, 0)));
    if (w <= 0)
        return row;
    row[0] = 255;
    row[size_t(w - 1)] = 0;
    if (w < 3)
        return row;
    // t runs from 0 at column 1 to 2 at column w - 2, which is w - 3 steps: for w = 10 the step is
    // 2/7. A width of 3 has one inner column, and the divisor of 1 only avoids dividing by zero.
    const float step = 2.0f / float(w - 3 > 0 ? w - 3 : 1);
    float t = 0.0f;
    for (int x = 1; x <= w - 2; ++x) {
        const float f = t <= 1.0f ? t * t / 2.0f : 1.0f - (2.0f - t) * (2.0f - t) / 2.0f;
        row[size_t(x)] = uint8_t(int((1.0 - double(f)) * 255.0 + 0.5));
        t += step;
    }
    return row;
}

void BlendMaskDelete::operator()(BinaryImage* mask) const { Mask::deleteBitmap(mask); }

BlendMask newBlendMask(int32_t width, int32_t height) { return BlendMask(Mask::newBitmap(width, height)); }

// Set-up for the overlap of two photos. The size is taken from the left rectangle alone, so the
// right one must match it: its rows are copied into levels of that size. Both rectangles and both
// photos are kept as pointers and must outlive the blend. The caller's options are changed here
// too.
DiskBlendingSR::DiskBlendingSR(PanoImage* left, PanoImage* right, const _trect* lr, const _trect* rr,
                               ZTRenderer::BlenderOptions& opts)
    : DiskBlending(&opts)
{
    opts.overlapMode = true;
    progress = nullptr;
    const int32_t w = std::max(0, lr->right - lr->left), h = std::max(0, lr->bottom - lr->top);
    update(_tFOVSection{}, kTransformCylindrical, w, h);
    ZTRenderer::DiskStreamImgManager::updateAllowedMemoryBlocks();
    fovSection = _tFOVSection{};
    width = w;
    height = h;
    wrap360 = false;
    leftRect = lr;
    rightRect = rr;
    leftImage = left;
    rightImage = right;
    maxLevels = kMaxLevels;
    minLevelSize = kMinLevelSizeOverlap;
    // An overlap that is too small for a pyramid gets a single level. Below, seamScale stays 1 <<
    // seamLevel, and seamLevel stays below levelCount, so the level the seam is searched on
    // exists.
    levelCount = (width < minLevelSize || height < minLevelSize) ? 1 : computeLevelCount();
    if (levelCount >= 4) {
        seamScale = 4;
        seamLevel = 2;
    } else if (levelCount == 3) {
        seamScale = 2;
        seamLevel = 1;
    } else {
        seamScale = 1;
        seamLevel = 0;
    }
    imageDone.assign(2, 0);
    singleRowMode = true;
}

// Set-up for a whole panorama, which may wrap around. The seam is searched at half size at the
// coarsest, and only with more than two levels, whereas the overlap set-up goes down to a quarter.
DiskBlendingSR::DiskBlendingSR(const _tFOVSection& section, tTransformType type, int32_t w, int32_t h, bool wrap,
                               ZTRenderer::BlenderOptions& opts)
    : DiskBlending(&opts)
{
    opts.overlapMode = false;
    update(section, type, w, h);
    ZTRenderer::DiskStreamImgManager::updateAllowedMemoryBlocks();
    maxLevels = kMaxLevels;
    minLevelSize = kMinLevelSizePanorama;
    width = w;
    height = h;
    wrap360 = wrap;
    levelCount = (w < minLevelSize || h < minLevelSize) ? 1 : computeLevelCount();
    if (levelCount > 2) {
        seamScale = 2;
        seamLevel = 1;
    } else {
        seamScale = 1;
        seamLevel = 0;
    }
    singleRowMode = true;
}

// Brings the rectangle r of a photo into level, with r's corner at pixel (0, 0). Colours are
// reduced to 0..32767 so that they fit a signed component, while alpha keeps its full 16-bit
// range. r must lie inside the photo and be no larger than the level.
void DiskBlendingSR::copy2pyramid(PanoImage* photo, StreamImage* level, _trect r)
{
    const bool wide = photo->bytesPerPixel == 8;
    // Rows on the workers: each reads and writes its own row.
    ComputeParallel::forInTurn(0, r.bottom - r.top, 0, [&](int i, void*) {
        Row out(level, i, false);
        if (!out.p)
            return;
        const uint8_t* src = photo->line(r.top + i);
        for (int x = r.left; x < r.right; ++x) {
            int16_t* d = reinterpret_cast<int16_t*>(out.p + size_t(x - r.left) * 8);
            if (wide) {
                uint16_t s[4];
                std::memcpy(s, src + size_t(x) * 8, 8);
                d[0] = int16_t(s[0] >> 1);
                d[1] = int16_t(s[1] >> 1);
                d[2] = int16_t(s[2] >> 1);
                std::memcpy(d + 3, &s[3], 2);
            } else {
                const uint8_t* s = src + size_t(x) * 4;
                // 255 becomes 32640, close to the 32767 that a 16-bit maximum gives after its
                // shift.
                d[0] = int16_t(s[0] << 7);
                d[1] = int16_t(s[1] << 7);
                d[2] = int16_t(s[2] << 7);
                // The 8-bit no-data alpha 255 becomes 65280, the value from which writeBack treats
                // a pixel as empty.
                const uint16_t a = uint16_t(s[3] << 8);
                std::memcpy(d + 3, &a, 2);
            }
        }
    });
}

// Marks one side column, and the half of the top and bottom rows next to it, as without data, and
// returns the old alphas for resetInvalidEdge. The order of the list is a contract: h values of
// the column, then the top row, then the bottom row, each going inwards from the column.
std::vector<uint16_t> DiskBlendingSR::setInvalidEdge(StreamImage* level, bool rightSide)
{
    std::vector<uint16_t> saved;
    const int w = level->width, h = level->height;
    if (w <= 0 || h <= 0)
        return saved;
    const int col = rightSide ? w - 1 : 0;
    for (int y = 0; y < h; ++y) {
        Row r(level, y, false);
        saved.push_back(alphaAt(r.p, col));
        setAlpha(r.p, col, 0xFFFF);
    }
    // For w = 9 this is 4, so marking from the left covers columns 0 to 3 and from the right 8 to
    // 5; the middle column keeps its alpha.
    const int b = (w - 1) / 2;
    if (w >= 3)
        for (int y : {0, h - 1}) {
            Row r(level, y, false);
            for (int i = 0; i < b; ++i) {
                const int x = rightSide ? w - 1 - i : i;
                saved.push_back(alphaAt(r.p, x));
                setAlpha(r.p, x, 0xFFFF);
            }
        }
    return saved;
}

// Needs the same level and the same side as the setInvalidEdge call that made the list, as the
// positions are not stored with the values.
void DiskBlendingSR::resetInvalidEdge(StreamImage* level, bool rightSide, const std::vector<uint16_t>& saved)
{
    const int w = level->width, h = level->height;
    if (w <= 0 || h <= 0)
        return;
    // Back in reverse order: the corners were saved twice, first with their
    // original alpha.
    size_t k = saved.size();
    const int b = (w - 1) / 2;
    const int col = rightSide ? w - 1 : 0;
    if (w >= 3 && k >= size_t(h) + 2 * size_t(b))
        for (int y : {h - 1, 0}) {
            Row r(level, y, false);
            for (int i = b - 1; i >= 0; --i)
                setAlpha(r.p, rightSide ? w - 1 - i : i, saved[--k]);
        }
    for (int y = h - 1; y >= 0 && k > 0; --y) {
        Row r(level, y, false);
        setAlpha(r.p, col, saved[--k]);
    }
}

// Smooths a one-byte mask with a 1-2-1 kernel in both directions. Pixels of 255 hold no weight:
// they stay as they are and do not count for their neighbours. A mean of values up to 254 cannot
// round up to 255, so a weight never turns into a pixel without one.
void DiskBlendingSR::maskBlur(StreamImage* image)
{
    if (!image || image->bytesPerPixel != 1)
        return;
    const int w = image->width, h = image->height;
    if (w <= 0 || h <= 0)
        return;
    static const int kW[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
    // Bands of rows on the workers. A band blurs in place from the unblurred
    // rows around it, so the rows next to each band's edges are kept
    // unblurred beforehand: the neighbouring band may have blurred them by
    // the time they are read.
    constexpr int kBandRows = 32;
    const int bands = (h + kBandRows - 1) / kBandRows;
    const size_t bandCount = size_t(bands);
    std::vector<std::vector<uint8_t>> above(bandCount), below(bandCount);
    // Rows outside the image come back filled with 255, so the first and last bands need no
    // special case when they load their neighbours.
    auto copyRow = [&](int y, std::vector<uint8_t>& dst) {
        dst.assign(size_t(w), 255);
        if (y < 0 || y >= h)
            return;
        Row r(image, y, true);
        std::memcpy(dst.data(), r.p, size_t(w));
    };
    for (int k = 0; k < bands; ++k) {
        copyRow(k * kBandRows - 1, above[size_t(k)]);
        copyRow(std::min(h, (k + 1) * kBandRows), below[size_t(k)]);
    }
    ComputeParallel::forInTurn(0, bands, 0, [&](int k, void*) {
        const int y0 = k * kBandRows, y1 = std::min(h, y0 + kBandRows);
        // Three unblurred rows: the one above, this one, the one below.
        std::vector<uint8_t> ring[3];
        // Rows of this band are read from the image, which is still unblurred there since the loop
        // loads two rows ahead of the one it writes.
        auto load = [&](int y, std::vector<uint8_t>& dst) {
            if (y == y0 - 1)
                dst = above[size_t(k)];
            else if (y == y1)
                dst = below[size_t(k)];
            else
                copyRow(y, dst);
        };
        load(y0 - 1, ring[0]);
        load(y0, ring[1]);
        load(y0 + 1, ring[2]);
        for (int y = y0; y < y1; ++y) {
            {
                Row out(image, y, false);
                for (int x = 0; x < w; ++x) {
                    if (ring[1][size_t(x)] == 255)
                        continue;
                    int s = 0, n = 0;
                    for (int dy = 0; dy < 3; ++dy) {
                        if ((y + dy - 1) < 0 || (y + dy - 1) >= h)
                            continue;
                        for (int dx = -1; dx <= 1; ++dx) {
                            const int xx = x + dx;
                            if (xx < 0 || xx >= w)
                                continue;
                            const int v = ring[dy][size_t(xx)];
                            if (v == 255)
                                continue;
                            s += kW[dy][dx + 1] * v;
                            n += kW[dy][dx + 1];
                        }
                    }
                    // n is at least 4 because the centre itself has a weight. A centre of 0 whose
                    // only valid neighbour is 254 to its right gives s = 508, n = 6 and (508 + 3)
                    // / 6 = 85.
                    out.p[x] = uint8_t((s + n / 2) / n);
                }
            }
            // Two swaps rotate the ring without copying: the current row becomes the one above,
            // the next becomes current, and the freed buffer takes the row after that.
            std::swap(ring[0], ring[1]);
            std::swap(ring[1], ring[2]);
            if (y + 2 <= y1)
                load(y + 2, ring[2]);
        }
    });
}

// Keeps the ends of the overlap with their own photo: in the left band the mask may not hold
// kFlagNew, in the right band not kFlagResult. Runs row after row on one thread, since it also
// writes the rows above and below.
void DiskBlendingSR::endBands(StreamImage* mask)
{
    const int ws = mask->width, hs = mask->height;
    const int L = levelCount, s = seamLevel;
    // With 6 levels and the seam on level 2 a band is 2 << 4 = 32 columns wide. The cap of 29
    // keeps the shift within int, and ws / 2 - 1 keeps the two bands from meeting, so a column
    // belongs to one band at most.
    const int e = std::min(2 << std::min(L - s, 29), ws / 2 - 1);
    if (e <= 0)
        return;
    for (int y = 0; y < hs; ++y) {
        Row r(mask, y, false);
        for (int x = 0; x < ws; ++x) {
            const bool leftBand = x < e, rightBand = x >= ws - e;
            if (!leftBand && !rightBand)
                continue;
            uint8_t& v = r.p[x];
            if (leftBand && v == ZTRenderer::kFlagNew)
                v = 0;
            if (rightBand && v == ZTRenderer::kFlagResult)
                v = 0;
            if (v != 0)
                continue;
            // Overlap pixels directly above and below a cleared pixel are given to the photo of
            // that end.
            for (int ny : {y + 1, y - 1}) {
                if (ny < 0 || ny >= hs)
                    continue;
                Row n(mask, ny, false);
                if (n.p[x] == ZTRenderer::kFlagOverlap)
                    n.p[x] = leftBand ? ZTRenderer::kFlagResult : ZTRenderer::kFlagNew;
            }
        }
    }
}

// Replaces the coarsest mask level by the same ramp in each row, so the lowest frequencies fade
// over the whole width of the overlap instead of following the seam.
void DiskBlendingSR::crossFadeCoarsest()
{
    StreamImage* last = maskPyramid.back();
    const std::vector<uint8_t> ramp = crossFadeRow(last->width);
    for (int y = 0; y < last->height; ++y) {
        Row r(last, y, false);
        std::memcpy(r.p, ramp.data(), ramp.size());
    }
}

// Rebuilds the finer mask levels from the coarsest one, overwriting them down to level 0, which
// then holds a smooth fade. It has to run after the merge and after the bitmap is taken, because
// both need the seam masks it destroys.
void DiskBlendingSR::expandWeights()
{
    // One dither value per pixel, level after level and row after row; the
    // rows of a level are expanded on the workers, each from the value its
    // first pixel takes in that order.
    ZTRenderer::DitherSeed levelSeed;
    for (int k = levelCount - 1; k >= 1; --k) {
        StreamImage* coarse = maskPyramid[k];
        StreamImage* fine = maskPyramid[k - 1];
        const int cw = coarse->width, ch = coarse->height;
        const uint64_t rowSteps = uint64_t(std::max(fine->width, 0));
        ComputeParallel::forInTurn(0, fine->height, 0, [&](int j, void*) {
            ZTRenderer::DitherSeed seed = levelSeed.ahead(uint64_t(j) * rowSteps);
            Row out(fine, j, false);
            std::memset(out.p, 255, size_t(fine->width));
            const Taps ty = tapsFor(j);
            // The coarse rows of this fine row, pinned once for all its
            // pixels rather than once per pixel and tap row.
            std::optional<Row> taps[3];
            for (int a = 0; a < ty.n; ++a) {
                const int Y = ty.first + a;
                if (Y >= 0 && Y < ch)
                    taps[a].emplace(coarse, Y, true);
            }
            for (int i = 0; i < fine->width; ++i) {
                const Taps tx = tapsFor(i);
                int S = 0, N = 0;
                for (int a = 0; a < ty.n; ++a) {
                    if (!taps[a])
                        continue;
                    const Row& c = *taps[a];
                    for (int b = 0; b < tx.n; ++b) {
                        const int X = tx.first + b;
                        if (X < 0 || X >= cw)
                            continue;
                        const int wgt = ty.w[a] * tx.w[b];
                        // 255 counts as full weight here, as at the left end of the ramp, and is
                        // held to the highest weight, 254.
                        const int v = c.p[X] == 255 ? 254 : c.p[X];
                        S += wgt * v;
                        N += wgt;
                    }
                }
                // Drawn for pixels without a tap as well; skipping it would shift the values of
                // the rest of the row.
                const int u = seed.next();
                if (N == 0) {
                    out.p[i] = 255;
                    continue;
                }
                // Dither of up to one step either way, plus 0.5 for rounding. For a mean of 100, u
                // = 0 gives 99.5 and thus 99, u = 32767 gives 101.5 and thus 101. The clamp below
                // keeps 255 free for pixels without a weight.
                const double v = double(S) / N + 2.0 * u / 32767.0 - 1.0 + 0.5;
                out.p[i] = uint8_t(std::clamp(int(std::trunc(v)), 0, 254));
            }
        });
        // Moves on by one value for each pixel of the level just done, so the next level continues
        // the sequence where this one ended.
        levelSeed = levelSeed.ahead(uint64_t(std::max(fine->height, 0)) * rowSteps);
    }
}

// Stores the blended colours in both photos, in each one's own depth, and the fade in the alpha of
// the left photo only; the right photo keeps its alpha. Needs the summed result in level 0 and the
// mask from expandWeights.
void DiskBlendingSR::writeBack()
{
    StreamImage* result = resultPyramid[0];
    StreamImage* mask = maskPyramid[0];
    const bool wideL = leftImage->bytesPerPixel == 8, wideR = rightImage->bytesPerPixel == 8;
    // Rows on the workers: row y writes only row y of the strip on each photo.
    ComputeParallel::forInTurn(0, height, 0, [&](int y, void*) {
        Row r(result, y, true);
        Row m(mask, y, true);
        uint8_t* lp = leftImage->line(leftRect->top + y);
        uint8_t* rp = rightImage->line(rightRect->top + y);
        for (int x = 0; x < width; ++x) {
            const int16_t* v = reinterpret_cast<const int16_t*>(r.p + size_t(x) * 8);
            uint16_t a;
            std::memcpy(&a, v + 3, 2);
            // Neither colour nor alpha of the photos is touched where the result has no data.
            if (a >= 65280)
                continue;
            const int mv = m.p[x];
            // Alpha is the reverse of the weight: weight 254 gives alpha 0, weight 0 gives 254.
            // Only 255 yields the no-data alpha, so a faded-out pixel of the left photo still
            // counts as data.
            const uint8_t alpha8 = mv == 255 ? 255 : uint8_t(254 - mv);
            for (int side = 0; side < 2; ++side) {
                const bool wide = side == 0 ? wideL : wideR;
                uint8_t* p = (side == 0 ? lp : rp) + size_t((side == 0 ? leftRect->left : rightRect->left) + x) *
                                                         (wide ? 8 : 4);
                for (int c = 0; c < 3; ++c) {
                    // Summing the bands can undershoot, and a negative value would wrap round in
                    // the unsigned store.
                    const int val = std::max<int>(v[c], 0);
                    if (wide) {
                        const uint16_t w16 = uint16_t(std::min(2 * val, 65535));
                        std::memcpy(p + 2 * c, &w16, 2);
                    } else {
                        // Rounds to the nearest 8-bit step with exact halves going down: 64 gives
                        // 0, 65 gives 1. 32767 would give 256, hence the limit.
                        p[c] = uint8_t(std::min((val + 63) >> 7, 255));
                    }
                }
                if (side == 0) {
                    if (wide) {
                        const uint16_t a16 = uint16_t(alpha8 << 8);
                        std::memcpy(p + 6, &a16, 2);
                    } else {
                        p[3] = alpha8;
                    }
                }
            }
        }
    });
}

// Samples the photo along the mapping into dst. Columns whose points fall before or beyond the
// photo are not written, so dst must already hold what they are to show. 8-bit photos need their
// lut; table16 applies to 16-bit photos only and may be null.
void DiskBlendingSR::map2pyramidSingle(PanoImage* photo, StreamImage* dst, const _tmapping* m,
                                       tInterpolationMode mode, const uint16_t* table16, bool halve)
{
    if (!photo || !dst || !m || m->height < 1 || m->width < 1)
        return;
    const int w = std::min(m->width, dst->width), h = std::min(m->height, dst->height);
    const bool wide = photo->bytesPerPixel == 8;
    const uint8_t* lut = photo->srState.lut;
    for (int r = 0; r < h; ++r) {
        const RowWalk walk(*m, r, photo->srState.placeX, photo->srState.placeY);
        const double t = std::trunc(walk.firstColumn());
        // The limits are applied before the conversion, as a very flat walk can give a column
        // number too large for int.
        const int start = t < 0 ? 0 : (t >= w ? w : int(t));
        if (start >= w)
            continue;
        Row out(dst, r, false);
        if (!out.p)
            continue;
        double x = walk.sx + start * walk.dx, y = walk.sy + start * walk.dy;
        for (int col = start; col < w; ++col, x += walk.dx, y += walk.dy) {
            if (RowWalk::leaves(x, y, walk.dx, walk.dy, photo->width, photo->height))
                break;
            uint16_t v[4];
            if (wide) {
                pixel16 p;
                photo->remapPixelWith<pixel16>(mode, x, y, p);
                for (int c = 0; c < 3; ++c)
                    v[c] = table16 ? table16[p.c[c]] : p.c[c];
                v[3] = p.c[3];
            } else {
                pixel8 p;
                photo->remapPixelWith<pixel8>(mode, x, y, p);
                for (int c = 0; c < 3; ++c)
                    v[c] = uint16_t(lut[p.c[c]] << 8);
                v[3] = uint16_t(p.c[3] << 8);
            }
            // Brings the colours to the range copy2pyramid uses: an 8-bit 255 from the lut becomes
            // 65280 and then 32640. Alpha is left whole.
            if (halve)
                for (int c = 0; c < 3; ++c)
                    v[c] = uint16_t(v[c] >> 1);
            std::memcpy(out.p + size_t(col) * 8, v, 8);
        }
    }
}

// Draws the blend mask of an overlap into a one-byte level along the mapping, as 255 left of the
// blend zone and 0 right of it, or the reverse with invert. Pixels whose points miss the overlap
// keep their value.
void DiskBlendingSR::mapBinary2Alpha(Overlap* o, StreamImage* image, const _tmapping* m, bool invert, double scale)
{
    // Written as !(scale > 0) so that a NaN is turned away along with zero and negative scales.
    if (!o || !o->blendMask || !image || !m || m->height < 1 || m->width < 1 || !(scale > 0))
        return;
    const BinaryImage& mask = *o->blendMask;
    const PanoImage& L = *o->left;
    const int ov = o->right->srState.overlapX, vdy = o->right->srState.overlapY;
    // Origin of the overlap in mapping units. For a left photo 4000 wide with an overlap of 1000,
    // no placement offset and scale 2, it is 1500; a mapped point at 1600 then lies (1600 - 1500)
    // * 2 = 200 pixels into the overlap.
    const double ox = (L.width - ov + L.srState.placeX) / scale;
    const double oy = (std::max(vdy, 0) + L.srState.placeY) / scale;
    const int w = std::min(m->width, image->width), h = std::min(m->height, image->height);
    // Rows on the workers: each writes its own row.
    ComputeParallel::forInTurn(0, h, 0, [&](int r, void*) {
        const RowWalk walk(*m, r, ox, oy);
        // Starts one column early, so the column just before the overlap is drawn too.
        const double t = std::trunc(walk.firstColumn()) - 1;
        const int start = t < 0 ? 0 : (t >= w ? w : int(t));
        if (start >= w)
            return;
        Row out(image, r, false);
        if (!out.p)
            return;
        double x = (walk.sx + start * walk.dx) * scale, y = (walk.sy + start * walk.dy) * scale;
        const double sx = walk.dx * scale, sy = walk.dy * scale;
        for (int col = start; col < w; ++col, x += sx, y += sy) {
            if (RowWalk::leaves(x, y, sx, sy, o->width + 1, o->height))
                break;
            const double u = x - o->blendStart();
            const int v = u < 0 ? 255 : (u >= mask.width ? 0 : mask.getPixelD(u, y));
            out.p[col] = uint8_t(invert ? v ^ 255 : v);
        }
    });
}

// Goes from the finest level to the coarsest, since the bands of a level are made from the next
// coarser one while that is still unchanged. rect is the area to merge on level 0 and is reduced
// along with the levels. The current pyramid is used up on the way; the result pyramid receives
// the merged bands.
void DiskBlendingSR::laplaceAndMerge(_trect rect, bool resultBands, const std::function<void()>& firstLevelMerged)
{
    const int levels = std::min({resultPyramid.size(), currentPyramid.size(), maskPyramid.size()});
    for (int k = 0; k < levels; ++k) {
        StreamImage* result = resultPyramid[k];
        StreamImage* current = currentPyramid[k];
        StreamImage* mask = maskPyramid[k];
        // Null on the coarsest level, which has nothing to subtract and is merged as it stands.
        StreamImage* coarse = k + 1 < currentPyramid.size() ? currentPyramid[k + 1] : nullptr;
        StreamImage* resultCoarse = resultBands && k + 1 < resultPyramid.size() ? resultPyramid[k + 1] : nullptr;
        rect.left = std::max(rect.left, 0);
        rect.top = std::max(rect.top, 0);
        rect.right = std::min(rect.right, result->width);
        rect.bottom = std::min(rect.bottom, result->height);
        // Blocks of the current level that the walk has left behind are
        // dropped at once (the whole level is discarded after its merge):
        // written out to make room they would only be thrown away.
        int dropped = 0;
        auto dropPassed = [&](int32_t doneRows) {
            for (; dropped < current->numBlocks && (dropped + 1) * current->linesPerBlock <= doneRows; ++dropped)
                current->discardBlock(dropped);
        };
        if (rect.left < rect.right && rect.top < rect.bottom) {
            // One loop per stripe: the Laplacian bands of a stripe and the
            // merge of the stripe above, whose bands the loop before made.
            // A band reads only the coarse level, which stays Gaussian until
            // its own turn, and writes only its own rows; the merge reads and
            // writes only the rows of its stripe.
            const int32_t stripes = (rect.bottom - rect.top + kStripeRows - 1) / kStripeRows;
            auto stripeRect = [&](int32_t j) -> _trect {
                const int32_t top = rect.top + j * kStripeRows;
                return {rect.left, top, rect.right, std::min(top + kStripeRows, rect.bottom)};
            };
            // One turn more than there are stripes, because the merge runs one stripe behind. With
            // three stripes, turn 0 only makes bands, turns 1 and 2 make bands and merge the
            // stripe before, and turn 3 only merges.
            for (int32_t j = 0; j <= stripes; ++j) {
                ZTRenderer::LaplacePass passes[2];
                int count = 0;
                if (j < stripes) {
                    const _trect stripe = stripeRect(j);
                    if (resultCoarse)
                        passes[count++] = {result, resultCoarse, stripe, ZTRenderer::laplaceSubtract, wrap360,
                                           false, false};
                    if (coarse)
                        passes[count++] = {current, coarse, stripe, ZTRenderer::laplaceSubtract, wrap360, false,
                                           false};
                }
                const _trect merged = j > 0 ? stripeRect(j - 1) : _trect{0, 0, 0, 0};
                runLaplacePasses(passes, count, merged.bottom - merged.top, [&](int i) {
                    const int y = merged.top + i;
                    // The dither seed comes from the row number alone, so it does not depend on
                    // the worker or the stripe.
                    mergeRow(result, current, mask, y, merged.left, merged.right, true,
                             ZTRenderer::DitherSeed::forRow(y));
                }, progress);
                if (j > 0) dropPassed(merged.bottom);
            }
        }
        const int32_t cw = result->width / 2, ch = (result->height + 1) / 2;
        // Widths halve rounding down and heights rounding up: 101 x 101 becomes 50 x 51. The
        // bottom edge of the area follows the same rule, so an odd last row is not lost.
        rect = {rect.left / 2, rect.top / 2, std::min(rect.right / 2, cw), std::min((rect.bottom + 1) / 2, ch)};
        checkSwapErrors();
        if (progress)
            progress(-1, -1);
        // Possible only now: the finer level needed this one for its bands, and the coarser ones
        // do not read it.
        discardLevel(current);
        if (k == 0 && firstLevelMerged)
            firstLevelMerged();
    }
}

// Blends the two photos in place and returns the seam as a bitmap, or null when the overlap is
// empty or a photo is absent. Seam search, merge and write-back depend on each other's results, so
// the order of the steps is fixed.
BlendMask DiskBlendingSR::overlapBlend()
{
    if (width <= 0 || height <= 0 || !leftImage || !rightImage)
        return nullptr;
    const int s = seamLevel, L = levelCount;
    const bool optimize = options && options->optimizeSeams;
    deleteLevels();
    allocPyramid(resultPyramid, 0, false);
    allocPyramid(currentPyramid, 0, false);
    allocPyramid(maskPyramid, 0, true);
    if (optimize)
        allocPyramid(seamPyramid, s, false);
    copy2pyramid(leftImage, resultPyramid[0], *leftRect);
    copy2pyramid(rightImage, currentPyramid[0], *rightRect);

    ZTRenderer::NFT nft;
    nft.width = resultPyramid[s]->width;
    nft.height = resultPyramid[s]->height;
    nft.optimizeSeams = optimize;
    nft.wrap360 = false;
    const _trect whole{0, 0, width, height};
    buildGaussLaplace(resultPyramid, whole);
    buildGauss(currentPyramid, L, whole);

    StreamImage* rs = resultPyramid[s];
    StreamImage* cs = currentPyramid[s];
    StreamImage* ms = maskPyramid[s];
    // Just for createImageMasks, the left photo loses its right edge and the right photo its left
    // edge. The true alphas must be back before the later steps read these levels.
    const std::vector<uint16_t> savedR = setInvalidEdge(rs, true);
    const std::vector<uint16_t> savedC = setInvalidEdge(cs, false);
    _trect R{0, 0, 0, 0};
    nft.createImageMasks(rs, cs, ms, R);
    endBands(ms);
    resetInvalidEdge(rs, true, savedR);
    resetInvalidEdge(cs, false, savedC);

    // Widens the area found by createImageMasks by half the nominal width of an end band, 16
    // pixels for 6 levels with the seam on level 2, and clips it to the mask.
    const int grow = 1 << std::min(L - s, 29);
    R = {std::max(R.left - grow, 0), std::max(R.top - grow, 0), std::min(R.right + grow, ms->width),
         std::min(R.bottom + grow, ms->height)};
    if (optimize) {
        // The bands are summed on a copy, as the merge still needs resultPyramid split into bands.
        copyPyramid(seamPyramid, resultPyramid);
        sumUpPyramid(seamPyramid, false, inpaintNone, false);
        // Picks a coarser level for the seam search by size. For a shorter side of 1600,
        // log2(16.5) truncates to 4; with s = 2 and 6 levels k stays 4, while with 4 levels it
        // drops to 3. seamPyramid starts at level s, hence the index k - s.
        const int k = std::min(
            std::max(int(std::trunc(std::log2(std::min(width, height) / 100.0 + 0.5))), s + 2), L - 1);
        StreamImage* seamK = k - s >= 0 && k - s < seamPyramid.size() ? seamPyramid[k - s] : nullptr;
        StreamImage* curK = k < currentPyramid.size() ? currentPyramid[k] : nullptr;
        nft.nearestFeatureTransform(ms, &R, false, seamPyramid[0], cs, seamK, curK, 1);
    } else {
        nft.nearestFeatureTransform(ms, &R, false, nullptr, nullptr, nullptr, nullptr, 1);
    }
    buildAlphaPyramid(maskPyramid, R, s);
    crossFadeCoarsest();

    // Taken before expandWeights turns the seam into a fade. A bit is set for any weight above 0,
    // highest bit first: x = 10 sets 0x20 in byte 1. Bits are only ever added, so the bitmap has
    // to start out cleared.
    BlendMask blendMask = newBlendMask(maskPyramid[0]->width, maskPyramid[0]->height);
    for (int y = 0; y < blendMask->height; ++y) {
        Row m(maskPyramid[0], y, true);
        uint8_t* bits = blendMask->data + size_t(y) * size_t(blendMask->bytesPerLine);
        for (int x = 0; x < blendMask->width; ++x)
            if (m.p[x])
                bits[x >> 3] |= uint8_t(0x80 >> (x & 7));
    }
    buildLaplaceNMerge(whole, true);
    sumUpPyramid(resultPyramid, false, inpaintNone, false);
    expandWeights();
    writeBack();
    deleteLevels();
    return blendMask;
}

} // namespace kvl::singlerow
