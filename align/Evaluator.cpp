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
    double* threadParams;     // one parameter copy per slot
    double* threadResiduals;  // one residual array per slot
    double* threadBelow;      // one per slot for the probes below the point, or null
    const double* base;       // unweighted residuals at the point
    Jacobi* jacobian;
    const HuberLoss* huber;   // null without robust weighting
    const ProbePiece* pieces; // null: one whole column an item
    int32_t* lastColumn;      // per slot: the column it probed last
    Evaluator* evaluator;
    int32_t n;
    int32_t m;
};

// A column's scaling from its entries, summed in row order.
double columnScaleOf(const Jacobi& jacobian, int32_t c)
{
    double squaredNorm = 0.0;
    if (jacobian.sparse) {
        const tmatrix_sparse_ccs& s = *jacobian.ccs;
        for (int32_t k = s.colStart[c]; k < s.colStart[c + 1]; ++k) squaredNorm += s.values[k] * s.values[k];
    } else {
        for (int32_t r = 0; r < jacobian.rows; ++r) squaredNorm += jacobian.denseAt(r, c) * jacobian.denseAt(r, c);
    }
    return 1.0 / (1.0 + std::sqrt(squaredNorm));
}

// Column c as one piece: all its rows.
ProbePiece wholeColumn(const Jacobi& jacobian, int32_t c)
{
    if (!jacobian.sparse) return {c, nullptr, 0, 0};
    return {c, jacobian.pattern[c], jacobian.ccs->colStart[c], jacobian.ccs->colStart[c + 1]};
}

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

double Evaluator::weightAt(const double* base, int32_t r) const
{
    if (group == 1) return huber.weight(base[r]);
    const int32_t first = r & ~1;
    if (first + 1 >= task->residualCount) return huber.weight(base[r]);
    return huber.weight(std::hypot(base[first], base[first + 1]));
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
    group = task->residualGroup == 2 ? 2 : 1;
    scratch.assign(size_t(std::max(task->residualCount, 0)), 0.0);
    scratchBelow.assign(central ? scratch.size() : 0, 0.0);
    sizedSlots = 0;
    ensureSlots();
    // A new solve may hold other terms: its pattern is cut anew.
    pieces.clear();
    pieceRuns.clear();
    piecesFor = nullptr;
}

void Evaluator::release()
{
    scratch = {};
    scratchBelow = {};
    threadResiduals = {};
    threadResidualsBelow = {};
    threadParams = {};
    pieces = {};
    pieceRuns = {};
    piecesFor = nullptr;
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
    probePiece(jacobian, wholeColumn(jacobian, c), p, probe, previous, base, loss, below);
    if (scale) scale[c] = columnScaleOf(jacobian, c);
}

void Evaluator::probePiece(Jacobi& jacobian, const ProbePiece& piece, double* p, double* probe, int32_t previous,
                           const double* base, const HuberLoss* loss, double* below)
{
    const int32_t c = piece.column;
    const double v = p[c];
    const double h = differenceStep(v);
    p[c] = v + h;
    task->evaluate(p, probe, previous, c, piece.rows);
    if (below) {
        // The task has just seen column c probed: the second probe of the
        // same column refreshes only what c touches.
        p[c] = v - h;
        task->evaluate(p, below, c, c, piece.rows);
    }
    p[c] = v;

    const double inverseStep = below ? 0.5 / h : 1.0 / h;
    const double* from = below ? below : base;
    auto entry = [&](int32_t r) {
        const double w = loss ? weightAt(base, r) : 1.0;
        return (probe[r] - from[r]) * w * inverseStep;
    };
    if (jacobian.sparse) {
        tmatrix_sparse_ccs& s = *jacobian.ccs;
        for (int32_t k = piece.first; k < piece.end; ++k) s.values[k] = entry(s.rowIndex[k]);
    } else {
        for (int32_t r = 0; r < jacobian.rows; ++r) jacobian.denseAt(r, c) = entry(r);
    }
}

void Evaluator::cutPieces(const Jacobi& jacobian)
{
    if (piecesFor == jacobian.pattern) return;
    pieces.clear();
    pieceRuns.clear();
    piecesFor = jacobian.pattern;
    const tmatrix_sparse_ccs& s = *jacobian.ccs;
    // Run lists first (the vector grows), then the pieces' pointers into it.
    struct Cut {
        int32_t column, at, first, end;
    };
    std::vector<Cut> cuts;
    for (int32_t c = 0; c < jacobian.cols; ++c) {
        int32_t k = s.colStart[c];
        const int32_t* run = jacobian.pattern[c] + 1;
        int32_t done = 0; // rows of the current run already in earlier pieces
        while (run[0] != -1) {
            const int32_t at = int32_t(pieceRuns.size());
            pieceRuns.push_back(0);
            const int32_t first = k;
            int32_t rows = 0;
            while (run[0] != -1 && rows < kProbePieceRows) {
                const int32_t take = std::min(run[1] - done, kProbePieceRows - rows);
                pieceRuns.push_back(run[0] + done);
                pieceRuns.push_back(take);
                ++pieceRuns[size_t(at)];
                rows += take;
                done += take;
                if (done == run[1]) {
                    run += 2;
                    done = 0;
                }
            }
            pieceRuns.push_back(-1);
            k += rows;
            cuts.push_back({c, at, first, k});
        }
    }
    for (const Cut& cut : cuts) pieces.push_back({cut.column, pieceRuns.data() + cut.at, cut.first, cut.end});
}

