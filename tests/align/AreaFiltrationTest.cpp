// Thinning of a pair's inliers: hull corners that span the largest area,
// filled with drawn inner points, strong ones first.
#include "align/AreaFiltration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <utility>

using namespace kvl::ZTMatching;

namespace {

_ControlPointPair cp(double x, double y, double weight = 2.0)
{
    _ControlPointPair p;
    p.x1 = x;
    p.y1 = y;
    p.x2 = x + 100.0;
    p.y2 = y - 3.0;
    p.weight = weight;
    return p;
}

struct Filtered {
    std::vector<_ControlPointPair> points;
    int32_t count = 0;
};

Filtered run(std::vector<_ControlPointPair> points, int32_t limit)
{
    Filtered f{std::move(points), 0};
    f.count = int32_t(f.points.size());
    AreaFiltration(&f.points, &f.count).filter(limit);
    return f;
}

using Pos = std::pair<double, double>;

std::vector<Pos> positions(const Filtered& f, int32_t first, int32_t last)
{
    std::vector<Pos> out;
    for (int32_t i = first; i < last; ++i)
        out.emplace_back(f.points[std::size_t(i)].x1, f.points[std::size_t(i)].y1);
    return out;
}

// Interior points on a lattice strictly inside (lo, hi)^2.
void addInterior(std::vector<_ControlPointPair>& v, int count, double lo, double hi, double weight = 2.0)
{
    const int side = int(std::ceil(std::sqrt(double(count))));
    const double step = (hi - lo) / (side + 1);
    for (int i = 0; i < count; ++i)
        v.push_back(cp(lo + step * (1 + i % side), lo + step * (1 + i / side), weight));
}

std::vector<Pos> square{{0, 0}, {100, 0}, {100, 100}, {0, 100}};

bool isCorner(const Pos& p)
{
    return std::find(square.begin(), square.end(), p) != square.end();
}

} // namespace

TEST(AreaFiltration, ComparesByXThenY)
{
    struct Case {
        double ax, ay, bx, by;
        int expected;
    } cases[] = {{1, 5, 2, 0, -1}, {3, 0, 2, 9, 1}, {2, 1, 2, 4, -1}, {2, 4, 2, 1, 1}, {2, 4, 2, 4, 0}};
    for (const Case& c : cases) {
        FiltrationItem a{c.ax, c.ay, {}}, b{c.bx, c.by, {}};
        EXPECT_EQ(polpt_comp(&a, &b), c.expected) << c.ax << "," << c.ay << " vs " << c.bx << "," << c.by;
    }
}

// Only pairs above the limit change; a limit of 0 or less leaves all.
TEST(AreaFiltration, OnlyPairsAboveTheLimitChange)
{
    struct Case {
        int points;
        int32_t limit;
        int32_t expected;
    } cases[] = {{30, 30, 30}, {31, 30, 30}, {50, 0, 50}, {50, -3, 50}, {5, 30, 5}};
    for (const Case& c : cases) {
        std::vector<_ControlPointPair> v;
        for (int i = 0; i < c.points; ++i)
            v.push_back(cp(std::fmod(i * 37.0, 101.0), std::fmod(i * 59.0, 97.0)));
        const Filtered f = run(v, c.limit);
        EXPECT_EQ(f.count, c.expected) << c.points << " points, limit " << c.limit;
        if (c.expected == c.points)
            EXPECT_EQ(positions(f, 0, f.count), positions(Filtered{v, c.points}, 0, c.points));
    }
}

// 31 points with a square hull keep the 4 corners (not reduced, 4 <= 7)
// followed by 26 of the 27 inner points.
TEST(AreaFiltration, SquareCloudKeepsItsCornersAndFillsToTheLimit)
{
    std::vector<_ControlPointPair> v;
    addInterior(v, 27, 0, 100);
    for (const Pos& c : square)
        v.push_back(cp(c.first, c.second));
    const Filtered f = run(v, 30);
    ASSERT_EQ(f.count, 30);
    const std::vector<Pos> hull = positions(f, 0, 4);
    for (const Pos& c : square)
        EXPECT_NE(std::find(hull.begin(), hull.end(), c), hull.end());
    const std::vector<Pos> all = positions(f, 0, 30);
    EXPECT_EQ(std::set<Pos>(all.begin(), all.end()).size(), 30u);
    // the kept records are whole: their second positions came with them
    for (int32_t i = 0; i < f.count; ++i)
        EXPECT_EQ(f.points[std::size_t(i)].x2, f.points[std::size_t(i)].x1 + 100.0);
}

