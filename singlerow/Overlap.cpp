/*
 * Aligns and blends the strip that two neighbouring photos share. Reinit measures the strip, and
 * alignDetails then splits it recursively into tiles, finding for each the offset between left and
 * right photo from coarse to fine. The warp turns these offsets into a smooth shift per pixel,
 * resamples both photos and writes the strips back into them, after which multiband_overlap_blend
 * joins them inside the blend zone. As warping and blending change the photos in place, the right
 * photo's blended flag keeps WarpNBlend from running twice. Manual editing paints tile previews
 * into the right photo and restores it from a backup before the final warp.
 */
#include "singlerow/Overlap.h"

#include "core/HostInterface.h"
#include "core/ImageData.h"
#include "core/PanoImage.h"
#include "core/Pixel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace kvl::singlerow {

// Search settings shared by all overlaps: [0] is the smallest tile side worth splitting to, [1]
// the deepest split, [2] the search margin in percent of a tile's side, and [3] the contrast a
// tile pair must exceed to be compared.
OverlapSearchValues Overlap::vals;

namespace {

// A tile pair never moves when its best score reaches this.
constexpr double kAcceptLimit = 750.0;
// Starting value for a best score. Real scores lie far below it, so a best still at this value
// means that no candidate qualified.
constexpr double kNoMove = 10000000.0;
// The seam pass needs a zone wider than this.
constexpr int kMinSeamZone = 24;
// The warp reports its progress every this many rows.
constexpr int kProgressRows = 20;
// Dark tiles: the means of their three colours add up to less.
constexpr double kDarkSum = 384.0;

bool wide(const PanoImage* img) { return img->bytesPerPixel == 8; }

const uint8_t* px(const PanoImage* img, int x, int y) { return img->line(y) + size_t(x) * size_t(img->bytesPerPixel); }
uint8_t* pxw(PanoImage* img, int x, int y) { return img->line(y) + size_t(x) * size_t(img->bytesPerPixel); }

// The fourth channel marks missing pixels: 0xFF in 8-bit images, a high byte of 0xFF in 16-bit
// ones. The value is copied out with memcpy because p is only a byte pointer.
bool hasData(const uint8_t* p, bool w)
{
    if (!w)
        return p[3] != 0xFF;
    uint16_t a;
    std::memcpy(&a, p + 6, 2);
    return a <= 0xFEFF;
}

// Channel ch (0 blue, 1 green, 2 red) as 8 bits: 16-bit pixels by their high byte.
int colour8(const uint8_t* p, bool w, int ch) { return w ? p[ch * 2 + 1] : p[ch]; }

bool inside(const PanoImage* img, int x, int y) { return x >= 0 && y >= 0 && x < img->width && y < img->height; }

// Only the fourth channel changes; the colours stay in place under the mark.
void setNoData(uint8_t* p, bool w)
{
    if (w) {
        p[6] = 0xFF;
        p[7] = 0xFF;
    } else {
        p[3] = 0xFF;
    }
}

// Contrast of a tile: the largest standard deviation of its colours; dark
// when the three means add up to less than kDarkSum.
void tileStats(PanoImage* tile, double& contrast, bool& dark)
{
    // The result is left in the tile's own histogram, so the tile must already be in the state
    // that is to be measured, here after the emboss.
    _CircularCrop none;
    tile->histogram.image = tile;
    tile->histogram.calculate(none, static_cast<unsigned char*>(nullptr));
    const Histogram& h = tile->histogram;
    contrast = std::max({h.red().sd, h.green().sd, h.blue().sd});
    dark = h.red().mean + h.green().mean + h.blue().mean < kDarkSum;
}

// A tile's share at distance d from its centre along a side of length n:
// falls linearly to zero at the neighbouring centres, but stays whole
// towards an edge of the overlap, where no neighbour takes over.
float tentWeight(int64_t d, int64_t n, bool atStartEdge, bool atEndEdge)
{
    // Between two tiles of length 100 centred at 50 and 150, the point 75 gets 0.75 from the first
    // (d = 25) and 0.25 from the second (d = -75), so the shares add up to one. At the overlap's
    // border the outer half keeps weight 1, or the shift would fade out there.
    if ((atStartEdge && d <= 0) || (atEndEdge && d > 0))
        return 1.0f;
    return float(n - (d < 0 ? -d : d)) / float(n);
}

void reportProgress(int done, int total)
{
    if (panoInterface.setProgress)
        panoInterface.setProgress(done, total);
}

} // namespace

// The clamps bound the recursion: tiles are not split below 8 pixels a side and at most 8 levels
// deep, whatever the caller asks for.
void OverlapSearchValues::set(int32_t minTile, int32_t depth)
{
    v[0] = std::clamp(minTile, 8, 32);
    v[1] = std::clamp(depth, 2, 8);
}

