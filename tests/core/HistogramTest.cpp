// Colour histograms: the worked statistics, which pixels count (data
// markers of both depths, the crop circle, the rectangle) and the look-up
// table.
#include "core/Histogram.h"

#include "core/ImageData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace kvl;

namespace {

const _CircularCrop kNoCrop{0.5, 0.5, -1.0};

// Sets every pixel of an image of either depth from (x, y) -> b, g, r, a in
// 8-bit units (16-bit images get the value in the high byte).
void paint(tbaseImageData& img, const std::function<void(int, int, unsigned*)>& f)
{
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            unsigned v[4];
            f(x, y, v);
            for (int c = 0; c < 4; ++c) {
                if (img.bytesPerPixel == 8)
                    img.line<uint16_t>(y)[x * 4 + c] = uint16_t(v[c] << 8 | 0x5A);
                else
                    img.rows[y][x * 4 + c] = uint8_t(v[c]);
            }
        }
}

Histogram histogramOf(tbaseImageData& img)
{
    Histogram h;
    h.image = &img;
    return h;
}

TEST(Histogram, UniformGreyGivesOneBinInEveryChannel)
{
    for (int type : {int(pxBGRA8), int(pxBGRA16)}) {
        tbaseImageData img(7, 5, type);
        paint(img, [](int, int, unsigned* v) { v[0] = v[1] = v[2] = 128, v[3] = 0; });
        Histogram h = histogramOf(img);
        _CircularCrop crop = kNoCrop;
        h.calculate(crop, nullptr);
        EXPECT_EQ(h.count, 35u);
        for (const auto& c : h.channel) {
            EXPECT_EQ(c.first, 128);
            EXPECT_EQ(c.last, 128);
            EXPECT_DOUBLE_EQ(c.mean, 128.0);
            EXPECT_DOUBLE_EQ(c.sd, 0.0);
            EXPECT_EQ(c.bins[128], 35u);
        }
    }
}

TEST(Histogram, TwoValuesGiveMeanAndSpread)
{
    tbaseImageData img(4, 4, pxBGRA8);
    // Red alternates 0 and 200, green is 30, blue 90: the mean channel gets
    // (0 + 30 + 90) / 3 = 40 and (200 + 30 + 90) / 3 = 106.
    paint(img, [](int x, int, unsigned* v) { v[0] = 90, v[1] = 30, v[2] = x % 2 ? 200 : 0, v[3] = 0; });
    Histogram h = histogramOf(img);
    _CircularCrop crop = kNoCrop;
    h.calculate(crop, nullptr);
    EXPECT_EQ(h.red().first, 0);
    EXPECT_EQ(h.red().last, 200);
    EXPECT_DOUBLE_EQ(h.red().mean, 100.0);
    EXPECT_DOUBLE_EQ(h.red().sd, 100.0);
    EXPECT_EQ(h.green().first, 30);
    EXPECT_EQ(h.blue().last, 90);
    EXPECT_EQ(h.mean().first, 40);
    EXPECT_EQ(h.mean().last, 106);
    EXPECT_DOUBLE_EQ(h.mean().mean, 73.0);
    EXPECT_DOUBLE_EQ(h.mean().sd, 33.0);
}

TEST(Histogram, PixelsWithoutDataAreNotCounted)
{
    tbaseImageData img(6, 3, pxBGRA8);
    paint(img, [](int, int, unsigned* v) { v[0] = v[1] = v[2] = 50, v[3] = 255; });
    Histogram h = histogramOf(img);
    h.channel[0].mean = 99; // stale figures are replaced
    _CircularCrop crop = kNoCrop;
    h.calculate(crop, nullptr);
    EXPECT_EQ(h.count, 1u);
    for (const auto& c : h.channel) {
        EXPECT_EQ(c.first, 0);
        EXPECT_EQ(c.last, 0);
        EXPECT_DOUBLE_EQ(c.mean, 0.0);
        EXPECT_DOUBLE_EQ(c.sd, 0.0);
        for (uint32_t b : c.bins) ASSERT_EQ(b, 0u);
    }
}

// 16-bit alpha counts while its high byte is below 255: 65279 counts, 65280 not.
TEST(Histogram, SixteenBitDataMarkerAndHighBytes)
{
    tbaseImageData img(3, 1, pxBGRA16);
    const uint16_t alphas[] = {65279, 65280, 0};
    for (int x = 0; x < 3; ++x) {
        uint16_t* p = img.line<uint16_t>(0) + 4 * x;
        p[0] = 0x10FF; // blue, high byte 16
        p[1] = 0x2000;
        p[2] = 0x30AB;
        p[3] = alphas[x];
    }
    Histogram h = histogramOf(img);
    _CircularCrop crop = kNoCrop;
    h.calculate(crop, nullptr);
    EXPECT_EQ(h.count, 2u);
    EXPECT_EQ(h.blue().bins[16], 2u);
    EXPECT_EQ(h.green().bins[32], 2u);
    EXPECT_EQ(h.red().bins[48], 2u);
    EXPECT_EQ(h.mean().bins[32], 2u);
}

