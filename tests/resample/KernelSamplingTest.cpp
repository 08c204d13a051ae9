// The rules every kernel shares, run for each of the twelve kernels over the
// four pixel types with and without wrap: constant images stay constant,
// integer positions reproduce their pixel, rejected positions give the
// invalid pixel, the image borders renormalise or reject by the missing
// weight, the nearest central tap lends its alpha, and the wrap members read
// a closed panorama exactly as a wider image made of copies of it.
#include "resample/KernelTestSupport.h"

#include <limits>

namespace kvl::test {
namespace {

class KernelRules : public ::testing::TestWithParam<int> {
protected:
    int mode() const { return GetParam(); }
};

std::string modeName(const ::testing::TestParamInfo<int>& info)
{
    static const char* names[kKernelCount] = {"bilinear", "bicubic",  "bicubicAlpha", "bicubicSharper",
                                              "bicubicSofter", "sinc16", "sinc36", "sinc64",
                                              "sinc256", "spline16", "spline36", "spline64"};
    return names[info.param];
}

// Colour tolerance of a type: one step of truncation for the integer types
// (a result a rounding error below the exact value), rounding otherwise.
template <class PX>
double colourTolerance()
{
    return isIntegerPixel<PX>() ? 1.0 : PX::pixelType == pxBGRAHalf ? 1e-3 : 1e-5;
}

template <class PX>
void expectColour(const PX& out, const PX& expected, const std::string& where)
{
    for (int c = 0; c < 3; ++c) {
        const double e = comp(expected, c);
        const double v = comp(out, c);
        if (isIntegerPixel<PX>())
            EXPECT_TRUE(v == e || v == e - 1) << where << " channel " << c << ": " << describe(out);
        else
            EXPECT_NEAR(v, e, colourTolerance<PX>()) << where << " channel " << c;
    }
}

template <class PX>
void expectInvalid(const PX& out, const std::string& where)
{
    EXPECT_TRUE(isInvalidPixel(out)) << where << ": " << describe(out);
    // The invalid pixel must itself read as "no data", for every type.
    EXPECT_EQ(comp(out, 3), noDataAlpha<PX>()) << where;
    for (int c = 0; c < 3; ++c) EXPECT_EQ(comp(out, c), fullScale<PX>()) << where;
}

// --- A constant image stays constant -------------------------------------------

template <class PX>
void constantImageStaysConstant(int mode, bool wrap)
{
    const int w = 40, h = 30;
    const PX colour = makePixel<PX>(0.25, 0.5, 0.75);
    auto img = makeImage<PX>(w, h, [&](int, int) { return colour; });
    int accepted = 0;
    for (double y = -1.0; y < h; y += 0.37) {
        for (double x = -1.0; x < (wrap ? 2 * w : w); x += 0.41) {
            const PX out = sample<PX>(*img, mode, wrap, x, y);
            const std::string where = "x " + std::to_string(x) + " y " + std::to_string(y);
            const bool deepInside = y >= 9 && y <= h - 10 && (wrap || (x >= 9 && x <= w - 10));
            if (comp(out, 3) == noDataAlpha<PX>() && isInvalidPixel(out)) {
                EXPECT_FALSE(deepInside) << where;
                continue;
            }
            ++accepted;
            // Near the border the missing weight is renormalised away: the
            // colour must not darken towards whatever lies outside.
            expectColour(out, colour, where);
            const double a = comp(out, 3);
            if (deepInside && mode == 2)
                EXPECT_NEAR(a, comp(colour, 3), colourTolerance<PX>()) << where;
            else if (deepInside)
                EXPECT_EQ(a, comp(colour, 3)) << where;
            else if (mode != 2)
                EXPECT_TRUE(a == comp(colour, 3) || a == noDataAlpha<PX>()) << where;
        }
    }
    EXPECT_GT(accepted, 1000);
}

TEST_P(KernelRules, ConstantImageStaysConstant)
{
    for (bool wrap : {false, true}) {
        SCOPED_TRACE(wrap ? "wrap" : "no wrap");
        constantImageStaysConstant<pixel8>(mode(), wrap);
        constantImageStaysConstant<pixel16>(mode(), wrap);
        constantImageStaysConstant<pixelHalf>(mode(), wrap);
        constantImageStaysConstant<pixelFloat>(mode(), wrap);
    }
}

// --- Integer positions reproduce their pixel -----------------------------------

template <class PX>
std::unique_ptr<tbaseImageData> randomImage(int w, int h, uint32_t seed)
{
    Lcg rng(seed);
    return makeImage<PX>(w, h, [&](int, int) {
        return makePixel<PX>(rng.unit(), rng.unit(), rng.unit(), 0.05 + 0.95 * rng.unit());
    });
}

template <class PX>
void integerPositionsReproducePixels(int mode, bool wrap)
{
    const int w = 20, h = 18;
    auto img = randomImage<PX>(w, h, 99 + mode);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const PX& pixel = img->template line<PX>(y)[x];
            const PX out = sample<PX>(*img, mode, wrap, x, y);
            const std::string where = "pixel " + std::to_string(x) + ", " + std::to_string(y);
            if (isLanczos(mode)) {
                // The off-centre weights of phase 0 are rounding residues.
                expectColour(out, pixel, where);
                EXPECT_EQ(comp(out, 3), comp(pixel, 3)) << where;
            } else {
                EXPECT_TRUE(samePixel(out, pixel)) << where << ": " << describe(out) << " vs " << describe(pixel);
            }
        }
    }
    // A pixel without data carries the whole weight: nothing to sample.
    PX hole;
    setInvalid(hole);
    hole.c[0] = hole.c[1] = hole.c[2] = typename PX::component_type(0);
    img->template line<PX>(5)[7] = hole;
    expectInvalid(sample<PX>(*img, mode, wrap, 7.0, 5.0), "hole");
}

