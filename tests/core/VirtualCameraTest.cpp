// Viewing camera and rotation builders: builders against their inverses,
// angle decomposition and normalisation, segment clipping and view directions.
#include "core/VirtualCamera.h"
#include "render/Mapper.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kvl;

namespace {
// The double value of pi closest to the true one, so that degree and radian forms of an angle
// agree within the tolerances below.
constexpr double kPi = 3.141592653589793;
// Radians per degree. The fields of a VirtualCamera and normalizeYPR_deg take degrees, while the
// static matrix builders take radians, so a test that passes one angle to both must multiply by
// this for the builders.
constexpr double kDeg = kPi / 180;

// Compares all sixteen elements with the identity, so a leftover translation fails as well as a
// wrong rotation. The 1e-12 leaves room only for the rounding of a few products; the label and
// indices tell which pair of builders and which element differ.
void expectIdentity(const tmatrix4x4& m, const char* what)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(m.m[i][j], i == j ? 1.0 : 0.0, 1e-12) << what << " [" << i << "][" << j << "]";
}

// Builds a camera from angles and field of view in degrees. The clip range of 1 to 1e7 is wide
// enough that it does not disturb tests about directions; ClipLine3D lowers farClip itself.
VirtualCamera camera(double yaw, double pitch, double roll, double fov, int w, int h)
{
    VirtualCamera c{};
    c.yaw = yaw;
    c.pitch = pitch;
    c.roll = roll;
    c.fov = fov;
    c.nearClip = 1;
    c.farClip = 1e7;
    c.viewWidth = w;
    c.viewHeight = h;
    return c;
}

struct Orientation {
    double yaw, pitch, roll; // radians
};
// Every entry lies in the range that decomposition returns: yaw and roll from 0 to below 2 pi
// (6.283), pitch between -pi/2 and pi/2. A yaw of -0.3 would come back as 5.983 and fail the round
// trip. The pitch of -1.5 is close to straight down (-1.571) but not on it, because there yaw and
// roll turn about the same axis and cannot be told apart.
const Orientation kOrientations[] = {{0, 0, 0}, {0.3, -0.2, 0.1}, {5.9, 1.2, 3.0}, {3.1, -1.5, 6.2}, {1.0, 0.0, 4.0}};
} // namespace

TEST(VirtualCamera, RotationConventions)
{
    // A positive yaw turns the view right, a positive pitch up, a positive
    // roll turns the image's x axis towards +y.
    const tP4D forward{0, 0, 1, 0}, right{1, 0, 0, 0};
    // With w = 0 the vector is a direction, which a translation cannot move. The expected size of
    // each component is sin 0.5 = 0.479, hence the bound of 0.4; y grows downwards, so pitching up
    // makes it negative.
    const tP4D yawed = VirtualCamera::getWorldTransform(nullptr, 0.5, 0, 0) * forward;
    const tP4D pitched = VirtualCamera::getWorldTransform(nullptr, 0, 0.5, 0) * forward;
    const tP4D rolled = VirtualCamera::getWorldTransform(nullptr, 0, 0, 0.5) * right;
    EXPECT_GT(yawed.x, 0.4);
    EXPECT_LT(pitched.y, -0.4);
    EXPECT_GT(rolled.y, 0.4);
    // World order: roll about the image axis first, yaw last.
    const tmatrix4x4 w = VirtualCamera::getWorldTransform(nullptr, 0.3, 0.2, 0.1);
    // Three different non-zero angles are needed here: with one of them zero, some wrong orders of
    // the factors would give the same matrix.
    const tmatrix4x4 composed = rotationY(0.3) * rotationX(0.2) * rotationZ(0.1);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(w.m[i][j], composed.m[i][j], 1e-15);
}

TEST(VirtualCamera, BuildersAndTheirInversesCancel)
{
    const tP4D position{3, -2, 7, 1};
    for (const Orientation& o : kOrientations) {
        // A null position means rotation alone. With a position, the inverse must also undo the
        // translation, and in the opposite order to the builder, which the null case would not
        // notice.
        for (const tP4D* p : {static_cast<const tP4D*>(nullptr), &position}) {
            expectIdentity(VirtualCamera::getWorldTransform(p, o.yaw, o.pitch, o.roll) *
                               VirtualCamera::getInverseWorldTransform(p, o.yaw, o.pitch, o.roll),
                           "world");
            expectIdentity(VirtualCamera::getInverseWorldTransform(p, o.yaw, o.pitch, o.roll) *
                               VirtualCamera::getWorldTransform(p, o.yaw, o.pitch, o.roll),
                           "world, other side");
            expectIdentity(VirtualCamera::getCameraTransform(p, o.yaw, o.pitch, o.roll) *
                               VirtualCamera::getInverseCameraTransform(p, o.yaw, o.pitch, o.roll),
                           "camera");
        }
    }
}

