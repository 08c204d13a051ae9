// The automatic horizon of a multi-row arrangement, on photo records with
// chosen poses: a level ring tilted as a whole comes back level with its
// spacing kept, a ring already level stays level, and a single photo is only
// rebased and centred.
#include "align/PanoramaOrientation.h"
#include "core/PanoImage.h"
#include "project/GridAlign.h"
#include "project/InputImage.h"
#include "toolbox/HorizonLevelling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace kvl;

namespace {

constexpr double kRad = 3.141592653589793 / 180.0;

class Arrangement : public ::testing::Test {
protected:
    ~Arrangement() override
    {
        for (InputImage* image : images) delete image;
    }
    void add(double yaw, double pitch, double roll, int w = 400, int h = 300)
    {
        auto* image = new InputImage;
        image->useCount = 1;
        image->workImage = new PanoImage(w, h, pxBGRA8);
        image->projection.yaw = yaw;
        image->projection.pitch = pitch;
        image->projection.roll = roll;
        image->projection.fov = 60.0;
        images.push_back(image);
    }
    // Distance of an angle from 0 on the circle, degrees.
    static double offZero(double degrees) { return std::fabs(std::remainder(degrees, 360.0)); }

    InputImages images;
    GridAlign grid;
};

TEST_F(Arrangement, ATiltedRingComesBackLevel)
{
    for (int k = 0; k < 8; ++k) add(k * 45.0, 0.0, 0.0);
    PanoramaOrientation(&images).transformArbitrary3D(12.0);
    ASSERT_GT(offZero(images[2]->projection.pitch), 5.0); // tilted as a whole

    LevellingSettings settings;
    settings.grid = &grid;
    levelHorizonAutomatically(images, settings);
    for (size_t k = 0; k < images.size(); ++k) {
        const tImageProjection& p = images[k]->projection;
        EXPECT_LT(offZero(p.pitch), 0.5) << k;
        EXPECT_LT(offZero(p.roll), 0.5) << k;
        const double step = images[(k + 1) % images.size()]->projection.yaw - p.yaw;
        EXPECT_NEAR(offZero(step - 45.0), 0.0, 0.5) << k;
    }
}

TEST_F(Arrangement, ALevelRingStaysLevel)
{
    for (int k = 0; k < 6; ++k) add(k * 60.0, 0.0, 0.0);
    LevellingSettings settings;
    settings.grid = &grid;
    levelHorizonAutomatically(images, settings);
    for (InputImage* image : images) {
        EXPECT_LT(offZero(image->projection.pitch), 1e-6);
        EXPECT_LT(offZero(image->projection.roll), 1e-6);
    }
}

TEST_F(Arrangement, ASinglePhotoIsOnlyRebasedAndCentred)
{
    add(50.0, 10.0, 20.0);
    LevellingSettings settings;
    settings.grid = &grid;
    levelHorizonAutomatically(images, settings);
    const tImageProjection& p = images[0]->projection;
    EXPECT_NEAR(offZero(p.yaw - 180.0), 0.0, 1e-9);
    EXPECT_NEAR(offZero(p.pitch), 0.0, 1e-9);
    EXPECT_NEAR(offZero(p.roll), 0.0, 1e-9);
}

TEST_F(Arrangement, AnEmptyListIsLeftAlone)
{
    LevellingSettings settings;
    levelHorizonAutomatically(images, settings);
    EXPECT_TRUE(images.empty());
}

} // namespace
