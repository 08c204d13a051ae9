/*
 * Searches an image of energy bytes for cheap courses of eight-neighbour steps and stores them as
 * moveable paths in a group. optimizeMoveablePath sends a path to the cycle search when it has to
 * close on itself, otherwise to the two-sided search between its end segments. checkAndInsertPath
 * then tests the course for enclosed holes and, where it finds one, splits the path into four
 * pieces that are searched again. The searches share the visited map, and the two-sided one also
 * the cost maps; a search resets the area it uses first, so one finder can run only one search at
 * a time.
 */
#include "blend/PathFinder.h"

#include "blend/ScanlinePolygon.h"
#include "blend/StreamRow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace kvl::ZTRenderer {

namespace {

// In the cost maps this value means that the side has not reached the pixel.
constexpr float kMaxFloat = std::numeric_limits<float>::max();
// Every step costs at least this much, on top of the pixel's energy.
constexpr double kStepCost = 0.4;
// Nibble of a pixel no side has touched; bit 3 set = not closed.
constexpr uint8_t kUntouched = 0x0F;
constexpr uint8_t kOpenBit = 0x08;
// Pieces shorter than this are not split when their course encloses holes.
constexpr int kMinSplitLength = 25;
// Starting bound of the cheapest-energy searches (above any energy byte).
constexpr int kEnergyBound = 256;

// Both orders cover all eight directions. A later step of equal cost does not replace an earlier
// one, so changing an order can change which of several equally cheap courses comes out.
const int kForwardOrder[8] = {1, 2, 3, 4, 5, 6, 7, 0};
const int kBackwardOrder[8] = {3, 2, 1, 0, 7, 6, 5, 4};

// The visited map and the cost maps are shared by both sides: bytes and
// floats are read and written atomically so that neither side ever sees a
// torn or stale-forever value.
inline uint8_t loadByte(const uint8_t* p) { return __atomic_load_n(p, __ATOMIC_SEQ_CST); }
inline void storeByte(uint8_t* p, uint8_t v) { __atomic_store_n(p, v, __ATOMIC_SEQ_CST); }
// The two sides keep their nibbles in one byte, the forward side the low one. A failed exchange
// reloads old and the value is built again, so the other side's nibble is not lost. For example,
// 0xFF with low set and v = 0x0A becomes 0xFA.
inline void setNibble(uint8_t* p, bool low, uint8_t v)
{
    uint8_t old = loadByte(p);
    uint8_t want;
    do {
        want = low ? uint8_t((old & 0xF0) | (v & 0x0F)) : uint8_t((old & 0x0F) | (v << 4));
    } while (!__atomic_compare_exchange_n(p, &old, want, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST));
}
inline uint8_t nibble(uint8_t byte, bool low) { return low ? uint8_t(byte & 0x0F) : uint8_t(byte >> 4); }
inline float loadFloat(const float* p)
{
    float v;
    __atomic_load(p, &v, __ATOMIC_SEQ_CST);
    return v;
}
inline void storeFloat(float* p, float v) { __atomic_store(p, &v, __ATOMIC_SEQ_CST); }

// Lower bound of the cost between two pixels: every 8-neighbour step covers
// at most one unit of the larger coordinate difference and costs at least
// the step cost. Unlike the straight-line distance this never overestimates
// along diagonals, so the searches return cheapest courses.
inline float heuristic(tpoint a, tpoint b)
{
    // From (0, 0) to (3, 5) the larger difference is 5, which gives a bound of 5 * 0.4 = 2.0.
    const int d = std::max(std::abs(a.x - b.x), std::abs(a.y - b.y));
    return float(kStepCost * double(d));
}

inline bool inside(const _trect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// One direction of the two-sided search. ownMinF publishes the smallest f left on this side's
// heap, which the other side reads as otherMinF for its pruning; the cost maps are crossed in the
// same way, so that either side can see where the other has been.
struct SearchSide {
    PNBAstar* state = nullptr;
    std::vector<AStarPath> open;
    std::atomic<float>* ownMinF = nullptr;
    std::atomic<float>* otherMinF = nullptr;
    StreamImage* ownCost = nullptr;
    StreamImage* otherCost = nullptr;
    tpoint source;
    tpoint target;
    bool forward = true;
};

// The standard heap functions keep the largest entry in front, so the comparison is reversed to
// bring out the smallest f.
struct HeapOrder {
    bool operator()(const AStarPath& a, const AStarPath& b) const { return a.f > b.f; }
};

// Rows y - 1, y, y + 1 of one image, pinned for one expansion.
struct RowWindow {
    // A row outside the image stays an empty StreamRow, so at may only be called for a neighbour
    // that has passed a bounds test.
    StreamRow rows[3];
    RowWindow(StreamImage* image, int y, bool readOnly)
    {
        for (int i = 0; i < 3; ++i)
            if (y - 1 + i >= 0 && y - 1 + i < image->height)
                rows[i] = StreamRow(image, y - 1 + i, readOnly);
    }
    template <class T>
    T* at(int dy, int x) const { return rows[dy + 1].as<T>() + x; }
};

// One expansion of one side: pops its best entry and, unless that entry's
// pixel is closed or pruned, reaches its neighbours. Sets `finished` when
// the side reaches its target or has nothing left to expand.
void expandOnce(SearchSide& s)
{
    PNBAstar& st = *s.state;
    const bool low = s.forward;
    const int* order = s.forward ? kForwardOrder : kBackwardOrder;
    {
        // The heap must hold an entry here. Each side starts with one, and a side that runs empty
        // sets finished, which ends the search before its next turn.
        std::pop_heap(s.open.begin(), s.open.end(), HeapOrder());
        const AStarPath cur = s.open.back();
        s.open.pop_back();
        {
            RowWindow vis(st.visited_nodes, cur.pos.y, false);
            uint8_t* here = vis.at<uint8_t>(0, cur.pos.x);
            // A pixel is open only while both nibbles have bit 3 set, so one closed by either side
            // is closed for both. 0xF2 & 0x88 gives 0x80: the forward side has closed it. This
            // also drops older heap entries of a pixel that was pushed more than once.
            if ((loadByte(here) & 0x88) == 0x88) {
                if (cur.pos == s.target) {
                    setNibble(here, low, uint8_t(cur.dir));
                    {
                        std::lock_guard<std::mutex> lock(st.meetLock);
                        // A meeting found earlier keeps its pixel. Otherwise the target itself
                        // becomes the meeting pixel, and the other side's half of the course is
                        // empty.
                        if (!st.met) {
                            st.finishNode = cur.pos;
                            st.met = true;
                        }
                    }
                    st.finished.store(true);
                    return;
                }
                RowWindow en(st.energy_img, cur.pos.y, true);
                RowWindow own(s.ownCost, cur.pos.y, false);
                RowWindow other(s.otherCost, cur.pos.y, true);
                // Anything the other side has yet to expand has an f of at least otherMinF, so its
                // cost up to this pixel is at least otherMinF - hOwn. Adding cur.g and taking off
                // cHere, which both sums contain, bounds the whole course: with g 10, otherMinF
                // 12, hOwn 4 and cHere 1.4 the bound is 16.6, and the pixel is expanded only while
                // L is above that.
                const float hOwn = cur.cycleSearch ? 0.f : heuristic(cur.pos, s.source);
                const float cHere = PNBAstar::pixelCost(*en.at<uint8_t>(0, cur.pos.x), cur.pos.x, st.width_4,
                                                        st.singlerowoverlap);
                // Expand only while a course through this pixel can still
                // beat the best one found (both sides' bounds).
                if (cur.f < st.L.load() && cur.g + s.otherMinF->load() - hOwn - cHere < st.L.load()) {
                    for (int i = 0; i < 8; ++i) {
                        const int k = order[i];
                        const int nx = cur.pos.x + kDirX[k];
                        const int ny = cur.pos.y + kDirY[k];
                        if (!inside(st.bounds, nx, ny))
                            continue;
                        const int dy = ny - cur.pos.y;
                        uint8_t* v = vis.at<uint8_t>(dy, nx);
                        if ((loadByte(v) & 0x88) != 0x88)
                            continue;
                        const uint8_t e = *en.at<uint8_t>(dy, nx);
                        // Only pixels that are stepped onto are tested. A source is pushed without
                        // this test, so a course may start on a forbidden pixel.
                        if (e >= kForbidden)
                            continue;
                        const float c = PNBAstar::pixelCost(e, nx, st.width_4, st.singlerowoverlap);
                        const float g = cur.g + c;
                        float* mine = own.at<float>(dy, nx);
                        // Only a strictly cheaper arrival goes on, which keeps the first of equal
                        // ones and stops pixels from being pushed again without gain.
                        if (!(g < loadFloat(mine)))
                            continue;
                        storeFloat(mine, g);
                        const tpoint np{nx, ny};
                        const float h = heuristic(np, s.target);
                        // A pixel that is already on the heap is pushed once more instead of being
                        // updated; the entry left over is skipped once the pixel is closed.
                        s.open.push_back({g, h, g + h, np, cur.steps + 1, k, cur.cycleSearch, false});
                        std::push_heap(s.open.begin(), s.open.end(), HeapOrder());
                        // Stores the direction of the step into the pixel with the open bit, so
                        // direction 2 is written as 0x0A and becomes 2 when the pixel is closed.
                        setNibble(v, low, uint8_t(kOpenBit | k));
                        const float theirs = loadFloat(other.at<float>(dy, nx));
                        if (theirs < kMaxFloat) {
                            // Both sides count the meeting pixel; it is on the course once.
                            const float total = g + theirs - c;
                            // L is tested again under the lock, so that L and finishNode change
                            // together and belong to the same meeting. With g 7.4, theirs 5.4 and
                            // c 1.4 the total is 11.4.
                            if (total < st.L.load()) {
                                std::lock_guard<std::mutex> lock(st.meetLock);
                                if (total < st.L.load()) {
                                    st.L.store(total);
                                    st.finishNode = np;
                                    st.met = true;
                                }
                            }
                        }
                    }
                }
                // Reached for pruned pixels as well: dropping the open bit closes the pixel for
                // both sides, though its neighbours were not tried. A source gets direction 0,
                // which walk does not read because it stops there.
                setNibble(here, low, uint8_t(cur.dir));
            }
        }
        // One empty heap ends the search for both sides. A meeting recorded before that still
        // counts, as met stays set.
        if (s.open.empty()) {
            st.finished.store(true);
            return;
        }
        s.ownMinF->store(s.open.front().f);
    }
}

void runSide(SearchSide& s)
{
    while (!s.state->finished.load())
        expandOnce(s);
}

// Follows one side's parent directions from p until stop; false when the
// chain leaves the pixels that side reached or runs longer than the
// rectangle holds pixels. An open nibble of direction 7 reads like an
// untouched one, so the side's cost map tells whether it reached a pixel.
bool walk(StreamImage* visited, StreamImage* cost, tpoint p, tpoint stop, bool low, const _trect& r,
          std::vector<tpoint>& out)
{
    // A course without repeated pixels cannot have more steps than the rectangle has pixels, so
    // the limit ends a chain that runs in a circle.
    const int64_t limit = int64_t(r.right - r.left) * int64_t(r.bottom - r.top) + 1;
    for (int64_t n = 0; p != stop; ++n) {
        if (n > limit || !inside(r, p.x, p.y))
            return false;
        StreamRow row(visited, p.y, true);
        StreamRow costs(cost, p.y, true);
        if (!(loadFloat(costs.as<float>() + p.x) < kMaxFloat))
            return false;
        // The nibble holds the step from the parent to this pixel; four further round is the
        // opposite direction. An open nibble 0x0E gives 6, then (6 + 4) % 8 = 2.
        const int back = ((nibble(loadByte(row.bytes() + p.x), low) & 7) + 4) % 8;
        p = {p.x + kDirX[back], p.y + kDirY[back]};
        // The pixel the walk starts from is not added, but stop is; a walk that starts at stop
        // adds nothing.
        out.push_back(p);
    }
    return true;
}

} // namespace

float PNBAstar::pixelCost(uint8_t energy, int x, double width4, bool singleRowOverlap)
{
    // With singleRowOverlap the outer quarters of the width cost 2 more per column away from the
    // middle half. At width 400 the quarter is 100, so energy 5 at x = 90 costs 5.4 + 20 = 25.4.
    // The extra is never negative, so heuristic remains a lower bound.
    double c = double(energy) + kStepCost;
    if (singleRowOverlap) {
        if (x < width4)
            c += 2.0 * (width4 - x);
        else if (x > 3.0 * width4)
            c += 2.0 * (x - 3.0 * width4);
    }
    return float(c);
}

void pbnaIterationMT(int index, void* context)
{
    if (index == 1)
        return;
    SearchSide* sides = static_cast<SearchSide*>(context);
    SearchSide& side = sides[index == 0 ? 0 : 1];
    if (side.state->finished.load())
        return;
    runSide(side);
}

// Leaves the course in order from start to end, both included, and returns true. On false the
// course is empty.
bool PNBAstar::bidirectional_A_star_search(StreamImage* energy, StreamImage* visited, StreamImage* forwardCost,
                                           StreamImage* backwardCost, tpoint start, tpoint end,
                                           const _trect& rect, bool singleRowOverlap, std::vector<tpoint>& course)
{
    course.clear();
    energy_img = energy;
    visited_nodes = visited;
    width = visited->width;
    height = visited->height;
    width_4 = double(width) * 0.25;
    singlerowoverlap = singleRowOverlap;
    bounds = {std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, width),
              std::min(rect.bottom, height)};
    astar_start = start;
    astar_end = end;
    L.store(kMaxFloat);
    finished.store(false);
    met = false;
    if (!inside(bounds, start.x, start.y) || !inside(bounds, end.x, end.y))
        return false;

