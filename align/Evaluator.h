// Evaluates a MinimizeTask for the solver: residuals, cost (optionally
// Huber-weighted), the Jacobian into a Jacobi store (by differences, or in
// place of central ones the task's exact derivatives where it has them),
// the gradient J^T r, and on the first evaluation of a solve the column
// scaling. Probed columns run on the worker pool, long compressed columns
// in pieces of rows, each worker on its own parameter copy and residual
// slice indexed by kvl::threadPoolSlot; the result does not depend on the
// thread count.
// Built and freed by the solver; evaluate() itself runs on the solving thread.
#pragma once

#include "align/Jacobi.h"
#include "align/MinimizeTask.h"

#include <cstdint>
#include <vector>

namespace kvl {
namespace ZTRegistration {

// Smallest forward-difference step, 2^-26: about the square root of the
// double epsilon, where truncation and cancellation errors balance.
constexpr double kMinDifferenceStep = 1.4901161193847656e-08;
// Relative forward-difference step for larger parameter values.
constexpr double kRelativeDifferenceStep = 1e-6;

// The step with which a parameter of value v is probed.
double differenceStep(double v);

// Robust weighting: squared residuals up to k, linear growth beyond.
struct HuberLoss {
    double k = 1.0;
    double kSquared = 1.0;

    // The contribution of r to twice the cost.
    double rho(double r) const;
    // The factor that turns r into its weighted residual w(r) * r.
    double weight(double r) const;
};

// Rows of one pool item of a compressed Jacobian: a column with more rows
// is probed in pieces of at most this many. The lens columns of a row's
// final pass reach every residual while a photo's angles reach a tenth of
// them; one column an item left a few workers with a lens column each and
// the others waiting.
constexpr int32_t kProbePieceRows = 1024;

// A piece of a compressed Jacobian column that one pool item probes: its
// rows as a run list (a part of the column's) and its entries [first, end)
// in the compressed store.
struct ProbePiece {
    int32_t column;
    RowRunList rows;
    int32_t first, end;
};

class Evaluator {
public:
    // columnScale (n doubles) and evaluationCount belong to the solver.
    void init(MinimizeTask* task, double* columnScale, int32_t* evaluationCount, bool useHuber,
              double huberK, bool centralDifferences = false);
    void release();

    // Evaluates at x (n doubles; probes of the serial path perturb and
    // restore its entries exactly). Writes residuals (m; Huber-weighted when
    // useHuber) and cost; with a Jacobian store also the unscaled Jacobian,
    // with a gradient array and a store also J^T r. The column scaling is
    // derived only when firstEvaluation. refreshCopies refreshes the per-slot
    // parameter copies, which the pool path needs.
    void evaluate(double* x, double* residuals, double* gradient, Jacobi* jacobian, double& cost,
                  bool firstEvaluation, bool useHuber, bool refreshCopies);

    // Probes column c on parameter array p (perturbs and restores p[c]) with
    // probe residuals into `probe`, and fills column c of the store from the
    // unweighted base residuals; sets scale[c] when scale is given. With
    // central differences the probe below the point goes into `below` (m
    // doubles), and the column is the difference of the two probes.
    void probeColumn(Jacobi& jacobian, int32_t c, double* p, double* probe, int32_t previous,
                     const double* base, double* scale, const HuberLoss* loss, double* below = nullptr);
    // The same for the rows of one piece (a whole column when dense), without
    // the scaling.
    void probePiece(Jacobi& jacobian, const ProbePiece& piece, double* p, double* probe, int32_t previous,
                    const double* base, const HuberLoss* loss, double* below);

    std::vector<double> scratch;
    std::vector<double> scratchBelow;
    std::vector<double> threadResiduals;
    std::vector<double> threadResidualsBelow;
    std::vector<double> threadParams;
    double* columnScale = nullptr;
    MinimizeTask* task = nullptr;
    int32_t* evaluationCount = nullptr;
    HuberLoss huber;
    bool central = false;
    int32_t group = 1; // the task's residualGroup (1 or 2)
    // The robust weight of residual r from the length of its group.
    double weightAt(const double* base, int32_t r) const;

    // The pool's items of a compressed Jacobian, cut once for its pattern.
    std::vector<ProbePiece> pieces;

private:
    // The task's exact derivatives into a compressed store, weighted and
    // scaled as probed columns would be; false when the task has none.
    bool exactJacobian(const double* x, const double* base, Jacobi& jacobian, const HuberLoss* loss, double* scale);
    // Sizes the per-slot arrays for the pool's current slot count.
    void ensureSlots();
    // Cuts the columns of a compressed store into pieces (unless cut for
    // its pattern already).
    void cutPieces(const Jacobi& jacobian);
    int32_t sizedSlots = 0;
    std::vector<int32_t> pieceRuns;
    const RowRunList* piecesFor = nullptr;
};

} // namespace ZTRegistration
} // namespace kvl
