// Picking an image under a view pixel, overlap tests with margins, and the
// yaw and pitch that drag a point of an image under a direction.
#include "core/ImagePicking.h"
#include "core/ImageProjection.h"
#include "render/Mapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace kvl;

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kDeg = kPi / 180;

// Owns the projections a test needs and the list of entries that point at them. The entries hold
// raw pointers to heap objects kept by owned, so growing either vector leaves them valid, but they
// must not outlive this struct.
struct Images {
    std::vector<std::unique_ptr<tImageProjection>> owned;
    std::vector<PickableImage> list;

    // The returned reference points into list, so a later add may invalidate it; tests that add
    // several images index list afterwards instead. The default fov of 45 makes the image reach
    // 22.5 degrees to either side.
    PickableImage& add(double yaw, double pitch = 0, double fov = 45)
    {
        owned.push_back(std::make_unique<tImageProjection>());
        owned.back()->yaw = yaw;
        owned.back()->pitch = pitch;
        owned.back()->fov = fov;
        list.push_back({owned.back().get(), makeImageDimension(400, 300), false});
        return list.back();
    }
};

VirtualCamera camera(double yaw, double pitch)
{
    VirtualCamera c{};
    c.yaw = yaw;
    c.pitch = pitch;
    c.fov = 60;
    c.nearClip = 1;
    c.farClip = 1e7;
    c.viewWidth = 400;
    c.viewHeight = 300;
    return c;
}

// Turns the forward axis +z by the two angles. The zero w marks a direction, so a translation in
// the matrix cannot shift it. Positive pitch points up, which is negative y here.
tP4D directionAt(double yawDeg, double pitchDeg)
{
    return VirtualCamera::getWorldTransform(nullptr, yawDeg * kDeg, pitchDeg * kDeg, 0) * tP4D{0, 0, 1, 0};
}

ZTRenderer::Mapper intoImage(const PickableImage& image)
{
    return ZTRenderer::Mapper(true, image.projection->getInverseMapping(image.dimension, 0, true),
                              ZTRenderer::mappingTransform());
}
} // namespace

// Both images cover the view centre, the first one barely: turned by 20 degrees, its left edge
// lies 2.5 degrees beyond it. The returned number is the index in the list.
TEST(ImagePicking, NearestCentreWinsUnlessOneIsSelected)
{
    Images images;
    images.add(20); // covers the view centre off its own centre
    images.add(0);  // centred on the view centre
    const VirtualCamera cam = camera(0, 0);
    double u, v, u0, v0;
    EXPECT_EQ(cam.getImageAt(images.list, 200, 150, &u, &v, &u0, &v0, 400, 300), 1);
    EXPECT_NEAR(u, 199.5, 1.0);
    EXPECT_NEAR(v, 149.5, 1.0);
    // Selection outranks distance. With a focal length of 482.84 pixels the view centre falls
    // 482.84 * tan(20 degrees) = 176 pixels left of this image's middle, near u = 24.
    images.list[0].selected = true;
    EXPECT_EQ(cam.getImageAt(images.list, 200, 150, &u, &v, &u0, &v0, 400, 300), 0);
    EXPECT_LT(u, 100); // the view centre lies in the left part of the image at yaw 20

    // The opposite direction hits neither image: the index and the first coordinate pair become
    // -1, while the second pair is set to 0.
    const VirtualCamera away = camera(180, 0);
    EXPECT_EQ(away.getImageAt(images.list, 200, 150, &u, &v, &u0, &v0, 400, 300), -1);
    EXPECT_EQ(u, -1);
    EXPECT_EQ(v, -1);
    EXPECT_EQ(u0, 0);
    EXPECT_EQ(v0, 0);
}

TEST(ImagePicking, LensAndPlainCoordinatesDiffer)
{
    Images images;
    PickableImage& img = images.add(0);
    img.projection->distortion = new ZTRegistration::ImageDistortion();
    img.projection->distortion->d = -0.1;
    img.projection->distortion->calculateInverseDistortion(400, 300);
    const VirtualCamera cam = camera(0, 0);
    double u, v, u0, v0;
    // The point is off the centre on purpose, since a radial lens leaves its centre in place and
    // both coordinate pairs would then agree.
    ASSERT_EQ(cam.getImageAt(images.list, 280, 200, &u, &v, &u0, &v0, 400, 300), 0);
    EXPECT_GT(std::fabs(u - u0) + std::fabs(v - v0), 0.5);
}