    // Only the clipped rectangle is reset, so the maps may hold values of earlier searches outside
    // it; expansion and walk therefore both test against bounds. 0xFF marks a pixel untouched by
    // both sides.
    for (int y = bounds.top; y < bounds.bottom; ++y) {
        StreamRow v(visited, y, false);
        StreamRow a(forwardCost, y, false);
        StreamRow b(backwardCost, y, false);
        std::memset(v.bytes() + bounds.left, 0xFF, size_t(bounds.right - bounds.left));
        std::fill(a.as<float>() + bounds.left, a.as<float>() + bounds.right, kMaxFloat);
        std::fill(b.as<float>() + bounds.left, b.as<float>() + bounds.right, kMaxFloat);
    }

    std::atomic<float> minF[2];
    minF[0].store(heuristic(start, end));
    minF[1].store(heuristic(start, end));
    SearchSide sides[2];
    const tpoint ends[2] = {start, end};
    StreamImage* maps[2] = {forwardCost, backwardCost};
    for (int i = 0; i < 2; ++i) {
        SearchSide& s = sides[i];
        s.state = this;
        s.forward = i == 0;
        s.ownMinF = &minF[i];
        s.otherMinF = &minF[1 - i];
        s.ownCost = maps[i];
        s.otherCost = maps[1 - i];
        s.source = ends[i];
        s.target = ends[1 - i];
        StreamRow e(energy, s.source.y, true);
        // The source's own cost is part of g, so a course's cost covers all its pixels including
        // both ends.
        const float g = pixelCost(e.bytes()[s.source.x], s.source.x, width_4, singleRowOverlap);
        const float h = heuristic(s.source, s.target);
        s.open.push_back({g, h, g + h, s.source, 1, 0, false, false});
        StreamRow c(s.ownCost, s.source.y, false);
        // With the source entered in its side's cost map, the other side stepping onto it
        // registers as a meeting.
        storeFloat(c.as<float>() + s.source.x, g);
    }
    // Both sides search, in a fixed alternation on this thread: one
    // expansion forward, one backward, until a side reaches its target or
    // runs out. Run at the same time on two workers, where they meet, the
    // best length that prunes each side and the parent directions both
    // write into the shared visited bytes would follow thread timing, and
    // the seam (and the blend) would change from run to run and with the
    // worker count.
    for (int turn = 0; !finished.load(); turn ^= 1)
        expandOnce(sides[turn]);

