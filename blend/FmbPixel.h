// Per-pixel rules of the hole-filling pyramid for its three level types:
// whether a pixel holds data, its coverage, how a reduced value is stored,
// how an expanded value is applied, and the marker of filled pixels. Header
// only, no state; the engine instantiates its passes once per type.
#pragma once

#include "blend/FmbBlend.h"
#include "core/Pixel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace kvl::ZTRenderer::fmb {

// Largest inverted 16-bit alpha that still holds data.
constexpr uint16_t kLastDataAlpha16 = 0xFEFF;
constexpr float kAlphaRange16 = 65279.f;
// Weight of a full expand support (8 x 8) and of a full reduce window (16 x 16).
constexpr int kFullExpandWeight = 64;
constexpr int kFullReduceWeight = 256;

// A column index taken once round a closed panorama of width w.
inline int wrapColumn(int x, int w, bool wrap)
{
    if (wrap) {
        if (x < 0)
            return x + w;
        if (x >= w)
            return x - w;
    }
    return x;
}

template <class P>
struct Rules;

template <>
struct Rules<pixel16s> {
    static bool hasData(const pixel16s& p) { return uint16_t(p.c[3]) <= kLastDataAlpha16; }
    static float coverage(const pixel16s& p) { return float(0xFF00 - int(uint16_t(p.c[3]))) / kAlphaRange16; }
    static float colour(const pixel16s& p, int k) { return float(p.c[k]); }
    static void storeReduced(pixel16s& p, const float colour[3], int n, float a)
    {
        for (int k = 0; k < 3; ++k) p.c[k] = int16_t(int(colour[k] + 0.5f));
        uint16_t alpha;
        if (n == 0)
            alpha = 0xFFFF;
        else if (a >= 1.f)
            alpha = 0;
        else
            alpha = uint16_t(int((1.f - a) * kAlphaRange16 + 0.5f));
        p.c[3] = int16_t(alpha);
    }
    static void mark(pixel16s& p)
    {
        p.c[0] = p.c[1] = p.c[2] = 0;
        p.c[3] = int16_t(kMarkerAlpha16);
    }
    static void apply(pixel16s& p, const float sum[3], int n, int32_t type)
    {
        for (int k = 0; k < 3; ++k) {
            // Rounded quotient for the non-negative sums of Gaussian levels.
            const int rounded = int(sum[k] + float(n / 2));
            const int q = rounded >= 0 ? int(unsigned(rounded) / unsigned(n)) : -int(unsigned(-rounded) / unsigned(n));
            if (type == kFmbSubtract)
                p.c[k] = int16_t(p.c[k] - q);
            else
                p.c[k] = int16_t(std::clamp(int(p.c[k]) + q, 0, 32767));
        }
    }
    static void setMean(pixel16s& p, const float sum[3], int64_t count)
    {
        for (int k = 0; k < 3; ++k) p.c[k] = int16_t(int((double(sum[k]) + 0.5) / double(count)));
        p.c[3] = int16_t(kMarkerAlpha16);
    }
};

template <class P>
struct FloatRules {
    using C = typename std::remove_reference<decltype(P{}.c[0])>::type;
    static bool hasData(const P& p) { return float(p.c[3]) > 0.f; }
    static float coverage(const P& p) { return float(p.c[3]); }
    static float colour(const P& p, int k) { return float(p.c[k]); }
    static void storeReduced(P& p, const float colour[3], int n, float a)
    {
        for (int k = 0; k < 3; ++k) p.c[k] = C(colour[k]);
        p.c[3] = C(n > 0 ? a : 0.f);
    }
    static C marker();
    static void mark(P& p)
    {
        p.c[0] = p.c[1] = p.c[2] = C(0.f);
        p.c[3] = marker();
    }
    static void apply(P& p, const float sum[3], int n, int32_t type)
    {
        for (int k = 0; k < 3; ++k) {
            const float v = sum[k] / float(n);
            p.c[k] = C(type == kFmbSubtract ? float(p.c[k]) - v : float(p.c[k]) + v);
        }
    }
    static void setMean(P& p, const float sum[3], int64_t count)
    {
        for (int k = 0; k < 3; ++k) p.c[k] = C(sum[k] / float(count));
        p.c[3] = marker();
    }
};

template <>
inline half FloatRules<pixelHalf>::marker() { return half(half::FromBits, kMarkerAlphaHalfBits); }
template <>
inline float FloatRules<pixelFloat>::marker() { return kMarkerAlphaFloat; }

template <>
struct Rules<pixelHalf> : FloatRules<pixelHalf> {};
template <>
struct Rules<pixelFloat> : FloatRules<pixelFloat> {};

} // namespace kvl::ZTRenderer::fmb
