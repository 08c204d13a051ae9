// The damped normal equations of one Levenberg-Marquardt step,
// (J^T J + diag(damping)) z = rhs, solved by a sparse Cholesky factorisation
// that eliminates the variables in reverse order. The normal matrix itself is
// dense (Jacobi::normalMatrix); only the damped upper triangle, its
// factorisation and the triangular solves are sparse. Owned by one solve,
// used on its thread. Failure: solve() returns false when a pivot is not
// positive (or not a number).
#pragma once

#include "align/SparseMatrixCCS.h"

#include <cstdint>
#include <vector>

namespace kvl {
namespace ZTRegistration {

class NormalEquations {
public:
    // normal: n x n, row-major, symmetric; damping and rhs: n; z receives the
    // solution. Keeps the factor until the next call.
    bool solve(int32_t n, const double* normal, const double* damping, const double* rhs, double* z);

    // The damped upper triangle, entries equal to 0.0 left out.
    static void buildDamped(int32_t n, const double* normal, const double* damping,
                            tmatrix_sparse_ccs& damped);

    // The factor L of the reordered damped matrix: lower triangular by
    // columns, each column's diagonal entry first.
    const tmatrix_sparse_ccs& factor() const { return L; }

private:
    // The variable order: reversed, so the last parameter is eliminated first.
    static int32_t order(int32_t n, int32_t i) { return n - 1 - i; }

    void permute(const tmatrix_sparse_ccs& a, tmatrix_sparse_ccs& c) const;
    void analyse(const tmatrix_sparse_ccs& c);
    bool factorise(const tmatrix_sparse_ccs& c);

    tmatrix_sparse_ccs L;
    std::vector<int32_t> parent;
    std::vector<int32_t> mark;
    std::vector<int32_t> counts;
    std::vector<int32_t> fill;
    std::vector<double> accumulator;
    std::vector<int32_t> stack;
};

} // namespace ZTRegistration
} // namespace kvl
