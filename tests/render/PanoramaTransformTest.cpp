// The re-projection of a finished panorama: its derived geometry, the
// exact pixel mapping of a rectilinear view against the render's own
// mapper, the output types, the rows a view covers, the constraints that
// keep a view inside the panorama, and a real panorama of two moon photos
// re-projected into a flat view against the photos rendered into that view
// directly.
#include "render/PanoramaTransform.h"

#include "core/PanoImage.h"
#include "core/StreamImage.h"
#include "MoonPhotos.h"
#include "render/RenderPath.h"
#include "render/Renderer.h"
#include "resample/StreamKernelSupport.h"

#include <gtest/gtest.h>

#include "support/FailingSwap.h"
#include "support/TempDir.h"

#include <QDir>
#include <QImage>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace kvl;
using namespace kvl::test;
using namespace kvl::ZTRenderer;

namespace {

::testing::Environment* const streamEnvironment = ::testing::AddGlobalTestEnvironment(new StreamEnvironment);

constexpr double kD = M_PI / 180.0;

// A panorama whose every pixel names its own column and row: blue and green
// the low bytes, red the high nibbles of both.
std::unique_ptr<PanoImage> codedPanorama(int w, int h)
{
    auto img = std::make_unique<PanoImage>(w, h, pxBGRA8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = img->line(y) + 4 * x;
            p[0] = uint8_t(x & 255);
            p[1] = uint8_t(y & 255);
            p[2] = uint8_t((x >> 8) | ((y >> 8) << 4));
            p[3] = 0;
        }
    return img;
}

void decode(const uint8_t* p, int& x, int& y)
{
    x = p[0] | ((p[2] & 15) << 8);
    y = p[1] | ((p[2] >> 4) << 8);
}

const _tFOVSection kFullSphere{0, 2 * M_PI, -M_PI / 2, M_PI / 2};

// The source position the prepared projection gives an output pixel.
_t2DR sourceOf(const PanoramaTransform& t, double x, double y)
{
    _t2DR p{x, y, 0};
    t.mappers.at(0).inverseTransform(p);
    return p;
}

void setView(PanoramaTransform& t, double yaw, double pitch, double fov, int w, int h)
{
    t.camera.yaw = yaw;
    t.camera.pitch = pitch;
    t.camera.fov = fov;
    t.outWidth = w;
    t.outHeight = h;
    t.viewScale = std::tan(fov * kD / 2) * t.pixelsPerRadian / (w / 2);
}

} // namespace

TEST(PanoramaTransform, DerivedGeometry)
{
    PanoramaTransform none(nullptr, 0, kFullSphere, kTransformSpherical, nullptr, {}, nullptr);
    EXPECT_EQ(none.panoWidth, 1);
    EXPECT_EQ(none.panoHeight, 1);
    EXPECT_TRUE(none.closed);
    EXPECT_EQ(none.outWidth, 100);
    EXPECT_EQ(none.camera.fov, 45);
    EXPECT_EQ(none.planetScale, 10);

    auto img = codedPanorama(40, 20);
    PanoramaTransform wrongKind(img.get(), 7, kFullSphere, kTransformSpherical, nullptr, {}, nullptr);
    EXPECT_EQ(wrongKind.panoWidth, 1);

    const _tFOVSection almost{0, 359.99 * kD, -M_PI / 2, M_PI / 2};
    EXPECT_FALSE(PanoramaTransform(img.get(), 0, almost, kTransformSpherical, nullptr, {}, nullptr).closed);
    const _tFOVSection threshold{0, PanoramaTransform::kClosedSection, -M_PI / 2, M_PI / 2};
    EXPECT_TRUE(PanoramaTransform(img.get(), 0, threshold, kTransformSpherical, nullptr, {}, nullptr).closed);

    // The horizon row: where the tilt (cylinder: its tangent) is 0.
    const _tFOVSection skewed{0, M_PI, -30 * kD, 10 * kD};
    PanoramaTransform sph(img.get(), 0, skewed, kTransformSpherical, nullptr, {}, nullptr);
    EXPECT_NEAR(sph.horizonRow, 20 * 30.0 / 40.0, 1e-12);
    EXPECT_NEAR(sph.pixelsPerRadian, 40 / M_PI, 1e-12);
    PanoramaTransform cyl(img.get(), 0, skewed, kTransformCylindrical, nullptr, {}, nullptr);
    EXPECT_NEAR(cyl.horizonRow, 20 * std::tan(30 * kD) / (std::tan(30 * kD) + std::tan(10 * kD)), 1e-12);
}

