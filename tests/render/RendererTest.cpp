// Panorama mappings: the records of each output kind, image bounds across the
// seam and around the poles, the valid section of off-horizon photos, the
// rectangles of a render, and real photos with known poses (the moon360
// sample row) mapped into a panorama where their overlaps agree.
#include "render/Renderer.h"

#include "core/PanoImage.h"
#include "render/Mapper.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace kvl;
using namespace kvl::ZTRenderer;

namespace {
constexpr double kDeg = kPi / 180;

struct Photo {
    InputImage input;
    Photo(int w, int h, double yaw, double pitch, double fov)
    {
        input.image = new PanoImage(w, h, pxBGRA8);
        input.workImage = new PanoImage(w, h, pxBGRA8);
        input.projection.yaw = yaw;
        input.projection.pitch = pitch;
        input.projection.fov = fov;
    }
};

struct NoLines : ILineWriters {
    void writeLine(int, int, int, int, _t2DR*) override { ++writes; }
    void stripeFinished(int) override {}
    int writes = 0;
};
} // namespace

TEST(Renderer, AngularRecords)
{
    const _tFOVSection full{0, 360, -90, 90};
    const mappingTransform wide = Renderer::getMapping(1000, 400, &full, kTransformSpherical);
    EXPECT_NEAR(wide.tiltMax, 54 * kDeg, 1e-12); // -90 + 360 * 400 / 1000
    EXPECT_NEAR(wide.tiltMin, -90 * kDeg, 1e-12);
    EXPECT_DOUBLE_EQ(wide.centre.x, 499.5);
    EXPECT_GE(wide.panMax - wide.panMin, 6.283183561850334);
    const mappingTransform square = Renderer::getMapping(1000, 500, &full, kTransformSpherical);
    EXPECT_NEAR(square.tiltMax, 90 * kDeg, 1e-12);
    EXPECT_EQ(full.tiltBottom, 90); // the caller's section stays

    const _tFOVSection band{0, 360, -60, 60};
    const mappingTransform cyl = Renderer::getInverseMapping(1000, 400, &band, kTransformCylindrical);
    EXPECT_NEAR(cyl.tiltMax, 60 * kDeg, 1e-12);
    EXPECT_EQ(cyl.limits[3], 1.2217304763960306);
    EXPECT_EQ(cyl.limits[2], -1.2217304763960306);
    EXPECT_EQ(wide.limits[3], kPi / 2);
}

TEST(Renderer, FlatRecordsAreExactInverses)
{
    const _tFOVSection plane{100, 300, 50, 150};
    const Mapper forward(false, mappingTransform(), Renderer::getMapping(400, 300, &plane, kTransformFlat));
    const Mapper inverse(true, mappingTransform(), Renderer::getInverseMapping(400, 300, &plane, kTransformFlat));
    _t2DR p{100, 50, 0};
    forward.transform(p);
    EXPECT_DOUBLE_EQ(p.x, 0.5);
    EXPECT_DOUBLE_EQ(p.y, 0.5);
    _t2DR q{101, 60, 0};
    forward.transform(q);
    EXPECT_DOUBLE_EQ(q.x, 2.5);
    EXPECT_DOUBLE_EQ(q.y, 20.5);
    _t2DR back{0.5, 20.5, 0};
    inverse.inverseTransform(back);
    EXPECT_DOUBLE_EQ(back.x, 100);
    EXPECT_DOUBLE_EQ(back.y, 60);
}

