// Two real photos of the moon360 sample row projected by the renderer's
// panorama render into 16-bit and float panoramas, pixel for pixel against a
// direct reference: for every panorama pixel the mapper's source position in
// the first photo that covers it, sampled bilinearly by hand, in the
// destination's scale (8-bit values halved into 16 bits, as the panorama
// render's line type does; over 255 into floats). The streamed render gives
// the same panorama from copies it releases, and keeps the source list's
// bookkeeping.
#include "render/RenderPath.h"
#include "render/Renderer.h"

#include "MoonPhotos.h"
#include "core/PanoImage.h"
#include "core/RenderDestination.h"
#include "resample/StreamKernelSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

using namespace kvl;
using namespace kvl::test;
using namespace kvl::ZTRenderer;
namespace moon = kvl::test::moon;

namespace {

::testing::Environment* const streamEnvironment = ::testing::AddGlobalTestEnvironment(new StreamEnvironment);

using moon::Photos;

// Calls f with the pixel (x, y) of a wide panorama in its own type.
template <class Image, class F>
decltype(auto) withPixel(Image& pano, int x, int y, F f)
{
    switch (pano.pixelType) {
    case pxBGRA16: return f(pano.template line<pixel16>(y)[x]);
    case pxBGRAHalf: return f(pano.template line<pixelHalf>(y)[x]);
    default: return f(pano.template line<pixelFloat>(y)[x]);
    }
}

std::unique_ptr<PanoImage> emptyPanorama(tPixelType type, int w = moon::kPanoW, int h = moon::kPanoH)
{
    auto pano = std::make_unique<PanoImage>(w, h, type);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            withPixel(*pano, x, y, [](auto& p) { setInvalid(p); });
    return pano;
}

// The 8-bit value v a channel holds in the panorama's scale: 16 bits hold
// it times 257 halved, floats over 255 (narrowed in half floats). False
// where the channel is not of that form.
bool valueOf(const pixel16& p, int k, int& v)
{
    v = int(std::lround(p.c[k] * 2 / 257.0));
    return ((v * 257) >> 1) == p.c[k];
}
bool valueOf(const pixelFloat& p, int k, int& v)
{
    v = int(std::lround(p.c[k] * 255.0));
    return p.c[k] == float(v) / 255.f;
}
bool valueOf(const pixelHalf& p, int k, int& v)
{
    v = int(std::lround(float(p.c[k]) * 255.0));
    return p.c[k].bits() == half(float(v) / 255.f).bits();
}
bool eightBitValue(const PanoImage& pano, int x, int y, int k, int& v)
{
    return withPixel(pano, x, y, [&](const auto& p) { return isValid(p) && valueOf(p, k, v); });
}
bool hasData(const PanoImage& pano, int x, int y)
{
    return withPixel(pano, x, y, [](const auto& p) { return isValid(p); });
}
bool opaque(const PanoImage& pano, int x, int y)
{
    return withPixel(pano, x, y, [](const auto& p) {
        if constexpr (std::is_same_v<std::decay_t<decltype(p)>, pixel16>)
            return p.c[3] == 0;
        else
            return float(p.c[3]) == 1.f;
    });
}

} // namespace

