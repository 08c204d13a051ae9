// The panorama-turning tool in a multi-row document: the thumbnail
// arrangement (selection, reordering, adding an unassigned image to the
// arranged ones), the 3D view's navigation on the render timer and its
// zoom, and the flat view's modes.
#include "docview/Mouse3DHandler.h"

#include "core/Config.h"
#include "core/HostInterface.h"
#include "core/ImageData.h"
#include "core/ImageProjection.h"
#include "dialogs/ImageManageWidget.h"
#include "docview/DisplayProps.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PanoramaEditorHelper.h"
#include "docview/Renderer2D.h"
#include "project/InputImage.h"
#include "project/LayerImages.h"
#include "project/PanoramaProject.h"
#include "view3d/PanoramaMultiRow.h"
#include "view3d/Renderer3D.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kvl {

namespace {

// Handles the mouse in the three views of a multi-row document. In the arrangement, a press sets
// the marks, the current image and dragThumb, moves only choose cursors and highlights, and the
// release reorders the images or adds an unassigned one; the project stage decides which. In the
// 3D view, a navigation drag merely records the mouse position, and timerStep turns the camera by
// its distance from the press point. The flat view chooses between turning, cropping, placing and
// scrolling by toolMode, and the press and move handlers must agree on that choice.
constexpr double kPi = 3.14159265358979323846;
constexpr double kToDeg = 180.0 / kPi;
// From this stage on the arrangement is aligned.
constexpr int kStageArranged = 5;
// The crop band's edges grab within this distance, window pixels.
constexpr double kCropGrab = 3.0;
// A thumbnail drag shows its cursors from this distance on, pixels.
constexpr int kDragStart = 9;
// Cursors of the arrangement and the navigation.
constexpr int kCursorForbidden = 20;
constexpr int kCursorClosedHand = 21;
constexpr int kCursorOpenHand = 19;
constexpr int kCursorLeft = 9, kCursorRight = 10, kCursorUp = 11, kCursorDown = 12;
constexpr int kCursorLeftUp = 13, kCursorRightUp = 14, kCursorLeftDown = 15, kCursorRightDown = 16;
// The dirty rectangle that collects changed thumbnails starts empty.
constexpr int kNothingYet = 10000;

// Brings an angle in degrees into 0 to 360 by whole turns, in place: -10 becomes 350 and 725
// becomes 5. Exactly 360 stays 360. The return value carries no information.
int wrap360(double& v)
{
    while (v < 0.0) v += 360.0;
    while (v > 360.0) v -= 360.0;
    return 0;
}

// The navigation cursor for a mouse offset (dx, dy) from the press point.
int navigationCursor(int dx, int dy)
{
    if (dx == 0 && dy == 0) return kCursorSizeAll;
    // An offset counts as purely sideways while its height is under a quarter of its width: (100,
    // 20) gives the right arrow because 80 < 100, but (100, 30) goes on to the diagonals.
    if (4 * std::abs(dy) < dx) return kCursorRight;
    if (4 * std::abs(dy) < -dx) return kCursorLeft;
    if (dy < 0) {
        if (std::abs(dy) < 4 * dx) return kCursorRightUp;
        if (std::abs(dy) < -4 * dx) return kCursorLeftUp;
        return kCursorUp;
    }
    // Here dy is not negative. (20, 100) fails both diagonal tests, as 100 is not below 80, and
    // gives the down arrow; (30, 100) passes the first and gives right-down.
    if (dy < 4 * dx) return kCursorRightDown;
    if (dy < -4 * dx) return kCursorLeftDown;
    return kCursorDown;
}

void grow(_trect& dirty, const _trect& r)
{
    // Takes the union of both rectangles. The start value {kNothingYet, kNothingYet, 0, 0} loses
    // each comparison to a real thumbnail, so the first one added replaces it.
    dirty.left = std::min(dirty.left, r.left);
    dirty.top = std::min(dirty.top, r.top);
    dirty.right = std::max(dirty.right, r.right);
    dirty.bottom = std::max(dirty.bottom, r.bottom);
}

} // namespace

