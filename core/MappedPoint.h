// kvl::_t2DR: a point in a mapping's space. The third value is the z of a
// direction or, when the target is an image, the point's distance from the
// image centre divided by the half diagonal (the radius vignetting uses).
// Plain value; (-2e20, -2e20, -2e20) marks an ideal point without a source.
#pragma once

namespace kvl {

struct _t2DR {
    double x = 0.0;
    double y = 0.0;
    double r = 0.0;
};

} // namespace kvl
