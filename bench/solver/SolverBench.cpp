// Times the trust-region solver on the problem the alignment poses: 30
// photos on a ring, 40 control points per neighbouring pair, a shared focal
// length and yaw, pitch, roll per photo, solved from a perturbed start. When
// the peer least-squares library is installed, the same problem is solved by
// it in the same run and the time ratio is printed.
#include "align/RotationProblem.h"
#include "align/TrustRegionLM.h"
#include "core/ThreadPool.h"

#ifdef ZENTREL_BENCH_PEER
#include "PeerSolve.h"
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace kvl::ZTRegistration;
using zentrel_test::RotationProblem;

namespace {

constexpr int kRounds = 7;

struct OurResult {
    double seconds = 0.0;
    int iterations = 0;
    int evaluations = 0;
    double finalCost = 0.0;
    double maxAngleError = 0.0;
    solverTerminationType code = SOLVER_RUNNING;
};

OurResult solveOurs(const RotationProblem::Setup& setup, bool withPattern)
{
    RotationProblem task(setup);
    SolverOptions options; // the geometric alignment's values without robust weighting
    options.maxIterations = 50;
    TrustRegionLM solver;
    OurResult r;
    const auto t0 = std::chrono::steady_clock::now();
    solver.solve(&task, options, &r.code, withPattern ? task.pattern.data() : nullptr,
                 withPattern ? task.nonZeros : 0);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.iterations = solver.iteration;
    r.evaluations = solver.evaluations;
    r.finalCost = solver.bestCost;
    r.maxAngleError = task.maxAngleError(task.params);
    return r;
}

// The fastest of a few rounds, as every benchmark driver times, so that a
// busy machine distorts the figures as little as possible. Each round builds
// its problem afresh, outside the timed solve.
template <typename Result, typename Run>
Result best(Run run)
{
    Result fastest = run();
    for (int i = 1; i < kRounds; ++i) {
        Result r = run();
        if (r.seconds < fastest.seconds) fastest = r;
    }
    return fastest;
}

} // namespace

int main(int argc, char** argv)
{
    const int threads = argc > 1 ? std::max(1, std::atoi(argv[1])) : kvl::idealThreadCount();
    kvl::ThreadPool::pool.start(threads);

    RotationProblem::Setup setup;
    setup.cameras = 30;
    setup.pointsPerPair = 40;
    setup.noise = 0.3;
    setup.startError = 2.0;
    setup.fitFocal = true;
    setup.focalStartError = 0.05;
    setup.seed = 11;
    RotationProblem problem(setup);
    std::vector<double> start(problem.params, problem.params + problem.paramCount);
    std::vector<double> residuals(size_t(problem.residualCount));
    problem.evaluate(start.data(), residuals.data(), -1, -1, nullptr);
    double startCost = 0.0;
    for (double r : residuals) startCost += 0.5 * r * r;

    std::printf("problem: %d photos, %d control points per pair, %d parameters, %d residuals, "
                "%d Jacobian entries\n",
                setup.cameras, setup.pointsPerPair, problem.paramCount, problem.residualCount, problem.nonZeros);
    std::printf("start: cost %.6g, largest angle error %.3f deg; %d pool threads, best of %d runs\n\n",
                startCost, problem.maxAngleError(start.data()), threads, kRounds);

    const OurResult sparse = best<OurResult>([&] { return solveOurs(setup, true); });
    const OurResult dense = best<OurResult>([&] { return solveOurs(setup, false); });
    auto printOurs = [](const char* label, const OurResult& r) {
        std::printf("%-58s %9.2f ms  %3d iterations  %4d evaluations  cost %.9g  angle error %.4f deg  code %d\n",
                    label, r.seconds * 1e3, r.iterations, r.evaluations, r.finalCost, r.maxAngleError,
                    int(r.code));
    };
    printOurs("ours, compressed Jacobian", sparse);
    printOurs("ours, dense Jacobian", dense);

#ifdef ZENTREL_BENCH_PEER
    std::printf("\n");
    double headline = 0.0;
    for (const char* derivatives : {"auto", "forward"})
        for (bool tight : {false, true}) {
            PeerResult peer = best<PeerResult>([&] { return peerSolve(problem, start, derivatives, tight, threads); });
            std::printf("%s\n  %9.2f ms  %3d iterations  cost %.9g  angle error %.4f deg  "
                        "ours (compressed) / peer = %.2f\n",
                        peer.label.c_str(), peer.seconds * 1e3, peer.iterations, peer.finalCost, peer.maxAngleError,
                        sparse.seconds / peer.seconds);
            if (!tight && std::string(derivatives) == "auto") headline = sparse.seconds / peer.seconds;
        }
    std::printf("\nour time / peer time (peer with automatic derivatives and its default tolerances): %.2f\n",
                headline);
#else
    std::printf("\npeer least-squares library not found at configure time: no comparison\n");
#endif
    kvl::ThreadPool::pool.stop();
    return 0;
}