// --- shared pieces ---

void Mouse3DHandler::makeCurrentImage(int image)
{
    // An index of -1 means no current image. The editor's index is set even when the image list is
    // hidden; the list's focus follows only while it is visible.
    if (project && project->editor) project->editor->selectedIndex = image;
    ImageManageWidget* list = window ? window->imgManager : nullptr;
    if (list && list->isVisible()) list->setFocus(image);
}

void Mouse3DHandler::markOnly(int image)
{
    // With -1 no index matches, so the same loop clears all marks.
    for (int i = 0; i < imageCount(); ++i) panorama->images[size_t(i)]->selected = i == image;
}

int Mouse3DHandler::hitLink(int x, int y) const
{
    const Renderer3D* r = renderer3D();
    if (!r) return -1;
    const auto& boxes = r->thumbnails.labelBoxes;
    // The box list may be longer than the number of boxes in use, so the smaller of the two counts
    // limits the search.
    const int n = std::min(int(boxes.size()), int(r->thumbnails.labelBoxCount));
    // Searching backwards lets the later box win where two overlap. The right and bottom borders
    // are outside, so boxes that touch never both claim a point.
    for (int k = n - 1; k >= 0; --k) {
        const _trect& b = boxes[size_t(k)].box;
        if (x >= b.left && x < b.right && y >= b.top && y < b.bottom) return k;
    }
    return -1;
}

// --- the thumbnail arrangement ---

void Mouse3DHandler::thumbPress(int x, int y, _trect& dirty, int flags, int button)
{
    Renderer3D* r = renderer3D();
    PanoramaEditorHelper* editor = project ? project->editor : nullptr;
    if (button != 1 || !r || !editor) return;
    PanoramaMultiRow* m = multiRow();
    view->insertIndex = -1;
    view->dragAnchorX = view->mouseX = x;
    view->dragAnchorY = view->mouseY = y;
    dirty = {kNothingYet, kNothingYet, 0, 0};
    // Thumbnail positions are in arrangement coordinates while dirty is in window coordinates, so
    // the scroll offsets are subtracted before a thumbnail is added.
    const int hs = scrollPosition(true), vs = scrollPosition(false);
    const auto addThumb = [&](int i) {
        if (i < 0 || i >= imageCount()) return;
        _trect t = r->thumbnails.getThumbPosition(m, i, 4);
        t.left -= hs;
        t.right -= hs;
        t.top -= vs;
        t.bottom -= vs;
        grow(dirty, t);
    };
    const int c = r->thumbnails.hitsThumb(x, y, m, view);
    // The current image and the marks are captured before anything changes. They are needed later
    // to repaint the thumbnail that loses the focus and to find which marks differ.
    const int before = editor->selectedIndex;
    std::vector<bool> marks;
    for (InputImage* image : panorama->images) marks.push_back(image->selected);

    if (project->state.stage >= kStageArranged) {
        if (c >= 0) makeCurrentImage(c);
    } else if (c == -1) {
        // A click beside the thumbnails clears the marks, but not with Shift or Ctrl held, so a
        // missed click does not destroy a multiple selection.
        makeCurrentImage(-1);
        if (!(flags & 3))
            for (InputImage* image : panorama->images) image->selected = false;
    } else if (flags & 1) {
        // Shift marks the range between the current image and the clicked one, and leaves the
        // current image as it is so that it anchors the next range too. With 2 current and marked,
        // a Shift click on 5 marks 2 to 5, and one on 3 then marks 2 to 3. If the current image is
        // unmarked, only the clicked one is marked.
        const int k = before >= 0 ? before : 0;
        const int anchor = k < imageCount() && panorama->images[size_t(k)]->selected ? k : c;
        for (int i = 0; i < imageCount(); ++i)
            panorama->images[size_t(i)]->selected = i >= std::min(anchor, c) && i <= std::max(anchor, c);
    } else if (flags & 2) {
        InputImage* image = panorama->images[size_t(c)];
        // Ctrl toggles a single mark. An image that loses its mark also stops being the current
        // one.
        image->selected = !image->selected;
        makeCurrentImage(image->selected ? c : -1);
        addThumb(c);
        addThumb(before);
    } else {
        InputImage* image = panorama->images[size_t(c)];
        // Pressing an image that is already marked keeps the other marks, otherwise a group could
        // not be dragged by one of its members.
        if (!image->selected)
            for (InputImage* other : panorama->images) other->selected = false;
        image->selected = true;
        makeCurrentImage(c);
        addThumb(c);
        addThumb(before);
    }

    bool anyMarked = false, changed = false;
    for (int i = 0; i < imageCount(); ++i) {
        anyMarked = anyMarked || panorama->images[size_t(i)]->selected;
        // Comparing with the captured marks finds each thumbnail whose mark changed, whichever
        // branch did it, and adds it to the repaint area.
        if (marks[size_t(i)] != panorama->images[size_t(i)]->selected) {
            changed = true;
            addThumb(i);
        }
    }
    if (anyMarked) {
        dragThumb = editor->selectedIndex;
    } else if (project->state.stage >= kStageArranged && c >= 0) {
        // An arranged window marks nothing: the pressed image itself is
        // dragged, or it could never be dropped onto the arrangement.
        dragThumb = c;
    } else {
        makeCurrentImage(-1);
        dragThumb = -1;
    }
    // If no thumbnail was added, the start value would be an inverted rectangle, so it is replaced
    // by an empty one.
    if (dirty.left == kNothingYet) dirty = {0, 0, 0, 0};
    if (changed) {
        if (panoInterface.updateControls) panoInterface.updateControls();
        if (window) window->updateImgManagerSelection();
    }
}

