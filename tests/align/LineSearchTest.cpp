// The line search: polynomial interpolation and minimisation, the Armijo
// test (taken before the trial budget, a NaN cost never passing it), the
// contraction when the full step fails, and the Jacobian formed only for a
// trial that another one follows.
#include "align/LineSearch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace kvl::ZTRegistration;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// One residual r(p) given by a function; the cost is r^2 / 2.
class Curve : public MinimizeTask {
public:
    explicit Curve(std::function<double(double)> f_) : MinimizeTask(1, 1), f(std::move(f_)) {}
    void getBounds(double*, double*, double*) override {}
    void evaluate(const double* p, double* r, int32_t, int32_t index, RowRunList) override
    {
        if (index < 0)
            ++fullEvaluations;
        else
            ++probes;
        r[0] = f(p[0]);
    }
    bool isConstrained() override { return true; }
    std::function<double(double)> f;
    int fullEvaluations = 0;
    int probes = 0;
};

struct SearchResult {
    bool success;
    double delta;
    int trials;
    double finalStep;
    int slopes; // trials whose Jacobian was formed
};

// Searches from x = 0 along delta with the cost r(x)^2 / 2.
SearchResult searchCurve(std::function<double(double)> f, double delta, int maxIterations,
                         double sufficientDecrease = 1e-4)
{
    Curve task(std::move(f));
    double x = 0.0, scale = 1.0, residual = 0.0, gradient = 0.0, cost = 0.0;
    Evaluator evaluator;
    evaluator.init(&task, &scale, nullptr, false, 1.0);
    Jacobi jacobian, lineJacobian;
    jacobian.init(1, 1, nullptr, 0);
    lineJacobian.init(1, 1, nullptr, 0);
    evaluator.evaluate(&x, &residual, &gradient, &jacobian, cost, true, false, true);
    SolverOptions options;
    options.maxLineSearchIterations = maxIterations;
    options.lineSearchSufficientDecrease = sufficientDecrease;
    LineSearch search;
    task.fullEvaluations = task.probes = 0;
    const bool ok = search.search(&x, cost, &delta, &gradient, options, evaluator, lineJacobian);
    // Every trial is evaluated once for its cost; one whose slope is needed
    // once more with its Jacobian, one probe for the one parameter.
    EXPECT_EQ(search.costEvaluations, search.iterations);
    EXPECT_EQ(task.fullEvaluations, search.iterations + search.slopeEvaluations);
    EXPECT_EQ(task.probes, search.slopeEvaluations);
    return {ok, delta, search.iterations, search.finalStep, search.slopeEvaluations};
}

} // namespace

TEST(Polynomial, HornerValueAndEmptyPolynomial)
{
    EXPECT_EQ(Polynomial{}.value(3.0), 0.0);
    EXPECT_DOUBLE_EQ((Polynomial{{2.0, -3.0, 1.0}}.value(2.0)), 3.0); // 2t^2 - 3t + 1
}

TEST(LineSearch, InterpolationRecoversTheCubic)
{
    // p(t) = t^3 - 2t^2 + 0.5t + 1 from value and slope at 0 and 1.
    auto p = [](double t) { return ((t - 2.0) * t + 0.5) * t + 1.0; };
    auto dp = [](double t) { return (3.0 * t - 4.0) * t + 0.5; };
    std::vector<FunctionSample> samples{{0.0, p(0.0), dp(0.0), true, true}, {1.0, p(1.0), dp(1.0), true, true}};
    Polynomial fit = LineSearch::interpolate(samples);
    ASSERT_EQ(fit.coefficients.size(), 4u);
    const double expected[4] = {1.0, -2.0, 0.5, 1.0};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(fit.coefficients[i], expected[i], 1e-12);

    // Two identical value conditions leave the system singular: no polynomial.
    std::vector<FunctionSample> twice{{0.5, 1.0, 0.0, true, false}, {0.5, 1.0, 0.0, true, false}};
    EXPECT_TRUE(LineSearch::interpolate(twice).coefficients.empty());
}

