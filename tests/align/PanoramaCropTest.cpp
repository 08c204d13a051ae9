// The automatic crop over rendered coverage maps and the horizon
// straightening through the re-projection interface.
#include "align/PanoramaOrientation.h"
#include "core/PanoImage.h"
#include "core/ThreadPool.h"
#include "render/Renderer.h"

#include "align/SampleRowPoses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

using namespace kvl;

namespace {

// Equirectangular input images: yaw and pitch say where their centre looks,
// a width x height image spanning fov degrees across.
class Images {
public:
    InputImage* add(double yaw, double pitch, double fov, int width, int height,
                    tTransformType type = kTransformSpherical)
    {
        owned.push_back(std::make_unique<InputImage>());
        InputImage* image = owned.back().get();
        image->workImage = new PanoImage(width, height, pxBGRA8);
        for (int y = 0; y < height; ++y)
            std::fill(image->workImage->line<uint32_t>(y), image->workImage->line<uint32_t>(y) + width, 0x00808080u);
        image->projection.projectionType = type;
        image->projection.yaw = yaw;
        image->projection.pitch = pitch;
        image->projection.fov = fov;
        list.push_back(image);
        return image;
    }
    InputImages list;

private:
    std::vector<std::unique_ptr<InputImage>> owned;
};

_tFOVSection crop(Images& images, int limit = 0, bool coverage = true)
{
    PanoramaOrientation o(&images.list);
    _tFOVSection s;
    o.calcCrop(s, limit, coverage);
    return s;
}

class PanoramaCrop : public ::testing::Test {
protected:
    void SetUp() override { ThreadPool::pool.start(4); }
    void TearDown() override { ThreadPool::pool.stop(); }
};

} // namespace

TEST(CoverageMapSize, SidesFollowTheSpan)
{
    struct Case {
        double span, extent;
        int width, height;
        bool ok;
    } cases[] = {
        {90, 10, 900, 100, true},  // shorter side raised to 100
        {360, 180, 256, 128, true}, // full sphere
        {360, 60, 600, 100, true},
        {20, 40, 100, 200, true},   // narrow: the width is raised first
        {0.1, 0.0005, 100, 100, true},
        {0, 10, 0, 0, false},
    };
    for (const Case& c : cases) {
        int w = -1, h = -1;
        EXPECT_EQ(coverageMapSize(c.span, c.extent, w, h), c.ok) << c.span << " x " << c.extent;
        if (c.ok) {
            EXPECT_EQ(w, c.width) << c.span << " x " << c.extent;
            EXPECT_EQ(h, c.height) << c.span << " x " << c.extent;
        }
    }
}

TEST_F(PanoramaCrop, WithoutCoverageTheBoundingBox)
{
    Images images;
    images.add(60, 0, 100, 200, 100);
    _tFOVSection box{0, 360, -90, 90};
    Renderer::getValidSection(std::vector<InputImage*>(images.list.begin(), images.list.end()), inputWork, &box);
    const _tFOVSection got = crop(images, 0, false);
    EXPECT_EQ(got.panLeft, box.panLeft);
    EXPECT_EQ(got.panRight, box.panRight);
    EXPECT_EQ(got.tiltTop, box.tiltTop);
    EXPECT_EQ(got.tiltBottom, box.tiltBottom);
    EXPECT_NEAR(got.panRight - got.panLeft, 100, 1.0);
    // No images: the start section, limited for cylindrical panoramas.
    Images none;
    const _tFOVSection limited = crop(none, 1, true);
    EXPECT_EQ(limited.panLeft, 0);
    EXPECT_EQ(limited.panRight, 360);
    EXPECT_EQ(limited.tiltTop, -70);
    EXPECT_EQ(limited.tiltBottom, 70);
}

TEST_F(PanoramaCrop, FullyCoveredPartialPanoramaLosesOneColumnEachSide)
{
    Images images;
    images.add(60, 0, 120, 240, 120); // 120 x 60 degrees, fills its own box
    _tFOVSection box{0, 360, -90, 90};
    Renderer::getValidSection(std::vector<ZTRenderer::SourceGeometry>{{images.list[0], inputWork}}, &box);
    int w, h;
    ASSERT_TRUE(coverageMapSize(box.panRight - box.panLeft, box.tiltBottom - box.tiltTop, w, h));
    const double dx = (box.panRight - box.panLeft) / w;
    const _tFOVSection got = crop(images);
    EXPECT_NEAR(got.panLeft, box.panLeft + dx, 1e-9);
    EXPECT_NEAR(got.panRight, box.panRight - dx, 1e-9);
    EXPECT_NEAR(got.tiltTop, box.tiltTop, 1e-9);
    EXPECT_NEAR(got.tiltBottom, box.tiltBottom, 1e-9);
}

