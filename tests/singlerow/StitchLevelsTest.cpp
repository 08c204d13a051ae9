// The stitch's tone steps on histograms: the sensor table, the neighbour
// exposure matching (a right photo darkened by a known factor through the
// camera response is matched back to it; ties go to the smaller factor) and
// the global levels (one-bin histograms at both ends, too few pixels).
#include "singlerow/StitchLevels.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kvl;
using namespace kvl::singlerow;

namespace {

// A histogram whose four channels hold the given counts per bin.
Histogram histogram(const std::vector<std::pair<int, uint32_t>>& counts)
{
    Histogram h;
    for (auto& c : h.channel)
        std::fill(std::begin(c.bins), std::end(c.bins), 0u);
    h.count = 0;
    for (auto [bin, n] : counts) {
        for (auto& c : h.channel)
            c.bins[bin] += n;
        h.count += n;
    }
    h.evaluate();
    return h;
}

ResponseTables tables()
{
    ResponseTables t;
    t.build();
    return t;
}

} // namespace

TEST(StitchLevels, SensorFormats)
{
    struct Case {
        int code;
        double w, h;     // stored
        double ew, eh;   // expected
        bool known;
    };
    const Case cases[] = {
        {0, 1, 1, 36.0, 24.0, true},   {1, 1, 1, 36.0, 24.0, true},     {2, 1, 1, 30.2, 10.0, true},
        {3, 1, 1, 30.2, 16.7, true},   {4, 1, 1, 25.2, 16.7, true},     {5, 1.5, 120, 2.0, 100.0, true},
        {5, 23.5, 15.6, 23.5, 15.6, true}, {7, 23.5, 15.6, 23.5, 15.6, false}, {-1, 3, 4, 3, 4, false},
    };
    for (const Case& c : cases) {
        double w = c.w, h = c.h;
        EXPECT_EQ(applySensorFormat(c.code, w, h), c.known) << c.code;
        EXPECT_DOUBLE_EQ(w, c.ew) << c.code;
        EXPECT_DOUBLE_EQ(h, c.eh) << c.code;
    }
}

TEST(StitchLevels, TrialFactorsRunFromAQuarterUpTwoStepsBelowFour)
{
    EXPECT_DOUBLE_EQ(exposureTrialFactor(0), 0.25);
    EXPECT_DOUBLE_EQ(exposureTrialFactor(40), 1.0);
    EXPECT_DOUBLE_EQ(exposureTrialFactor(kExposureTrials - 1), std::pow(2.0, 1.95));
    EXPECT_NEAR(matchedExposureFactor(1.0), 1.0, 1e-15);
    EXPECT_NEAR(matchedExposureFactor(0.5), 2.0 * 0.92 + 0.08, 1e-15);
}

TEST(StitchLevels, MatchingFindsTheDarkeningOfTheRightPhoto)
{
    const ResponseTables t = tables();
    // A spread left histogram; the right one is the same scene at exposure
    // factors 1/f, so the trial f brings it back.
    std::vector<std::pair<int, uint32_t>> counts;
    for (int v = 20; v < 230; v += 3)
        counts.push_back({v, 100u + uint32_t(v)});
    const Histogram left = histogram(counts);
    for (int k : {20, 40, 55}) {
        const double f = exposureTrialFactor(k);
        uint8_t lut[256];
        exposureLut(f, t, lut); // value through the response divided by f
        Histogram right;
        rebinMean(left, lut, right);
        right.evaluate();
        const double best = bestExposureTrial(left, right, t);
        EXPECT_NEAR(std::log2(best), std::log2(f), 0.051) << k;
    }
}

TEST(StitchLevels, EqualDifferencesGoToTheSmallerFactor)
{
    const ResponseTables t = tables();
    // Black maps to black under every trial: all differences are 0.
    const Histogram black = histogram({{0, 5000}});
    EXPECT_DOUBLE_EQ(bestExposureTrial(black, black, t), exposureTrialFactor(0));
}

TEST(StitchLevels, ExposureTableOfFactorOneIsTheIdentity)
{
    const ResponseTables t = tables();
    uint8_t lut[256];
    exposureLut(1.0, t, lut);
    for (int v = 0; v < 256; ++v)
        EXPECT_NEAR(lut[v], v, 1) << v;
    EXPECT_EQ(lut[0], 0);
    EXPECT_EQ(lut[255], 255);
}

TEST(StitchLevels, GlobalLevels)
{
    const ResponseTables t = tables();
    struct Case {
        int bin;
        uint32_t count;
        int black, white;
    };
    const Case cases[] = {
        {0, 1000, 0, 234},     // all black: black 0, white pulled up to 234
        {255, 1000, 25, 255},  // all white: black pulled down to 25
        {128, 99, 0, 255},     // fewer than 100 pixels: neutral
    };
    for (const Case& c : cases) {
        const GlobalLevels l = globalLevels(histogram({{c.bin, c.count}}), 1.0, t);
        EXPECT_EQ(l.black, c.black) << c.bin;
        EXPECT_EQ(l.white, c.white) << c.bin;
        EXPECT_DOUBLE_EQ(l.gain, 1.0);
    }
    // The gain is the inverse of the mean exposure factor.
    EXPECT_DOUBLE_EQ(globalLevels(histogram({{100, 1000}}), 2.0, t).gain, 0.5);
    // One percent from either end of a spread histogram.
    std::vector<std::pair<int, uint32_t>> flat;
    for (int v = 0; v < 256; ++v)
        flat.push_back({v, 100});
    const GlobalLevels spread = globalLevels(histogram(flat), 1.0, t);
    EXPECT_LE(spread.black, 1);
    EXPECT_GE(spread.white, 254);
}