TEST(PanoramaTransform, TransformCentreWrapAndPole)
{
    auto img = codedPanorama(720, 360);
    PanoramaTransform t(img.get(), 0, kFullSphere, kTransformSpherical, nullptr, {}, nullptr);
    const double f = t.pixelsPerRadian;
    _t2DR c{200, 150, 7};
    t.transform(c, 1.0, 0.0, 60 * kD, 400, 300);
    EXPECT_NEAR(c.x, f, 1e-9);
    EXPECT_NEAR(c.y, t.horizonRow, 1e-9);
    EXPECT_EQ(c.r, 7); // never touched

    // Left of column 0 wraps once; a column of exactly the width becomes 0.
    _t2DR left{0, 150, 0};
    t.transform(left, 0.0, 0.0, 60 * kD, 400, 300);
    EXPECT_GT(left.x, 600);
    EXPECT_LT(left.x, 720);
    _t2DR edge{200, 150, 0};
    t.transform(edge, 2 * M_PI, 0.0, 60 * kD, 400, 300);
    EXPECT_NEAR(edge.x, 0, 1e-9);

    // Over the pole: half a turn along, the row mirrored.
    _t2DR over{200, 0, 0};
    t.transform(over, 1.0, 85 * kD, 60 * kD, 400, 300);
    _t2DR under{200, 299, 0};
    t.transform(under, 1.0, 85 * kD, 60 * kD, 400, 300);
    EXPECT_NEAR(over.x, f, 1e-6);
    EXPECT_NEAR(under.x, (1.0 + M_PI) * f, 1e-6);
    EXPECT_LT(under.y, 360);
}

TEST(PanoramaTransform, SphericalOutputStartsHalfATurnIn)
{
    auto img = codedPanorama(4000, 2000);
    PanoramaTransform t(img.get(), 0, kFullSphere, kTransformSpherical, nullptr, {}, nullptr);
    t.outputType = kTransformSpherical;
    t.updateProjection(800, 600, false, false);
    const _t2DR p = sourceOf(t, 0, 299.5);
    EXPECT_NEAR(p.x, 2002, 1e-9);
    EXPECT_NEAR(p.y, 999.5, 1e-9);
}

// The render's mapper and transform describe the same rectilinear view: the
// mapper's pixel centres lie half a pixel before transform's pixel edges.
// The rendered view carries, pixel for pixel, the nearest source pixel.
TEST(PanoramaTransform, RectilinearViewMatchesTransformAndRender)
{
    struct Case {
        tTransformType source;
        _tFOVSection section;
        double yaw, pitch, fov;
    } cases[] = {
        {kTransformSpherical, kFullSphere, 30, 20, 70},
        {kTransformSpherical, kFullSphere, 350, -40, 90},
        {kTransformCylindrical, {0, 2 * M_PI, -50 * kD, 50 * kD}, 180, 10, 50},
        {kTransformSpherical, {0, M_PI, -60 * kD, 30 * kD}, 100, -10, 60}, // square pixels
    };
    auto img = codedPanorama(1440, 720);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yaw);
        PanoramaTransform t(img.get(), 0, c.section, c.source, nullptr, {}, nullptr);
        t.cropToPanorama = false;
        setView(t, c.yaw, c.pitch, c.fov, 320, 240);
        t.updateProjection(320, 240, false, false);
        for (double y : {0.0, 17.0, 120.0, 239.0})
            for (double x : {0.0, 100.0, 160.0, 319.0}) {
                _t2DR want{x, y, 0};
                t.transform(want, c.yaw * kD, -c.pitch * kD, c.fov * kD, 320, 240);
                _t2DR got = sourceOf(t, x, y);
                double dx = got.x - (want.x - 0.5);
                if (t.closed)
                    dx = std::remainder(dx, t.panoWidth);
                EXPECT_NEAR(dx, 0, 1e-6) << x << ", " << y;
                EXPECT_NEAR(got.y, want.y - 0.5, 1e-6) << x << ", " << y;
            }

        std::unique_ptr<PanoImage> view(t.renderPanoImage(ipNearest, false));
        ASSERT_TRUE(view);
        ASSERT_EQ(view->width, 320);
        ASSERT_EQ(view->height, 240);
        int checked = 0;
        for (int y = 0; y < 240; y += 7)
            for (int x = 0; x < 320; x += 5) {
                _t2DR p = sourceOf(t, x, y);
                const uint8_t* px = view->line(y) + 4 * x;
                const double rx = std::floor(p.x + 0.5), ry = std::floor(p.y + 0.5);
                if (std::fabs(p.x + 0.5 - rx) < 1e-3 || std::fabs(p.y + 0.5 - ry) < 1e-3)
                    continue; // on a pixel boundary either neighbour is right
                const int wx = int(std::fmod(rx + 1440, 1440));
                if (ry < 0 || ry >= 720 || (!t.closed && (rx < 0 || rx >= 1440))) {
                    EXPECT_EQ(std::memcmp(px, "\xff\xff\xff\xff", 4), 0) << x << ", " << y;
                    continue;
                }
                int sx, sy;
                decode(px, sx, sy);
                EXPECT_EQ(sx, wx) << x << ", " << y;
                EXPECT_EQ(sy, int(ry)) << x << ", " << y;
                ++checked;
            }
        EXPECT_GT(checked, 300);
    }
}

