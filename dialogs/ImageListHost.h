// What the image list dock needs of the main window beyond its project
// window's DocumentHost: the main window's actions by object name (for the
// dock's tool bar and context menu), the refresh of the image actions before
// a context menu, the active project window, opening the alignment tool on
// one image and the question before a finished panorama is discarded. The
// main window implements it; tests use a fake.
// GUI thread only.
#pragma once

class MDIChildWin;
class QAction;
class QWidget;

namespace kvl {
class PanoramaBase;
}

class ImageListHost {
public:
    // The main window's action of that object name; null when none.
    virtual QAction* mainAction(const char* objectName) = 0;
    // Enables or hides the image actions for the active project's state
    // and selection.
    virtual void refreshImageActions() = 0;
    // The active project window; null when none.
    virtual MDIChildWin* activeProjectWindow() = 0;
    // Opens the image-alignment step on image (-1: the one at the view's
    // scroll position) with one value (kvl::tToolControl) focused.
    virtual void openImageAlign(MDIChildWin* window, int image, int control) = 0;
    // Asks whether the finished panorama may be discarded: 0 yes, non-zero
    // when the user declined.
    virtual int discardWarning(kvl::PanoramaBase* panorama) = 0;

protected:
    ~ImageListHost() = default;
};
