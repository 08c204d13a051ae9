// The tool box's OK, Ready and Reset on a real document window: what OK does
// by the tool box's action, where Ready continues (and the straightening of
// an imported panorama it bakes in first), and Reset putting a step back to
// its start, again and again.
#include "ToolboxFixture.h"

#include "core/Config.h"
#include "core/ExposureCorrection.h"
#include "core/VirtualCamera.h"
#include "project/ImgHistory.h"
#include "project/LayerImages.h"
#include "singlerow/PanoramaSingleRow.h"
#include "support/TempDir.h"
#include "toolbox/ToolboxGraphics.h"

#include <QMessageBox>
#include <QTest>

#include <cstring>
#include <string>
#include <vector>

using namespace kvl;
using singlerow::PanoramaSingleRow;

namespace {

// The tests call the slots of the tool box's buttons directly and read the outcome from the
// document, the editor and the counters of the two hosts. Commands::SetUp prepares a two-photo row
// and a temporary folder for each test. A test then brings the project into the state it needs,
// shows the tool box through open() with a mode and an action, and calls OK, Cancel, Ready or
// Reset. Where a reset is tested, the start values must be in place before the editor takes its
// backup, and the changes to be undone come after it.
std::wstring tempFolder;
// Handed over as a plain function pointer, which cannot carry the fixture along, so the path goes
// through tempFolder. The returned pointer holds only until the next SetUp assigns that string
// again.
const wchar_t* testTempPath() { return tempFolder.c_str(); }

// A mouse tool that counts its deactivations.
class CountingTool : public ViewTool {
public:
    // The counter belongs to the caller and must live as long as the tool can still be
    // deactivated.
    explicit CountingTool(int* deactivations) : count(deactivations) {}
    void ButtonDown(int, int, _trect&, int, int) override {}
    void ButtonUp(int, int, _trect&, int, int) override {}
    void ButtonDblClick(int, int, _trect&) override {}
    void MouseMove(int, int, _trect&, int) override {}
    void Wheel(int, int, _trect&, int, int) override {}
    void Deactivate(_trect&) override { ++*count; }
    void MouseEnter(_trect&) override {}
    void MouseLeave(_trect&) override {}
    void EditMode(int) override {}

private:
    int* count;
};

class Commands : public ToolboxTest {
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        tempFolder = temp.wpath();
        panoInterface.panoTempPath = testTempPath;
        addPhotos({{400, 300}, {400, 300}});
        row = editor().singleRow();
        window->setRenderer(new CountingRenderer(&invalidations));
    }
    // The tool box for a step; the editor keeps the mode it is in.
    void open(tPanoEditMode mode, int action)
    {
        // The mode is set before the tool box is shown, so it comes up on the page of that step.
        toolbox->SetMode(mode, action);
        toolbox->show();
    }

    testsupport::TempDir temp;
    PanoramaSingleRow* row = nullptr;
    int invalidations = 0;
    int deactivations = 0; // outlives the window, whose tool counts into it
};

// While the tool box has the focus the host may name no active project
// window: OK still ends the step of the window it was shown for. When that
// window is gone, OK says so and only hides.
TEST_F(Commands, OkWithoutAnActiveWindowEndsTheStepOfItsWindow)
{
    open(kEditGraphics, kToolboxStitchPartial);
    // Cleared only after open(), because the tool box learns its window while it is being shown.
    // The modified flag below proves that OK still reached that window's project.
    host.window = nullptr;
    toolbox->on_OkButton_clicked();
    EXPECT_FALSE(toolbox->isVisible());
    EXPECT_TRUE(project().state.modified);
}

TEST_F(Commands, OkWhenItsWindowIsGoneSaysSoAndHides)
{
    open(kEditGraphics, kToolboxStitchPartial);
    host.window = nullptr;
    delete window;
    // Set to null along with the deletion, so that nothing later goes through the fixture's
    // pointer to the deleted window.
    window = nullptr;
    QString told;
    // Installed before the click, since the message box is modal and OK would otherwise wait for
    // an answer inside the slot.
    dialogtest::ModalDriver driver([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        told = box->text();
        box->accept();
    });
    toolbox->on_OkButton_clicked();
    EXPECT_TRUE(driver.fired());
    EXPECT_EQ(told, QString::fromUtf8("Das Projektfenster dieses Schritts ist nicht mehr geöffnet. Der Schritt wird "
                                      "ohne Änderung geschlossen."));
    EXPECT_FALSE(toolbox->isVisible());
}

