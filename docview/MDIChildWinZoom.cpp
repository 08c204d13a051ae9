// The zoom and scroll commands of the document window.
#include "docview/DisplayProps.h"
#include "docview/DocumentHost.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PreviewRenderer.h"
#include "dialogs/PaintCanvas.h"
#include "core/PanoImage.h"
#include "project/PanoramaProject.h"

#include <QComboBox>
#include <QScrollBar>

#include <algorithm>

using namespace kvl;

namespace {

// The zoom box lists the steps from 11 down to -6 from index 3 on.
constexpr int kZoomBoxOffset = 14;

} // namespace

// The box runs opposite to the step: step 0 selects index 14 and step -6 index 20. Does nothing
// without a host, a zoom box or a view.
void MDIChildWin::zoomBoxToStep()
{
    QComboBox* box = host ? host->zoomBox() : nullptr;
    if (box && view) box->setCurrentIndex(kZoomBoxOffset - view->zoom);
}

void MDIChildWin::repaintView()
{
    if (canvas) canvas->viewport()->repaint();
}

// Keeps the point at the middle of the viewport in place: the centre is taken to panorama
// coordinates with the old step and back to window coordinates with the new one. A step outside
// the limits is ignored.
void MDIChildWin::ZoomTo(int step)
{
    if (step < kMinZoomStep || step > kMaxZoomStep || !view || !canvas) return;
    const int old = view->zoom;
    view->zoom = step;
    const int w = canvas->viewport()->width(), h = canvas->viewport()->height();
    int cx = canvas->horizontalScrollBar()->value() + w / 2;
    int cy = canvas->verticalScrollBar()->value() + h / 2;
    cx = zoomToWindow(zoomToPanorama(cx, old), step);
    cy = zoomToWindow(zoomToPanorama(cy, old), step);
    // The bars need the new step's ranges first, since a QScrollBar clamps setValue to its current
    // range.
    view->UpdateScrollBars();
    canvas->horizontalScrollBar()->setValue(cx - w / 2);
    canvas->verticalScrollBar()->setValue(cy - h / 2);
    zoomBoxToStep();
    notifyHost(kViewChangedEvent);
    UpdateTitle();
    repaintView();
}

// Fits the whole panorama into the viewport and scrolls to the top left corner. When the step is
// already right, the scroll position stays untouched.
void MDIChildWin::ZoomFullView()
{
    if (!view || !canvas || !project || !project->document) return;
    PanoramaBase* p = project->document;
    if (p->images.empty()) {
        zoomBoxToStep();
        return;
    }
    const int vw = canvas->viewport()->width(), vh = canvas->viewport()->height();
    // Before the window is laid out there is no viewport to fit.
    if (vw <= 0 || vh <= 0) return;
    p->SizeUpdate();
    const int w = p->width, h = p->height;
    // Integer division, the tighter side deciding: 5000 x 1200 in a viewport of 1000 x 800 gives
    // max(5, 1) = 5. If only one side is too large the other quotient may be 0, but the maximum is
    // still at least 1.
    const int step = (w <= vw && h <= vh) ? 0 : std::min(kMaxZoomStep, std::max(w / vw, h / vh));
    if (step == view->zoom) return;
    view->zoom = step;
    view->UpdateScrollBars();
    canvas->horizontalScrollBar()->setValue(0);
    canvas->verticalScrollBar()->setValue(0);
    zoomBoxToStep();
    UpdateTitle();
    repaintView();
    notifyHost(kViewChangedEvent);
}

// Fits the height alone, so the width may still need scrolling, and keeps the view's centre as
// ZoomTo does.
void MDIChildWin::ZoomFullHeight()
{
    if (!view || !canvas || !project || !project->document) return;
    PanoramaBase* p = project->document;
    if (p->images.empty()) {
        zoomBoxToStep();
        return;
    }
    const int vw = canvas->viewport()->width(), hc = canvas->height();
    if (vw <= 0 || hc <= 0) return;
    p->SizeUpdate();
    const int h = p->height;
    // A height of 2500 in a canvas of 800 gives step 3.
    const int step = h <= hc ? 0 : std::min(kMaxZoomStep, h / hc);
    if (step == view->zoom) return;
    const int old = view->zoom;
    int cx = canvas->horizontalScrollBar()->value() + vw / 2;
    int cy = canvas->verticalScrollBar()->value() + hc / 2;
    cx = zoomToWindow(zoomToPanorama(cx, old), step);
    cy = zoomToWindow(zoomToPanorama(cy, old), step);
    view->zoom = step;
    view->UpdateScrollBars();
    canvas->horizontalScrollBar()->setValue(cx - vw / 2);
    canvas->verticalScrollBar()->setValue(cy - hc / 2);
    zoomBoxToStep();
    UpdateTitle();
    repaintView();
    notifyHost(kViewChangedEvent);
}

QRect MDIChildWin::cropBandOnScreen() const
{
    if (!project || !view || !canvas || !canvas->paintCanvas || !canvas->paintCanvas->isVisible()) return {};
    QRectF box;
    if (!kvl::PreviewRenderer::cropBandInWindow(project->document, view, &box)) return {};
    // toAlignedRect rounds outwards, so the whole-pixel rectangle still covers the fractional
    // band.
    return box.toAlignedRect().translated(canvas->paintCanvas->mapToGlobal(QPoint(0, 0)));
}

QRect MDIChildWin::viewOnScreen() const
{
    if (!canvas || !canvas->paintCanvas || !canvas->paintCanvas->isVisible()) return {};
    const QWidget* shown = canvas->paintCanvas;
    return QRect(shown->mapToGlobal(QPoint(0, 0)), shown->size());
}

// Overlap i joins images i and i + 1, so the last valid index is the image count minus 2. The -1
// that EditMode passes when nothing is selected is ignored.
void MDIChildWin::ScrollToOverlap(int i)
{
    if (!view || !canvas || !project || !project->document) return;
    const auto& images = project->document->images;
    if (i < 0 || i >= int(images.size()) - 1) return;
    const PanoImage* next = images[size_t(i) + 1]->workImage;
    if (!next) return;
    const int x = zoomToWindow(next->srState.placeX, view->zoom);
    canvas->verticalScrollBar()->setValue(0);
    // Leaves a tenth of the viewport before the next image's left edge: with x = 3000 and a width
    // of 1000 the bar goes to 2900.
    canvas->horizontalScrollBar()->setValue(x - canvas->viewport()->width() / 10);
}
