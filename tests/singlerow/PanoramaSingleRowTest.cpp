/*
 * Tests how a single-row panorama document steps back through its stages, and the sizes, crop and
 * angles it derives from its photos. Doc replaces the overlap check, the warp-and-blend and the
 * reload with counters, so a test sees which steps a restore asked for and not their pixels. A
 * test fills the row with addImage, sets project.state.stage and the photos' srState, then calls
 * one restore. For photos without pixels the restore goes through reloadWarped, adds the returned
 * crops to the overlap widths, then checks and blends. Stage and options live in the project
 * shared with the document, so they must be set before the call.
 */
#include "singlerow/PanoramaSingleRow.h"

#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "project/InputImage.h"
#include "project/PanoramaProject.h"
#include "singlerow/OverlapPasses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <unistd.h>

using namespace kvl;
using namespace kvl::singlerow;

namespace {

// A document whose driver operations are recorded instead of run.
class Doc : public PanoramaSingleRow {
public:
    using PanoramaSingleRow::PanoramaSingleRow;
    int overlapChecks = 0;
    int warpBlends = 0;
    bool reloadOk = true;
    std::vector<std::pair<int32_t, int32_t>> reloadCrops; // per reload call, in order
    size_t reloads = 0;

    // Changes no overlap, so the widths and checkPending flags a test reads afterwards are those
    // the restore itself left.
    void MaxOverlapCheck(int) override { ++overlapChecks; }
    bool WarpNBlendAll() override
    {
        ++warpBlends;
        return true;
    }
    bool reloadWarped(PanoImage* w, int32_t& l, int32_t& r) override
    {
        // A call beyond the scripted list reports zero crops, so tests that don't care about crops
        // leave reloadCrops empty.
        l = r = 0;
        if (reloads < reloadCrops.size()) {
            l = reloadCrops[reloads].first;
            r = reloadCrops[reloads].second;
        }
        // Counted before the result is known, so failed reloads show up in the count too.
        ++reloads;
        // The crops travel back through l and r only; leaving them in the photo as well would let
        // the same columns be counted twice.
        w->srState.cropLeft = w->srState.cropRight = 0;
        return reloadOk;
    }
};

struct Fixture : ::testing::Test {
    // Declared before doc, which is given a pointer to it, so the project is destroyed after the
    // document. The 7 reappears in the checkpoint name.
    PanoramaProject project{7};
    std::unique_ptr<Doc> doc;

    void SetUp() override
    {
        doc = std::make_unique<Doc>(&project, panoSingleRow, L"t");
        project.state.stage = 1;
    }
    void TearDown() override { doc.reset(); }

