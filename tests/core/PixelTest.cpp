/*
 * Pins down per-pixel arithmetic: format sizes, no-data markers, conversions, averaging, blending
 * and the sRGB curves. The 8-bit and unsigned 16-bit pixels store alpha inverted, with 0 opaque
 * and the top values meaning no data, while the float formats store opacity itself and use -1 as
 * marker. Conversions and blends write into their second argument, so several tests feed one
 * result into the next call.
 */
#include "core/Pixel.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kvl;

namespace {

// Here bytes and bpp are separate because two queries answer them, and they disagree for some
// codes: 2097152 gives 1 byte but 12 bytes per pixel.
struct FormatCase {
    int32_t code;
    int bytes, channels, bpp;
    bool isFloatType;
};

TEST(PixelFormats, SizesFollowTheFormatTable)
{
    const FormatCase cases[] = {
        {4, 4, 4, 4, false},          {1, 3, 3, 3, false},          {256, 1, 1, 1, false},
        {4096, 8, 4, 8, false},       {8192, 8, 4, 8, false},       {1048576, 8, 4, 8, true},
        {4194304, 16, 4, 16, true},   {1024, 6, 3, 6, false},       {262144, 2, 1, 2, false},
        {33554432, 4, 1, 4, true},    {16777216, 16, 4, 16, true},
        // Codes the properties query does not list: 1 byte, 1 channel, while
        // bytes-per-pixel still knows the three-float formats.
        {2097152, 1, 1, 12, true},    {8388608, 1, 1, 12, true},    {3, 1, 1, 4, false},
    };
    for (const auto& c : cases) {
        // Starting at -1 makes a query that leaves its outputs unwritten fail.
        int bytes = -1, channels = -1;
        getPixelProperties(tPixelType(c.code), bytes, channels);
        EXPECT_EQ(bytes, c.bytes) << c.code;
        EXPECT_EQ(channels, c.channels) << c.code;
        EXPECT_EQ(getBpp(tPixelType(c.code)), c.bpp) << c.code;
        EXPECT_EQ(isFloat(tPixelType(c.code)), c.isFloatType) << c.code;
        EXPECT_EQ(getColorDepth(tPixelType(c.code)), c.bpp * 8) << c.code;
    }
    EXPECT_EQ(getBitsPerSample(pxBGRA16), 16);
    EXPECT_EQ(getBitsPerSample(pxBGRAFloat), 32);
}

TEST(PixelFormats, HalfNoDataMarkerIsMinusOneBeforeMain)
{
    // 0xBC00 is -1 as a half: sign bit set, biased exponent 15, mantissa zero.
    EXPECT_EQ(pixelHalf::invalid.bits(), 0xBC00);
}

TEST(PixelValidity, NoDataMarkersOfEachFormat)
{
    // Alpha 65279 is the last valid value, with opacity 0; 65280 is already no data.
    pixel16 p16{{0, 0, 0, 65280}};
    EXPECT_FALSE(isValid(p16));
    p16.c[3] = 65279;
    EXPECT_TRUE(isValid(p16));
    EXPECT_FLOAT_EQ(normedAlpha(p16), 0.f);

    pixelHalf h;
    black(h);
    // For halves an opacity of zero, with either sign, counts as no data just as -1 does.
    h.c[3] = half(-0.0f);
    EXPECT_FALSE(isValid(h));
    h.c[3] = half(0.0f);
    EXPECT_FALSE(isValid(h));
    setInvalid(h);
    EXPECT_EQ(h.c[3].bits(), 0xBC00);

    pixel16s s;
    invalidBlack(s);
    EXPECT_FALSE(isValid(s)); // alpha read as unsigned
}

TEST(PixelConvert, AlphaCrossesBetweenInvertedAndPlainConventions)
{
    pixel8 p{{10, 20, 30, 255}};
    pixelFloat f;
    convert(p, f);
    EXPECT_EQ(f.c[3], -1.f);
    // 254 is the most transparent valid alpha: (255 - 254) / 255 = 1/255, whereas 255 becomes the
    // marker -1.
    p.c[3] = 254;
    convert(p, f);
    EXPECT_FLOAT_EQ(f.c[3], 1.f / 255.f);

    // 0.497 rounds to 128 from float but truncates to 127 from half; 0.5 gives 127 from both.
    struct { float opacity; int fromFloat, fromHalf; } cases[] = {{0.497f, 128, 127}, {0.5f, 127, 127}};
    // The expected values fit (1 - opacity) * 254, which leaves 255 free for no data: 0.497 gives
    // 127.76, and 0.5 gives exactly 127.
    for (auto c : cases) {
        pixelFloat pf{{0, 0, 0, c.opacity}};
        pixelHalf ph{{half(0.f), half(0.f), half(0.f), half(c.opacity)}};
        pixel8 a, b;
        convert(pf, a);
        convert(ph, b);
        EXPECT_EQ(a.c[3], c.fromFloat) << c.opacity;
        EXPECT_EQ(b.c[3], c.fromHalf) << c.opacity;
    }
}

TEST(PixelConvert, ChannelScalings)
{
    pixel8 p{{0, 128, 255, 255}};
    pixel16 q;
    convert(p, q);
    // Multiplying by 257 takes 255 to exactly 65535, so both ends of the range are kept.
    EXPECT_EQ(q.c[1], 128 * 257);
    EXPECT_EQ(q.c[3], 65535);
    pixel16s s;
    convert(p, s);
    EXPECT_EQ(s.c[2], 32767);
    // The signed format has 15 bits for the value, and the low bits are refilled from the top of
    // the byte: 128 gives 16384 + 64 = 16448.
    EXPECT_EQ(s.c[1], (128 << 7) | 64);
    pixel8 back;
    convert(q, back);
    EXPECT_EQ(back.c[1], 128);

    // Packed words go to 16 bits by x256: alpha 255 still marks no data.
    uint32_t packed = 0xFF102030u;
    pixel16 w;
    convert(packed, w);
    // The lowest byte of the word goes to channel 0 and the highest to alpha.
    EXPECT_EQ(w.c[0], 0x30 << 8);
    EXPECT_EQ(w.c[3], 65280);
    EXPECT_FALSE(isValid(w));

    pixelFloat f{{1.5f, -0.2f, 0.5f, 0.25f}};
    pixel16 g;
    convert(f, g);
    // Colours outside 0 to 1 are clamped, and 0.5 * 65535 = 32767.5 rounds up. Alpha is inverted
    // and scaled by 65279 instead, so that a valid opacity stays below the no-data range.
    EXPECT_EQ(g.c[0], 65535);
    EXPECT_EQ(g.c[1], 0);
    EXPECT_EQ(g.c[2], 32768);
    EXPECT_EQ(g.c[3], int(0.75f * 65279.f + 0.5f));
}

TEST(PixelAverage, IntegerRounding)
{
    // At 8 bits each value is halved before adding, so 1/2 + 1/2 = 0 and two odd values lose one
    // level. The 16-bit version must keep the 1.
    pixel8 a{{1, 1, 1, 0}}, b{{1, 1, 1, 0}};
    averagePixel(a, b);
    EXPECT_EQ(b.c[0], 0); // sum of the truncated halves

    pixel16 c{{1, 1, 1, 0}}, d{{1, 1, 1, 0}};
    averagePixel(c, d);
    EXPECT_EQ(d.c[0], 1);

    pixel8 empty{{9, 9, 9, 255}};
    pixel8 src{{100, 50, 25, 7}};
    averagePixel(src, empty);
    EXPECT_EQ(empty.c[0], 100);
    EXPECT_EQ(empty.c[3], 7); // takes the source's alpha where the destination had no data
}

TEST(PixelWeightedBlend, EqualAlphasFavourTheSourceDifferentlyPerDepth)
{
    // Equal alphas do not give an even split: the source's share is 132/255, about 0.518, at 8
    // bits and 31611/65535, about 0.482, at 16 bits.
    pixel8 s{{255, 255, 255, 0}}, d{{0, 0, 0, 0}};
    weightedAlphaBlend(s, d);
    EXPECT_EQ(d.c[0], 132);

    pixel16 s16{{65535, 65535, 65535, 0}}, d16{{0, 0, 0, 0}};
    weightedAlphaBlend(s16, d16);
    EXPECT_EQ(d16.c[0], 31611);
}

TEST(PixelWeightedBlend, ClearlyMoreOpaqueWinsAndNoDataNeverWins)
{
    // The same destination goes through all three blends. Alpha 0 is more opaque than 100, so the
    // first source replaces the colour outright; the later ones, nearly transparent and no data,
    // must leave 200 alone.
    pixel8 s{{200, 200, 200, 0}}, d{{10, 10, 10, 100}};
    weightedAlphaBlend(s, d);
    EXPECT_EQ(d.c[0], 200);
    pixel8 weak{{50, 50, 50, 200}};
    weightedAlphaBlend(weak, d);
    EXPECT_EQ(d.c[0], 200);
    pixel8 none{{1, 2, 3, 255}};
    weightedAlphaBlend(none, d);
    EXPECT_EQ(d.c[0], 200);

    pixelFloat fs{{1, 1, 1, 0.5f}}, fd{{0, 0, 0, 0.5f}};
    weightedAlphaBlend(fs, fd);
    EXPECT_FLOAT_EQ(fd.c[0], 0.5f); // w = 0.0625 * 8
}

TEST(PixelAlphaBlend, OverCompositing)
{
    pixelFloat s{{0.2f, 0.4f, 0.6f, 1.0f}}, d{{0.9f, 0.9f, 0.9f, 0.3f}};
    alphaBlend(s, d);
    EXPECT_EQ(d.c[0], 0.2f);
    EXPECT_EQ(d.c[3], 1.0f);

    pixelFloat zero{{0.5f, 0.5f, 0.5f, 0.0f}}, keep{{0.1f, 0.1f, 0.1f, 0.7f}};
    alphaBlend(zero, keep);
    EXPECT_EQ(keep.c[0], 0.1f);
    EXPECT_EQ(keep.c[3], 0.7f);

    pixel8 half8{{255, 255, 255, 128}}, dst{{0, 0, 0, 200}};
    alphaBlend(half8, dst);
    // Alpha 128 means an opacity of 127, and the added 127 rounds the division: 32512 / 255 = 127.
    EXPECT_EQ(dst.c[0], (255 * 127 + 127) / 255);
    // The result takes the source's alpha, not the product of both transparencies, which would be
    // about 100.
    EXPECT_EQ(dst.c[3], 128);

    pixel8 opaque{{1, 2, 3, 0}};
    pixel16 d16{{9, 9, 9, 40000}};
    alphaBlend(opaque, d16);
    EXPECT_EQ(d16.c[2], 3 * 257);
    EXPECT_EQ(d16.c[3], 0);
}

TEST(PixelSingle, SetNormedAlphaAndTransparency)
{
    pixel8 p{};
    setNormedAlpha(0.5f, p);
    EXPECT_EQ(p.c[3], 127);
    // Zero opacity is written as the no-data value 255, not as 254.
    setNormedAlpha(0.f, p);
    EXPECT_EQ(p.c[3], 255);
    pixel16 q{};
    setNormedAlpha(0.5f, q);
    EXPECT_EQ(q.c[3], int(0.5f * 65279.f + 0.5f));
    pixel8 t{{0, 0, 0, 0}};
    applyTransparency(0.5f, t);
    // Halving an opaque pixel gives 128, while setting 0.5 directly gives 127, so the two calls
    // are not interchangeable.
    EXPECT_EQ(t.c[3], 128);
    pixelFloat nodata{{0, 0, 0, -1.f}};
    applyTransparency(0.5f, nodata);
    // Scaling the marker would give -0.5, so no-data pixels must be left as they are.
    EXPECT_EQ(nodata.c[3], -1.f);
}

TEST(PixelCurves, SRGBRoundTripAndEnds)
{
    EXPECT_EQ(linearTosRGB_8(0.f), 0);
    EXPECT_EQ(linearTosRGB_8(1.f), 255);
    EXPECT_EQ(linearTosRGB_16(2.f), 65535);
    // Steps of 17 reach both 0 and 255, since 15 * 17 = 255.
    for (int v = 0; v < 256; v += 17) EXPECT_EQ(linearTosRGB_8(sRGB8ToLinear((unsigned char)v)), v) << v;
    EXPECT_NEAR(sRGB8ToLinear((unsigned char)128), 0.2158605f, 1e-6);
}

} // namespace