// Loop body of the parallel Jacobian: one piece (or whole column) per item,
// on the copy of the parameter vector that belongs to the running thread's
// slot.
void jacobiLoopFunctionThreadPool(int item, void* context)
{
    auto& ctx = *static_cast<JacobiLoopContext*>(context);
    const int slot = threadPoolSlot;
    double* p = ctx.threadParams + size_t(slot) * size_t(ctx.n);
    double* probe = ctx.threadResiduals + size_t(slot) * size_t(ctx.m);
    double* below = ctx.threadBelow ? ctx.threadBelow + size_t(slot) * size_t(ctx.m) : nullptr;
    const ProbePiece piece = ctx.pieces ? ctx.pieces[item] : wholeColumn(*ctx.jacobian, item);
    const int32_t previous = ctx.lastColumn[slot];
    ctx.lastColumn[slot] = piece.column;
    ctx.evaluator->probePiece(*ctx.jacobian, piece, p, probe, previous, ctx.base, ctx.huber, below);
}

bool Evaluator::exactJacobian(const double* x, const double* base, Jacobi& jacobian, const HuberLoss* loss,
                              double* scale)
{
    jacobian.createStorage();
    tmatrix_sparse_ccs& s = *jacobian.ccs;
    if (!task->exactJacobian(x, s.colStart.data(), s.rowIndex.data(), s.values.data())) return false;
    // The robust weight of a row, as a probe's difference gets it.
    if (loss)
        for (int32_t k = 0; k < s.nonZeros; ++k) s.values[size_t(k)] *= weightAt(base, s.rowIndex[size_t(k)]);
    if (scale)
        for (int32_t c = 0; c < jacobian.cols; ++c) scale[c] = columnScaleOf(jacobian, c);
    return true;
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
    // Exact derivatives stand in for central differences, two probes a
    // column; the one probe of a forward difference on the pool costs what
    // the task's pass over its points does.
    if (jacobian && jacobian->sparse && central && exactJacobian(x, residuals, *jacobian, loss, scale)) {
        // Worked out by the task: no probes.
    } else if (jacobian) {
        jacobian->createStorage();
        const int64_t probes = jacobian->sparse ? int64_t(jacobian->nonZeros) : int64_t(m) * int64_t(n);
        if (n >= kParallelColumns && refreshCopies && probes >= kParallelResiduals) {
            std::vector<int32_t> lastColumn(size_t(sizedSlots), 0);
            const bool usePieces = jacobian->sparse;
            if (usePieces) cutPieces(*jacobian);
            JacobiLoopContext ctx{threadParams.data(),
                                  threadResiduals.data(),
                                  central ? threadResidualsBelow.data() : nullptr,
                                  residuals,
                                  jacobian,
                                  loss,
                                  usePieces ? pieces.data() : nullptr,
                                  lastColumn.data(),
                                  this,
                                  n,
                                  m};
            const int items = usePieces ? int(pieces.size()) : n;
            ComputeParallel::forInTurn(0, items, 0, jacobiLoopFunctionThreadPool, &ctx, {}, -1);
            if (scale)
                for (int32_t c = 0; c < n; ++c) scale[c] = columnScaleOf(*jacobian, c);
        } else {
            for (int32_t c = 0; c < n; ++c)
                probeColumn(*jacobian, c, x, scratch.data(), c > 0 ? c - 1 : 0, residuals, scale, loss,
                            central ? scratchBelow.data() : nullptr);
        }
    }

    // The cost is summed in one fixed order so that it is the same bit for bit
    // whatever the worker count.
    double sum = 0.0;
    if (useHuber && group == 2) {
        for (int32_t r = 0; r + 1 < m; r += 2) {
            const double length = std::hypot(residuals[r], residuals[r + 1]);
            sum += huber.rho(length);
            const double w = huber.weight(length);
            residuals[r] *= w;
            residuals[r + 1] *= w;
        }
        if (m % 2 == 1) {
            sum += huber.rho(residuals[m - 1]);
            residuals[m - 1] *= huber.weight(residuals[m - 1]);
        }
    } else if (useHuber) {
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
