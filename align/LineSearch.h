// Backtracking line search along the solver's projected step: shortens the
// step until the Armijo sufficient-decrease condition holds, choosing each new
// step size as the minimiser of a polynomial that interpolates the cost and
// slope at the sizes already tried. It only scales the step; acceptance stays
// with the solver. Part of one solve, on its thread (the trial Jacobian is
// probed on the pool by the Evaluator). A trial whose cost is not a number is
// a failed trial; running out of trials or of step size is "no success".
#pragma once

#include "align/Evaluator.h"
#include "align/Jacobi.h"
#include "align/MinimizeTask.h"

#include <cstdint>
#include <vector>

namespace kvl {
namespace ZTRegistration {

// One sample of the cost along the search direction.
struct FunctionSample {
    double x = 0.0;     // step size
    double value = 0.0; // cost there
    double slope = 0.0; // directional derivative there
    bool valueValid = false;
    bool slopeValid = false;
};

// Coefficients highest power first; no coefficients is the zero polynomial.
struct Polynomial {
    std::vector<double> coefficients;
    double value(double t) const;
};

class LineSearch {
public:
    // The polynomial of the least degree through every valid value and slope
    // of the samples; empty when the interpolation system is singular.
    static Polynomial interpolate(const std::vector<FunctionSample>& samples);

    // A minimiser of p on [lo, hi] by repeated refinement of a 64-point grid;
    // a sample lying in [lo, hi] that is lower still wins. Ties keep the
    // point found first.
    static double minimize(const Polynomial& p, double lo, double hi,
                           const std::vector<FunctionSample>& samples);

    // True when the options switch the search on.
    static bool enabled(const SolverOptions& options);

    // Searches from x (n) with cost f0 along delta (n, the projected step),
    // whose directional derivative is gradient . delta. On success delta is
    // multiplied by the accepted step size and true is returned; otherwise
    // delta is unchanged. Each trial is evaluated for its cost; a trial that
    // another one follows is evaluated again with `jacobian` for its slope.
    // Huber weighting as in the options.
    bool search(const double* x, double f0, double* delta, const double* gradient,
                const SolverOptions& options, Evaluator& evaluator, Jacobi& jacobian);

    // The last trial evaluated: its point, residuals (m, Huber-weighted as
    // the options say) and cost. The solver's candidate is often that very
    // point, and then needs no evaluation of its own.
    bool lastTrialAt(const double* point, int32_t n) const;
    const std::vector<double>& lastResiduals() const { return trialResiduals; }
    double lastCost() const { return trialCost; }

    int32_t iterations = 0;
    int32_t costEvaluations = 0;
    int32_t slopeEvaluations = 0;
    double finalStep = 1.0;

private:
    std::vector<double> trialPoint;
    std::vector<double> trialResiduals;
    std::vector<double> trialGradient;
    double trialCost = 0.0;
    bool trialEvaluated = false;
};

} // namespace ZTRegistration
} // namespace kvl
