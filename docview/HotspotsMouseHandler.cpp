/*
 * Places, selects, moves, resizes, scales and turns hotspots with the mouse, and draws freeform
 * outlines point by point. press decides what a drag will do and records its starting state; move
 * carries it out and adds the old and the new rectangle to dirty; release clears that state. While
 * the current hotspot has drawingOutline set, presses and moves feed its outline instead, until
 * endOutline is reached by a double click or by Deactivate. Mouse positions are turned into
 * panorama pixels and then into fractions u and v, in which hotspots are stored.
 */
#include "docview/HotspotsMouseHandler.h"

#include "core/Config.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "docview/DisplayProps.h"
#include "docview/HotspotPanelLink.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PictureGrab.h"
#include "docview/Renderer2D.h"
#include "docview/TooltipWindow.h"
#include "project/Hotspots.h"
#include "project/InputImage.h"
#include "project/PanoramaBase.h"
#include "project/PanoramaOptions.h"
#include "singlerow/PanoramaSingleRow.h"

#include <QGuiApplication>
#include <QObject>

#include <algorithm>
#include <cmath>

namespace kvl {

namespace {

constexpr double kPi = 3.14159265358979323846;
// A projected hotspot never spans more of the pan than this (degrees).
constexpr double kMaxSpanDeg = 140.0;
// Distances from the centre below this (normalised) give no scale.
constexpr double kMinScaleDistance = 1e-5;
// Margins of the dirty rectangles, window pixels.
constexpr int kDirtyMargin = 4;
constexpr int kCursorSizeFalling = 6;
constexpr int kCursorSizeRising = 7;
constexpr int kCursorCross = 17;
// A resize handle is grabbed within this many window pixels.
constexpr int kHandleReach = 4;
// An outline is never squeezed below this share of its size by a resize.
constexpr double kMinOutlineFactor = 0.001;
// The cursors of the handles 0 to 7.
constexpr int kHandleCursors[8] = {kCursorSizeFalling, kCursorSizeRising, kCursorSizeFalling, kCursorSizeRising,
                                   kCursorSizeHor,     kCursorSizeVer,    kCursorSizeHor,     kCursorSizeVer};

// The shorter way across the seam of a panorama closed through 360 degrees.
double wrap(double d)
{
    // Example: from a hotspot at 0.95 to the mouse at 0.05 the plain difference is -0.9, which
    // becomes 0.1 across the seam.
    if (d < -0.5) return d + 1.0;
    if (d > 0.5) return d - 1.0;
    return d;
}

bool isPicture(const hotSpotv3* hs) { return hs->type == hsBitmap || hs->type == hsSprite; }

const PanoImage* bitmapOf(const hotSpotv3* hs) { return hs && hs->picture ? hs->picture->image : nullptr; }

// A picture hotspot projected into the panorama, which turns and scales.
bool isProjected(const hotSpotv3* hs)
{
    const PanoImage* b = bitmapOf(hs);
    // The size check matters to edgeCursor, which divides by half the picture's width and height
    // and relies on its caller having asked here.
    return isPicture(hs) && hs->embedded == 1 && b && b->width > 0 && b->height > 0;
}

// The resize cursor of an edge running at angle a (degrees) on screen.
int cursorOfAngle(double a)
{
    // Sectors of 45 degrees centred on the multiples of 45, so 100 falls below 112.5 and gives the
    // horizontal cursor. The angle must lie in 0 to 360; edgeCursor brings it there.
    if (a < 22.5) return kCursorSizeVer;
    if (a < 67.5) return kCursorSizeRising;
    if (a < 112.5) return kCursorSizeHor;
    if (a < 157.5) return kCursorSizeFalling;
    if (a < 202.5) return kCursorSizeVer;
    if (a < 247.5) return kCursorSizeRising;
    if (a < 292.5) return kCursorSizeHor;
    if (a < 337.5) return kCursorSizeFalling;
    return kCursorSizeVer;
}

void toolboxUpdate()
{
    if (panoInterface.toolboxUpdate) panoInterface.toolboxUpdate();
}

// Shapes and freeform outlines, which have handles instead of a picture.
bool hasHandles(const hotSpotv3* hs) { return hs && hs->type <= hsOutline && !hs->drawingOutline; }

// The box of a shape or outline hotspot, panorama fractions: an outline's
// bounding box, else its position and size.
_trectd boxOf(hotSpotv3* hs)
{
    _trectd r{hs->x, hs->y, hs->x + hs->w, hs->y + hs->h};
    if (hs->outline && hs->outline->count() > 0) Hotspots::getDRect(hs, &r);
    return r;
}

// An all-zero rectangle stands for "nothing dirty yet"; unite relies on this.
bool isNone(const _trect& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

} // namespace

HotspotsMouseHandler::HotspotsMouseHandler(HotspotPanelLink* panel) : panel_(panel)
{
    if (panel_) panel_->attachTool(this);
}

HotspotsMouseHandler::~HotspotsMouseHandler()
{
    if (panel_) panel_->detachTool(this);
}

void HotspotsMouseHandler::armPlacement(int kind, const std::wstring& file, int flag)
{
    // No cursor is set here, whereas place and Deactivate each take one override cursor off Qt's
    // stack, so whoever arms a placement has to put one on.
    placing.request = flag;
    placing.kind = kind;
    placing.file = file;
}

void HotspotsMouseHandler::cancelPlacement()
{
    placing.disarm();
    // disarm leaves request alone, so it is cleared separately.
    placing.request = 0;
}

// --- what the tool reads of the window and the document ---

Hotspots* HotspotsMouseHandler::list() const { return panorama ? panorama->hotspots : nullptr; }
// At least 1, because positions are divided by the width and height throughout, even with no
// panorama or an empty one.
int HotspotsMouseHandler::widthW() const { return panorama ? std::max(1, int(panorama->width)) : 1; }
int HotspotsMouseHandler::heightH() const { return panorama ? std::max(1, int(panorama->height)) : 1; }
int HotspotsMouseHandler::viewportWidth() const
{
    return window && window->canvas ? window->canvas->viewport()->width() : 0;
}
int HotspotsMouseHandler::viewportHeight() const
{
    return window && window->canvas ? window->canvas->viewport()->height() : 0;
}

double HotspotsMouseHandler::viewScale() const
{
    const int z = zoom();
    // Zoom 0 gives 1, zoom -3 gives 4 and zoom 3 gives 1/4.
    return z == 0 ? 1.0 : z < 0 ? 1.0 - z : 1.0 / (z + 1);
}

bool HotspotsMouseHandler::isDocument() const { return panorama && panorama->type == panoDocument; }

tTransformType HotspotsMouseHandler::hitType(_tFOVSection& section) const
{
    // A document has no angles, so its section is given in pixels and the hit test is flat.
    if (isDocument()) {
        section = {0.0, double(widthW()), 0.0, double(heightH())};
        return kTransformFlat;
    }
    auto* row = dynamic_cast<singlerow::PanoramaSingleRow*>(panorama);
    // A panorama that is not a single row gets the full 360 by 180 degrees. The next line reads
    // panorama unchecked, so callers must have one; hotspotAt makes sure by returning early
    // without a list.
    section = row ? row->section : _tFOVSection{0.0, 360.0, -90.0, 90.0};
    return panorama->options && panorama->options->config.spherical ? kTransformSpherical : kTransformCylindrical;
}

hotSpotv3* HotspotsMouseHandler::hotspotAt(int X, int Y, double& ox, double& oy) const
{
    ox = oy = -1.0;
    Hotspots* l = list();
    if (!l) return nullptr;
    _tFOVSection section;
    const tTransformType type = hitType(section);
    return l->getHotspotAt(&section, type, view, X, Y, widthW(), heightH(), viewportWidth(), viewportHeight(),
                           viewScale(), &ox, &oy);
}

hotSpotv3* HotspotsMouseHandler::hovered() const
{
    hotSpotv3* h = view ? view->hoverHotspot : nullptr;
    const Hotspots* l = list();
    if (!h) return nullptr;
    // The view's pointer may outlive its hotspot, so it is only compared with the list entries and
    // not read until it has been found there.
    if (!l || std::find(l->list.begin(), l->list.end(), h) == l->list.end()) {
        view->hoverHotspot = nullptr;
        return nullptr;
    }
    return h;
}

_trect HotspotsMouseHandler::windowRect(hotSpotv3* hs, int grow) const
{
    _trect r;
    const int W = widthW(), H = heightH();
    // Outlines and pictures leave their extent to getRect; the others are simply position plus
    // size, truncated to whole panorama pixels.
    if (hs->outline || bitmapOf(hs)) {
        Hotspots::getRect(W, H, hs, r, viewScale());
    } else {
        r = {int(std::trunc(hs->x * W)), int(std::trunc(hs->y * H)), int(std::trunc((hs->x + hs->w) * W)),
             int(std::trunc((hs->y + hs->h) * H))};
    }
    view->img2win(r);
    return {r.left - grow, r.top - grow, r.right + grow, r.bottom + grow};
}

void HotspotsMouseHandler::unite(_trect& dirty, const _trect& r) const
{
    // Without this case the union would stretch to the window's origin: nothing plus {100, 50,
    // 200, 90} must stay that rectangle and not become {0, 0, 200, 90}.
    if (isNone(dirty)) {
        dirty = r;
        return;
    }
    dirty = {std::min(dirty.left, r.left), std::min(dirty.top, r.top), std::max(dirty.right, r.right),
             std::max(dirty.bottom, r.bottom)};
}

int HotspotsMouseHandler::endX(double u) const { return windowX(int(std::trunc(u * widthW()))); }
int HotspotsMouseHandler::endY(double v) const { return windowY(int(std::trunc(v * heightH()))); }

void HotspotsMouseHandler::rubberLines(int a0, int a1, int a2, int a3, int b0, int b1, int b2, int b3) const
{
    PanoScrollCanvas* c = window ? window->canvas : nullptr;
    if (!c) return;
    const int lines[2][4] = {{a0, a1, a2, a3}, {b0, b1, b2, b3}};
    std::copy(&lines[0][0], &lines[0][0] + 8, &c->rubberLines[0][0]);
    // repaint paints before it returns, unlike update, so the flag is up for just this one paint
    // and an ordinary later paint does not see it.
    c->rubberPending = true;
    c->viewport()->repaint();
    c->rubberPending = false;
}

void HotspotsMouseHandler::moveRubber(bool drawNew, int x, int y, int lx, int ly)
{
    PanoScrollCanvas* c = window ? window->canvas : nullptr;
    if (!c) return;
    // The remembered line counts as still on screen only if the canvas has made no full paint
    // since it was drawn. Otherwise four times -1 is handed over as the old line.
    const bool shown = rubberPaint >= 0 && rubberPaint == c->fullPaints;
    const int* old = rubber;
    const int none[4] = {-1, -1, -1, -1};
    if (!shown) old = none;
    if (drawNew)
        rubberLines(old[0], old[1], old[2], old[3], x, y, lx, ly);
    else if (shown)
        rubberLines(old[0], old[1], old[2], old[3], -1, -1, -1, -1);
    const int now[4] = {x, y, lx, ly};
    std::copy(drawNew ? now : none, (drawNew ? now : none) + 4, rubber);
    // Read after rubberLines, so that a change of the count during its own repaint does not make
    // the new line look outdated.
    rubberPaint = drawNew ? c->fullPaints : -1;
}

// --- placing ---

void HotspotsMouseHandler::place(int X, int Y)
{
    QGuiApplication::restoreOverrideCursor();
    if (panel_) panel_->restoreHint();
    // Copied because placeHotspot disarms placing on success, while the kind is still needed
    // afterwards.
    const int kind = placing.kind;
    const std::wstring file = placing.file;
    const bool picture = kind == hsBitmap || kind == hsSprite;
    hotSpotv3* hs = window && window->project ? placeHotspot(*window->project, placing, X, Y) : nullptr;
    if (hs) {
        if (kind > hsOutline && window->canvas) window->canvas->viewport()->repaint();
        if (picture && panel_) panel_->addLastUsed(hs);
    } else if (picture && !file.empty()) {
        // A picture that could not be placed also leaves the last-used list, so it is not offered
        // there again.
        forgetLastUsedPicture(file);
    }
    // placeHotspot leaves the pending choice in place when it fails; clearing it here keeps the
    // next click from trying the same again.
    cancelPlacement();
}

// --- the pointer ---

void HotspotsMouseHandler::press(int x, int y, _trect& dirty, int, int button)
{
    const tpoint p = toPanorama(x, y);
    // Other buttons only set the anchor, in panorama pixels, and leave selection and placement
    // alone.
    if (button != 1) {
        view->dragAnchorX = p.x;
        view->dragAnchorY = p.y;
        return;
    }
    Hotspots* l = list();
    const bool placed = placing.kind >= 0;
    if (placed) place(p.x, p.y);
    const double u = double(p.x) / widthW(), v = double(p.y) / heightH();
    // Read after place, because placing a hotspot makes it the current one.
    hotSpotv3* cur = l ? l->current : nullptr;
    // Handles are tried before the hit test, since their reach extends a few pixels outside the
    // box, where the hit test could find another hotspot or none and change the selection.
    const int handle = l ? handleAt(x, y) : -1;
    if (handle >= 0) {
        resizeHandle = handle;
        hsDragArmed = true;
        setCursor(kHandleCursors[handle]);
    } else if (l && (!cur || !cur->drawingOutline)) {
        hotSpotv3* h = hotspotAt(p.x, p.y, grabOffsetX, grabOffsetY);
        if (h != cur) {
            // Both rectangles are needed, as the old hotspot loses its selection and the new one
            // gains it. A press on empty ground makes current null.
            if (cur) unite(dirty, windowRect(cur, kDirtyMargin));
            if (h) unite(dirty, windowRect(h, kDirtyMargin));
            l->current = h;
            toolboxUpdate();
        }
        if (h) {
            hsDragArmed = true;
            if (isProjected(h)) {
                const PanoImage* b = bitmapOf(h);
                grabArea = pictureGrabArea(grabOffsetX, grabOffsetY, b->width, b->height);
                // Scaling and turning work from the values at the press rather than from the last
                // move, so rounding does not add up during a drag. The grab point is set for
                // projected pictures only.
                grabPointX = u;
                grabPointY = v;
                scaleAtPress = h->embeddedWidth;
                rotationAtPress = h->rotate;
            }
        }
    } else if (cur) {
        // The outline is created with its first point, so a hotspot being drawn may have none
        // until then.
        if (!cur->outline) cur->outline = new HotspotOutline;
        cur->outline->points.push_back({u, v});
        // Marks that no move has followed this point yet; Deactivate then has no rubber line to
        // take away.
        l->toolX = l->toolY = kNoPoint;
        unite(dirty, windowRect(cur, 1 + kDirtyMargin));
    }
    view->dragAnchorX = p.x;
    view->dragAnchorY = p.y;
    if (placed) toolboxUpdate();
}

void HotspotsMouseHandler::scale(hotSpotv3* hs, double u, double v) const
{
    // Distances run from (x, y), the point a projected picture scales and turns about. The size
    // follows their ratio: grabbed at 0.05 and dragged to 0.1, a width of 0.2 becomes 0.4.
    const double du = wrap(u - hs->x), r = std::hypot(du, v - hs->y);
    const double dg = wrap(grabPointX - hs->x), r0 = std::hypot(dg, grabPointY - hs->y);
    double s = hs->embeddedWidth;
    // Too close to the centre the ratio would explode or divide by zero, so the current size is
    // kept.
    if (r > kMinScaleDistance && r0 > kMinScaleDistance) s = r / r0 * scaleAtPress;
    if (!isDocument()) {
        _tFOVSection section;
        hitType(section);
        const double span = section.panRight - section.panLeft;
        // With a span of 360 degrees the cap is 140 / 360, about 0.389, so a width of 0.4 is cut
        // back to that. With a span of 100 degrees the limit of 1.0 below takes effect first.
        if (span > 0.0 && s * span > kMaxSpanDeg) s = kMaxSpanDeg / span;
    }
    hs->embeddedWidth = float(std::min(s, 1.0));
}

void HotspotsMouseHandler::turn(hotSpotv3* hs, double u, double v) const
{
    const double a = double(widthW()) / heightH();
    // Dividing by the aspect ratio turns a fraction of the height into one of the width, so that
    // angles are true: at 4000 x 2000, 0.1 of the height is 200 pixels, or 0.05 of the width.
    const double cx = wrap(u - hs->x), cy = (v - hs->y) / a;
    const double gx = wrap(grabPointX - hs->x), gy = (grabPointY - hs->y) / a;
    const double cl = std::hypot(cx, cy), gl = std::hypot(gx, gy);
    // acos gives the angle from straight down, 0 to 180 degrees, without telling left from right.
    // The signs of cx and gx supply the side.
    double alpha = cl > 0.0 ? std::acos(std::min(1.0, cy / cl)) : 0.0;
    const double beta = gl > 0.0 ? std::acos(std::min(1.0, gy / gl)) : 0.0;
    // Mouse and grab point lie on opposite sides of the vertical, so the angle is counted on round
    // past 180 degrees.
    if (cx * gx < 0.0) alpha = 2 * kPi - alpha;
    // Grabbed at the right (beta 90) and dragged straight below (alpha 0), the picture turns by
    // +90, clockwise on screen. For a grab on the left the difference changes sign to keep that
    // direction.
    double r = rotationAtPress + (gx < 0.0 ? alpha - beta : beta - alpha) * 180.0 / kPi;
    r = std::fmod(r, 360.0);
    // fmod keeps the sign, so -30 has to be lifted to 330.
    if (r < 0.0) r += 360.0;
    hs->rotate = float(r);
}

int HotspotsMouseHandler::edgeCursor(hotSpotv3* hs, int x, int y, double ox, double oy) const
{
    const PanoImage* b = bitmapOf(hs);
    if (!isDocument()) {
        _tFOVSection section;
        hitType(section);
        const bool spherical = panorama->options && panorama->options->config.spherical;
        double tilt = 0.0, pan = 0.0;
        if (!Renderer2D::getAngleAt(spherical, view, x, y, viewportWidth(), viewportHeight(), &tilt, &pan, &section))
            return kCursorArrow2;
        return Renderer2D::getSizeCursorType2D(view, ox, oy, hs->picture, spherical, viewportWidth(),
                                               viewportHeight());
    }
    const double hw = b->width / 2.0, hh = b->height / 2.0;
    double edge;
    // Each side is the distance to the nearer edge as a share of half the picture, 0 at the edge
    // and 1 at the centre. In a 200 x 100 picture the point (100, 5) gives 0.1 vertically against
    // 1 horizontally, so the top edge is taken.
    if (std::fabs((std::fabs(oy - hh) - hh) / hh) <= std::fabs((std::fabs(ox - hw) - hw) / hw))
        edge = oy <= hh ? 180.0 : 0.0;
    else
        edge = ox <= hw ? 270.0 : 90.0;
    double a = hs->rotate < 0.0f ? hs->rotate + 360.0 : hs->rotate;
    // An unturned top edge gives 180 and the vertical cursor; turned by 45 degrees it gives 225
    // and the rising diagonal.
    a += edge;
    if (a > 360.0) a -= 360.0;
    return cursorOfAngle(a);
}

int HotspotsMouseHandler::handleAt(int x, int y) const
{
    const Hotspots* l = list();
    hotSpotv3* hs = l ? l->current : nullptr;
    if (!hasHandles(hs)) return -1;
    const _trectd b = boxOf(hs);
    const int W = widthW(), H = heightH();
    const int L = windowX(int(b.left * W + 0.5)), R = windowX(int(b.right * W + 0.5));
    const int T = windowY(int(b.top * H + 0.5)), B = windowY(int(b.bottom * H + 0.5));
    const int MX = windowX(int((b.left + b.right) / 2 * W + 0.5)), MY = windowY(int((b.top + b.bottom) / 2 * H + 0.5));
    // Corners clockwise from the top left, then the middles of the left, top, right and bottom
    // sides. kHandleCursors and resize depend on this order.
    const int points[8][2] = {{L, T}, {R, T}, {R, B}, {L, B}, {L, MY}, {MX, T}, {R, MY}, {MX, B}};
    // The nearest within reach; corners come first on a tie.
    int best = -1, bestDistance = kHandleReach + 1;
    for (int k = 0; k < 8; ++k) {
        // The larger of the two offsets counts, so the reach is a square: 3 across and 4 down is a
        // distance of 4 and still grabs.
        const int d = std::max(std::abs(x - points[k][0]), std::abs(y - points[k][1]));
        if (d < bestDistance) {
            best = k;
            bestDistance = d;
        }
    }
    return best;
}

void HotspotsMouseHandler::resize(hotSpotv3* hs, double u, double v) const
{
    const _trectd old = boxOf(hs);
    _trectd b = old;
    // The smallest size is two panorama pixels. With W = 1000 and the right side at 0.5, a left
    // handle dragged to 0.7 stops at 0.498.
    const double minW = 2.0 / widthW(), minH = 2.0 / heightH();
    const int k = resizeHandle;
    const bool left = k == 0 || k == 3 || k == 4, right = k == 1 || k == 2 || k == 6;
    const bool top = k == 0 || k == 1 || k == 5, bottom = k == 2 || k == 3 || k == 7;
    // Past the opposite side a side stops at the smallest size.
    if (left) b.left = std::min(u, b.right - minW);
    if (right) b.right = std::max(u, b.left + minW);
    if (top) b.top = std::min(v, b.bottom - minH);
    if (bottom) b.bottom = std::max(v, b.top + minH);
    if (hs->outline) {
        const double ow = old.right - old.left, oh = old.bottom - old.top;
        // Points keep their relative place in the box: when 0.2 to 0.4 grows to 0.2 to 0.6, the
        // factor is 2 and a point at 0.3 goes to 0.4. An outline without extent in one direction
        // keeps factor 1 there, which avoids a division by zero.
        const double sx = ow > 0.0 ? std::max(kMinOutlineFactor, (b.right - b.left) / ow) : 1.0;
        const double sy = oh > 0.0 ? std::max(kMinOutlineFactor, (b.bottom - b.top) / oh) : 1.0;
        for (HotspotPoint& pt : hs->outline->points) {
            pt.x = b.left + (pt.x - old.left) * sx;
            pt.y = b.top + (pt.y - old.top) * sy;
        }
    }
    hs->x = b.left;
    hs->y = b.top;
    hs->w = b.right - b.left;
    hs->h = b.bottom - b.top;
}

void HotspotsMouseHandler::move(int x, int y, _trect& dirty, int flags)
{
    Hotspots* l = list();
    if (!l) return;
    const tpoint p = toPanorama(x, y);
    const double u = double(p.x) / widthW(), v = double(p.y) / heightH();
    hotSpotv3* cur = l->current;

    if (cur && cur->drawingOutline) {
        showStatus(QObject::tr("Bearbeitung des Freiform-Hotspots kann mit einem Doppelklick beendet werden."));
        setCursor(kCursorCross);
        if (!cur->outline || cur->outline->points.empty()) return;
        // A copy, because push_back below may move the points in memory.
        const HotspotPoint last = cur->outline->points.back();
        const int lx = endX(last.x), ly = endY(last.y);
        // A drag draws freehand, adding a point with each move; without it only the rubber line
        // from the last point follows the mouse.
        if (flags & 4) {
            cur->outline->points.push_back({u, v});
            unite(dirty, windowRect(cur, 1 + kDirtyMargin));
            rubberLines(lx, ly, x, y, -1, -1, -1, -1);
        } else {
            moveRubber(true, x, y, lx, ly);
        }
        l->toolX = u;
        l->toolY = v;
        return;
    }

    showStatus(QString());
    if (resizeHandle >= 0) {
        setCursor(kHandleCursors[resizeHandle]);
        if (cur && (flags & 4)) {
            // The rectangle is added before and after the change, so that the old place is
            // repainted as well.
            unite(dirty, windowRect(cur, kDirtyMargin));
            resize(cur, u, v);
            unite(dirty, windowRect(cur, kDirtyMargin));
        }
        view->dragAnchorX = p.x;
        view->dragAnchorY = p.y;
        return;
    }
    double ox = -1.0, oy = -1.0;
    hotSpotv3* h = hotspotAt(p.x, p.y, ox, oy);
    hotSpotv3* hover = hovered();
    if (!h && !hsDragArmed) {
        setCursor(kCursorArrow2);
        if (hover) {
            unite(dirty, windowRect(hover, kDirtyMargin));
            view->hoverHotspot = nullptr;
        }
    } else {
        // In a drag the mouse can run ahead of the hotspot; the current one then stays
        // highlighted.
        if (!h) h = cur;
        if (h && h != hover) {
            if (hover) unite(dirty, windowRect(hover, kDirtyMargin));
            unite(dirty, windowRect(h, kDirtyMargin));
            view->hoverHotspot = h;
        }
        if (h && !isProjected(h)) {
            setCursor(kCursorSizeAll);
        } else if (h) {
            // During a drag the offsets and area of the press stay in force, so the cursor does
            // not change when the mouse crosses into another area.
            const double gx = hsDragArmed ? grabOffsetX : ox, gy = hsDragArmed ? grabOffsetY : oy;
            const PanoImage* b = bitmapOf(h);
            const int area = hsDragArmed ? grabArea : pictureGrabArea(ox, oy, b->width, b->height);
            setCursor(area == kGrabCorner ? kCursorRotate : area == kGrabInside ? kCursorSizeAll : edgeCursor(h, x, y, gx, gy));
        }
    }

    if (cur && (flags & 4) && hsDragArmed) {
        const bool anchored = view->dragAnchorX != kNoAnchor && view->dragAnchorY != kNoAnchor;
        // Steps are counted from the previous move, as the anchor is carried along at the end.
        // Without an anchor the step is 0 and nothing jumps.
        const int dx = anchored ? p.x - view->dragAnchorX : 0, dy = anchored ? p.y - view->dragAnchorY : 0;
        unite(dirty, windowRect(cur, kDirtyMargin));
        // Without a grab point there is nothing to measure scaling or turning against, so the drag
        // falls through to a plain move.
        const bool grabbed = grabPointX != kNoPoint;
        if (isProjected(cur) && grabArea == kGrabEdge && grabbed)
            scale(cur, u, v);
        else if (isProjected(cur) && grabArea == kGrabCorner && grabbed)
            turn(cur, u, v);
        else
            Hotspots::deltaMove(dx, dy, widthW(), heightH(), cur);
        unite(dirty, windowRect(cur, kDirtyMargin));
    }
    // Comes after the cursor choice above so that a handle wins over the hotspot beneath it.
    if (!(flags & 4)) {
        const int handle = handleAt(x, y);
        if (handle >= 0) setCursor(kHandleCursors[handle]);
    }
    view->dragAnchorX = p.x;
    view->dragAnchorY = p.y;
}

void HotspotsMouseHandler::release(int, int, _trect&, int, int button)
{
    if (button != 1) return;
    const Hotspots* l = list();
    // While an outline is being drawn, a release merely ends the click that set a point, so the
    // drag state is left alone.
    if (!l || !l->current || !l->current->drawingOutline) {
        hsDragArmed = false;
        resizeHandle = -1;
        view->dragAnchorX = view->dragAnchorY = kNoAnchor;
    }
    // Cleared in either case, so that a later drag cannot scale or turn from an old grab point.
    grabPointX = grabPointY = kNoPoint;
}

// --- ending an outline, focus and leaving ---

void HotspotsMouseHandler::endOutline(_trect& dirty)
{
    Hotspots* l = list();
    hotSpotv3* hs = l ? l->current : nullptr;
    if (!hs || !hs->drawingOutline) return;
    // Taken first, because the hotspot may be deleted below.
    unite(dirty, windowRect(hs, kDirtyMargin));
    hs->drawingOutline = false;
    if (hs->outline && hs->outline->count() <= 1) {
        // A single point is no outline: the hotspot goes, and nothing may
        // read it afterwards.
        l->list.erase(std::remove(l->list.begin(), l->list.end(), hs), l->list.end());
        if (view->hoverHotspot == hs) view->hoverHotspot = nullptr;
        l->deleteHS(hs);
    }
    toolboxUpdate();
}

void HotspotsMouseHandler::ButtonDblClick(int x, int y, _trect& dirty)
{
    const TooltipWindow* box = renderer ? renderer->helpWindow() : nullptr;
    if (box && box->shown && box->scrollArea) {
        const int vw = box->scrollArea->viewport()->width();
        // The help box sits at the top right: in a viewport 800 wide, a box of 200 x 100 covers x
        // 600 to 799 and y 0 to 99. A double click there does not end the outline.
        if (y >= 0 && y < box->boxHeight && x >= vw - box->boxWidth && x < vw) return;
    }
    endOutline(dirty);
}

void HotspotsMouseHandler::FocusLost(_trect& dirty)
{
    // Leaving the view takes a pending placement back, but the panel is
    // where it is picked: where the desktop hands the focus to the panel
    // only after its menu has closed, the view loses it after the pick, and
    // the pick must outlive that. The rest (an outline being drawn) ends as
    // on any deactivation.
    if (!panel_ || !panel_->holdsFocus()) {
        Deactivate(dirty);
        return;
    }
    const PendingHotspot armed = placing;
    // With nothing armed, Deactivate leaves the override cursor in place; kind and file are put
    // back afterwards. request needs no copy, as neither call touches it.
    placing.disarm();
    Deactivate(dirty);
    placing.kind = armed.kind;
    placing.file = armed.file;
}

void HotspotsMouseHandler::Deactivate(_trect& dirty)
{
    // Has to be asked before disarm, which resets kind. With nothing pending, restoring would take
    // away a cursor that belongs to someone else.
    if (placing.kind >= 0) QGuiApplication::restoreOverrideCursor();
    placing.disarm();
    resizeHandle = -1;
    Hotspots* l = list();
    hotSpotv3* hs = l ? l->current : nullptr;
    if (!hs || !hs->drawingOutline) return;
    // A rubber line can exist only once there is a point and a move has set toolX since. It is
    // removed before endOutline, which may delete the hotspot.
    if (hs->outline && !hs->outline->points.empty() && l->toolX != kNoPoint) moveRubber(false, 0, 0, 0, 0);
    endOutline(dirty);
}

void HotspotsMouseHandler::MouseLeave(_trect& dirty)
{
    if (!view || !view->hoverHotspot) return;
    view->hoverHotspot = nullptr;
    // The whole viewport is reported, so no rectangle has to be computed from the hover pointer,
    // which is not checked against the list here.
    dirty = {0, 0, viewportWidth(), viewportHeight()};
}

} // namespace kvl
