// The trust-region solver on problems with known minima, its termination
// codes, progress reports and independence of the worker count.
#include "align/SolverMath.h"
#include "align/TrustRegionLM.h"
#include "align/RotationProblem.h"
#include "core/ThreadPool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "align/JamaLU.h"

using namespace kvl::ZTRegistration;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Rosenbrock as residuals (10 (y - x^2), 1 - x), optionally in a box.
class Rosenbrock : public MinimizeTask {
public:
    Rosenbrock(double x0, double y0) : MinimizeTask(2, 2)
    {
        params[0] = x0;
        params[1] = y0;
    }
    void getBounds(double* lower, double* upper, double*) override
    {
        for (int i = 0; i < 2; ++i) {
            if (!std::isnan(lo[i])) lower[i] = lo[i];
            if (!std::isnan(hi[i])) upper[i] = hi[i];
        }
    }
    void evaluate(const double* p, double* r, int32_t, int32_t, RowRunList) override
    {
        r[0] = 10.0 * (p[1] - p[0] * p[0]);
        r[1] = 1.0 - p[0];
    }
    bool isConstrained() override { return constrained; }
    void iterationCallback(const double*) override { ++callbacks; }

    double lo[2] = {kNaN, kNaN};
    double hi[2] = {kNaN, kNaN};
    bool constrained = true;
    int callbacks = 0;
};

// A linear least-squares problem A p = b with m rows.
class LinearTask : public MinimizeTask {
public:
    LinearTask(const std::vector<double>& a_, const std::vector<double>& b_, int n)
        : MinimizeTask(n, int32_t(b_.size())), a(a_), b(b_)
    {
    }
    void getBounds(double*, double*, double*) override {}
    void evaluate(const double* p, double* r, int32_t, int32_t, RowRunList) override
    {
        for (int32_t i = 0; i < residualCount; ++i) {
            double v = -b[i];
            for (int32_t j = 0; j < paramCount; ++j) v += a[size_t(i) * paramCount + j] * p[j];
            r[i] = v;
        }
    }
    bool isConstrained() override { return false; }
    std::vector<double> a, b;
};

SolverOptions callerOptions()
{
    SolverOptions o;
    o.maxIterations = 100;
    return o;
}

} // namespace

// --- Problems with known minima --------------------------------------------