void Mouse3DHandler::thumbMove(int x, int y, _trect& dirty, int flags)
{
    Renderer3D* r = renderer3D();
    PanoramaMultiRow* m = multiRow();
    if (!r) return;
    PanoramaEditorHelper* editor = project ? project->editor : nullptr;
    if (project->state.stage < kStageArranged) {
        showStatus(QObject::tr("Mehrere Bilder durch linke Maustaste + Umschalt- oder Strg-Taste markieren"));
        setCursor(kCursorArrow2);
        bool anyMarked = false;
        for (InputImage* image : panorama->images) anyMarked = anyMarked || image->selected;
        // Nine pixels along either axis are enough. An offset of (8, 8) still counts as a click,
        // so a shaky click does not flash drag cursors.
        const bool far = std::abs(x - view->dragAnchorX) >= kDragStart || std::abs(y - view->dragAnchorY) >= kDragStart;
        if ((flags & 4) && anyMarked && view->dragAnchorX != kNoAnchor && far) {
            const int over = r->thumbnails.hitsThumb(x, y, m, view);
            // Off the thumbnails nothing can be dropped; over the dragged image the hand is
            // closed, as releasing there changes nothing; over another image it opens to show a
            // target.
            setCursor(over < 0 ? kCursorForbidden : over == dragThumb ? kCursorClosedHand : kCursorOpenHand);
        }
        return;
    }
    // The arranged state: links win over thumbnails.
    if (!(flags & 4)) makeCurrentImage(-1);
    const int link = hitLink(x, y);
    const int thumb = link < 0 ? r->thumbnails.hitsThumb(x, y, m, view) : -1;
    // Repaints only when the highlighted link or thumbnail changes, not on each mouse move.
    if (link != r->thumbnails.hoveredPair || thumb != r->thumbnails.hoveredImage) {
        r->thumbnails.hoveredPair = link;
        r->thumbnails.hoveredImage = thumb;
        dirty = wholeView();
    }
    const QString openEditor =
        QObject::tr("Doppelklick auf ein Bild oder eine Bildverknüpfung zum Öffnen des Kontrollpunkt-Editors");
    // A move without the left button has already reset the index to -1, so a value of 0 or more
    // here means that an image is being dragged.
    const int s = editor ? editor->selectedIndex : -1;
    const std::vector<int32_t>& unassigned = r->thumbnails.tableImages;
    const auto isUnassigned = [&](int i) {
        return std::find(unassigned.begin(), unassigned.end(), i) != unassigned.end();
    };
    if (s < 0 || unassigned.empty()) {
        setCursor(thumb >= 0 || link >= 0 ? kCursorHand : kCursorArrow2);
        showStatus(openEditor);
    } else if (thumb < 0 || !isUnassigned(s)) {
        setCursor(kCursorForbidden);
        showStatus(openEditor);
    } else {
        showStatus(QObject::tr("Fügen Sie ein nicht zugeordnetes Bild mittels Drag&Drop hinzu"));
        // The target has to be an arranged image. Another unassigned one is refused, while the
        // dragged image itself shows the open hand.
        setCursor(thumb != s && isUnassigned(thumb) ? kCursorForbidden : kCursorOpenHand);
    }
}

