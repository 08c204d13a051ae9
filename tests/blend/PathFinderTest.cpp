// The seam path search on small cost grids: the bidirectional search
// returns a cheapest course (checked against a plain Dijkstra), with one
// worker and with the pool, both sides searching, meets in between, respects forbidden pixels and
// the rectangle; the cycle search closes around a forbidden island; short
// pieces keep their course.
#include "blend/PathFinder.h"
#include "blend/ScanlinePolygon.h"
#include "blend/StreamRow.h"
#include "tests/blend/StreamFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <queue>
#include <random>

using namespace kvl;
using namespace kvl::ZTRenderer;
using blendtest::StreamTest;

namespace {

// Checks the seam search on grids of pixel energies whose best result can be worked out
// independently. A Grid is copied into an energy image by maps(), which also makes the three
// working images the searches write to; dijkstra() then gives the lowest possible cost for the
// same ends and rectangle, and courseCost() walks the returned course and adds up its real cost
// with the same pixelCost. The later tests go one layer up: a PathFinder takes pieces of a
// contour, finds new courses for them and, where a course would enclose a hole, splits the piece
// in its group.
const auto* const poolEnvironment = ::testing::AddGlobalTestEnvironment(new blendtest::PoolEnvironment);

// Stored row by row. at() does no bounds check, so callers test the rectangle first.
struct Grid {
    int w, h;
    std::vector<uint8_t> e;
    uint8_t at(int x, int y) const { return e[size_t(y * w + x)]; }
};

// maxEnergy is exclusive, so 1 makes every routable pixel free. The standard fixes the output of
// mt19937, so a seed gives the same grid on every platform; a forbidden pixel uses one random
// number and any other two, so changing the percentage changes the whole grid.
Grid randomGrid(int w, int h, unsigned seed, int forbiddenPercent, int maxEnergy = 60)
{
    std::mt19937 rng(seed);
    Grid g{w, h, std::vector<uint8_t>(size_t(w * h))};
    for (auto& v : g.e) v = int(rng() % 100) < forbiddenPercent ? kForbidden : uint8_t(rng() % unsigned(maxEnergy));
    return g;
}

// Cheapest course cost by Dijkstra over 8-neighbours, the source's own cost
// included; infinity when unreachable.
double dijkstra(const Grid& g, tpoint s, tpoint t, const _trect& r, bool singleRow)
{
    // A quarter of the width, the border zone in which pixelCost adds its penalty when singleRow
    // is set.
    const double w4 = g.w * 0.25;
    std::vector<double> d(size_t(g.w * g.h), INFINITY);
    using Item = std::pair<double, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> q;
    // A pixel is paid for on entry, and the source is charged here, so the total is the sum over
    // all pixels of the course. courseCost adds up the same way; otherwise the two would differ by
    // one pixel.
    d[size_t(s.y * g.w + s.x)] = PNBAstar::pixelCost(g.at(s.x, s.y), s.x, w4, singleRow);
    q.push({d[size_t(s.y * g.w + s.x)], s.y * g.w + s.x});
    while (!q.empty()) {
        auto [dist, i] = q.top();
        q.pop();
        // Cheaper routes push a new entry instead of changing the old one, so outdated entries
        // stay in the queue and are dropped here.
        if (dist > d[size_t(i)]) continue;
        const int x = i % g.w, y = i / g.w;
        for (int k = 0; k < 8; ++k) {
            const int nx = x + kDirX[k], ny = y + kDirY[k];
            // The rectangle is tested first because it keeps nx and ny inside the grid before at()
            // reads them. Right and bottom are exclusive.
            if (nx < r.left || nx >= r.right || ny < r.top || ny >= r.bottom || g.at(nx, ny) == kForbidden) continue;
            const double nd = dist + PNBAstar::pixelCost(g.at(nx, ny), nx, w4, singleRow);
            if (nd < d[size_t(ny * g.w + nx)]) {
                d[size_t(ny * g.w + nx)] = nd;
                q.push({nd, ny * g.w + nx});
            }
        }
    }
    return d[size_t(t.y * g.w + t.x)];
}

class PathTest : public StreamTest {
protected:
    struct Maps {
        StreamImage *energy, *visited, *forward, *backward;
    };
    Maps maps(const Grid& g)
    {
        Maps m;
        m.energy = build<uint8_t>(g.w, g.h, pxGrey8, [&](int x, int y) { return g.at(x, y); });
        m.visited = make(g.w, g.h, pxGrey8);
        m.forward = make(g.w, g.h, pxBGRA8);
        m.backward = make(g.w, g.h, pxBGRA8);
        return m;
    }

