// The image-circle detection on rendered circular-fisheye photos with a known
// circle: centre and radius are found within tight bounds for landscape and
// portrait frames, off-centre circles and circles cut by the frame, the same
// photos always give the same circle, photos without a dark surround fail,
// and only photos without a circle receive the result. The morphology
// filters agree with a plain 5 x 5 minimum and maximum.
#include "project/CropDetection.h"

#include "core/PanoImage.h"
#include "project/InputImage.h"
#include "support/FisheyeFixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace kvl;

namespace {

constexpr int kThresholds[] = {11, 19, 27, 35, 43};

// Photos of one group, owned.
struct Group {
    std::vector<std::unique_ptr<InputImage>> photos;
    std::vector<InputImage*> pointers;

    void add(PanoImage* work)
    {
        photos.push_back(std::make_unique<InputImage>());
        photos.back()->workImage = work;
        pointers.push_back(photos.back().get());
    }
    bool detect()
    {
        for (int t : kThresholds)
            if (CropDetection::detectFisheyeCropGroup(pointers, t)) return true;
        return false;
    }
};

Group renderGroup(const fisheye::Shot& base, int count, const fisheye::Scene& scene)
{
    Group g;
    for (int i = 0; i < count; ++i) {
        fisheye::Shot s = base;
        s.yaw = base.yaw + 360.0 * i / count;
        s.seed = base.seed + unsigned(i);
        g.add(fisheye::render(s, scene));
    }
    return g;
}

// Centre within 0.5 % of the width, radius within 1 % of the shrunk true radius.
void expectCircle(const _CircularCrop& c, const fisheye::Shot& s)
{
    const double cx = c.x * (s.width - 1), cy = c.y * (s.height - 1);
    const double r = c.radius * std::min(s.width, s.height) * 0.5;
    EXPECT_NEAR(cx, s.cx, 0.005 * s.width);
    EXPECT_NEAR(cy, s.cy, 0.005 * s.width);
    EXPECT_NEAR(r, fisheye::shrunkRadius(s), 0.01 * fisheye::shrunkRadius(s));
}

struct Case {
    const char* label;
    int width, height;
    double cx, cy, radius, pitch;
    int photos;
};

class FoundCircle : public ::testing::TestWithParam<Case> {};

TEST_P(FoundCircle, LiesOnTheTrueCircleAfterTheShrink)
{
    const Case& c = GetParam();
    fisheye::Shot s;
    s.width = c.width, s.height = c.height, s.cx = c.cx, s.cy = c.cy, s.radius = c.radius, s.pitch = c.pitch;
    Group g = renderGroup(s, c.photos, fisheye::proceduralScene);
    ASSERT_TRUE(g.detect());
    for (InputImage* in : g.pointers) expectCircle(in->projection.circularCrop, s);
}

INSTANTIATE_TEST_SUITE_P(
    Photos, FoundCircle,
    ::testing::Values(Case{"landscape_off_centre", 1600, 1200, 803, 596, 560, 10, 3},
                      Case{"portrait_columns", 1200, 1600, 598, 804, 560, 10, 2},
                      Case{"cut_by_the_sides", 1600, 1200, 800, 600, 820, 10, 3},
                      Case{"single_photo", 1000, 750, 502, 373, 340, 15, 1},
                      Case{"map_size_not_reduced", 256, 256, 129, 127, 110, 10, 1},
                      Case{"map_size_reduced", 257, 240, 129, 121, 105, 10, 1}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.label); });

TEST(CropDetection, SamePhotosGiveTheSameCircle)
{
    fisheye::Shot s;
    s.width = 1200, s.height = 900, s.cx = 603, s.cy = 447, s.radius = 420, s.pitch = 10;
    Group g = renderGroup(s, 2, fisheye::proceduralScene);
    ASSERT_TRUE(g.detect());
    const _CircularCrop first = g.pointers[0]->projection.circularCrop;
    for (InputImage* in : g.pointers) in->projection.circularCrop.radius = -1;
    std::srand(99); // whatever ran before, the seeds come from the data
    ASSERT_TRUE(g.detect());
    const _CircularCrop again = g.pointers[0]->projection.circularCrop;
    EXPECT_EQ(first.x, again.x);
    EXPECT_EQ(first.y, again.y);
    EXPECT_EQ(first.radius, again.radius);
}

TEST(CropDetection, BrightToTheEdgesFailsAndTouchesNothing)
{
    fisheye::Shot s;
    s.width = 1200, s.height = 900, s.radius = 420, s.cx = 600, s.cy = 450, s.noSurround = true;
    Group g = renderGroup(s, 2, [](double, double) -> uint32_t { return 0xC8C8C8; });
    EXPECT_FALSE(g.detect());
    for (InputImage* in : g.pointers) EXPECT_EQ(in->projection.circularCrop.radius, -1.0);
}