void Mouse3DHandler::thumbRelease(int x, int y, _trect& dirty, int button)
{
    Renderer3D* r = renderer3D();
    PanoramaEditorHelper* editor = project ? project->editor : nullptr;
    if (button != 1 || !r || !editor) return;
    PanoramaMultiRow* m = multiRow();
    // The anchors are cleared before the early return below, so a finished press cannot count as a
    // drag on the next move.
    view->dragAnchorX = view->dragAnchorY = view->mouseX = view->mouseY = kNoAnchor;
    if (!editor->reorderEnabled) {
        dragThumb = -1;
        setCursor(kCursorArrow);
        return;
    }
    view->insertIndex = -1;
    if (panoInterface.updateControls) panoInterface.updateControls();
    view->UpdateScrollBars();
    const int d = r->thumbnails.hitsThumb(x, y, m, view);
    if (project->state.stage < kStageArranged) {
        if (d >= 0 && d != dragThumb && dragThumb >= 0) {
            // Moving an image towards the end places it behind the target, and moving it towards
            // the start places it in front: dragging 1 onto 4 passes 5, dragging 4 onto 1 passes
            // 1.
            editor->insertSelectedAt(dragThumb < d ? d + 1 : d);
            dirty = wholeView();
            ImageManageWidget* list = window ? window->imgManager : nullptr;
            if (list && list->isVisible()) {
                list->rearrangeItems();
                window->updateImgManagerSelection();
            }
        }
    } else if (hitLink(x, y) < 0 && d >= 0) {
        const std::vector<int32_t>& unassigned = r->thumbnails.tableImages;
        const auto isUnassigned = [&](int i) {
            return std::find(unassigned.begin(), unassigned.end(), i) != unassigned.end();
        };
        const int s = editor->selectedIndex;
        // Only an unassigned image dropped on an arranged one is accepted, the same rule that
        // thumbMove shows by its cursor.
        if (s >= 0 && s < imageCount() && !isUnassigned(d) && isUnassigned(s)) {
            InputImage* target = panorama->images[size_t(d)];
            InputImage* source = panorama->images[size_t(s)];
            // The dropped image starts where the one it was dropped on
            // lies, with its lens.
            // Its own exposure stays.
            ZTRegistration::ExposureCorrection* exposure = source->projection.exposure;
            // The image's own exposure is detached first so that the copy cannot touch it.
            // Whatever exposure the copy leaves behind is deleted, and the original pointer is put
            // back.
            source->projection.exposure = nullptr;
            source->projection.copy(target->projection);
            delete source->projection.exposure;
            source->projection.exposure = exposure;
            // An image already in the arranged list is not appended again, since a second entry
            // would make turnImages turn it twice.
            if (m->listPosition(source) < 0) {
                m->panoramaList.push_back(source);
                r->thumbnails.updateCloudThumbPositions(m);
                m->SizeUpdate();
                dirty = wholeView();
                // The event needs the index in the document's full image list, which differs from
                // the position in the arranged list, so it is looked up by pointer.
                int position = 0;
                for (int i = 0; i < imageCount(); ++i)
                    if (panorama->images[size_t(i)] == source) position = i;
                // The event is posted, not sent, so the window handles it after this release has
                // finished; Qt takes ownership of the event object.
                if (window) QCoreApplication::postEvent(window, new OpenImgAlignEvent(position));
            }
        }
    }
    if (project->state.stage >= kStageArranged) makeCurrentImage(-1);
    dragThumb = -1;
    setCursor(kCursorArrow);
}

