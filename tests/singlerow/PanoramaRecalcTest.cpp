#include "singlerow/PanoramaRecalc.h"

#include "TexturedRow.h"
#include "core/ExposureCorrection.h"
#include "core/ImageData.h"
#include "core/PanoImage.h"
#include "core/Pixel.h"
#include "singlerow/Overlap.h"
#include "singlerow/RowPose.h"
#include "singlerow/SRPlaneProjection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace kvl;
using namespace kvl::singlerow;

namespace {

using zentrel_test::gradient;

// A flat document row of working copies with their overlaps; every photo's
// full-resolution source is its working copy scaled by 1/scale (here: the
// same pixels, scale 1, unless a test changes it).
struct Row : RewarpDocument {
    std::vector<std::unique_ptr<PanoImage>> work;
    std::vector<std::unique_ptr<Overlap>> overlaps;
    double scale = 1.0;
    bool document = true;
    int prepared = -1;
    int keptInTurn = -1; // a photo that may not be prepared ahead
    std::vector<std::thread::id> preparedOn;
    std::vector<int> preparations; // per photo

    bool preparesAside(int index) const override { return index >= 0 && index != keptInTurn; }
    bool prepareRewarp(int index, RewarpPhoto& photo) override
    {
        if (index < 0 || index >= int(work.size()))
            return false;
        {
            std::lock_guard<std::mutex> lock(threads);
            prepared = index;
            preparedOn.resize(work.size());
            preparedOn[size_t(index)] = std::this_thread::get_id();
            preparations.resize(work.size());
            ++preparations[size_t(index)];
        }
        const PanoImage& w = *work[size_t(index)];
        if (scale == 1.0)
            photo.source.reset(new PanoImage(work[size_t(index)].get()));
        else
            photo.source = gradient(int(w.width / scale + 0.5), int(w.height / scale + 0.5));
        photo.placement = work[size_t(index)].get();
        photo.workWidth = work[size_t(index)]->width;
        return true;
    }
    Overlap* overlapAt(int k) override
    {
        return k >= 0 && k < int(overlaps.size()) ? overlaps[size_t(k)].get() : nullptr;
    }
    double previewScale() const override { return scale; }
    bool isDocument() const override { return document; }
    std::mutex threads;

    void add(int w, int h, int overlapWidth, int dy)
    {
        work.push_back(gradient(w, h));
        work.back()->srState.overlapX = overlapWidth;
        work.back()->srState.overlapY = dy;
        if (work.size() >= 2) {
            const size_t n = work.size();
            overlaps.emplace_back(new Overlap(work[n - 2].get(), work[n - 1].get(), false, int(n - 2), 0));
        }
    }
    // One photo with the columns the overlap check cut off its two sides.
    void addCropped(int w, int h, int left, int right)
    {
        add(w, h, 0, 0);
        work.back()->srState.cropLeft = left;
        work.back()->srState.cropRight = right;
    }
    // One tile over the whole overlap with this offset.
    void uniform(int k, int ox, int oy)
    {
        Overlap& o = *overlaps[size_t(k)];
        o.tiles = {{{0, 0, o.width, o.height}, {ox, oy}}};
    }
};

} // namespace

// The next photo is reloaded while one is mapped, unless the document says
// its preparation must stay on the render's thread (edits that replay with
// the host's progress and shared files): then it waits for its turn.
TEST(PanoramaRecalc, APhotoKeptInTurnIsNotPreparedAhead)
{
    for (int kept : {-1, 1}) {
        SCOPED_TRACE(kept);
        Row row;
        for (int i = 0; i < 3; ++i)
            row.add(40, 30, 10, 0);
        row.keptInTurn = kept;
        PanoramaRecalc recalc(row);
        for (int i = 0; i < 3; ++i) {
            ASSERT_NE(recalc.init_rewarp(i, tInterpolationMode(0)), nullptr);
            if (i + 1 < 3) recalc.prefetch(i + 1);
        }
        ASSERT_EQ(row.preparedOn.size(), 3u);
        EXPECT_EQ(row.preparedOn[0], std::this_thread::get_id());
        EXPECT_EQ(row.preparedOn[1] == std::this_thread::get_id(), kept == 1);
        EXPECT_NE(row.preparedOn[2], std::this_thread::get_id());
    }
}

