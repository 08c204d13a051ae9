#include "align/LineSearch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <limits>

#include "align/JamaLU.h"

namespace kvl {
namespace ZTRegistration {

namespace {

// Grid of the polynomial minimisation: 64 points, refined this often.
constexpr int kGridIntervals = 63;
constexpr int kRefinements = 4;
// Contraction after a trial whose cost is not a number.
constexpr double kInvalidTrialContraction = 0.5;

} // namespace

double Polynomial::value(double t) const
{
    double v = 0.0;
    for (double c : coefficients) v = v * t + c;
    return v;
}

Polynomial LineSearch::interpolate(const std::vector<FunctionSample>& samples)
{
    int k = 0;
    for (const FunctionSample& s : samples) k += int(s.valueValid) + int(s.slopeValid);
    Polynomial p;
    if (k == 0) return p;
    const int degree = k - 1;
    TNT::Array2D<double> a(k, k, 0.0);
    TNT::Array1D<double> b(k, 0.0);
    int row = 0;
    for (const FunctionSample& s : samples) {
        if (s.valueValid) {
            for (int j = 0; j < k; ++j) a[row][j] = std::pow(s.x, degree - j);
            b[row++] = s.value;
        }
        if (s.slopeValid) {
            for (int j = 0; j < k; ++j) {
                const int power = degree - j;
                a[row][j] = power >= 1 ? power * std::pow(s.x, power - 1) : 0.0;
            }
            b[row++] = s.slope;
        }
    }
    JAMA::LU<double> lu(a);
    TNT::Array1D<double> c = lu.solve(b); // empty when singular
    for (int i = 0; i < c.dim1(); ++i) p.coefficients.push_back(c[i]);
    return p;
}

double LineSearch::minimize(const Polynomial& p, double lo, double hi,
                            const std::vector<FunctionSample>& samples)
{
    double best = std::numeric_limits<double>::max();
    double at = 0.0;
    double a = lo, b = hi;
    for (int pass = 0; pass < kRefinements; ++pass) {
        const double fa = p.value(a), fb = p.value(b);
        int index;
        if (std::min(fa, best) > fb) {
            at = b;
            index = kGridIntervals;
        } else {
            index = 0;
            if (fa < best) at = a;
        }
        best = std::min(best, std::min(fa, fb));
        // Below a quadratic the ends already hold the minimum.
        if (p.coefficients.size() < 3) break;
        const double h = (b - a) / kGridIntervals;
        for (int i = 1; i < kGridIntervals; ++i) {
            const double t = a + i * h;
            const double v = p.value(t);
            if (v < best) {
                best = v;
                at = t;
                index = i;
            }
        }
        if (pass + 1 == kRefinements) break;
        if (index == 0) {
            b = a + h;
        } else if (index == kGridIntervals) {
            // Keep b itself, so that a minimum at the end stays exactly there.
            a = a + (kGridIntervals - 1) * h;
        } else {
            const double left = a + (index - 1) * h;
            b = a + (index + 1) * h;
            a = left;
        }
    }
    for (const FunctionSample& s : samples) {
        if (s.x >= lo && s.x <= hi && p.value(s.x) < best) {
            best = p.value(s.x);
            at = s.x;
        }
    }
    return at;
}

bool LineSearch::enabled(const SolverOptions& options)
{
    return options.lineSearchSufficientDecrease > 0.0 && options.lineSearchSufficientDecrease < 1.0 &&
           options.maxLineSearchIterations > 0;
}

bool LineSearch::lastTrialAt(const double* point, int32_t n) const
{
    // Bit for bit: the same point gives the same residuals.
    return trialEvaluated && n >= 0 && size_t(n) == trialPoint.size() &&
           std::memcmp(point, trialPoint.data(), size_t(n) * sizeof(double)) == 0;
}

bool LineSearch::search(const double* x, double f0, double* delta, const double* gradient,
                        const SolverOptions& options, Evaluator& evaluator, Jacobi& jacobian)
{
    const int32_t n = std::max(evaluator.task->paramCount, 0);
    const int32_t m = std::max(evaluator.task->residualCount, 0);
    trialPoint.resize(size_t(n));
    trialResiduals.resize(size_t(m));
    trialGradient.resize(size_t(n));

    double g0 = 0.0, dmax = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        g0 += gradient[i] * delta[i];
        dmax = std::max(dmax, std::fabs(delta[i]));
    }
    iterations = costEvaluations = slopeEvaluations = 0;
    finalStep = 1.0;
    trialEvaluated = false;
    const FunctionSample initial{0.0, f0, g0, true, true};
    FunctionSample previous, current;
    double alpha = 1.0;
    for (;;) {
        previous = current;
        current = FunctionSample{alpha, 0.0, 0.0, false, false};
        for (int32_t i = 0; i < n; ++i) trialPoint[i] = x[i] + alpha * delta[i];
        // The cost decides whether the trial is taken; the slope there only
        // shapes the next trial's size. So the Jacobian, which costs one
        // probe per parameter, is formed only for a trial that is followed
        // by another: a search that takes its full step forms none.
        double cost = 0.0;
        evaluator.evaluate(trialPoint.data(), trialResiduals.data(), nullptr, nullptr, cost, false,
                           options.useHuberLoss, false);
        trialCost = cost;
        trialEvaluated = true;
        ++costEvaluations;
        ++iterations;

        // Armijo first, so the trial that uses up the budget can still be
        // taken; a cost that is not a number fails the comparison.
        if (cost <= f0 + options.lineSearchSufficientDecrease * alpha * g0) {
            finalStep = alpha;
            for (int32_t i = 0; i < n; ++i) delta[i] *= alpha;
            return true;
        }
        if (iterations >= options.maxLineSearchIterations) return false;

        // The same point again, now with its Jacobian: the cost comes out
        // the same, and the gradient gives the slope.
        evaluator.evaluate(trialPoint.data(), trialResiduals.data(), trialGradient.data(), &jacobian,
                           cost, false, options.useHuberLoss, true);
        ++slopeEvaluations;
        double slope = 0.0;
        for (int32_t i = 0; i < n; ++i) slope += delta[i] * trialGradient[i];
        // A trial that is not a number says nothing about the shape of the
        // cost; it stays out of every fit.
        const bool finite = std::isfinite(cost) && std::isfinite(slope);
        current.value = cost;
        current.valueValid = finite;
        current.slope = slope;
        current.slopeValid = finite;

        const double lo = options.lineSearchLowerFraction * alpha;
        const double hi = options.lineSearchUpperFraction * alpha;
        double next;
        if (finite) {
            std::vector<FunctionSample> fit{initial, current};
            if (previous.valueValid) fit.push_back(previous);
            next = minimize(interpolate(fit), lo, hi, fit);
        } else {
            next = std::max(lo, std::min(hi, kInvalidTrialContraction * alpha));
        }
        if (!(next * dmax >= options.minLineSearchStep)) return false;
        alpha = next;
    }
}

} // namespace ZTRegistration
} // namespace kvl
