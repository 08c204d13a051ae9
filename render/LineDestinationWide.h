// The line writers' rules for wide destinations: 16-bit, half-float and
// float BGRA. A prepared sample of any source type is first converted into
// the destination's pixel type (8-bit values times 257 into 16 bits, colours
// over 65535 and opacities over 65280 or 65279 between 16 bits and floats),
// then stored or blended in the destination's arithmetic: integers for 16
// bits, single precision for floats, and for half floats the float rules on
// widened operands with every computed channel narrowed back.
// Header-only, allocation-free; used by the routines of RenderPath on any
// worker.
#pragma once

#include "render/RenderPath.h"

#include <type_traits>

namespace kvl {

namespace render_detail {

// Float colour and opacity on the 16-bit scales, in double precision: colour
// clamped to 0..1 over 65535, opacity in (0, 1) over 65279 (inverted), so
// that any partial opacity keeps data.
inline unsigned short colourTo16(double c)
{
    if (!(c > 0.0))
        return 0;
    return c >= 1.0 ? 65535 : (unsigned short)(c * 65535.0 + 0.5);
}
inline unsigned short opacityTo16(double a)
{
    if (a >= 1.0)
        return 0;
    if (!(a > 0.0))
        return 65535;
    return (unsigned short)((1.0 - a) * 65279.0 + 0.5);
}

inline pixel16 form16(const pixel8& s)
{
    pixel16 d;
    convert(s, d);
    return d;
}
inline pixel16 form16(const pixel16& s) { return s; }
inline pixel16 form16(const pixelFloat& s)
{
    return {{colourTo16(s.c[0]), colourTo16(s.c[1]), colourTo16(s.c[2]), opacityTo16(s.c[3])}};
}
inline pixel16 form16(const pixelHalf& s)
{
    return {{colourTo16(float(s.c[0])), colourTo16(float(s.c[1])), colourTo16(float(s.c[2])),
             opacityTo16(float(s.c[3]))}};
}

inline float widen(float v) { return v; }
inline float widen(half v) { return float(v); }

} // namespace render_detail

template <>
struct LineDestination<pixel16> {
    static bool hasData(const pixel16& d) { return isValid(d); }
    static const pixel16& background(const tmapLineInfo& info) { return info.background16; }

    // The 16-bit form of a sample; halving applies to integer samples only
    // (their colours carry no headroom otherwise).
    template <bool halve, class Src>
    static pixel16 form(const Src& s)
    {
        pixel16 p = render_detail::form16(s);
        if constexpr (halve && (std::is_same_v<Src, pixel8> || std::is_same_v<Src, pixel16>))
            shiftRightRGB(p);
        return p;
    }

    template <bool halve, class Src>
    static void store(const Src& s, pixel16& d)
    {
        d = form<halve>(s);
    }

    template <int method, bool halve, class Src>
    static void blend(const Src& sample, pixel16& d)
    {
        const pixel16 s = form<halve>(sample);
        if constexpr (method == blendCopy) {
            d = s;
        } else if constexpr (method == blendAverage) {
            if (!hasData(d)) {
                d = s;
                return;
            }
            for (int i = 0; i < 3; ++i)
                d.c[i] = (unsigned short)((uint32_t(d.c[i]) + s.c[i]) >> 1);
        } else if constexpr (method == blendOver) {
            // An empty pixel has no colour to mix with: it takes the sample.
            if (!hasData(d)) {
                d = s;
                return;
            }
            // The sample's opacity on the 8-bit scale (its alpha's high byte).
            const uint32_t w = uint32_t(s.c[3]) >> 8;
            if (w == 0) {
                d.c[0] = s.c[0];
                d.c[1] = s.c[1];
                d.c[2] = s.c[2];
                d.c[3] = 0;
                return;
            }
            for (int i = 0; i < 3; ++i)
                d.c[i] = (unsigned short)(((255 - w) * s.c[i] + w * d.c[i] + 127) / 255);
            if (w * 256 < d.c[3])
                d.c[3] = (unsigned short)(w * 256);
        } else if constexpr (method == blendOpaqueWins) {
            if (!hasData(d)) {
                d = s;
                return;
            }
            // Positive when the sample is the more transparent, in steps of 256.
            const int delta = int(s.c[3] >> 8) - int(d.c[3] >> 8);
            if (delta > 15)
                return;
            if (delta < -16) {
                d = s;
                return;
            }
            const uint32_t ws = uint32_t(123 - 8 * delta), wd = uint32_t(132 + 8 * delta);
            for (int i = 0; i < 4; ++i)
                d.c[i] = (unsigned short)((d.c[i] * wd + s.c[i] * ws + 127) / 255);
        }
        // Any other method combines nothing.
    }
};

// Float and half-float destinations share their rules; a half channel is
// widened for the arithmetic and narrowed once per computed channel.
template <class Dst>
struct LineDestinationFloats {
    using Channel = std::remove_reference_t<decltype(std::declval<Dst&>().c[0])>;

    static bool hasData(const Dst& d) { return isValid(d); }

    template <class Src>
    static Dst form(const Src& s)
    {
        Dst p;
        convert(s, p);
        return p;
    }

    // Halving does not apply to floating-point destinations.
    template <bool halve, class Src>
    static void store(const Src& s, Dst& d)
    {
        convert(s, d);
    }

    template <int method, bool halve, class Src>
    static void blend(const Src& sample, Dst& d)
    {
        using render_detail::widen;
        const Dst s = form(sample);
        if constexpr (method == blendCopy) {
            d = s;
        } else if constexpr (method == blendAverage) {
            if (!hasData(d)) {
                d = s;
                return;
            }
            for (int i = 0; i < 3; ++i)
                d.c[i] = Channel((widen(s.c[i]) + widen(d.c[i])) * 0.5f);
        } else if constexpr (method == blendOver) {
            const float a = widen(s.c[3]);
            // An empty pixel has no colour to mix with: it takes the sample.
            if (a >= 1.f || !hasData(d)) {
                d = s;
                return;
            }
            for (int i = 0; i < 3; ++i)
                d.c[i] = Channel(widen(d.c[i]) * (1.f - a) + widen(s.c[i]) * a);
            if (a > widen(d.c[3]))
                d.c[3] = s.c[3];
        } else if constexpr (method == blendOpaqueWins) {
            const float da = widen(d.c[3]);
            if (!(da > 0.f)) {
                d = s;
                return;
            }
            // Positive when the sample is the more opaque.
            const float delta = widen(s.c[3]) - da;
            if (delta >= 0.0625f) {
                d = s;
                return;
            }
            if (delta <= -0.0625f)
                return;
            const float t = (delta + 0.0625f) * 8.f;
            for (int i = 0; i < 4; ++i)
                d.c[i] = Channel(widen(d.c[i]) * (1.f - t) + widen(s.c[i]) * t);
        }
        // Any other method combines nothing.
    }
};

template <>
struct LineDestination<pixelFloat> : LineDestinationFloats<pixelFloat> {
    static const pixelFloat& background(const tmapLineInfo& info) { return info.backgroundFloat; }
};

template <>
struct LineDestination<pixelHalf> : LineDestinationFloats<pixelHalf> {
    static const pixelHalf& background(const tmapLineInfo& info) { return info.backgroundHalf; }
};

} // namespace kvl
