// The older single-row aligner: the comparison at worked values, the overlap
// search on a synthetic row with known placements, the warp's outline, the
// focal sweep's limits and mode handling, and the sample row's first pair,
// whose true yaw step the warp and overlap search recover.
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "core/ThreadPool.h"
#include "project/PanoramaOptions.h"
#include "singlerow/OldSingleRowAlign.h"
#include "align/PhotoFixtures.h"
#include "singlerow/MoonRowPixels.h"
#include "singlerow/SRPlaneProjection.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>

using namespace kvl;
using namespace kvl::singlerow;

namespace {

using zentrel_test::KeptPixels;
using zentrel_test::kTrueFocalMm;
using zentrel_test::kTrueFocalPx;
const std::string& kRow = zentrel_test::kMoonRow;
constexpr double kYawStepDeg = 36.0;
// The pair's cameras look 8.23 and 8.89 degrees down; the warp takes that
// tilt from an optical centre above the photo's middle:
// centre = 0.5 - f tan(mean pitch) / height.
const double kTiltCentre = 0.5 - kTrueFocalPx * std::tan((8.228991 + 8.888826) / 2 * M_PI / 180) / 600.0;

std::unique_ptr<PanoImage> solid(int w, int h, uint8_t b, uint8_t g, uint8_t r, uint8_t a = 0)
{
    std::unique_ptr<PanoImage> img(new PanoImage(w, h, pxBGRA8));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = img->line(y) + 4 * x;
            p[0] = b, p[1] = g, p[2] = r, p[3] = a;
        }
    return img;
}

// A wide, smoothly textured scene to cut photos from.
struct Scene {
    int w, h;
    std::vector<uint8_t> px;
    Scene(int width, int height, unsigned seed) : w(width), h(height), px(size_t(width) * height * 3)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> u(0, 1);
        struct Blob {
            double x, y, r, c[3];
        };
        std::vector<Blob> blobs;
        for (int i = 0; i < width * height / 300; ++i)
            blobs.push_back({u(rng) * width, u(rng) * height, 4 + u(rng) * 18, {u(rng), u(rng), u(rng)}});
        std::vector<double> acc(px.size(), 60.0);
        for (const Blob& b : blobs) {
            const int x0 = std::max(0, int(b.x - 2 * b.r)), x1 = std::min(width, int(b.x + 2 * b.r));
            const int y0 = std::max(0, int(b.y - 2 * b.r)), y1 = std::min(height, int(b.y + 2 * b.r));
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    const double d2 = ((x - b.x) * (x - b.x) + (y - b.y) * (y - b.y)) / (b.r * b.r);
                    const double wgt = std::exp(-d2) * 90;
                    for (int c = 0; c < 3; ++c)
                        acc[(size_t(y) * width + x) * 3 + c] += wgt * b.c[c];
                }
        }
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = uint8_t(std::min(255.0, acc[i]));
    }
    std::unique_ptr<PanoImage> cut(int x0, int y0, int cw, int ch) const
    {
        std::unique_ptr<PanoImage> img(new PanoImage(cw, ch, pxBGRA8));
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x) {
                const uint8_t* s = &px[(size_t(y + y0) * w + x + x0) * 3];
                uint8_t* p = img->line(y) + 4 * x;
                p[0] = s[0], p[1] = s[1], p[2] = s[2], p[3] = 0;
            }
        return img;
    }
};

std::unique_ptr<PanoImage> loadPhoto(const std::string& file)
{
    const QImage q(QString::fromStdString(kRow + file));
    return q.isNull() ? nullptr : zentrel_test::toPano(q);
}

