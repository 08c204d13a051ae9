// Render sources: every mode's slots sample exactly what the kernels give,
// for in-memory and streamed sources, all pixel types, with and without
// wrap; nearest-neighbour positions; the record's copy and assignment
// rules; the stripe release; and a streamed source converted once however
// many workers sample it first.
#include "render/RenderImage.h"
#include "render/RenderPath.h"

#include "core/PanoImage.h"
#include "resample/StreamKernelSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace kvl;
using namespace kvl::test;

namespace {

::testing::Environment* const streamEnvironment = ::testing::AddGlobalTestEnvironment(new StreamEnvironment);

// The generator is seeded, so equal arguments give the same picture on each call. About one pixel
// in ten gets the no-data alpha, so the kernels also meet gaps between valid neighbours. Checks
// compare against the returned image, not against literal colours.
template <class PX>
std::unique_ptr<tbaseImageData> randomImage(int w, int h, uint32_t seed)
{
    Lcg rng(seed);
    return makeImage<PX>(w, h, [&](int, int) {
        const double opacity = rng.unit() < 0.1 ? 0.0 : 1.0;
        PX p = makePixel<PX>(rng.unit(), rng.unit(), rng.unit(), opacity);
        // The opacity handed to makePixel is not relied on for gaps: the alpha is overwritten with
        // the exact no-data value of this pixel type.
        if (opacity == 0.0)
            p.c[3] = typename PX::component_type(float(noDataAlpha<PX>()));
        return p;
    });
}

template <class PX>
PX callSlot(RenderImage& r, double x, double y)
{
    // Filled with a fixed pattern first, so a slot that leaves part of the pixel unwritten shows
    // up as a mismatch instead of passing on leftover stack bytes.
    PX out;
    std::memset(&out, 0x5A, sizeof out);
    (r.*(r.interpolators.slot<PX>()))(x, y, out);
    return out;
}

// The nearest pixel by the rule int(x + 0.5), or the invalid pixel.
template <class PX>
PX nearest(const tbaseImageData& img, double x, double y, bool wrap)
{
    // Both indices are read only after both calls returned true. Only columns may wrap; rows pass
    // false whatever the caller asks for.
    int ix, iy;
    if (render_detail::nearestIndex(x, img.width, wrap, ix) && render_detail::nearestIndex(y, img.height, false, iy))
        return img.line<PX>(iy)[ix];
    return kernelBuffer<PX>::invalidLine[0];
}

// Chosen for the 10 x 7 image below: inside, on the corner, and past each edge. With the nearest
// rule, -0.75 still gives column 0, since int(-0.25) is 0, while 6.51 gives row 7, one past the
// last.
const double kPositions[][2] = {{3.25, 2.5}, {0.0, 0.0}, {-0.75, 4.4}, {8.6, 5.9}, {11.5, 3.0},
                                {17.2, 1.1}, {5.5, -1.2}, {9.49, 6.51}, {-1.5, 2.0}};

// Runs each combination of source kind, wrap and mode for one pixel type. The in-memory image is
// the reference for both source kinds, because the streamed copy is made from it. Modes below
// ipNearest are compared with the kernel sampler, ipNearest with the index rule above.
template <class PX>
void checkEveryMode()
{
    SCOPED_TRACE(PX::pixelType);
    const auto img = randomImage<PX>(10, 7, 99 + PX::pixelType);
    const auto stream = streamCopy<PX>(*img);
    for (int streamed = 0; streamed < 2; ++streamed)
        for (int wrap = 0; wrap < 2; ++wrap)
            for (int mode = 0; mode <= ipNearest; ++mode) {
                SCOPED_TRACE(testing::Message() << "streamed " << streamed << " wrap " << wrap << " mode " << mode);
                RenderImage r;
                r.streamed = streamed != 0;
                if (r.streamed)
                    r.streamImage = stream.get();
                else
                    r.imageData = img.get();
                r.setInterpolator(tInterpolationMode(mode), wrap != 0);
                for (const auto& p : kPositions) {
                    const PX got = callSlot<PX>(r, p[0], p[1]);
                    const PX want = mode == ipNearest ? nearest<PX>(*img, p[0], p[1], wrap != 0)
                                                      : sample<PX>(*img, mode, wrap != 0, p[0], p[1]);
                    EXPECT_TRUE(samePixel(got, want)) << p[0] << ", " << p[1] << ": " << describe(got) << " vs "
                                                      << describe(want);
                }
                // One streamed copy serves all the rounds, so pins are checked after each mode: a
                // page left pinned is then reported under the trace of the mode that pinned it.
                EXPECT_TRUE(allPinsReleased(*stream));
            }
}

} // namespace

