// The edit-mode controller on a row whose roll-backs are recorded instead of
// run: preconditions and selected indices of each mode, the hotspots and
// result history held for Cancel, cropping one input image, EditOV, moving
// the selected photos and moving one side of a crop rectangle.
#include "docview/PanoramaEditorHelper.h"

#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "project/Hotspots.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"

#include <QSize>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace kvl;
using namespace kvl::singlerow;

namespace {

// The roll-backs are counted and set the stage they stand for.
class RecordingRow : public PanoramaSingleRow {
public:
    using PanoramaSingleRow::PanoramaSingleRow;
    // Holds the roll-backs in call order. Tests compare the whole vector, so a repeated, missing
    // or reordered call fails, and they clear it when only the next step counts.
    std::vector<std::string> calls;
    bool imported = false;

    // These stage-setting overrides let code that reads the stage after a roll-back go on as if
    // the real one had run, with no picture work.
    bool restoreStarted() override { return note("started", kStageStarted); }
    bool restoreGAligned() override { return note("galigned", kStageWarped); }
    // Rolling back a single overlap passes -1, which leaves the stage as it is. The index goes
    // into the recorded text, so overlap 2 reads "galigned2".
    bool restoreGAligned(int k) override { return note("galigned" + std::to_string(k), -1); }
    // Exposure and crop roll-backs both end at kStageStitched, so only the recorded name tells
    // them apart.
    bool restoreExposureCorrected() override { return note("exposure", kStageStitched); }
    bool restoreCropped() override { return note("cropped", kStageStitched); }
    bool importedPano() override { return imported; }

private:
    // Returns true in every case, so the tests here cover only roll-backs that succeed.
    bool note(const std::string& what, int stage)
    {
        calls.push_back(what);
        if (stage >= 0) state->stage = stage;
        return true;
    }
};

// Gives each test a fresh project, row and editor. The row is created once but reachable twice:
// through project.document, which owns it, and through row, which keeps the recording type.
class EditorHelper : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetPanoInterface();
        row = new RecordingRow(&project, panoSingleRow, L"Reihe");
        project.document = row;
        editor = std::make_unique<PanoramaEditorHelper>(&project, row);
    }
    void TearDown() override
    {
        // The editor goes first because it was built with raw pointers to the project and the row,
        // and the row is deleted next.
        editor.reset();
        delete project.document;
        // The project outlives TearDown as a member of the fixture, so it must not keep a pointer
        // to the deleted row.
        project.document = nullptr;
    }
    // count photos named A, B, C, ... with working pictures of w x h.
    void addImages(int count, int w = 40, int h = 30)
    {
        // The photos are handed to the row, which frees them. The stage is not touched, so each
        // test sets the one it needs.
        for (int i = 0; i < count; ++i) {
            auto* image = new InputImage;
            image->workImage = new PanoImage(w, h, pxBGR8);
            // One-letter paths let order() spell the whole sequence as a string.
            image->workImage->_fileInfo.path = std::wstring(1, wchar_t(L'A' + i));
            // Counts the row's own reference. Cropping one image raises it to 2 while the photo is
            // in two lists.
            image->useCount = 1;
            row->images.push_back(image);
        }
    }
    std::wstring order() const
    {
        std::wstring s;
        for (InputImage* i : row->images) s += i->workImage->_fileInfo.path;
        return s;
    }
    // Adds exactly one hotspot and one history record, so a size of 1 later means kept or restored
    // and 0 means dropped or held aside.
    void addResultData()
    {
        auto* spot = new hotSpotv3;
        spot->type = hsCircle;
        row->hotspots->addHotspot(spot);
        row->resultHistory.addResize(10, 10);
    }

    PanoramaProject project{1};
    RecordingRow* row = nullptr;
    std::unique_ptr<PanoramaEditorHelper> editor;
};

// One call of enterEditMode(mode, value) on a row with the given stage and number of images.
struct IndexCase {
    tPanoEditMode mode;
    int stage;
    int images;
    int value;
    tPanoEditMode expectedMode; // 0: nothing entered
    // Read only when a mode is entered; a refused row expects the index to stay at 77 instead.
    int expectedIndex;
};

class EnterMode : public EditorHelper, public ::testing::WithParamInterface<IndexCase> {};

