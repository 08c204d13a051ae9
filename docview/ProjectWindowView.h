// What the main window needs of one project window: its document's state
// for the control state, its busy mark, its canvas (scroll bars, cursor,
// drops), its title and its display-mode pages. The document window
// implements it and registers each window with the main window
// (ZentrelQT::addProjectWindow); until then the main window simply has no
// project windows. GUI thread only.
#pragma once

#include <QString>

class QAbstractScrollArea;
class QMdiSubWindow;

namespace kvl {
class PanoramaBase;
}

// The state of a project that decides which commands can be used.
struct ProjectControlState {
    bool document = false;   // the window holds a document
    int stage = 0;           // stitch stage
    int images = 0;          // number of input images
    int selected = 0;        // number of selected input images
    bool firstSelected = false;
    bool lastSelected = false;
    int kind = 0;            // 0 single-row panorama, 1 document
    int mode = 0;            // edit mode
    int current = -1;        // current image index
    bool imported = false;   // an imported finished panorama
    bool result = false;     // a rendered result image exists
    int hotspots = 0;
    bool imageList = false;  // the window's image list dock is open
};

// The document's part of the state (stage, images, selection, kind,
// imported, result, hotspots); the window adds its mode, current image and
// image list.
ProjectControlState documentControlState(kvl::PanoramaBase& document);

class ProjectWindowView {
public:
    virtual ~ProjectWindowView() = default;

    virtual QMdiSubWindow* subWindow() = 0;
    virtual ProjectControlState controlState() = 0;
    // The window's project name as the Window menu lists it.
    virtual QString documentName() = 0;
    // The window's document, for the dialogs that show it; null when none.
    virtual kvl::PanoramaBase* document() { return nullptr; }

    // Set by DisableAll for the length of a long operation.
    bool controlsDisabled = false;

    // The view canvas; null before the window built it.
    virtual QAbstractScrollArea* viewCanvas() = 0;
    // The extents the scroll-bar host slot remembers (0 horizontal, 1 vertical).
    int canvasExtent[2] = {0, 0};
    virtual void updateTitle() = 0;
    // The 3D and 2D view pages of the display-mode tabs: present or not.
    virtual void setViewPages(bool present) = 0;
};
