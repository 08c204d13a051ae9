// Nearest-feature seams on small synthetic scenes: the overlap rectangle,
// where the seam lies (middle of the overlap, ties to the result, across the
// wrap of a closed panorama), the grown keep area, scenes without overlap on
// tiny levels, and identical masks from one worker and from the pool.
#include "blend/NearestFeatureTransform.h"
#include "tests/blend/StreamFixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace kvl;
using namespace kvl::ZTRenderer;
using blendtest::StreamTest;

namespace {

const auto* const poolEnvironment = ::testing::AddGlobalTestEnvironment(new blendtest::PoolEnvironment);

struct Span {
    int x0, x1; // covered columns [x0, x1)
    int y0 = 0, y1 = 1 << 30;
    bool covers(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

class SeamTest : public StreamTest {
protected:
    StreamImage* coverage(int w, int h, const std::function<bool(int, int)>& covered)
    {
        return build<pixel16>(w, h, pxBGRA16, [&](int x, int y) {
            pixel16 p{{1000, 2000, 3000, 0}};
            if (!covered(x, y))
                p.c[3] = 0xFFFF;
            return p;
        });
    }

    // Flags, rectangle and the seam mask of one scene.
    struct Seam {
        _trect rect;
        std::vector<uint8_t> flags;
        std::vector<uint8_t> compared; // after the distance transforms, before growing
        std::vector<uint8_t> mask;     // finished seam mask
    };

    Seam run(int w, int h, const std::function<bool(int, int)>& result,
             const std::function<bool(int, int)>& image, bool wrap, bool optimise = false)
    {
        StreamImage* a = coverage(w, h, result);
        StreamImage* b = coverage(w, h, image);
        StreamImage* m = make(w, h, pxGrey8);
        NFT nft;
        nft.width = w;
        nft.height = h;
        nft.optimizeSeams = optimise;
        Seam s;
        nft.createImageMasks(a, b, m, s.rect);
        s.flags = read<uint8_t>(m);

        // The comparison alone, on a copy of the flags.
        if (s.rect.right > s.rect.left && s.rect.bottom > s.rect.top) {
            StreamImage* copy = build<uint8_t>(w, h, pxGrey8, [&](int x, int y) { return s.flags[size_t(y * w + x)]; });
            std::unique_ptr<StreamImage> da(StreamImage::create(w, h, pxBGRA8));
            std::unique_ptr<StreamImage> db(StreamImage::create(w, h, pxBGRA8));
            nft.wrap360 = wrap && s.rect.right - s.rect.left == w;
            nft.applyDistanceTransforms(copy, s.rect, da.get(), db.get());
            s.compared = read<uint8_t>(copy);
        }
        nft.nearestFeatureTransform(m, &s.rect, wrap, nullptr, nullptr, nullptr, nullptr, 1);
        s.mask = read<uint8_t>(m);
        return s;
    }
};

// Columns of one row as characters: '#' keep the result, '.' take the new
// image, other flag values as hex digits of their top nibble.
std::string rowString(const std::vector<uint8_t>& v, int w, int y)
{
    std::string s;
    for (int x = 0; x < w; ++x) {
        const uint8_t b = v[size_t(y * w + x)];
        s += b == 255 ? '#' : b == 0 ? '.' : "0123456789ABCDEF"[b >> 4];
    }
    return s;
}

} // namespace

TEST_F(SeamTest, RectangleIsTheOverlapGrownByOnePixel)
{
    struct Case {
        const char* name;
        int w, h;
        Span result, image;
        _trect expected;
    } cases[] = {
        {"inner", 30, 20, {0, 18, 0, 15}, {10, 30, 4, 20}, {9, 3, 19, 16}},
        {"touches left and top", 30, 20, {0, 12}, {0, 30, 0, 9}, {0, 0, 13, 10}},
        {"touches right border", 30, 20, {20, 30}, {0, 30}, {19, 0, 30, 20}},
        {"ends one column short of the border", 30, 20, {20, 29}, {0, 30}, {19, 0, 29, 20}},
        {"no overlap", 30, 20, {0, 10}, {20, 30}, {29, 19, 2, 2}},
        {"no overlap, 2 x 2", 2, 2, {0, 1}, {1, 2}, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        const Seam s = run(c.w, c.h, [&](int x, int y) { return c.result.covers(x, y); },
                           [&](int x, int y) { return c.image.covers(x, y); }, false);
        EXPECT_EQ(s.rect.left, c.expected.left) << c.name;
        EXPECT_EQ(s.rect.top, c.expected.top) << c.name;
        EXPECT_EQ(s.rect.right, c.expected.right) << c.name;
        EXPECT_EQ(s.rect.bottom, c.expected.bottom) << c.name;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const uint8_t want = (c.result.covers(x, y) ? kFlagResult : 0) | (c.image.covers(x, y) ? kFlagNew : 0);
                ASSERT_EQ(s.flags[size_t(y * c.w + x)], want) << c.name << " at " << x << "," << y;
            }
    }
}

TEST_F(SeamTest, SeamRunsAlongTheMiddleOfTheOverlap)
{
    // Rows of the comparison (before growing) across the overlap rectangle.
    struct Case {
        const char* name;
        int w, h;
        Span result, image;
        bool wrap;
        int row;
        const char* compared;
    } cases[] = {
        // Result left, new image right, overlap columns 40..59: the seam
        // splits it in the middle; the rectangle's first column (result
        // only) and last (new image only) go to their image.
        {"left over right", 100, 20, {0, 60}, {40, 100}, false, 10,
         "444444444444444444444444444444444444444###########...........888888888888888888888888888888888888888"},
        // Odd overlap width: the middle column is a tie and stays with the result.
        {"tie keeps the result", 100, 20, {0, 60}, {41, 100}, false, 10,
         "4444444444444444444444444444444444444444###########..........888888888888888888888888888888888888888"},
        {"right over left", 100, 20, {40, 100}, {0, 60}, false, 10,
         "888888888888888888888888888888888888888...........###########444444444444444444444444444444444444444"},
        // Result above, new image below, overlap rows 15..24.
        {"horizontal seam, last kept row", 12, 40, {0, 12, 0, 25}, {0, 12, 15, 40}, false, 19, "############"},
        {"horizontal seam, first taken row", 12, 40, {0, 12, 0, 25}, {0, 12, 15, 40}, false, 20, "............"},
    };
    for (const Case& c : cases) {
        const Seam s = run(c.w, c.h, [&](int x, int y) { return c.result.covers(x, y); },
                           [&](int x, int y) { return c.image.covers(x, y); }, c.wrap);
        EXPECT_EQ(rowString(s.compared, c.w, c.row), c.compared) << c.name;
    }
}

TEST_F(SeamTest, PixelsOfNeitherImageInsideTheOverlapKeepTheResult)
{
    const auto hole = [](int x, int y) { return x >= 49 && x <= 51 && y >= 9 && y <= 11; };
    const Seam s = run(100, 20, [&](int x, int y) { return x < 60 && !hole(x, y); },
                       [&](int x, int y) { return x >= 40 && !hole(x, y); }, false);
    for (int y = 9; y <= 11; ++y)
        for (int x = 49; x <= 51; ++x)
            EXPECT_EQ(s.compared[size_t(y * 100 + x)], 255) << x << "," << y;
}

TEST_F(SeamTest, FinishedMaskGrowsTheKeptAreaAndLeavesFlagsOutside)
{
    const Seam s = run(100, 20, [](int x, int) { return x < 60; }, [](int x, int) { return x >= 40; }, false);
    for (int y = 0; y < 20; ++y)
        EXPECT_EQ(rowString(s.mask, 100, y),
                  "44444444444444444444444444444444444444##############.........888888888888888888888888888888888888888")
            << "row " << y;
}

TEST_F(SeamTest, ClosedPanoramaMeasuresAcrossTheWrap)
{
    // Each image misses four columns; the overlap spans the whole width.
    const auto result = [](int x, int) { return x < 10 || x >= 14; };
    const auto image = [](int x, int) { return x < 30 || x >= 34; };
    const Seam open = run(40, 10, result, image, false);
    const Seam closed = run(40, 10, result, image, true);
    EXPECT_EQ(rowString(open.compared, 40, 5), "......................##################");
    EXPECT_EQ(rowString(closed.compared, 40, 5), "##....................##################");
    // Narrower than the image: wrapping is switched off.
    const Seam narrow = run(40, 10, [](int x, int) { return x >= 2 && (x < 10 || x >= 14); }, image, true);
    const Seam narrowOpen = run(40, 10, [](int x, int) { return x >= 2 && (x < 10 || x >= 14); }, image, false);
    EXPECT_EQ(narrow.mask, narrowOpen.mask);
}

TEST_F(SeamTest, ScenesWithoutOverlapClearTheMask)
{
    struct Case {
        const char* name;
        int w, h;
        Span result, image;
    } cases[] = {
        {"apart", 30, 20, {0, 10}, {20, 30}},
        {"1 x 1, result only", 1, 1, {0, 1}, {0, 0}},
        {"2 x 2, side by side", 2, 2, {0, 1}, {1, 2}},
        {"3 x 3, side by side", 3, 3, {0, 1}, {2, 3}},
        {"3 x 1, result only", 3, 1, {0, 3}, {0, 0}},
        {"1 x 5, new image only", 1, 5, {0, 0}, {0, 1}},
    };
    for (const Case& c : cases) {
        const Seam s = run(c.w, c.h, [&](int x, int y) { return c.result.covers(x, y); },
                           [&](int x, int y) { return c.image.covers(x, y); }, false);
        EXPECT_EQ(s.mask, std::vector<uint8_t>(size_t(c.w * c.h), 0)) << c.name;
    }
}

TEST_F(SeamTest, OneWorkerAndThePoolGiveTheSameMask)
{
    // Two blobs with ragged borders.
    const auto result = [](int x, int y) { return (x - 40) * (x - 40) + (y - 50) * (y - 50) < 1600 + (x * 7 + y * 13) % 90; };
    const auto image = [](int x, int y) { return (x - 80) * (x - 80) + (y - 45) * (y - 45) < 1500 + (x * 11 + y * 5) % 70; };
    std::vector<uint8_t> masks[2];
    for (int parallel = 0; parallel < 2; ++parallel)
        blendtest::withWorkers(parallel, [&] {
            for (bool wrap : {false, true})
                masks[parallel] = run(120, 100, result, image, wrap).mask;
        });
    EXPECT_EQ(masks[0], masks[1]);
    EXPECT_NE(std::count(masks[0].begin(), masks[0].end(), 0), 0);
    EXPECT_NE(std::count(masks[0].begin(), masks[0].end(), 255), 0);
}

TEST_F(SeamTest, OptimisationWithoutLevelImagesKeepsThePlainSeam)
{
    const auto result = [](int x, int) { return x < 60; };
    const auto image = [](int x, int) { return x >= 40; };
    EXPECT_EQ(run(100, 20, result, image, false, true).mask, run(100, 20, result, image, false).mask);
}

namespace {

// The keep area grown one pass after the other, pixel by pixel, as the
// bands on the workers must reproduce it.
void growInOnePass(std::vector<uint8_t>& m, int w, int h, const _trect& r)
{
    auto at = [&](int x, int y) -> uint8_t& { return m[size_t(y) * size_t(w) + size_t(x)]; };
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            if (at(x, y) < 192)
                continue;
            if (x > 0)
                at(x - 1, y) = 255;
            at(x, y) = 255;
            if (y > 0) {
                if (x > 0)
                    at(x - 1, y - 1) = 255;
                at(x, y - 1) = 255;
                if (x < w - 1)
                    at(x + 1, y - 1) = 255;
            }
        }
    for (int y = r.bottom - 1; y >= 0; --y)
        for (int x = r.right - 1; x >= r.left; --x) {
            if (at(x, y) < 192)
                continue;
            const bool down = y + 1 < h;
            if (x + 1 < w) {
                at(x + 1, y) = 255;
                if (down)
                    at(x + 1, y + 1) = 255;
            }
            at(x, y) = 255;
            if (down) {
                at(x, y + 1) = 255;
                if (x > 0)
                    at(x - 1, y + 1) = 255;
            }
        }
}

} // namespace

// Bands of rows against the two passes over the whole mask: sparse and
// dense kept pixels among coverage flags, rectangles at every border and
// inside, one column, one row, many bands, and a mask tall enough for
// taller bands.
TEST_F(SeamTest, GrownKeepAreaInBandsEqualsTheTwoPasses)
{
    struct Case {
        const char* name;
        int w, h;
        _trect rect;
        int keptPercent;
    } cases[] = {
        {"whole mask, sparse", 50, 40, {0, 0, 50, 40}, 5},
        {"whole mask, dense", 50, 40, {0, 0, 50, 40}, 60},
        {"inside, rows above and below", 60, 300, {7, 70, 41, 200}, 10},
        {"reaches the last row", 30, 150, {3, 64, 30, 150}, 20},
        {"ends one row short", 30, 150, {0, 10, 29, 149}, 20},
        {"starts on a band edge", 30, 200, {0, 64, 30, 129}, 15},
        {"one column", 20, 100, {19, 5, 20, 90}, 50},
        {"one row", 40, 100, {0, 63, 40, 64}, 50},
        {"many bands", 17, 700, {1, 0, 16, 700}, 12},
        {"taller bands on a tall mask", 6, 4500, {0, 3, 5, 4490}, 12},
    };
    const uint8_t flags[] = {0, kFlagResult, kFlagNew, kFlagOverlap, 255, kSeamTakeNew};
    for (const Case& c : cases) {
        std::vector<uint8_t> original(size_t(c.w) * size_t(c.h));
        for (size_t i = 0; i < original.size(); ++i) {
            const unsigned hash = (unsigned(i) * 2654435761u) >> 16;
            original[i] = int(hash % 100) < c.keptPercent ? ((hash >> 8) % 2 ? 255 : kFlagOverlap)
                                                          : flags[(hash >> 9) % 6 % 3];
        }
        std::vector<uint8_t> expected = original;
        growInOnePass(expected, c.w, c.h, c.rect);
        for (bool parallel : {true, false})
            blendtest::withWorkers(parallel, [&] {
                StreamImage* m = build<uint8_t>(c.w, c.h, pxGrey8,
                                                [&](int x, int y) { return original[size_t(y * c.w + x)]; });
                NFT nft;
                nft.width = c.w;
                nft.height = c.h;
                nft.growKeepArea(m, c.rect);
                const std::vector<uint8_t> got = read<uint8_t>(m);
                for (int y = 0; y < c.h; ++y)
                    ASSERT_EQ(rowString(got, c.w, y), rowString(expected, c.w, y))
                        << c.name << ", row " << y << (parallel ? ", pool" : ", one worker");
            });
    }
}
