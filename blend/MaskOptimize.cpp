/*
 * Turns a seam mask into chains of contour segments, swaps the stretches inside the overlap for
 * the path finder's courses, and draws the result back over the same mask. The order of steps in
 * run matters: tracing and the cost image both read flags, which is freed right after them, and
 * the pieces in paths point into contours, so that vector must not be rebuilt until splicing is
 * done. Tracing makes a segment end where the next one starts, and the cutting, splicing and
 * filling steps rely on that chain. I/O errors of the scratch images don't stop the work; they are
 * gathered in swapFailed before the images go.
 */
#include "blend/MaskOptimize.h"

#include "blend/FmbPixel.h"
#include "blend/PathFinder.h"
#include "blend/ScanlinePolygon.h"
#include "blend/StreamRow.h"
#include "core/Pixel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <queue>

namespace kvl::ZTRenderer {

namespace {

// Keep-alive cadence of the row passes.
constexpr int kTickRows = 30;
// Bordered-mask values: a kept pixel, and one already on a traced contour.
constexpr uint8_t kKept = 255;
// Has to be non-zero and different from kKept: the scan then starts no second contour on such a
// pixel, while a later contour may still walk over it.
constexpr uint8_t kTraced = 128;
// Flag bytes above this are overlap pixels.
constexpr uint8_t kOverlapFloor = 191;
// Largest cost of a routable pixel, and the compression exponent that
// spreads the small costs.
constexpr int kMaxCost = 254;
constexpr double kCostExponent = 0.7;
// Weights of the colour differences (blue, green, red) and their divisor.
constexpr int kWeightB = 11, kWeightG = 59, kWeightR = 30;
// The weights add up to 100, so an equal difference d in all three channels costs d / 128 before
// compression; d = 1280 gives 10, and anything under 128 gives 0.
constexpr int kCostDivisor = 12800;
// Depth of piece splitting around holes.
constexpr int kSplitDepth = 2;

// Reads 0 outside the image, so callers may probe neighbours without a range check of their own.
// Each call opens its row anew, which suits scattered pixels rather than whole rows.
uint8_t byteAt(StreamImage* img, int x, int y)
{
    if (x < 0 || y < 0 || x >= img->width || y >= img->height)
        return 0;
    StreamRow row(img, y, true);
    return row.bytes()[x];
}

// Writes outside the image are dropped silently, the counterpart of byteAt reading 0 there.
void setByte(StreamImage* img, int x, int y, uint8_t v)
{
    if (x < 0 || y < 0 || x >= img->width || y >= img->height)
        return;
    StreamRow row(img, y, false);
    row.bytes()[x] = v;
}

// Colour of one coarse image at (fx, fy) mixed from its four taps that hold
// data; a row without counting taps drops out, no rows at all give 0.
struct CoarseSampler {
    StreamImage* img;
    bool wrap;
    const int16_t* rows[2];

    // Fetches one tap and reports whether it counts; out is left untouched when it doesn't. A null
    // row, a column still out of range after wrapping, and a pixel without data all drop out the
    // same way.
    bool tap(int r, int c, float out[3]) const
    {
        const int16_t* row = rows[r];
        if (!row)
            return false;
        c = fmb::wrapColumn(c, img->width, wrap);
        if (c < 0 || c >= img->width)
            return false;
        const int16_t* p = row + 4 * c;
        // The alpha word is inverted, so large values mean no data. It is stored signed and must
        // be compared as unsigned, or values from 0x8000 up would turn negative and pass as data.
        if (uint16_t(p[3]) >= kNoDataAlpha)
            return false;
        for (int k = 0; k < 3; ++k)
            out[k] = float(p[k]);
        return true;
    }

