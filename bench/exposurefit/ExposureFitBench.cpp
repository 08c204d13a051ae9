// The photometric fit of a closed row: twelve photos, 1,000 pixel pairs per
// overlap made with the model (exposures, a shared falloff, the default
// response, 8-bit rounding), fitted as the stitcher fits them. Prints the
// solve time on one worker and on the pool, with the dependency runs and
// without them (every probe then recomputes every residual), and the largest
// exposure error in EV.
#include "align/MinimizeExposureTask.h"
#include "align/TrustRegionLM.h"
#include "bench/support/BestTime.h"
#include "core/ExposureCorrection.h"
#include "core/InvEMoR.h"
#include "core/ThreadPool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

using namespace kvl::ZTRegistration;
using benchsupport::bestSeconds;

namespace {

// Makes samples from exposures and a falloff that are known, has the solver recover them, and
// scores the answer against the truth. makeSamples runs the model forwards, from scene brightness
// to rounded grey; main then fits the same samples in four settings, one worker or the pool, with
// or without the runs. Each timed call builds its own records and solver, so no call starts from
// an earlier solution.
constexpr int kPhotos = 12;
constexpr int kPerPair = 1000;

// Linear interpolation in a table of 1024 entries over 0 to 1, clamped at both ends. For v = 0.5,
// s is 511.5, so the result lies halfway between entries 511 and 512.
double lookup(const double* t, double v)
{
    // With 1 and above handled here, i is at most 1022 below and t[i + 1] stays inside the table.
    if (v >= 1) return t[1023];
    if (v < 0) return t[0];
    const double s = v * 1023;
    const int i = int(s);
    return t[i] + (t[i + 1] - t[i]) * (s - i);
}

std::vector<_ExposureSample> makeSamples(const std::vector<double>& exposure, const double* k)
{
    double inv[1024], fwd[1024];
    InvEMoR::createInvEMoRLut(inv, ExposureCorrection::default_emor);
    InvEMoR::createInvEMoRLut(inv, fwd, ExposureCorrection::default_emor, 0);
    // The fixed seed gives all four settings and repeated runs of the program the same samples.
    std::mt19937 rng(5);
    // The range keeps clear of the clamp in lookup: the largest exposure is below 2^0.6 = 1.52 and
    // the falloff never exceeds 1, so no value passes 0.76.
    std::uniform_real_distribution<double> scene(0.03, 0.5), radius(0.0, 1.0);
    // Coefficients run from the highest power down: k[2] belongs to r^2, k[0] to r^6. With main's
    // values the corner at r = 1 gets 1 - 0.3 + 0.05 = 0.75.
    auto vig = [k](double r) {
        const double r2 = r * r;
        return 1 + k[2] * r2 + k[1] * r2 * r2 + k[0] * r2 * r2 * r2;
    };
    auto grey = [](double v) {
        const uint32_t c = uint32_t(std::lround(255 * v));
        return 0xff000000u | c << 16 | c << 8 | c;
    };
    std::vector<_ExposureSample> out;
    for (int a = 0; a < kPhotos; ++a)
        for (int i = 0; i < kPerPair; ++i) {
            _ExposureSample s;
            s.imageA = a;
            // The modulo pairs photo 11 with photo 0 and so closes the row.
            s.imageB = (a + 1) % kPhotos;
            s.radiusA = radius(rng);
            s.radiusB = radius(rng);
            // Both sides of a pair see the same brightness, so their greys differ only through
            // exposure, falloff and rounding.
            const double e = scene(rng);
            s.colourA = grey(lookup(fwd, e * exposure[size_t(s.imageA)] * vig(s.radiusA)));
            s.colourB = grey(lookup(fwd, e * exposure[size_t(s.imageB)] * vig(s.radiusB)));
            out.push_back(s);
        }
    return out;
}

} // namespace

int main()
{
    std::vector<double> truth;
    for (int i = 0; i < kPhotos; ++i) truth.push_back(std::exp2(0.6 * std::sin(i * 1.7)));
    // Matches the photo that the fit holds fixed; the other exposures are measured against it.
    truth[0] = 1.0;
    const double k[3] = {0.0, 0.05, -0.3};
    const std::vector<_ExposureSample> samples = makeSamples(truth, k);
    std::printf("%d photos, %zu samples, vignetting fitted\n", kPhotos, samples.size());

    const int poolThreads = std::min(8, kvl::idealThreadCount());
    double seconds[2][2] = {};
    for (int withRuns = 1; withRuns >= 0; --withRuns)
        for (int t = 0; t < 2; ++t) {
            kvl::ThreadPool::pool.start(t == 0 ? 1 : poolThreads);
            double worst = 0;
            int iterations = 0;
            seconds[withRuns][t] = bestSeconds([&] {
                std::vector<_ImgExposureParams> records(kPhotos);
                for (auto& r : records) std::copy(ExposureCorrection::default_emor, ExposureCorrection::default_emor + 5, r.emor);
                // Pairs only tell exposures relative to each other. Without one fixed photo the
                // common level would be free and the comparison with truth meaningless.
                records[0].fixedExposure = true;
                MinimizeExposureTask task(kPhotos, records.data(), samples.data(), int(samples.size()), true, false);
                SolverOptions options;
                options.useHuberLoss = true;
                solverTerminationType code;
                TrustRegionLM solver;
                if (withRuns)
                    solver.solve(&task, options, &code, task.pattern(), task.dependencyCount);
                else
                    solver.solve(&task, options, &code);
                iterations = solver.iteration;
                task.readSolution(records.data());
                worst = 0;
                // Error as a ratio in stops: an exposure 1% too high counts as log2(1.01) = 0.014
                // EV.
                for (int i = 0; i < kPhotos; ++i)
                    worst = std::max(worst, std::fabs(std::log2(records[size_t(i)].exposure / truth[size_t(i)])));
            });
            // Stopped here because the next round starts the pool with another number of workers.
            kvl::ThreadPool::pool.stop();
            std::printf("%-16s %d worker(s): %8.1f ms, %d iterations, largest error %.4f EV\n",
                        withRuns ? "with runs" : "without runs", t == 0 ? 1 : poolThreads,
                        seconds[withRuns][t] * 1e3, iterations, worst);
        }
    std::printf("runs speed-up: %.2fx on one worker, %.2fx on the pool; pool speed-up with runs %.2fx\n",
                seconds[0][0] / seconds[1][0], seconds[0][1] / seconds[1][1], seconds[1][0] / seconds[1][1]);
    return 0;
}
