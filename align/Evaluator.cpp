#include "align/Evaluator.h"

#include "core/ThreadPool.h"

#include <algorithm>
#include <cmath>

namespace kvl {
namespace ZTRegistration {

namespace {

// Floor of the Huber weight so that a huge residual never gets weight 0.
constexpr double kMinHuberWeight = 2.2250738585072014e-308;

// Everything one parallel Jacobian hands to its loop body.
struct JacobiLoopContext {
    MinimizeTask* task;
    double* threadParams;     // one parameter copy per slot
    double* threadResiduals;  // one residual array per slot
    double* threadBelow;      // one per slot for the probes below the point, or null
    const double* base;       // unweighted residuals at the point
    double minStep;
    Jacobi* jacobian;
    double* columnScale;      // null unless the scaling is derived now
    const HuberLoss* huber;   // null without robust weighting
    const RowRunList* pattern;
    int32_t* lastColumn;      // per slot: the column it probed last
    Evaluator* evaluator;
    int32_t n;
    int32_t m;
};

} // namespace

double differenceStep(double v)
{
    return std::max(kMinDifferenceStep, std::fabs(kRelativeDifferenceStep * v));
}

double HuberLoss::rho(double r) const
{
    const double a = std::fabs(r);
    return a <= k ? r * r : 2.0 * k * a - kSquared;
}

double HuberLoss::weight(double r) const
{
    const double a = std::fabs(r);
    return a > k ? std::sqrt(std::max(k / a, kMinHuberWeight)) : 1.0;
}

void Evaluator::init(MinimizeTask* task_, double* columnScale_, int32_t* evaluationCount_,
                     bool useHuber, double huberK, bool centralDifferences)
{
    task = task_;
    central = centralDifferences;
    columnScale = columnScale_;
    evaluationCount = evaluationCount_;
    huber.k = useHuber ? huberK : 1.0;
    huber.kSquared = useHuber ? huberK * huberK : 1.0;
    scratch.assign(size_t(std::max(task->residualCount, 0)), 0.0);
    scratchBelow.assign(central ? scratch.size() : 0, 0.0);
    sizedSlots = 0;
    ensureSlots();
}

void Evaluator::release()
{
    scratch = {};
    scratchBelow = {};
    threadResiduals = {};
    threadResidualsBelow = {};
    threadParams = {};
    sizedSlots = 0;
}

void Evaluator::ensureSlots()
{
    // slotCount() reads the worker list under the pool's thread-list lock.
    const int32_t want = std::max(ThreadPool::pool.slotCount(), 1);
    if (want <= sizedSlots) return;
    sizedSlots = want;
    threadResiduals.assign(size_t(sizedSlots) * size_t(std::max(task->residualCount, 0)), 0.0);
    threadResidualsBelow.assign(central ? threadResiduals.size() : 0, 0.0);
    threadParams.assign(size_t(sizedSlots) * size_t(std::max(task->paramCount, 0)), 0.0);
}

void Evaluator::probeColumn(Jacobi& jacobian, int32_t c, double* p, double* probe, int32_t previous,
                            const double* base, double* scale, const HuberLoss* loss, double* below)
{
    const double v = p[c];
    const double h = differenceStep(v);
    const RowRunList rows = jacobian.sparse ? jacobian.pattern[c] : nullptr;
    p[c] = v + h;
    task->evaluate(p, probe, previous, c, rows);
    if (below) {
        // The task has just seen column c probed: the second probe of the
        // same column refreshes only what c touches.
        p[c] = v - h;
        task->evaluate(p, below, c, c, rows);
    }
    p[c] = v;

    const double inverseStep = below ? 0.5 / h : 1.0 / h;
    const double* from = below ? below : base;
    double squaredNorm = 0.0;
    auto entry = [&](int32_t r) {
        const double w = loss ? loss->weight(base[r]) : 1.0;
        const double d = (probe[r] - from[r]) * w * inverseStep;
        squaredNorm += d * d;
        return d;
    };
    if (jacobian.sparse) {
        tmatrix_sparse_ccs& s = *jacobian.ccs;
        for (int32_t k = s.colStart[c]; k < s.colStart[c + 1]; ++k) s.values[k] = entry(s.rowIndex[k]);
    } else {
        for (int32_t r = 0; r < jacobian.rows; ++r) jacobian.denseAt(r, c) = entry(r);
    }
    if (scale) scale[c] = 1.0 / (1.0 + std::sqrt(squaredNorm));
}

// Loop body of the parallel Jacobian: one column per item, on the copy of
// the parameter vector that belongs to the running thread's slot.
void jacobiLoopFunctionThreadPool(int column, void* context)
{
    auto& ctx = *static_cast<JacobiLoopContext*>(context);
    const int slot = threadPoolSlot;
    double* p = ctx.threadParams + size_t(slot) * size_t(ctx.n);
    double* probe = ctx.threadResiduals + size_t(slot) * size_t(ctx.m);
    double* below = ctx.threadBelow ? ctx.threadBelow + size_t(slot) * size_t(ctx.m) : nullptr;
    const int32_t previous = ctx.lastColumn[slot];
    ctx.lastColumn[slot] = column;
    ctx.evaluator->probeColumn(*ctx.jacobian, column, p, probe, previous, ctx.base, ctx.columnScale,
                               ctx.huber, below);
}

void Evaluator::evaluate(double* x, double* residuals, double* gradient, Jacobi* jacobian,
                         double& cost, bool firstEvaluation, bool useHuber, bool refreshCopies)
{
    const int32_t n = std::max(task->paramCount, 0);
    const int32_t m = std::max(task->residualCount, 0);
    if (evaluationCount) ++*evaluationCount;

    task->evaluate(x, residuals, -1, -1, nullptr);
    if (refreshCopies) {
        ensureSlots();
        for (int32_t s = 0; s < sizedSlots; ++s)
            std::copy(x, x + n, threadParams.data() + size_t(s) * size_t(n));
    }

    const HuberLoss* loss = useHuber ? &huber : nullptr;
    double* scale = firstEvaluation ? columnScale : nullptr;
    if (jacobian) {
        jacobian->createStorage();
        const int64_t probes = jacobian->sparse ? int64_t(jacobian->nonZeros) : int64_t(m) * int64_t(n);
        if (n >= kParallelColumns && refreshCopies && probes >= kParallelResiduals) {
            std::vector<int32_t> lastColumn(size_t(sizedSlots), 0);
            JacobiLoopContext ctx{task,      threadParams.data(), threadResiduals.data(),
                                  central ? threadResidualsBelow.data() : nullptr,
                                  residuals, kMinDifferenceStep,  jacobian,
                                  scale,     loss,                jacobian->pattern,
                                  lastColumn.data(), this, n, m};
            ComputeParallel::forInterleaved(0, n, 0, jacobiLoopFunctionThreadPool, &ctx, {}, -1);
        } else {
            for (int32_t c = 0; c < n; ++c)
                probeColumn(*jacobian, c, x, scratch.data(), c > 0 ? c - 1 : 0, residuals, scale, loss,
                            central ? scratchBelow.data() : nullptr);
        }
    }

    // The cost is summed in one fixed order so that it is the same bit for bit
    // whatever the worker count.
    double sum = 0.0;
    if (useHuber) {
        for (int32_t r = 0; r < m; ++r) {
            sum += huber.rho(residuals[r]);
            residuals[r] *= huber.weight(residuals[r]);
        }
    } else {
        for (int32_t r = 0; r < m; ++r) sum += residuals[r] * residuals[r];
    }
    cost = 0.5 * sum;

    if (gradient && jacobian) jacobian->leftMultiply(gradient, residuals);
}

} // namespace ZTRegistration
} // namespace kvl
