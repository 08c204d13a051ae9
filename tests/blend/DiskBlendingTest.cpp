// The multi-band blender on stream-image levels: level sizes and the storage
// estimate, the reduce and expand steps, the weight pyramid, the merge of one
// line, pole smoothing, collapse back to the input, seamless blends of two
// images, and identical pixels whether the levels stay in memory or go to
// disk.
#include "blend/DiskBlending.h"
#include "core/DiskStreamImgManager.h"
#include "core/StreamImage.h"
#include "core/ThreadPool.h"
#include "support/TempDir.h"
#include "BlendFixtures.h"
#include "support/PoolEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace kvl;
using namespace kvl::ZTRenderer;
using namespace blendtest;

namespace {

constexpr int kWorkers = 4;

const auto* const poolEnvironment = ::testing::AddGlobalTestEnvironment(new testsupport::PoolEnvironment(kWorkers));

class DiskBlendingTest : public ::testing::Test {
protected:
    void SetUp() override { DiskStreamImgManager::initialize(temp.wpath()); }
    void TearDown() override
    {
        DiskBlending::limitBudget(0);
        DiskStreamImgManager::shutdown();
    }

    std::unique_ptr<StreamImage> level(int w, int h, int type = pxBGRA16S, int fill = fillTransparentBlack)
    {
        return std::unique_ptr<StreamImage>(StreamImage::create(w, h, type, fill));
    }

    static void put(StreamImage& img, int x, int y, int16_t b, int16_t g, int16_t r, uint16_t a)
    {
        int16_t* p = reinterpret_cast<int16_t*>(img.getLine(y, false)) + 4 * x;
        p[0] = b;
        p[1] = g;
        p[2] = r;
        p[3] = int16_t(a);
        img.unlockLine(y);
    }
    static const int16_t* at(StreamImage& img, int x, int y)
    {
        const int16_t* p = reinterpret_cast<const int16_t*>(img.getLine(y, true)) + 4 * x;
        img.unlockLine(y); // the block stays while no budget pressure exists
        return p;
    }

    BlenderOptions options;
    testsupport::TempDir temp;
};

_tFOVSection section(double left, double right, double top, double bottom) { return {left, right, top, bottom}; }

// ---------------------------------------------------------------------------
// Sizes, seam level and storage estimate

TEST_F(DiskBlendingTest, LevelCountsAndSizes)
{
    struct Case { int w, h, minSize, levels; };
    const Case cases[] = {
        {30, 100, 20, 2},   // 15 x 50 is the first level below the minimum
        {19, 100, 20, 1},   // too narrow to reduce at all
        {100, 19, 20, 1},
        {40, 40, 20, 3},
        {40, 40, DiskBlending::kMinLevelSizeOverlap, 3},  // 20 x 20 still reduces, 10 wide does not
        {40, 40, DiskBlending::kMinLevelSizePanorama, 4}, // 40, 20, 10, then 5 wide
        {1 << 30, 1 << 30, 1, 30}, // the level limit
    };
    DiskBlending blender(&options);
    for (const Case& c : cases) {
        blender.update(section(0, 360, -90, 90), kTransformSpherical, c.w, c.h);
        blender.minLevelSize = c.minSize;
        EXPECT_EQ(blender.computeLevelCount(), c.levels) << c.w << "x" << c.h;
    }
    blender.update(section(0, 360, -90, 90), kTransformSpherical, 7, 7);
    int32_t w, h;
    blender.levelSize(1, w, h);
    EXPECT_EQ(w, 3); // widths round down
    EXPECT_EQ(h, 4); // heights round up
}

TEST_F(DiskBlendingTest, SeamLevelFollowsPixelCount)
{
    struct Case { int w, h, level, scale; };
    const Case cases[] = {
        {419430401, 1, 3, 8}, {419430400, 1, 2, 4}, {104857601, 1, 2, 4}, {104857600, 1, 1, 2},
        {40000, 40000, 3, 8}, // 1.6e9 pixels, counted without overflow
    };
    DiskBlending blender(&options);
    for (const Case& c : cases) {
        blender.update(section(0, 90, -10, 10), kTransformSpherical, c.w, c.h);
        EXPECT_EQ(blender.seamLevel, c.level) << c.w;
        EXPECT_EQ(blender.seamScale, c.scale) << c.w;
        EXPECT_FALSE(blender.wrap360);
    }
    blender.update(section(-180, 180, -90, 90), kTransformSpherical, 10, 10);
    EXPECT_TRUE(blender.wrap360);
}

TEST_F(DiskBlendingTest, StorageEstimate)
{
    DiskBlending blender(&options);
    blender.update(section(0, 360, -90, 90), kTransformSpherical, 40, 40); // 3 levels, seam level 1
    // 15 x (1600 + 400 + 100) for the pyramids, 8 x 400 for the seam level.
    EXPECT_EQ(blender.memoryNeeded(-1), 31500 + 3200);
    EXPECT_EQ(blender.levelCount, 3);
    options.optimizeSeams = true;
    // 14 x (400 + 100) for the seam pyramid; max(9 x 400, 22 x 22 + 800).
    EXPECT_EQ(blender.memoryNeeded(-1), 31500 + 7000 + 3600);
    options.optimizeSeams = false;
    // An image of 10 degrees in 360 needs no level coarser than the second.
    EXPECT_EQ(blender.memoryNeeded(10.0), 15 * (1600 + 400) + 3200);
    EXPECT_EQ(blender.levelCount, 2);
    // A wide image keeps every level.
    EXPECT_EQ(blender.memoryNeeded(300.0), 31500 + 3200);
}

TEST_F(DiskBlendingTest, AllocatedLevelsReadAsNoData)
{
    DiskBlending blender(&options);
    blender.update(section(0, 360, -90, 90), kTransformSpherical, 41, 41);
    blender.memoryNeeded(-1);
    blender.allocPyramid(blender.resultPyramid, 0, false);
    blender.allocPyramid(blender.maskPyramid, 1, true);
    ASSERT_EQ(blender.resultPyramid.size(), blender.levelCount);
    ASSERT_EQ(blender.maskPyramid.size(), blender.levelCount - 1);
    EXPECT_EQ(blender.resultPyramid[1]->width, 20);
    EXPECT_EQ(blender.resultPyramid[1]->height, 21);
    EXPECT_EQ(blender.maskPyramid[0]->width, 20); // level 1 at index 0
    EXPECT_EQ(uint16_t(at(*blender.resultPyramid[0], 3, 3)[3]), 65535);
    EXPECT_EQ(at(*blender.resultPyramid[0], 3, 3)[0], 0);
    const uint8_t* m = blender.maskPyramid[0]->getLine(0, true);
    EXPECT_EQ(m[0], 255);
    blender.maskPyramid[0]->unlockLine(0);
}

// ---------------------------------------------------------------------------
// Reduce and expand

TEST_F(DiskBlendingTest, ReduceCoverageCases)
{
    DiskBlending blender(&options);
    blender.update(section(0, 90, -10, 10), kTransformSpherical, 20, 20);
    auto fine = level(20, 20);
    auto coarse = level(10, 10);
    // Even rows opaque grey, odd rows without data: at an even centre the
    // opaque rows carry 1 + 6 + 1 of 16 row weights, half the window.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            if (y % 2 == 0) put(*fine, x, y, 1000, 2000, 3000, 0);
    blender.reduceLevel_mp(fine.get(), coarse.get(), {0, 0, 20, 20}, false, {}, false);
    const int16_t* p = at(*coarse, 5, 5);
    EXPECT_EQ(uint16_t(p[3]), 32640);
    EXPECT_EQ(p[0], 1000);
    EXPECT_EQ(p[2], 3000);

    // Fully opaque window: alpha 0; no data anywhere: colour 0, alpha 65535.
    auto fine2 = level(20, 20);
    auto coarse2 = level(10, 10);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 10; ++x) put(*fine2, x, y, 500, 500, 500, 0);
    blender.reduceLevel_mp(fine2.get(), coarse2.get(), {0, 0, 20, 20}, false, {}, false);
    EXPECT_EQ(at(*coarse2, 2, 5)[3], 0);
    EXPECT_EQ(at(*coarse2, 2, 5)[0], 500);
    EXPECT_EQ(uint16_t(at(*coarse2, 8, 5)[3]), 65535);
    EXPECT_EQ(at(*coarse2, 8, 5)[0], 0);
    // Partly covered window: some opacity, not opaque.
    const uint16_t edge = uint16_t(at(*coarse2, 5, 5)[3]);
    EXPECT_GT(edge, 0);
    EXPECT_LT(edge, 65280);

