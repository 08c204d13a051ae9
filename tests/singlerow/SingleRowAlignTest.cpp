// The feature-based focal length and lens estimate of the single-row aligner
// on the sample row: a window of real photos gives the true focal length and
// the lens the camera had, and the whole row takes that lens; a project read
// from its file and a known focal length change nothing; photos of different
// sizes and a window that cannot be connected end in the older estimate.
// Also the small rules around it: partner slots, the angle normalisation and
// the sensor table.
#include "core/HostInterface.h"
#include "core/ImageProjection.h"
#include "core/PanoImage.h"
#include "core/ThreadPool.h"
#include "align/ImageMatch.h"
#include "align/PhotoFixtures.h"
#include "singlerow/MoonRowPixels.h"
#include "project/InputImage.h"
#include "project/PanoramaOptions.h"
#include "singlerow/SingleRowAlign.h"
#include "singlerow/RowPose.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>

using namespace kvl;
using namespace kvl::singlerow;

namespace {

using zentrel_test::KeptPixels;
using zentrel_test::kTrueFocalMm;
const std::string& kRow = zentrel_test::kMoonRow;
// The truth's lens: an ideal radius r (in half smaller sides) is recorded at
// r (1.01 - 0.01 r^2); it draws the corners inwards.
double trueLensScale(double r) { return 1.01 - 0.01 * r * r; }
// The lens model maps the other way, recorded to ideal: the relative change
// of its scale from the centre to radius r.
double trueModelChange(double r) { return trueLensScale(0.0) / trueLensScale(r) - 1.0; }

// A row of sample photos as the document holds them: working images only,
// each listed once.
struct Row {
    std::vector<std::unique_ptr<InputImage>> owned;
    InputImages images;
    std::vector<PanoImage*> work;
    KeptPixels kept;

    bool load(int count, const std::string& folder = kRow)
    {
        for (int i = 1; i <= count; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "img%02d.jpg", i);
            const QImage q(QString::fromStdString(folder + name));
            if (q.isNull())
                return false;
            add(zentrel_test::toPano(q));
        }
        return true;
    }
    void add(std::unique_ptr<PanoImage> pixels)
    {
        auto image = std::make_unique<InputImage>();
        image->workImage = pixels.release();
        image->useCount = 1; // the document's list
        kept.keep(image->workImage);
        work.push_back(image->workImage);
        images.push_back(image.get());
        owned.push_back(std::move(image));
    }
    // Replaces photo i's pixels by noise of the same size: nothing to match.
    void noise(int i)
    {
        std::mt19937 rng(7);
        PanoImage* p = work[size_t(i)];
        for (int y = 0; y < p->height; ++y)
            for (int x = 0; x < 4 * p->width; ++x)
                p->line(y)[x] = (x & 3) == 3 ? 0 : uint8_t(rng() & 255);
        kept.keep(p);
    }
    void giveEveryPhotoALens()
    {
        for (auto& image : owned)
            image->setLens(0.001, -0.002, 0.003, 0.004, {0.0, 0.0}, {0.0, 0.0}, 1, false);
    }
};

_panoconfig automaticConfig()
{
    _panoconfig cfg;
    cfg.focalSearch = 0;
    cfg.focalLength = 40.0;
    cfg.focalRange = 30;
    cfg.cameraType = 0;
    cfg.filmWidth = 36.0;
    cfg.filmHeight = 24.0;
    cfg.spherical = true;
    return cfg;
}

// The automatic configuration with a focal search of the user's: its mode,
// tolerance (%) and preset (mm).
_panoconfig searchConfig(int32_t mode, int32_t tolerance, double preset)
{
    _panoconfig cfg = automaticConfig();
    cfg.focalSearch = mode;
    cfg.focalRange = tolerance;
    cfg.focalLength = preset;
    return cfg;
}

// The relative change of the fitted lens's scale from the centre to radius r
// (in half smaller sides), recorded to ideal.
double fittedLensChange(const ZTRegistration::ImageDistortion& lens, double r)
{
    const double zero[2] = {0.0, 0.0};
    auto scaleAt = [&](double rho) {
        double x = rho, y = 0.0;
        ZTRegistration::ImageDistortion::applyDistortionAndLensType2(x, y, lens.a, lens.b, lens.c, lens.d, zero, zero,
                                                                     1.0, 1, 1.0, 1.0, 0, false);
        return x / rho;
    };
    return scaleAt(r) / scaleAt(0.01) - 1.0;
}

