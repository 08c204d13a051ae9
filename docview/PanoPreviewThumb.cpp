/*
 * Shows a small picture of the active document with the visible part outlined, and lets the mouse
 * move that part. Update fits the picture into the widget, renders it into an image buffer and has
 * DrawViewRect lay the outline over it; paintEvent copies the buffer to the screen. The mouse
 * handlers go the other way, turning a point of the picture into scroll positions, or into pan and
 * tilt for a multi-row project, and then send an event that the view has changed. The pop-up
 * dialog builds a larger thumbnail of the same kind each time it is shown with something to show.
 * Thumbnail and pop-up share one host structure, which supplies the active document, the pop-up
 * and the event receiver.
 */
#include "docview/PanoPreviewThumb.h"

#include "core/Config.h"
#include "core/EditorColors.h"
#include "core/HostInterface.h"
#include "core/RenderDestination.h"
#include "dialogs/CLayout.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PreviewRenderer.h"
#include "project/PanoramaBase.h"
#include "project/PanoramaProject.h"
#include "view3d/PanoramaMultiRow.h"
#include "view3d/Renderer3D.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// The pop-up's smallest width and its share of the main window's width.
constexpr int kPopupMinWidth = 400;
constexpr double kPopupWidthShare = 0.8;

// As used here, command 3 yields the scroll extent in document pixels, command 1 the current
// position, and command 0 moves to value. Without a host callback the answer is 0, which
// DrawViewRect takes to mean that there is nothing to outline.
int hostScroll(MDIChildWin* w, int horizontal, int command, int value = 0)
{
    return kvl::panoInterface.scrollBars ? kvl::panoInterface.scrollBars(w ? w->hostHandle() : nullptr, horizontal, command, value) : 0;
}

// A document without images counts as no panorama, so callers have a single null test for nothing
// to show.
kvl::PanoramaBase* panoramaOf(MDIChildWin* w)
{
    return w && w->project && w->project->document && !w->project->document->images.empty() ? w->project->document
                                                                                             : nullptr;
}

// A multi-row project's overview is the whole sphere, 360 by 180 degrees,
// at this size; its 3D and flat views have no panorama picture of their own.
constexpr int kSphereWidth = 800, kSphereHeight = 400;
// The pop-up shows the sphere of a multi-row project from this stage on.
constexpr int kPopupSphereStage = 5;

bool isMultiRow(const kvl::PanoramaBase* p) { return p && p->type == kvl::panoMultiRow; }
bool isMultiRow(const MDIChildWin* w) { return w && w->project && isMultiRow(w->project->document); }
int stageOf(const kvl::PanoramaBase* p) { return p && p->state ? p->state->stage : 0; }
int viewModeOf(const kvl::PanoramaBase* p) { return p && p->state ? p->state->viewMode : kvl::mrViewArrangement; }

// The size the overview shows: the result's, else the preview layout's; for
// a multi-row project the sphere while editing in its 3D or flat view, and
// nothing before or on the image tab.
QSize sourceSize(kvl::PanoramaBase* p)
{
    if (!p) return {};
    if (isMultiRow(p))
        return stageOf(p) >= 2 && viewModeOf(p) != kvl::mrViewArrangement ? QSize(kSphereWidth, kSphereHeight)
                                                                          : QSize();
    if (p->result && p->result->hasMemory()) return {p->result->width, p->result->height};
    p->SizeUpdate();
    return {p->width, p->height};
}

} // namespace