    // An image of w x h at (x, y) whose outline is its full rectangle.
    void addImage(int w, int h, int x, int y, bool withPixels = false)
    {
        auto* in = new InputImage();
        in->useCount = 1;
        in->workImage = new PanoImage(w, h, tPixelType(4));
        // Releasing the pixels is what sends a restore to reloadWarped; a photo that keeps them
        // skips the rebuild.
        if (!withPixels) in->workImage->freeMemory();
        SingleRowState& s = in->workImage->srState;
        s.placeX = x;
        s.placeY = y;
        // Corners run clockwise from the top left and name the last pixel, not the edge beyond it:
        // a photo 40 wide ends at 39.
        const double c[4][2] = {{0, 0}, {double(w - 1), 0}, {double(w - 1), double(h - 1)}, {0, double(h - 1)}};
        for (int k = 0; k < 4; ++k) {
            s.outline[0][k][0] = c[k][0];
            s.outline[0][k][1] = c[k][1];
        }
        doc->images.push_back(in);
    }
};

TEST(PanoramaSingleRowThumbnail, FitsTheLongerSideInto128)
{
    struct Case {
        int w, h, tw, th;
    } cases[] = {{300, 100, 128, 42}, {100, 300, 42, 128}, {100, 50, 100, 50}, {128, 128, 128, 128}, {10000, 10, 128, 1}};
    for (const Case& c : cases) {
        int tw = 0, th = 0;
        PanoramaSingleRow::thumbnailSize(c.w, c.h, tw, th);
        EXPECT_EQ(tw, c.tw) << c.w << "x" << c.h;
        EXPECT_EQ(th, c.th) << c.w << "x" << c.h;
    }
}

TEST_F(Fixture, CheckpointNameCarriesPidDocumentNumberAndAddress)
{
    char text[96];
    std::snprintf(text, sizeof text, "pan%llx_7_%llx_oi_", (unsigned long long)getpid(),
                  (unsigned long long)(uintptr_t)doc.get());
    const std::wstring name = doc->checkpointName();
    const std::string tail(text);
    // The name may begin with anything, so only its end is compared; without this length check the
    // iterator below could run in front of the string.
    ASSERT_GE(name.size(), tail.size());
    EXPECT_EQ(std::string(name.end() - tail.size(), name.end()), tail);
}

// True here means there was nothing to undo: a restore called at or before its own stage succeeds
// and leaves the stage alone.
TEST_F(Fixture, RestoresBelowTheirStageChangeNothing)
{
    project.state.stage = 2;
    EXPECT_TRUE(doc->restoreStarted());
    EXPECT_EQ(project.state.stage, 2);
    project.state.stage = 4;
    EXPECT_TRUE(doc->restoreGAligned());
    EXPECT_EQ(project.state.stage, 4);
    project.state.stage = 9;
    EXPECT_TRUE(doc->restoreCropped());
    EXPECT_TRUE(doc->restoreExposureCorrected());
    EXPECT_EQ(project.state.stage, 9);
    EXPECT_EQ(doc->warpBlends, 0);
}

TEST_F(Fixture, RestoreCroppedRebuildsFromWarpedBackupsAndLastImageKeepsItsRightCrop)
{
    addImage(100, 50, 0, 0);
    addImage(100, 50, 80, 0);
    addImage(100, 50, 160, 0);
    doc->reloadCrops = {{0, 3}, {2, 4}, {5, 9}}; // the last image's right crop has no neighbour
    project.state.stage = kStageRendered;
    EXPECT_TRUE(doc->restoreCropped());
    EXPECT_EQ(project.state.stage, kStageStitched);
    EXPECT_EQ(doc->overlapChecks, 2);
    EXPECT_EQ(doc->warpBlends, 1);
    EXPECT_EQ(doc->images[0]->workImage->srState.overlapX, 0);
    // An overlap regains what was cut on both its sides: the right crop of the photo before it
    // plus the left crop of its own photo. The 9 in the script belongs to no overlap and must not
    // appear in a width.
    EXPECT_EQ(doc->images[1]->workImage->srState.overlapX, 3 + 2);
    EXPECT_EQ(doc->images[2]->workImage->srState.overlapX, 4 + 5);
    EXPECT_FALSE(doc->images[0]->workImage->srState.checkPending);
    EXPECT_TRUE(doc->images[1]->workImage->srState.checkPending);
    EXPECT_TRUE(doc->cropSet());
}

// A restore checks again only the overlaps whose crops the reload gave back
// (the check had cut them); one the stitch left whole, as a row placed by its
// poses or a project read back leaves them, keeps its width.
TEST_F(Fixture, RestoreCroppedChecksAgainOnlyTheOverlapsThatWereCutBack)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int32_t, int32_t>> crops; // per image: left, right
        bool pending[3];
    } cases[] = {
        {"nothing cut", {{0, 0}, {0, 0}, {0, 0}}, {false, false, false}},
        {"the first overlap cut on its left", {{0, 3}, {0, 0}, {0, 0}}, {false, true, false}},
        {"the second overlap cut on its right", {{0, 0}, {0, 0}, {2, 0}}, {false, false, true}},
        {"the last image's right crop has no overlap", {{0, 0}, {0, 0}, {0, 7}}, {false, false, false}},
    };
    for (const Case& c : cases) {
        // The framework has already run SetUp once; calling it again gives each case an empty row
        // and stage 1, while the project object and its options carry over.
        SetUp();
        for (int i = 0; i < 3; ++i)
            addImage(100, 50, 80 * i, 0);
        doc->images[1]->workImage->srState.overlapX = 20;
        doc->images[2]->workImage->srState.overlapX = 20;
        doc->reloadCrops = c.crops;
        project.state.stage = kStageRendered;
        EXPECT_TRUE(doc->restoreCropped()) << c.what;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(doc->images[size_t(i)]->workImage->srState.checkPending, c.pending[i]) << c.what << " " << i;
        // With the first overlap cut by 3 on its left, 20 + 3 + 0 = 23 columns come back; in the
        // other cases this overlap stays at 20.
        EXPECT_EQ(doc->images[1]->workImage->srState.overlapX, 20 + c.crops[0].second + c.crops[1].first) << c.what;
        TearDown();
    }
}