TEST(RenderImageBinding, EverySlotSamplesItsModesKernel)
{
    checkEveryMode<pixel8>();
    checkEveryMode<pixel16>();
    checkEveryMode<pixelHalf>();
    checkEveryMode<pixelFloat>();
}

// Red grows with the column, so a matching pixel identifies the column that was picked. The fixed
// y of 1.2 gives int(1.7), row 1, which leaves x as the only variable.
TEST(RenderImageBinding, NearestNeighbourPositions)
{
    const int W = 6;
    const auto img = makeImage<pixel8>(W, 2, [](int x, int y) { return makePixel<pixel8>(x / 10.0, y / 10.0, 0); });
    const auto stream = streamCopy<pixel8>(*img);
    struct Case {
        double x;
        bool wrap;
        int column; // -1: the invalid pixel
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // With W = 6, -1.4 gives int(-0.9) = 0, but -1.5 gives -1 and is outside. 5.5 gives 6: outside
    // without wrap, column 0 with it. Wrapping takes off one width at most: 11.4 gives 11 and then
    // 5, while 11.5 gives 12, then 6, still outside. NaN and 1e300 have no int value, so they must
    // be refused before the conversion.
    const Case cases[] = {
        {-1.4, false, 0},     {-1.5, false, -1},  {W - 0.5, false, -1}, {W - 0.5, true, 0},
        {2 * W - 0.5, true, -1}, {2 * W - 0.6, true, W - 1}, {nan, false, -1}, {nan, true, -1},
        {1e300, false, -1},   {-1e300, true, -1}, {2.49, false, 2},     {2.5, false, 3},
    };
    for (int streamed = 0; streamed < 2; ++streamed)
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "x " << c.x << " wrap " << c.wrap << " streamed " << streamed);
            RenderImage r;
            r.streamed = streamed != 0;
            if (r.streamed)
                r.streamImage = stream.get();
            else
                r.imageData = img.get();
            r.setInterpolator(ipNearest, c.wrap);
            const pixel8 got = callSlot<pixel8>(r, c.x, 1.2);
            if (c.column < 0)
                EXPECT_TRUE(isInvalidPixel(got)) << describe(got);
            else
                EXPECT_TRUE(samePixel(got, img->line<pixel8>(1)[c.column])) << describe(got);
            EXPECT_TRUE(allPinsReleased(*stream));
        }
}

TEST(RenderImageBinding, UnknownModeKeepsSlotsAndUnboundSlotsGiveNoData)
{
    const auto img = randomImage<pixel8>(5, 5, 3);
    RenderImage r;
    r.imageData = img.get();
    r.setInterpolator(ipBicubic, false);
    // Kept to show that the unknown mode below changes the stored mode and wrap flag but leaves
    // all four member pointers on the bicubic kernels.
    const RenderInterpolators before = r.interpolators;
    r.setInterpolator(tInterpolationMode(13), true);
    EXPECT_EQ(r.interpolationMode, 13);
    EXPECT_TRUE(r.wrap);
    EXPECT_TRUE(before.p8 == r.interpolators.p8 && before.p16 == r.interpolators.p16 &&
                before.pHalf == r.interpolators.pHalf && before.pFloat == r.interpolators.pFloat);

    // A record nobody bound, and its copy, deliver samples without data
    // rather than calling through a null member.
    RenderImage blank;
    RenderImage copy(blank);
    for (RenderImage* s : {&blank, &copy}) {
        EXPECT_TRUE(isInvalidPixel(callSlot<pixel8>(*s, 1, 1)));
        EXPECT_TRUE(isInvalidPixel(callSlot<pixel16>(*s, 1, 1)));
        EXPECT_TRUE(isInvalidPixel(callSlot<pixelHalf>(*s, 1, 1)));
        EXPECT_TRUE(isInvalidPixel(callSlot<pixelFloat>(*s, 1, 1)));
    }
    // An in-memory image without pixels and nothing to reload them from.
    tbaseImageData empty;
    // Gives the image dimensions but no pixel memory, so the position sampled below is inside the
    // picture and only the absence of pixels can make the result invalid.
    empty.setSize(4, 4, pxBGRA8);
    RenderImage r2;
    r2.imageData = &empty;
    r2.setInterpolator(ipBilinear, false);
    EXPECT_TRUE(isInvalidPixel(callSlot<pixel8>(r2, 1, 1)));
}