PanoPreviewThumb::PanoPreviewThumb(QWidget* parent, bool opens, OverviewHost* overviewHost)
    : QWidget(parent), darkTheme(kvl::globalConfig.darkTheme), opensPopup(opens), host(overviewHost)
{
    // Move events must arrive without a pressed button too, since mouseMoveEvent switches the
    // cursor while hovering.
    setAttribute(Qt::WA_MouseTracking);
    setAttribute(Qt::WA_NoSystemBackground);
    // paintEvent covers the whole widget with the buffered image, so Qt need not clear the
    // background first, which would flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

PanoPreviewThumb::~PanoPreviewThumb() = default;

MDIChildWin* PanoPreviewThumb::document() const
{
    return host && host->activeDocument ? host->activeDocument() : nullptr;
}

void PanoPreviewThumb::initBuffer()
{
    if (picture.size() != size() || saveBuffer.empty()) {
        picture = QImage(size(), QImage::Format_RGB32);
        // An outline has at most 2 * (width + height) pixels, so this leaves ample room: a 200 x
        // 100 widget gets 1201 entries, and its largest outline needs 596. The extra one keeps the
        // buffer from being empty even at size zero, so that empty means not yet set up.
        saveBuffer.assign(size_t(4) * size_t(std::max(0, width() + height())) + 1, 0);
    }
}

QSize PanoPreviewThumb::visibleSize(MDIChildWin* w) const
{
    PanoScrollCanvas* c = w ? w->canvas : nullptr;
    if (!c) return {};
    // The scroll bars cover part of the canvas, so a visible one is taken off; the outline then
    // matches what can be seen of the document.
    int vw = c->width(), vh = c->height();
    if (c->verticalScrollBar()->isVisible()) vw -= c->verticalScrollBar()->width();
    if (c->horizontalScrollBar()->isVisible()) vh -= c->horizontalScrollBar()->height();
    return {vw, vh};
}

void PanoPreviewThumb::Update()
{
    MDIChildWin* w = document();
    kvl::PanoramaBase* p = panoramaOf(w);
    const QSize source = sourceSize(p);
    const int oldWidth = fitWidth, oldHeight = fitHeight;
    const int ww = width(), wh = height();
    if (!p || source.isEmpty()) {
        fitWidth = fitHeight = 0;
    } else {
        // Two pixels stay free on each side, enough for the frame line. An 800 x 400 source in a
        // 204 x 154 widget has 200 x 150 to fill; 1.33 is not above 2, so the width decides: 200 x
        // 100, with picLeft 2, picRight 202, picTop 27 and picBottom 127. A source that fits
        // already keeps its size and is never enlarged.
        const int sw = source.width(), sh = source.height(), aw = ww - 4, ah = wh - 4;
        if (sw <= aw && sh <= ah) {
            fitWidth = sw;
            fitHeight = sh;
        } else if (double(aw) / ah > double(sw) / sh) {
            fitWidth = int(double(sw) * ah / sh);
            fitHeight = ah;
        } else {
            fitHeight = int(double(sh) * aw / sw);
            fitWidth = aw;
        }
        // At least one pixel remains even in a tiny widget, because the fitted sizes are divisors
        // later on.
        fitHeight = std::max(1, std::min(fitHeight, ah));
        fitWidth = std::max(1, std::min(fitWidth, aw));
    }
    picLeft = (ww - fitWidth) / 2;
    picRight = picLeft + fitWidth;
    picTop = (wh - fitHeight) / 2;
    picBottom = picTop + fitHeight;
    bool redraw = fitWidth != oldWidth || fitHeight != oldHeight || picture.size() != size();
    if (kvl::globalConfig.darkTheme != darkTheme) {
        darkTheme = kvl::globalConfig.darkTheme;
        redraw = true;
    }
    // The background and the frame lie outside the picture's rectangle, so they survive a new
    // rendering at the same fit and are redrawn only when fit, widget size or theme changes.
    if (redraw) {
        initBuffer();
        picture.fill(QApplication::palette().color(QPalette::Window));
    }
    // The pixels saved under the outline belong to the old rendering. Forgetting them here keeps
    // removeViewRect from writing them into the new one.
    rectDrawn = false;
    if (!w || !hasPicture()) {
        update();
        return;
    }
    if (redraw) {
        QPainter painter(&picture);
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawLine(picLeft - 1, picBottom, picLeft - 1, picTop - 1);
        painter.drawLine(picLeft - 1, picTop - 1, picRight, picTop - 1);
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(picRight, picTop - 1, picRight, picBottom);
        painter.drawLine(picRight, picBottom, picLeft - 1, picBottom);
    }
    kvl::RenderInQImage destination(&picture);
    kvl::PreviewRenderer::renderThumb(p, {picLeft, picTop, picRight, picBottom}, &destination, fitWidth, fitHeight,
                                      picture.width(), picture.height());
    DrawViewRect();
}

void PanoPreviewThumb::DrawViewRect()
{
    MDIChildWin* w = document();
    if (!w || saveBuffer.empty() || !hasPicture() || picture.isNull()) return;
    int L, T, R, B;
    if (isMultiRow(w)) {
        if (!multiRowViewRect(w, L, T, R, B)) {
            removeViewRect();
            return;
        }
    } else {
        const int eh = hostScroll(w, 1, 3), ev = hostScroll(w, 0, 3);
        if (eh == 0 || ev == 0) return;
        // Document pixels per overview pixel. With an extent of 4000 over a fitted width of 200
        // this is 20; scrolled to 1000 with 800 visible and picLeft 2, the outline runs from 52 to
        // 92.
        const double rx = double(eh) / fitWidth, ry = double(ev) / fitHeight;
        const QSize visible = visibleSize(w);
        const int h = hostScroll(w, 1, 1), v = hostScroll(w, 0, 1);
        L = int(h / rx + 0.5 + picLeft);
        T = int(v / ry + 0.5 + picTop);
        R = int((h + visible.width()) / rx + 0.5 + picLeft);
        B = int((v + visible.height()) / ry + 0.5 + picTop);
    }
    // The right and bottom bounds are exclusive, so the outline ends one pixel before them and
    // stays off the frame line.
    L = std::clamp(L, picLeft, picRight - 1);
    R = std::clamp(R, picLeft, picRight - 1);
    T = std::clamp(T, picTop, picBottom - 1);
    B = std::clamp(B, picTop, picBottom - 1);
    if (rectDrawn && L == drawnRect[0] && T == drawnRect[1] && R == drawnRect[2] && B == drawnRect[3]) return;

    // The old outline must go before the new one is saved; where the two cross, the buffer would
    // otherwise take outline colour for picture.
    removeViewRect();
    const uint32_t colour = kvl::EditorColors::img_selected ? 0xffff2a00u : 0xffff0000u;
    walkOutline(L, T, R, B, [colour](uint32_t& pixel, uint32_t& saved) {
        saved = pixel;
        pixel = colour;
    });
    rectDrawn = true;
    drawnRect[0] = L;
    drawnRect[1] = T;
    drawnRect[2] = R;
    drawnRect[3] = B;
    update();
}

template <class Visit>
void PanoPreviewThumb::walkOutline(int l, int t, int r, int b, const Visit& at)
{
    // The outline's pixels in one fixed order: the side columns without the
    // corners, then the top and bottom rows.
    size_t k = 0;
    // Saving and restoring pair up only through the running index k, so both walks need the same
    // corners and an image of the same size. Pixels outside the image use up no entry. A corner
    // visited by a side column as well as by a row would be saved a second time, with the
    // outline's own colour.
    const auto visit = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= picture.width() || y >= picture.height() || k >= saveBuffer.size()) return;
        at(reinterpret_cast<uint32_t*>(picture.scanLine(y))[x], saveBuffer[k++]);
    };
    for (int y = t + 1; y <= b - 1; ++y) {
        visit(l, y);
        visit(r, y);
    }
    for (int x = l; x <= r; ++x) {
        visit(x, t);
        visit(x, b);
    }
}

