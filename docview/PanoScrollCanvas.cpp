/*
 * Turns Qt events on a document window's scroll area into tool calls, paints and photo imports. A
 * mouse or wheel handler rounds the position, packs modifiers and buttons into flags, lets the
 * tool fill a dirty rectangle and passes that to repaintDirty. The repaint arrives as a
 * paintEvent, which either inverts pending rubber lines on the kept picture or has the renderer
 * draw a new one. A drop runs through droppedNames into takeDroppedFiles, which opens a project or
 * loads photos and then refreshes view, title, controls and image list.
 */
#include "docview/PanoScrollCanvas.h"

#include "core/Config.h"
#include "core/PanoImage.h"
#include "core/PathUtils.h"
#include "dialogs/PaintCanvas.h"
#include "dialogs/Progress.h"
#include "docview/DisplayProps.h"
#include "docview/DocumentHost.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoramaEditorHelper.h"
#include "docview/ViewParts.h"
#include "project/ImportScreening.h"
#include "project/PanoramaBase.h"
#include "project/PanoramaProject.h"
#include "project/ProjectFile.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>

using namespace kvl;

PanoScrollCanvas::PanoScrollCanvas(QWidget* parent, MDIChildWin* owner) : QAbstractScrollArea(parent), window(owner)
{
    // Once this is the viewport, its mouse, wheel and paint events arrive in the handlers below,
    // with coordinates relative to it rather than to the frame.
    paintCanvas = new PaintCanvas(this);
    setViewport(paintCanvas);
    // Qt must not erase the background first: paintEvent puts the whole picture on the screen, and
    // an erase before it would flicker.
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_MouseTracking);
    // Without tracking on the viewport itself, the tool would get MouseMove only while a button is
    // held.
    paintCanvas->setAttribute(Qt::WA_MouseTracking);
    setAcceptDrops(true);
}

// Qt keeps Shift in bit 25 and Ctrl in bit 26, so the right shift leaves them as 1 and 2; the left
// and right buttons, 1 and 2 in Qt, move up to 4 and 8. Ctrl with the left button held gives 2 | 4
// = 6. Other modifiers and buttons are masked off.
int PanoScrollCanvas::flagsOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    return ((int(modifiers) >> 25) & 3) | ((int(buttons) << 2) & 12);
}

// Static because the host knows only an opaque handle; a handle without a window or canvas yields
// 0, which a caller cannot tell from position 0.
int PanoScrollCanvas::scrollBarsOf(void* target, int horizontal, int command, int value)
{
    MDIChildWin* w = MDIChildWin::fromHostHandle(target);
    if (!w || !w->canvas) return 0;
    PanoScrollCanvas* c = w->canvas;
    QScrollBar* bar = horizontal ? c->horizontalScrollBar() : c->verticalScrollBar();
    switch (command) {
    case 0:
        bar->setValue(value);
        // The bar clamps to its range, so the position returned can differ from the one asked for.
        return bar->value();
    case 1:
        return bar->value();
    case 2: {
        const int page = horizontal ? c->viewport()->width() : c->viewport()->height();
        // The range ends where the last page fills the viewport: an extent of 3000 with a page of
        // 800 gives 0 to 2200. An extent smaller than the page gives 0 to 0, from which it could
        // not be worked out again, so it is also stored.
        bar->setRange(0, std::max(0, value - page));
        bar->setPageStep(page);
        c->contentExtent[horizontal ? 1 : 0] = value;
        return 0;
    }
    case 3:
        return c->contentExtent[horizontal ? 1 : 0];
    default:
        return 0;
    }
}

bool PanoScrollCanvas::hasPanorama() const { return window && window->project && window->project->document; }

void PanoScrollCanvas::repaintDirty(const _trect& dirty)
{
    // repaint() paints before it returns, unlike update(), so the tool's change is on the screen
    // when the handler ends.
    if (dirty.right > 1 || dirty.bottom > 1) viewport()->repaint();
}

namespace {

QPoint roundedPosition(const QMouseEvent* e) { return e->localPos().toPoint(); }

int buttonOf(Qt::MouseButton b) { return b == Qt::LeftButton ? 1 : b == Qt::RightButton ? 2 : 0; }

} // namespace

void PanoScrollCanvas::mousePressEvent(QMouseEvent* e)
{
    if (!window || !window->isVisible() || !hasPanorama() || !window->tool) return;
    _trect dirty;
    const QPoint p = roundedPosition(e);
    window->tool->ButtonDown(p.x(), p.y(), dirty, flagsOf(e->modifiers(), e->buttons()), buttonOf(e->button()));
    repaintDirty(dirty);
}

