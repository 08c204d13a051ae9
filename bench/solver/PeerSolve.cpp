/*
 * Poses each control point as one two-residual block over three parameter blocks: the shared focal
 * length and the angles of the two cameras it links. peerSolve unpacks the flat start vector into
 * those blocks, lets the solver update them in place, then packs them back so that maxAngleError
 * can judge the result. Only the solve itself is timed.
 */
#include "PeerSolve.h"

#include <ceres/ceres.h>

#include <chrono>

namespace {

using zentrel_test::Observation;
using zentrel_test::RotationProblem;

// Two pixel residuals of one control point: camera A's point projected into
// camera B minus the observation there.
struct Transfer {
    explicit Transfer(const Observation& o_) : o(o_) {}
    template <typename T>
    bool operator()(const T* focal, const T* a, const T* b, T* residual) const
    {
        T ra[9], rb[9], out[2];
        zentrel_test::rotation(a[0], a[1], a[2], ra);
        zentrel_test::rotation(b[0], b[1], b[2], rb);
        // The focal block holds multiples of kFocalUnit, so it is scaled back before projecting.
        const T f = focal[0] * T(RotationProblem::kFocalUnit);
        zentrel_test::transfer(ra, rb, f, o.xa, o.ya, out);
        residual[0] = out[0] - T(o.xb);
        residual[1] = out[1] - T(o.yb);
        return true;
    }
    Observation o;
};

} // namespace

PeerResult peerSolve(const RotationProblem& problem, const std::vector<double>& start,
                     const std::string& derivatives, bool tight, int threads)
{
    const int cameras = problem.setup.cameras;
    std::vector<double> focal{start[0]};
    std::vector<std::array<double, 3>> angles(static_cast<size_t>(cameras));
    for (int c = 0; c < cameras; ++c)
        for (int i = 0; i < 3; ++i) {
            // A negative index marks an angle with no slot in start.
            const int k = problem.angleParam(c, i);
            angles[c][i] = k < 0 ? problem.truth[0][i] : start[k];
        }

    // The problem keeps raw pointers into focal and angles, so neither may be resized before the
    // solve ends. It owns the cost functions.
    ceres::Problem lsq;
    for (const Observation& o : problem.observations) {
        ceres::CostFunction* cost;
        if (derivatives == "auto")
            cost = new ceres::AutoDiffCostFunction<Transfer, 2, 1, 3, 3>(new Transfer(o));
        else
            cost = new ceres::NumericDiffCostFunction<Transfer, ceres::FORWARD, 2, 1, 3, 3>(new Transfer(o));
        lsq.AddResidualBlock(cost, nullptr, focal.data(), angles[o.a].data(), angles[o.b].data());
    }
    // Holding camera 0 fixed pins the common rotation. The block must already have been added by
    // the loop above.
    lsq.SetParameterBlockConstant(angles[0].data());
    // The bounds are in the block's units: a setup focal of 1000 allows 250 to 4000 after scaling.
    lsq.SetParameterLowerBound(focal.data(), 0, 0.25 * problem.setup.focal / RotationProblem::kFocalUnit);
    lsq.SetParameterUpperBound(focal.data(), 0, 4.0 * problem.setup.focal / RotationProblem::kFocalUnit);

    ceres::Solver::Options options;
    options.minimizer_type = ceres::TRUST_REGION;
    options.trust_region_strategy_type = ceres::LEVENBERG_MARQUARDT;
    options.linear_solver_type = ceres::SPARSE_NORMAL_CHOLESKY;
    options.num_threads = threads;
    options.max_num_iterations = 100;
    if (tight) {
        options.function_tolerance = 1e-16;
        options.gradient_tolerance = 1e-16;
        options.parameter_tolerance = 1e-8;
    }
    ceres::Solver::Summary summary;
    const auto t0 = std::chrono::steady_clock::now();
    ceres::Solve(options, &lsq, &summary);
    PeerResult r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.label = std::string("peer LM, sparse normal Cholesky, ") + (derivatives == "auto" ? "automatic" : "forward") +
              " derivatives, " + (tight ? "our tolerances" : "its default tolerances");
    // The first summary entry is the starting point, so 6 entries mean 5 iterations.
    r.iterations = int(summary.iterations.size()) - 1;
    r.finalCost = summary.final_cost;
    r.params.assign(size_t(problem.paramCount), 0.0);
    r.params[0] = focal[0];
    // Camera 0 is skipped because it was held constant.
    for (int c = 1; c < cameras; ++c)
        for (int i = 0; i < 3; ++i) r.params[problem.angleParam(c, i)] = angles[c][i];
    r.maxAngleError = problem.maxAngleError(r.params.data());
    return r;
}
