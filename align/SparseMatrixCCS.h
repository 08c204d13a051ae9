// A matrix stored by compressed columns: the Jacobian of a problem with a
// sparsity pattern, the damped normal matrix and its Cholesky factor. Plain
// data filled by its one owner; no thread contract, no failure.
#pragma once

#include <cstdint>
#include <vector>

namespace kvl {
namespace ZTRegistration {

struct tmatrix_sparse_ccs {
    enum Storage : int32_t { General = 0, UpperTriangle = 1, LowerTriangle = 2 };

    int32_t cols = 0;
    int32_t rows = 0;
    int32_t nonZeros = 0;
    int32_t storage = General;
    std::vector<double> values;    // nonZeros entries
    std::vector<int32_t> rowIndex; // nonZeros entries
    std::vector<int32_t> colStart; // cols + 1 entries, the last equal to nonZeros
};

} // namespace ZTRegistration
} // namespace kvl
