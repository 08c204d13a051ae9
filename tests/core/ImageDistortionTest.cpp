// Lens model: forward and inverse mappings agree, the inverse table covers the
// image, fisheye angles are capped and the image circle is honoured.
#include "core/ImageDistortion.h"
#include "core/ImageProjection.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kvl;
using kvl::ZTRegistration::ImageDistortion;
using kvl::ZTRegistration::invalidCoord;

namespace {
constexpr double kPi = 3.141592653589793;

// The mapping stores the lens and projection as pointers, so both must outlive it, and later
// changes to them are seen through it. setCommonDerived comes last because the centre, half
// diagonal and similar figures read by the tests are not set by hand.
ZTRenderer::mappingTransform imageMapping(int w, int h, double focal, ImageDistortion* lens,
                                          tImageProjection* proj = nullptr)
{
    ZTRenderer::mappingTransform m;
    m.width = w;
    m.height = h;
    m.focal = focal;
    m.type = kTransformRectilinear;
    m.distortion = lens;
    m.projection = proj;
    m.setCommonDerived();
    return m;
}

// One parameter set for the tests. Cases are written as positional lists, so reordering the
// members would silently change the meaning of every case.
struct Lens {
    double a, b, c, d;
    double shiftX, shiftY;
    tLens type;
    int width, height;
};

// Lets a failing check or parameterized case show its coefficients instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Lens& l)
{
    return os << "a=" << l.a << " b=" << l.b << " c=" << l.c << " d=" << l.d << " shift=" << l.shiftX << ","
              << l.shiftY << " lens=" << l.type << " " << l.width << "x" << l.height;
}

// The table is built last because it depends on the coefficients, shift and kind set before it.
// Both orientations get the same shift, so a case does not depend on which of them the image size
// selects.
ImageDistortion makeLens(const Lens& l)
{
    ImageDistortion lens;
    lens.a = l.a;
    lens.b = l.b;
    lens.c = l.c;
    lens.d = l.d;
    lens.shiftLandscape[0] = lens.shiftPortrait[0] = l.shiftX;
    lens.shiftLandscape[1] = lens.shiftPortrait[1] = l.shiftY;
    lens.lensType = l.type;
    lens.calculateInverseDistortion(l.width, l.height);
    return lens;
}
} // namespace

TEST(ImageDistortion, ZeroCoefficientsGiveAnIdentityTable)
{
    ImageDistortion lens;
    lens.calculateInverseDistortion(3000, 2000);
    ASSERT_NE(lens.inverseTable, nullptr);
    // The bounds are one-sided: an entry may lie above its index by up to one 0.1 search step, but
    // not below it, apart from 1e-9 for rounding.
    for (int i = 0; i < ImageDistortion::kInverseTableSize; ++i) {
        ASSERT_GE(lens.inverseTable[i], i - 1e-9) << i;
        ASSERT_LT(lens.inverseTable[i], i + 0.1 + 1e-9) << i;
    }
    const auto m = imageMapping(3000, 2000, 2000, &lens);
    _t2DR p{123.0, -456.0, 0};
    lens.applyInverseLensTypeAndDistortion(p, m);
    EXPECT_NEAR(p.x, 123.0, 0.2);
    EXPECT_NEAR(p.y, -456.0, 0.2);
    // r is a fraction of the half diagonal, not pixels: hypot(123, 456) is about 472.3, and over a
    // half diagonal of about 1802.8 that gives roughly 0.262.
    EXPECT_NEAR(p.r, std::hypot(123.0, 456.0) * m.invHalfDiagonal, 1e-4);
}