TEST(LineSearch, MinimisationOverTheInterval)
{
    struct Case {
        const char* name;
        Polynomial p;
        double lo, hi, expected, tolerance;
    } cases[] = {
        // (t - 0.3)^2: interior minimum found by the refined grid.
        {"interior quadratic", {{1.0, -0.6, 0.09}}, 0.001, 0.9, 0.3, 1e-6},
        // Decreasing on the whole interval: exactly the upper end.
        {"cubic falling", {{-1.0, 0.0, -1.0, 0.0}}, 0.001, 0.9, 0.9, 0.0},
        // Increasing on the whole interval: exactly the lower end.
        {"cubic rising", {{1.0, 0.0, 1.0, 0.0}}, 0.001, 0.9, 0.001, 0.0},
        {"linear falling", {{-1.0, 2.0}}, 0.001, 0.9, 0.9, 0.0},
        // No polynomial (singular fit): the largest contraction.
        {"empty", {}, 0.001, 0.9, 0.001, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(LineSearch::minimize(c.p, c.lo, c.hi, {}), c.expected, c.tolerance);
    }
}

TEST(LineSearch, EnabledOnlyForAValidArmijoConstantAndTrialBudget)
{
    struct Case {
        double sufficientDecrease;
        int32_t maxIterations;
        bool enabled;
    } cases[] = {{1e-4, 16, true}, {0.0, 16, false}, {1.0, 16, false}, {1e-4, 0, false}, {0.5, 1, true}};
    for (const Case& c : cases) {
        SolverOptions o;
        o.lineSearchSufficientDecrease = c.sufficientDecrease;
        o.maxLineSearchIterations = c.maxIterations;
        EXPECT_EQ(LineSearch::enabled(o), c.enabled) << c.sufficientDecrease << " " << c.maxIterations;
    }
}

TEST(LineSearch, ArmijoDecidesBeforeTheTrialBudget)
{
    // r(x) = x - 1: cost (x - 1)^2 / 2 from 0.5 at x = 0.
    auto line = [](double x) { return x - 1.0; };
    struct Case {
        const char* name;
        std::function<double(double)> f;
        double delta;
        int maxIterations;
        bool success;
        int trials;
        double finalDelta;
    } cases[] = {
        {"full step already sufficient", line, 1.0, 16, true, 1, 1.0},
        // The last trial the budget allows is still taken when it passes.
        {"one trial, sufficient", line, 1.0, 1, true, 1, 1.0},
        {"one trial, insufficient", line, 3.0, 1, false, 1, 3.0},
        // A NaN cost is a failed trial, never a sufficient decrease.
        {"NaN cost", [](double x) { return x > 0.0 ? kNaN : x - 1.0; }, 1.0, 1, false, 1, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SearchResult r = searchCurve(c.f, c.delta, c.maxIterations);
        EXPECT_EQ(r.success, c.success);
        EXPECT_EQ(r.trials, c.trials);
        EXPECT_DOUBLE_EQ(r.delta, c.finalDelta);
        // A search that ends with its only trial needs no slope there.
        EXPECT_EQ(r.slopes, 0);
    }
}

TEST(LineSearch, FailedFullStepContractsIntoTheInterval)
{
    // Overshooting step 3 on (x - 1)^2: the cubic through the two samples
    // has its minimum near 1/3 of the step, inside [0.001, 0.9].
    SearchResult r = searchCurve([](double x) { return x - 1.0; }, 3.0, 16);
    ASSERT_TRUE(r.success);
    EXPECT_EQ(r.trials, 2);
    EXPECT_EQ(r.slopes, 1); // the failed full step's slope shapes the second trial
    EXPECT_NEAR(r.finalStep, 1.0 / 3.0, 1e-3);
    EXPECT_NEAR(r.delta, 1.0, 3e-3);

    // A NaN region beyond 0.5: the NaN trial is halved rather than fitted,
    // and the point at 0.5 passes.
    SearchResult nan = searchCurve([](double x) { return x > 0.5 ? kNaN : x - 1.0; }, 1.0, 16);
    EXPECT_TRUE(nan.success);
    EXPECT_EQ(nan.trials, 2);
    EXPECT_DOUBLE_EQ(nan.delta, 0.5);
}