TEST_F(Fixture, RestoreBlendedReblendsReleasedPhotosAndSetsTheDetailsStage)
{
    struct Case {
        int32_t stage;
        bool keepStage, withPixels;
        int32_t stageAfter;
        int checks, blends;
    } cases[] = {
        {6, false, false, 6, 0, 0},                    // before the details: nothing
        {kStageBlended, true, false, 8, 2, 1},          // released: reloaded, checked, blended
        {kStageStitched, false, false, 8, 2, 1},
        {kStageStitched, true, true, kStageStitched, 0, 0}, // in memory: the pixels stay
        {kStageStitched, false, true, 8, 0, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        for (int i = 0; i < 3; ++i)
            addImage(100, 50, 80 * i, 0, c.withPixels);
        for (InputImage* in : doc->images)
            in->workImage->srState.lutValid = true;
        project.state.stage = c.stage;
        EXPECT_TRUE(doc->restoreBlended(c.keepStage));
        EXPECT_EQ(project.state.stage, c.stageAfter) << c.stage << c.keepStage << c.withPixels;
        EXPECT_EQ(doc->overlapChecks, c.checks);
        EXPECT_EQ(doc->warpBlends, c.blends);
        // Whether the tables survive depends on the stage and keepStage, not on reblending: the
        // second case blends again and keeps them, the last blends nothing and drops them.
        const bool tablesValid = c.stage < 7 || c.keepStage;
        EXPECT_EQ(doc->images[0]->workImage->srState.lutValid, tablesValid);
        TearDown();
    }
}

TEST_F(Fixture, FailedReloadReportsFalseButSetsTheStage)
{
    addImage(100, 50, 0, 0);
    addImage(100, 50, 80, 0);
    doc->reloadOk = false;
    project.state.stage = kStageStitched;
    EXPECT_FALSE(doc->restoreExposureCorrected());
    EXPECT_EQ(project.state.stage, kStageStitched);
    // The second photo is still reloaded after the first one failed.
    EXPECT_EQ(doc->reloads, 2u);
    project.state.stage = kStageBlended;
    EXPECT_FALSE(doc->restoreGAligned());
    // The stage moves back although the call returned false, so a caller has to look at the result
    // and not at the stage.
    EXPECT_EQ(project.state.stage, kStageWarped);
}

TEST_F(Fixture, WorkingCopyInMemorySkipsTheRebuild)
{
    addImage(100, 50, 0, 0, true);
    project.state.stage = kStageStitched;
    EXPECT_TRUE(doc->restoreExposureCorrected());
    EXPECT_EQ(doc->reloads, 0u);
    EXPECT_EQ(doc->warpBlends, 0);
    EXPECT_EQ(project.state.stage, kStageStitched);
}

TEST_F(Fixture, RestoreOneOverlapRefusesOutOfRangeAndIsIdempotent)
{
    addImage(100, 50, 0, 0);
    addImage(100, 50, 80, 0);
    // Overlap k joins photos k and k + 1, so two photos have only overlap 0.
    EXPECT_FALSE(doc->restoreGAligned(-1));
    EXPECT_FALSE(doc->restoreGAligned(1));
    doc->images[1]->workImage->srState.cropLeft = 4;
    doc->images[0]->workImage->srState.cropRight = 6;
    doc->images[1]->workImage->srState.overlapX = 20;
    doc->images[1]->workImage->srState.blended = true;
    EXPECT_TRUE(doc->restoreGAligned(0));
    // 20 + 6 + 4 = 30; the second call below must not add the same crops again, which would give
    // 40.
    EXPECT_EQ(doc->images[1]->workImage->srState.overlapX, 30);
    EXPECT_FALSE(doc->images[1]->workImage->srState.blended);
    EXPECT_TRUE(doc->images[1]->workImage->srState.checkPending);
    EXPECT_TRUE(doc->restoreGAligned(0));
    EXPECT_EQ(doc->images[1]->workImage->srState.overlapX, 30);
}

// An overlap the stitch left whole stays whole when its pair is edited: the
// user's width is not cut back behind the step, which the saved project could
// not replay (its photos come back uncropped).
TEST_F(Fixture, RestoreOneOverlapLeftWholeIsNotCheckedAgain)
{
    addImage(100, 50, 0, 0);
    addImage(100, 50, 20, 0);
    doc->images[1]->workImage->srState.overlapX = 80; // wider than half a photo
    EXPECT_TRUE(doc->restoreGAligned(0));
    EXPECT_FALSE(doc->images[1]->workImage->srState.checkPending);
    // This is the free function, not Doc's counting override, so a real check meets the 80 columns
    // and has to leave them alone because checkPending is false.
    singlerow::MaxOverlapCheck(doc->images[0]->workImage, doc->images[1]->workImage); // the step's end
    EXPECT_EQ(doc->images[1]->workImage->srState.overlapX, 80);
    EXPECT_EQ(doc->images[1]->workImage->srState.cropLeft, 0);
    EXPECT_EQ(doc->images[0]->workImage->srState.cropRight, 0);
}

TEST_F(Fixture, ResetOfAClosedRowWithOneImageKeepsTheImage)
{
    addImage(10, 10, 0, 0);
    project.options.config.repeatFirst = true;
    doc->reset();
    EXPECT_FALSE(project.options.config.repeatFirst);
    // In a closed row the last photo is the closing copy of the first; a lone photo must not be
    // taken for that copy and removed.
    EXPECT_EQ(doc->images.size(), 1u);
}

TEST_F(Fixture, ProjectedRenderSize)
{
    // Starting from -1 shows that an unset crop writes zeros and doesn't just leave the arguments
    // alone.
    int w = -1, h = -1;
    _tmapping m{};
    m.width = 77;
    doc->projectedRenderSize(w, h, &m);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(m.width, 77); // unset crop: mapping untouched

    doc->cropQuad.p[0] = {0, 0};
    doc->cropQuad.p[1] = {100.4, 0};
    doc->cropQuad.p[2] = {100.4, 50.6};
    doc->cropQuad.p[3] = {0, 50.6};
    project.options.renderScale = 1.0;
    project.options.workScale = 0.5;
    doc->projectedRenderSize(w, h, &m);
    // The sizes fit sides rounded to whole working pixels and then doubled: 100.4 to 100 to 200,
    // and 50.6 to 51 to 102. The corners are divided first and then truncated, so 50.6 / 0.5 =
    // 101.2 gives 101.
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 102);
    EXPECT_EQ(m.width, 200);
    EXPECT_EQ(m.height, 102);
    EXPECT_EQ(m.p[1].x, 200); // top right, divided by the working scale, truncated
    // The mapping lists its corners row by row, while cropQuad runs clockwise: the quad's p[3]
    // becomes p[2] here and its p[2] becomes p[3].
    EXPECT_EQ(m.p[2].x, 0);   // bottom left
    EXPECT_EQ(m.p[2].y, 101);
    EXPECT_EQ(m.p[3].x, 200);
}