    // In overlap mode any valid pixel under the window makes it opaque.
    options.overlapMode = true;
    blender.reduceLevel_mp(fine2.get(), coarse2.get(), {0, 0, 20, 20}, false, {}, true);
    EXPECT_EQ(at(*coarse2, 5, 5)[3], 0);
    EXPECT_EQ(uint16_t(at(*coarse2, 7, 5)[3]), 65535); // window x 12..16 holds no data
}

TEST_F(DiskBlendingTest, ReduceWrapsColumnsOfAFullTurn)
{
    DiskBlending blender(&options);
    blender.update(section(0, 360, -90, 90), kTransformSpherical, 20, 20);
    auto fine = level(20, 20);
    auto coarse = level(10, 10);
    // The last column holds 1000, all others 0: with wrap, the first coarse
    // column sees it through the left edge.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) put(*fine, x, y, x == 19 ? 16000 : 0, 0, 0, 0);
    blender.reduceLevel_mp(fine.get(), coarse.get(), {0, 0, 20, 20}, true, {}, false);
    EXPECT_EQ(at(*coarse, 0, 5)[0], 16000 * 4 / 16);
    blender.reduceLevel_mp(fine.get(), coarse.get(), {0, 0, 20, 20}, false, {}, false);
    EXPECT_EQ(at(*coarse, 0, 5)[0], 0);
}

