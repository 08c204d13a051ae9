#include "align/MatchingImgPair.h"

#include "align/Ransac.h"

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

} // namespace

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
    ComputeParallel::forInterleaved(0, int(pairs.size()), 0, ransac_loop, &context, report, 1);
}

} // namespace kvl::ZTMatching
