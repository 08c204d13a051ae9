// The render sources as the blender's generic render sees them: the first
// image's scale and size, the overlap test that forms the passes, and the
// pass copies handed to the projector.
#include "blend/DiskBlending.h"
#include "blend/RenderImageSource.h"
#include "core/DiskStreamImgManager.h"
#include "core/PanoImage.h"
#include "core/StreamImage.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kvl;
using namespace kvl::ZTRenderer;

namespace {

// Stands in for the real projector. It draws nothing and reports success, keeping only the
// inputIndex values of each pass in the order they arrive.
struct RecordingProjector : PassProjector {
    std::vector<std::vector<int>> passes;
    bool projectPass(std::vector<RenderImage>& pass, StreamImage&, _trect& written) override
    {
        std::vector<int> indices;
        for (const RenderImage& r : pass) indices.push_back(r.inputIndex);
        passes.push_back(indices);
        written = {0, 0, 1, 1};
        return true;
    }
};

class RenderImageSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stream images need the manager, so it starts before a test body creates one. TearDown
        // shuts it down while the temp folder still exists, because members are destroyed after
        // TearDown.
        DiskStreamImgManager::initialize(temp.wpath());
        // With a field of view of 50 degrees, the photos at 0 and 30 overlap, since their half
        // widths add up to 50. The one at 180 is at least 150 degrees from both.
        for (double yaw : {0.0, 30.0, 180.0}) {
            auto input = std::make_unique<InputImage>();
            input->image = new PanoImage(400, 300, pxBGRA8);
            input->projection.fov = 50.0;
            input->projection.yaw = yaw;
            RenderImage r;
            // A plain pointer into the object that inputs owns. Moving the unique_ptr into the
            // vector leaves the object's address unchanged.
            r.inputImage = input.get();
            r.inputSize = inputFull;
            renders.push_back(r);
            inputs.push_back(std::move(input));
        }
    }

    void TearDown() override { DiskStreamImgManager::shutdown(); }

    testsupport::TempDir temp;
    std::vector<std::unique_ptr<InputImage>> inputs;
    std::vector<RenderImage> renders;
    RecordingProjector projector;
};

TEST_F(RenderImageSourceTest, ScaleSizeAndOverlaps)
{
    RenderImageSource spherical(renders, kTransformSpherical, projector);
    EXPECT_EQ(spherical.imageCount(), 3);
    // The spherical scale is the field of view in degrees, while the flat one below is the width
    // in pixels.
    EXPECT_DOUBLE_EQ(spherical.firstImageScale(), 50.0);
    EXPECT_EQ(spherical.firstImageBytes(), 4 * 400 * 300);
    EXPECT_TRUE(spherical.overlaps(0, 1, 1.0));
    EXPECT_FALSE(spherical.overlaps(0, 2, 1.0));
    RenderImageSource flat(renders, kTransformFlat, projector);
    EXPECT_DOUBLE_EQ(flat.firstImageScale(), 400.0);
    // Without a photo of the chosen size there is no scale.
    renders[0].inputSize = inputThumbnail;
    // The source built earlier notices the change, so it reads the caller's renders and not a
    // snapshot.
    EXPECT_DOUBLE_EQ(spherical.firstImageScale(), -1.0);
}

TEST_F(RenderImageSourceTest, PassesOfNonOverlappingPhotos)
{
    RenderImageSource source(renders, kTransformSpherical, projector);
    BlenderOptions options;
    options.multiImagePass = true;
    // Ten is more than the three photos, so overlap alone decides how the passes split.
    options.maxImagesPerPass = 10;
    DiskBlending blender(&options);
    blender.update({0, 360, -90, 90}, kTransformSpherical, 3600, 1800);
    blender.pendingImages = 3;
    blender.imageDone.assign(3, 0);
    std::vector<int> pass;
    // Photo 0 opens the pass, photo 1 overlaps it and waits, and photo 2 fits beside photo 0.
    blender.fillRenderPipeline(pass, source, false);
    EXPECT_EQ(pass, (std::vector<int>{0, 2}));
    _trect written;
    std::unique_ptr<StreamImage> level0(StreamImage::create(8, 8, pxBGRA16S, fillTransparentBlack));
    ASSERT_TRUE(source.projectImages(pass, *level0, written));
    ASSERT_EQ(source.pass().size(), 2u);
    EXPECT_EQ(source.pass()[1].inputImage, inputs[2].get());
    blender.fillRenderPipeline(pass, source, false);
    EXPECT_EQ(pass, (std::vector<int>{1}));
    EXPECT_TRUE(source.pass().empty()); // the previous pass was released
    // The second fill only selected photos. Nothing was projected after it, so one pass is on
    // record.
    EXPECT_EQ(projector.passes, (std::vector<std::vector<int>>{{0, 2}}));
}

} // namespace