TEST_P(KernelRules, IntegerPositionsReproducePixels)
{
    for (bool wrap : {false, true}) {
        SCOPED_TRACE(wrap ? "wrap" : "no wrap");
        integerPositionsReproducePixels<pixel8>(mode(), wrap);
        integerPositionsReproducePixels<pixel16>(mode(), wrap);
        integerPositionsReproducePixels<pixelHalf>(mode(), wrap);
        integerPositionsReproducePixels<pixelFloat>(mode(), wrap);
    }
}

// --- Rejected positions -----------------------------------------------------------

template <class PX>
void rejectedPositionsGiveInvalidPixel(int mode)
{
    const int w = 24, h = 20;
    auto img = randomImage<PX>(w, h, 5);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x, y;
        bool wrap;
    };
    const Case cases[] = {
        {-1.000001, 5, false}, {-1.000001, 5, true}, {5, -1.000001, false}, {5, -1.000001, true},
        {w, 5, false},         {2.0 * w, 5, true},   {1e9, 5, true},        {5, h, false},
        {5, h, true},          {nan, 5, false},      {nan, 5, true},        {5, nan, false},
        {5, nan, true},        {inf, 5, false},      {-inf, 5, true},       {5, -inf, true},
    };
    for (const Case& c : cases) {
        expectInvalid(sample<PX>(*img, mode, c.wrap, c.x, c.y),
                      "x " + std::to_string(c.x) + " y " + std::to_string(c.y) + (c.wrap ? " wrap" : ""));
    }
    // An image without pixels (no row table at all) has nothing to sample.
    tbaseImageData empty;
    for (bool wrap : {false, true})
        for (double p : {-1.0, -0.5, 0.0})
            expectInvalid(sample<PX>(empty, mode, wrap, p, p), "empty image at " + std::to_string(p));
}

TEST_P(KernelRules, RejectedPositionsGiveTheInvalidPixel)
{
    rejectedPositionsGiveInvalidPixel<pixel8>(mode());
    rejectedPositionsGiveInvalidPixel<pixel16>(mode());
    rejectedPositionsGiveInvalidPixel<pixelHalf>(mode());
    rejectedPositionsGiveInvalidPixel<pixelFloat>(mode());
}

// --- Borders without wrap -------------------------------------------------------------

enum class Outcome {
    first,   // colour kept, alpha of the first column (row)
    last,    // colour kept, alpha of the last column (row)
    noData,  // colour kept, alpha of the outside tap: a pixel without data
    invalid, // the invalid pixel
};

struct BorderCase {
    double offset; // from -1 .. 0 at the leading border; relative to size at the trailing one
    bool trailing;
    Outcome nearestLower, nearestUpper, filtered;
};

