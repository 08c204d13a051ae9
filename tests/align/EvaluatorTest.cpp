// The residual evaluator and Jacobian store: difference steps, Huber
// weighting, the probe protocol seen by a task, column scaling, and the
// agreement of dense, compressed, serial and pooled Jacobians.
#include "align/Evaluator.h"
#include "align/Jacobi.h"
#include "align/RotationProblem.h"
#include "core/ThreadPool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

using namespace kvl::ZTRegistration;

namespace {

// Residual r(k) = sum over the parameters c that touch row k of
// (c + 1) * p(c) * (k + 1); touches(c) says which rows parameter c reaches.
class Banded : public MinimizeTask {
public:
    Banded(int32_t n, int32_t m) : MinimizeTask(n, m)
    {
        for (int32_t c = 0; c < n; ++c) {
            params[c] = 0.5 * c - 1.0;
            // Parameter c reaches rows [c, c + 3) and the last row.
            std::vector<int32_t> list;
            const int32_t first = std::min(c, m - 1), count = std::min(3, m - 1 - first);
            int32_t runs = 0;
            list.push_back(0);
            if (count > 0) {
                list.push_back(first);
                list.push_back(count);
                ++runs;
            }
            list.push_back(m - 1);
            list.push_back(1);
            ++runs;
            list[0] = runs;
            list.push_back(-1);
            for (size_t i = 1; i + 1 < list.size(); i += 2) total += list[i + 1];
            lists.push_back(list);
        }
        for (auto& l : lists) pattern.push_back(l.data());
    }
    bool touches(int32_t c, int32_t k) const
    {
        for (const int32_t* run = lists[c].data() + 1; run[0] != -1; run += 2)
            if (k >= run[0] && k < run[0] + run[1]) return true;
        return false;
    }
    void getBounds(double*, double*, double*) override {}
    void evaluate(const double* p, double* r, int32_t previous, int32_t index, RowRunList rows) override
    {
        if (index >= 0 && recordProbes) probes.emplace_back(previous, index);
        for (int32_t k = 0; k < residualCount; ++k) {
            double v = 0.0;
            for (int32_t c = 0; c < paramCount; ++c)
                if (touches(c, k)) v += (c + 1) * p[c] * p[c] * (k + 1) * 0.1;
            r[k] = v - 1.0;
        }
    }
    bool isConstrained() override { return false; }

    std::vector<std::vector<int32_t>> lists;
    std::vector<RowRunList> pattern;
    int32_t total = 0;
    bool recordProbes = false;
    std::vector<std::pair<int32_t, int32_t>> probes;
};

struct Evaluation {
    std::vector<double> residuals, gradient, scale, jacobian; // jacobian dense, column-major
    double cost = 0.0;
};

Evaluation evaluateOnce(MinimizeTask& task, const RowRunList* pattern, int32_t total, bool huber,
                        double k = 2.0, bool central = false)
{
    const int32_t n = task.paramCount, m = task.residualCount;
    Evaluation e;
    e.residuals.assign(static_cast<size_t>(m), 0.0);
    e.gradient.assign(static_cast<size_t>(n), 0.0);
    e.scale.assign(static_cast<size_t>(n), 1.0);
    int32_t count = 0;
    Evaluator evaluator;
    evaluator.init(&task, e.scale.data(), &count, huber, k, central);
    Jacobi jacobian;
    jacobian.init(m, n, pattern, total);
    std::vector<double> x(task.params, task.params + n);
    evaluator.evaluate(x.data(), e.residuals.data(), e.gradient.data(), &jacobian, e.cost, true, huber, true);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(x, std::vector<double>(task.params, task.params + n)); // probes restore exactly
    e.jacobian.assign(size_t(m) * n, 0.0);
    if (jacobian.sparse) {
        const tmatrix_sparse_ccs& s = *jacobian.ccs;
        for (int32_t c = 0; c < n; ++c)
            for (int32_t q = s.colStart[c]; q < s.colStart[c + 1]; ++q)
                e.jacobian[size_t(c) * m + s.rowIndex[q]] = s.values[q];
    } else {
        e.jacobian = jacobian.dense;
    }
    return e;
}

} // namespace

