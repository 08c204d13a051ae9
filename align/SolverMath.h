// Vector helpers of the trust-region solver, above all the projection of a
// point onto the box and the relative step limits of a MinimizeTask. Pure
// functions on caller arrays; no failure.
#pragma once

#include <cstdint>

namespace kvl {
namespace ZTRegistration {
namespace SolverMath {

// out = a - b over n entries; nothing when n <= 0.
void a_sub(double* out, const double* a, const double* b, int32_t n);

// out = x + step (x when step is null), then for every limit s > 0 with
// |x| > 0.01 pulled between s*x and x/s (the bound farther from zero
// applied first), then clamped to
// [lower, upper]. Any of step, lower, upper and limit may be null. out may be
// x itself. Nothing when n < 1.
void a_add_boxed(double* out, const double* x, const double* step, const double* lower,
                 const double* upper, const double* limit, int32_t n);

// Euclidean norm of n entries.
double norm(const double* v, int32_t n);

} // namespace SolverMath
} // namespace ZTRegistration
} // namespace kvl