TEST(VirtualCamera, WorldAnglesRoundTrip)
{
    // Works only because kOrientations is already normalised; the same rotation has other angle
    // triples that would not be returned.
    for (const Orientation& o : kOrientations) {
        const tmatrix4x4 m = VirtualCamera::getWorldTransform(nullptr, o.yaw, o.pitch, o.roll);
        double yaw, pitch, roll;
        VirtualCamera::getWorldAngles(&m, &yaw, &pitch, &roll);
        EXPECT_NEAR(yaw, o.yaw, 1e-9);
        EXPECT_NEAR(pitch, o.pitch, 1e-9);
        EXPECT_NEAR(roll, o.roll, 1e-9);
    }
}

TEST(VirtualCamera, NormalizeKeepsTheOrientation)
{
    // Inputs in degrees, then the expected result. A pitch beyond 90 goes over the top: it becomes
    // 180 minus itself while yaw and roll both turn by 180, so 10, 100, 0 becomes 190, 80, 180. In
    // the last case pitch 540 is 180 and flips to 0, yaw -720.25 + 180 wraps to 179.75, and roll
    // 1e6 leaves 280, which the flip turns into 100. A pitch of exactly 90 does not flip.
    struct Case {
        double yaw, pitch, roll, eyaw, epitch, eroll;
    } cases[] = {{10, 100, 0, 190, 80, 180},   {-30, -100, 370, 150, -80, 190}, {720, 190, -10, 180, -10, 170},
                 {0, 0, 0, 0, 0, 0},          {359.5, 90, 360, 359.5, 90, 0},  {-720.25, 540, 1e6, 179.75, 0, 100}};
    for (const Case& c : cases) {
        double y = c.yaw, p = c.pitch, r = c.roll;
        VirtualCamera::normalizeYPR_deg(&y, &p, &r);
        EXPECT_NEAR(y, c.eyaw, 1e-9) << c.yaw << "," << c.pitch << "," << c.roll;
        EXPECT_NEAR(p, c.epitch, 1e-9) << c.yaw << "," << c.pitch << "," << c.roll;
        // Looser than the other two because the roll of 1e6 has fewer digits left behind the
        // decimal point.
        EXPECT_NEAR(r, c.eroll, 1e-6) << c.yaw << "," << c.pitch << "," << c.roll;
        // The expected angles alone could share a mistake with the code, so the rotation before
        // and after is compared as well.
        const tmatrix4x4 before = VirtualCamera::getWorldTransform(nullptr, c.yaw * kDeg, c.pitch * kDeg, c.roll * kDeg);
        const tmatrix4x4 after = VirtualCamera::getWorldTransform(nullptr, y * kDeg, p * kDeg, r * kDeg);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(before.m[i][j], after.m[i][j], 1e-9);
    }
}

TEST(VirtualCamera, ClipLine)
{
    // For a view of 100 x 80 the last valid coordinates are 99 and 79. In the diagonal case y
    // reaches 0 at x = -50 + 50 * 200 / 180 = 5.556 and 79 at x = -50 + 129 * 200 / 180 = 93.333;
    // cutting at x = 0 first would still leave y at -5, above the view.
    struct Case {
        _tpointd a, b;
        bool visible;
        _tpointd ea, eb;
    } cases[] = {
        {{-10, 5}, {-1, 70}, false, {}, {}},                          // entirely left
        {{20, -30}, {20, 120}, true, {20, 0}, {20, 79}},              // vertical: inverse slope only
        {{-50, -50}, {150, 130}, true, {5.556, 0}, {93.333, 79}},     // through two corners
        {{10, 10}, {60, 40}, true, {10, 10}, {60, 40}},               // inside stays
        {{50, 50}, {50.005, 50}, false, {}, {}},                      // shorter than 0.01 pixels
        {{10, 90}, {90, 85}, false, {}, {}},                          // entirely below
    };
    for (const Case& c : cases) {
        // Copies, because clipLine moves the end points in place.
        _tpointd a = c.a, b = c.b;
        EXPECT_EQ(VirtualCamera::clipLine(a, b, 100, 80), c.visible) << c.a.x << "," << c.a.y;
        if (!c.visible)
            continue;
        EXPECT_NEAR(a.x, c.ea.x, 1e-3);
        EXPECT_NEAR(a.y, c.ea.y, 1e-3);
        EXPECT_NEAR(b.x, c.eb.x, 1e-3);
        EXPECT_NEAR(b.y, c.eb.y, 1e-3);
    }
}

