// The seam as closed pixel contours: a contour is the list of single-pixel
// steps around one keep-the-result area of the seam mask, and a movable
// piece is a stretch of a contour inside the overlap that the path search
// may re-route between its two fixed ends. Plain records, owned by the seam
// optimiser for one seam; no locking, no failures.
#pragma once

#include "core/Point.h"

#include <cstdint>
#include <vector>

namespace kvl::ZTRenderer {

// One step of a contour, from p1 to the next pixel p2. A point is movable
// when it lies inside the overlap and off the image border.
struct _Segment {
    bool movable1 = false;
    tpoint p1;
    bool movable2 = false;
    tpoint p2;
};

using Contour = std::vector<_Segment>;

struct MoveablePath {
    Contour* contour = nullptr;
    // Segment leaving the fixed part (first point fixed, second movable) and
    // segment returning to it (first movable, second fixed); endSegment <
    // startSegment when the piece runs across the contour's start; both 0
    // for a contour that is movable all along.
    int32_t startSegment = 0;
    int32_t endSegment = 0;
    // New course from the path search; empty keeps the old course.
    std::vector<tpoint> points;

    bool wholeContour() const { return startSegment == 0 && endSegment == 0; }
};

// Priority-queue order: the piece with the smallest endSegment comes first.
struct MoveablePathCompare {
    bool operator()(const MoveablePath* a, const MoveablePath* b) const { return a->endSegment > b->endSegment; }
};

} // namespace kvl::ZTRenderer
