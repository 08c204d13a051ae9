// Hole filling: the fill colour, and pyramid inpainting for signed 16-bit,
// half and float images: level counts, markers on filled pixels, known
// pixels left untouched, smooth fills of gradients, constants kept exactly,
// wrap across the 360-degree seam, one worker against the pool.
#include "blend/FmbBlend.h"
#include "blend/PanoInpaint.h"
#include "core/HostInterface.h"
#include "tests/blend/StreamFixture.h"
#include "support/FailingSwap.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kvl;
using namespace kvl::ZTRenderer;
using blendtest::StreamTest;

namespace {

// Builds small images with known pixels and holes, runs the filling code on them and compares the
// pixels before and after. A Scene gives colour and hole as functions of position, makePixel turns
// them into one of three pixel formats, and filled() does the in-place fill and checks both the
// untouched pixels and the markers, so a test that calls it only has to judge the returned
// colours. The typed tests run once per format. Level counts, tiling and the plain colour fill are
// checked directly, without a Scene. The environment is registered during static initialisation,
// before the tests run, and googletest owns and deletes it.
const auto* const poolEnvironment = ::testing::AddGlobalTestEnvironment(new blendtest::PoolEnvironment);

// Stripes of 64 rows are the base setting here; StripeSettingsDoNotChangeTheFill varies them and
// expects the same pixels.
FmbOptions finalRenderOptions()
{
    FmbOptions o;
    o.overlapMode = false;
    o.inpaintInStripes = true;
    o.inpaintStripeRows = 64;
    return o;
}

// A test image of any of the three types from colour(x, y) and a hole mask.
struct Scene {
    // Both functions must give the same answer for the same position, because filled() calls them
    // again after the fill to decide what each pixel should have become.
    int w, h;
    std::function<float(int, int)> colour; // 0..1
    std::function<bool(int, int)> hole;
};

// The general template has no body, so using a pixel type without a specialisation below fails at
// link time instead of producing wrong pixels.
template <class P>
P makePixel(float c, bool hole);
template <>
pixel16s makePixel<pixel16s>(float c, bool hole)
{
    // Adding 0.5 before the cast rounds to the nearest step: 0.5 gives 16383.5 + 0.5 = 16384. The
    // other channels are derived from v, half of it and its complement, so a fill that mixes up
    // channels shows. The fourth channel is 0xFFFF in a hole and 0 where the pixel is known.
    const int16_t v = int16_t(c * 32767.f + 0.5f);
    return pixel16s{{v, int16_t(v / 2), int16_t(32767 - v), int16_t(hole ? 0xFFFF : 0)}};
}
template <>
pixelHalf makePixel<pixelHalf>(float c, bool hole)
{
    // The fourth channel runs the other way round from the 16-bit format: here 0 means a hole and
    // 1 a known pixel.
    return pixelHalf{{half(c), half(c / 2), half(1.f - c), half(hole ? 0.f : 1.f)}};
}
template <>
pixelFloat makePixel<pixelFloat>(float c, bool hole)
{
    return pixelFloat{{c, c / 2, 1.f - c, hole ? 0.f : 1.f}};
}

template <class P>
float channel0(const P& p)
{
    // Brings all formats to the 0..1 range of Scene::colour, so one set of limits serves all three
    // typed runs.
    return std::is_same<P, pixel16s>::value ? float(p.c[0]) / 32767.f : float(p.c[0]);
}

template <class P>
bool isMarked(const P& p);
// The channel is signed, so without the cast 0xFE00 would read as -512 and never equal the
// positive constant.
template <>
bool isMarked(const pixel16s& p) { return uint16_t(p.c[3]) == 0xFE00; }
template <>
bool isMarked(const pixelHalf& p) { return p.c[3].bits() == 0x1800; }
// An exact comparison is fine: 1/32768 is a power of two and has an exact float value, so no
// rounding is involved.
template <>
bool isMarked(const pixelFloat& p) { return p.c[3] == 1.0f / 32768.0f; }

template <class P>
constexpr int typeOf()
{
    return std::is_same<P, pixel16s>::value ? pxBGRA16S : std::is_same<P, pixelHalf>::value ? pxBGRAHalf : pxBGRAFloat;
}

class InpaintTest : public StreamTest {
protected:
    template <class P>
    StreamImage* scene(const Scene& s)
    {
        return build<P>(s.w, s.h, typeOf<P>(), [&](int x, int y) { return makePixel<P>(s.colour(x, y), s.hole(x, y)); });
    }

