// Point mapper: pass-through of direction space, panorama rows and columns,
// signed pans, sampled lines, and image <-> panorama round trips.
#include "render/Mapper.h"

#include "core/ImageProjection.h"
#include "core/VirtualCamera.h"

#include <algorithm>
#include <string>
#include <vector>

#include "support/PanoramaRecord.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kvl;
using namespace kvl::ZTRenderer;

namespace {
using testsupport::panoramaRecord;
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
    const Mapper m(true, mappingTransform(), panoramaRecord(kTransformSpherical, w, h, 0, 2 * kPi, -kPi / 2, kPi / 2));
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
    const mappingTransform pano = panoramaRecord(kTransformCylindrical, w, h, 0, 2 * kPi, -0.5, 0.5);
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
    // Held at -89.91 degrees.
    const double perRad = w / (2 * kPi);
    EXPECT_NEAR(up.y, std::tan(-1.5692255304681018) * perRad - 0.5 - perRad * std::tan(-0.5), 1e-6);
    EXPECT_NEAR(up.x, (kPi / 2 - angleStep / 2) / angleStep, 1e-9);
}

// A panoramic source's pans are taken within half a turn of its centre,
// signed or not: the part of a source beyond pan 0 lands on its own columns,
// not one turn past them, where a sampler without wrapping finds nothing.
TEST(Mapper, PanoramicSourcesWithinHalfATurnOfTheirCentre)
{
    tImageProjection image;
    image.projectionType = kTransformSpherical;
    image.fov = 360;
    const tImageDimension dim = makeImageDimension(720, 360);
    for (bool signedPan : {false, true}) {
        Mapper m(true, image.getInverseMapping(dim, 0, true), mappingTransform());
        m.signedPan = signedPan;
        _t2DR left{-1, 0, 0}; // pan 3 pi / 2
        ASSERT_TRUE(m.inverseTransform(left));
        EXPECT_NEAR(left.x, 359.5 - 180, 1e-9);
    }

    // Sources whose edge or centre sits at pan 0, rendered into a spherical
    // panorama of half a degree per pixel: every column of the panorama the
    // source covers finds its source column.
    struct Case {
        tTransformType type;
        double yaw, fov;
        int width;
    } cases[] = {
        {kTransformSpherical, 180, 360, 720}, // edge at pan 0, a full turn
        {kTransformSpherical, 0, 360, 720},   // centre at pan 0
        {kTransformSpherical, 0, 120, 240},   // pans 300..60
        {kTransformSpherical, 350, 60, 120},  // pans 320..20
        {kTransformCylindrical, 10, 90, 180}, // pans 325..55
    };
    const mappingTransform pano = panoramaRecord(kTransformSpherical, 720, 360, 0, 2 * kPi, -kPi / 2, kPi / 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yaw * 1000 + c.fov);
        tImageProjection source;
        source.projectionType = c.type;
        source.fov = c.fov;
        source.yaw = c.yaw;
        const tImageDimension sdim = makeImageDimension(c.width, 60);
        const Mapper m(true, source.getInverseMapping(sdim, 0, true), pano);
        int inside = 0;
        for (int x = 0; x < 720; ++x) {
            _t2DR p{double(x), 180, 0};
            ASSERT_TRUE(m.inverseTransform(p));
            const double pan = (x + 0.5) / 2;                                  // degrees
            const double rel = std::remainder(pan - c.yaw, 360.0);               // from the centre
            const double want = rel * c.width / c.fov + (c.width - 1) / 2.0;  // source column
            if (std::fabs(rel) < c.fov / 2) {
                ++inside;
                EXPECT_NEAR(p.x, want, 1e-6) << x;
            } else {
                EXPECT_TRUE(p.x < 0 || p.x > c.width - 1) << x;
            }
        }
        EXPECT_NEAR(inside, c.fov * 2, 1);
    }
}

