// The straightening of an imported panorama through the engine's
// re-projection: a panorama turned by its image angles comes back level.
#include "singlerow/PanoramaReprojection.h"

#include "align/PanoramaOrientation.h"
#include "core/PanoImage.h"
#include "core/ThreadPool.h"
#include "singlerow/EngineStart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

using namespace kvl;

namespace {

constexpr int kW = 720, kH = 360; // half a degree per pixel

class Straighten : public ::testing::Test {
protected:
    void SetUp() override { ThreadPool::pool.start(4); }
    void TearDown() override { ThreadPool::pool.stop(); }
};

// A grey full sphere with a black horizon line (rows 179 and 180) and, with
// meridian, a black meridian (columns 90 and 91).
std::unique_ptr<InputImage> horizonPanorama(double yaw, double pitch, double roll, bool meridian = false)
{
    auto image = std::make_unique<InputImage>();
    image->workImage = new PanoImage(kW, kH, pxBGRA8);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint8_t v = (y == 179 || y == 180 || (meridian && (x == 90 || x == 91))) ? 0 : 200;
            uint8_t* p = image->workImage->line(y) + 4 * x;
            p[0] = p[1] = p[2] = v;
            p[3] = 0;
        }
    image->projection.projectionType = kTransformSpherical;
    image->projection.yaw = yaw;
    image->projection.pitch = pitch;
    image->projection.roll = roll;
    image->projection.fov = 360;
    return image;
}

// The darkest row of column x (the horizon line's centre).
double horizonRowAt(const PanoImage& img, int x)
{
    double sum = 0, weight = 0;
    for (int y = 0; y < kH; ++y) {
        const double w = 200 - img.line(y)[4 * x];
        if (w > 20) {
            sum += w * y;
            weight += w;
        }
    }
    return weight > 0 ? sum / weight : -1;
}

} // namespace

// At yaw 180 the panorama's centre looks at pan 180, its own centre column:
// without pitch and roll the straightening keeps every pixel.
TEST_F(Straighten, LevelPanoramaKeepsItsPixels)
{
    auto pano = horizonPanorama(180, 0, 0, true);
    const PanoImage before(pano->workImage);
    InputImages list{pano.get()};
    PanoramaOrientation o(&list, &engineReprojection());
    ASSERT_TRUE(o.applyPanoramaStraightenHorizon(pano.get(), {0, 360, -90, 90}, kTransformSpherical));
    const PanoImage& out = *pano->workImage;
    ASSERT_EQ(out.width, kW);
    ASSERT_EQ(out.height, kH);
    int worst = 0;
    for (int y = 1; y < kH - 1; ++y)
        for (int x = 0; x < kW; ++x)
            for (int k = 0; k < 4; ++k)
                worst = std::max(worst, std::abs(int(out.line(y)[4 * x + k]) - int(before.line(y)[4 * x + k])));
    EXPECT_LE(worst, 1);
}

// A panorama whose centre looks up by the pitch (or is rolled) shows its
// horizon line on a great circle of the level panorama: up by the pitch
// where the centre looks, down by it behind, on the horizon a quarter turn
// aside; a roll lifts one side and lowers the other.
TEST_F(Straighten, TurnedPanoramaComesBackLevel)
{
    struct Case {
        double pitch, roll;
    } cases[] = {{10, 0}, {-20, 0}, {0, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pitch + 100 * c.roll);
        auto pano = horizonPanorama(180, c.pitch, c.roll);
        InputImages list{pano.get()};
        PanoramaOrientation o(&list, &engineReprojection());
        ASSERT_TRUE(o.applyPanoramaStraightenHorizon(pano.get(), {0, 360, -90, 90}, kTransformSpherical));
        const PanoImage& out = *pano->workImage;
        for (int x = 0; x < kW; x += 45) {
            const double row = horizonRowAt(out, x);
            const double angle = 2 * M_PI * (x + 0.5 - 360) / kW;
            if (c.roll == 0)
                EXPECT_NEAR(row, 179.5 - 2 * c.pitch * std::cos(angle), 0.7) << x;
            else
                EXPECT_NEAR(std::fabs(row - 179.5), 2 * c.roll * std::fabs(std::sin(angle)), 0.7) << x;
        }
        if (c.roll != 0)
            EXPECT_NEAR(horizonRowAt(out, 540) - 179.5, -(horizonRowAt(out, 180) - 179.5), 0.2);
    }
}

// The engine's re-projection refuses a view without pixels and reports the
// camera's field-of-view range.
TEST_F(Straighten, EngineReprojectionLimits)
{
    double lo = 0, hi = 0;
    engineReprojection().fieldOfViewLimits(lo, hi);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 160);
    PanoImage source(10, 5, pxBGRA8);
    PanoramaView view;
    view.width = 0;
    view.height = 5;
    EXPECT_EQ(engineReprojection().renderView(source, {0, 2 * M_PI, -M_PI / 2, M_PI / 2}, kTransformSpherical,
                                              view, {}),
              nullptr);
}