// What the host was told.
std::vector<std::wstring> statuses;
int progressCalls = 0;
bool progressInRange = true;

class SingleRowAlignTest : public testing::Test {
protected:
    void SetUp() override
    {
        ThreadPool::pool.start(4);
        statuses.clear();
        progressCalls = 0;
        progressInRange = true;
        panoInterface.setStatus = [](const wchar_t* text) { statuses.push_back(text); };
        panoInterface.setProgress = [](int done, int total) {
            ++progressCalls;
            if (done == -1 && total == -1)
                return; // the solver's keep-alive
            if (!(total > 0 && done >= 0 && done <= total)) {
                if (progressInRange)
                    std::printf("progress out of range: %d of %d (call %d)\n", done, total, progressCalls);
                progressInRange = false;
            }
        };
    }
    void TearDown() override
    {
        resetPanoInterface();
        ThreadPool::pool.stop();
    }
};

} // namespace

TEST(PartnerSlots, TheWeakestUnlockedSlotGivesWay)
{
    PartnerSlot table[kPartnerSlots];
    for (int p = 0; p < kPartnerSlots; ++p)
        offerPartner(table, p, 10 + p);
    offerPartner(table, 9, 5);
    EXPECT_EQ(table[0].partner, 0) << "fewer matches than every slot";
    offerPartner(table, 9, 10);
    EXPECT_EQ(table[0].partner, 0) << "equal is not more";
    offerPartner(table, 9, 11);
    EXPECT_EQ(table[0].partner, 9);
    EXPECT_EQ(table[0].matches, 11);
    offerPartner(table, 8, 12); // slots hold 11 and 11: the first goes
    EXPECT_EQ(table[0].partner, 8);
    EXPECT_EQ(table[1].partner, 1);

    PartnerSlot locked[kPartnerSlots];
    for (PartnerSlot& s : locked)
        s = {1, kPartnerSlotLocked};
    offerPartner(locked, 2, 1 << 30);
    for (const PartnerSlot& s : locked)
        EXPECT_EQ(s.partner, 1);
}

TEST(AngleNormalisation, PitchFoldsIntoAHalfTurnAndTheOthersIntoAWholeOne)
{
    struct Case {
        double yaw, pitch, roll;
        double wantYaw, wantPitch, wantRoll;
    } cases[] = {
        {10, 20, 30, 10, 20, 30},
        {-10, 0, -30, 350, 0, 330},
        {370, 0, 720, 10, 0, 0},
        {10, 100, 5, 190, 80, 185},
        {10, -100, 5, 190, -80, 185},
        {0, 200, 0, 180, -20, 180}, // 200 is -160 in [-180, 180), folded to -20
        {0, 450, 0, 0, 90, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.yaw << " " << c.pitch << " " << c.roll);
        tImageProjection p;
        p.yaw = c.yaw, p.pitch = c.pitch, p.roll = c.roll;
        normaliseAngles(p);
        EXPECT_NEAR(p.yaw, c.wantYaw, 1e-9);
        EXPECT_NEAR(p.pitch, c.wantPitch, 1e-9);
        EXPECT_NEAR(p.roll, c.wantRoll, 1e-9);
    }
}

TEST(SensorTable, FormatsAndTheClampedCustomSize)
{
    struct Case {
        int32_t format;
        double w, h, wantW, wantH;
    } cases[] = {
        {0, 1, 1, 36, 24},       {1, 1, 1, 36, 24},      {2, 1, 1, 30.2, 10.0},     {3, 1, 1, 30.2, 16.7},
        {4, 1, 1, 25.2, 16.7},   {5, 1, 150, 2, 100},    {5, 23.5, 15.6, 23.5, 15.6}, {6, 7, 8, 7, 8},
        {5, NAN, 10, 2, 10},
    };
    for (const Case& c : cases) {
        double w = c.w, h = c.h;
        sensorSizeFor(c.format, w, h);
        EXPECT_EQ(w, c.wantW) << c.format;
        EXPECT_EQ(h, c.wantH) << c.format;
    }
    EXPECT_EQ(lensKindFor(1), 1);
    EXPECT_EQ(lensKindFor(128), 1);
    EXPECT_EQ(lensKindFor(2), 2);
    EXPECT_EQ(lensKindFor(0), 0);
    EXPECT_EQ(lensKindFor(3), 0);
}

