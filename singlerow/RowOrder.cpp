/*
 * Classifies a row by the sign of the yaw step between neighbouring photos.
 */
#include "singlerow/RowOrder.h"

#include <algorithm>
#include <cmath>

namespace kvl {
namespace singlerow {

RowOrder rowOrderFromPoses(const InputImages& row, int count)
{
    RowOrder order;
    count = std::min(count, int(row.size()));
    if (count < 2) return order;
    int forward = 0;
    for (int i = 0; i + 1 < count; ++i) {
        if (!row[size_t(i)] || !row[size_t(i) + 1]) return order;
        // The remainder lies in -180..180, so a step across the wrap keeps its direction: 350 to
        // 10 degrees gives 20, not -340.
        const double step =
            std::remainder(row[size_t(i) + 1]->projection.yaw - row[size_t(i)]->projection.yaw, 360.0);
        // A step of exactly 0 counts as a step to the left.
        if (step > 0.0)
            ++forward;
        else
            order.stepsBack.push_back(i);
    }
    if (order.stepsBack.empty()) {
        order.kind = RowOrder::leftToRight;
    } else if (forward == 0) {
        order.kind = RowOrder::rightToLeft;
        order.stepsBack.clear();
    } else {
        order.kind = RowOrder::mixed;
    }
    return order;
}

} // namespace singlerow
} // namespace kvl
