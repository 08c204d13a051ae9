// Placing the pictures of a multi-row document by hand, in the 3D view and
// in the flat view alike: a press picks an arranged image (tool modes 3 and
// 4) or a layer (mode 8) and remembers where it was grabbed and how it lay;
// a drag turns it about its centre (grabbed near a corner), resizes a layer
// (near an edge) or moves it so that the grabbed point follows the mouse.
// Both views work on the direction under the mouse, so the rules are one.
#include "docview/Mouse3DHandler.h"

#include "core/HostInterface.h"
#include "core/ImageDimension.h"
#include "core/ImageDistortion.h"
#include "core/ImagePicking.h"
#include "core/PanoImage.h"
#include "core/VirtualCamera.h"
#include "docview/DisplayProps.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoramaEditorHelper.h"
#include "docview/PictureGrab.h"
#include "docview/Renderer2D.h"
#include "project/InputImage.h"
#include "project/LayerImages.h"
#include "project/PanoramaProject.h"
#include "render/LayerRender.h"
#include "render/Mapper.h"
#include "view3d/PanoramaMultiRow.h"
#include "view3d/Renderer3D.h"

#include <algorithm>
#include <cmath>

namespace kvl {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kToDeg = 180.0 / kPi;
constexpr double kToRad = kPi / 180.0;
// The vertical scale of the 2D view in which the 3D view finds 2D layers:
// a spherical view is half as high as wide, a cylindrical one of +-70
// degrees this much.
constexpr double kSphericalAspect = 2.0;
constexpr double kCylindricalAspect = 1.1434462140960577;
// A target direction this close to the horizontal plane is lifted to it:
// the angle solver divides by its vertical component.
constexpr double kMinVertical = 1e-5;

// The direction of a pan and a tilt (radians): +x right, +y down, +z ahead.
tP4D direction(double pan, double tilt)
{
    return {std::sin(pan) * std::cos(tilt), -std::sin(tilt), std::cos(pan) * std::cos(tilt), 0.0};
}

// pan in [0, 2 pi) and tilt (positive up) of a direction.
void anglesOf(const tP4D& d, double* pan, double* tilt)
{
    double p = kPi / 2 - std::atan2(d.z, d.x);
    if (p < 0) p += 2 * kPi;
    if (p >= 2 * kPi) p -= 2 * kPi;
    *pan = p;
    *tilt = -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
}

// The shorter way round from one pan to another, radians.
double panDifference(double to, double from)
{
    double d = std::fmod(to - from, 2 * kPi);
    if (d > kPi) d -= 2 * kPi;
    if (d < -kPi) d += 2 * kPi;
    return d;
}

const PanoImage* pictureOf(InputImage* image, tInputSize size)
{
    const PanoImage* p = image ? image->imageFor(size) : nullptr;
    return p && p->width > 0 && p->height > 0 ? p : nullptr;
}

// The focal length in pixels of a picture w pixels wide: spherical pictures
// and fisheye lenses spread the field of view evenly, others by its tangent.
double focalOf(const tImageProjection& pose, double w)
{
    const double fov = pose.fov * kToRad;
    const bool even =
        pose.projectionType == kTransformSpherical || (pose.distortion && isFisheyeLens(pose.distortion->lensType));
    const double d = even ? fov : 2.0 * std::tan(fov / 2.0);
    return d > 0 ? w / d : 0.0;
}

// Turns the picture so that its point (u, v) looks along (pan, tilt).
void aim(InputImage* image, tInputSize size, double u, double v, double pan, double tilt)
{
    const PanoImage* p = pictureOf(image, size);
    if (!p) return;
    tImageProjection& pose = image->projection;
    const double F = focalOf(pose, p->width);
    if (!(F > 0)) return;
    // The optical axis meets the picture at the mapping's centre, the middle
    // of its middle pixels, where the picks measure their hits from.
    const tP4D grabbed{u - (p->width - 1) / 2.0, v - (p->height - 1) / 2.0, F, 0.0};
    tP4D target = direction(pan, tilt);
    if (std::fabs(target.y) < kMinVertical) target.y = target.y < 0 ? -kMinVertical : kMinVertical;
    const PickableImage pick = image->pickable(size);
    double yaw = pose.yaw, pitch = pose.pitch;
    VirtualCamera::imageAngles(&pick, grabbed, target, &yaw, &pitch);
    pose.yaw = yaw;
    pose.pitch = pitch;
}

} // namespace

// --- what lies under the mouse ---

