// Levelling a set of images: up vectors of level and tilted rings, the
// eigen-decomposition, the flipped up vector, the landscape/portrait
// selection, the candidate choice, coverage flags, centring and the turn
// about the roll axis.
#include "align/PanoramaOrientation.h"
#include "core/PanoImage.h"
#include "core/VirtualCamera.h"

#include "align/SampleRowPoses.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

using namespace kvl;

namespace {

constexpr double kPi = 3.141592653589793;

// Images with a work image of the given size; owned by the fixture.
class Set {
public:
    InputImage* add(double yaw, double pitch, double roll, int width = 8, int height = 6, double fov = 60)
    {
        owned.push_back(std::make_unique<InputImage>());
        InputImage* image = owned.back().get();
        image->workImage = new PanoImage(width, height, pxBGRA8);
        image->projection.yaw = yaw;
        image->projection.pitch = pitch;
        image->projection.roll = roll;
        image->projection.fov = fov;
        list.push_back(image);
        return image;
    }
    // A level ring of n landscape images.
    void ring(int n, double pitch = 0, double roll = 0)
    {
        for (int i = 0; i < n; ++i) add(360.0 * i / n, pitch, roll);
    }
    // Turns every image by a world rotation (yaw, pitch, roll in degrees).
    void turn(double yaw, double pitch, double roll)
    {
        const double d = kPi / 180;
        const tmatrix4x4 r = VirtualCamera::getWorldTransform(nullptr, yaw * d, pitch * d, roll * d);
        for (InputImage* image : list) {
            tImageProjection& p = image->projection;
            const tmatrix4x4 m = r * VirtualCamera::getWorldTransform(nullptr, p.yaw * d, p.pitch * d, p.roll * d);
            double y, pi, ro;
            VirtualCamera::getWorldAngles(&m, &y, &pi, &ro);
            p.yaw = y / d;
            p.pitch = pi / d;
            p.roll = ro / d;
        }
    }
    InputImages list;

private:
    std::vector<std::unique_ptr<InputImage>> owned;
};

// Angles equal modulo 360.
double angleGap(double a, double b)
{
    return std::fabs(std::remainder(a - b, 360.0));
}

struct UpResult {
    tP4D up;
    double tilt, coherence, meanRoll;
    double values[3], vectors[9];
};

UpResult up(const PanoramaOrientation& o, const InputImages& list, int which = -1, double rollOffset = 0)
{
    UpResult r;
    r.up = o.computeUpVector(list, r.tilt, r.coherence, which, r.values, r.vectors, &r.meanRoll, rollOffset);
    return r;
}

} // namespace

TEST(PanoramaOrientation, LevelRingIsLeftAlone)
{
    Set set;
    set.ring(8);
    PanoramaOrientation o(&set.list);
    UpResult r = up(o, set.list);
    EXPECT_NEAR(r.tilt, 0.0, 1e-15);
    EXPECT_NEAR(r.coherence, 0.0, 1e-12);
    EXPECT_NEAR(std::fabs(r.up.y), 1.0, 1e-12);
    o.applyUpVector(set.list, r.up);
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(angleGap(set.list[i]->projection.yaw, 45.0 * i), 0.0, 1e-9);
        EXPECT_NEAR(set.list[i]->projection.pitch, 0.0, 1e-9);
        EXPECT_NEAR(angleGap(set.list[i]->projection.roll, 0.0), 0.0, 1e-9);
    }
}