TEST_P(EnterMode, SelectsTheClampedIndexOrDoesNothing)
{
    const IndexCase c = GetParam();
    addImages(c.images);
    project.state.stage = c.stage;
    // No case expects 77, so an index written by a refused call shows up.
    editor->selectedIndex = 77;
    editor->enterEditMode(c.mode, c.value);
    EXPECT_EQ(editor->editMode, c.expectedMode);
    // Uses the mode as a truth value, so this relies on kEditScroll being zero.
    EXPECT_EQ(editor->selectedIndex, c.expectedMode ? c.expectedIndex : 77);
    // A refused mode must be turned down before the first roll-back, or the user would lose work
    // without entering anything.
    if (!c.expectedMode) EXPECT_TRUE(row->calls.empty());
}

// The upper limit depends on the mode. With 4 images a value of 7 becomes 2 for alignment, since 4
// photos have 3 overlaps numbered 0 to 2, but 3 for brightness, which counts photos. Selection
// keeps -1 while alignment raises a negative value to 0. Hotspot mode passes 5 through even
// without images, and cropping one image refuses an index of 4 instead of clamping it.
INSTANTIATE_TEST_SUITE_P(Cases, EnterMode,
                         ::testing::Values(IndexCase{kEditAlign, 4, 2, 0, kEditScroll, 0},
                                           IndexCase{kEditAlign, 5, 2, 0, kEditAlign, 0},
                                           // one photo has no overlap: never restoreGAligned(-1)
                                           IndexCase{kEditAlign, 5, 1, 0, kEditScroll, 0},
                                           IndexCase{kEditAlign, 10, 4, 7, kEditAlign, 2},
                                           IndexCase{kEditAlign, 10, 4, -3, kEditAlign, 0},
                                           IndexCase{kEditBrightness, 10, 4, 7, kEditBrightness, 3},
                                           IndexCase{kEditBrightness, 8, 4, 1, kEditScroll, 0},
                                           IndexCase{kEditSelect, 1, 4, -1, kEditSelect, -1},
                                           IndexCase{kEditSelect, 1, 4, 9, kEditSelect, 3},
                                           IndexCase{kEditSelect, 2, 4, 0, kEditScroll, 0},
                                           IndexCase{kEditHorizon, 1, 4, 9, kEditHorizon, 3},
                                           IndexCase{kEditCrop, 9, 4, 2, kEditScroll, 0},
                                           IndexCase{kEditCrop, 10, 4, 2, kEditCrop, 2},
                                           IndexCase{kEditHotspots, 10, 0, 5, kEditHotspots, 5},
                                           IndexCase{kEditStraighten, 1, 0, 0, kEditScroll, 0},
                                           IndexCase{kEditCrop2, 1, 4, 4, kEditScroll, 0},
                                           IndexCase{kEditCrop2, 2, 4, 1, kEditScroll, 0},
                                           IndexCase{kEditDetails, 10, 1, 0, kEditScroll, 0},
                                           IndexCase{12, 10, 4, 0, kEditScroll, 0}));

TEST_F(EditorHelper, AlignRollsBackGloballyThenToTheOverlap)
{
    addImages(4);
    project.state.stage = 10;
    editor->enterEditMode(kEditAlign, 7);
    // The global roll-back has to come first, then the one for the overlap, whose index 7 was
    // clamped to 4 - 2 = 2.
    EXPECT_EQ(row->calls, (std::vector<std::string>{"galigned", "galigned2"}));
    EXPECT_EQ(editor->backup.mode, kEditAlign);
    EXPECT_TRUE(project.state.flagE);
}

TEST_F(EditorHelper, HorizonRollsBackUnlessImportedAndOutdatesTheCrop)
{
    addImages(3);
    for (bool imported : {false, true}) {
        row->calls.clear();
        row->imported = imported;
        project.state.stage = 10;
        // All three flags are set again in each pass, because entering the mode in the previous
        // pass changed them.
        project.state.flagF = project.state.flagD = true;
        project.state.flagE = false;
        editor->enterEditMode(kEditHorizon, -1);
        // An imported panorama enters the mode without a roll-back, but the index and flag checks
        // below hold for it too.
        EXPECT_EQ(row->calls.size(), imported ? 0u : 1u);
        EXPECT_EQ(editor->selectedIndex, 0);
        EXPECT_TRUE(project.state.flagE);
        EXPECT_FALSE(project.state.flagF);
        EXPECT_FALSE(project.state.flagD);
        // Goes back to scrolling so that the second pass enters the horizon mode afresh.
        editor->enterEditMode(kEditScroll, 0);
    }
}