const BorderCase kBorderCases[] = {
    // half the weight outside: still accepted, alpha by the tie rule
    {-0.5, false, Outcome::noData, Outcome::first, Outcome::invalid},
    {-0.5, true, Outcome::last, Outcome::noData, Outcome::invalid},
    {-0.4, false, Outcome::first, Outcome::first, Outcome::invalid},
    // about 0.6 of the weight outside: rejected
    {-0.6, false, Outcome::invalid, Outcome::invalid, Outcome::invalid},
    {-0.4, true, Outcome::invalid, Outcome::invalid, Outcome::invalid},
};

Outcome expectedOutcome(const BorderCase& c, int mode)
{
    return mode == 0 ? c.nearestUpper : mode == 2 ? c.filtered : c.nearestLower;
}

template <class PX>
void bordersRenormaliseOrReject(int mode)
{
    const int w = 30, h = 26;
    // Constant colour; the alpha tells the column (row) it was taken from.
    auto alphaOf = [](int i) { return 0.9 - 0.01 * i; };
    auto byColumn = makeImage<PX>(w, h, [&](int x, int) { return makePixel<PX>(0.2, 0.4, 0.6, alphaOf(x)); });
    auto byRow = makeImage<PX>(w, h, [&](int, int y) { return makePixel<PX>(0.2, 0.4, 0.6, alphaOf(y)); });
    const PX colour = makePixel<PX>(0.2, 0.4, 0.6);
    for (const BorderCase& c : kBorderCases) {
        for (bool vertical : {false, true}) {
            const int size = vertical ? h : w;
            const double pos = c.trailing ? size + c.offset : c.offset;
            const double x = vertical ? 13.0 : pos;
            const double y = vertical ? pos : 12.0;
            const PX out = sample<PX>(vertical ? *byRow : *byColumn, mode, false, x, y);
            const std::string where = std::string(vertical ? "y " : "x ") + std::to_string(pos);
            const Outcome expected = expectedOutcome(c, mode);
            if (expected == Outcome::invalid) {
                expectInvalid(out, where);
                continue;
            }
            ASSERT_FALSE(isInvalidPixel(out)) << where;
            expectColour(out, colour, where);
            const double alpha = expected == Outcome::first  ? comp(makePixel<PX>(0, 0, 0, alphaOf(0)), 3)
                                 : expected == Outcome::last ? comp(makePixel<PX>(0, 0, 0, alphaOf(size - 1)), 3)
                                                             : noDataAlpha<PX>();
            EXPECT_EQ(comp(out, 3), alpha) << where;
        }
    }
    // At the corner three quarters of the weight are outside.
    expectInvalid(sample<PX>(*byColumn, mode, false, -0.5, -0.5), "corner");
    expectInvalid(sample<PX>(*byColumn, mode, false, w - 0.5, h - 0.5), "far corner");
}

TEST_P(KernelRules, BordersRenormaliseOrRejectByTheMissingWeight)
{
    bordersRenormaliseOrReject<pixel8>(mode());
    bordersRenormaliseOrReject<pixel16>(mode());
    bordersRenormaliseOrReject<pixelHalf>(mode());
    bordersRenormaliseOrReject<pixelFloat>(mode());
}

// --- The nearest central tap lends the alpha ----------------------------------------

template <class PX>
void nearestTapLendsAlpha(int mode)
{
    const int w = 40, h = 40;
    auto img = makeImage<PX>(w, h, [](int x, int y) { return makePixel<PX>(0.3, 0.3, 0.3, 1.0 - 0.02 * x - 0.003 * y); });
    const double step = 1.0 / 1024;
    struct Case {
        double fx, fy;
        int dx, dy; // expected tap relative to the base cell (lower kernels)
    };
    const Case cases[] = {
        {0.0, 0.0, 0, 0}, {0.5 - step, 0.25, 0, 0}, {0.5, 0.75, 0, 1},
        {0.5 + step, 0.5, 1, 0}, {0.9, 0.5 + step, 1, 1},
    };
    for (const Case& c : cases) {
        const int x0 = 17, y0 = 19;
        const PX out = sample<PX>(*img, mode, false, x0 + c.fx, y0 + c.fy);
        // The 2-tap kernel breaks the tie at exactly 0.5 upwards.
        const int dx = mode == 0 && c.fx == 0.5 ? 1 : c.dx;
        const int dy = mode == 0 && c.fy == 0.5 ? 1 : c.dy;
        EXPECT_EQ(comp(out, 3), comp(img->template line<PX>(y0 + dy)[x0 + dx], 3)) << "f " << c.fx << ", " << c.fy;
    }
}

