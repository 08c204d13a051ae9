// kvl::_tFOVSection: a rectangle of view angles in degrees. Tilts are measured
// positive downward, so tiltTop (the upper edge) is the smaller value and is
// negative above the horizon. Plain value.
#pragma once

namespace kvl {

struct _tFOVSection {
    double panLeft = 0.0;
    double panRight = 0.0;
    double tiltTop = 0.0;
    double tiltBottom = 0.0;
};

} // namespace kvl