TEST(Renderer, ImageBoundsAcrossTheSeamAndAroundThePoles)
{
    const _tFOVSection full{0, 360, -90, 90};
    double pMin, pMax, tMin, tMax;
    {
        Photo straddling(200, 100, 0, 0, 20); // corners at pans 350 and 10
        EXPECT_TRUE(Renderer::imgBoundingBox(&straddling.input, inputFull, &pMin, &pMax, &tMin, &tMax, &full));
        EXPECT_NEAR(pMin, 350, 0.1);
        EXPECT_NEAR(pMax, 10, 0.1);
        _tFOVSection s = full;
        Renderer::getValidSection(std::vector<InputImage*>{&straddling.input}, inputFull, &s);
        EXPECT_EQ(s.panLeft, 0);
        EXPECT_EQ(s.panRight, 360);
    }
    {
        Photo nadir(300, 200, 40, -80, 60);
        EXPECT_TRUE(Renderer::imgBoundingBox(&nadir.input, inputFull, &pMin, &pMax, &tMin, &tMax, &full));
        EXPECT_EQ(tMin, -90);
        EXPECT_EQ(pMin, 0);
        EXPECT_EQ(pMax, 360);
        EXPECT_LT(tMax, -40);
    }
    {
        Photo aside(200, 100, 90, 0, 30);
        EXPECT_FALSE(Renderer::imgBoundingBox(&aside.input, inputFull, &pMin, &pMax, &tMin, &tMax, &full));
        EXPECT_NEAR(pMin, 75, 0.1);
        EXPECT_NEAR(pMax, 105, 0.1);
    }
    {
        // A photo 40 degrees below the horizon on pan 0, with a section
        // reaching from the horizon 80 degrees down: the seam is found in
        // the section's own tilts.
        Photo low(200, 150, 0, -40, 30);
        const _tFOVSection below{0, 360, 0, 80};
        EXPECT_TRUE(Renderer::imgBoundingBox(&low.input, inputFull, &pMin, &pMax, &tMin, &tMax, &below));
        Photo high(200, 150, 0, 40, 30);
        EXPECT_FALSE(Renderer::imgBoundingBox(&high.input, inputFull, &pMin, &pMax, &tMin, &tMax, &below));
    }
}

// The valid section of photos above the horizon lies above it: section
// tilts count downward, image bounds upward.
TEST(Renderer, ValidSectionOfOffHorizonPhotos)
{
    Photo a(300, 200, 170, 30, 40), b(300, 200, 190, 32, 40);
    _tFOVSection s{0, 360, -90, 90};
    Renderer::getValidSection(std::vector<SourceGeometry>{{&a.input, inputFull}, {&b.input, inputFull}}, &s);
    // The upper corners of a raised photo spread wider in pan.
    EXPECT_GT(s.panLeft, 140);
    EXPECT_LT(s.panLeft, 150);
    EXPECT_GT(s.panRight, 210);
    EXPECT_LT(s.panRight, 220);
    EXPECT_LT(s.tiltTop, -40);
    EXPECT_GT(s.tiltTop, -60);
    EXPECT_LT(s.tiltBottom, -5);
    EXPECT_GT(s.tiltBottom, -25);

    _tFOVSection none{10, 350, -80, 70};
    Renderer::getValidSection(std::vector<InputImage*>{}, inputFull, &none);
    EXPECT_EQ(none.panLeft, 360);
    EXPECT_EQ(none.panRight, 0);
    EXPECT_EQ(none.tiltTop, 90);
    EXPECT_EQ(none.tiltBottom, -90);
}

TEST(Renderer, ProjectImagesRectanglesAndCovered)
{
    // Rectangles starting at rows 120, 0 and 60 of a 720 x 360 sphere.
    Photo low(200, 150, 100, -35, 30), top(200, 150, 200, 70, 40), mid(200, 150, 300, 5, 30);
    const std::vector<SourceGeometry> sources = {
        {&low.input, inputFull}, {&top.input, inputFull}, {&mid.input, inputFull}};
    const _tFOVSection full{0, 360, -90, 90};
    NoLines lines;
    std::vector<ImageBoundingBox> boxes;
    bool hookSawBoxes = false;
    _trect covered;
    Renderer::projectImages(sources, &lines, makeImageDimension(720, 360), &covered, &full, kTransformSpherical,
                            nullptr, nullptr, &boxes, [&](std::vector<ImageBoundingBox>* b) {
                                hookSawBoxes = b && b->size() == 3;
                                EXPECT_EQ(lines.writes, 0);
                            });
    EXPECT_TRUE(hookSawBoxes);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].image, 1);
    EXPECT_EQ(boxes[1].image, 2);
    EXPECT_EQ(boxes[2].image, 0);
    EXPECT_LT(boxes[0].rect.top, boxes[1].rect.top);
    EXPECT_LT(boxes[1].rect.top, boxes[2].rect.top);
    EXPECT_GT(lines.writes, 0);
    EXPECT_EQ(covered.top, boxes[0].rect.top);

    // An output section none of them reaches.
    const _tFOVSection empty{0, 60, -10, 10};
    NoLines none;
    Renderer::projectImages(sources, &none, makeImageDimension(300, 100), &covered, &empty, kTransformSpherical,
                            nullptr, nullptr);
    EXPECT_EQ(covered.left, -1);
    EXPECT_EQ(covered.bottom, -1);
    EXPECT_EQ(none.writes, 0);
}