TEST_F(EditorHelper, CancelGetsTheHotspotsAndTheResultHistoryBack)
{
    addImages(3);
    project.state.stage = 10;
    addResultData();
    editor->enterEditMode(kEditCrop, 0);
    EXPECT_TRUE(row->hotspots->list.empty());
    EXPECT_TRUE(row->resultHistory.records.empty());
    EXPECT_TRUE(editor->holdsResultData());

    // Has to run before the mode is left: leaving drops whatever the editor still holds, as
    // LeavingWithoutCancelDropsTheHeldResultData shows.
    editor->restoreResultData(); // Cancel
    editor->enterEditMode(kEditScroll, 0);
    EXPECT_EQ(row->hotspots->list.size(), 1u);
    EXPECT_EQ(row->resultHistory.records.size(), 1u);
    EXPECT_FALSE(editor->holdsResultData());
}

// The finishing step entered on a rendered panorama keeps it aside: Cancel
// with the crop as the step found it brings back the panorama, its stage,
// size, crop, hotspots and history; a moved crop or leaving otherwise gives
// it up.
TEST_F(EditorHelper, TheFinishingStepKeepsTheRenderedPanoramaForCancel)
{
    struct Case {
        const char* what;
        bool moveCrop;
        bool cancel;
        bool kept;
    } cases[] = {
        {"Cancel, nothing changed", false, true, true},
        {"Cancel after the crop moved", true, true, false},
        {"left without Cancel", false, false, false},
    };
    addImages(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        project.state.stage = kStageRendered;
        auto* rendered = new PanoImage(120, 40, pxBGRA8);
        // The row owns its result. The first case leaves its restored panorama here, which must be
        // freed before the pointer is replaced.
        delete row->result;
        row->result = rendered;
        row->width = 120;
        row->height = 40;
        const double crop[4] = {1, 119, 2, 38};
        std::copy(crop, crop + 4, row->crop);
        addResultData();

        editor->enterEditMode(kEditCrop, 0);
        EXPECT_EQ(project.state.stage, kStageStitched);
        EXPECT_EQ(row->result, nullptr);
        EXPECT_TRUE(editor->holdsRender());
        row->width = 200; // the step shows the whole row
        if (c.moveCrop) row->crop[0] += 3;
        // The && calls restoreRendered() only for Cancel, and before the mode is left, since
        // leaving gives up the held panorama.
        const bool restored = c.cancel && editor->restoreRendered();
        editor->enterEditMode(kEditScroll, 0);

        EXPECT_EQ(restored, c.kept);
        EXPECT_FALSE(editor->holdsRender());
        if (c.kept) {
            // Compares pointers: the very same picture must come back, not a copy or a new
            // rendering.
            EXPECT_EQ(row->result, rendered);
            EXPECT_EQ(project.state.stage, kStageRendered);
            EXPECT_EQ(QSize(row->width, row->height), QSize(120, 40));
            EXPECT_TRUE(std::equal(crop, crop + 4, row->crop));
            EXPECT_EQ(row->hotspots->list.size(), 1u);
            EXPECT_EQ(row->resultHistory.records.size(), 1u);
        } else {
            EXPECT_EQ(row->result, nullptr);
            EXPECT_EQ(project.state.stage, kStageStitched);
            EXPECT_TRUE(row->hotspots->list.empty());
        }
        // Empties both lists so the next case starts from nothing; after the first case the
        // restored entries would otherwise bring the counts to 2.
        row->hotspots->clear();
        row->resultHistory.clear();
    }
}

TEST_F(EditorHelper, LeavingWithoutCancelDropsTheHeldResultData)
{
    addImages(3);
    project.state.stage = 10;
    addResultData();
    editor->enterEditMode(kEditStraighten, 0);
    editor->enterEditMode(kEditScroll, 0);
    EXPECT_TRUE(row->hotspots->list.empty());
    EXPECT_TRUE(row->resultHistory.records.empty());
    EXPECT_FALSE(editor->holdsResultData());
}

// This mode works on the hotspots themselves, so they stay in the row instead of being held aside.
// The row has no images here, which the mode accepts.
TEST_F(EditorHelper, HotspotModeKeepsTheHotspots)
{
    project.state.stage = 10;
    addResultData();
    editor->enterEditMode(kEditHotspots, 0);
    EXPECT_EQ(row->hotspots->list.size(), 1u);
}

// A picture size and the crop rectangle expected for it, in pixels of that picture.
struct InsetCase {
    int w, h;
    double left, top, right, bottom;
};