TEST_P(KernelRules, NearestCentralTapLendsTheAlpha)
{
    if (mode() == 2) GTEST_SKIP() << "the alpha-filtering kernel has no nearest-tap alpha";
    nearestTapLendsAlpha<pixel8>(mode());
    nearestTapLendsAlpha<pixel16>(mode());
    nearestTapLendsAlpha<pixelHalf>(mode());
    nearestTapLendsAlpha<pixelFloat>(mode());
}

// --- Wrap: a closed panorama reads like a wider image of copies -------------------------

template <class PX>
void wrapReadsLikeTiledCopies(int mode)
{
    const int w = 20, h = 12; // at least as wide as the widest kernel
    auto img = randomImage<PX>(w, h, 17 + mode);
    // Four copies side by side: positions x + w of the wide image see the
    // same neighbours without any wrap.
    auto tiled = makeImage<PX>(4 * w, h, [&](int x, int y) { return img->template line<PX>(y)[x % w]; });
    const double phase = 3.0 / 1024;
    int compared = 0;
    for (double y = -1.0; y < h; y += 0.375) {
        for (double x = -1.0 + phase; x < 2 * w; x += 0.125) {
            const PX wrapped = sample<PX>(*img, mode, true, x, y);
            const PX reference = sample<PX>(*tiled, mode, false, x + w, y);
            ASSERT_TRUE(samePixel(wrapped, reference))
                << "x " << x << " y " << y << ": " << describe(wrapped) << " vs " << describe(reference);
            ++compared;
            // Wrap-off twin: identical wherever the neighbourhood is inside.
            const int a = tapsOf(mode) / 2 - 1;
            const int x0 = int(std::floor(x));
            if (x0 - a >= 0 && x0 - a + tapsOf(mode) <= w) {
                const PX twin = sample<PX>(*img, mode, false, x, y);
                ASSERT_TRUE(samePixel(wrapped, twin)) << "twin at x " << x << " y " << y;
            }
        }
    }
    EXPECT_GT(compared, 5000);
    // Just inside the wrapped range reads the same taps as one period less.
    const double almost = 2.0 * w - 0.000001;
    EXPECT_TRUE(samePixel(sample<PX>(*img, mode, true, almost, 6.0), sample<PX>(*img, mode, true, almost - w, 6.0)));
    // x = -1 wraps onto the last column.
    EXPECT_TRUE(samePixel(sample<PX>(*img, mode, true, -1.0, 6.0), sample<PX>(*img, mode, true, w - 1.0, 6.0)));
}

TEST_P(KernelRules, WrapReadsLikeTiledCopies)
{
    wrapReadsLikeTiledCopies<pixel8>(mode());
    wrapReadsLikeTiledCopies<pixel16>(mode());
    wrapReadsLikeTiledCopies<pixelHalf>(mode());
    wrapReadsLikeTiledCopies<pixelFloat>(mode());
}

template <class PX>
void narrowWrapImageKeepsOutsideColumnsInvalid(int mode)
{
    // An image narrower than the taps before the base cell: columns that stay
    // outside after one wrap count as missing, the others repeat column 0.
    const PX colour = makePixel<PX>(0.5, 0.25, 0.75, 0.8);
    auto img = makeImage<PX>(1, 9, [&](int, int) { return colour; });
    for (double x : {-1.0, -0.75, -0.5, 0.0, 0.25, 0.5, 1.0, 1.5}) {
        const PX out = sample<PX>(*img, mode, true, x, 4.0);
        if (isInvalidPixel(out)) continue; // too much weight outside
        expectColour(out, colour, "x " + std::to_string(x));
    }
    // At the integer position the whole weight lies on column 0.
    const PX centre = sample<PX>(*img, mode, true, 0.0, 4.0);
    EXPECT_FALSE(isInvalidPixel(centre));
}

TEST_P(KernelRules, NarrowWrapImage)
{
    narrowWrapImageKeepsOutsideColumnsInvalid<pixel8>(mode());
    narrowWrapImageKeepsOutsideColumnsInvalid<pixelFloat>(mode());
}

INSTANTIATE_TEST_SUITE_P(AllKernels, KernelRules, ::testing::Range(0, kKernelCount), modeName);

} // namespace
} // namespace kvl::test