TEST(PanoramaTransform, OutputTypes)
{
    auto img = codedPanorama(720, 360);
    PanoramaTransform t(img.get(), 0, kFullSphere, kTransformSpherical, nullptr, {}, nullptr);
    setView(t, 90, 0, 60, 200, 150);

    // Unknown output types prepare nothing and draw nothing.
    for (int type : {3, 5, 6, 7, 9, 512}) {
        t.outputType = type;
        t.updateProjection(200, 150, false, false);
        EXPECT_EQ(t.imageCount, 0) << type;
    }
    // A render of such a view hands out its new image untouched.
    std::unique_ptr<PanoImage> nothing(t.renderPanoImage(ipBilinear, false));
    ASSERT_TRUE(nothing);
    EXPECT_EQ(nothing->width, 200);
    EXPECT_EQ(nothing->height, 150);

    t.outputType = kTransformLittlePlanet;
    t.updateProjection(200, 150, false, false);
    ASSERT_EQ(t.imageCount, 1);
    const _t2DR planetCentre = sourceOf(t, 100, 75);
    EXPECT_TRUE(planetCentre.y >= 0 && planetCentre.y < 360);

    // The spherical output of a camera turned 90 degrees is the source
    // turned by the same amount.
    t.outputType = kTransformSpherical;
    t.camera.yaw = 0;
    t.updateProjection(720, 360, false, false);
    const _t2DR a = sourceOf(t, 10, 180);
    t.camera.yaw = 90;
    t.updateProjection(720, 360, false, false);
    const _t2DR b = sourceOf(t, 10, 180);
    EXPECT_NEAR(std::remainder(b.x - a.x, 720), 180, 1e-6);
}

// Up to 50 degrees of pitch the upright view keeps scene verticals (columns
// of one pan) vertical; at 60 degrees and more it is the rectilinear view.
TEST(PanoramaTransform, UprightShiftFadesOut)
{
    auto img = codedPanorama(1440, 720);
    PanoramaTransform t(img.get(), 0, kFullSphere, kTransformSpherical, nullptr, {}, nullptr);
    auto columnDrift = [&](double pitch) {
        setView(t, 180, pitch, 60, 300, 200);
        t.outputType = kTransformPlanarView;
        t.updateProjection(300, 200, false, false);
        return sourceOf(t, 20, 0).x - sourceOf(t, 20, 199).x;
    };
    for (double pitch : {-50.0, -20.0, 0.0, 30.0, 50.0})
        EXPECT_NEAR(columnDrift(pitch), 0, 1e-6) << pitch;
    EXPECT_GT(std::fabs(columnDrift(55)), 1);
    EXPECT_GT(std::fabs(columnDrift(65)), std::fabs(columnDrift(55)));

    // The centre pixel looks at the camera's pitch while the shift works.
    for (double pitch : {30.0, 50.0}) {
        columnDrift(pitch);
        EXPECT_NEAR(sourceOf(t, 150, 100).y, 359.5 - pitch * 4, 0.6) << pitch;
    }
    for (double pitch : {60.0, 75.0}) {
        columnDrift(pitch);
        const _t2DR upright = sourceOf(t, 37, 11);
        t.outputType = kTransformRectilinear;
        t.updateProjection(300, 200, false, false);
        const _t2DR plain = sourceOf(t, 37, 11);
        EXPECT_NEAR(upright.x, plain.x, 1e-6) << pitch;
        EXPECT_NEAR(upright.y, plain.y, 1e-6) << pitch;
    }
}

