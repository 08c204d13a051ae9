// The streamed copy of a render source: the area-average reduction (worked
// values, every component type, every output row and column written), and
// conversions with pixels present, after a larger and a smaller reload, with
// a mask, with the claim held by another thread, and when creating the
// stream image fails.
#include "render/AreaReduction.h"
#include "render/RenderImage.h"

#include "core/DiskStreamImgManager.h"
#include "core/PanoImage.h"
#include "imageio/BmpIO.h"
#include "resample/StreamKernelSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kvl;
using namespace kvl::test;

namespace {

::testing::Environment* const streamEnvironment = ::testing::AddGlobalTestEnvironment(new StreamEnvironment);

// A w x h 8-bit image from one channel value per pixel (B = G = R = v,
// alpha 0) or no data (v < 0).
std::unique_ptr<tbaseImageData> image8(int w, int h, std::initializer_list<int> values)
{
    auto img = std::make_unique<tbaseImageData>(w, h, pxBGRA8);
    auto it = values.begin();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, ++it) {
            uint8_t* p = img->line(y) + 4 * x;
            const int v = *it;
            p[0] = p[1] = p[2] = uint8_t(v < 0 ? 0 : v);
            p[3] = v < 0 ? 255 : 0;
        }
    return img;
}

std::vector<int> reduce8(const tbaseImageData& src, int w, int h)
{
    tbaseImageData out(w, h, pxBGRA8);
    EXPECT_TRUE(reduceArea(src, out));
    std::vector<int> v;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = out.line(y) + 4 * x;
            v.push_back(p[3] == 255 ? -1 - p[0] : p[0]);
        }
    return v;
}

} // namespace

TEST(AreaReduction, WorkedValues)
{
    struct Case {
        int w1, h1;
        std::initializer_list<int> in;
        int w0, h0;
        std::vector<int> out; // -1: no data with colour 0
    };
    const Case cases[] = {
        {2, 2, {10, 11, 11, 11}, 1, 1, {11}},   // 10.75 + 0.5
        {2, 2, {10, -1, 11, 11}, 1, 1, {11}},   // three with data: mean 10.67
        {2, 2, {10, -1, 20, 21}, 1, 1, {17}},   // 51 / 3 = 17
        {2, 2, {10, -1, -1, 11}, 1, 1, {-1}},   // weight 2 is not above 2
        {3, 1, {10, 20, 40}, 2, 1, {13, 33}},   // middle split: (10 + 10) / 1.5, (10 + 40) / 1.5
        {3, 1, {10, -1, 40}, 2, 1, {10, 40}},   // weight 1 > 0.75
        {4, 1, {1, 2, 3, 4}, 4, 1, {1, 2, 3, 4}}, // equal sizes copy
        {2, 3, {0, 30, 60, 90, 120, 150}, 1, 2, {35, 115}}, // ry = 1.5: the middle row is shared
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w1 << "x" << c.h1 << " -> " << c.w0 << "x" << c.h0);
        const auto src = image8(c.w1, c.h1, c.in);
        EXPECT_EQ(reduce8(*src, c.w0, c.h0), c.out);
    }
}

// Whatever the ratio, every output pixel is written, and a constant image
// stays constant (rows and columns of the output are never short, never
// written past the end). The pixel types each use their own no-data test.
template <class PX>
void checkConstantReduction()
{
    SCOPED_TRACE(PX::pixelType);
    const PX value = makePixel<PX>(0.25, 0.5, 0.75, 1.0);
    const int sizes[][4] = {{1001, 1000, 1, 1000}, {3, 1000, 3, 999}, {997, 5, 991, 3},
                            {7, 7, 3, 3},          {1000, 3, 999, 1}, {49, 61, 7, 13},
                            {2, 4812, 1, 4811}, {4812, 2, 4811, 1}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s[0] << "x" << s[1] << " -> " << s[2] << "x" << s[3]);
        const auto src = makeImage<PX>(s[0], s[1], [&](int, int) { return value; });
        tbaseImageData out(s[2], s[3], PX::pixelType);
        PX sentinel = makePixel<PX>(0.9, 0.9, 0.9, 1.0);
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                out.line<PX>(y)[x] = sentinel;
        ASSERT_TRUE(reduceArea(*src, out));
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                for (int k = 0; k < 4; ++k)
                    ASSERT_NEAR(comp(out.line<PX>(y)[x], k), comp(value, k), 1e-3 * fullScale<PX>())
                        << x << ", " << y << " channel " << k;
    }
    // Pixels without data by the type's own test drop out of the mean.
    PX none = makePixel<PX>(1, 1, 1, 1);
    none.c[3] = typename PX::component_type(float(noDataAlpha<PX>()));
    const auto src = makeImage<PX>(2, 2, [&](int x, int y) { return x == 1 && y == 1 ? none : value; });
    tbaseImageData out(1, 1, PX::pixelType);
    ASSERT_TRUE(reduceArea(*src, out));
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(comp(out.line<PX>(0)[0], k), comp(value, k), 1e-3 * fullScale<PX>());
}