TEST_F(DiskBlendingTest, ExpandModes)
{
    DiskBlending blender(&options);
    blender.update(section(0, 90, -10, 10), kTransformSpherical, 8, 8);
    auto coarse = level(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) put(*coarse, x, y, 1000, 32767, 0, 0);

    struct Case { laplaceType type; int16_t before; int16_t after; };
    const Case cases[] = {
        {laplaceSubtract, 1500, 500},
        {laplaceAdd, 1500, 2500},
        {laplaceReplace, 1500, 1000},
    };
    for (const Case& c : cases) {
        auto fine = level(8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) put(*fine, x, y, c.before, 10, 0, 0);
        put(*fine, 1, 1, 7, 7, 7, 65535); // no data: left alone
        blender.buildLaplaceLevel_mp(fine.get(), coarse.get(), {0, 0, 8, 8}, c.type, false, {}, false, false);
        EXPECT_EQ(at(*fine, 0, 0)[0], c.after) << c.type; // top row reuses coarse row 0
        EXPECT_EQ(at(*fine, 5, 6)[0], c.after) << c.type;
        EXPECT_EQ(at(*fine, 1, 1)[0], 7);
        EXPECT_EQ(uint16_t(at(*fine, 1, 1)[3]), 65535);
    }
    // Collapse clamps to the half-scale range; doubleOut restores 16 bits.
    auto fine = level(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) put(*fine, x, y, 0, 10, 0, 1000);
    put(*fine, 2, 2, 0, 0, 0, 65535);
    blender.buildLaplaceLevel_mp(fine.get(), coarse.get(), {0, 0, 8, 8}, laplaceAdd, false, {}, false, true);
    EXPECT_EQ(uint16_t(at(*fine, 4, 4)[1]), 65534); // 32767 doubled
    EXPECT_EQ(uint16_t(at(*fine, 4, 4)[0]), 2000);
    EXPECT_EQ(at(*fine, 4, 4)[3], 0);
    EXPECT_EQ(uint16_t(at(*fine, 2, 2)[3]), 65535);

    // The fill type gives holes the marker alpha and the expanded colour.
    auto holes = level(8, 8);
    blender.buildLaplaceLevel_mp(holes.get(), coarse.get(), {0, 0, 8, 8}, laplaceAddFill, false, {}, false, false);
    EXPECT_EQ(uint16_t(at(*holes, 3, 3)[3]), DiskBlending::kFillMarkerAlpha);
    EXPECT_EQ(at(*holes, 3, 3)[0], 1000);
}

TEST_F(DiskBlendingTest, ExpandNeedsFullSupportInOverlapMode)
{
    DiskBlending blender(&options);
    blender.update(section(0, 90, -10, 10), kTransformSpherical, 8, 8);
    auto coarse = level(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x) put(*coarse, x, y, 1000, 0, 0, 0);
    for (bool full : {false, true}) {
        auto fine = level(8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) put(*fine, x, y, 0, 0, 0, 0);
        blender.buildLaplaceLevel_mp(fine.get(), coarse.get(), {0, 0, 8, 8}, laplaceAdd, false, {}, full, false);
        EXPECT_EQ(at(*fine, 1, 2)[0], 1000);               // both coarse columns covered
        EXPECT_EQ(at(*fine, 4, 2)[0], full ? 0 : 1000);    // half the support lies outside
        EXPECT_EQ(at(*fine, 0, 2)[0], full ? 0 : 1000);    // left edge: missing column left out
    }
}

// ---------------------------------------------------------------------------
// Merge of one line

struct MergeCase {
    int16_t r, c;
    uint16_t aR, aC;
    uint8_t mask;
    int16_t colour;
    uint16_t alpha;
};

TEST_F(DiskBlendingTest, MergeLineCases)
{
    const MergeCase cases[] = {
        {1000, 3000, 0, 0, 255, 1000, 0},          // mask 255 keeps the result
        {1000, 3000, 0, 0, 0, 3000, 0},            // mask 0 takes the current image
        {1000, 3000, 65535, 0x1200, 200, 3000, 0x1200}, // result without data takes the current pixel
        {1000, 3000, 0x2000, 65535, 0, 1000, 0x2000},   // current without data changes nothing
        {1000, 3000, 0, 0, 128, int16_t((1000.f * 64.f + 3000.f * 63.5f) * (1.f / 127.5f)), 0}, // 128 : 127
        {1000, 3000, 0x1000, 0x3000, 255, 1000, 0x1000}, // the more opaque alpha wins
        {1000, 3000, 0x3000, 0x1000, 255, 1000, 0x1000},
    };
    for (const MergeCase& m : cases) {
        int16_t result[4] = {m.r, m.r, m.r, int16_t(m.aR)};
        const int16_t current[4] = {m.c, m.c, m.c, int16_t(m.aC)};
        DitherSeed seed;
        DiskBlending::mergeLine(result, current, 0, 1, &m.mask, false, seed);
        EXPECT_EQ(result[0], m.colour) << int(m.mask);
        EXPECT_EQ(uint16_t(result[3]), m.alpha) << int(m.mask);
    }
}

TEST_F(DiskBlendingTest, DitherSkipsExtremeMasksAndVariesTheMiddle)
{
    for (int mask : {0, 1, 253, 254, 255}) {
        int16_t plain[4] = {1000, 1000, 1000, 0}, dithered[4] = {1000, 1000, 1000, 0};
        const int16_t current[4] = {3001, 3001, 3001, 0};
        const uint8_t m = uint8_t(mask);
        DitherSeed a, b;
        DiskBlending::mergeLine(plain, current, 0, 1, &m, false, a);
        DiskBlending::mergeLine(dithered, current, 0, 1, &m, true, b);
        EXPECT_EQ(plain[0], dithered[0]) << mask;
        EXPECT_EQ(b.s, 12345678u) << mask; // the generator did not move
    }
    // Mask 128: the dithered factors are integers around 64 and 63.5, so
    // results spread around the plain value and average close to it.
    double sum = 0;
    int distinct = 0, last = -1;
    DitherSeed seed;
    const int n = 2000;
    for (int i = 0; i < n; ++i) {
        int16_t r[4] = {1000, 1000, 1000, 0};
        const int16_t c[4] = {3000, 3000, 3000, 0};
        const uint8_t m = 128;
        DiskBlending::mergeLine(r, c, 0, 1, &m, true, seed);
        sum += r[0];
        distinct += r[0] != last;
        last = r[0];
    }
    EXPECT_GT(distinct, n / 4);
    EXPECT_NEAR(sum / n, 1996.0, 4.0);
    // The generator is the stated one.
    DitherSeed g;
    EXPECT_EQ(g.next(), int(((12345678u * 214013u + 2531011u) >> 16) & 32767u));
}

