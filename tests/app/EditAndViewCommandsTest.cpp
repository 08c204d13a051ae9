// The main window's panorama editing, view, window and help commands: where
// the overlap editors open, the discard question's texts, scaling the
// rendered panorama, reset, hotspots and geotag stage limits, zoom steps,
// working-area colours, the Edit menu's state, the thumbnail slider, the
// manuals, the update check and the preferences.
#include "ImageMenuFixture.h"

#include "app/EditTargets.h"
#include "app/EditorEntries.h"
#include "toolbox/ToolboxHost.h"
#include "widgets/Translator.h"
#include "widgets/ViewFlags.h"
#include "core/Config.h"
#include "core/EditorColors.h"
#include "dialogs/ImageManageWidget.h"
#include "dialogs/SizeDialog.h"
#include "docview/PanoScrollCanvas.h"
#include "project/Hotspots.h"
#include "project/ImgHistory.h"
#include "singlerow/PanoramaSingleRow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using apptest::MainWindowWithPhotos;
using apptest::ModalWatcher;
using kvl::globalConfig;

namespace {

// Expected when the update check runs with no editorEntries set; the test compares the watcher's
// whole list of texts with it, so a second message would fail too.
const QString kUnavailable = QString::fromUtf8("Diese Funktion ist in dieser Version nicht verfügbar.");
// The head ends in a line break, so the case's middle part and "Fortfahren?" can be joined to it
// directly; an empty middle leaves just the two.
const QString kDiscardHead =
    QString::fromUtf8("Das bereits erstellte Panoramabild wird bei einer Änderung oder Neuberechnung verworfen!\n");

// The edges are the photos' left edges in panorama pixels. The scroll position and zoom give the
// expected image, and that image with the number of overlaps gives the expected overlap.
struct EdgeCase {
    const char* name;
    std::vector<int> edges;
    // A positive zoom n shows the panorama at 1:(n+1), 0 at 1:1, and -1 at 2:1.
    int scroll, zoom, overlaps;
    int image, overlap;
};

// Scrolled 500 at 1:2 is pixel 1000, which lies between the edges 800 and 1600, so photo 1.
// Scrolled 1000 at 2:1 is pixel 500, left of 800, so photo 0. Position 5000 lies past the last
// edge 2400 and gives photo 0, not the last photo.
const EdgeCase kEdgeCases[] = {
    {"1:2, scrolled 500: panorama pixel 1000", {0, 800, 1600, 2400}, 500, 1, 3, 1, 1},
    {"1:1, at the start", {0, 800, 1600, 2400}, 0, 0, 3, 0, 0},
    {"2:1, scrolled 1000: pixel 500", {0, 800, 1600, 2400}, 1000, -1, 3, 0, 0},
    {"right of every left edge", {0, 800, 1600, 2400}, 5000, 0, 3, 0, 0},
    {"between the third and fourth photo", {0, 800, 1600, 2400}, 1700, 0, 3, 2, 2},
};

// The two steps are checked as a chain: the photo found at the view's edge is what the overlap is
// looked up with, so a wrong photo shows up in both expectations.
TEST(EditTargets, TheOverlapAtTheViewsLeftEdge)
{
    for (const EdgeCase& c : kEdgeCases) {
        SCOPED_TRACE(c.name);
        const int image = edittargets::imageAtViewEdge(c.edges, c.scroll, c.zoom);
        EXPECT_EQ(image, c.image);
        EXPECT_EQ(edittargets::overlapOfImage(image, c.overlaps), c.overlap);
    }
}

// The result stays within 0 and the last overlap: photo 4 with four overlaps becomes 3, photo -1
// becomes 0, and a row without overlaps still gives 0 rather than -1.
TEST(EditTargets, TheLastPhotoOfAnOpenRowStandsForTheOverlapOnItsLeft)
{
    EXPECT_EQ(edittargets::overlapOfImage(4, 4), 3); // row 4 of 5 photos
    EXPECT_EQ(edittargets::overlapOfImage(4, 5), 4); // a closed row has an overlap after it
    EXPECT_EQ(edittargets::overlapOfImage(0, 0), 0);
    EXPECT_EQ(edittargets::overlapOfImage(-1, 3), 0);
}

// Gives the tests a panorama in the rendered state without stitching or rendering, by writing the
// project's stage, result, history and hotspots directly. Photos must have been imported first.
class Commands : public MainWindowWithPhotos {
protected:
    // A rendered panorama of width x height with hotspots and post-edits as asked.
    void fakeRendered(int width, int height, bool hotspots, bool edits)
    {
        // The stage is set by hand, so nothing is computed; a test that needs another stage
        // overwrites it after this call.
        window->project->state.stage = kvl::singlerow::kStageRendered;
        // The result is held by a plain pointer, so the previous image is freed before the new one
        // takes its place; a second call in the same test would otherwise leak it.
        delete panorama().result;
        panorama().result = new kvl::PanoImage(width, height, kvl::pxBGRA8);
        panorama().resultHistory.clear();
        // One resize record in the emptied history is enough to count as a post-edit, even though
        // its size equals the image's.
        if (edits) panorama().resultHistory.addResize(width, height);
        // The list holds plain pointers, so the hotspots are deleted before it is cleared.
        for (kvl::hotSpotv3* h : panorama().hotspots->list) delete h;
        panorama().hotspots->list.clear();
        if (hotspots) panorama().hotspots->list.push_back(new kvl::hotSpotv3);
    }
};

// The middle is the part of the question between the fixed head and "Fortfahren?".
struct DiscardCase {
    int stage;
    bool hotspots, edits;
    const char* middle;
};

// Each case is asked twice, with Yes and with No, so both the wording and the returned decision
// are checked for every combination.
TEST_F(Commands, TheDiscardQuestionNamesWhatIsLostAndNoDeclines)
{
    import(2);
    // The last case has hotspots and edits but stands at stage 10, where the question names
    // neither of them.
    const DiscardCase cases[] = {
        {12, true, true, "Eingefügte Hotspots und Nachbearbeitungen gehen verloren.\n"},
        {12, true, false, "Eingefügte Hotspots gehen verloren.\n"},
        {12, false, true, "Nachbearbeitungen gehen verloren.\n"},
        {12, false, false, ""},
        {10, true, true, ""},
    };
    for (const DiscardCase& c : cases) {
        fakeRendered(40, 20, c.hotspots, c.edits);
        // Must follow fakeRendered, which sets the rendered stage itself.
        window->project->state.stage = c.stage;
        for (QMessageBox::StandardButton answer : {QMessageBox::Yes, QMessageBox::No}) {
            // A new watcher for each answer, so that its lists hold just this one question.
            ModalWatcher watcher;
            watcher.answer = answer;
            // The return value is true when the user declines, so a caller goes on only after
            // false.
            EXPECT_EQ(main->DiscardWarning(&panorama()), answer == QMessageBox::No);
            EXPECT_EQ(watcher.texts,
                      QStringList{kDiscardHead + QString::fromUtf8(c.middle) + QStringLiteral("Fortfahren?")});
            EXPECT_EQ(watcher.titles, QStringList{QStringLiteral("Hinweis")});
        }
    }
}

// What the size dialog showed before it was driven.
struct SizeDialogShown {
    bool ratioKept = false;
    QStringList units;
    QString unit;
};

// Drives the size dialog as it comes (the ratio lock as the dialog shows
// it): the new width (0 keeps it) and the resolution.
void driveSizeDialog(ModalWatcher& watcher, int width, int dpi, SizeDialogShown* shown = nullptr)
{
    // The window opens after this function has returned, so width, dpi and the pointer are
    // captured by value. What shown points to must still exist when the dialog opens.
    watcher.onWindow = [=](QWidget* dialog) {
        // Read before the fields are changed, so that it records the state the dialog opened with.
        if (shown) {
            const auto* units = dialog->findChild<QComboBox*>(QStringLiteral("mBox"));
            for (int i = 0; i < units->count(); ++i) shown->units << units->itemText(i);
            shown->unit = units->currentText();
            shown->ratioKept = dialog->findChild<QCheckBox*>(QStringLiteral("ratioBox"))->isChecked();
        }
        // With the ratio lock on, the height follows the width: 400 x 200 with a new width of 200
        // becomes 200 x 100.
        if (width) dialog->findChild<QSpinBox*>(QStringLiteral("pixelXEdit"))->setValue(width);
        dialog->findChild<QSpinBox*>(QStringLiteral("dpiEdit"))->setValue(dpi);
        dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
    };
}

// The same command runs twice, first with the size unchanged and then with half the width, so the
// history must go from empty to exactly one record.
TEST_F(Commands, ScalingTheSameSizeRecordsNothingButANewSizeIsAPostEdit)
{
    import(2);
    fakeRendered(400, 200, false, false);
    {
        ModalWatcher watcher;
        driveSizeDialog(watcher, 0, 300);
        main->on_actionScalePano_triggered();
        EXPECT_EQ(watcher.windows.size(), 1);
    }
    EXPECT_EQ(panorama().result->width, 400);
    EXPECT_TRUE(panorama().resultHistory.records.empty());
    // The resolution is taken over although the size stayed the same, both as the default and in
    // the project's metadata.
    EXPECT_EQ(globalConfig.defaultDpi, 300);
    EXPECT_EQ(window->project->metadata.resolution, 300.0);

    {
        // A first use: the ratio is kept and the print size is in cm.
        SizeDialog::_ratio = 1;
        // Index 1 in the list mm, cm, Zoll. Both values are static and outlive a single dialog, so
        // they are set here rather than left to whatever ran before.
        SizeDialog::_unit = 1;
        ModalWatcher watcher;
        SizeDialogShown shown;
        driveSizeDialog(watcher, 200, 150, &shown);
        main->on_actionScalePano_triggered();
        EXPECT_TRUE(shown.ratioKept);
        EXPECT_EQ(shown.units, QStringList({"mm", "cm", "Zoll"}));
        EXPECT_EQ(shown.unit, QStringLiteral("cm"));
    }
    EXPECT_EQ(panorama().result->width, 200);
    EXPECT_EQ(panorama().result->height, 100);
    ASSERT_EQ(panorama().resultHistory.records.size(), 1u);
    // The size check before this keeps the access in range. The cast assumes a resize record,
    // which the type, read through the same pointer, then confirms.
    const auto* record = reinterpret_cast<const kvl::_hrResize*>(panorama().resultHistory.records[0]);
    EXPECT_EQ(record->type, 3);
    EXPECT_EQ(record->width, 200);
    EXPECT_EQ(record->height, 100);
    EXPECT_EQ(globalConfig.defaultDpi, 150);
    EXPECT_TRUE(window->project->state.modified);

    // The panorama was set up without edits, so the question can name post-edits only because of
    // the resize just recorded.
    ModalWatcher watcher;
    main->DiscardWarning(&panorama());
    ASSERT_EQ(watcher.texts.size(), 1);
    EXPECT_TRUE(watcher.texts[0].contains(QStringLiteral("Nachbearbeitungen gehen verloren")));
}

// Commands below their stage must do nothing visible: no window, no message and no change to the
// editor's mode or selection.
TEST_F(Commands, StageLimitsOfResetHotspotsGeotagAndDetails)
{
    import(2);
    // A recognisable starting state: a command that got past its limit would replace the mode or
    // the index 1.
    editor().editMode = kvl::kEditSelect;
    editor().selectedIndex = 1;
    ModalWatcher watcher;
    main->on_actionResetPano_triggered(); // stage 1: nothing to reset
    main->on_actionHotspots_triggered();  // below stitched: the record stays
    EXPECT_EQ(editor().editMode, kvl::kEditSelect);
    EXPECT_EQ(editor().selectedIndex, 1);
    // Stages 8 and 9 are the two sides of the geotag limit: the first opens nothing, the second
    // opens the dialog.
    window->project->state.stage = 8;
    main->on_actionGeotag_triggered(); // not aligned far enough
    EXPECT_TRUE(watcher.texts.isEmpty());
    EXPECT_TRUE(watcher.windows.isEmpty());

    window->project->state.stage = 9;
    main->on_actionGeotag_triggered();
    // The watcher has been counting since the start of the test, so one window also means that the
    // earlier commands opened none.
    EXPECT_EQ(watcher.windows.size(), 1);

    window->project->state.stage = 1;
    // Back at the first stage and with a document panorama, the details command must leave the
    // select mode alone.
    panorama().type = kvl::panoDocument;
    main->on_actionEditDetails_triggered();
    EXPECT_EQ(editor().editMode, kvl::kEditSelect);
}

// The location is kept in the project file: a changed location is a change
// that closing asks about, an OK that changed nothing and Cancel are not.
TEST_F(Commands, ALocationChangedWithOkMarksTheProjectChanged)
{
    import(2);
    // The lowest stage at which the location dialog opens.
    window->project->state.stage = 9;
    struct Case {
        const char* name;
        const char* altitude; // typed into the altitude field; null: nothing typed
        bool ok;
        bool changed;
    } cases[] = {{"OK, altitude typed", "600", true, true},
                 {"OK, nothing typed", nullptr, true, false},
                 {"Cancel, altitude typed", "700", false, false}};
    // The cases run in this order on one project, so the second one opens with the altitude 600
    // that the first one stored.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, or the change from the first would still be set when the next two
        // expect none.
        window->project->state.modified = false;
        ModalWatcher watcher;
        watcher.onWindow = [&](QWidget* w) {
            auto* altitude = w->findChild<QLineEdit*>(QStringLiteral("altitudeEdit"));
            auto* buttons = w->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            ASSERT_TRUE(altitude && buttons);
            if (c.altitude) {
                // Typed, then left: the field is read when its editing ends.
                altitude->setText(QString::fromLatin1(c.altitude));
                // setText clears the field's modified flag, so it has to be set afterwards to look
                // like typing.
                altitude->setModified(true);
                // setText does not send this signal, so it is sent by name.
                QMetaObject::invokeMethod(altitude, "editingFinished");
            }
            buttons->button(c.ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        };
        main->on_actionGeotag_triggered();
        ASSERT_EQ(watcher.windows.size(), 1);
        EXPECT_EQ(window->project->state.modified, c.changed);
    }
    // Still 600 after the last case: Cancel did not store the typed 700.
    EXPECT_DOUBLE_EQ(window->project->metadata.location.altitude, 600.0);
}

// Three photos are stitched for real here, so the reset has calculations to lose and the stage it
// starts from is the program's own.
TEST_F(Commands, StitchedRowResetsAfterYesAndHotspotsOpenWithoutRollingBack)
{
    import(3);
    ModalWatcher watcher;
    watcher.answer = QMessageBox::No; // no presets first
    main->on_actionStitchPartial_triggered();
    ASSERT_EQ(stage(), kvl::singlerow::kStageStitched);

    // The hotspot editor opens on the stitched row as it is: the mode changes, the stage does not.
    main->on_actionHotspots_triggered();
    EXPECT_EQ(editor().editMode, kvl::kEditHotspots);
    EXPECT_EQ(editor().selectedIndex, 0);
    EXPECT_EQ(stage(), kvl::singlerow::kStageStitched);

    // Dropped so that the texts read below come from the reset and not from the stitch.
    watcher.texts.clear();
    main->on_actionResetPano_triggered();
    EXPECT_EQ(stage(), kvl::singlerow::kStageStitched); // No keeps it
    watcher.answer = QMessageBox::Yes;
    main->on_actionResetPano_triggered();
    EXPECT_EQ(watcher.texts.last(), QString::fromUtf8("Beim Zurücksetzen auf Einzelbilder gehen alle Berechnungen "
                                                      "am Panorama verloren! Fortfahren?"));
    EXPECT_EQ(watcher.titles.last(), QStringLiteral("Achtung"));
    // After Yes the project is back at the stage of freshly imported photos, with nothing
    // selected.
    EXPECT_EQ(stage(), 1);
    EXPECT_EQ(editor().editMode, kvl::kEditSelect);
    EXPECT_EQ(editor().selectedIndex, -1);
}

// Takes the place of the editors behind editorEntries and notes how they were called, so the
// commands run to their end without opening a real editor or asking for an update.
class RecordingEditors : public EditorEntries {
public:
    bool runMaskEditor(QWidget*, kvl::PanoramaBase* panorama, int, bool) override
    {
        // Noted while the editor is running, because by the time the command returns the row has
        // been stitched again and this stage is gone.
        stageSeen = panorama->state->stage;
        return false; // Cancel
    }
    void checkForUpdates(QWidget*, bool upToDate, int timeout, int days, bool failures) override
    {
        // Kept in the order of the parameters, with the two flags as 0 or 1, so that a test can
        // compare the whole call at once.
        updateCall = {int(upToDate), timeout, days, int(failures)};
    }
    // Stays -1 if the mask editor was never run.
    int stageSeen = -1;
    std::vector<int> updateCall;
};

// The stage is seen at two moments: rolled back to started while the editor runs, and stitched
// again afterwards, although the editor reported Cancel.
TEST_F(Commands, MaskEditorOnAStitchedRowRollsBackAndStitchesAgainEvenOnCancel)
{
    import(3);
    ModalWatcher watcher;
    watcher.answer = QMessageBox::No;
    main->on_actionStitchPartial_triggered();
    ASSERT_EQ(stage(), kvl::singlerow::kStageStitched);
    RecordingEditors editors;
    // A plain pointer to a local object; it is set back to null before the test ends because the
    // window outlives it.
    main->editorEntries = &editors;
    watcher.answer = QMessageBox::Yes;
    main->on_actionInputImageMask_triggered();
    EXPECT_EQ(editors.stageSeen, kvl::singlerow::kStageStarted);
    EXPECT_EQ(stage(), kvl::singlerow::kStageStitched);
    main->editorEntries = nullptr;
}

// A fixed focal length without vignetting correction: the photos are still
// placed by their features, with the focal length held. Every stitch fixes
// the focal length it found, so the same holds for a row stitched again, as
// after the mask editor. Such rows had fallen back to the older comparison
// of neighbours, with the field of view left at its default.
TEST_F(Commands, AFixedFocalLengthWithoutVignettingCorrectionPlacesThePhotosByTheirFeatures)
{
    import(5);
    // A reference to the project's own options, so the checks below also see what a stitch writes
    // into them.
    kvl::PanoramaOptions& options = window->project->options;
    options.falloffMode = 0;
    options.config.focalSearch = 2;
    options.config.focalLength = 33.25; // what the row's own estimate finds
    options.presetsAsked = true;
    // Run after each of the two stitches, so both must give the same focal length, spacing and
    // field of view.
    auto expectPlaced = [&](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_DOUBLE_EQ(options.config.focalLength, 33.25);
        for (size_t i = 0; i < images().size(); ++i) {
            // The first photo has no left neighbour, so its spacing is not checked, but its field
            // of view is. The spacing may lie between 286 and 306 pixels, the angle between 54.5
            // and 55.5 degrees.
            const kvl::PanoImage& w = *images()[i]->workImage;
            // The moon photos are 296 +- 6 px apart, each 55 degrees wide.
            if (i > 0) EXPECT_NEAR(w.srState.overlapX, 296, 10) << i;
            EXPECT_NEAR(images()[i]->projection.fov, 55.0, 0.5) << i;
        }
    };
    ModalWatcher watcher;
    watcher.answer = QMessageBox::No;
    main->on_actionStitchPartial_triggered();
    ASSERT_EQ(stage(), kvl::singlerow::kStageStitched);
    expectPlaced("first stitch");

    // The mask editor's Cancel changes no mask but still has the row stitched again, which makes
    // it a plain second stitch.
    RecordingEditors editors;
    main->editorEntries = &editors;
    watcher.answer = QMessageBox::Yes;
    main->on_actionInputImageMask_triggered();
    // Reset before the next assertion, which can leave the test early and destroy the object this
    // points to.
    main->editorEntries = nullptr;
    ASSERT_EQ(stage(), kvl::singlerow::kStageStitched);
    expectPlaced("stitched again after the mask editor");
}

// A toolbox without a window: it starts out visible, as if a step were open, and counts how often
// it is closed.
class FakeToolbox : public ToolboxHost {
public:
    void formUpdate() override {}
    bool isVisible() override { return visible; }
    void setOverlap(int index, bool, int control) override { overlaps.push_back({index, control}); }
    void clickReadyOrOk() override { visible = false; }
    void close() override
    {
        ++closed;
        visible = false;
    }
    void clearPage() override {}
    void showStep(int, int) override { visible = true; }
    void hide() override { visible = false; }
    bool visible = true;
    int closed = 0;
    std::vector<std::pair<int, int>> overlaps;
};

// The focal command must close the open step exactly once and then still go on to its own editor,
// whose mode is kEditHorizon.
TEST_F(Commands, AnEditorCommandFirstCancelsTheOpenToolboxMode)
{
    import(2);
    FakeToolbox toolbox;
    main->setToolbox(&toolbox);
    main->on_actionEditFocal_triggered();
    EXPECT_EQ(toolbox.closed, 1);
    EXPECT_EQ(editor().editMode, kvl::kEditHorizon);
    // Detached before the local toolbox is destroyed.
    main->setToolbox(nullptr);
}

// The view's centre after one zoom step from `from`, for a centre set
// before it; the window's own scroll bars carry it.
struct ZoomCase {
    int from;
    bool in;
    int to;
    // From 1:2 to 1:3 the picture shrinks to two thirds, so a centre at 600 moves to 400.
    int num, den; // the centre scales by num / den
};

TEST_F(Commands, ZoomStepsKeepTheViewCentreAndStopAtTheLimits)
{
    import(3);
    main->on_actionZoomOriginal_triggered();
    QScrollBar* h = window->canvas->horizontalScrollBar();
    QScrollBar* v = window->canvas->verticalScrollBar();
    const QRect viewport = window->canvas->viewport()->geometry();
    const ZoomCase cases[] = {
        {0, true, -1, 2, 1},  // 1:1 to 2:1 doubles
        {-1, false, 0, 1, 2}, // 2:1 to 1:1 halves
        {1, false, 2, 2, 3},  // 1:2 to 1:3
        {2, true, 1, 3, 2},   // 1:3 to 1:2
    };
    for (const ZoomCase& c : cases) {
        SCOPED_TRACE(c.from);
        window->view->zoom = c.from;
        // The zoom was set directly, so the scroll ranges must be brought up to date before a
        // third of them is taken.
        window->view->UpdateScrollBars();
        h->setValue(h->maximum() / 3);
        v->setValue(v->maximum() / 3);
        // The centre is the scroll position plus half the viewport, in the pixels of the current
        // zoom.
        const int cx = h->value() + viewport.width() / 2, cy = v->value() + viewport.height() / 2;
        (main.get()->*(c.in ? &ZentrelQT::on_actionZoomIn_triggered : &ZentrelQT::on_actionZoomOut_triggered))();
        EXPECT_EQ(window->view->zoom, c.to);
        // The box lists the steps in the opposite direction: zoom 0 is entry 14, zoom 2 entry 12
        // and zoom -1 entry 15.
        EXPECT_EQ(main->viewBox->currentIndex(), 14 - c.to);
        // Without room to scroll the centre cannot be kept, so that direction is skipped.
        // Multiplying before dividing keeps the whole-number result close: 500 * 2 / 3 is 333.
        if (h->maximum() > 0) EXPECT_EQ(h->value() + viewport.width() / 2, cx * c.num / c.den);
        if (v->maximum() > 0) EXPECT_EQ(v->value() + viewport.height() / 2, cy * c.num / c.den);
    }
    // At -6 zooming in and at 11 zooming out must leave the zoom as it is.
    for (const auto& [limit, in] : {std::pair<int, bool>{-6, true}, {11, false}}) {
        window->view->zoom = limit;
        const QString title = window->windowTitle();
        (main.get()->*(in ? &ZentrelQT::on_actionZoomIn_triggered : &ZentrelQT::on_actionZoomOut_triggered))();
        EXPECT_EQ(window->view->zoom, limit);
    }
}

TEST_F(Commands, ZoomBoxEntriesGiveTheirSteps)
{
    import(2);
    for (const auto& [index, step] : {std::pair<int, int>{0, 0}, {14, 0}, {3, 11}, {13, 1}, {15, -1}, {20, -6}}) {
        // Choosing the entry that is already current sends no signal, so another one is chosen
        // first: 13 before 14, and 14 before the rest.
        main->viewBox->setCurrentIndex(index == 14 ? 13 : 14);
        main->viewBox->setCurrentIndex(index);
        EXPECT_EQ(window->view->zoom, step) << index;
    }
}

struct AreaCase {
    const char* action;
    int profile;
    // The grid values have their top bit set and do not fit a positive int32_t, so the table
    // writes them unsigned and converts them.
    int32_t background, grid;
};

TEST_F(Commands, WorkingAreaColourSetsTheEditorColoursAndTicksOnlyItsEntry)
{
    import(1);
    const AreaCase cases[] = {
        {"actionWABlack", 2, 0x000000, int32_t(0xa0707070u)},
        {"actionWAWhite", 0, 0xffffff, int32_t(0xa0404040u)},
        {"actionWADarkGray", 1, 0x444444, int32_t(0xa0707070u)},
    };
    for (const AreaCase& c : cases) {
        SCOPED_TRACE(c.action);
        action(c.action)->trigger();
        EXPECT_EQ(kvl::EditorColors::current_profile, c.profile);
        EXPECT_EQ(kvl::EditorColors::editor_background, c.background);
        EXPECT_EQ(kvl::EditorColors::grid, c.grid);
        // The fill colour in the configuration follows the chosen background.
        EXPECT_EQ(globalConfig.fillColor, c.background);
        for (const char* other : {"actionWAWhite", "actionWADarkGray", "actionWABlack"})
            EXPECT_EQ(action(other)->isChecked(), QLatin1String(other) == QLatin1String(c.action)) << other;
    }
    // 7 is none of the three profiles and falls back to 0, white. The loop ended on profile 1, so
    // the 0 comes from this call.
    main->setWorkingAreaColor(7);
    EXPECT_EQ(kvl::EditorColors::current_profile, 0);
}

TEST_F(Commands, EditMenuOfAOnePhotoProjectDisablesTheEditorsThatNeedTwo)
{
    const char* const needTwo[] = {"actionEditFocal", "actionEditDetails", "actionEditImgAlignment",
                                   "actionEditBlendings", "actionEditMask"};
    // The second pass adds a photo to the project of the first, so the same menu must change from
    // disabled to enabled.
    for (int photos : {1, 2}) {
        SCOPED_TRACE(photos);
        if (photos == 1) import(1);
        else ASSERT_TRUE(main->importImageFiles({photoPath(2)}));
        // Called directly in place of opening the menu; the entries are brought up to date here.
        main->on_menuBearbeiten_aboutToShow();
        // With one photo these entries are greyed out but stay in the menu, unlike the two checked
        // at the end, which are hidden in both passes.
        for (const char* name : needTwo) EXPECT_EQ(action(name)->isEnabled(), photos == 2) << name;
        for (const char* name : needTwo) EXPECT_TRUE(action(name)->isVisible()) << name;
        EXPECT_FALSE(action("actionEditKeyPoints")->isVisible());
        EXPECT_FALSE(action("actionEditMRHorizon")->isVisible());
    }
}

TEST_F(Commands, ThumbnailSliderIsIgnoredWhileTheProgramMovesIt)
{
    import(1);
    kvl::ViewFlags::thumbSize = 196;
    lockViewSlider = true;
    main->viewSliderValueChanged(100);
    EXPECT_EQ(kvl::ViewFlags::thumbSize, 196);
    // The same value is sent again with the lock off, so the lock alone explains why it was
    // ignored before.
    lockViewSlider = false;
    main->viewSliderValueChanged(100);
    EXPECT_EQ(kvl::ViewFlags::thumbSize, 100);
}

// QDesktopServices calls its handler as a slot by name, which needs a QObject with Q_OBJECT; that
// is why the moc file is included at the end.
class UrlRecorder : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl& url) { urls << url; }