TEST(Evaluator, DifferenceStepIsRelativeWithAFloor)
{
    struct Case {
        double v, h;
    } cases[] = {
        {0.0, 1.4901161193847656e-08}, {1000.0, 0.001}, {-1000.0, 0.001}, {1.0, 1e-6}, {0.01, 1.4901161193847656e-08},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(differenceStep(c.v), c.h) << c.v;
}

TEST(Evaluator, HuberWeightingOfCostAndResiduals)
{
    struct One : MinimizeTask {
        explicit One(double r) : MinimizeTask(1, 1), value(r) {}
        void getBounds(double*, double*, double*) override {}
        void evaluate(const double*, double* r, int32_t, int32_t, RowRunList) override { r[0] = value; }
        bool isConstrained() override { return false; }
        double value;
    };
    struct Case {
        double r, cost, weighted;
        bool huber;
    } cases[] = {
        {3.0, 4.0, 3.0 * std::sqrt(2.0 / 3.0), true},
        {-3.0, 4.0, -3.0 * std::sqrt(2.0 / 3.0), true},
        {2.0, 2.0, 2.0, true},
        {1.0, 0.5, 1.0, true},
        {3.0, 4.5, 3.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "r = " << c.r << (c.huber ? " huber" : ""));
        One task(c.r);
        double residual = 0.0, cost = 0.0, scale = 1.0;
        Evaluator evaluator;
        evaluator.init(&task, &scale, nullptr, c.huber, 2.0);
        double x = 0.0;
        evaluator.evaluate(&x, &residual, nullptr, nullptr, cost, false, c.huber, false);
        EXPECT_DOUBLE_EQ(cost, c.cost);
        EXPECT_DOUBLE_EQ(residual, c.weighted);
    }
}

// Residuals grouped in pairs are the two components of one error: the robust
// cost and weight come from the pair's length (a pair (1.8, 2.4) is the
// error 3 above), the same for both components, and the weight scales the
// Jacobian's rows of both.
TEST(Evaluator, HuberWeightOfAPairFromItsLength)
{
    struct Pair : MinimizeTask {
        Pair() : MinimizeTask(1, 4) { residualGroup = 2; }
        void getBounds(double*, double*, double*) override {}
        void evaluate(const double* x, double* r, int32_t, int32_t, RowRunList) override
        {
            r[0] = 1.8 * (1.0 + x[0]);
            r[1] = 2.4 * (1.0 + x[0]);
            r[2] = 0.6;
            r[3] = -0.8 * (1.0 + x[0]);
        }
        bool isConstrained() override { return false; }
    };
    Pair task;
    double residuals[4] = {}, cost = 0.0, scale = 1.0, x = 0.0, gradient = 0.0;
    Jacobi jacobian;
    jacobian.init(4, 1, nullptr, 0);
    Evaluator evaluator;
    evaluator.init(&task, &scale, nullptr, true, 2.0);
    evaluator.evaluate(&x, residuals, &gradient, &jacobian, cost, false, true, false);
    const double w = std::sqrt(2.0 / 3.0);
    EXPECT_DOUBLE_EQ(cost, 0.5 * (8.0 + 1.0)); // Huber of 3 with k = 2, plus 1 squared
    EXPECT_DOUBLE_EQ(residuals[0], 1.8 * w);
    EXPECT_DOUBLE_EQ(residuals[1], 2.4 * w);
    EXPECT_DOUBLE_EQ(residuals[2], 0.6);
    EXPECT_DOUBLE_EQ(residuals[3], -0.8);
    EXPECT_NEAR(jacobian.denseAt(0, 0), 1.8 * w, 1e-6);
    EXPECT_NEAR(jacobian.denseAt(1, 0), 2.4 * w, 1e-6);
    EXPECT_NEAR(jacobian.denseAt(2, 0), 0.0, 1e-12);
    EXPECT_NEAR(jacobian.denseAt(3, 0), -0.8, 1e-6);
}

TEST(Evaluator, CompressedDenseSerialAndPooledJacobiansAgree)
{
    for (const auto& [huber, central] : {std::pair{false, false}, std::pair{true, false}, std::pair{false, true},
                                         std::pair{true, true}}) {
        SCOPED_TRACE(testing::Message() << (huber ? "huber" : "plain") << (central ? ", central" : ", one-sided"));
        Banded task(7, 12);
        kvl::ThreadPool::pool.stop();
        Evaluation dense = evaluateOnce(task, nullptr, 0, huber, 2.0, central);
        Evaluation compressed = evaluateOnce(task, task.pattern.data(), task.total, huber, 2.0, central);
        kvl::ThreadPool::pool.start(3);
        Evaluation pooledDense = evaluateOnce(task, nullptr, 0, huber, 2.0, central);
        Evaluation pooledCompressed = evaluateOnce(task, task.pattern.data(), task.total, huber, 2.0, central);
        kvl::ThreadPool::pool.stop();

        // Entries outside the pattern are exactly zero in the dense store,
        // so all four agree bit for bit.
        for (const Evaluation* e : {&compressed, &pooledDense, &pooledCompressed}) {
            EXPECT_EQ(e->jacobian, dense.jacobian);
            EXPECT_EQ(e->gradient, dense.gradient);
            EXPECT_EQ(e->residuals, dense.residuals);
            EXPECT_EQ(e->scale, dense.scale);
            EXPECT_EQ(e->cost, dense.cost);
        }

        // Against the analytic derivative, weighted by the base residual.
        const int32_t n = task.paramCount, m = task.residualCount;
        std::vector<double> base(static_cast<size_t>(m));
        task.evaluate(task.params, base.data(), -1, -1, nullptr);
        HuberLoss loss{2.0, 4.0};
        for (int32_t c = 0; c < n; ++c) {
            double norm = 0.0;
            for (int32_t k = 0; k < m; ++k) {
                const double d = task.touches(c, k) ? 2.0 * (c + 1) * task.params[c] * (k + 1) * 0.1 : 0.0;
                const double w = huber ? loss.weight(base[k]) : 1.0;
                const double got = dense.jacobian[size_t(c) * m + k];
                EXPECT_NEAR(got, d * w, 1e-5 * (1.0 + std::fabs(d))) << c << "," << k;
                norm += got * got;
            }
            EXPECT_DOUBLE_EQ(dense.scale[c], 1.0 / (1.0 + std::sqrt(norm)));
        }
        // The gradient is J^T of the weighted residuals.
        for (int32_t c = 0; c < n; ++c) {
            double g = 0.0;
            for (int32_t k = 0; k < m; ++k) g += dense.jacobian[size_t(c) * m + k] * dense.residuals[k];
            EXPECT_NEAR(dense.gradient[c], g, 1e-12 * (1.0 + std::fabs(g)));
        }
    }
}

// Residuals that are lengths, |(p0, p1) - point k|, as the alignment's are
// (the angle between two rays): where a length is small against the probe's
// step, its one-sided difference is too steep (the probe's move across the
// error lengthens it either way), and the central one is right.
TEST(Evaluator, CentralDifferencesOfLengthResiduals)
{
    struct Lengths : MinimizeTask {
        Lengths() : MinimizeTask(2, 4)
        {
            params[0] = 1000.0; // probed with a step of 0.001
            params[1] = 2000.0;
        }
        void getBounds(double*, double*, double*) override {}
        void evaluate(const double* p, double* r, int32_t, int32_t, RowRunList) override
        {
            for (int32_t k = 0; k < residualCount; ++k)
                r[k] = std::hypot(p[0] - points[k][0], p[1] - points[k][1]);
        }
        bool isConstrained() override { return false; }
        // Errors of 0.002 to 1 across and along the parameters.
        const double points[4][2] = {{1000.0, 2000.002}, {1000.01, 2000.0}, {999.7, 2000.4}, {1001.0, 2000.0}};
    };
    Lengths task;
    const Evaluation oneSided = evaluateOnce(task, nullptr, 0, false, 2.0, false);
    const Evaluation central = evaluateOnce(task, nullptr, 0, false, 2.0, true);
    for (int32_t c = 0; c < 2; ++c)
        for (int32_t k = 0; k < 4; ++k) {
            const double e[2] = {task.params[0] - task.points[k][0], task.params[1] - task.points[k][1]};
            const double exact = e[c] / std::hypot(e[0], e[1]);
            const double got = central.jacobian[size_t(c) * 4 + k];
            const double excess = oneSided.jacobian[size_t(c) * 4 + k] - exact;
            EXPECT_NEAR(got, exact, 1e-4) << c << "," << k;
            EXPECT_GE(excess, -1e-9) << c << "," << k;
            // Half the square of the step across the error, over its length.
            const double h = differenceStep(task.params[c]), across = h * std::fabs(e[1 - c]) / std::hypot(e[0], e[1]);
            if (across * across / (2.0 * h * std::hypot(e[0], e[1])) > 0.01) EXPECT_GT(excess, 0.01) << c << "," << k;
        }
}

// Four parameters with a pattern: too few for the pool, so the probes run in
// order on the caller's array, each naming the column probed before.
TEST(Evaluator, SerialProbesNameThePreviousColumn)
{
    Banded task(4, 8);
    task.recordProbes = true;
    evaluateOnce(task, task.pattern.data(), task.total, false);
    const std::vector<std::pair<int32_t, int32_t>> expected{{0, 0}, {0, 1}, {1, 2}, {2, 3}};
    EXPECT_EQ(task.probes, expected);
}

TEST(Evaluator, ColumnWithoutRowsGetsUnitScale)
{
    struct Lonely : Banded {
        Lonely() : Banded(2, 4)
        {
            lists[1] = {0, -1};
            pattern[1] = lists[1].data();
            total = 0;
            for (const int32_t* run = lists[0].data() + 1; run[0] != -1; run += 2) total += run[1];
        }
    } task;
    Evaluation e = evaluateOnce(task, task.pattern.data(), task.total, false);
    EXPECT_EQ(e.scale[1], 1.0);
    EXPECT_LT(e.scale[0], 1.0);
}

// A pattern whose total is wrong, or whose rows leave the residual vector,
// would overrun the compressed storage: the store refuses it and works dense.
TEST(Jacobi, MalformedPatternFallsBackToDenseStorage)
{
    Banded task(5, 6);
    Evaluation reference = evaluateOnce(task, nullptr, 0, false);
    auto rowsOf = [](const std::vector<RowRunList>& pattern) {
        int32_t sum = 0;
        for (RowRunList list : pattern)
            for (const int32_t* run = list + 1; run[0] != -1; run += 2) sum += run[1];
        return sum;
    };
    std::vector<int32_t> outside{1, 4, 5, -1};
    std::vector<int32_t> negative{1, -2, 3, -1};
    std::vector<int32_t> decreasing{2, 3, 1, 0, 1, -1};
    struct Case {
        const char* name;
        int column;
        std::vector<int32_t>* replacement;
        int32_t totalDelta; // against the true row count of the pattern
    } cases[] = {
        {"total too small", -1, nullptr, -1},
        {"total too large", -1, nullptr, 7},
        {"rows beyond the residuals", 2, &outside, 0},
        {"rows before the first residual", 1, &negative, 0},
        {"runs not increasing", 3, &decreasing, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RowRunList> pattern = task.pattern;
        if (c.replacement) pattern[c.column] = c.replacement->data();
        const int32_t total = rowsOf(pattern) + c.totalDelta;
        Jacobi probe;
        probe.init(task.residualCount, task.paramCount, pattern.data(), total);
        EXPECT_FALSE(probe.sparse);
        Evaluation e = evaluateOnce(task, pattern.data(), total, false);
        EXPECT_EQ(e.jacobian, reference.jacobian);
    }
    Jacobi good;
    good.init(task.residualCount, task.paramCount, task.pattern.data(), task.total);
    EXPECT_TRUE(good.sparse);
}

TEST(Jacobi, ProductsOfDenseAndCompressedStoresAgree)
{
    zentrel_test::RotationProblem::Setup setup;
    setup.cameras = 6;
    setup.pointsPerPair = 5;
    setup.fitFocal = true;
    zentrel_test::RotationProblem task(setup);
    const int32_t n = task.paramCount, m = task.residualCount;
    Jacobi dense, sparse;
    dense.init(m, n, nullptr, 0);
    sparse.init(m, n, task.pattern.data(), task.nonZeros);
    ASSERT_TRUE(sparse.sparse);
    std::vector<double> residuals(static_cast<size_t>(m)), scale(static_cast<size_t>(n), 1.0);
    std::vector<double> x(task.params, task.params + n);
    double cost = 0.0;
    Evaluator evaluator;
    evaluator.init(&task, scale.data(), nullptr, false, 1.0);
    evaluator.evaluate(x.data(), residuals.data(), nullptr, &dense, cost, true, false, true);
    evaluator.evaluate(x.data(), residuals.data(), nullptr, &sparse, cost, false, false, true);
    dense.scaleColumns(scale.data());
    sparse.scaleColumns(scale.data());

    std::vector<double> nd(size_t(n) * n), ns(size_t(n) * n);
    dense.normalMatrix(nd.data());
    sparse.normalMatrix(ns.data());
    for (size_t i = 0; i < nd.size(); ++i) EXPECT_NEAR(ns[i], nd[i], 1e-9 * (1.0 + std::fabs(nd[i]))) << i;

    std::vector<double> step(static_cast<size_t>(n)), jd(static_cast<size_t>(m)), js(static_cast<size_t>(m));
    for (int32_t i = 0; i < n; ++i) step[i] = std::sin(i + 1.0);
    dense.multiply(jd.data(), step.data());
    sparse.multiply(js.data(), step.data());
    for (int32_t k = 0; k < m; ++k) EXPECT_NEAR(js[k], jd[k], 1e-9 * (1.0 + std::fabs(jd[k])));

    std::vector<double> gd(static_cast<size_t>(n)), gs(static_cast<size_t>(n));
    dense.leftMultiply(gd.data(), residuals.data());
    sparse.leftMultiply(gs.data(), residuals.data());
    for (int32_t i = 0; i < n; ++i) EXPECT_NEAR(gs[i], gd[i], 1e-9 * (1.0 + std::fabs(gd[i])));

    // With no rows the product is zero, not garbage.
    Jacobi empty;
    empty.init(0, 3, nullptr, 0);
    std::vector<double> out(3, 7.0);
    empty.leftMultiply(out.data(), nullptr);
    EXPECT_EQ(out, std::vector<double>(3, 0.0));
}

// A full evaluation's runs cover every residual exactly once, also when the
// count is not a multiple of the run length, and stay one run on the calling
// thread below the threshold.
TEST(Jacobi, ResidualRunsCoverEveryResidualOnce)
{
    struct Case {
        int32_t count, parallelFrom;
        bool pool;
    } cases[] = {
        {0, 0, true}, {1, 0, true}, {127, 0, true}, {128, 0, true}, {129, 0, true}, {5000, 0, true},
        {5001, 2000, true}, {1999, 2000, true}, {5001, 2000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " from " << c.parallelFrom << (c.pool ? " pooled" : ""));
        kvl::ThreadPool::pool.stop();
        if (c.pool) kvl::ThreadPool::pool.start(3);
        std::vector<int> seen(size_t(c.count), 0);
        std::mutex lock;
        std::vector<std::pair<int32_t, int32_t>> runs;
        runResiduals(c.count, c.parallelFrom, [&](int32_t first, int32_t end) {
            for (int32_t k = first; k < end; ++k) ++seen[size_t(k)];
            std::lock_guard<std::mutex> hold(lock);
            runs.emplace_back(first, end);
        });
        EXPECT_EQ(seen, std::vector<int>(size_t(c.count), 1));
        for (const auto& [first, end] : runs) EXPECT_LT(first, end);
        if (c.count > 0 && c.count < c.parallelFrom) {
            ASSERT_EQ(runs.size(), 1u);
            EXPECT_EQ(runs[0], std::make_pair(0, c.count));
        }
        if (c.count == 0) EXPECT_TRUE(runs.empty());
    }
    kvl::ThreadPool::pool.stop();
}