    // Pixels each side closed (its nibble's bit 3 clear) inside r.
    struct ClosedCounts {
        // A closed pixel has its bit cleared: bit 3 of the low nibble for the forward side, bit 7
        // for the backward side. A byte of 0xF7 is closed by the forward side alone, 0x77 by both.
        int forward = 0, backward = 0;
    };
    static ClosedCounts closedPixels(StreamImage* visited, const _trect& r)
    {
        ClosedCounts n;
        for (int y = r.top; y < r.bottom; ++y) {
            StreamRow row(visited, y, true);
            for (int x = r.left; x < r.right; ++x) {
                const uint8_t b = row.bytes()[x];
                n.forward += (b & 0x08) == 0;
                n.backward += (b & 0x80) == 0;
            }
        }
        return n;
    }

    // Checks that course is an 8-connected walk from s to t over routable
    // pixels of r and returns its cost.
    static double courseCost(const Grid& g, const std::vector<tpoint>& course, tpoint s, tpoint t,
                             const _trect& r, bool singleRow)
    {
        // A function that returns a value cannot use ASSERT, so an empty course is reported and
        // then left by hand, before front() and back() would read from an empty vector. The
        // infinite cost makes the caller's comparison fail too.
        EXPECT_FALSE(course.empty());
        if (course.empty()) return INFINITY;
        EXPECT_EQ(course.front(), s);
        EXPECT_EQ(course.back(), t);
        double sum = 0;
        for (size_t i = 0; i < course.size(); ++i) {
            const tpoint p = course[i];
            EXPECT_TRUE(p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) << p.x << "," << p.y;
            EXPECT_NE(g.at(p.x, p.y), kForbidden) << p.x << "," << p.y;
            if (i > 0) {
                EXPECT_LE(std::abs(p.x - course[i - 1].x), 1);
                EXPECT_LE(std::abs(p.y - course[i - 1].y), 1);
                EXPECT_NE(p, course[i - 1]);
            }
            sum += PNBAstar::pixelCost(g.at(p.x, p.y), p.x, g.w * 0.25, singleRow);
        }
        return sum;
    }
};

} // namespace