// Two photos are made ready ahead at once and taken in either order; one
// asked for twice is prepared once, and a third asked for drops the oldest,
// which is then prepared in its turn.
TEST(PanoramaRecalc, TwoPhotosAheadAndTheOldestDroppedForAThird)
{
    Row row;
    for (int i = 0; i < 4; ++i)
        row.add(40, 30, 10, 0);
    const std::thread::id here = std::this_thread::get_id();
    PanoramaRecalc recalc(row);
    auto take = [&](int i) {
        _wpd_record* r = recalc.init_rewarp(i, tInterpolationMode(0));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->placement, row.work[size_t(i)].get());
    };
    recalc.prefetch(2);
    recalc.prefetch(1);
    recalc.prefetch(1);
    take(1);
    take(2);
    EXPECT_EQ(row.preparations, (std::vector<int>{0, 1, 1, 0}));
    EXPECT_NE(row.preparedOn[1], here);
    EXPECT_NE(row.preparedOn[2], here);

    recalc.prefetch(0);
    recalc.prefetch(1);
    recalc.prefetch(3);
    take(0);
    EXPECT_EQ(row.preparedOn[0], here);
    take(3);
    take(1);
    EXPECT_EQ(row.preparations, (std::vector<int>{2, 2, 1, 1}));
}

TEST(PanoramaRecalc, SinglePhotoHasNoFieldsAndKeepsItsPixels)
{
    Row row;
    row.addCropped(60, 40, 3, 5);
    PanoramaRecalc recalc(row);
    _wpd_record* r = recalc.init_rewarp(0, ipNearest);
    ASSERT_TRUE(r);
    EXPECT_FALSE(recalc.leftField);
    EXPECT_FALSE(recalc.rightField);
    EXPECT_EQ(r->fullWidth, 60);
    EXPECT_EQ(r->height, 40);
    const uint32_t p = recalc.rewarp_pixel(10, 7);
    EXPECT_EQ(p & 0xFF, 13u); // column 3 + 10
    EXPECT_EQ((p >> 8) & 0xFF, 7u);
    // The usable columns: limit - right crop - left crop = 60 - 5 - 3 = 52 is still inside.
    EXPECT_NE(recalc.rewarp_pixel(52, 7), 0xFFFFFFFFu);
    EXPECT_EQ(recalc.rewarp_pixel(52.01, 7), 0xFFFFFFFFu);
    EXPECT_EQ(recalc.rewarp_pixel(-0.5, 7), 0xFFFFFFFFu);
    EXPECT_EQ(recalc.rewarp_pixel_16(10, 7), ~uint64_t(0)); // an 8-bit source
    recalc.exit_rewarp(r);
    EXPECT_FALSE(recalc.source);
    EXPECT_FALSE(recalc.init_rewarp(4, ipBilinear));
}

// Working copies at half the photo's size: the crops the overlap check cut
// from the working copy count twice as many columns of the full-resolution
// photo that the render samples.
TEST(PanoramaRecalc, CropsOfAReducedWorkingCopyCountAtFullResolution)
{
    Row row;
    row.scale = 0.5;
    row.addCropped(60, 40, 3, 5);
    PanoramaRecalc recalc(row);
    _wpd_record* r = recalc.init_rewarp(0, ipNearest);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->fullWidth, 120);
    const uint32_t p = recalc.rewarp_pixel(10, 7);
    EXPECT_EQ(p & 0xFF, 16u); // the left crop is 6 full-resolution columns
    EXPECT_EQ((p >> 8) & 0xFF, 7u);
    // Usable: up to 120 - 6 - 10 = 104 columns.
    EXPECT_NE(recalc.rewarp_pixel(104, 7), 0xFFFFFFFFu);
    EXPECT_EQ(recalc.rewarp_pixel(104.01, 7), 0xFFFFFFFFu);
    recalc.exit_rewarp(r);
}