TEST(PhotoRenderWide, MoonPhotosIntoSixteenBitHalfAndFloatPanoramas)
{
    Photos photos;
    if (HasFatalFailure())
        return;
    const mappingTransform target =
        Renderer::getInverseMapping(moon::kPanoW, moon::kPanoH, &moon::kSection, kTransformSpherical);
    std::vector<Mapper> toPhoto;
    for (InputImage& in : photos.inputs)
        toPhoto.emplace_back(true, in.projection.getInverseMapping(makeImageDimension(moon::kW, moon::kH), 0, true),
                             target);

    for (const tPixelType type : {pxBGRA16, pxBGRAHalf, pxBGRAFloat}) {
        SCOPED_TRACE(type);
        std::vector<RenderImage> list;
        RenderImage::getRenderImages(photos.list, list, inputFull, false, false, ipBilinear, nullptr);
        const std::unique_ptr<PanoImage> pano = emptyPanorama(type);
        RenderInImgData dest(pano.get());
        _trect covered{};
        Renderer::projectImages(list, &dest, makeImageDimension(moon::kPanoW, moon::kPanoH), &covered, nullptr,
                                &moon::kSection, kTransformSpherical, {}, nullptr, nullptr, blendFill, 0, 0);
        EXPECT_GT(covered.right, covered.left);
        for (const RenderImage& r : list) {
            EXPECT_FALSE(r.streamed);
            EXPECT_EQ(r.lastMappedLine, -100); // in-memory sources are not tracked
        }

        int compared = 0, worst = 0;
        for (int y = 0; y < moon::kPanoH; ++y)
            for (int x = 0; x < moon::kPanoW; ++x) {
                // The first photo that reaches the pixel gives it.
                int photo = -1;
                bool outside = true;
                _t2DR p{};
                for (int i = 0; i < 2 && photo < 0; ++i) {
                    _t2DR q{double(x), double(y), 0};
                    if (!toPhoto[size_t(i)].inverseTransform(q))
                        continue;
                    if (q.x > -1.5 && q.y > -1.5 && q.x < moon::kW + 0.5 && q.y < moon::kH + 0.5)
                        outside = false;
                    if (q.x >= 0 && q.y >= 0 && q.x <= moon::kW - 1.0001 && q.y <= moon::kH - 1.0001) {
                        photo = i;
                        p = q;
                    } else if (!outside) {
                        break; // the border band of a photo: not compared
                    }
                }
                if (outside) {
                    ASSERT_FALSE(hasData(*pano, x, y)) << x << ", " << y;
                    continue;
                }
                if (photo < 0)
                    continue;
                ASSERT_TRUE(opaque(*pano, x, y)) << x << ", " << y;
                ++compared;
                for (int k = 0; k < 3; ++k) {
                    int v = 0;
                    ASSERT_TRUE(eightBitValue(*pano, x, y, k, v)) << x << ", " << y << " channel " << k;
                    const double want = moon::bilinear(*photos.inputs[photo].image, p.x, p.y, k);
                    worst = std::max(worst, int(std::lround(std::fabs(v - want))));
                    ASSERT_LE(std::fabs(v - want), 1.0) << x << ", " << y << " channel " << k;
                }
            }
        EXPECT_GT(compared, 200000);
        RecordProperty(std::string("worst_") + std::to_string(int(type)), worst);
    }
}

TEST(PhotoRenderWide, StreamedRenderMatchesTheInMemoryOne)
{
    Photos photos;
    if (HasFatalFailure())
        return;
    const tImageDimension size = makeImageDimension(moon::kPanoW, moon::kPanoH);
    std::vector<RenderImage> list;
    RenderImage::getRenderImages(photos.list, list, inputFull, false, false, ipBilinear, nullptr);
    const std::unique_ptr<PanoImage> inMemory = emptyPanorama(pxBGRAFloat);
    RenderInImgData memoryDest(inMemory.get());
    Renderer::projectImages(list, &memoryDest, size, nullptr, nullptr, &moon::kSection, kTransformSpherical, {},
                            nullptr, nullptr, blendCopy, 0, 0);

    const int streams = DiskStreamImgManager::numberOfImages.load();
    const std::unique_ptr<PanoImage> streamed = emptyPanorama(pxBGRAFloat);
    RenderInImgData streamDest(streamed.get());
    std::vector<ImageBoundingBox> boxes;
    int hookCalls = 0;
    _trect covered{};
    Renderer::projectImages(list, &streamDest, size, &covered, &boxes, &moon::kSection, kTransformSpherical, {},
                            nullptr, nullptr, blendFill,
                            [&](std::vector<ImageBoundingBox>* b, std::vector<RenderImage>& images, bool flag,
                                ColorManagement* cm) {
                                ++hookCalls;
                                EXPECT_EQ(b, &boxes);
                                EXPECT_EQ(&images, &list);
                                EXPECT_FALSE(flag);
                                EXPECT_EQ(cm, nullptr);
                                // The rectangles are set before any pixel is mapped.
                                for (const RenderImage& r : images) {
                                    EXPECT_GE(r.boundingRect.bottom, 0);
                                    EXPECT_EQ(r.streamImage.load(), nullptr);
                                }
                            });
    EXPECT_EQ(hookCalls, 1);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_LE(boxes[0].rect.top, boxes[1].rect.top);
    for (const ImageBoundingBox& b : boxes)
        EXPECT_EQ(std::memcmp(&list[size_t(b.image)].boundingRect, &b.rect, sizeof(_trect)), 0);
    // The streamed render copies each sample whatever the blend argument;
    // both renders draw the photos in the same order.
    for (int y = 0; y < moon::kPanoH; ++y)
        ASSERT_EQ(std::memcmp(streamed->line(y), inMemory->line(y), size_t(moon::kPanoW) * sizeof(pixelFloat)), 0)
            << "row " << y;
    for (const RenderImage& r : list) {
        EXPECT_TRUE(r.streamed);
        EXPECT_GT(r.lastMappedLine, 0);
        EXPECT_EQ(r.streamImage.load(), nullptr);
        EXPECT_FALSE(r.ownsStreamImage);
    }
    EXPECT_EQ(DiskStreamImgManager::numberOfImages.load(), streams);
    EXPECT_GT(covered.bottom, covered.top);

    // Back in memory: the sources are bound to their pixels again.
    const std::unique_ptr<PanoImage> again = emptyPanorama(pxBGRAFloat);
    RenderInImgData againDest(again.get());
    Renderer::projectImages(list, &againDest, size, nullptr, nullptr, &moon::kSection, kTransformSpherical, {},
                            nullptr, nullptr, blendCopy, 0, 0);
    for (int y = 0; y < moon::kPanoH; ++y)
        ASSERT_EQ(std::memcmp(again->line(y), inMemory->line(y), size_t(moon::kPanoW) * sizeof(pixelFloat)), 0)
            << "row " << y;
}

