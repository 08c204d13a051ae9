// Clipping of image outlines: the rectangles of every method cover every
// output pixel an image reaches; the worked rectangles of the angle method,
// the frustum clipping of a triangle, and the edge rules of each method.
#include "render/Clipping.h"

#include "core/ImageProjection.h"
#include "core/VirtualCamera.h"

#include "support/PanoramaRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace kvl;
using namespace kvl::ZTRenderer;

namespace {

using testsupport::panoramaRecord;

// A direction from a pan and an upward tilt.
_t2DR direction(double pan, double tiltUp)
{
    return {std::sin(pan) * std::cos(tiltUp), -std::sin(tiltUp), std::cos(pan) * std::cos(tiltUp)};
}

bool inside(const std::vector<_trect>& rects, int x, int y)
{
    for (const _trect& r : rects)
        if (r.left <= x && x < r.right && r.top <= y && y < r.bottom)
            return true;
    return false;
}

void expectRect(const _trect& r, int l, int t, int rt, int b)
{
    EXPECT_EQ(r.left, l);
    EXPECT_EQ(r.top, t);
    EXPECT_EQ(r.right, rt);
    EXPECT_EQ(r.bottom, b);
}

_tTriangle triangle(_t2DR a, _t2DR b, _t2DR c, bool visible = true)
{
    _tTriangle t;
    t.v[0].direction = t.v[0].projected = a;
    t.v[1].direction = t.v[1].projected = b;
    t.v[2].direction = t.v[2].projected = c;
    for (auto& v : t.v)
        v.visible = visible;
    return t;
}

struct CoverCase {
    const char* name;
    std::function<void(tImageProjection&)> setUp;
    int outW, outH;
    // Forward target, inverse target of the output.
    std::function<mappingTransform()> target, inverseTarget;
    int minRects, maxRects;
    bool cameraSide = false; // the view's rotation goes onto the image's record
};

} // namespace

