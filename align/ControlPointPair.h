// One match between the two photos of a pair, as the pair verification and
// the image adjustment pass it around: both positions, both orientations,
// the descriptor distance (later the residual) and the summed weight. Plain
// records copied by value; the extended form carries the positions as stored
// beside the lens-corrected ones that RANSAC scores.
#pragma once

#include <cstdint>

namespace kvl::ZTMatching {

struct _ControlPointPair {
    double x1 = 0.0, y1 = 0.0; // image 1, pixels
    double x2 = 0.0, y2 = 0.0; // image 2, pixels
    double angle1 = 0.0;       // orientation in image 1, radians
    double angle2 = 0.0;       // orientation in image 2, radians
    double error = 0.0;        // descriptor distance, later the residual
    uint8_t mark1 = 0, mark2 = 0;
    double weight = 0.0;
};

// x1..y2 hold the positions mapped through the lens models; the raw fields
// hold them as stored in the pair, which is what samples are compared by.
struct _ControlPointPairExtended : _ControlPointPair {
    double x1Raw = 0.0, y1Raw = 0.0;
    double x2Raw = 0.0, y2Raw = 0.0;
};

} // namespace kvl::ZTMatching
