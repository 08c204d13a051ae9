// OK and Reset of the tool box: in the lens step OK finishes its page, in
// the finishing step OK renders through the render panel and Reset proposes
// its size anew. The commands of the other
// steps join here as their panels take them over.
#include "toolbox/ToolboxDialog.h"

#include "docview/MDIChildWin.h"
#include "docview/PanoramaEditorHelper.h"
#include "docview/ViewParts.h"
#include "project/PanoramaProject.h"
#include "toolbox/ToolboxBase.h"
#include "toolbox/ToolboxRender.h"

using namespace kvl;

void ToolboxDialog::on_OkButton_clicked()
{
    MDIChildWin* window = activeWindow();
    if (!window) {
        hide();
        return;
    }
    if (window->project->editor->editMode == kEditHorizon) {
        window->project->state.modified = true;
        if (ToolboxBase* lens = lensPanel()) lens->okClicked(window);
        hide();
        return;
    }
    // Only the lens and finishing steps have an OK of their own so far; the
    // others leave their step open rather than close it half done.
    if (action != kToolboxRender || !render) return;
    // An image file whose format cannot hold the output, and a save dialog
    // that did not change that: back to the panel, nothing rendered.
    if (!render->outputWritable(window)) return;
    render->okClicked(window);
    window->project->state.modified = true;
    hide();
}

void ToolboxDialog::on_ResetButton_clicked()
{
    MDIChildWin* window = activeWindow();
    if (!window) return;
    // Only the finishing step has a Reset of its own so far.
    if (window->project->editor->editMode != kEditCrop || !render) return;
    render->resetClicked(window);
    window->project->document->SizeUpdate();
    if (window->renderer) window->renderer->setInvalid();
    repaintCanvas(window);
    window->notifyHost(MDIChildWin::kOverviewEvent);
    FormUpdate();
}