void PanoScrollCanvas::mouseReleaseEvent(QMouseEvent* e)
{
    if (!window || !window->isVisible() || !window->tool) return;
    _trect dirty;
    const QPoint p = roundedPosition(e);
    // On a release Qt's buttons() no longer contains the button that went up; the tool learns
    // which one it was from the last argument only.
    window->tool->ButtonUp(p.x(), p.y(), dirty, flagsOf(e->modifiers(), e->buttons()), buttonOf(e->button()));
    repaintDirty(dirty);
}

void PanoScrollCanvas::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (!window || !window->isVisible() || !hasPanorama() || !window->tool) return;
    _trect dirty;
    const QPoint p = roundedPosition(e);
    window->tool->ButtonDblClick(p.x(), p.y(), dirty);
    repaintDirty(dirty);
}

void PanoScrollCanvas::mouseMoveEvent(QMouseEvent* e)
{
    if (!window || !window->isVisible() || !hasPanorama() || !window->tool) return;
    _trect dirty;
    const QPoint p = roundedPosition(e);
    window->tool->MouseMove(p.x(), p.y(), dirty, flagsOf(e->modifiers(), e->buttons()));
    repaintDirty(dirty);
}

void PanoScrollCanvas::wheelEvent(QWheelEvent* e)
{
    if (!window || !window->tool) return;
    _trect dirty;
    const QPoint p = e->position().toPoint();
    const QPoint a = e->angleDelta();
    // The axis with the larger movement wins and a tie goes to the vertical one: (120, 0) and
    // (-30, 120) both give 120. A wheel turn that Qt reports as horizontal thus still reaches the
    // tool.
    const int delta = std::abs(a.y()) >= std::abs(a.x()) ? a.y() : a.x();
    window->tool->Wheel(p.x(), p.y(), dirty, (int(e->modifiers()) >> 25) & 3, delta);
    repaintDirty(dirty);
}

void PanoScrollCanvas::focusOutEvent(QFocusEvent*)
{
    if (window && window->tool) {
        _trect dirty;
        window->tool->FocusLost(dirty);
        repaintDirty(dirty);
    }
    // The controls are refreshed even when there is no tool to tell about the lost focus.
    if (window && window->host) window->host->UpdateControls();
}

void PanoScrollCanvas::enterEvent(QEvent*)
{
    if (!window || !window->tool) return;
    _trect dirty;
    window->tool->MouseEnter(dirty);
    repaintDirty(dirty);
}

void PanoScrollCanvas::leaveEvent(QEvent*)
{
    if (!window || !window->tool) return;
    _trect dirty;
    window->tool->MouseLeave(dirty);
    repaintDirty(dirty);
}

bool PanoScrollCanvas::event(QEvent* e)
{
    // Whatever is not a tool tip in select mode must go to the base class, which handles the
    // scroll area's other events.
    if (e->type() != QEvent::ToolTip || !window || !window->project || !window->project->editor ||
        window->project->editor->editMode != kEditSelect || !window->imageTooltips)
        return QAbstractScrollArea::event(e);
    auto* help = static_cast<QHelpEvent*>(e);
    // The view draws the photos as a row of thumbnails with fixed margins
    // and gaps (not at their panorama places): the tip names the thumbnail
    // drawn under the mouse. The event may come from the viewport or from
    // the frame around it; its global position is the same for both.
    const QPoint at = viewport()->mapFromGlobal(help->globalPos());
    PanoramaBase* p = window->project->document;
    if (p && window->view) {
        std::vector<_trect> rects;
        imgSelectPositions(&rects, p, window->view);
        for (size_t i = 0; i < rects.size() && i < p->images.size(); ++i) {
            const InputImage* image = p->images[i];
            const PanoImage* w = image->workImage;
            if (!w) continue;
            const _trect& r = rects[i];
            if (at.x() >= r.left && at.x() < r.right && at.y() >= r.top && at.y() < r.bottom) {
                QToolTip::showText(help->globalPos(), QString::fromStdWString(
                                                       image->image ? image->image->_fileInfo.path : w->_fileInfo.path));
                return true;
            }
        }
    }
    // Empty text hides a tip still showing for a thumbnail the mouse has left.
    QToolTip::showText(help->globalPos(), QString());
    e->ignore();
    return true;
}