    // Inpaints the scene, checks that known pixels are untouched and that
    // every hole pixel is filled with the marker; returns the result.
    template <class P>
    std::vector<P> filled(const Scene& s, bool wrap)
    {
        // The fill works in place, so the original pixels have to be read out first. The
        // comparison covers the whole pixel including the fourth channel, and the checks are
        // non-fatal, so one run reports every pixel that differs.
        StreamImage* img = scene<P>(s);
        const std::vector<P> before = read<P>(img);
        PanoInpaint::inpaint(img, finalRenderOptions(), wrap);
        const std::vector<P> after = read<P>(img);
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x) {
                const size_t i = size_t(y * s.w + x);
                if (!s.hole(x, y))
                    EXPECT_EQ(std::memcmp(&before[i], &after[i], sizeof(P)), 0) << "known pixel " << x << "," << y;
                else
                    EXPECT_TRUE(isMarked(after[i])) << "hole pixel " << x << "," << y;
            }
        return after;
    }
};

// The base class depends on the type parameter, which is why the tests reach its member templates
// as this->template filled<P>.
template <class T>
struct Typed : InpaintTest {};
using PixelTypes = ::testing::Types<pixel16s, pixelHalf, pixelFloat>;
TYPED_TEST_SUITE(Typed, PixelTypes);

} // namespace

TEST(InpaintLevels, CountAndSizes)
{
    // Halving goes on until one side is down to 1, so 64 x 64 gives 64, 32, 16, 8, 4, 2, 1, that
    // is 7 levels, while a 1 x 5 image has just one. The last case expects 30 where plain halving
    // would give 31, so the count has an upper limit.
    struct Case { int w, h; bool wrap; int levels; } cases[] = {
        {1, 5, false, 1},  {5, 1, true, 1},   {2, 2, false, 2},    {3, 3, false, 3},  {3, 3, true, 2},
        {4, 3, true, 3},   {64, 64, false, 7}, {1 << 20, 1 << 20, false, 21}, {1 << 30, 1 << 30, false, 30},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FmbBlendHelpers::levelCount(c.w, c.h, c.wrap), c.levels) << c.w << "x" << c.h << (c.wrap ? " wrap" : "");
}

TEST(InpaintLevels, TilesCoverTheSection)
{
    // 1000 columns on 4 threads give 8 tiles of 125. 100 columns give 4 tiles of 32, together 128,
    // so the last tile may reach past the section; what must hold is that the tiles cover the
    // width and stay within kMaxTiles.
    struct Case { int width, threads, tiles, tileWidth; } cases[] = {
        {100, 4, 4, 32},  {1000, 4, 8, 125}, {5000, 4, 8, 625},   {64, 1, 2, 32},
        {50000, 4, 128, 391}, {3, 8, 1, 32},
    };
    for (const Case& c : cases) {
        int tiles = 0, width = 0;
        FmbBlend::tiling(c.width, c.threads, tiles, width);
        EXPECT_EQ(tiles, c.tiles) << c.width;
        EXPECT_EQ(width, c.tileWidth) << c.width;
        EXPECT_GE(tiles * width, c.width);
        EXPECT_LE(tiles, FmbBlend::kMaxTiles);
    }
}

TEST_F(InpaintTest, PyramidLevelsHalveAsTheImage)
{
    // Odd sizes round up when halved: 7 x 5 becomes 4 x 3, then 2 x 2, then 1 x 1. The level count
    // comes from levelCount, so this also checks that the two functions agree on where the pyramid
    // ends.
    struct Case { int w, h; bool wrap; std::vector<std::pair<int, int>> sizes; } cases[] = {
        {3, 3, false, {{3, 3}, {2, 2}, {1, 1}}},
        {4, 3, true, {{4, 3}, {2, 2}, {1, 1}}},
        {7, 5, false, {{7, 5}, {4, 3}, {2, 2}, {1, 1}}},
    };
    for (const Case& c : cases) {
        Pyramid p;
        FmbBlendHelpers::allocPyramid(p, FmbBlendHelpers::levelCount(c.w, c.h, c.wrap), c.w, c.h, pxBGRA16S, c.wrap);
        std::vector<std::pair<int, int>> got;
        for (auto& level : p) got.push_back({level->width, level->height});
        EXPECT_EQ(got, c.sizes) << c.w << "x" << c.h;
    }
}