TEST(RenderImageRecord, CopiesShareCallersImagesButNeverOwnedOnes)
{
    const auto img = randomImage<pixel8>(8, 8, 5);
    const auto callers = streamCopy<pixel8>(*img);
    tImageProjection projection;
    projection.yaw = 12;

    RenderImage a;
    a.streamed = true;
    a.streamImage = callers.get();
    a.projection = &projection;
    a.inputIndex = 4;
    a.boundingRect = {1, 2, 3, 4};
    a.setInterpolator(ipSinc36, true);
    // A claim belongs to the record that made it. If the copy inherited it, the copy would look as
    // if its own conversion were already under way.
    a.streamClaimed = true;
    const RenderImage shared(a);
    EXPECT_EQ(shared.streamImage.load(), callers.get());
    EXPECT_FALSE(shared.ownsStreamImage);
    EXPECT_FALSE(shared.streamClaimed);
    EXPECT_EQ(shared.projection, &projection);
    EXPECT_EQ(shared.inputIndex, 4);
    EXPECT_EQ(shared.boundingRect.bottom, 4);
    EXPECT_TRUE(shared.interpolators.p8 == a.interpolators.p8);

    // An owned copy stays with its record.
    RenderImage owner;
    owner.streamed = true;
    // release() gives up the smart pointer's hold, and the flag on the next line makes the record
    // responsible for deleting the copy.
    owner.streamImage = streamCopy<pixel8>(*img).release();
    owner.ownsStreamImage = true;
    const int images = DiskStreamImgManager::numberOfImages.load();
    {
        // The copy starts with no stream and no ownership; with the same pointer and flag, both
        // destructors would delete one object. The unchanged count after the scope shows that
        // destroying the copy left the owner's stream alone.
        const RenderImage copy(owner);
        EXPECT_EQ(copy.streamImage.load(), nullptr);
        EXPECT_FALSE(copy.ownsStreamImage);
    }
    EXPECT_EQ(DiskStreamImgManager::numberOfImages.load(), images);

    // The image object takes the record's mode when copied.
    RenderImage mem;
    mem.imageData = img.get();
    mem.setInterpolator(ipSpline16, false);
    // Set to a different mode by hand, so the value expected below can only come from copying the
    // record.
    img->interpolationMode = ipBilinear;
    const RenderImage memCopy(mem);
    EXPECT_EQ(img->interpolationMode, ipSpline16);
}

TEST(RenderImageRecord, AssignmentTakesThePointerAndDeletesAnOwnedCopy)
{
    const auto img = randomImage<pixel8>(8, 8, 6);
    tImageProjection mine, theirs;
    mine.yaw = 10;
    theirs.yaw = 20;
    // The empty projection is one object shared by many records. Its yaw is remembered to detect
    // an assignment that writes through the pointer instead of replacing it.
    const double emptyYaw = RenderImage::emptyProjection.yaw;

    RenderImage target;
    target.projection = &mine;
    target.streamed = true;
    target.streamImage = streamCopy<pixel8>(*img).release();
    target.ownsStreamImage = true;
    // This baseline includes the copy the target owns, so the assignment must bring it down by
    // one.
    const int images = DiskStreamImgManager::numberOfImages.load();

    RenderImage source;
    source.projection = &theirs;
    target = source;
    EXPECT_EQ(DiskStreamImgManager::numberOfImages.load(), images - 1);
    EXPECT_EQ(target.projection, &theirs);
    EXPECT_EQ(mine.yaw, 10);
    EXPECT_EQ(theirs.yaw, 20);

    // Assigning a record that uses the shared empty projection leaves it.
    RenderImage plain;
    plain.projection = &mine;
    plain = RenderImage();
    EXPECT_EQ(plain.projection, &RenderImage::emptyProjection);
    EXPECT_EQ(RenderImage::emptyProjection.yaw, emptyYaw);
    EXPECT_EQ(mine.yaw, 10);

    // Self-assignment must not reset the record. The target owns no stream by now, so only the
    // projection pointer is checked.
    target = target;
    EXPECT_EQ(target.projection, &theirs);
}