void PanoPreviewThumb::removeViewRect()
{
    if (!rectDrawn) return;
    walkOutline(drawnRect[0], drawnRect[1], drawnRect[2], drawnRect[3],
                [](uint32_t& pixel, uint32_t& saved) { pixel = saved; });
    rectDrawn = false;
    update();
}

// Puts the 3D or flat view's angles on the sphere picture; false in the arrangement view or when
// the renderer yields no view, and the caller then takes the outline away.
bool PanoPreviewThumb::multiRowViewRect(MDIChildWin* w, int& L, int& T, int& R, int& B) const
{
    kvl::Renderer3D* r = w->renderer3D;
    const int mode = viewModeOf(w->project->document);
    if (!r || (mode != kvl::mrView3D && mode != kvl::mrViewFlat)) return false;
    double pan = 0, tilt = 0, hfov = 0, vfov = 0;
    if (!r->getView(&pan, &tilt, &hfov, &vfov, w->view)) return false;
    // Pan 0..360 degrees runs across the picture, tilt +90..-90 down it.
    pan = std::fmod(pan, 360.0);
    if (pan < 0) pan += 360.0;
    // At a fit of 360 x 180 one degree is one pixel: pan 180 with a 90 degree field spans 135 to
    // 225, tilt 0 with 60 degrees spans 60 to 120, each plus the picture's offset.
    const double sx = fitWidth / 360.0, sy = fitHeight / 180.0;
    L = int((pan - hfov / 2) * sx + 0.5 + picLeft);
    R = int((pan + hfov / 2) * sx + 0.5 + picLeft);
    T = int((90.0 - (tilt + vfov / 2)) * sy + 0.5 + picTop);
    B = int((90.0 - (tilt - vfov / 2)) * sy + 0.5 + picTop);
    return true;
}

void PanoPreviewThumb::SetMRView(int px, int py)
{
    MDIChildWin* w = document();
    kvl::Renderer3D* r = isMultiRow(w) ? w->renderer3D : nullptr;
    if (!r || !hasPicture()) return;
    // The reverse of multiRowViewRect, but in radians: in a 200 x 100 picture the point (100, 50)
    // gives pan pi and tilt 0, and the top row gives tilt pi / 2.
    r->viewTo(double(px) / fitWidth * 2 * M_PI, M_PI / 2 - double(py) / fitHeight * M_PI, w->view);
    r->setInvalid();
    // Repainting at once, instead of queueing an update, lets the view follow the mouse during a
    // drag.
    if (w->canvas) w->canvas->viewport()->repaint();
    notifyViewChanged();
}