    if (!met)
        return false;
    std::vector<tpoint> back;
    // The forward chain runs from the meeting pixel back to start, so it is reversed. If it yields
    // B, A for meeting pixel M, the course begins A, B, M, and the backward chain then continues
    // it to end.
    if (!walk(visited, forwardCost, finishNode, start, true, bounds, back))
        return false;
    course.assign(back.rbegin(), back.rend());
    course.push_back(finishNode);
    if (!walk(visited, backwardCost, finishNode, end, false, bounds, course)) {
        // The half from start is already in the course and must not be taken for a whole one.
        course.clear();
        return false;
    }
    return true;
}

PathFinder::PathFinder(std::vector<MoveablePath>* group_, StreamImage* energy_, StreamImage* visited_,
                       StreamImage* forwardCost_, StreamImage* backwardCost_, SeamProgress progress_,
                       bool singleRowOverlap_)
    : group(group_), energy(energy_), visited(visited_), forwardCost(forwardCost_), backwardCost(backwardCost_),
      progress(progress_), singleRowOverlap(singleRowOverlap_)
{
}

uint8_t PathFinder::energyAt(tpoint p) const
{
    // Outside the image everything reads as forbidden, so callers need no bounds test of their
    // own.
    if (p.x < 0 || p.y < 0 || p.x >= energy->width || p.y >= energy->height)
        return kForbidden;
    StreamRow row(energy, p.y, true);
    return row.bytes()[p.x];
}

