// Times the older single-row aligner's steps on two 12-megapixel 8-bit
// photos (4000 x 3000) cut from one textured scene 2600 columns apart: the
// warp onto the row's cylinder in the current model (worker pool) and the
// older model (calling thread), with and without the simple vignetting
// correction, and the overlap search of the pair. Prints seconds and
// megapixels per second. Run by hand: build/bin/singlerow_bench [rounds] [threads]
#include "bench/support/BestTime.h"
#include "core/PanoImage.h"
#include "core/ThreadPool.h"
#include "singlerow/OldSingleRowAlign.h"

#include "bench/common/ValueNoise.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

using namespace kvl;
using namespace kvl::singlerow;

namespace {

constexpr int kW = 4000, kH = 3000, kStep = 2600;

// Smooth value noise over a coarse random grid, one octave per channel.
std::unique_ptr<PanoImage> cut(const std::vector<float>& grid, int gw, int x0)
{
    return benchsupport::valueNoiseCut(grid, gw, kW, kH, x0, 0);
}

struct Unused : UnwarpedSource {
    bool reloadUnwarped(PanoImage*) override { return false; }
};

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int threads = argc > 2 ? std::max(1, std::atoi(argv[2])) : idealThreadCount();
    ThreadPool::pool.start(threads);
    std::printf("%d pool threads\n", threads);
    const int gw = (kW + kStep) / 16 + 2, gh = kH / 16 + 2;
    std::vector<float> grid(size_t(gw) * gh * 3);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(20, 235);
    for (float& g : grid)
        g = u(rng);
    const auto left = cut(grid, gw, 0), right = cut(grid, gw, kStep);
    const double mp = double(kW) * kH / 1e6;

    WarpSettings s;
    std::unique_ptr<PanoImage> work;
    auto fresh = [&] { work.reset(new PanoImage(left.get())); };
    struct Case {
        const char* name;
        bool old;
        double vignette;
    } cases[] = {{"warp, current model, pool", false, 0},
                 {"warp, current model + vignetting, pool", false, 0.5},
                 {"warp, older model, one thread", true, 0}};
    for (const Case& c : cases) {
        const double t = benchsupport::bestSeconds(fresh, [&] {
            if (c.old)
                GlobalAlign::focal_correction_old(work.get(), s, true, false, nullptr, 35.0, 0, 0.5, c.vignette);
            else
                GlobalAlign::focal_correction(work.get(), s, nullptr, nullptr, true, false, nullptr, 35.0, 0, 0.5,
                                              c.vignette);
        }, rounds);
        std::printf("%-42s %7.3f s  %6.1f MP/s\n", c.name, t, mp / t);
    }

    Unused unused;
    OldSingleRowAlign aligner(OldAlignSettings{}, unused);
    std::unique_ptr<PanoImage> r;
    const double t = benchsupport::bestSeconds([&] { r.reset(new PanoImage(right.get())); },
                                               [&] { aligner.alignImage(left.get(), r.get(), false); }, rounds);
    std::printf("%-42s %7.3f s  overlap %d px (true %d), vertical %d\n", "overlap search of the pair", t,
                r->srState.overlapX, kW - kStep, r->srState.overlapY);
    return 0;
}