TEST(PhotoRenderWide, OffsetsAndLayerTransparency)
{
    Photos photos;
    if (HasFatalFailure())
        return;
    const tImageDimension size = makeImageDimension(moon::kPanoW, moon::kPanoH);
    std::vector<RenderImage> list;
    RenderImage::getRenderImages({&photos.inputs[0]}, list, inputFull, false, false, ipBilinear, nullptr);
    photos.inputs[0].projection.drawFraction = 0.5f;

    const std::unique_ptr<PanoImage> plain = emptyPanorama(pxBGRA16);
    RenderInImgData plainDest(plain.get());
    Renderer::projectImages(list, &plainDest, size, nullptr, nullptr, &moon::kSection, kTransformSpherical, {},
                            nullptr, nullptr, blendCopy, 0, 0);
    // The same render moved by (30, 20) inside a larger destination.
    constexpr int dx = 30, dy = 20;
    const std::unique_ptr<PanoImage> moved = emptyPanorama(pxBGRA16, moon::kPanoW + dx, moon::kPanoH + dy);
    RenderInImgData movedDest(moved.get());
    Renderer::projectImages(list, &movedDest, size, nullptr, nullptr, &moon::kSection, kTransformSpherical, {},
                            nullptr, nullptr, blendCopy, dx, dy);
    for (int y = 0; y < moon::kPanoH + dy; ++y)
        for (int x = 0; x < moon::kPanoW + dx; ++x) {
            const pixel16& got = moved->line<pixel16>(y)[x];
            if (x < dx || y < dy)
                ASSERT_FALSE(isValid(got)) << x << ", " << y;
            else
                ASSERT_EQ(std::memcmp(&got, &plain->line<pixel16>(y - dy)[x - dx], sizeof(pixel16)), 0)
                    << x << ", " << y;
        }

    // Into 4 bytes a pixel the colours stay whole; wider destinations get
    // them halved. Both carry the layer's transparency.
    std::vector<pixel8> bytes(size_t(moon::kPanoW) * moon::kPanoH);
    for (pixel8& p : bytes)
        setInvalid(p);
    RenderInByteArray byteDest(moon::kPanoW, moon::kPanoH, moon::kPanoW * 4, reinterpret_cast<uint8_t*>(bytes.data()));
    Renderer::projectImages(list, &byteDest, size, nullptr, nullptr, &moon::kSection, kTransformSpherical, {},
                            nullptr, nullptr, blendCopy, 0, 0);
    int compared = 0;
    for (int y = 0; y < moon::kPanoH; ++y)
        for (int x = 0; x < moon::kPanoW; ++x) {
            const pixel8& b = bytes[size_t(y) * moon::kPanoW + x];
            const pixel16& w = plain->line<pixel16>(y)[x];
            ASSERT_EQ(isValid(b), isValid(w)) << x << ", " << y;
            if (!isValid(b) || b.c[3] != 128)
                continue; // the photo's edge
            ++compared;
            ASSERT_EQ(w.c[3], 128 * 257) << x << ", " << y;
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(w.c[k], (b.c[k] * 257) >> 1) << x << ", " << y;
        }
    EXPECT_GT(compared, 100000);
}
