// The area-averaging reduction fed line by line: for every size and ratio
// (odd sizes, ratios just below and above whole steps, a single result row,
// barely shrinking sides) the copy a RowReducer writes from lines pushed in
// order is the one PanoImage::scale makes of the whole image, to the byte,
// pixels without data included, on one worker and on several.
#include "core/AreaReduction.h"
#include "core/PanoImage.h"
#include "core/ThreadPool.h"

#include "support/PhotoCompare.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

using namespace kvl;

namespace {

using testsupport::samePixels;

struct Sizes {
    int width, height, newWidth, newHeight;
};

const Sizes kSizes[] = {
    {7, 5, 3, 2},         {101, 67, 50, 33},   {1001, 751, 334, 250}, {299, 199, 150, 100}, // just below 2
    {301, 201, 150, 100}, // just above 2
    {599, 401, 200, 200}, // just below and above 3
    {50, 7, 20, 1},       // one result row
    {9, 2, 4, 1},         {101, 100, 100, 99},  // barely shrinking
    {3, 1000, 2, 10},     {1000, 3, 10, 2},     {4000, 33, 1333, 11}, {17, 4001, 5, 1333},
};

// Random colours, with some pixels without data (alpha 255) in runs and alone.
void fillNoisy(PanoImage& img, unsigned seed)
{
    std::mt19937 random(seed);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            uint8_t* p = img.line(y) + 4 * x;
            p[0] = uint8_t(random()), p[1] = uint8_t(random()), p[2] = uint8_t(random());
            const bool gap = (random() % 17 == 0) || (x % 23 < 3 && y % 19 < 2);
            p[3] = gap ? 255 : 0;
        }
}

class AreaReductionSizes : public ::testing::TestWithParam<Sizes> {
protected:
    static void TearDownTestSuite() { ThreadPool::pool.stop(); }
};

TEST_P(AreaReductionSizes, LinesPushedInOrderGiveTheWholeImageReduction)
{
    const Sizes s = GetParam();
    PanoImage source(s.width, s.height, pxBGRA8);
    fillNoisy(source, unsigned(s.width * 31 + s.height));

    for (const int workers : {1, 4}) {
        SCOPED_TRACE(workers);
        ThreadPool::pool.stop();
        ThreadPool::pool.start(workers);
        std::unique_ptr<PanoImage> whole(source.scale(s.newWidth, s.newHeight, tPixelType(0)));
        ASSERT_TRUE(whole);

        PanoImage streamed(s.newWidth, s.newHeight, pxBGRA8);
        std::memset(streamed.line(0), 0x5a, 4); // a row left unwritten would show
        RowReducer reducer(s.width, s.height, &streamed);
        for (int y = 0; y < s.height; ++y) {
            EXPECT_FALSE(reducer.complete()) << "complete before line " << y;
            // The reducer keeps copies: the line's storage is gone afterwards.
            std::vector<uint8_t> line(source.line(y), source.line(y) + size_t(s.width) * 4);
            reducer.push(line.data());
            std::fill(line.begin(), line.end(), uint8_t(0xee));
        }
        EXPECT_TRUE(reducer.complete());
        EXPECT_TRUE(samePixels(*whole, streamed)) << s.width << "x" << s.height << " to " << s.newWidth << "x"
                                                  << s.newHeight;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, AreaReductionSizes, ::testing::ValuesIn(kSizes));

TEST(AreaReduction, EachResultRowReadsOnlyTheLinesItCovers)
{
    for (const Sizes& s : kSizes) {
        const AreaReduction r(s.width, s.height, s.newWidth, s.newHeight);
        EXPECT_EQ(r.firstRow(0), 0);
        EXPECT_EQ(r.endRow(s.newHeight - 1), s.height);
        for (int Y = 0; Y < s.newHeight; ++Y) {
            EXPECT_LT(r.firstRow(Y), r.endRow(Y));
            if (Y > 0) {
                // Lines are read in order and let go of for good.
                EXPECT_LE(r.firstRow(Y - 1), r.firstRow(Y));
                EXPECT_LE(r.endRow(Y - 1), r.endRow(Y));
            }
        }
    }
}

} // namespace