// A row merged in one call gives what its pixels give merged one by one
// with the same dither sequence: runs of shared alphas and mask values
// (whose weights a row takes once), dithered middles between them, pixels
// without data and changes of alpha within a run of one mask value.
TEST_F(DiskBlendingTest, ARowMergesAsItsPixelsOneByOne)
{
    constexpr int n = 96;
    int16_t result[4 * n], current[4 * n];
    uint8_t mask[n];
    for (int x = 0; x < n; ++x) {
        const int16_t r = int16_t(900 + 37 * x), c = int16_t(3100 - 23 * x);
        const uint16_t aR = x % 17 == 5 ? 65535 : (x / 24) % 2 ? 0x1100 : 0;
        const uint16_t aC = x % 29 == 3 ? 65535 : x > 60 ? 0x0800 : 0;
        for (int k = 0; k < 3; ++k) {
            result[4 * x + k] = r;
            current[4 * x + k] = c;
        }
        result[4 * x + 3] = int16_t(aR);
        current[4 * x + 3] = int16_t(aC);
        // 255 and 0 in runs, dithered values between them, a run of 1 and 254.
        mask[x] = x < 20 ? 255 : x < 30 ? uint8_t(250 - 20 * (x - 20)) : x < 50 ? 0 : x < 70 ? 128 : x % 2 ? 1 : 254;
    }
    for (bool dither : {false, true}) {
        SCOPED_TRACE(dither);
        int16_t row[4 * n], single[4 * n];
        std::copy(result, result + 4 * n, row);
        std::copy(result, result + 4 * n, single);
        DitherSeed a, b;
        DiskBlending::mergeLine(row, current, 0, n, mask, dither, a);
        for (int x = 0; x < n; ++x)
            DiskBlending::mergeLine(single, current, x, x + 1, mask, dither, b);
        EXPECT_TRUE(std::equal(row, row + 4 * n, single));
        EXPECT_EQ(a.s, b.s);
    }
}

// Jumping ahead lands where as many single steps land, from any state,
// so that rows dithered apart take the values one sequence gives them.
TEST_F(DiskBlendingTest, DitherJumpsAheadAsSingleStepsGo)
{
    for (const uint32_t start : {12345678u, 0u, 0xFFFFFFFFu}) {
        DitherSeed walked{start};
        uint64_t taken = 0;
        for (const uint64_t steps : {uint64_t(0), uint64_t(1), uint64_t(2), uint64_t(3), uint64_t(1000),
                                     uint64_t(65537), uint64_t(1) << 20}) {
            for (; taken < steps; ++taken) walked.next();
            EXPECT_EQ(DitherSeed{start}.ahead(steps).s, walked.s) << start << " after " << steps;
        }
    }
    // The generator's period is 2^32: a whole period comes back round.
    EXPECT_EQ(DitherSeed{777u}.ahead(uint64_t(1) << 32).s, 777u);
}

// ---------------------------------------------------------------------------
// Weight pyramid

TEST_F(DiskBlendingTest, AlphaPyramidHardBelowSmoothAbove)
{
    DiskBlending blender(&options);
    blender.update(section(0, 90, -10, 10), kTransformSpherical, 160, 80);
    blender.memoryNeeded(-1);
    blender.allocPyramid(blender.maskPyramid, 0, true);
    ASSERT_GE(blender.levelCount, 3);
    StreamImage* seam = blender.maskPyramid[1]; // 80 x 40
    for (int y = 0; y < seam->height; ++y) {
        uint8_t* m = seam->getLine(y, false);
        for (int x = 0; x < seam->width; ++x) m[x] = x < 40 ? 255 : 0;
        seam->unlockLine(y);
    }
    blender.buildAlphaPyramid(blender.maskPyramid, {0, 0, 80, 40}, 1);
    StreamImage* l0 = blender.maskPyramid[0];
    const uint8_t* row = l0->getLine(10, true);
    EXPECT_EQ(row[0], 255);
    EXPECT_EQ(row[78], 255);
    EXPECT_EQ(row[79], 0); // between the sides: (255 + 0) / 2 = 127 is not above 127
    EXPECT_EQ(row[80], 0);
    for (int x = 0; x < 160; ++x) EXPECT_TRUE(row[x] == 0 || row[x] == 255) << x;
    l0->unlockLine(10);
    // Level 2 carries a smoothed step from 254 down to 0.
    StreamImage* l2 = blender.maskPyramid[2];
    const uint8_t* r2 = l2->getLine(5, true);
    EXPECT_EQ(r2[2], 254);
    EXPECT_EQ(r2[36], 0);
    int between = 0;
    for (int x = 1; x < l2->width; ++x) {
        EXPECT_LE(r2[x], r2[x - 1]) << x;
        between += r2[x] > 0 && r2[x] < 254;
    }
    EXPECT_GE(between, 2);
    l2->unlockLine(5);
}

