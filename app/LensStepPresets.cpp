/*
 * Links the stitch commands with the lens page of the tool box. openBeforeStitch() marks the
 * stitch as pending and brings up the page; stitchPartial() and stitchClosedRow() lead back to the
 * main window's commands.
 */
#include "app/LensStepPresets.h"

#include "app/ZentrelQT.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoramaEditorHelper.h"
#include "project/PanoramaProject.h"
#include "toolbox/ToolboxDialog.h"

LensStepPresets::LensStepPresets(ZentrelQT& mainWindow, ToolboxDialog& box) : main(mainWindow), toolbox(box) {}

void LensStepPresets::setExifFocalLength(MDIChildWin* window, bool on)
{
    ToolboxFocal* focal = toolbox.focalPage;
    if (!focal || !window) return;
    focal->form().exifButton->setChecked(on);
    // setChecked() does not emit clicked(), so the page's handler is called directly. Switching
    // off changes the button alone.
    if (on) focal->exifButtonClicked();
}

void LensStepPresets::openBeforeStitch(MDIChildWin* window, int toolboxAction)
{
    ToolboxFocal* focal = toolbox.focalPage;
    if (!focal || !window || !window->project || !window->project->editor) return;
    focal->stitchPending = true;
    window->project->editor->enterEditMode(kvl::kEditHorizon, 0);
    window->EditMode(kvl::kEditHorizon);
    toolbox.SetMode(kvl::kEditHorizon, toolboxAction);
    toolbox.show();
    toolbox.raise();
    toolbox.activateWindow();
}

void LensStepPresets::stitchPartial() { main.on_actionStitchPartial_triggered(); }

void LensStepPresets::stitchClosedRow() { main.on_actionStitch360_triggered(); }