// Growing moves the records to new storage under the copy rules: the new record gets no stream,
// and the old one deletes its own when destroyed. The count therefore returns to the value taken
// before the stream was made. Size a list fully before its records own streams, or they are lost.
TEST(RenderImageRecord, GrowingVectorDropsOwnedCopies)
{
    const auto img = randomImage<pixel8>(8, 8, 7);
    const int images = DiskStreamImgManager::numberOfImages.load();
    std::vector<RenderImage> list(1);
    list.reserve(1);
    list[0].streamed = true;
    list[0].streamImage = streamCopy<pixel8>(*img).release();
    list[0].ownsStreamImage = true;
    list.resize(8);
    EXPECT_EQ(list[0].streamImage.load(), nullptr);
    EXPECT_EQ(DiskStreamImgManager::numberOfImages.load(), images);
}

TEST(RenderImageStripes, ReleasePassedCopies)
{
    const auto img = randomImage<pixel8>(4, 4, 8);
    struct Case {
        int lastMapped;
        int bottom;
        bool owned;
        bool released;
    };
    const Case cases[] = {
        {64, 200, true, true},    {130, 200, true, false}, {300, 200, true, false}, {-100, 200, true, false},
        {64, 129, true, true},    {130, 129, true, true},  {-100, 129, true, true},  {64, 129, false, false},
        // No rectangle set: only where it was written counts.
        {-100, -1, true, false},  {129, -1, true, true},   {130, -1, true, false},
    };
    using Callback = void (*)(int, std::vector<RenderImage>&);
    // Both callbacks have to follow the same release rule, so each gets a freshly built list.
    for (Callback cb : {&RenderPath::stripeFinishedDB_cb, &RenderPath::stripeFinishedFmb_cb}) {
        std::vector<RenderImage> list(std::size(cases) + 1);
        std::vector<std::unique_ptr<StreamImage>> callers;
        for (size_t i = 0; i < std::size(cases); ++i) {
            RenderImage& r = list[i];
            r.streamed = true;
            r.lastMappedLine = cases[i].lastMapped;
            r.boundingRect = {0, 0, 10, cases[i].bottom};
            if (cases[i].owned) {
                r.streamImage = streamCopy<pixel8>(*img).release();
                r.ownsStreamImage = true;
            } else {
                // Held here so the unowned copies outlive the callback; the records only borrow
                // the pointers.
                callers.push_back(streamCopy<pixel8>(*img));
                r.streamImage = callers.back().get();
            }
        }
        list.back().lastMappedLine = 3; // not streamed: never touched
        cb(130, list);
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(list[i].streamImage.load() == nullptr, cases[i].released);
            EXPECT_EQ(list[i].ownsStreamImage, cases[i].owned && !cases[i].released);
            EXPECT_EQ(list[i].lastMappedLine, cases[i].lastMapped);
        }
    }
}

namespace {
// An input image of w x h 8-bit pixels with colour (x, y, 7), opaque.
void fillInput(InputImage& input, int w, int h)
{
    input.image = new PanoImage(w, h, pxBGRA8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = input.image->line(y) + 4 * x;
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = 7;
            p[3] = 0;
        }
}
} // namespace

