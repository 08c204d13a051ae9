// Times the geometric fit as the stitcher's final pass runs it: a ring of 30
// photos with 40 control points per neighbouring pair (noise 0.3 px), poses
// 2 degrees and the focal length 5 % off, one lens whose distortion is
// fitted, robust weighting. When the peer least-squares library is
// installed it solves the same residuals in the same run and the time ratio
// is printed. Usage: bench_geomfit [threads] [ours] (ours: skip the peer)
#include "align/ImageAdjustment.h"
#include "align/PanoRig.h"
#include "align/RegistrationConfig.h"
#include "core/ThreadPool.h"

#ifdef ZENTREL_BENCH_PEER
#include "PeerGeomFit.h"
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace kvl;
using namespace kvl::ZTRegistration;

namespace {

constexpr int kRounds = 5;

zentrel_test::RigSetup benchRig()
{
    zentrel_test::RigSetup s;
    s.photos = 30;
    s.pointsPerPair = 40;
    s.neighboursOnly = true;
    s.noise = 0.3;
    s.seed = 11;
    return s;
}

// Mean unweighted residual of a rig at its current poses, focal and lens.
double meanResidual(zentrel_test::Rig& rig)
{
    ImageAdjustment adjust(&rig.images, &rig.lenses, nullptr);
    std::vector<ZTMatching::MatchingImgPair*> used;
    auto t = adjust.buildTask(int32_t(rig.indices.size()), rig.indices.data(), rig.pairs, true, false, used);
    // The lens exactly as written, not nudged to the start magnitudes.
    const ImageDistortion* lens = rig.images[0]->projection.distortion;
    const _FeatureLens& L = t->lensRecords[0];
    if (lens) {
        const double v[8] = {lens->a, lens->b, lens->c, lens->d, lens->shiftPortrait[0], lens->shiftPortrait[1],
                             lens->shiftLandscape[0], lens->shiftLandscape[1]};
        for (int i = 0; i < 8; ++i) t->params[L.coefParam + i] = v[i] * L.distortionScale;
    }
    t->residualMode = MinimizePanoFeaturesTask::kUnweightedAngle;
    std::vector<double> r(size_t(t->residualCount));
    t->evaluate(t->params, r.data(), -1, -1, nullptr);
    double sum = 0.0;
    for (double v : r) sum += v;
    return sum / double(r.size());
}

struct OurResult {
    double seconds = 0.0;
    int iterations = 0;
    double mean = 0.0, neighbourError = 0.0, focalError = 0.0;
};

OurResult solveOurs()
{
    auto rig = zentrel_test::makeRig(benchRig());
    ImageAdjustment adjust(&rig->images, &rig->lenses, nullptr);
    double mean = 0.0;
    const auto t0 = std::chrono::steady_clock::now();
    adjust.adjust(int32_t(rig->indices.size()), rig->indices.data(), rig->pairs, true, false, &mean, true);
    const auto t1 = std::chrono::steady_clock::now();
    OurResult r;
    r.seconds = std::chrono::duration<double>(t1 - t0).count();
    r.iterations = adjust.lastIterations;
    r.mean = meanResidual(*rig);
    r.neighbourError = rig->worstNeighbourError();
    r.focalError = 100.0 * std::fabs(rig->focalOf(0) / rig->focal - 1.0);
    return r;
}

template <typename R, typename F>
R best(F run)
{
    R fastest = run();
    for (int i = 1; i < kRounds; ++i) {
        R r = run();
        if (r.seconds < fastest.seconds) fastest = r;
    }
    return fastest;
}

} // namespace

int main(int argc, char** argv)
{
    const int threads = argc > 1 ? std::max(1, std::atoi(argv[1])) : idealThreadCount();
    ThreadPool::pool.start(threads);
    InitRegistrationConfig();

    {
        auto rig = zentrel_test::makeRig(benchRig());
        int32_t points = 0;
        for (auto* p : rig->pairs) points += p->inlierCount;
        std::printf("rig: %d photos, %zu pairs, %d control points; start mean residual %.2f px; %d pool threads, "
                    "best of %d runs\n\n",
                    rig->setup.photos, rig->pairs.size(), points, meanResidual(*rig), threads, kRounds);
    }

    const OurResult ours = best<OurResult>(solveOurs);
    std::printf("%-30s %9.2f ms  %3d iterations  mean residual %.4f px  neighbour error %.4f deg  focal error "
                "%.4f %%\n",
                "ours (adjust, final pass)", ours.seconds * 1e3, ours.iterations, ours.mean, ours.neighbourError,
                ours.focalError);

#ifdef ZENTREL_BENCH_PEER
    const bool oursOnly = argc > 2 && std::string(argv[2]) == "ours";
    for (bool automatic : oursOnly ? std::vector<bool>{} : std::vector<bool>{false, true}) {
        double mean = 0.0;
        const PeerResult peer = best<PeerResult>([&] {
            auto rig = zentrel_test::makeRig(benchRig());
            PeerResult r = peerGeomFit(*rig, automatic, threads);
            mean = meanResidual(*rig);
            return r;
        });
        std::printf("%-30s %9.2f ms  %3d iterations  mean residual %.4f px  neighbour error %.4f deg  focal error "
                    "%.4f %%  ours / peer = %.2f\n",
                    peer.label.c_str(), peer.seconds * 1e3, peer.iterations, mean, peer.neighbourError,
                    peer.focalError, ours.seconds / peer.seconds);
    }
#else
    std::printf("\npeer least-squares library not found at configure time: no comparison\n");
#endif
    ThreadPool::pool.stop();
    return 0;
}
