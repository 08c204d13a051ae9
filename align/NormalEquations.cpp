/*
 * Turns one dense damped normal matrix into a sparse factor and solves with it. solve() runs the
 * steps in a fixed order: buildDamped takes the upper triangle, permute reverses the variables,
 * analyse finds the shape of L and factorise fills in its numbers. The right-hand side is then
 * reordered, passed through both triangular solves and put back in the caller's order. analyse
 * leaves parent and the column starts of L behind for factorise, so both must be given the same
 * matrix.
 */
#include "align/NormalEquations.h"

#include <algorithm>
#include <cmath>

namespace kvl {
namespace ZTRegistration {

namespace {

// Marks a tree root in parent and a node no row has reached in mark; row numbers start at 0, so it
// equals none of them.
constexpr int32_t kNone = -1;

} // namespace

void NormalEquations::buildDamped(int32_t n, const double* normal, const double* damping,
                                  tmatrix_sparse_ccs& a)
{
    auto value = [&](int32_t r, int32_t c) {
        double v = normal[size_t(r) * n + c];
        if (r == c) v += damping[c];
        return v;
    };
    a = tmatrix_sparse_ccs();
    a.cols = a.rows = n;
    a.storage = tmatrix_sparse_ccs::UpperTriangle;
    a.colStart.assign(size_t(n) + 1, 0);
    // The first pass counts so that both arrays are sized once; the second must apply the same
    // test to the same values, or k would not end at count.
    int32_t count = 0;
    for (int32_t c = 0; c < n; ++c) {
        a.colStart[c] = count;
        for (int32_t r = 0; r <= c; ++r)
            if (value(r, c) != 0.0) ++count; // a NaN is kept: it must fail the factorisation
    }
    a.colStart[n] = count;
    a.nonZeros = count;
    a.values.resize(size_t(count));
    a.rowIndex.resize(size_t(count));
    int32_t k = 0;
    for (int32_t c = 0; c < n; ++c)
        for (int32_t r = 0; r <= c; ++r) {
            const double v = value(r, c);
            if (v != 0.0) {
                a.values[k] = v;
                a.rowIndex[k++] = r;
            }
        }
}

void NormalEquations::permute(const tmatrix_sparse_ccs& a, tmatrix_sparse_ccs& c) const
{
    const int32_t n = a.cols;
    c = tmatrix_sparse_ccs();
    c.cols = c.rows = n;
    c.storage = tmatrix_sparse_ccs::UpperTriangle;
    c.nonZeros = a.nonZeros;
    c.values.resize(size_t(a.nonZeros));
    c.rowIndex.resize(size_t(a.nonZeros));
    std::vector<int32_t> width(size_t(n), 0);
    for (int32_t col = 0; col < n; ++col)
        for (int32_t k = a.colStart[col]; k < a.colStart[col + 1]; ++k) {
            // Reversal turns an upper entry into a lower one, so the larger index is taken as the
            // column again: with n = 3, entry (0, 2) maps to (2, 0) and is stored in column 2, row
            // 0.
            const int32_t pr = order(n, a.rowIndex[k]), pc = order(n, col);
            ++width[std::max(pr, pc)];
        }
    c.colStart.assign(size_t(n) + 1, 0);
    for (int32_t col = 0; col < n; ++col) c.colStart[col + 1] = c.colStart[col] + width[col];
    // Next free slot of each column. Source columns are read in ascending order, so the rows
    // inside a target column come out descending; analyse and factorise do not rely on sorted
    // rows.
    std::vector<int32_t> next(c.colStart.begin(), c.colStart.end() - 1);
    for (int32_t col = 0; col < n; ++col)
        for (int32_t k = a.colStart[col]; k < a.colStart[col + 1]; ++k) {
            const int32_t pr = order(n, a.rowIndex[k]), pc = order(n, col);
            const int32_t slot = next[std::max(pr, pc)]++;
            c.rowIndex[slot] = std::min(pr, pc);
            c.values[slot] = a.values[k];
        }
}

void NormalEquations::analyse(const tmatrix_sparse_ccs& c)
{
    const int32_t n = c.cols;
    parent.assign(size_t(n), kNone);
    mark.assign(size_t(n), kNone);
    counts.assign(size_t(n), 0);
    // Elimination tree and the below-diagonal count of every column of L:
    // row k of L reaches every node on the tree paths from its entries to k.
    for (int32_t k = 0; k < n; ++k) {
        mark[k] = k;
        for (int32_t p = c.colStart[k]; p < c.colStart[k + 1]; ++p) {
            int32_t i = c.rowIndex[p];
            if (i >= k) continue;
            // Climbs until it meets a node row k has already reached, so a shared path is counted
            // once. A root met on the way gets k as its parent, and the climb then ends there
            // because mark[k] is k.
            for (; i != kNone && mark[i] != k; i = parent[i]) {
                if (parent[i] == kNone) parent[i] = k;
                ++counts[i];
                mark[i] = k;
            }
        }
    }
    L = tmatrix_sparse_ccs();
    L.cols = L.rows = n;
    L.storage = tmatrix_sparse_ccs::LowerTriangle;
    L.colStart.assign(size_t(n) + 1, 0);
    // The added one is the diagonal entry, which takes the first slot of its column.
    for (int32_t k = 0; k < n; ++k) L.colStart[k + 1] = L.colStart[k] + counts[k] + 1;
    L.nonZeros = L.colStart[n];
    L.values.assign(size_t(L.nonZeros), 0.0);
    L.rowIndex.assign(size_t(L.nonZeros), 0);
}

bool NormalEquations::factorise(const tmatrix_sparse_ccs& c)
{
    const int32_t n = c.cols;
    accumulator.assign(size_t(n), 0.0);
    fill.assign(size_t(n), 0);
    stack.assign(size_t(n), 0);
    // analyse left its own row stamps here; one equal to the current row would cut a climb short
    // and drop columns from the reach.
    mark.assign(size_t(n), kNone);
    // Row by row: row k of L solves the triangular system of the columns its
    // reach names, visited children before parents.
    for (int32_t k = 0; k < n; ++k) {
        accumulator[k] = 0.0;
        mark[k] = k;
        int32_t top = n;
        for (int32_t p = c.colStart[k]; p < c.colStart[k + 1]; ++p) {
            int32_t i = c.rowIndex[p];
            if (i > k) continue;
            accumulator[i] += c.values[p];
            // Each path is collected from the bottom up, then moved as a block in front of the
            // reach kept in stack[top..n-1]. A column thus comes before its tree ancestors, whose
            // accumulator entries it still has to change.
            int32_t length = 0;
            for (; i != kNone && mark[i] != k; i = parent[i]) {
                stack[length++] = i;
                mark[i] = k;
            }
            while (length > 0) stack[--top] = stack[--length];
        }
        double d = accumulator[k];
        accumulator[k] = 0.0;
        for (; top < n; ++top) {
            const int32_t i = stack[top];
            const double y = accumulator[i];
            accumulator[i] = 0.0;
            const int32_t start = L.colStart[i];
            const double l = y / L.values[start];
            // fill[i] counts the entries already stored below the diagonal of column i. They
            // belong to rows before k, so the unfilled rest of the column is not read.
            for (int32_t q = start + 1; q <= start + fill[i]; ++q) accumulator[L.rowIndex[q]] -= L.values[q] * l;
            d -= l * l;
            const int32_t at = start + 1 + fill[i]++;
            L.rowIndex[at] = k;
            L.values[at] = l;
        }
        const int32_t start = L.colStart[k];
        L.rowIndex[start] = k;
        // Written as a negated comparison so that a NaN pivot fails as well.
        if (!(d > 0.0)) return false;
        L.values[start] = std::sqrt(d);
    }
    return true;
}

bool NormalEquations::solve(int32_t n, const double* normal, const double* damping, const double* rhs,
                            double* z)
{
    if (n <= 0) return true;
    tmatrix_sparse_ccs a;
    buildDamped(n, normal, damping, a);
    {
        tmatrix_sparse_ccs c;
        permute(a, c);
        analyse(c);
        // Leaves before z is written, so a failed solve keeps the caller's z as it was.
        if (!factorise(c)) return false;
    }

    std::vector<double> y(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) y[i] = rhs[order(n, i)];
    // L y = b': columns whose right-hand side is exactly zero contribute nothing.
    for (int32_t j = 0; j < n; ++j) {
        if (y[j] == 0.0) continue;
        const int32_t start = L.colStart[j];
        y[j] /= L.values[start];
        for (int32_t q = start + 1; q < L.colStart[j + 1]; ++q) y[L.rowIndex[q]] -= L.values[q] * y[j];
    }
    // L^T z' = y, from the last column up.
    for (int32_t j = n - 1; j >= 0; --j) {
        const int32_t start = L.colStart[j];
        double v = y[j];
        for (int32_t q = start + 1; q < L.colStart[j + 1]; ++q) v -= L.values[q] * y[L.rowIndex[q]];
        y[j] = v / L.values[start];
    }
    // order() is its own inverse, so the mapping that reordered rhs also brings the solution back.
    for (int32_t i = 0; i < n; ++i) z[i] = y[order(n, i)];
    return true;
}

} // namespace ZTRegistration
} // namespace kvl
