// Times the thinning of one pair's inliers to 30 control points and the
// grouping of pairs into connected sets; prints microseconds per call.
#include "align/AreaFiltration.h"
#include "align/ImageMatch.h"
#include "project/InputImage.h"
#include "bench/support/BestTime.h"

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

using namespace kvl;
using namespace kvl::ZTMatching;

namespace {

// Feeds made-up control points to AreaFiltration and made-up pair lists to ImageMatch, at several
// sizes, to show how the cost grows. main builds each point set once and timeFiltration copies it
// for every call; timeSets builds one pair list and groups it repeatedly. Both divide the measured
// time by the number of calls.
constexpr int32_t kLimit = 30;

// Random points in the overlap of two photos shifted by exactly 400 columns: x1 = 650 pairs with
// x2 = 250 on the same row. The generator is shared, so changing the order or size of the calls in
// main changes the later clouds.
std::vector<_ControlPointPair> cloud(int n, std::mt19937& rng)
{
    std::uniform_real_distribution<double> x(0, 400), y(0, 600), w(0.2, 3.0);
    std::vector<_ControlPointPair> v(static_cast<std::size_t>(n));
    for (auto& p : v) {
        p.x1 = 400 + x(rng), p.y1 = y(rng), p.x2 = p.x1 - 400, p.y2 = p.y1, p.weight = w(rng);
    }
    return v;
}

// Equally weighted points on a circle of radius 300. Every point lies on the convex hull, so none
// is an inner point and the weights give no preference.
std::vector<_ControlPointPair> ring(int n)
{
    std::vector<_ControlPointPair> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        v[std::size_t(i)].x1 = 400 + 300 * std::cos(a);
        v[std::size_t(i)].y1 = 300 + 300 * std::sin(a);
        v[std::size_t(i)].weight = 2.0;
    }
    return v;
}

void timeFiltration(const char* name, const std::vector<_ControlPointPair>& points, int calls)
{
    std::vector<std::vector<_ControlPointPair>> copies;
    // The filter gets the address of the vector and its count, so each call needs a fresh copy; a
    // thinned one would leave it little to do.
    const double s = benchsupport::bestSeconds([&] { copies.assign(std::size_t(calls), points); },
                                               [&] {
                                                   for (auto& c : copies) {
                                                       int32_t count = int32_t(c.size());
                                                       AreaFiltration(&c, &count).filter(kLimit);
                                                   }
                                               });
    std::printf("filtration %-28s %6zu inliers: %10.1f us per pair\n", name, points.size(), 1e6 * s / calls);
}

// Each photo is paired with the next and the next but one, giving twice as many pairs as photos.
// The modulo closes the row: of 10 photos, the last joins 0 and 1.
void timeSets(int images, int calls)
{
    InputImages none;
    ImageMatch match(&none);
    for (int i = 0; i < images; ++i) // a closed row with a second neighbour each
        for (int step : {1, 2})
            match.pairs.push_back(new MatchingImgPair(none, i, (i + step) % images, {800, 600}, {800, 600}, 700, 700,
                                                      0, nullptr, nullptr));
    const double s = benchsupport::bestSeconds([&] {
        for (int c = 0; c < calls; ++c)
            match.createSets();
    });
    std::printf("connected sets, closed row of %4d photos (%5zu pairs): %10.1f us per build\n", images,
                match.pairs.size(), 1e6 * s / calls);
}

} // namespace

int main()
{
    std::mt19937 rng(7);
    // Calls drop as the input grows, which keeps the large cases from dominating the run time.
    timeFiltration("cloud", cloud(100, rng), 2000);
    timeFiltration("cloud", cloud(700, rng), 500);
    timeFiltration("cloud", cloud(5000, rng), 50);
    timeFiltration("all on the hull", ring(200), 50);
    timeFiltration("all on the hull", ring(2000), 3);
    timeSets(10, 20000);
    timeSets(200, 200);
    timeSets(2000, 3);
    return 0;
}