TEST(PanoramaTransform, RenderHeightCoversThePanoramaRows)
{
    auto img = codedPanorama(1440, 360);
    // 360 x 90 degrees, tilts -30..60.
    const _tFOVSection band{0, 2 * M_PI, -30 * kD, 60 * kD};
    PanoramaTransform t(img.get(), 0, band, kTransformSpherical, nullptr, {}, nullptr);
    setView(t, 100, 0, 40, 400, 300);
    int first, last, height;
    t.getRenderHeight(first, last, height);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 299);
    EXPECT_EQ(height, 300);

    // Looking up past the top edge: only the rows below it are rendered.
    setView(t, 100, 25, 40, 400, 300);
    t.getRenderHeight(first, last, height);
    EXPECT_GT(first, 0);
    EXPECT_EQ(last, 299);
    EXPECT_EQ(height, 300 - first);
    for (int row : {first - 2, first + 2}) {
        _t2DR p{200, double(row), 0};
        t.transform(p, 100 * kD, -25 * kD, 40 * kD, 400, 300);
        EXPECT_EQ(p.y >= 0, row > first) << row;
    }
    std::unique_ptr<PanoImage> view(t.renderPanoImage(ipBilinear, false));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->height, height);

    t.cropToPanorama = false;
    t.getRenderHeight(first, last, height);
    EXPECT_EQ(height, 300);
    t.cropToPanorama = true;
    t.outputType = kTransformSpherical;
    t.getRenderHeight(first, last, height);
    EXPECT_EQ(height, 300);
}

TEST(PanoramaTransform, RendersWithoutDataAndIntoStreamImages)
{
    auto img = codedPanorama(360, 90);
    const _tFOVSection band{0, 2 * M_PI, -20 * kD, 25 * kD};
    PanoramaTransform t(img.get(), 0, band, kTransformSpherical, nullptr, {}, nullptr);
    t.cropToPanorama = false;
    setView(t, 0, 40, 60, 120, 90);
    std::unique_ptr<PanoImage> view(t.renderPanoImage(ipBilinear, false));
    ASSERT_TRUE(view);
    EXPECT_EQ(std::memcmp(view->line(0), "\xff\xff\xff\xff", 4), 0);
    EXPECT_EQ(view->line(89)[3], 0);

    std::unique_ptr<StreamImage> ds(t.renderDSImage(ipNearest, true));
    ASSERT_TRUE(ds);
    EXPECT_EQ(ds->width, 120);
    EXPECT_EQ(ds->height, 90);
    EXPECT_EQ(std::memcmp(ds->getLine(0, true), "\xff\xff\xff\x00", 4), 0);
    ds->unlockLine(0);
    // Bilinear whatever mode was asked: the same pixels as the in-memory
    // bilinear render.
    const uint8_t* row = ds->getLine(89, true);
    EXPECT_EQ(std::memcmp(row, view->line(89), 120 * 4), 0);
    ds->unlockLine(89);

    // A stream source renders the same.
    std::unique_ptr<StreamImage> src(StreamImage::create(360, 90, pxBGRA8));
    for (int y = 0; y < 90; ++y) {
        std::memcpy(src->getLine(y, false), img->line(y), 360 * 4);
        src->unlockLine(y);
    }
    PanoramaTransform s(src.get(), 1, band, kTransformSpherical, nullptr, {}, nullptr);
    s.cropToPanorama = false;
    setView(s, 0, 40, 60, 120, 90);
    EXPECT_EQ(s.renderPanoImage(ipBilinear, false), nullptr);
    std::unique_ptr<StreamImage> fromStream(s.renderDSImage(ipBilinear, false));
    for (int y : {0, 45, 89}) {
        EXPECT_EQ(std::memcmp(fromStream->getLine(y, true), ds->getLine(y, true), 120 * 4), 0) << y;
        fromStream->unlockLine(y);
        ds->unlockLine(y);
    }
}

