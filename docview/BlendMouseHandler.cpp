/*
 * Lets the borders of the current overlap's blend zone be dragged. A press decides which border is
 * held, and grabLeft and grabRight carry that to the following moves; each drag move sets the new
 * zone and raises blendChanged. The blending itself waits for the release, which does it if that
 * flag is set and an overlap is current. Borders are stored relative to the overlap's left edge,
 * while the pointer is in panorama pixels.
 */
#include "docview/BlendMouseHandler.h"

#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "docview/DisplayProps.h"
#include "project/PanoramaBase.h"
#include "singlerow/Overlap.h"

#include <QCursor>
#include <QGuiApplication>
#include <QObject>

#include <algorithm>

namespace kvl {

// Null unless both the right neighbour and the row's own record exist, so callers may index image
// i + 1 after a non-null result.
singlerow::Overlap* BlendMouseHandler::currentOverlap() const
{
    const int i = current();
    if (i < 0 || i + 1 >= imageCount() || i >= overlapCount()) return nullptr;
    return overlapAt(i);
}

bool BlendMouseHandler::nearBorder(int i, int border, tpoint p) const
{
    _trect area;
    if (!overlapArea(i, area)) return false;
    const int g = grabDistance();
    return area.top <= p.y && p.y <= area.bottom && border - g <= p.x && p.x <= border + g;
}

bool BlendMouseHandler::inZone(int j, tpoint p) const
{
    const singlerow::Overlap* o = overlapAt(j);
    _trect area;
    if (!o || !overlapArea(j, area)) return false;
    return area.left + o->blendStart() <= p.x && p.x <= area.left + o->blendEnd() && area.top <= p.y &&
           p.y <= area.bottom;
}

// Widens by panorama pixels before the zoom and by one window pixel after it, so a margin remains
// even in a much reduced view.
_trect BlendMouseHandler::windowSpan(int i, int s0, int s1) const
{
    _trect area;
    overlapArea(i, area);
    return {windowX(s0 - 1) - 1, windowY(area.top), windowX(s1 + 2) + 1, windowY(area.bottom)};
}

void BlendMouseHandler::press(int x, int y, _trect&, int, int button)
{
    if (button != 1) return;
    const tpoint p = toPanorama(x, y);
    view->dragAnchorX = p.x;
    view->dragAnchorY = p.y;
    const singlerow::Overlap* o = currentOverlap();
    if (!o) return;
    const int i = current();
    _trect area;
    overlapArea(i, area);
    const int L = area.left + o->blendStart(), R = area.left + o->blendEnd();
    grabLeft = nearBorder(i, L, p);
    grabRight = nearBorder(i, R, p);
    // Within reach of both borders of a narrow zone the nearer one wins, so
    // that either border can still be taken.
    if (grabLeft && grabRight) {
        // Doubling p.x avoids halving an odd sum: borders at 100 and 103 give 101 to the left one
        // and 102 to the right one. A tie goes to the left.
        if (2 * p.x <= L + R)
            grabRight = false;
        else
            grabLeft = false;
    }
    if (!grabLeft && !grabRight) {
        const int j = findOverlap(p, [this](int k, tpoint q) { return inZone(k, q); });
        if (j >= 0) makeCurrent(j);
    }
}

void BlendMouseHandler::move(int x, int y, _trect& dirty, int flags)
{
    showStatus(QObject::tr("Ziehen Sie mit der Maus an den Rändern der Überlappungen, um den Überblendbereich zu "
                           "ändern."));
    singlerow::Overlap* o = currentOverlap();
    if (!o) {
        setCursor(kCursorArrow);
        return;
    }
    const int i = current();
    const tpoint p = toPanorama(x, y);
    _trect area;
    overlapArea(i, area);
    const int bx = area.left;
    int start = o->blendStart(), end = o->blendEnd();
    if (nearBorder(i, bx + start, p) || nearBorder(i, bx + end, p) || grabLeft || grabRight)
        setCursor(kCursorSizeHor);
    else
        setCursor(findOverlap(p, [this](int k, tpoint q) { return inZone(k, q); }) >= 0 ? kCursorHand
                                                                                        : kCursorArrow);
    if (flags & 4) {
        int s0 = 0, s1 = 0;
        if (grabLeft) {
            const int before = bx + start;
            // The border follows the pointer's column, not its step, and at least one column of
            // zone remains: with the overlap at 200 and the end at 60, a pointer at 275 gives 75,
            // cut back to 59.
            start = std::max(0, p.x - bx);
            if (start >= end) start = std::max(0, end - 1);
            const int after = bx + start;
            s0 = std::min(before, after);
            s1 = std::max(before, after) + 1;
        } else if (grabRight) {
            const int before = bx + end;
            // The overlap's width caps the end: with the overlap at 200 and a width of 80, a
            // pointer at 300 gives 80, not 100.
            end = std::min(o->width, p.x - bx);
            if (start >= end) end = start + 1;
            const int after = bx + end;
            s0 = std::min(before, after) - 1;
            s1 = std::max(before, after) + (after < before ? 0 : 1);
        } else {
            grabLeft = grabRight = false;
            view->dragAnchorX = p.x;
            view->dragAnchorY = p.y;
            return;
        }
        o->setBlendZone(start, end);
        blendChanged = true;
        if (panoInterface.toolboxUpdate) panoInterface.toolboxUpdate();
        dirty = windowSpan(i, s0, s1);
    } else {
        // Without the button the border is let go, but blendChanged stays set, so a later release
        // still blends.
        grabLeft = grabRight = false;
    }
    view->dragAnchorX = p.x;
    view->dragAnchorY = p.y;
}

void BlendMouseHandler::release(int, int, _trect& dirty, int, int button)
{
    view->dragAnchorX = view->dragAnchorY = kNoAnchor;
    // Another button's release leaves the held border and blendChanged alone, so the drag can go
    // on.
    if (button != 1) return;
    singlerow::Overlap* o = currentOverlap();
    if (blendChanged && o) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        o->manual_overlap_blend();
        if (panoInterface.updateThumbnail) panoInterface.updateThumbnail();
        QGuiApplication::restoreOverrideCursor();
        const int i = current();
        _trect area;
        overlapArea(i, area);
        const PanoImage* b = panorama->images[size_t(i + 1)]->workImage;
        // The whole overlap is marked, not just the columns crossed: a left edge of 200 and an
        // overlapX of 80 give columns 200 to 279.
        dirty = windowSpan(i, area.left, area.left + b->srState.overlapX - 1);
    }
    grabLeft = grabRight = blendChanged = false;
}

} // namespace kvl
