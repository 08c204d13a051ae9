// Per-image projection model: image matrices and their inverses, pixel <->
// direction round trips for every image kind, outlines, copies and the stored
// exposure record.
#include "core/ImageProjection.h"
#include "core/VirtualCamera.h"
#include "render/Mapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace kvl;
using kvl::ZTRegistration::ImageDistortion;

namespace {
constexpr double kPi = 3.141592653589793;

void expectMatrixNear(const tmatrix4x4& a, const tmatrix4x4& b, double tol, const char* what)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(a.m[i][j], b.m[i][j], tol) << what << " [" << i << "][" << j << "]";
}

// The loose tolerance fits expected values rounded to two decimals; w is compared tightly because
// it tells a point (1) from a direction (0).
void expectP4D(const tP4D& p, double x, double y, double z, double w, double tol = 1e-2)
{
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
    EXPECT_NEAR(p.z, z, tol);
    EXPECT_NEAR(p.w, w, 1e-12);
}

struct Pose {
    tTransformType type;
    double yaw, pitch, roll, fov;
    double vpYaw, vpPitch, vpX, vpY, vpZ;
    tLens lens; // -1: no lens model
    double lensD;
};

// GoogleTest finds this operator through the namespace of Pose and prints the failing pose with
// it. lensD is left out of the text.
std::ostream& operator<<(std::ostream& os, const Pose& p)
{
    return os << "type " << p.type << " ypr " << p.yaw << "," << p.pitch << "," << p.roll << " fov " << p.fov
              << " vp " << p.vpYaw << "," << p.vpPitch << "," << p.vpX << "," << p.vpY << "," << p.vpZ
              << " lens " << p.lens;
}

// The lens table is built last, after the lens type and d are set, and for dim, so dim must be the
// size the test goes on to use. A negative lens leaves distortion untouched.
void apply(const Pose& p, tImageProjection& proj, const tImageDimension& dim)
{
    proj.projectionType = p.type;
    proj.yaw = p.yaw;
    proj.pitch = p.pitch;
    proj.roll = p.roll;
    proj.fov = p.fov;
    proj.vpYaw = p.vpYaw;
    proj.vpPitch = p.vpPitch;
    proj.vpX = p.vpX;
    proj.vpY = p.vpY;
    proj.vpZ = p.vpZ;
    if (p.lens >= 0) {
        proj.distortion = new ImageDistortion();
        proj.distortion->lensType = p.lens;
        proj.distortion->d = p.lensD;
        proj.distortion->calculateInverseDistortion(dim.width, dim.height);
    }
}

// The remark on the 120 degree lens pose, worked out for 800 x 600: the focal length is 400 / (60
// degrees in radians) = 382, the half diagonal is 500, and 500 / 382 = 1.309 radians = 75 degrees.
const Pose kPoses[] = {
    {1, 0, 0, 0, 45, 0, 0, 0, 0, 0, -1, 0},
    {1, 30, -20, 10, 60, 0, 0, 0, 0, 0, -1, 0},
    {1, 300, 45, 350, 80, 5, -3, 0.1, -0.05, 0.2, -1, 0},
    {1, 120, -60, 30, 50, 0, 0, 0, 0, 0, 0, -0.06},
    {1, 200, 10, 0, 120, 0, 0, 0, 0, 0, 3, 0}, // corners 75 degrees off-axis
    {2, 15, 5, -5, 200, 0, 0, 0, 0, 0, -1, 0},
    {4, 90, -10, 3, 240, 0, 0, 0, 0, 0, -1, 0}, // 800 x 600 covers 240 x 180 degrees
    {4, 0, 0, 0, 120, 0, 0, 0, 0, 0, -1, 0},
    {512, 0.1, -0.2, 20, 1.5, 0, 0, 0, 0, 0, -1, 0},
};
} // namespace

