#include "align/SolverMath.h"

#include <cmath>

namespace kvl {
namespace ZTRegistration {
namespace SolverMath {

namespace {

// Below this magnitude a relative step limit would pin a parameter near 0.
constexpr double kStepLimitFloor = 0.01;

} // namespace

void a_sub(double* out, const double* a, const double* b, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) out[i] = a[i] - b[i];
}

void a_add_boxed(double* out, const double* x, const double* step, const double* lower,
                 const double* upper, const double* limit, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        const double xi = x[i];
        double v = step ? xi + step[i] : xi;
        if (limit && limit[i] > 0.0 && std::fabs(xi) > kStepLimitFloor) {
            const double s = limit[i];
            if (xi > 0.0) {
                if (v > xi / s) v = xi / s;
                if (xi * s > v) v = xi * s;
            } else {
                // The mirror image of the positive case: applying the two
                // clamps in the positive order would pin a negative value
                // to s*x whatever the step.
                if (v < xi / s) v = xi / s;
                if (xi * s < v) v = xi * s;
            }
        }
        if (lower && lower[i] > v) v = lower[i];
        if (upper && v > upper[i]) v = upper[i];
        out[i] = v;
    }
}

double norm(const double* v, int32_t n)
{
    double sum = 0.0;
    for (int32_t i = 0; i < n; ++i) sum += v[i] * v[i];
    return std::sqrt(sum);
}

} // namespace SolverMath
} // namespace ZTRegistration
} // namespace kvl