TEST_F(PanoramaCrop, ClosedPanoramaNeverCutsColumns)
{
    // A full turn covered between tilts -30 and 30, with ragged top and
    // bottom edges from a second, taller image.
    Images images;
    images.add(180, 0, 360, 720, 120);
    images.add(90, 0, 20, 40, 160); // reaches tilts of +-40 over 20 degrees
    const _tFOVSection got = crop(images);
    EXPECT_EQ(got.panLeft, 0);
    EXPECT_EQ(got.panRight, 360);
    EXPECT_GT(got.tiltTop, -40);
    EXPECT_LE(got.tiltTop, -29);
    EXPECT_LT(got.tiltBottom, 40);
    EXPECT_GE(got.tiltBottom, 29);
}

TEST_F(PanoramaCrop, BandOfHolesIsCutStripByStrip)
{
    // A wide image and a smaller one that sticks out below its left half:
    // the band below the wide image is half empty and is cut away strip by
    // strip, unless that would lose a quarter of the covered pixels.
    struct Case {
        double pitch;     // of the small image, which is 30 degrees tall
        double lowest, highest; // where the bottom edge may end
    } cases[] = {{-10, 14.5, 15.5}, {-20, 15.5, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pitch);
        Images images;
        images.add(100, 0, 120, 240, 60);      // pans 40..160, tilts -15..15
        images.add(70, c.pitch, 60, 120, 60);  // pans about 40..100
        _tFOVSection box{0, 360, -90, 90};
        Renderer::getValidSection(std::vector<InputImage*>(images.list.begin(), images.list.end()), inputWork, &box);
        ASSERT_NEAR(box.tiltBottom, 15 - c.pitch, 0.5);
        const _tFOVSection got = crop(images);
        EXPECT_GE(got.tiltBottom, c.lowest);
        EXPECT_LE(got.tiltBottom, c.highest);
        EXPECT_NEAR(got.tiltTop, -15, 0.5);
        EXPECT_NEAR(got.panRight, 160, 1.0);
        EXPECT_GT(got.panLeft, box.panLeft);
    }
}

TEST_F(PanoramaCrop, PixelsWithoutDataAreHoles)
{
    // The right half of the image holds no data: the crop keeps the left half.
    Images images;
    InputImage* image = images.add(100, 0, 120, 240, 60); // pans 40..160
    for (int y = 0; y < 60; ++y)
        std::fill(image->workImage->line<uint32_t>(y) + 120, image->workImage->line<uint32_t>(y) + 240, 0xff000000u);
    const _tFOVSection got = crop(images);
    EXPECT_NEAR(got.panLeft, 40, 1.0);
    EXPECT_NEAR(got.panRight, 100, 1.0);
    EXPECT_NEAR(got.tiltTop, -15, 0.5);
    EXPECT_NEAR(got.tiltBottom, 15, 0.5);
}

TEST_F(PanoramaCrop, CylindricalLimitClampsTheTilts)
{
    Images images;
    images.add(180, 0, 360, 360, 160); // a full turn, tilts -80..80
    const _tFOVSection free = crop(images, 0);
    EXPECT_LT(free.tiltTop, -75);
    const _tFOVSection limited = crop(images, 1);
    EXPECT_EQ(limited.tiltTop, -70);
    EXPECT_EQ(limited.tiltBottom, 70);
}

namespace {

// Records the view it is asked for and renders a constant image.
class FakeReprojection : public IPanoramaReprojection {
public:
    void fieldOfViewLimits(double& lo, double& hi) const override
    {
        lo = minFov;
        hi = maxFov;
    }
    PanoImage* renderView(PanoImage& source, const _tFOVSection& section, tTransformType type,
                          const PanoramaView& v, const ProgressFn& progress) override
    {
        ++calls;
        view = v;
        sectionSeen = section;
        typeSeen = type;
        if (progress) progress(1, 1);
        if (fail) return nullptr;
        PanoImage* out = new PanoImage(v.width, v.height, tPixelType(source.pixelType));
        for (int y = 0; y < v.height; ++y)
            std::fill(out->line<uint32_t>(y), out->line<uint32_t>(y) + v.width, 0x01020304u);
        return out;
    }
    double minFov = 1, maxFov = 160;
    bool fail = false;
    int calls = 0;
    PanoramaView view;
    _tFOVSection sectionSeen;
    tTransformType typeSeen = 0;
};

} // namespace