// Many hull corners come down to limit / 4; the rest is filled from inside.
TEST(AreaFiltration, LargeHullIsReducedToAQuarterOfTheLimit)
{
    std::vector<_ControlPointPair> v;
    for (int i = 0; i < 40; ++i) {
        const double a = 2 * M_PI * i / 40;
        v.push_back(cp(500 + 400 * std::cos(a), 500 + 400 * std::sin(a)));
    }
    addInterior(v, 60, 300, 700);
    const Filtered f = run(v, 30);
    ASSERT_EQ(f.count, 30);
    int onCircle = 0;
    for (const Pos& p : positions(f, 0, 30))
        onCircle += std::fabs(std::hypot(p.first - 500, p.second - 500) - 400) < 1e-6;
    EXPECT_EQ(onCircle, 7);
    for (const Pos& p : positions(f, 0, 7))
        EXPECT_NEAR(std::hypot(p.first - 500, p.second - 500), 400, 1e-6);
}

// The corner whose removal costs the least area goes first: a slight bump
// on the top edge of a square.
TEST(AreaFiltration, ReductionDropsTheCornerThatCostsLeastArea)
{
    std::vector<_ControlPointPair> v;
    for (const Pos& c : square)
        v.push_back(cp(c.first, c.second));
    v.push_back(cp(50, 101));
    addInterior(v, 15, 0, 100);
    const Filtered f = run(v, 16); // reduce to 4 corners
    ASSERT_EQ(f.count, 16);
    std::vector<Pos> hull = positions(f, 0, 4);
    std::sort(hull.begin(), hull.end());
    std::vector<Pos> want = square;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(hull, want);
    const std::vector<Pos> all = positions(f, 0, 16);
    EXPECT_EQ(std::find(all.begin(), all.end(), Pos{50, 101}), all.end()) << "a dropped corner is not refilled";
}

// Points on one line: the hull is its two ends, nothing is reduced, the
// fill takes inner points up to the limit.
TEST(AreaFiltration, CollinearPointsKeepTheirEnds)
{
    struct Case {
        const char* name;
        double dx, dy;
    } cases[] = {{"vertical", 0, 1}, {"diagonal", 1, 0.5}, {"horizontal", 1, 0}};
    for (const Case& c : cases) {
        std::vector<_ControlPointPair> v;
        for (int i = 0; i < 50; ++i)
            v.push_back(cp(10 + c.dx * ((i * 7) % 50), 20 + c.dy * ((i * 7) % 50)));
        const Filtered f = run(v, 30);
        ASSERT_EQ(f.count, 30) << c.name;
        std::vector<Pos> ends = positions(f, 0, 2);
        std::sort(ends.begin(), ends.end());
        EXPECT_EQ(ends[0], Pos(10, 20)) << c.name;
        EXPECT_EQ(ends[1], Pos(10 + 49 * c.dx, 20 + 49 * c.dy)) << c.name;
        const std::vector<Pos> all = positions(f, 0, 30);
        EXPECT_EQ(std::set<Pos>(all.begin(), all.end()).size(), 30u) << c.name;
    }
}

// Points on a hull edge are inner points; copies of a corner are dropped,
// so when the inner points run out fewer than limit points remain.
TEST(AreaFiltration, EdgePointsAreInnerAndCornerCopiesAreDropped)
{
    std::vector<_ControlPointPair> v;
    for (const Pos& c : square)
        for (int copy = 0; copy < 4; ++copy)
            v.push_back(cp(c.first, c.second));
    for (const Pos& mid : std::vector<Pos>{{50, 0}, {100, 50}, {50, 100}, {0, 50}})
        v.push_back(cp(mid.first, mid.second));
    const Filtered f = run(v, 16);
    ASSERT_EQ(f.count, 8); // 4 corners + 4 edge points; 12 corner copies gone
    int corners = 0;
    for (const Pos& p : positions(f, 0, 4))
        corners += isCorner(p);
    EXPECT_EQ(corners, 4);
    const std::vector<Pos> all = positions(f, 0, 8);
    EXPECT_EQ(std::set<Pos>(all.begin(), all.end()).size(), 8u);
}