TEST(StdCompare, WorkedValues)
{
    auto a = solid(20, 10, 100, 100, 100);
    auto b = solid(20, 10, 110, 95, 100);
    // Full overlap: |10| + |5| + 0 per pair.
    EXPECT_DOUBLE_EQ(ImageCompare::std_compare(a.get(), b.get(), 0, 0, false), 15.0);
    // Overlap of 10 columns, 8 rows: 80 pairs >= an eighth of 10 x 8.
    EXPECT_DOUBLE_EQ(ImageCompare::std_compare(a.get(), b.get(), 10, 2, false), 15.0);
    // With spread: every difference is the same, so no deviation.
    unsigned count = 0;
    EXPECT_DOUBLE_EQ(ImageCompare::std_compare(a.get(), b.get(), 10, 2, true, &count), 0.25 * 15.0);
    EXPECT_EQ(count, 80u);

    // Too few valid pairs: below an eighth of the compared area.
    auto sparse = solid(20, 10, 110, 95, 100, 255);
    for (int y = 0; y < 1; ++y)
        for (int x = 0; x < 2; ++x)
            sparse->line(y)[4 * x + 3] = 0;
    EXPECT_DOUBLE_EQ(ImageCompare::std_compare(a.get(), sparse.get(), 0, 0, false), kNoComparison);
    // No pair at all: each deviation counts as 10,000,000.
    auto empty = solid(20, 10, 0, 0, 0, 255);
    EXPECT_DOUBLE_EQ(ImageCompare::std_compare(a.get(), empty.get(), 0, 0, true, &count),
                     0.25 * kNoComparison + 3e7);
    EXPECT_EQ(count, 0u);
    // b beyond a's width or height compares nothing.
    EXPECT_DOUBLE_EQ(ImageCompare::std_compare(a.get(), b.get(), 0, 10, false), kNoComparison);

    // 16-bit pixels by their high bytes.
    std::unique_ptr<PanoImage> wide(new PanoImage(20, 10, pxBGRA16));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            uint16_t* p = wide->line<uint16_t>(y) + 4 * x;
            p[0] = 110 * 256 + 200, p[1] = 95 * 256 + 3, p[2] = 100 * 256, p[3] = 0;
        }
    EXPECT_DOUBLE_EQ(ImageCompare::std_compare(a.get(), wide.get(), 0, 0, false), 15.0);
}

TEST(AlignImage, FindsKnownPlacementsOnASyntheticRow)
{
    const Scene scene(1400, 420, 7);
    KeptPixels keep;
    OldSingleRowAlign aligner(OldAlignSettings{}, keep);
    const struct {
        int width, height, step, dy;
    } cases[] = {
        {400, 300, 260, 0},  // overlap 140
        {400, 300, 300, 12}, // overlap 100, right photo lower
        {400, 300, 220, -9}, // overlap 180, right photo higher
        {300, 200, 250, 5},  // 50 overlap (17 %), factor 2
        {120, 100, 90, 3},   // smaller side below 128: factor 1, no refinement
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " step " << c.step << " dy " << c.dy);
        auto L = scene.cut(100, 60, c.width, c.height);
        auto R = scene.cut(100 + c.step, 60 + c.dy, c.width, c.height);
        aligner.alignImage(L.get(), R.get(), false);
        EXPECT_EQ(R->srState.overlapX, c.width - c.step);
        EXPECT_EQ(R->srState.overlapY, c.dy);
        EXPECT_TRUE(R->srState.aligned);
    }
}

TEST(AlignImage, EmptyVerticalRangeKeepsTheDefaultPlacement)
{
    const Scene scene(600, 200, 3);
    KeptPixels keep;
    OldAlignSettings s;
    s.maxVertOffset = 0;
    OldSingleRowAlign aligner(s, keep);
    // 100 x 80: factor 1 (no refinement), the coarse search tries nothing.
    auto L = scene.cut(0, 0, 100, 80);
    auto R = scene.cut(60, 0, 100, 80);
    aligner.alignImage(L.get(), R.get(), false);
    EXPECT_EQ(R->srState.overlapX, 2) << "x = width - 2";
    EXPECT_EQ(R->srState.overlapY, 0);
}

TEST(AlignSettings, ValuesFromTheSettingsAreClampedToTheirRanges)
{
    _CONFIG config;
    config.minOverlap = 1;
    config.maxOverlap = 200;
    config.maxVertOffset = -4;
    config.defaultFocalLength = 0;
    const OldAlignSettings s = OldAlignSettings::fromConfig(config);
    EXPECT_EQ(s.minOverlap, 5);
    EXPECT_EQ(s.maxOverlap, 95);
    EXPECT_EQ(s.maxVertOffset, 0);
    EXPECT_EQ(s.defaultFocal, 40.0);
}