// The default fov is 45, so the focal length is 200 / tan(22.5 degrees) = 482.84. Points of the
// image lie on the plane z = 482.84 with y growing downwards, which puts the top edge at -150.
TEST(ImageProjection, DefaultPhotoWorkedValues)
{
    tImageProjection proj;
    const tImageDimension dim = makeImageDimension(400, 300);
    EXPECT_NEAR(proj.focalLength(400), 482.84, 5e-3);
    tP4D c;
    proj.getImgCenter(dim, c);
    expectP4D(c, 0, 0, 482.84, 1);
    tP4D tl, tr, br, bl;
    proj.getVertices(dim, tl, tr, br, bl);
    expectP4D(tl, -200, -150, 482.84, 1);
    expectP4D(tr, 200, -150, 482.84, 1);
    expectP4D(br, 200, 150, 482.84, 1);
    expectP4D(bl, -200, 150, 482.84, 1);
    tP4D top, right, bottom, left;
    proj.getEdgeMiddles(dim, top, right, bottom, left);
    expectP4D(top, 0, -150, 482.84, 1);
    expectP4D(left, -200, 0, 482.84, 1);
    const tP4D d = proj.direction(dim);
    EXPECT_NEAR(length3(d), 1.0, 1e-12);
    EXPECT_NEAR(d.z, 1.0, 1e-5);
    EXPECT_EQ(d.w, 0.0);
}

// Three formulas for a width of 1000. Lens type 3 divides by the angle, 500 / (pi / 2) = 318.31;
// lens type 0 by the tangent, 500 / tan(45 degrees) = 500; the spherical kind spreads the width
// over the full angle, 1000 / (2 pi) = 159.15.
TEST(ImageProjection, FocalLengthByKind)
{
    tImageProjection proj;
    proj.fov = 180;
    proj.distortion = new ImageDistortion();
    proj.distortion->lensType = 3;
    EXPECT_NEAR(proj.focalLength(1000), 318.31, 5e-3);
    proj.distortion->lensType = 0;
    proj.fov = 90;
    EXPECT_NEAR(proj.focalLength(1000), 500, 1e-9);
    proj.projectionType = kTransformSpherical;
    proj.fov = 360;
    EXPECT_NEAR(proj.focalLength(1000), 1000 / (2 * kPi), 1e-9);
}

// The viewpoint fields keep their defaults here, so switching the viewpoint part on or off must
// give the same matrix.
TEST(ImageProjection, ViewpointOffChangesNothing)
{
    tImageProjection proj;
    proj.yaw = 33;
    proj.pitch = -12;
    proj.roll = 7;
    const tImageDimension dim = makeImageDimension(640, 480);
    expectMatrixNear(proj.getImageMatrix(dim, 500, true), proj.getImageMatrix(dim, 500, false), 1e-15, "vp");
}

class PosedImage : public ::testing::TestWithParam<Pose> {};

// The two matrices cancel completely for the flat kind alone. For the other kinds a shift by the
// focal length along z remains, so code that multiplies them must not expect the identity.
TEST_P(PosedImage, InverseMatrixUndoesTheImageMatrix)
{
    const Pose p = GetParam();
    tImageProjection proj;
    const tImageDimension dim = makeImageDimension(800, 600);
    apply(p, proj, dim);
    const double f = proj.focalLength(dim.width);
    const tmatrix4x4 product = proj.getInverseImageMatrix(dim) * proj.getImageMatrix(dim, f, true);
    tmatrix4x4 expected = identity4x4();
    if (p.type != kTransformFlat)
        expected.m[2][3] = f; // the focal push is left to the inverse mapping's focal length
    expectMatrixNear(product, expected, 1e-9, "inverse x image");
}

// Every pixel of an image, turned into a direction by the image's mapping and
// back by its inverse mapping, lands where it started.
TEST_P(PosedImage, PixelsRoundTripThroughDirections)
{
    const Pose p = GetParam();
    tImageProjection proj;
    const tImageDimension dim = makeImageDimension(800, 600);
    apply(p, proj, dim);
    const ZTRenderer::Mapper forward(false, proj.getMapping(dim), ZTRenderer::mappingTransform());
    ZTRenderer::Mapper inverse(true, proj.getInverseMapping(dim, 0, true), ZTRenderer::mappingTransform());
    inverse.signedPan = true; // panoramic images are centred on pan 0
    // The lens table is built for the half sizes W / 2, H / 2, the mapping
    // forms use (W - 1) / 2, (H - 1) / 2: a fraction of a pixel at the corners.
    const double tolerance = p.lens >= 0 ? 0.5 : 1e-6;
    // The samples take in the first and last column and row, 0 and 799 or 599, and the exact
    // middle, 399.5 and 299.5.
    for (double x : {0.0, 55.5, 399.5, 620.0, 799.0})
        for (double y : {0.0, 123.0, 299.5, 599.0}) {
            _t2DR q{x, y, 0};
            ASSERT_TRUE(forward.transform(q));
            // The third component belongs to the mapped position and has to go back in with x and
            // y.
            _t2DR back{q.x, q.y, q.r};
            ASSERT_TRUE(inverse.inverseTransform(back)) << p << " at " << x << "," << y;
            EXPECT_NEAR(back.x, x, tolerance) << p << " at " << x << "," << y;
            EXPECT_NEAR(back.y, y, tolerance) << p << " at " << x << "," << y;
        }
}