void PathFinder::resetVisited(const _trect& r) const
{
    for (int y = std::max(r.top, 0); y < std::min(r.bottom, visited->height); ++y) {
        StreamRow v(visited, y, false);
        const int x0 = std::max(r.left, 0), x1 = std::min(r.right, visited->width);
        if (x1 > x0)
            std::memset(v.bytes() + x0, 0xFF, size_t(x1 - x0));
    }
}

// Cheapest-first search without a heuristic that leaves point and has to come back to it. The
// result begins and ends with point, or is empty when no cycle closes. Only the low nibble of the
// visited map is used for directions, and a pixel is marked when it is popped, not when it is
// pushed.
std::vector<tpoint> PathFinder::cycleSearch(tpoint point, int barrierX, int barrierY, const _trect& rect)
{
    std::vector<tpoint> course;
    const _trect b{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, visited->width),
                   std::min(rect.bottom, visited->height)};
    if (!inside(b, point.x, point.y))
        return course;
    resetVisited(b);
    const double width4 = double(visited->width) * 0.25;
    std::vector<AStarPath> open;
    const float g0 = PNBAstar::pixelCost(energyAt(point), point.x, width4, singleRowOverlap);
    open.push_back({g0, 0.f, g0, point, 1, 0, true, false});
    bool closed = false;
    while (!open.empty()) {
        std::pop_heap(open.begin(), open.end(), HeapOrder());
        const AStarPath cur = open.back();
        open.pop_back();
        RowWindow vis(visited, cur.pos.y, false);
        uint8_t* here = vis.at<uint8_t>(0, cur.pos.x);
        if (nibble(*here, true) != kUntouched)
            continue;
        // The point is not marked on its first pop, or no course could return to it. Its starting
        // entry has steps 1, so 2 or more means that a cycle has arrived.
        const bool atPoint = cur.pos == point;
        if (atPoint && cur.steps >= 2) {
            *here = uint8_t(cur.dir);
            closed = true;
            break;
        }
        if (!atPoint)
            *here = uint8_t(cur.dir);
        RowWindow en(energy, cur.pos.y, true);
        const bool barred = cur.pos.x >= barrierX && std::abs(cur.pos.y - barrierY) <= 1;
        for (int k : kForwardOrder) {
            const int nx = cur.pos.x + kDirX[k];
            const int ny = cur.pos.y + kDirY[k];
            if (!inside(b, nx, ny))
                continue;
            // Applies from column barrierX to the right. With barrierY 10, a pixel on row 9 or 10
            // may only step to rows above 10, and one on row 11 only into the point.
            if (barred) {
                // Around the barrier a cycle may only leave upwards and come
                // back from below into the point itself.
                if (cur.pos.y <= barrierY ? ny >= barrierY : !(nx == point.x && ny == point.y))
                    continue;
            }
            if (nibble(*vis.at<uint8_t>(ny - cur.pos.y, nx), true) != kUntouched)
                continue;
            const uint8_t e = *en.at<uint8_t>(ny - cur.pos.y, nx);
            if (e >= kForbidden)
                continue;
            const float g = cur.g + PNBAstar::pixelCost(e, nx, width4, singleRowOverlap);
            open.push_back({g, 0.f, g, {nx, ny}, cur.steps + 1, k, true, false});
            std::push_heap(open.begin(), open.end(), HeapOrder());
        }
    }
    if (!closed)
        return course;
    // The point's own direction was written last; follow parents round.
    std::vector<tpoint> back{point};
    tpoint p = point;
    // The same guard as in walk; here a broken or endless chain returns the course while it is
    // still empty.
    const int64_t limit = int64_t(b.right - b.left) * int64_t(b.bottom - b.top) + 1;
    for (int64_t n = 0;; ++n) {
        if (n > limit)
            return course;
        StreamRow row(visited, p.y, true);
        const uint8_t nib = nibble(row.bytes()[p.x], true);
        if (nib == kUntouched)
            return course;
        const int dir = ((nib & 7) + 4) % 8;
        p = {p.x + kDirX[dir], p.y + kDirY[dir]};
        back.push_back(p);
        if (p == point)
            break;
    }
    course.assign(back.rbegin(), back.rend());
    return course;
}