TEST(PathCost, StepCostAndEdgePenalty)
{
    // The cost is energy plus 0.4 for the step. With singleRow, two units are added per column
    // inside the outer quarters: at width 100, column 24 gives 3 + 0.4 + 2 = 5.4, column 0 gives
    // 50.4 and column 99 gives 2 * (99 - 75) + 0.4 = 48.4. Columns 25 and 75 are already free of
    // it.
    struct Case { uint8_t e; int x; double w4; bool singleRow; float cost; } cases[] = {
        {0, 5, 25.0, false, 0.4f},     {10, 0, 25.0, false, 10.4f},  {0, 0, 25.0, true, 50.4f},
        {0, 50, 25.0, true, 0.4f},     {0, 25, 25.0, true, 0.4f},    {0, 75, 25.0, true, 0.4f},
        {0, 99, 25.0, true, 48.4f},    {3, 24, 25.0, true, 5.4f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(PNBAstar::pixelCost(c.e, c.x, c.w4, c.singleRow), c.cost) << int(c.e) << " at " << c.x;
}

TEST_F(PathTest, BidirectionalSearchFindsACheapestCourse)
{
    struct Case {
        int w, h;
        unsigned seed;
        int forbidden;
        tpoint s, t;
        _trect rect;
        bool singleRow;
        int maxEnergy = 60;
    } cases[] = {
        {8, 8, 1, 0, {0, 0}, {7, 7}, {0, 0, 8, 8}, false},
        {16, 12, 2, 15, {1, 1}, {14, 10}, {0, 0, 16, 12}, false},
        {30, 20, 3, 25, {0, 10}, {29, 10}, {0, 0, 30, 20}, false},
        {30, 20, 4, 10, {3, 2}, {25, 17}, {2, 1, 28, 19}, false},
        {40, 24, 5, 20, {5, 0}, {30, 23}, {0, 0, 40, 24}, true},
        {24, 24, 6, 30, {12, 0}, {12, 23}, {0, 0, 24, 24}, false},
        {12, 6, 7, 0, {2, 3}, {3, 3}, {0, 0, 12, 6}, false},
        {64, 48, 8, 20, {0, 0}, {63, 47}, {0, 0, 64, 48}, true},
        // Nearly free pixels: only the step cost counts, diagonals are as
        // cheap as straight steps, and the bound must not overestimate them.
        {40, 40, 9, 0, {0, 0}, {39, 30}, {0, 0, 40, 40}, false, 1},
        {40, 40, 10, 25, {2, 3}, {37, 35}, {0, 0, 40, 40}, false, 2},
        {50, 30, 11, 35, {0, 15}, {49, 2}, {0, 0, 50, 30}, false, 3},
        {30, 30, 12, 15, {29, 0}, {0, 29}, {0, 0, 30, 30}, false, 1},
    };
    int compared = 0;
    for (const Case& c : cases) {
        Grid g = randomGrid(c.w, c.h, c.seed, c.forbidden, c.maxEnergy);
        // The random grid may have forbidden either end. Both are made free, so an unreachable
        // target is always due to the pixels between them.
        g.e[size_t(c.s.y * g.w + c.s.x)] = 0;
        g.e[size_t(c.t.y * g.w + c.t.x)] = 0;
        const double best = dijkstra(g, c.s, c.t, c.rect, c.singleRow);
        for (int parallel = 0; parallel < 2; ++parallel)
            blendtest::withWorkers(parallel, [&] {
                Maps m = maps(g);
                PNBAstar search;
                std::vector<tpoint> course;
                const bool found = search.bidirectional_A_star_search(m.energy, m.visited, m.forward, m.backward, c.s,
                                                                      c.t, c.rect, c.singleRow, course);
                SCOPED_TRACE(testing::Message() << "seed " << c.seed << (parallel ? " pool" : " one worker"));
                // Some random grids may have no way through; then the search has to say so and
                // leave the course empty. The return below leaves just the lambda, so the next
                // worker setting still runs.
                ASSERT_EQ(found, std::isfinite(best));
                if (!found) {
                    EXPECT_TRUE(course.empty());
                    return;
                }
                // Costs are compared, not courses, since several courses may be equally cheap. The
                // margin is relative because the search may sum in lower precision than the
                // reference.
                EXPECT_NEAR(courseCost(g, course, c.s, c.t, c.rect, c.singleRow), best, 1e-3 * best);
                // finishNode is where the two searches meet, so it has to lie on the joined
                // course.
                EXPECT_NE(std::find(course.begin(), course.end(), search.finishNode), course.end());
                // Both sides searched: each closed pixels beyond its own end.
                if (std::max(std::abs(c.s.x - c.t.x), std::abs(c.s.y - c.t.y)) >= 4) {
                    // Ends closer than four pixels are left out, since there one side may reach
                    // the other before both have got beyond their own end.
                    const ClosedCounts closed = closedPixels(m.visited, c.rect);
                    EXPECT_GT(closed.forward, 1);
                    EXPECT_GT(closed.backward, 1);
                }
                ++compared;
            });
    }
    // Counts the runs that found a course, at most two per case. Without this check the test could
    // pass with nearly all grids unreachable and hardly any cost compared.
    EXPECT_GE(compared, 10);
}

TEST_F(PathTest, ALongCorridorGivesOneCheapestCourseOnEveryRunAndWorkerCount)
{
    // A corridor of many equally cheap courses: the seam a blend gets must
    // not depend on how many workers there are or how they are scheduled.
    Grid g{120, 9, std::vector<uint8_t>(120 * 9, 0)};
    // Only the middle row costs anything, 0, 1, 2 in turn, so a cheapest course leaves it at once
    // and has many free rows to choose from. It needs 120 pixels at 0.4 and pays 2 for the last
    // one, 119 % 3, which comes to 50.
    for (int x = 0; x < 120; ++x) g.e[size_t(4 * 120 + x)] = uint8_t(x % 3);
    const tpoint s{0, 4}, t{119, 4};
    const _trect r{0, 0, 120, 9};
    const double best = dijkstra(g, s, t, r, false);
    // Lives outside the lambda, so the pool runs are compared with the course of the very first
    // run on one worker as well as with each other.
    std::vector<tpoint> first;
    for (int parallel = 0; parallel < 2; ++parallel)
        blendtest::withWorkers(parallel, [&] {
            for (int run = 0; run < 20; ++run) {
                Maps m = maps(g);
                PNBAstar search;
                std::vector<tpoint> course;
                ASSERT_TRUE(search.bidirectional_A_star_search(m.energy, m.visited, m.forward, m.backward, s, t, r,
                                                               false, course));
                EXPECT_NEAR(courseCost(g, course, s, t, r, false), best, 1e-3 * best);
                if (first.empty()) first = course;
                // Must be fatal: std::equal gets no end for the second range and would read past
                // it if the first course were shorter.
                ASSERT_EQ(course.size(), first.size());
                EXPECT_TRUE(std::equal(course.begin(), course.end(), first.begin(), [](tpoint a, tpoint b) {
                    return a.x == b.x && a.y == b.y;
                })) << "run " << run << (parallel ? " on the workers" : " on one thread");
            }
        });
}

TEST_F(PathTest, ForbiddenWallSeparatesTheEnds)
{
    Grid g{20, 10, std::vector<uint8_t>(200, 3)};
    for (int y = 0; y < 10; ++y) g.e[size_t(y * 20 + 10)] = kForbidden;
    for (int parallel = 0; parallel < 2; ++parallel)
        blendtest::withWorkers(parallel, [&] {
            Maps m = maps(g);
            PNBAstar search;
            // Starts with a point in it, so the check below proves that a failed search clears the
            // caller's vector.
            std::vector<tpoint> course{{1, 1}};
            EXPECT_FALSE(search.bidirectional_A_star_search(m.energy, m.visited, m.forward, m.backward, {2, 5},
                                                            {17, 5}, {0, 0, 20, 10}, false, course));
            EXPECT_TRUE(course.empty());
        });
    // The way around the wall lies outside the rectangle: still separated.
    g.e[size_t(9 * 20 + 10)] = 3;
    // Built again because the energy image is a copy of the grid and would not show the gap just
    // opened in row 9. The two searches that follow share these images: the rectangle ending at
    // row 9 excludes the gap, and the second search has to succeed in spite of what the first left
    // in the maps.
    Maps m = maps(g);
    PNBAstar search;
    std::vector<tpoint> course;
    EXPECT_FALSE(search.bidirectional_A_star_search(m.energy, m.visited, m.forward, m.backward, {2, 5}, {17, 5},
                                                    {0, 0, 20, 9}, false, course));
    EXPECT_TRUE(search.bidirectional_A_star_search(m.energy, m.visited, m.forward, m.backward, {2, 5}, {17, 5},
                                                   {0, 0, 20, 10}, false, course));
    EXPECT_EQ(course.back(), (tpoint{17, 5}));
}

TEST_F(PathTest, CycleSearchClosesAroundAForbiddenIsland)
{
    Grid g = randomGrid(24, 20, 11, 0);
    for (int y = 8; y <= 11; ++y)
        for (int x = 9; x <= 13; ++x) g.e[size_t(y * 24 + x)] = kForbidden;
    Maps m = maps(g);
    std::vector<MoveablePath> group;
    PathFinder finder(&group, m.energy, m.visited, m.forward, m.backward, nullptr, false);
    const tpoint point{16, 10};
    // The cycle starts and ends at (16, 10), three columns to the right of the island's edge; (13,
    // 10) is a pixel of the island itself.
    const std::vector<tpoint> cycle = finder.cycleSearch(point, 13, 10, {0, 0, 24, 20});
    ASSERT_GE(cycle.size(), 10u);
    EXPECT_EQ(cycle.front(), point);
    EXPECT_EQ(cycle.back(), point);
    for (size_t i = 1; i < cycle.size(); ++i) {
        EXPECT_LE(std::abs(cycle[i].x - cycle[i - 1].x), 1);
        EXPECT_LE(std::abs(cycle[i].y - cycle[i - 1].y), 1);
        EXPECT_NE(g.at(cycle[i].x, cycle[i].y), kForbidden);
    }
    // The closed course encloses the island.
    bool enclosed = false;
    // Closing alone is not enough, since a small loop beside the island would also return to its
    // start. Column 11 of row 10 lies inside the island, so it is covered only if the course goes
    // round it.
    scanPolygon(cycle, 24, 20, [&](int y, const uint8_t* covered, int) {
        if (y == 10) enclosed = covered[11] != 0;
        return true;
    });
    EXPECT_TRUE(enclosed);
}

TEST_F(PathTest, ShortPiecesKeepTheirCourseAndCoincidingEndsSearchACycle)
{
    Grid g{20, 20, std::vector<uint8_t>(400, 5)};
    g.e[size_t(10 * 20 + 10)] = kForbidden;
    Maps m = maps(g);
    // A square contour around the forbidden pixel, clockwise from (7, 7).
    Contour contour = blendtest::squareContour(7, 7, 6);
    std::vector<MoveablePath> group;
    PathFinder finder(&group, m.energy, m.visited, m.forward, m.backward, nullptr, false);
    const _trect r{0, 0, 20, 20};
    // Pieces of two segments or fewer get no course, in either order: 5 to 3 is not taken as an
    // almost complete round. 20 to 3 runs over the end of the contour back to its start and is
    // long enough.
    struct Case { int start, end; bool course; } cases[] = {
        {3, 5, false}, {5, 3, false}, {4, 4, false}, {2, 14, true}, {20, 3, true},
    };
    for (const Case& c : cases) {
        // The piece comes with a leftover point, so an empty result shows that the old content was
        // cleared and not just left alone.
        MoveablePath piece{&contour, c.start, c.end, {{1, 1}}};
        finder.optimizeMoveablePath(&piece, r);
        EXPECT_EQ(!piece.points.empty(), c.course) << c.start << " to " << c.end;
        if (c.course) {
            // The course runs from the end of the first segment to the beginning of the last, so
            // these two segments stay where they are and the new course joins them.
            EXPECT_EQ(piece.points.front(), contour[size_t(c.start)].p2);
            EXPECT_EQ(piece.points.back(), contour[size_t(c.end)].p1);
        }
    }
    // First and last movable pixel coincide: a cycle through that pixel.
    MoveablePath cyclePiece{&contour, 8, 3, {}};
    // The ends are made to coincide by moving one point. The piece holds a pointer to the contour,
    // so it sees the change although it was created before. This has to come last, as the contour
    // no longer fits the cases above.
    contour[3].p1 = contour[8].p2;
    finder.optimizeMoveablePath(&cyclePiece, r);
    ASSERT_FALSE(cyclePiece.points.empty());
    EXPECT_EQ(cyclePiece.points.front(), contour[8].p2);
    EXPECT_EQ(cyclePiece.points.back(), contour[8].p2);
}

namespace {

// Cheap energy with a 3 x 3 forbidden hole above the top side of a square
// and expensive columns x0..x1 from just below the hole downwards:
// the cheapest new course for the side passes above the hole, enclosing it.
Grid holeAbove(int size, int x0, int x1, int holeX, int holeY)
{
    Grid g{size, size, std::vector<uint8_t>(size_t(size * size), 0)};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // The expensive area starts in the row directly below the hole, so there is no cheap
            // gap between the two. A course can only avoid it by going over the hole.
            if (y >= holeY + 2 && x >= x0 && x <= x1) g.e[size_t(y * size + x)] = 254;
            if (std::abs(x - holeX) <= 1 && std::abs(y - holeY) <= 1) g.e[size_t(y * size + x)] = kForbidden;
        }
    return g;
}

} // namespace

TEST_F(PathTest, CoursesAroundHolesAreSplitOnlyWhenLongEnough)
{
    struct Case { int side, start, end; bool split; } cases[] = {
        {10, 1, 9, false},  // 8 segments: the piece keeps its old course
        {30, 1, 29, true},  // 28 segments: split into four parts
    };
    for (const Case& c : cases) {
        const int size = c.side + 20, top = 12;
        // For side 30 the hole covers columns 24 to 26 and rows 5 to 7, and columns 13 to 37 are
        // expensive from row 8 down. The old side lies in row 12, so a new course climbs outside
        // these columns and crosses at row 4 or above, with the hole between it and the old side.
        const Grid g = holeAbove(size, 10 + c.start + 2, 10 + c.end - 2, 10 + c.side / 2, 6);
        Maps m = maps(g);
        Contour contour = blendtest::squareContour(10, top, c.side);
        std::vector<MoveablePath> group{{&contour, c.start, c.end, {}}};
        PathFinder finder(&group, m.energy, m.visited, m.forward, m.backward, nullptr, false);
        const _trect r{0, 0, size, size};
        // The work is done on a copy, so the entry in the group keeps its empty points until
        // checkAndInsertPath decides what to store. The course has to be found first, because the
        // hole check compares it with the old piece.
        MoveablePath piece = group[0];
        finder.optimizeMoveablePath(&piece, r);
        ASSERT_FALSE(piece.points.empty());
        EXPECT_TRUE(finder.checkOptimizedPathForHoles(&piece)) << c.side;
        const int inserted = finder.checkAndInsertPath(&piece, r, 0, 2);
        SCOPED_TRACE(testing::Message() << "side " << c.side);
        if (!c.split) {
            EXPECT_EQ(inserted, 0);
            ASSERT_EQ(group.size(), 1u);
            // Empty points mean that the piece stays on its old course; the new one around the
            // hole is dropped.
            EXPECT_TRUE(group[0].points.empty());
            continue;
        }
        EXPECT_GE(inserted, 3);
        // The first part takes the place of the old entry and the others are added, hence one more
        // than the number inserted. Fatal, because the checks below go through the group by index.
        ASSERT_EQ(group.size(), size_t(1 + inserted));
        // The parts follow one another along the old piece.
        EXPECT_EQ(group.front().startSegment, c.start);
        EXPECT_EQ(group.back().endSegment, c.end);
        // Each part starts one segment after the previous one ends, so no segment of the old piece
        // is lost or belongs to two parts.
        for (size_t k = 1; k < group.size(); ++k)
            EXPECT_EQ(group[k].startSegment, group[k - 1].endSegment + 1) << k;
    }
}

TEST_F(PathTest, CourseWithoutHoleIsKeptAsIs)
{
    Grid g{30, 30, std::vector<uint8_t>(900, 0)};
    // One pixel of the old course costs 200.4 against 0.4 elsewhere, so a new course leaves the
    // row at once. Without forbidden pixels there is nothing it could enclose.
    for (int x = 0; x < 30; ++x) g.e[size_t(12 * 30 + x)] = 200; // old course expensive
    Maps m = maps(g);
    Contour contour = blendtest::squareContour(5, 12, 20);
    std::vector<MoveablePath> group{{&contour, 1, 19, {}}};
    PathFinder finder(&group, m.energy, m.visited, m.forward, m.backward, nullptr, false);
    MoveablePath piece = group[0];
    finder.optimizeMoveablePath(&piece, {0, 0, 30, 30});
    ASSERT_FALSE(piece.points.empty());
    EXPECT_FALSE(finder.checkOptimizedPathForHoles(&piece));
    // The result is 0 here as it is for a piece that keeps its old course, so the number alone
    // does not tell them apart. The difference is in the group, whose entry now holds the new
    // points.
    EXPECT_EQ(finder.checkAndInsertPath(&piece, {0, 0, 30, 30}, 0, 2), 0);
    EXPECT_EQ(group[0].points, piece.points);
}