TEST(PanoramaOrientation, TiltedSetsComeBackLevel)
{
    struct Case {
        const char* name;
        int images;
        double spread; // degrees of yaw the set spans
        double turnPitch, turnRoll;
    } cases[] = {{"full ring", 10, 360, 12, -7}, {"half ring", 6, 180, -20, 5}, {"steep", 12, 360, 40, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Set set;
        for (int i = 0; i < c.images; ++i) set.add(c.spread * i / c.images, 0, 0);
        set.turn(0, c.turnPitch, c.turnRoll);
        PanoramaOrientation o(&set.list);
        UpResult before = up(o, set.list);
        EXPECT_GT(before.tilt, 1e-3);
        o.applyUpVector(set.list, before.up);
        EXPECT_NEAR(up(o, set.list).tilt, 0.0, 1e-12);
        for (InputImage* image : set.list) {
            EXPECT_NEAR(image->projection.pitch, 0.0, 1e-6);
            EXPECT_NEAR(angleGap(image->projection.roll, 0.0), 0.0, 1e-6);
        }
    }
}

TEST(PanoramaOrientation, EigenDecompositionOfTheSecondMoments)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> angle(-60, 60), yaw(0, 360);
    for (int trial = 0; trial < 20; ++trial) {
        Set set;
        for (int i = 0; i < 5; ++i) set.add(yaw(rng), angle(rng), angle(rng));
        PanoramaOrientation o(&set.list);
        UpResult r = up(o, set.list);
        // The moments from the horizontal axes, as a check of A v = lambda v.
        double a[3][3] = {};
        for (InputImage* image : set.list) {
            const tmatrix4x4 m = image->projection.getImageMatrix(makeImageDimension(8, 6), 0, true);
            const tP4D v = m * tP4D{1, 0, 0, 0};
            const double c[3] = {v.x, v.y, v.z};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) a[i][j] += c[i] * c[j] / 5;
        }
        EXPECT_NEAR(r.values[0] + r.values[1] + r.values[2], 1.0, 1e-12); // trace of unit vectors
        int smallest = 0;
        for (int k = 0; k < 3; ++k) {
            if (r.values[k] <= r.values[smallest]) smallest = k;
            for (int i = 0; i < 3; ++i) {
                double av = 0;
                for (int j = 0; j < 3; ++j) av += a[i][j] * r.vectors[3 * j + k];
                EXPECT_NEAR(av, r.values[k] * r.vectors[3 * i + k], 1e-12);
            }
        }
        const double dir[3] = {r.up.x, r.up.y, r.up.z};
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(dir[i], r.vectors[3 * i + smallest], 1e-12);
        EXPECT_EQ(r.up.w, 0.0);
        // which = k returns column k.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(up(o, set.list, k).up.y, r.vectors[3 + k], 1e-12);
    }
}

TEST(PanoramaOrientation, DownwardUpVectorIsFlippedForTheCaller)
{
    Set set;
    set.ring(6);
    set.turn(0, 15, 0);
    PanoramaOrientation o(&set.list);
    tP4D u = up(o, set.list).up;
    if (u.y > 0) u = {-u.x, -u.y, -u.z, 0};
    const tP4D given = u;
    o.applyUpVector(set.list, u);
    EXPECT_EQ(u.x, -given.x);
    EXPECT_EQ(u.y, -given.y);
    EXPECT_EQ(u.z, -given.z);
    EXPECT_NEAR(up(o, set.list).tilt, 0.0, 1e-12);
    for (InputImage* image : set.list) EXPECT_NEAR(image->projection.pitch, 0.0, 1e-6);
}

TEST(PanoramaOrientation, MajorityOrientationChoosesTheImages)
{
    // Landscape images level, portrait images rolled by 30 degrees.
    struct Case {
        int landscape, portrait;
        bool portraitUsed;
    } cases[] = {{3, 2, true}, {4, 2, false}, {1, 3, true}};
    for (const Case& c : cases) {
        Set set;
        for (int i = 0; i < c.landscape; ++i) set.add(90.0 * i, 0, 0, 8, 6);
        for (int i = 0; i < c.portrait; ++i) set.add(90.0 * i + 45, 0, 30, 6, 8);
        set.add(200, 0, 30, 5, 5); // square counts with the portrait images
        PanoramaOrientation o(&set.list);
        const UpResult r = up(o, set.list);
        const double rolledTilt = std::pow(std::sin(30 * kPi / 180), 2);
        EXPECT_NEAR(r.tilt, c.portraitUsed ? rolledTilt : 0.0, 1e-12) << c.landscape << " / " << c.portrait;
        EXPECT_NEAR(r.meanRoll, c.portraitUsed ? 30.0 : 0.0, 1e-9);
    }
}