// Runs the two PosedImage tests on each of the nine poses, 18 tests in all.
INSTANTIATE_TEST_SUITE_P(Poses, PosedImage, ::testing::ValuesIn(kPoses));

// The tolerance follows from half a pixel: 0.5 / 482.84 = 0.001 at fov 45, and 45 / 400 degrees =
// 0.002 radians where 90 degrees are spread evenly over the width.
TEST(ImageProjection, IdentityPoseLooksStraightAhead)
{
    for (tTransformType type : {1, 2, 4}) {
        tImageProjection proj;
        proj.projectionType = type;
        proj.fov = type == 1 ? 45 : 90;
        const tImageDimension dim = makeImageDimension(400, 300);
        const tP4D d = proj.direction(dim);
        EXPECT_NEAR(d.x, 0, 3e-3) << type; // the centre pixel is half a pixel off the middle
        EXPECT_NEAR(d.y, 0, 3e-3) << type;
        EXPECT_NEAR(d.z, 1, 1e-5) << type;
    }
}

TEST(ImageProjection, OutlineSamples)
{
    std::vector<_t2DR> s;
    // Four samples per side run clockwise from the top left in steps of 100 / 4 and 50 / 4. A side
    // includes its first corner but not its last, so no corner appears twice.
    tImageProjection::getOutlineSamples(4, s, 100, 50, nullptr, nullptr);
    ASSERT_EQ(s.size(), 16u);
    const double expected[][2] = {{0, 0},   {25, 0},    {50, 0},   {75, 0},   {100, 0},  {100, 12.5},
                                  {100, 25}, {100, 37.5}, {100, 50}, {75, 50},  {50, 50},  {25, 50},
                                  {0, 50},  {0, 37.5},  {0, 25},   {0, 12.5}};
    for (int i = 0; i < 16; ++i) {
        EXPECT_DOUBLE_EQ(s[i].x, expected[i][0]) << i;
        EXPECT_DOUBLE_EQ(s[i].y, expected[i][1]) << i;
        EXPECT_EQ(s[i].r, 0.0);
    }
    ImageDistortion fisheye;
    fisheye.lensType = 4;
    const _CircularCrop crop{0.5, 0.5, 0.9};
    // The vector is refilled, not appended to. The circle is centred on (50, 25) with radius 0.9 *
    // 50 / 2 = 22.5, and the corners s[0] and s[8] are pulled onto it.
    tImageProjection::getOutlineSamples(4, s, 100, 50, &fisheye, &crop);
    EXPECT_NEAR(std::hypot(s[0].x - 50, s[0].y - 25), 22.5, 1e-9);
    EXPECT_NEAR(std::hypot(s[8].x - 50, s[8].y - 25), 22.5, 1e-9);
    EXPECT_NEAR((s[0].y - 25) / (s[0].x - 50), 0.5, 1e-9); // along the ray from the centre
    fisheye.lensType = 0; // a rectilinear lens ignores the circle
    tImageProjection::getOutlineSamples(4, s, 100, 50, &fisheye, &crop);
    EXPECT_EQ(s[0].x, 0);
    tImageProjection::getOutlineSamples(0, s, 100, 50, nullptr, nullptr);
    EXPECT_TRUE(s.empty());
}

