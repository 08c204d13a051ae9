/*
 * Finds the source image position for output pixels and hands these positions row by row to the
 * line writers. An update call has to come first: it sets up an inverse mapper and the output
 * rectangles of the images and sizes the buffers. map then cuts the area into stripes, mapStripe
 * collects the image pieces of each tile as one group, and renderTiles runs the queued groups on
 * the thread pool. A group is mapped exactly or by sampling and interpolation, in the buffer
 * belonging to the worker's pool slot.
 */
#include "render/Projection.h"

#include "core/PanoImage.h"
#include "render/Clipping.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kvl::ZTRenderer {

namespace {
// The union of the image rectangles starts beyond any output.
constexpr int kUnionStart = 100000000;
// Groups between two progress reports of a batch.
constexpr int kProgressInterval = 32;
// Marks an interpolated entry between two ends without source.
constexpr double kNoSourceRadius = -100.0;

// Rounds up, so a partial tile at the end counts: 257 pixels in tiles of 64 make 5. Needs b > 0.
inline int ceilDiv(int a, int b) { return a <= 0 ? 0 : (a + b - 1) / b; }

// Right and bottom are exclusive. Rectangles that do not meet give a reversed result, which
// empty() recognises, so callers test it before use.
inline _trect intersect(const _trect& a, const _trect& b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

inline bool empty(const _trect& r) { return r.left >= r.right || r.top >= r.bottom; }

// A negative radius is the mark for "no source here"; interpolation must not mix such an entry
// with real positions.
inline bool valid(const _t2DR& p) { return p.r >= 0.0; }
} // namespace

// Sizes below 1 are raised to 1 because they serve as divisors and loop steps. The buffers only
// get their slots here; their memory follows in the first update, when the output width is known.
Projection::Projection(bool approximate, int tileWidth, int tileHeight, int step)
    : tileWidth(std::max(1, tileWidth)), tileHeight(std::max(1, tileHeight)), step(std::max(1, step)),
      approximate(approximate)
{
    lineBuffers.resize(size_t(ThreadPool::pool.slotCount()));
}

Projection::~Projection() { cleanUp(); }

// The two modes need buffers of different size, so a switch replaces them. It must not happen
// while map is running, since workers write into them. Before the first update there is no width
// and nothing to make.
void Projection::setApproximate(bool on)
{
    if (on == approximate)
        return;
    approximate = on;
    freeLineBuffers();
    if (outWidth > 0)
        makeLineBuffers();
}

// The vector keeps its length, so lineBuffers.front() remains valid and a null entry there tells
// that buffers must be made.
void Projection::freeLineBuffers()
{
    for (auto& b : lineBuffers)
        b.reset();
}

void Projection::makeLineBuffers()
{
    // The pool may have grown since the buffers were last made; every slot
    // a worker can hold needs its own buffer.
    const size_t slots = size_t(ThreadPool::pool.slotCount());
    lineBuffers.resize(std::max(lineBuffers.size(), slots));
    // Exact mapping needs one output row per worker, approximation a ring of step + 1 rows: with a
    // width of 1000 and a step of 8 that is 9000 entries. Rows span the full output width because
    // entries are addressed by output column.
    const size_t entries = size_t(std::max(outWidth, 0)) * (approximate ? size_t(step) + 1 : 1);
    for (auto& b : lineBuffers)
        b.reset(new _t2DR[std::max<size_t>(entries, 1)]);
}

void Projection::cleanUp()
{
    drawOrder.clear();
    mappers.clear();
    imageRects.clear();
    tileGroups.clear();
    // Has to go to 0 together with the mappers, since updateStructures rebuilds them only when the
    // count differs.
    imageCount = 0;
    batchCount = 0;
    // A width of -1 makes map return at once until the next update.
    outWidth = outHeight = -1;
    freeLineBuffers();
}

// Common first half of both updates: afterwards the mappers and rectangle lists have one entry per
// image, the rectangles are empty and no tile is queued. Buffers are kept when the width is
// unchanged and the pool has not outgrown them.
void Projection::updateStructures(unsigned count, int width, int height)
{
    const bool countChanged = int(count) != imageCount;
    imageCount = int(count);
    drawOrder.clear();
    drawOrder.reserve(count);
    const bool remake = width != outWidth || !lineBuffers.front() ||
                        lineBuffers.size() < size_t(ThreadPool::pool.slotCount());
    outWidth = width;
    outHeight = height;
    if (remake) {
        freeLineBuffers();
        makeLineBuffers();
    }
    // At least one group, so that an output without tiles cannot overrun.
    const int64_t tiles = int64_t(ceilDiv(width, tileWidth)) * ceilDiv(height, tileHeight);
    // An output of 1000 x 600 with tiles of 256 x 256 gives 4 * 3 = 12 groups. Larger outputs stop
    // at kMaxBatch and are rendered in several batches.
    batchCapacity = int(std::clamp<int64_t>(tiles, 1, kMaxBatch));
    batchCount = totalTiles = tilesDone = 0;
    lines = nullptr;
    progressFn = nullptr;
    progressInfo = nullptr;
    tileGroups.assign(size_t(batchCapacity), {});
    if (countChanged)
        mappers.assign(count, Mapper());
    // Rectangles of an earlier update must not stay behind.
    imageRects.assign(count, {});
}

// The two directions have separate uses: the forward mapping, turned by rotation, only carries the
// image outline into the output to find its rectangles, while the mapper made from the inverse
// mapping later yields the source positions.
void Projection::update(const std::vector<SourceGeometry>& images, int width, int height,
                        const mappingTransform& forwardTarget, const mappingTransform& inverseTarget,
                        const tmatrix4x4& rotation, bool, bool signedPan)
{
    updateStructures(unsigned(images.size()), width, height);
    const _trect area{0, 0, outWidth, outHeight};
    std::vector<_t2DR> outline;
    for (size_t i = 0; i < images.size(); ++i) {
        InputImage* input = images[i].image;
        const PanoImage* object = input ? input->imageFor(images[i].size) : nullptr;
        if (!object) {
            // The entry is reset but kept, so that the later indices still match the image numbers
            // passed to the writers.
            mappers[i] = Mapper(); // no rectangles: never drawn
            continue;
        }
        tImageProjection& projection = input->projection;
        const tImageDimension dim = makeImageDimension(object->width, object->height);
        mappingTransform forward = projection.getMapping(dim);
        forward.matrix = rotation * forward.matrix;
        mappers[i] = Mapper(true, projection.getInverseMapping(dim, 0.0, true), inverseTarget);
        mappers[i].signedPan = signedPan;
        tImageProjection::getOutlineSamples(kOutlineSamplesPerEdge, outline, object->width, object->height,
                                            projection.distortion, &projection.circularCrop);
        Clipping(forward, forwardTarget, false).boundingBox(outline, area, imageRects[i]);
    }
}

// Same work for a caller that brings its own outlines and mappings; list entries with the same
// index belong to one image.
void Projection::update(unsigned count, std::vector<std::vector<_t2DR>>& outlines,
                        const std::vector<mappingTransform>& forwardMappings,
                        const std::vector<mappingTransform>& inverseMappings, int width, int height,
                        const mappingTransform& forwardTarget, const mappingTransform& inverseTarget,
                        bool clipFlag, bool signedPan)
{
    // A count beyond the caller's lists would read past them.
    count = unsigned(std::min({size_t(count), outlines.size(), forwardMappings.size(), inverseMappings.size()}));
    updateStructures(count, width, height);
    const _trect area{0, 0, outWidth, outHeight};
    for (unsigned i = 0; i < count; ++i) {
        mappers[i] = Mapper(true, inverseMappings[i], inverseTarget);
        mappers[i].signedPan = signedPan;
        Clipping(forwardMappings[i], forwardTarget, clipFlag).boundingBox(outlines[i], area, imageRects[i]);
    }
}

// The result is one rectangle around all image rectangles, gaps included, cut to area. It stays at
// -1 on all sides when area is empty or no image touches it.
void Projection::getBoundingBox(const _trect& area, _trect* out) const
{
    if (!out)
        return;
    *out = {-1, -1, -1, -1};
    if (empty(area))
        return;
    // Reversed limits, so the first rectangle replaces them all; without a rectangle the
    // intersection below comes out empty.
    _trect u{kUnionStart, kUnionStart, -kUnionStart, -kUnionStart};
    for (const auto& rects : imageRects)
        for (const _trect& r : rects) {
            u.left = std::min(u.left, r.left);
            u.top = std::min(u.top, r.top);
            u.right = std::max(u.right, r.right);
            u.bottom = std::max(u.bottom, r.bottom);
        }
    const _trect c = intersect(u, area);
    if (!empty(c))
        *out = c;
}

// With covered given, area itself is narrowed to the part that images reach, which the caller sees
// afterwards. If nothing is covered, the -1 rectangle makes area empty and no stripe is reported.
void Projection::map(_trect& area, ILineWriters* writers, int lastImage, bool reverse, _trect* covered,
                     const ProgressFn& progress, const _tprogress_info* info)
{
    lines = writers;
    progressFn = progress;
    progressInfo = info;
    if (covered) {
        getBoundingBox(area, covered);
        area = intersect(area, *covered);
    }
    if (empty(area) || !lines || outWidth <= 0)
        return;
    // The pool can have grown since the update, and a worker in a slot without a buffer would skip
    // its tiles.
    if (lineBuffers.size() < size_t(ThreadPool::pool.slotCount()) || !lineBuffers.front())
        makeLineBuffers();

    const int stripes = ceilDiv(area.bottom - area.top, tileHeight);
    totalTiles = stripes * ceilDiv(area.right - area.left, tileWidth);
    tilesDone = 0;
    for (int m = 0; m < stripes; ++m) {
        const _trect stripe{area.left, area.top + m * tileHeight, area.right,
                            std::min(area.bottom, area.top + (m + 1) * tileHeight)};
        // Images are chosen by vertical overlap only; mapStripe sorts out the columns. With images
        // 0, 1, 2 and lastImage 1 the order is 0, 2, 1, and reversed 1, 2, 0. A lastImage that
        // matches no index leaves the natural order.
        drawOrder.clear();
        bool lastOverlaps = false;
        for (int i = 0; i < imageCount; ++i) {
            const bool overlaps = std::any_of(imageRects[i].begin(), imageRects[i].end(), [&](const _trect& r) {
                return r.bottom > stripe.top && r.top < stripe.bottom;
            });
            if (!overlaps)
                continue;
            if (i == lastImage)
                lastOverlaps = true;
            else
                drawOrder.push_back(i);
        }
        if (lastOverlaps)
            drawOrder.push_back(lastImage);
        if (reverse)
            std::reverse(drawOrder.begin(), drawOrder.end());
        mapStripe(stripe, m);
    }
    renderTiles();
}

// The pieces of a tile stay together in drawing order in one group, so a single worker hands
// overlapping images to the writers in that order. Different groups never share output pixels.
void Projection::mapStripe(const _trect& stripe, int stripeIndex)
{
    const int columns = ceilDiv(stripe.right - stripe.left, tileWidth);
    for (int c = 0; c < columns; ++c) {
        const _trect column{stripe.left + c * tileWidth, stripe.top,
                            std::min(stripe.right, stripe.left + (c + 1) * tileWidth), stripe.bottom};
        auto& group = tileGroups[size_t(batchCount)];
        // The slot may hold pieces of an earlier batch, or of an update before.
        group.clear();
        for (int image : drawOrder)
            for (const _trect& r : imageRects[size_t(image)]) {
                const _trect piece = intersect(r, column);
                if (!empty(piece))
                    group.push_back({piece.left, piece.top, piece.right, piece.bottom, image, stripeIndex});
            }
        // batchCount is not advanced, so the next column uses the same slot again.
        if (group.empty())
            continue;
        if (++batchCount == batchCapacity)
            renderTiles();
    }
    // The rest of the batch must be rendered before stripeFinished, otherwise a stripe would be
    // reported while its tiles are still queued.
    renderTiles();
    lines->stripeFinished(stripe.top);
}

void Projection::renderTiles()
{
    if (batchCount == 0)
        return;
    p_start = 0;
    p_end = 1;
    // Fits this run into a part of a longer progress scale. For 200 tiles going from 20 to 70 of
    // 100, f is 0.5, p_end 400 and p_start 80, so the reports run from 80 to 280 of 400.
    if (progressInfo && progressInfo->scale > 0.0) {
        const double f = (progressInfo->to - progressInfo->from) / progressInfo->scale;
        p_end = f > 0.0 ? int(totalTiles / f + 0.5) : totalTiles;
        p_start = int(tilesDone + progressInfo->from * p_end / progressInfo->scale);
    }
    const LoopBody body = [this](int index, void*) {
        const auto& group = tileGroups[size_t(index)];
        if (approximate)
            mapTileApprox(group);
        else
            mapTileExact(group);
    };
    ProgressFn report;
    if (progressFn)
        report = [this](int done, int) { progressFn(p_start + done, p_end); };
    ComputeParallel::forInterleaved(0, batchCount, 0, body, nullptr, report, progressFn ? kProgressInterval : -1);
    // Counted before the queue is emptied, so that p_start of the next batch continues from here.
    tilesDone += batchCount;
    batchCount = 0;
}

// Workers need no lock because each uses the buffer of its own slot. A negative slot becomes a
// huge index in the cast and yields null like one out of range; the callers then skip the group.
_t2DR* Projection::slotBuffer() const
{
    const size_t slot = size_t(threadPoolSlot);
    return slot < lineBuffers.size() ? lineBuffers[slot].get() : nullptr;
}

void Projection::mapTileExact(const std::vector<_ProjectionMapTile>& group)
{
    _t2DR* buffer = slotBuffer();
    if (!buffer)
        return;
    for (const _ProjectionMapTile& piece : group) {
        const Mapper& mapper = mappers[size_t(piece.image)];
        for (int y = piece.top; y < piece.bottom; ++y) {
            mapper.inverseTransformLine(buffer, piece.left, piece.right, 1, y);
            // The buffer is passed from its start, not from piece.left, because entries lie at
            // their output column.
            lines->writeLine(piece.image, y, piece.left, piece.right, buffer);
        }
    }
}

void Projection::mapTileApprox(const std::vector<_ProjectionMapTile>& group) { approximateGroup(group, false); }

// For sources that close to a full circle: passing true makes interpolation watch for the jump at
// the seam.
void ProjectionWrap360::mapTileApprox(const std::vector<_ProjectionMapTile>& group)
{
    approximateGroup(group, true);
}

// Maps every step-th row of a piece and interpolates the rows between down the columns. Writers do
// not get rows in ascending order: with top 0 and step 8 they come as 0, 8, 1 to 7, 16, 9 to 15.
void Projection::approximateGroup(const std::vector<_ProjectionMapTile>& group, bool wrapSeam)
{
    _t2DR* ring = slotBuffer();
    if (!ring)
        return;
    // Any step + 1 successive rows have different places: with step 8, rows 16 to 24 fill all
    // nine, row 16 at 7 and row 24 at 6. Rows must not be negative, or the remainder would point
    // outside the ring.
    auto rowOf = [&](int y) { return ring + size_t(y % (step + 1)) * outWidth; };
    for (const _ProjectionMapTile& piece : group) {
        const Mapper& mapper = mappers[size_t(piece.image)];
        auto write = [&](int y) { lines->writeLine(piece.image, y, piece.left, piece.right, rowOf(y)); };
        // Too low to hold two sample rows a step apart, so each row is mapped by itself and the
        // first ring row is enough.
        if (piece.bottom - piece.top < step) {
            for (int y = piece.top; y < piece.bottom; ++y) {
                mapLineApprox(piece, y, ring, wrapSeam);
                lines->writeLine(piece.image, y, piece.left, piece.right, ring);
            }
            continue;
        }
        int last = piece.top;
        for (int y0 = piece.top; y0 < piece.bottom; y0 += step) {
            mapLineApprox(piece, y0, rowOf(y0), wrapSeam);
            write(y0);
            if (y0 > piece.top) {
                for (int x = piece.left; x < piece.right; ++x)
                    interpolateColumn(mapper, ring, x, y0 - step, step, piece.bottom, wrapSeam);
                // These rows must be written now, because the next sample row and its run reuse
                // their places in the ring.
                for (int y = y0 - step + 1; y < y0; ++y)
                    write(y);
            }
            last = y0;
        }
        // Closes the rows after the last sample. For rows 0 to 19 and step 8 the samples are 0, 8
        // and 16; row 19 is mapped as the end, and 17 and 18 are interpolated.
        if (piece.bottom - 1 > last) {
            const int y1 = piece.bottom - 1;
            mapLineApprox(piece, y1, rowOf(y1), wrapSeam);
            write(y1);
            for (int x = piece.left; x < piece.right; ++x)
                interpolateColumn(mapper, ring, x, last, y1 - last, piece.bottom, wrapSeam);
            for (int y = last + 1; y < y1; ++y)
                write(y);
        }
    }
}

void Projection::mapLineApprox(const _ProjectionMapTile& piece, int y, _t2DR* row, bool wrapSeam) const
{
    const Mapper& mapper = mappers[size_t(piece.image)];
    const int width = piece.right - piece.left;
    // A piece narrower than one step is mapped exactly at each column.
    if (width < step) {
        mapper.inverseTransformLine(row, piece.left, piece.right, 1, y);
        return;
    }
    mapper.inverseTransformLine(row, piece.left, piece.right, step, y);
    // The last column closes the last run; it is mapped exactly unless it is
    // a sample already (a width that is a multiple of the step leaves it off
    // the grid too).
    if ((width - 1) % step != 0) {
        // For columns 0 to 15 and step 8 the samples are 0 and 8, so column 15 is added here to
        // give the run from 8 a valid end.
        _t2DR p{double(piece.right - 1), double(y), 0.0};
        mapper.inverseTransform(p);
        row[piece.right - 1] = p;
    }
    for (int x = piece.left; x < piece.right; x += step)
        interpolateLine(mapper, row, x, step, piece.right, y, wrapSeam);
}

namespace {
// Fills the entries strictly between a and the end of one run of a row or a
// column (at(i) is entry i along it, exact(i) maps position i exactly): both
// ends without source leave the run without source; one end with source
// bisects towards the source edge; both with source interpolate linearly,
// unless the ends lie more than seamDistance apart in the source (a
// 360-degree source's seam passes between them), where every entry is mapped
// exactly.
template <class At, class Exact>
void interpolateRun(At at, Exact exact, int a, int n, int last, double seamDistance)
{
    for (;;) {
        // The last run is usually shorter than n; last is inclusive and must already hold a mapped
        // entry.
        const int b = std::min(a + n, last);
        const int len = b - a;
        if (a + 1 >= b)
            return;
        // Copies of the ends, which must both be mapped before the call.
        const _t2DR s = at(a), e = at(b);
        const bool vs = valid(s), ve = valid(e);
        if (!vs && !ve) {
            for (int k = a + 1; k < b; ++k)
                at(k) = {-1.0, -1.0, kNoSourceRadius};
            return;
        }
        if (vs != ve) {
            // For a run from 0 to 8 with source at one end only, entry 4 is mapped exactly, the
            // recursion handles 0 to 4 and the loop goes on with 4 to 8. Below a length of 4 the
            // first half has no inner entry, so it needs no recursion.
            const int mid = a + len / 2;
            at(mid) = exact(mid);
            if (len >= 4)
                interpolateRun(at, exact, a, len / 2, last, seamDistance);
            a = mid;
            n = len - len / 2;
            if (n > 1)
                continue;
            return;
        }
        // Across a seam a linear mix would land in the wrong part of the source: between x = 3990
        // and x = 10 the middle would be 2000. With a limit of 2000 the difference of 3980 sends
        // the run to exact mapping.
        if (std::fabs(e.x - s.x) > seamDistance) {
            for (int k = a + 1; k < b; ++k)
                at(k) = exact(k);
            return;
        }
        for (int k = 1; k < len; ++k) {
            // With x going from 100 to 180 over a length of 8, entry 2 has f = 0.25 and gets 120.
            // The ends themselves stay as they are.
            const double f = double(k) / len;
            at(a + k) = {s.x + (e.x - s.x) * f, s.y + (e.y - s.y) * f, s.r + (e.r - s.r) * f};
        }
        return;
    }
}

// The limit is the x of the source centre; without wrapping it is infinite, so no distance exceeds
// it.
inline double seamDistance(const Mapper& m, bool wrapSeam)
{
    return wrapSeam ? m.inverseFrom.centre.x : std::numeric_limits<double>::infinity();
}
} // namespace

// Runs along one output row, with i as the column. right is exclusive, hence right - 1 as the last
// entry.
void Projection::interpolateLine(const Mapper& m, _t2DR* row, int x, int n, int right, int y, bool wrapSeam) const
{
    interpolateRun([row](int i) -> _t2DR& { return row[i]; },
                   [&m, y](int i) {
                       _t2DR p{double(i), double(y), 0.0};
                       m.inverseTransform(p);
                       return p;
                   },
                   x, n, right - 1, seamDistance(m, wrapSeam));
}

// Runs down one output column: i is the output row, which ringAt turns into its place in the ring.
// Both end rows must still be in the ring, so n may not exceed step.
void Projection::interpolateColumn(const Mapper& m, _t2DR* ring, int x, int yA, int n, int bottom,
                                   bool wrapSeam) const
{
    interpolateRun([this, ring, x](int i) -> _t2DR& { return ringAt(ring, x, i); },
                   [&m, x](int i) {
                       _t2DR p{double(x), double(i), 0.0};
                       m.inverseTransform(p);
                       return p;
                   },
                   yA, n, bottom - 1, seamDistance(m, wrapSeam));
}

} // namespace kvl::ZTRenderer