// Every output pixel whose inverse mapping lands within the image's pixel
// centres lies in one of the image's rectangles, for every method: photos
// across the seam, around a pole, into a cylinder, into a perspective view
// half behind the camera, and a reduced flat document.
TEST(Clipping, RectanglesCoverEveryReachedPixel)
{
    VirtualCamera camera{0, 20, 0, 90, 10, 120, 1, 1e7, 400, 300};
    const auto sphere = [] { return panoramaRecord(kTransformSpherical, 720, 360, 0, 2 * kPi, -kPi / 2, kPi / 2); };
    const auto cylinder = [] { return panoramaRecord(kTransformCylindrical, 720, 300, 0, 2 * kPi, -1.0, 1.0); };
    // As the renderers do: the frustum in the camera's frame, the camera's
    // rotation on the image's side.
    const auto view = [camera] { return camera.getMapping(400, 300, true); };
    const tmatrix4x4 cameraRotation = VirtualCamera::getCameraTransform(
        nullptr, camera.yaw * kPi / 180, camera.pitch * kPi / 180, camera.roll * kPi / 180);
    const auto viewInverse = [camera] { return camera.getViewMapping(400, 300); };
    const auto flat = [] {
        mappingTransform m;
        m.type = kTransformFlat;
        return m;
    };
    const CoverCase cases[] = {
        {"photo on the seam", [](tImageProjection& p) { p.yaw = 5; p.pitch = 10; p.roll = 3; p.fov = 50; },
         720, 360, sphere, sphere, 2, 2},
        {"photo around the zenith", [](tImageProjection& p) { p.yaw = 40; p.pitch = 75; p.fov = 80; },
         720, 360, sphere, sphere, 1, 1},
        {"photo around the nadir", [](tImageProjection& p) { p.yaw = 200; p.pitch = -80; p.fov = 70; },
         720, 360, sphere, sphere, 1, 1},
        {"photo into a cylinder", [](tImageProjection& p) { p.yaw = 120; p.pitch = -5; p.roll = -6; p.fov = 60; },
         720, 300, cylinder, cylinder, 1, 1},
        {"cylindrical image into a sphere",
         [](tImageProjection& p) { p.projectionType = kTransformCylindrical; p.yaw = 250; p.fov = 100; },
         720, 360, sphere, sphere, 1, 1},
        {"photo beside a perspective view", [](tImageProjection& p) { p.yaw = 70; p.pitch = 5; p.fov = 60; },
         400, 300, view, viewInverse, 1, 1, true},
        {"photo half behind a perspective view", [](tImageProjection& p) { p.yaw = 110; p.fov = 120; },
         400, 300, view, viewInverse, 1, 1, true},
        {"cylindrical image into a perspective view",
         [](tImageProjection& p) { p.projectionType = kTransformCylindrical; p.yaw = 40; p.fov = 100; },
         400, 300, view, viewInverse, 1, 1, true},
        {"fisheye photo beside a perspective view",
         [](tImageProjection& p) {
             p.yaw = 110;
             p.pitch = -5;
             p.fov = 150;
             auto* lens = new ZTRegistration::ImageDistortion;
             lens->lensType = kLensFullFrameFisheye;
             lens->calculateInverseDistortion(100, 60);
             p.distortion = lens;
         },
         400, 300, view, viewInverse, 1, 1, true},
        // Scale 0.5 and a shift that leaves the last column's centre at
        // x = 74.1 while the outline ends at 74.6: truncated without growth,
        // the rectangle would end before column 74.
        {"reduced flat document",
         [](tImageProjection& p) { p.projectionType = kTransformFlat; p.fov = 0.5; p.yaw = -0.0015; },
         200, 100, flat, flat, 1, 1},
    };
    const tImageDimension dim = makeImageDimension(100, 60);
    for (const CoverCase& c : cases) {
        SCOPED_TRACE(c.name);
        tImageProjection image;
        c.setUp(image);
        mappingTransform source = image.getMapping(dim);
        if (c.cameraSide)
            source.matrix = cameraRotation * source.matrix;
        Clipping clip(source, c.target(), false);
        std::vector<_t2DR> outline;
        tImageProjection::getOutlineSamples(32, outline, 100, 60, nullptr, nullptr);
        std::vector<_trect> rects;
        const _trect area{0, 0, c.outW, c.outH};
        clip.boundingBox(outline, area, rects, nullptr);
        ASSERT_GE(int(rects.size()), c.minRects);
        ASSERT_LE(int(rects.size()), c.maxRects);
        for (const _trect& r : rects) {
            EXPECT_GE(r.left, 0);
            EXPECT_GE(r.top, 0);
            EXPECT_LE(r.right, c.outW);
            EXPECT_LE(r.bottom, c.outH);
        }
        Mapper inverse(true, image.getInverseMapping(dim, 0, true), c.inverseTarget());
        inverse.signedPan = image.projectionType == kTransformCylindrical;
        int reached = 0, covered = 0;
        for (int y = 0; y < c.outH; ++y)
            for (int x = 0; x < c.outW; ++x) {
                _t2DR p{double(x), double(y), 0};
                if (!inverse.inverseTransform(p) || p.x < 0 || p.y < 0 || p.x > 99 || p.y > 59)
                    continue;
                ++reached;
                covered += inside(rects, x, y);
                EXPECT_TRUE(inside(rects, x, y)) << x << ", " << y << " from " << p.x << ", " << p.y;
                if (!inside(rects, x, y))
                    return;
            }
        EXPECT_GT(reached, 50);
        EXPECT_EQ(covered, reached);
    }
}

TEST(Clipping, WholeAreaIgnoresTheOutline)
{
    for (tTransformType t : {kTransformDirection, kTransformRectilinear, kTransformSpherical, kTransformFlat}) {
        mappingTransform target = panoramaRecord(t, 800, 600, 0, 2 * kPi, -kPi / 2, kPi / 2);
        Clipping clip(mappingTransform(), target, true);
        std::vector<_t2DR> outline = {{1, 2, 3}, {4, 5, 6}};
        std::vector<_trect> rects;
        clip.boundingBox(outline, {0, 0, 800, 600}, rects);
        ASSERT_EQ(rects.size(), 1u) << t;
        expectRect(rects[0], 0, 0, 800, 600);
        EXPECT_EQ(outline[1].x, 4);
        EXPECT_EQ(outline[1].r, 6);
    }
}