// How many sampled pixels of a warp differ from the bilinear sample of the
// original at their projected position; 16-bit samples also carry the
// projection's vignetting correction. Every stepX-th column of every
// stepY-th row of the original's height is compared.
int differingFromProjection(const PanoImage& warped, PanoImage& original, const SRPlaneProjection& p, int stepX, int stepY)
{
    original.interpolationMode = ipBilinear;
    const bool sixteen = original.pixelType == pxBGRA16;
    int differing = 0;
    for (int y = 0; y < original.height; y += stepY)
        for (int x = 0; x < warped.width; x += stepX) {
            double sx, sy;
            p.getPixel(x, y, &sx, &sy);
            if (sixteen) {
                pixel16 sample;
                original.remapPixel<pixel16>(sx, sy, sample);
                uint64_t want;
                std::memcpy(&want, sample.c, 8);
                want = p.applyVignetting_16(want, sx, sy);
                if (std::memcmp(&want, warped.line(y) + 8 * x, 8) != 0)
                    ++differing;
            } else {
                pixel8 want;
                original.remapPixel<pixel8>(sx, sy, want);
                if (std::memcmp(want.c, warped.line(y) + 4 * x, 4) != 0)
                    ++differing;
            }
        }
    return differing;
}

TEST(FocalCorrection, WarpsOntoTheCylinderWithItsOutline)
{
    const Scene scene(500, 300, 11);
    auto img = scene.cut(0, 0, 400, 300);
    auto original = scene.cut(0, 0, 400, 300);
    img->srState.placeX = 7;
    WarpSettings s;
    GlobalAlign::focal_correction(img.get(), s, nullptr, nullptr, true, false, nullptr, 20.0, 0, 0, 0);
    const SRPlaneProjection p(false, 400, 300, 36, 24, 20.0, 0.5, 0, nullptr, false, false, 0, 0, 0, nullptr);
    EXPECT_EQ(img->width, p.warpedWidth());
    EXPECT_EQ(img->height, 300);
    EXPECT_TRUE(img->srState.warped);
    EXPECT_EQ(img->srState.placeX, 0);
    // Every warped pixel is the bilinear sample at its projected position.
    EXPECT_EQ(differingFromProjection(*img, *original, p, 5, 7), 0);
    // The outline: the rows whose first column inside the photo maps inside
    // it vertically; the top edge bows on the cylinder, so the corners lie
    // lower and higher than the photo's edges. Right corners mirrored.
    int topRow = -1, bottomRow = -1;
    for (int y = 0; y < 300; ++y) {
        double sx, sy;
        p.getPixel(1, y, &sx, &sy);
        if (sy >= 0 && topRow < 0)
            topRow = y;
        if (sy < 300)
            bottomRow = y;
    }
    const auto& q = img->srState.outline[0];
    EXPECT_EQ(q[0][0], 1) << "the extra column left of the photo";
    EXPECT_EQ(q[0][1], topRow);
    EXPECT_GT(topRow, 0);
    EXPECT_EQ(q[1][0], img->width - 2);
    EXPECT_EQ(q[1][1], topRow);
    EXPECT_EQ(q[3][1], bottomRow - 2) << "last row found minus 2";
    EXPECT_LT(bottomRow, 299);
    EXPECT_EQ(std::memcmp(img->srState.outline[0], img->srState.outline[1], sizeof q), 0);
}

TEST(FocalCorrection, ParallelAndRowByRowWarpsAgree)
{
    // The older model warps on the calling thread; the current model with a
    // zero radius on the pool. Both over the same image, rows must not mix.
    const Scene scene(500, 300, 5);
    auto a = scene.cut(0, 0, 300, 200);
    auto b = scene.cut(0, 0, 300, 200);
    WarpSettings s;
    GlobalAlign::focal_correction_old(a.get(), s, true, false, nullptr, 24.0, 0, 0, 0);
    const SRPlaneProjection p(true, 300, 200, 36, 24, 24.0, 0.5, 0, nullptr, false, false, 0, 0, 0, nullptr);
    EXPECT_EQ(a->width, p.warpedWidth());
    b->interpolationMode = ipBilinear;
    for (int y : {0, 57, 199}) {
        double sx, sy;
        p.getPixel(40, y, &sx, &sy);
        pixel8 want;
        b->remapPixel<pixel8>(sx, sy, want);
        EXPECT_EQ(std::memcmp(want.c, a->line(y) + 4 * 40, 4), 0) << y;
    }
}

