// The rules of the focal length and lens estimate: the window in the middle
// of the row, the focal ranges of the three modes, the pair and acceptance
// thresholds at their edges, and the growing batches.
#include "singlerow/FocalRefinementRules.h"

#include <gtest/gtest.h>

using namespace kvl::singlerow;

TEST(FocalRefinementRules, WindowOfAtMostFivePhotosInTheMiddle)
{
    struct Case {
        int first, last, wantFirst, wantLast;
    };
    // Above five photos the surplus is cut from both ends, the odd one at the far end: 3..20 holds
    // 18, so 6 go in front and 7 behind, leaving 9..13.
    const Case cases[] = {{0, 6, 1, 5}, {0, 5, 0, 4}, {0, 4, 0, 4}, {0, 2, 0, 2},
                          {0, 0, 0, 0}, {3, 20, 9, 13}, {0, 9, 2, 6}};
    for (const Case& c : cases) {
        int f = c.first, l = c.last;
        focalWindow(f, l);
        EXPECT_EQ(f, c.wantFirst) << c.first << ".." << c.last;
        EXPECT_EQ(l, c.wantLast) << c.first << ".." << c.last;
    }
}

TEST(FocalRefinementRules, FocalRangesOfTheModes)
{
    struct Case {
        int mode;
        double preset;
        int tolerance;
        double start, min, max;
    };
    // Mode 1 spans the preset plus or minus the tolerance in percent, clamped to 10..1000: 12
    // gives 8.4, raised to 10, and 15.6. Mode 2 pins all three values to the clamped preset. Modes
    // 0 and 7 ignore the preset and start from the 40 passed last.
    const Case cases[] = {
        {1, 50, 30, 50, 35, 65},      {1, 12, 30, 12, 10, 15.6},   {1, 900, 30, 900, 630, 1000},
        {2, 5, 0, 10, 10, 10},        {2, 2000, 0, 1000, 1000, 1000}, {0, 50, 30, 40, 8, -1},
        {7, 50, 30, 40, 8, -1},
    };
    for (const Case& c : cases) {
        const FocalRange r = focalRangeMm(c.mode, c.preset, c.tolerance, 40.0);
        EXPECT_NEAR(r.start, c.start, 1e-9) << c.mode << " " << c.preset;
        EXPECT_NEAR(r.min, c.min, 1e-9) << c.mode << " " << c.preset;
        EXPECT_NEAR(r.max, c.max, 1e-9) << c.mode << " " << c.preset;
    }
}

TEST(FocalRefinementRules, PairThresholds)
{
    // 0.22 * 100 + 5 = 27
    EXPECT_TRUE(pairInliersEnough(27, 100));
    EXPECT_FALSE(pairInliersEnough(26, 100));
    EXPECT_TRUE(pairInliersEnough(5, 0));
    EXPECT_FALSE(pairInliersEnough(4, 0));
    // More than a tenth of either side.
    EXPECT_TRUE(pairPointsSpread(0, 81, 0, 0, 800, 600));
    // Both spans equal a tenth exactly, 80 of 800 and 60 of 600, so the comparison has to be
    // strict.
    EXPECT_FALSE(pairPointsSpread(0, 80, 0, 60, 800, 600));
    EXPECT_TRUE(pairPointsSpread(0, 0, 10, 71, 800, 600));
}

TEST(FocalRefinementRules, BatchesGrowWithTheAlignedPhotos)
{
    // The inputs sit on both sides of the steps: 7 and 8, then 14 and 15, where the batch jumps
    // from 2 to 5.
    const int n[] = {2, 7, 8, 14, 15, 20, 39};
    const int want[] = {1, 1, 2, 2, 5, 6, 7};
    for (size_t i = 0; i < std::size(n); ++i)
        EXPECT_EQ(focalBatchSize(n[i]), want[i]) << n[i];
}

TEST(FocalRefinementRules, AcceptedOnlyWhenAllConnectedAndErrorBelowTheBound)
{
    EXPECT_TRUE(focalEstimateAccepted(5, 5, 0.79));
    // The bound itself is refused, and a small error does not make up for a missing photo.
    EXPECT_FALSE(focalEstimateAccepted(5, 5, 0.8));
    EXPECT_FALSE(focalEstimateAccepted(4, 5, 0.1));
    EXPECT_FALSE(focalEstimateAccepted(1, 5, 10000.0));
}