TEST_F(DiskBlendingTest, AlphaPyramidReductionIsTheFiveByFiveFilter)
{
    // Every coarse weight is the 1-4-6-4-1 filter of the five by five fine
    // weights around it (255 counted as 254, taps outside the level left
    // out, columns wrapped on a full turn), rounded half up; 255 without
    // any tap. Irregular weights and holes of 255 on odd-sized levels.
    for (bool wrap : {false, true}) {
        DiskBlending blender(&options);
        blender.update(section(0, wrap ? 360 : 90, -10, 10), kTransformSpherical, 157, 83);
        blender.memoryNeeded(-1);
        ASSERT_EQ(blender.wrap360, wrap);
        blender.allocPyramid(blender.maskPyramid, 0, true);
        ASSERT_GE(blender.levelCount, 4);
        StreamImage* l0 = blender.maskPyramid[0];
        uint32_t seed = 7;
        for (int y = 0; y < l0->height; ++y) {
            uint8_t* m = l0->getLine(y, false);
            for (int x = 0; x < l0->width; ++x) {
                seed = seed * 1103515245u + 12345u;
                const int v = int((seed >> 16) % 300);
                m[x] = uint8_t(v >= 256 || (x > 60 && x < 75 && y > 20) ? 255 : v);
            }
            l0->unlockLine(y);
        }
        // The reference of each coarse level from its fine level as built.
        blender.buildAlphaPyramid(blender.maskPyramid, {0, 0, l0->width, l0->height}, 0);
        static const int taps[5] = {1, 4, 6, 4, 1};
        for (int k = 0; k + 1 < blender.maskPyramid.size(); ++k) {
            StreamImage* f = blender.maskPyramid[k];
            StreamImage* c = blender.maskPyramid[k + 1];
            for (int R = 0; R < c->height; ++R) {
                const uint8_t* out = c->getLine(R, true);
                for (int X = 0; X < c->width; ++X) {
                    int sum = 0, n = 0;
                    for (int ty = 0; ty < 5; ++ty) {
                        const int y = 2 * R - 2 + ty;
                        if (y < 0 || y >= f->height) continue;
                        const uint8_t* row = f->getLine(y, true);
                        for (int tx = 0; tx < 5; ++tx) {
                            int x = 2 * X - 2 + tx;
                            if (wrap) x = x < 0 ? x + f->width : (x >= f->width ? x - f->width : x);
                            if (x < 0 || x >= f->width) continue;
                            const int v = row[x] == 255 ? 254 : row[x];
                            sum += taps[ty] * taps[tx] * v;
                            n += taps[ty] * taps[tx];
                        }
                        f->unlockLine(y);
                    }
                    ASSERT_EQ(out[X], n == 0 ? 255 : (sum + n / 2) / n) << "level " << k + 1 << " at " << X << "," << R;
                }
                c->unlockLine(R);
            }
        }
    }
}

TEST_F(DiskBlendingTest, DiscardedLevelsReadAsTheirOwnFill)
{
    // Blocks in memory are refilled in place, blocks on disk dropped; either
    // way every pixel reads as the level's fill afterwards, whatever it is.
    struct Case { int type, fill; };
    const Case cases[] = {{pxBGRA16S, fillTransparentBlack}, {pxBGRA16S, fillTransparentWhite},
                          {pxBGRA16S, fillAllBits}, {pxGrey8, fillWhite}, {pxGrey8, fillAllBits}};
    for (const Case& c : cases) {
        std::unique_ptr<StreamImage> img(StreamImage::create(37, 60, c.type, c.fill, 37 * 8 * 7));
        uint8_t pixel[16];
        ASSERT_TRUE(img->fillValue(pixel));
        const int bpp = img->bytesPerPixel;
        for (int y = 0; y < img->height; ++y) {
            uint8_t* line = img->getLine(y, false);
            for (int x = 0; x < img->width; ++x) ASSERT_EQ(std::memcmp(line + x * bpp, pixel, size_t(bpp)), 0);
            std::memset(line, 0x5A, size_t(img->width * bpp));
            img->unlockLine(y);
        }
        img->swapOut(0); // one block on disk, the others in memory
        DiskBlending::discardLevel(img.get());
        for (int y = 0; y < img->height; ++y) {
            const uint8_t* line = img->getLine(y, true);
            for (int x = 0; x < img->width; ++x)
                ASSERT_EQ(std::memcmp(line + x * bpp, pixel, size_t(bpp)), 0) << c.type << "/" << c.fill << " " << x << "," << y;
            img->unlockLine(y);
        }
    }
}

// ---------------------------------------------------------------------------
// Pole smoothing

TEST_F(DiskBlendingTest, PoleSmoothingBands)
{
    DiskBlending blender(&options);
    blender.update(section(0, 360, -90, 90), kTransformSpherical, 36, 18);
    auto fill = [&](StreamImage& img) {
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) put(img, x, y, x < img.width / 2 ? 1000 : 3000, 0, 0, 0);
    };
    auto l18 = level(36, 18), l36 = level(72, 36), l72 = level(144, 72);
    fill(*l18);
    fill(*l36);
    fill(*l72);
    double degrees = 7.0;
    blender.poleAdjust(l18.get(), degrees); // 0.7 rows: one row per pole, t = 0
    EXPECT_EQ(at(*l18, 0, 0)[0], 1500);     // halfway to the row mean 2000
    EXPECT_EQ(at(*l18, 35, 17)[0], 2500);
    EXPECT_EQ(at(*l18, 0, 1)[0], 1000);
    EXPECT_NEAR(degrees, 7.0 / 1.5, 1e-12);
    blender.poleAdjust(l36.get(), degrees); // 0.93 rows
    EXPECT_EQ(at(*l36, 0, 0)[0], 1500);
    EXPECT_EQ(at(*l36, 0, 1)[0], 1000);
    blender.poleAdjust(l72.get(), degrees); // 1.24 rows: two per pole
    const double t = std::sqrt(1.0 / 3.5);
    const int second = int(std::trunc(1000 * (1 - 0.5 * (1 - t)) + 2000 * 0.5 * (1 - t) + 0.5));
    EXPECT_EQ(at(*l72, 0, 0)[0], 1500);
    EXPECT_EQ(at(*l72, 0, 1)[0], second);
    EXPECT_EQ(at(*l72, 0, 70)[0], second);
    EXPECT_EQ(at(*l72, 0, 2)[0], 1000);

    // Cylindrical, partial or not reaching the pole: nothing changes.
    struct Case { _tFOVSection s; tTransformType type; };
    const Case untouched[] = {
        {section(0, 360, -90, 90), kTransformCylindrical},
        {section(0, 180, -90, 90), kTransformSpherical},
        {section(0, 360, -80, 80), kTransformSpherical},
    };
    for (const Case& c : untouched) {
        auto img = level(36, 18);
        fill(*img);
        blender.update(c.s, c.type, 36, 18);
        double d = 7.0;
        blender.poleAdjust(img.get(), d);
        EXPECT_EQ(at(*img, 0, 0)[0], 1000);
        EXPECT_EQ(at(*img, 0, 17)[0], 1000);
    }
}

