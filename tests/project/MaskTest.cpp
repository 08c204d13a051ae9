#include "project/Mask.h"

#include "core/Pixel.h"
#include "core/ThreadPool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace kvl;

namespace {

// A w x h image of type filled with one pixel value per channel.
void fill8(tbaseImageData& img, uint8_t alpha)
{
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            uint8_t* p = img.rows[y] + x * 4;
            p[0] = 10, p[1] = 20, p[2] = 30, p[3] = alpha;
        }
}
uint8_t alpha8(const tbaseImageData& img, int x, int y) { return img.rows[y][x * 4 + 3]; }
uint16_t alpha16(const tbaseImageData& img, int x, int y) { return reinterpret_cast<uint16_t*>(img.rows[y])[x * 4 + 3]; }
float alphaF(const tbaseImageData& img, int x, int y) { return reinterpret_cast<float*>(img.rows[y])[x * 4 + 3]; }
float alphaH(const tbaseImageData& img, int x, int y) { return float(reinterpret_cast<half*>(img.rows[y])[x * 4 + 3]); }

TEST(Mask, ApplyScalesTheBitmapByNearestNeighbour)
{
    // A 100 x 50 mask over a 200 x 100 image masks 2 x 2 blocks.
    Mask m;
    m.set(Mask::newBitmap(100, 50));
    Mask::setBit(*m.bitmap, 10, 5);
    tbaseImageData img(200, 100, pxBGRA8);
    fill8(img, 0);
    m.apply(&img);
    int masked = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            if (alpha8(img, x, y) == 255) {
                ++masked;
                EXPECT_TRUE(x / 2 == 10 && y / 2 == 5) << x << "," << y;
            }
    EXPECT_EQ(masked, 4);
}

// A clear bit makes a pixel with data opaque, but a pixel without data
// (a rotated corner, a transparent area of the file) stays without data.
TEST(Mask, ApplyNeverTurnsNoDataIntoData)
{
    Mask m;
    m.set(Mask::newBitmap(4, 4)); // nothing masked
    tbaseImageData img8(4, 4, pxBGRA8);
    fill8(img8, 77);
    img8.rows[0][3] = 255;
    m.apply(&img8);
    EXPECT_EQ(alpha8(img8, 0, 0), 255);
    EXPECT_EQ(alpha8(img8, 1, 0), 0);

    tbaseImageData img16(4, 4, pxBGRA16);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) reinterpret_cast<uint16_t*>(img16.rows[y])[x * 4 + 3] = 1000;
    reinterpret_cast<uint16_t*>(img16.rows[2])[3] = 65300; // no data (65280 and above)
    Mask::setBit(*m.bitmap, 3, 3);
    m.apply(&img16);
    EXPECT_EQ(alpha16(img16, 0, 2), 65300);
    EXPECT_EQ(alpha16(img16, 1, 2), 0);
    EXPECT_EQ(alpha16(img16, 3, 3), 65535);
}

TEST(Mask, ExtractFindsPixelsWithoutData)
{
    tbaseImageData img(9, 3, pxBGRA8);
    fill8(img, 0);
    EXPECT_EQ(Mask::extract(&img), nullptr);
    img.rows[1][8 * 4 + 3] = 255;
    img.rows[2][0 * 4 + 3] = 254; // some weight, still data
    BinaryImage* b = Mask::extract(&img);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->width, 9);
    EXPECT_EQ(b->bytesPerLine, 2);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 9; ++x) EXPECT_EQ(Mask::bit(*b, x, y), x == 8 && y == 1);
    // The bit of column 8 is the most significant bit of the second byte.
    EXPECT_EQ(b->data[1 * 2 + 1], 0x80);
    Mask::deleteBitmap(b);

    tbaseImageData img16(2, 1, pxBGRA16);
    reinterpret_cast<uint16_t*>(img16.rows[0])[3] = 65279;
    reinterpret_cast<uint16_t*>(img16.rows[0])[7] = 65280;
    b = Mask::extract(&img16);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(Mask::bit(*b, 0, 0));
    EXPECT_TRUE(Mask::bit(*b, 1, 0));
    Mask::deleteBitmap(b);
}