// Table for exponent 1/1.8, which spreads dark values apart: 128 becomes 174. It is built once, on
// the first call, and lives as long as the program, so callers may keep the pointer.
const uint8_t* ImageCompare::Gamma18()
{
    static const auto table = [] {
        std::array<uint8_t, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[size_t(i)] = uint8_t(int(255.0 * std::pow(i / 255.0, 1.0 / 1.8) + 0.5));
        return t;
    }();
    return table.data();
}

// Mean colour difference, summed over three channels, with pixel (x + dx, y + dy) of a laid on
// pixel (x, y) of b. The result runs from 0 to 765, and a positive dx therefore means that the
// matching content lies further right in a.
double ImageCompare::compare(const PanoImage* a, const PanoImage* b, int dx, int dy)
{
    const bool wa = wide(a), wb = wide(b);
    const int y0 = std::max(dy, 0), y1 = std::min(a->height, b->height + dy);
    int64_t sum = 0, count = 0;
    for (int y = y0; y < y1; ++y)
        for (int i = 0; i < a->width - dx; ++i) {
            if (dx + i < 0 || i >= b->width)
                continue;
            const uint8_t* p = px(a, dx + i, y);
            const uint8_t* q = px(b, i, y - dy);
            if (!hasData(p, wa) || !hasData(q, wb))
                continue;
            for (int c = 0; c < 3; ++c)
                sum += std::abs(colour8(p, wa, c) - colour8(q, wb, c));
            ++count;
        }
    const int64_t rows = std::max(0, y1 - y0);
    // With less than an eighth of the shared area holding data in both images, the mean says
    // little. The worst possible value, 3 * 255, is returned instead; it lies above kAcceptLimit,
    // so such a pair cannot win a move.
    if (8 * count < int64_t(a->width - dx) * rows || count == 0)
        return 765.0;
    return double(sum) / double(count);
}

Overlap::Overlap(PanoImage* l, PanoImage* r, bool adaptiveOption, int idx, int count)
    : left(l), right(r), adaptive(adaptiveOption), index(idx), overlapCount(count)
{
    Reinit();
}

Overlap::~Overlap()
{
    delete finetuneBackup;
    delete leftBlendBuffer;
    delete rightBlendBuffer;
}

// The strip starts where the overlap's own width ends the left photo: an
// overlap width recorded wider than the photo (a degenerate alignment) or
// changed since the last Reinit must not move the strip outside it.
int Overlap::leftX0() const { return left->width - width; }
// A positive overlapY means that the right photo sits lower. With 12, the strip starts at row 12
// of the left photo and row 0 of the right; with -12 it is row 0 and row 12.
int Overlap::leftY0() const { return std::max(right->srState.overlapY, 0); }
int Overlap::rightY0() const { return std::max(-right->srState.overlapY, 0); }

// Checked before pixels are read or written through the strip's corners, since width and height
// date from the last Reinit while overlapY is read afresh. The sums are made in 64 bits so that
// extreme values cannot wrap and pass.
bool Overlap::stripFitsPhotos() const
{
    if (width < 0 || height < 0 || !left || !right)
        return false;
    const int64_t lx = leftX0(), ly = leftY0(), ry = rightY0();
    return lx >= 0 && width <= right->width && ly + height <= left->height && ry + height <= right->height;
}

// Splits a tile's offset between the photos by the position of its centre cx. The left photo is
// read at +s and the right at s - offset, so the two always differ by the full offset. With width
// 400, cx 100 and offset 8, the left moves 2 and the right -6. addTileShifts uses the same
// proportion per pixel.
void Overlap::shares(int cx, tpoint offset, int& sx, int& sy) const
{
    // Offsets are bounded where they are read, so the 64-bit products give
    // the 32-bit ones; they only keep a damaged value from overflowing.
    sx = width ? int(int64_t(cx) * offset.x / width) : 0;
    sy = width ? int(int64_t(cx) * offset.y / width) : 0;
}

// Resets the overlap to the right photo's recorded alignment and drops tiles, backup, mask and
// selection, which belong to the old geometry. The height is the range of rows both photos cover:
// two photos 1000 high with overlapY 12 share 988. Without common rows or columns the size becomes
// 0, which the later steps take as nothing to do.
void Overlap::Reinit()
{
    tiles.clear();
    delete finetuneBackup;
    finetuneBackup = nullptr;
    const int dy = right->srState.overlapY;
    alignedWidth = width = std::clamp(right->srState.overlapX, 0, std::min(left->width, right->width));
    alignedOffsetY = dy;
    height = std::max(0, std::min(left->height, right->height + dy) - std::max(dy, 0));
    blendZoneStart = 0;
    blendZoneEnd = width;
    _CircularCrop none;
    const int bottom = std::min(left->height, right->height + dy);
    // The rectangles cover the same strip in each photo's own coordinates. The search later takes
    // its brightness correction from these two means.
    leftHistogram.image = left;
    leftHistogram.calculate(none, _trect{left->width - width, std::max(dy, 0), left->width, bottom});
    rightHistogram.image = right;
    rightHistogram.calculate(none, _trect{0, std::max(dy, 0) - dy, width, bottom - dy});
    blendMask.reset();
    selectedTiles.clear();
}