class CropOneImage : public EditorHelper, public ::testing::WithParamInterface<InsetCase> {};

TEST_P(CropOneImage, ShowsOnlyThatImageInsetAndLeavingRestoresTheRow)
{
    const InsetCase c = GetParam();
    addImages(5, c.w, c.h);
    project.state.stage = kStageImagesLoaded;
    editor->enterEditMode(kEditCrop2, 2);
    ASSERT_EQ(editor->editMode, kEditCrop2);
    EXPECT_EQ(order(), L"C");
    // All five photos are parked, including the one shown, so C is in both lists and its use count
    // is 2.
    EXPECT_EQ(row->parkedImages.size(), 5u);
    const auto& p = row->cropQuad.p;
    // The corners run clockwise from the top left: 0 top left, 1 top right, 2 bottom right, 3
    // bottom left.
    EXPECT_EQ(p[0].x, c.left);
    EXPECT_EQ(p[0].y, c.top);
    EXPECT_EQ(p[2].x, c.right);
    EXPECT_EQ(p[2].y, c.bottom);
    EXPECT_EQ(p[1].x, c.right);
    EXPECT_EQ(p[3].y, c.bottom);
    EXPECT_EQ(row->images[0]->useCount, 2);

    editor->enterEditMode(kEditScroll, 0);
    EXPECT_EQ(order(), L"ABCDE");
    EXPECT_TRUE(row->parkedImages.empty());
    // Leaving must give back the extra reference on C; a count still at 2 would keep the photo
    // from being freed with the row.
    for (InputImage* i : row->images) EXPECT_EQ(i->useCount, 1);
}

// Each axis is inset by 10 pixels on its own: 100 x 60 gives 10 to 90 and 10 to 50. An axis of 20
// or 18 pixels is too short for that and is used whole, up to its last pixel, 19 or 17.
INSTANTIATE_TEST_SUITE_P(Cases, CropOneImage,
                         ::testing::Values(InsetCase{100, 60, 10, 10, 90, 50}, InsetCase{20, 60, 0, 10, 19, 50},
                                           InsetCase{100, 18, 10, 0, 90, 17}));

// Only B is in the row's images while three photos are parked, so deleting the row has to release
// the parked list as well.
TEST_F(EditorHelper, ClosingWhileOneImageIsCroppedFreesTheWholeRow)
{
    addImages(3);
    project.state.stage = kStageImagesLoaded;
    editor->enterEditMode(kEditCrop2, 1);
    ASSERT_EQ(row->images.size(), 1u);
    // TearDown deletes the document in this state; the sanitizer build
    // reports any photo left behind.
}

TEST_F(EditorHelper, EditOVRollsOnlyInItsModes)
{
    addImages(5);
    // In scroll mode the call is refused and the index stays at its initial 0.
    EXPECT_FALSE(editor->EditOV(2));
    EXPECT_EQ(editor->selectedIndex, 0);

    project.state.stage = 10;
    editor->enterEditMode(kEditBrightness, 0);
    row->calls.clear();
    EXPECT_TRUE(editor->EditOV(2));
    EXPECT_EQ(editor->selectedIndex, 2);
    // Changing the photo in brightness mode moves only the index; no work is rolled back again.
    EXPECT_TRUE(row->calls.empty());
    editor->enterEditMode(kEditScroll, 0);

    editor->enterEditMode(kEditCrop, 0);
    EXPECT_FALSE(editor->EditOV(2));
    // The return value and the index are checked apart: crop mode answers false, yet the index is
    // 2 although the mode was entered with 0.
    EXPECT_EQ(editor->selectedIndex, 2);
    editor->enterEditMode(kEditScroll, 0);

    editor->enterEditMode(kEditAlign, 0);
    row->calls.clear();
    EXPECT_TRUE(editor->EditOV(3));
    // Index 3 is the last overlap of five photos. Changing overlaps inside the mode rolls back
    // that overlap alone, without the global roll-back done on entry.
    EXPECT_EQ(row->calls, std::vector<std::string>{"galigned3"});
}

// The position counts in the row as it was before the move, selected photos included, and names
// the photo to insert in front of; 5 means the end of five photos.
struct InsertCase {
    std::vector<int> selected;
    int position;
    const wchar_t* expected;
};

class InsertSelected : public EditorHelper, public ::testing::WithParamInterface<InsertCase> {};