// ---------------------------------------------------------------------------
// Whole blends

// Smooth 16-bit content with some texture.
bool texture(int x, int y, uint16_t c[3])
{
    c[0] = uint16_t(20000 + 8000 * std::sin(x * 0.05) + 3000 * std::cos(y * 0.11));
    c[1] = uint16_t(30000 + 50 * ((x * 7 + y * 13) % 17));
    c[2] = uint16_t(10000 + 40 * x);
    return true;
}

// A blender whose result level 0 is textured inside an ellipse, the rest no
// data: a level with holes around its content. Returns the written rectangle.
_trect ellipseResult(DiskBlending& blender, bool wrap)
{
    blender.update(section(0, wrap ? 360 : 200, -60, 60), kTransformCylindrical, 301, 157);
    blender.memoryNeeded(-1);
    blender.allocPyramid(blender.resultPyramid, 0, false);
    _trect written;
    writeHalfScale(*blender.resultPyramid[0], [](int x, int y, uint16_t c[3]) {
        const double dx = (x - 150) / 140.0, dy = (y - 78) / 70.0;
        return dx * dx + dy * dy < 1.0 && texture(x, y, c);
    }, written);
    return written;
}

TEST_F(DiskBlendingTest, CollapseGivesBackASingleImage)
{
    for (bool wrap : {false, true}) {
        DiskBlending blender(&options);
        const _trect written = ellipseResult(blender, wrap);
        const std::vector<uint16_t> before = readAll(*blender.resultPyramid[0]);
        blender.buildGaussLaplace(blender.resultPyramid, written);
        EXPECT_NE(readAll(*blender.resultPyramid[0]), before); // it became a Laplacian
        blender.sumUpPyramid(blender.resultPyramid, false, inpaintNone, false);
        EXPECT_EQ(readAll(*blender.resultPyramid[0]), before) << wrap;
        EXPECT_FALSE(blender.swapFailed);
    }
}

TEST_F(DiskBlendingTest, LevelFiltersOverAWholeRectangleEqualThemStripeByStripe)
{
    // The filters split a rectangle into bands themselves; every band must
    // give the pixels of a call for that stripe alone, from an odd top row,
    // with and without wrap, and the Laplacian bands of two levels beside
    // other work in one loop the same again.
    for (bool wrap : {false, true}) {
        DiskBlending blender(&options);
        blender.update(section(0, wrap ? 360 : 200, -60, 60), kTransformCylindrical, 301, 157);
        const _trect rect{5, 3, 290, 157};
        auto fine = [&] {
            auto img = level(301, 157);
            _trect written;
            writeHalfScale(*img, [](int x, int y, uint16_t c[3]) {
                const double dx = (x - 150) / 140.0, dy = (y - 78) / 70.0;
                return dx * dx + dy * dy < 1.0 && texture(x, y, c);
            }, written);
            return img;
        };
        auto coarse = [&](StreamImage& from, bool stripes) {
            auto to = level(150, 79);
            if (!stripes) {
                blender.reduceLevel_mp(&from, to.get(), rect, wrap, {}, false);
            } else {
                for (int32_t i = rect.top; i < rect.bottom; i += DiskBlending::kStripeRows)
                    blender.reduceLevel_mp(&from, to.get(),
                                           {rect.left, i, rect.right, std::min(i + DiskBlending::kStripeRows, rect.bottom)},
                                           wrap, {}, false);
            }
            return to;
        };
        auto source = fine();
        auto whole = coarse(*source, false);
        auto striped = coarse(*source, true);
        EXPECT_EQ(readAll(*whole), readAll(*striped)) << wrap;

        auto a = fine(), b = fine(), c = fine(), d = fine();
        blender.buildLaplaceLevel_mp(a.get(), whole.get(), rect, laplaceSubtract, wrap, {}, false, false);
        for (int32_t i = rect.top; i < rect.bottom; i += DiskBlending::kStripeRows)
            blender.buildLaplaceLevel_mp(b.get(), whole.get(),
                                         {rect.left, i, rect.right, std::min(i + DiskBlending::kStripeRows, rect.bottom)},
                                         laplaceSubtract, wrap, {}, false, false);
        std::vector<int> extraDone(20, 0);
        const LaplacePass passes[2] = {{c.get(), whole.get(), rect, laplaceSubtract, wrap},
                                       {d.get(), whole.get(), rect, laplaceSubtract, wrap}};
        blender.runLaplacePasses(passes, 2, 20, [&](int i) { ++extraDone[size_t(i)]; }, {});
        const std::vector<uint16_t> expected = readAll(*a);
        EXPECT_NE(expected, readAll(*source));
        EXPECT_EQ(readAll(*b), expected) << wrap;
        EXPECT_EQ(readAll(*c), expected) << wrap;
        EXPECT_EQ(readAll(*d), expected) << wrap;
        EXPECT_EQ(extraDone, std::vector<int>(20, 1));
    }
}