namespace {
// The moon360 sample row: ten 800 x 600 photos, focal length 768.392851
// pixels, turned 36 degrees apart about the vertical axis.
struct TruePose {
    const char* file;
    double yaw, pitch, roll;
};
constexpr TruePose kPoses[] = {
    {"img01.jpg", 0.0, -8.228991, 0.978055},    {"img02.jpg", 36.0, -8.888826, -0.096918},
    {"img03.jpg", 72.0, -8.074699, -0.798952},  {"img06.jpg", 180.0, -8.487839, -0.517925},
    {"img10.jpg", 324.0, -7.703151, 0.113859},
};
constexpr double kFocal = 768.392851;
constexpr double kHfov = 55.0;
// The truth's barrel: photographed radius = r (1.01 - 0.01 r^2) for the ideal
// radius r, both over 300 pixels (half the shorter side).
constexpr double kNorm = 300.0;

// The truth's pinhole: the world direction a photo pixel shows (pixel
// centres at integers here, at half-integers in the truth's convention).
tP4D trueDirection(const TruePose& pose, double x, double y)
{
    double dx = x + 0.5 - 400, dy = y + 0.5 - 300;
    const double rs = std::hypot(dx, dy) / kNorm;
    if (rs > 0) {
        double r = rs;
        for (int i = 0; i < 60; ++i)
            r = rs / (1.01 - 0.01 * r * r);
        dx *= r / rs;
        dy *= r / rs;
    }
    const double cy = std::cos(pose.yaw * kDeg), sy = std::sin(pose.yaw * kDeg);
    const double cp = std::cos(pose.pitch * kDeg), sp = std::sin(pose.pitch * kDeg);
    const double cr = std::cos(pose.roll * kDeg), sr = std::sin(pose.roll * kDeg);
    // R = Ry(yaw) Rx(pitch) Rz(roll) applied to (dx, dy, f).
    double v[3] = {dx * cr - dy * sr, dx * sr + dy * cr, kFocal};
    double w[3] = {v[0], cp * v[1] - sp * v[2], sp * v[1] + cp * v[2]};
    return {cy * w[0] + sy * w[2], w[1], -sy * w[0] + cy * w[2], 0};
}

// Our model of the same photo: pose, field of view and the lens fitted to
// the truth's barrel (ideal / photographed = 1 + d (rho^2 - 1) + b (rho^4 - 1),
// within 0.02 pixels over the whole photo).
void modelPhoto(InputImage& input, const TruePose& pose)
{
    input.image = new PanoImage(800, 600, pxBGRA8);
    input.projection.yaw = pose.yaw;
    input.projection.pitch = pose.pitch;
    input.projection.roll = pose.roll;
    input.projection.fov = kHfov;
    input.setLens(0.0, 0.00032586671226331963, 0.0, 0.009568791224445681, {0, 0}, {0, 0}, 0, false);
}
} // namespace

// Known poses map photo pixels to the panorama pixels the truth gives, in
// both directions, within half a pixel.
TEST(Renderer, SampleRowPosesMapToTheirPanoramaPoints)
{
    // 768.4 pixels per radian, as the truth's panorama.
    const int W = 4828, H = 1210;
    const _tFOVSection section{0, 360, -45, 45};
    const mappingTransform pano = Renderer::getMapping(W, H, &section, kTransformSpherical);
    const double perRad = W / (2 * kPi);
    for (const TruePose& pose : kPoses) {
        SCOPED_TRACE(pose.file);
        InputImage input;
        modelPhoto(input, pose);
        const tImageDimension dim = makeImageDimension(800, 600);
        const Mapper forward(false, input.projection.getMapping(dim), pano);
        const Mapper inverse(true, input.projection.getInverseMapping(dim, 0, true), pano);
        for (double y = 0; y < 600; y += 59)
            for (double x = 0; x < 800; x += 79) {
                const tP4D d = trueDirection(pose, x, y);
                double pan = std::atan2(d.x, d.z);
                if (pan < 0)
                    pan += 2 * kPi;
                const double tilt = std::atan2(d.y, std::hypot(d.x, d.z));
                const double px = pan * perRad - 0.5, py = (tilt + 45 * kDeg) * perRad - 0.5;
                _t2DR p{x, y, 0};
                ASSERT_TRUE(forward.transform(p));
                double dxp = p.x - px;
                dxp -= W * std::round(dxp / W);
                EXPECT_NEAR(dxp, 0, 0.5) << x << ", " << y;
                EXPECT_NEAR(p.y, py, 0.5) << x << ", " << y;
                _t2DR q{std::fmod(px + W, W), py, 0};
                ASSERT_TRUE(inverse.inverseTransform(q));
                EXPECT_NEAR(q.x, x, 0.5) << x << ", " << y;
                EXPECT_NEAR(q.y, y, 0.5) << x << ", " << y;
            }
    }
}