// Predicts the number of final tiles for the progress display by halving the longer side as the
// search does. With 400 by 1000, a minimum tile of 32 and depth 4, all four rounds split, giving
// 16. Halves are rounded up here but down in the search, so it remains an estimate.
int32_t Overlap::leafEstimate() const
{
    const int T = vals[0], D = vals[1];
    int t = 1, a = width, b = height;
    for (int i = 0; i < D; ++i) {
        if ((a + 1) / 2 < T && (b + 1) / 2 < T)
            break;
        t *= 2;
        if (a < b)
            b = (b + 1) / 2;
        else
            a = (a + 1) / 2;
    }
    return t;
}

// Existing tiles are kept, so a new search needs Reinit first. The step of 16 counts only when the
// overlap is too small to be split at all; otherwise each half brings its own step from
// finetune_quarter.
void Overlap::alignDetails(bool progress)
{
    if (width <= 0 || height <= 0 || !tiles.empty())
        return;
    progressCount = 0;
    progressTotal = leafEstimate();
    finetune_rek(_trect{0, 0, width, height}, tpoint{0, 0}, 16, 0, progress);
}

// Either splits the rectangle across its longer side and lets finetune_quarter search each half,
// or, at a final tile, refines the offset and records it. Both halves start from the parent's
// offset, so a tile inherits the coarse moves found above it.
void Overlap::finetune_rek(_trect rect, tpoint offset, int step, int depth, bool progress)
{
    const int T = vals[0], D = vals[1];
    const int W = rect.right - rect.left, H = rect.bottom - rect.top;
    if ((W / 2 >= T || H / 2 >= T) && depth != D) {
        if (W >= H) {
            finetune_quarter(_trect{rect.left, rect.top, rect.left + W / 2, rect.bottom}, offset, depth, true, progress);
            finetune_quarter(_trect{rect.left + W / 2, rect.top, rect.right, rect.bottom}, offset, depth, true, progress);
        } else {
            finetune_quarter(_trect{rect.left, rect.top, rect.right, rect.top + H / 2}, offset, depth, false, progress);
            finetune_quarter(_trect{rect.left, rect.top + H / 2, rect.right, rect.bottom}, offset, depth, false, progress);
        }
        return;
    }
    // Half the difference of the strip means, handed to the two photos with opposite signs. Means
    // of 140 and 120 give -10 for the left and +10 for the right, so exposure differences count
    // less in the comparison.
    const int brightness = int((leftHistogram.mean().mean - rightHistogram.mean().mean) * 0.5);
    const int Lx = leftX0(), Ly = leftY0(), Ry = rightY0();
    // Each round tries the nine moves of -1 to 1 pixel in tiles reduced by half the step, then
    // halves the step. From 16 the moves are worth 8, 4, 2 and 1 photo pixels, up to 15 together.
    // A step of 1 skips the loop, as the search above already ran at full size.
    while (step >= 2) {
        const int half = step / 2;
        int sx, sy;
        shares(rect.left + W / 2, offset, sx, sy);
        std::unique_ptr<PanoImage> a(left->scale2tile(
            _trect{rect.left - half + sx + Lx, rect.top - half + sy + Ly, rect.right + half + sx + Lx,
                   rect.bottom + half + sy + Ly},
            half, -brightness));
        std::unique_ptr<PanoImage> b(right->scale2tile(
            _trect{rect.left - half + sx - offset.x, rect.top - half + sy - offset.y + Ry,
                   rect.right + half + sx - offset.x, rect.bottom + half + sy - offset.y + Ry},
            half, brightness));
        a->emboss();
        b->emboss();
        double ca, cb;
        bool da, db;
        tileStats(a.get(), ca, da);
        tileStats(b.get(), cb, db);
        double best = kNoMove;
        int mx = 0, my = 0;
        // A pair with too little contrast is not compared. The best score then stays at kNoMove,
        // the loop ends, and the tile keeps the offset found so far.
        if (std::min(ca, cb) > vals[3])
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const double v = ImageCompare::compare(a.get(), b.get(), dx, dy);
                    if (v < best) {
                        best = v;
                        mx = dx;
                        my = dy;
                    }
                }
        if (best >= kAcceptLimit)
            break;
        // compare's move is how much further right or down the content lies in the left tile,
        // which is what the offset stores, so it is added. finetune_quarter measures the other way
        // round and subtracts.
        offset.x += mx * half;
        offset.y += my * half;
        if (step > 3)
            step = half;
        else
            break;
    }
    if (progress)
        reportProgress(progressCount, progressTotal);
    ++progressCount;
    tiles.push_back(_tileoffset{rect, offset});
}