TEST(PanoramaRecalc, DisplacementsOfBothOverlapsWithTheLeftOneFirst)
{
    Row row;
    row.add(100, 50, 0, 0);
    row.add(100, 50, 40, 0);
    row.add(100, 50, 30, 0);
    row.uniform(0, 8, -4);
    row.uniform(1, 6, 2);
    PanoramaRecalc recalc(row);
    // The first photo: a right field only. The last: a left field only.
    ASSERT_TRUE(recalc.init_rewarp(0, ipBilinear));
    EXPECT_FALSE(recalc.leftField);
    EXPECT_TRUE(recalc.rightField);
    ASSERT_TRUE(recalc.init_rewarp(2, ipBilinear));
    EXPECT_TRUE(recalc.leftField);
    EXPECT_FALSE(recalc.rightField);

    ASSERT_TRUE(recalc.init_rewarp(1, ipBilinear));
    // In the left overlap (columns 0..39 of the middle photo): the right
    // share -offset * (1 - x / 40), read from one field point at scale 1.
    double ox = 10.7, oy = 20.2;
    getDetailsCoord(&recalc, 10.7, 20.2, &ox, &oy, 1.0);
    EXPECT_NEAR(ox, 10.7 - 8.0 * (1 - 10 / 40.0), 1e-4);
    EXPECT_NEAR(oy, 20.2 + 4.0 * (1 - 10 / 40.0), 1e-4);
    // In the right overlap (columns 70..99): the left share offset * x / 30.
    ox = 85;
    oy = 10;
    getDetailsCoord(&recalc, 85, 10, &ox, &oy, 1.0);
    EXPECT_NEAR(ox, 85 + 6.0 * 15 / 30.0, 1e-4);
    EXPECT_NEAR(oy, 10 + 2.0 * 15 / 30.0, 1e-4);
    // Between them, and on the overlaps' last column: the point itself.
    for (double x : {50.0, 39.0, 99.0}) {
        ox = -1;
        oy = -1;
        getDetailsCoord(&recalc, x, 10, &ox, &oy, 1.0);
        EXPECT_DOUBLE_EQ(ox, x);
        EXPECT_DOUBLE_EQ(oy, 10);
    }
    // At half scale the field is interpolated between four points and the
    // displacement comes back at full resolution.
    ox = 21;
    oy = 40;
    getDetailsCoord(&recalc, 21, 40, &ox, &oy, 0.5); // working point (10.5, 20)
    EXPECT_NEAR(ox, 21 + (-8.0 * (1 - 10.5 / 40.0)) / 0.5, 1e-3);
}

TEST(PanoramaRecalc, APointInBothOverlapsTakesTheLeftOne)
{
    Row row;
    row.add(100, 50, 0, 0);
    row.add(50, 50, 40, 0);
    row.add(100, 50, 45, 0); // the middle photo's columns 5..39 lie in both
    row.uniform(0, 10, 0);
    row.uniform(1, -10, 0);
    PanoramaRecalc recalc(row);
    ASSERT_TRUE(recalc.init_rewarp(1, ipBilinear));
    double ox = 20, oy = 5;
    getDetailsCoord(&recalc, 20, 5, &ox, &oy, 1.0);
    EXPECT_NEAR(ox, 20 - 10.0 * (1 - 20 / 40.0), 1e-4);
}

TEST(PanoramaRecalc, WorkersSampleWithoutWritingTheSourceMode)
{
    Row row;
    row.add(60, 40, 0, 0);
    PanoramaRecalc recalc(row);
    ASSERT_TRUE(recalc.init_rewarp(0, ipBilinear));
    recalc.source->interpolationMode = ipNearest;
    const uint32_t p = recalc.rewarp_pixel(10.5, 7); // bilinear: blue between 10 and 11
    EXPECT_EQ(recalc.source->interpolationMode, ipNearest);
    EXPECT_NEAR(int(p & 0xFF), 10, 1);
}

namespace {

// One photo placed by its pose, as the final render warps it (no lens model).
struct PosedPhoto : RewarpDocument {
    int width, height;
    bool angular;
    PoseFrame frame;
    std::unique_ptr<PanoImage> placement = gradient(4, 4); // its placement and crops only

    const ZTRegistration::ExposureCorrection* exposure = nullptr; // not owned
    double vignetteAmount = 0;
    bool sixteenBit = false;

