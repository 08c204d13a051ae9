/*
 * Holds the derivatives of residuals, one column per parameter, and forms matrix products from
 * them. init picks between a dense array and compressed columns and, for the latter, works out
 * which rows each two columns share. createStorage must then run before sparse values can exist;
 * until it has, the sparse products come out as zero. Work is split by column where a column
 * writes only its own results, while multiply adds into shared rows and stays on the calling
 * thread.
 */
#include "align/Jacobi.h"

#include "core/ThreadPool.h"

#include <algorithm>

namespace kvl {
namespace ZTRegistration {

namespace {

// Adapter from the pool's untyped loop body to a column functor.
void columnItem(int c, void* context)
{
    (*static_cast<const std::function<void(int32_t)>*>(context))(c);
}

// Residuals in one run of a parallel evaluation.
constexpr int32_t kResidualsPerRun = 128;

} // namespace

// Passes body half-open ranges: 300 residuals become 0 to 128, 128 to 256 and 256 to 300 when
// split. The ranges do not overlap but may run at the same time, so body must not write state they
// share. Below parallelFrom it gets everything in one call.
void runResiduals(int32_t count, int32_t parallelFrom, const std::function<void(int32_t, int32_t)>& body)
{
    if (count <= 0) return;
    if (count < parallelFrom) {
        body(0, count);
        return;
    }
    const int32_t runs = int32_t((int64_t(count) + kResidualsPerRun - 1) / kResidualsPerRun);
    ComputeParallel::forInterleaved(
        0, runs, 0,
        [&](int run, void*) {
            const int32_t first = run * kResidualsPerRun;
            body(first, std::min(count, first + kResidualsPerRun));
        },
        nullptr, {}, -1);
}

// work is the caller's estimate for all columns together. Both it and the column count must reach
// their thresholds before the pool is used.
void runColumns(int32_t count, int64_t work, const std::function<void(int32_t)>& body)
{
    if (count <= 0) return;
    if (count < kParallelColumns || work < kParallelWork) {
        for (int32_t c = 0; c < count; ++c) body(c);
        return;
    }
    ComputeParallel::forInterleaved(0, count, 0, columnItem,
                                    const_cast<std::function<void(int32_t)>*>(&body), {}, -1);
}

// Each list holds pairs of first row and count from element 1 on and ends at -1; element 0 is not
// read here. Runs must ascend without overlap, though they may touch, stay below m and add up to
// exactly total: 0,3 then 5,2 in a single column passes with m = 7 and total = 5. The 64-bit sums
// keep first + count from overflowing.
bool Jacobi::patternMatches(const RowRunList* list, int32_t m, int32_t n, int32_t total) const
{
    if (total < 0) return false;
    int64_t sum = 0;
    for (int32_t c = 0; c < n; ++c) {
        const int32_t* runs = list[c];
        if (!runs) return false;
        int64_t end = 0;
        for (size_t pos = 1; runs[pos] != -1; pos += 2) {
            const int64_t first = runs[pos];
            const int64_t count = runs[pos + 1];
            if (first < end || count < 0 || first + count > m) return false;
            end = first + count;
            sum += count;
            if (sum > total) return false;
        }
    }
    return sum == total;
}

void Jacobi::init(int32_t rows_, int32_t cols_, const RowRunList* pattern_, int32_t nonZeros_)
{
    release();
    rows = std::max(rows_, 0);
    cols = std::max(cols_, 0);
    // A pattern that disagrees with its total or names rows outside the
    // residual vector would overrun the compressed storage; the dense store
    // gives the same derivatives, only slower.
    sparse = pattern_ && patternMatches(pattern_, rows, cols, nonZeros_);
    // Only the pointer is kept and createStorage reads the lists again, so they must stay alive
    // and unchanged until then.
    pattern = sparse ? pattern_ : nullptr;
    nonZeros = sparse ? nonZeros_ : 0;
    if (sparse)
        buildPairRuns();
    else
        dense.assign(size_t(rows) * size_t(cols), 0.0);
}

void Jacobi::release()
{
    pairRuns.clear();
    pairRuns.shrink_to_fit();
    pairStart.clear();
    pairStart.shrink_to_fit();
    dense.clear();
    dense.shrink_to_fit();
    // createStorage returns early while ccs is set, so a new pattern gets new storage only because
    // this drops the old one.
    ccs.reset();
}

void Jacobi::buildPairRuns()
{
    const int32_t n = cols;
    pairStart.assign(size_t(n) * size_t(n + 1) / 2, 0);
    pairRuns.clear();
    sharedRows = 0;
    pairRuns.reserve(size_t(2) * size_t(n) * size_t(n));
    size_t pair = 0;
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = i; j < n; ++j, ++pair) {
            pairStart[pair] = pairRuns.size();
            const int32_t* a = pattern[i] + 1;
            const int32_t* b = pattern[j] + 1;
            // Both lists are increasing: intersect them like a merge.
            while (a[0] != -1 && b[0] != -1) {
                const int32_t aEnd = a[0] + a[1];
                const int32_t bEnd = b[0] + b[1];
                const int32_t first = std::max(a[0], b[0]);
                const int32_t end = std::min(aEnd, bEnd);
                if (end > first) {
                    pairRuns.push_back(first);
                    pairRuns.push_back(end - first);
                    sharedRows += end - first;
                }
                // The run that ends first cannot meet anything further in the other list; on equal
                // ends both advance. Runs 0,4 and 2,4 share 2,2, and then only a moves on.
                if (aEnd <= bEnd) a += 2;
                if (bEnd <= aEnd) b += 2;
            }
            pairRuns.push_back(-1);
        }
    }
}

