// Pixel formats and the per-pixel functions every renderer, blender and image
// operation shares. Four-channel pixels are stored B, G, R, A. Integer pixels
// keep an inverted alpha (0 opaque, the maximum means "no data"); half and float
// pixels keep the opacity itself, where 0 or less means "no data".
// Everything here is header-only, allocation-free and safe on any thread; the
// exact rounding of each function is relied upon by saved images and previews.
#pragma once

#include <Imath/half.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace kvl {

// Pixel format codes: single bits. Codes without an enumerator are passed
// through from image readers and only their sizes matter.
enum tPixelType : int32_t {
    pxBGR8 = 1,
    pxBGRA8 = 4,
    pxGrey8 = 256,
    pxBGRA16 = 4096,
    pxBGRA16S = 8192,
    pxBGRAHalf = 1048576,
    pxBGRAFloat = 4194304,
};

void getPixelProperties(tPixelType type, int& bytesPerPixel, int& channels);
int getBpp(tPixelType type);
int getBitsPerSample(tPixelType type);
bool isFloat(tPixelType type);
int getColorDepth(tPixelType type);

using half = Imath::half;

// One in-memory pixel: Channels components without gaps. Min, Max and Invalid
// are the component range and the alpha that marks a pixel without data.
template <class Component, int BytesPerPixel, int Channels, tPixelType Type,
          long long Min, long long Max, long long Invalid>
struct ttPixel {
    using component_type = Component;
    static constexpr int bytesPerPixel = BytesPerPixel;
    static constexpr int channels = Channels;
    static constexpr tPixelType pixelType = Type;
    static constexpr long long minValue = Min;
    static constexpr long long maxValue = Max;
    static constexpr long long invalidAlpha = Invalid;
    // The no-data alpha as a component; for half pixels this is -1.0 (0xBC00).
    static const Component invalid;

    Component c[Channels];
};

template <class C, int B, int N, tPixelType T, long long Mn, long long Mx, long long I>
const C ttPixel<C, B, N, T, Mn, Mx, I>::invalid = C(float(I));

using pixel8 = ttPixel<unsigned char, 4, 4, pxBGRA8, 0, 255, 255>;
using pixel16 = ttPixel<unsigned short, 8, 4, pxBGRA16, 0, 65535, 65535>;
using pixel16s = ttPixel<short, 8, 4, pxBGRA16S, -32768, 32767, 32767>;
using pixelHalf = ttPixel<half, 8, 4, pxBGRAHalf, 0, 1, -1>;
using pixelFloat = ttPixel<float, 16, 4, pxBGRAFloat, 0, 1, -1>;
using pixel24 = ttPixel<unsigned char, 3, 3, pxBGR8, 0, 255, 255>;
using pixelGrey8 = ttPixel<unsigned char, 1, 1, pxGrey8, 0, 255, 255>;

// The half no-data marker must be exact before any kernel compares against it.
template <>
inline const half pixelHalf::invalid = half(half::FromBits, 0xBC00);

static_assert(sizeof(pixel8) == 4 && sizeof(pixel16) == 8 && sizeof(pixel16s) == 8);
static_assert(sizeof(pixelHalf) == 8 && sizeof(pixelFloat) == 16 && sizeof(pixel24) == 3);

// Integer alpha limit of 16-bit pixels: 65280 and above mean "no data".
constexpr unsigned kAlpha16NoData = 65280;
constexpr unsigned kAlpha16MaxValid = 65279;