void Mouse3DHandler::thumbDoubleClick(int x, int y)
{
    Renderer3D* r = renderer3D();
    if (!r || !window || project->state.stage < kStageArranged) return;
    PanoramaMultiRow* m = multiRow();
    const int link = hitLink(x, y);
    // Links are tested before thumbnails, as in thumbMove, so a double click opens what the
    // highlight showed. A link passes both of its images.
    if (link >= 0) {
        const auto& box = r->thumbnails.labelBoxes[size_t(link)];
        QCoreApplication::postEvent(window, new KeypointEditorEvent(box.imageA, box.imageB));
        return;
    }
    const int c = r->thumbnails.hitsThumb(x, y, m, view);
    if (c >= 0) QCoreApplication::postEvent(window, new KeypointEditorEvent(c, -1));
}

// --- the 3D view ---

void Mouse3DHandler::view3DPress(int x, int y, _trect& dirty, int, int button)
{
    // view->mouseX and mouseY keep the press point for the whole drag, while lastMouseX and
    // lastMouseY follow the mouse. Their difference sets the speed of the navigation.
    view->mouseX = lastMouseX = x;
    view->mouseY = lastMouseY = y;
    const bool placing = toolMode == 3 || toolMode == 4 || toolMode == 8;
    // Mode 8 picks only if the document has layers; without them a left press starts navigation
    // instead.
    const bool picking = toolMode == 3 || toolMode == 4 || (toolMode == 8 && panorama->layers);
    const int before = project && project->editor ? project->editor->selectedIndex : -1;
    if (button == 1 && picking) {
        placePress(x, y, dirty);
    } else if (button == 1 || (button == 2 && !placing)) {
        if (window) window->deselectAll();
    }
    if (button == 2 || (button == 1 && !picking)) {
        view->hoverImage = -1;
        if (panorama->layers) panorama->layers->selected = -1;
        startTimer();
        setCursor(kCursorSizeAll);
    }
    // The first step measures its time from this press. With an older time stamp the camera would
    // jump at once by the whole idle period.
    lastTickMs = now();
    const int after = project && project->editor ? project->editor->selectedIndex : -1;
    if (after != before) dirty = wholeView();
}

void Mouse3DHandler::view3DMove(int x, int y, _trect& dirty, int flags)
{
    Renderer3D* r = renderer3D();
    if (!r) return;
    const tP4D d = r->camera.pixelToDirection({double(x), double(y)});
    // Measured from straight ahead towards the right: direction (0, 0, 1) gives 0, (1, 0, 0) gives
    // 90 degrees, and (-1, 0, 0) gives -90, which the next line lifts to 270.
    double pan = kPi / 2 - std::atan2(d.z, d.x);
    if (pan < 0) pan += 2 * kPi;
    const double tilt = -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
    showStatus(insertNumbers(QStringLiteral("pan: %.2f, tilt: %.2f"), {pan * kToDeg, tilt * kToDeg}, 2));
    const bool picking = toolMode == 3 || toolMode == 4 || toolMode == 8;
    if ((flags & 8) || ((flags & 4) && !picking)) {
        // Nothing turns here. The position is only recorded, and timerStep goes on turning while
        // the mouse rests away from the press point.
        lastMouseX = x;
        lastMouseY = y;
        setCursor(navigationCursor(x - view->mouseX, y - view->mouseY));
        return;
    }
    if (flags & 4) {
        placeDrag(x, y, dirty);
        return;
    }
    if (picking) {
        placeHover(x, y, dirty);
        return;
    }
    // The repaint is decided before the highlights are reset, because afterwards nothing would
    // show that one was there.
    if (view->hoverImage != -1 || (panorama->layers && panorama->layers->selected != -1)) dirty = wholeView();
    view->hoverImage = -1;
    if (panorama->layers) panorama->layers->selected = -1;
    setCursor(kCursorArrow);
}