// A copy gets its own lens and exposure objects with equal values, tables included, so changing
// one projection cannot alter the other.
TEST(ImageProjection, CopyIsDeepAndSelfCopyChangesNothing)
{
    tImageProjection a;
    a.yaw = 12;
    a.fov = 70;
    a.vpZ = 0.3;
    a.circularCrop = {0.4, 0.6, 0.9};
    a.distortion = new ImageDistortion();
    a.distortion->d = -0.04;
    a.distortion->calculateInverseDistortion(100, 100);
    a.exposure->exposure = 1.8;
    a.exposure->updateLUTs();

    tImageProjection b;
    b.copy(a);
    EXPECT_EQ(b.yaw, 12);
    EXPECT_EQ(b.vpZ, 0.3);
    EXPECT_EQ(b.circularCrop.radius, 0.9);
    ASSERT_NE(b.distortion, nullptr);
    EXPECT_NE(b.distortion, a.distortion);
    EXPECT_EQ(b.distortion->d, -0.04);
    EXPECT_NE(b.exposure, a.exposure);
    EXPECT_EQ(b.exposure->exposure, 1.8);
    EXPECT_EQ(b.exposure->lut8G[100], a.exposure->lut8G[100]);

    ImageDistortion* lens = a.distortion;
    ZTRegistration::ExposureCorrection* exposure = a.exposure;
    // The pointers must survive: releasing the old lens before reading the source would destroy
    // the very object being copied.
    a.copy(a);
    EXPECT_EQ(a.distortion, lens);
    EXPECT_EQ(a.exposure, exposure);
    EXPECT_EQ(a.yaw, 12);

    tImageProjection plain;
    // A source without a lens must also clear the one b already has.
    b.copy(plain);
    EXPECT_EQ(b.distortion, nullptr);
}

namespace {
// An exposure record as a file of the given version holds it.
std::string exposureRecord(int version, double exposure, double strength, double gain, double alignRed)
{
    std::ostringstream out;
    // Writes the raw bytes of the argument, so its type fixes the field size: the plain literals
    // are 8-byte doubles, and integers need the explicit casts.
    auto put = [&out](auto v) { out.write(reinterpret_cast<const char*>(&v), sizeof v); };
    put(int32_t(1));
    put(uint8_t(1));
    put(exposure);
    put(0.1); put(0.2); put(0.3);
    put(1.0); put(2.0); put(3.0); put(4.0);
    if (version >= 39)
        put(5.0);
    put(gain); put(strength); put(1.25);
    put(int32_t(10)); put(int32_t(240));
    if (version >= 39) {
        put(alignRed); put(1.0); put(0.9);
    }
    // Version 40 appends six more doubles, the white balance and the reference white balance.
    // Version 39 had already added the fifth emor value and the alignment triple.
    if (version >= 40) {
        put(1.1); put(1.0); put(0.95);
        put(1.05); put(1.0); put(1.0);
    }
    return out.str();
}
} // namespace

TEST(ImageProjection, ExposureRecordRoundTrip)
{
    tImageProjection a;
    auto& e = *a.exposure;
    e.vignetting = true;
    e.exposure = 1.3;
    e.vig1 = -0.1;
    e.emor[4] = 0.25;
    e.gain = 0.8;
    e.strength = 0.7;
    e.blackLevel = 5;
    e.whiteLevel = 250;
    e.alignWB[0] = 1.2;
    e.whiteBalance[2] = 0.8;
    e.referenceWB[0] = 1.1;
    e.updateLUTs();
    std::stringstream stream;
    a.writeExposureParams(stream);
    // Adds up to 181 bytes: a 4-byte integer, a flag byte, the exposure, three vignetting values,
    // five emor values, three doubles including gain and strength, two integer levels, and three
    // white balance triples.
    EXPECT_EQ(stream.str().size(), 4u + 1 + 8 + 24 + 40 + 24 + 8 + 72);

    tImageProjection b;
    b.readExposureParams(stream, 46);
    const auto& r = *b.exposure;
    EXPECT_TRUE(r.vignetting);
    EXPECT_EQ(r.exposure, 1.3);
    EXPECT_EQ(r.vig1, -0.1);
    EXPECT_EQ(r.emor[4], 0.25);
    EXPECT_EQ(r.gain, 0.8);
    EXPECT_EQ(r.strength, 0.7);
    EXPECT_EQ(r.blackLevel, 5);
    EXPECT_EQ(r.whiteLevel, 250);
    EXPECT_EQ(r.alignWB[0], 1.2);
    EXPECT_EQ(r.whiteBalance[2], 0.8);
    EXPECT_EQ(r.referenceWB[0], 1.1);
    // The lookup tables are not part of those 181 bytes, so equal entries show that reading
    // rebuilt them from the parameters.
    EXPECT_EQ(r.lut8vG[257 * 256 - 1], e.lut8vG[257 * 256 - 1]);
    std::stringstream again;
    b.writeExposureParams(again);
    EXPECT_EQ(again.str(), stream.str());
}