TEST(AreaReduction, EveryPixelTypeEveryRowAndColumn)
{
    checkConstantReduction<pixel8>();
    checkConstantReduction<pixel16>();
    checkConstantReduction<pixelHalf>();
    checkConstantReduction<pixelFloat>();
}

TEST(AreaReduction, SignedColourStaysSigned)
{
    tbaseImageData src(4, 2, pxBGRA16S), out(2, 1, pxBGRA16S);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            int16_t* p = reinterpret_cast<int16_t*>(src.line(y)) + 4 * x;
            p[0] = int16_t(x < 2 ? -1000 : 2000);
            p[1] = int16_t(-32768);
            p[2] = int16_t(32767);
            p[3] = int16_t(x == 3 && y == 1 ? 0xFFFF : 0);
        }
    ASSERT_TRUE(reduceArea(src, out));
    const int16_t* p = reinterpret_cast<const int16_t*>(out.line(0));
    EXPECT_EQ(p[0], -999); // -1000 + 0.5, truncated toward zero
    EXPECT_EQ(p[1], -32767);
    EXPECT_EQ(p[2], 32767);
    EXPECT_EQ(p[3], 0);
    EXPECT_EQ(p[4], 2000); // three taps with data: weight 3 > 2
    EXPECT_EQ(p[7], 0);
}

TEST(AreaReduction, RefusesSizesItCannotReduce)
{
    const auto src = image8(2, 2, {1, 2, 3, 4});
    tbaseImageData wider(3, 1, pxBGRA8), other(1, 1, pxBGRA16);
    EXPECT_FALSE(reduceArea(*src, wider));
    EXPECT_FALSE(reduceArea(*src, other));
}

namespace {

// An input image whose object for inputFull is w x h, filled with the
// gradient (x * 4, y * 4, 50) (opaque), with a temporary copy of the same
// pixels scaled by (sx, sy) to reload from.
struct ReloadableInput {
    testsupport::TempDir dir;
    InputImage input;

    ReloadableInput(int w, int h, double sx, double sy = 0)
    {
        if (sy == 0)
            sy = sx;
        const int cw = int(w * sx), ch = int(h * sy);
        PanoImage copy(cw, ch, pxBGRA8);
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x) {
                uint8_t* p = copy.line(y) + 4 * x;
                p[0] = uint8_t(int(x / sx) * 4);
                p[1] = uint8_t(int(y / sy) * 4);
                p[2] = 50;
                p[3] = 0;
            }
        const std::wstring path = dir.wpath() + L"copy.bmp";
        EXPECT_TRUE(BmpIO::saveAsRGBBMP(&copy, path.c_str()));
        input.image = new PanoImage(w, h, pxBGRA8);
        input.image->backup = {path, false, 0, -1, cw, ch};
        input.image->freeMemory();
    }
};

std::vector<uint8_t> streamPixel(StreamImage& img, int x, int y)
{
    const uint8_t* line = img.getLine(y, true);
    std::vector<uint8_t> p(line + 4 * x, line + 4 * x + 4);
    img.unlockLine(y);
    return p;
}

RenderImage streamedSource(InputImage& input)
{
    RenderImage r;
    r.inputImage = &input;
    r.inputSize = inputFull;
    r.imageData = input.image;
    r.streamed = true;
    return r;
}

} // namespace

TEST(StreamCopy, ReloadsOfAnotherSizeComeBackAtThePreparedSize)
{
    // Larger both ways (reduced), the same, smaller, wider at the same
    // height (reduced row for row), wider but lower (rescaled).
    const double scales[][2] = {{2, 2}, {1, 1}, {0.5, 0.5}, {2, 1}, {2, 0.5}};
    for (const auto& scale : scales) {
        SCOPED_TRACE(testing::Message() << scale[0] << " x " << scale[1]);
        ReloadableInput source(16, 12, scale[0], scale[1]);
        RenderImage r = streamedSource(source.input);
        r.swapInStreamImage(false, nullptr, ipSinc16);
        StreamImage* s = r.streamImage.load();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->width, 16);
        EXPECT_EQ(s->height, 12);
        EXPECT_EQ(s->interpolationMode, ipSinc16);
        EXPECT_TRUE(r.ownsStreamImage);
        EXPECT_EQ(r.lastMappedLine, -100);
        EXPECT_FALSE(r.streamClaimed);
        // Reloaded pixels are dropped again; the object keeps its size.
        EXPECT_FALSE(source.input.image->hasMemory());
        EXPECT_EQ(source.input.image->width, 16);
        // Even positions: where a smaller reload is picked up exactly.
        for (int y = 0; y < 12; y += 2)
            for (int x = 0; x < 16; x += 2) {
                const std::vector<uint8_t> want{uint8_t(x * 4), uint8_t(y * 4), 50, 0};
                EXPECT_EQ(streamPixel(*s, x, y), want) << x << ", " << y;
            }
        EXPECT_TRUE(allPinsReleased(*s));
    }
}