// Fills path->points with a new course. They stay empty when the contour is empty, the path is too
// short, its segment numbers are out of range or no course is found.
void PathFinder::optimizeMoveablePath(MoveablePath* path, const _trect& rect)
{
    path->points.clear();
    const Contour& contour = *path->contour;
    if (contour.empty())
        return;
    if (path->wholeContour()) {
        // Cycle point: per row, the first covered forbidden pixel marks a
        // barrier and the row's rightmost edge a candidate; the candidate
        // of least energy wins.
        std::vector<tpoint> polygon;
        polygon.reserve(contour.size());
        for (const _Segment& s : contour)
            polygon.push_back(s.p1);
        int best = kEnergyBound;
        // These defaults hold when no row has a covered forbidden pixel; the cycle then runs
        // through the end of the first segment.
        tpoint point = contour[0].p2;
        int barrierX = point.x, barrierY = point.y;
        scanPolygon(polygon, energy->width, energy->height, [&](int y, const uint8_t* covered, int edgeX) {
            StreamRow row(energy, y, true);
            for (int x = 0; x < energy->width; ++x) {
                if (!covered[x] || row.bytes()[x] != kForbidden)
                    continue;
                const int cx = std::clamp(edgeX, 0, energy->width - 1);
                // The bound of 256 lets the first candidate win, even one of energy 255; among
                // equal energies the first row scanned is kept.
                if (row.bytes()[cx] < best) {
                    best = row.bytes()[cx];
                    point = {cx, y};
                    barrierX = x;
                    barrierY = y;
                }
                break;
            }
            return true;
        });
        path->points = cycleSearch(point, barrierX, barrierY, rect);
        return;
    }
    if (std::abs(path->startSegment - path->endSegment) <= 2)
        return;
    const int n = int(contour.size());
    if (path->startSegment < 0 || path->startSegment >= n || path->endSegment < 0 || path->endSegment >= n)
        return;
    // The course joins the end of the start segment to the beginning of the end segment, so these
    // two segments are not part of it.
    searchStart = contour[size_t(path->startSegment)].p2;
    searchEnd = contour[size_t(path->endSegment)].p1;
    // With equal ends the two-sided search would finish at once with a single pixel, so a cycle
    // through the point is searched instead.
    if (searchStart == searchEnd) {
        path->points = cycleSearch(searchStart, searchStart.x, searchStart.y, rect);
        return;
    }
    PNBAstar search;
    // The result needs no test: a failed search leaves points empty.
    search.bidirectional_A_star_search(energy, visited, forwardCost, backwardCost, searchStart, searchEnd, rect,
                                       singleRowOverlap, path->points);
}

