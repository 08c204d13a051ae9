/*
 * Draws a multi-row document in the view mode its project state asks for, and moves and reads back
 * the visible direction. render() clips the paint rectangle, gives the canvas to the drawers and
 * passes the work to the flat, thumbnail or perspective renderer, with the help box laid on last.
 * The view position lives in the camera for the 3D view and in the host's scroll bars for the flat
 * one. viewTo and getView use the canvas size that render() stored, so a paint has to come first.
 */
#include "view3d/Renderer3D.h"

#include "widgets/ViewFlags.h"
#include "core/EditorColors.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "docview/DisplayProps.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoramaEditorHelper.h"
#include "docview/TooltipWindow.h"
#include "imageio/ColorManagement.h"
#include "render/Mapper.h"
#include "render/Renderer.h"
#include "docview/Renderer2D.h"

#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QImage>

#include <algorithm>
#include <cmath>

namespace kvl {

QFont Renderer3D::qfat_font;
int Renderer3D::fatFontLineSpacing = 10;
bool Renderer3D::fontsInitialized = false;
bool& Renderer3D::showImgNumber = ViewFlags::showImgNumber;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDeg = kPi / 180.0;
// tan(70 degrees): the cylindrical flat view's tilt limit.
constexpr double kTan70 = 2.747477419454621;

bool hasPixels(const InputImage* image)
{
    return image && image->workImage && image->workImage->width > 0 && image->workImage->height > 0 &&
           image->workImage->hasMemory();
}

} // namespace

PanoramaMultiRow* multiRowOf(PanoramaBase* document)
{
    return document && document->type == panoMultiRow ? dynamic_cast<PanoramaMultiRow*>(document) : nullptr;
}

// Goes through the host's scroll bar callback. In the calls here command 0 sets the position, 1
// reads it and 3 reads the full extent. Without a callback or a view the result is 0, so callers
// that divide by an extent must guard it.
int scrollValue(const DisplayProps* view, bool horizontal, int command, int value)
{
    if (!panoInterface.scrollBars || !view) return 0;
    return panoInterface.scrollBars(view->window ? view->window->hostHandle() : nullptr, horizontal ? 1 : 0, command,
                                    value);
}

int editModeOf(const DisplayProps* view)
{
    return view && view->project && view->project->editor ? view->project->editor->editMode : 0;
}

// img_selected serves as a switch between two fixed reds here, not as a colour.
int selectionColour() { return EditorColors::img_selected ? 0xFF2A00 : 0xFF0000; }

Renderer3D::Renderer3D(PanoramaProject* project, QImage* canvasImage, QAbstractScrollArea* scrollArea)
    : PreviewRenderer(project, canvasImage, scrollArea), record(project), scrollArea(scrollArea)
{
    initializeFonts(1.0);
    // The sphere grid: 30 rings of 61 points, ring i at 6i degrees from the
    // top, point 60 closing the ring.
    gridPoints.resize(size_t(gridPointCount));
    for (int i = 0; i < gridRings; ++i)
        for (int j = 0; j <= gridSegments; ++j) {
            // phi runs from -360 to 0 degrees. Ring 15, point 15 has theta 90 and phi -270 and
            // becomes (1, 0, 0).
            const double theta = i * kPi / 30.0;
            const double phi = j * kPi / 30.0 - 2.0 * kPi;
            gridPoints[size_t(i * 61 + j)] = {std::sin(phi) * std::sin(theta), -std::cos(theta),
                                              std::cos(phi) * std::sin(theta), 1.0};
        }
    camera.pitch = 0;
    camera.yaw = 180;
    camera.roll = 0;
    camera.fov = 115;
    camera.fovMin = 5;
    camera.fovMax = 165;
    camera.nearClip = 1;
    camera.farClip = 10000000;
    camera.viewWidth = 0;
    camera.viewHeight = 0;
    flat.canvas = canvasImage;
    // The document holds a single listener, so the renderer built last receives the calls.
    if (PanoramaMultiRow* document = multiRowOf(project ? project->document : nullptr)) document->listener = this;
}

Renderer3D::~Renderer3D()
{
    // Withdraws only its own registration; a renderer built later for the same document may have
    // taken the place.
    if (PanoramaMultiRow* document = multiRowOf(record ? record->document : nullptr))
        if (document->listener == this) document->listener = nullptr;
}

// Runs once for all renderers; the number passed in has no effect. QFontMetrics needs the Qt GUI
// application to exist by then.
void Renderer3D::initializeFonts(double)
{
    if (fontsInitialized) return;
    qfat_font = QFont(QStringLiteral("Tahoma"));
    qfat_font.setWeight(75);
    qfat_font.setPixelSize(11);
    fatFontLineSpacing = QFontMetrics(qfat_font).lineSpacing();
    fontsInitialized = true;
}

// Only marks both caches stale; the rendering itself waits for the next paint.
void Renderer3D::setInvalid()
{
    valid3D = false;
    flat.valid = false;
}

