/*
 * Selects, turns, scales and moves pictures laid over a panorama, and scrolls the view. Press
 * finds the layer under the mouse and records the grabbed point, the part grabbed and the rotation
 * and scale at that moment; each drag step computes the pose from these values, so rounding does
 * not add up. Flat layers are placed in fractions of the panorama, 3D layers by the angles of
 * their projection, and each kind has its own path. Release clears the press angles and the
 * anchor.
 */
#include "docview/GraphicsMouseHandler.h"

#include "core/HostInterface.h"
#include "core/ImageDimension.h"
#include "core/ImageDistortion.h"
#include "core/ImagePicking.h"
#include "core/PanoImage.h"
#include "core/VirtualCamera.h"
#include "dialogs/ImageManageWidget.h"
#include "docview/DisplayProps.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PanoramaEditorHelper.h"
#include "docview/PictureGrab.h"
#include "docview/Renderer2D.h"
#include "project/InputImage.h"
#include "project/LayerImages.h"
#include "project/PanoramaBase.h"
#include "project/PanoramaOptions.h"
#include "project/PanoramaProject.h"
#include "render/Mapper.h"
#include "singlerow/PanoramaSingleRow.h"

#include <algorithm>
#include <cmath>

namespace kvl {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Projection angles are in degrees and a flat layer's viewAngle is in radians, so values are
// converted where the two meet.
constexpr double kDeg = kPi / 180.0;

// A picture with no width or height counts as none, because callers divide by these sizes.
const PanoImage* pictureOf(const _LayerImage& layer)
{
    const PanoImage* p = layer.image ? layer.image->imageFor(inputFull) : nullptr;
    return p && p->width > 0 && p->height > 0 ? p : nullptr;
}

// pi minus the direction of (dx, dy), or 0 when either difference is 0.
double flatTurn(double dx, double dy) { return dx == 0.0 || dy == 0.0 ? 0.0 : kPi - std::atan2(dx, dy); }

// The angle from the downward axis to v, 0 for a zero vector.
double fromDown(double vx, double vy)
{
    // The result runs from 0 to pi and does not tell left from right; the caller takes the side
    // from the sign of x.
    const double l = std::hypot(vx, vy);
    return l > 0.0 ? std::acos(std::min(1.0, vy / l)) : 0.0;
}

} // namespace

int GraphicsMouseHandler::viewportWidth() const
{
    return window && window->canvas ? window->canvas->viewport()->width() : 0;
}
int GraphicsMouseHandler::viewportHeight() const
{
    return window && window->canvas ? window->canvas->viewport()->height() : 0;
}

void GraphicsMouseHandler::wholeView(_trect& dirty) const { dirty = {0, 0, viewportWidth(), viewportHeight()}; }

bool GraphicsMouseHandler::spherical() const { return panorama->options && panorama->options->config.spherical; }

// Both angles are -1 when there are none at this point. The pair is reset after a failed lookup so
// that callers can test pressPan alone.
bool GraphicsMouseHandler::anglesAt(int x, int y, double& pan, double& tilt) const
{
    pan = tilt = -1.0;
    if (panorama->type == panoDocument) return false;
    const _tFOVSection section = Renderer2D::placementSection(panorama);
    if (Renderer2D::getAngleAt(spherical(), view, x, y, viewportWidth(), viewportHeight(), &tilt, &pan, &section))
        return true;
    pan = tilt = -1.0;
    return false;
}

// --- the press ---

