#include "align/MinimizeTask.h"

#include <cstddef>
#include <vector>

namespace kvl {
namespace ZTRegistration {

namespace {

// Relative margin by which a bound is pulled inside before the check, so a
// parameter parked exactly on its bound counts as stuck.
constexpr double kBoundShrink = 0.999;

// Moves a bound towards larger values (a lower bound into the box).
double raise(double bound)
{
    return bound < 0.0 ? bound * kBoundShrink : bound / kBoundShrink;
}

// Moves a bound towards smaller values (an upper bound into the box). A plain
// product would loosen a negative upper bound, so the sign decides.
double lowerBy(double bound)
{
    return bound > 0.0 ? bound * kBoundShrink : bound / kBoundShrink;
}

} // namespace

MinimizeTask::MinimizeTask(int32_t paramCount_, int32_t residualCount_)
    : paramCount(paramCount_), params(nullptr), residualCount(residualCount_)
{
    if (paramCount > 0) params = new double[paramCount]();
}

MinimizeTask::~MinimizeTask()
{
    delete[] params;
}

bool MinimizeTask::checkAndResetBoundConstraints()
{
    const int32_t n = paramCount;
    const size_t size = n > 0 ? size_t(n) : 0;
    std::vector<double> lower(size, kUnboundedLower);
    std::vector<double> upper(size, kUnboundedUpper);
    std::vector<double> limit(size, -1.0);
    getBounds(lower.data(), upper.data(), limit.data());
    if (n <= 0) return false;

    for (int32_t i = 0; i < n; ++i) {
        if (upper[i] != kUnboundedUpper) upper[i] = lowerBy(upper[i]);
        if (lower[i] != kUnboundedLower) lower[i] = raise(lower[i]);
    }
    bool fired = false;
    for (int32_t i = 0; i < n && !fired; ++i)
        fired = lower[i] >= params[i] || params[i] >= upper[i];
    if (fired) resetBoundContraints(lower.data(), upper.data(), params);
    return fired;
}

} // namespace ZTRegistration
} // namespace kvl