// Needs i <= j, as only those lists exist. With 4 columns, i = 2 and j = 3, the rows before hold 8
// - 1 = 7 lists, so list 8 is returned.
const int32_t* Jacobi::sharedRuns(int32_t i, int32_t j) const
{
    // Pairs are numbered row by row of the upper triangle.
    const size_t before = size_t(i) * size_t(cols) - size_t(i) * size_t(i - 1) / 2;
    return pairRuns.data() + pairStart[before + size_t(j - i)];
}

void Jacobi::createStorage()
{
    if (!sparse || ccs) return;
    auto m = std::make_unique<tmatrix_sparse_ccs>();
    m->cols = cols;
    m->rows = rows;
    m->nonZeros = nonZeros;
    m->storage = tmatrix_sparse_ccs::General;
    m->values.assign(size_t(nonZeros), 0.0);
    m->rowIndex.resize(size_t(nonZeros));
    m->colStart.resize(size_t(cols) + 1);
    // Rows come out ascending within a column, which the searches in normalMatrix rely on.
    // patternMatches has made sure that k ends at nonZeros.
    int32_t k = 0;
    for (int32_t c = 0; c < cols; ++c) {
        m->colStart[c] = k;
        for (const int32_t* run = pattern[c] + 1; run[0] != -1; run += 2)
            for (int32_t r = 0; r < run[1]; ++r) m->rowIndex[k++] = run[0] + r;
    }
    m->colStart[cols] = nonZeros;
    ccs = std::move(m);
}

int64_t Jacobi::entries() const
{
    return sparse ? int64_t(nonZeros) : int64_t(rows) * int64_t(cols);
}

// Computes the transposed matrix times in, which has one value per row; out has one per column.
// Each column writes only out[c], so the columns can run in any order.
void Jacobi::leftMultiply(double* out, const double* in) const
{
    runColumns(cols, entries(), [&](int32_t c) {
        double sum = 0.0;
        if (sparse) {
            if (ccs)
                for (int32_t k = ccs->colStart[c]; k < ccs->colStart[c + 1]; ++k)
                    sum += ccs->values[k] * in[ccs->rowIndex[k]];
        } else {
            for (int32_t r = 0; r < rows; ++r) sum += denseAt(r, c) * in[r];
        }
        out[c] = sum;
    });
}

// Computes the matrix times step as a sum of scaled columns. out is cleared first, so it must not
// overlap step.
void Jacobi::multiply(double* out, const double* step) const
{
    std::fill(out, out + rows, 0.0);
    // Rows collect from several columns, so this runs in one fixed order.
    for (int32_t c = 0; c < cols; ++c) {
        const double s = step[c];
        if (sparse) {
            if (!ccs) continue;
            for (int32_t k = ccs->colStart[c]; k < ccs->colStart[c + 1]; ++k)
                out[ccs->rowIndex[k]] += ccs->values[k] * s;
        } else {
            for (int32_t r = 0; r < rows; ++r) out[r] += denseAt(r, c) * s;
        }
    }
}

void Jacobi::normalMatrix(double* normal) const
{
    const int32_t n = cols;
    // The dense estimate is halved because only the upper triangle is summed.
    const int64_t work = sparse ? sharedRows : entries() * int64_t(n) / 2;
    runColumns(n, work, [&](int32_t i) {
        for (int32_t j = i; j < n; ++j) {
            double sum = 0.0;
            if (sparse) {
                if (ccs) {
                    // Cursors only move forward: the shared runs are increasing.
                    // A shared run is a block of consecutive rows stored in both
                    // columns, so it is one contiguous slice of each.
                    const int32_t* rowIndex = ccs->rowIndex.data();
                    const double* values = ccs->values.data();
                    const int32_t* ci = rowIndex + ccs->colStart[i];
                    const int32_t* cj = rowIndex + ccs->colStart[j];
                    const int32_t* endI = rowIndex + ccs->colStart[i + 1];
                    const int32_t* endJ = rowIndex + ccs->colStart[j + 1];
                    for (const int32_t* run = sharedRuns(i, j); run[0] != -1; run += 2) {
                        // Both columns contain the shared run in full, so each search lands
                        // exactly on its first row.
                        ci = std::lower_bound(ci, endI, run[0]);
                        cj = std::lower_bound(cj, endJ, run[0]);
                        const double* a = values + (ci - rowIndex);
                        const double* b = values + (cj - rowIndex);
                        for (int32_t r = 0; r < run[1]; ++r) sum += a[r] * b[r];
                        ci += run[1];
                        cj += run[1];
                    }
                }
            } else {
                const double* a = dense.data() + size_t(i) * size_t(rows);
                const double* b = dense.data() + size_t(j) * size_t(rows);
                for (int32_t r = 0; r < rows; ++r) sum += a[r] * b[r];
            }
            normal[size_t(i) * n + j] = sum;
            // Cells (i, j) and (j, i) are written by the pass for column i alone, so parallel
            // passes never write the same cell.
            normal[size_t(j) * n + i] = sum;
        }
    });
}

// Changes the stored values in place: products formed afterwards use the scaled matrix, and a
// second call multiplies the factors.
void Jacobi::scaleColumns(const double* scale)
{
    runColumns(cols, entries(), [&](int32_t c) {
        const double s = scale[c];
        if (sparse) {
            if (ccs)
                for (int32_t k = ccs->colStart[c]; k < ccs->colStart[c + 1]; ++k) ccs->values[k] *= s;
        } else {
            double* col = dense.data() + size_t(c) * size_t(rows);
            for (int32_t r = 0; r < rows; ++r) col[r] *= s;
        }
    });
}

} // namespace ZTRegistration
} // namespace kvl