// The warps and pair searches run on a started pool, as in the program.
TEST(FocalCorrection, SixteenBitPhotosWarpWithTheirOwnPixels)
{
    const Scene scene(500, 300, 8);
    auto eight = scene.cut(0, 0, 300, 200);
    std::unique_ptr<PanoImage> img(new PanoImage(eight.get(), pxBGRA16));
    std::unique_ptr<PanoImage> original(new PanoImage(eight.get(), pxBGRA16));
    WarpSettings s;
    GlobalAlign::focal_correction(img.get(), s, nullptr, nullptr, false, false, nullptr, 18.0, 0, 0.5, 0.3);
    EXPECT_EQ(img->pixelType, pxBGRA16);
    const SRPlaneProjection p(false, 300, 200, 36, 24, 18.0, 0.5, 0, nullptr, false, false, 30, 0.5, 1, nullptr);
    ASSERT_EQ(img->width, p.warpedWidth());
    EXPECT_EQ(differingFromProjection(*img, *original, p, 7, 9), 0);
}

class Sweep : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetPanoInterface();
        ThreadPool::pool.start(4);
    }
    void TearDown() override
    {
        ThreadPool::pool.stop();
        resetPanoInterface();
    }
};

TEST_F(Sweep, KnownFocalLengthSkipsTheEstimate)
{
    KeptPixels keep;
    OldSingleRowAlign aligner(OldAlignSettings{}, keep);
    _panoconfig cfg;
    cfg.focalSearch = 2;
    cfg.focalLength = 33.0;
    aligner.init(true, &cfg, false, false);
    const Scene scene(900, 300, 1);
    auto a = scene.cut(0, 0, 300, 200), b = scene.cut(200, 0, 300, 200);
    std::vector<PanoImage*> images{a.get(), b.get()};
    EXPECT_TRUE(aligner.RefineFocalLength(images, 0, 1, false, false));
    EXPECT_EQ(cfg.focalLength, 33.0);
    EXPECT_FALSE(a->srState.warped);
    EXPECT_EQ(a->width, 300);
}

int questions = 0;
int answer = kAnswerYes;
int askQuestion(const wchar_t*, const wchar_t*)
{
    ++questions;
    return answer;
}

// Brings back a larger copy than the working photo (a reload source of
// higher resolution), so that the sweep's reduced copies keep less than two
// overlap columns.
struct LargerReload : UnwarpedSource {
    bool reloadUnwarped(PanoImage* img) override
    {
        auto big = solid(1100, 1100, 90, 90, 90);
        tImageScale::resizeCopy(big.get(), img);
        return true;
    }
};

TEST_F(Sweep, SmallOverlapAsksAndAnEstimateWithoutComparisonsKeepsTheStartFocalLength)
{
    const Scene scene(400, 200, 9);
    panoInterface.messageBoxQuestion = askQuestion;
    for (int given : {kAnswerYes, 0}) {
        SCOPED_TRACE(given == kAnswerYes ? "answered yes" : "answered no");
        answer = given;
        questions = 0;
        // Overlap of 10 columns of 130: below 18 %.
        auto a = scene.cut(0, 0, 130, 130), b = scene.cut(120, 0, 130, 130);
        LargerReload reload;
        OldSingleRowAlign aligner(OldAlignSettings{}, reload);
        _panoconfig cfg;
        cfg.focalSearch = 0;
        cfg.focalLength = 0;
        cfg.spherical = true;
        aligner.init(true, &cfg, false, false);
        std::vector<PanoImage*> images{a.get(), b.get()};
        ASSERT_TRUE(aligner.RefineFocalLength(images, 0, 1, false, false));
        EXPECT_EQ(questions, 1);
        EXPECT_FALSE(a->srState.warped);
        EXPECT_EQ(a->width, 1100) << "reloaded";
        if (given != kAnswerYes) {
            EXPECT_EQ(cfg.focalSearch, 0) << "declined: no estimate";
            continue;
        }
        EXPECT_GT(b->srState.overlapX, 0);
        EXPECT_EQ(aligner.bestFocal, -1.0) << "no focal length could be compared";
        EXPECT_EQ(cfg.focalLength, 40.0) << "the start value stays, never -1";
        EXPECT_EQ(cfg.focalSearch, 2);
    }
}