TEST_F(SingleRowAlignTest, TheWholeSampleRowGivesTheTrueFocalLengthAndLensAndEveryPhotoItsPose)
{
    Row row;
    ASSERT_TRUE(row.load(7));
    _panoconfig cfg = automaticConfig();
    SingleRowAlign aligner(OldAlignSettings{}, row.kept, row.images);
    aligner.init(true, &cfg, false, false);

    ASSERT_TRUE(aligner.RefineFocalLength(row.work, 0, 6, true, false));
    EXPECT_TRUE(aligner.lastEstimateAccepted());
    std::printf("focal %.3f mm (truth %.3f mm, %.3f %%), set error %.4f, detection scale %.3f\n", cfg.focalLength,
                kTrueFocalMm, 100.0 * (cfg.focalLength / kTrueFocalMm - 1.0), aligner.lastSetError(),
                aligner.featureDetectionScale());
    EXPECT_NEAR(cfg.focalLength / kTrueFocalMm, 1.0, 0.01);
    EXPECT_LT(aligner.lastSetError(), 0.8);
    EXPECT_DOUBLE_EQ(aligner.featureDetectionScale(), 1.0) << "800 x 600 photos are seen whole";
    EXPECT_EQ(cfg.focalSearch, 0) << "the feature estimate leaves the focal mode";
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses[0], L"Brennweite abschätzen...");
    EXPECT_GT(progressCalls, 4);
    EXPECT_TRUE(progressInRange);
    // Every photo takes part, so every photo leaves with a levelled pose.
    for (size_t i = 0; i < 7; ++i)
        EXPECT_FALSE(row.owned[i]->features.empty()) << i;
    ASSERT_EQ(aligner.poses.size(), row.work.size());
    EXPECT_TRUE(rowPlacedByPoses(cfg));
    for (size_t i = 1; i < aligner.poses.size(); ++i)
        EXPECT_NEAR(aligner.poses[i].yaw - aligner.poses[i - 1].yaw, 36.0, 0.3) << i;

    const ZTRegistration::ImageDistortion* lens = row.owned[1]->projection.distortion;
    ASSERT_NE(lens, nullptr);
    const double fitted = fittedLensChange(*lens, 1.5), truth = trueModelChange(1.5);
    std::printf("lens a %.5f b %.5f c %.5f d %.5f: change at 1.5 half sides %.4f (truth %.4f)\n", lens->a, lens->b,
                lens->c, lens->d, fitted, truth);
    EXPECT_EQ(std::signbit(fitted), std::signbit(truth));
    EXPECT_NEAR(fitted, truth, 0.01);
    for (size_t i = 0; i < row.owned.size(); ++i) {
        SCOPED_TRACE(i);
        const ZTRegistration::ImageDistortion* d = row.owned[i]->projection.distortion;
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->a, lens->a);
        EXPECT_EQ(d->b, lens->b);
        EXPECT_EQ(d->c, lens->c);
        EXPECT_EQ(d->d, lens->d);
        EXPECT_EQ(d->lensType, lens->lensType);
        EXPECT_EQ(d->oldModel, lens->oldModel);
        EXPECT_NE(d->inverseTable, nullptr);
        ASSERT_LT(i, aligner.distortions.size());
        EXPECT_EQ(aligner.distortions[i], d) << "the warps use the row's lens";
        EXPECT_EQ(row.owned[i]->useCount, 1);
    }
    // The window's angles are normalised.
    for (size_t i = 1; i <= 5; ++i) {
        const tImageProjection& p = row.owned[i]->projection;
        EXPECT_GE(p.yaw, 0.0);
        EXPECT_LT(p.yaw, 360.0);
        EXPECT_LE(std::fabs(p.pitch), 90.0);
    }
}