TEST_F(Commands, OkOfHotspotEditingEndsTheToolAndTheMode)
{
    window->setTool(new CountingTool(&deactivations));
    // The stage is raised before the mode is requested, and the assertion below stops the test if
    // the editor did not take the mode.
    row->state->stage = singlerow::kStageStitched;
    editor().enterEditMode(kEditHotspots, 0);
    ASSERT_EQ(editor().editMode, kEditHotspots);
    open(kEditHotspots, kToolboxHotspots);
    toolbox->on_OkButton_clicked();
    // The tool was set before the editor entered the mode, so the count covers that step as well
    // as OK; only a lower bound is asked for.
    EXPECT_GE(deactivations, 1);
    EXPECT_EQ(editor().editMode, kEditScroll);
    EXPECT_TRUE(project().state.modified);
    EXPECT_FALSE(toolbox->isVisible());
}

// While one photo is cut the view holds only it; leaving the cut either
// way, the window's title counts the whole row again.
TEST_F(Commands, LeavingAnImageCropTheTitleCountsTheRowAgain)
{
    project().state.stage = kStageImagesLoaded;
    // With Cancel first, both rounds find the photo at 400 x 300. After OK it measures 200 x 100,
    // and a quad reaching to x = 210.5 would no longer fit it.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        editor().enterEditMode(kEditCrop2, 1);
        window->UpdateTitle();
        ASSERT_TRUE(window->windowTitle().contains(QStringLiteral(" 1 Einzelbilder"))) << window->windowTitle().toStdString();
        row->cropQuad = {{{10.5, 20.25}, {210.5, 20.25}, {210.5, 120.25}, {10.5, 120.25}}};
        open(kEditCrop, kToolboxCropImage);
        if (ok)
            toolbox->on_OkButton_clicked();
        else
            toolbox->on_CancelButton_clicked();
        ASSERT_EQ(project().document->images.size(), 2u);
        EXPECT_TRUE(window->windowTitle().contains(QStringLiteral(" 2 Einzelbilder"))) << window->windowTitle().toStdString();
    }
}

TEST_F(Commands, OkOfAnImageCropCutsTheImageAndRecordsTheCut)
{
    project().state.stage = kStageImagesLoaded;
    editor().enterEditMode(kEditCrop2, 1);
    ASSERT_EQ(editor().editMode, kEditCrop2);
    ASSERT_EQ(row->images.size(), 1u); // the other image waits
    InputImage* cut = row->images[0];
    // The cut needs an existing thumbnail to replace, otherwise the check of its shape below would
    // say nothing about an outdated one.
    if (!cut->thumbnail) cut->thumbnail = PanoramaBase::makeThumbnail(cut->workImage);
    row->cropQuad = {{{10.5, 20.25}, {210.5, 20.25}, {210.5, 120.25}, {10.5, 120.25}}};
    // The tool box gets kEditCrop although the editor is in kEditCrop2; open() leaves the editor's
    // mode alone, and the action names the cut of a single photo.
    open(kEditCrop, kToolboxCropImage);
    toolbox->on_OkButton_clicked();

    // The size follows from the quad: 210.5 - 10.5 = 200 wide and 120.25 - 20.25 = 100 high. The
    // half and quarter pixels cancel out.
    EXPECT_EQ(cut->workImage->width, 200);
    EXPECT_EQ(cut->workImage->height, 100);
    // The image list's thumbnail shows the cut photo.
    ASSERT_NE(cut->thumbnail, nullptr);
    // The cut photo is 2:1. A thumbnail left over from the 400 x 300 photo would be 4:3 and fail
    // here.
    EXPECT_EQ(cut->thumbnail->width, 2 * cut->thumbnail->height);
    ASSERT_EQ(cut->history.records.size(), 1u);
    const uint8_t* record = cut->history.records[0];
    // 36 bytes are the 4-byte type followed by eight 4-byte corner values.
    EXPECT_EQ(ImgHistory::recordSize(record), 36u);
    _hrCrop crop;
    // The record is a bare byte pointer, so it is copied into the struct instead of being cast,
    // which would presume an alignment.
    std::memcpy(&crop, record, sizeof crop);
    EXPECT_EQ(crop.type, int32_t(hrCrop));
    // The corners are stored as x, y pairs in 1/256 pixel, clockwise from the top left: 10.5 * 256
    // = 2688, 20.25 * 256 = 5184, 210.5 * 256 = 53888 and 120.25 * 256 = 30784.
    const int32_t expected[8] = {2688, 5184, 53888, 5184, 53888, 30784, 2688, 30784};
    EXPECT_TRUE(std::equal(expected, expected + 8, crop.corners));
    EXPECT_EQ(project().document->images.size(), 2u); // both images are back
    EXPECT_EQ(editor().editMode, kEditSelect);
    // Compares the two counters with each other: however often the busy indicator was shown, it
    // was closed as often.
    EXPECT_EQ(host.busyShown, host.busyClosed);
    EXPECT_EQ(host.controlUpdates, 1);
    EXPECT_TRUE(project().state.modified);
    EXPECT_FALSE(toolbox->isVisible());
}