TEST(PanoramaOrientation, EmptySelection)
{
    InputImages none;
    PanoramaOrientation o(&none);
    const UpResult r = up(o, none);
    EXPECT_EQ(r.tilt, 0.0);
    EXPECT_EQ(r.coherence, 0.0);
    EXPECT_EQ(r.meanRoll, 0.0);
    for (double v : r.values) EXPECT_EQ(v, 0.0);
    EXPECT_EQ(r.up.x, 0.0);
    EXPECT_EQ(r.up.y, 0.0);
    EXPECT_EQ(r.up.z, 1.0);
    // Three equal residuals of 0: the last candidate wins, all three count.
    int chosen = -1, count = -1;
    double residual = -1;
    o.upVectorWithSmallestY(none, true, chosen, residual, count, 0);
    EXPECT_EQ(chosen, 2);
    EXPECT_EQ(residual, 0.0);
    EXPECT_EQ(count, 3);
    o.centerHorizontal(180);
    o.transformArbitrary3D(10);
}

TEST(PanoramaOrientation, BestCandidateLevelsAndAnglesAreRestored)
{
    Set set;
    set.ring(8);
    set.turn(30, 25, -10);
    std::vector<double> before;
    for (InputImage* image : set.list)
        before.insert(before.end(), {image->projection.yaw, image->projection.pitch, image->projection.roll});
    PanoramaOrientation o(&set.list);
    int chosen = -1, count = -1;
    double residual = -1;
    tP4D u = o.upVectorWithSmallestY(set.list, false, chosen, residual, count, 0);
    std::vector<double> after;
    for (InputImage* image : set.list)
        after.insert(after.end(), {image->projection.yaw, image->projection.pitch, image->projection.roll});
    EXPECT_EQ(before, after);
    EXPECT_NEAR(residual, 0.0, 1e-12);
    EXPECT_EQ(count, 3); // every residual is at most 1, and only a sideways level reaches it
    const UpResult r = up(o, set.list, chosen);
    EXPECT_EQ(u.x, r.up.x);
    o.applyUpVector(set.list, u);
    EXPECT_NEAR(up(o, set.list).tilt, 0.0, 1e-12);
}

TEST(PanoramaOrientation, SidewaysLevelIsRejectedWithTheRollCheck)
{
    // A level ring of photos all turned on their side by 90 degrees of roll:
    // their long axes are vertical. The moments are diagonal, so the
    // candidates are x, y and z in that order. Candidate 1 (y) keeps the set
    // as it is and leaves residual 1; candidates 0 and 2 lay the long axes
    // flat, candidate 0 by turning the photos on their side.
    Set set;
    set.ring(8, 0, 90);
    PanoramaOrientation o(&set.list);
    int chosen = -1, count = -1;
    double residual = -1;
    o.upVectorWithSmallestY(set.list, false, chosen, residual, count, 0);
    EXPECT_NEAR(residual, 0.0, 1e-12);
    EXPECT_EQ(count, 2);
    EXPECT_NE(chosen, 1);
    // With the check, candidate 0 is rejected; candidate 2 escapes the roll
    // test because candidate 1 was not level.
    const tP4D u = o.upVectorWithSmallestY(set.list, true, chosen, residual, count, 0);
    EXPECT_EQ(chosen, 2);
    EXPECT_EQ(count, 1);
    EXPECT_NEAR(residual, 0.0, 1e-12);
    EXPECT_NEAR(std::fabs(u.z), 1.0, 1e-12);
    // Taking the 90 degrees off every roll makes the same ring a level set of
    // upright photos: the vertical is the winner.
    o.upVectorWithSmallestY(set.list, true, chosen, residual, count, 90);
    EXPECT_NEAR(residual, 0.0, 1e-12);
    EXPECT_NEAR(std::fabs(up(o, set.list, chosen, 90).up.y), 1.0, 1e-12);
}