TEST_F(DiskBlendingTest, OpaqueCollapseEqualsCollapseThenSetAlphaValid)
{
    // The collapse that leaves level 0 opaque itself must give the pixels of
    // a collapse followed by setAlphaValid, holes and stripes included.
    struct Case {
        bool wrap, poleSmoothing;
        tInpaintMethod method;
    };
    const Case cases[] = {
        {false, false, inpaintNone}, {true, false, inpaintNone}, {false, false, inpaintPyramid},
        {true, true, inpaintNone},
    };
    for (const Case& c : cases) {
        auto collapse = [&](bool opaque) {
            DiskBlending blender(&options);
            const _trect written = ellipseResult(blender, c.wrap);
            blender.buildGaussLaplace(blender.resultPyramid, written);
            blender.sumUpPyramid(blender.resultPyramid, c.poleSmoothing, c.method, true, opaque);
            if (!opaque) DiskBlending::setAlphaValid(blender.resultPyramid[0]);
            return readAll(*blender.resultPyramid[0]);
        };
        const std::vector<uint16_t> separate = collapse(false);
        EXPECT_EQ(collapse(true), separate) << c.wrap << c.poleSmoothing << int(c.method);
        size_t opaque = 0;
        for (size_t i = 3; i < separate.size(); i += 4) opaque += separate[i] == 0;
        EXPECT_EQ(opaque, separate.size() / 4);
    }
}

struct BlendRun {
    std::vector<uint16_t> pixels;
    int width = 0, height = 0;
    bool ok = false;
    int64_t swappedOut = 0;
};

// Two images overlapping in columns [overlapLeft, overlapRight), the second
// brighter by `offset`, seam in the middle of the overlap.
BlendRun blendPair(BlenderOptions& options, int w, int h, int offset, int budgetBlocks, int32_t blockLimit,
                   SeamSource* seams = nullptr)
{
    const int overlapLeft = w / 3, overlapRight = 2 * w / 3;
    FunctionSource source;
    source.images.push_back([=](int x, int y, uint16_t c[3]) { return x < overlapRight && texture(x, y, c); });
    source.images.push_back([=](int x, int y, uint16_t c[3]) {
        if (x < overlapLeft || !texture(x, y, c)) return false;
        for (int k = 0; k < 3; ++k) c[k] = uint16_t(c[k] + offset);
        return true;
    });
    DiskBlending blender(&options);
    blender.setLevelBlockLimit(blockLimit);
    blender.update(section(0, 120, -30, 30), kTransformCylindrical, w, h);
    ColumnSeam seam((overlapLeft + overlapRight) / 2, blender.seamScale);
    DiskBlending::limitBudget(budgetBlocks);
    const int64_t outBefore = DiskStreamImgManager::totalSwappedOut;
    StreamImage* out = nullptr;
    BlendRun run;
    run.ok = blender.render(out, source, seams ? *seams : seam, {}, {});
    run.swappedOut = DiskStreamImgManager::totalSwappedOut - outBefore;
    DiskBlending::limitBudget(0);
    if (out) {
        run.pixels = readAll(*out);
        run.width = out->width;
        run.height = out->height;
        delete out;
    }
    return run;
}

// Largest step between neighbouring columns of the overlap beyond the
// content's own slope: what the seam leaves.
double worstStep(const BlendRun& run)
{
    double worst = 0;
    const int w = run.width, h = run.height;
    for (int y = 10; y < h - 10; ++y)
        for (int x = w / 3; x + 1 < 2 * w / 3; ++x) {
            uint16_t a[3], b[3];
            texture(x, y, a);
            texture(x + 1, y, b);
            const size_t i = (size_t(y) * w + x) * 4;
            for (int k = 0; k < 3; ++k) {
                const double step = double(run.pixels[i + 4 + k]) - double(run.pixels[i + k]) - (double(b[k]) - double(a[k]));
                worst = std::max(worst, std::fabs(step));
            }
        }
    return worst;
}

TEST_F(DiskBlendingTest, ConstantOffsetPairBlendsWithoutAStep)
{
    const int w = 600, h = 200, offset = 4000;
    const BlendRun run = blendPair(options, w, h, offset, 0, StreamImage::kBlockLimit);
    ASSERT_TRUE(run.ok);
    EXPECT_LT(worstStep(run), offset / 10.0); // a hard cut would step by the full offset
    // Far from the seam each side keeps its own image (at 16-bit scale).
    const size_t left = (size_t(100) * w + 20) * 4, right = (size_t(100) * w + w - 20) * 4;
    uint16_t a[3], b[3];
    texture(20, 100, a);
    texture(w - 20, 100, b);
    EXPECT_NEAR(run.pixels[left], a[0], 2);
    EXPECT_NEAR(run.pixels[right], b[0] + offset, 2);
    EXPECT_EQ(run.pixels[left + 3], 0); // opaque
}