// Coarse search for one half of a split: compares reduced copies over a range of moves, then hands
// the improved offset to finetune_rek one level deeper, with the reduction as its first step.
void Overlap::finetune_quarter(_trect rect, tpoint offset, int depth, bool splitAcrossX, bool progress)
{
    const int T = vals[0];
    const int W = rect.right - rect.left, H = rect.bottom - rect.top;
    int sx, sy;
    shares(rect.left + W / 2, offset, sx, sy);
    int h = 1;
    // Finds the largest power of two that leaves the shorter side at least T pixels long. With T
    // 32 and a side of 200 it is 4, leaving 50 pixels; 8 would leave only 25.
    for (int m = std::min(W, H) / 2; m >= T; m /= 2)
        h *= 2;
    const int mx = std::max(1, W * vals[2] / 100), my = std::max(1, H * vals[2] / 100);
    const int brightness = int((leftHistogram.mean().mean - rightHistogram.mean().mean) * 0.5);
    const int Lx = leftX0(), Ly = leftY0(), Ry = rightY0();
    std::unique_ptr<PanoImage> a(left->scale2tile(_trect{rect.left - mx + sx + Lx, rect.top - my + sy + Ly,
                                                         rect.right + mx + sx + Lx, rect.bottom + my + sy + Ly},
                                                  h, -brightness));
    std::unique_ptr<PanoImage> b(right->scale2tile(
        _trect{rect.left - mx + sx - offset.x, rect.top - my + sy - offset.y + Ry, rect.right + mx + sx - offset.x,
               rect.bottom + my + sy - offset.y + Ry},
        h, brightness));
    // The range is full along the split direction and a third of it across, and the first two
    // levels cut it to a quarter and a half, since their margins are large already. With margins
    // of 24 reduced pixels, a split across x at depth 0 tries 6 columns and 2 rows each way.
    const int rxF = std::max(1, mx / h), ryF = std::max(1, my / h);
    int rx = splitAcrossX ? rxF : std::max(1, rxF / 3);
    int ry = splitAcrossX ? std::max(1, ryF / 3) : ryF;
    if (depth == 0) {
        rx = std::max(1, rx / 4);
        ry = std::max(1, ry / 4);
    } else if (depth == 1) {
        rx = std::max(1, rx / 2);
        ry = std::max(1, ry / 2);
    }
    a->emboss();
    b->emboss();
    double ca, cb;
    bool da, db;
    tileStats(a.get(), ca, da);
    tileStats(b.get(), cb, db);
    double C = std::min(ca, cb);
    bool gamma = false;
    // Two dark, weak tiles get a second chance: their contrast counts double and their colours are
    // compared through the gamma table, where dark differences weigh more.
    if (C < vals[3] && da && db) {
        C *= 2;
        gamma = true;
    }
    int mvx = 0, mvy = 0;
    if (C > vals[3]) {
        const uint8_t* g = ImageCompare::Gamma18();
        // Sets how strongly long moves are penalised: 5 from contrast 35 up, rising as contrast
        // falls, for example 8 at contrast 11. Weak tiles thus need clearer evidence to move.
        const int weight = (35 - int(std::min(35.0, C))) / 8 + 5;
        const double R = std::sqrt(double(rxF) * rxF + double(ryF) * ryF);
        double best = kNoMove, atZero = kNoMove;
        for (int i = -ry; i < ry; ++i)
            for (int k = -rx; k < rx; ++k) {
                // The window's pixels that lie in both tiles, a row at a time.
                int64_t sum = 0, n = 0;
                // The window is rxF by ryF pixels, and the move is shared between the tiles so
                // that both are read near the same place. With rxF 10 and k 4, columns 8 to 17 of
                // a meet 12 to 21 of b. The other terms keep both ranges inside their tiles.
                const int x0 = std::max({rxF - k / 2, 0, -k});
                const int x1 = std::min({2 * rxF - k / 2, a->width, b->width - k});
                for (int y = ryF - i / 2; y < 2 * ryF - i / 2; ++y) {
                    const int yb = y + i;
                    if (x0 >= x1 || y < 0 || y >= a->height || yb < 0 || yb >= b->height)
                        continue;
                    const uint8_t* p = px(a.get(), x0, y);
                    const uint8_t* q = px(b.get(), x0 + k, yb);
                    int32_t rowSum = 0, rowCount = 0;
                    // The pointers advance 4 bytes a pixel, so this loop relies on the reduced
                    // tiles being 8-bit.
                    for (int x = x0; x < x1; ++x, p += 4, q += 4) {
                        if (p[3] == 0xFF || q[3] == 0xFF)
                            continue;
                        if (gamma)
                            rowSum += std::abs(g[p[0]] - g[q[0]]) + std::abs(g[p[1]] - g[q[1]]) +
                                      std::abs(g[p[2]] - g[q[2]]);
                        else
                            rowSum += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]);
                        ++rowCount;
                    }
                    sum += rowSum;
                    n += rowCount;
                }
                double m = n ? double(sum) / double(n) : 1000000.0;
                // The added 3 keeps a perfect match from scoring zero, which would cancel the
                // distance penalty below. Where at most an eighth of the window holds data, the
                // score exceeds kNoMove and cannot become the best.
                m = 8 * n > int64_t(rxF) * ryF ? m + 3 : 10000003.0;
                // The penalty grows with the mean and the distance: with R 50 and weight 5, a move
                // of 10 pixels doubles the score. Among similar matches the shortest move wins.
                const double score = m + std::sqrt(double(k) * k + double(i) * i) * (m * weight) / R;
                if (score < best) {
                    best = score;
                    mvx = k;
                    mvy = i;
                }
                if (k == 0 && i == 0)
                    atZero = score;
            }
        // If the unmoved position itself had too little data, there is nothing to judge a move
        // against, so the one found is dropped.
        if (atZero >= kNoMove) {
            mvx = 0;
            mvy = 0;
        }
    }
    // Both copies are released before the recursion, or every level would hold its tiles until the
    // deepest one returned.
    a.reset();
    b.reset();
    // The move is how much further right or down the content lies in the right tile, hence the
    // minus, and it is scaled by h back to photo pixels.
    finetune_rek(rect, tpoint{offset.x - mvx * h, offset.y - mvy * h}, h, depth + 1, progress);
}