void Renderer3D::background(PanoramaMultiRow* document, QImage* image, const _trect& r)
{
    const uint32_t colour = 0xff000000u | (uint32_t(EditorColors::editor_background) & 0xffffffu);
    for (int y = r.top; y < r.bottom; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image->scanLine(y));
        std::fill(row + r.left, row + r.right, colour);
    }
    if (document->colorManagement && document->colorManagement->displayTransform)
        ColorManagement::applyDisplayTransform(document->colorManagement->displayTransform, image, r.left, r.top,
                                               r.right, r.bottom, true);
}

void Renderer3D::render(PanoramaBase* base, DisplayProps* view, QImage* image, QRect rect)
{
    PanoramaMultiRow* document = multiRowOf(base);
    if (!document || !view || !view->project || !image) return;
    const int W = image->width(), H = image->height();
    // QRect::right() and bottom() name the last pixel inside, _trect ends one past it: a rectangle
    // 100 wide at x = 0 gives right() = 99 and r.right = 100. One lying off the canvas collapses
    // to empty below.
    _trect r{std::max(rect.left(), 0), std::max(rect.top(), 0), std::min(rect.right() + 1, W),
             std::min(rect.bottom() + 1, H)};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    lineDrawer->image = image;
    flat.canvas = image;
    // A new canvas size makes the old pixels useless, and render3D's row copies rely on a buffer
    // of exactly this size.
    if (W != canvasWidth || H != canvasHeight) {
        canvasWidth = W;
        canvasHeight = H;
        buffer3D.assign(size_t(W) * size_t(H), 0u);
        valid3D = false;
    }
    flat.lastRendered = {0, 0, 0, 0};

    const int mode = document->viewMode();
    const bool anyImages = !document->images.empty();
    const bool listDrawable = !document->panoramaList.empty() && hasPixels(document->panoramaList[0]);
    // With alignment enabled the flat view is drawn even if the first listed image has no pixels.
    // An arrangement whose first image has none falls through to the perspective view when the
    // panorama list is drawable, and to plain background otherwise.
    if (mode == mrViewFlat && anyImages && document->alignment.enabled)
        renderFlat(document, view, image, r);
    else if (mode == mrViewFlat && listDrawable)
        renderFlat(document, view, image, r);
    else if (mode == mrViewArrangement && anyImages && hasPixels(document->images[0]))
        thumbnails.render(document, view, image, QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)),
                          lineDrawer.get());
    else if (mode != mrViewFlat && listDrawable)
        render3D(document, view, image, r);
    else
        background(document, image, r);

    helpBox->copy2QImage(record, image, QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)));
}

tpoint Renderer3D::SizeUpdate(DisplayProps* view)
{
    PanoramaMultiRow* document = multiRowOf(view ? view->panorama : nullptr);
    if (!document) return {};
    if (document->viewMode() != mrViewArrangement) {
        document->SizeUpdate();
        return {document->width, document->height};
    }
    thumbnails.updateScale(document);
    const int t = std::clamp(ThumbnailRenderer::thumbSize, 32, 512);
    const int s = thumbnails.spacing();
    // At a canvas width of 1000, spacing 4 and side 196 give 1000 / 200 = 5 columns; a width of
    // 600 gives 3, raised to 4. The cell sizes must be stored before the document's SizeUpdate,
    // which takes the extent from them.
    document->tableColumns = std::max(4, lineDrawer->image ? lineDrawer->image->width() / (s + t) : 4);
    document->thumbSide = t;
    document->thumbSpacing = s;
    document->headlineHeight = fatFontLineSpacing;
    document->arrangementRotation = document->alignment.rotation;
    document->SizeUpdate();
    if (document->state && document->state->stage > 4) {
        thumbnails.updateCloudThumbPositions(document);
        document->SizeUpdate();
    }
    return {document->width, document->height};
}

void Renderer3D::centerView(DisplayProps* view, int index)
{
    PanoramaMultiRow* document = multiRowOf(view ? view->panorama : nullptr);
    if (!document || index < 0 || size_t(index) >= document->panoramaList.size()) return;
    InputImage* image = document->panoramaList[size_t(index)];
    if (!image) return;
    if (document->viewMode() == mrViewFlat) {
        const PanoImage* p = image->workImage;
        if (!p) return;
        const tTransformType type = document->spherical ? kTransformSpherical : kTransformCylindrical;
        const tImageDimension dim = makeImageDimension(p->width, p->height);
        const ZTRenderer::Mapper mapper(false, image->projection.getMapping(dim),
                                        Renderer2D::getMapping(type, view, flat.width, flat.height));
        _t2DR c{dim.centerX, dim.centerY, 0.0};
        mapper.transform(c);
        // The mapped centre is relative to the visible part, so the present scroll position is
        // added: centre 900, canvas 800 and position 300 give 900 - 400 + 300 = 800.
        scrollValue(view, true, 0, int(c.x) - flat.width / 2 + scrollValue(view, true, 1));
        scrollValue(view, false, 0, int(c.y) - flat.height / 2 + scrollValue(view, false, 1));
    } else {
        // Roll and fov stay. render3D notices the moved camera by its key, so setInvalid() is not
        // needed.
        camera.yaw = image->projection.yaw;
        camera.pitch = image->projection.pitch;
    }
}