void PanoPreviewThumb::notifyViewChanged()
{
    if (!host || !host->eventReceiver) return;
    // sendEvent delivers before it returns and does not take ownership, so the event can live on
    // the stack.
    QEvent event(MDIChildWin::kViewChangedEvent);
    QCoreApplication::sendEvent(host->eventReceiver, &event);
}

void PanoPreviewThumb::SetStartPos(int px, int py)
{
    MDIChildWin* w = document();
    if (!w || !hasPicture()) return;
    const double rx = double(hostScroll(w, 1, 3)) / fitWidth, ry = double(hostScroll(w, 0, 3)) / fitHeight;
    const QSize visible = visibleSize(w);
    // Centres the visible part on the point: at 20 document pixels per overview pixel, px 100 with
    // 800 visible scrolls to 2000 - 400 = 1600. Near an edge the value can be negative or too
    // large, and it is passed on as it is.
    hostScroll(w, 1, 0, int(rx * px - visible.width() / 2));
    hostScroll(w, 0, 0, int(ry * py - visible.height() / 2));
    notifyViewChanged();
}

void PanoPreviewThumb::paintEvent(QPaintEvent*)
{
    if (picture.size() != size()) {
        initBuffer();
        Update();
    }
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(picture.scanLine(y));
        // QImage's RGB32 format expects the top byte of each pixel to be 0xff, so it is set here
        // whatever was written into the buffer.
        for (int x = 0; x < picture.width(); ++x) row[x] |= 0xff000000u;
    }
    QPainter painter(this);
    painter.drawImage(rect(), picture);
}

void PanoPreviewThumb::togglePopup()
{
    PopupOverviewDialog* popup = host ? host->popup : nullptr;
    if (!popup) return;
    // The thumbnail inside the pop-up is created with opensPopup false, so the same click that
    // opens the pop-up from outside closes it from within.
    if (opensPopup)
        popup->show();
    else if (popup->isVisible())
        popup->close();
}

void PanoPreviewThumb::mousePressEvent(QMouseEvent* e)
{
    const QPoint at = e->localPos().toPoint();
    if (!document() || !hasPicture() || !inPicture(at.x(), at.y())) return;
    if (e->button() == Qt::LeftButton && isMultiRow(document())) {
        SetMRView(at.x() - picLeft, at.y() - picTop);
    } else if (e->button() == Qt::LeftButton) {
        dragging = true;
        dragStartX = at.x();
        dragStartY = at.y();
        SetStartPos(at.x() - picLeft, at.y() - picTop);
        // Read back after the jump instead of computed, so the drag starts from the position the
        // host reports.
        dragScrollX = hostScroll(document(), 1, 1);
        dragScrollY = hostScroll(document(), 0, 1);
    } else if (e->button() == Qt::RightButton) {
        togglePopup();
    }
}

void PanoPreviewThumb::mouseReleaseEvent(QMouseEvent*)
{
    dragging = false;
    // INT_MAX marks that no drag has a starting point; mouseMoveEvent tests for it.
    dragStartX = dragStartY = INT_MAX;
}

void PanoPreviewThumb::mouseDoubleClickEvent(QMouseEvent*) { togglePopup(); }

void PanoPreviewThumb::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint at = e->localPos().toPoint();
    // A scroll drag goes on when the mouse leaves the picture. Turning a multi-row view does not
    // set dragging, so that pauses outside.
    if (!hasPicture() || (!inPicture(at.x(), at.y()) && !dragging)) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    setCursor(Qt::PointingHandCursor);
    MDIChildWin* w = document();
    if (!(e->buttons() & Qt::LeftButton) || !w) return;
    if (isMultiRow(w)) {
        SetMRView(at.x() - picLeft, at.y() - picTop);
        return;
    }
    // The button went down outside the picture and the mouse has come in since: the drag begins
    // here, just as in mousePressEvent.
    if (dragStartX == INT_MAX) {
        dragging = true;
        dragStartX = at.x();
        dragStartY = at.y();
        SetStartPos(at.x() - picLeft, at.y() - picTop);
        dragScrollX = hostScroll(w, 1, 1);
        dragScrollY = hostScroll(w, 0, 1);
        return;
    }
    const int eh = hostScroll(w, 1, 3), ev = hostScroll(w, 0, 3);
    // Measured from the drag's start, not from the last move, so rounding does not add up. With an
    // extent of 4000 over 200 pixels, 5 pixels of mouse travel scroll by 100.
    hostScroll(w, 1, 0, int(double(at.x() - dragStartX) * eh / fitWidth + dragScrollX));
    hostScroll(w, 0, 0, int(double(at.y() - dragStartY) * ev / fitHeight + dragScrollY));
    if (w->canvas) w->canvas->viewport()->update();
    notifyViewChanged();
}