TEST_F(Sweep, GivenFocalLengthIsClampedAndBoundsTheSweep)
{
    const Scene scene(900, 300, 4);
    KeptPixels keep;
    OldSingleRowAlign aligner(OldAlignSettings{}, keep);
    _panoconfig cfg;
    cfg.focalSearch = 1;
    cfg.focalLength = 500; // above the sweep's range
    cfg.focalRange = 10;
    cfg.spherical = true;
    aligner.init(true, &cfg, false, false);
    auto a = scene.cut(0, 0, 300, 200), b = scene.cut(180, 0, 300, 200);
    keep.keep(a.get());
    keep.keep(b.get());
    std::vector<PanoImage*> images{a.get(), b.get()};
    ASSERT_TRUE(aligner.RefineFocalLength(images, 0, 1, false, false));
    // 280 +- 10 %: the sweep stays in [252, 280].
    EXPECT_EQ(aligner.minFocal, 252.0);
    EXPECT_EQ(aligner.maxFocal, 280.0);
    EXPECT_GE(cfg.focalLength, 252.0);
    EXPECT_LE(cfg.focalLength, 280.0);
    EXPECT_EQ(cfg.focalSearch, 2);
    EXPECT_EQ(a->width, 300) << "unwarped again";
}

TEST_F(Sweep, AlignWarpsEveryPhotoExceptASingleOneAndDocuments)
{
    const Scene scene(900, 300, 2);
    _panoconfig cfg;
    cfg.focalSearch = 2;
    cfg.focalLength = 30;
    KeptPixels keep;
    {
        // One photo, not single: its rectangle as outline, unwarped.
        OldSingleRowAlign aligner(OldAlignSettings{}, keep);
        aligner.init(false, &cfg, false, false);
        auto a = scene.cut(0, 0, 200, 150);
        std::vector<PanoImage*> images{a.get()};
        ASSERT_TRUE(aligner.align(images, false, false, false));
        EXPECT_FALSE(a->srState.warped);
        EXPECT_EQ(a->srState.outline[1][2][0], 200);
        EXPECT_EQ(a->srState.outline[1][2][1], 150);
        // Single: warped.
        ASSERT_TRUE(aligner.align(images, true, false, false));
        EXPECT_TRUE(a->srState.warped);
        EXPECT_LT(a->width, 200);
    }
    {
        // A document: not warped onto the row's surface but placed on the
        // page; pieces cut without a turn keep their whole-pixel overlaps.
        OldSingleRowAlign aligner(OldAlignSettings{}, keep);
        aligner.documentProject = true;
        aligner.init(false, &cfg, false, false);
        auto a = scene.cut(0, 0, 200, 150), b = scene.cut(150, 0, 200, 150), c = scene.cut(300, 4, 200, 150);
        std::vector<PanoImage*> images{a.get(), b.get(), c.get()};
        ASSERT_TRUE(aligner.align(images, false, false, false));
        EXPECT_FALSE(a->srState.warped);
        EXPECT_TRUE(a->srState.flat);
        EXPECT_EQ(a->width, 200);
        EXPECT_EQ(aligner.flatPlacements.size(), 3u);
        EXPECT_EQ(b->srState.overlapX, 50);
        EXPECT_EQ(c->srState.overlapX, 50);
        EXPECT_EQ(c->srState.overlapY, 4);
    }
    {
        // Kept offsets: marked aligned, not searched.
        OldSingleRowAlign aligner(OldAlignSettings{}, keep);
        aligner.init(false, &cfg, false, true);
        auto a = scene.cut(0, 0, 200, 150), b = scene.cut(150, 0, 200, 150);
        b->srState.overlapX = 33;
        std::vector<PanoImage*> images{a.get(), b.get()};
        ASSERT_TRUE(aligner.align(images, false, false, false));
        EXPECT_TRUE(b->srState.aligned);
        EXPECT_EQ(b->srState.overlapX, 33);
    }
}