void PanoScrollCanvas::paintEvent(QPaintEvent* e)
{
    if (rubberPending) {
        // Inverted lines over the last picture: drawing one again removes it.
        QPainter painter(&paintCanvas->image);
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.setPen(QColor(0xFF, 0xFF, 0xFF));
        // Four times -1 marks an unused slot. With two slots one paint can erase the old line and
        // draw the new one.
        for (const auto& s : rubberLines)
            if (!(s[0] == -1 && s[1] == -1 && s[2] == -1 && s[3] == -1)) painter.drawLine(s[0], s[1], s[2], s[3]);
        // The painter must let go of the image before the canvas shows it.
        painter.end();
        rubberPending = false;
        paintCanvas->paintCanvas();
        return;
    }
    paintCanvas->updateBitmapSize();
    ++fullPaints;
    if (hasPanorama()) {
        const int h = horizontalScrollBar()->value(), v = verticalScrollBar()->value();
        // The new position is stored before the host is told, so a paint caused by that event
        // finds no difference and does not notify again.
        if (v != window->lastScrollY || h != window->lastScrollX) {
            window->lastScrollX = h;
            window->lastScrollY = v;
            window->notifyHost(MDIChildWin::kViewChangedEvent);
        }
        if (window->renderer) window->renderer->render(window->project->document, window->view, &paintCanvas->image,
                                                       e->rect());
    }
    paintCanvas->paintCanvas();
}

void PanoScrollCanvas::resizeEvent(QResizeEvent*)
{
    if (window && window->view) window->view->UpdateScrollBars();
    if (window) window->notifyHost(MDIChildWin::kOverviewEvent);
}

void PanoScrollCanvas::contextMenuEvent(QContextMenuEvent* e)
{
    if (!hasPanorama()) return;
    QMenu* menu = window->host ? window->host->menuInputImages() : nullptr;
    // An ignored event goes on to the parent widget, so a window without a menu, or with it
    // switched off, leaves the click to its parent.
    if (window->contextMenuEnabled && menu)
        menu->exec(e->globalPos());
    else
        e->ignore();
}

void PanoScrollCanvas::dragEnterEvent(QDragEnterEvent* e)
{
    // Only the presence of URLs counts here; non-local ones are sorted out later by droppedNames.
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

std::vector<std::wstring> PanoScrollCanvas::droppedNames(const QList<QUrl>& urls)
{
    std::vector<std::wstring> names;
    for (const QUrl& url : urls) {
        QString name = url.toLocalFile();
        if (name.isEmpty()) continue;
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        names.push_back(name.toStdWString());
    }
    // The order matters to takeDroppedFiles, which looks at the first name alone to choose between
    // project and photos.
    std::sort(names.begin(), names.end());
    return names;
}

void PanoScrollCanvas::dropEvent(QDropEvent* e)
{
    if (e->mimeData()->hasUrls()) takeDroppedFiles(droppedNames(e->mimeData()->urls()));
    e->acceptProposedAction();
}

// The names should come sorted, as droppedNames gives them. An empty list, or a window without a
// panorama, loads nothing.
void PanoScrollCanvas::takeDroppedFiles(const std::vector<std::wstring>& names)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Progress::Show(0);
    if (!names.empty() && ProjectFile::isProject(names.front())) {
        // This branch returns early, so it takes back the wait cursor and the progress display
        // itself, and does so before the project starts loading. Override cursors stack in Qt:
        // each one set needs exactly one restore.
        QApplication::restoreOverrideCursor();
        Progress::Close();
        if (window && window->host) window->host->loadProject(names.front(), false);
        return;
    }
    PanoramaBase* p = hasPanorama() ? window->project->document : nullptr;
    // Counted before loadImages can change the list, because screenImport needs the old count
    // afterwards.
    const size_t before = p ? p->images.size() : 0;
    // The flag is set only around loadImages; the screening of this import follows in
    // screenImport, after the progress display has closed.
    if (p) p->truncationScreened = true;
    if (p && p->loadImages(names, globalConfig.exifAutoRotate, nullptr, globalConfig.mpsr, false) && !names.empty())
        globalConfig.importDir = extractFilePath(names.front());
    if (p) p->truncationScreened = false;
    Progress::Close();
    const ImportLoad load{globalConfig.exifAutoRotate, globalConfig.mpsr};
    if (p) screenImport(*p, before, false, &load);
    // The window the photos were dropped on, whichever window is active.
    if (p) {
        window->ZoomFullHeight(); // the settings' fit mode is "fit the height"
        if (window->project->state.stage == kStageImagesLoaded && window->project->editor) {
            window->project->editor->editMode = kEditSelect;
            // -1 stands for no selected photo.
            window->project->editor->selectedIndex = -1;
        }
        window->EditMode(kEditSelect);
        if (window->view) window->view->UpdateScrollBars();
        window->UpdateTitle();
        if (window->host) window->host->UpdateControls();
        viewport()->repaint();
        if (window->host && window->host->imageListVisible(window)) {
            window->host->imageListRearrange(window);
            window->updateImgManagerSelection();
        }
    }
    QApplication::restoreOverrideCursor();
}
