// The tool box dialog on a real document window: the panel, title and help
// text of each step, the widths of the lens and other pages, the button bar
// of the OK and Ready kinds, the previous and next buttons, the overlap
// change with its busy indicator and overview event, showing and hiding
// (the main window disabled once), Escape and Cancel.
#include "ToolboxFixture.h"

#include "core/Config.h"
#include "project/PanoramaOptions.h"
#include "singlerow/PanoramaSingleRow.h"
#include "toolbox/ToolboxAlign.h"
#include "toolbox/ToolboxAlignMr.h"
#include "toolbox/ToolboxBlend.h"
#include "toolbox/ToolboxRender.h"

#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace kvl;

namespace {

// A panel standing in for the steps whose own panels come with those steps.
class StandInPanel : public ToolboxBase {
public:
    // The page is a child widget of the dialog, so Qt deletes it together with the dialog. It is
    // hidden explicitly, so isHidden() stays true until the dialog itself shows it, and the tests
    // can tell a chosen panel from one that was merely installed.
    explicit StandInPanel(ToolboxDialog* owner) : ToolboxBase(owner), page(new QWidget(owner))
    {
        // Narrower than both widths the tests expect of the dialog, 367 and 460, so the page can't
        // be what pushes the dialog to either of them.
        page->setFixedSize(300, 120);
        page->hide();
    }
    QWidget* getWidget() override { return page; }
    // The three counters record how often the dialog calls in. Tests compare them with exact
    // numbers, so a doubled call fails just as a missing one does.
    void formUpdate(PanoramaProject*) override { ++updates; }
    void onInit() override { ++inits; }
    void cancelClicked(MDIChildWin*) override { ++cancels; }
    QWidget* page;
    int updates = 0, inits = 0, cancels = 0;
};

// Collects the buttons that aren't explicitly hidden. It asks isHidden() and not isVisible(),
// because a child of a dialog that was never shown isn't visible, whatever SetMode decided. The
// result follows the order of the list below and not the positions on screen, so expected vectors
// must be written in that same order.
std::vector<QPushButton*> shown(ToolboxDialog& t)
{
    std::vector<QPushButton*> out;
    for (QPushButton* b : {t.prevButton, t.nextButton, t.ResetButton, t.ReadyButton, t.LoadButton, t.SaveButton,
                           t.CancelButton, t.OkButton, t.detailsButton})
        if (!b->isHidden()) out.push_back(b);
    return out;
}

// One step of the program and what the dialog must make of it. kind and stage go into the project
// before SetMode, mode and action are its arguments, and the remaining fields are expectations.
struct ModeCase {
    const char* name;
    tPanoEditMode mode;
    int action;
    int kind;
    int stage;
    const char* title;
    const char* page; // object name of the visible page, "" for none
    // True where Ready stands alone, false where Cancel and OK take its place; the two sets
    // exclude each other.
    bool readyKind;
};

class ToolboxModes : public ToolboxTest, public ::testing::WithParamInterface<ModeCase> {};

// Type and stage have to be in the project before SetMode, since mode and action alone don't
// settle the result. kEditCrop with kToolboxCropImage is titled "Bild beschneiden" at stage 1,
// "Panorama fertigstellen" at stage 10, and "Fertigstellen" at stage 10 of a panoDocument. In the
// same way kEditAlign shows alignWidget for a single row and alignMrWidget for panoMultiRow.
TEST_P(ToolboxModes, ShowTheStepsPanelTitleAndButtons)
{
    const ModeCase c = GetParam();
    project().document->type = c.kind;
    project().state.stage = c.stage;
    toolbox->SetMode(c.mode, c.action);

    // The titles hold umlauts and travel as plain char pointers, so they are decoded as UTF-8
    // explicitly.
    EXPECT_EQ(toolbox->windowTitle(), QString::fromUtf8(c.title));
    EXPECT_EQ(toolbox->editMode, c.mode);
    EXPECT_EQ(toolbox->action, c.action);
    const std::string page = c.page;
    // One comparison covers both directions: the page named in the case must be shown and the
    // other three hidden. With "" no name matches, so all four must be hidden.
    for (QWidget* p : {toolbox->blend->getWidget(), toolbox->align->getWidget(), toolbox->alignMr->getWidget(),
                       toolbox->exposure->getWidget()})
        EXPECT_EQ(!p->isHidden(), p->objectName().toStdString() == page) << p->objectName().toStdString();
    EXPECT_EQ(toolbox->ReadyButton->isHidden(), !c.readyKind);
    EXPECT_EQ(toolbox->OkButton->isHidden(), c.readyKind);
    EXPECT_EQ(toolbox->CancelButton->isHidden(), c.readyKind);
    EXPECT_EQ(toolbox->LoadButton->isHidden(), c.mode != kEditHorizon) << "the presets belong to the lens page";
    EXPECT_TRUE(toolbox->detailed);
    EXPECT_FALSE(toolbox->Desc->text().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ToolboxModes,
    ::testing::Values(
        ModeCase{"blend", kEditBlending, kToolboxStitchPartial, panoSingleRow, 8, "Überblendungen bearbeiten",
                 "blendWidget", true},
        ModeCase{"align", kEditAlign, kToolboxStitchPartial, panoSingleRow, 5, "Bildausrichtung bearbeiten",
                 "alignWidget", true},
        ModeCase{"alignMultiRow", kEditAlign, kToolboxStitchPartial, panoMultiRow, 5, "Bildausrichtung bearbeiten",
                 "alignMrWidget", true},
        ModeCase{"exposureMultiRow", kEditBrightness, kToolboxStitchPartial, panoMultiRow, 9,
                 "Belichtung und Weißabgleich", "exposureWidget", true},
        ModeCase{"cropImage", kEditCrop, kToolboxCropImage, panoSingleRow, 1, "Bild beschneiden", "", false},
        ModeCase{"finish", kEditCrop, kToolboxCropImage, panoSingleRow, 10, "Panorama fertigstellen", "", false},
        ModeCase{"finishDocument", kEditCrop, kToolboxCropImage, panoDocument, 10, "Fertigstellen", "", false},
        ModeCase{"lens", kEditHorizon, kToolboxStitchPartial, panoSingleRow, 1, "Brennweite und Horizont einstellen",
                 "", false}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

// Two ways a SetMode call can leave things alone. A mode without a panel still changes the mode
// and clears currentTool but keeps the old title; a missing window stops the call before even the
// mode changes.
TEST_F(ToolboxTest, ModesWithoutAPanelKeepTheTitleAndNoWindowChangesNothing)
{
    toolbox->SetMode(kEditBlending, kToolboxStitchPartial);
    toolbox->SetMode(kEditSelect, 0);
    EXPECT_EQ(toolbox->windowTitle(), QStringLiteral("Überblendungen bearbeiten"));
    EXPECT_EQ(toolbox->currentTool, nullptr);

    // kEditAlign is asked for, yet editMode has to stay at the kEditSelect of the call before.
    host.window = nullptr;
    toolbox->SetMode(kEditAlign, kToolboxStitchPartial);
    EXPECT_EQ(toolbox->editMode, kEditSelect);
    EXPECT_EQ(toolbox->windowTitle(), QStringLiteral("Überblendungen bearbeiten"));
}

TEST_F(ToolboxTest, TheLensAndGridPagesAreWideEveryOtherStepNarrow)
{
    auto* focal = new StandInPanel(toolbox.get());
    auto* grid = new StandInPanel(toolbox.get());
    // Installed before SetMode, which picks currentTool from these members.
    toolbox->focal = focal;
    toolbox->gridAlign = grid;

    toolbox->SetMode(kEditHorizon, kToolboxStitchPartial);
    EXPECT_EQ(toolbox->currentTool, focal);
    // The help text is slightly narrower than the dialog: 450 in 460 here, 356 in 367 for the
    // narrow steps. Changing one width means changing its partner as well.
    EXPECT_EQ(toolbox->maximumWidth(), 460);
    EXPECT_EQ(toolbox->Desc->width(), 450);
    EXPECT_EQ(focal->inits, 1);
    EXPECT_EQ(focal->updates, 1); // formUpdate with the active project
    EXPECT_FALSE(toolbox->LoadButton->isHidden());
    EXPECT_FALSE(toolbox->SaveButton->isHidden());

    toolbox->SetMode(kEditAlign, kToolboxStitchPartial);
    EXPECT_EQ(toolbox->maximumWidth(), 367);
    EXPECT_EQ(toolbox->Desc->width(), 356);
    // The lens page was shown by the first SetMode, so this proves that a change of step hides the
    // page it leaves.
    EXPECT_TRUE(focal->page->isHidden());
    EXPECT_TRUE(toolbox->LoadButton->isHidden());

    // Mode and action are the same as in the first call, and the lens panel is still installed;
    // this flag alone makes the dialog choose the grid panel.
    toolbox->gridAlignRequested = true;
    toolbox->SetMode(kEditHorizon, kToolboxStitchPartial);
    EXPECT_EQ(toolbox->currentTool, grid);
    EXPECT_EQ(toolbox->maximumWidth(), 460);
    EXPECT_EQ(toolbox->Desc->width(), 450);
    EXPECT_TRUE(toolbox->LoadButton->isHidden()); // only with the lens page itself
}

// Expected heights of the button bar. The OK kind has one row: 8 above, the button, 8 below, so 8
// + 25 + 8 = 41, or 8 + 32 + 8 = 48 when scaled. The Ready kind has a second row starting at 46:
// 46 + 25 + 8 = 79, or 46 + 32 + 8 = 86. The start of the second row doesn't move with the
// scaling.
struct BarCase {
    bool scaled; // the program's scaling makes every button 32 pixels high
    int okBar;
    int readyBar;
};

class ToolboxBar : public ToolboxTest, public ::testing::WithParamInterface<BarCase> {};

TEST_P(ToolboxBar, HeightFollowsTheReferenceButton)
{
    const BarCase c = GetParam();
    host.scale = c.scaled;
    // The dialog is built anew after the flag is set, because the button height is expected to be
    // right straight after construction, before any SetMode. The fixture's earlier dialog is
    // destroyed by this assignment.
    toolbox = std::make_unique<ToolboxDialog>(nullptr, &host);
    ASSERT_EQ(toolbox->OkButton->height(), c.scaled ? 32 : 25);

    toolbox->SetMode(kEditCrop, kToolboxCropImage); // OK kind, no panel
    EXPECT_EQ(toolbox->bottomWidget->height(), c.okBar);
    EXPECT_EQ(toolbox->OkButton->y(), 8);
    EXPECT_EQ(shown(*toolbox), (std::vector<QPushButton*>{toolbox->CancelButton, toolbox->OkButton}));
    // The request to collapse is ignored here, so neither the flag nor the bar height may change.
    toolbox->SetDetailed(false); // the OK kind stays expanded
    EXPECT_TRUE(toolbox->detailed);
    EXPECT_EQ(toolbox->bottomWidget->height(), c.okBar);

    toolbox->SetMode(kEditBlending, kToolboxStitchPartial);
    EXPECT_EQ(toolbox->bottomWidget->height(), c.readyBar);
    EXPECT_EQ(shown(*toolbox), (std::vector<QPushButton*>{toolbox->prevButton, toolbox->nextButton,
                                                          toolbox->ResetButton, toolbox->ReadyButton,
                                                          toolbox->detailsButton}));
    EXPECT_EQ(toolbox->detailsButton->y(), 8);
    EXPECT_EQ(toolbox->ReadyButton->y(), 46);
    // Reset takes its x from the Cancel button although Cancel is hidden in this kind; a hidden
    // button keeps its geometry, so its position still counts.
    EXPECT_EQ(toolbox->ResetButton->pos(), QPoint(toolbox->CancelButton->x(), 46));

    toolbox->show();
    // Height of the expanded dialog, kept so that the second click can be checked to bring back
    // exactly this size.
    const int expanded = toolbox->height();
    QTest::mouseClick(toolbox->detailsButton, Qt::LeftButton);
    EXPECT_FALSE(toolbox->detailed);
    EXPECT_TRUE(toolbox->topWidget->isHidden());
    EXPECT_TRUE(toolbox->blend->getWidget()->isHidden());
    EXPECT_EQ(toolbox->bottomWidget->height(), c.readyBar);
    // Collapsed, the dialog is as high as the bar and nothing else: the help area and the step's
    // page are both hidden, while the bar keeps its two rows.
    EXPECT_EQ(toolbox->height(), c.readyBar);
    QTest::mouseClick(toolbox->detailsButton, Qt::LeftButton);
    EXPECT_TRUE(toolbox->detailed);
    EXPECT_FALSE(toolbox->blend->getWidget()->isHidden());
    EXPECT_EQ(toolbox->height(), expanded);
    toolbox->hide();
}

INSTANTIATE_TEST_SUITE_P(Buttons, ToolboxBar, ::testing::Values(BarCase{false, 41, 79}, BarCase{true, 48, 86}));

TEST_F(ToolboxTest, ResetShowsWithTheRenderPanelOnlyAmongTheOkKind)
{
    project().state.stage = 10;
    toolbox->SetMode(kEditCrop, kToolboxRender);
    // Must stop the test here: if render were null, a null currentTool would compare equal to it
    // and the next check would pass without a panel.
    ASSERT_NE(toolbox->render, nullptr);
    EXPECT_EQ(toolbox->currentTool, toolbox->render);
    EXPECT_EQ(shown(*toolbox),
              (std::vector<QPushButton*>{toolbox->ResetButton, toolbox->CancelButton, toolbox->OkButton}));
    // In the OK kind Reset sits in the first row at y 8, whereas the Ready kind puts it in the
    // second row at 46. SetMode therefore has to place it again whenever the kind changes.
    EXPECT_EQ(toolbox->ResetButton->pos(), QPoint(9, 8));
}

struct StepButtonsCase {
    tPanoEditMode mode;
    int selected;
    bool previous;
    bool next;
};

class ToolboxStepButtons : public ToolboxTest, public ::testing::WithParamInterface<StepButtonsCase> {};

TEST_P(ToolboxStepButtons, FollowTheSelectionAndTheStep)
{
    const StepButtonsCase c = GetParam();
    addPhotos({{100, 80}, {100, 80}, {100, 80}, {100, 80}, {100, 80}});
    // The mode is set on the editor and SetMode isn't called, so FormUpdate has to read both the
    // step and the selection from the editor. With five photos, index 3 still has a next image in
    // the exposure step, but is already the last overlap in the alignment step.
    editor().editMode = c.mode;
    editor().selectedIndex = c.selected;
    toolbox->FormUpdate();
    EXPECT_EQ(toolbox->prevButton->isEnabled(), c.previous);
    EXPECT_EQ(toolbox->nextButton->isEnabled(), c.next);
}

// Exposure steps through images (0 .. 4), the other steps through overlaps (0 .. 3).
INSTANTIATE_TEST_SUITE_P(FiveImages, ToolboxStepButtons,
                         ::testing::Values(StepButtonsCase{kEditBrightness, 3, true, true},
                                           StepButtonsCase{kEditBrightness, 4, true, false},
                                           StepButtonsCase{kEditAlign, 3, true, false},
                                           StepButtonsCase{kEditAlign, 2, true, true},
                                           StepButtonsCase{kEditAlign, 0, false, true}));

// A fixed arrangement of three images for the multi-row tests. It answers the questions about
// order and connections and counts the calls to keep and restore.
class Arrangement : public MultiRowArrangement {
public:
    // Reverses the order: image 0 is at position 2, 1 at 1 and 2 at 0. Indices outside 0 to 2 give
    // -1.
    int orderPosition(int image) const override { return image >= 0 && image < 3 ? 2 - image : -1; }
    // Only images 0 and 1 are connected, and -1 means no neighbour. Image 2 stands alone, so
    // neither its index nor its position in the order may enable a button for it.
    int previousConnected(int image) const override { return image == 1 ? 0 : -1; }
    int getNextConnected(int image) const override { return image == 0 ? 1 : -1; }
    void imageChanged(int image) override { changed.push_back(image); }
    void keepArrangement() override { ++kept; }
    void restoreArrangement() override { ++restored; }
    std::vector<int> changed;
    int kept = 0, restored = 0;
};

TEST_F(ToolboxTest, MultiRowStepButtonsFollowTheArrangement)
{
    Arrangement arrangement;
    host.multiRow = &arrangement;
    project().document->type = panoMultiRow;
    addPhotos({{100, 80}, {100, 80}, {100, 80}});
    editor().editMode = kEditAlign;
    // Image, then previous and next. Going by index alone, image 1 would have a next and image 2 a
    // previous; going by the reversed order, image 0 would have a previous. The expected values
    // fit the connections and neither of those readings.
    for (const auto& c : {std::make_tuple(0, false, true), std::make_tuple(1, true, false),
                          std::make_tuple(2, false, false)}) {
        editor().selectedIndex = std::get<0>(c);
        toolbox->FormUpdate();
        EXPECT_EQ(toolbox->prevButton->isEnabled(), std::get<1>(c)) << std::get<0>(c);
        EXPECT_EQ(toolbox->nextButton->isEnabled(), std::get<2>(c)) << std::get<0>(c);
    }
}

TEST_F(ToolboxTest, TheMultiRowLensStepPutsTheArrangementBackOnCancel)
{
    Arrangement arrangement;
    host.multiRow = &arrangement;
    project().document->type = panoMultiRow;
    addPhotos({{100, 80}, {100, 80}, {100, 80}});
    editor().editMode = kEditBlending; // another step keeps nothing
    toolbox->SetMode(kEditBlending, kToolboxStitchPartial);
    toolbox->show();
    toolbox->hide();
    EXPECT_EQ(arrangement.kept, 0);

    editor().editMode = kEditHorizon;
    toolbox->SetMode(kEditHorizon, kToolboxStitchPartial);
    // The same mode and action carry the title "Brennweite und Horizont einstellen" in a
    // single-row project, so the title depends on the document type too.
    EXPECT_EQ(toolbox->windowTitle(), QStringLiteral("Vorgaben"));
    toolbox->show();
    // The arrangement has been kept by the time the dialog is open, which gives Escape something
    // to go back to.
    EXPECT_EQ(arrangement.kept, 1);
    QTest::keyClick(toolbox.get(), Qt::Key_Escape);
    EXPECT_EQ(arrangement.restored, 1);
    EXPECT_FALSE(toolbox->isVisible());
}

TEST_F(ToolboxTest, SetOverlapRefreshesAndTellsTheMainWindowOnceEvenWhenRefused)
{
    addPhotos({{100, 80}, {100, 80}, {100, 80}});
    // Delivers whatever adding the photos has queued, so that late events don't count towards the
    // number taken next.
    QCoreApplication::processEvents();
    const int events = documentHost.events.overview;
    // The cases run in sequence on one dialog, so selected and busy are running states and not
    // values per call: the third case still expects the selection 2 left by the second.
    struct Case {
        tPanoEditMode mode;
        int index;
        int selected; // afterwards
        int busy;     // busy indicators opened so far
    };
    // Outside a step EditOV refuses; exposure selects without a roll-back;
    // the graphics step rolls nothing back and opens no busy indicator.
    const Case cases[] = {{kEditScroll, 1, 0, 1}, {kEditBrightness, 2, 2, 2}, {kEditGraphics, 1, 2, 2}};
    editor().selectedIndex = 0;
    int n = 0;
    for (const Case& c : cases) {
        editor().editMode = c.mode;
        toolbox->SetOverlap(c.index, true, kControlNone);
        ++n;
        EXPECT_EQ(editor().selectedIndex, c.selected) << c.mode;
        // One overview event per call, also for the refused kEditScroll, where the selection stays
        // at 0.
        EXPECT_EQ(documentHost.events.overview, events + n) << c.mode;
        EXPECT_EQ(host.busyShown, c.busy) << c.mode;
        // Equal to the number shown after each call, so an indicator is closed again even when the
        // change was refused.
        EXPECT_EQ(host.busyClosed, c.busy) << c.mode;
    }

    host.window = nullptr;
    // Without a window the call ends early: the event count stays where the loop left it.
    toolbox->SetOverlap(0, false, kControlNone);
    EXPECT_EQ(documentHost.events.overview, events + n);
}

TEST_F(ToolboxTest, SetOverlapFocusesTheAlignmentBoxOfTheControl)
{
    addPhotos({{1000, 600}, {1000, 600}, {1000, 600}});
    editor().editMode = kEditAlign;
    editor().selectedIndex = 0;
    toolbox->SetMode(kEditAlign, kToolboxStitchPartial);
    toolbox->show();
    toolbox->activateWindow();
    // hasFocus() is true only for a widget in the active window, so the dialog is made active
    // before any focus is checked.
    QApplication::setActiveWindow(toolbox.get());
    // kControlYaw belongs to the x box and kControlPitch to the y box. The casts give both pairs
    // one type, which the braced list needs.
    for (const auto& c : {std::make_pair(int(kControlYaw), static_cast<QSpinBox*>(toolbox->align->xBox())),
                          std::make_pair(int(kControlPitch), static_cast<QSpinBox*>(toolbox->align->yBox()))}) {
        // Index 0 is selected already, so the focus has to move even when the selection doesn't.
        toolbox->SetOverlap(0, false, c.first);
        EXPECT_TRUE(c.second->hasFocus()) << c.first;
        // The whole text must be selected, so that typing replaces the old value instead of adding
        // to it.
        EXPECT_EQ(c.second->findChild<QLineEdit*>()->selectedText(), c.second->text()) << c.first;
    }
    toolbox->hide();
}

TEST_F(ToolboxTest, ShowingTwiceDisablesOnceAndHidingEnablesOnce)
{
    QWidget main;
    main.setGeometry(100, 50, 900, 600);
    host.main = &main;
    editor().editMode = kEditBlending;
    toolbox->SetMode(kEditBlending, kToolboxStitchPartial);
    // Set to something other than 0 first, so that the reset done by showing can be seen.
    globalConfig.horizonToolState = 1;

    toolbox->show();
    toolbox->show();
    EXPECT_EQ(host.disables, 1);
    EXPECT_EQ(globalConfig.horizonToolState, 0);
    const int W = main.width(), w = toolbox->width();
    // The centre of the dialog is placed at a ninth plus two thirds of the main window's width.
    // With x 100 and a width of 900 that is 100 + 100 + 600 = 800, and half the dialog's width is
    // taken off. The divisions are integer divisions and must be written in this order to match.
    EXPECT_EQ(toolbox->x(), main.x() + W / 9 + (2 * W) / 3 - w / 2);

    toolbox->hide();
    // The second hide must not enable the main window again, or the calls to disable and enable
    // would no longer balance.
    toolbox->hide();
    EXPECT_EQ(host.enables, 1);

    host.window = nullptr; // without a window the main window is still disabled
    toolbox->show();
    EXPECT_EQ(host.disables, 2);
    toolbox->hide();
    EXPECT_EQ(host.enables, 2);
}

TEST_F(ToolboxTest, EscapeCancelsOnlyTheConfiguringSteps)
{
    editor().editMode = kEditBlending;
    toolbox->SetMode(kEditBlending, kToolboxStitchPartial);
    toolbox->show();
    QTest::keyClick(toolbox.get(), Qt::Key_Escape);
    // In the blending step Escape must be swallowed: the dialog stays open.
    EXPECT_TRUE(toolbox->isVisible());
    toolbox->hide();

    auto* focal = new StandInPanel(toolbox.get());
    toolbox->focal = focal;
    editor().editMode = kEditHorizon;
    toolbox->SetMode(kEditHorizon, kToolboxStitchPartial);
    PanoramaOptions& options = project().options;
    // Written after SetMode and before show, so the values Escape brings back must be taken when
    // the dialog opens and not when the step is chosen.
    options.config.focalLength = 24.0;
    options.lensMode = 1;
    options.adaptiveBlending = false;
    toolbox->show();
    options.config.focalLength = 50.0; // the lens group ...
    options.lensMode = 3;
    options.adaptiveBlending = true; // ... and an option outside it
    QTest::keyClick(toolbox.get(), Qt::Key_Escape);
    EXPECT_FALSE(toolbox->isVisible());
    EXPECT_EQ(options.config.focalLength, 24.0);
    EXPECT_EQ(options.lensMode, 1);
    // Cancel puts back the lens group alone. The other option keeps the value it got while the
    // dialog was open.
    EXPECT_TRUE(options.adaptiveBlending);
    EXPECT_EQ(focal->cancels, 1);
}

TEST_F(ToolboxTest, LensGroupTakesAndPutsBackEveryLensFieldAndNothingElse)
{
    PanoramaOptions& o = project().options;
    o.config.filmWidth = 36;
    o.config.converterFactor = 1400;
    o.focalSearchSetting = 2;
    o.barrelDistortion = 7;
    o.falloffModeMr = 0;
    o.autoOptimize = true;
    // A copy by value: the changes below must not reach it. Each lens field then gets a different
    // value, for example filmWidth from 36 to 23.6, so a field left out by of() or putBack() would
    // fail its check.
    const LensGroup taken = LensGroup::of(o);
    o.config.filmWidth = 23.6;
    o.config.converterFactor = 1000;
    o.focalSearchSetting = 0;
    o.barrelDistortion = 0;
    o.falloffModeMr = 1;
    o.autoOptimize = false;
    o.config.overallEV = 1.5; // exposure is not a lens setting
    o.wbMatch = true;
    taken.putBack(o);
    EXPECT_EQ(o.config.filmWidth, 36);
    EXPECT_EQ(o.config.converterFactor, 1400);
    EXPECT_EQ(o.focalSearchSetting, 2);
    EXPECT_EQ(o.barrelDistortion, 7);
    EXPECT_EQ(o.falloffModeMr, 0);
    EXPECT_TRUE(o.autoOptimize);
    EXPECT_EQ(o.config.overallEV, 1.5);
    EXPECT_TRUE(o.wbMatch);
}

TEST_F(ToolboxTest, CancelOfAnImageCropReturnsToImageSelection)
{
    addPhotos({{100, 80}, {100, 80}, {100, 80}});
    project().state.stage = kStageImagesLoaded;
    editor().enterEditMode(kEditCrop2, 1); // the other photos are parked
    ASSERT_EQ(editor().editMode, kEditCrop2);
    // Cropping leaves one photo in the document; the test has to start from this state, or the
    // return to three below would prove nothing.
    ASSERT_EQ(project().document->images.size(), 1u);
    editor().selectedIndex = 7; // beyond the last image
    toolbox->SetMode(kEditCrop, kToolboxCropImage);
    toolbox->show();
    QTest::mouseClick(toolbox->CancelButton, Qt::LeftButton);
    EXPECT_FALSE(toolbox->isVisible());
    EXPECT_EQ(project().document->images.size(), 3u);
    EXPECT_EQ(editor().editMode, kEditSelect);
    // The index 7 is brought down to the last photo, 3 - 1 = 2. The parked photos have to be back
    // before that: limited against the single cropped photo it would end at 0.
    EXPECT_EQ(editor().selectedIndex, 2);
    EXPECT_EQ(host.controlUpdates, 1);
    EXPECT_EQ(host.enables, 1);
}

TEST_F(ToolboxTest, MainWindowSideReachesTheDialog)
{
    // The dialog as the main window sees it: a narrow interface through which it asks for
    // visibility, clicks the confirming button and closes.
    ToolboxHost* side = toolbox->mainWindowSide();
    editor().editMode = kEditBlending;
    toolbox->SetMode(kEditBlending, kToolboxStitchPartial);
    EXPECT_FALSE(side->isVisible());
    toolbox->show();
    EXPECT_TRUE(side->isVisible());
    int readyClicks = 0, okClicks = 0;
    QObject::connect(toolbox->ReadyButton, &QPushButton::clicked, [&]() { ++readyClicks; });
    QObject::connect(toolbox->OkButton, &QPushButton::clicked, [&]() { ++okClicks; });
    // Picks the button that the current kind shows. Blending is of the Ready kind, so the hidden
    // OK button must not receive a click.
    side->clickReadyOrOk();
    EXPECT_EQ(readyClicks, 1);
    EXPECT_EQ(okClicks, 0);
    side->close(); // ends the step as Cancel does
    EXPECT_FALSE(toolbox->isVisible());
}

TEST_F(ToolboxTest, UpdateColorButtonPaintsASwatchWithAnOutline)
{
    QPushButton button;
    button.setIconSize(QSize(16, 12));
    ToolboxDialog::UpdateColorButton(&button, QColor(200, 10, 10));
    const QImage image = button.icon().pixmap(QSize(16, 12)).toImage();
    // Checked first because QIcon never enlarges a pixmap; a smaller swatch would make the pixel
    // positions below meaningless.
    ASSERT_EQ(image.size(), QSize(16, 12));
    EXPECT_EQ(image.pixelColor(8, 6), QColor(200, 10, 10));
    // The four corners and a point each on the top and left edges. The last column is 15 and the
    // last row 11, so an outline drawn one pixel too wide or too narrow misses the corners.
    for (const QPoint p : {QPoint(0, 0), QPoint(15, 0), QPoint(15, 11), QPoint(0, 11), QPoint(8, 0), QPoint(0, 6)})
        EXPECT_EQ(image.pixelColor(p), QColor(48, 48, 48)) << p.x() << "," << p.y();
}

} // namespace
