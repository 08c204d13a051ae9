// The blender's generic render over the real render pipeline: two photos of
// the moon360 sample row, the second brightened so that a hard seam would
// show, blended through the render-image source with the pipeline's pass
// projector. Away from the overlap the panorama is each photo projected
// directly (the blend's 16 bits are twice the render's half scale); across
// the overlap the brightness changes gradually, without a step at the seam.
#include "singlerow/RenderPassProjector.h"

#include "StreamPoolEnvironment.h"
#include "blend/BlendFixtures.h"
#include "blend/DiskBlending.h"
#include "core/PanoImage.h"
#include "core/RenderDestination.h"
#include "core/StreamImage.h"
#include "render/MoonPhotos.h"
#include "render/Renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace kvl;
using namespace kvl::ZTRenderer;
namespace moon = kvl::test::moon;

namespace {

const auto* const env = ::testing::AddGlobalTestEnvironment(new StreamPoolEnvironment);

// How much brighter the second photo is made, in 8-bit levels.
constexpr int kBrighten = 24;

// The moon photos, the second brightened.
struct Photos : moon::Photos {
    Photos()
    {
        if (!inputs[1].image) return; // the photo did not load: the test stops
        PanoImage& second = *inputs[1].image;
        for (int y = 0; y < second.height; ++y) {
            uint8_t* row = second.line(y);
            for (int x = 0; x < second.width; ++x)
                for (int k = 0; k < 3; ++k)
                    row[4 * x + k] = uint8_t(std::min(255, row[4 * x + k] + kBrighten));
        }
    }
};

// One photo rendered alone into a 16-bit panorama at the render's half
// scale; pixels it does not reach stay without data.
std::unique_ptr<PanoImage> projectDirectly(InputImage* photo)
{
    auto pano = std::make_unique<PanoImage>(moon::kPanoW, moon::kPanoH, pxBGRA16);
    for (int y = 0; y < moon::kPanoH; ++y)
        for (int x = 0; x < moon::kPanoW; ++x) setInvalid(pano->line<pixel16>(y)[x]);
    std::vector<InputImage*> one{photo};
    std::vector<RenderImage> list;
    RenderImage::getRenderImages(one, list, inputFull, false, false, ipBilinear, nullptr);
    RenderInImgData dest(pano.get());
    Renderer::projectImages(list, &dest, makeImageDimension(moon::kPanoW, moon::kPanoH), nullptr, nullptr,
                            &moon::kSection, kTransformSpherical, {}, nullptr, nullptr, blendCopy, 0, 0);
    return pano;
}

bool covers(const PanoImage& pano, int x, int y) { return isValid(pano.line<pixel16>(y)[x]); }

struct Blend {
    bool ok = false;
    std::vector<uint16_t> pixels; // 4 values per pixel
    int width = 0, height = 0;
    uint16_t at(int x, int y, int k) const { return pixels[(size_t(y) * size_t(width) + size_t(x)) * 4 + size_t(k)]; }
};

Blend blendThroughPipeline(Photos& photos, bool streamed, int seamColumn)
{
    std::vector<RenderImage> renders;
    RenderImage::getRenderImages(photos.list, renders, inputFull, false, false, ipBilinear, nullptr);
    for (size_t i = 0; i < renders.size(); ++i) renders[i].inputIndex = int(i);
    RenderPassProjector projector(moon::kSection, kTransformSpherical, streamed);
    RenderImageSource source(renders, kTransformSpherical, projector);
    BlenderOptions options;
    DiskBlending blender(&options);
    blender.update(moon::kSection, kTransformSpherical, moon::kPanoW, moon::kPanoH);
    blendtest::ColumnSeam seam(seamColumn, blender.seamScale);
    StreamImage* out = nullptr;
    Blend blend;
    blend.ok = blender.render(out, source, seam, {}, {});
    if (out) {
        blend.pixels = blendtest::readAll(*out);
        blend.width = out->width;
        blend.height = out->height;
        delete out;
    }
    return blend;
}

} // namespace