int Mouse3DHandler::pickImage(int x, int y, double* u, double* v) const
{
    *u = *v = -1.0;
    PanoramaMultiRow* m = multiRow();
    Renderer3D* r = renderer3D();
    if (!m || !r) return -1;
    int w, h;
    viewSize(w, h);
    double u2 = -1.0, v2 = -1.0;
    if (viewKind() == mrView3D) {
        std::vector<PickableImage> picks;
        for (InputImage* image : m->panoramaList) picks.push_back(image ? image->pickable(inputWork) : PickableImage{});
        return r->camera.getImageAt(picks, x, y, u, v, &u2, &v2, w, h);
    }
    const _tFOVSection section = flatSection();
    return Renderer2D::getImageAt(m->panoramaList, inputWork, spherical() ? kTransformSpherical : kTransformCylindrical,
                                  view, x, y, u, v, &u2, &v2, w, h, true, &section);
}

int Mouse3DHandler::pickLayer(int x, int y, double* u, double* v) const
{
    *u = *v = -1.0;
    PanoramaMultiRow* m = multiRow();
    Renderer3D* r = renderer3D();
    if (!m || !r || !m->layers || m->layers->layers.empty()) return -1;
    int w, h;
    viewSize(w, h);
    double u2 = -1.0, v2 = -1.0;
    if (viewKind() == mrView3D)
        return LayerRender::getImageAt3D(*m->layers, r->camera, x, y, u, v, &u2, &v2, w, h, m->spherical, false,
                                         false, m->spherical ? kSphericalAspect : kCylindricalAspect);
    return Renderer2D::getLayerImageAt2D(m, view, x, y, u, v, &u2, &v2, w, h);
}

bool Mouse3DHandler::directionAt(int x, int y, double* pan, double* tilt) const
{
    if (viewKind() == mrView3D) {
        Renderer3D* r = renderer3D();
        if (!r) return false;
        anglesOf(r->camera.pixelToDirection({double(x), double(y)}), pan, tilt);
        return true;
    }
    return angleAt(x, y, flatSection(), pan, tilt);
}

bool Mouse3DHandler::windowPointOf(double pan, double tilt, double* x, double* y) const
{
    int w, h;
    viewSize(w, h);
    if (w < 1 || h < 1) return false;
    const tP4D d = direction(pan, tilt);
    if (viewKind() == mrView3D) {
        Renderer3D* r = renderer3D();
        if (!r) return false;
        const VirtualCamera& c = r->camera;
        const tP4D q = VirtualCamera::getCameraTransform(nullptr, c.yaw * kToRad, c.pitch * kToRad, c.roll * kToRad) * d;
        if (!(q.z > 0)) return false;
        const double t = std::tan(c.fov * kToRad / 2);
        *x = q.x / (q.z * t) * w / 2 + w / 2.0;
        *y = q.y / (q.z * (double(h) / w) * t) * h / 2 + h / 2.0;
        return true;
    }
    const _tFOVSection section = flatSection();
    const ZTRenderer::Mapper toWindow(
        false, ZTRenderer::mappingTransform(),
        Renderer2D::getMapping(spherical() ? kTransformSpherical : kTransformCylindrical, view, w, h, &section));
    _t2DR p{d.x, d.y, d.z};
    if (!toWindow.transform(p)) return false;
    *x = p.x;
    *y = p.y;
    return true;
}

InputImage* Mouse3DHandler::currentArrangedImage() const
{
    const int s = project && project->editor ? project->editor->selectedIndex : -1;
    PanoramaMultiRow* m = multiRow();
    if (!m || s < 0 || s >= imageCount()) return nullptr;
    InputImage* image = panorama->images[size_t(s)];
    return m->listPosition(image) >= 0 ? image : nullptr;
}

_LayerImage* Mouse3DHandler::currentLayer() const
{
    const int s = project && project->editor ? project->editor->selectedIndex : -1;
    LayerImages* layers = panorama ? panorama->layers : nullptr;
    if (!layers || s < 0 || s >= int(layers->layers.size()) || !layers->layers[size_t(s)].image) return nullptr;
    return &layers->layers[size_t(s)];
}

int Mouse3DHandler::grabCursor(int zone, double u, double v, InputImage* image, _LayerImage* layer) const
{
    if (zone == kGrabCorner) return kCursorRotate;
    if (zone == kGrabInside || !layer) return kCursorSizeAll;
    if (viewKind() == mrView3D) {
        Renderer3D* r = renderer3D();
        return r ? LayerImages::getSizeCursorType3D(r->camera, u, v, *layer, spherical()) : kCursorSizeAll;
    }
    int w, h;
    viewSize(w, h);
    return Renderer2D::getSizeCursorType2D(panorama, view, u, v, image, layer, spherical(), w, h);
}

