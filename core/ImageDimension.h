// kvl::tImageDimension: the size of an image as the geometry code reads it.
// centerX and centerY are width / 2 and height / 2; the corner and edge
// functions of the projection model read them as the half extents.
// Plain value; an image's property record starts with the same four values.
#pragma once

#include <cstdint>

namespace kvl {

struct tImageDimension {
    int32_t width = 0;
    int32_t height = 0;
    double centerX = 0.0;
    double centerY = 0.0;
};

inline tImageDimension makeImageDimension(int32_t width, int32_t height)
{
    return {width, height, width / 2.0, height / 2.0};
}

} // namespace kvl
