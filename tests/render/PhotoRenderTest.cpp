// Two real photos of the moon360 sample row, with their known poses and
// lens, rendered through the tiled projection and the 8-bit line writers
// into a panorama, pixel for pixel against a direct reference: the mapper's
// source position of every panorama pixel, sampled bilinearly by hand. The
// same render from streamed copies (released stripe by stripe) and on one
// thread gives the identical panorama.
#include "render/RenderPath.h"
#include "render/Renderer.h"

#include "core/PanoImage.h"
#include "MoonPhotos.h"
#include "resample/StreamKernelSupport.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <string>
#include <vector>

using namespace kvl;
using namespace kvl::test;
using namespace kvl::ZTRenderer;
using namespace kvl::test::moon;

namespace {

::testing::Environment* const streamEnvironment = ::testing::AddGlobalTestEnvironment(new StreamEnvironment);

struct Panorama {
    std::vector<pixel8> pixels = std::vector<pixel8>(size_t(kPanoW) * kPanoH);
    const pixel8& at(int x, int y) const { return pixels[size_t(y) * kPanoW + x]; }
};

// Renders the sources with line type 5 and the fill method into an empty
// panorama; streamed sources get their rectangles from the render.
Panorama render(std::vector<RenderImage>& list, tstripeAction action)
{
    Panorama pano;
    for (pixel8& p : pano.pixels)
        setInvalid(p);
    RenderInByteArray dest(kPanoW, kPanoH, kPanoW * 4, reinterpret_cast<uint8_t*>(pano.pixels.data()));
    tmapLineInfo info;
    info.images = &list;
    info.destination = &dest;
    info.blendMethod = blendFill;
    RenderPath path(list, &dest, linePlain, action, &info);
    std::vector<ImageBoundingBox> boxes;
    // The whole panorama, so that stripes run on below the photos.
    Renderer::projectImages(sourceGeometries(list), &path, makeImageDimension(kPanoW, kPanoH), nullptr, &kSection,
                            kTransformSpherical, {}, nullptr, &boxes, [&](std::vector<ImageBoundingBox>* b) {
                                for (const ImageBoundingBox& box : *b)
                                    list[size_t(box.image)].boundingRect = box.rect;
                            });
    return pano;
}

} // namespace

TEST(PhotoRender, MoonPhotosMatchADirectReference)
{
    InputImage inputs[2];
    for (int i = 0; i < 2; ++i)
        loadPhoto(inputs[i], kPoses[i]);
    if (HasFatalFailure())
        return;
    const mappingTransform target = Renderer::getInverseMapping(kPanoW, kPanoH, &kSection, kTransformSpherical);

    Panorama single[2];
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(kPoses[i].file);
        std::vector<RenderImage> list(1);
        list[0].inputImage = &inputs[i];
        list[0].inputSize = inputFull;
        list[0].imageData = inputs[i].image;
        list[0].setInterpolator(ipBilinear, false);
        single[i] = render(list, stripeReleaseDB);

        const Mapper toPhoto(true, inputs[i].projection.getInverseMapping(makeImageDimension(kW, kH), 0, true),
                             target);
        int compared = 0, covered = 0, worst = 0;
        for (int y = 0; y < kPanoH; ++y)
            for (int x = 0; x < kPanoW; ++x) {
                _t2DR p{double(x), double(y), 0};
                const bool inside = toPhoto.inverseTransform(p) && p.x >= 0 && p.y >= 0 && p.x <= kW - 1 &&
                                    p.y <= kH - 1;
                const pixel8& got = single[i].at(x, y);
                covered += isValid(got);
                // Outside the photo (and beyond the kernel's half pixel of
                // border) nothing is drawn.
                if (!(p.x > -1.5) || !(p.y > -1.5) || p.x > kW + 0.5 || p.y > kH + 0.5)
                    ASSERT_FALSE(isValid(got)) << x << ", " << y;
                if (!inside || p.x > kW - 1.0001 || p.y > kH - 1.0001)
                    continue;
                ASSERT_TRUE(isValid(got)) << x << ", " << y;
                ++compared;
                for (int k = 0; k < 3; ++k) {
                    // The kernel accumulates in single precision and truncates.
                    const double want = bilinear(*inputs[i].image, p.x, p.y, k);
                    const int diff = int(std::lround(std::fabs(got.c[k] - want)));
                    worst = std::max(worst, diff);
                    ASSERT_LE(std::fabs(got.c[k] - want), 1.0) << x << ", " << y << " channel " << k;
                }
                EXPECT_EQ(got.c[3], 0);
            }
        EXPECT_GT(compared, 100000);
        EXPECT_GT(compared, covered * 95 / 100);
        RecordProperty(std::string("worst_") + kPoses[i].file, worst);
    }

    // Both photos with the fill method: every pixel comes from the first
    // photo that has it.
    std::vector<RenderImage> both(2);
    for (int i = 0; i < 2; ++i) {
        both[size_t(i)].inputImage = &inputs[i];
        both[size_t(i)].imageData = inputs[i].image;
        both[size_t(i)].setInterpolator(ipBilinear, false);
    }
    const Panorama pano = render(both, stripeReleaseDB);
    int overlap = 0;
    for (int y = 0; y < kPanoH; ++y)
        for (int x = 0; x < kPanoW; ++x) {
            const pixel8& a = single[0].at(x, y);
            const pixel8& want = isValid(a) ? a : single[1].at(x, y);
            overlap += isValid(a) && isValid(single[1].at(x, y));
            ASSERT_EQ(std::memcmp(&pano.at(x, y), &want, 4), 0) << x << ", " << y;
        }
    EXPECT_GT(overlap, 10000);

    // Streamed copies, released as the stripes pass them, and a render on
    // one thread give the same panorama.
    const int images = DiskStreamImgManager::numberOfImages.load();
    for (RenderImage& r : both) {
        r.streamed = true;
        r.lastMappedLine = -100;
        r.setInterpolator(ipBilinear, false);
    }
    const Panorama streamed = render(both, stripeReleaseDB);
    EXPECT_EQ(std::memcmp(streamed.pixels.data(), pano.pixels.data(), pano.pixels.size() * 4), 0);
    for (RenderImage& r : both) {
        // Both photos end well above the last stripe: their copies went
        // while the render ran.
        EXPECT_GT(r.lastMappedLine, 0);
        EXPECT_LT(r.boundingRect.bottom, kPanoH - Projection::kTileHeight);
        EXPECT_EQ(r.streamImage.load(), nullptr);
        EXPECT_FALSE(r.ownsStreamImage);
    }
    EXPECT_EQ(DiskStreamImgManager::numberOfImages.load(), images);

    ThreadPool::pool.stop();
    ThreadPool::pool.start(1);
    for (RenderImage& r : both) {
        r.streamed = false;
        r.setInterpolator(ipBilinear, false);
    }
    const Panorama oneThread = render(both, stripeNone);
    ThreadPool::pool.stop();
    ThreadPool::pool.start(kStreamWorkers);
    EXPECT_EQ(std::memcmp(oneThread.pixels.data(), pano.pixels.data(), pano.pixels.size() * 4), 0);
}
