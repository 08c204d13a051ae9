#include "align/AreaFiltration.h"

#include "align/MatchingImgPair.h"
#include "align/Ransac.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kvl::ZTMatching {

namespace {

// Inner points below this detector score wait until the fill has drawn
// kPatientDraws times the number of inner points.
constexpr double kStrongScore = 1.0;
constexpr std::size_t kPatientDraws = 5;

// > 0 when c lies left of the line a -> b, 0 on it.
template <class A, class B, class C>
double isLeft(const A& a, const B& b, const C& c)
{
    return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}

int comparePositions(double ax, double ay, double bx, double by)
{
    if (ax < bx)
        return -1;
    if (ax > bx)
        return 1;
    if (ay < by)
        return -1;
    if (ay > by)
        return 1;
    return 0;
}

double cross(const FiltrationItem& a, const FiltrationItem& b)
{
    return a.x * b.y - a.y * b.x;
}

template <class A, class B>
bool samePosition(const A& a, const B& b)
{
    return a.x == b.x && a.y == b.y;
}

} // namespace

int polpt_comp(const void* a, const void* b)
{
    const auto* p = static_cast<const FiltrationItem*>(a);
    const auto* q = static_cast<const FiltrationItem*>(b);
    return comparePositions(p->x, p->y, q->x, q->y);
}

AreaFiltration::AreaFiltration(std::vector<_ControlPointPair>* points, int32_t* count) : points(points), count(count)
{
}

AreaFiltration::~AreaFiltration() = default;

void AreaFiltration::filterPair(MatchingImgPair& pair, int32_t limit)
{
    AreaFiltration f(&pair.inliers, &pair.inlierCount);
    f.filter(limit);
}

void AreaFiltration::filter(int32_t limit)
{
    if (limit <= 0 || !points || !count || *count <= limit)
        return;
    // The count never reaches past the records that are there.
    const std::size_t n = std::min(std::size_t(*count), points->size());
    if (n <= std::size_t(limit))
        return;

    // Sorted by position; equal positions keep the order they came in, so
    // the selection is the same on every platform. The hull is found on the
    // bare positions; only kept and inner points carry their records.
    const std::vector<_ControlPointPair>& src = *points;
    std::vector<SortKey> sorted(n);
    for (std::size_t i = 0; i < n; ++i)
        sorted[i] = {src[i].x1, src[i].y1, uint32_t(i)};
    std::sort(sorted.begin(), sorted.end(), [](const SortKey& a, const SortKey& b) {
        const int c = comparePositions(a.x, a.y, b.x, b.y);
        return c != 0 ? c < 0 : a.index < b.index;
    });

    std::vector<SortKey> hull;
    buildHull(sorted, hull);
    kept.clear();
    kept.reserve(std::max(hull.size(), std::size_t(limit)));
    for (const SortKey& k : hull)
        kept.push_back({k.x, k.y, src[k.index]});
    interior.clear();
    interior.reserve(n - hull.size());
    for (const SortKey& k : sorted)
        if (std::none_of(hull.begin(), hull.end(), [&](const SortKey& v) { return samePosition(v, k); }))
            interior.push_back({k.x, k.y, src[k.index]});

    reduceHull(std::size_t(limit / 4));
    seedFromPoints();
    fill(std::size_t(limit));

    for (std::size_t i = 0; i < kept.size(); ++i)
        (*points)[i] = kept[i].point;
    *count = int32_t(kept.size());
}

// Monotone chain over the points sorted by x, then y. The first and last x
// are compared as single-precision values, as the stored layouts have always
// been compared; the hull keeps strict corners only, so points on an edge
// stay inner points.
void AreaFiltration::buildHull(const std::vector<SortKey>& P, std::vector<SortKey>& H)
{
    const std::size_t n = P.size();
    const double xmin = double(float(P[0].x));
    std::size_t i = 1;
    while (i < n && P[i].x == xmin)
        ++i;
    const std::size_t minmax = i - 1;
    if (minmax == n - 1) {
        H.push_back(P[0]);
        if (P[n - 1].y != P[0].y)
            H.push_back(P[n - 1]);
        return;
    }

    const std::size_t maxmax = n - 1;
    const double xmax = double(float(P[n - 1].x));
    std::size_t maxmin = n - 1;
    while (maxmin > 0 && P[maxmin - 1].x == xmax)
        --maxmin;

    H.push_back(P[0]);
    for (std::size_t k = minmax + 1; k <= maxmin; ++k) {
        if (k < maxmin && isLeft(P[0], P[maxmin], P[k]) >= 0)
            continue;
        while (H.size() >= 2 && isLeft(H[H.size() - 2], H.back(), P[k]) <= 0)
            H.pop_back();
        H.push_back(P[k]);
    }
    if (maxmax != maxmin)
        H.push_back(P[maxmax]);
    const std::size_t bottom = H.size();
    for (std::size_t k = maxmin; k-- > minmax;) {
        if (k > minmax && isLeft(P[maxmax], P[minmax], P[k]) >= 0)
            continue;
        while (H.size() > bottom && isLeft(H[H.size() - 2], H.back(), P[k]) <= 0)
            H.pop_back();
        H.push_back(P[k]);
    }
    // The chain closes on the first point; the list keeps it once.
    if (minmax == 0)
        H.pop_back();
}

// Drops, one at a time, the corner whose removal leaves the largest area.
// The area without corner i follows from the full shoelace sum by swapping
// the two edges at i for the one that bridges it.
void AreaFiltration::reduceHull(std::size_t maxVertices)
{
    while (kept.size() > maxVertices && kept.size() > 3) {
        const std::size_t h = kept.size();
        double sum = 0.0;
        for (std::size_t k = 0; k < h; ++k)
            sum += cross(kept[k], kept[(k + 1) % h]);
        std::size_t best = h;
        double bestArea = 0.0;
        for (std::size_t k = 0; k < h; ++k) {
            const FiltrationItem& p = kept[(k + h - 1) % h];
            const FiltrationItem& q = kept[(k + 1) % h];
            const double area =
                0.5 * std::fabs(sum - cross(p, kept[k]) - cross(kept[k], q) + cross(p, q));
            if (area > bestArea) {
                bestArea = area;
                best = k;
            }
        }
        if (best == h)
            return;
        kept.erase(kept.begin() + std::ptrdiff_t(best));
    }
}

// The generator starts from the points themselves, so the same pair always
// gives the same selection.
void AreaFiltration::seedFromPoints()
{
    double largest = 0.0;
    if (!kept.empty())
        for (const FiltrationItem& item : interior) {
            double sum = 0.0;
            for (const FiltrationItem& v : kept)
                sum += std::hypot(item.x - v.x, item.y - v.y);
            if (sum > largest)
                largest = sum;
        }
    constexpr double kTop = double(std::numeric_limits<uint32_t>::max());
    seed = largest < kTop ? uint32_t(largest) : uint32_t(kTop); // NaN stays at 0
}

void AreaFiltration::fill(std::size_t limit)
{
    const std::size_t patience = kPatientDraws * interior.size();
    for (std::size_t draws = 0; kept.size() < limit && !interior.empty(); ++draws) {
        const std::size_t index = ransacDraw(seed) % interior.size();
        if (interior[index].point.weight >= kStrongScore || draws >= patience) {
            kept.push_back(interior[index]);
            interior.erase(interior.begin() + std::ptrdiff_t(index));
        }
    }
}

} // namespace kvl::ZTMatching