namespace pixel_detail {

inline float toFloat(half h) { return float(h); }
inline int clampTo8(double v) { return int(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); }
inline int clampTo16(double v) { return int(std::clamp(v, 0.0, 1.0) * 65535.0 + 0.5); }

// Opacity (plain alpha) to the inverted integer alpha scales.
inline int opacityTo8(float a, bool fromHalf)
{
    if (a <= 0.f) return 255;
    if (a >= 1.f) return 0;
    return fromHalf ? int((1.f - a) * 254.f) : int((1.f - a) * 254.f + 0.5f);
}
inline int opacityTo16(float a)
{
    if (a <= 0.f) return 65535;
    if (a >= 1.f) return 0;
    return int((1.f - a) * 65279.f + 0.5f);
}
inline float alpha8ToOpacity(int a) { return a == 255 ? -1.f : float(255 - a) / 255.f; }
inline float alpha16ToOpacity(unsigned a) { return a > kAlpha16MaxValid ? -1.f : float(int(kAlpha16NoData) - int(a)) / 65280.f; }

// Any four-channel source seen as 8-bit colour and 8-bit inverted alpha.
struct View8 { int c[3]; int a; };
inline View8 as8(const pixel8& p) { return {{p.c[0], p.c[1], p.c[2]}, p.c[3]}; }
inline View8 as8(const pixel16& p) { return {{p.c[0] >> 8, p.c[1] >> 8, p.c[2] >> 8}, p.c[3] >> 8}; }
inline View8 as8(const pixelFloat& p)
{
    return {{clampTo8(p.c[0]), clampTo8(p.c[1]), clampTo8(p.c[2])}, opacityTo8(p.c[3], false)};
}
inline View8 as8(const pixelHalf& p)
{
    return {{clampTo8(toFloat(p.c[0])), clampTo8(toFloat(p.c[1])), clampTo8(toFloat(p.c[2]))},
            opacityTo8(toFloat(p.c[3]), true)};
}

// Any four-channel source seen as 16-bit colour and 16-bit inverted alpha.
struct View16 { unsigned c[3]; unsigned a; };
inline View16 as16(const pixel8& p) { return {{p.c[0] * 257u, p.c[1] * 257u, p.c[2] * 257u}, p.c[3] * 257u}; }
inline View16 as16(const pixel16& p) { return {{p.c[0], p.c[1], p.c[2]}, p.c[3]}; }
inline View16 as16(const pixelFloat& p)
{
    return {{unsigned(clampTo16(p.c[0])), unsigned(clampTo16(p.c[1])), unsigned(clampTo16(p.c[2]))},
            unsigned(opacityTo16(p.c[3]))};
}
inline View16 as16(const pixelHalf& p)
{
    return {{unsigned(clampTo16(toFloat(p.c[0]))), unsigned(clampTo16(toFloat(p.c[1]))),
             unsigned(clampTo16(toFloat(p.c[2])))},
            unsigned(opacityTo16(toFloat(p.c[3])))};
}

// Any four-channel source seen as float colour and opacity.
struct ViewF { float c[3]; float a; };
inline ViewF asF(const pixel8& p)
{
    return {{p.c[0] / 255.f, p.c[1] / 255.f, p.c[2] / 255.f}, alpha8ToOpacity(p.c[3])};
}
inline ViewF asF(const pixel16& p)
{
    return {{p.c[0] / 65535.f, p.c[1] / 65535.f, p.c[2] / 65535.f}, alpha16ToOpacity(p.c[3])};
}
inline ViewF asF(const pixelFloat& p) { return {{p.c[0], p.c[1], p.c[2]}, p.c[3]}; }
inline ViewF asF(const pixelHalf& p)
{
    return {{toFloat(p.c[0]), toFloat(p.c[1]), toFloat(p.c[2])}, toFloat(p.c[3])};
}

} // namespace pixel_detail

// ---------------------------------------------------------------------------
// Single-pixel functions

inline bool isValid(const pixel8& p) { return p.c[3] != 255; }
inline bool isValid(const pixel16& p) { return p.c[3] < kAlpha16NoData; }
inline bool isValid(const pixel16s& p) { return (unsigned short)p.c[3] < kAlpha16NoData; }
inline bool isValid(const pixelHalf& p) { return float(p.c[3]) > 0.f; }
inline bool isValid(const pixelFloat& p) { return p.c[3] > 0.f; }

inline void black(pixel8& p) { p.c[0] = p.c[1] = p.c[2] = 0; p.c[3] = 0; }
inline void black(pixel16& p) { p.c[0] = p.c[1] = p.c[2] = p.c[3] = 0; }
inline void black(pixel16s& p) { p.c[0] = p.c[1] = p.c[2] = p.c[3] = 0; }
inline void black(pixelHalf& p) { p.c[0] = p.c[1] = p.c[2] = half(0.f); p.c[3] = half(1.f); }
inline void black(pixelFloat& p) { p.c[0] = p.c[1] = p.c[2] = 0.f; p.c[3] = 1.f; }
inline void black(pixelGrey8& p) { p.c[0] = 0; }

inline void white(pixel8& p) { p.c[0] = p.c[1] = p.c[2] = 255; p.c[3] = 0; }
inline void white(pixel16& p) { p.c[0] = p.c[1] = p.c[2] = 65535; p.c[3] = 0; }
inline void white(pixel16s& p) { p.c[0] = p.c[1] = p.c[2] = 32767; p.c[3] = 0; }
inline void white(pixelHalf& p) { p.c[0] = p.c[1] = p.c[2] = p.c[3] = half(1.f); }
inline void white(pixelFloat& p) { p.c[0] = p.c[1] = p.c[2] = p.c[3] = 1.f; }
inline void white(pixelGrey8& p) { p.c[0] = 255; }

inline void invalidBlack(pixel8& p) { p.c[0] = p.c[1] = p.c[2] = 0; p.c[3] = 255; }
inline void invalidBlack(pixel16& p) { p.c[0] = p.c[1] = p.c[2] = 0; p.c[3] = 65535; }
inline void invalidBlack(pixel16s& p) { p.c[0] = p.c[1] = p.c[2] = 0; p.c[3] = short(0xFFFF); }
inline void invalidBlack(pixelHalf& p) { p.c[0] = p.c[1] = p.c[2] = p.c[3] = half(0.f); }
inline void invalidBlack(pixelFloat& p) { p.c[0] = p.c[1] = p.c[2] = p.c[3] = 0.f; }
inline void invalidBlack(pixelGrey8& p) { p.c[0] = 0; }