TEST_F(DiskBlendingTest, NearestFeatureSeamsBlendAPair)
{
    for (bool optimize : {false, true}) {
        options.optimizeSeams = optimize;
        NearestFeatureSeams seams;
        const BlendRun run = blendPair(options, 600, 200, 4000, 0, StreamImage::kBlockLimit, &seams);
        ASSERT_TRUE(run.ok) << optimize;
        EXPECT_LT(worstStep(run), 400.0) << optimize;
    }
}

TEST_F(DiskBlendingTest, DiskForcedAndInMemoryBlendsAreIdentical)
{
    const int w = 700, h = 300;
    const BlendRun memory = blendPair(options, w, h, 3000, 0, StreamImage::kBlockLimit);
    // Blocks of 32 KiB and a budget of 3 blocks: every level pages.
    const BlendRun disk = blendPair(options, w, h, 3000, 3, 32768);
    ASSERT_TRUE(memory.ok);
    ASSERT_TRUE(disk.ok);
    EXPECT_EQ(memory.swappedOut, 0);
    EXPECT_GT(disk.swappedOut, 100);
    EXPECT_EQ(memory.pixels, disk.pixels);
}

TEST_F(DiskBlendingTest, BlendIsReproducibleOnOneThread)
{
    ThreadPool::pool.stop();
    ThreadPool::pool.start(1);
    const BlendRun a = blendPair(options, 300, 120, 2000, 0, StreamImage::kBlockLimit);
    const BlendRun b = blendPair(options, 300, 120, 2000, 3, 16384);
    ThreadPool::pool.stop();
    ThreadPool::pool.start(kWorkers);
    const BlendRun pool = blendPair(options, 300, 120, 2000, 0, StreamImage::kBlockLimit);
    ASSERT_TRUE(a.ok && b.ok && pool.ok);
    EXPECT_EQ(a.pixels, b.pixels);
    // More workers draw other dither values, never other content.
    ASSERT_EQ(a.pixels.size(), pool.pixels.size());
    int maxDiff = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) maxDiff = std::max(maxDiff, std::abs(int(a.pixels[i]) - int(pool.pixels[i])));
    EXPECT_LE(maxDiff, 64);
}

TEST_F(DiskBlendingTest, FailedSwapWriteFailsTheBlend)
{
    // Swap files cannot be created in a folder that does not exist.
    DiskStreamImgManager::initialize(temp.wpath() + L"missing/");
    BlenderOptions opts;
    const BlendRun run = blendPair(opts, 500, 200, 1000, 2, 16384);
    EXPECT_FALSE(run.ok);
    EXPECT_TRUE(run.pixels.empty());
}

TEST_F(DiskBlendingTest, CancelAndEmptyListsFailTheRender)
{
    FunctionSource source;
    source.images.push_back(texture);
    source.images.push_back(texture);
    DiskBlending blender(&options);
    blender.update(section(0, 100, -20, 20), kTransformCylindrical, 200, 100);
    ColumnSeam seam(100, blender.seamScale);
    StreamImage* out = nullptr;
    int progressCalls = 0;
    EXPECT_FALSE(blender.render(out, source, seam, [&](int, int) { ++progressCalls; }, [] { return 1; }));
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(blender.resultPyramid.empty());
    FunctionSource empty;
    EXPECT_FALSE(blender.render(out, empty, seam, {}, {}));
    // A finished render keeps the interface alive on the way.
    EXPECT_TRUE(blender.render(out, source, seam, [&](int, int) { ++progressCalls; }, [] { return 0; }));
    EXPECT_GT(progressCalls, 0);
    delete out;
}

TEST_F(DiskBlendingTest, HolesGetTheFillColourOrSmoothInpainting)
{
    // Two images that leave the top 20 rows uncovered.
    auto blendWithHole = [&](tInpaintMethod method) {
        options.inpaintMethod = method;
        options.fillColor[0] = 1111;
        options.fillColor[1] = 2222;
        options.fillColor[2] = 3333;
        options.fillColor[3] = 0;
        FunctionSource source;
        source.images.push_back([](int x, int y, uint16_t c[3]) { return y >= 20 && x < 200 && texture(x, y, c); });
        source.images.push_back([](int x, int y, uint16_t c[3]) { return y >= 20 && x >= 100 && texture(x, y, c); });
        DiskBlending blender(&options);
        blender.update(section(0, 100, -20, 20), kTransformCylindrical, 300, 120);
        ColumnSeam seam(150, blender.seamScale);
        StreamImage* out = nullptr;
        EXPECT_TRUE(blender.render(out, source, seam, {}, {}));
        std::vector<uint16_t> pixels;
        if (out) pixels = readAll(*out);
        delete out;
        return pixels;
    };
    const std::vector<uint16_t> filled = blendWithHole(inpaintFillColor);
    ASSERT_EQ(filled.size(), size_t(300 * 120 * 4));
    const size_t hole = (size_t(5) * 300 + 150) * 4;
    EXPECT_EQ(filled[hole], 1111);
    EXPECT_EQ(filled[hole + 2], 3333);
    EXPECT_EQ(filled[hole + 3], 0);

    const std::vector<uint16_t> none = blendWithHole(inpaintNone);
    const std::vector<uint16_t> smooth = blendWithHole(inpaintPyramid);
    ASSERT_EQ(smooth.size(), none.size());
    // Inpainting carries the colours next to the hole into it; without it
    // the hole stays black (made opaque).
    const size_t below = (size_t(25) * 300 + 150) * 4;
    EXPECT_EQ(none[hole + 1], 0);
    EXPECT_NEAR(double(smooth[hole + 1]), double(smooth[below + 1]), 2000.0);
    EXPECT_EQ(smooth[hole + 3], 0);
}

} // namespace