TEST(TrustRegionLM, RosenbrockConvergesWithAndWithoutActiveBound)
{
    struct Case {
        const char* name;
        double x0, y0;            // start, inside the box
        double lo[2], hi[2];      // NaN = unbounded
        double x, y;              // constrained minimum
    } cases[] = {
        {"free", -1.2, 1.0, {kNaN, kNaN}, {kNaN, kNaN}, 1.0, 1.0},
        {"x <= 0.5", -1.2, 1.0, {kNaN, kNaN}, {0.5, kNaN}, 0.5, 0.25},
        // On a negative upper bound the coupled step of y pushes away from
        // the minimum; without holding x fixed the projected step stalls.
        {"x <= -0.5", -1.2, 1.0, {kNaN, kNaN}, {-0.5, kNaN}, -0.5, 0.25},
        {"x >= 1.5", 2.0, 2.0, {1.5, kNaN}, {kNaN, kNaN}, 1.5, 2.25},
        // The minimum of 100 (0.5 - x^2)^2 + (1 - x)^2 over x.
        {"y <= 0.5", -1.2, 1.0 - 0.6, {kNaN, kNaN}, {kNaN, 0.5}, 0.7085595037613498, 0.5},
        {"y >= 1.5", 2.0, 2.0, {kNaN, 1.5}, {kNaN, kNaN}, 1.2243707487363524, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rosenbrock task(c.x0, c.y0);
        for (int i = 0; i < 2; ++i) {
            task.lo[i] = c.lo[i];
            task.hi[i] = c.hi[i];
        }
        solverTerminationType code = SOLVER_RUNNING;
        TrustRegionLM solver;
        solver.solve(&task, callerOptions(), &code);
        EXPECT_NEAR(task.params[0], c.x, 1e-6);
        EXPECT_NEAR(task.params[1], c.y, 1e-6);
        for (int i = 0; i < 2; ++i) {
            if (!std::isnan(c.lo[i])) EXPECT_GE(task.params[i], c.lo[i]);
            if (!std::isnan(c.hi[i])) EXPECT_LE(task.params[i], c.hi[i]);
        }
        EXPECT_TRUE(code == SOLVER_FUNCTION_TOLERANCE || code == SOLVER_PARAMETER_TOLERANCE ||
                    code == SOLVER_GRADIENT_TOLERANCE)
            << code;
        EXPECT_LT(solver.iteration, 40);
    }
}

TEST(TrustRegionLM, APointIsEvaluatedAgainOnlyForItsJacobian)
{
    // The line search's trial at the full step is the solver's candidate:
    // its residuals are taken over, and the point is evaluated again only
    // to start the Jacobian there.
    struct Logged : Rosenbrock {
        using Rosenbrock::Rosenbrock;
        void evaluate(const double* p, double* r, int32_t previous, int32_t index, RowRunList rows) override
        {
            if (index < 0)
                log.push_back({p[0], p[1], false});
            else if (!log.empty())
                log.back().probed = true;
            Rosenbrock::evaluate(p, r, previous, index, rows);
        }
        struct Evaluation {
            double x, y;
            bool probed;
        };
        std::vector<Evaluation> log;
    };
    for (double bound : {kNaN, 0.5}) {
        SCOPED_TRACE(bound);
        Logged task(-1.2, 1.0);
        task.hi[0] = bound;
        TrustRegionLM solver;
        solver.solve(&task, callerOptions(), nullptr);
        EXPECT_NEAR(task.params[0], std::isnan(bound) ? 1.0 : bound, 1e-6);
        ASSERT_GT(task.log.size(), 10u);
        for (size_t k = 1; k < task.log.size(); ++k) {
            const auto& a = task.log[k - 1];
            const auto& b = task.log[k];
            if (a.x == b.x && a.y == b.y) EXPECT_TRUE(b.probed) << "evaluation " << k;
        }
    }
}

TEST(TrustRegionLM, OverdeterminedLinearSystemReachesLeastSquaresSolution)
{
    const int n = 4, m = 12;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-2.0, 2.0);
    std::vector<double> a(size_t(m) * n), b(m);
    for (double& v : a) v = u(rng);
    for (double& v : b) v = u(rng);

    // Reference: the normal equations A^T A p = A^T b solved by LU.
    TNT::Array2D<double> ata(n, n, 0.0);
    TNT::Array1D<double> atb(n, 0.0);
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < m; ++k) atb[i] += a[size_t(k) * n + i] * b[k];
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < m; ++k) ata[i][j] += a[size_t(k) * n + i] * a[size_t(k) * n + j];
    }
    JAMA::LU<double> lu(ata);
    TNT::Array1D<double> expected = lu.solve(atb);
    ASSERT_EQ(expected.dim1(), n);

    LinearTask task(a, b, n);
    solverTerminationType code = SOLVER_RUNNING;
    TrustRegionLM solver;
    solver.solve(&task, callerOptions(), &code);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(task.params[i], expected[i], 1e-7) << i;
}

// --- Termination codes ------------------------------------------------------

TEST(TrustRegionLM, ZeroIterationsStopsAtFirstTestAfterOneCallback)
{
    Rosenbrock task(-1.2, 1.0);
    SolverOptions options = callerOptions();
    options.maxIterations = 0;
    solverTerminationType code = SOLVER_RUNNING;
    TrustRegionLM solver;
    solver.solve(&task, options, &code);
    EXPECT_EQ(code, SOLVER_MAX_ITERATIONS);
    EXPECT_EQ(task.callbacks, 1);
    EXPECT_EQ(task.params[0], -1.2);
    EXPECT_EQ(task.params[1], 1.0);
}