// The expected u follows 199.5 + 482.84 * tan(yaw): about 375 at 20 degrees, inside the 400
// pixels, and 425 at 25 degrees, past the right edge. A direction behind the image and a null
// image count as misses too.
TEST(ImagePicking, HitsImage)
{
    Images images;
    const PickableImage& img = images.add(0);
    double u = 0, v = 0;
    EXPECT_TRUE(VirtualCamera::hitsImage(&img, directionAt(0, 0), u, v));
    EXPECT_NEAR(u, 199.5, 1e-9);
    EXPECT_TRUE(VirtualCamera::hitsImage(&img, directionAt(20, 0), u, v));
    EXPECT_FALSE(VirtualCamera::hitsImage(&img, directionAt(25, 0), u, v));
    EXPECT_GT(u, 400); // written even on a miss
    EXPECT_FALSE(VirtualCamera::hitsImage(&img, directionAt(180, 0), u, v));
    EXPECT_FALSE(VirtualCamera::hitsImage(nullptr, directionAt(0, 0), u, v));
}

TEST(ImagePicking, HitsImageNearlyTurnsByTheMargin)
{
    Images images;
    const PickableImage& img = images.add(0); // right edge at 22.5 degrees
    const ZTRenderer::Mapper mapper = intoImage(img);
    const tP4D beside = directionAt(30.5, 0); // 8 degrees right of the edge
    // The margin is in degrees. The direction is 8 degrees outside, so 5 is too little and 10 is
    // enough.
    EXPECT_FALSE(VirtualCamera::hitsImageNearly(img.dimension, mapper, beside, 0));
    EXPECT_FALSE(VirtualCamera::hitsImageNearly(img.dimension, mapper, beside, 5));
    EXPECT_TRUE(VirtualCamera::hitsImageNearly(img.dimension, mapper, beside, 10));
    EXPECT_TRUE(VirtualCamera::hitsImageNearly(img.dimension, mapper, directionAt(0, 0), 0));
}

TEST(ImagePicking, Overlaps)
{
    Images images;
    images.add(0);
    images.add(30);  // overlaps the first
    images.add(46);  // left edge at 23.5 degrees: 1 degree right of the first
    images.add(120); // far away
    // Half the height spans atan(150 / 482.84) = 17.3 degrees, so this image begins about 22.7
    // degrees up and clears the first one. The symmetry loop alone uses it.
    images.add(0, 40);
    const PickableImage& first = images.list[0];
    EXPECT_FALSE(VirtualCamera::hasOverlaps(&first, {}, 5));
    EXPECT_TRUE(VirtualCamera::hasOverlaps(&first, {images.list[1]}, 0));
    EXPECT_FALSE(VirtualCamera::hasOverlaps(&first, {images.list[3]}, 0));
    EXPECT_FALSE(VirtualCamera::hasOverlaps(&first, {images.list[2]}, 0));
    EXPECT_TRUE(VirtualCamera::hasOverlaps(&first, {images.list[2]}, 2));
    EXPECT_TRUE(VirtualCamera::hasOverlaps(&first, {images.list[3], images.list[1]}, 0));
    EXPECT_TRUE(VirtualCamera::hasOverlaps(&first, {first}, 0)); // an image overlaps itself
    // The test is symmetric.
    for (size_t i = 1; i < images.list.size(); ++i)
        for (double margin : {0.0, 2.0})
            EXPECT_EQ(VirtualCamera::hasOverlaps(&first, {images.list[i]}, margin),
                      VirtualCamera::hasOverlaps(&images.list[i], {first}, margin))
                << i << " margin " << margin;
}

// Of the values passed, sin 30 = 0.5 and cos 30 = 0.866 have squares adding up to 1 (0.25 + 0.75),
// whereas 0.5 with 0.9 gives 1.06. The matching pair must yield the best angle; the return value
// repeats the second.
TEST(ImagePicking, FindAnglesPairsSinesWithCosines)
{
    double best, second;
    const double r = findAngles(std::sin(30 * kDeg), 0.9, 0.9, std::cos(30 * kDeg), &best, &second);
    EXPECT_NEAR(best, 30 * kDeg, 1e-12);
    EXPECT_EQ(r, second);
    EXPECT_NE(second, best);
}