// --- the press ---

void Mouse3DHandler::placePress(int x, int y, _trect& dirty)
{
    PanoramaEditorHelper* editor = project ? project->editor : nullptr;
    PanoramaMultiRow* m = multiRow();
    if (!editor || !m) return;
    const int before = editor->selectedIndex;
    directionAt(x, y, &dragPan, &dragTilt);
    if (toolMode == 8) {
        const int L = pickLayer(x, y, &hitImageX, &hitImageY);
        std::vector<_LayerImage>& list = m->layers->layers;
        _LayerImage* layer = L >= 0 ? &list[size_t(L)] : nullptr;
        if (L != before) makeCurrentImage(L);
        for (size_t k = 0; k < list.size(); ++k)
            if (list[k].image) list[k].image->selected = int(k) == L;
        const PanoImage* p = layer ? pictureOf(layer->image, inputFull) : nullptr;
        if (!p) {
            setCursor(kCursorArrow2);
        } else {
            const tImageProjection& pose = layer->image->projection;
            dragImagePose[0] = pose.yaw;
            dragImagePose[1] = pose.pitch;
            dragImagePose[2] = pose.roll;
            dragImagePose[3] = pose.fov;
            layerAtPress[0] = layer->viewX;
            layerAtPress[1] = layer->viewY;
            layerAtPress[2] = layer->viewWidth;
            layerAtPress[3] = layer->viewAngle;
            grabZone = pictureGrabArea(hitImageX, hitImageY, p->width, p->height);
            setCursor(grabCursor(grabZone, hitImageX, hitImageY, layer->image, layer));
        }
        if (panoInterface.toolboxSetOverlap) panoInterface.toolboxSetOverlap(L, 0, 0);
    } else {
        const int k = pickImage(x, y, &hitImageX, &hitImageY);
        InputImage* image = k >= 0 ? m->panoramaList[size_t(k)] : nullptr;
        int index = -1;
        for (int i = 0; i < imageCount() && image; ++i)
            if (panorama->images[size_t(i)] == image) index = i;
        if (index != before) makeCurrentImage(index);
        markOnly(index);
        const PanoImage* p = pictureOf(image, inputWork);
        if (!image || !p) {
            setCursor(kCursorArrow2);
        } else {
            dragImagePose[0] = image->projection.yaw;
            dragImagePose[1] = image->projection.pitch;
            dragImagePose[2] = image->projection.roll;
            dragImagePose[3] = image->projection.fov;
            // Images are turned or moved, never resized.
            grabZone = pictureGrabArea(hitImageX, hitImageY, p->width, p->height) == kGrabCorner ? kGrabCorner
                                                                                                 : kGrabInside;
            setCursor(toolMode == 4 ? kCursorHand : grabCursor(grabZone, hitImageX, hitImageY, image, nullptr));
        }
        if (window) window->updateImgManagerSelection();
        if (panoInterface.toolboxSetOverlap) panoInterface.toolboxSetOverlap(index, 0, 0);
    }
    if (editor->selectedIndex != before) dirty = wholeView();
}

// --- the drag ---

double Mouse3DHandler::sweptRoll(double pan, double tilt, int x, int y, double rollAtPress) const
{
    double cx, cy;
    if (!windowPointOf(pan, tilt, &cx, &cy)) return rollAtPress;
    const double now = std::atan2(y - cy, x - cx);
    const double then = std::atan2(view->mouseY - cy, view->mouseX - cx);
    // Window rows grow downward: a positive roll turns the picture clockwise
    // on the screen, as the mouse sweeps with a growing angle.
    return rollAtPress + (now - then) * kToDeg;
}

void Mouse3DHandler::dragImage(InputImage* image, int x, int y, double pan, double tilt)
{
    tImageProjection& pose = image->projection;
    if (grabZone == kGrabCorner) {
        setCursor(kCursorRotate);
        pose.roll = sweptRoll(dragImagePose[0] * kToRad, dragImagePose[1] * kToRad, x, y, dragImagePose[2]);
    } else {
        setCursor(kCursorSizeAll);
        aim(image, inputWork, hitImageX, hitImageY, pan, tilt);
    }
    VirtualCamera::normalizeYPR_deg(&pose.yaw, &pose.pitch, &pose.roll);
}