// A view of a stream source that lost lines to a failed swap file shows
// fill where the panorama was: the render says so instead of handing it out.
TEST(PanoramaTransform, AStreamSourceWhoseSwapFailedGivesNoView)
{
    auto img = codedPanorama(360, 90);
    const _tFOVSection band{0, 2 * M_PI, -20 * kD, 25 * kD};
    testsupport::TempDir temp;
    testsupport::FailingSwap failing(temp.wpath() + L"missing/");
    {
        // Blocks of eight lines: writing the source evicts its earlier blocks.
        std::unique_ptr<StreamImage> src(StreamImage::create(360, 90, pxBGRA8, fillBlack, 360 * 4 * 8));
        for (int y = 0; y < 90; ++y) {
            std::memcpy(src->getLine(y, false), img->line(y), 360 * 4);
            src->unlockLine(y);
        }
        PanoramaTransform s(src.get(), 1, band, kTransformSpherical, nullptr, {}, nullptr);
        s.cropToPanorama = false;
        setView(s, 0, 40, 60, 120, 90);
        std::unique_ptr<StreamImage> view(s.renderDSImage(ipBilinear, false));
        EXPECT_EQ(view, nullptr);
    }
}

// Does the rectilinear view stay inside the panorama (only across when
// vertically is false)?
bool viewInside(PanoramaTransform& t, double pan, double tilt, double fov, bool vertically = true)
{
    const int W = t.outWidth, H = t.outHeight;
    for (double y : {0.0, H / 2.0, H - 1.0})
        for (double x : {0.0, W / 2.0, W - 1.0}) {
            _t2DR p{x, y, 0};
            t.transform(p, pan, tilt, fov, W, H);
            if (vertically && (p.y < -1.0 || p.y > t.panoHeight + 1.0))
                return false;
            if (!t.closed && (p.x < -1.0 || p.x > t.panoWidth + 1.0))
                return false;
        }
    return true;
}

TEST(PanoramaTransform, ConstraintsKeepTheViewInside)
{
    auto img = codedPanorama(1000, 300);
    struct Case {
        _tFOVSection section;
        double pan, tilt, fov; // degrees
    } cases[] = {
        {{0, 2 * M_PI, -30 * kD, 60 * kD}, 100, -40, 50},  // above the top edge
        {{0, 2 * M_PI, -30 * kD, 60 * kD}, 100, 70, 50},   // below the bottom edge
        {{0, 2 * M_PI, 10 * kD, 70 * kD}, 100, -10, 30},   // a band below the horizon
        {{0, 200 * kD, -30 * kD, 30 * kD}, 5, 0, 40},      // past the left end
        {{0, 200 * kD, -30 * kD, 30 * kD}, 195, 20, 40},   // past the right end and the bottom
        {{0, 100 * kD, -50 * kD, 50 * kD}, 50, 0, 300},    // wider than the section (and too high)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pan);
        PanoramaTransform t(img.get(), 0, c.section, kTransformSpherical, nullptr, {}, nullptr);
        setView(t, 0, 0, c.fov, 400, 300);
        double pan = c.pan * kD, tilt = c.tilt * kD, fov = c.fov * kD;
        const double pitchBefore = t.camera.pitch;
        PanoramaTransform::testConstraints(&pan, &tilt, &fov, &t);
        PanoramaTransform::testConstraints(&pan, &tilt, &fov, &t);
        EXPECT_EQ(t.camera.pitch, pitchBefore);
        EXPECT_LE(fov, t.sectionWidth + 1e-12);
        EXPECT_TRUE(viewInside(t, pan, tilt, fov, c.fov < 180)) << pan / kD << " " << tilt / kD << " " << fov / kD;
    }

    // Nothing is clamped for other outputs or without the crop.
    PanoramaTransform t(img.get(), 0, {0, M_PI, -0.3, 0.3}, kTransformSpherical, nullptr, {}, nullptr);
    setView(t, 0, 0, 40, 400, 300);
    for (int variant = 0; variant < 3; ++variant) {
        t.outputType = variant == 0 ? kTransformLittlePlanet : variant == 1 ? kTransformPlanarView : 1;
        t.cropToPanorama = variant != 2;
        double pan = -1, tilt = 3, fov = 5;
        PanoramaTransform::testConstraints(&pan, &tilt, &fov, &t);
        EXPECT_EQ(pan, -1);
        EXPECT_EQ(tilt, 3);
        EXPECT_EQ(fov, 5);
    }
}