// True when the area between the old contour piece and the new course contains a hole. The polygon
// follows the contour piece forwards and the course backwards, so it encloses just what the seam
// would sweep over. A path without a course has no holes.
bool PathFinder::checkOptimizedPathForHoles(const MoveablePath* path)
{
    const Contour& contour = *path->contour;
    const int n = int(contour.size());
    if (n == 0 || path->points.empty())
        return false;
    int first = path->startSegment;
    int count;
    // A closed path may start anywhere on its contour, so the outline is begun at the segment that
    // ends where the course starts, or at segment 0 if there is none.
    if (path->startSegment == path->endSegment) {
        first = 0;
        for (int j = 0; j < n; ++j)
            if (contour[size_t(j)].p2 == path->points.front()) {
                first = j;
                break;
            }
        count = n;
    } else {
        // Counts both end segments and runs past the end of the contour: from 8 to 3 of 12
        // segments gives (3 - 8 + 12) % 12 + 1 = 8.
        count = (path->endSegment - path->startSegment + n) % n + 1;
    }
    std::vector<tpoint> polygon;
    for (int j = 0; j < count; ++j)
        polygon.push_back(contour[size_t((first + j) % n)].p1);
    polygon.push_back(contour[size_t((first + count - 1) % n)].p2);
    for (auto it = path->points.rbegin(); it != path->points.rend(); ++it)
        polygon.push_back(*it);

    // Two points enclose no area to scan, so the points themselves are tested.
    if (polygon.size() <= 2) {
        for (const tpoint& p : polygon)
            if (energyAt(p) == kForbidden)
                return true;
        return false;
    }
    const int w = energy->width, h = energy->height;
    return !scanPolygon(polygon, w, h, [&](int y, const uint8_t* covered, int) {
        RowWindow en(energy, y, true);
        for (int x = 0; x < w; ++x) {
            if (!covered[x] || *en.at<uint8_t>(0, x) != kForbidden)
                continue;
            // A forbidden pixel counts only when all its neighbours inside the image are forbidden
            // too. Away from the border a strip two pixels wide is no hole, while a block of 3 by
            // 3 is one through its centre.
            bool hole = true;
            for (int k = 0; k < 8 && hole; ++k) {
                const int nx = x + kDirX[k], ny = y + kDirY[k];
                if (nx >= 0 && nx < w && ny >= 0 && ny < h && *en.at<uint8_t>(kDirY[k], nx) != kForbidden)
                    hole = false;
            }
            if (hole)
                return false;
        }
        return true;
    });
}

