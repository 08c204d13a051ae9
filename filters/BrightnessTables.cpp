/*
 * Fills Lut in integer 16.16 fixed point. BCLut has ContrastLut overwrite the whole table before
 * it shifts the entries, so repeated calls do not add up.
 */
#include "filters/BrightnessTables.h"

#include <algorithm>

namespace kvl::fx {

int32_t Lut[256];
int32_t GammaLut[256];

void ContrastLut(int contrast)
{
    const int c = std::clamp(contrast, kMinContrast, kMaxContrast);
    if (c < 0) {
        // The line runs from -c to 256 + c: contrast -64 gives 64 .. 192, and -128 a uniform 128.
        const int s = (c * 131072 + 16842752) / 255;
        for (int i = 0; i < 256; ++i)
            Lut[i] = ((-c) * 65536 + i * s) >> 16;
        return;
    }
    const int m = std::min(c, 127);
    for (int i = 0; i < m; ++i)
        Lut[i] = 0;
    const int d = 16777216 / (255 - 2 * m);
    for (int k = 0; k <= 255 - 2 * m; ++k)
        Lut[m + k] = (k * d) >> 16;
    // With contrast 55, entries 0 .. 54 are 0, the ramp fills 55 .. 200 and this loop 201 .. 255;
    // at 0 the ramp covers the whole table.
    if (c > 0)
        for (int i = c < 128 ? 256 - c : 129; i < 256; ++i)
            Lut[i] = 255;
}

void BCLut(int contrast, int brightness)
{
    ContrastLut(contrast);
    const int b = std::clamp(brightness, -kMaxBrightness, kMaxBrightness);
    for (int32_t& v : Lut)
        v = std::clamp(v + b, 0, 255);
}

void filllut(int first, int last, int from, int to)
{
    // This also keeps the divisor below at 1 or more.
    if (last <= first || first < 0 || last > 255)
        return;
    // 64 bits: the fixed-point products of values from outside 0 .. 255
    // would not fit in 32.
    const int64_t s = ((int64_t(to) - from) * 65536 + 65536) / (last - first);
    for (int k = 0; k <= last - first; ++k)
        Lut[first + k] = int32_t((int64_t(from) * 65536 + k * s) >> 16);
}

} // namespace kvl::fx