TEST_P(InsertSelected, MovesTheSelectedPhotosInTheirOrder)
{
    const InsertCase c = GetParam();
    addImages(5);
    for (int i : c.selected) row->images[size_t(i)]->selected = true;
    editor->insertSelectedAt(c.position);
    EXPECT_EQ(order(), c.expected);
}

// For {1, 3} at 4, taking out B and D leaves ACE. Position 4 was E, so the two go in front of it:
// ACBDE. Inserting at index 4 of the shortened row would miss that place.
INSTANTIATE_TEST_SUITE_P(Cases, InsertSelected,
                         ::testing::Values(InsertCase{{1, 3}, 0, L"BDACE"}, InsertCase{{1, 3}, 4, L"ACBDE"},
                                           InsertCase{{1, 3}, 5, L"ACEBD"}, InsertCase{{0}, 2, L"BACDE"},
                                           InsertCase{{}, 0, L"ABCDE"}, InsertCase{{4}, 0, L"EABCD"}));

TEST_F(EditorHelper, InsertKeepsTheSelectedIndexOnItsPhoto)
{
    addImages(5);
    row->images[3]->selected = true;
    editor->selectedIndex = 3; // D
    editor->insertSelectedAt(0);
    EXPECT_EQ(order(), L"DABCE");
    EXPECT_EQ(editor->selectedIndex, 0);
}

// Sides are 0 left, 1 right, 2 top and 3 bottom. The result is 0 normally, 1 when left and right
// changed places and 2 when top and bottom did.
struct CropLineCase {
    int side;
    double offset;
    int result;
    double x0, y0, x1, y1, x2, y2, x3, y3;
};

// Needs no project or row, because moveCropLine is static and changes only the rectangle passed to
// it.
class MoveCropLine : public ::testing::TestWithParam<CropLineCase> {};

TEST_P(MoveCropLine, MovesOneSideAndReportsExchangedSides)
{
    const CropLineCase c = GetParam();
    _tRotatedRect r{{{0, 0}, {100, 0}, {100, 50}, {0, 50}}};
    EXPECT_EQ(PanoramaEditorHelper::moveCropLine(c.offset, c.side, r), c.result);
    const double expected[8] = {c.x0, c.y0, c.x1, c.y1, c.x2, c.y2, c.x3, c.y3};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(r.p[i].x, expected[2 * i]) << i;
        EXPECT_DOUBLE_EQ(r.p[i].y, expected[2 * i + 1]) << i;
    }
}

// Positive offsets go right or down. Moving the left side by 150 takes it past the right side at
// 100, so the corners are exchanged: left becomes 100, right 150, and the result is 1. Moving the
// top by 80 past the bottom at 50 likewise gives 50 to 80 and result 2. Side 7 does not exist and
// leaves the rectangle unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, MoveCropLine,
    ::testing::Values(CropLineCase{0, 20, 0, 20, 0, 100, 0, 100, 50, 20, 50},
                      CropLineCase{0, 150, 1, 100, 0, 150, 0, 150, 50, 100, 50},
                      CropLineCase{1, -30, 0, 0, 0, 70, 0, 70, 50, 0, 50},
                      CropLineCase{2, 10, 0, 0, 10, 100, 10, 100, 50, 0, 50},
                      CropLineCase{2, 80, 2, 0, 50, 100, 50, 100, 80, 0, 80},
                      CropLineCase{3, -5, 0, 0, 0, 100, 0, 100, 45, 0, 45},
                      CropLineCase{7, 5, 0, 0, 0, 100, 0, 100, 50, 0, 50}));

TEST(MoveCropLineRotated, KeepsTheSidesPerpendicular)
{
    // A rectangle turned by 45 degrees: moving its left side keeps a right
    // angle at the new corners.
    _tRotatedRect r{{{0, 0}, {10, 10}, {0, 20}, {-10, 10}}};
    EXPECT_EQ(PanoramaEditorHelper::moveCropLine(2.0, 0, r), 0);
    // The edges from corner 0 to corners 1 and 3 must have a dot product of zero. Adding the
    // offset to x alone would give corners (2, 0) and (-8, 10), and 8 * -10 + 10 * 10 = 20, a
    // slanted shape.
    const double ax = r.p[1].x - r.p[0].x, ay = r.p[1].y - r.p[0].y;
    const double bx = r.p[3].x - r.p[0].x, by = r.p[3].y - r.p[0].y;
    EXPECT_NEAR(ax * bx + ay * by, 0.0, 1e-9);
    EXPECT_NEAR(r.p[1].x, 10.0, 1e-12); // the right side stays
}

} // namespace