double tiltDegrees(const _tRotatedRect& q)
{
    // Measured along the top side with y growing downwards, so a positive tilt means the right end
    // is lower.
    return std::atan2(q.p[1].y - q.p[0].y, q.p[1].x - q.p[0].x) * 180.0 / M_PI;
}

TEST_F(Fixture, OpenRowTiltIsLimitedToOneDegree)
{
    struct Case {
        double slopeDeg, expectDeg;
    } cases[] = {{0.5, 0.5}, {5.0, 1.0}, {-5.0, -1.0}};
    for (const Case& c : cases) {
        // Photos from the previous slope would otherwise stay in the row.
        doc = std::make_unique<Doc>(&project, panoSingleRow, L"t");
        // The top side runs from the first photo's top left to the last one's top right.
        const int dy = int(std::lround(std::tan(c.slopeDeg * M_PI / 180.0) * 1899));
        // For a falling dy the first photo is moved down instead, which keeps both positions at
        // zero or more.
        addImage(1000, 1000, 0, dy < 0 ? -dy : 0);
        addImage(1000, 1000, 900, dy < 0 ? 0 : dy);
        ASSERT_TRUE(doc->calcCrop(false));
        // The offset is a whole number of pixels, so a slope of 0.5 becomes 17 / 1899, about 0.513
        // degrees, and the crop is compared with that.
        const double expected = std::atan(double(dy) / 1899) * 180 / M_PI;
        EXPECT_NEAR(tiltDegrees(doc->cropQuad), std::fabs(c.slopeDeg) > 1 ? c.expectDeg : expected, 1e-6)
            << c.slopeDeg;
    }
}