TEST(PanoramaTransform, ConstraintsOnSpheresAndCaps)
{
    // A full sphere: only the tilt and the field of view are clamped.
    auto sphere = codedPanorama(1000, 500);
    PanoramaTransform s(sphere.get(), 0, kFullSphere, kTransformSpherical, nullptr, {}, nullptr);
    setView(s, 0, 0, 60, 400, 300);
    double pan = 0.3, tilt = 2.0, fov = 3.0;
    PanoramaTransform::testConstraints(&pan, &tilt, &fov, &s);
    EXPECT_EQ(pan, 0.3);
    EXPECT_EQ(tilt, M_PI / 2);
    EXPECT_NEAR(fov, 160 * kD, 1e-12);
    s.camera.fovMin = 40;
    fov = 0.1;
    tilt = -2.0;
    PanoramaTransform::testConstraints(&pan, &tilt, &fov, &s);
    EXPECT_NEAR(fov, 40 * kD, 1e-12);
    EXPECT_EQ(tilt, -M_PI / 2);

    // A sky cap of 30 degrees: a view too wide looks straight up with a
    // diagonal field of view of twice the cap.
    auto cap = codedPanorama(1000, 84);
    const _tFOVSection sky{0, 2 * M_PI, -M_PI / 2, -60 * kD};
    PanoramaTransform c(cap.get(), 0, sky, kTransformSpherical, nullptr, {}, nullptr);
    setView(c, 0, 0, 90, 400, 300);
    pan = 1;
    tilt = -1.2;
    fov = 90 * kD;
    PanoramaTransform::testConstraints(&pan, &tilt, &fov, &c);
    EXPECT_EQ(tilt, -M_PI / 2);
    EXPECT_NEAR(2 * std::atan(std::tan(fov / 2) * 500.0 / 400), 2 * std::atan(std::tan(30 * kD)) * 1, 1e-9);
    // A narrow view is moved up until its lower corner is inside the cap.
    tilt = -0.3;
    fov = 20 * kD;
    PanoramaTransform::testConstraints(&pan, &tilt, &fov, &c);
    EXPECT_EQ(c.camera.pitch, 0);
    double cornerPan, cornerTilt;
    c.camera.pitch = -tilt / kD;
    c.camera.yaw = pan / kD;
    c.camera.fov = fov / kD;
    PanoramaTransform::vectorAngles({0, 299}, cornerPan, cornerTilt, &c);
    EXPECT_LT(-cornerTilt, -60 * kD + 0.02);
    EXPECT_GT(-cornerTilt, -60 * kD - 0.1);
}

