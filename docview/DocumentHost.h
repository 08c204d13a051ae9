// DocumentHost: what a document window needs of the main window that holds
// it and of the tool box beside it: refreshing the controls, saving, opening
// projects, the document count, the quit state, the zoom box, the receiver of
// the overview events and the tool-box steps and panel keys. The main window
// implements it and hands it to every document window it creates; tests use
// a fake. GUI thread only.
#pragma once

#include <string>
#include <vector>

class QComboBox;
class QMenu;
class QObject;
class MDIChildWin;

namespace kvl {
class HotspotPanelLink;
}

class DocumentHost {
public:
    // Recomputes the enabled and checked state of every control.
    virtual void UpdateControls() = 0;
    // Saves the window's project; false when it was not saved (the host has
    // told the user why).
    virtual bool saveProject(MDIChildWin* window) = 0;
    // Opens a new empty project window.
    virtual void onNewProject() = 0;
    // Opens a project file in a window of its own.
    virtual void loadProject(const std::wstring& path, bool quiet) = 0;
    // Opens the alignment of one overlap of the window's project.
    virtual void openImageAlign(MDIChildWin* window, int overlap, int control) = 0;
    // Documents created so far (the number of the next one).
    virtual int documentCount() const = 0;
    // True while the program closes every window to quit.
    virtual bool quitting() const = 0;
    // The receiver of the zoom-or-scroll (1710) and overview (1711) events.
    virtual QObject* eventReceiver() = 0;
    // The zoom box of the tool bar (index 14 - zoom step); may be null.
    virtual QComboBox* zoomBox() = 0;
    // The menu of input-image commands; may be null.
    virtual QMenu* menuInputImages() = 0;

    // The tool box: whether it shows a step, and ending that step before the
    // window goes: a project about to be saved ends it with Ready (else OK),
    // one that is discarded with Cancel.
    virtual bool toolboxVisible() = 0;
    virtual void toolboxEndForSave() = 0;
    virtual void toolboxCancel() = 0;
    // The tool box's side of an edit-mode change: no page current; the page
    // of an editing step (mode) with what its Ready or OK continues
    // (action), shown; hidden.
    virtual void toolboxClearPage() = 0;
    virtual void toolboxShowStep(int mode, int action) = 0;
    virtual void toolboxHide() = 0;
    // Key actions of the tile-details panel (0 up, 1 down, 2 left, 3 right)
    // and of the hotspot panel.
    virtual void tileMoveClick(int direction) = 0;
    virtual void tileNext() = 0;
    virtual void tilePrevious() = 0;
    virtual void tileReset() = 0;
    virtual void deleteHotspot() = 0;

    // The image-list dock of a document window, when the host shows one:
    // whether it is visible, its selection (indices in image order) and
    // focused row, one row by lens group and rank (-1, -1: none), all rows or
    // the selected ones, clearing its selection, and its minimum size.
    virtual bool imageListVisible(MDIChildWin* window) = 0;
    virtual void imageListSelect(MDIChildWin* window, const std::vector<int>& selected, int focus) = 0;
    virtual void imageListUpdateItem(MDIChildWin* window, int group, int rank) = 0;
    virtual void imageListUpdateItems(MDIChildWin* window, bool selectedOnly) = 0;
    virtual void imageListRearrange(MDIChildWin* window) = 0;
    virtual void imageListClearSelection(MDIChildWin* window) = 0;
    // The dock and its content get their minimum size of 156 x 171.
    virtual void imageListResetMinimumSize(MDIChildWin* window) = 0;

    // The hotspot panel's side of the hotspot tool; null while the tool box
    // has no hotspot panel: nothing can then be armed for placing, and placed
    // pictures join no last-used list.
    virtual kvl::HotspotPanelLink* hotspotPanel() { return nullptr; }

    // Whether the window may close now. While its project is being
    // stitched the host asks first; it then closes the window itself once
    // the stitch has ended, so the project is never taken from under it.
    virtual bool mayCloseNow(MDIChildWin* window)
    {
        (void)window;
        return true;
    }

    // The window is being destroyed: the host forgets it before any of its
    // parts go.
    virtual void windowDestroyed(MDIChildWin* window) { (void)window; }

protected:
    ~DocumentHost() = default;
};