void GraphicsMouseHandler::press(int x, int y, _trect& dirty, int, int button)
{
    // Window pixels here. The mouse position stays at the press for the whole drag as its
    // reference, while the anchor follows each scroll step. Both are set before the layer test,
    // since move can scroll without layers.
    view->mouseX = view->dragAnchorX = x;
    view->mouseY = view->dragAnchorY = y;
    LayerImages* layers = panorama ? panorama->layers : nullptr;
    if (!layers) return;
    if (button == 2) {
        layers->selected = -1;
        setCursor(kCursorHand);
        return;
    }
    if (button != 1) return;
    double u = -1.0, v = -1.0;
    // The grab offsets are picture pixels counted from the top-left corner; moves later keep this
    // point under the mouse.
    const int L = Renderer2D::getLayerImageAt2D(panorama, view, x, y, &u, &v, &grabOffsetX, &grabOffsetY,
                                                viewportWidth(), viewportHeight());
    // Compared before the new index is stored below; it decides whether the whole view is
    // repainted.
    const bool changed = L != current();
    if (changed) {
        if (window && window->imgManager && window->imgManager->isVisible()) window->imgManager->setFocus(L);
        if (project && project->editor) project->editor->selectedIndex = L;
    }
    anglesAt(x, y, pressPan, pressTilt);
    std::vector<_LayerImage>& list = layers->layers;
    if (L >= 0) {
        const _LayerImage& layer = list[size_t(L)];
        // The two saved values change unit with the layer: roll and field of view in degrees for a
        // 3D layer, radians and a fraction of the panorama width for a flat one.
        if (layer.is3D && layer.image) {
            rotationAtPress = layer.image->projection.roll;
            scaleAtPress = layer.image->projection.fov;
        } else {
            rotationAtPress = layer.viewAngle;
            scaleAtPress = layer.viewWidth;
        }
    }
    // Clears the mark on the other layers' images too; with no hit, L is -1 and no image stays
    // marked.
    for (size_t k = 0; k < list.size(); ++k)
        if (list[k].image) list[k].image->selected = int(k) == L;
    if (window) window->updateImgManagerSelection();

    if (L < 0) {
        setCursor(kCursorArrow2);
    } else {
        _LayerImage& layer = list[size_t(L)];
        const PanoImage* p = pictureOf(layer);
        grabArea = p ? pictureGrabArea(grabOffsetX, grabOffsetY, p->width, p->height) : kGrabInside;
        if (grabArea == kGrabCorner)
            setCursor(kCursorRotate);
        else if (grabArea == kGrabInside)
            setCursor(kCursorSizeAll);
        else if (pressPan != -1.0)
            setCursor(Renderer2D::getSizeCursorType2D(panorama, view, grabOffsetX, grabOffsetY, layer.image, &layer,
                                                      spherical(), viewportWidth(), viewportHeight()));
    }
    if (panoInterface.toolboxSetOverlap) panoInterface.toolboxSetOverlap(L, 0, 0);
    if (changed) wholeView(dirty);
}

// --- hovering, scrolling and dragging ---

void GraphicsMouseHandler::turnFlat(_LayerImage& layer, double u, double v, double gu, double gv) const
{
    // The turn is the direction of the mouse from the layer's centre minus that of the press
    // point. From (0.1, -0.1) to (0.1, 0.1) the directions are pi/4 and 3pi/4, so a quarter turn
    // is added to the angle at the press.
    const double a1 = flatTurn(u - layer.viewX, v - layer.viewY);
    const double a0 = flatTurn(gu - layer.viewX, gv - layer.viewY);
    double a = a1 - a0 + rotationAtPress;
    // One correction each way is enough: the difference lies within a full turn either way and the
    // angle at the press is kept from 0 to below 2 pi.
    if (a < 0.0) a += 2 * kPi;
    if (a >= 2 * kPi) a -= 2 * kPi;
    layer.viewAngle = a;
}

void GraphicsMouseHandler::turnProjected(_LayerImage& layer, int x, int y) const
{
    InputImage* image = layer.image;
    const PanoImage* p = pictureOf(layer);
    if (!p) return;
    const _tFOVSection section = Renderer2D::placementSection(panorama);
    const tTransformType type = spherical() ? kTransformSpherical : kTransformCylindrical;
    const ZTRenderer::Mapper mapper(false, image->projection.getMapping(makeImageDimension(p->width, p->height)),
                                    Renderer2D::getMapping(type, view, viewportWidth(), viewportHeight(), &section));
    // The picture's centre is carried through the current projection to window pixels, so that it
    // can be compared with the mouse.
    _t2DR centre{p->width / 2.0, p->height / 2.0, 0.0};
    mapper.transform(centre);
    // E serves as the window length of one full turn. With E at 1000, a mouse at 950 and a centre
    // at 50 differ by 900, which becomes -100. An E of 0 leaves differences unchanged.
    const double E = panoInterface.scrollBars && window ? panoInterface.scrollBars(window->hostHandle(), 1, 3, 0) : 0;
    // The shorter way across the seam of a closed panorama.
    const auto across = [E](double d) {
        if (d < -E / 2) return d + E;
        if (d > E / 2) return d - E;
        return d;
    };
    const double cx = across(x - centre.x), cy = y - centre.y;
    const double gx = across(view->mouseX - centre.x), gy = view->mouseY - centre.y;
    double alpha = fromDown(cx, cy);
    const double beta = fromDown(gx, gy);
    // When the mouse is on the other side of the vertical from the press point, its angle is
    // counted on round from the pressed side. Pressed 30 degrees right of down and now 20 degrees
    // left, alpha is 340 and the change is 30 - 340 = -310, the same turn as +50.
    if (cx * gx < 0.0) alpha = 2 * kPi - alpha;
    // A reference, so the image's own pose changes at once, not the layer copy made by move.
    tImageProjection& pose = image->projection;
    pose.roll = rotationAtPress + (gx < 0.0 ? alpha - beta : beta - alpha) / kDeg;
    VirtualCamera::normalizeYPR_deg(&pose.yaw, &pose.pitch, &pose.roll);
}

