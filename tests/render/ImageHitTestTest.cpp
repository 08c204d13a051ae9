// The 2D view's image lookup: the first image under a view point, with its
// picture position, in a spherical view of the whole sphere.
#include "render/ImageHitTest.h"

#include "core/PanoImage.h"
#include "project/InputImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace kvl;

namespace {

// A 40 x 40 photo 20 degrees wide looking at yaw, pitch.
std::unique_ptr<InputImage> photo(double yaw, double pitch)
{
    auto image = std::make_unique<InputImage>();
    image->image = new PanoImage(40, 40, pxBGRA8);
    image->projection.yaw = yaw;
    image->projection.pitch = pitch;
    image->projection.fov = 20;
    return image;
}

} // namespace

TEST(ImageHitTest, FirstImageUnderTheViewPoint)
{
    auto a = photo(90, 0), b = photo(200, 30), c = photo(92, 0);
    std::vector<InputImage*> list{a.get(), nullptr, b.get(), c.get()};
    _tFOVSection sphere{0, 360, -90, 90};
    // 400 x 200 pixels: pan 90 at column 100, pan 200 at 222.2.
    struct Case {
        int x, y, want;
    } cases[] = {{100, 100, 0}, {222, 66, 2}, {300, 100, -1}, {111, 100, 3}, {100, 130, -1}};
    for (const Case& k : cases) {
        double u = 0, v = 0, u2 = 0, v2 = 0;
        const int got = imageAtViewPoint(list, inputFull, kTransformSpherical, nullptr, k.x, k.y, &u, &v, &u2, &v2,
                                         400, 200, false, false, &sphere);
        EXPECT_EQ(got, k.want) << k.x << ", " << k.y;
        if (k.want < 0) {
            EXPECT_EQ(u2, -1);
            continue;
        }
        EXPECT_GE(u, 0);
        EXPECT_LT(u, 40);
        EXPECT_EQ(u, u2); // no lens
        EXPECT_EQ(v, v2);
    }
    // The centre of the first photo lies at its middle.
    double u = 0, v = 0;
    ASSERT_EQ(imageAtViewPoint(list, inputFull, kTransformSpherical, nullptr, 100, 100, &u, &v, nullptr, nullptr, 400,
                               200, false, false, &sphere),
              0);
    EXPECT_NEAR(u, 19.5, 1.5);
    EXPECT_NEAR(v, 19.5, 1.5);

    // Without a section, a view or a picture of the asked size, nothing.
    EXPECT_EQ(imageAtViewPoint(list, inputFull, kTransformSpherical, nullptr, 100, 100, &u, &v, nullptr, nullptr, 400,
                               200, false, false, nullptr),
              -1);
    EXPECT_EQ(imageAtViewPoint(list, inputFull, kTransformSpherical, nullptr, 100, 100, &u, &v, nullptr, nullptr, 0,
                               200, false, false, &sphere),
              -1);
    EXPECT_EQ(imageAtViewPoint(list, inputThumbnail, kTransformSpherical, nullptr, 100, 100, &u, &v, nullptr,
                               nullptr, 400, 200, false, false, &sphere),
              -1);
}
