// The colour-balance filter's conversions between red, green, blue and hue,
// saturation, brightness, and between float colours and packed bytes. The
// effect does the same inline; the library exports these for its callers.
#pragma once

#include "filters/Export.h"

#include <cstdint>

namespace kvl {

struct _tRGBF {
    float red, green, blue; // 0 .. 1
};
struct _tHSB {
    float hue;        // degrees, 0 .. 360
    float saturation; // 0 .. 1
    float brightness; // 0 .. 1
};

// Hue 0 and saturation 0 for a grey (and for black, whose saturation is 0).
FX_EXPORT _tHSB rgb2hsb(_tRGBF c);
// The inverse; a hue of 360 counts as 0.
FX_EXPORT _tRGBF hsb2rgb(_tHSB h);
// Red in bits 0 .. 7, green in 8 .. 15, blue in 16 .. 23, each rounded to
// 0 .. 255; a component outside 0 .. 1 is held at the nearest end.
FX_EXPORT uint32_t rgbf2rgb(_tRGBF c);
// Bits 0 .. 7, 8 .. 15 and 16 .. 23 as red, green, blue in 0 .. 1.
FX_EXPORT _tRGBF rgb2rgbf(uint32_t c);

} // namespace kvl
