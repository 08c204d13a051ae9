// The plug-in's helpers: the portable random generator, plane geometry,
// rectangles, the histograms of its dialogs and the tone-curve block.
#include "filters/BaseHelpers.h"
#include "filters/BrightnessTables.h"
#include "filters/CurveBlock.h"
#include "filters/Histogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

TEST(FilterHelpers, RandomSequenceIsTheCLibrarys)
{
    // Each generator gets its own copy of the seed, because every call advances the state it is
    // pointed to.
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
    // The fifth point is the centre itself, which has no direction; a quarter turn is expected
    // there. For (15, 15) the offset is (5, -5), an eighth of a turn below zero, which has to come
    // back as 1.75 pi.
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
    // This one reaches outside on three sides but starts at y = 3, so the top must stay 0.
    kvl::trectOR(outer, {-5, 3, 120, 60});
    EXPECT_EQ(outer.left, -5);
    EXPECT_EQ(outer.right, 120);
    EXPECT_EQ(outer.bottom, 60);
    // Expanding moves every side out by 2, to -7, -2, 122, 62 as left, top, right, bottom; the
    // shift by (1, -1) then gives the -6, -3, 123, 61 checked below.
    kvl::trectExpand(outer, 2);
    kvl::trectTranslate(outer, 1, -1);
    EXPECT_EQ(outer.left, -6);
    EXPECT_EQ(outer.top, -3);
    EXPECT_EQ(outer.right, 123);
    EXPECT_EQ(outer.bottom, 61);
}

// The line callback receives only a row number, so the pixels have to live at namespace scope. A
// row is 8 bytes: two 8-bit pixels or one 16-bit pixel.
std::vector<uint8_t> histogramRows;
const void* histogramLine(int y) { return histogramRows.data() + 8 * y; }

TEST(FilterHelpers, HistogramsCountRedGreenBlue)
{
    histogramRows = {1, 2, 3, 0, 1, 2, 4, 255}; // two pixels: blue 1, green 2, red 3 and 4
    // Bins start at 99, so the counts below hold only if doHistogram clears the array itself. Red
    // uses the bins from 0, green from 256 and blue from 512: blue 1 is bin 513.
    std::vector<int> hist(kvl::kHistogramBins, 99);
    kvl::doHistogram(hist.data(), histogramLine, 2, 1);
    EXPECT_EQ(hist[513], 2);
    EXPECT_EQ(hist[258], 2);
    EXPECT_EQ(hist[3], 1);
    EXPECT_EQ(hist[4], 1);
    long total = 0;
    for (int v : hist)
        total += v;
    // Two pixels with three components each; the alpha bytes 0 and 255 are not counted.
    EXPECT_EQ(total, 6);

    // 16-bit components by their high byte.
    const uint16_t wide[4] = {0x01FF, 0x0200, 0xFFFF, 0};
    histogramRows.assign(reinterpret_cast<const uint8_t*>(wide), reinterpret_cast<const uint8_t*>(wide) + 8);
    // hist still holds the 8-bit counts, so bin 513 drops from 2 to 1 only if this call clears
    // too.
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
    a.red.points = {{128, 100}};
    for (int i = 0; i < 256; ++i)
        a.blue.manualLut[i] = uint8_t(i ^ 0x55);
    std::vector<uint8_t> buffer(kvl::kCurveBufferBytes);
    const int32_t len = kvl::writeCurveBlock(a, buffer.data());
    // The fixed part is a 12-byte head, eight tables of 256 bytes, four 4-byte point counts and
    // four trailing bytes, 2080 in all; each of the eight points adds 8 bytes.
    EXPECT_EQ(len, 2080 + 8 * 8); // 1 red, 2 green, 3 blue, 2 master points
    kvl::_CurveStruct b;
    kvl::resetCurve(b);
    ASSERT_TRUE(kvl::readCurveBlock(buffer.data(), len, b));
    std::vector<uint8_t> again(kvl::kCurveBufferBytes);
    EXPECT_EQ(kvl::writeCurveBlock(b, again.data()), len);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + len),
              std::vector<uint8_t>(again.begin(), again.begin() + len));
    // The four trailing bytes are not needed to read a block.
    EXPECT_TRUE(kvl::readCurveBlock(buffer.data(), len - 4, b));
    // One byte less cuts into the y of the last master point.
    EXPECT_FALSE(kvl::readCurveBlock(buffer.data(), len - 5, b));
}