// Adds the tiles' weighted offsets for row y to pairs of x and y shifts. It only adds, so the
// caller must clear the row first and provide two floats per column.
void Overlap::addTileShifts(float* row, int64_t y, int64_t rows, int64_t columns, bool leftSide) const
{
    if (y < 0 || y >= rows)
        return;
    for (const _tileoffset& t : tiles) {
        // Rectangles come from files too: in 64 bits, and only the columns
        // of the tent that fall inside the overlap are visited.
        const int64_t W = int64_t(t.rect.right) - t.rect.left, H = int64_t(t.rect.bottom) - t.rect.top;
        if (W <= 0 || H <= 0)
            continue;
        const int64_t cx = t.rect.left + W / 2, cy = t.rect.top + H / 2;
        // A tent reaches one full tile size either side of the centre, thus across into the
        // neighbouring tiles; rows beyond that get nothing from this tile.
        const int64_t j = y - cy;
        if (j < -H || j >= H)
            continue;
        const float ox = leftSide ? float(t.offset.x) : -float(t.offset.x);
        const float oy = leftSide ? float(t.offset.y) : -float(t.offset.y);
        const float fy = tentWeight(j, H, t.rect.top == 0, t.rect.bottom == height);
        const int64_t k0 = std::max(-W, -cx), k1 = std::min(W, columns - cx);
        for (int64_t k = k0; k < k1; ++k) {
            const int64_t x = cx + k;
            const float fx = tentWeight(k, W, t.rect.left == 0, t.rect.right == width);
            // The left photo's part grows from 0 at the strip's left edge, the right photo's part
            // falls towards the right edge. Each photo thus hardly moves where its strip joins the
            // rest of it, and no step appears there.
            const float p = leftSide ? float(x) / float(width) : 1.0f - float(x) / float(width);
            const float w = p * (fx * fy);
            row[2 * x] += ox * w;
            row[2 * x + 1] += oy * w;
        }
    }
}

void Overlap::tile_warp(timageMem* field, bool leftSide, bool progress)
{
    if (width == 0 || tiles.empty())
        return;
    const int64_t rows = std::min<int64_t>(height, field->height);
    const int64_t columns = std::min<int64_t>(width, field->width);
    for (int64_t y = 0; y < rows; ++y) {
        // Both sides share one scale of five heights: the left runs from 0 to one height, the
        // right from two heights to three.
        if (progress && y % kProgressRows == 0)
            reportProgress(int(leftSide ? y : 2 * int64_t(height) + y), 5 * height);
        addTileShifts(reinterpret_cast<float*>(field->rows[y]), y, rows, columns, leftSide);
    }
}

// The side decides the strip's corner and the sign of the shifts, so the source must be the very
// photo of that side. The pixel size must match because rows are copied as raw bytes.
bool Overlap::canWarp(const PanoImage* source, const PanoImage* strip, bool leftSide) const
{
    return source && strip && source == (leftSide ? left : right) && stripFitsPhotos() && strip->width >= width &&
           strip->height >= height && strip->bytesPerPixel == source->bytesPerPixel;
}

// Fills row i of the strip by reading the photo at each pixel's own position plus its shift. The
// photo itself stays unchanged here, so later rows still read original pixels.
void Overlap::warpRow(PanoImage* source, PanoImage* strip, const float* f, int i, bool leftSide) const
{
    const int ax = leftSide ? leftX0() : 0;
    const int ay = leftSide ? leftY0() : rightY0();
    // Neighbouring overlaps warp the same image at once: the kernel is
    // passed per call instead of through the image's shared mode.
    const bool w = wide(source);
    // A few dozen points at a time, sampled in one call.
    constexpr int kChunk = 64;
    double xs[kChunk], ys[kChunk];
    bool take[kChunk];
    std::fill(take, take + kChunk, true);
    for (int first = 0; first < width; first += kChunk) {
        const int n = std::min(kChunk, width - first);
        for (int k = 0; k < n; ++k) {
            const int j = first + k;
            xs[k] = double(float(j) + f[2 * j] + float(ax));
            ys[k] = double(f[2 * j + 1] + float(i) + float(ay));
        }
        if (w) {
            pixel16 p[kChunk];
            source->remapPointsWith<pixel16>(ipBilinear, xs, ys, take, n, p);
            std::memcpy(pxw(strip, first, i), p, size_t(n) * 8);
        } else {
            pixel8 p[kChunk];
            source->remapPointsWith<pixel8>(ipBilinear, xs, ys, take, n, p);
            std::memcpy(pxw(strip, first, i), p, size_t(n) * 4);
        }
    }
}