// One row of the table: the tool box's action and whether the panorama was imported go in, the
// expected numbers of stitches and renders come out.
struct ReadyCase {
    const char* name;
    int action;
    bool imported;
    int stitches, renders;
};

class ReadyContinues : public Commands, public ::testing::WithParamInterface<ReadyCase> {};

TEST_P(ReadyContinues, ByTheToolboxAction)
{
    const ReadyCase c = GetParam();
    row->importedPanoFlag = c.imported;
    row->section = {0.0, 360.0, -90.0, 90.0};
    tImageProjection& p = row->images[0]->projection;
    // For a section from 0 to 360 degrees the straight position is its middle, yaw 180, with pitch
    // and roll at zero. Hence flagC stays false and no busy indicator appears.
    p.yaw = 180.0; // already straight: nothing to re-project
    p.pitch = p.roll = 0.0;
    open(kEditStraighten, c.action);
    toolbox->on_ReadyButton_clicked();
    EXPECT_EQ(host.stitches, c.stitches);
    EXPECT_EQ(host.renders, c.renders);
    EXPECT_FALSE(project().state.flagC);
    EXPECT_EQ(host.busyShown, 0);
}

// A render follows only when an imported panorama meets kToolboxStraightenImport. The same action
// on a stitched row continues with nothing, while kToolboxStitchPartial stitches once in both
// situations.
INSTANTIATE_TEST_SUITE_P(Actions, ReadyContinues,
                         ::testing::Values(ReadyCase{"importThenRender", kToolboxStraightenImport, true, 1, 1},
                                           ReadyCase{"importPartial", kToolboxStitchPartial, true, 1, 0},
                                           ReadyCase{"importNothing", kToolboxHotspots, true, 0, 0},
                                           ReadyCase{"stitchedPartial", kToolboxStitchPartial, false, 1, 0},
                                           ReadyCase{"stitchedNoRender", kToolboxStraightenImport, false, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Commands, ReadyBakesTheStraighteningIntoAnImportedPanorama)
{
    row->importedPanoFlag = true;
    row->section = {0.0, 360.0, -90.0, 90.0};
    InputImage* pano = row->images[0];
    pano->image = new PanoImage(360, 180, pxBGRA8);
    for (int y = 0; y < pano->image->height; ++y)
        std::memset(pano->image->rows[y], 0x80, size_t(pano->image->width) * pano->image->bytesPerPixel);
    tImageProjection& p = pano->projection;
    p.yaw = 190.0;
    p.pitch = 5.0;
    p.roll = -3.0;
    // A lambda converts to a function pointer only without captures, so the list has to be static.
    // That also keeps it valid for as long as the callback stays installed in panoInterface.
    static std::vector<std::wstring> status;
    status.clear();
    panoInterface.statusText = [](const wchar_t* text) { status.push_back(text); };
    open(kEditStraighten, kToolboxStraightenImport);
    toolbox->on_ReadyButton_clicked();
    EXPECT_TRUE(project().state.flagC);
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status.front(), L"Projektion anwenden...");
    EXPECT_EQ(status.back(), L"") << "the message stays after the panorama is turned";
    EXPECT_DOUBLE_EQ(p.yaw, 180.0);
    EXPECT_DOUBLE_EQ(p.pitch, 0.0);
    EXPECT_DOUBLE_EQ(p.roll, 0.0);
    const double r = 3.141592653589793 / 180.0;
    const tP4D origin{0, 0, 0, 1};
    // The expected turn is the distance from the straight position, in radians: yaw 190 - 180 = 10
    // degrees, with pitch 5 and roll -3 taken as they are.
    const tmatrix4x4 R = VirtualCamera::getWorldTransform(&origin, 10.0 * r, 5.0 * r, -3.0 * r);
    // k runs over all 16 elements, with k / 4 as the row and k % 4 as the column.
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(row->horizonMatrix.m[k / 4][k % 4], R.m[k / 4][k % 4], 1e-12);
    EXPECT_EQ(host.stitches, 1);
    EXPECT_EQ(host.renders, 1);
    EXPECT_EQ(host.busyShown, host.busyClosed);
}

TEST_F(Commands, ResetPutsTheStraighteningBackEveryTime)
{
    tImageProjection& p = row->images[0]->projection;
    // Set before the mode is entered, so the roll of 4 belongs to the state that Reset returns to.
    // The yaw was left at 0.
    p.roll = 4.0;
    editor().enterEditMode(kEditStraighten, 0);
    open(kEditStraighten, kToolboxStitchPartial);
    // The second round shows that a reset does not use up the backup. The roll differs each time,
    // 95 and then 96.
    for (int round = 0; round < 2; ++round) {
        p.roll = 95.0 + round;
        p.yaw = 33.0;
        const int events = documentHost.events.overview;
        toolbox->on_ResetButton_clicked();
        EXPECT_DOUBLE_EQ(p.roll, 4.0);
        EXPECT_DOUBLE_EQ(p.yaw, 0.0);
        // Each reset announces the change to the overview exactly once.
        EXPECT_EQ(documentHost.events.overview, events + 1);
        EXPECT_TRUE(toolbox->isVisible());
    }
    EXPECT_EQ(editor().editMode, kEditStraighten);
}

TEST_F(Commands, ResetOfExposurePutsTheSettingsBack)
{
    _panoconfig& c = project().options.config;
    c.overallEV = 16;
    c.expCorr = true;
    project().options.wbGlobal[0] = 1.5;
    editor().editMode = kEditBrightness;
    // The mode was assigned directly and not through enterEditMode, so the backup is taken by
    // hand. It must come after the start values 16, true and 1.5 and before the loop changes them.
    editor().backup.InitEditBackup(kEditBrightness);
    open(kEditBrightness, kToolboxStitchPartial);
    for (int round = 0; round < 2; ++round) {
        c.overallEV = -80;
        c.expCorr = false;
        project().options.wbGlobal[0] = 0.5;
        toolbox->on_ResetButton_clicked();
        EXPECT_DOUBLE_EQ(c.overallEV, 16.0);
        EXPECT_TRUE(c.expCorr);
        EXPECT_DOUBLE_EQ(project().options.wbGlobal[0], 1.5);
    }
    EXPECT_EQ(host.busyShown, 0); // quick: no busy indicator
}

TEST_F(Commands, ResetOfGraphicsBringsTheLayersBackAndSelectsNone)
{
    row->state->stage = singlerow::kStageStitched;
    editor().enterEditMode(kEditGraphics, -1);
    ASSERT_EQ(editor().editMode, kEditGraphics);
    open(kEditGraphics, kToolboxStitchPartial);
    if (!project().document->layers) project().document->layers = new LayerImages;
    auto* image = new InputImage;
    image->useCount = 1;
    image->image = new PanoImage(20, 20, pxBGRA8);
    _LayerImage layer;
    layer.image = image;
    // The layer is added after the mode was entered, so the backup does not know it and Reset has
    // to remove it.
    project().document->layers->layers.push_back(layer);
    editor().selectedIndex = 0;
    toolbox->on_ResetButton_clicked();
    ASSERT_NE(project().document->layers, nullptr);
    EXPECT_TRUE(project().document->layers->layers.empty());
    // Index 0 named the added layer; kept after the reset, it would point into an empty list.
    EXPECT_EQ(editor().selectedIndex, -1);
    EXPECT_EQ(host.busyShown, 1);
    EXPECT_EQ(host.busyClosed, 1);
}

TEST_F(Commands, ResetWithoutAWindowDoesNothing)
{
    open(kEditStraighten, kToolboxStitchPartial);
    // Reset and Ready depend on the host's current window, whereas OK can still end the step of
    // the window it was shown for. Without one, neither counter moves.
    host.window = nullptr;
    toolbox->on_ResetButton_clicked();
    toolbox->on_ReadyButton_clicked();
    EXPECT_EQ(invalidations, 0);
    EXPECT_EQ(host.stitches, 0);
}

} // namespace