TYPED_TEST(Typed, HolesAreFilledSmoothlyAndKnownPixelsStay)
{
    using P = TypeParam;
    // A horizontal ramp with a round hole in the middle and a notch at the border.
    const Scene s{48, 40, [](int x, int) { return 0.1f + 0.8f * float(x) / 47.f; },
                  [](int x, int y) { return (x - 24) * (x - 24) + (y - 20) * (y - 20) < 64 || (x < 4 && y > 30); }};
    // The limits are in colour units. The ramp rises by 0.8 / 47, about 0.017 per column, so 0.08
    // allows an error of less than five columns and 0.05 a step of less than three.
    const std::vector<P> out = this->template filled<P>(s, false);
    float worst = 0.f, jump = 0.f;
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            if (!s.hole(x, y)) continue;
            const float v = channel0(out[size_t(y * s.w + x)]);
            worst = std::max(worst, std::fabs(v - s.colour(x, y)));
            // The left neighbour may be a known pixel, so the step into the hole counts as well.
            // Column 0 is skipped because the notch touches the border and index x - 1 would land
            // in the row above.
            if (x > 0) jump = std::max(jump, std::fabs(v - channel0(out[size_t(y * s.w + x - 1)])));
        }
    // The fill follows the ramp (0.017 per column) without steps.
    EXPECT_LT(worst, 0.08f);
    EXPECT_LT(jump, 0.05f);
}

TYPED_TEST(Typed, ConstantImageStaysConstant)
{
    using P = TypeParam;
    // The pattern leaves out every fifth pixel of a row, shifted from row to row, and the first
    // three rows entirely, so both scattered holes and a band at the border are filled.
    const Scene s{33, 21, [](int, int) { return 0.5f; }, [](int x, int y) { return (x * 7 + y * 3) % 5 == 0 || y < 3; }};
    const std::vector<P> out = this->template filled<P>(s, false);
    const P want = makePixel<P>(0.5f, false);
    // Averaging equal integers must give the same integer back, so the 16-bit run allows no
    // deviation at all; the floating-point runs may differ by rounding.
    const float tolerance = std::is_same<P, pixel16s>::value ? 0.f : 1e-3f;
    for (const P& p : out)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(float(p.c[k]), float(want.c[k]), tolerance);
}

TYPED_TEST(Typed, ImagesWithoutHolesOrWithoutDataAndThinImages)
{
    using P = TypeParam;
    // Nothing to fill: unchanged.
    this->template filled<P>(Scene{20, 10, [](int x, int) { return x / 20.f; }, [](int, int) { return false; }}, false);
    // Nothing known: colour 0 with the marker everywhere.
    for (const P& p : this->template filled<P>(Scene{9, 7, [](int, int) { return 0.3f; }, [](int, int) { return true; }}, false))
        for (int k = 0; k < 3; ++k) EXPECT_EQ(float(p.c[k]), 0.f);
    // One row: the holes take the mean colour of the known pixels.
    const std::vector<P> row = this->template filled<P>(
        Scene{8, 1, [](int x, int) { return x < 4 ? 0.2f : 0.6f; }, [](int x, int) { return x == 1 || x == 6; }}, false);
    // A single row has one pyramid level, so there is nothing coarser to interpolate from and the
    // mean remains. Known are columns 0, 2, 3 and 4, 5, 7, three of each colour. In 16 bits that
    // is (3 * 6553 + 3 * 19660) / 6 = 13106.5, and the tolerance of 1 accepts either rounding.
    const P k0 = makePixel<P>(0.2f, false), k1 = makePixel<P>(0.6f, false);
    const float mean = (3 * float(k0.c[0]) + 3 * float(k1.c[0])) / 6.f;
    EXPECT_NEAR(float(row[1].c[0]), mean, 1.f);
    EXPECT_NEAR(float(row[6].c[0]), mean, 1.f);
}

