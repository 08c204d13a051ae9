// The solver's finite-difference Jacobian: dense when the problem gave no
// sparsity pattern, compressed by columns when it did. Also the products the
// solver needs of it (J^T v, J v, J^T J). The Evaluator writes the entries;
// the solver scales the columns. Column work may run on the worker pool, one
// column per item, each item touching only its own column. Failures: none
// (allocation failure aside); a malformed pattern is refused in init() and
// the store falls back to dense storage.
#pragma once

#include "align/MinimizeTask.h"
#include "align/SparseMatrixCCS.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kvl {
namespace ZTRegistration {

// Runs body(c) for every c in [0, count): on the worker pool when there are
// at least kParallelColumns items and about `work` multiply-adds in all reach
// kParallelWork (below that, waking the workers costs more than it saves),
// else in order on the calling thread. Items must be independent; the result
// never depends on the thread count.
constexpr int32_t kParallelColumns = 5;
constexpr int64_t kParallelWork = 200000;
// A Jacobian's probed entries below which its columns are probed on the
// calling thread. One probe takes well under a microsecond, while waking the
// workers for a loop costs tens of microseconds (over a hundred on a virtual
// machine); a small row's adjustment forms its Jacobian thousands of times.
// Measured on the stitch of rows of 3 to 12 photos, 4 and 8 workers: since
// a probe reuses the points it does not move and each worker a piece of
// rows, 2,000 runs the growth of a row of 12 a fifth faster than 5,000 (its
// later adjustments have 2,000 to 5,000 entries), and no row of 3 to 10
// photos takes longer; 1,000 and 400 gained nothing more.
constexpr int64_t kParallelResiduals = 2000;
void runColumns(int32_t count, int64_t work, const std::function<void(int32_t)>& body);

// A full evaluation's residuals from which it runs on the worker pool. Its
// items are runs of neighbouring residuals, so workers neither share the
// cache lines they write nor pay a call per residual, and a few thousand
// residuals already repay waking the workers.
constexpr int32_t kParallelFullEvaluation = 2000;
// Runs body(first, end) over consecutive runs that together cover [0, count)
// once: on the worker pool when count reaches parallelFrom, else as one run
// on the calling thread. Runs must be independent.
void runResiduals(int32_t count, int32_t parallelFrom, const std::function<void(int32_t, int32_t)>& body);

class Jacobi {
public:
    // rows = residuals m, cols = parameters n; pattern is null or n row-run
    // lists whose rows total nonZeros. A pattern that does not match its total
    // or leaves [0, m) is refused and the store is dense.
    void init(int32_t rows, int32_t cols, const RowRunList* pattern, int32_t nonZeros);
    void release();

    // Builds the compressed storage from the pattern (values 0) unless present.
    void createStorage();

    // out (n) = J^T in (m).
    void leftMultiply(double* out, const double* in) const;
    // out (m) = J step (n).
    void multiply(double* out, const double* step) const;
    // normal (n x n, row-major, both triangles) = J^T J.
    void normalMatrix(double* normal) const;
    // Multiplies column c by scale(c).
    void scaleColumns(const double* scale);
    // Stored entries (all m x n when dense).
    int64_t entries() const;

    // Dense entries are kept column by column so that one column is one
    // contiguous block; entry (r, c) is dense[c * rows + r].
    double& denseAt(int32_t r, int32_t c) { return dense[size_t(c) * size_t(rows) + size_t(r)]; }
    double denseAt(int32_t r, int32_t c) const { return dense[size_t(c) * size_t(rows) + size_t(r)]; }

    // The shared rows of columns i <= j as (first, count) pairs closed by -1.
    const int32_t* sharedRuns(int32_t i, int32_t j) const;

    int32_t rows = 0;
    int32_t cols = 0;
    bool sparse = false;
    std::vector<int32_t> pairRuns;
    const RowRunList* pattern = nullptr;
    int32_t nonZeros = 0;
    std::vector<double> dense;
    std::unique_ptr<tmatrix_sparse_ccs> ccs;

private:
    bool patternMatches(const RowRunList* pattern, int32_t rows, int32_t cols, int32_t nonZeros) const;
    void buildPairRuns();

    std::vector<size_t> pairStart; // offset of pair (i, j) in pairRuns
    int64_t sharedRows = 0;        // rows over all pairs: the work of J^T J
};

} // namespace ZTRegistration
} // namespace kvl
