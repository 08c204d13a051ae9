// The plane projection of single-row photos: the width rule and the inverse
// mapping of both models at worked points, and the vignetting and response
// corrections of both depths.
#include "core/ExposureCorrection.h"
#include "core/ImageDistortion.h"
#include "singlerow/SRPlaneProjection.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kvl;
using namespace kvl::singlerow;
using ZTRegistration::ExposureCorrection;

namespace {

// A 400 x 300 photo behind a 20 mm lens on a 36 x 24 mm sensor: f = 231.125 px.
SRPlaneProjection plain(bool oldModel, double centre = 0.5, double radial = 0, bool tangentRows = false)
{
    return SRPlaneProjection(oldModel, 400, 300, 36, 24, 20.0, centre, radial, nullptr, tangentRows, false, 0, 0, 0,
                             nullptr);
}

TEST(PlaneProjection, WidthRuleKeepsTheColumnsThatShowThePhoto)
{
    for (bool oldModel : {false, true}) {
        SCOPED_TRACE(oldModel ? "older model" : "current model");
        const SRPlaneProjection p = plain(oldModel);
        EXPECT_NEAR(p.focalPixels(), 231.125, 1e-3);
        ASSERT_GT(p.warpedWidth(), 1);
        EXPECT_LT(p.warpedWidth(), 400) << "a cylinder is narrower than the plane";
        double sx, sy;
        // The first warped column lies just left of the photo, the second inside.
        p.getPixel(0, 150, &sx, &sy);
        EXPECT_LT(sx, 0);
        p.getPixel(1, 150, &sx, &sy);
        EXPECT_GE(sx, 0);
        // The last column is inside; the extra column on the left leaves
        // the photo's last column one past the warped width.
        p.getPixel(p.warpedWidth() - 1, 150, &sx, &sy);
        EXPECT_LT(sx, 400);
        p.getPixel(p.warpedWidth(), 150, &sx, &sy);
        EXPECT_LT(sx, 400);
        p.getPixel(p.warpedWidth() + 1, 150, &sx, &sy);
        EXPECT_GE(sx, 400);
        // The warped centre column shows the photo's centre column, row for row.
        const double centre = 200 - p.firstColumn();
        for (double y : {0.0, 150.0, 299.0}) {
            p.getPixel(centre, y, &sx, &sy);
            EXPECT_NEAR(sx, 200, 1e-9);
            EXPECT_NEAR(sy, y, 1e-9);
        }
    }
}

TEST(PlaneProjection, CurrentModelMapsWorkedPoints)
{
    const SRPlaneProjection p = plain(false);
    double sx, sy;
    // Column 100 right of the centre, row 100 below it:
    // h = f tan(100 / f), srcY = 150 + sqrt(h^2 + f^2) * 100 / f.
    const double ret = p.getPixel(300 - p.firstColumn(), 250, &sx, &sy);
    EXPECT_NEAR(sx, 306.7456, 1e-3);
    EXPECT_NEAR(sy, 260.1502, 1e-3);
    EXPECT_EQ(ret, sx);

    // Rows by the tangent of their angle: srcY = 150 + sqrt(h^2 + f^2) tan(100 / f).
    const SRPlaneProjection t = plain(false, 0.5, 0, true);
    t.getPixel(300 - t.firstColumn(), 250, &sx, &sy);
    const double f = t.focalPixels(), h = f * std::tan(100 / f);
    EXPECT_NEAR(sy, 150 + std::sqrt(h * h + f * f) * std::tan(100 / f), 1e-6);

    // A lower optical centre tilts the camera: the centre column stays, the
    // rows move by the tilt.
    const SRPlaneProjection tilted = plain(false, 0.4);
    tilted.getPixel(200 - tilted.firstColumn(), 120, &sx, &sy);
    EXPECT_NEAR(sx, 200, 1e-9);
    // u = 0 at the optical centre row: V = -f tan(tilt), tilt = atan(30 / f).
    EXPECT_NEAR(sy, 150 - 30, 1e-6);
}

TEST(PlaneProjection, OlderModelMapsWorkedPointsAndReturnsTheLocalScale)
{
    const SRPlaneProjection p = plain(true);
    const double f = p.focalPixels();
    double sx, sy;
    // gx = 100, gy = 100, no slope: h = sqrt((gx/f)^2 + 1) gx, D = sqrt(f^2 + h^2),
    // s = f / D, srcY = 150 + gy / s.
    const double s = p.getPixel(300 - p.firstColumn(), 250, &sx, &sy);
    const double h = std::sqrt((100 / f) * (100 / f) + 1) * 100, D = std::sqrt(f * f + h * h);
    EXPECT_NEAR(sx, 200 + h, 1e-9);
    EXPECT_NEAR(s, f / D, 1e-12);
    EXPECT_NEAR(sy, 150 + 100 / (f / D), 1e-9);

    // With the tangent rows and gy = 0 the offset is 0 and the scale f.
    const SRPlaneProjection t = plain(true, 0.5, 0, true);
    EXPECT_NEAR(t.getPixel(300 - t.firstColumn(), 150, &sx, &sy), f, 1e-12);
    EXPECT_NEAR(sy, 150, 1e-12);
}

TEST(PlaneProjection, SimpleRadialCorrectionMovesPointsAlongTheirRadius)
{
    const SRPlaneProjection p = plain(false, 0.5, 150); // k = 0.2
    double sx, sy;
    // The centre stays.
    p.getPixel(200 - p.firstColumn(), 150, &sx, &sy);
    EXPECT_NEAR(sx, 200, 1e-9);
    EXPECT_NEAR(sy, 150, 1e-9);
    // A point on the centre row at g = R (the radius normaliser) keeps its length.
    const double R = std::sqrt(150.0 * 150.0 + (p.warpedWidth() / 2.0) * (p.warpedWidth() / 2.0));
    const double f = p.focalPixels();
    p.getPixel(200 - p.firstColumn() + 50, 150, &sx, &sy);
    const double n = 50 / R, g = (0.2 * n * n + 0.8) * n * R;
    EXPECT_NEAR(sx, 200 + f * std::tan(g / f), 1e-9);
}

TEST(PlaneProjection, LensModelTakesTheIdealPointToTheRecordedOne)
{
    // Barrel distortion; the lens model replaces the simple radial correction.
    ZTRegistration::ImageDistortion lens;
    lens.b = -0.01;
    lens.d = 1.01;
    lens.calculateInverseDistortion(400, 300);
    const SRPlaneProjection ideal = plain(false);
    const SRPlaneProjection withLens(false, 400, 300, 36, 24, 20.0, 0.5, 150, &lens, false, false, 0, 0, 0, nullptr);
    EXPECT_EQ(withLens.warpedWidth(), ideal.warpedWidth());
    double worst = 0, moved = 0;
    for (int y = 10; y < 300; y += 40)
        for (int x = 10; x < ideal.warpedWidth(); x += 40) {
            double ix, iy, rx, ry;
            ideal.getPixel(x, y, &ix, &iy);
            withLens.getPixel(x, y, &rx, &ry);
            // The recorded point, taken forward through the lens, is the ideal one.
            double fx = rx, fy = ry;
            lens.applyDistortionAndLensType(fx, fy, ideal.focalPixels(), 400, 300);
            worst = std::max({worst, std::fabs(fx - ix), std::fabs(fy - iy)});
            moved = std::max(moved, std::hypot(rx - ix, ry - iy));
        }
    // Within the half pixel between the lens model's centre and the warp's.
    EXPECT_LT(worst, 0.6);
    EXPECT_GT(moved, 2.0) << "the lens moved the corners";
}

uint32_t packed(int b, int g, int r, int a) { return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | uint32_t(a) << 24; }
uint64_t packed16(uint64_t b, uint64_t g, uint64_t r, uint64_t a) { return b | g << 16 | r << 32 | a << 48; }

TEST(PlaneProjection, SimpleVignettingCorrection)
{
    // Nothing to correct: every pixel unchanged.
    const SRPlaneProjection none = plain(false);
    EXPECT_FALSE(none.corrects());
    EXPECT_EQ(none.applyVignetting(packed(10, 20, 30, 0), 0, 0), packed(10, 20, 30, 0));
    EXPECT_EQ(none.applyVignetting_16(packed16(1, 2, 3, 0), 0, 0), packed16(1, 2, 3, 0));

    SRPlaneProjection strong(false, 400, 300, 36, 24, 20.0, 0.5, 0, nullptr, false, false, 1000.0, 0.5, 0, nullptr);
    ASSERT_TRUE(strong.corrects());
    // No data passes.
    EXPECT_EQ(strong.applyVignetting(packed(10, 20, 30, 255), 0, 0), packed(10, 20, 30, 255));
    // At the centre r = 0, v = 0: the colours come back.
    EXPECT_EQ(strong.applyVignetting(packed(10, 20, 30, 0), 200, 150), packed(10, 20, 30, 0));
    // At the corner v is clamped to 100: white, and the table keeps white.
    EXPECT_EQ(strong.applyVignetting(packed(10, 20, 30, 7), 0, 0), packed(255, 255, 255, 7));

    // A grey pixel stays grey; its value rises by (1 - value) v / 100, then
    // the table blend: r = 0.5 (half way to the corner), v = (0.5 r^4 + 0.5 r) 100.
    SRPlaneProjection mild(false, 400, 300, 36, 24, 20.0, 0.5, 0, nullptr, false, false, 100.0, 0.5, 0, nullptr);
    const uint32_t grey = mild.applyVignetting(packed(100, 100, 100, 0), 200 - 100, 150 - 75);
    EXPECT_EQ(grey & 0xFF, (grey >> 8) & 0xFF);
    EXPECT_EQ(grey & 0xFF, (grey >> 16) & 0xFF);
    const double v = (0.5 * std::pow(0.5, 4) + 0.5 * 0.5) * 100;
    const int raised = int((100 / 255.0 + (1 - 100 / 255.0) * v / 100) * 255 + 0.5);
    const int m = int(v * 255 / 100);
    const int base = std::clamp((raised - 40) * 256 / 175, 0, 255);
    const int table = int(255 * std::pow(base / 255.0, 5.0 / 3.0) + 0.5);
    EXPECT_EQ(int(grey & 0xFF), (raised * (255 - m) + table * m) / 255);

    // Darkening (negative amount) scales the value only.
    SRPlaneProjection dark(false, 400, 300, 36, 24, 20.0, 0.5, 0, nullptr, false, false, -100.0, 1.0, 1, nullptr);
    // r = 1 at the corner: v = -100, black; 16-bit with its own table.
    EXPECT_EQ(dark.applyVignetting_16(packed16(4000, 5000, 6000, 0), 0, 0), packed16(0, 0, 0, 0));
    EXPECT_EQ(dark.applyVignetting_16(packed16(4000, 5000, 6000, 65535), 0, 0), packed16(4000, 5000, 6000, 65535));
    // An 8-bit pixel through a projection built for 16-bit photos: only the
    // 16-bit table exists, so the table blend is left out.
    SRPlaneProjection wide(false, 400, 300, 36, 24, 20.0, 0.5, 0, nullptr, false, false, 1000.0, 0.5, 1, nullptr);
    EXPECT_EQ(wide.applyVignetting(packed(10, 20, 30, 0), 0, 0), packed(255, 255, 255, 0));
}

TEST(PlaneProjection, ExposureRecordRemovesVignettingOnly)
{
    ExposureCorrection e;
    e.exposure = 2.0; // left to later stages
    e.whiteBalance[0] = 1.3;
    e.blackLevel = 20;
    e.vignetting = true;
    e.vig1 = 0.0;
    e.vig2 = 0.0;
    e.vig3 = -0.4;
    e.updateLUTs();
    SRPlaneProjection p(false, 400, 300, 36, 24, 20.0, 0.5, 0, nullptr, false, false, 0, 0, 1, &e);
    ASSERT_TRUE(p.corrects());

    // At the centre no vignetting: the value comes back within rounding.
    const uint64_t centre = p.applyVignetting_16(packed16(20000, 30000, 40000, 0), 200, 150);
    EXPECT_NEAR(double(centre & 0xFFFF), 20000, 100);
    EXPECT_NEAR(double((centre >> 32) & 0xFFFF), 40000, 100);
    // At the corner the falloff is divided out: brighter.
    const uint64_t corner = p.applyVignetting_16(packed16(20000, 30000, 40000, 0), 0, 0);
    EXPECT_GT(double(corner & 0xFFFF), 25000);
    // Almost no data becomes no data; no data passes.
    EXPECT_EQ(p.applyVignetting_16(packed16(1, 2, 3, 65280), 0, 0), ~uint64_t(0));
    EXPECT_EQ(p.applyVignetting_16(packed16(1, 2, 3, 65534), 0, 0), ~uint64_t(0));
    EXPECT_EQ(p.applyVignetting_16(packed16(1, 2, 3, 65535), 0, 0), packed16(1, 2, 3, 65535));

    // 8-bit through the ring tables: same picture.
    const uint32_t c8 = p.applyVignetting(packed(80, 120, 160, 0), 200, 150);
    EXPECT_NEAR(double(c8 & 0xFF), 80, 2);
    EXPECT_NEAR(double((c8 >> 16) & 0xFF), 160, 2);
    const uint32_t k8 = p.applyVignetting(packed(80, 120, 160, 0), 0, 0);
    EXPECT_GT(int(k8 & 0xFF), 95);
}

TEST(PlaneProjection, ArcCosineTable)
{
    const auto& lut = acos_lut();
    ASSERT_EQ(lut.size(), size_t(kAcosEntries));
    EXPECT_NEAR(lut[0], M_PI / 2, 1e-12);
    EXPECT_EQ(lut.back(), 0.0);
    EXPECT_NEAR(lut[131072], M_PI / 3, 1e-12);
}

} // namespace
