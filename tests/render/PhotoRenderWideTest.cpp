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
#include <vector>

using namespace kvl;
using namespace kvl::test;
using namespace kvl::ZTRenderer;
namespace moon = kvl::test::moon;

namespace {

::testing::Environment* const streamEnvironment = ::testing::AddGlobalTestEnvironment(new StreamEnvironment);

struct Photos {
    InputImage inputs[2];
    std::vector<InputImage*> list{&inputs[0], &inputs[1]};
    Photos()
    {
        for (int i = 0; i < 2; ++i) {
            moon::loadPhoto(inputs[i], moon::kPoses[i]);
            // The panorama render corrects exposure (dithered): without a
            // correction the samples arrive as the kernel gives them.
            delete inputs[i].projection.exposure;
            inputs[i].projection.exposure = nullptr;
        }
    }
};

std::unique_ptr<PanoImage> emptyPanorama(tPixelType type)
{
    auto pano = std::make_unique<PanoImage>(moon::kPanoW, moon::kPanoH, type);
    for (int y = 0; y < moon::kPanoH; ++y) {
        if (type == pxBGRA16)
            for (int x = 0; x < moon::kPanoW; ++x)
                setInvalid(pano->line<pixel16>(y)[x]);
        else
            for (int x = 0; x < moon::kPanoW; ++x)
                setInvalid(pano->line<pixelFloat>(y)[x]);
    }
    return pano;
}

// The value in the panorama's scale, as an 8-bit value: 16 bits hold it
// times 257 halved, floats over 255. False where the pixel has no data or
// the value is not of that form.
bool eightBitValue(const PanoImage& pano, int x, int y, int k, int& v)
{
    if (pano.pixelType == pxBGRA16) {
        const pixel16& p = pano.line<pixel16>(y)[x];
        if (!isValid(p))
            return false;
        v = int(std::lround(p.c[k] * 2 / 257.0));
        return ((v * 257) >> 1) == p.c[k];
    }
    const pixelFloat& p = pano.line<pixelFloat>(y)[x];
    if (!isValid(p))
        return false;
    v = int(std::lround(p.c[k] * 255.0));
    return p.c[k] == float(v) / 255.f;
}
bool hasData(const PanoImage& pano, int x, int y)
{
    return pano.pixelType == pxBGRA16 ? isValid(pano.line<pixel16>(y)[x]) : isValid(pano.line<pixelFloat>(y)[x]);
}
bool opaque(const PanoImage& pano, int x, int y)
{
    return pano.pixelType == pxBGRA16 ? pano.line<pixel16>(y)[x].c[3] == 0 : pano.line<pixelFloat>(y)[x].c[3] == 1.f;
}

} // namespace

TEST(PhotoRenderWide, MoonPhotosIntoSixteenBitAndFloatPanoramas)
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

    for (const tPixelType type : {pxBGRA16, pxBGRAFloat}) {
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
        RecordProperty(type == pxBGRA16 ? "worst16" : "worstFloat", worst);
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
