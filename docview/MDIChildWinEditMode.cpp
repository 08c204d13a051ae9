// The screen side of an edit-mode change of the document window: the mouse
// tool of the mode, the tool box's page, the help box, the view's place and
// the image-list dock. The project side (roll-back, snapshot, selection) is
// the edit-mode controller's and runs before.
#include "docview/AlignMouseHandler.h"
#include "docview/BlendMouseHandler.h"
#include "docview/BrightMouseHandler.h"
#include "docview/CropMouseHandler.h"
#include "docview/DetailsMouseHandler.h"
#include "docview/DisplayProps.h"
#include "docview/DocumentHost.h"
#include "docview/GraphicsMouseHandler.h"
#include "docview/HorizonMouseHandler.h"
#include "docview/HotspotsMouseHandler.h"
#include "docview/ImgSelectMouseHandler.h"
#include "docview/MDIChildWin.h"
#include "docview/Mouse3DHandler.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PanoramaEditorHelper.h"
#include "docview/ScrollMouseHandler.h"
#include "docview/TooltipWindow.h"
#include "core/PanoImage.h"
#include "dialogs/ImageManageWidget.h"
#include "project/PanoramaProject.h"

#include <QScrollBar>
#include <QtGlobal>

using namespace kvl;

namespace {

// What Ready or OK of the tool box continues with (the tool box's actions).
constexpr int kActionStitchPartial = 1;
constexpr int kActionRender = 2;
constexpr int kActionCropImage = 3;
constexpr int kActionHotspots = 5;

} // namespace

void MDIChildWin::installTool(BaseMouseHandler* t)
{
    // Before the first showing the window has no view to hand a tool; its
    // first tool comes with the view.
    // A multi-row document keeps the tool of its first showing in every
    // mode; the mode reaches it through its EditMode.
    if (!view || (tool && project && project->document && project->document->type == panoMultiRow)) {
        delete t;
        return;
    }
    t->view = view;
    t->renderer = renderer;
    t->project = project;
    t->panorama = project ? project->document : nullptr;
    t->window = this;
    t->wheelAccum = 0;
    t->distanceFactor = 1.0;
    setTool(t);
}

void MDIChildWin::showToolboxStep(tPanoEditMode mode, int action)
{
    if (host) host->toolboxShowStep(mode, action);
}

void MDIChildWin::scrollToImage(int image)
{
    const PanoramaBase* p = project ? project->document : nullptr;
    if (!p || !view || !canvas || image < 0 || image >= int(p->images.size())) return;
    const PanoImage* w = p->images[size_t(image)]->workImage;
    if (!w) return;
    const int x = zoomToWindow(w->srState.placeX, view->zoom);
    canvas->horizontalScrollBar()->setValue(x - canvas->viewport()->width() / 10);
}

void MDIChildWin::showFlatTabOnly()
{
    QWidget* currentPage = DisplayModeTab->currentWidget();
    setTabVisible(View2DTab, true);
    if (currentPage == InputImagesTab || currentPage == View3DTab) {
        DisplayModeTab->setCurrentWidget(View2DTab);
        mainControlChanged(DisplayModeTab->currentIndex());
    }
    ZoomFullView();
    if (DisplayModeTab->isVisible()) {
        setTabVisible(View3DTab, false);
        setTabVisible(InputImagesTab, false);
    }
}

void MDIChildWin::EditMode(tPanoEditMode mode)
{
    if (host) host->toolboxClearPage();
    imageTooltips = contextMenuEnabled = false;
    TooltipWindow* help = renderer ? renderer->helpWindow() : nullptr;
    const auto helpOff = [help]() {
        if (help) help->shown = false;
    };
    const int s = project && project->editor ? project->editor->selectedIndex : -1;
    switch (mode) {
    case kEditScroll:
        installTool(new ScrollMouseHandler);
        if (host) host->toolboxHide();
        if (help) {
            help->rendered = false;
            help->shown = true;
        }
        break;
    case kEditSelect:
        installTool(new ImgSelectMouseHandler);
        imageTooltips = contextMenuEnabled = true;
        break;
    case kEditHorizon:
        installTool(new HorizonMouseHandler);
        showToolboxStep(mode, kActionStitchPartial);
        helpOff();
        break;
    case kEditAlign:
        installTool(new AlignMouseHandler);
        showToolboxStep(mode, kActionStitchPartial);
        helpOff();
        ScrollToOverlap(s);
        break;
    case kEditBrightness:
        installTool(new BrightMouseHandler);
        showToolboxStep(mode, kActionStitchPartial);
        helpOff();
        scrollToImage(s);
        break;
    case kEditCrop:
    case kEditCrop2:
        installTool(new CropMouseHandler);
        showToolboxStep(kEditCrop, mode == kEditCrop ? kActionRender : kActionCropImage);
        helpOff();
        break;
    case kEditHotspots:
        installTool(new HotspotsMouseHandler(host ? host->hotspotPanel() : nullptr));
        showToolboxStep(mode, kActionHotspots);
        helpOff();
        break;
    case kEditStraighten:
        // Only an imported panorama can be straightened; for any other the
        // tool and the tool box stay as they are.
        if (!project || !project->document || !project->document->importedPano()) break;
        installTool(new Mouse3DHandler(this, project, view, renderer));
        if (tool) tool->EditMode(mode);
        showToolboxStep(mode, kActionStitchPartial);
        if (help) help->rendered = false;
        showFlatTabOnly();
        break;
    case kEditGraphics:
        installTool(new GraphicsMouseHandler);
        showToolboxStep(mode, kActionStitchPartial);
        helpOff();
        ScrollToOverlap(s);
        break;
    case kEditDetails:
        installTool(new DetailsMouseHandler);
        showToolboxStep(mode, kActionStitchPartial);
        helpOff();
        ScrollToOverlap(s);
        break;
    case kEditBlending:
        installTool(new BlendMouseHandler);
        showToolboxStep(mode, kActionStitchPartial);
        helpOff();
        ScrollToOverlap(s);
        break;
    default:
        break;
    }
    if (tool && project && project->document && project->document->type == panoMultiRow) {
        tool->EditMode(mode);
        // The alignment and the grid arrangement show the images averaged,
        // so that their overlaps can be judged; the other modes the hovered
        // image on top. The crop keeps what the view showed.
        if (mode == kEditHorizon)
            setViewBlend(project->document->alignment.enabled);
        else if (mode != kEditCrop)
            setViewBlend(mode == kEditAlign);
        // The views show the layers in the graphics mode only.
        if (renderer) renderer->setInvalid();
    }
    if (renderer) renderer->helpOutdated();
    if (view) view->UpdateScrollBars();
    repaintView();
    if (imgManager) {
        if (mode >= kEditScroll && mode <= kEditBlending)
            imgManager->showForEditMode(mode);
        else
            imgManager->updatePanoramaStatus(false, false);
    }
}
