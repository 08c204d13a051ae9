/*
 * Counts the colour components of four-component pixels, stored blue, green, red, into three runs
 * of 256 bins, through one template for both depths.
 */
#include "filters/Histogram.h"

#include <cstring>

namespace kvl {

namespace {

template <class C, int Shift>
void count(int* hist, const void* (*getLine)(int), int width, int height)
{
    // Cleared before the callback is tested, so without one the caller gets zeros, not stale
    // counts.
    std::memset(hist, 0, sizeof(int) * kHistogramBins);
    if (!getLine)
        return;
    for (int y = 0; y < height; ++y) {
        const C* p = static_cast<const C*>(getLine(y));
        if (!p)
            continue;
        for (int x = 0; x < width; ++x, p += 4) {
            // A 16-bit value of 0x80FF falls into bin 0x80 = 128.
            ++hist[p[2] >> Shift];
            ++hist[256 + (p[1] >> Shift)];
            ++hist[512 + (p[0] >> Shift)];
        }
    }
}

} // namespace

void doHistogram(int* hist, const void* (*getLine)(int), int width, int height)
{
    count<uint8_t, 0>(hist, getLine, width, height);
}

void doHistogram16(int* hist, const void* (*getLine)(int), int width, int height)
{
    count<uint16_t, 8>(hist, getLine, width, height);
}

} // namespace kvl
