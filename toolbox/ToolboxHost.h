// What the main window and the host table need of the floating tool box:
// its update, visibility, overlap focus and the buttons that end a mode.
// The tool box implements it and is set on the main window
// (ZentrelQT::setToolbox); without one the tool box counts as closed.
// GUI thread only.
#pragma once

#include <QtGlobal>

class ToolboxHost {
public:
    virtual ~ToolboxHost() = default;

    virtual void formUpdate() = 0;
    virtual bool isVisible() = 0;
    virtual void setOverlap(int index, bool flag, int control) = 0;
    // Clicks ReadyButton when it is visible, else OkButton.
    virtual void clickReadyOrOk() = 0;
    virtual void close() = 0;
    // An edit-mode change of the active document window: no page current;
    // the page of mode with its action, shown; hidden.
    virtual void clearPage() = 0;
    virtual void showStep(int mode, int action) = 0;
    virtual void hide() = 0;
    // Replaces what the open step's Ready continues with (the import of a
    // panorama that is straightened first goes on to stitching and
    // rendering). A host without a tool box has no step to change.
    virtual void setAction(int action) { qWarning("the tool box cannot take action %d", action); }
};
