// The panorama-turning tool in the flat view: straightening an imported
// panorama (and, in a multi-row document, the flat view's share of the
// arrangement, which docview/Mouse3DMultiRow.cpp adds), the right-button
// scroll, the wheel and the render timer's life.
#include "docview/Mouse3DHandler.h"

#include "core/Config.h"
#include "core/HostInterface.h"
#include "core/ImageData.h"
#include "core/Matrix4x4.h"
#include "core/PanoImage.h"
#include "core/VirtualCamera.h"
#include "dialogs/ImageManageWidget.h"
#include "docview/DisplayProps.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PanoramaEditorHelper.h"
#include "docview/Renderer2D.h"
#include "dialogs/PaintCanvas.h"
#include "project/LayerImages.h"
#include "project/PanoramaOptions.h"
#include "project/PanoramaProject.h"
#include "render/Mapper.h"
#include "singlerow/PanoramaSingleRow.h"
#include "view3d/PanoramaMultiRow.h"
#include "view3d/Renderer3D.h"

#include <QDateTime>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>

namespace kvl {

namespace {

// Turns mouse input in the flat view into new image angles or a new scroll position, and routes
// the input of a multi-row document to the handlers of the view it shows. A press stores the
// direction under the mouse, a drag turns the images from the stored direction to the new one and
// stores that in turn, and the release clears the anchors and refreshes the thumbnail if poses
// changed. A negative dragPan marks a press that missed the panorama. Methods report what needs
// repainting through the dirty rectangle.
constexpr double kPi = 3.14159265358979323846;
constexpr double kToDeg = 180.0 / kPi;
// Interval of the 3D navigation steps, milliseconds.
constexpr int kTimerMs = 20;
// An axis shorter than this is no axis: the two directions are parallel.
constexpr double kTinyAxis = 1e-7;
// A normalised axis shorter than this gives no turn.
constexpr double kMinAxis = 0.1;

using Vec3 = std::array<double, 3>;

// The direction of a pan and a tilt (radians): +x right, +y down, +z ahead.
Vec3 direction(double pan, double tilt)
{
    // Pan 90 degrees with tilt 0 gives (1, 0, 0), to the right. Because +y points down, a positive
    // tilt looks up: tilt 90 gives (0, -1, 0).
    return {std::sin(pan) * std::cos(tilt), -std::sin(tilt), std::cos(pan) * std::cos(tilt)};
}

Vec3 cross(const Vec3& a, const Vec3& b)
{
    // The result is perpendicular to both inputs, and for unit vectors its length is the sine of
    // the angle between them, so it shrinks to zero for parallel ones. turnImages relies on both
    // facts.
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double length(const Vec3& a) { return std::sqrt(dot(a, a)); }

// The right-handed turn by theta about the unit axis a (Rodrigues), as a
// 4 x 4 matrix.
tmatrix4x4 turnAbout(const Vec3& a, double theta)
{
    const double c = std::cos(theta), s = std::sin(theta), t = 1.0 - c;
    // Starting from the identity leaves the fourth row and column without any translation; the
    // lines below fill just the 3 x 3 rotation. It acts on column vectors: a 90 degree turn about
    // (0, 1, 0) carries ahead (0, 0, 1) onto right (1, 0, 0).
    tmatrix4x4 r = identity4x4();
    r.m[0][0] = c + t * a[0] * a[0];
    r.m[0][1] = t * a[0] * a[1] - s * a[2];
    r.m[0][2] = t * a[0] * a[2] + s * a[1];
    r.m[1][0] = t * a[1] * a[0] + s * a[2];
    r.m[1][1] = c + t * a[1] * a[1];
    r.m[1][2] = t * a[1] * a[2] - s * a[0];
    r.m[2][0] = t * a[2] * a[0] - s * a[1];
    r.m[2][1] = t * a[2] * a[1] + s * a[0];
    r.m[2][2] = c + t * a[2] * a[2];
    return r;
}

tmatrix4x4 transposed(const tmatrix4x4& m)
{
    // For a pure rotation the transpose is also the inverse, which is how turnImages reverses a
    // turn without a general matrix inversion.
    tmatrix4x4 t = identity4x4();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) t.m[r][c] = m.m[c][r];
    return t;
}

int64_t systemMs() { return QDateTime::currentMSecsSinceEpoch(); }

} // namespace

// --- the render timer ---

RenderTimer::RenderTimer(Mouse3DHandler* h) : handler(h), timer(new QTimer)
{
    // The timer is only configured here. It stays idle until startTimer, so no steps arrive before
    // a navigation drag begins.
    timer->setInterval(kTimerMs);
    QObject::connect(timer, &QTimer::timeout, this, &RenderTimer::eTimerUpdate);
}

RenderTimer::~RenderTimer()
{
    timer->stop();
    // The QTimer was created without a parent, so Qt does not delete it and this object has to.
    delete timer;
}

void RenderTimer::eTimerUpdate()
{
    if (handler) handler->timerStep();
}

// --- life ---

Mouse3DHandler::Mouse3DHandler(void* w, PanoramaProject* p, DisplayProps* v, ViewRenderer* r)
{
    window = static_cast<MDIChildWin*>(w);
    project = p;
    view = v;
    renderer = r;
    panorama = p ? p->document : nullptr;
    // The system clock is the default; now() reads through this member, so a replacement takes
    // effect for both the press time and the steps.
    clock = systemMs;
    renderTimer = new RenderTimer(this);
    clearSelection();
}

// Deleting the timer with the handler ends the ticks, which would otherwise call timerStep on a
// destroyed object.
Mouse3DHandler::~Mouse3DHandler() { delete renderTimer; }

void Mouse3DHandler::EditMode(int mode)
{
    // Indexed by mode - 3: modes 3, 4, 5, 7 and 8 keep their number, while 6 and anything outside
    // 3 to 8 become 0, the mode without a special tool.
    static const int modes[] = {3, 4, 5, 0, 7, 8};
    toolMode = mode >= 3 && mode <= 8 ? modes[mode - 3] : 0;
    clearSelection();
}

void Mouse3DHandler::clearSelection()
{
    if (window) window->deselectAll();
    if (!project || !project->document) return;
    ImageManageWidget* list = window ? window->imgManager : nullptr;
    if (list && list->isVisible()) list->setFocus(-1);
    // The selection is held in three places: the window, the image list's focus and the editor's
    // index. Resetting just one would leave the others pointing at an old image.
    if (project->editor) project->editor->selectedIndex = -1;
}

void Mouse3DHandler::startTimer()
{
    if (!renderTimer->timer->isActive()) renderTimer->timer->start();
}

void Mouse3DHandler::stopTimer()
{
    if (renderTimer->timer->isActive()) renderTimer->timer->stop();
}

int64_t Mouse3DHandler::now() const { return clock ? clock() : systemMs(); }

// --- what the tool reads ---

PanoramaMultiRow* Mouse3DHandler::multiRow() const
{
    // The type check is what makes the static cast valid. Callers use the null result as the test
    // for a single-row document.
    return panorama && panorama->type == panoMultiRow ? static_cast<PanoramaMultiRow*>(panorama) : nullptr;
}

Renderer3D* Mouse3DHandler::renderer3D() const
{
    // The window gives a multi-row document a Renderer3D, and only that.
    return multiRow() ? static_cast<Renderer3D*>(renderer) : nullptr;
}

int Mouse3DHandler::viewKind() const
{
    const PanoramaMultiRow* m = multiRow();
    return m ? m->viewMode() : mrViewFlat;
}

void Mouse3DHandler::viewSize(int& w, int& h) const
{
    // Both sizes stay 0 as long as the window has no canvas, so callers get an empty view instead
    // of unset values.
    w = h = 0;
    if (!window || !window->canvas) return;
    // The picture the renderer last drew; the viewport before the first paint.
    const QImage& drawn = window->canvas->paintCanvas->image;
    if (!drawn.isNull()) {
        w = drawn.width();
        h = drawn.height();
    } else {
        w = window->canvas->viewport()->width();
        h = window->canvas->viewport()->height();
    }
}

_trect Mouse3DHandler::wholeView() const
{
    int w, h;
    viewSize(w, h);
    return {0, 0, w, h};
}

bool Mouse3DHandler::spherical() const
{
    if (const PanoramaMultiRow* m = multiRow()) return m->spherical;
    return panorama && panorama->options && panorama->options->config.spherical;
}

_tFOVSection Mouse3DHandler::flatSection() const
{
    if (multiRow()) {
        const double* l =
            spherical() ? ZTRenderer::Mapper::maxSphericalViewDeg : ZTRenderer::Mapper::maxCylindricalViewDeg;
        return {l[0], l[1], l[2], l[3]};
    }
    // A single-row document brings its own section. Any other document falls back to the full
    // sphere, 360 degrees wide and from -90 to 90 in height.
    if (const auto* row = dynamic_cast<const singlerow::PanoramaSingleRow*>(panorama)) return row->section;
    return {0.0, 360.0, -90.0, 90.0};
}

bool Mouse3DHandler::angleAt(int x, int y, const _tFOVSection& section, double* pan, double* tilt) const
{
    int w, h;
    viewSize(w, h);
    // Renderer2D::getAngleAt takes tilt before pan, the reverse of this method's own parameter
    // order, so the two pointers must not be swapped back.
    return Renderer2D::getAngleAt(spherical(), view, x, y, w, h, tilt, pan, &section);
}

int Mouse3DHandler::hoverCursor(int x, int y, const _tFOVSection& section) const
{
    double P = 0.0, T = 0.0;
    angleAt(x, y, section, &P, &T);
    // The section counts height downwards from tiltTop to tiltBottom, whereas tilt counts upwards,
    // hence the minus sign: a point 30 degrees above the horizon is compared as -30.
    const double pan = P * kToDeg, height = -T * kToDeg;
    const bool on = pan >= 0.0 && pan <= section.panRight && height >= section.tiltTop && height <= section.tiltBottom;
    return on ? kCursorHand : kCursorArrow2;
}

// --- the events ---

void Mouse3DHandler::press(int x, int y, _trect& dirty, int flags, int button)
{
    if (multiRow()) {
        switch (viewKind()) {
        case mrViewArrangement: thumbPress(x, y, dirty, flags, button); return;
        case mrView3D: view3DPress(x, y, dirty, flags, button); return;
        default: multiRowFlatPress(x, y, dirty, flags, button); return;
        }
    }
    // Reached by single-row documents only, since each case of the switch above returns.
    flatPress(x, y, dirty, button, flatSection());
}

void Mouse3DHandler::move(int x, int y, _trect& dirty, int flags)
{
    if (multiRow()) {
        switch (viewKind()) {
        case mrViewArrangement: thumbMove(x, y, dirty, flags); return;
        case mrView3D: view3DMove(x, y, dirty, flags); return;
        default: multiRowFlatMove(x, y, dirty, flags); return;
        }
    }
    flatMove(x, y, dirty, flags, flatSection());
}

void Mouse3DHandler::release(int x, int y, _trect& dirty, int, int button)
{
    if (multiRow()) {
        switch (viewKind()) {
        case mrViewArrangement: thumbRelease(x, y, dirty, button); return;
        case mrView3D: view3DRelease(); return;
        // The flat view of a multi-row document leaves the switch and shares flatRelease, which
        // also lets go of a grabbed crop edge.
        default: break;
        }
    }
    flatRelease();
}

void Mouse3DHandler::ButtonDblClick(int x, int y, _trect&)
{
    if (multiRow() && viewKind() == mrViewArrangement) thumbDoubleClick(x, y);
}

void Mouse3DHandler::Deactivate(_trect&)
{
    stopTimer();
    if (multiRow() && viewKind() == mrViewArrangement) dragThumb = -1;
}

void Mouse3DHandler::Wheel(int x, int y, _trect& dirty, int flags, int delta)
{
    if (multiRow() && viewKind() == mrView3D) {
        view3DWheel(dirty, delta);
        return;
    }
    if (multiRow() && viewKind() == mrViewArrangement) {
        debug_message("shift state %d ", flags);
        // The main window's thumbnail-size slider (Ctrl) is not reachable
        // from here yet; the plain wheel scrolls.
        if (!(flags & 2)) setScrollPosition(false, scrollPosition(false) - delta / 10);
        dirty = wholeView();
        return;
    }
    // Flat views, single-row or multi-row, keep the wheel behaviour of the base class.
    BaseMouseHandler::Wheel(x, y, dirty, flags, delta);
}

void Mouse3DHandler::MouseLeave(_trect& dirty)
{
    if (!multiRow() || viewKind() == mrViewArrangement || !view) return;
    LayerImages* layers = panorama->layers;
    // A repaint is requested only if something was highlighted, so leaving a view without a
    // highlight costs nothing.
    if (view->hoverImage != -1 || (layers && layers->selected != -1)) {
        view->hoverImage = -1;
        if (layers) layers->selected = -1;
        dirty = wholeView();
    }
}

// --- the flat view ---

void Mouse3DHandler::flatPress(int x, int y, _trect& dirty, int button, const _tFOVSection& section)
{
    view->dragAnchorX = view->mouseX = lastMouseX = x;
    view->dragAnchorY = view->mouseY = lastMouseY = y;
    const int cursor = hoverCursor(x, y, section);
    if (button == 1) {
        const bool in = angleAt(x, y, section, &dragPan, &dragTilt);
        // angleAt has already written to dragPan, so a miss must overwrite it with the negative
        // mark that flatMove tests. Without it, a drag begun outside the panorama would turn the
        // images.
        if (!in) dragPan = -1.0;
        setCursor(cursor);
        if (in) dirty = wholeView();
    } else if (button == 2) {
        setCursor(cursor);
        view->hoverImage = -1;
        setCursor(kCursorHand);
    } else {
        setCursor(cursor);
    }
}

void Mouse3DHandler::flatMove(int x, int y, _trect& dirty, int flags, const _tFOVSection& section)
{
    showStatus(QString());
    if (flags & 8) {
        scrollBy(x, y, dirty);
    } else if (flags & 4) {
        // Left drags turn images in mode 7 alone; in other modes the move ends here with the
        // images untouched.
        if (toolMode != 7) return;
        if (dragPan < 0.0) {
            setCursor(kCursorArrow2);
            return;
        }
        double P1 = 0.0, T1 = 0.0;
        angleAt(x, y, section, &P1, &T1);
        debug_message("x/y %d %d angle %.2f %.2f ", x, y, P1 * kToDeg, T1 * kToDeg);
        turnImages(P1, T1);
        // The new direction becomes the start of the next step, so each move applies just its own
        // small turn. Keeping the press direction would apply the whole drag again on each move.
        dragPan = P1;
        dragTilt = T1;
        if (renderer) renderer->setInvalid();
        imagesChanged = true;
        const bool horizontal = multiRow() && globalConfig.horizonToolState != 0;
        setCursor(horizontal ? kCursorSizeHor : kCursorSizeAll);
        dirty = wholeView();
    } else {
        view->hoverImage = -1;
        setCursor(hoverCursor(x, y, section));
    }
}

void Mouse3DHandler::flatRelease()
{
    stopTimer();
    view->dragAnchorX = view->dragAnchorY = view->mouseX = view->mouseY = kNoAnchor;
    cropSide = -1;
    setCursor(kCursorArrow);
    // The thumbnail is refreshed once at the end of the drag and not on each move; the flag keeps
    // a plain click from triggering it.
    if (imagesChanged && panoInterface.updateThumbnail) panoInterface.updateThumbnail();
    imagesChanged = false;
}

void Mouse3DHandler::scrollBy(int x, int y, _trect& dirty)
{
    // The position moves against the mouse so that the picture follows it: from x = 100 to x = 90
    // the position grows by 10. Storing x and y afterwards makes the next move count from here.
    setScrollPosition(true, lastMouseX - x + scrollPosition(true));
    setScrollPosition(false, lastMouseY - y + scrollPosition(false));
    lastMouseX = x;
    lastMouseY = y;
    setCursor(kCursorHand);
    dirty = wholeView();
}

void Mouse3DHandler::turnImages(double pan, double tilt)
{
    Vec3 c = direction(pan, tilt), p = direction(dragPan, dragTilt);
    if (globalConfig.horizonToolState != 0) {
        // Only a turn about the vertical axis is left: the panorama shifts
        // sideways and its horizon stays where it is.
        c[1] = 0.0;
        p[1] = 0.0;
    }
    // The axis runs from the current direction to the previous one. With p at pan 0 and c at pan
    // 10 degrees it is (0, -sin 10, 0), so the turn by theta leads back from c to p.
    Vec3 a = cross(c, p);
    const double lc = length(c), lp = length(p);
    // Rounding can push the cosine of two equal directions just above 1, where acos gives NaN; the
    // cap prevents that. A zero length, possible once the vertical parts are dropped, would divide
    // by zero and yields angle 0 instead.
    const double theta = lc > 0.0 && lp > 0.0 ? std::acos(std::min(1.0, dot(c, p) / (lc * lp))) : 0.0;
    const double la = length(a);
    // A tiny axis is left unscaled, so its length stays below kMinAxis and the identity is chosen
    // further down. A scaled one has length 1 and passes that test.
    if (la > kTinyAxis)
        for (double& v : a) v /= la;
    // R carries the current direction onto the previous one; its transpose
    // carries the content under the previous mouse point to the current.
    const tmatrix4x4 Q = length(a) >= kMinAxis ? transposed(turnAbout(a, theta)) : identity4x4();
    PanoramaMultiRow* m = multiRow();
    // In a multi-row document only the arranged images turn; unassigned ones keep their pose. A
    // single-row document turns its whole image list.
    std::vector<InputImage*>& list = m ? m->panoramaList : panorama->images;
    for (InputImage* image : list) {
        if (!image) continue;
        tImageProjection& pose = image->projection;
        const PanoImage* picture = image->workImage ? image->workImage : image->image;
        const tImageDimension dim =
            makeImageDimension(picture ? picture->width : 0, picture ? picture->height : 0);
        // Q stands on the left, so the turn acts in panorama space after the image's own
        // orientation. All images get the same Q, which keeps their positions relative to each
        // other.
        const tmatrix4x4 m = Q * pose.getImageMatrix(dim, 0.0, false);
        double yaw, pitch, roll;
        // The pose is stored as angles, so the turned matrix is split back into yaw, pitch and
        // roll, converted from radians to degrees and then brought into their normal ranges.
        VirtualCamera::getWorldAngles(&m, &yaw, &pitch, &roll);
        pose.yaw = yaw * kToDeg;
        pose.pitch = pitch * kToDeg;
        pose.roll = roll * kToDeg;
        VirtualCamera::normalizeYPR_deg(&pose.yaw, &pose.pitch, &pose.roll);
    }
}

} // namespace kvl