// The start lies on the lower bound of x, and the gradient points out of the
// box there: the projected gradient step x - P(x - g) is zero, so the solve
// stops at once. Projecting x + g instead would see a large step and move on.
TEST(TrustRegionLM, StartStationaryOnBoundStopsWithGradientCode)
{
    Rosenbrock task(2.0, 4.0); // y = x^2: r0 = 0, r1 = -1, dcost/dx = 1 > 0
    task.lo[0] = 2.0;
    SolverOptions options = callerOptions();
    solverTerminationType code = SOLVER_RUNNING;
    TrustRegionLM solver;
    solver.solve(&task, options, &code);
    EXPECT_EQ(code, SOLVER_GRADIENT_TOLERANCE);
    EXPECT_EQ(solver.iteration, 0);
    EXPECT_EQ(task.params[0], 2.0);
    EXPECT_EQ(task.params[1], 4.0);
}

// A task whose cost turns NaN away from the start: the solve ends with the
// function-tolerance code and the start point (the best accepted) is kept.
TEST(TrustRegionLM, NanCandidateEndsWithFunctionCodeAndKeepsBestPoint)
{
    struct NanAway : LinearTask {
        using LinearTask::LinearTask;
        void evaluate(const double* p, double* r, int32_t prev, int32_t idx, RowRunList rows) override
        {
            LinearTask::evaluate(p, r, prev, idx, rows);
            if (std::fabs(p[0] - 3.0) > 0.5) r[0] = kNaN;
        }
    };
    NanAway task({1.0, 1.0}, {10.0, 10.0}, 1);
    task.params[0] = 3.0;
    solverTerminationType code = SOLVER_RUNNING;
    TrustRegionLM solver;
    solver.solve(&task, callerOptions(), &code);
    EXPECT_EQ(code, SOLVER_FUNCTION_TOLERANCE);
    EXPECT_EQ(task.params[0], 3.0);
}

TEST(TrustRegionLM, ProgressMovesATenthOfTheRemainingRangePerIteration)
{
    Rosenbrock task(-1.2, 1.0);
    SolverOptions options = callerOptions();
    options.maxIterations = 3;
    kvl::_tprogress_info info{85.0, 98.0, 100.0};
    std::vector<std::pair<int, int>> calls;
    TrustRegionLM solver;
    solverTerminationType code = SOLVER_RUNNING;
    solver.solve(&task, options, &code, nullptr, 0, &info,
                 [&](int32_t v, int32_t t) { calls.emplace_back(v, t); });
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], std::make_pair(8630, 10000));
    EXPECT_EQ(calls[1], std::make_pair(8747, 10000));
    EXPECT_EQ(calls[2], std::make_pair(8852, 10000));

    // Without a record the callback only hears (-1, -1).
    Rosenbrock again(-1.2, 1.0);
    calls.clear();
    solver.solve(&again, options, &code, nullptr, 0, nullptr,
                 [&](int32_t v, int32_t t) { calls.emplace_back(v, t); });
    ASSERT_FALSE(calls.empty());
    for (auto& c : calls) EXPECT_EQ(c, std::make_pair(-1, -1));
}

// --- Projection and step limits ---------------------------------------------

