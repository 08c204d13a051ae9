// Worked values of the streamed kernels, as tables of cases: the acceptance
// window with and without wrap, the bilinear and cubic border rules, the
// alpha ties, the thresholds of the alpha-filtering cubic, the Lanczos
// phases at the borders, the truncation of the splines, the colour of half
// and float samples, and which columns a wrapped neighbourhood reads.
#include "resample/StreamKernelSupport.h"

#include <cmath>
#include <limits>

namespace kvl::test {
namespace {

const auto* const streamEnvironment = ::testing::AddGlobalTestEnvironment(new StreamEnvironment);

pixel8 px8(int b, int g, int r, int a)
{
    pixel8 p;
    p.c[0] = (unsigned char)b;
    p.c[1] = (unsigned char)g;
    p.c[2] = (unsigned char)r;
    p.c[3] = (unsigned char)a;
    return p;
}

// 8-bit pixel whose colour and alpha name its column and row.
pixel8 named(int x, int y) { return px8(10 * x + y, 100 + x, 200 - y, 10 * x + y); }

template <class PX>
std::unique_ptr<tbaseImageData> uniform(int w, int h, const PX& p)
{
    return makeImage<PX>(w, h, [&](int, int) { return p; });
}

TEST(StreamKernelValues, AcceptanceWindow)
{
    const int w = 8, h = 6;
    auto mem = makeImage<pixel8>(w, h, named);
    auto streamed = streamCopy<pixel8>(*mem);
    RecordingStream rec(*streamed);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double below = std::nextafter(-1.0, -2.0);
    struct Case {
        bool wrap;
        double x, y;
        bool accepted;
    };
    const Case cases[] = {
        {false, -1.0, 2.0, true},         {false, below, 2.0, false},     {false, 2.0, -1.0, true},
        {false, 2.0, below, false},       {false, w - 1e-9, 2.0, true},   {false, double(w), 2.0, false},
        {false, 2.0, h - 1e-9, true},     {false, 2.0, double(h), false}, {false, nan, 2.0, false},
        {false, 2.0, nan, false},         {true, -1.0, 2.0, true},        {true, below, 2.0, false},
        {true, double(w), 2.0, true},     {true, 2.0 * w - 1e-9, 2.0, true}, {true, 2.0 * w, 2.0, false},
        {true, 2.0, double(h), false},    {true, nan, 2.0, false},        {true, 2.0, nan, false},
    };
    forEachMode([&](auto modeConstant) {
        constexpr int mode = decltype(modeConstant)::value;
        for (const Case& c : cases) {
            rec.clear();
            pixel8 out = px8(1, 2, 3, 4);
            if (c.wrap)
                sampleFrame<mode, pixel8, true>(rec, c.x, c.y, out);
            else
                sampleFrame<mode, pixel8, false>(rec, c.x, c.y, out);
            const std::string where = "mode " + std::to_string(mode) + " wrap " + std::to_string(c.wrap) + " at (" +
                                      std::to_string(c.x) + ", " + std::to_string(c.y) + ")";
            if (c.accepted) {
                EXPECT_FALSE(rec.fetched.empty()) << where;
            } else {
                EXPECT_TRUE(rec.fetched.empty()) << where;
                EXPECT_TRUE(isInvalidPixel(out)) << where;
            }
        }
    });
    EXPECT_TRUE(allPinsReleased(*streamed));
}

// One 8-bit sample and what it must give: a pixel of the image (column,
// row), an exact pixel, or the invalid pixel.
struct Expect8 {
    const char* name;
    int mode;
    bool wrap;
    double x, y;
    enum { imagePixel, exact, invalid } kind;
    int col, row;      // imagePixel
    pixel8 value;      // exact
};

void checkCases8(const tbaseImageData& mem, const Expect8* cases, size_t count)
{
    auto streamed = streamCopy<pixel8>(mem);
    for (size_t i = 0; i < count; ++i) {
        const Expect8& c = cases[i];
        const pixel8 out = sampleStream<pixel8>(*streamed, c.mode, c.wrap, c.x, c.y);
        SCOPED_TRACE(std::string(c.name) + ": " + describe(out));
        switch (c.kind) {
        case Expect8::imagePixel: EXPECT_TRUE(samePixel(out, mem.line<pixel8>(c.row)[c.col])); break;
        case Expect8::exact: EXPECT_TRUE(samePixel(out, c.value)); break;
        case Expect8::invalid: EXPECT_TRUE(isInvalidPixel(out)); break;
        }
        // The in-memory twin gives the same pixel.
        EXPECT_TRUE(samePixel(out, sample<pixel8>(mem, c.mode, c.wrap, c.x, c.y)));
    }
    EXPECT_TRUE(allPinsReleased(*streamed));
}

TEST(StreamKernelValues, BilinearAndCubicBorders)
{
    const int w = 6, h = 8;
    auto mem = makeImage<pixel8>(w, h, [](int x, int y) { return x == 0 ? px8(40, 60, 80, 0) : named(x, y); });
    const Expect8 cases[] = {
        {"bilinear x = -1 reads only column -1", 0, false, -1.0, 3.0, Expect8::invalid, 0, 0, {}},
        {"bilinear x = -0.5: half the weight outside, renormalised", 0, false, -0.5, 3.0, Expect8::imagePixel, 0, 3, {}},
        {"bilinear x = w - 0.5: last colour, alpha of the column outside", 0, false, w - 0.5, 3.0, Expect8::exact, 0, 0,
         px8(10 * 5 + 3, 105, 197, 255)},
        {"bilinear x = w - 0.25: three quarters outside", 0, false, w - 0.25, 3.0, Expect8::invalid, 0, 0, {}},
        {"bilinear integral position", 0, false, 4.0, 5.0, Expect8::imagePixel, 4, 5, {}},
        // (0.59375 * column 0 - 0.09375 * column 1) * 2, truncated.
        {"cubic x = -0.5: colour doubled, alpha from column -1", 1, false, -0.5, 3.0, Expect8::exact, 0, 0,
         px8(45, 52, 58, 255)},
        {"cubic integral position at the last column", 1, false, w - 1.0, h - 1.0, Expect8::imagePixel, w - 1, h - 1, {}},
        {"spline16 integral position at the last row", 9, false, 2.0, h - 1.0, Expect8::imagePixel, 2, h - 1, {}},
        {"spline16 x = -0.6: 0.616 outside", 9, false, -0.6, 3.0, Expect8::invalid, 0, 0, {}},
        {"spline16 x = -1", 9, false, -1.0, 3.0, Expect8::invalid, 0, 0, {}},
        // With wrap column -1 is column w - 1, and column w is column 0.
        {"wrap bilinear x = -1 is the last pixel", 0, true, -1.0, 3.0, Expect8::imagePixel, w - 1, 3, {}},
        {"wrap bilinear x = -0.5: mean of last and first, alpha of the first", 0, true, -0.5, 3.0, Expect8::exact, 0, 0,
         px8((53 + 40) / 2, (105 + 60) / 2, (197 + 80) / 2, 0)},
        {"wrap bilinear x = w - 0.5: the same", 0, true, w - 0.5, 3.0, Expect8::exact, 0, 0,
         px8((53 + 40) / 2, (105 + 60) / 2, (197 + 80) / 2, 0)},
        {"wrap bilinear second copy", 0, true, w + 2.0, 3.0, Expect8::imagePixel, 2, 3, {}},
    };
    checkCases8(*mem, cases, std::size(cases));

    // Cubic overshoot is truncated and clamped, both ways.
    auto step = makeImage<pixel8>(8, 4, [](int x, int) { return x == 0 ? px8(255, 0, 255, 0) : px8(0, 255, 0, 0); });
    for (int mode : {1, 3, 4}) {
        const pixel8 out = sampleStream<pixel8>(*streamCopy<pixel8>(*step), mode, false, 1.5, 2.0);
        EXPECT_EQ(int(out.c[0]), 0) << "mode " << mode;   // 255, 0, 0, 0 overshoots below 0
        EXPECT_EQ(int(out.c[1]), 255) << "mode " << mode; // 0, 255, 255, 255 overshoots above 255
    }

    // Two 16-bit taps 100 and 101 half-way: 100.5 truncated.
    auto pair16 = makeImage<pixel16>(4, 2, [](int x, int) {
        pixel16 p;
        p.c[0] = p.c[1] = p.c[2] = x == 1 ? 100 : 101;
        p.c[3] = 0;
        return p;
    });
    EXPECT_EQ(int(sampleStream<pixel16>(*streamCopy<pixel16>(*pair16), 0, false, 1.5, 0.0).c[0]), 100);

    // An image one pixel wide: bilinear at x = 0 reads column 1 from the
    // invalid line at weight 0.
    auto one = makeImage<pixel8>(1, 3, named);
    EXPECT_TRUE(samePixel(sampleStream<pixel8>(*streamCopy<pixel8>(*one), 0, false, 0.0, 1.0), named(0, 1)));
}

// Which tap lends its alpha: the bilinear kernel takes the upper one at a
// fraction of exactly 0.5, every other kernel the lower one; above 0.5 all
// take the upper one. Rows alike.
TEST(StreamKernelValues, AlphaTies)
{
    auto mem = makeImage<pixel8>(20, 20, named);
    auto streamed = streamCopy<pixel8>(*mem);
    struct Case {
        int mode;
        double x, y;
        int col, row;
    };
    const double above = 0.5 + 1.0 / 4096;
    const Case cases[] = {
        {0, 8.5, 9.0, 9, 9},       {0, 8.4999, 9.0, 8, 9},    {0, 8.0, 9.5, 8, 10},
        {1, 8.5, 9.0, 8, 9},       {1, 8 + above, 9.0, 9, 9}, {1, 8.0, 9.5, 8, 9},   {1, 8.0, 9 + above, 8, 10},
        {3, 8.5, 9.5, 8, 9},       {4, 8 + above, 9 + above, 9, 10},
        {5, 8.5, 9.0, 8, 9},       {5, 8 + above, 9.0, 9, 9}, {8, 8.5, 9.5, 8, 9},   {8, 8 + above, 9.5, 9, 9},
        {9, 8.5, 9.0, 8, 9},       {9, 8.0, 9 + above, 8, 10}, {11, 8.5, 9.5, 8, 9}, {11, 8 + above, 9 + above, 9, 10},
    };
    for (const Case& c : cases) {
        const pixel8 out = sampleStream<pixel8>(*streamed, c.mode, false, c.x, c.y);
        EXPECT_EQ(int(out.c[3]), int(named(c.col, c.row).c[3])) << "mode " << c.mode << " at (" << c.x << ", " << c.y << ")";
    }
}

// The alpha-filtering cubic: gives up at a quarter of missing weight, and a
// surviving sample always carries data even where the cubic overshoots.
TEST(StreamKernelValues, AlphaFilteringThresholdAndOvershoot)
{
    auto full8 = uniform<pixel8>(8, 6, px8(100, 100, 100, 0));
    auto full16 = uniform<pixel16>(8, 6, makePixel<pixel16>(0.4, 0.4, 0.4));
    auto s8 = streamCopy<pixel8>(*full8);
    auto s16 = streamCopy<pixel16>(*full16);
    // Missing weight wx0 + wx1 of columns -2 and -1: below 0.25 up to -0.272.
    EXPECT_FALSE(isInvalidPixel(sampleStream<pixel8>(*s8, 2, false, -0.272, 3.0)));
    EXPECT_TRUE(isInvalidPixel(sampleStream<pixel8>(*s8, 2, false, -0.273, 3.0)));
    EXPECT_FALSE(isInvalidPixel(sampleStream<pixel16>(*s16, 2, true, 8 + 0.5, 3.0)));
    EXPECT_FALSE(isInvalidPixel(sampleStream<pixel16>(*s16, 2, false, -0.272, 3.0)));
    EXPECT_TRUE(isInvalidPixel(sampleStream<pixel16>(*s16, 2, false, -0.273, 3.0)));
    // The plain cubic still survives half a pixel outside.
    EXPECT_FALSE(isInvalidPixel(sampleStream<pixel8>(*s8, 1, false, -0.5, 3.0)));

    // Alphas 0, 254, 254, 254 at f = 0.5 sum to 277.8: every tap carries
    // data, so the sample keeps the most transparent alpha with data.
    auto ring8 = makeImage<pixel8>(8, 4, [](int x, int) { return px8(50, 50, 50, x == 0 ? 0 : 254); });
    const pixel8 a8 = sampleStream<pixel8>(*streamCopy<pixel8>(*ring8), 2, false, 1.5, 2.0);
    EXPECT_EQ(int(a8.c[3]), 254);
    EXPECT_EQ(int(a8.c[0]), 50);
    auto ring16 = makeImage<pixel16>(8, 4, [](int x, int) {
        pixel16 p;
        p.c[0] = p.c[1] = p.c[2] = 1000;
        p.c[3] = x == 0 ? 0 : 65000;
        return p;
    });
    EXPECT_EQ(int(sampleStream<pixel16>(*streamCopy<pixel16>(*ring16), 2, false, 1.5, 2.0).c[3]), 65279);
    // The in-memory kernel follows the same rule.
    EXPECT_EQ(int(sample<pixel8>(*ring8, 2, false, 1.5, 2.0).c[3]), 254);
    // Alpha 0 everywhere stays 0.
    EXPECT_EQ(int(sampleStream<pixel8>(*s8, 2, false, 3.3, 2.7).c[3]), 0);
}

// Lanczos phases at the borders of an image whose pixels all carry data:
// phase 511 of column -1 leaves just over half the weight outside, phase 512
// exactly half; on the right phase 512 of the last column survives and 513
// does not. Every member shows the same limits.
TEST(StreamKernelValues, LanczosPhasesAtTheBorders)
{
    const int w = 20, h = 20;
    auto mem = uniform<pixel8>(w, h, px8(100, 150, 200, 0));
    auto streamed = streamCopy<pixel8>(*mem);
    for (int mode = ipSinc16; mode <= ipSinc256; ++mode) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        auto at = [&](double x) { return sampleStream<pixel8>(*streamed, mode, false, x, 10.0); };
        EXPECT_TRUE(isInvalidPixel(at(-1.0 + 511.0 / 1024)));
        const pixel8 half = at(-0.5);
        EXPECT_FALSE(isInvalidPixel(half));
        EXPECT_EQ(int(half.c[3]), 255); // the tie picks column -1
        EXPECT_NEAR(half.c[2], 200, 1);
        EXPECT_EQ(int(at(-0.5 + 1.0 / 1024).c[3]), 0);
        EXPECT_FALSE(isInvalidPixel(at(w - 1 + 512.0 / 1024)));
        EXPECT_TRUE(isInvalidPixel(at(w - 1 + 513.0 / 1024)));
    }
    // The fraction is quantised to 1/1024 downwards.
    auto patchy = patchyImage<pixel8>(w, h, 21, 0);
    auto sp = streamCopy<pixel8>(*patchy);
    for (int mode = ipSinc16; mode <= ipSinc256; ++mode) {
        const pixel8 p0 = sampleStream<pixel8>(*sp, mode, false, 10.0, 10.0);
        EXPECT_TRUE(samePixel(p0, sampleStream<pixel8>(*sp, mode, false, 10.0009, 10.0))) << mode;
        EXPECT_FALSE(samePixel(p0, sampleStream<pixel8>(*sp, mode, false, 10.00098, 10.0))) << mode;
    }
}

TEST(StreamKernelValues, SplinesTruncate)
{
    auto mem = uniform<pixel8>(16, 16, px8(200, 200, 200, 0));
    auto streamed = streamCopy<pixel8>(*mem);
    struct Case {
        int mode;
        double x, y;
        int value;
    };
    const Case cases[] = {
        {ipSpline16, 8.0, 8 + 31.0 / 64, 199}, {ipSpline36, 8.0, 8 + 3.0 / 64, 199},
        {ipSpline64, 8.0, 8 + 6.0 / 64, 199},  {ipSpline16, 8.0, 8.0, 200},
        {ipSpline16, 0.5, 8.0, 200}, // column -1 outside, weight -0.075
        {ipSpline16, -0.5, 8.0, 200}, // half outside, doubled
    };
    for (const Case& c : cases)
        EXPECT_EQ(int(sampleStream<pixel8>(*streamed, c.mode, false, c.x, c.y).c[0]), c.value)
            << "mode " << c.mode << " at (" << c.x << ", " << c.y << ")";
    EXPECT_EQ(int(sampleStream<pixel8>(*streamed, ipSpline16, false, -0.5, 8.0).c[3]), 255);
}

// Half and float samples carry the renormalised colour, and taps outside
// the image count as taps without data (alpha -1), as for the integer types.
template <class PX>
void expectFloatingColour()
{
    const int w = 12, h = 10;
    auto mem = uniform<PX>(w, h, makePixel<PX>(0.25, 0.5, 0.75, 1.0));
    auto streamed = streamCopy<PX>(*mem);
    for (int mode = 0; mode < kKernelCount; ++mode) {
        for (auto [x, y] : {std::pair{4.3, 5.6}, std::pair{-0.1, 3.0}, std::pair{w - 0.9, h - 0.9}}) {
            const PX out = sampleStream<PX>(*streamed, mode, false, x, y);
            SCOPED_TRACE("mode " + std::to_string(mode) + " at (" + std::to_string(x) + ", " + std::to_string(y) +
                         "): " + describe(out));
            ASSERT_FALSE(isInvalidPixel(out));
            EXPECT_NEAR(comp(out, 0), 0.25, 2e-3);
            EXPECT_NEAR(comp(out, 1), 0.5, 2e-3);
            EXPECT_NEAR(comp(out, 2), 0.75, 3e-3);
            if (mode == ipBicubicAlpha) EXPECT_NEAR(comp(out, 3), 1.0, 3e-3);
        }
        // Three quarters outside: the invalid pixel, whose alpha is -1.
        const PX out = sampleStream<PX>(*streamed, mode, false, -0.9, 3.0);
        EXPECT_TRUE(isInvalidPixel(out)) << "mode " << mode;
        EXPECT_EQ(comp(out, 3), -1.0);
    }
    // The nearest tap outside lends the no-data alpha.
    EXPECT_EQ(comp(sampleStream<PX>(*streamed, ipBilinear, false, w - 0.5, 3.0), 3), -1.0);
    EXPECT_NEAR(comp(sampleStream<PX>(*streamed, ipBilinear, false, w - 0.5, 3.0), 2), 0.75, 1e-3);
}

TEST(StreamKernelValues, HalfAndFloatCarryColour)
{
    expectFloatingColour<pixelHalf>();
    expectFloatingColour<pixelFloat>();
}

// Wrap-around: the columns a neighbourhood reads. Each case names the image
// column of every tap (-1: a tap left of the image even after folding); the
// same sample taken without wrap from an unrolled image that holds exactly
// those columns in a row must give the same pixel, bit for bit.
TEST(StreamKernelValues, WrappedColumns)
{
    struct Case {
        const char* name;
        int mode;
        int width;
        double x;
        std::vector<int> columns;
    };
    const Case cases[] = {
        {"sinc256, 10 wide, second copy", ipSinc256, 10, 19.9, {2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7}},
        {"sinc256, 10 wide, left of the image", ipSinc256, 10, -0.9, {2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7}},
        {"sinc256, 3 wide", ipSinc256, 3, -0.5, {-1, -1, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1}},
        {"spline64, 4 wide", ipSpline64, 4, 1.5, {2, 3, 0, 1, 2, 3, 0, 1}},
        {"cubic, 1 wide, left", ipBicubic, 1, -0.5, {-1, 0, 0, 0}},
        {"cubic, 1 wide, second copy", ipBicubic, 1, 1.5, {0, 0, 0, 0}},
        {"bilinear, last column", ipBilinear, 6, 5.25, {5, 0}},
        {"alpha-filtering cubic across the seam", ipBicubicAlpha, 6, 5.5, {4, 5, 0, 1}},
    };
    const int h = 12;
    const double y = 5.25;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto narrow = patchyImage<pixel8>(c.width, h, 40 + c.mode, 0);
        const int taps = tapsOf(c.mode);
        const int ix = int(c.x + taps) - taps;
        const double fx = c.x - ix;
        const int base = 2; // unrolled column of tap 0
        auto unrolled = makeImage<pixel8>(base + taps + 2, h, [&](int x, int row) {
            const int j = x - base;
            pixel8 p;
            if (j < 0 || j >= taps || c.columns[size_t(j)] < 0)
                setInvalid(p);
            else
                p = narrow->line<pixel8>(row)[c.columns[size_t(j)]];
            return p;
        });
        auto streamed = streamCopy<pixel8>(*narrow);
        const pixel8 wrapped = sampleStream<pixel8>(*streamed, c.mode, true, c.x, y);
        const pixel8 flat = sample<pixel8>(*unrolled, c.mode, false, base + (taps / 2 - 1) + fx, y);
        EXPECT_TRUE(samePixel(wrapped, flat)) << describe(wrapped) << " vs " << describe(flat);
        EXPECT_TRUE(allPinsReleased(*streamed));
    }
}

// Alpha at the seam: the cubic takes column w - 1 at x = w - 0.5 (a tie
// keeps the lower index) and column 0 beyond it.
TEST(StreamKernelValues, CubicAlphaAcrossTheSeam)
{
    const int w = 7;
    auto mem = makeImage<pixel8>(w, 5, named);
    auto streamed = streamCopy<pixel8>(*mem);
    EXPECT_EQ(int(sampleStream<pixel8>(*streamed, ipBicubic, true, w - 0.5, 2.0).c[3]), int(named(w - 1, 2).c[3]));
    EXPECT_EQ(int(sampleStream<pixel8>(*streamed, ipBicubic, true, w - 0.25, 2.0).c[3]), int(named(0, 2).c[3]));
    EXPECT_EQ(int(sampleStream<pixel8>(*streamed, ipBicubic, false, w - 0.25, 2.0).c[3]), 255);
}

} // namespace
} // namespace kvl::test
