// Where a layer's picture points lie in the 3D view and which resize cursor
// its edges call for: worked values for 2D layers on the spherical and the
// cylindrical view and for 3D layers by their projection model, the 2D
// mapping checked against the 3D view's hit test, and the cursor sectors.
#include "core/PanoImage.h"
#include "core/VirtualCamera.h"
#include "project/InputImage.h"
#include "project/LayerImages.h"
#include "render/LayerRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace kvl;

namespace {

constexpr double kPi = 3.141592653589793;

VirtualCamera camera(double yaw, double pitch = 0.0, double roll = 0.0)
{
    // The aggregate takes pitch before yaw, the reverse of this helper's own arguments. The view
    // is 60 degrees wide and 300 x 200 pixels, and the hit test round trip below repeats those
    // numbers, so change them together.
    return VirtualCamera{pitch, yaw, roll, 60.0, 1.0, 160.0, 1.0, 1e7, 300, 200};
}

// A layer over a 200 x 100 picture.
struct Layer {
    std::unique_ptr<InputImage> record{new InputImage};
    _LayerImage layer;
    Layer(bool is3D, double viewX, double viewY, double viewWidth, double viewAngle)
    {
        record->image = new PanoImage(200, 100, pxBGRA8);
        // The layer only points at the record, which the unique_ptr beside it owns. A copy of the
        // layer therefore shares the picture and must not outlive this struct.
        layer.image = record.get();
        layer.is3D = is3D;
        layer.viewX = viewX;
        layer.viewY = viewY;
        layer.viewWidth = viewWidth;
        layer.viewAngle = viewAngle;
    }
};

void expectNear(const tP4D& p, double x, double y, double z, double w, const char* what)
{
    EXPECT_NEAR(p.x, x, 1e-6) << what;
    EXPECT_NEAR(p.y, y, 1e-6) << what;
    EXPECT_NEAR(p.z, z, 1e-6) << what;
    // Compared exactly because w is a fixed mark, not a computed length: the flat layer cases
    // expect 0 and the sphere layer cases 1.
    EXPECT_EQ(p.w, w) << what;
}

} // namespace