// Stores path in the existing slot index, or splits it into four and inserts the other pieces
// after it. Returns how many entries the group grew by, so that the caller can step over them.
// path must not point into the group, whose entries are overwritten and moved while path is still
// read. depth limits the splitting; at 0 the course is stored without the hole test.
int PathFinder::checkAndInsertPath(MoveablePath* path, const _trect& rect, int index, int depth)
{
    std::vector<MoveablePath>& g = *group;
    if (depth == 0 || !checkOptimizedPathForHoles(path)) {
        g[size_t(index)] = *path;
        return 0;
    }
    Contour& contour = *path->contour;
    const int size = int(contour.size());
    int n = path->endSegment - path->startSegment;
    // A path that runs past the end of the contour, or round all of it, gets the full size added:
    // from 90 to 20 of 100 segments gives 30.
    if (path->endSegment <= path->startSegment)
        n += size;
    if (n < kMinSplitLength || size == 0) {
        // Too short to split, so the course is dropped and the path is stored without one.
        path->points.clear();
        g[size_t(index)] = *path;
        return 0;
    }
    // Three split segments, each of least energy in its tenth-range.
    const int s0 = path->startSegment;
    // The ranges do not overlap, which keeps the three splits in contour order. For n = 50 they
    // are 5 to 15, 20 to 30 and 35 to 45.
    const int ranges[3][2] = {{n / 10, 30 * n / 100}, {40 * n / 100, 60 * n / 100}, {70 * n / 100, 90 * n / 100}};
    int split[3];
    for (int r = 0; r < 3; ++r) {
        int best = kEnergyBound;
        split[r] = (s0 + ranges[r][0]) % size;
        for (int j = ranges[r][0]; j <= ranges[r][1]; ++j) {
            const int seg = (s0 + j) % size;
            const int e = energyAt(contour[size_t(seg)].p2);
            if (e < best) {
                best = e;
                split[r] = seg;
            }
        }
        // Clears the flags on both sides of the joint between the split segment and the next. The
        // contour itself is changed, so the change shows in every path that refers to it.
        contour[size_t(split[r])].movable2 = false;
        contour[size_t((split[r] + 1) % size)].movable1 = false;
    }
    // A piece starts right after the split that ends the one before. Splits 10, 25 and 40 of a
    // path from 0 to 50 give 0 to 10, 11 to 25, 26 to 40 and 41 to 50.
    const int starts[4] = {path->startSegment, (split[0] + 1) % size, (split[1] + 1) % size, (split[2] + 1) % size};
    const int ends[4] = {split[0], split[1], split[2], path->endSegment};
    int at = index;
    int inserted = 3;
    for (int p = 0; p < 4; ++p) {
        MoveablePath part;
        part.contour = path->contour;
        part.startSegment = starts[p];
        part.endSegment = ends[p];
        optimizeMoveablePath(&part, rect);
        if (p == 0)
            g[size_t(at)] = part;
        else
            g.insert(g.begin() + at, part);
        // The piece is already in slot at; the recursive call overwrites that slot and may add
        // more behind it. If the second piece splits once, extra is 3, at goes from index + 1 to
        // index + 4 and then on to index + 5, and inserted becomes 6.
        if (!part.points.empty() && checkOptimizedPathForHoles(&part)) {
            const int extra = checkAndInsertPath(&part, rect, at, depth - 1);
            inserted += extra;
            at += extra;
        }
        ++at;
    }
    return inserted;
}

} // namespace kvl::ZTRenderer