void Mouse3DHandler::view3DRelease()
{
    stopTimer();
    view->mouseX = view->mouseY = kNoAnchor;
    setCursor(kCursorArrow);
    if (imagesChanged && panoInterface.updateThumbnail) panoInterface.updateThumbnail();
    imagesChanged = false;
}

void Mouse3DHandler::view3DWheel(_trect& dirty, int delta)
{
    Renderer3D* r = renderer3D();
    if (!r) return;
    VirtualCamera& c = r->camera;
    wrap360(c.yaw);
    c.pitch = std::clamp(c.pitch, -90.0, 90.0);
    // A delta of 120 gives the factor 1.048: a field of view of 60 widens to 62.88 when delta is
    // negative and narrows to about 57.25 when positive. Multiplying one way and dividing the
    // other makes opposite steps cancel, except at the limits.
    const double f = 1.0 + std::abs(delta) * 0.1 / 250.0;
    if (delta < 0) c.fov *= f;
    if (delta > 0) c.fov /= f;
    c.fov = std::clamp(c.fov, c.fovMin, c.fovMax);
    dirty = wholeView();
}

void Mouse3DHandler::timerStep()
{
    Renderer3D* r = renderer3D();
    if (!r || viewKind() != mrView3D) return;
    const int64_t t = now();
    // The turn is scaled by the time really passed, so late or dropped ticks do not change the
    // speed.
    const double dt = double(t - lastTickMs);
    lastTickMs = t;
    const int dx = lastMouseX - view->mouseX, dy = lastMouseY - view->mouseY;
    if (dx != 0 || dy != 0) {
        VirtualCamera& c = r->camera;
        // The speed grows with the distance from the press point, one degree per second for 10
        // pixels: 100 pixels over a 20 ms step add 0.2 degrees of yaw.
        c.yaw += dx / 10.0 * dt / 1000.0;
        wrap360(c.yaw);
        // Moving the mouse down lowers the pitch. It is clamped and not wrapped, so the camera
        // stops at the zenith and the nadir instead of tipping over.
        c.pitch = std::clamp(c.pitch - dy / 10.0 * dt / 1000.0, -90.0, 90.0);
        c.fov = std::clamp(c.fov, c.fovMin, c.fovMax);
        imagesChanged = true;
    }
    if (window && window->canvas) window->canvas->viewport()->update();
}

// --- the flat view ---

void Mouse3DHandler::multiRowFlatPress(int x, int y, _trect& dirty, int, int button)
{
    const _tFOVSection section = flatSection();
    if (toolMode == 7) {
        flatPress(x, y, dirty, button, section);
        if (button == 1 && globalConfig.horizonToolState != 0) setCursor(kCursorSizeHor);
        return;
    }
    if (toolMode == 5 && button == 1) {
        // The edge is chosen at the press and kept for the drag, so the mouse may leave the grab
        // distance without losing it. A right press in this mode goes on to the scrolling below.
        cropSide = cropSideAt(x, y, nullptr);
        if (cropSide >= 0) setCursor(cropSide >= 2 ? kCursorSizeVer : kCursorSizeHor);
        return;
    }
    const bool picking = toolMode == 3 || toolMode == 4 || (toolMode == 8 && panorama->layers);
    if (button == 1 && picking) {
        view->mouseX = lastMouseX = x;
        view->mouseY = lastMouseY = y;
        placePress(x, y, dirty);
        return;
    }
    // Mode 0 scrolls with the left button as well as the right; the other modes leave the left
    // button to their own tool.
    if (toolMode == 0) {
        if (window) window->deselectAll();
        view->dragAnchorX = view->mouseX = lastMouseX = x;
        view->dragAnchorY = view->mouseY = lastMouseY = y;
    } else if (button == 2) {
        view->dragAnchorX = view->mouseX = lastMouseX = x;
        view->dragAnchorY = view->mouseY = lastMouseY = y;
    }
    if (button == 2 || (button == 1 && toolMode == 0)) {
        view->hoverImage = -1;
        if (panorama->layers) panorama->layers->selected = -1;
        setCursor(kCursorHand);
    }
}