TYPED_TEST(Typed, WrapCarriesColourAcrossTheSeam)
{
    using P = TypeParam;
    // Left half unknown; known colours 0.1 in the middle, 0.9 at the right edge.
    const Scene s{64, 16, [](int x, int) { return x < 48 ? 0.1f : 0.9f; }, [](int x, int) { return x < 32; }};
    const std::vector<P> open = this->template filled<P>(s, false);
    const std::vector<P> closed = this->template filled<P>(s, true);
    for (int y = 0; y < s.h; ++y) {
        EXPECT_LT(channel0(open[size_t(y * 64)]), 0.5f) << y;
        EXPECT_GT(channel0(closed[size_t(y * 64)]), channel0(open[size_t(y * 64)]) + 0.2f) << y;
    }
}

TYPED_TEST(Typed, OneWorkerAndThePoolAgree)
{
    using P = TypeParam;
    // Blocks of 37 x 23 pixels with every third one missing, on an image wide enough to be split
    // into several tiles, put holes across tile edges, where a difference between the two runs
    // would show.
    const Scene s{700, 90, [](int x, int y) { return 0.5f + 0.4f * std::sin(x * 0.05f) * std::cos(y * 0.07f); },
                  [](int x, int y) { return ((x / 37) + (y / 23)) % 3 == 0; }};
    for (bool wrap : {false, true}) {
        std::vector<P> out[2];
        for (int parallel = 0; parallel < 2; ++parallel)
            blendtest::withWorkers(parallel, [&] { out[parallel] = this->template filled<P>(s, wrap); });
        ASSERT_EQ(out[0].size(), out[1].size());
        EXPECT_EQ(std::memcmp(out[0].data(), out[1].data(), out[0].size() * sizeof(P)), 0) << (wrap ? "wrap" : "open");
    }
}

TEST_F(InpaintTest, OtherPixelTypesAreLeftAlone)
{
    // The unsigned format has the same size and channel order as the signed one, and half of the
    // pixels carry 0xFFFF in the fourth channel, so only the image type can make inpaint leave
    // them alone.
    StreamImage* img = build<pixel16>(10, 10, pxBGRA16, [](int x, int) { return pixel16{{1, 2, 3, uint16_t(x < 5 ? 0 : 0xFFFF)}}; });
    const auto before = read<pixel16>(img);
    PanoInpaint::inpaint(img, finalRenderOptions(), false);
    const auto after = read<pixel16>(img);
    EXPECT_EQ(std::memcmp(before.data(), after.data(), before.size() * sizeof(pixel16)), 0);
}

// The holes are filled from scratch levels the image's owner never sees: a
// level whose swap file failed must show in the image's own flag.
TEST_F(InpaintTest, AFailedSwapOfTheScratchLevelsReachesTheImage)
{
    // The failing swap has to be in place before inpaint allocates its levels, and it outlives the
    // image, which is destroyed at the end of the inner block.
    testsupport::FailingSwap failing(temp.wpath() + L"missing/");
    {
        std::unique_ptr<StreamImage> img(StreamImage::create(300, 200, pxBGRA16S));
        for (int y = 0; y < 200; ++y) {
            auto* row = reinterpret_cast<pixel16s*>(img->getLine(y, false));
            for (int x = 0; x < 300; ++x)
                row[x] = makePixel<pixel16s>(float(x) / 300.f, x > 100 && x < 200);
            img->unlockLine(y);
        }
        PanoInpaint::inpaint(img.get(), finalRenderOptions(), false);
        EXPECT_TRUE(img->ioError);
    }
}

namespace {
// Kept at file level because recordProgress is a plain function without captures; each case clears
// it before its run.
std::vector<std::pair<int, int>> progressCalls;
void recordProgress(int done, int total) { progressCalls.push_back({done, total}); }
} // namespace