TEST(Mask, CopyIsDeepAndClearsWithoutSource)
{
    Mask a, b;
    a.set(Mask::newBitmap(13, 2));
    Mask::setBit(*a.bitmap, 12, 1);
    b.copy(a);
    ASSERT_NE(b.bitmap, nullptr);
    EXPECT_NE(b.bitmap->data, a.bitmap->data);
    EXPECT_TRUE(Mask::bit(*b.bitmap, 12, 1));
    Mask none;
    b.copy(none);
    EXPECT_EQ(b.bitmap, nullptr);
}

// Without a mask: full weight in the centre, the least at the corners, for
// every pixel type; pixels without data keep their marker.
TEST(Mask, WeightsWithoutMaskFallOffToTheBorder)
{
    Mask m;
    struct Case {
        tPixelType type;
    } cases[] = {{pxBGRA8}, {pxBGRA16}, {pxBGRAHalf}, {pxBGRAFloat}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        tbaseImageData img(11, 9, c.type);
        for (int y = 0; y < img.height; ++y) std::memset(img.rows[y], 0, size_t(img.width) * img.bytesPerPixel);
        if (c.type == pxBGRAHalf || c.type == pxBGRAFloat)
            for (int y = 0; y < img.height; ++y)
                for (int x = 0; x < img.width; ++x) {
                    if (c.type == pxBGRAFloat) reinterpret_cast<float*>(img.rows[y])[x * 4 + 3] = 1.0f;
                    else reinterpret_cast<half*>(img.rows[y])[x * 4 + 3] = half(1.0f);
                }
        // One pixel without data in the middle of the top edge.
        if (c.type == pxBGRA8) img.rows[0][5 * 4 + 3] = 255;
        else if (c.type == pxBGRA16) reinterpret_cast<uint16_t*>(img.rows[0])[5 * 4 + 3] = 65535;
        else if (c.type == pxBGRAFloat) reinterpret_cast<float*>(img.rows[0])[5 * 4 + 3] = -1.0f;
        else reinterpret_cast<half*>(img.rows[0])[5 * 4 + 3] = half(-1.0f);

        EXPECT_EQ(m.createAlphaBlendChannel(&img), 0);
        // (5.5, 4.5) is the exact centre; pixel (5, 4) is near it.
        switch (c.type) {
        case pxBGRA8:
            EXPECT_LE(alpha8(img, 5, 4), 6);
            EXPECT_EQ(alpha8(img, 0, 0), 254);
            EXPECT_EQ(alpha8(img, 5, 0), 255);
            break;
        case pxBGRA16:
            EXPECT_LT(alpha16(img, 5, 4), 1500);
            EXPECT_EQ(alpha16(img, 0, 0), 65279);
            EXPECT_EQ(alpha16(img, 5, 0), 65535);
            break;
        case pxBGRAHalf:
            EXPECT_GT(alphaH(img, 5, 4), 0.97f);
            EXPECT_FLOAT_EQ(alphaH(img, 0, 0), std::ldexp(1.0f, -9));
            EXPECT_FLOAT_EQ(alphaH(img, 5, 0), -1.0f);
            break;
        default:
            EXPECT_GT(alphaF(img, 5, 4), 0.97f);
            EXPECT_FLOAT_EQ(alphaF(img, 0, 0), std::ldexp(1.0f, -15));
            EXPECT_FLOAT_EQ(alphaF(img, 5, 0), -1.0f);
            break;
        }
    }
}

TEST(Mask, CentreOfAnEvenImageHasFullWeight)
{
    Mask m;
    tbaseImageData img(8, 6, pxBGRA8);
    fill8(img, 0);
    m.createAlphaBlendChannel(&img);
    EXPECT_EQ(alpha8(img, 4, 3), 0);
    EXPECT_EQ(alpha8(img, 0, 0), 254);
    EXPECT_EQ(alpha8(img, 7, 5), int((1.0f - (1.0f - 0.75f * 0.75f) * (1.0f - (2.0f / 3) * (2.0f / 3))) * 254));
}