// Two moon photos rendered into a panorama, and the panorama re-projected
// into a flat view, give the flat view that the photos rendered into it
// directly give.
TEST(PanoramaTransform, MoonPanoramaReprojectsLikeTheDirectView)
{
    using namespace kvl::test::moon;
    InputImage inputs[2];
    for (int i = 0; i < 2; ++i)
        loadPhoto(inputs[i], kPoses[i]);
    if (HasFatalFailure())
        return;
    std::vector<RenderImage> list(2);
    for (int i = 0; i < 2; ++i) {
        list[size_t(i)].inputImage = &inputs[i];
        list[size_t(i)].imageData = inputs[i].image;
        list[size_t(i)].setInterpolator(ipBilinear, false);
    }
    auto renderInto = [&](uint8_t* pixels, int w, int h, const std::function<void(RenderPath&)>& run) {
        for (int k = 0; k < w * h; ++k)
            setInvalid(reinterpret_cast<pixel8*>(pixels)[k]);
        RenderInByteArray dest(w, h, w * 4, pixels);
        tmapLineInfo info;
        info.images = &list;
        info.destination = &dest;
        info.blendMethod = blendFill;
        RenderPath path(list, &dest, linePlain, stripeNone, &info);
        run(path);
    };

    // 16 pixels per degree over pans 0..100 and tilts -35..45.
    const int pw = 1600, ph = 1280;
    PanoImage pano(pw, ph, pxBGRA8);
    renderInto(pano.line(0), pw, ph, [&](RenderPath& path) {
        Renderer::projectImages(sourceGeometries(list), &path, makeImageDimension(pw, ph), nullptr, &kSection,
                                kTransformSpherical, {}, nullptr);
    });

    const int W = 400, H = 300;
    const _tFOVSection radians{kSection.panLeft * kD, kSection.panRight * kD, kSection.tiltTop * kD,
                               kSection.tiltBottom * kD};
    PanoramaTransform t(&pano, 0, radians, kTransformSpherical, nullptr, {}, nullptr);
    t.outputType = kTransformRectilinear;
    t.cropToPanorama = false;
    setView(t, 54, -6, 40, W, H);
    std::unique_ptr<PanoImage> flat(t.renderPanoImage(ipBilinear, false));
    ASSERT_TRUE(flat);

    std::vector<pixel8> direct(size_t(W) * H);
    renderInto(reinterpret_cast<uint8_t*>(direct.data()), W, H, [&](RenderPath& path) {
        VirtualCamera cam = t.camera;
        cam.viewWidth = W;
        cam.viewHeight = H;
        Projection projection;
        projection.update(sourceGeometries(list), W, H, cam.getMapping(W, H, true), cam.getViewMapping(W, H),
                          VirtualCamera::getCameraTransform(nullptr, cam.yaw * kD, cam.pitch * kD, cam.roll * kD),
                          false, false);
        _trect area{0, 0, W, H};
        projection.map(area, &path, -1, false, nullptr, {}, nullptr);
    });

    // Mean difference at the true alignment, and with the view shifted by
    // one pixel: the re-projection sits on the direct view.
    auto meanDiff = [&](int sx, int sy) {
        double sum = 0;
        int n = 0;
        for (int y = 2; y < H - 2; ++y)
            for (int x = 2; x < W - 2; ++x) {
                const uint8_t* a = flat->line(y) + 4 * x;
                const pixel8& b = direct[size_t(y + sy) * W + x + sx];
                if (a[3] != 0 || !isValid(b))
                    continue;
                for (int k = 0; k < 3; ++k)
                    sum += std::fabs(double(a[k]) - b.c[k]);
                n += 3;
            }
        return std::make_pair(n ? sum / n : 1e9, n / 3);
    };
    if (getenv("DUMP_VIEWS")) {
        auto save = [](const uint8_t* p, int w, int h, const QString& name) {
            QImage q(w, h, QImage::Format_RGB32);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const uint8_t* s = p + (size_t(y) * w + x) * 4;
                    q.setPixel(x, y, s[3] ? 0xff00ff : qRgb(s[2], s[1], s[0]));
                }
            q.save(name);
        };
        save(flat->line(0), W, H, QDir::temp().filePath(QStringLiteral("flat.png")));
        save(reinterpret_cast<uint8_t*>(direct.data()), W, H, QDir::temp().filePath(QStringLiteral("direct.png")));
        save(pano.line(0), pw, ph, QDir::temp().filePath(QStringLiteral("pano.png")));
    }
    const auto [aligned, count] = meanDiff(0, 0);
    EXPECT_GT(count, W * H * 8 / 10);
    EXPECT_LT(aligned, 2.0);
    for (auto [sx, sy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
        EXPECT_GT(meanDiff(sx, sy).first, aligned * 1.2) << sx << ", " << sy;
    RecordProperty("mean_difference_x1000", int(aligned * 1000));

    // Coverage agrees: where the direct view has no photo, neither has the
    // re-projection (the panorama's own edges aside).
    int disagree = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            disagree += (flat->line(y)[4 * x + 3] == 0) != isValid(direct[size_t(y) * W + x]);
    EXPECT_LT(disagree, W * H / 100);
}
