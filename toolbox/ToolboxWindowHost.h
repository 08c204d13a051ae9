// ToolboxWindowHost: what the tool box needs of the main window around it:
// the active document window (whose project, edit-mode controller, view
// state, canvas and title the tool box then uses directly), the arrangement
// of a multi-row window, the main window's frame for placing the dialog,
// disabling and re-enabling the main window's controls, the busy indicator,
// the screen scaling of a freshly built widget tree, the stitch and render
// commands that a finished step continues with, and the main window's notice
// and name proposal for a saved panorama. The main window
// implements it; without one every call of the tool box finds no active
// window. GUI thread only; nothing fails.
#pragma once

#include <string>

class MDIChildWin;
class MultiRowArrangement;
class QWidget;

namespace kvl {
class PanoramaBase;
}

class ToolboxWindowHost {
public:
    virtual ~ToolboxWindowHost() = default;

    // The document window the commands act on; null when none is active.
    virtual MDIChildWin* activeWindow() = 0;
    // The arrangement of a multi-row project's window; null for every other.
    virtual MultiRowArrangement* arrangement(MDIChildWin* window) = 0;
    // The main window: its frame places the dialog.
    virtual QWidget* mainWindow() = 0;
    // The main window's menus and tool bars off and on again, and the one
    // computation of every control's state.
    virtual void disableAll() = 0;
    virtual void enableAll() = 0;
    virtual void updateControls() = 0;
    // The busy indicator around a roll-back or a re-blend.
    virtual void showBusy() = 0;
    virtual void closeBusy() = 0;
    // Scales a widget tree built from its form for the screen.
    virtual void scaleForScreen(QWidget* widget) = 0;
    // The main window's workflow commands that Ready continues with: the
    // partial stitch of the active project and the render of its panorama.
    virtual void stitchPartial() = 0;
    virtual void renderPanorama() = 0;
    // The notice that a chosen output size passes a file format's limits,
    // as the main window shows it before its own save (unless turned off).
    virtual void formatLimitNotice() = 0;
    // The output name proposed from the first photo's file name; empty when
    // there is none.
    virtual std::wstring nameFromSource(kvl::PanoramaBase& panorama) = 0;
};