public:
    QList<QUrl> urls;
};

TEST_F(Commands, ManualsOpenAsFileUrlsOfTheProgramFolder)
{
    // A program folder with both documents (a missing one is only named).
    QTemporaryDir program;
    QDir().mkpath(program.path() + QStringLiteral("/ZentrelViewer"));
    for (const char* name : {"/Zentrel Handbuch.pdf", "/ZentrelViewer/Dokumentation.pdf"}) {
        QFile file(program.path() + QString::fromLatin1(name));
        // Opening for writing creates the file; it stays empty, as only its presence matters.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const std::wstring savedExeDir = kvl::ExeDir;
    // The path ends in a slash because file names are appended to the folder directly.
    kvl::ExeDir = kvl::fromQString(program.path()) + L"/";
    UrlRecorder recorder;
    // From here file URLs go to the recorder and no PDF viewer is started.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    main->on_actionOpenManual_triggered();
    main->on_actionOpenViewerDocu_triggered();
    // Removed while the recorder still exists, since the handler refers to it.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    const QString folder = kvl::toQString(ZentrelQT::programFolder());
    ASSERT_EQ(recorder.urls.size(), 2);
    EXPECT_EQ(recorder.urls[0], QUrl::fromLocalFile(folder + QStringLiteral("Zentrel Handbuch.pdf")));
    EXPECT_EQ(recorder.urls[1], QUrl::fromLocalFile(folder + QStringLiteral("ZentrelViewer/Dokumentation.pdf")));
    kvl::ExeDir = savedExeDir;
}

// Without editor entries the command reports that it is unavailable; with them it makes one call
// whose arguments are checked together.
TEST_F(Commands, UpdateCheckAsksAtOnceAndReportsBothOutcomes)
{
    {
        ModalWatcher watcher;
        main->on_actionCheckForUpdates_triggered();
        EXPECT_EQ(watcher.texts, QStringList{kUnavailable});
    }
    RecordingEditors editors;
    main->editorEntries = &editors;
    main->on_actionCheckForUpdates_triggered();
    // Reports being up to date, waits 5, leaves 0 days between checks and reports failures.
    EXPECT_EQ(editors.updateCall, (std::vector<int>{1, 5, 0, 1}));
    main->editorEntries = nullptr;
}

TEST_F(Commands, PreferencesListTheLanguagesAndCarryTheBlendingChoiceIntoUnstitchedProjects)
{
    import(2);
    for (int blending : {0, 1}) {
        SCOPED_TRACE(blending);
        ModalWatcher watcher;
        watcher.onWindow = [&](QWidget* dialog) {
            auto* languages = dialog->findChild<QComboBox*>(QStringLiteral("langBox"));
            ASSERT_NE(languages, nullptr);
            EXPECT_EQ(languages->itemText(0), QStringLiteral("automatisch"));
            // The automatic entry is there even when the language list is empty, hence at least
            // one.
            EXPECT_EQ(languages->count(), std::max(1, int(tTranslator::languageList.size())));
            dialog->findChild<QComboBox*>(QStringLiteral("blendingBox"))->setCurrentIndex(blending);
            if (blending == 0) {
                // Lets the dialog finish painting before it is captured; the first pass alone
                // takes the picture.
                QTest::qWait(100);
                screenshot(dialog->grab(), "preferences-dialog.png");
            }
            dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
        };
        main->on_actionPreferences_triggered();
        ASSERT_EQ(watcher.windows.size(), 1);
        // The box runs opposite to the setting: entry 0 turns adaptive blending on, entry 1 turns
        // it off. Testing both makes at least one pass change the value.
        EXPECT_EQ(globalConfig.adaptive != 0, blending == 0);
        // The photos are only imported, not stitched, so the project takes over the new choice as
        // well.
        EXPECT_EQ(window->project->options.adaptiveBlending, blending == 0);
    }
}

} // namespace

#include "EditAndViewCommandsTest.moc"