TEST(RenderImageStream, FirstSampleConvertsOnceOnManyWorkers)
{
    InputImage input;
    fillInput(input, 40, 30);
    // Built from the input's raw bytes before any sampling, alpha included, so the expected values
    // do not depend on the conversion being tested.
    const auto reference = makeImage<pixel8>(40, 30, [&](int x, int y) {
        pixel8 p;
        std::memcpy(p.c, input.image->line(y) + 4 * x, 4);
        return p;
    });
    std::vector<RenderImage> list(1);
    RenderImage& r = list[0];
    r.inputImage = &input;
    r.inputSize = inputFull;
    r.imageData = input.image;
    r.streamed = true;
    r.setInterpolator(ipBicubic, false);
    EXPECT_EQ(r.streamImage.load(), nullptr); // binding converts nothing

    const int images = DiskStreamImgManager::numberOfImages.load();
    std::vector<pixel8> got(400);
    // Workers race to take the first sample of one shared record, while each writes only its own
    // element of the result. Index 399 gives x = 39.3 and y = 9 * 2.9 + 0.1 = 26.2, so the samples
    // cover all columns, including the right edge, and stay within the 30 rows.
    ComputeParallel::forInterleaved(0, 400, kStreamWorkers, [&](int i, void*) {
        const double x = (i % 40) + 0.3, y = (i / 40) * 2.9 + 0.1;
        (r.*(r.interpolators.p8))(x, y, got[size_t(i)]);
    });
    // Exactly one more stream exists: a second worker converting as well would raise the count
    // further or leave a stream behind.
    EXPECT_EQ(DiskStreamImgManager::numberOfImages.load(), images + 1);
    ASSERT_NE(r.streamImage.load(), nullptr);
    EXPECT_TRUE(r.ownsStreamImage);
    EXPECT_FALSE(r.streamClaimed);
    // Negative, so the stripe release does not take the new copy for one whose lines have already
    // been written.
    EXPECT_EQ(r.lastMappedLine, -100);
    EXPECT_EQ(r.streamImage.load()->interpolationMode, ipBicubic);
    // Pixels that were present stay in memory.
    EXPECT_TRUE(input.image->hasMemory());
    for (int i = 0; i < 400; ++i) {
        const double x = (i % 40) + 0.3, y = (i / 40) * 2.9 + 0.1;
        const pixel8 want = sample<pixel8>(*reference, ipBicubic, false, x, y);
        ASSERT_TRUE(samePixel(got[size_t(i)], want)) << i;
    }
    EXPECT_TRUE(allPinsReleased(*r.streamImage.load()));
}

TEST(RenderImageList, OneBoundRecordPerInput)
{
    InputImage a, b;
    fillInput(a, 6, 4);
    // Smaller than the 6 x 4 full image, and zeroed by hand so that every alpha byte starts as
    // opaque before the mask is applied.
    a.workImage = new PanoImage(3, 2, pxBGRA8);
    std::memset(a.workImage->line(0), 0, 3 * 4);
    std::memset(a.workImage->line(1), 0, 3 * 4);
    fillInput(b, 5, 5);
    BinaryImage* bits = Mask::newBitmap(3, 2);
    Mask::setBit(*bits, 1, 1);
    a.mask.set(bits);

    // Starts longer than the input list, to show that the call also shrinks it. The null input
    // keeps a place of its own, so a record's index still matches its input's index.
    std::vector<RenderImage> out(5);
    RenderImage::getRenderImages({&a, nullptr, &b}, out, inputWork, false, true, ipSinc16, nullptr);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].imageData, a.workImage);
    EXPECT_EQ(out[0].inputImage, &a);
    EXPECT_EQ(out[0].inputSize, inputWork);
    EXPECT_EQ(out[0].interpolationMode, ipSinc16);
    EXPECT_EQ(out[0].projection, &RenderImage::emptyProjection);
    EXPECT_EQ(out[0].lastMappedLine, -1);
    EXPECT_FALSE(out[0].streamed || out[0].wrap || out[0].ownsStreamImage);
    EXPECT_EQ(a.workImage->interpolationMode, ipSinc16);
    // The mask is written into the working image itself, not into a private copy: bit (1, 1) turns
    // the alpha of that pixel, byte 4 * 1 + 3 of row 1, into 255.
    EXPECT_EQ(a.workImage->line(1)[4 * 1 + 3], 255); // masked
    EXPECT_EQ(out[1].imageData, nullptr);
    EXPECT_TRUE(isInvalidPixel(callSlot<pixel8>(out[1], 0, 0)));
    EXPECT_EQ(out[2].imageData, nullptr); // b has no working copy

    // The slots sample the chosen object with the mode's kernel.
    RenderImage::getRenderImages({&b}, out, inputFull, false, false, ipBilinear, nullptr);
    ASSERT_EQ(out.size(), 1u);
    // Input b stores its column and row as the first two colour components, so the sampled pixel
    // tells directly which position was read.
    const pixel8 p = callSlot<pixel8>(out[0], 2.5, 3.0);
    EXPECT_EQ(p.c[0], 2); // between columns 2 and 3: 2.5 truncated
    EXPECT_EQ(p.c[1], 3);
    // The geometry the projection needs comes from the records.
    const std::vector<ZTRenderer::SourceGeometry> g = ZTRenderer::sourceGeometries(out);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].image, &b);
    EXPECT_EQ(g[0].size, inputFull);
}
