// The bounded trust-region Levenberg-Marquardt solver of the alignment: it
// minimises half the sum of squared (optionally Huber-weighted) residuals of
// a MinimizeTask inside its box bounds and relative step limits. Forward-
// difference Jacobian with columns scaled once per solve, damped normal
// equations by sparse Cholesky, steps projected onto the box and shortened by
// a line search when the task is constrained.
// A caller creates one object per solve on its stack. solve() runs on the
// calling thread; Jacobian columns, gradient and normal matrix run on the
// worker pool, with results independent of the worker count. Failures are not
// errors: whatever the termination code, the task's parameters hold the best
// accepted point.
#pragma once

#include "align/Evaluator.h"
#include "align/Jacobi.h"
#include "align/LineSearch.h"
#include "align/MinimizeTask.h"
#include "align/NormalEquations.h"
#include "core/ProgressInfo.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace kvl {
namespace ZTRegistration {

class TrustRegionLM {
public:
    using ProgressCallback = std::function<void(int32_t, int32_t)>;

    // pattern: null or paramCount row-run lists with nonZeroCount rows in all.
    // progress: null, or the range to report into through callback (value,
    // total) once per iteration; without a record a given callback is called
    // with (-1, -1). termination may be null.
    void solve(MinimizeTask* task, const SolverOptions& options, solverTerminationType* termination,
               const RowRunList* pattern = nullptr, int32_t nonZeroCount = 0,
               _tprogress_info* progress = nullptr, const ProgressCallback& callback = {});

    // The radius is divided by this after an accepted step of quality rho:
    // rho = 1 triples it, rho = 0.5 grows it by 1/0.875.
    static double radiusDivisor(double rho);

    // Summary of the last solve, for diagnostics and benchmarks.
    int32_t iteration = 0;
    int32_t evaluations = 0;
    int32_t acceptedSteps = 0;
    int32_t rejectedSteps = 0;
    int32_t consecutiveInvalidSteps = 0;
    double cost = 0.0;
    double bestCost = 0.0;
    double radius = 0.0;
    double gradientMaxNorm = 0.0;

private:
    void evaluateGradientAndJacobian(const SolverOptions& options, bool useHuber, bool firstEvaluation);
    // P(v): the box projection with the task's bounds and step limits.
    void project(double* out, const double* from, const double* step) const;
    // Solves the damped normal equations for scaledStep, holding parameters
    // on an active bound fixed; false when the factorisation fails.
    bool computeStep();
    void releaseState();

    MinimizeTask* task = nullptr;
    int32_t n = 0;
    int32_t m = 0;

    std::vector<double> x, candidate, lower, upper, stepLimit;
    std::vector<double> projectedPoint, projectedGradientStep, gradient, delta, scaledStep, columnScale;
    std::vector<double> residuals, candidateResiduals, modelResiduals;
    std::vector<double> normalMatrix, diagonal, damping, scaledGradient;
    std::vector<double> heldNormal, heldRhs; // the system with held parameters

    double candidateCost = 0.0;
    double xNorm = 0.0;
    double modelCostChange = 0.0;
    double maxRadius = 0.0;
    double minRadius = 0.0;
    double minDiagonal = 0.0;
    double maxDiagonal = 0.0;
    double decreaseFactor = 2.0;
    bool reuseDiagonal = false;
    bool accepted = false;
    bool stepValid = false;
    double gradientNorm = 0.0;
    double stepNorm = 0.0;
    double costChange = 0.0;
    double stepQuality = 0.0;

    Jacobi mainJacobian;
    Jacobi lineSearchJacobian;
    Evaluator evaluator;
    NormalEquations normalEquations;
    LineSearch lineSearch;
};

} // namespace ZTRegistration
} // namespace kvl
