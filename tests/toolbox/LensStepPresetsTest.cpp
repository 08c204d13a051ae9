// The stitch commands' way into the lens step, as the program wires it:
// Yes to the presets question opens the tool box on the lens page with the
// stitch it is to continue, and closing the page resumes that stitch.
#include "../app/AppFixture.h"

#include "app/LensStepPresets.h"
#include "app/Startup.h"
#include "app/ZentrelQT.h"
#include "core/PanoImage.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoramaEditorHelper.h"
#include "project/InputImage.h"
#include "project/PanoramaProject.h"
#include "toolbox/ToolboxDialog.h"
#include "toolbox/ToolboxFocal.h"

#include <QAbstractButton>
#include <QMessageBox>

#include <gtest/gtest.h>

namespace {

// One parameterised test drives the main window from a stitch command, through the modal question,
// onto the lens page and out again by OK or Cancel. The action of each case is checked while the
// page is open and its resumed name once the page has closed. RecordingStitch takes the place of
// the wired commands just before the closing click, so the resumption arrives as a string in its
// list. The tool box and the presets object are reached through pointers that outlive the steps
// and are cleared at the end.
class RecordingStitch : public StitchCommands {
public:
    void stitchPartial() override { calls.push_back("partial"); }
    void stitchClosedRow() override { calls.push_back("closed"); }
    std::vector<std::string> calls;
};

struct PresetsCase {
    bool closedRow;
    int action;
    const char* resumed;
    bool ok; // closed with OK, else with Cancel
};

class LensStepFromStitch : public ::testing::TestWithParam<PresetsCase> {};

TEST_P(LensStepFromStitch, YesOpensTheLensPageAndClosingItResumesTheStitch)
{
    const PresetsCase c = GetParam();
    apptest::Folders folders;
    ZentrelQT main;
    main.show();
    zentrel::programHooks().makeToolbox(main);
    ASSERT_NE(Toolbox, nullptr);
    ASSERT_NE(main.stitchPresets, nullptr);
    MDIChildWin* window = main.createMDIChild(L"Test", kvl::panoSingleRow);
    ASSERT_NE(window, nullptr);
    auto& images = window->project->document->images;
    for (int i = 0; i < 2; ++i) {
        auto* image = new kvl::InputImage;
        image->useCount = 1;
        image->workImage = new kvl::PanoImage(300, 200, kvl::pxBGRA8);
        images.push_back(image);
    }
    // The images went straight into the list without a loader, so the size update and the stage
    // are done by hand, before the command looks at the project.
    window->project->document->SizeUpdate();
    window->project->state.stage = 1;

    QString asked;
    // The driver has to exist before the command is triggered: the question is modal, and the
    // trigger does not return until someone has answered it.
    dialogtest::ModalDriver yes([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        asked = box->text();
        box->button(QMessageBox::Yes)->click();
    });
    if (c.closedRow)
        main.on_actionStitch360_triggered();
    else
        main.on_actionStitchPartial_triggered();
    EXPECT_EQ(asked, QStringLiteral("Keine Vorgaben für Brennweite und Horizont eingestellt! Jetzt einstellen?"));
    EXPECT_TRUE(Toolbox->isVisible());
    EXPECT_EQ(Toolbox->currentTool, Toolbox->focal);
    EXPECT_EQ(Toolbox->action, c.action);
    EXPECT_EQ(window->project->editor->editMode, kvl::kEditHorizon);
    EXPECT_TRUE(Toolbox->focalPage->stitchPending);
    EXPECT_TRUE(window->project->options.presetsAsked);
    EXPECT_TRUE(window->project->options.config.lensConfirmed) << "the page was shown";

    RecordingStitch stitch;
    StitchCommands* wired = Toolbox->focalPage->stitchCommands;
    // The recorder is a local object. The wired pointer is kept and put back below, so that the
    // page does not hold an address that dies with this scope.
    Toolbox->focalPage->stitchCommands = &stitch;
    (c.ok ? Toolbox->OkButton : Toolbox->CancelButton)->click();
    EXPECT_EQ(stitch.calls, std::vector<std::string>{c.resumed});
    EXPECT_FALSE(Toolbox->isVisible());
    EXPECT_FALSE(Toolbox->focalPage->stitchPending);
    Toolbox->focalPage->stitchCommands = wired;

    main.closingAll = true;
    window->project->state.modified = false;
    window->close();
    delete Toolbox;
    // The main window is destroyed after this line, so it must first let go of the tool box
    // deleted just above.
    main.setToolbox(nullptr);
    main.stitchPresets = nullptr;
}

// Cancel is expected to resume the stitch just as OK does: the second and third cases differ only
// in the button and both name "closed".
INSTANTIATE_TEST_SUITE_P(Commands, LensStepFromStitch,
                         ::testing::Values(PresetsCase{false, kToolboxStitchPartial, "partial", true},
                                           PresetsCase{true, kToolboxStitch360, "closed", false},
                                           PresetsCase{true, kToolboxStitch360, "closed", true}));

} // namespace
