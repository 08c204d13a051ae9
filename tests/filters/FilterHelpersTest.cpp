// The plug-in's helpers: the portable random generator, plane geometry,
// rectangles, the histograms of its dialogs and the tone-curve block.
#include "filters/BaseHelpers.h"
#include "filters/CurveBlock.h"
#include "filters/Histogram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

TEST(FilterHelpers, RandomSequenceIsTheCLibrarys)
{
    for (unsigned seed : {0u, 1u, 42u, 123456789u, 0xFFFFFFFFu}) {
        unsigned ours = seed, theirs = seed;
        for (int i = 0; i < 1000; ++i) {
            const int a = kvl::rand_r(&ours);
            const int b = ::rand_r(&theirs);
            ASSERT_EQ(a, b) << seed << " step " << i;
            ASSERT_GE(a, 0);
        }
        EXPECT_EQ(ours, theirs) << "the seed holds the third generator step";
    }
}

TEST(FilterHelpers, AnglesGrowFromXTowardsY)
{
    const kvl::_tpointd c{10, 20};
    struct Case {
        kvl::_tpointd p;
        double angle;
    };
    const Case cases[] = {{{15, 20}, 0},        {{10, 25}, M_PI / 2}, {{5, 20}, M_PI},
                          {{10, 15}, 1.5 * M_PI}, {{10, 20}, M_PI / 2}, {{15, 15}, 1.75 * M_PI},
                          {{5, 25}, 0.75 * M_PI}};
    for (const Case& k : cases) {
        const double a = kvl::getAngle(k.p, c);
        EXPECT_NEAR(a, k.angle, 1e-12) << k.p.x << "," << k.p.y;
        EXPECT_TRUE(a >= 0 && a < 2 * M_PI);
    }
    const kvl::_tpointd r = kvl::rotatePoint({15, 20}, c, M_PI / 2);
    EXPECT_NEAR(r.x, 10, 1e-12);
    EXPECT_NEAR(r.y, 25, 1e-12);
    EXPECT_EQ(kvl::tDeterminant2D(1, 2, 3, 4), -2.0);
}

TEST(FilterHelpers, Rectangles)
{
    kvl::_trect outer{0, 0, 100, 50};
    kvl::trectOR(outer, {10, 10, 20, 20});
    EXPECT_EQ(outer.left, 0);
    EXPECT_EQ(outer.right, 100);
    EXPECT_EQ(outer.bottom, 50);
    kvl::trectOR(outer, {-5, 3, 120, 60});
    EXPECT_EQ(outer.left, -5);
    EXPECT_EQ(outer.right, 120);
    EXPECT_EQ(outer.bottom, 60);
    kvl::trectExpand(outer, 2);
    kvl::trectTranslate(outer, 1, -1);
    EXPECT_EQ(outer.left, -6);
    EXPECT_EQ(outer.top, -3);
    EXPECT_EQ(outer.right, 123);
    EXPECT_EQ(outer.bottom, 61);
}

std::vector<uint8_t> histogramRows;
const void* histogramLine(int y) { return histogramRows.data() + 8 * y; }

TEST(FilterHelpers, HistogramsCountRedGreenBlue)
{
    histogramRows = {1, 2, 3, 0, 1, 2, 4, 255}; // two pixels: blue 1, green 2, red 3 and 4
    std::vector<int> hist(kvl::kHistogramBins, 99);
    kvl::doHistogram(hist.data(), histogramLine, 2, 1);
    EXPECT_EQ(hist[513], 2);
    EXPECT_EQ(hist[258], 2);
    EXPECT_EQ(hist[3], 1);
    EXPECT_EQ(hist[4], 1);
    long total = 0;
    for (int v : hist)
        total += v;
    EXPECT_EQ(total, 6);

    // 16-bit components by their high byte.
    const uint16_t wide[4] = {0x01FF, 0x0200, 0xFFFF, 0};
    histogramRows.assign(reinterpret_cast<const uint8_t*>(wide), reinterpret_cast<const uint8_t*>(wide) + 8);
    kvl::doHistogram16(hist.data(), histogramLine, 1, 1);
    EXPECT_EQ(hist[512 + 1], 1);
    EXPECT_EQ(hist[256 + 2], 1);
    EXPECT_EQ(hist[255], 1);
}

TEST(FilterHelpers, CurveBlockRoundTrip)
{
    kvl::_CurveStruct a;
    kvl::resetCurve(a);
    a.blue.points = {{0, 30}, {200, 100}, {255, 255}};
    a.red.points.clear();
    for (int i = 0; i < 256; ++i)
        a.blue.manualLut[i] = uint8_t(i ^ 0x55);
    std::vector<uint8_t> buffer(kvl::kCurveBufferBytes);
    const int32_t len = kvl::writeCurveBlock(a, buffer.data());
    EXPECT_EQ(len, 2080 + 8 * 7); // 3 blue, 2 green, 2 master points
    kvl::_CurveStruct b;
    kvl::resetCurve(b);
    ASSERT_TRUE(kvl::readCurveBlock(buffer.data(), len, b));
    std::vector<uint8_t> again(kvl::kCurveBufferBytes);
    EXPECT_EQ(kvl::writeCurveBlock(b, again.data()), len);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + len),
              std::vector<uint8_t>(again.begin(), again.begin() + len));
    // The four trailing bytes are not needed to read a block.
    EXPECT_TRUE(kvl::readCurveBlock(buffer.data(), len - 4, b));
    EXPECT_FALSE(kvl::readCurveBlock(buffer.data(), len - 5, b));
}

} // namespace