void PanoPreviewThumb::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::StyleChange) Update();
    QWidget::changeEvent(e);
}

PopupOverviewDialog::PopupOverviewDialog(QWidget* parent, OverviewHost* overviewHost)
    : QDialog(parent), host(overviewHost)
{
    setObjectName(QStringLiteral("PopupOverviewDialog"));
    resize(400, 300);
    setContextMenuPolicy(Qt::NoContextMenu);
    setWindowTitle(QCoreApplication::translate("PopupOverviewDialog", "Übersicht"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    layout = new CLayout(this);
    setMinimumSize(10, 10);
    setFocusPolicy(Qt::ClickFocus);
}

PopupOverviewDialog::~PopupOverviewDialog()
{
    if (thumb) {
        layout->removeWidget(thumb);
        delete thumb;
        thumb = nullptr;
    }
}

void PopupOverviewDialog::showEvent(QShowEvent* e)
{
    // The previous thumbnail is deleted here and not on closing, since closing can come from that
    // thumbnail's own mouse handler, which is still running then.
    if (thumb) {
        layout->removeWidget(thumb);
        delete thumb;
        thumb = nullptr;
    }
    MDIChildWin* w = host && host->activeDocument ? host->activeDocument() : nullptr;
    kvl::PanoramaBase* p = panoramaOf(w);
    if (!p) return;
    // host needs no test here: a panorama was found, and that takes a host with an active
    // document.
    const QRect main = host->mainWindowGeometry ? host->mainWindowGeometry() : QRect(0, 0, 800, 600);
    const int b = std::max(kPopupMinWidth, int(kPopupWidthShare * main.width()));
    const int c = b / 2;
    const QSize source = isMultiRow(p) && stageOf(p) >= kPopupSphereStage ? QSize(kSphereWidth, kSphereHeight)
                                                                         : sourceSize(p);
    if (source.isEmpty()) return;
    const double aspect = double(source.width()) / source.height();
    // Limited by the source's own size as well as by b x c, then cut to the source's proportions.
    // With a main window 1000 wide the limit is 800 x 400: a 3000 x 1000 source gives 800 x 266, a
    // 600 x 600 one 400 x 400.
    int g = std::min(b, source.width()), h = std::min(c, source.height());
    if (double(g) / h > aspect)
        g = int(aspect * h);
    else
        h = int(g / aspect);
    resize(std::max(g, 1), std::max(h, 1));
    move(main.x() + (main.width() - width()) / 2, host->thumbnailBarY ? host->thumbnailBarY() : main.y());
    thumb = new PanoPreviewThumb(this, false, host);
    layout->addWidget(thumb, CLayout::Center);
    thumb->setVisible(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Update fits the picture to the widget's current size, so the thumbnail gets its final size
    // first.
    thumb->resize(size());
    thumb->Update();
    QApplication::restoreOverrideCursor();
    activateWindow();
    // The dialog holds the focus itself, so losing it reaches focusOutEvent, which closes the
    // pop-up.
    setFocus();
    QDialog::showEvent(e);
}

void PopupOverviewDialog::mouseDoubleClickEvent(QMouseEvent*) { close(); }

void PopupOverviewDialog::focusOutEvent(QFocusEvent*)
{
    if (isVisible()) close();
}

void PopupOverviewDialog::changeEvent(QEvent* e)
{
    // Clicking elsewhere takes the activation without a focus change of
    // the dialog itself when the thumbnail held the focus.
    if (e->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) close();
    QDialog::changeEvent(e);
}

void PopupOverviewDialog::closeEvent(QCloseEvent* e) { e->accept(); }

void addDropShadow(QLabel* label)
{
    if (!label) return;
    auto* shadow = new QGraphicsDropShadowEffect(label);
    shadow->setBlurRadius(3);
    shadow->setColor(QColor(QStringLiteral("#000000")));
    shadow->setOffset(1, 1);
    // The label takes ownership of the effect and deletes it, also when another one is set later.
    label->setGraphicsEffect(shadow);
}