std::vector<std::unique_ptr<PanoImage>> samplePair()
{
    std::vector<std::unique_ptr<PanoImage>> photos;
    for (const char* f : {"img01.jpg", "img02.jpg"})
        photos.push_back(loadPhoto(f));
    return photos;
}

double yawStepOf(const PanoImage& left, const PanoImage& right, double focalPx)
{
    return (left.width - right.srState.overlapX) / focalPx * 180.0 / M_PI;
}

TEST(SampleRow, WarpAndOverlapSearchRecoverTheYawStep)
{
    auto photos = samplePair();
    ASSERT_TRUE(photos[0] && photos[1]);
    KeptPixels keep;
    OldSingleRowAlign aligner(OldAlignSettings{}, keep);
    _panoconfig cfg;
    cfg.focalSearch = 2;
    cfg.focalLength = kTrueFocalMm;
    cfg.filmWidth = 36;
    cfg.filmHeight = 24;
    cfg.verticalCentreSet = true;
    cfg.verticalCentre = kTiltCentre;
    aligner.init(false, &cfg, false, false);
    std::vector<PanoImage*> images{photos[0].get(), photos[1].get()};
    ASSERT_TRUE(aligner.align(images, false, false, false));
    EXPECT_TRUE(photos[0]->srState.warped);
    EXPECT_LT(photos[0]->width, 800);
    const double step = yawStepOf(*photos[0], *photos[1], kTrueFocalPx);
    const double offset = photos[0]->width - photos[1]->srState.overlapX;
    std::printf("moon360 1-2: overlap %d px, vertical %d px, yaw step %.3f deg (true %.1f), offset %.0f px "
                "(true %.2f)\n",
                photos[1]->srState.overlapX, photos[1]->srState.overlapY, step, kYawStepDeg, offset,
                kTrueFocalPx * kYawStepDeg * M_PI / 180);
    EXPECT_NEAR(step, kYawStepDeg, 0.1);
    // On the cylinder the true step is f x 36 degrees: the whole-pixel
    // placement of the warped photos (rolled by up to a degree against each
    // other) lies within a pixel and a half of it.
    EXPECT_NEAR(offset, kTrueFocalPx * kYawStepDeg * M_PI / 180, 1.5);
    EXPECT_TRUE(photos[1]->srState.aligned);
}

TEST(SampleRow, FocalSweepEstimatesTheFocalLength)
{
    auto photos = samplePair();
    ASSERT_TRUE(photos[0] && photos[1]);
    KeptPixels keep;
    for (auto& p : photos)
        keep.keep(p.get());
    OldSingleRowAlign aligner(OldAlignSettings{}, keep);
    _panoconfig cfg;
    cfg.focalSearch = 0; // unknown: start from the default
    cfg.filmWidth = 36;
    cfg.filmHeight = 24;
    cfg.verticalCentreSet = true;
    cfg.verticalCentre = kTiltCentre;
    aligner.init(true, &cfg, false, false);
    std::vector<PanoImage*> images{photos[0].get(), photos[1].get()};
    ASSERT_TRUE(aligner.RefineFocalLength(images, 0, 1, false, false));
    std::printf("moon360 1-2: focal %.2f mm (true %.2f), score %.2f\n", cfg.focalLength, kTrueFocalMm,
                aligner.bestScore);
    EXPECT_EQ(cfg.focalSearch, 2);
    EXPECT_FALSE(photos[0]->srState.warped) << "the photos are unwarped again";
    EXPECT_EQ(photos[0]->width, 800);
    // The sweep compares copies reduced to 200 x 150: within 10 %.
    EXPECT_NEAR(cfg.focalLength, kTrueFocalMm, 0.1 * kTrueFocalMm);
    EXPECT_GT(aligner.bestFocal, 0);
}

} // namespace