void Mouse3DHandler::multiRowFlatMove(int x, int y, _trect& dirty, int flags)
{
    const _tFOVSection section = flatSection();
    if (toolMode == 7) {
        flatMove(x, y, dirty, flags, section);
        return;
    }
    // While the right button is held, the crop mode skips this branch and scrolls like the other
    // modes.
    if (toolMode == 5 && !(flags & 8)) {
        if (cropMove2D(x, y, flags)) dirty = wholeView();
        return;
    }
    showStatus(QString());
    if ((flags & 8) || (toolMode == 0 && (flags & 4))) {
        scrollBy(x, y, dirty);
        return;
    }
    const bool picking = toolMode == 3 || toolMode == 4 || (toolMode == 8 && panorama->layers);
    if (picking && (flags & 4))
        placeDrag(x, y, dirty);
    else if (picking && !(flags & 12))
        placeHover(x, y, dirty);
    else if (toolMode == 0 && !(flags & 12))
        setCursor(kCursorArrow);
}

int Mouse3DHandler::cropSideAt(int x, int y, int* nearKind) const
{
    if (nearKind) *nearKind = -1;
    int w, h;
    viewSize(w, h);
    _tpointd top[2], bottom[2];
    if (!Renderer2D::getCropBand(multiRow(), view, w, h, &top[0], &top[1], 0) ||
        !Renderer2D::getCropBand(multiRow(), view, w, h, &bottom[0], &bottom[1], 2))
        return -1;
    // The band is treated as at least one pixel wide and high, so that its edges keep their order
    // even when it collapses.
    const double left = top[0].x, right = std::max(top[1].x, left + 1.0);
    const double upper = top[0].y, lower = std::max(bottom[0].y, upper + 1.0);
    const auto within = [](double v, double a, double b) { return v >= a - kCropGrab && v <= b + kCropGrab; };
    const bool acrossX = within(x, left, right), acrossY = within(y, upper, lower);
    int side = -1;
    // Horizontal edges are tested first and therefore win at the corners: with left = 100 and
    // upper = 50, the point (101, 51) grabs the top edge, not the left one.
    if (acrossX && std::fabs(y - upper) <= kCropGrab) side = 2;
    else if (acrossX && std::fabs(y - lower) <= kCropGrab) side = 3;
    else if (acrossY && std::fabs(x - left) <= kCropGrab) side = 0;
    else if (acrossY && std::fabs(x - right) <= kCropGrab) side = 1;
    if (nearKind && side >= 0) *nearKind = side >= 2 ? 1 : 0;
    return side;
}

bool Mouse3DHandler::cropMove2D(int x, int y, int flags)
{
    showStatus(QObject::tr("Sie können an den Kanten die Größe des auszuschneidenden Bereichs ändern."));
    if (flags & 4) {
        if (cropSide < 0) {
            setCursor(kCursorArrow);
            return false;
        }
        int w, h;
        viewSize(w, h);
        // An edge moves along one axis only, so the left and right edges take x and the top and
        // bottom ones take y.
        Renderer2D::moveCropBand(multiRow(), view, cropSide, w, h, cropSide < 2 ? x : y);
        if (panoInterface.toolboxVisible && panoInterface.toolboxVisible() && panoInterface.toolboxUpdate)
            panoInterface.toolboxUpdate();
        setCursor(cropSide < 2 ? kCursorSizeHor : kCursorSizeVer);
        return true;
    }
    int kind = -1;
    cropSideAt(x, y, &kind);
    setCursor(kind == 1 ? kCursorSizeVer : kind == 0 ? kCursorSizeHor : kCursorArrow);
    // Hovering never holds an edge; the grab is made by the press alone. A drag that starts
    // without one therefore leaves the band unchanged.
    cropSide = -1;
    return false;
}

} // namespace kvl
