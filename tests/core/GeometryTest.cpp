// Geometry records: the matrix product and the field of view of cylindrical
// and spherical panoramas from their tilt limits.
#include "core/GeometryMath.h"
#include "core/Matrix4x4.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kvl;

namespace {
constexpr double kPi = 3.141592653589793;

tmatrix4x4 sample(double base)
{
    tmatrix4x4 m;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m.m[i][j] = base + i * 4 + j * j - 0.5 * i * j;
    return m;
}

// The geometric meaning of a cylindrical section: on a cylinder of radius R
// the rows above the horizon cover R tan(-top), those below R tan(bottom).
double cylinderRadius(double top, double bottom, double height)
{
    return height / (std::tan(bottom * kPi / 180) - std::tan(top * kPi / 180));
}
} // namespace

TEST(Matrix4x4, IdentityIsNeutralOnBothSides)
{
    const tmatrix4x4 a = sample(1.5);
    const tmatrix4x4 left = identity4x4() * a;
    const tmatrix4x4 right = a * identity4x4();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(left.m[i][j], a.m[i][j]);
            EXPECT_EQ(right.m[i][j], a.m[i][j]);
        }
}

TEST(Matrix4x4, ProductIsRowTimesColumnWithThisOnTheLeft)
{
    tmatrix4x4 shift = identity4x4();
    shift.m[0][3] = 5; // translation by 5 along x
    tmatrix4x4 scale = identity4x4();
    scale.m[0][0] = 2;
    // scale * shift moves first, then scales: x -> 2 (x + 5).
    const tmatrix4x4 sThenT = scale * shift;
    const tmatrix4x4 tThenS = shift * scale;
    EXPECT_EQ(sThenT.m[0][3], 10);
    EXPECT_EQ(tThenS.m[0][3], 5);
    const tmatrix4x4 a = sample(0.25), b = sample(-3.0);
    const tmatrix4x4 ab = a * b;
    double expected = 0;
    for (int k = 0; k < 4; ++k)
        expected += a.m[1][k] * b.m[k][2];
    EXPECT_DOUBLE_EQ(ab.m[1][2], expected);
}

TEST(HFovFromTilts, CylindricalWorkedExample)
{
    _tFOVSection s{0, 0, -30, 40};
    double horizon = -1;
    tMath::hFovAndHorizonFromTilts(s, horizon, 3000, 1000, kTransformCylindrical);
    EXPECT_NEAR(horizon, 0.4076, 5e-5);
    EXPECT_NEAR(s.panRight, 243.47, 5e-3);
    EXPECT_EQ(s.tiltTop, -30);
    EXPECT_EQ(s.tiltBottom, 40);
}

// For every span the result must describe one cylinder: the horizon splits
// the height as the tilts do, and the field of view is the width over R.
struct Span {
    double top, bottom;
};
class CylindricalSpans : public ::testing::TestWithParam<Span> {};

TEST_P(CylindricalSpans, HorizonAndFieldOfViewDescribeOneCylinder)
{
    const Span sp = GetParam();
    _tFOVSection s{0, 0, sp.top, sp.bottom};
    double horizon = 0;
    const double width = 4000, height = 1200;
    tMath::hFovAndHorizonFromTilts(s, horizon, width, height, kTransformCylindrical);
    const double top = std::max(sp.top, -89.999), bottom = std::min(sp.bottom, 89.999);
    const double R = cylinderRadius(top, bottom, height);
    ASSERT_TRUE(std::isfinite(s.panRight));
    EXPECT_NEAR(s.panRight, width / R * 180 / kPi, 1e-9 * s.panRight);
    EXPECT_NEAR(horizon * height, -R * std::tan(top * kPi / 180), 1e-6 * height);
}

INSTANTIATE_TEST_SUITE_P(Spans, CylindricalSpans,
                         ::testing::Values(Span{-30, 40}, Span{-5, 5}, Span{-60, 10}, Span{0, 45}, Span{-80, 85},
                                           Span{-89, 89}, Span{-89.99, 89.99}, Span{-90, 90}, Span{-120, 120},
                                           Span{10, 50}, Span{-70, -20}));

TEST(HFovFromTilts, CylinderNearHalfTurnIsContinuous)
{
    // Spans approaching 180 degrees must approach the clamped result smoothly
    // instead of jumping on rounding noise of tan(pi).
    double previous = 0;
    for (double half : {89.9, 89.99, 89.995, 89.999, 90.0}) {
        _tFOVSection s{0, 0, -half, half};
        double horizon = 0;
        tMath::hFovAndHorizonFromTilts(s, horizon, 2000, 1000, kTransformCylindrical);
        EXPECT_NEAR(horizon, 0.5, 1e-12) << half;
        EXPECT_GE(s.panRight, previous) << half; // 90 is held at 89.999
        previous = s.panRight;
    }
    _tFOVSection clamped{0, 0, -90, 90}, explicitLimit{0, 0, -89.999, 89.999};
    double h1 = 0, h2 = 0;
    tMath::hFovAndHorizonFromTilts(clamped, h1, 2000, 1000, kTransformCylindrical);
    tMath::hFovAndHorizonFromTilts(explicitLimit, h2, 2000, 1000, kTransformCylindrical);
    EXPECT_EQ(clamped.tiltTop, -89.999);
    EXPECT_EQ(clamped.tiltBottom, 89.999);
    EXPECT_DOUBLE_EQ(clamped.panRight, explicitLimit.panRight);
}

TEST(HFovFromTilts, SphericalAndOtherTypes)
{
    _tFOVSection s{0, 0, -90, 90};
    double horizon = 0;
    tMath::hFovAndHorizonFromTilts(s, horizon, 2000, 1000, kTransformSpherical);
    EXPECT_DOUBLE_EQ(horizon, 0.5);
    EXPECT_NEAR(s.panRight, 360, 1e-9);
    EXPECT_EQ(s.tiltTop, -90); // spherical sections are not clamped

    for (tTransformType type : {0, 1, 8, 512}) {
        _tFOVSection o{0, 0, -20, 30};
        double h = 0.123;
        tMath::hFovAndHorizonFromTilts(o, h, 2000, 1000, type);
        EXPECT_EQ(o.panRight, 180);
        EXPECT_EQ(h, 0.123);
        EXPECT_EQ(o.tiltTop, -20);
        EXPECT_EQ(o.tiltBottom, 30);
    }
}