TEST(ImageDistortion, CircleOfHalfSmallerSideIsFixed)
{
    const double noShift[2] = {0, 0};
    for (const Lens l : {Lens{0.02, -0.05, 0.01, -0.1, 0, 0, 0, 3000, 2000},
                         Lens{-0.2, 0.3, 0.1, 0.05, 0, 0, 0, 1000, 1500}}) {
        // One lens is landscape and one portrait, so the fixed radius s comes from the height in
        // the first (1000) and from the width in the second (500).
        const double s = std::min(l.width, l.height) / 2.0;
        for (double angle : {0.0, 0.7, 2.0, 4.5}) {
            double x = s * std::cos(angle), y = s * std::sin(angle);
            ImageDistortion::applyDistortionAndLensType(x, y, l.a, l.b, l.c, l.d, noShift, noShift, l.width / 2.0,
                                                        l.height / 2.0, 1.0, 1000, 0, false);
            EXPECT_NEAR(x, s * std::cos(angle), 1e-9) << l;
            EXPECT_NEAR(y, s * std::sin(angle), 1e-9) << l;
        }
        // Inside and outside the circle the same lens does move points.
        double x = 0.5 * s, y = 0;
        // Without this check, a model that ignored its coefficients would pass the fixed-circle
        // test too.
        ImageDistortion::applyDistortionAndLensType(x, y, l.a, l.b, l.c, l.d, noShift, noShift, l.width / 2.0,
                                                    l.height / 2.0, 1.0, 1000, 0, false);
        EXPECT_GT(std::fabs(x - 0.5 * s), 1e-3) << l;
    }
}

class LensRoundTrip : public ::testing::TestWithParam<Lens> {};

// Ideal -> recorded through the table, then recorded -> ideal through the
// forward model must come back to the ideal point (the table's 0.1-unit step
// and linear interpolation bound the error).
TEST_P(LensRoundTrip, InverseThenForwardReturnsTheIdealPoint)
{
    const Lens l = GetParam();
    ImageDistortion lens = makeLens(l);
    // For a fisheye, width / pi puts 90 degrees at half the width, as radius is focal * angle:
    // 3000 / pi * pi / 2 = 1500.
    const double focal = l.type == 0 ? 1.2 * l.width : l.width / kPi;
    const auto m = imageMapping(l.width, l.height, focal, &lens);
    // For a 3000x2000 image this is 0.2 * 1802.8 / 1024 + 0.05, about 0.40 pixels.
    const double tolerance = 0.02 * m.halfDiagonal / 1024.0 * 10 + 0.05;
    int tested = 0;
    for (double fx : {-0.9, -0.45, -0.1, 0.0, 0.2, 0.6, 0.95})
        for (double fy : {-0.9, -0.3, 0.0, 0.4, 0.85}) {
            // Ideal point relative to the mapping centre.
            const double ix = fx * m.centre.x * 0.8, iy = fy * m.centre.y * 0.8;
            _t2DR p{ix, iy, 0};
            lens.applyInverseLensTypeAndDistortion(p, m);
            // A negative r marks an ideal point with no recorded position, so there is nothing to
            // send back through the forward model.
            if (p.r < 0)
                continue;
            ++tested;
            // r is measured from the shifted lens centre while p stays relative to the mapping
            // centre, hence the shift is added first. A shift of 0.02 with a smaller half side of
            // 1000 is 20 pixels.
            EXPECT_NEAR(p.r, std::hypot(p.x + lens.shiftLandscape[0] * m.minHalfSize,
                                        p.y + lens.shiftLandscape[1] * m.minHalfSize) *
                                 m.invHalfDiagonal,
                        1e-9);
            double x = p.x, y = p.y;
            lens.applyDistortionAndLensType(x, y, m, true);
            EXPECT_NEAR(x, ix, tolerance) << l << " at " << ix << "," << iy;
            EXPECT_NEAR(y, iy, tolerance) << l << " at " << ix << "," << iy;
        }
    // The grid has 7 * 5 = 35 points. Requiring more than 20 stops a lens that rejects nearly
    // everything from passing through the skip above.
    EXPECT_GT(tested, 20);
}

INSTANTIATE_TEST_SUITE_P(Lenses, LensRoundTrip,
                         ::testing::Values(Lens{0, 0, 0, 0, 0, 0, 0, 3000, 2000},
                                           Lens{0, 0, 0, -0.08, 0, 0, 0, 3000, 2000},
                                           Lens{0.01, -0.03, 0.02, 0.05, 0, 0, 0, 2000, 3000},
                                           Lens{0, 0, 0, 0.03, 0.02, -0.01, 0, 3000, 2000},
                                           Lens{0, 0, 0, 0, 0, 0, 3, 3000, 2000},
                                           Lens{0, 0, 0.01, -0.02, 0, 0, 3, 2400, 1600}));