TEST(PanoramaStraighten, ViewThroughTheImageAngles)
{
    struct Case {
        double minFov, maxFov, fov;
    } cases[] = {{1, 160, 90}, {100, 160, 100}, {100, 95, 95}, {1, 60, 60}};
    for (const Case& c : cases) {
        Images images;
        InputImage* pano = images.add(0, 0, 360, 400, 200);
        pano->projection.pitch = 4;
        pano->projection.roll = -2;
        FakeReprojection fake;
        fake.minFov = c.minFov;
        fake.maxFov = c.maxFov;
        PanoramaOrientation o(&images.list, &fake);
        ASSERT_TRUE(o.applyPanoramaStraightenHorizon(pano, {0, 360, -90, 90}, kTransformSpherical));
        EXPECT_EQ(fake.view.fov, c.fov);
        EXPECT_EQ(fake.view.width, 400);
        EXPECT_EQ(fake.view.height, 200);
        EXPECT_EQ(fake.view.pan, 0);
        EXPECT_EQ(fake.view.tilt, 0);
        EXPECT_EQ(fake.view.type, kTransformSpherical);
        EXPECT_EQ(fake.view.interpolation, ipBicubic);
        const double pixelsPerRadian = 400 / (2 * M_PI);
        EXPECT_NEAR(fake.view.scale, std::tan(c.fov * M_PI / 360) * pixelsPerRadian / 200, 1e-12);
        EXPECT_NEAR(fake.sectionSeen.tiltBottom, M_PI / 2, 1e-15);
        const tmatrix4x4 m = pano->projection.getImageMatrix(makeImageDimension(400, 200), 0, true);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_EQ(fake.view.rotation.m[i][j], m.m[i][j]);
        EXPECT_EQ(pano->workImage->line<uint32_t>(199)[399], 0x01020304u);
    }
}

TEST(PanoramaStraighten, FailsWithoutAReprojectionAndKeepsThePixels)
{
    Images images;
    InputImage* pano = images.add(0, 0, 360, 40, 20);
    PanoramaOrientation unwired(&images.list);
    EXPECT_FALSE(unwired.applyPanoramaStraightenHorizon(pano, {0, 360, -90, 90}, kTransformSpherical));
    FakeReprojection fake;
    fake.fail = true;
    PanoramaOrientation o(&images.list, &fake);
    EXPECT_FALSE(o.applyPanoramaStraightenHorizon(pano, {0, 360, -90, 90}, kTransformCylindrical));
    EXPECT_EQ(fake.calls, 1);
    EXPECT_EQ(fake.typeSeen, kTransformCylindrical);
    EXPECT_EQ(pano->workImage->line<uint32_t>(0)[0], 0x00808080u);
    EXPECT_FALSE(o.applyPanoramaStraightenHorizon(nullptr, {0, 360, -90, 90}, kTransformSpherical));
}

TEST(PanoramaCropThreads, SameCropOnOneWorkerAndMany)
{
    std::vector<_tFOVSection> results;
    for (int threads : {1, 4}) {
        ThreadPool::pool.start(threads);
        Images images;
        images.add(100, 0, 120, 240, 60);
        images.add(70, -12, 60, 120, 60);
        images.add(140, 8, 50, 100, 60);
        results.push_back(crop(images));
        ThreadPool::pool.stop();
    }
    EXPECT_EQ(results[0].panLeft, results[1].panLeft);
    EXPECT_EQ(results[0].panRight, results[1].panRight);
    EXPECT_EQ(results[0].tiltTop, results[1].tiltTop);
    EXPECT_EQ(results[0].tiltBottom, results[1].tiltBottom);
}

TEST_F(PanoramaCrop, SampleRowCropsToItsCommonBand)
{
    // The camera looks about 8 degrees down (tilt +8 counting downward);
    // each photo covers about 21 degrees above and below its centre.
    using namespace zentrel_test;
    Images images;
    for (const auto& p : kSampleRowPoses) {
        InputImage* image = images.add(p[0], 0, kSampleRowFov, kSampleRowWidth, kSampleRowHeight, kTransformRectilinear);
        image->projection.pitch = p[1];
        image->projection.roll = p[2];
    }
    const _tFOVSection got = crop(images);
    EXPECT_EQ(got.panLeft, 0);
    EXPECT_EQ(got.panRight, 360);
    // Inside every photo's band, and not much less than the band they share.
    EXPECT_GT(got.tiltTop, 8 - 21.3 - 1);
    EXPECT_LT(got.tiltBottom, 8 + 21.3 + 1);
    EXPECT_GT(got.tiltBottom - got.tiltTop, 30);
    std::printf("sample row crop: tilts %.2f .. %.2f\n", got.tiltTop, got.tiltBottom);
}