// Runs only after the whole strip is warped; writing rows back earlier would let later rows sample
// pixels that were already shifted.
void Overlap::copyStripBack(PanoImage* source, const PanoImage* strip, bool leftSide) const
{
    const int ax = leftSide ? leftX0() : 0;
    const int ay = leftSide ? leftY0() : rightY0();
    const size_t bpp = size_t(source->bytesPerPixel);
    for (int i = 0; i < height; ++i)
        std::memcpy(pxw(source, ax, i + ay), strip->line(i), size_t(width) * bpp);
}

// Counts only pixels with data in both strips, so the two histograms describe the same places and
// can be compared. The pixel depth is taken from l for both images. Channel 3 holds the mean of
// the three colours.
void Overlap::do_overlapping_hist(const PanoImage* l, const PanoImage* r)
{
    leftStripHistogram.clearBins();
    rightStripHistogram.clearBins();
    const bool w = wide(l);
    uint64_t n = 0;
    for (int y = 0; y < std::min(l->height, r->height); ++y)
        for (int x = 0; x < std::min(l->width, r->width); ++x) {
            const uint8_t* p = px(l, x, y);
            const uint8_t* q = px(r, x, y);
            if (!hasData(p, w) || !hasData(q, w))
                continue;
            for (auto [h, s] : {std::pair<Histogram*, const uint8_t*>{&leftStripHistogram, p}, {&rightStripHistogram, q}}) {
                const int b0 = colour8(s, w, 0), b1 = colour8(s, w, 1), b2 = colour8(s, w, 2);
                ++h->channel[0].bins[b0];
                ++h->channel[1].bins[b1];
                ++h->channel[2].bins[b2];
                ++h->channel[3].bins[(b0 + b1 + b2) / 3];
            }
            ++n;
        }
    // With no common pixel the count becomes 1, so that dividing by it stays possible.
    leftStripHistogram.count = rightStripHistogram.count = n ? n : 1;
}

void Overlap::setBlendZone(int32_t start, int32_t end)
{
    blendZoneStart = start;
    blendZoneEnd = end;
}

ZTRenderer::BlenderOptions Overlap::blendOptions(bool adaptiveOption, int zoneWidth)
{
    ZTRenderer::BlenderOptions o;
    // A zone of 24 columns gets no seam pass; from 25 on the adaptive option decides.
    o.optimizeSeams = adaptiveOption && zoneWidth > kMinSeamZone;
    o.multiImagePass = true;
    o.maxImagesPerPass = 10000;
    o.reserved1 = 8192;
    o.inpaintMethod = inpaintFillColor;
    o.reserved3 = 20;
    o.inpaintInStripes = true;
    o.inpaintStripeRows = 64;
    o.reserved5 = o.reserved6 = true;
    return o;
}

// Blends the zone and cuts the photos hard outside it. It expects the strips to be warped already,
// and it overwrites them, so another zone can only be tried after the warped strips are put back,
// as manual_overlap_blend does.
void Overlap::multiband_overlap_blend()
{
    // Zones come from files and editors: keep them inside the overlap and
    // ordered; an empty zone blends nothing.
    blendZoneEnd = std::clamp(blendZoneEnd, 0, width);
    // The end is clamped first because it then limits the start. With width 300, a zone from 350
    // to 320 becomes 300 to 300, which is empty: the left photo keeps the whole strip.
    blendZoneStart = std::clamp(blendZoneStart, 0, blendZoneEnd);
    if (!stripFitsPhotos())
        return;
    const int zs = blendZoneStart, ze = blendZoneEnd;
    const int Lx = leftX0(), Ly = leftY0(), Ry = rightY0();
    if (ze > zs && height > 0) {
        const _trect lr{zs + Lx, Ly, ze + Lx, Ly + height};
        const _trect rr{zs, Ry, ze, Ry + height};
        ZTRenderer::BlenderOptions o = blendOptions(adaptive, ze - zs);
        DiskBlendingSR blender(left, right, &lr, &rr, o);
        blendMask = blender.overlapBlend();
    }
    // Left of the zone only the left photo has data, right of it only the right one.
    const bool w = wide(left);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < zs; ++x)
            setNoData(pxw(right, x, Ry + y), w);
        for (int x = ze; x < width; ++x)
            setNoData(pxw(left, Lx + x, Ly + y), w);
    }
}

std::unique_ptr<timageMem> Overlap::displacementField(bool leftSide)
{
    auto field = std::make_unique<timageMem>(uint32_t(width), uint32_t(height), 8);
    // Cleared because tile_warp adds to what is there; without tiles the field simply stays zero,
    // meaning no shift.
    for (int y = 0; y < height; ++y)
        std::memset(field->rows[y], 0, size_t(width) * 8);
    tile_warp(field.get(), leftSide, false);
    return field;
}

