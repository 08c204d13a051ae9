// Conversion, averaging and blending between the in-memory pixel formats.
// Included by Pixel.h; the rounding of every pair is fixed, since line
// writers, previews and saved images depend on the exact values.
#pragma once

namespace kvl {

// ---------------------------------------------------------------------------
// convert(src, dst): dst becomes src in dst's format.

template <class P>
inline void convert(const P& src, P& dst) { dst = src; }

inline void convert(const pixel8& s, pixel16& d)
{
    // The factor 257 maps 255 to 65535 exactly. The largest valid alpha, 254, becomes 65278 and
    // stays below the no-data limit of 65280.
    for (int i = 0; i < 4; ++i) d.c[i] = (unsigned short)(s.c[i] * 257);
}
inline void convert(const pixel8& s, pixel16s& d)
{
    // Repeating the top bits in the low end fills the positive range: 255 gives 32640 | 127 =
    // 32767, and 0 stays 0.
    for (int i = 0; i < 3; ++i) d.c[i] = short((s.c[i] << 7) | (s.c[i] >> 1));
    // Alpha keeps its unsigned 16-bit pattern, unlike the colours, because isValid casts it back
    // to unsigned before comparing.
    d.c[3] = short((unsigned short)(s.c[3] * 257));
}
inline void convert(const pixel16& s, pixel16s& d)
{
    // Colours are halved to fit the positive signed range, while alpha below is copied bit for
    // bit, so 65535 is stored as -1 and still reads as no data.
    for (int i = 0; i < 3; ++i) d.c[i] = short(s.c[i] >> 1);
    d.c[3] = short(s.c[3]);
}
inline void convert(const pixel16& s, pixel8& d)
{
    // Taking the high byte undoes the factor 257 exactly. It also keeps validity: alpha 65279
    // becomes 254, and 65280 and above become 255.
    for (int i = 0; i < 4; ++i) d.c[i] = (unsigned char)(s.c[i] >> 8);
}
// The 24-bit format has no alpha, so a pixel without data leaves its stored colour behind and
// can't be told apart afterwards.
inline void convert(const pixel8& s, pixel24& d) { d.c[0] = s.c[0]; d.c[1] = s.c[1]; d.c[2] = s.c[2]; }
inline void convert(const pixel16& s, pixel24& d)
{
    for (int i = 0; i < 3; ++i) d.c[i] = (unsigned char)(s.c[i] >> 8);
}
inline void convert(const pixelFloat& s, pixel24& d)
{
    // Values outside 0 to 1 are clamped and then scaled linearly; no sRGB curve is applied.
    for (int i = 0; i < 3; ++i) d.c[i] = (unsigned char)pixel_detail::clampTo8(s.c[i]);
}
inline void convert(const pixelHalf& s, pixel24& d)
{
    for (int i = 0; i < 3; ++i) d.c[i] = (unsigned char)pixel_detail::clampTo8(float(s.c[i]));
}
inline void convert(const pixelFloat& s, pixel8& d)
{
    pixel_detail::View8 v = pixel_detail::as8(s);
    for (int i = 0; i < 3; ++i) d.c[i] = (unsigned char)v.c[i];
    d.c[3] = (unsigned char)v.a;
}
inline void convert(const pixelHalf& s, pixel8& d)
{
    // Half sources truncate the alpha where float sources round it: opacity 0.25 gives 190 here
    // and 191 from a pixelFloat. A positive opacity gives at most 254, so a valid pixel stays
    // valid.
    pixel_detail::View8 v = pixel_detail::as8(s);
    for (int i = 0; i < 3; ++i) d.c[i] = (unsigned char)v.c[i];
    d.c[3] = (unsigned char)v.a;
}
// Alpha turns from inverted to plain opacity for integer sources: 0 becomes 1.0 and a no-data
// alpha becomes -1.0. Half sources keep their opacity as it is.
template <class S>
inline void convertToFloat(const S& s, pixelFloat& d)
{
    pixel_detail::ViewF v = pixel_detail::asF(s);
    d.c[0] = v.c[0]; d.c[1] = v.c[1]; d.c[2] = v.c[2]; d.c[3] = v.a;
}
inline void convert(const pixel8& s, pixelFloat& d) { convertToFloat(s, d); }
inline void convert(const pixel16& s, pixelFloat& d) { convertToFloat(s, d); }
inline void convert(const pixelHalf& s, pixelFloat& d) { convertToFloat(s, d); }
// Integer sources pass through float first, so each component is rounded to half once, at the end.
// The no-data value -1.0 is exact in half.
template <class S>
inline void convertToHalf(const S& s, pixelHalf& d)
{
    pixel_detail::ViewF v = pixel_detail::asF(s);
    d.c[0] = half(v.c[0]); d.c[1] = half(v.c[1]); d.c[2] = half(v.c[2]); d.c[3] = half(v.a);
}
inline void convert(const pixel8& s, pixelHalf& d) { convertToHalf(s, d); }
inline void convert(const pixel16& s, pixelHalf& d) { convertToHalf(s, d); }
inline void convert(const pixelFloat& s, pixelHalf& d) { convertToHalf(s, d); }
// Opacity 0 or less becomes 65535, and a positive one lands at 65279 or below, so validity
// survives the change of scale.
template <class S>
inline void convertTo16(const S& s, pixel16& d)
{
    pixel_detail::View16 v = pixel_detail::as16(s);
    for (int i = 0; i < 3; ++i) d.c[i] = (unsigned short)v.c[i];
    d.c[3] = (unsigned short)v.a;
}
inline void convert(const pixelFloat& s, pixel16& d) { convertTo16(s, d); }
inline void convert(const pixelHalf& s, pixel16& d) { convertTo16(s, d); }

// Packed words: B | G<<8 | R<<16 | A<<24.
inline void convert(const pixel8& s, uint32_t& d) { std::memcpy(&d, s.c, 4); }
// Both memcpy conversions match the packed layout only on a little-endian machine, where the first
// byte in memory, B, is the lowest of the word.
inline void convert(const uint32_t& s, pixel8& d) { std::memcpy(d.c, &s, 4); }
// Bytes times 256, not 257: an alpha of 255 becomes 65280 and still marks
// a pixel without data.
inline void convert(const uint32_t& s, pixel16& d)
{
    for (int i = 0; i < 4; ++i) d.c[i] = (unsigned short)(((s >> (8 * i)) & 0xFF) << 8);
}

// ---------------------------------------------------------------------------
// averagePixel(src, dst): the mean of the two, or src where dst has no data.

template <class S>
inline void averagePixel(const S& s, pixel8& d)
{
    // Only dst is tested here, so a src without data still adds its stored colour to a valid dst.
    // The copy takes over src's alpha, whereas the averaging below leaves dst's alpha alone.
    if (!isValid(d)) { convert(s, d); return; }
    pixel_detail::View8 v = pixel_detail::as8(s);
    // Each side is halved before the sum, which drops both low bits: 255 and 255 average to 254.
    for (int i = 0; i < 3; ++i) d.c[i] = (unsigned char)((d.c[i] >> 1) + (v.c[i] >> 1));
}
template <class S>
inline void averagePixel(const S& s, pixel16& d)
{
    if (!isValid(d)) { convert(s, d); return; }
    pixel_detail::View16 v = pixel_detail::as16(s);
    // The sum is formed in unsigned int and can't overflow 16 bits, so 65535 and 65535 average to
    // 65535, with no loss as in the 8-bit version.
    for (int i = 0; i < 3; ++i) d.c[i] = (unsigned short)((d.c[i] + v.c[i]) >> 1);
}
template <class S>
inline void averagePixel(const S& s, pixelFloat& d)
{
    if (!isValid(d)) { convert(s, d); return; }
    pixel_detail::ViewF v = pixel_detail::asF(s);
    for (int i = 0; i < 3; ++i) d.c[i] = (v.c[i] + d.c[i]) * 0.5f;
}
template <class S>
inline void averagePixel(const S& s, pixelHalf& d)
{
    if (!isValid(d)) { convert(s, d); return; }
    pixelHalf h;
    convert(s, h);
    // Src is brought to half first, then the mean is taken in float and rounded back, so the
    // result includes the rounding of both steps.
    for (int i = 0; i < 3; ++i) d.c[i] = half((float(h.c[i]) + float(d.c[i])) * 0.5f);
}

// ---------------------------------------------------------------------------
// weightedAlphaBlend(src, dst): the more opaque pixel wins, with a soft
// transition where the two opacities are close (overlap boundaries).

template <class S>
inline void weightedAlphaBlend(const S& s, pixel8& d)
{
    if (!isValid(s)) return;
    pixel_detail::View8 v = pixel_detail::as8(s);
    if (v.a == 255) return;
    int b = d.c[3];
    // Alphas are inverted, so a positive c means src is the more opaque one.
    int c = b - v.a;
    if (b == 255 || c >= 16) {
        for (int i = 0; i < 3; ++i) d.c[i] = (unsigned char)v.c[i];
        d.c[3] = (unsigned char)v.a;
        return;
    }
    if (c < -16) return;
    // The weights sum to 255 for every c. From c = -16 to 15, ws runs from 4 to 252, so the blend
    // meets both cut-offs nearly without a step. At c = 0, dst 100 and src 200 give (123*100 +
    // 132*200 + 127) / 255 = 152.
    int wd = 123 - 8 * c, ws = 132 + 8 * c;
    for (int i = 0; i < 3; ++i) d.c[i] = (unsigned char)((wd * d.c[i] + ws * v.c[i] + 127) / 255);
    d.c[3] = (unsigned char)((wd * b + ws * v.a + 127) / 255);
}
template <class S>
inline void weightedAlphaBlend(const S& s, pixel16& d)
{
    if (!isValid(s)) return;
    pixel_detail::View16 v = pixel_detail::as16(s);
    unsigned b = d.c[3];
    if (b >= kAlpha16NoData) {
        for (int i = 0; i < 3; ++i) d.c[i] = (unsigned short)v.c[i];
        d.c[3] = (unsigned short)v.a;
        return;
    }
    // The difference is taken the other way round from the 8-bit version: here a positive c means
    // dst is more opaque. It uses the high bytes, so the transition is equally wide.
    int c = int(v.a >> 8) - int(b >> 8);
    if (c > 15) return;
    if (c <= -17) {
        for (int i = 0; i < 3; ++i) d.c[i] = (unsigned short)v.c[i];
        d.c[3] = (unsigned short)v.a;
        return;
    }
    // With c from -16 to 15, ws lies between 251 and 3, so neither weight goes negative before the
    // cast. Equal alphas favour dst slightly, 132 to 123, where the 8-bit version favours src.
    unsigned ws = unsigned(123 - 8 * c), wd = unsigned(132 + 8 * c);
    for (int i = 0; i < 3; ++i) d.c[i] = (unsigned short)((ws * v.c[i] + wd * d.c[i] + 127) / 255);
    d.c[3] = (unsigned short)((ws * v.a + wd * b + 127) / 255);
}
namespace pixel_detail {
inline void weightedBlendF(const ViewF& s, float d[4])
{
    // Written as a negated comparison so that a NaN opacity is rejected too.
    if (!(s.a > 0.f)) return;
    float dd = d[3];
    if (!(dd > 0.f) || s.a - dd >= 0.0625f) {
        d[0] = s.c[0]; d[1] = s.c[1]; d[2] = s.c[2]; d[3] = s.a;
        return;
    }
    if (s.a - dd <= -0.0625f) return;
    // Maps the open range of differences from -0.0625 to 0.0625 onto weights from 0 to 1. Src 0.5
    // over dst 0.53125 gives w = 0.25, and equal opacities give 0.5.
    float w = (s.a - dd + 0.0625f) * 8.f;
    for (int i = 0; i < 3; ++i) d[i] = s.c[i] * w + d[i] * (1.f - w);
    d[3] = s.a * w + dd * (1.f - w);
}
} // namespace pixel_detail
template <class S>
inline void weightedAlphaBlend(const S& s, pixelFloat& d)
{
    if (!isValid(s)) return;
    pixel_detail::weightedBlendF(pixel_detail::asF(s), d.c);
}
template <class S>
inline void weightedAlphaBlend(const S& s, pixelHalf& d)
{
    if (!isValid(s)) return;
    pixelHalf h;
    convert(s, h);
    float f[4] = {float(d.c[0]), float(d.c[1]), float(d.c[2]), float(d.c[3])};
    pixel_detail::weightedBlendF(pixel_detail::asF(h), f);
    // This also runs when the blend left f untouched; half to float and back is exact, so dst then
    // keeps its values.
    for (int i = 0; i < 4; ++i) d.c[i] = half(f[i]);
}

// ---------------------------------------------------------------------------
// alphaBlend(src, dst): src laid over dst; dst keeps the larger opacity.

template <class S>
inline void alphaBlend(const S& s, pixel8& d)
{
    if (!isValid(s)) return;
    pixel_detail::View8 v = pixel_detail::as8(s);
    int a = v.a;
    if (a == 255) return;
    if (a == 0) {
        for (int i = 0; i < 3; ++i) d.c[i] = (unsigned char)v.c[i];
        d.c[3] = 0;
        return;
    }
    // The inverted alpha is the weight of dst. With a = 51, src 200 over dst 100 gives (200*204 +
    // 100*51 + 127) / 255 = 180. Dst isn't tested for data, so its stored colour counts even where
    // it has none.
    for (int i = 0; i < 3; ++i) d.c[i] = (unsigned char)((v.c[i] * (255 - a) + d.c[i] * a + 127) / 255);
    // The smaller inverted alpha is the larger opacity, so a valid src also makes a no-data dst
    // valid.
    if (a < d.c[3]) d.c[3] = (unsigned char)a;
}
namespace pixel_detail {
// h is the source's inverted alpha on the 8-bit scale, colour on 16 bits.
inline void alphaBlend16(const unsigned sc[3], unsigned h, unsigned newAlpha, pixel16& d)
{
    if (h == 0) {
        for (int i = 0; i < 3; ++i) d.c[i] = (unsigned short)sc[i];
        d.c[3] = 0;
        return;
    }
    for (int i = 0; i < 3; ++i) d.c[i] = (unsigned short)((h * d.c[i] + (255 - h) * sc[i] + 127) / 255);
    if (newAlpha < d.c[3]) d.c[3] = (unsigned short)newAlpha;
}
} // namespace pixel_detail
inline void alphaBlend(const pixel16& s, pixel16& d)
{
    if (!isValid(s)) return;
    unsigned sc[3] = {s.c[0], s.c[1], s.c[2]};
    // Alpha is reduced to its high byte for both uses: 4660 gives h = 18 and a new alpha of 4608,
    // which is 18 * 256. An alpha below 256 gives h = 0 and counts as fully opaque.
    pixel_detail::alphaBlend16(sc, unsigned(s.c[3]) >> 8, unsigned(s.c[3]) & 0xFF00u, d);
}
inline void alphaBlend(const pixel8& s, pixel16& d)
{
    if (!isValid(s)) return;
    unsigned a = s.c[3];
    if (a == 0) {
        for (int i = 0; i < 3; ++i) d.c[i] = (unsigned short)(s.c[i] * 257);
        d.c[3] = 0;
        return;
    }
    for (int i = 0; i < 3; ++i) d.c[i] = (unsigned short)((s.c[i] * 257u * (255 - a) + a * d.c[i] + 127) / 255);
    // Scaling by 256 matches the high-byte alphas of the other blends into pixel16; the largest,
    // 254 * 256 = 65024, is still valid.
    if (a * 256 < d.c[3]) d.c[3] = (unsigned short)(a * 256);
}
template <class S>
inline void alphaBlendFloatTo16(const S& s, pixel16& d)
{
    pixel_detail::ViewF f = pixel_detail::asF(s);
    if (!(f.a > 0.f)) return;
    pixel_detail::View16 v = pixel_detail::as16(s);
    // Opacity is capped at 1 so the difference can't go negative before the unsigned cast. Opacity
    // 0.5 gives 32640, so h = 127 and the new alpha is 32512.
    unsigned h = unsigned(int((1.f - std::min(f.a, 1.f)) * 65279.f + 0.5f)) >> 8;
    pixel_detail::alphaBlend16(v.c, h, h * 256, d);
}
inline void alphaBlend(const pixelFloat& s, pixel16& d) { alphaBlendFloatTo16(s, d); }
inline void alphaBlend(const pixelHalf& s, pixel16& d) { alphaBlendFloatTo16(s, d); }

template <class S>
inline void alphaBlend(const S& s, pixelFloat& d)
{
    pixel_detail::ViewF v = pixel_detail::asF(s);
    float x = v.a;
    // No-data integer sources arrive here as -1.0, so this one test covers each source format.
    if (!(x > 0.f)) return;
    if (x < 1.f) {
        for (int i = 0; i < 3; ++i) d.c[i] = d.c[i] * (1.f - x) + v.c[i] * x;
        if (x > d.c[3]) d.c[3] = x;
    } else {
        for (int i = 0; i < 3; ++i) d.c[i] = v.c[i];
        // Opacity is copied as it stands, so a half source above 1 passes that value on.
        d.c[3] = x;
    }
}
// Chosen over the template for float sources; it gives the same result without building a view
// first.
inline void alphaBlend(const pixelFloat& s, pixelFloat& d)
{
    float x = s.c[3];
    if (!(x > 0.f)) return;
    if (x >= 1.f) { d = s; return; }
    for (int i = 0; i < 3; ++i) d.c[i] = d.c[i] * (1.f - x) + s.c[i] * x;
    if (x > d.c[3]) d.c[3] = x;
}
template <class S>
inline void alphaBlend(const S& s, pixelHalf& d)
{
    if (!isValid(s)) return;
    pixelHalf h;
    convert(s, h);
    float x = float(h.c[3]);
    // A second test is needed after the conversion: a float opacity of 1e-9 is valid but rounds to
    // 0 in half. Likewise 0.9999 rounds up to 1 and takes the opaque path below.
    if (!(x > 0.f)) return;
    if (x >= 1.f) { d = h; return; }
    for (int i = 0; i < 3; ++i) d.c[i] = half(float(d.c[i]) * (1.f - x) + float(h.c[i]) * x);
    if (x > float(d.c[3])) d.c[3] = half(x);
}

} // namespace kvl