// A curve whose lists the curve editor could not hold is written, but not
// taken back: the block is refused as a curve file with such lists is.
TEST(FilterHelpers, CurveBlocksWithListsTheEditorCannotHoldAreRefused)
{
    const struct {
        const char* name;
        size_t redPoints;
        bool taken;
    } cases[] = {{"no point", 0, false}, {"one point", 1, true}, {"twenty", 20, true}, {"twenty-one", 21, false}};
    for (const auto& c : cases) {
        kvl::_CurveStruct a;
        kvl::resetCurve(a);
        a.red.points.clear();
        // Even the 21st point, (200, 100), lies within 0 .. 255, so the number of points alone
        // decides.
        for (size_t k = 0; k < c.redPoints; ++k) a.red.points.push_back({int32_t(10 * k), int32_t(5 * k)});
        std::vector<uint8_t> buffer(kvl::kCurveBufferBytes);
        const int32_t len = kvl::writeCurveBlock(a, buffer.data());
        kvl::_CurveStruct b;
        kvl::resetCurve(b);
        // This list marks b as untouched: a taken block replaces it with a's reset points, whose
        // last y is 255, while a refused one must leave the 99 in place.
        b.master.points = {{0, 9}, {255, 99}};
        EXPECT_EQ(kvl::readCurveBlock(buffer.data(), len, b), c.taken) << c.name;
        EXPECT_EQ(b.red.points.size(), c.taken ? c.redPoints : 2u) << c.name;
        EXPECT_EQ(b.master.points.size() == 2 && b.master.points[1].y == 99, !c.taken) << c.name;
    }
}

// filllut draws a straight line of 16.16 fixed-point steps into the table
// and touches nothing outside its range.
TEST(FilterHelpers, FilllutDrawsALineIntoTheTable)
{
    // A sloping line may end one above its target: 0 to 255 finishes at 256 and 200 to 100 at 101,
    // while the level line stays exact. A closing -1 is the fill value, showing that the entry
    // after the range was not written.
    const struct {
        int first, last, from, to;
        std::vector<int32_t> expected; // Lut[first ..], then the entry after
    } cases[] = {
        {0, 4, 0, 255, {0, 64, 128, 192, 256, -1}},
        {10, 12, 200, 100, {200, 150, 101, -1}},
        {250, 255, 5, 5, {5, 5, 5, 5, 5, 5}},
    };
    for (const auto& c : cases) {
        std::fill(std::begin(kvl::fx::Lut), std::end(kvl::fx::Lut), -1);
        kvl::fx::filllut(c.first, c.last, c.from, c.to);
        for (size_t k = 0; k < c.expected.size() && c.first + int(k) < 256; ++k)
            EXPECT_EQ(kvl::fx::Lut[c.first + int(k)], c.expected[k]) << c.first << " + " << k;
        if (c.first > 0) EXPECT_EQ(kvl::fx::Lut[c.first - 1], -1);
    }
    // Nothing for an empty or reversed range, nor for one beyond the table.
    for (const auto& r : {std::pair{5, 5}, std::pair{6, 5}, std::pair{-1, 3}, std::pair{250, 256}}) {
        std::fill(std::begin(kvl::fx::Lut), std::end(kvl::fx::Lut), -1);
        kvl::fx::filllut(r.first, r.second, 0, 255);
        EXPECT_TRUE(std::all_of(std::begin(kvl::fx::Lut), std::end(kvl::fx::Lut), [](int32_t v) { return v == -1; }))
            << r.first << ".." << r.second;
    }
}

// Contrasts beyond the dialog's range give the table of its nearest end:
// the table never turns round (an inverted picture) whatever a history holds.
TEST(FilterHelpers, ContrastBeyondTheDialogsRangeIsItsEnd)
{
    // BCLut writes its result into the shared Lut, which the next call overwrites; the copy lets
    // two tables be compared.
    const auto table = [](int contrast, int brightness) {
        kvl::fx::BCLut(contrast, brightness);
        return std::vector<int32_t>(std::begin(kvl::fx::Lut), std::end(kvl::fx::Lut));
    };
    for (const auto& [given, end] : {std::pair{-255, -128}, std::pair{-129, -128}, std::pair{-2000000000, -128},
                                     std::pair{128, 127}, std::pair{255, 127}, std::pair{2000000000, 127}}) {
        const std::vector<int32_t> t = table(given, 0);
        EXPECT_EQ(t, table(end, 0)) << given;
        EXPECT_TRUE(std::is_sorted(t.begin(), t.end())) << given;
        EXPECT_TRUE(std::all_of(t.begin(), t.end(), [](int32_t v) { return v >= 0 && v <= 255; })) << given;
    }
    // Brightness is held in the same way, at -255 and 255.
    EXPECT_EQ(table(0, 2000000000), table(0, 255));
    EXPECT_EQ(table(0, -2000000000), table(0, -255));
}

} // namespace