void Overlap::warpSide(bool leftSide, PanoImage* strip)
{
    PanoImage* source = leftSide ? left : right;
    if (!canWarp(source, strip, leftSide))
        return;
    // The displacements are made a row at a time, just before the row is
    // warped, instead of as a whole field: the field's fresh memory, cleared
    // page by page, took a third of the warp's time. Each pixel adds the
    // tiles' shares in the field's order, so the shifts are the same.
    std::vector<float> shifts(size_t(width) * 2);
    for (int i = 0; i < height; ++i) {
        std::fill(shifts.begin(), shifts.end(), 0.0f);
        addTileShifts(shifts.data(), i, height, width, leftSide);
        warpRow(source, strip, shifts.data(), i, leftSide);
    }
    // The photo now holds the warped strip, so a second call would shift the same pixels again.
    copyStripBack(source, strip, leftSide);
}

void Overlap::warpStrips()
{
    if (width <= 0 || height <= 0)
        return;
    std::unique_ptr<PanoImage> ls(new PanoImage(width, height, tPixelType(left->pixelType)));
    std::unique_ptr<PanoImage> rs(new PanoImage(width, height, tPixelType(right->pixelType)));
    warpSide(true, ls.get());
    warpSide(false, rs.get());
    do_overlapping_hist(ls.get(), rs.get());
}

// Warps the right photo and also returns its strip, which can be handed to warpLeftStrip for the
// histograms. An empty overlap gives null.
std::unique_ptr<PanoImage> Overlap::warpRightStrip()
{
    if (width <= 0 || height <= 0)
        return nullptr;
    std::unique_ptr<PanoImage> rs(new PanoImage(width, height, tPixelType(right->pixelType)));
    warpSide(false, rs.get());
    return rs;
}

void Overlap::warpLeftStrip(const PanoImage* rightStrip)
{
    if (width <= 0 || height <= 0 || !stripFitsPhotos())
        return;
    std::unique_ptr<PanoImage> copy;
    // Without a strip from the caller, the right photo's current strip is used. It equals the
    // warped one only if the right side was warped before and not yet blended.
    if (!rightStrip) {
        copy.reset(new PanoImage(width, height, tPixelType(right->pixelType)));
        const int Ry = rightY0();
        for (int i = 0; i < height; ++i)
            std::memcpy(copy->line(i), px(right, 0, Ry + i), size_t(width) * size_t(right->bytesPerPixel));
        rightStrip = copy.get();
    }
    std::unique_ptr<PanoImage> ls(new PanoImage(width, height, tPixelType(left->pixelType)));
    warpSide(true, ls.get());
    do_overlapping_hist(ls.get(), rightStrip);
}

// Warp and blend both rewrite the photos, so the flag makes a repeated call do nothing. Code that
// restores the unwarped strips must clear it first.
void Overlap::WarpNBlend()
{
    if (right->srState.blended)
        return;
    warpStrips();
    multiband_overlap_blend();
    right->srState.blended = true;
}

// Keeps both strips as they are after the warp and before the blend. The warp also writes them
// into the photos, so this belongs before blending, on photos not yet warped.
void Overlap::makeBlendBuffers()
{
    deleteBlendBuffers();
    if (width <= 0 || height <= 0)
        return;
    leftBlendBuffer = new PanoImage(width, height, tPixelType(left->pixelType));
    rightBlendBuffer = new PanoImage(width, height, tPixelType(right->pixelType));
    warpSide(true, leftBlendBuffer);
    warpSide(false, rightBlendBuffer);
}

void Overlap::deleteBlendBuffers()
{
    delete leftBlendBuffer;
    delete rightBlendBuffer;
    leftBlendBuffer = rightBlendBuffer = nullptr;
}

// Puts the warped strips back, which also undoes the no-data marks and colours of an earlier
// blend, then blends with the current zone. The zone can thus be changed repeatedly without
// warping again.
void Overlap::manual_overlap_blend()
{
    if (!hasBlendBuffers() || !stripFitsPhotos() || leftBlendBuffer->width < width ||
        leftBlendBuffer->height < height || rightBlendBuffer->width < width || rightBlendBuffer->height < height)
        return;
    const int Lx = leftX0(), Ly = leftY0(), Ry = rightY0();
    for (int i = 0; i < height; ++i) {
        std::memcpy(pxw(left, Lx, Ly + i), leftBlendBuffer->line(i), size_t(width) * size_t(left->bytesPerPixel));
        std::memcpy(pxw(right, 0, Ry + i), rightBlendBuffer->line(i), size_t(width) * size_t(right->bytesPerPixel));
    }
    multiband_overlap_blend();
}