    // Mixes along the two rows first, then between them, and lets a missing tap hand its full
    // weight to its partner instead of pulling the colour towards 0. With taps 100 and 200 and tx
    // = 0.25 a row gives 125; if the right tap has no data it gives 100.
    void sample(int c0, float tx, float ty, float out[3]) const
    {
        float rowValue[2][3];
        bool rowHas[2];
        for (int r = 0; r < 2; ++r) {
            float a[3] = {}, b[3] = {};
            const bool ha = tap(r, c0, a), hb = tap(r, c0 + 1, b);
            rowHas[r] = ha || hb;
            for (int k = 0; k < 3; ++k)
                rowValue[r][k] = ha && hb ? a[k] + (b[k] - a[k]) * tx : ha ? a[k] : b[k];
        }
        for (int k = 0; k < 3; ++k) {
            if (rowHas[0] && rowHas[1])
                out[k] = rowValue[0][k] + (rowValue[1][k] - rowValue[0][k]) * ty;
            else if (rowHas[0] || rowHas[1])
                out[k] = rowHas[0] ? rowValue[0][k] : rowValue[1][k];
            else
                out[k] = 0.f;
        }
    }
};

} // namespace

MaskOptimize::MaskOptimize(bool wrap, StreamImage* mask_, SeamProgress progress_, StreamImage* flags_)
    : wrap360(wrap), mask(mask_), progress(progress_), flags(flags_)
{
}

void MaskOptimize::run(_trect& rect, StreamImage* resultSeam, StreamImage* imageSeam, StreamImage* resultCoarse,
                       StreamImage* imageCoarse, int singleRowOverlap, StreamImage* resultDepth,
                       StreamImage* imageDepth)
{
    const int w = mask->width, h = mask->height;
    {
        // The extra pixel of zeros on all sides gives a kept area that touches the mask's edge a
        // background to end against. Bordered coordinates are therefore mask coordinates plus 1.
        std::unique_ptr<StreamImage> bordered(StreamImage::create(w + 2, h + 2, pxGrey8));
        for (int y = 0; y < h + 2; ++y) {
            StreamRow out(bordered.get(), y, false);
            std::memset(out.bytes(), 0, size_t(w + 2));
            if (y >= 1 && y <= h) {
                StreamRow in(mask, y - 1, true);
                std::memcpy(out.bytes() + 1, in.bytes(), size_t(w));
            }
        }
        traceContours(bordered.get(), rect);
        swapFailed = swapFailed || bordered->ioError;
    }
    findMoveablePaths();

    std::unique_ptr<StreamImage> cost = buildCostImage(resultSeam, imageSeam, resultCoarse, imageCoarse);
    // The flags' error state has to be read before the reset. The cost image was their last
    // reader, as the segments already carry their own movable marks.
    swapFailed = swapFailed || (flags && flags->ioError);
    flags.reset();

    // Re-route the pieces, one path finder per run of pieces of one contour.
    std::unique_ptr<StreamImage> visited(StreamImage::create(cost->width, cost->height, pxGrey8));
    std::vector<MoveablePath> result;
    for (size_t first = 0; first < paths.size();) {
        size_t last = first;
        // findMoveablePaths appends pieces contour by contour, so the pieces of one contour are
        // neighbours in paths and a run of equal pointers is the complete group.
        while (last < paths.size() && paths[last].contour == paths[first].contour)
            ++last;
        std::vector<MoveablePath> group(paths.begin() + long(first), paths.begin() + long(last));
        PathFinder finder(&group, cost.get(), visited.get(), resultDepth, imageDepth, progress,
                          singleRowOverlap != 0);
        for (size_t i = 0; i < group.size(); ++i) {
            tick();
            // The finder holds a pointer to group, so the piece is worked on as a copy that stays
            // valid whatever happens to the vector's storage. The loop also reads group.size()
            // afresh each time round.
            MoveablePath copy = group[i];
            finder.optimizeMoveablePath(&copy, rect);
            // A found course goes through checkAndInsertPath, whose return value moves i on past
            // further entries. With a single-row overlap, or with no course found, the copy is
            // stored directly; empty points later tell spliceContours to keep the old segments.
            if (singleRowOverlap == 0 && !copy.points.empty())
                i += size_t(finder.checkAndInsertPath(&copy, rect, int(i), kSplitDepth));
            else
                group[i] = copy;
        }
        result.insert(result.end(), group.begin(), group.end());
        first = last;
    }
    swapFailed = swapFailed || visited->ioError || cost->ioError;
    visited.reset();
    paths = std::move(result);
    cost.reset();

    spliceContours();
    redrawMask();
}

// Scans the rows of rect for a kept pixel that follows a zero and walks a contour from there until
// it is back at its start. Besides outer borders this also finds holes, because the kept pixel to
// the right of a hole follows a zero too, unless an earlier contour has marked it. The pixels it
// walks are changed to kTraced in bordered.
void MaskOptimize::traceContours(StreamImage* bordered, const _trect& rect)
{
    contours.clear();
    const int fw = flags->width, fh = flags->height;
    // A contour never has more steps than four per pixel of the frame.
    const int64_t maxSteps = 4 * int64_t(bordered->width) * int64_t(bordered->height) + 4;
    const auto qualifies = [&](int x, int y) {
        const uint8_t v = byteAt(bordered, x, y);
        return v == kKept || v == kTraced;
    };
    for (int by = rect.top + 1; by <= rect.bottom; ++by) {
        if (by % kTickRows == 0)
            tick();
        uint8_t previous = 0;
        for (int bx = rect.left + 1; bx <= rect.right; ++bx) {
            const uint8_t v = byteAt(bordered, bx, by);
            const bool starts = v == kKept && previous == 0;
            previous = v;
            if (!starts)
                continue;
            Contour contour;
            const tpoint start{bx, by};
            tpoint cur = start;
            int dir = -1;
            for (int64_t n = 0; n < maxSteps; ++n) {
                // The search starts two indices before the last direction and ends with the
                // opposite index: after dir = 2 it tries 0, 2, 4, 6. Hugging one side like this
                // keeps the walk on the border instead of cutting through the area. A fresh start
                // tries 6, 0, 2, 4, and only even indices ever occur.
                const int first = dir < 0 ? 6 : (dir + 6) % 8;
                int found = -1;
                for (int t = 0; t < 4; ++t) {
                    const int d = dir < 0 ? (6 + 2 * t) % 8 : (first + 2 * t) % 8;
                    if (qualifies(cur.x + kDirX[d], cur.y + kDirY[d])) {
                        found = d;
                        break;
                    }
                }
                // A pixel with no kept neighbour becomes a single segment whose two ends coincide.
                if (found < 0) {
                    contour.push_back({false, cur, false, cur});
                    break;
                }
                const tpoint next{cur.x + kDirX[found], cur.y + kDirY[found]};
                contour.push_back({false, cur, false, next});
                dir = found;
                cur = next;
                if (cur == start)
                    break;
            }
            // Marking must come before the shift, since bordered is addressed in its own
            // coordinates. After subtracting 1 the points are in mask coordinates, which the flags
            // lookup below expects.
            for (_Segment& s : contour) {
                setByte(bordered, s.p1.x, s.p1.y, kTraced);
                s.p1 = {s.p1.x - 1, s.p1.y - 1};
                s.p2 = {s.p2.x - 1, s.p2.y - 1};
            }
            const auto movable = [&](tpoint p) {
                // Pixels on the frame's outermost rows and columns stay fixed even if they are
                // overlap, so a piece is anchored there.
                return p.x > 0 && p.x < fw - 1 && p.y > 0 && p.y < fh - 1 && byteAt(flags.get(), p.x, p.y) > kOverlapFloor;
            };
            for (_Segment& s : contour) {
                s.movable1 = movable(s.p1);
                s.movable2 = movable(s.p2);
            }
            contours.push_back(std::move(contour));
            previous = byteAt(bordered, bx, by);
        }
    }
}

// A piece runs from the segment that enters a movable stretch to the one that leaves it, both
// included. If the contour starts inside a stretch, its first exit has no entry yet and is paired
// with the last entry at the end: leaving at segment 2 and entering at 7 gives start 7, end 2. An
// ordinary piece cannot have start equal to end, because one segment cannot both enter and leave.
void MaskOptimize::findMoveablePaths()
{
    paths.clear();
    for (Contour& contour : contours) {
        const size_t before = paths.size();
        int open = -1, firstClose = -1;
        for (int j = 0; j < int(contour.size()); ++j) {
            const _Segment& s = contour[size_t(j)];
            if (!s.movable1 && s.movable2) {
                open = j;
            } else if (s.movable1 && !s.movable2) {
                if (open >= 0) {
                    paths.push_back({&contour, open, j, {}});
                    open = -1;
                } else if (firstClose < 0) {
                    firstClose = j;
                }
            }
        }
        if (open >= 0 && firstClose >= 0)
            paths.push_back({&contour, open, firstClose, {}});
        // No crossing at all and a movable first point mean that the entire contour is movable,
        // which is written as start 0, end 0. A contour that is fixed throughout adds nothing.
        if (paths.size() == before && !contour.empty() && contour[0].movable1)
            paths.push_back({&contour, 0, 0, {}});
    }
}

// Gives each overlap pixel a cost from 0 to 254 and marks the others kForbidden. The seam images
// are read with the flags' coordinates, so they must be at least that large, and the row limit of
// resultCoarse is applied to both coarse images.
std::unique_ptr<StreamImage> MaskOptimize::buildCostImage(StreamImage* resultSeam, StreamImage* imageSeam,
                                                          StreamImage* resultCoarse, StreamImage* imageCoarse)
{
    const int fw = flags->width, fh = flags->height;
    std::unique_ptr<StreamImage> cost(StreamImage::create(fw, fh, pxGrey8));
    const double sx = double(resultCoarse->width) / fw;
    const double sy = double(resultCoarse->height) / fh;
    for (int y = 0; y < fh; ++y) {
        if (y % kTickRows == 0)
            tick();
        // Position in the coarse image: at a quarter of the size, y = 10 gives fy = 2.5, so rows 2
        // and 3 are mixed half and half. Past the last coarse row the second pointer stays null
        // and the sampler uses the first row alone.
        const double fy = sy * y;
        const int r0 = int(fy);
        const float ty = float(fy - r0);
        StreamRow coarse[2][2];
        CoarseSampler samplers[2] = {{resultCoarse, wrap360, {nullptr, nullptr}},
                                     {imageCoarse, wrap360, {nullptr, nullptr}}};
        for (int r = 0; r < 2; ++r)
            if (r0 + r >= 0 && r0 + r < resultCoarse->height) {
                coarse[0][r] = StreamRow(resultCoarse, r0 + r, true);
                coarse[1][r] = StreamRow(imageCoarse, r0 + r, true);
                samplers[0].rows[r] = coarse[0][r].as<int16_t>();
                samplers[1].rows[r] = coarse[1][r].as<int16_t>();
            }
        StreamRow flagRow(flags.get(), y, true);
        StreamRow fineA(resultSeam, y, true);
        StreamRow fineB(imageSeam, y, true);
        StreamRow out(cost.get(), y, false);
        for (int x = 0; x < fw; ++x) {
            if (flagRow.bytes()[x] <= kOverlapFloor) {
                out.bytes()[x] = kForbidden;
                continue;
            }
            const double fx = sx * x;
            const int c0 = int(fx);
            const float tx = float(fx - c0);
            float ca[3], cb[3];
            samplers[0].sample(c0, tx, ty, ca);
            samplers[1].sample(c0, tx, ty, cb);
            const int16_t* pa = fineA.as<int16_t>() + 4 * x;
            const int16_t* pb = fineB.as<int16_t>() + 4 * x;
            int d[3];
            for (int k = 0; k < 3; ++k) {
                // The band of each image: fine minus its coarse level, in
                // 16-bit arithmetic; the seam avoids where the bands differ.
                const int16_t ba = int16_t(pa[k] - int(ca[k]));
                const int16_t bb = int16_t(pb[k] - int(cb[k]));
                d[k] = std::abs(int(ba) - int(bb));
            }
            const int c = std::min((kWeightB * d[0] + kWeightG * d[1] + kWeightR * d[2]) / kCostDivisor, kMaxCost);
            // Small costs are lifted while both ends stay put: 0 stays 0, 1 becomes 5, 10 becomes
            // 26 and 254 stays 254.
            out.bytes()[x] = uint8_t(int(std::pow(double(c) / kMaxCost, kCostExponent) * kMaxCost));
        }
    }
    return cost;
}

// For points P0, P1, P2 between the fixed points A and B the result is A-P0, P0-P1, P1-P2, P2-B. A
// piece without points gives an empty contour.
void MaskOptimize::moveablePath2Contour(const MoveablePath& path, Contour& out)
{
    out.clear();
    if (path.points.empty())
        return;
    const Contour& old = *path.contour;
    const _Segment& first = old[size_t(path.startSegment)];
    for (size_t i = 0; i < path.points.size(); ++i) {
        _Segment s;
        if (i == 0) {
            s.movable1 = first.movable1;
            s.p1 = first.p1;
        } else {
            s.movable1 = out.back().movable2;
            s.p1 = out.back().p2;
        }
        s.movable2 = true;
        s.p2 = path.points[i];
        out.push_back(s);
    }
    if (path.wholeContour()) {
        // A whole contour has no fixed point to come from, so the link from the old start to the
        // first new point is removed.
        out.erase(out.begin());
    } else {
        const _Segment& last = old[size_t(path.endSegment)];
        out.push_back({true, out.back().p2, last.movable2, last.p2});
    }
}

// Copies the old segments and puts the new course in place of segments startSegment to endSegment.
// This works only if the queue hands out pieces by rising start, with one that crosses the
// contour's start in front, since a piece starting before j is dropped.
void MaskOptimize::spliceContours()
{
    for (Contour& contour : contours) {
        std::priority_queue<MoveablePath*, std::vector<MoveablePath*>, MoveablePathCompare> queue;
        for (MoveablePath& p : paths)
            if (p.contour == &contour && !p.points.empty())
                queue.push(&p);
        if (queue.empty())
            continue;
        MoveablePath* piece = queue.top();
        queue.pop();
        Contour converted;
        moveablePath2Contour(*piece, converted);
        if (piece->wholeContour()) {
            contour = std::move(converted);
            continue;
        }
        const int n = int(contour.size());
        Contour spliced;
        int limit = n;
        for (int j = 0; j < limit;) {
            const bool across = piece && piece->endSegment < piece->startSegment;
            if (piece && !across && piece->startSegment < j) {
                // Overlaps a piece already spliced: keep the old course there.
                piece = nullptr;
            }
            if (piece && (across || j == piece->startSegment)) {
                spliced.insert(spliced.end(), converted.begin(), converted.end());
                // A piece across the start also replaces the contour's tail. With 10 segments,
                // start 7 and end 2, the new course comes first, copying resumes at 3, and the
                // limit of 7 stops it after segment 6.
                if (across)
                    limit = std::min(limit, piece->startSegment);
                j = piece->endSegment + 1;
                piece = nullptr;
                if (!queue.empty()) {
                    piece = queue.top();
                    queue.pop();
                    moveablePath2Contour(*piece, converted);
                }
                continue;
            }
            spliced.push_back(contour[size_t(j)]);
            ++j;
            if (!piece && !queue.empty()) {
                piece = queue.top();
                queue.pop();
                moveablePath2Contour(*piece, converted);
            }
        }
        contour = std::move(spliced);
    }
}

// Clears the mask and inverts the pixels inside each contour in turn, so nesting works by parity:
// a pixel inside both an outer border and a hole's contour goes 0, 255, 0. The order of the
// contours therefore doesn't matter.
void MaskOptimize::redrawMask()
{
    const int w = mask->width, h = mask->height;
    for (int y = 0; y < h; ++y) {
        StreamRow row(mask, y, false);
        std::memset(row.bytes(), 0, size_t(w));
    }
    std::vector<tpoint> polygon;
    for (const Contour& contour : contours) {
        tick();
        if (contour.size() == 1) {
            for (const tpoint& p : {contour[0].p1, contour[0].p2})
                setByte(mask, p.x, p.y, uint8_t(~byteAt(mask, p.x, p.y)));
            continue;
        }
        // The start points are enough for the polygon, because a segment's end is the next one's
        // start and the last leads back to the first.
        polygon.clear();
        for (const _Segment& s : contour)
            polygon.push_back(s.p1);
        scanPolygon(polygon, w, h, [&](int y, const uint8_t* covered, int) {
            StreamRow row(mask, y, false);
            for (int x = 0; x < w; ++x)
                if (covered[x])
                    row.bytes()[x] = uint8_t(~row.bytes()[x]);
            return true;
        });
    }
}

} // namespace kvl::ZTRenderer
