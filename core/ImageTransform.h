// The sampling base of every image class: holds the interpolation mode and
// hosts the resampling kernels, which read the derived image's lines through
// its row table (CRTP). The kernels themselves live with the resampling code.
#pragma once

#include <cstdint>

namespace kvl {

// 0 bilinear, 1 bicubic (Keys -0.75), 2 alpha-filtering bicubic, 3 sharper
// bicubic (-1.0), 4 softer bicubic (-0.5), 5..8 sinc 16/36/64/256 taps,
// 9..11 spline 16/36/64, 12 nearest neighbour; above 12 samples nothing.
enum tInterpolationMode : int32_t {
    ipBilinear = 0,
    ipBicubic = 1,
    ipBicubicAlpha = 2,
    ipBicubicSharper = 3,
    ipBicubicSofter = 4,
    ipSinc16 = 5,
    ipSinc36 = 6,
    ipSinc64 = 7,
    ipSinc256 = 8,
    ipSpline16 = 9,
    ipSpline36 = 10,
    ipSpline64 = 11,
    ipNearest = 12,
};

template <class Image>
class tImageTransform {
public:
    // Left unset by the image constructors; the render setup assigns it.
    int32_t interpolationMode;

protected:
    const Image& image() const { return static_cast<const Image&>(*this); }
};

} // namespace kvl