// Flips the upper half of the mark, so a second call takes the first one back: 0x00 becomes 0xF0
// and 0xFF becomes 0x0F, and back again. The lower half still tells missing pixels apart, which
// tile_preview relies on. In 16-bit images the low byte is set to zero.
void Overlap::markLeftArea()
{
    if (!stripFitsPhotos())
        return;
    const bool w = wide(left);
    const int Lx = leftX0(), Ly = leftY0();
    for (int y = Ly; y < Ly + height; ++y)
        for (int x = Lx; x < Lx + width; ++x) {
            uint8_t* p = pxw(left, x, y);
            if (w) {
                p[6] = 0;
                p[7] ^= 0xF0;
            } else {
                p[3] ^= 0xF0;
            }
        }
}

// Starts manual editing. The backup must be taken before the first preview, which paints over the
// right photo's strip, and its presence also makes a second call do nothing. Clearing the blended
// flag lets exit_manual_finetune warp and blend afresh.
void Overlap::enter_manual_finetune()
{
    if (finetuneBackup || width <= 0)
        return;
    if (tiles.empty())
        alignDetails(true);
    selectedTiles = {0};
    savedTiles = tiles;
    finetuneBackup = right->crop(_trect{0, 0, width - 1, right->height - 1});
    for (size_t t = 0; t < tiles.size(); ++t)
        tile_preview(unsigned(t));
    markLeftArea();
    right->srState.blended = false;
}

// Paints one tile as both photos overlaid at its offset. The whole tile moves rigidly by the share
// at its centre, without the smooth transitions of the warp.
void Overlap::tile_preview(unsigned index)
{
    if (width == 0 || index >= tiles.size() || !finetuneBackup)
        return;
    const _tileoffset& t = tiles[index];
    int sx, sy;
    shares(t.rect.left + (t.rect.right - t.rect.left) / 2, t.offset, sx, sy);
    const bool w = wide(right);
    const int Lx = leftX0(), Ly = leftY0(), Ry = rightY0();
    const int ov = right->srState.overlapX;
    const int maxv = w ? 65535 : 255;
    for (int y = t.rect.top; y < t.rect.bottom; ++y)
        for (int x = t.rect.left; x < t.rect.right; ++x) {
            if (!inside(right, x, y + Ry))
                continue;
            const int lx = x + Lx + sx, ly = y + Ly + sy;
            const int rx = x + sx - t.offset.x, ry = y + Ry + sy - t.offset.y;
            const uint8_t* L = inside(left, lx, ly) ? px(left, lx, ly) : nullptr;
            const uint8_t* R = nullptr;
            // Inside the overlap the right photo already carries previews, so its original pixels
            // come from the backup; beyond it the photo is still untouched.
            if (rx < ov && inside(finetuneBackup, rx, ry))
                R = px(finetuneBackup, rx, ry);
            else if (rx >= ov && inside(right, rx, ry))
                R = px(right, rx, ry);
            int out[3];
            auto chan = [&](const uint8_t* p, int c) {
                if (!w)
                    return int(p[c]);
                uint16_t v;
                std::memcpy(&v, p + 2 * c, 2);
                return int(v);
            };
            auto alpha = [&](const uint8_t* p) {
                if (!w)
                    return int(p[3]);
                uint16_t v;
                std::memcpy(&v, p + 6, 2);
                return int(v);
            };
            // Tests the lower half of the mark only, so the answer is the same before and after
            // markLeftArea.
            const bool lMissing = !L || (w ? (alpha(L) & 0x0F00) : (alpha(L) & 0x0F));
            for (int c = 0; c < 3; ++c) {
                if (lMissing)
                    out[c] = R && alpha(R) < (w ? 0x1000 : 0x10) ? chan(R, c)
                                                                 : (w ? editorBackground[c] << 8 : editorBackground[c]);
                else if (!R || alpha(R) != 0)
                    out[c] = chan(L, c);
                else
                    out[c] = differenceView ? (chan(L, c) - chan(R, c) + maxv) >> 1 : (chan(L, c) + chan(R, c)) >> 1;
            }
            uint8_t* d = pxw(right, x, y + Ry);
            if (w) {
                uint16_t v[4] = {uint16_t(out[0]), uint16_t(out[1]), uint16_t(out[2]), 0};
                std::memcpy(d, v, 8);
            } else {
                d[0] = uint8_t(out[0]);
                d[1] = uint8_t(out[1]);
                d[2] = uint8_t(out[2]);
                d[3] = 0;
            }
        }
}

// Leaves manual editing, keeping the tiles as edited. The right photo's original strip must return
// and the left marks be flipped back before WarpNBlend, or the previews and marks would be warped
// into the result.
void Overlap::exit_manual_finetune()
{
    if (!finetuneBackup)
        return;
    for (int y = 0; y < std::min(finetuneBackup->height, right->height); ++y)
        std::memcpy(right->line(y), finetuneBackup->line(y),
                    size_t(finetuneBackup->width) * size_t(right->bytesPerPixel));
    delete finetuneBackup;
    finetuneBackup = nullptr;
    savedTiles.clear();
    markLeftArea();
    WarpNBlend();
}

} // namespace kvl::singlerow