TEST(RenderPassProjector, MoonPhotosBlendLikeTheirDirectProjections)
{
    Photos photos;
    if (HasFatalFailure())
        return;
    const std::unique_ptr<PanoImage> direct[2] = {projectDirectly(&photos.inputs[0]),
                                                  projectDirectly(&photos.inputs[1])};
    // The overlap's columns on the middle row, and the seam in its middle.
    int overlapLeft = moon::kPanoW, overlapRight = 0;
    for (int x = 0; x < moon::kPanoW; ++x)
        if (covers(*direct[0], x, moon::kPanoH / 2) && covers(*direct[1], x, moon::kPanoH / 2)) {
            overlapLeft = std::min(overlapLeft, x);
            overlapRight = std::max(overlapRight, x + 1);
        }
    ASSERT_GT(overlapRight - overlapLeft, 100);
    const int seamColumn = (overlapLeft + overlapRight) / 2;

    const Blend blend = blendThroughPipeline(photos, false, seamColumn);
    ASSERT_TRUE(blend.ok);
    ASSERT_EQ(blend.width, moon::kPanoW);
    ASSERT_EQ(blend.height, moon::kPanoH);

    // Each photo's own area, a margin away from the other photo and from
    // its own border (where the pyramid reaches across): the blend is the
    // direct projection, doubled back to 16 bits.
    constexpr int kMargin = 40;
    auto nearOther = [&](int other, int x, int y) {
        for (int dy = -kMargin; dy <= kMargin; dy += 4)
            for (int dx = -kMargin; dx <= kMargin; dx += 4) {
                const int xx = x + dx, yy = y + dy;
                if (xx < 0 || yy < 0 || xx >= moon::kPanoW || yy >= moon::kPanoH) continue;
                if (covers(*direct[other], xx, yy) || !covers(*direct[1 - other], xx, yy)) return true;
            }
        return false;
    };
    int compared[2] = {0, 0};
    double worst = 0;
    for (int y = 0; y < moon::kPanoH; y += 2)
        for (int x = 0; x < moon::kPanoW; x += 2)
            for (int i = 0; i < 2; ++i) {
                if (!covers(*direct[i], x, y) || covers(*direct[1 - i], x, y) || nearOther(1 - i, x, y)) continue;
                ++compared[i];
                const pixel16& want = direct[i]->line<pixel16>(y)[x];
                for (int k = 0; k < 3; ++k) {
                    const double diff = std::fabs(double(blend.at(x, y, k)) - 2.0 * double(want.c[k])) / 257.0;
                    worst = std::max(worst, diff);
                    ASSERT_LE(diff, 1.5) << "photo " << i << " at " << x << ", " << y << " channel " << k;
                }
            }
    EXPECT_GT(compared[0], 5000);
    EXPECT_GT(compared[1], 5000);
    RecordProperty("worst_exclusive_8bit", int(std::lround(worst * 100)));

    // Across the overlap: the row-averaged change from column to column,
    // less the first photo's own, never jumps. A hard seam would step by
    // the whole brightening at the seam column.
    double worstStep = 0;
    for (int x = overlapLeft + 4; x + 1 < overlapRight - 4; ++x) {
        double step = 0;
        int rows = 0;
        for (int y = moon::kPanoH / 4; y < 3 * moon::kPanoH / 4; ++y) {
            if (!covers(*direct[0], x, y) || !covers(*direct[0], x + 1, y) || !covers(*direct[1], x, y) ||
                !covers(*direct[1], x + 1, y))
                continue;
            for (int k = 0; k < 3; ++k) {
                const double own = 2.0 * (double(direct[0]->line<pixel16>(y)[x + 1].c[k]) -
                                          double(direct[0]->line<pixel16>(y)[x].c[k]));
                step += (double(blend.at(x + 1, y, k)) - double(blend.at(x, y, k)) - own) / 257.0;
            }
            ++rows;
        }
        ASSERT_GT(rows, 0) << x;
        worstStep = std::max(worstStep, std::fabs(step / (3.0 * rows)));
    }
    RecordProperty("worst_overlap_step_8bit", int(std::lround(worstStep * 100)));
    EXPECT_LT(worstStep, kBrighten / 6.0);

    // From streamed copies of the photos the blend is the same.
    const Blend streamed = blendThroughPipeline(photos, true, seamColumn);
    ASSERT_TRUE(streamed.ok);
    int maxDiff = 0;
    for (size_t i = 0; i < blend.pixels.size(); ++i)
        maxDiff = std::max(maxDiff, std::abs(int(blend.pixels[i]) - int(streamed.pixels[i])));
    EXPECT_LE(maxDiff, 64); // the pool's workers dither differently
}