// With a mask the weight grows with the distance from the masked pixels and
// the border; masked pixels and pixels without data keep no data.
TEST(Mask, WeightsWithMaskFollowTheDistance)
{
    const int w = 40, h = 20;
    Mask m;
    m.set(Mask::newBitmap(w, h));
    for (int y = 0; y < h; ++y) Mask::setBit(*m.bitmap, 0, y); // first column masked
    tbaseImageData img(w, h, pxBGRA8);
    fill8(img, 0);
    img.rows[h - 1][(w - 1) * 4 + 3] = 255; // a corner without data
    m.createAlphaBlendChannel(&img);
    for (int y = 0; y < h; ++y) EXPECT_EQ(alpha8(img, 0, y), 255);
    EXPECT_EQ(alpha8(img, w - 1, h - 1), 255);
    // Along the middle row the weight rises away from the masked column...
    const int y = h / 2;
    EXPECT_GT(alpha8(img, 1, y), alpha8(img, 5, y));
    EXPECT_GT(alpha8(img, 5, y), alpha8(img, 9, y));
    // ...and every pixel with data keeps an integer weight below no data.
    for (int yy = 0; yy < h; ++yy)
        for (int x = 1; x < w; ++x)
            if (!(x == w - 1 && yy == h - 1)) EXPECT_LE(alpha8(img, x, yy), 254);
    // The largest distance (10 pixels from the top and bottom frame) is far
    // below 0.66 of the half diagonal, so it gets the full weight.
    uint8_t best = 255;
    for (int x = 1; x < w; ++x) best = std::min(best, alpha8(img, x, y));
    EXPECT_EQ(best, 0);
}

TEST(Mask, WeightsWithMaskForFloatPixels)
{
    Mask m;
    m.set(Mask::newBitmap(10, 10));
    Mask::setBit(*m.bitmap, 0, 0);
    tbaseImageData img(10, 10, pxBGRAFloat);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) reinterpret_cast<float*>(img.rows[y])[x * 4 + 3] = 1.0f;
    reinterpret_cast<float*>(img.rows[9])[9 * 4 + 3] = -1.0f;
    m.createAlphaBlendChannel(&img); // apply leaves float pixels alone
    EXPECT_FLOAT_EQ(alphaF(img, 9, 9), -1.0f);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            if (!(x == 9 && y == 9)) {
                EXPECT_GE(alphaF(img, x, y), std::ldexp(1.0f, -15));
                EXPECT_LE(alphaF(img, x, y), 1.0f);
            }
    EXPECT_GT(alphaF(img, 5, 5), alphaF(img, 1, 1));
}

// The distance transform runs on the worker pool: one worker or several give
// the same weights.
TEST(Mask, WeightsDoNotDependOnTheWorkers)
{
    const int w = 301, h = 157;
    Mask m;
    m.set(Mask::newBitmap(75, 40));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 75; ++x)
            if ((x - 20) * (x - 20) + (y - 25) * (y - 25) < 64 || (x > 60 && y < 5)) Mask::setBit(*m.bitmap, x, y);
    std::vector<uint8_t> results[2];
    for (int run = 0; run < 2; ++run) {
        ThreadPool::pool.stop();
        if (run == 1) ThreadPool::pool.start(4);
        tbaseImageData img(w, h, pxBGRA8);
        fill8(img, 0);
        for (int y = 100; y < h; ++y) img.rows[y][(w - 1 - (y - 100)) * 4 + 3] = 255; // a rotated corner
        m.createAlphaBlendChannel(&img);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) results[run].push_back(alpha8(img, x, y));
    }
    ThreadPool::pool.stop();
    EXPECT_EQ(results[0], results[1]);
    // Some pixels got intermediate weights, so the comparison means something.
    int intermediate = 0;
    for (uint8_t a : results[1]) intermediate += a > 0 && a < 254;
    EXPECT_GT(intermediate, 1000);
}

// The photo's own pixels without data (a rotated corner) are kept apart from
// the mask bits: a mask change or removal gives unmasked pixels their data
// back, the corner stays without, and extract reports only mask bits. Pixel
// states: 0 = data, 1 = the photo's own gap, 2 = masked earlier.
struct OwnGapCase {
    const char* label;
    int32_t type;
    int state;        // of the pixel before
    bool newBit;      // of the new mask
    bool noDataAfter; // expected
};

class OwnGaps : public ::testing::TestWithParam<OwnGapCase> {};