// Only photos without a circle (radius below 0) get the result; a radius of
// exactly 0 counts as a circle.
TEST(CropDetection, OnlyPhotosWithoutCircleReceiveIt)
{
    fisheye::Shot s;
    s.width = 1000, s.height = 750, s.cx = 500, s.cy = 375, s.radius = 340, s.pitch = 10;
    Group g = renderGroup(s, 3, fisheye::proceduralScene);
    g.pointers[1]->projection.circularCrop = {0.25, 0.75, 0.0};
    g.pointers[2]->projection.circularCrop = {0.4, 0.6, 0.9};
    ASSERT_TRUE(g.detect());
    expectCircle(g.pointers[0]->projection.circularCrop, s);
    EXPECT_EQ(g.pointers[1]->projection.circularCrop.radius, 0.0);
    EXPECT_EQ(g.pointers[1]->projection.circularCrop.x, 0.25);
    EXPECT_EQ(g.pointers[2]->projection.circularCrop.radius, 0.9);
}

// An empty group or one without a working image is no circle.
TEST(CropDetection, GroupWithoutPixelsFails)
{
    std::vector<InputImage*> none;
    EXPECT_FALSE(CropDetection::detectFisheyeCropGroup(none, 11));
    InputImage bare;
    std::vector<InputImage*> one{&bare};
    EXPECT_FALSE(CropDetection::detectFisheyeCropGroup(one, 11));
}

TEST(CropDetection, MorphologyIsAClippedFiveByFiveExtreme)
{
    const int w = 37, h = 23;
    PanoImage img(w, h, pxBGRA8);
    std::mt19937 rng(5);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 4; ++x) img.line(y)[x] = uint8_t(rng());
    PanoImage lo(w, h, pxBGRA8), hi(w, h, pxBGRA8);
    for (int y = 0; y < h; ++y) {
        std::memcpy(lo.line(y), img.line(y), size_t(w) * 4);
        std::memcpy(hi.line(y), img.line(y), size_t(w) * 4);
    }
    CropDetection::applyMinimum(&lo);
    CropDetection::applyMaximum(&hi);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int ch = 0; ch < 3; ++ch) {
                int mn = 255, mx = 0;
                for (int v = std::max(0, y - 2); v <= std::min(h - 1, y + 2); ++v)
                    for (int u = std::max(0, x - 2); u <= std::min(w - 1, x + 2); ++u) {
                        mn = std::min(mn, int(img.line(v)[u * 4 + ch]));
                        mx = std::max(mx, int(img.line(v)[u * 4 + ch]));
                    }
                ASSERT_EQ(lo.line(y)[x * 4 + ch], mn) << x << "," << y;
                ASSERT_EQ(hi.line(y)[x * 4 + ch], mx) << x << "," << y;
            }
}

// Real photos: the Mars "Husband Hill" panorama of Debian's stellarium-data,
// its sky filled with a bright colour, rendered as 4000 x 3000 circular
// fisheye photos; skipped where the package is not installed.
TEST(CropDetection, MarsPanoramaPhotos)
{
    const QString path = QStringLiteral("/usr/share/stellarium/landscapes/mars/mars.png");
    if (!QFile::exists(path)) GTEST_SKIP() << "stellarium-data is not installed";
    QImage pano(path);
    ASSERT_FALSE(pano.isNull());
    const fisheye::Scene mars = fisheye::panoramaScene(pano, 0xB4C8F0);
    struct Real {
        const char* label;
        fisheye::Shot shot;
    };
    std::vector<Real> cases;
    fisheye::Shot centred;
    centred.cx = 2004, centred.cy = 1496, centred.radius = 1420, centred.pitch = 12;
    cases.push_back({"off-centre", centred});
    fisheye::Shot cut = centred;
    cut.cx = 1997, cut.cy = 1503, cut.radius = 2060, cut.pitch = 25, cut.seed = 7;
    cases.push_back({"cut by the sides", cut});
    const char* dir = std::getenv("ZENTREL_FISHEYE_DIR");
    for (const Real& r : cases) {
        SCOPED_TRACE(r.label);
        Group g = renderGroup(r.shot, 3, mars);
        if (dir) {
            // The photos and their true circle, for a look by hand.
            for (size_t i = 0; i < g.pointers.size(); ++i) {
                const PanoImage* p = g.pointers[i]->workImage;
                QImage q(p->width, p->height, QImage::Format_RGB32);
                for (int y = 0; y < p->height; ++y) std::memcpy(q.scanLine(y), p->line(y), size_t(p->width) * 4);
                q.save(QStringLiteral("%1/%2-%3.jpg").arg(dir).arg(r.label).arg(i), "JPG", 90);
            }
            std::ofstream(std::string(dir) + "/" + r.label + ".txt")
                << r.shot.cx << " " << r.shot.cy << " " << r.shot.radius << "\n";
        }
        ASSERT_TRUE(g.detect());
        expectCircle(g.pointers[0]->projection.circularCrop, r.shot);
        const _CircularCrop& c = g.pointers[0]->projection.circularCrop;
        std::printf("%s: centre %.1f %.1f (true %.1f %.1f), radius %.1f (expected %.1f, true %.1f)\n", r.label,
                    c.x * 3999, c.y * 2999, r.shot.cx, r.shot.cy, c.radius * 1500, fisheye::shrunkRadius(r.shot),
                    r.shot.radius);
    }
    fisheye::Shot bright = centred;
    bright.noSurround = true;
    Group g = renderGroup(bright, 1, mars);
    EXPECT_FALSE(g.detect());
}

} // namespace