TEST(Histogram, LookUpTableMapsChannelsBeforeCounting)
{
    tbaseImageData img(2, 2, pxBGRA8);
    paint(img, [](int, int, unsigned* v) { v[0] = 10, v[1] = 20, v[2] = 30, v[3] = 0; });
    unsigned char lut[256];
    for (int i = 0; i < 256; ++i) lut[i] = uint8_t(255 - i);
    Histogram h = histogramOf(img);
    _CircularCrop crop = kNoCrop;
    h.calculate(crop, lut);
    EXPECT_EQ(h.blue().first, 245);
    EXPECT_EQ(h.green().first, 235);
    EXPECT_EQ(h.red().first, 225);
    EXPECT_EQ(h.mean().first, (245 + 235 + 225) / 3);
}

// Crop circle: centre (x * width, y * height), radius a fraction of half the
// smaller side, pixels strictly inside by their integer indices.
TEST(Histogram, CropCircleLimitsTheCount)
{
    tbaseImageData img(10, 10, pxBGRA8);
    paint(img, [](int, int, unsigned* v) { v[0] = v[1] = v[2] = 1, v[3] = 0; });
    Histogram h = histogramOf(img);
    struct Case {
        _CircularCrop crop;
        uint64_t expected;
    } cases[] = {
        {{0.5, 0.5, 0.0}, 100},   // radius 0: inactive
        {{-0.1, 0.5, 0.5}, 100},  // negative x: inactive
        {{0.5, 0.5, 0.2}, 1},     // r = 1: only the centre pixel (5, 5)
        {{0.0, 0.0, 0.4}, 4},     // r = 2 at the corner: (0,0), (1,0), (0,1), (1,1)
        {{0.0, 0.0, 0.2}, 1},     // r = 1: (1, 0) lies on the circle, not inside
    };
    for (auto& c : cases) {
        h.calculate(c.crop, nullptr);
        EXPECT_EQ(h.count, c.expected) << c.crop.x << " " << c.crop.radius;
        EXPECT_EQ(h.red().bins[1], uint32_t(c.expected));
    }
    // The inscribed circle (centre (5, 5), r = 5) keeps 69 of the 100 pixels.
    _CircularCrop full{0.5, 0.5, 1.0};
    h.calculate(full, nullptr);
    EXPECT_EQ(h.count, 69u);
}

TEST(Histogram, RectangleIsClippedAndAMissKeepsTheStatistics)
{
    tbaseImageData img(8, 6, pxBGRA8);
    paint(img, [](int x, int y, unsigned* v) { v[0] = v[1] = v[2] = unsigned(x * 10 + y), v[3] = 0; });
    Histogram h = histogramOf(img);
    _CircularCrop crop = kNoCrop;

    h.calculate(crop, _trect{2, 1, 4, 3});
    EXPECT_EQ(h.count, 4u);
    EXPECT_EQ(h.red().first, 21);
    EXPECT_EQ(h.red().last, 32);

    h.calculate(crop, _trect{-5, -5, 100, 100});
    EXPECT_EQ(h.count, 48u);
    EXPECT_EQ(h.red().last, 75);

    const double mean = h.red().mean, sd = h.red().sd;
    const _trect misses[] = {{-10, 0, 0, 6}, {8, 0, 12, 6}, {0, 6, 8, 9}, {0, -4, 8, 0}};
    for (const _trect& r : misses) {
        h.calculate(crop, r);
        for (const auto& c : h.channel)
            for (uint32_t b : c.bins) ASSERT_EQ(b, 0u);
        EXPECT_EQ(h.count, 48u);
        EXPECT_DOUBLE_EQ(h.red().mean, mean);
        EXPECT_DOUBLE_EQ(h.red().sd, sd);
        EXPECT_EQ(h.red().last, 75);
    }

    // The crop circle applies inside the rectangle too.
    _CircularCrop circle{0.5, 0.5, 0.2}; // centre (4, 3), r = 0.6
    h.calculate(circle, _trect{0, 0, 8, 6});
    EXPECT_EQ(h.count, 1u);
    EXPECT_EQ(h.red().first, 43);
}

TEST(Histogram, NothingWithoutAnImageAndEvaluateNeedsACount)
{
    Histogram h;
    h.channel[0].bins[7] = 3;
    _CircularCrop crop = kNoCrop;
    h.calculate(crop, nullptr);
    EXPECT_EQ(h.channel[0].bins[7], 3u);
    h.evaluate(); // count 0: nothing
    EXPECT_EQ(h.channel[0].last, 0);
    h.count = 3;
    h.evaluate();
    EXPECT_EQ(h.channel[0].first, 7);
    EXPECT_DOUBLE_EQ(h.channel[0].mean, 7.0);

    tbaseImageData noLines;
    h.image = &noLines;
    h.calculate(crop, nullptr);
    EXPECT_EQ(h.count, 1u);
    EXPECT_EQ(h.channel[0].bins[7], 0u);
}

TEST(Histogram, BinsSumToTheCount)
{
    tbaseImageData img(64, 48, pxBGRA8);
    paint(img, [](int x, int y, unsigned* v) {
        v[0] = unsigned(x * 3 + y), v[1] = unsigned(x * y) & 255, v[2] = unsigned(255 - x), v[3] = (x + y) % 7 ? 0 : 255;
    });
    Histogram h = histogramOf(img);
    _CircularCrop crop{0.4, 0.6, 0.9};
    h.calculate(crop, nullptr);
    for (const auto& c : h.channel) {
        uint64_t sum = 0;
        for (uint32_t b : c.bins) sum += b;
        EXPECT_EQ(sum, h.count);
        EXPECT_LE(c.first, c.last);
        EXPECT_GE(c.mean, c.first);
        EXPECT_LE(c.mean, c.last);
    }
}

} // namespace
