#include "align/TrustRegionLM.h"

#include "align/SolverMath.h"

#include <algorithm>
#include <cmath>

namespace kvl {
namespace ZTRegistration {

namespace {

constexpr double kStartRadius = 10000.0;
constexpr double kMaxRadius = 1e16;
// Clamp of the normal matrix diagonal used for damping: a zero column still
// gets a positive pivot, a huge one cannot swamp the damping.
constexpr double kMinDiagonal = 1e-8;
constexpr double kMaxDiagonal = 1e32;
// Share of the remaining progress range reported per iteration.
constexpr double kProgressShare = 0.1;

} // namespace

double TrustRegionLM::radiusDivisor(double rho)
{
    const double t = 1.5 * rho - 0.75;
    return std::max(1.0 - t * t * t - 0.25 * rho, 1.0 / 3.0);
}

void TrustRegionLM::project(double* out, const double* from, const double* step) const
{
    SolverMath::a_add_boxed(out, from, step, lower.data(), upper.data(), stepLimit.data(), n);
}

void TrustRegionLM::evaluateGradientAndJacobian(const SolverOptions& options, bool useHuber,
                                                bool firstEvaluation)
{
    evaluator.evaluate(x.data(), residuals.data(), gradient.data(), &mainJacobian, cost,
                       firstEvaluation, useHuber, true);
    mainJacobian.scaleColumns(columnScale.data());
    // Stationarity on the box: the point is stationary when the gradient step
    // x - g, projected back onto the box, does not move it.
    for (int32_t i = 0; i < n; ++i) projectedGradientStep[i] = -gradient[i];
    project(projectedPoint.data(), x.data(), projectedGradientStep.data());
    SolverMath::a_sub(projectedGradientStep.data(), x.data(), projectedPoint.data(), n);
    gradientMaxNorm = 0.0;
    for (int32_t i = 0; i < n; ++i) gradientMaxNorm = std::max(gradientMaxNorm, std::fabs(projectedGradientStep[i]));
    gradientNorm = SolverMath::norm(projectedGradientStep.data(), n);
}

bool TrustRegionLM::computeStep()
{
    const size_t N = size_t(n);
    if (!normalEquations.solve(n, normalMatrix.data(), damping.data(), scaledGradient.data(),
                               scaledStep.data()))
        return false;
    for (double& v : scaledStep) v = -v;

    // A parameter sitting on a bound whose step points out of the box would
    // be clipped back by the projection, but its share of the coupled step
    // still drags the other parameters along; the projected step can then
    // stall short of the constrained minimum. Where the descent direction
    // also leaves the box the bound is truly binding: such parameters are held
    // fixed and the others solved for again, until no binding parameter's
    // step leaves the box. A parameter that the gradient pulls inside is never
    // held (holding it could freeze a point that is not stationary); its step
    // is left to the projection.
    std::vector<char> held;
    for (int32_t pass = 0; pass < n; ++pass) {
        bool more = false;
        for (int32_t i = 0; i < n; ++i) {
            const double d = scaledStep[i] * columnScale[i];
            const double g = scaledGradient[i];
            const bool out =
                (x[i] <= lower[i] && d < 0.0 && g >= 0.0) || (x[i] >= upper[i] && d > 0.0 && g <= 0.0);
            if (!out || (!held.empty() && held[i])) continue;
            if (held.empty()) held.assign(N, 0);
            held[i] = 1;
            more = true;
        }
        if (!more) break;
        heldNormal = normalMatrix;
        heldRhs = scaledGradient;
        for (int32_t i = 0; i < n; ++i) {
            if (!held[i]) continue;
            for (int32_t j = 0; j < n; ++j) {
                heldNormal[size_t(i) * N + j] = 0.0;
                heldNormal[size_t(j) * N + i] = 0.0;
            }
            heldNormal[size_t(i) * N + i] = 1.0;
            heldRhs[i] = 0.0;
        }
        if (!normalEquations.solve(n, heldNormal.data(), damping.data(), heldRhs.data(), scaledStep.data()))
            return false;
        for (double& v : scaledStep) v = -v;
        for (int32_t i = 0; i < n; ++i)
            if (held[i]) scaledStep[i] = 0.0;
    }
    return true;
}

void TrustRegionLM::releaseState()
{
    for (auto* v : {&x, &candidate, &lower, &upper, &stepLimit, &projectedPoint, &projectedGradientStep,
                    &gradient, &delta, &scaledStep, &columnScale, &residuals, &candidateResiduals,
                    &modelResiduals, &normalMatrix, &diagonal, &damping, &scaledGradient, &heldNormal,
                    &heldRhs})
        *v = {};
    mainJacobian.release();
    lineSearchJacobian.release();
    evaluator.release();
    normalEquations = NormalEquations();
    lineSearch = LineSearch();
}

void TrustRegionLM::solve(MinimizeTask* task_, const SolverOptions& options,
                          solverTerminationType* termination, const RowRunList* pattern,
                          int32_t nonZeroCount, _tprogress_info* progress, const ProgressCallback& callback)
{
    double progressValue = 0.0, progressTarget = 0.0;
    int32_t progressTotal = 0;
    if (progress) {
        progressValue = progress->from;
        progressTarget = progress->to;
        progressTotal = int32_t(progress->scale * 100.0);
    }

    task = task_;
    n = std::max(task->paramCount, 0);
    m = std::max(task->residualCount, 0);
    radius = kStartRadius;
    minRadius = options.minTrustRegionRadius;
    maxRadius = kMaxRadius;
    minDiagonal = kMinDiagonal;
    maxDiagonal = kMaxDiagonal;
    decreaseFactor = 2.0;
    reuseDiagonal = false;

    const size_t N = size_t(n), M = size_t(m);
    upper.assign(N, kUnboundedUpper);
    lower.assign(N, kUnboundedLower);
    stepLimit.assign(N, -1.0);
    columnScale.assign(N, 1.0);
    delta.assign(N, 0.0);
    x.assign(task->params, task->params + N);
    for (auto* v : {&candidate, &projectedPoint, &projectedGradientStep, &gradient, &scaledStep,
                    &diagonal, &damping, &scaledGradient})
        v->assign(N, 0.0);
    normalMatrix.assign(N * N, 0.0);
    for (auto* v : {&residuals, &candidateResiduals, &modelResiduals}) v->assign(M, 0.0);
    task->getBounds(lower.data(), upper.data(), stepLimit.data());

    mainJacobian.init(m, n, pattern, nonZeroCount);
    lineSearchJacobian.init(m, n, pattern, nonZeroCount);
    iteration = evaluations = acceptedSteps = rejectedSteps = consecutiveInvalidSteps = 0;
    evaluator.init(task, columnScale.data(), &evaluations, options.useHuberLoss, options.huberK,
                   options.centralDifferences);
    bestCost = kUnboundedUpper;

    xNorm = SolverMath::norm(x.data(), n);
    evaluateGradientAndJacobian(options, options.useHuberLoss, true);
    accepted = stepValid = true;

    solverTerminationType code = SOLVER_RUNNING;
    for (;;) {
        if (accepted) {
            ++acceptedSteps;
            // The task's vector only ever receives a point that lowered the cost.
            if (cost < bestCost) {
                bestCost = cost;
                std::copy(x.begin(), x.end(), task->params);
            }
        } else {
            ++rejectedSteps;
        }
        task->iterationCallback(x.data());

        if (iteration >= options.maxIterations) {
            code = SOLVER_MAX_ITERATIONS;
            break;
        }
        if (options.minTrustRegionRadius >= radius) {
            code = SOLVER_MIN_TRUST_REGION;
            break;
        }
        if (options.gradientTolerance >= gradientMaxNorm && accepted) {
            code = SOLVER_GRADIENT_TOLERANCE;
            break;
        }

        if (progress) {
            progressValue += (progressTarget - progressValue) * kProgressShare;
            if (callback) callback(int32_t(progressValue * 100.0), progressTotal);
        } else if (callback) {
            callback(-1, -1);
        }

        ++iteration;
        code = SOLVER_RUNNING;
        stepNorm = costChange = stepQuality = gradientMaxNorm = gradientNorm = 0.0;
        accepted = stepValid = false;

        // The Levenberg-Marquardt step in scaled units.
        mainJacobian.normalMatrix(normalMatrix.data());
        mainJacobian.leftMultiply(scaledGradient.data(), residuals.data());
        if (!reuseDiagonal)
            for (int32_t i = 0; i < n; ++i)
                diagonal[i] = std::min(maxDiagonal, std::max(minDiagonal, normalMatrix[size_t(i) * N + i]));
        for (int32_t i = 0; i < n; ++i) damping[i] = diagonal[i] / radius;
        if (!computeStep()) {
            code = SOLVER_LINEAR_SOLVE_FAILED;
            break;
        }
        reuseDiagonal = true;

        mainJacobian.multiply(modelResiduals.data(), scaledStep.data());
        double change = 0.0;
        for (size_t k = 0; k < M; ++k) change += (0.5 * modelResiduals[k] + residuals[k]) * modelResiduals[k];
        modelCostChange = -change;
        stepValid = m > 0 && modelCostChange > 0.0;
        if (!stepValid) {
            if (++consecutiveInvalidSteps < options.maxConsecutiveInvalidSteps) continue;
            code = SOLVER_INVALID_STEPS;
            break;
        }
        consecutiveInvalidSteps = 0;
        for (int32_t i = 0; i < n; ++i) delta[i] = scaledStep[i] * columnScale[i];

        bool searched = false;
        if (task->isConstrained()) {
            project(candidate.data(), x.data(), delta.data());
            SolverMath::a_sub(delta.data(), candidate.data(), x.data(), n);
            if (LineSearch::enabled(options)) {
                lineSearch.search(x.data(), cost, delta.data(), gradient.data(), options, evaluator,
                                  lineSearchJacobian);
                searched = true;
            }
        }
        project(candidate.data(), x.data(), delta.data());
        if (searched && lineSearch.lastTrialAt(candidate.data(), n)) {
            // The line search's last trial was this point.
            std::copy(lineSearch.lastResiduals().begin(), lineSearch.lastResiduals().end(),
                      candidateResiduals.begin());
            candidateCost = lineSearch.lastCost();
        } else {
            evaluator.evaluate(candidate.data(), candidateResiduals.data(), nullptr, nullptr, candidateCost,
                               false, options.useHuberLoss, false);
        }

        double squaredStep = 0.0;
        for (int32_t i = 0; i < n; ++i) squaredStep += (x[i] - candidate[i]) * (x[i] - candidate[i]);
        stepNorm = std::sqrt(squaredStep);
        costChange = cost - candidateCost;
        // Written as negated "greater than" so that a NaN on either side stops.
        if (!(std::fabs(costChange) > cost * options.functionTolerance)) {
            code = SOLVER_FUNCTION_TOLERANCE;
            break;
        }
        if (!(stepNorm > (xNorm + options.parameterTolerance) * options.parameterTolerance)) {
            code = SOLVER_PARAMETER_TOLERANCE;
            break;
        }

        stepQuality = (bestCost - candidateCost) / modelCostChange;
        accepted = stepQuality > options.minRelativeDecrease;
        if (!accepted) {
            radius /= decreaseFactor;
            decreaseFactor *= 2.0;
            reuseDiagonal = true;
            continue;
        }
        x.swap(candidate);
        xNorm = SolverMath::norm(x.data(), n);
        evaluateGradientAndJacobian(options, options.useHuberLoss, false);
        radius = std::min(radius / radiusDivisor(stepQuality), maxRadius);
        decreaseFactor = 2.0;
        reuseDiagonal = false;
    }

    if (termination) *termination = code;
    releaseState();
}

} // namespace ZTRegistration
} // namespace kvl