TEST_F(Fixture, SingleImageCropIsItsOutlineWithoutPosition)
{
    addImage(40, 30, 500, 600);
    ASSERT_TRUE(doc->calcCrop(false));
    EXPECT_EQ(doc->cropQuad.p[0].x, 0);
    EXPECT_EQ(doc->cropQuad.p[2].x, 39);
    EXPECT_EQ(doc->cropQuad.p[2].y, 29);
}

TEST_F(Fixture, ClosedLevelRowCropSpansCentreToCentre)
{
    addImage(100, 50, 0, 0);
    addImage(100, 50, 80, 0);
    addImage(100, 50, 160, 0); // the closing copy of the first
    doc->panOffset = 9;
    ASSERT_TRUE(doc->calcCrop(true));
    // From 0 + 50 to 160 + 50: the span of 160 is the distance between the first photo and its
    // copy, so the crop holds one turn without repeating columns.
    EXPECT_DOUBLE_EQ(doc->cropQuad.p[0].x, 50);
    EXPECT_DOUBLE_EQ(doc->cropQuad.p[1].x, 210);
    EXPECT_DOUBLE_EQ(doc->cropQuad.p[0].y, 0);
    EXPECT_DOUBLE_EQ(doc->cropQuad.p[3].y, 49);
    EXPECT_EQ(doc->panOffset, 0);
}

TEST_F(Fixture, CalcFOV)
{
    addImage(1000, 750, 0, 0);
    project.options.config.focalLength = 0; // f in pixels 0 counts as 1
    project.options.config.filmWidth = 36;
    project.options.config.filmHeight = 24;
    project.options.config.verticalCentre = 0.5;
    project.state.stage = 4;
    doc->section.panRight = 11;
    EXPECT_FALSE(doc->CalcFOV(0));
    // A refused call leaves the previous section untouched.
    EXPECT_EQ(doc->section.panRight, 11);

    project.state.stage = kStageStitched;
    project.options.config.focalLength = 36;
    doc->width = 1000;
    doc->height = 750;
    // SizeUpdate recomputes the stitched size from the row; keep what it gives.
    ASSERT_TRUE(doc->CalcFOV(0));
    // Pixels per film unit come from the two diagonals: 1250 / 43.27 * 36 gives about 1040.
    const double f = std::sqrt(1000.0 * 1000 + 750 * 750) / std::sqrt(36.0 * 36 + 24 * 24) * 36;
    // Pan is proportional to the columns, about 55.1 degrees for a width of 1000, whereas tilt
    // goes through the arctangent of the height below the centre.
    EXPECT_NEAR(doc->section.panRight, doc->width / f * 180 / M_PI, 1e-9);
    EXPECT_NEAR(doc->section.tiltBottom, std::atan(0.5 * doc->height / f) * 180 / M_PI, 1e-9);

    project.options.config.repeatFirst = true;
    ASSERT_TRUE(doc->CalcFOV(0));
    // A closed row is a full turn whatever its width and focal length say.
    EXPECT_EQ(doc->section.panRight, 360);
}

TEST_F(Fixture, ImportedCropFieldOfViewIsItsShareOfTheWhole)
{
    addImage(3600, 1800, 0, 0, true);
    doc->importedPanoFlag = true;
    doc->importedFov = 360;
    project.options.config.spherical = true;
    doc->cropQuad.p[0] = {0, 450};
    doc->cropQuad.p[1] = {1800, 450};
    doc->cropQuad.p[2] = {1800, 1350};
    doc->cropQuad.p[3] = {0, 1350};
    // The stage is still 1 from SetUp, yet an imported panorama must get its angles.
    ASSERT_TRUE(doc->CalcFOV(0));
    // Read back after the first call and not assumed to be 3600, since the expected shares divide
    // by it.
    const int W = doc->width;
    ASSERT_GT(W, 0);
    ASSERT_TRUE(doc->CalcFOV(kEditModeRenderCrop));
    EXPECT_NEAR(doc->section.panRight, 1800.0 / W * 360, 1e-9);
    // Rows use the same degrees per pixel as columns, hence the division by the width; upwards is
    // negative. With W at 3600 this is -45 degrees.
    EXPECT_NEAR(doc->section.tiltTop, -900.0 / 2 / W * 360, 1e-9);
}

} // namespace