bool lacksData(const tbaseImageData& img, int x, int y)
{
    return img.pixelType == pxBGRA8 ? alpha8(img, x, y) == 255 : alpha16(img, x, y) >= 65280;
}
void setNoData(tbaseImageData& img, int x, int y)
{
    if (img.pixelType == pxBGRA8)
        img.rows[y][x * 4 + 3] = 255;
    else
        reinterpret_cast<uint16_t*>(img.rows[y])[x * 4 + 3] = 65535;
}

TEST_P(OwnGaps, ApplyUnmaskAndExtractKeepThemApart)
{
    const OwnGapCase& c = GetParam();
    tbaseImageData img(4, 2, c.type);
    for (int y = 0; y < 2; ++y) std::memset(img.rows[y], 0, size_t(4) * img.bytesPerPixel);
    if (c.state == 1) setNoData(img, 1, 1);
    OwnNoData own;
    own.takeFrom(&img); // before any mask
    ASSERT_TRUE(own.holds(&img));
    if (c.state == 2) setNoData(img, 1, 1);
    Mask m;
    m.set(Mask::newBitmap(4, 2));
    Mask::setBit(*m.bitmap, 3, 0); // some other pixel, so the mask is not empty
    if (c.newBit) Mask::setBit(*m.bitmap, 1, 1);
    m.apply(&img, own.bitsFor(&img));
    EXPECT_EQ(lacksData(img, 1, 1), c.noDataAfter);
    EXPECT_FALSE(lacksData(img, 0, 0));
    EXPECT_TRUE(lacksData(img, 3, 0));

    // extract names the mask bits only, never the photo's own gap (a mask
    // over it changes nothing).
    BinaryImage* bits = Mask::extract(&img, own.bitsFor(&img));
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(Mask::bit(*bits, 1, 1), c.newBit && c.state != 1);
    EXPECT_TRUE(Mask::bit(*bits, 3, 0));
    Mask::deleteBitmap(bits);

    // Removing the mask leaves only the photo's own gap without data.
    Mask::unmask(&img, own.bitsFor(&img));
    EXPECT_EQ(lacksData(img, 1, 1), c.state == 1);
    EXPECT_FALSE(lacksData(img, 3, 0));
    EXPECT_EQ(Mask::extract(&img, own.bitsFor(&img)), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Pixels, OwnGaps,
    ::testing::Values(OwnGapCase{"data_masked_8", pxBGRA8, 0, true, true},
                      OwnGapCase{"data_stays_8", pxBGRA8, 0, false, false},
                      OwnGapCase{"gap_stays_without_8", pxBGRA8, 1, false, true},
                      OwnGapCase{"gap_masked_8", pxBGRA8, 1, true, true},
                      OwnGapCase{"unmasked_gets_data_8", pxBGRA8, 2, false, false},
                      OwnGapCase{"masked_again_8", pxBGRA8, 2, true, true},
                      OwnGapCase{"gap_stays_without_16", pxBGRA16, 1, false, true},
                      OwnGapCase{"unmasked_gets_data_16", pxBGRA16, 2, false, false},
                      OwnGapCase{"data_masked_16", pxBGRA16, 0, true, true}),
    [](const ::testing::TestParamInfo<OwnGapCase>& i) { return std::string(i.param.label); });

// A record belongs to one image size: another size is a new image, and a
// record of the wrong size is never used.
TEST(Mask, OwnGapRecordBelongsToOneSize)
{
    tbaseImageData a(3, 3, pxBGRA8), b(4, 3, pxBGRA8);
    fill8(a, 0);
    fill8(b, 0);
    a.rows[0][3] = 255;
    OwnNoData own;
    own.takeFrom(&a);
    EXPECT_TRUE(own.holds(&a));
    EXPECT_FALSE(own.holds(&b));
    EXPECT_EQ(own.bitsFor(&b), nullptr);
    a.rows[2][3] = 255; // masked later: a second take keeps the first record
    own.takeFrom(&a);
    BinaryImage* bits = Mask::extract(&a, own.bitsFor(&a));
    ASSERT_NE(bits, nullptr);
    EXPECT_FALSE(Mask::bit(*bits, 0, 0));
    EXPECT_TRUE(Mask::bit(*bits, 0, 2));
    Mask::deleteBitmap(bits);
    own.forget();
    EXPECT_FALSE(own.holds(&a));
}

} // namespace