// Weak inner points wait until the strong ones are drawn; the selection is
// the same from run to run.
TEST(AreaFiltration, StrongInnerPointsComeFirstAndTheChoiceRepeats)
{
    std::vector<_ControlPointPair> v;
    for (const Pos& c : square)
        v.push_back(cp(c.first, c.second));
    addInterior(v, 40, 0, 100, 0.5);
    for (int i = 0; i < 10; ++i)
        v[std::size_t(4 + 4 * i)].weight = 3.0;
    const Filtered f = run(v, 20);
    ASSERT_EQ(f.count, 20);
    for (int32_t i = 4; i < 14; ++i)
        EXPECT_EQ(f.points[std::size_t(i)].weight, 3.0) << "fill position " << i;
    const Filtered again = run(v, 20);
    EXPECT_EQ(positions(f, 0, 20), positions(again, 0, 20));

    // With only weak inner points the fill still reaches the limit, once
    // its patience has run out.
    for (std::size_t i = 4; i < v.size(); ++i)
        v[i].weight = 0.0;
    const Filtered weak = run(v, 20);
    EXPECT_EQ(weak.count, 20);
    const std::vector<Pos> all = positions(weak, 0, 20);
    EXPECT_EQ(std::set<Pos>(all.begin(), all.end()).size(), 20u);
}

// A count beyond the records, or positions that are not numbers, neither
// overrun nor hang.
TEST(AreaFiltration, HostileCountsAndValuesStayInBounds)
{
    std::vector<_ControlPointPair> v;
    addInterior(v, 40, 0, 100);
    Filtered f{v, 1000};
    AreaFiltration(&f.points, &f.count).filter(30);
    EXPECT_EQ(f.count, 30);
    EXPECT_EQ(f.points.size(), v.size());

    v[3].x1 = NAN;
    v[7].y1 = INFINITY;
    const Filtered g = run(v, 30);
    EXPECT_LE(g.count, 30);
    EXPECT_GT(g.count, 0);
}

// The hull corners agree with a textbook monotone chain over the distinct
// positions, on clouds full of duplicates and collinear points.
TEST(AreaFiltration, HullCornersMatchAReferenceHull)
{
    auto reference = [](std::vector<Pos> p) {
        std::sort(p.begin(), p.end());
        p.erase(std::unique(p.begin(), p.end()), p.end());
        if (p.size() < 3)
            return std::set<Pos>(p.begin(), p.end());
        auto cross = [](const Pos& o, const Pos& a, const Pos& b) {
            return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
        };
        std::vector<Pos> h(2 * p.size());
        std::size_t k = 0;
        for (std::size_t i = 0; i < p.size(); ++i) {
            while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0)
                --k;
            h[k++] = p[i];
        }
        for (std::size_t i = p.size() - 1, t = k + 1; i-- > 0;) {
            while (k >= t && cross(h[k - 2], h[k - 1], p[i]) <= 0)
                --k;
            h[k++] = p[i];
        }
        return std::set<Pos>(h.begin(), h.begin() + std::ptrdiff_t(k - 1));
    };
    struct Case {
        const char* name;
        int points, span; // span 0: real-valued positions
    } cases[] = {{"small lattice", 60, 4}, {"lattice", 200, 12}, {"real", 150, 0}, {"tiny lattice", 40, 2}};
    std::mt19937 rng(11);
    for (const Case& c : cases)
        for (int round = 0; round < 20; ++round) {
            std::vector<_ControlPointPair> v;
            std::vector<Pos> all;
            std::uniform_int_distribution<int> lattice(0, std::max(c.span, 1));
            std::uniform_real_distribution<double> real(0.0, 500.0);
            for (int i = 0; i < c.points; ++i) {
                const double x = c.span ? lattice(rng) : real(rng), y = c.span ? lattice(rng) : real(rng);
                v.push_back(cp(x, y));
                all.emplace_back(x, y);
            }
            const std::set<Pos> want = reference(all);
            // A limit whose quarter holds the whole hull: nothing is reduced.
            const int32_t limit = std::min(int32_t(4 * want.size()), int32_t(c.points - 1));
            if (int32_t(want.size()) > limit / 4)
                continue;
            const Filtered f = run(v, limit);
            const std::vector<Pos> hull = positions(f, 0, int32_t(want.size()));
            EXPECT_EQ(std::set<Pos>(hull.begin(), hull.end()), want) << c.name << " round " << round;
        }
}