    PosedPhoto(int w, int h, PhotoPose pose, bool angularLines) : width(w), height(h), angular(angularLines)
    {
        const double f = make(PoseFrame())->focalPixels();
        pose.hfov = 2 * std::atan(w / (2 * f)) * 180 / 3.14159265358979323846;
        frame = poseFrameFor(pose, w, h, f, angular);
    }
    std::unique_ptr<SRPlaneProjection> make(const PoseFrame& f) const
    {
        auto p = std::make_unique<SRPlaneProjection>(false, width, height, 36, 24, 40.0, 0.5, 0, nullptr, angular,
                                                     false, vignetteAmount, 0.3, sixteenBit ? 1 : 0, exposure);
        if (f.width > 0)
            p->usePose(f);
        return p;
    }
    bool prepareRewarp(int index, RewarpPhoto& photo) override
    {
        if (index != 0)
            return false;
        photo.source = gradient(width, height);
        if (sixteenBit) {
            auto wide = std::make_unique<PanoImage>(width, height, pxBGRA16);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width * 4; ++x)
                    reinterpret_cast<uint16_t*>(wide->line(y))[x] = uint16_t(photo.source->line(y)[x] * 257);
            photo.source = std::move(wide);
        }
        photo.projection = make(frame);
        photo.placement = placement.get();
        photo.workWidth = frame.width;
        return true;
    }
    Overlap* overlapAt(int) override { return nullptr; }
    double previewScale() const override { return 1.0; }
    bool isDocument() const override { return false; }
};

} // namespace

// The render reads the projection's answers from a lattice of them: within
// a 200th of a pixel of the projection everywhere in the photo, with a finer
// lattice for a photo of few pixels, and the projection itself beyond it.
TEST(PanoramaRecalc, PosedPhotoSamplesTheProjectionFromItsLattice)
{
    const struct Case {
        int width, height;
        PhotoPose pose;
        bool angular;
        int step;
    } cases[] = {
        {3000, 2000, {20.0, 0.0, 0.0, 0.0}, false, 8},
        {3000, 2000, {-35.0, 8.5, -1.2, 0.0}, true, 8},
        {2000, 3000, {120.0, -12.0, 2.5, 0.0}, false, 8},
        {600, 400, {10.0, -6.0, 0.8, 0.0}, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width + c.pose.yaw);
        PosedPhoto doc(c.width, c.height, c.pose, c.angular);
        PanoramaRecalc recalc(doc);
        ASSERT_TRUE(recalc.init_rewarp(0, ipBilinear));
        EXPECT_EQ(recalc.latticeStep(), c.step);
        const std::unique_ptr<SRPlaneProjection> exact = doc.make(doc.frame);
        double worst = 0;
        int inside = 0;
        for (double y = 0.3; y < c.height; y += c.height / 53.0)
            for (double x = 0.7; x < doc.frame.width; x += doc.frame.width / 61.0) {
                double ax, ay, bx, by;
                ASSERT_TRUE(recalc.sourcePoint(x, y, ax, ay));
                exact->getPixel(x, y, &bx, &by);
                if (bx < 0 || by < 0 || bx > c.width || by > c.height)
                    continue;
                ++inside;
                worst = std::max({worst, std::fabs(ax - bx), std::fabs(ay - by)});
            }
        EXPECT_GT(inside, 53 * 61 / 2);
        EXPECT_LT(worst, 0.005);
        for (const double x : {-3.5, doc.frame.width + 40.5}) {
            double ax, ay, bx, by;
            ASSERT_TRUE(recalc.sourcePoint(x, 10.25, ax, ay));
            exact->getPixel(x, 10.25, &bx, &by);
            EXPECT_EQ(ax, bx);
            EXPECT_EQ(ay, by);
        }
        recalc.exit_rewarp(recalc.record);
    }
}