void GraphicsMouseHandler::moveProjected(_LayerImage& layer, double pan, double tilt) const
{
    InputImage* image = layer.image;
    const PanoImage* p = pictureOf(layer);
    if (!p) return;
    const tImageProjection& pose = image->projection;
    const double iw = p->width, ih = p->height, fov = pose.fov * kDeg;
    const bool fisheye = pose.projectionType == kTransformSpherical ||
                         (pose.distortion && isFisheyeLens(pose.distortion->lensType));
    // Focal length in pixels. A picture 3000 wide with a field of 90 degrees gives 1500 for a
    // normal lens and about 1910 for a fisheye, where angle grows evenly with distance from the
    // centre.
    const double f = fisheye ? iw / fov : iw / (2.0 * std::tan(fov / 2.0));
    const tP4D grabbed{grabOffsetX - iw / 2, grabOffsetY - ih / 2, f, 0.0};
    // A unit vector with z ahead and y downward, matching picture rows that count down; hence the
    // minus on the tilt. Pan and tilt are radians, and both at 0 give (0, 0, 1).
    const tP4D target{std::sin(pan) * std::cos(tilt), -std::sin(tilt), std::cos(pan) * std::cos(tilt), 0.0};
    const PickableImage pick = image->pickable(inputFull);
    double yaw = pose.yaw, pitch = pose.pitch;
    VirtualCamera::imageAngles(&pick, grabbed, target, &yaw, &pitch);
    image->projection.yaw = yaw;
    image->projection.pitch = pitch;
}