TEST(LayerGeometry, FlatLayerPointsOnTheViewSphere)
{
    // A quarter turn wide (pi / 400 radians per picture pixel), centred due
    // east on the horizon.
    const double r = std::sqrt(0.5);
    // Expected values are directions relative to the camera: x right, y down, z ahead. The right
    // edge is 100 pixels from the centre, 100 * pi / 400 = pi / 4, which gives cos = r on x and
    // -sin = -r on z. The top edge is 50 pixels up, or pi / 8; on the cylinder that same offset is
    // a height, so its angle is the arctangent.
    struct Case {
        const char* what;
        double yaw, angle;
        bool spherical;
        double x, y;
        tP4D expect;
    } cases[] = {
        {"centre: due east", 0, 0, true, 100, 50, {1, 0, 0, 0}},
        {"right edge: an eighth turn further", 0, 0, true, 200, 50, {r, 0, -r, 0}},
        {"top edge: pi / 8 up", 0, 0, true, 100, 0, {std::cos(kPi / 8), -std::sin(kPi / 8), 0, 0}},
        {"top edge, cylindrical: atan(pi / 8) up", 0, 0, false, 100, 0,
         {std::cos(std::atan(kPi / 8)), -std::sin(std::atan(kPi / 8)), 0, 0}},
        {"turned a quarter: the right edge lies below", 0, kPi / 2, true, 200, 50, {r, r, 0, 0}},
        {"camera turned east: the centre straight ahead", 90, 0, true, 100, 50, {0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        // Placement is in fractions of the panorama: 0.25 of 360 degrees is yaw 90, 0.5 of the
        // height is the horizon, and a width of 0.25 is 90 degrees.
        Layer l(false, 0.25, 0.5, 0.25, c.angle);
        const tP4D p = LayerImages::get2DLayer3DCoord(camera(c.yaw), l.layer, c.x, c.y, c.spherical);
        expectNear(p, c.expect.x, c.expect.y, c.expect.z, 0.0, c.what);
    }
    Layer empty(false, 0.25, 0.5, 0.25, 0);
    empty.layer.image = nullptr;
    // Without a picture the result is the zero vector, which is no direction at all.
    expectNear(LayerImages::get2DLayer3DCoord(camera(0), empty.layer, 0, 0, true), 0, 0, 0, 0, "no picture");
}

TEST(LayerGeometry, FlatLayerPointIsWhereTheHitTestFindsIt)
{
    // Picture point -> direction -> 3D-view pixel -> hit test -> picture point.
    Layer l(false, 0.27, 0.45, 0.25, 0.3);
    LayerImages list;
    list.layers.push_back(l.layer);
    const VirtualCamera cam = camera(90);
    // Focal length in pixels, half the view width over the tangent of half the field of view: 150
    // / tan(30) = 259.8.
    const double f = 150.0 / std::tan(30.0 * kPi / 180.0);
    for (const auto& [x, y] : {std::pair{100.0, 50.0}, std::pair{150.0, 30.0}, std::pair{40.0, 80.0}}) {
        const tP4D d = LayerImages::get2DLayer3DCoord(cam, l.layer, x, y, true);
        // The projection divides by z, so a point behind the camera would land mirrored on a false
        // pixel.
        ASSERT_GT(d.z, 0.0);
        const int sx = int(std::lround(150.0 + f * d.x / d.z)), sy = int(std::lround(100.0 + f * d.y / d.z));
        double u = -1, v = -1;
        EXPECT_EQ(LayerRender::getImageAt3D(list, cam, sx, sy, &u, &v, nullptr, nullptr, 300, 200, true, false,
                                            false, 0.5),
                  0);
        // Rounding to a whole screen pixel loses up to half of about 1 / 260 radian, roughly a
        // quarter of a picture pixel (pi / 400), so a tolerance of one leaves room.
        EXPECT_NEAR(u, x, 1.0) << x << "," << y;
        EXPECT_NEAR(v, y, 1.0) << x << "," << y;
    }
    list.layers.clear(); // the record belongs to the fixture
}

TEST(LayerGeometry, SphereLayerPointsByItsProjection)
{
    // 200 pixels across 90 degrees: a rectilinear focal length of 100, a
    // spherical one of 400 / pi.
    struct Case {
        const char* what;
        tTransformType type;
        double yaw, cameraYaw;
        double x, y;
        // The point is not normalised: it holds the pixel offset from the picture centre with the
        // focal length as depth, then turned by the layer's yaw and back by the camera's. The
        // spherical right edge thus keeps x = 200 - 100 and differs only in its depth.
        tP4D expect;
    } cases[] = {
        {"centre", kTransformRectilinear, 0, 0, 100, 50, {0, 0, 100, 1}},
        {"right edge", kTransformRectilinear, 0, 0, 200, 50, {100, 0, 100, 1}},
        {"top edge", kTransformRectilinear, 0, 0, 100, 0, {0, -50, 100, 1}},
        {"spherical right edge", kTransformSpherical, 0, 0, 200, 50, {100, 0, 400 / kPi, 1}},
        {"turned east", kTransformRectilinear, 90, 0, 100, 50, {100, 0, 0, 1}},
        {"turned east, seen by a camera turned east", kTransformRectilinear, 90, 90, 100, 50, {0, 0, 100, 1}},
    };
    for (const Case& c : cases) {
        InputImage record;
        record.image = new PanoImage(200, 100, pxBGRA8);
        record.projection.projectionType = c.type;
        record.projection.fov = 90.0;
        record.projection.yaw = c.yaw;
        const tP4D p = LayerImages::get3DLayer3DCoord(camera(c.cameraYaw), record, inputFull, c.x, c.y);
        expectNear(p, c.expect.x, c.expect.y, c.expect.z, 1.0, c.what);
    }
}

TEST(LayerGeometry, ResizeCursorFollowsTheNearestEdgeOnScreen)
{
    // Cursors: 4 horizontal, 5 vertical, 6 falling, 7 rising diagonal.
    struct Case {
        const char* what;
        bool is3D;
        double angle; // the 2D layer's turn, radians
        double x, y;
        // A positive angle turns the layer clockwise on screen. An eighth turn makes the top edge
        // face up and right, hence rising 7, and the left edge up and left, hence falling 6.
        int cursor;
    } cases[] = {
        {"left edge of a flat layer", false, 0, 0, 50, 4},
        {"right edge", false, 0, 199, 50, 4},
        {"top edge", false, 0, 100, 0, 5},
        {"bottom edge", false, 0, 100, 99, 5},
        {"top edge turned an eighth", false, kPi / 4, 100, 0, 7},
        {"left edge turned an eighth", false, kPi / 4, 0, 50, 6},
        {"top edge turned a quarter", false, kPi / 2, 100, 0, 4},
        {"top edge of a sphere layer", true, 0, 100, 0, 5},
        {"left edge of a sphere layer", true, 0, 0, 50, 4},
    };
    for (const Case& c : cases) {
        // viewX 0 puts flat layers straight ahead of the camera at yaw 0; a width of 0.05 is 18
        // degrees.
        Layer l(c.is3D, 0.0, 0.5, 0.05, c.angle);
        l.record->projection.fov = 20.0;
        EXPECT_EQ(LayerImages::getSizeCursorType3D(camera(0), c.x, c.y, l.layer, true), c.cursor) << c.what;
    }
    Layer empty(false, 0.0, 0.5, 0.05, 0);
    empty.layer.image = nullptr;
    // The horizontal cursor is also the fallback when there is no picture to measure.
    EXPECT_EQ(LayerImages::getSizeCursorType3D(camera(0), 10, 10, empty.layer, true), 4) << "no picture";
}