TEST(ImageDistortion, FisheyeAnglesAreCapped)
{
    const double f = 500;
    // The tangent grows without bound towards 90 degrees, so the angle is held at 0.999 of that,
    // 89.91 degrees. With f = 500 the cap is a radius of about 784.6.
    const double cap = 0.999 * f * kPi / 2;
    double x = 0, y = 0;
    // At the centre, a scale of f * tan(angle) / radius would be 0 / 0, so the result must be
    // exactly 0 and not NaN.
    ImageDistortion::applyDistortionAndLensType2(x, y, 0, 0, 0, 0, nullptr, nullptr, 100, 0, 1, f, 3, true);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    const double capScale = std::tan(0.999 * kPi / 2) * f / cap;
    // From the cap outwards the scale stays constant at about 405.7, so farther points still land
    // farther out. The factors 0.6 and 0.8 form a unit vector, which makes r the true radius.
    for (double r : {cap, cap * 1.5, cap * 4}) {
        double px = r * 0.6, py = r * 0.8;
        ImageDistortion::applyDistortionAndLensType2(px, py, 0, 0, 0, 0, nullptr, nullptr, 100, 0, 1, f, 4, true);
        EXPECT_NEAR(px / (r * 0.6), capScale, 1e-9 * capScale);
        EXPECT_NEAR(py / (r * 0.8), capScale, 1e-9 * capScale);
    }
    // Below the cap the equidistant radius f * angle becomes f * tan(angle).
    double px = f * 0.5, py = 0;
    // An angle of 0.5 radians turns 250 pixels into 500 * tan(0.5), about 273.15.
    ImageDistortion::applyDistortionAndLensType2(px, py, 0, 0, 0, 0, nullptr, nullptr, 100, 0, 1, f, 3, true);
    EXPECT_NEAR(px, f * std::tan(0.5), 1e-9);
}

TEST(ImageDistortion, OutOfRangePointsAreInvalid)
{
    ImageDistortion lens;
    lens.calculateInverseDistortion(400, 300);
    const auto m = imageMapping(400, 300, 480, &lens);
    // These are a point just past two half diagonals (502.5 against 500), a NaN, which fails every
    // comparison and so slips past a plain upper-limit test, and a point whose squared coordinates
    // overflow to infinity.
    for (_t2DR p : {_t2DR{2.01 * m.halfDiagonal, 0, 0}, _t2DR{NAN, 0, 0}, _t2DR{1e300, 1e300, 0}}) {
        lens.applyInverseLensTypeAndDistortion(p, m);
        EXPECT_EQ(p.x, invalidCoord.x);
        EXPECT_EQ(p.r, invalidCoord.r);
    }
    // A lens that never reaches the outer ideal radii leaves those unmappable.
    ImageDistortion strong;
    strong.d = 0.9;
    strong.a = -1.5;
    strong.calculateInverseDistortion(400, 300);
    _t2DR far{1.9 * m.halfDiagonal, 0, 0};
    strong.applyInverseLensTypeAndDistortion(far, m);
    EXPECT_LT(far.r, 0);
}

TEST(ImageDistortion, CircularFisheyeHonoursTheImageCircle)
{
    tImageProjection proj;
    proj.circularCrop = {0.5, 0.5, 0.8};
    ImageDistortion lens;
    lens.lensType = 4;
    lens.calculateInverseDistortion(3000, 2000);
    const double f = 3000 / kPi;
    const auto m = imageMapping(3000, 2000, f, &lens, &proj);
    // Ideal (rectilinear) points whose fisheye radius is 700 and 900 pixels.
    for (double radius : {700.0, 900.0}) {
        // The crop radius is 0.8 * 1000 = 800 pixels. Recorded radii 700 and 900 are angles of 42
        // and 54 degrees, so the ideal points lie at about 860 and 1314, and only the first falls
        // inside the circle.
        const double ideal = std::tan(radius / f) * f;
        _t2DR p{ideal, 0, 0};
        lens.applyInverseLensTypeAndDistortion(p, m);
        if (radius < 800) {
            EXPECT_NEAR(p.x, radius, 0.5);
        } else {
            EXPECT_EQ(p.r, invalidCoord.r);
        }
    }
    // Without the crop the same point maps.
    proj.circularCrop.radius = -1;
    // The mapping points at proj, so switching the crop off takes effect without rebuilding the
    // mapping or the table.
    _t2DR p{std::tan(900 / f) * f, 0, 0};
    lens.applyInverseLensTypeAndDistortion(p, m);
    EXPECT_GT(p.r, 0);
}