TEST_F(InpaintTest, FillColourReplacesPixelsWithoutData)
{
    // The cases sit on both sides of the limit: 0xFEFF stays and 0xFF00 is replaced. The colour is
    // written with its own fourth channel, so in the last case the pixel keeps counting as empty.
    struct Case { uint16_t alpha; pixel16 colour; bool replaced; } cases[] = {
        {0x0000, {{1, 2, 3, 0}}, false},
        {0xFEFF, {{1, 2, 3, 0}}, false},
        {0xFF00, {{1, 2, 3, 0}}, true},      // filled pixels become opaque
        {0xFFFF, {{7, 8, 9, 0xFF00}}, true}, // colour written, still without data
    };
    const int n = int(std::size(cases));
    for (int type : {pxBGRA16, pxBGRA16S}) {
        for (const Case& c : cases) {
            StreamImage* img = build<pixel16>(n, 12, type, [&](int, int) { return pixel16{{100, 200, 300, c.alpha}}; });
            progressCalls.clear();
            panoInterface.setProgress = recordProgress;
            PanoInpaint::fillColorRGBA16(img, c.colour);
            // The hook is reset before the checks, so that later tests do not report into
            // progressCalls. With 12 rows the calls come at rows 0, 5 and 10, and none follows for
            // the finished image.
            resetPanoInterface();
            for (const pixel16& p : read<pixel16>(img)) {
                const pixel16 want = c.replaced ? c.colour : pixel16{{100, 200, 300, c.alpha}};
                EXPECT_EQ(std::memcmp(&p, &want, sizeof(p)), 0) << std::hex << c.alpha;
            }
            EXPECT_EQ(progressCalls, (std::vector<std::pair<int, int>>{{0, 12}, {5, 12}, {10, 12}}));
        }
    }
    for (int type : {pxBGRAHalf, pxBGRAFloat}) {
        // The pixels are read as pixel16 just to compare their bits; they have no meaning as
        // 16-bit colours.
        StreamImage* img = make(6, 6, type, fillTransparentBlack);
        const auto before = read<pixel16>(img);
        PanoInpaint::fillColorRGBA16(img, pixel16{{1, 2, 3, 0}});
        const auto after = read<pixel16>(img);
        EXPECT_EQ(std::memcmp(before.data(), after.data(), before.size() * sizeof(pixel16)), 0);
    }
}

TEST_F(InpaintTest, StripeSettingsDoNotChangeTheFill)
{
    // Stripes of any height, none, or a zero stripe height from a damaged
    // settings record all fill every hole the same way.
    const Scene s{90, 150, [](int x, int y) { return 0.3f + 0.002f * float(x + y); }, [](int x, int y) { return (x / 20 + y / 30) % 2 == 0; }};
    std::vector<pixel16s> reference;
    // The fields are overlapMode, inpaintInStripes and inpaintStripeRows. The 150 rows are a
    // multiple of neither 64 nor 7, so a shorter remainder is covered too, and 0 and -5 must not
    // lead to a division by zero or an endless loop.
    const FmbOptions variants[] = {{false, true, 64}, {false, true, 7}, {false, false, 64}, {false, true, 0}, {false, true, -5}};
    for (const FmbOptions& o : variants) {
        StreamImage* img = scene<pixel16s>(s);
        PanoInpaint::inpaint(img, o, false);
        const std::vector<pixel16s> out = read<pixel16s>(img);
        // Known pixels have 0 here and filled ones 0xFE00, while an unfilled hole would still show
        // 0xFFFF. The first variant becomes the reference for the rest.
        for (const pixel16s& p : out) ASSERT_LE(uint16_t(p.c[3]), 0xFE00);
        if (reference.empty()) reference = out;
        EXPECT_EQ(std::memcmp(out.data(), reference.data(), out.size() * sizeof(pixel16s)), 0) << o.inpaintStripeRows;
    }
}

TEST_F(InpaintTest, BlendOptionsCarryTheFillSettings)
{
    const Scene s{50, 40, [](int x, int y) { return 0.2f + 0.01f * float(x) + 0.005f * float(y); }, [](int x, int y) { return (x - 25) * (x - 25) + (y - 20) * (y - 20) < 100; }};
    for (bool overlap : {false, true}) {
        BlenderOptions blend;
        blend.overlapMode = overlap;
        blend.inpaintInStripes = true;
        blend.inpaintStripeRows = 64;
        FmbOptions fill;
        fill.overlapMode = overlap;
        // Two equal images are needed because inpaint changes its argument. The fill options keep
        // their default stripe fields, so the comparison rests on overlapMode and on stripes
        // having no effect.
        StreamImage* a = scene<pixel16s>(s);
        StreamImage* b = scene<pixel16s>(s);
        PanoInpaint::inpaint(a, blend, false);
        PanoInpaint::inpaint(b, fill, false);
        const auto ra = read<pixel16s>(a), rb = read<pixel16s>(b);
        EXPECT_EQ(std::memcmp(ra.data(), rb.data(), ra.size() * sizeof(pixel16s)), 0) << overlap;
    }
}