// Takes radians, while getView hands out degrees. The arrangement ignores the call.
void Renderer3D::viewTo(double pan, double tilt, DisplayProps* view)
{
    PanoramaMultiRow* document = multiRowOf(view ? view->panorama : nullptr);
    if (!document) return;
    const int mode = document->viewMode();
    if (mode == mrView3D) {
        camera.pitch = tilt * 180.0 / kPi;
        camera.yaw = pan * 180.0 / kPi;
    } else if (mode == mrViewFlat) {
        const double* limits = document->spherical ? ZTRenderer::Mapper::maxSphericalViewDeg
                                                   : ZTRenderer::Mapper::maxCylindricalViewDeg;
        const int Eh = scrollValue(view, true, 3), Ev = scrollValue(view, false, 3);
        const int W = canvasWidth, H = canvasHeight;
        const double panDeg = pan * 180.0 / kPi, tiltDeg = tilt * 180.0 / kPi;
        scrollValue(view, true, 0, int(Eh * panDeg / (limits[1] - limits[0]) - W / 2));
        if (document->spherical) {
            scrollValue(view, false, 0, int(Ev * (1 - (tiltDeg + 90) / (limits[3] - limits[2])) - H / 2));
        } else {
            // R is pixels per radian. Rows count down from the 70 degree limit, so the horizon
            // lies about R * tan(70) below the top and a positive tilt moves the view up.
            const double R = Eh / (2 * kPi);
            scrollValue(view, false, 0, int(R * kTan70 - 0.5 - std::tan(tilt) * R - H / 2));
        }
    }
}

// Null outputs are skipped, and a false return leaves the others untouched.
bool Renderer3D::getView(double* pan, double* tilt, double* hfov, double* vfov, DisplayProps* view)
{
    PanoramaMultiRow* document = multiRowOf(view ? view->panorama : nullptr);
    if (!document) return false;
    const int mode = document->viewMode();
    if (mode == mrView3D) {
        int vw = canvasWidth, vh = canvasHeight;
        if (scrollArea && scrollArea->viewport()) {
            vw = scrollArea->viewport()->width();
            vh = scrollArea->viewport()->height();
        }
        if (pan) *pan = camera.yaw;
        if (tilt) *tilt = camera.pitch;
        if (hfov) *hfov = camera.fov;
        // fov is horizontal: 90 degrees on 800 x 600 gives 2 * atan(0.75) = 73.7 vertically.
        if (vfov)
            *vfov = vw > 0 ? 2.0 * std::atan(std::tan(camera.fov * kDeg / 2.0) / (vw / 2.0) * (vh / 2.0)) / kDeg
                           : camera.fov;
        return true;
    }
    if (mode != mrViewFlat) return false;
    const double* limits =
        document->spherical ? ZTRenderer::Mapper::maxSphericalViewDeg : ZTRenderer::Mapper::maxCylindricalViewDeg;
    const double Ph = scrollValue(view, true, 1), Pv = scrollValue(view, false, 1);
    const double Eh = std::max(1, scrollValue(view, true, 3)), Ev = std::max(1, scrollValue(view, false, 3));
    const double W = canvasWidth, H = canvasHeight;
    // Reverses viewTo, up to the last visible column: with limits 360 apart, position 500 of 3600
    // on a canvas 800 wide gives left 50, width 129.9 - 50 = 79.9 and so a pan of 89.95.
    const double left = Ph / Eh * (limits[1] - limits[0]);
    const double width = std::min(360.0, (W - 1 + Ph) / Eh * (limits[1] - limits[0]) - left);
    double top, bottom;
    if (document->spherical) {
        top = std::min(90.0, -90.0 - (Pv / Ev - 1) * (limits[3] - limits[2]));
        bottom = std::max(-90.0, -90.0 - ((H - 1 + Pv) / Ev - 1) * (limits[3] - limits[2]));
    } else {
        const double R = Eh / (2 * kPi);
        // Undoes viewTo's tangent: a position of 0 gives just under 70 degrees, the top limit.
        top = std::min(70.0, std::atan(-(Pv + 0.5 - kTan70 * R) / R) / kDeg);
        bottom = std::max(-70.0, std::atan(-(H - 1 + Pv + 0.5 - kTan70 * R) / R) / kDeg);
    }
    const double hi = std::max(top, bottom), lo = std::min(top, bottom);
    if (pan) *pan = left + width / 2;
    if (hfov) *hfov = width;
    if (vfov) *vfov = hi - lo;
    if (tilt) *tilt = lo + (hi - lo) / 2;
    return true;
}

} // namespace kvl
