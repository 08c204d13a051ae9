// The stitch's tone steps on histograms: the sensor table, the neighbour
// exposure matching (a strip brightened or darkened by a known factor
// through the camera response is measured back, clipped tones left out; the
// factors solved from all pairs meet every pair and spread what a ring of
// pairs does not close) and the global levels (one-bin histograms at both
// ends, too few pixels).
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

// The same scene through a photo whose irradiance is f times the left
// one's: every channel of left moved through the response scaled by f.
static Histogram brighterBy(const Histogram& left, double f, const ResponseTables& t)
{
    uint8_t lut[256];
    exposureLut(1.0 / f, t, lut);
    Histogram right = left;
    for (int c = 0; c < 4; ++c) {
        std::fill(std::begin(right.channel[c].bins), std::end(right.channel[c].bins), 0u);
        for (int v = 0; v < 256; ++v)
            right.channel[c].bins[lut[v]] += left.channel[c].bins[v];
    }
    right.evaluate();
    return right;
}

TEST(StitchLevels, StripRatioIsTheIrradianceRatioOfTheRightPhoto)
{
    const ResponseTables t = tables();
    struct Case {
        const char* name;
        int low, high; // the left strip's tones
        double f;      // right over left
    };
    const Case cases[] = {
        {"same exposure", 20, 230, 1.0},   {"right darker", 20, 230, 0.6},
        {"right brighter", 20, 230, 1.45}, {"right a third of a stop up", 60, 200, std::pow(2.0, 1.0 / 3)},
        // Half the right strip clips at white: the clipped tones are left out.
        {"right clips", 40, 250, 2.5},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<int, uint32_t>> counts;
        for (int v = c.low; v <= c.high; ++v)
            counts.push_back({v, 200u + uint32_t(v % 7) * 30u});
        const Histogram left = histogram(counts);
        const StripRatio r = stripBrightnessRatio(left, brighterBy(left, c.f, t), t);
        EXPECT_NEAR(r.logRatio, std::log(c.f), 0.01) << c.name;
        EXPECT_GT(r.weight, 0.1) << c.name;
        EXPECT_LE(r.weight, 1.0) << c.name;
        // Seen the other way round the ratio turns over.
        const StripRatio back = stripBrightnessRatio(brighterBy(left, c.f, t), left, t);
        EXPECT_NEAR(back.logRatio, -r.logRatio, 0.01) << c.name;
    }
}

TEST(StitchLevels, StripsOfClippedOrNoTonesSayNothing)
{
    const ResponseTables t = tables();
    const Histogram black = histogram({{0, 5000}}), white = histogram({{255, 5000}}), empty = histogram({});
    const Histogram mid = histogram({{100, 2000}, {140, 2000}});
    const std::pair<const Histogram*, const Histogram*> cases[] = {
        {&black, &black}, {&white, &white}, {&mid, &white}, {&black, &mid}, {&empty, &mid}, {&mid, &empty},
    };
    for (auto [l, r] : cases) {
        const StripRatio ratio = stripBrightnessRatio(*l, *r, t);
        EXPECT_EQ(ratio.weight, 0.0);
        EXPECT_EQ(ratio.logRatio, 0.0);
    }
}

// The log factors fitted to all pairs at once.
TEST(StitchLevels, SolvedFactorsMeetEveryPairAndSpreadWhatDoesNotClose)
{
    auto sum = [](const std::vector<double>& x, int from, int to) {
        double s = 0;
        for (int i = from; i < to; ++i)
            s += x[size_t(i)];
        return s;
    };
    // An open chain whose steps agree: met exactly, geometric mean 1.
    {
        const std::vector<double> x = solveLogExposures(4, {{0, 1, 0.3, 1}, {1, 2, -0.5, 1}, {2, 3, 0.1, 1}});
        ASSERT_EQ(x.size(), 4u);
        EXPECT_NEAR(x[1] - x[0], 0.3, 1e-4);
        EXPECT_NEAR(x[2] - x[1], -0.5, 1e-4);
        EXPECT_NEAR(x[3] - x[2], 0.1, 1e-4);
        EXPECT_NEAR(sum(x, 0, 4), 0.0, 1e-9);
    }
    // A ring of five whose measured steps add up to 0.2 instead of 0: every
    // step, the closing one too, carries a fifth of it.
    {
        const double steps[5] = {0.3, -0.1, 0.25, -0.4, 0.15};
        std::vector<PairBrightness> ring;
        for (int i = 0; i < 5; ++i)
            ring.push_back({i, (i + 1) % 5, steps[i], 1.0});
        const std::vector<double> x = solveLogExposures(5, ring);
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(x[size_t((i + 1) % 5)] - x[size_t(i)], steps[i] - 0.04, 1e-4) << i;
        EXPECT_NEAR(sum(x, 0, 5), 0.0, 1e-9);
    }
    // A pair of more weight keeps more of its own step.
    {
        const std::vector<double> x = solveLogExposures(3, {{0, 1, 0.2, 4}, {1, 2, 0.2, 1}, {2, 0, 0.2, 1}});
        EXPECT_LT(std::fabs(x[1] - x[0] - 0.2), std::fabs(x[2] - x[1] - 0.2));
    }
    // Two groups with no pair between them each keep a geometric mean of 1;
    // a photo of no usable pair, and pairs that name no photo or carry no
    // weight, change nothing.
    {
        const double nan = std::nan("");
        const std::vector<double> x = solveLogExposures(
            6, {{0, 1, 0.4, 1}, {2, 3, -0.2, 1}, {3, 4, 0.6, 0.5}, {4, 5, 9, 0}, {1, 7, 9, 1}, {-1, 0, 9, 1},
                {2, 2, 9, 1}, {0, 5, nan, 1}, {0, 5, 9, nan}});
        EXPECT_NEAR(x[1] - x[0], 0.4, 1e-4);
        EXPECT_NEAR(sum(x, 0, 2), 0.0, 1e-9);
        EXPECT_NEAR(x[3] - x[2], -0.2, 1e-4);
        EXPECT_NEAR(x[4] - x[3], 0.6, 1e-4);
        EXPECT_NEAR(sum(x, 2, 5), 0.0, 1e-9);
        EXPECT_EQ(x[5], 0.0);
    }
    EXPECT_TRUE(solveLogExposures(0, {{0, 1, 1, 1}}).empty());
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
