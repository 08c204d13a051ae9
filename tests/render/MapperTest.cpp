// Point mapper: pass-through of direction space, panorama rows and columns,
// signed pans, sampled lines, and image <-> panorama round trips.
#include "render/Mapper.h"

#include "core/ImageProjection.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kvl;
using namespace kvl::ZTRenderer;

namespace {
mappingTransform panorama(tTransformType type, double w, double h, double panMin, double panMax, double tiltMin,
                          double tiltMax)
{
    mappingTransform m;
    m.width = w;
    m.height = h;
    m.type = type;
    m.panMin = panMin;
    m.panMax = panMax;
    m.tiltMin = tiltMin;
    m.tiltMax = tiltMax;
    m.setLimits(type == kTransformCylindrical ? kCylindricalViewRad : kSphericalViewRad);
    m.setCommonDerived();
    return m;
}
} // namespace

TEST(Mapper, DirectionSpacePassesThrough)
{
    const Mapper forward(false, mappingTransform(), mappingTransform());
    const Mapper inverse(true, mappingTransform(), mappingTransform());
    _t2DR p{1.5, -2.5, 3.5};
    EXPECT_TRUE(forward.transform(p));
    EXPECT_EQ(p.x, 1.5);
    EXPECT_EQ(p.y, -2.5);
    EXPECT_EQ(p.r, 3.5);
    EXPECT_TRUE(inverse.inverseTransform(p));
    EXPECT_EQ(p.x, 1.5);
    EXPECT_EQ(p.r, 3.5);
}

TEST(Mapper, SphericalColumnsAndLimits)
{
    const double w = 360, h = 180;
    const Mapper m(true, mappingTransform(), panorama(kTransformSpherical, w, h, 0, 2 * kPi, -kPi / 2, kPi / 2));
    const double step = 2 * kPi / w;
    _t2DR first{0, 90, 0};
    ASSERT_TRUE(m.inverseTransform(first));
    EXPECT_NEAR(std::atan2(first.x, first.r), step / 2, 1e-12); // pan measured from +z towards +x
    _t2DR last{w - 1, 90, 0};
    ASSERT_TRUE(m.inverseTransform(last));
    EXPECT_NEAR(std::atan2(last.x, last.r) + 2 * kPi, 2 * kPi - step / 2, 1e-12);
    _t2DR beyond{w - 0.5, 90, 0}; // pan exactly 2 pi: outside (exclusive)
    EXPECT_FALSE(m.inverseTransform(beyond));
    EXPECT_EQ(beyond.x, -1);
    EXPECT_EQ(beyond.r, -1);
}

TEST(Mapper, CylindricalRowsAreTakenAtTheirUpperEdge)
{
    const double w = 720, h = 200;
    const mappingTransform pano = panorama(kTransformCylindrical, w, h, 0, 2 * kPi, -0.5, 0.5);
    const Mapper inverse(true, mappingTransform(), pano);
    const Mapper forward(false, mappingTransform(), pano);
    _t2DR p{100, 40, 0};
    ASSERT_TRUE(inverse.inverseTransform(p));
    const double angleStep = 2 * kPi / w;
    EXPECT_NEAR(std::atan2(p.y, std::hypot(p.x, p.r)), std::atan(40 * angleStep + std::tan(-0.5)), 1e-12);
    _t2DR back{p.x, p.y, p.r};
    ASSERT_TRUE(forward.transform(back));
    EXPECT_NEAR(back.x, 100, 1e-9);
    EXPECT_NEAR(back.y, 39.5, 1e-9); // half a row off, as the two directions define rows
    // Straight up stays finite.
    _t2DR up{0, -1, 0};
    forward.transform(up);
    EXPECT_TRUE(std::isfinite(up.y));
    EXPECT_NEAR(up.x, (kPi / 2 - angleStep / 2) / angleStep, 1e-9);
}

TEST(Mapper, SignedPanAtPanoramicSources)
{
    tImageProjection image;
    image.projectionType = kTransformSpherical;
    image.fov = 360;
    const tImageDimension dim = makeImageDimension(720, 360);
    Mapper m(true, image.getInverseMapping(dim, 0, true), mappingTransform());
    _t2DR left{-1, 0, 0}; // pan 3 pi / 2
    ASSERT_TRUE(m.inverseTransform(left));
    EXPECT_NEAR(left.x, 359.5 + 540, 1e-9);
    m.signedPan = true;
    left = {-1, 0, 0};
    ASSERT_TRUE(m.inverseTransform(left));
    EXPECT_NEAR(left.x, 359.5 - 180, 1e-9);
}

TEST(Mapper, SampledLinesMarkSkippedColumns)
{
    const Mapper m(true, mappingTransform(), panorama(kTransformSpherical, 64, 32, 0, 2 * kPi, -kPi / 2, kPi / 2));
    std::vector<_t2DR> line(64, _t2DR{7, 7, 7});
    m.inverseTransformLine(line.data(), 3, 40, 8, 10);
    for (int x = 0; x < 64; ++x) {
        if (x < 3 || x >= 40) {
            EXPECT_EQ(line[x].x, 7) << x;
        } else if ((x - 3) % 8 == 0) {
            _t2DR p{double(x), 10, -1};
            m.inverseTransform(p);
            EXPECT_EQ(line[x].x, p.x) << x;
            EXPECT_EQ(line[x].r, p.r) << x;
        } else {
            EXPECT_EQ(line[x].x, -1) << x;
            EXPECT_EQ(line[x].r, -1) << x;
            EXPECT_EQ(line[x].y, 7) << x;
        }
    }
    std::vector<_t2DR> untouched(8, _t2DR{5, 5, 5});
    m.inverseTransformLine(untouched.data(), 6, 6, 8, 0);
    EXPECT_EQ(untouched[6].x, 5);
}

// A photo rendered into a spherical panorama: every panorama pixel that the
// photo covers maps back to a photo pixel that maps forward onto it again.
TEST(Mapper, PhotoIntoPanoramaRoundTrip)
{
    tImageProjection photo;
    photo.yaw = 40;
    photo.pitch = 15;
    photo.roll = -8;
    photo.fov = 60;
    const tImageDimension dim = makeImageDimension(600, 400);
    const mappingTransform pano = panorama(kTransformSpherical, 1440, 720, 0, 2 * kPi, -kPi / 2, kPi / 2);
    const Mapper inverse(true, photo.getInverseMapping(dim, 0, true), pano);
    const Mapper forward(false, photo.getMapping(dim), pano);
    int covered = 0;
    for (int y = 0; y < 720; y += 23)
        for (int x = 0; x < 1440; x += 31) {
            _t2DR p{double(x), double(y), 0};
            if (!inverse.inverseTransform(p) || p.x < 0 || p.y < 0 || p.x >= 600 || p.y >= 400)
                continue;
            ++covered;
            _t2DR q{p.x, p.y, 0};
            ASSERT_TRUE(forward.transform(q));
            EXPECT_NEAR(q.x, x, 1e-6);
            EXPECT_NEAR(q.y, y, 1e-6);
        }
    EXPECT_GT(covered, 40);
}