TEST(ImageDistortion, CopiesOwnTheirTable)
{
    ImageDistortion lens;
    lens.d = -0.05;
    lens.lensType = 3;
    lens.calculateInverseDistortion(600, 400);
    ImageDistortion copy(lens);
    ASSERT_NE(copy.inverseTable, lens.inverseTable);
    for (int i = 0; i < ImageDistortion::kInverseTableSize; ++i)
        ASSERT_EQ(copy.inverseTable[i], lens.inverseTable[i]);
    EXPECT_EQ(copy.lensType, 3);
    lens.calculateInverseDistortion(60, 40); // frees the original's table
    // A copy that shared the pointer would read freed memory here.
    EXPECT_EQ(copy.inverseTable[10], ImageDistortion(copy).inverseTable[10]);
    // An assignment that freed its own table before copying would lose the data in this case.
    copy = copy; // self-assignment keeps the table
    EXPECT_NE(copy.inverseTable, nullptr);
}

// The old model's fitted inverse must undo its forward polynomial.
TEST(ImageDistortion, OldModelFitInvertsTheForwardPolynomial)
{
    struct Case {
        double a, b, c, d;
    } cases[] = {{0, 0, 0, 0}, {0, 0, 0, -0.05}, {0.01, -0.02, 0.03, -0.04}, {0, 0, 0.02, 0.03}};
    for (const Case& c : cases) {
        ImageDistortion lens;
        lens.oldModel = true;
        lens.a = c.a;
        lens.b = c.b;
        lens.c = c.c;
        lens.d = c.d;
        // The old model inverts through the fitted inv1 to inv4 and invNorm, so the fit has to run
        // after the coefficients are set.
        lens.updateInverse(3000, 2000);
        if (c.a == 0 && c.b == 0 && c.c == 0 && c.d == 0) {
            EXPECT_NEAR(lens.inv1, 0, 1e-9);
            EXPECT_NEAR(lens.inv4, 0, 1e-9);
            EXPECT_NEAR(lens.invNorm, 1, 1e-9);
        }
        const auto m = imageMapping(3000, 2000, 2500, &lens);
        for (double fx : {-0.9, -0.3, 0.0, 0.5, 0.95})
            for (double fy : {-0.8, 0.0, 0.6}) {
                // Points stay within 0.855 of the half width and 0.72 of the half height, leaving
                // room for the lens to move them outwards. That is why every one of them is
                // required to map.
                const double ix = fx * m.centre.x * 0.9, iy = fy * m.centre.y * 0.9;
                _t2DR p{ix, iy, 0};
                lens.applyInverseLensTypeAndDistortion(p, m);
                ASSERT_GE(p.r, 0);
                double x = p.x, y = p.y;
                lens.applyDistortionAndLensType(x, y, m, true);
                EXPECT_NEAR(x, ix, 0.5) << c.d << " at " << ix << "," << iy;
                EXPECT_NEAR(y, iy, 0.5) << c.d << " at " << ix << "," << iy;
            }
        // Outside the image the old model has no source.
        _t2DR outside{m.centre.x + 1, 0, 0};
        // One pixel beyond the half width is enough to be rejected.
        lens.applyInverseLensTypeAndDistortion(outside, m);
        EXPECT_EQ(outside.r, ZTRegistration::invalidCoord.r);
    }
}

TEST(ImageDistortion, ResetClearsCoefficientsAndKeepsTheKind)
{
    ImageDistortion lens;
    lens.a = 0.1;
    lens.d = -0.2;
    lens.shiftLandscape[0] = 0.3;
    lens.reserved2 = 4;
    lens.lensType = 3;
    lens.reset();
    EXPECT_EQ(lens.a, 0);
    EXPECT_EQ(lens.d, 0);
    EXPECT_EQ(lens.shiftLandscape[0], 0);
    EXPECT_EQ(lens.reserved2, 0);
    EXPECT_EQ(lens.lensType, 3);
    // A table must be present without a call to calculateInverseDistortion, and it must match the
    // cleared coefficients, so entry 1000 is again close to 1000.
    ASSERT_NE(lens.inverseTable, nullptr);
    EXPECT_NEAR(lens.inverseTable[1000], 1000, 0.1);
}