// Flat targets: box of the mapped outline, clamped to the area, its right and
// bottom one past the largest mapped point.
TEST(Clipping, FlatBoxes)
{
    mappingTransform flat;
    flat.type = kTransformFlat;
    Clipping clip(mappingTransform(), flat, false);
    const _trect area{0, 0, 800, 600};
    struct {
        std::vector<_t2DR> outline;
        int count;
        _trect want;
    } cases[] = {
        {{}, 0, {}},
        {{{800, 10, 0}, {805, 20, 0}}, 1, {800, 10, 800, 21}},      // touching the right edge: empty, not rejected
        {{{801, 10, 0}, {805, 20, 0}}, 0, {}},                      // beyond it
        {{{-50, -40, 0}, {900, 700, 0}}, 1, {0, 0, 800, 600}},      // larger than the area: the area
        {{{10.7, 20.2, 0}, {30.9, 40.5, 0}}, 1, {10, 20, 31, 41}},  // last column and row included
    };
    for (auto& c : cases) {
        std::vector<_trect> rects;
        clip.boundingBox(c.outline, area, rects);
        ASSERT_EQ(int(rects.size()), c.count);
        if (c.count)
            expectRect(rects[0], c.want.left, c.want.top, c.want.right, c.want.bottom);
    }
}

// The worked rectangles of the angle method into a spherical 800 x 600
// panorama of the whole sphere.
TEST(Clipping, AngleMethodAcrossTheSeamAndAroundThePoles)
{
    const mappingTransform sphere = panoramaRecord(kTransformSpherical, 800, 600, 0, 2 * kPi, -kPi / 2, kPi / 2);
    const _trect area{0, 0, 800, 600};

    // A square of pans -0.3 .. 0.3 and upward tilts -0.2 .. 0.2, 8 points an
    // edge, clockwise from its top-left corner.
    std::vector<_t2DR> square;
    for (int k = 0; k < 8; ++k)
        square.push_back(direction(-0.3 + 0.6 * k / 8, 0.2));
    for (int k = 0; k < 8; ++k)
        square.push_back(direction(0.3, 0.2 - 0.4 * k / 8));
    for (int k = 0; k < 8; ++k)
        square.push_back(direction(0.3 - 0.6 * k / 8, -0.2));
    for (int k = 0; k < 8; ++k)
        square.push_back(direction(-0.3, -0.2 + 0.4 * k / 8));
    {
        Clipping clip(mappingTransform(), sphere, false);
        std::vector<_trect> rects;
        clip.boundingBox(square, area, rects);
        ASSERT_EQ(rects.size(), 2u);
        expectRect(rects[0], 760, 260, 800, 338);
        expectRect(rects[1], 0, 260, 38, 338);
        EXPECT_EQ(clip.mapper.forwardFrom.type, kTransformDirection); // types restored
        EXPECT_EQ(clip.mapper.forwardTo.type, kTransformSpherical);
    }

    // A ring at upward tilt 1.2: decreasing pans enclose the zenith,
    // increasing pans the rest of the sphere below the ring.
    for (bool decreasing : {true, false}) {
        std::vector<_t2DR> ring;
        for (int k = 0; k < 32; ++k)
            ring.push_back(direction((decreasing ? -1 : 1) * 2 * kPi * k / 32, 1.2));
        Clipping clip(mappingTransform(), sphere, false);
        std::vector<_trect> rects;
        clip.boundingBox(ring, area, rects);
        ASSERT_EQ(rects.size(), 1u);
        if (decreasing)
            expectRect(rects[0], 0, 0, 800, 71);
        else
            expectRect(rects[0], 0, 69, 800, 600);
    }

    // An outline between pans 1 and 2: one box.
    std::vector<_t2DR> patch = {direction(1, 0.1), direction(2, 0.1), direction(2, -0.1), direction(1, -0.1)};
    Clipping clip(mappingTransform(), sphere, false);
    std::vector<_trect> rects;
    clip.boundingBox(patch, area, rects);
    ASSERT_EQ(rects.size(), 1u);
    // Straight down: pan pi/2, upward tilt -pi/2.
    std::vector<_t2DR> down = {{0, 1, 0}};
    clip.boundingBox(down, area, rects);
    EXPECT_NEAR(down[0].x, kPi / 2, 1e-15);
    EXPECT_NEAR(down[0].y, -kPi / 2, 1e-15);

    std::vector<_trect> none;
    EXPECT_FALSE(clip.boundingBoxOfPath({}, area, none));
    EXPECT_TRUE(none.empty());
}