TEST(SolverMath, BoxedSumAppliesStepLimitsThenBounds)
{
    const double inf = kUnboundedUpper;
    struct Case {
        const char* name;
        double x, step, lower, upper, limit, expected;
    } cases[] = {
        {"plain sum", 1.0, 0.5, -inf, inf, -1.0, 1.5},
        {"upper clamp", 1.0, 5.0, -inf, 2.0, -1.0, 2.0},
        {"lower clamp", 1.0, -5.0, -1.0, inf, -1.0, -1.0},
        {"limit caps growth at x/s", 2.0, 10.0, -inf, inf, 0.5, 4.0},
        {"limit caps shrink at s*x", 2.0, -10.0, -inf, inf, 0.5, 1.0},
        {"limit inside the range", 2.0, 0.5, -inf, inf, 0.5, 2.5},
        {"no limit near zero", 0.005, 1.0, -inf, inf, 0.5, 1.005},
        // A negative value moves freely between x/s and s*x like its mirror.
        {"negative inside the range", -2.0, -0.5, -inf, inf, 0.5, -2.5},
        {"negative caps growth at x/s", -2.0, -10.0, -inf, inf, 0.5, -4.0},
        {"negative caps shrink at s*x", -2.0, 10.0, -inf, inf, 0.5, -1.0},
        {"bound after limit", 2.0, 10.0, -inf, 3.0, 0.5, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double out = 0.0;
        SolverMath::a_add_boxed(&out, &c.x, &c.step, &c.lower, &c.upper, &c.limit, 1);
        EXPECT_DOUBLE_EQ(out, c.expected);
    }
    double x = 3.0, out = 0.0;
    SolverMath::a_add_boxed(&out, &x, nullptr, nullptr, nullptr, nullptr, 1);
    EXPECT_EQ(out, 3.0);
}

TEST(TrustRegionLM, RadiusDivisorFollowsStepQuality)
{
    struct Case {
        double rho, divisor;
    } cases[] = {
        {1.0, 1.0 / 3.0}, // 0.328125 is below the floor: the radius triples
        {0.5, 0.875},
        {0.25, 0.990234375},
        {0.75, 1.0 - 0.375 * 0.375 * 0.375 - 0.1875},
        {0.0, 1.421875}, // a barely useful step shrinks the radius
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(TrustRegionLM::radiusDivisor(c.rho), c.divisor) << c.rho;
}

// Probes see a good linear model, but every candidate costs more than the
// start, so each step is rejected: the radius falls by 2, 4 and 8.
TEST(TrustRegionLM, RejectionsShrinkTheRadiusByGrowingFactors)
{
    struct Deceptive : MinimizeTask {
        Deceptive() : MinimizeTask(1, 1) { params[0] = 1.0; }
        void getBounds(double*, double*, double*) override {}
        void evaluate(const double* p, double* r, int32_t, int32_t index, RowRunList) override
        {
            r[0] = (index < 0 && p[0] != 1.0) ? 100.0 : p[0];
        }
        bool isConstrained() override { return false; }
    } task;
    SolverOptions options = callerOptions();
    options.maxIterations = 3;
    solverTerminationType code = SOLVER_RUNNING;
    TrustRegionLM solver;
    solver.solve(&task, options, &code);
    EXPECT_EQ(code, SOLVER_MAX_ITERATIONS);
    EXPECT_EQ(solver.rejectedSteps, 3);
    EXPECT_DOUBLE_EQ(solver.radius, 10000.0 / 64.0);
    EXPECT_EQ(task.params[0], 1.0);
}

// A parameter the residuals ignore has a zero Jacobian column; its clamped
// diagonal still gives a positive pivot, and the other parameter is solved.
TEST(TrustRegionLM, ParameterWithoutEffectDoesNotBreakTheFactorisation)
{
    LinearTask task({1.0, 0.0, 2.0, 0.0}, {3.0, 6.0}, 2);
    task.params[1] = 5.0;
    solverTerminationType code = SOLVER_RUNNING;
    TrustRegionLM solver;
    solver.solve(&task, callerOptions(), &code);
    EXPECT_NE(code, SOLVER_LINEAR_SOLVE_FAILED);
    EXPECT_NEAR(task.params[0], 3.0, 1e-7);
    EXPECT_EQ(task.params[1], 5.0);
}

// --- A panorama-shaped problem ---------------------------------------------

namespace {

struct RotationRun {
    std::vector<double> params;
    solverTerminationType code = SOLVER_RUNNING;
    int32_t iterations = 0;
    double cost = 0.0;
};

RotationRun solveRotation(const zentrel_test::RotationProblem::Setup& setup, bool withPattern)
{
    zentrel_test::RotationProblem task(setup);
    TrustRegionLM solver;
    RotationRun run;
    solver.solve(&task, callerOptions(), &run.code, withPattern ? task.pattern.data() : nullptr,
                 withPattern ? task.nonZeros : 0);
    run.params.assign(task.params, task.params + task.paramCount);
    run.iterations = solver.iteration;
    run.cost = solver.bestCost;
    return run;
}

} // namespace

TEST(TrustRegionLM, TwentyCameraRotationsRecoverTheTruth)
{
    struct Case {
        double noise;     // pixels, at a focal length of 1000 px
        double tolerance; // degrees
    } cases[] = {
        {0.0, 1e-5},
        // 0.3 px is about 0.02 degrees per point; roll of a narrow overlap
        // is the least determined angle.
        {0.3, 0.15},
    };
    for (const Case& c : cases)
        for (bool withPattern : {true, false}) {
            SCOPED_TRACE(testing::Message() << "noise " << c.noise << (withPattern ? " compressed" : " dense"));
            zentrel_test::RotationProblem::Setup setup;
            setup.cameras = 20;
            setup.noise = c.noise;
            setup.startError = 2.0;
            zentrel_test::RotationProblem task(setup);
            EXPECT_GT(task.maxAngleError(task.params), 1.0);
            RotationRun run = solveRotation(setup, withPattern);
            EXPECT_LT(task.maxAngleError(run.params.data()), c.tolerance);
            // At the optimum the residuals are the noise: cost about m sigma^2 / 2.
            EXPECT_LT(run.cost, double(task.residualCount) * (c.noise * c.noise + 1e-12));
        }
}

// The Jacobian, gradient and normal matrix run on the pool; neither the
// worker count nor the storage path may change a single bit of the result.
TEST(TrustRegionLM, ResultDoesNotDependOnTheWorkerCount)
{
    zentrel_test::RotationProblem::Setup setup;
    setup.cameras = 12;
    setup.fitFocal = true;
    setup.focalStartError = 0.05;
    for (bool withPattern : {true, false}) {
        SCOPED_TRACE(withPattern ? "compressed Jacobian" : "dense Jacobian");
        kvl::ThreadPool::pool.stop();
        RotationRun inline_ = solveRotation(setup, withPattern);
        kvl::ThreadPool::pool.start(1);
        RotationRun one = solveRotation(setup, withPattern);
        kvl::ThreadPool::pool.stop();
        kvl::ThreadPool::pool.start(4);
        RotationRun four = solveRotation(setup, withPattern);
        kvl::ThreadPool::pool.stop();
        for (const RotationRun* other : {&one, &four}) {
            EXPECT_EQ(other->code, inline_.code);
            EXPECT_EQ(other->iterations, inline_.iterations);
            EXPECT_EQ(other->params, inline_.params);
            EXPECT_EQ(other->cost, inline_.cost);
        }
    }
}

// Each stopping rule in isolation, on a two-parameter linear problem.
TEST(TrustRegionLM, TerminationCodes)
{
    const double inf = std::numeric_limits<double>::infinity();
    // r = (p0 - 1, p1 - 2, p0 + p1 - 3) from (0, 0); `probeValue` replaces
    // every probe residual when set, to break the derivatives.
    struct Task : LinearTask {
        Task() : LinearTask({1.0, 0.0, 0.0, 1.0, 1.0, 1.0}, {1.0, 2.0, 3.0}, 2) {}
        void evaluate(const double* p, double* r, int32_t prev, int32_t idx, RowRunList rows) override
        {
            LinearTask::evaluate(p, r, prev, idx, rows);
            if (idx >= 0 && !std::isnan(probeValue))
                for (int32_t k = 0; k < residualCount; ++k) r[k] = probeValue;
        }
        double probeValue = kNaN;
    };
    struct Case {
        const char* name;
        std::function<void(SolverOptions&)> set;
        double probeValue;
        solverTerminationType code;
        int iterations;
    } cases[] = {
        {"radius floor", [](SolverOptions& o) { o.minTrustRegionRadius = 1e4; }, kNaN, SOLVER_MIN_TRUST_REGION, 0},
        {"function tolerance", [](SolverOptions& o) { o.functionTolerance = 10.0; }, kNaN,
         SOLVER_FUNCTION_TOLERANCE, 1},
        {"parameter tolerance", [](SolverOptions& o) { o.parameterTolerance = 10.0; }, kNaN,
         SOLVER_PARAMETER_TOLERANCE, 1},
        // Both would fire: the function test comes first.
        {"function before parameter",
         [](SolverOptions& o) {
             o.functionTolerance = 10.0;
             o.parameterTolerance = 10.0;
         },
         kNaN, SOLVER_FUNCTION_TOLERANCE, 1},
        // Infinite derivatives scale to NaN columns: no positive pivot.
        {"infinite derivatives", [](SolverOptions&) {}, inf, SOLVER_LINEAR_SOLVE_FAILED, 1},
        {"converges", [](SolverOptions&) {}, kNaN, SOLVER_PARAMETER_TOLERANCE, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Task task;
        task.probeValue = c.probeValue;
        SolverOptions options = callerOptions();
        c.set(options);
        solverTerminationType code = SOLVER_RUNNING;
        TrustRegionLM solver;
        solver.solve(&task, options, &code);
        EXPECT_EQ(code, c.code);
        if (c.iterations >= 0) EXPECT_EQ(solver.iteration, c.iterations);
    }
}

TEST(TrustRegionLM, EmptyProblemsStopAtOnce)
{
    struct Case {
        const char* name;
        int32_t n, m;
    } cases[] = {{"no parameters", 0, 3}, {"no residuals", 2, 0}, {"nothing", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinearTask task(std::vector<double>(size_t(c.n) * size_t(c.m), 1.0), std::vector<double>(size_t(c.m), 1.0),
                        c.n);
        solverTerminationType code = SOLVER_RUNNING;
        TrustRegionLM solver;
        solver.solve(&task, callerOptions(), &code);
        EXPECT_EQ(code, SOLVER_GRADIENT_TOLERANCE);
        EXPECT_EQ(solver.iteration, 0);
    }
}

// A line through 20 points, two of them gross outliers: the Huber weighting
// keeps the fit near the true line, plain least squares does not.
TEST(TrustRegionLM, HuberWeightingResistsOutliers)
{
    const int m = 20;
    std::vector<double> a, b;
    for (int i = 0; i < m; ++i) {
        const double x = i * 0.5;
        a.push_back(1.0);
        a.push_back(x);
        double y = 2.0 + 0.5 * x + 0.05 * std::sin(3.0 * i);
        if (i == 4 || i == 15) y += 40.0;
        b.push_back(y);
    }
    struct Case {
        bool huber;
        double maxError; // of intercept and slope
        bool withinError;
    } cases[] = {{true, 0.2, true}, {false, 0.2, false}}; // about 0.12 and 4
    for (const Case& c : cases) {
        SCOPED_TRACE(c.huber ? "huber" : "plain");
        LinearTask task(a, b, 2);
        SolverOptions options = callerOptions();
        options.useHuberLoss = c.huber;
        options.huberK = 1.0;
        solverTerminationType code = SOLVER_RUNNING;
        TrustRegionLM solver;
        solver.solve(&task, options, &code);
        const double error = std::max(std::fabs(task.params[0] - 2.0), std::fabs(task.params[1] - 0.5));
        EXPECT_EQ(error < c.maxError, c.withinError) << error;
    }
}
