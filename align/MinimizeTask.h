// The contract between a bounded least-squares problem and the trust-region
// solver: the task owns its parameter vector, writes residuals for any
// parameter vector, states box bounds and relative step limits, and may pull
// parameters stuck at a bound back inside. Also the solver's settings record,
// its result code and the row-run lists that describe Jacobian sparsity.
// Thread contract: probes for different parameters call evaluate() at the
// same time on pool workers (see evaluate below); everything else runs on the
// solving thread. Nothing here throws except on allocation failure.
#pragma once

#include <cstdint>

namespace kvl {
namespace ZTRegistration {

// Value of an unrestricted bound; getBounds() callers pre-fill with these.
constexpr double kUnboundedUpper = 1.7976931348623157e308;
constexpr double kUnboundedLower = -1.7976931348623157e308;

enum solverTerminationType : int32_t {
    SOLVER_RUNNING = 0,
    SOLVER_PARAMETER_TOLERANCE = 2,
    SOLVER_FUNCTION_TOLERANCE = 3,
    SOLVER_MAX_ITERATIONS = 4,
    SOLVER_GRADIENT_TOLERANCE = 5,
    SOLVER_MIN_TRUST_REGION = 6,
    SOLVER_INVALID_STEPS = 8,
    SOLVER_LINEAR_SOLVE_FAILED = 10,
};

// Settings of one solve. The defaults are the values every caller in the
// alignment uses unless it says otherwise.
struct SolverOptions {
    int32_t maxIterations = 50;
    bool useHuberLoss = false;
    double reservedTolerance = 1e-8;
    double gradientTolerance = 1e-16;
    double functionTolerance = 1e-16;
    double parameterTolerance = 1e-8;
    double minTrustRegionRadius = 1e-32;
    double minRelativeDecrease = 0.001;
    double huberK = 1.0;
    int32_t maxConsecutiveInvalidSteps = 5;
    double lineSearchSufficientDecrease = 0.0001;
    double minLineSearchStep = 1e-8;
    int32_t maxLineSearchIterations = 16;
    double lineSearchUpperFraction = 0.9;
    double lineSearchLowerFraction = 0.001;
    // Jacobian columns from differences on both sides of the point instead of
    // one: twice the residual evaluations, and exact to second order where a
    // residual is the length of an error vector. A length's one-sided
    // difference is too steep by half the square of the probe's sideways
    // move over the length, in every direction and always in the same sense.
    bool centralDifferences = false;
};

// Row-run list of one parameter (Jacobian column):
//   [0] number of runs, then (first row, row count) per run in increasing,
//   non-overlapping row order, closed by -1.
// A sparsity pattern is an array of paramCount such lists together with the
// total number of rows over all of them.
using RowRunList = const int32_t*;

class MinimizeTask {
public:
    // Allocates paramCount zeroed parameters owned by the task.
    MinimizeTask(int32_t paramCount, int32_t residualCount);
    virtual ~MinimizeTask();

    MinimizeTask(const MinimizeTask&) = delete;
    MinimizeTask& operator=(const MinimizeTask&) = delete;

    // The caller pre-fills lower with kUnboundedLower, upper with
    // kUnboundedUpper and limit with -1.0; the task overwrites the entries it
    // restricts. limit(i) = s > 0 keeps every new value of a parameter whose
    // current value x has |x| > 0.01 within [s*x, x/s]; s <= 0 is no limit.
    virtual void getBounds(double* lower, double* upper, double* limit) = 0;

    // Full evaluation: index = previous = -1, rows null; all residuals are
    // written. Finite-difference probe: params is the last fully evaluated
    // point with entry `index` perturbed; `previous` names the parameter this
    // array carried perturbed before (restored since; 0 for the first probe on
    // an array, which may be harmless noise). rows lists the rows wanted when
    // a pattern is in use: those of `index`, or a piece of them (only those
    // rows are read and written); null means all rows. Probes run
    // concurrently on pool workers: anything a task derives from params
    // during a probe must live in per-slot scratch (kvl::threadPoolSlot), and
    // a call writes only its own residual array.
    virtual void evaluate(const double* params, double* residuals, int32_t previous, int32_t index,
                          RowRunList rows) = 0;

    // The derivatives of a compressed Jacobian worked out exactly instead of
    // probed: writes d residual(rowIndex[e]) / d params[c] into values[e] for
    // every entry e of every column c (colStart as the store keeps it), at
    // params, the point just fully evaluated, and returns true. False (the
    // default) leaves the columns to the solver's differences. The entries
    // are unweighted; the solver applies its robust weights.
    virtual bool exactJacobian(const double* params, const int32_t* colStart, const int32_t* rowIndex,
                               double* values)
    {
        return false;
    }

    // True switches on the line search along the projected step.
    virtual bool isConstrained() = 0;

    // Called at the top of every solver iteration with the current point.
    virtual void iterationCallback(const double* params) {}

    // Called by checkAndResetBoundConstraints() with the shrunken bounds when
    // a parameter lies at or beyond them; the task moves it back inside.
    virtual void resetBoundContraints(const double* lower, const double* upper, double* params) {}

    // Shrinks the bounds slightly towards the interior of the box and asks the
    // task to move any parameter that lies on or outside them back inside.
    // Returns true when it did so.
    bool checkAndResetBoundConstraints();

    int32_t paramCount;
    double* params;
    int32_t residualCount;
    // Residuals that together make one error (its components): the robust
    // weight is taken from the length of the group and scales all of them.
    int32_t residualGroup = 1;
};

} // namespace ZTRegistration
} // namespace kvl