// The frustum clipping of a triangle that leaves the view on the left and
// at the bottom: three pieces whose points on the planes land on the edges.
TEST(Clipping, FrustumCullingOfATriangle)
{
    VirtualCamera camera{0, 0, 0, 45, 10, 120, 1, 1e7, 800, 600};
    Clipping clip(mappingTransform(), camera.getMapping(800, 600, false), false);
    ASSERT_EQ(clip.planes.size(), 5u);
    const _trect area{0, 0, 800, 600};
    std::vector<_tTriangle> out;
    clip.culling(triangle({-480, 0, 600}, {0, 360, 600}, {180, -120, 600}), out, area);
    const double want[5][2] = {{27.4, 599.0}, {504.1, 599.0}, {688.8, 106.7}, {0.0, 231.9}, {0.0, 578.4}};
    ASSERT_EQ(out.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const int idx[3] = {0, i + 1, i + 2};
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(out[i].v[k].projected.x, want[idx[k]][0], 0.05) << i << "/" << k;
            EXPECT_NEAR(out[i].v[k].projected.y, want[idx[k]][1], 0.05) << i << "/" << k;
        }
    }

    // No visible vertex: nothing, even inside the area.
    out.clear();
    clip.culling(triangle({10, 10, 0}, {20, 10, 0}, {10, 20, 0}, false), out, area);
    EXPECT_TRUE(out.empty());

    // Visible and inside: appended unchanged.
    _tTriangle t = triangle({1, 2, 600}, {3, 4, 600}, {5, 6, 600});
    t.v[0].projected = {100, 100, 0};
    t.v[1].projected = {200, 100, 0};
    t.v[2].projected = {100, 200, 0};
    clip.culling(t, out, area);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].v[1].projected.x, 200);
    EXPECT_EQ(out[0].v[1].direction.x, 3);
}

// Without planes (a spherical target), a piece is kept when a vertex lies in
// the area or its box covers the area.
TEST(Clipping, CullingKeepsPiecesWhoseBoxMeetsTheArea)
{
    Clipping clip(mappingTransform(), panoramaRecord(kTransformSpherical, 100, 100, 0, 2 * kPi, -kPi / 2, kPi / 2),
                  false);
    const _trect area{0, 0, 100, 100};
    std::vector<_tTriangle> out;
    clip.culling(triangle({-100, -100, 0}, {300, -100, 0}, {-100, 300, 0}), out, area);
    EXPECT_EQ(out.size(), 1u);
    out.clear();
    clip.culling(triangle({100, 10, 0}, {150, 10, 0}, {120, 50, 0}), out, area);
    EXPECT_TRUE(out.empty());
}

// A photo entirely behind a perspective view gets no rectangle.
TEST(Clipping, PhotoBehindTheCameraIsDropped)
{
    VirtualCamera camera{0, 0, 0, 60, 10, 120, 1, 1e7, 400, 300};
    tImageProjection image;
    image.yaw = 180;
    image.fov = 50;
    const tImageDimension dim = makeImageDimension(100, 60);
    Clipping clip(image.getMapping(dim), camera.getMapping(400, 300, false), false);
    std::vector<_t2DR> outline;
    tImageProjection::getOutlineSamples(32, outline, 100, 60, nullptr, nullptr);
    std::vector<_trect> rects;
    clip.boundingBox(outline, {0, 0, 400, 300}, rects);
    EXPECT_TRUE(rects.empty());
}