// The render maps a row's points in runs; a run gives what each of its
// points gives alone: inside and outside the photo and its crops, in and
// between the overlaps' displacements, through the lattice and beyond it,
// with each kind of colour correction, walking across and down.
TEST(PanoramaRecalc, ARunOfPointsGivesWhatEachPointGivesAlone)
{
    ZTRegistration::ExposureCorrection plain, vignetted;
    plain.exposure = 1.3;
    plain.updateLUTs();
    vignetted.exposure = 0.8;
    vignetted.vignetting = true;
    vignetted.vig3 = -0.4;
    vignetted.updateLUTs();
    struct Walk {
        double x, y, dx, dy;
        int count;
    };
    const Walk walks[] = {
        {-20.5, 10.25, 1.0, 0.0, 300}, {3.3, 0.7, 0.37, 0.011, 200}, {150.0, 30.5, -0.75, 0.0, 250},
        {0.0, -3.0, 0.5, 0.05, 130},   {10.0, 5.0, 2.5, 0.0, 64},     {7.0, 7.0, 1.0, 0.0, 1},
    };
    auto compare = [&](PanoramaRecalc& recalc, double scaleX, double scaleY) {
        std::vector<Walk> all(std::begin(walks), std::end(walks));
        // Onto the last warped column and past it.
        all.push_back({(recalc.record->projectedWidth - 3) / scaleX, 10.0, 1.0 / scaleX, 0.0, -5});
        for (const Walk& w : all) {
            SCOPED_TRACE(w.x);
            // A negative count: the walk may miss the photo altogether.
            const bool mayMiss = w.count < 0;
            const int count = std::abs(w.count);
            const bool wide = recalc.source->bytesPerPixel == 8;
            std::vector<uint32_t> run(static_cast<size_t>(count));
            std::vector<uint64_t> run16(static_cast<size_t>(count));
            double x = w.x * scaleX, y = w.y * scaleY;
            if (wide)
                recalc.rewarpRun16(x, y, w.dx * scaleX, w.dy * scaleY, count, run16.data());
            else
                recalc.rewarpRun(x, y, w.dx * scaleX, w.dy * scaleY, count, run.data());
            double ex = w.x * scaleX, ey = w.y * scaleY;
            int differing = 0, inside = 0;
            for (int i = 0; i < count; ++i, ex += w.dx * scaleX, ey += w.dy * scaleY) {
                if (wide) {
                    const uint64_t one = recalc.rewarp_pixel_16(ex, ey);
                    differing += one != run16[size_t(i)];
                    inside += one != ~uint64_t(0);
                } else {
                    const uint32_t one = recalc.rewarp_pixel(ex, ey);
                    differing += one != run[size_t(i)];
                    inside += one != 0xFFFFFFFFu;
                }
            }
            EXPECT_EQ(differing, 0);
            EXPECT_EQ(x, ex); // advanced past the run exactly as a walk
            EXPECT_EQ(y, ey);
            if (count > 1 && !mayMiss)
                EXPECT_GT(inside, 0);
        }
    };
    {
        // A document row with displaced overlaps, a reduced working copy
        // and crops.
        Row row;
        row.scale = 0.5;
        row.add(100, 50, 0, 0);
        row.add(100, 50, 40, 3);
        row.add(100, 50, 30, -2);
        row.work[1]->srState.cropLeft = 4;
        row.work[1]->srState.cropRight = 6;
        row.uniform(0, 8, -4);
        row.uniform(1, 6, 2);
        PanoramaRecalc recalc(row);
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(recalc.init_rewarp(i, ipBilinear));
            compare(recalc, 1.0, 1.0);
        }
        recalc.exit_rewarp(recalc.record);
    }
    const ZTRegistration::ExposureCorrection* corrections[] = {nullptr, &plain, &vignetted};
    for (const ZTRegistration::ExposureCorrection* e : corrections)
        for (double amount : {0.0, 35.0})
            for (bool sixteenBit : {false, true}) {
                SCOPED_TRACE(amount + sixteenBit * 1000);
                PosedPhoto doc(600, 400, {10.0, -6.0, 0.8, 0.0}, false);
                doc.exposure = e;
                doc.vignetteAmount = amount;
                doc.sixteenBit = sixteenBit;
                PanoramaRecalc recalc(doc);
                ASSERT_TRUE(recalc.init_rewarp(0, ipBilinear));
                compare(recalc, 3.0, 8.0);
                recalc.exit_rewarp(recalc.record);
            }
}
