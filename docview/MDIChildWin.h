// MDIChildWin: the document window of one open project, a sub-window of the
// main window's MyMDIArea. It owns the project record (panorama, edit-mode
// controller), the view state, the renderer, the current mouse tool and the
// canvas; it asks to save on close, shows the title, rotates photos before
// stitching, routes two edit modes' keys to the tool box and carries the
// zoom and scroll commands. It reaches the main window and the tool box only
// through its DocumentHost. GUI thread only; a failed save keeps it open.
#pragma once

#include "docview/ProjectWindowView.h"
#include "project/PanoramaBase.h"

#include <QMdiSubWindow>

#include <string>

#include "ui_MDIChildWin.h"

class DocumentHost;
class ImageManageWidget;
class MDIChildWin;
class PanoScrollCanvas;
class QMainWindow;

namespace kvl {
class BaseMouseHandler;
class DisplayProps;
class PanoramaProject;
class Renderer3D;
class ViewRenderer;
class ViewTool;
}

// Custom event posted to a document window to open the alignment of one
// overlap; carries the overlap index.
class OpenImgAlignEvent : public QEvent {
public:
    static constexpr QEvent::Type kType = QEvent::Type(1751);
    explicit OpenImgAlignEvent(int overlap) : QEvent(kType), overlap(overlap) {}
    int overlap;
};

class MDIChildWin : public QMdiSubWindow, public Ui::MDIChildWin, public ProjectWindowView {
    Q_OBJECT
public:
    // Events sent to the host's receiver: the zoom or the scroll positions
    // changed (1710); the overview pictures must be rendered again (1711).
    static constexpr QEvent::Type kViewChangedEvent = QEvent::Type(1710);
    static constexpr QEvent::Type kOverviewEvent = QEvent::Type(1711);

    MDIChildWin(QWidget* parent, const std::wstring& name, kvl::tPanoramaType kind, DocumentHost* host);
    ~MDIChildWin() override;

    void firstInit();

    // What the main window reads of this window (ProjectWindowView).
    QMdiSubWindow* subWindow() override { return this; }
    ProjectControlState controlState() override;
    QString documentName() override;
    kvl::PanoramaBase* document() override { return project ? project->document : nullptr; }
    QAbstractScrollArea* viewCanvas() override;
    void updateTitle() override { UpdateTitle(); }
    void setViewPages(bool present) override;
    QSize sizeHint() const override;
    void UpdateTitle();
    void EditMode(kvl::tPanoEditMode mode);
    void ZoomTo(int step);
    void ZoomFullView();
    void ZoomFullHeight();
    void ScrollToOverlap(int overlap);
    // The view's crop band in screen coordinates (its corners' bounding
    // box, also where it runs past the view), empty when there is none; and
    // the view itself on the screen.
    QRect cropBandOnScreen() const;
    QRect viewOnScreen() const;
    // Whether stitching may go on without asking about the temporary
    // folder; false when the user wants to choose another one.
    bool CheckTempDirSpace();
    void setTabVisible(QWidget* page, bool show);
    void gridAlignChanged(bool grid);
    // The 3D view's blend rule of a multi-row document: the images averaged
    // (the grid arrangement, the alignment) or the hovered one on top.
    void setViewBlend(bool blend);
    void updateImgManagerSelection();
    void updateImgManagerImage(int image);
    void deselectAll();
    void rotate(int degrees, bool selectedOnly);

    // The window handle the host's callbacks (scrollBars) take: this window
    // as the main window's view of it, and back.
    void* hostHandle() { return static_cast<ProjectWindowView*>(this); }
    static MDIChildWin* fromHostHandle(void* handle)
    {
        return handle ? static_cast<MDIChildWin*>(static_cast<ProjectWindowView*>(handle)) : nullptr;
    }

    // Sends one of the two events to the host's receiver, synchronously.
    void notifyHost(QEvent::Type type);
    // Installs a renderer or a tool (owned); the previous one is deleted.
    void setRenderer(kvl::ViewRenderer* r);
    void setTool(kvl::ViewTool* t);
    // Fills a new tool's common members and installs it.
    void installTool(kvl::BaseMouseHandler* t);

    DocumentHost* host = nullptr;
    QMainWindow* inner = nullptr;
    int lastScrollX = 0, lastScrollY = 0;
    int tabScroll[3][2] = {};
    // Per display sub-mode of a multi-row project: the pan and tilt the 3D
    // and flat views looked at when last left (degrees).
    double tabAngles[3][2] = {};
    bool flatViewShown = false;
    kvl::PanoramaProject* project = nullptr;
    kvl::DisplayProps* view = nullptr;
    kvl::ViewRenderer* renderer = nullptr;
    // The same renderer where the window made it for a multi-row document.
    kvl::Renderer3D* renderer3D = nullptr;
    kvl::ViewTool* tool = nullptr;
    PanoScrollCanvas* canvas = nullptr;
    ImageManageWidget* imgManager = nullptr;
    bool spaceCheckDone = false;
    // The folder and base name of the last output written from a project
    // that was never saved: its first project save proposes them.
    std::wstring outputBaseName;
    bool imageTooltips = false;
    bool contextMenuEnabled = false;
    bool busy = false;
    bool restoreSizePending = true;

    // The temporary-space check's view of the file system: free bytes below
    // a folder, -1 when unknown. Tests replace it.
    static int64_t (*freeSpaceQuery)(const std::wstring& folder);

public slots:
    void mainControlChanged(int);
    void windowStateChanged(Qt::WindowStates oldState, Qt::WindowStates newState);
    // The image-list dock and its content back to their minimum of 156 x
    // 171 once the dock has taken its remembered size, so that the user can
    // make it smaller than it opened.
    void resetMinDockSize();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void customEvent(QEvent* event) override;

private:
    void giveCloseItsOwnKey();
    bool isActiveDocument() const;
    void zoomBoxToStep();
    void repaintView();
    // The parts of EditMode: the tool box's step, the view scrolled to the
    // current photo, the straighten mode's tabs.
    void showToolboxStep(kvl::tPanoEditMode mode, int action);
    void scrollToImage(int image);
    void showFlatTabOnly();
    // Makes a display tab current when it is present, then the display
    // change as a tab click does it.
    void showTab(QWidget* page);
};