inline void invalidWhite(pixel8& p) { p.c[0] = p.c[1] = p.c[2] = p.c[3] = 255; }
inline void invalidWhite(pixel16& p) { p.c[0] = p.c[1] = p.c[2] = p.c[3] = 65535; }
inline void invalidWhite(pixel16s& p) { p.c[0] = p.c[1] = p.c[2] = 32767; p.c[3] = short(0xFFFF); }
inline void invalidWhite(pixelHalf& p) { p.c[0] = p.c[1] = p.c[2] = half(1.f); p.c[3] = half(0.f); }
inline void invalidWhite(pixelFloat& p) { p.c[0] = p.c[1] = p.c[2] = 1.f; p.c[3] = 0.f; }
inline void invalidWhite(pixelGrey8& p) { p.c[0] = 255; }

inline void setInvalid(pixel8& p) { p.c[0] = p.c[1] = p.c[2] = p.c[3] = 255; }
inline void setInvalid(pixel16& p) { p.c[0] = p.c[1] = p.c[2] = p.c[3] = 65535; }
inline void setInvalid(pixelHalf& p) { p.c[0] = p.c[1] = p.c[2] = half(1.f); p.c[3] = pixelHalf::invalid; }
inline void setInvalid(pixelFloat& p) { p.c[0] = p.c[1] = p.c[2] = 1.f; p.c[3] = -1.f; }

inline void clearAlpha(pixel8& p) { p.c[3] = 0; }
inline void clearAlpha(pixel16& p) { p.c[3] = 0; }
inline void clearAlpha(pixelHalf& p) { p.c[3] = half(1.f); }
inline void clearAlpha(pixelFloat& p) { p.c[3] = 1.f; }

inline float normedAlpha(const pixel8& p) { return float(255 - p.c[3]) / 255.f; }
inline float normedAlpha(const pixel16& p)
{
    return p.c[3] > kAlpha16MaxValid ? 0.f : 1.f - float(p.c[3]) / 65279.f;
}
inline float normedAlpha(const pixelHalf& p) { return std::clamp(float(p.c[3]), 0.f, 1.f); }
inline float normedAlpha(const pixelFloat& p) { return std::clamp(p.c[3], 0.f, 1.f); }

inline void setNormedAlpha(float x, pixel8& p)
{
    p.c[3] = x <= 0.f ? 255 : x >= 1.f ? 0 : (unsigned char)int((1.f - x) * 254.f);
}
inline void setNormedAlpha(float x, pixel16& p)
{
    p.c[3] = x <= 0.f ? 65535 : x >= 1.f ? 0 : (unsigned short)int((1.f - x) * 65279.f + 0.5f);
}
inline void setNormedAlpha(float x, pixelHalf& p) { p.c[3] = half(x); }
inline void setNormedAlpha(float x, pixelFloat& p) { p.c[3] = x; }

inline void shiftRightRGB(pixel8& p) { p.c[0] >>= 1; p.c[1] >>= 1; p.c[2] >>= 1; }
inline void shiftRightRGB(pixel16& p) { p.c[0] >>= 1; p.c[1] >>= 1; p.c[2] >>= 1; }
inline void shiftRightRGB(pixelHalf&) {}
inline void shiftRightRGB(pixelFloat&) {}
inline void shiftLeftRGB(pixel8& p) { p.c[0] <<= 1; p.c[1] <<= 1; p.c[2] <<= 1; }
inline void shiftLeftRGB(pixel16& p) { p.c[0] <<= 1; p.c[1] <<= 1; p.c[2] <<= 1; }
inline void shiftLeftRGB(pixelHalf&) {}
inline void shiftLeftRGB(pixelFloat&) {}

inline void applyTransparency(float x, pixel8& p) { p.c[3] = (unsigned char)(p.c[3] + int((255 - p.c[3]) * x + 0.5f)); }
inline void applyTransparency(float x, pixel16& p) { p.c[3] = (unsigned short)(p.c[3] + int((65535 - p.c[3]) * x + 0.5f)); }
inline void applyTransparency(float x, pixelHalf& p)
{
    float a = float(p.c[3]);
    if (a >= 0.f) p.c[3] = half((1.f - x) * a);
}
inline void applyTransparency(float x, pixelFloat& p)
{
    if (p.c[3] >= 0.f) p.c[3] = p.c[3] * (1.f - x);
}

inline void setColor(uint32_t value, pixel8& p)
{
    p.c[0] = value & 0xFF; p.c[1] = (value >> 8) & 0xFF; p.c[2] = (value >> 16) & 0xFF; p.c[3] = value >> 24;
}
inline void setColor(uint64_t value, pixel16& p)
{
    for (int i = 0; i < 4; ++i) p.c[i] = (unsigned short)(value >> (16 * i));
}

// ---------------------------------------------------------------------------
// sRGB transfer curves (IEC 61966-2-1)

int linearTosRGB_8(float x);
int linearTosRGB_8(half x);
int linearTosRGB_16(float x);
int linearTosRGB_16(half x);
float sRGB8ToLinear(unsigned char v);
float sRGB8ToLinear(float v);
float sRGB16ToLinear(unsigned short v);

} // namespace kvl

#include "core/PixelOps.h"
