// kvl::_CircularCrop: the image circle of a circular fisheye. Centre as
// fractions of width and height, radius as a fraction of half the smaller
// side; inactive unless radius > 0. Plain value.
#pragma once

namespace kvl {

struct _CircularCrop {
    double x = 0.5;
    double y = 0.5;
    double radius = -1.0;
};

} // namespace kvl
