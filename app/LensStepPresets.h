// LensStepPresets: the stitch commands' way into the lens step of the tool
// box. Before a first stitch it switches the lens page's EXIF focal-length
// button and, when the user wants to set the presets first, opens the lens
// step with the stitch it is to continue; the lens page resumes that stitch
// through the main window's commands when it is closed. Built by the
// program's wiring once the tool box exists; GUI thread only.
#pragma once

#include "app/StitchPresets.h"
#include "toolbox/ToolboxFocal.h"

class ToolboxDialog;
class ZentrelQT;

class LensStepPresets : public StitchPresets, public StitchCommands {
public:
    LensStepPresets(ZentrelQT& main, ToolboxDialog& toolbox);

    void setExifFocalLength(MDIChildWin* window, bool on) override;
    void openBeforeStitch(MDIChildWin* window, int toolboxAction) override;

    void stitchPartial() override;
    void stitchClosedRow() override;

private:
    ZentrelQT& main;
    ToolboxDialog& toolbox;
};
