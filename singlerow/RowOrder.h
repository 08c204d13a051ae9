// kvl::singlerow::RowOrder: which way the photos of a row run, as the poses
// of the feature estimate tell it. The row's overlaps pair each photo with
// the next one to its right; a row given right to left, or with photos out
// of place, would pair photos that do not meet. The stitch driver stops such
// a row before warping it, and the command that started the stitch tells the
// user (and offers to reverse a row given right to left). Plain data, no
// threads; an estimate that was not accepted tells nothing (unknown).
#pragma once

#include "project/InputImage.h"

#include <vector>

namespace kvl {
namespace singlerow {

struct RowOrder {
    enum Kind { unknown, leftToRight, rightToLeft, mixed };
    Kind kind = unknown;
    // For a mixed row: each photo i whose successor i + 1 lies on its left.
    std::vector<int> stepsBack;
};

// The order of the first count photos of row from their solved yaws: every
// step to the right (left to right), every step to the left (right to left),
// or some of each (mixed). Fewer than two photos: unknown.
RowOrder rowOrderFromPoses(const InputImages& row, int count);

} // namespace singlerow
} // namespace kvl
