// The dense LU decomposition of the numerical toolkit, included in one place.
// The toolkit's umbrella header drags in its compressed-row sparse matrix,
// whose constructor does not compile under clang (it passes pointers where the
// array constructor takes a value); the solver never uses that type, so its
// header is kept out.
#pragma once

#ifndef TNT_SPARSE_MATRIX_CSR_H
#define TNT_SPARSE_MATRIX_CSR_H
#endif
#include <tnt/tnt_array1d.h>
#include <tnt/tnt_array2d.h>
#include <jama/jama_lu.h>