TEST(Mapper, SampledLinesMarkSkippedColumns)
{
    const Mapper m(true, mappingTransform(), panoramaRecord(kTransformSpherical, 64, 32, 0, 2 * kPi, -kPi / 2, kPi / 2));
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
    const mappingTransform pano = panoramaRecord(kTransformSpherical, 1440, 720, 0, 2 * kPi, -kPi / 2, kPi / 2);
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

namespace {

// The geometry of one input image, as the per-image model describes it.
struct ImageCase {
    const char* name;
    tTransformType type;
    double fov;
    bool lens;
};

struct TargetCase {
    const char* name;
    tTransformType type;
};

void makeImage(tImageProjection& image, const ImageCase& c)
{
    image.projectionType = c.type;
    image.fov = c.fov;
    image.yaw = 37;
    image.pitch = -12;
    image.roll = 4;
    if (c.lens) {
        auto* lens = new ZTRegistration::ImageDistortion;
        // Ideal radius = r (0.99 + 0.01 rho^2): a mild pincushion correction.
        lens->d = 0.01;
        lens->calculateInverseDistortion(600, 400);
        image.distortion = lens;
    }
}

mappingTransform makeTarget(const TargetCase& t)
{
    if (t.type == kTransformSpherical)
        return panoramaRecord(kTransformSpherical, 1440, 720, 0, 2 * kPi, -kPi / 2, kPi / 2);
    if (t.type == kTransformCylindrical)
        return panoramaRecord(kTransformCylindrical, 1440, 500, 0, 2 * kPi, -1.0, 1.0);
    return mappingTransform(); // direction space
}

} // namespace

// Every image kind into every panorama kind and into direction space: a pixel
// of the image mapped forward and then back lands on itself. Cylindrical
// output rows are taken at their upper edge when mapped back, so the forward
// row is moved down half a row first.
TEST(Mapper, RoundTripsImageToOutputAndBack)
{
    const ImageCase images[] = {
        {"photo", kTransformRectilinear, 60, false},
        {"photo with lens", kTransformRectilinear, 60, true},
        {"cylindrical image", kTransformCylindrical, 120, false},
        {"spherical image", kTransformSpherical, 150, false},
    };
    const TargetCase targets[] = {
        {"spherical", kTransformSpherical}, {"cylindrical", kTransformCylindrical}, {"directions", kTransformDirection}};
    const tImageDimension dim = makeImageDimension(600, 400);
    for (const ImageCase& ic : images)
        for (const TargetCase& tc : targets) {
            SCOPED_TRACE(std::string(ic.name) + " into " + tc.name);
            tImageProjection image;
            makeImage(image, ic);
            const mappingTransform target = makeTarget(tc);
            const Mapper forward(false, image.getMapping(dim), target);
            Mapper inverse(true, image.getInverseMapping(dim, 0, true), target);
            // Pans left of a panoramic image's centre are negative in its frame.
            inverse.signedPan = ic.type != kTransformRectilinear;
            // The lens inverse is a radius table read linearly: under a tenth of a pixel.
            const double tolerance = ic.lens ? 0.1 : 1e-6;
            for (double y = 0; y < 400; y += 37)
                for (double x = 0; x < 600; x += 53) {
                    _t2DR p{x, y, 0};
                    ASSERT_TRUE(forward.transform(p));
                    if (tc.type == kTransformCylindrical)
                        p.y += 0.5;
                    ASSERT_TRUE(inverse.inverseTransform(p)) << x << ", " << y;
                    EXPECT_NEAR(p.x, x, tolerance) << x << ", " << y;
                    EXPECT_NEAR(p.y, y, tolerance) << x << ", " << y;
                }
        }
}

// A flat document placed by an affine matrix into a flat output and back.
TEST(Mapper, FlatRoundTrip)
{
    mappingTransform doc;
    doc.type = kTransformFlat;
    doc.width = 300;
    doc.height = 200;
    doc.matrix = identity4x4();
    doc.matrix.m[0][0] = 0.8;
    doc.matrix.m[0][1] = -0.3;
    doc.matrix.m[1][0] = 0.3;
    doc.matrix.m[1][1] = 0.8;
    doc.matrix.m[0][3] = 40;
    doc.matrix.m[1][3] = -25;
    mappingTransform inv = doc;
    // The inverse of the 2x2 part and the shift.
    const double det = 0.8 * 0.8 + 0.3 * 0.3;
    inv.matrix = identity4x4();
    inv.matrix.m[0][0] = 0.8 / det;
    inv.matrix.m[0][1] = 0.3 / det;
    inv.matrix.m[1][0] = -0.3 / det;
    inv.matrix.m[1][1] = 0.8 / det;
    inv.matrix.m[0][3] = -(inv.matrix.m[0][0] * 40 + inv.matrix.m[0][1] * -25);
    inv.matrix.m[1][3] = -(inv.matrix.m[1][0] * 40 + inv.matrix.m[1][1] * -25);
    mappingTransform out;
    out.type = kTransformFlat;
    out.width = 500;
    out.height = 400;
    const Mapper forward(false, doc, out);
    const Mapper inverse(true, inv, out);
    for (double y = 0; y < 200; y += 19)
        for (double x = 0; x < 300; x += 23) {
            _t2DR p{x, y, 0};
            ASSERT_TRUE(forward.transform(p));
            ASSERT_TRUE(inverse.inverseTransform(p));
            EXPECT_NEAR(p.x, x, 1e-9);
            EXPECT_NEAR(p.y, y, 1e-9);
        }
}

// The line variant's fast paths (a photo into a planar, spherical or
// cylindrical output) give what the per-point mapping gives, sampled or not.
TEST(Mapper, LineFastPathsMatchPointMapping)
{
    const tImageDimension dim = makeImageDimension(600, 400);
    VirtualCamera camera{10, 30, 3, 70, 10, 120, 1, 1e7, 640, 480};
    const mappingTransform targets[] = {
        panoramaRecord(kTransformSpherical, 1440, 720, 0, 2 * kPi, -kPi / 2, kPi / 2),
        panoramaRecord(kTransformCylindrical, 1440, 500, 0, 2 * kPi, -1.0, 1.0),
        camera.getViewMapping(640, 480),
    };
    for (bool lens : {false, true})
        for (const mappingTransform& target : targets)
            for (int step : {1, 8}) {
                SCOPED_TRACE("type " + std::to_string(target.type) + (lens ? " lens" : "") + " step " +
                             std::to_string(step));
                tImageProjection image;
                makeImage(image, {"photo", kTransformRectilinear, 60, lens});
                const Mapper m(true, image.getInverseMapping(dim, 0, true), target);
                const int w = int(target.width);
                std::vector<_t2DR> line(w);
                int valid = 0;
                for (int y = 0; y < int(target.height); y += 29) {
                    m.inverseTransformLine(line.data(), 0, w, step, y);
                    for (int x = 0; x < w; ++x) {
                        if (x % step) {
                            EXPECT_EQ(line[x].x, -1);
                            EXPECT_EQ(line[x].r, -1);
                            continue;
                        }
                        _t2DR p{double(x), double(y), 0};
                        const bool ok = m.inverseTransform(p);
                        valid += ok;
                        // The fast paths associate the products differently.
                        EXPECT_NEAR(line[x].x, p.x, 1e-6) << x << ", " << y;
                        EXPECT_NEAR(line[x].y, p.y, 1e-6) << x << ", " << y;
                        EXPECT_NEAR(line[x].r, p.r, 1e-9) << x << ", " << y;
                    }
                }
                EXPECT_GT(valid, 20);
            }
}

// A spherical output whose rows reach past the poles: the fast path gives
// every sampled column of such a row no source, without touching the photo.
TEST(Mapper, SphericalRowsBeyondThePoleHaveNoSource)
{
    tImageProjection image;
    const tImageDimension dim = makeImageDimension(600, 400);
    const Mapper m(true, image.getInverseMapping(dim, 0, true),
                   panoramaRecord(kTransformSpherical, 100, 100, 0, 2 * kPi, -2.0, 2.0));
    std::vector<_t2DR> line(100, _t2DR{5, 5, 5});
    m.inverseTransformLine(line.data(), 0, 100, 1, 0);
    for (const _t2DR& p : line) {
        EXPECT_EQ(p.x, -1);
        EXPECT_EQ(p.y, -1);
        EXPECT_EQ(p.r, -1);
    }
}

// Little planet output: the view centre looks at pan P + pi, tilt -L, and a
// pixel at distance rho (in units of the longer side) lies at the angle
// 2 atan(rho / 2R) from it, with R = zoom / 250 + 0.02.
TEST(Mapper, LittlePlanetStereographic)
{
    mappingTransform planet;
    planet.type = kTransformLittlePlanet;
    planet.width = 801;
    planet.height = 601;
    const double P = 0.4, L = 1.1, zoom = 20;
    planet.tiltMin = P;
    planet.tiltMax = L;
    planet.panMin = zoom;
    const Mapper m(true, mappingTransform(), planet);
    _t2DR c{400, 300, 0};
    ASSERT_TRUE(m.inverseTransform(c));
    const double len = std::sqrt(c.x * c.x + c.y * c.y + c.r * c.r);
    EXPECT_NEAR(std::asin(c.y / len), -L, 1e-9);
    double pan = std::atan2(c.x, c.r);
    const double wantPan = std::fmod(P + kPi, 2 * kPi);
    EXPECT_NEAR(std::remainder(pan - wantPan, 2 * kPi), 0, 1e-6);
    const double R = zoom / 250 + 0.02;
    for (double d : {30.0, 120.0, 350.0}) {
        for (int dir = 0; dir < 2; ++dir) {
            _t2DR q{400 + (dir ? 0 : d), 300 + (dir ? d : 0), 0};
            ASSERT_TRUE(m.inverseTransform(q));
            const double ql = std::sqrt(q.x * q.x + q.y * q.y + q.r * q.r);
            const double cosAngle = (q.x * c.x + q.y * c.y + q.r * c.r) / (ql * len);
            EXPECT_NEAR(std::acos(std::clamp(cosAngle, -1.0, 1.0)), 2 * std::atan(d / 801 / (2 * R)), 1e-7) << d;
        }
    }
}

// A perspective view as forward target: a point beyond the far plane still
// gets its pixel, but the mapping reports it as not visible.
TEST(Mapper, PlanarTargetDepthTest)
{
    VirtualCamera camera{0, 0, 0, 90, 10, 120, 1, 100, 800, 600};
    const Mapper m(false, mappingTransform(), camera.getMapping(800, 600, false));
    _t2DR near{0, 0, 50};
    EXPECT_TRUE(m.transform(near));
    EXPECT_NEAR(near.x, 399.5, 1e-9);
    EXPECT_NEAR(near.y, 299.5, 1e-9);
    _t2DR far{10, 0, 500};
    EXPECT_FALSE(m.transform(far));
    EXPECT_NEAR(far.x, 399.5 + 399.5 * 10 / 500, 1e-9);
    _t2DR behind{0, 0, -5};
    EXPECT_FALSE(m.transform(behind));
}

// A direction the photo's lens model cannot reach: no source, x = y = -1
// and a negative radius, in the point and the line variants.
TEST(Mapper, LensFailureMarksNoSource)
{
    tImageProjection image;
    makeImage(image, {"photo", kTransformRectilinear, 30, true});
    image.yaw = image.pitch = image.roll = 0;
    const tImageDimension dim = makeImageDimension(600, 400);
    const Mapper m(true, image.getInverseMapping(dim, 0, true), mappingTransform());
    _t2DR p{std::sin(1.2), 0, std::cos(1.2)}; // 69 degrees off a 30 degree photo's axis
    EXPECT_FALSE(m.inverseTransform(p));
    EXPECT_EQ(p.x, -1);
    EXPECT_EQ(p.y, -1);
    EXPECT_LT(p.r, 0);
}