namespace {
double sample(const QImage& img, double x, double y)
{
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    auto g = [&](int xx, int yy) { return double(qGray(img.pixel(xx, yy))); };
    return (g(x0, y0) * (1 - fx) + g(x0 + 1, y0) * fx) * (1 - fy) +
           (g(x0, y0 + 1) * (1 - fx) + g(x0 + 1, y0 + 1) * fx) * fy;
}

double correlation(const std::vector<double>& a, const std::vector<double>& b)
{
    const double n = double(a.size());
    double ma = 0, mb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        ma += a[i] / n;
        mb += b[i] / n;
    }
    double sab = 0, saa = 0, sbb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    return sab / std::sqrt(saa * sbb);
}
} // namespace

// Two real neighbouring photos rendered into one panorama: over their
// overlap the panorama pixel takes the same scene point from both (the true
// directions of the two source positions agree within a panorama pixel), and
// the pictures agree: the two samples correlate better than with the second
// photo taken one panorama pixel off in any direction.
TEST(Renderer, SampleRowOverlapsAgree)
{
    const std::string dir = std::string(ZENTREL_SOURCE_DIR) + "/tests/data/align/moon360/";
    const QImage a(QString::fromStdString(dir + "img01.jpg")), b(QString::fromStdString(dir + "img02.jpg"));
    ASSERT_FALSE(a.isNull());
    ASSERT_FALSE(b.isNull());
    InputImage ia, ib;
    modelPhoto(ia, kPoses[0]);
    modelPhoto(ib, kPoses[1]);
    const int W = 4828, H = 1210;
    const double perRad = W / (2 * kPi);
    const _tFOVSection section{0, 360, -45, 45};
    const mappingTransform pano = Renderer::getInverseMapping(W, H, &section, kTransformSpherical);
    const tImageDimension dim = makeImageDimension(800, 600);
    const Mapper toA(true, ia.projection.getInverseMapping(dim, 0, true), pano);
    const Mapper toB(true, ib.projection.getInverseMapping(dim, 0, true), pano);
    const int shifts[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    std::vector<double> va, vb, vShifted[4];
    double worst = 0;
    auto inside = [](const _t2DR& p) { return p.x >= 0 && p.y >= 0 && p.x < 798 && p.y < 598; };
    for (int y = 300; y < 1000; y += 3)
        for (int x = 0; x < 900; x += 3) {
            _t2DR pa{double(x), double(y), 0}, pb{double(x), double(y), 0};
            if (!toA.inverseTransform(pa) || !toB.inverseTransform(pb) || !inside(pa) || !inside(pb))
                continue;
            _t2DR ps[4];
            bool all = true;
            for (int k = 0; k < 4; ++k) {
                ps[k] = {double(x + shifts[k][0]), double(y + shifts[k][1]), 0};
                all = all && toB.inverseTransform(ps[k]) && inside(ps[k]);
            }
            if (!all)
                continue;
            const tP4D da = trueDirection(kPoses[0], pa.x, pa.y), db = trueDirection(kPoses[1], pb.x, pb.y);
            const double cosAngle = (da.x * db.x + da.y * db.y + da.z * db.z) /
                                    (std::sqrt(da.x * da.x + da.y * da.y + da.z * da.z) *
                                     std::sqrt(db.x * db.x + db.y * db.y + db.z * db.z));
            worst = std::max(worst, std::acos(std::min(1.0, cosAngle)) * perRad);
            va.push_back(sample(a, pa.x, pa.y));
            vb.push_back(sample(b, pb.x, pb.y));
            for (int k = 0; k < 4; ++k)
                vShifted[k].push_back(sample(b, ps[k].x, ps[k].y));
        }
    ASSERT_GT(va.size(), 5000u);
    EXPECT_LT(worst, 1.0); // in panorama pixels
    const double aligned = correlation(va, vb);
    EXPECT_GT(aligned, 0.98);
    for (int k = 0; k < 4; ++k)
        EXPECT_GT(aligned, correlation(va, vShifted[k])) << k;
}