TEST(VirtualCamera, ClipLine3D)
{
    VirtualCamera cam = camera(0, 0, 0, 60, 400, 300);
    cam.farClip = 100;
    // Both points are nearer than nearClip = 1, so nothing of the segment remains.
    tP4D a{0, 0, 0.5, 1}, b{0, 0, 0.8, 1};
    EXPECT_FALSE(cam.clipLine3D(a, b));
    // Crosses the near plane a third of the way along: (1 - 0.5) / (2 - 0.5) = 1/3, which gives x
    // = 2/3 and y = 4/3. Both points are set anew before each call since clipping overwrites them.
    a = {0, 0, 0.5, 1};
    b = {2, 4, 2, 1};
    ASSERT_TRUE(cam.clipLine3D(a, b));
    EXPECT_NEAR(a.x, 0.667, 1e-3);
    EXPECT_NEAR(a.y, 1.333, 1e-3);
    EXPECT_EQ(a.z, 1);
    EXPECT_EQ(a.w, 1);
    EXPECT_EQ(b.z, 2);
    a = {0, 0, 50, 1};
    b = {2, 4, 150, 1};
    ASSERT_TRUE(cam.clipLine3D(a, b));
    EXPECT_NEAR(b.x, 1, 1e-12);
    EXPECT_NEAR(b.y, 2, 1e-12);
    EXPECT_EQ(b.z, 100);
    // A clipped point gets the plane's depth as its w too. The near plane at 1 cannot show this,
    // as w was 1 before.
    EXPECT_EQ(b.w, 100);
    a = {0, 0, 150, 1};
    b = {0, 0, 200, 1};
    EXPECT_FALSE(cam.clipLine3D(a, b));
}

TEST(VirtualCamera, PixelToDirection)
{
    const VirtualCamera straight = camera(0, 0, 0, 60, 400, 300);
    tP4D d = straight.pixelToDirection({200, 150});
    EXPECT_NEAR(d.x, 0, 1e-12);
    EXPECT_NEAR(d.y, 0, 1e-12);
    EXPECT_NEAR(d.z, 1, 1e-12);
    EXPECT_EQ(d.w, 0);
    // The focal length is 200 / tan 30 = 346.41 pixels. The pixel lies 199 right of the centre,
    // and (199, 0, 346.41) scaled to length 1 is (0.4981, 0, 0.8671).
    d = straight.pixelToDirection({399, 150});
    EXPECT_NEAR(d.x, 0.4981, 1e-4);
    EXPECT_NEAR(d.y, 0, 1e-12);
    EXPECT_NEAR(d.z, 0.8671, 1e-4);

    // Yaw and pitch alone would give (0.4924, -0.1736, 0.8529) for the centre. The roll of 5
    // degrees then turns x and y of that direction and leaves z, so roll matters even for the
    // centre pixel.
    const VirtualCamera turned = camera(30, 10, 5, 60, 400, 300);
    d = turned.pixelToDirection({200, 150});
    EXPECT_NEAR(d.x, 0.5057, 1e-4);
    EXPECT_NEAR(d.y, -0.1301, 1e-4);
    EXPECT_NEAR(d.z, 0.8529, 1e-4);
    // Every view pixel's direction lies in front of the camera.
    for (double x : {0.0, 399.0})
        for (double y : {0.0, 299.0}) {
            const tP4D p = turned.pixelToDirection({x, y});
            const tP4D inCamera = VirtualCamera::getCameraTransform(nullptr, 30 * kDeg, 10 * kDeg, 5 * kDeg) * p;
            // As the direction has length 1, z is the cosine of its angle to the viewing axis. A
            // corner is 250 pixels from the centre, which gives 346.41 / 427.2 = 0.81.
            EXPECT_GT(inCamera.z, 0.7);
            EXPECT_NEAR(length3(p), 1.0, 1e-12);
        }
}

TEST(VirtualCamera, MappingPutsTheViewingDirectionAtTheCentre)
{
    const VirtualCamera cam = camera(40, -15, 8, 70, 640, 480);
    const ZTRenderer::mappingTransform m = cam.getMapping(640, 480, false);
    // The field of view spans the width, not the height: half of 70 degrees covers 320 pixels.
    EXPECT_NEAR(m.focal, 640 / (2 * std::tan(35 * kDeg)), 1e-9);
    EXPECT_EQ(m.tiltMin, 1);
    EXPECT_EQ(m.tiltMax, 1e7);
    const ZTRenderer::Mapper toView(false, ZTRenderer::mappingTransform(), m);
    // A point 100 units along the viewing axis, well between the clip distances of 1 and 1e7, so
    // the depth test cannot be what decides.
    const tP4D axis = VirtualCamera::getInverseCameraTransform(nullptr, 40 * kDeg, -15 * kDeg, 8 * kDeg) * tP4D{0, 0, 100, 0};
    _t2DR p{axis.x, axis.y, axis.z};
    EXPECT_TRUE(toView.transform(p));
    EXPECT_NEAR(p.x, m.centre.x, 1e-9);
    EXPECT_NEAR(p.y, m.centre.y, 1e-9);
    // Behind the camera the depth test fails.
    _t2DR behind{-axis.x, -axis.y, -axis.z};
    EXPECT_FALSE(toView.transform(behind));
}