// Three cases in order: flag 8 scrolls, no flag 4 is hovering, and anything else drags the current
// layer.
void GraphicsMouseHandler::move(int x, int y, _trect& dirty, int flags)
{
    LayerImages* layers = panorama ? panorama->layers : nullptr;
    if (flags & 8) {
        // The content follows the mouse: from 200 to 190 with the bar at 50, the new position is
        // 60. The anchor then moves on, so each step counts once.
        setScrollPosition(true, view->dragAnchorX - x + scrollPosition(true));
        setScrollPosition(false, view->dragAnchorY - y + scrollPosition(false));
        view->dragAnchorX = x;
        view->dragAnchorY = y;
        setCursor(kCursorHand);
        wholeView(dirty);
        return;
    }
    if (!layers) return;
    std::vector<_LayerImage>& list = layers->layers;

    if (!(flags & 4)) {
        // Local offsets, so that hovering does not overwrite the grab offsets of the press.
        double u = -1.0, v = -1.0, ox = -1.0, oy = -1.0;
        const int L = Renderer2D::getLayerImageAt2D(panorama, view, x, y, &u, &v, &ox, &oy, viewportWidth(),
                                                    viewportHeight());
        const bool changed = layers->selected != L;
        layers->selected = L;
        if (L < 0) {
            setCursor(kCursorArrow2);
        } else {
            _LayerImage& layer = list[size_t(L)];
            const PanoImage* p = pictureOf(layer);
            grabArea = p ? pictureGrabArea(ox, oy, p->width, p->height) : kGrabInside;
            setCursor(grabArea == kGrabCorner   ? kCursorRotate
                      : grabArea == kGrabInside ? kCursorSizeAll
                                                : Renderer2D::getSizeCursorType2D(panorama, view, ox, oy, layer.image,
                                                                                  &layer, spherical(), viewportWidth(),
                                                                                  viewportHeight()));
        }
        if (changed) wholeView(dirty);
        return;
    }

    const int c = current();
    if (c < 0 || c >= int(list.size())) return;
    // A flat layer is changed in this copy and stored at the end. The copy shares its image
    // pointer with the list, so projection changes of a 3D layer act directly.
    _LayerImage layer = list[size_t(c)];
    // At least 1, because the fractions below divide by them.
    const double W = std::max(1, int(panorama->width)), H = std::max(1, int(panorama->height));
    const tpoint m = toPanorama(x, y), g = toPanorama(view->mouseX, view->mouseY);
    const double u = m.x / W, v = m.y / H, gu = g.x / W, gv = g.y / H;
    double pan = -1.0, tilt = -1.0;
    // Scaling or moving a 3D layer needs angles both here and at the press; without either, its
    // pose stays as it is.
    const bool angles = anglesAt(x, y, pan, tilt) && pressPan != -1.0;
    const PanoImage* p = pictureOf(layer);
    const bool projected = layer.is3D && p;
    const bool flat = !layer.is3D && p;

    switch (grabArea) {
    case kGrabCorner:
        if (flat)
            turnFlat(layer, u, v, gu, gv);
        else if (projected)
            turnProjected(layer, x, y);
        break;
    case kGrabEdge:
        if (flat) {
            // The width grows with the distance from the centre: pressed at 0.1 and now at 0.15, a
            // width of 0.4 becomes 0.6. For a picture of 2000 x 3000 the cap is 1 / 1.5, about
            // 0.67.
            const double r = std::hypot(u - layer.viewX, v - layer.viewY);
            const double r0 = std::hypot(gu - layer.viewX, gv - layer.viewY);
            // Never wider than the panorama, nor taller than its width.
            if (r != 0.0 && r0 != 0.0)
                layer.viewWidth = std::min(scaleAtPress * r / r0, 1.0 / std::max(1.0, double(p->height) / p->width));
        } else if (projected && angles) {
            LayerImages::Layer3DIn2DScale(pan, tilt, pressPan, pressTilt, layer, scaleAtPress, spherical());
        }
        break;
    case kGrabInside:
        if (flat && u < 1.0) {
            // The grabbed point of the picture stays under the mouse.
            const double iw = p->width, ih = p->height;
            // Both offsets are divided by the picture's width, so the rotation below works in one
            // unit.
            const double ox = (grabOffsetX - iw / 2) / iw, oy = (grabOffsetY - ih / 2) / iw;
            const double cs = std::cos(layer.viewAngle), sn = std::sin(layer.viewAngle);
            const double rx = ox * cs - oy * sn, ry = ox * sn + oy * cs;
            layer.viewX = std::clamp(u - layer.viewWidth * rx, 0.0, 1.0);
            // W / H turns a fraction of the width into one of the height. In a 4000 x 1000
            // panorama, an unturned 2000 x 1000 picture of viewWidth 0.25, grabbed at (1500, 750)
            // and held at (0.5, 0.5), gets its centre at (0.4375, 0.375). The clamps keep the
            // centre inside the panorama.
            layer.viewY = std::clamp(v - layer.viewWidth * (W / H) * ry, 0.0, 1.0);
        } else if (projected && angles) {
            moveProjected(layer, pan, tilt);
        }
        break;
    default:
        return;
    }
    // Stores the flat layer's new values; a grab area outside the three cases has returned before
    // this.
    list[size_t(c)] = layer;
    if (panoInterface.toolboxUpdate) panoInterface.toolboxUpdate();
    wholeView(dirty);
}

void GraphicsMouseHandler::release(int, int, _trect&, int, int button)
{
    if (button != 1) return;
    view->UpdateScrollBars();
    if (panoInterface.updateTitle) panoInterface.updateTitle();
    view->dragAnchorX = view->dragAnchorY = kNoAnchor;
    // Back to the mark for no angles, so the angles of this press cannot serve a later drag.
    pressPan = pressTilt = -1.0;
}

} // namespace kvl