TEST(ImageProjection, OldExposureRecordsAreConverted)
{
    {
        // A version 38 record holds four emor values and no white balance, so the fifth emor value
        // must come out as 0 and the balances as the neutral 1.
        std::istringstream in(exposureRecord(38, 1.0, 1.0, 1.0, 0));
        tImageProjection p;
        p.readExposureParams(in, 38);
        EXPECT_EQ(p.exposure->emor[3], 4.0);
        EXPECT_EQ(p.exposure->emor[4], 0.0);
        EXPECT_EQ(p.exposure->whiteBalance[0], 1.0);
        EXPECT_EQ(p.exposure->alignWB[0], 1.0);
        EXPECT_EQ(p.exposure->blackLevel, 10);
    }
    {
        // At version 41 with strength 1 the exposure is folded into the gain: 2.0 * 1.5 = 3.0, and
        // the exposure itself returns to 1.
        std::istringstream in(exposureRecord(41, 2.0, 1.0, 1.5, 0.0));
        tImageProjection p;
        p.readExposureParams(in, 41);
        EXPECT_DOUBLE_EQ(p.exposure->gain, 3.0);
        EXPECT_EQ(p.exposure->exposure, 1.0);
        EXPECT_EQ(p.exposure->strength, 1.0);
        EXPECT_EQ(p.exposure->alignWB[2], 1.0); // a stored red of 0 means neutral
        EXPECT_EQ(p.exposure->emor[4], 5.0);
        EXPECT_EQ(p.exposure->whiteBalance[0], 1.1);
    }
    {
        std::istringstream in(exposureRecord(46, 2.0, 0.5, 1.5, 1.3));
        tImageProjection p;
        p.readExposureParams(in, 46);
        EXPECT_EQ(p.exposure->exposure, 2.0); // no folding for current files
        EXPECT_EQ(p.exposure->alignWB[0], 1.3);
    }
}

TEST(ImageProjection, TruncatedOrAbsentExposureRecordsLeaveDefaults)
{
    const std::string full = exposureRecord(46, 2.0, 0.5, 1.5, 1.3);
    // The cuts fall before and inside the leading integer, after the flag, among the vignetting
    // values, among the emor values and one byte before the end.
    for (size_t cut : {size_t(0), size_t(3), size_t(5), size_t(20), size_t(60), full.size() - 1}) {
        std::istringstream in(full.substr(0, cut));
        tImageProjection p;
        p.readExposureParams(in, 46);
        ASSERT_NE(p.exposure, nullptr) << cut;
        EXPECT_EQ(p.exposure->referenceWB[2], 1.0) << cut; // the last field never arrived
        // The exposure occupies bytes 5 to 12, so a shorter record cannot deliver it.
        if (cut < 13)
            EXPECT_EQ(p.exposure->exposure, 1.0) << cut;
    }
    // The explicit length keeps the four zero bytes; without it the string would end at the first
    // one and be empty. A leading 0 means no record follows, which resets the exposure of 3 to its
    // default.
    std::istringstream absent(std::string("\0\0\0\0", 4));
    tImageProjection p;
    p.exposure->exposure = 3;
    p.readExposureParams(absent, 46);
    EXPECT_EQ(p.exposure->exposure, 1.0);
}

// Exposure and emor are taken unconditionally, vignetting and white balance when their flag is
// set. The first call leaves both flags off and the second turns them on, so the same values are
// seen both ignored and applied.
TEST(ImageProjection, SetExposureParams)
{
    tImageProjection p;
    ZTRegistration::_ImgExposureParams params;
    params.exposure = 1.7;
    params.emor[0] = 2.5;
    params.vignetting[2] = -0.3;
    params.whiteBalance[0] = 1.4;
    p.setExposureParams(params);
    EXPECT_EQ(p.exposure->exposure, 1.7);
    EXPECT_EQ(p.exposure->emor[0], 2.5);
    EXPECT_FALSE(p.exposure->vignetting);
    EXPECT_EQ(p.exposure->vig3, 0.1);      // not taken without vignettingOn
    EXPECT_EQ(p.exposure->alignWB[0], 1.0); // not taken without whiteBalanceOn
    params.vignettingOn = true;
    params.whiteBalanceOn = true;
    p.setExposureParams(params);
    EXPECT_TRUE(p.exposure->vignetting);
    EXPECT_EQ(p.exposure->vig3, -0.3);
    EXPECT_EQ(p.exposure->alignWB[0], 1.4);
    EXPECT_NE(p.exposure->lut8vG, nullptr);
}
