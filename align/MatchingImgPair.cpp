#include "align/MatchingImgPair.h"

#include "align/Ransac.h"
#include "project/InputImage.h"

#include <algorithm>
#include <cmath>

namespace kvl::ZTMatching {

namespace {

// Built-in thresholds of the single similarity pass of unconfigured settings.
constexpr double kPlainDistance = 0.015;     // of the diagonal
constexpr double kPlainAngle = 3.14159265358979323846 / 10.0;
constexpr double kPlainMaxScale = 1.5;
constexpr double kPlainMaxDenominator = 1.5;
// The similarity pass that prunes before the projective one.
constexpr double kCoarseDistance = 0.03; // of the diagonal
constexpr double kCoarseAngle = 0.6283185307179586;
constexpr double kCoarseMaxScale = 2.0;
constexpr double kFineMaxScale = 1.5;
// A pair survives the pruning with at least this many inliers and at least
// kPruneFactor * (kPruneOverlapShare * matches in overlap + kPruneBase).
constexpr int32_t kPruneMinInliers = 4;
constexpr double kPruneFactor = 0.6;
constexpr double kPruneOverlapShare = 0.22;
constexpr double kPruneBase = 5.0;
constexpr double kDegrees = 3.14159265358979323846 / 180.0;

void verify(MatchingImgPair& pair, const _REGISTRATION_CONFIG& config)
{
    if (pair.matches.empty() || pair.inliers.empty())
        return;
    const double diagonal = std::hypot(double(pair.size1.x), double(pair.size1.y));
    const ZTRegistration::ImageDistortion* d1 = pair.distortion1.get();
    const ZTRegistration::ImageDistortion* d2 = pair.distortion2.get();
    const _ControlPointPair* all = pair.matches.data();
    const int32_t n = pair.matchCapacity;

    auto similarity = [&](double distance, double angle, double maxScale, double maxDenominator) {
        Ransac r(all, n, all, n, pair.inliers.data(), &pair.inlierCount, &pair.inOverlapCount, pair.size1.x,
                 pair.size1.y, false);
        r.execute(config.ransacIterations, distance * diagonal, angle, maxScale, maxDenominator, d1, d2,
                  pair.focal1, pair.focal2, pair.size1, pair.size2);
    };
    auto projective = [&](const _ControlPointPair* samples, int32_t sampleCount) {
        Ransac r(all, n, samples, sampleCount, pair.inliers.data(), &pair.inlierCount, &pair.inOverlapCount,
                 pair.size1.x, pair.size1.y, true);
        r.execute(config.ransacIterationsFine, config.ransacToleranceA * diagonal, config.ransacAngleA * kDegrees,
                  kFineMaxScale, config.ransacFactorA, d1, d2, pair.focal1, pair.focal2, pair.size1, pair.size2);
    };

    if (!config.ransacConfigured) {
        similarity(kPlainDistance, kPlainAngle, kPlainMaxScale, kPlainMaxDenominator);
        return;
    }
    if (config.ransacSkipCoarse) {
        projective(all, n);
        return;
    }
    similarity(kCoarseDistance, kCoarseAngle, kCoarseMaxScale, kPlainMaxDenominator);
    if (pair.inlierCount < kPruneMinInliers ||
        kPruneFactor * (kPruneOverlapShare * pair.inOverlapCount + kPruneBase) > pair.inlierCount) {
        pair.inlierCount = 0;
        return;
    }
    const std::vector<_ControlPointPair> coarse(pair.inliers.begin(), pair.inliers.begin() + pair.inlierCount);
    projective(coarse.data(), int32_t(coarse.size()));
}

using ZTDetection::Feature;

const ZTDetection::FeaturesList* featuresOf(const InputImages& images, int32_t i)
{
    if (i < 0 || std::size_t(i) >= images.size() || !images[std::size_t(i)])
        return nullptr;
    return &images[std::size_t(i)]->features;
}

// Walks the matches of i and j in the order the pair stores them: every slot
// of image i's points that names image j, then the slots of image j's points
// not yet reached that name image i. visit returns false to stop.
template <class Visit>
void forEachMatch(const ZTDetection::FeaturesList& fi, const ZTDetection::FeaturesList& fj, int32_t i, int32_t j,
                  Visit visit)
{
    for (Feature* g : fj)
        g->keep = 0;
    for (Feature* f : fi)
        for (const auto& slot : f->neighbours)
            if (slot.imageIndex == j && slot.feature) {
                _ControlPointPair p;
                p.x1 = f->x, p.y1 = f->y;
                p.x2 = slot.feature->x, p.y2 = slot.feature->y;
                p.angle1 = f->orientation, p.angle2 = slot.feature->orientation;
                p.error = slot.distance;
                p.weight = f->weight + slot.feature->weight;
                slot.feature->keep = 1;
                if (!visit(p))
                    return;
            }
    for (Feature* g : fj) {
        if (g->keep)
            continue;
        for (const auto& slot : g->neighbours)
            if (slot.imageIndex == i && slot.feature) {
                _ControlPointPair p;
                p.x1 = slot.feature->x, p.y1 = slot.feature->y;
                p.x2 = g->x, p.y2 = g->y;
                p.angle1 = slot.feature->orientation, p.angle2 = g->orientation;
                p.error = slot.distance;
                p.weight = g->weight + slot.feature->weight;
                if (!visit(p))
                    return;
            }
    }
}

} // namespace

MatchingImgPair::MatchingImgPair(const InputImages& images, int32_t i, int32_t j, tpoint size1_, tpoint size2_,
                                 double focal1_, double focal2_, int32_t n, const ZTRegistration::ImageDistortion* d1,
                                 const ZTRegistration::ImageDistortion* d2)
    : image1(i), image2(j), size1(size1_), size2(size2_), focal1(focal1_), focal2(focal2_)
{
    if (d1 && d2) {
        distortion1 = std::make_unique<ZTRegistration::ImageDistortion>(*d1);
        distortion2 = std::make_unique<ZTRegistration::ImageDistortion>(*d2);
    }
    const ZTDetection::FeaturesList* fi = featuresOf(images, i);
    const ZTDetection::FeaturesList* fj = featuresOf(images, j);
    if (!fi || !fj || n <= 0 || i == j)
        return;
    // No more records than the slots of both lists can name, whatever the
    // caller counted: the store is sized by what can actually be written.
    const int64_t most = int64_t(Feature::kNeighbourSlots) * int64_t(fi->size() + fj->size());
    const std::size_t room = std::size_t(std::min<int64_t>(n, most));
    matches.reserve(room);
    forEachMatch(*fi, *fj, i, j, [&](const _ControlPointPair& p) {
        matches.push_back(p);
        return matches.size() < room;
    });
    matchCapacity = int32_t(matches.size());
    inliers.resize(matches.size());
}

int32_t MatchingImgPair::countMatches(const InputImages& images, int32_t i, int32_t j)
{
    const ZTDetection::FeaturesList* fi = featuresOf(images, i);
    const ZTDetection::FeaturesList* fj = featuresOf(images, j);
    if (!fi || !fj || i == j)
        return 0;
    int32_t count = 0;
    forEachMatch(*fi, *fj, i, j, [&](const _ControlPointPair&) { return ++count < INT32_MAX; });
    return count;
}

void ransac_loop(int index, void* context)
{
    auto* c = static_cast<RansacLoopContext*>(context);
    if (!c || !c->pairs || !c->config || index < 0 || index >= int(c->pairs->size()))
        return;
    if (MatchingImgPair* pair = (*c->pairs)[index])
        verify(*pair, *c->config);
}

void ransac_loop_progress(const _tprogress_info& range, const ProgressFn& progress, int done, int total)
{
    if (!progress || total <= 0)
        return;
    progress(int(100.0 * (range.from + (range.to - range.from) * done / total)), int(100.0 * range.scale));
}

void verifyPairs(std::vector<MatchingImgPair*>& pairs, const _REGISTRATION_CONFIG& config,
                 const _tprogress_info* range, const ProgressFn& progress)
{
    RansacLoopContext context{&pairs, &config};
    ProgressFn report;
    if (range && progress)
        report = [range, &progress](int done, int total) { ransac_loop_progress(*range, progress, done, total); };
    // Pairs differ a hundredfold in their matches: the largest go first and
    // each worker takes the next pair when it is free, so that no worker is
    // left with two large ones at the end. Every pair draws its own samples,
    // so the order changes no result.
    std::vector<int> order(pairs.size());
    for (size_t k = 0; k < order.size(); ++k)
        order[k] = int(k);
    auto matchesOf = [&pairs](int k) { return pairs[size_t(k)] ? pairs[size_t(k)]->matches.size() : size_t(0); };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return matchesOf(a) > matchesOf(b); });
    ComputeParallel::forInTurn(
        0, int(order.size()), 0, [&](int k, void*) { ransac_loop(order[size_t(k)], &context); }, nullptr, report, 1);
}

} // namespace kvl::ZTMatching