TEST(StreamCopy, PresentPixelsStayAndTheMaskIsApplied)
{
    InputImage input;
    input.image = new PanoImage(8, 4, pxBGRA8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            uint8_t* p = input.image->line(y) + 4 * x;
            p[0] = p[1] = p[2] = uint8_t(10 * x + y);
            p[3] = 0;
        }
    BinaryImage* bits = Mask::newBitmap(8, 4);
    Mask::setBit(*bits, 3, 2);
    input.mask.set(bits);

    RenderImage r = streamedSource(input);
    r.swapInStreamImage(false, nullptr, ipBilinear);
    StreamImage* s = r.streamImage.load();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(input.image->hasMemory());
    EXPECT_EQ(streamPixel(*s, 3, 2)[3], 255);
    EXPECT_EQ(streamPixel(*s, 4, 2), (std::vector<uint8_t>{42, 42, 42, 0}));

    // A record that has its copy only takes and clears the claim.
    r.swapInStreamImage(false, nullptr, ipBilinear);
    EXPECT_EQ(r.streamImage.load(), s);
    EXPECT_FALSE(r.streamClaimed);
}

TEST(StreamCopy, HeldClaimReturnsAtOnceAndFailuresReleaseEverything)
{
    ReloadableInput source(8, 6, 1.0);
    RenderImage r = streamedSource(source.input);
    r.setInterpolator(ipBilinear, false);

    // Another thread converts: nothing happens, the lock stays free, and a
    // sample is left as the caller preset it.
    r.streamClaimed = true;
    r.swapInStreamImage(false, nullptr, ipBilinear);
    EXPECT_EQ(r.streamImage.load(), nullptr);
    ASSERT_TRUE(Multithreading::csn[3].try_lock());
    Multithreading::csn[3].unlock();
    pixel8 out;
    setInvalid(out);
    (r.*(r.interpolators.p8))(2, 2, out);
    EXPECT_EQ(out.c[3], 255);
    r.streamClaimed = false;

    // Creating the stream image fails (no manager): the claim and both
    // locks are released on the way out.
    DiskStreamImgManager::shutdown();
    EXPECT_THROW((r.*(r.interpolators.p8))(2, 2, out), std::exception);
    testsupport::TempDir temp;
    DiskStreamImgManager::initialize(temp.wpath());
    EXPECT_FALSE(r.streamClaimed);
    ASSERT_TRUE(Multithreading::csn[2].try_lock());
    Multithreading::csn[2].unlock();
    ASSERT_TRUE(Multithreading::csn[3].try_lock());
    Multithreading::csn[3].unlock();
    EXPECT_EQ(r.streamImage.load(), nullptr);

    // The next sample converts.
    (r.*(r.interpolators.p8))(2, 2, out);
    ASSERT_NE(r.streamImage.load(), nullptr);
    EXPECT_EQ(out.c[0], 8);
    EXPECT_EQ(out.c[1], 8);
}

TEST(StreamCopy, InMemorySourceReloadsWhenBound)
{
    ReloadableInput source(8, 6, 1.0);
    BinaryImage* bits = Mask::newBitmap(8, 6);
    Mask::setBit(*bits, 2, 3);
    source.input.mask.set(bits);
    RenderImage r;
    r.inputImage = &source.input;
    r.imageData = source.input.image;
    r.setInterpolator(ipNearest, false);
    ASSERT_TRUE(source.input.image->hasMemory());
    pixel8 out;
    (r.*(r.interpolators.p8))(5, 4, out);
    EXPECT_EQ(out.c[0], 20);
    EXPECT_EQ(out.c[1], 16);
    EXPECT_EQ(out.c[3], 0);
    (r.*(r.interpolators.p8))(2, 3, out);
    EXPECT_EQ(out.c[3], 255); // the mask was applied to the reloaded pixels
}