TEST(ImagePicking, DragTowardsAnUnreachableHeightTakesTheNearest)
{
    // A point 60 degrees right of the image axis can never get more than 30
    // degrees below the horizon; a drag towards 80 degrees down ends as close
    // as it gets (+y is down).
    Images images;
    const PickableImage& img = images.add(0);
    const tP4D a = directionAt(60, 0), b = directionAt(0, -80);
    double yaw, pitch;
    VirtualCamera::imageAngles(&img, a, b, &yaw, &pitch);
    const tP4D moved = VirtualCamera::getWorldTransform(nullptr, yaw * kDeg, pitch * kDeg, 0) * a;
    EXPECT_GT(moved.y, 0.49); // at the lowest point it can reach (sin 30 = 0.5)
    EXPECT_GE(pitch, -90);
    EXPECT_LE(pitch, 90);
}

TEST(ImagePicking, DragStraightUpIsDegenerate)
{
    Images images;
    const PickableImage& img = images.add(0);
    // Starting at -1 shows that both are written. At pitch 90 the axis points straight up for any
    // yaw, so 45 pins the value the call settles on.
    double yaw = -1, pitch = -1;
    VirtualCamera::imageAngles(&img, {0, 0, 1, 0}, {0, -1, 0, 0}, &yaw, &pitch);
    EXPECT_NEAR(pitch, 90, 1e-6);
    EXPECT_NEAR(yaw, 45, 1e-6);
}

// The directions a and b are the same in all three cases, so the current yaw and pitch alone
// decide which of two orientations comes out: (348.00, -69.88) or (75.38, 11.18).
TEST(ImagePicking, DragChoosesTheOrientationNearestTheCurrentOne)
{
    struct Case {
        double currentYaw, currentPitch, yaw, pitch;
    } cases[] = {{0, 0, 348.00, -69.88}, {200, -70, 75.38, 11.18}, {350, -60, 75.38, 11.18}};
    const tP4D a{0.76, 0.9738, 0.5475, 0}, b{0.9003, 0.8548, -0.5558, 0};
    for (const Case& c : cases) {
        Images images;
        PickableImage& img = images.add(c.currentYaw, c.currentPitch);
        double yaw, pitch;
        VirtualCamera::imageAngles(&img, a, b, &yaw, &pitch);
        EXPECT_NEAR(yaw, c.yaw, 0.01) << c.currentYaw << "," << c.currentPitch;
        EXPECT_NEAR(pitch, c.pitch, 0.01) << c.currentYaw << "," << c.currentPitch;
        EXPECT_EQ(img.projection->yaw, c.currentYaw); // never changed by the call
    }
}

TEST(ImagePicking, DragPutsThePointExactlyUnderTheTarget)
{
    const tP4D points[] = {{0, 0, 1, 0}, {0.3, -0.2, 1, 0}, {-0.5, 0.4, 0.8, 0}};
    // Target heights every point can reach with a pitch inside +-90 degrees.
    const double targets[][2] = {{10, 5}, {-80, 40}, {170, -45}, {250, 30}, {0, -20}};
    for (double roll : {0.0, 25.0}) {
        for (const tP4D& a : points)
            for (const auto& t : targets) {
                Images images;
                PickableImage& img = images.add(0);
                img.projection->roll = roll;
                const tP4D b = directionAt(t[0], t[1]);
                double yaw, pitch;
                VirtualCamera::imageAngles(&img, a, b, &yaw, &pitch);
                EXPECT_GE(yaw, 0);
                EXPECT_LT(yaw, 360);
                // Same orientation as the image matrix builds it.
                img.projection->yaw = yaw;
                img.projection->pitch = pitch;
                const tmatrix4x4 m = img.projection->orientationMatrix(yaw * kDeg, pitch * kDeg, roll * kDeg, true);
                const tP4D moved = m * a;
                // Not all the points are unit vectors, {0.3, -0.2, 1} has length 1.06, while b has
                // length 1; without this division their components could not match.
                const double len = length3(moved);
                EXPECT_NEAR(moved.x / len, b.x, 1e-6) << roll << " " << t[0] << "," << t[1];
                EXPECT_NEAR(moved.y / len, b.y, 1e-6) << roll << " " << t[0] << "," << t[1];
                EXPECT_NEAR(moved.z / len, b.z, 1e-6) << roll << " " << t[0] << "," << t[1];
            }
    }
}
