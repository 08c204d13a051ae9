// What a resampling kernel needs to know of its pixel type: which tap has no
// data, a component as single precision, and how a filtered single-precision
// value is stored back. Header-only, allocation-free, safe on any thread.
#pragma once

#include "core/Pixel.h"

namespace kvl {
namespace resample_detail {

template <class PX>
struct KernelPixel;

// Integer results are truncated toward zero and clamped to the component
// range, never rounded. The comparisons come first so that no out-of-range
// value reaches the conversion.
template <class C, int maxValue>
inline C storeInteger(float v)
{
    if (v >= float(maxValue)) return C(maxValue);
    if (v > 0.f) return C(int(v));
    return C(0); // negative, or not a number
}

// Half and float results keep values above 1 (floating-point sources may
// carry light above white), but ringing of the negative lobes must not
// produce negative light, which later transfer curves cannot take; a NaN
// from a corrupt source becomes 0 for the same reason.
inline float storeFloat(float v) { return v > 0.f ? v : 0.f; }

// Alpha filtered like a colour, of a sample that passed the missing-weight
// test: the overshoot of the cubic must not turn it into a pixel without
// data (for 16-bit pixels the writers take anything above 65279 as none).
template <class C, int maxDataAlpha>
inline C storeDataAlpha(float v)
{
    if (v >= float(maxDataAlpha)) return C(maxDataAlpha);
    if (v > 0.f) return C(int(v));
    return C(0);
}

template <>
struct KernelPixel<pixel8> {
    // Only the exact maximum marks a tap without data.
    static bool noData(const pixel8& p) { return p.c[3] == 255; }
    static float value(unsigned char c) { return float(c); }
    static unsigned char store(float v) { return storeInteger<unsigned char, 255>(v); }
    static unsigned char storeFilteredAlpha(float v) { return storeDataAlpha<unsigned char, 254>(v); }
};

template <>
struct KernelPixel<pixel16> {
    // 65535 only: 65280..65534 are valid, almost transparent taps here.
    static bool noData(const pixel16& p) { return p.c[3] == 65535; }
    static float value(unsigned short c) { return float(c); }
    static unsigned short store(float v) { return storeInteger<unsigned short, 65535>(v); }
    static unsigned short storeFilteredAlpha(float v) { return storeDataAlpha<unsigned short, 65279>(v); }
};

template <>
struct KernelPixel<pixelHalf> {
    // -1.0 has one half encoding, so comparing bits equals comparing the
    // widened values.
    static bool noData(const pixelHalf& p) { return p.c[3].bits() == pixelHalf::invalid.bits(); }
    static float value(half c) { return float(c); }
    // Imath's conversion rounds to nearest, ties to even.
    static half store(float v) { return half(storeFloat(v)); }
    static half storeFilteredAlpha(float v) { return store(v); }
};

template <>
struct KernelPixel<pixelFloat> {
    static bool noData(const pixelFloat& p) { return p.c[3] == -1.f; }
    static float value(float c) { return c; }
    static float store(float v) { return storeFloat(v); }
    static float storeFilteredAlpha(float v) { return storeFloat(v); }
};

} // namespace resample_detail
} // namespace kvl
