// The mode dispatcher of the sampling base: every mode reaches its kernel
// without wrap, nearest neighbour selects by truncation of x + 0.5, and a
// mode outside 0..12 leaves the output alone.
#include "resample/KernelTestSupport.h"

#include <cmath>
#include <limits>

namespace kvl::test {
namespace {

// Checks single-point and run sampling of in-memory images, for 8-bit and mostly also 16-bit
// pixels. The templated helpers build a randomly coloured image from a fixed seed and compare each
// sample exactly with a second source: the kernel called directly, the point-by-point call, or the
// stored pixel itself. remapPixel takes no mode argument, so interpolationMode must be set on the
// image before the call, while the run form is handed its mode.
template <class PX>
std::unique_ptr<tbaseImageData> randomImage(int w, int h, uint32_t seed)
{
    Lcg rng(seed);
    return makeImage<PX>(w, h, [&](int, int) {
        return makePixel<PX>(rng.unit(), rng.unit(), rng.unit(), 0.2 + 0.8 * rng.unit());
    });
}

template <class PX>
void expectDispatchMatchesKernels()
{
    // Large enough for the widest kernel: at (11, 9) its 16 taps cover columns 4 to 19 and rows 2
    // to 17, all inside 23 x 19. The other positions exercise the borders and the outside.
    auto img = randomImage<PX>(23, 19, 7);
    const double positions[][2] = {{5.25, 7.75}, {0.5, 0.5}, {-0.4, 3.0}, {21.6, 17.5},
                                   {-1.0, -1.0}, {22.9, 3.3}, {11.0, 9.0}, {30.0, 2.0}};
    // Covers modes 0 to 11 only; nearest neighbour is no entry of the kernel table and has its own
    // cases below.
    for (int mode = 0; mode < kKernelCount; ++mode) {
        img->interpolationMode = mode;
        for (const auto& p : positions) {
            PX viaDispatch;
            img->remapPixel(p[0], p[1], viaDispatch);
            const PX direct = sample<PX>(*img, mode, false, p[0], p[1]);
            EXPECT_TRUE(samePixel(viaDispatch, direct))
                << "mode " << mode << " at " << p[0] << ", " << p[1] << ": " << describe(viaDispatch)
                << " vs " << describe(direct);
        }
    }
}

TEST(RemapPixel, EveryModeReachesItsKernelWithoutWrap)
{
    expectDispatchMatchesKernels<pixel8>();
    expectDispatchMatchesKernels<pixel16>();
}

// A run of points gives, point for point, the pixels remapPixelWith gives,
// bit for bit, in every mode; the points not taken keep what out held.
template <class PX>
void expectRunMatchesPointByPoint()
{
    auto img = randomImage<PX>(23, 19, 13);
    Lcg rng(5);
    constexpr int n = 150;
    double x[n], y[n];
    bool take[n];
    for (int i = 0; i < n; ++i) {
        // Inside, across the edges and well outside.
        x[i] = -3.0 + 29.0 * rng.unit();
        y[i] = -3.0 + 25.0 * rng.unit();
        // Leaves out points 3, 10, 17 and so on, so gaps fall between sampled points.
        take[i] = i % 7 != 3;
    }
    PX marker = makePixel<PX>(0.25, 0.5, 0.75, 1.0);
    // Mode 13 lies past the last valid mode, so there even the taken points must keep the marker.
    for (int mode : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, int(ipNearest), 13}) {
        PX run[n];
        for (PX& p : run) p = marker;
        img->remapPointsWith(mode, x, y, take, n, run);
        for (int i = 0; i < n; ++i) {
            // Starting from the marker lets one comparison cover both rules: a taken point must
            // equal its single sample, a skipped one must be unchanged.
            PX one = marker;
            if (take[i]) img->remapPixelWith(mode, x[i], y[i], one);
            EXPECT_TRUE(samePixel(run[i], one)) << "mode " << mode << " point " << i << " at " << x[i] << ", "
                                                << y[i] << ": " << describe(run[i]) << " vs " << describe(one);
        }
    }
}

TEST(RemapPixel, ARunOfPointsSamplesAsPointByPoint)
{
    expectRunMatchesPointByPoint<pixel8>();
    expectRunMatchesPointByPoint<pixel16>();
}

// Nearest neighbour: expected column/row, or -1 for the invalid pixel.
struct NearestCase {
    double x, y;
    int column, row;
};

template <class PX>
void expectNearestCases()
{
    const int w = 9, h = 7;
    auto img = randomImage<PX>(w, h, 11);
    img->interpolationMode = ipNearest;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // At the far edge w - 0.5 is 8.5, which shifts to 9 and is outside, while w - 0.51 shifts to
    // 8.99 and gives column 8. NaN and 1e300 have no int value, and converting them is undefined
    // in C++, so they need an answer that doesn't rest on the cast.
    const NearestCase cases[] = {
        {3.0, 2.0, 3, 2},
        {3.49, 2.5, 3, 3},       // x + 0.5 truncated: 3.99 -> 3, 3.0 -> 3
        {3.5, 2.49, 4, 2},
        {-1.2, 4.0, 0, 4},       // -0.7 truncates toward zero to column 0
        {-1.49, -1.49, 0, 0},
        {-1.5, 4.0, -1, -1},     // -1.0 truncates to -1: outside
        {4.0, -1.5, -1, -1},
        {4.0, h - 0.5, -1, -1},  // rounds onto row h
        {4.0, h - 0.51, 4, h - 1},
        {w - 0.5, 2.0, -1, -1},
        {w - 0.51, 2.0, w - 1, 2},
        {nan, 2.0, -1, -1},
        {2.0, nan, -1, -1},
        {1e300, 2.0, -1, -1},
        {2.0, -1e300, -1, -1},
    };
    for (const NearestCase& c : cases) {
        PX out;
        img->remapPixel(c.x, c.y, out);
        // A negative column alone marks the invalid pixel, even where only y is outside, as in
        // (4.0, -1.5).
        if (c.column < 0) {
            EXPECT_TRUE(isInvalidPixel(out)) << c.x << ", " << c.y << " gave " << describe(out);
            EXPECT_EQ(comp(out, 3), noDataAlpha<PX>());
        } else {
            EXPECT_TRUE(samePixel(out, img->template line<PX>(c.row)[c.column])) << c.x << ", " << c.y;
        }
    }
}

TEST(RemapPixel, NearestNeighbourTruncatesHalfPixelShift)
{
    expectNearestCases<pixel8>();
    expectNearestCases<pixel16>();
}

template <class PX>
void expectUntouched(int32_t mode)
{
    auto img = randomImage<PX>(8, 8, 3);
    img->interpolationMode = mode;
    PX out = makePixel<PX>(0.1, 0.2, 0.3, 0.4);
    const PX before = out;
    // Positions outside the image count too: an unknown mode must not even write the invalid pixel
    // there. The same out serves all three calls, so an earlier write would still show.
    for (double x : {3.5, -5.0, 100.0}) {
        img->remapPixel(x, 3.0, out);
        EXPECT_TRUE(samePixel(out, before)) << "mode " << mode << " x " << x;
    }
}

TEST(RemapPixel, EmptyImageGivesTheInvalidPixelInEveryMode)
{
    tbaseImageData empty; // no rows
    for (int mode = 0; mode <= ipNearest; ++mode) {
        empty.interpolationMode = mode;
        // Negative positions close to zero are the hard ones: with height 0, -0.9 still passes a
        // test of -1 <= y < h, and for nearest neighbour -0.9 + 0.5 truncates to row 0, which
        // doesn't exist.
        for (double p : {-0.9, -0.5, 0.0}) {
            pixel8 out8;
            pixel16 out16;
            empty.remapPixel(p, p, out8);
            empty.remapPixel(p, p, out16);
            EXPECT_TRUE(isInvalidPixel(out8)) << "mode " << mode << " at " << p;
            EXPECT_TRUE(isInvalidPixel(out16)) << "mode " << mode << " at " << p;
        }
    }
}

TEST(RemapPixel, ModesOutsideTheTableSampleNothing)
{
    // The negative modes catch a dispatcher that checks only the upper bound.
    for (int32_t mode : {13, 14, 1000, -1, std::numeric_limits<int32_t>::min()}) {
        expectUntouched<pixel8>(mode);
        expectUntouched<pixel16>(mode);
    }
}

TEST(RemapPixel, BilinearHalfwayIsTruncatedMeanWithUpperAlpha)
{
    auto img = makeImage<pixel8>(6, 4, [](int x, int y) {
        pixel8 p;
        p.c[0] = (unsigned char)(10 * x + 1);  // odd sums: the mean has a half
        // Columns 0 and 1 sum to 200 + 193 = 393, so the mean 196.5 must come out as 196.
        p.c[1] = (unsigned char)(200 - 7 * x);
        p.c[2] = (unsigned char)(50 + y);
        // Alpha differs in each column, so the result shows which tap lent it: between columns 0
        // and 1 it must be 3, not 0 or a mean.
        p.c[3] = (unsigned char)(x * 3);
        return p;
    });
    img->interpolationMode = ipBilinear;
    for (int i = 0; i + 1 < 6; ++i) {
        pixel8 out;
        img->remapPixel(i + 0.5, 2.0, out);
        const pixel8& a = img->line<pixel8>(2)[i];
        const pixel8& b = img->line<pixel8>(2)[i + 1];
        for (int c = 0; c < 3; ++c) EXPECT_EQ(out.c[c], (a.c[c] + b.c[c]) / 2) << "column " << i;
        EXPECT_EQ(out.c[3], b.c[3]);
    }
}

} // namespace
} // namespace kvl::test