void Mouse3DHandler::dragLayer(_LayerImage& layer, int x, int y, double pan, double tilt)
{
    InputImage* image = layer.image;
    const PanoImage* p = pictureOf(image, inputFull);
    if (!p) return;
    if (layer.is3D) {
        tImageProjection& pose = image->projection;
        if (grabZone == kGrabCorner)
            pose.roll = sweptRoll(dragImagePose[0] * kToRad, dragImagePose[1] * kToRad, x, y, dragImagePose[2]);
        else if (grabZone == kGrabEdge)
            LayerImages::Layer3DIn2DScale(pan, tilt, dragPan, dragTilt, layer, dragImagePose[3], spherical());
        else
            aim(image, inputFull, hitImageX, hitImageY, pan, tilt);
        VirtualCamera::normalizeYPR_deg(&pose.yaw, &pose.pitch, &pose.roll);
        return;
    }
    // A layer placed by panorama coordinates: its centre at a longitude (a
    // fraction of the turn) and at a latitude in the view's vertical
    // mapping, its width a fraction of the turn, its angle clockwise.
    const bool sphere = spherical();
    const double centrePan = layerAtPress[0] * 2 * kPi;
    const double centreTilt = LayerImages::latitudeOf(layerAtPress[1], sphere);
    if (grabZone == kGrabInside) {
        double x0 = layerAtPress[0] + panDifference(pan, dragPan) / (2 * kPi);
        x0 -= std::floor(x0);
        const double t = std::clamp(centreTilt + tilt - dragTilt, -LayerImages::kMaxLatitude, LayerImages::kMaxLatitude);
        layer.viewX = x0;
        layer.viewY = LayerImages::viewYOf(t, sphere);
        return;
    }
    // Offsets from the centre: along the turn and downward.
    const double ax = panDifference(pan, centrePan), ay = centreTilt - tilt;
    const double gx = panDifference(dragPan, centrePan), gy = centreTilt - dragTilt;
    if (grabZone == kGrabCorner) {
        double a = layerAtPress[3] + std::atan2(ay, ax) - std::atan2(gy, gx);
        a = std::fmod(a, 2 * kPi);
        if (a < 0) a += 2 * kPi;
        layer.viewAngle = a;
        return;
    }
    const double r = std::hypot(ax, ay), r0 = std::hypot(gx, gy);
    // Never wider than the panorama, nor taller than its width.
    if (r > 0 && r0 > 0)
        layer.viewWidth = std::min(layerAtPress[2] * r / r0, 1.0 / std::max(1.0, double(p->height) / p->width));
}

void Mouse3DHandler::placeDrag(int x, int y, _trect& dirty)
{
    if (toolMode == 4) {
        setCursor(currentArrangedImage() ? kCursorHand : kCursorArrow2);
        return;
    }
    double pan = 0.0, tilt = 0.0;
    // The flat view turns nothing while the mouse is off the panorama.
    if (!directionAt(x, y, &pan, &tilt)) return;
    if (toolMode == 3) {
        InputImage* image = currentArrangedImage();
        if (!image) return;
        dragImage(image, x, y, pan, tilt);
    } else {
        _LayerImage* layer = currentLayer();
        if (!layer) return;
        dragLayer(*layer, x, y, pan, tilt);
    }
    if (panoInterface.toolboxUpdate) panoInterface.toolboxUpdate();
    imagesChanged = true;
    if (renderer) renderer->setInvalid();
    dirty = wholeView();
}

// --- hovering ---

void Mouse3DHandler::placeHover(int x, int y, _trect& dirty)
{
    PanoramaMultiRow* m = multiRow();
    if (!m) return;
    double u = -1.0, v = -1.0;
    if (toolMode == 8) {
        LayerImages* layers = m->layers;
        if (!layers || layers->layers.empty()) return;
        const int L = pickLayer(x, y, &u, &v);
        if (L != layers->selected) dirty = wholeView();
        layers->selected = L;
        _LayerImage* layer = L >= 0 ? &layers->layers[size_t(L)] : nullptr;
        const PanoImage* p = layer ? pictureOf(layer->image, inputFull) : nullptr;
        setCursor(p ? grabCursor(pictureGrabArea(u, v, p->width, p->height), u, v, layer->image, layer)
                    : kCursorArrow2);
        return;
    }
    const int k = pickImage(x, y, &u, &v);
    if (k != view->hoverImage) dirty = wholeView();
    view->hoverImage = k;
    InputImage* image = k >= 0 ? m->panoramaList[size_t(k)] : nullptr;
    const PanoImage* p = pictureOf(image, inputWork);
    if (!p)
        setCursor(kCursorArrow2);
    else if (toolMode == 4)
        setCursor(kCursorHand);
    else
        setCursor(pictureGrabArea(u, v, p->width, p->height) == kGrabCorner ? kCursorRotate : kCursorSizeAll);
}

} // namespace kvl
