// Known results of single kernels on small 8-bit and 16-bit images: spline
// and Keys sums with truncation and clamping, the missing-weight threshold,
// compensation under a negative lobe, the alpha-filtering kernel's own
// threshold and alpha, and the ordering of the three Keys overshoots.
#include "resample/KernelTestSupport.h"

#include <vector>

namespace kvl::test {
namespace {

// An 8-bit image whose every row holds the given column values (all three
// colour channels), opaque unless marked.
std::unique_ptr<tbaseImageData> columns8(const std::vector<int>& values, int h = 9)
{
    return makeImage<pixel8>(int(values.size()), h, [&](int x, int) {
        pixel8 p;
        p.c[0] = p.c[1] = p.c[2] = (unsigned char)values[x];
        p.c[3] = 0;
        return p;
    });
}

struct ColumnCase {
    const char* what;
    int mode;
    std::vector<int> columns;
    double x;
    int expected;
};

TEST(KernelValues, RowSumsAreTruncatedAndClamped)
{
    // Columns padded so that the neighbourhood lies inside; fy = 0.
    const ColumnCase cases[] = {
        {"spline16 127.5", 9, {0, 0, 0, 0, 255, 255, 255, 255}, 3.5, 127},
        {"spline16 overshoot 265.36", 9, {0, 0, 0, 255, 255, 255, 255, 255}, 3.75, 255},
        {"spline16 undershoot -10.36", 9, {255, 255, 255, 0, 0, 0, 0, 0}, 3.75, 0},
        {"keys -0.75 undershoot -3", 1, {0, 0, 32, 0, 0, 0, 0, 0}, 3.5, 0},
        {"keys -0.75 step", 1, {0, 0, 0, 100, 200, 200, 200, 200}, 3.5, 159},      // 159.375
        {"bilinear 254.99", 0, {0, 0, 0, 254, 255, 0, 0, 0}, 3.99, 254},
        {"bilinear quarter", 0, {0, 0, 0, 1, 2, 0, 0, 0}, 3.75, 1},                  // 1.75
        {"spline36 centre", 10, {9, 9, 9, 77, 9, 9, 9, 9}, 3.0, 77},
        {"spline64 centre", 11, {9, 9, 9, 77, 9, 9, 9, 9, 9}, 3.0, 77},
    };
    for (const ColumnCase& c : cases) {
        auto img = columns8(c.columns);
        const pixel8 out = sample<pixel8>(*img, c.mode, false, c.x, 4.0);
        EXPECT_EQ(int(out.c[0]), c.expected) << c.what;
        EXPECT_EQ(int(out.c[3]), 0) << c.what;
    }
}

TEST(KernelValues, MissingWeightThresholdIsSlightlyAboveOneHalf)
{
    // Column 5 has no data; the bilinear kernel between columns 4 and 5 puts
    // exactly the fraction on it.
    auto img = makeImage<pixel8>(9, 5, [](int x, int) {
        pixel8 p;
        p.c[0] = p.c[1] = p.c[2] = 120;
        p.c[3] = x == 5 ? 255 : 10;
        return p;
    });
    struct Case {
        double f;
        bool accepted;
        int alpha;
    };
    const Case cases[] = {
        {0.4999, true, 10}, {0.5, true, 255}, {0.50009, true, 255}, {0.5002, false, 255}, {0.75, false, 255},
    };
    for (const Case& c : cases) {
        const pixel8 out = sample<pixel8>(*img, 0, false, 4.0 + c.f, 2.0);
        if (!c.accepted) {
            EXPECT_TRUE(isInvalidPixel(out)) << c.f;
            continue;
        }
        EXPECT_FALSE(isInvalidPixel(out)) << c.f;
        EXPECT_NEAR(out.c[0], 120, 1) << c.f;
        EXPECT_EQ(int(out.c[3]), c.alpha) << c.f;
    }
}

TEST(KernelValues, NegativeMissingWeightScalesDown)
{
    // Keys -0.75 at x = 0.5: only column -1 is outside, under the negative
    // lobe (-0.09375), so the colour is divided by 1.09375.
    auto img = columns8({100, 100, 0, 0, 0, 0});
    const pixel8 out = sample<pixel8>(*img, 1, false, 0.5, 4.0);
    EXPECT_EQ(int(out.c[0]), 108); // (0.59375 * 200) / 1.09375 = 108.57
    EXPECT_EQ(int(out.c[3]), 0);
}

TEST(KernelValues, LastColumnIsReproducedAndHalfOutsideIsCompensated)
{
    auto img = columns8({10, 20, 30, 40, 50, 60});
    const int w = 6;
    // The outside taps weigh 0 at the last column...
    EXPECT_EQ(int(sample<pixel8>(*img, 1, false, w - 1.0, 4.0).c[0]), 60);
    // ...and exactly half at w - 0.5: 0.59375 * 60 - 0.09375 * 50 = 30.9375,
    // scaled by 2.
    const pixel8 half = sample<pixel8>(*img, 1, false, w - 0.5, 4.0);
    EXPECT_EQ(int(half.c[0]), 61);
    EXPECT_EQ(int(half.c[3]), 0);
}

TEST(KernelValues, AlphaFilteringKernelRejectsAQuarterMissing)
{
    // One central tap without data at (0.5, 0.5) weighs 0.59375^2 = 0.3525.
    auto img = makeImage<pixel8>(8, 8, [](int x, int y) {
        pixel8 p;
        p.c[0] = p.c[1] = p.c[2] = 80;
        p.c[3] = (x == 4 && y == 4) ? 255 : 0;
        return p;
    });
    EXPECT_TRUE(isInvalidPixel(sample<pixel8>(*img, 2, false, 3.5, 3.5)));
    const pixel8 keys = sample<pixel8>(*img, 1, false, 3.5, 3.5);
    EXPECT_FALSE(isInvalidPixel(keys));
    EXPECT_NEAR(keys.c[0], 80, 1);
    EXPECT_EQ(int(keys.c[3]), 0); // nearest central tap (3, 3) is opaque
    // An outer tap alone (weight 0.09375 * 0.59375 = 0.0557) is accepted.
    const pixel8 outer = sample<pixel8>(*img, 2, false, 2.5, 3.5);
    EXPECT_FALSE(isInvalidPixel(outer));
    EXPECT_NEAR(outer.c[0], 80, 1);
    EXPECT_EQ(int(outer.c[3]), 0);
}

TEST(KernelValues, AlphaFilteringKernelBlendsAlpha)
{
    // Opaque on the left (alpha 0), partly transparent on the right (200).
    auto img = makeImage<pixel8>(8, 6, [](int x, int) {
        pixel8 p;
        p.c[0] = p.c[1] = p.c[2] = 50;
        p.c[3] = x < 4 ? 0 : 200;
        return p;
    });
    EXPECT_EQ(int(sample<pixel8>(*img, 2, false, 1.5, 2.0).c[3]), 0);
    // -0.09375 * 0 + 0.59375 * 0 + 0.59375 * 200 - 0.09375 * 200 = 100
    EXPECT_EQ(int(sample<pixel8>(*img, 2, false, 3.5, 2.0).c[3]), 100);
    // The same on 16-bit pixels, and the colour is filtered alongside.
    auto img16 = makeImage<pixel16>(8, 6, [](int x, int) {
        pixel16 p;
        p.c[0] = p.c[1] = p.c[2] = 5000;
        p.c[3] = x < 4 ? 0 : 60000;
        return p;
    });
    const pixel16 out = sample<pixel16>(*img16, 2, false, 3.5, 2.0);
    EXPECT_EQ(int(out.c[3]), 30000);
    EXPECT_EQ(int(out.c[0]), 5000);
}

TEST(KernelValues, KeysOvershootGrowsWithSharpness)
{
    // A step from 50 to 200: the sharper kernel rings most, the softer least.
    auto img = columns8({50, 50, 50, 50, 50, 200, 200, 200, 200, 200});
    auto extremes = [&](int mode) {
        int lo = 255, hi = 0;
        for (double x = 2.0; x <= 7.0; x += 1.0 / 64) {
            const int v = sample<pixel8>(*img, mode, false, x, 4.0).c[0];
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        return std::make_pair(lo, hi);
    };
    const auto normal = extremes(1), sharper = extremes(3), softer = extremes(4);
    EXPECT_GT(sharper.second, normal.second);
    EXPECT_GT(normal.second, softer.second);
    EXPECT_GT(softer.second, 200);
    EXPECT_LT(sharper.first, normal.first);
    EXPECT_LT(normal.first, softer.first);
    EXPECT_LT(softer.first, 50);

    // From 0 to 255 the ringing is clamped, never wrapped around.
    auto hard = columns8({0, 0, 0, 0, 0, 255, 255, 255, 255, 255});
    for (int mode : {1, 3, 4, 5, 6, 7, 9, 10, 11}) {
        for (double x = 3.0; x <= 6.0; x += 1.0 / 16) {
            const int v = sample<pixel8>(*hard, mode, false, x, 4.0).c[0];
            if (x <= 4.0) EXPECT_LT(v, 128) << "mode " << mode << " x " << x;
            if (x >= 5.0) EXPECT_GT(v, 128) << "mode " << mode << " x " << x;
        }
        EXPECT_EQ(int(sample<pixel8>(*hard, mode, false, 5.25, 4.0).c[0]), 255) << "mode " << mode;
        EXPECT_EQ(int(sample<pixel8>(*hard, mode, false, 3.75, 4.0).c[0]), 0) << "mode " << mode;
    }
}

TEST(KernelValues, SixteenBitAlphaBelowTheMaximumIsData)
{
    // 65534 is an almost transparent tap with data, not a missing one.
    auto img = makeImage<pixel16>(24, 24, [](int x, int) {
        pixel16 p;
        p.c[0] = p.c[1] = p.c[2] = (unsigned short)(1000 * x);
        p.c[3] = 65534;
        return p;
    });
    for (int mode = 0; mode < kKernelCount; ++mode) {
        const pixel16 out = sample<pixel16>(*img, mode, false, 11.5, 11.25);
        EXPECT_FALSE(isInvalidPixel(out)) << "mode " << mode;
        EXPECT_NEAR(out.c[0], 11500, 2) << "mode " << mode;
        if (mode != 2) EXPECT_EQ(int(out.c[3]), 65534) << "mode " << mode;
    }
}

TEST(KernelValues, SplineBorderWeightsAtSixTenthsOutside)
{
    // 0.616, 0.617455, 0.617561 of the weight outside: every spline rejects
    // at x = -0.6 and x = w - 0.4, and keeps x = -0.5 with the outside alpha.
    auto img = columns8({40, 40, 40, 40, 40, 40, 40, 40, 40, 40});
    for (int mode : {9, 10, 11}) {
        EXPECT_TRUE(isInvalidPixel(sample<pixel8>(*img, mode, false, -0.6, 4.0))) << mode;
        EXPECT_TRUE(isInvalidPixel(sample<pixel8>(*img, mode, false, 9.6, 4.0))) << mode;
        const pixel8 left = sample<pixel8>(*img, mode, false, -0.5, 4.0);
        EXPECT_NEAR(left.c[0], 40, 1) << mode;
        EXPECT_EQ(int(left.c[3]), 255) << mode;
        // With wrap the left taps come from the last columns: valid.
        const pixel8 wrapped = sample<pixel8>(*img, mode, true, -0.5, 4.0);
        EXPECT_NEAR(wrapped.c[0], 40, 1) << mode;
        EXPECT_EQ(int(wrapped.c[3]), 0) << mode;
    }
}

} // namespace
} // namespace kvl::test