TEST(PanoramaOrientation, CoverageOfCentreAndPoles)
{
    struct Case {
        const char* name;
        std::vector<std::array<double, 3>> images; // yaw, pitch, fov
        bool centre, top, bottom;
    } cases[] = {
        {"forward only", {{0, 0, 60}}, false, false, false},
        {"ring", {{0, 0, 100}, {90, 0, 100}, {180, 0, 100}, {270, 0, 100}}, true, false, false},
        {"poles", {{0, -90, 60}, {0, 90, 60}}, false, true, true},
        {"near the centre", {{170, 0, 40}}, true, false, false},
        {"off the centre", {{140, 0, 40}}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Set set;
        for (const auto& i : c.images) set.add(i[0], i[1], 0, 8, 6, i[2]);
        bool centre = true, top = true, bottom = true;
        PanoramaOrientation(&set.list).checkCenterTopBottom(set.list, centre, top, bottom);
        EXPECT_EQ(centre, c.centre);
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(bottom, c.bottom);
    }
}

TEST(PanoramaOrientation, CentringUsesTheCircularMean)
{
    struct Case {
        std::vector<double> yaws;
        double target;
        std::vector<double> want;
    } cases[] = {
        {{350, 10}, 180, {170, 190}},
        {{-20, 20, 0}, 90, {70, 110, 90}},
        {{100, 120}, 0, {350, 10}},
    };
    for (const Case& c : cases) {
        Set set;
        for (double y : c.yaws) set.add(y, 0, 0);
        PanoramaOrientation o(&set.list);
        o.centerHorizontal(c.target);
        for (size_t i = 0; i < c.yaws.size(); ++i) EXPECT_NEAR(set.list[i]->projection.yaw, c.want[i], 1e-9);
    }
    // Pitches beyond the pole are folded on the way.
    Set set;
    set.add(0, 100, 0);
    PanoramaOrientation(&set.list).centerHorizontal(0);
    EXPECT_NEAR(set.list[0]->projection.pitch, 80, 1e-9);
    EXPECT_NEAR(set.list[0]->projection.roll, 180, 1e-9);
    EXPECT_NEAR(set.list[0]->projection.yaw, 0, 1e-9);
}

TEST(PanoramaOrientation, TurnAboutTheRollAxis)
{
    Set set;
    set.add(0, 0, 0);
    set.add(0, 0, 350);
    set.add(90, 0, 0);
    PanoramaOrientation o(&set.list);
    o.transformArbitrary3D(20, 99, 99);
    EXPECT_NEAR(set.list[0]->projection.roll, 20, 1e-9);
    EXPECT_NEAR(set.list[1]->projection.roll, 10, 1e-9);
    // Facing along the roll axis' normal, the same turn tilts the image instead.
    EXPECT_NEAR(set.list[2]->projection.yaw, 90, 1e-9);
    EXPECT_NEAR(std::fabs(set.list[2]->projection.pitch), 20, 1e-9);
    EXPECT_NEAR(angleGap(set.list[2]->projection.roll, 0), 0, 1e-9);
}

TEST(PanoramaOrientation, RealRowLevelsAlikeWhateverItsTilt)
{
    using namespace zentrel_test;
    auto levelled = [&](double turnPitch, double turnRoll) {
        Set set;
        for (const auto& p : kSampleRowPoses) set.add(p[0], p[1], p[2], kSampleRowWidth, kSampleRowHeight, kSampleRowFov);
        set.turn(0, turnPitch, turnRoll);
        PanoramaOrientation o(&set.list);
        int chosen, count;
        double residual;
        tP4D u = o.upVectorWithSmallestY(set.list, true, chosen, residual, count, 0);
        o.applyUpVector(set.list, u);
        o.centerHorizontal(180);
        std::vector<std::array<double, 3>> out;
        for (InputImage* image : set.list)
            out.push_back({image->projection.yaw, image->projection.pitch, image->projection.roll});
        return out;
    };
    const auto reference = levelled(0, 0);
    // The row's own level: the pitches keep the camera's tilt, the rolls stay small.
    for (size_t i = 0; i < size_t(kSampleRowPhotos); ++i) {
        EXPECT_NEAR(reference[i][1], kSampleRowPoses[i][1], 1.0) << i;
        EXPECT_NEAR(angleGap(reference[i][2], 0), 0, 1.5) << i;
    }
    for (const auto& turn : {std::array<double, 2>{12, 0}, {-7, 9}, {25, -15}}) {
        const auto got = levelled(turn[0], turn[1]);
        for (size_t i = 0; i < size_t(kSampleRowPhotos); ++i)
            for (int a = 0; a < 3; ++a)
                EXPECT_NEAR(angleGap(got[i][a], reference[i][a]), 0, 1e-6) << "turn " << turn[0] << "/" << turn[1]
                                                                          << " image " << i << " angle " << a;
    }
}