TEST_F(SingleRowAlignTest, NothingToEstimateLeavesTheRowAlone)
{
    struct Case {
        const char* name;
        bool fromProject;
        int32_t mode, tolerance;
        double preset;
    } cases[] = {
        {"read from a project file", true, 0, 30, 40.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Row row;
        ASSERT_TRUE(row.load(2));
        row.giveEveryPhotoALens();
        _panoconfig cfg = searchConfig(c.mode, c.tolerance, c.preset);
        cfg.filmWidth = 7.0;
        const _panoconfig before = cfg;
        SingleRowAlign aligner(OldAlignSettings{}, row.kept, row.images);
        aligner.init(true, &cfg, false, c.fromProject);
        EXPECT_TRUE(aligner.RefineFocalLength(row.work, 0, 1, true, false));
        EXPECT_EQ(cfg.focalLength, before.focalLength);
        EXPECT_EQ(cfg.focalSearch, before.focalSearch);
        EXPECT_EQ(cfg.filmWidth, before.filmWidth) << "the sensor is not taken from the format";
        EXPECT_EQ(cfg.filmHeight, before.filmHeight);
        for (auto& image : row.owned) {
            EXPECT_TRUE(image->features.empty());
            ASSERT_NE(image->projection.distortion, nullptr);
            EXPECT_EQ(image->projection.distortion->b, -0.002);
            EXPECT_EQ(image->projection.fov, 45.0);
        }
    }
}

// A focal length the user fixed is held while the features place the
// photos, with or without the vignetting estimate, clamped into the range
// the estimate takes presets from. (Left to the older comparison of
// neighbours, the row kept the default field of view.)
TEST_F(SingleRowAlignTest, AFixedFocalLengthIsHeldWhileThePhotosArePlaced)
{
    struct Case {
        const char* name;
        int32_t mode, tolerance;
        double preset, held;
    } cases[] = {
        {"fixed focal length", 2, 30, 5.0, 10.0},
        {"approximate within 0 %", 1, 0, 1200.0, 1000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Row row;
        ASSERT_TRUE(row.load(2));
        _panoconfig cfg = searchConfig(c.mode, c.tolerance, c.preset);
        SingleRowAlign aligner(OldAlignSettings{}, row.kept, row.images);
        aligner.init(true, &cfg, false, false);
        EXPECT_TRUE(aligner.RefineFocalLength(row.work, 0, 1, true, false));
        EXPECT_NEAR(cfg.focalLength, c.held, 1e-9 * c.held);
        EXPECT_EQ(cfg.focalSearch, c.mode);
        for (auto& image : row.owned) {
            EXPECT_FALSE(image->features.empty());
            // The field of view follows the held focal length.
            const double w = image->workImage->width, h = image->workImage->height;
            const double focalPixels = c.held * std::hypot(w, h) / std::hypot(cfg.filmWidth, cfg.filmHeight);
            EXPECT_NEAR(image->projection.fov, 2.0 * std::atan(w / (2.0 * focalPixels)) * 180.0 / M_PI, 0.01);
        }
    }
}

TEST_F(SingleRowAlignTest, RowsTheFeaturesCannotServeEndInTheOlderEstimate)
{
    struct Case {
        const char* name;
        std::function<void(Row&)> spoil;
        bool detects; // the feature estimate ran before it was turned down
    } cases[] = {
        {"one photo of another size",
         [](Row& row) {
             const QImage q(QString::fromStdString(kRow + "img04.jpg"));
             row.add(zentrel_test::toPano(q.scaled(640, 480)));
         },
         false},
        {"a photo that matches nothing", [](Row& row) { row.noise(3); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Row row;
        ASSERT_TRUE(row.load(4));
        c.spoil(row);
        row.giveEveryPhotoALens();
        _panoconfig cfg = automaticConfig();
        SingleRowAlign aligner(OldAlignSettings{}, row.kept, row.images);
        aligner.init(true, &cfg, false, false);
        const int last = int(row.work.size()) - 1;
        EXPECT_TRUE(aligner.RefineFocalLength(row.work, 0, last, true, false));
        EXPECT_FALSE(aligner.lastEstimateAccepted());
        EXPECT_EQ(cfg.focalSearch, 2) << "the older estimate ran and fixed the focal length";
        std::printf("%s: older estimate %.3f mm (truth %.3f mm)\n", c.name, cfg.focalLength, kTrueFocalMm);
        EXPECT_EQ(!row.owned[0]->features.empty(), c.detects);
        for (auto& image : row.owned) {
            EXPECT_EQ(image->projection.distortion, nullptr) << "every lens dropped";
            EXPECT_EQ(image->useCount, 1);
        }
        for (const auto* d : aligner.distortions)
            EXPECT_EQ(d, nullptr);
    }
}

TEST_F(SingleRowAlignTest, FixedFocalLengthWithVignettingHoldsThePresetAndGivesTheRowOneFalloff)
{
    Row row;
    ASSERT_TRUE(row.load(5));
    _panoconfig cfg = automaticConfig();
    cfg.focalSearch = 2;
    cfg.focalLength = kTrueFocalMm;
    FocalRefineSettings refine;
    refine.estimateVignetting = true;
    SingleRowAlign aligner(OldAlignSettings{}, row.kept, row.images, refine);
    aligner.init(true, &cfg, false, false);

    ASSERT_TRUE(aligner.RefineFocalLength(row.work, 0, 4, true, false));
    EXPECT_TRUE(aligner.lastEstimateAccepted());
    EXPECT_NEAR(cfg.focalLength, kTrueFocalMm, 1e-6 * kTrueFocalMm) << "the focal length is held at the preset";
    const ZTRegistration::ExposureCorrection* first = row.owned[0]->projection.exposure;
    ASSERT_NE(first, nullptr);
    std::printf("falloff %.4f %.4f %.4f (on %d)\n", first->vig1, first->vig2, first->vig3, int(first->vignetting));
    EXPECT_TRUE(first->vignetting);
    // The photos darken towards their edges (the truth keeps 0.75 at the
    // half diagonal).
    const double edge = 1.0 + first->vig3 + first->vig2 + first->vig1;
    EXPECT_LT(edge, 0.95);
    EXPECT_GT(edge, 0.5);
    for (size_t i = 0; i < row.owned.size(); ++i) {
        SCOPED_TRACE(i);
        const ZTRegistration::ExposureCorrection* e = row.owned[i]->projection.exposure;
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->vig1, first->vig1);
        EXPECT_EQ(e->vig2, first->vig2);
        EXPECT_EQ(e->vig3, first->vig3);
        EXPECT_EQ(e->exposure, 1.0);
        ASSERT_LT(i, aligner.exposures.size());
        EXPECT_EQ(aligner.exposures[i], e) << "the warps correct the falloff";
    }
}

// A preset focal length (the photos' own data, or the user's): the sample
// row's points show the focal length and are fitted to the truth from a
// preset 3 % off; a row at open sea, whose points all lie in the waves below
// the horizon, fits them as well with a focal length 7 % long and keeps its
// photos' 34 mm (its truth is 33.82 mm; the fit alone gives 36.2).
TEST_F(SingleRowAlignTest, APresetFocalLengthIsLeftOnlyWhereThePointsShowAnother)
{
    const std::string sea = std::string(ZENTREL_SOURCE_DIR) + "/tests/data/ocean6/";
    const struct {
        const char* what;
        const std::string& folder;
        int photos;
        double preset, focal, tolerance;
    } cases[] = {{"the sample row", kRow, 7, kTrueFocalMm * 1.03, kTrueFocalMm, 0.01 * kTrueFocalMm},
                 {"the row at sea", sea, 6, 34.0, 34.0, 1e-9 * 34.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Row row;
        ASSERT_TRUE(row.load(c.photos, c.folder));
        _panoconfig cfg = automaticConfig();
        cfg.focalSearch = 1;
        cfg.focalLength = c.preset;
        SingleRowAlign aligner(OldAlignSettings{}, row.kept, row.images);
        aligner.init(true, &cfg, false, false);
        ASSERT_TRUE(aligner.RefineFocalLength(row.work, 0, c.photos - 1, true, false));
        EXPECT_TRUE(aligner.lastEstimateAccepted());
        EXPECT_NEAR(cfg.focalLength, c.focal, c.tolerance);
    }
}

TEST_F(SingleRowAlignTest, ConfigurationValuesOutOfRangeKeepTheSearchSound)
{
    struct Case {
        const char* name;
        int32_t mode, tolerance;
        double preset;
        int32_t format;
        double filmWidth;
    } cases[] = {
        {"negative tolerance", 1, -50, 34.0, 0, 36.0},
        {"tolerance above 100 %", 1, 100000, 34.0, 0, 36.0},
        {"preset not a number", 1, 30, NAN, 0, 36.0},
        {"custom film not a number", 0, 30, 40.0, 5, NAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Row row;
        ASSERT_TRUE(row.load(3));
        _panoconfig cfg = searchConfig(c.mode, c.tolerance, c.preset);
        cfg.cameraType = c.format;
        cfg.filmWidth = c.filmWidth;
        SingleRowAlign aligner(OldAlignSettings{}, row.kept, row.images);
        aligner.init(true, &cfg, false, false);
        EXPECT_TRUE(aligner.RefineFocalLength(row.work, 0, 2, true, false));
        std::printf("%s: %.3f mm, accepted %d\n", c.name, cfg.focalLength, int(aligner.lastEstimateAccepted()));
        EXPECT_TRUE(aligner.lastEstimateAccepted()) << "a search range inside out cannot fit the row";
        EXPECT_TRUE(std::isfinite(cfg.focalLength));
        EXPECT_GT(cfg.focalLength, 1.0);
        EXPECT_LT(cfg.focalLength, 1000.0);
    }
}

TEST(ConnectedImages, TheLargestSetsPhotosInPairOrderAfterTheModelsAreReset)
{
    std::vector<std::unique_ptr<InputImage>> owned;
    InputImages window;
    for (int i = 0; i < 5; ++i) {
        owned.push_back(std::make_unique<InputImage>());
        window.push_back(owned.back().get());
        tImageProjection& p = owned.back()->projection;
        p.yaw = 10 + i, p.pitch = 3, p.roll = 2, p.fov = 70, p.vpX = 0.5, p.projectionType = kTransformSpherical;
        p.circularCrop = {0.4, 0.6, 0.3};
    }
    owned[2]->setLens(0.01, 0.02, 0.03, 0.04, {0.1, 0.1}, {0.2, 0.2}, 1, false);

    ZTMatching::ImageMatch match(&window);
    auto pair = [&](int32_t i, int32_t j) {
        match.pairs.push_back(new ZTMatching::MatchingImgPair(window, i, j, {8, 6}, {8, 6}, 1.0, 1.0, 0, nullptr,
                                                              nullptr));
    };
    pair(3, 4); // a set of its own, smaller
    pair(1, 2);
    pair(0, 2);
    pair(0, 1);
    match.createSets();

    std::vector<InputImage*> connected{window[4]};
    SingleRowAlign::updateConnectedImages(window, connected, &match, true);
    EXPECT_EQ(connected, (std::vector<InputImage*>{window[1], window[2], window[0]}));
    for (const auto& image : owned) {
        const tImageProjection& p = image->projection;
        EXPECT_EQ(p.yaw, 0.0);
        EXPECT_EQ(p.pitch, 0.0);
        EXPECT_EQ(p.fov, 45.0);
        EXPECT_EQ(p.vpX, 0.0);
        EXPECT_EQ(p.projectionType, kTransformRectilinear);
        EXPECT_LT(p.circularCrop.radius, 0.0);
    }
    const ZTRegistration::ImageDistortion* lens = owned[2]->projection.distortion;
    ASSERT_NE(lens, nullptr) << "the lens stays, reset";
    EXPECT_EQ(lens->b, 0.0);
    EXPECT_EQ(lens->shiftLandscape[0], 0.0);
    EXPECT_EQ(lens->lensType, 1);

    // Without a reset the models stay; without a set only the first photo is connected.
    owned[0]->projection.fov = 50;
    ZTMatching::ImageMatch none(&window);
    none.createSets();
    SingleRowAlign::updateConnectedImages(window, connected, &none, false);
    EXPECT_EQ(connected, std::vector<InputImage*>{window[0]});
    EXPECT_EQ(owned[0]->projection.fov, 50.0);
}
