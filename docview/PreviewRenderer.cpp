/*
 * Paints a panorama document into a 32-bit canvas in layers, each step drawing over the one
 * before. render() stores the document, project, canvas and canvas size in members, which the
 * helpers then read, so they rely on it having run first. The base picture is the finished result,
 * a re-projected single image, selection thumbnails or placed preview pictures. Layers, the
 * display colour transform, hotspots, overlays and the help box follow in that order. Static
 * functions convert layer placements to view fractions and draw thumbnails without a renderer
 * instance. Throughout the canvas, a pixel's alpha of 255 means empty and 0 means covered.
 */
#include "docview/PreviewRenderer.h"

#include "widgets/Translate.h"
#include "widgets/ViewFlags.h"
#include "core/EditorColors.h"
#include "core/HostInterface.h"
#include "core/ImageDimension.h"
#include "core/PanoImage.h"
#include "core/RenderDestination.h"
#include "docview/DisplayProps.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoramaEditorHelper.h"
#include "docview/Renderer2D.h"
#include "docview/ThumbnailRenderer.h"
#include "docview/TooltipWindow.h"
#include "imageio/ColorManagement.h"
#include "project/Hotspots.h"
#include "project/LayerImages.h"
#include "project/PanoramaBase.h"
#include "project/PanoramaOptions.h"
#include "project/PanoramaProject.h"
#include "render/LayerRender.h"
#include "core/Matrix4x4.h"
#include "render/RenderImage.h"
#include "render/RenderPath.h"
#include "render/Renderer.h"
#include "singlerow/PanoramaSingleRow.h"
#include "view3d/PanoramaMultiRow.h"

#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kvl {

std::string PreviewRenderer::strrender1;
// A reference to the flag in ViewFlags, not a copy: writing through either name changes both.
bool& PreviewRenderer::showHotspotsPermanently = ViewFlags::showHotspotsPermanently;

namespace {

constexpr uint32_t kEmptyAlpha = 0xff000000u;
// Interpolation of the view's re-projections: nearest neighbour.
constexpr tInterpolationMode kNearest = tInterpolationMode(12);
// Pixel section type of a document-kind panorama.
constexpr tTransformType kPlanarType = tTransformType(512);

// Panorama to window pixels, in double, at zoom step z.
double zoomed(double v, int z)
{
    // A positive step shrinks and a negative one enlarges: 100 panorama pixels become 50 at z = 1
    // and 200 at z = -1. The fraction is kept so that the caller decides how edges are rounded.
    if (z > 0) return v / (z + 1);
    if (z < 0) return v * (1 - z);
    return v;
}

// The top byte of colour is masked off and opacity comes from alpha alone. This is Qt's alpha,
// where 255 is opaque, the reverse of the canvas pixels' convention.
QPen pen(uint32_t colour, int width, Qt::PenStyle style, int alpha = 255)
{
    QColor c(QRgb(colour & 0xffffffu));
    c.setAlpha(alpha);
    QPen p(c, width, style, Qt::SquareCap, Qt::BevelJoin);
    return p;
}

// The projection type and section hotspots and layers are placed in.
tTransformType placementType(PanoramaBase* panorama, _tFOVSection& section)
{
    // For a document-kind panorama the section is its size in pixels, so positions map straight
    // onto the page. Other kinds get an angular section and the spherical or cylindrical type. The
    // caller must use the type and the section together, because the units depend on the type.
    if (panorama->type == panoDocument) {
        section = {0.0, double(panorama->width), 0.0, double(panorama->height)};
        return kPlanarType;
    }
    section = Renderer2D::placementSection(panorama);
    const bool spherical = panorama->options && panorama->options->config.spherical;
    return spherical ? kTransformSpherical : kTransformCylindrical;
}

// Asks the host application for a scroll bar value; horizontal is 1 or 0. Without a registered
// callback or a view the answer is 0, and a view without a window is passed on as a null handle.
int host(const DisplayProps* view, int horizontal, int command)
{
    if (!panoInterface.scrollBars || !view) return 0;
    return panoInterface.scrollBars(view->window ? view->window->hostHandle() : nullptr, horizontal, command, 0);
}

} // namespace

PreviewRenderer::PreviewRenderer(PanoramaProject* record, QImage* canvasImage, QAbstractScrollArea* scrollArea)
    : panorama(record ? record->document : nullptr), project(record)
{
    // The label is static, so each new renderer rewrites it for all of them.
    strrender1 = qo("Horizont").toStdString();
    // Runs while uiScale still has its default of 1.0. After uiScale or the working-area colours
    // change, setEditorColors() has to be called again for the pens to follow.
    setEditorColors();
    labelFont = QFont(QStringLiteral("Tahoma"), 7, 75);
    // The pixel size replaces the point size given to the constructor above; at scale 1.0 it is
    // int(11.5) = 11.
    labelFont.setPixelSize(int(uiScale * 11 + 0.5));
    // Built exact, then switched to the approximate tile mapping the view
    // can afford on every paint.
    projection.setApproximate(true);
    lineDrawer = std::make_unique<LineDrawerQt>(canvasImage);
    lineDrawer->antiAlias = true;
    helpBox = std::make_unique<TooltipWindow>(scrollArea);
}

// Defined here and not in the header because helpBox holds a TooltipWindow, which the header only
// forward-declares; unique_ptr needs the complete type to delete it.
PreviewRenderer::~PreviewRenderer() = default;

bool PreviewRenderer::helpClosed() const { return helpBox->closed; }

void PreviewRenderer::setHelpClosed(bool closed)
{
    // Closing and opening both change how the box looks, so its rendered state is dropped along
    // with the new flag. helpOutdated() drops only that state and leaves closed and shown alone.
    helpBox->closed = closed;
    helpBox->shown = true;
    helpBox->rendered = false;
}

void PreviewRenderer::helpOutdated() { helpBox->rendered = false; }

int PreviewRenderer::labelHeight() const { return QFontMetrics(labelFont).height(); }

void PreviewRenderer::setEditorColors()
{
    const double s = uiScale;
    // Widths are rounded to whole pixels: at uiScale 1.5 they are 2, 3 and 5. A scale under 0.5
    // would give w1 = 0, which Qt draws as a one-pixel cosmetic line.
    const int w1 = int(s + 0.5), w2 = int(2 * s + 0.5), w3 = int(3 * s + 0.5);
    // For these three colours the editor settings act only as switches: any nonzero value picks
    // the alternative shade, and the value itself is not used. P, for example, goes from 0xffa0a0
    // to 0xffb0a0. The drag line and the selected tile shift take their configured colours
    // directly.
    const uint32_t S = EditorColors::img_selected ? 0xff2a00u : 0xff0000u;
    const uint32_t P = 0xffa0a0u + (EditorColors::img_selected_pale ? 0x1000u : 0u);
    const uint32_t T = EditorColors::img_selected_inv_pale ? 0x8080ffu : 0xa0a0ffu;
    penSelected = pen(S, w1, Qt::SolidLine);
    penSelected2 = pen(S, w2, Qt::SolidLine);
    penSelected3 = pen(S, w3, Qt::SolidLine);
    penDragLine = pen(uint32_t(EditorColors::drag_line), w1, Qt::SolidLine);
    penSelectedDash = pen(S, w1, Qt::DashLine, 0x80);
    penSelectedFaint = pen(S, w1, Qt::DashLine, 0x55);
    penTileShiftSelected = pen(uint32_t(EditorColors::img_selected_inv), w1, Qt::SolidLine);
    penTileShift = pen(T, w1, Qt::SolidLine);
    penPale = pen(P, w1, Qt::SolidLine);
    penPaleDash = pen(P, w1, Qt::DashLine);
    penSelectedDot = pen(S, w2, Qt::DotLine);
    penBlack = pen(0, w1, Qt::SolidLine);
    penBlack3 = pen(0, w3, Qt::SolidLine);
    penXorDot = pen(0xffffff, 1, Qt::DotLine);
    penWhite = pen(0xffffff, w1, Qt::SolidLine);
    brushDragLine = QBrush(QColor(QRgb(uint32_t(EditorColors::drag_line) & 0xffffffu)));
}

tpoint PreviewRenderer::SizeUpdate(DisplayProps*)
{
    // Works on the document of the latest render() or the constructor, not on the view passed in.
    // The size is read after the panorama's own update, so the order of the next two lines
    // matters.
    if (!panorama) return {};
    panorama->SizeUpdate();
    return {panorama->width, panorama->height};
}

// Both depths end in the same blit; there are two virtual entry points so that a subclass can
// replace either one. placePicture() chooses between them by bytes per pixel.
void PreviewRenderer::UpdatePic(const _PREVUPDATEINFO& info) { updatePicture(info); }
void PreviewRenderer::UpdatePic16(const _PREVUPDATEINFO& info) { updatePicture(info); }

tpoint PreviewRenderer::getImgSelectPositions(std::vector<_trect>* out, PanoramaBase* panorama, DisplayProps* view)
{
    return imgSelectPositions(out, panorama, view);
}

// Works out which part of a picture falls inside the clip rectangle and hands it to the blit.
// Edges are computed in window coordinates as doubles and then clamped. With z = 1, a horizontal
// scroll of 100 panorama pixels and a 200-wide picture at px = 300, the picture spans window
// columns 100 to 200.
void PreviewRenderer::placePicture(const PanoImage* picture, int px, int py, DisplayProps* view, const _trect& clip,
                                   bool roundEdges, const PanoImage* next, bool keepFirst, bool blendTables)
{
    const int z = view->zoom;
    const int hx = zoomToPanorama(view->scrollPosition(true), z), vy = zoomToPanorama(view->scrollPosition(false), z);
    const double x = px - hx, y = py - vy, w = picture->width, h = picture->height;
    const double zl = zoomed(x, z), zt = zoomed(y, z), zr = zoomed(x + w, z), zb = zoomed(y + h, z);
    // Pictures entirely to the left or right of the clip stop here. One that lies above or below
    // it continues, but clamping gives it equal top and bottom edges, so its rectangle is empty.
    if (int(zr) < clip.left || int(zl) > clip.right) return;
    const double l = std::clamp(zl, double(clip.left), double(clip.right));
    const double t = std::clamp(zt, double(clip.top), double(clip.bottom));
    const double r = std::clamp(zr, double(clip.left), double(clip.right));
    const double b = std::clamp(zb, double(clip.top), double(clip.bottom));
    _PREVUPDATEINFO u;
    u.sourceWidth = picture->width;
    u.sourceHeight = picture->height;
    u.step = blitStep(z);
    // The clipped-off part, in window pixels, times the source step is where reading starts in the
    // picture. With the picture's left edge at 100 and the clip starting at 120, that is 20 steps
    // in.
    u.x0 = int64_t((l - zl) * double(u.step) + 0.5);
    u.y0 = int64_t((t - zt) * double(u.step) + 0.5);
    // Wraps the canvas that render() put into lineDrawer. The wrapper is a local and u keeps only
    // its address, so u must not outlive this call.
    RenderInQImage destination(lineDrawer->image);
    u.destination = &destination;
    // Preview pictures round and the finished result truncates: 99.6 becomes 100 or 99. Two
    // pictures that meet at one panorama column get the same window edge from the same rule, which
    // leaves no gap and no overlap between them.
    const auto edge = [roundEdges](double v) { return roundEdges ? int(v + 0.5) : int(v); };
    u.left = edge(l);
    u.top = edge(t);
    u.right = edge(r);
    u.bottom = edge(b);
    u.useToneTable = picture->srState.lutValid;
    u.picture = picture;
    // The last picture has no successor and stands in for its own, so the blit is given a non-null
    // pointer here.
    u.nextPicture = next ? next : picture;
    u.blendTables = blendTables;
    u.keepFirst = keepFirst;
    u.source = picture;
    u.background = uint32_t(EditorColors::editor_background);
    // 8 bytes per pixel means 16 bits per channel. A picture of any other depth than these two is
    // not drawn and the background stays.
    if (picture->bytesPerPixel == 8)
        UpdatePic16(u);
    else if (picture->bytesPerPixel == 4)
        UpdatePic(u);
}

void PreviewRenderer::render(PanoramaBase* document, DisplayProps* view, QImage* canvas, QRect rect)
{
    if (!document || !view || !view->project || !canvas || canvas->isNull()) return;
    // These members are refreshed on each paint because the helpers take the canvas and its size
    // from them and not from parameters.
    panorama = document;
    project = view->project;
    lineDrawer->image = canvas;
    // The clip is half-open while QRect::right() is the last column inside, hence the + 1: x = 10
    // with width 20 gives right() = 29 and clip.right = 30.
    const _trect clip{std::max(0, rect.left()), std::max(0, rect.top()), std::min(rect.right() + 1, canvas->width()),
                      std::min(rect.bottom() + 1, canvas->height())};
    canvasWidth = canvas->width();
    canvasHeight = canvas->height();
    // Background with alpha 255: the blits take such pixels as empty.
    const uint32_t empty = kEmptyAlpha | (uint32_t(EditorColors::editor_background) & 0xffffffu);
    // The std::max in the fill covers a rectangle right of the canvas. With left = 500 on a canvas
    // 400 wide, clip.right is 400, and the fill becomes empty instead of running backwards.
    for (int y = clip.top; y < clip.bottom; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(canvas->scanLine(y));
        std::fill(row + clip.left, row + std::max(clip.left, clip.right), empty);
    }

    const PanoramaEditorHelper* editor = project->editor;
    const int mode = editor ? editor->editMode : kEditScroll;
    const size_t n = document->images.size();
    // A finished result wins over the edit mode: once it has pixels, the straighten and selection
    // views below are not drawn.
    if (document->result && document->result->hasMemory()) {
        placePicture(document->result, 0, 0, view, clip, false, nullptr, false, false);
    } else if (mode == kEditStraighten) {
        // Only a document with exactly one image can be re-projected; with more, this mode leaves
        // the background.
        if (n == 1) reprojectSingleImage(document, view, canvas, clip);
    } else if (mode == kEditSelect) {
        if (n > 0) {
            std::vector<_trect> rects;
            getImgSelectPositions(&rects, document, view);
            for (size_t i = 0; i < rects.size() && i < n; ++i) {
                const PanoImage* p = document->images[i]->workImage;
                if (p && p->hasMemory()) ThumbnailRenderer::renderImage(document, canvas, int(i), rects[i]);
            }
        }
    } else {
        // Past stage 8 the earlier pictures take precedence where they overlap. Blend tables also
        // need a following picture, so the last one is drawn without them.
        const bool keepFirst = project->state.stage > 8;
        for (size_t i = 0; i < n; ++i) {
            const PanoImage* p = document->images[i]->workImage;
            if (!p || !p->hasMemory()) continue;
            const PanoImage* next = i + 1 < n ? document->images[i + 1]->workImage : nullptr;
            placePicture(p, p->srState.placeX, p->srState.placeY, view, clip, true, next, keepFirst,
                         keepFirst && next);
        }
    }

    // Only step and destination are filled in, which is enough for the layer and hotspot methods
    // here; an override that reads other fields would find their defaults.
    _PREVUPDATEINFO info;
    info.step = blitStep(view->zoom);
    RenderInQImage destination(canvas);
    info.destination = &destination;
    if (mode == kEditGraphics || mode == kEditCrop) DrawLayerImages(info, document, view);
    // Comes after the pictures and layers, so both are colour-converted, and before the hotspots
    // and frames, which keep the colours they are drawn in.
    if (document->colorManagement)
        document->colorManagement->applyDisplayTransform(&destination, canvasWidth, canvasHeight, 0, 0, canvasWidth,
                                                         canvasHeight, true);
    if ((document->result && showHotspotsPermanently) || mode == kEditHotspots)
        DrawBitmapHotspots(info, document, view, clip.left, clip.top);

    QPainter painter(canvas);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Only the pixels just drawn take the frames: outside them the frames
    // are on the picture already, and the pale ones are see-through.
    painter.setClipRect(QRect(QPoint(clip.left, clip.top), QPoint(clip.right - 1, clip.bottom - 1)));
    RedrawBands(document, view, &painter, canvasWidth, canvasHeight);
    // Ended before the help box is copied, so that the painter is no longer active on the image
    // when it is written to again.
    painter.end();
    helpBox->copy2QImage(project, canvas, QRect(QPoint(clip.left, clip.top), QPoint(clip.right - 1, clip.bottom - 1)));
}

void PreviewRenderer::reprojectSingleImage(PanoramaBase* document, DisplayProps* view, QImage* canvas,
                                           const _trect& clip)
{
    InputImage* input = document->images[0];
    PanoImage* picture = input->workImage;
    if (!picture || !picture->hasMemory() || picture->width < 1 || picture->height < 1) return;
    _tFOVSection S{0.0, 360.0, -90.0, 90.0};
    if (auto* row = dynamic_cast<singlerow::PanoramaSingleRow*>(document)) S = row->section;
    const bool spherical = document->options && document->options->config.spherical;
    const tTransformType t = spherical ? kTransformSpherical : kTransformCylindrical;
    const double panExtent = (S.panRight - S.panLeft) * M_PI / 180.0;
    if (panExtent <= 0) return;
    // Pixels per radian along the pan axis: a picture 6283 pixels wide covering 360 degrees has
    // about 1000.
    const double ppr = picture->width / panExtent;
    const double h0 = document->options ? document->options->config.verticalCentre : 0.5;
    const double tiltExtent = (S.tiltBottom - S.tiltTop) * M_PI / 180.0;
    // Turns the vertical centre into an angle in radians; a centre of 0.5 gives no shift. With
    // 0.6, a spherical picture over 180 degrees shifts by 0.1 of that, 18 degrees. A cylindrical
    // one is linear in the tangent, so 2000 rows at 1000 pixels per radian give atan(0.2), about
    // 11.3 degrees.
    const double offset = spherical ? (h0 - 0.5) * tiltExtent : std::atan((h0 - 0.5) * picture->height / ppr);

    // The picture as a panorama of the view's own type covering the
    // section's pan extent, turned by the image's orientation. A stand-in
    // record carries that geometry; it borrows the picture.
    InputImage standIn;
    tImageProjection& pose = standIn.projection;
    pose.yaw = input->projection.yaw;
    pose.pitch = input->projection.pitch + offset * 180.0 / M_PI;
    pose.roll = input->projection.roll;
    pose.projectionType = t;
    pose.fov = S.panRight - S.panLeft;
    standIn.workImage = picture;
    // Detaches the borrowed picture on every way out of the function. As it is declared after
    // standIn, it is destroyed first, so standIn no longer refers to the picture when its own
    // destructor runs.
    struct Return {
        InputImage& record;
        ~Return() { record.workImage = nullptr; }
    } giveBack{standIn};

    // The source points into standIn and pose, so both must stay alive and in place until map()
    // has finished.
    std::vector<RenderImage> sources(1);
    RenderImage& source = sources[0];
    source.inputImage = &standIn;
    source.inputSize = inputWork;
    source.imageData = picture;
    source.projection = &pose;
    source.setInterpolator(kNearest, document->options && document->options->config.repeatFirst);
    RenderInQImage destination(canvas);
    const _tFOVSection visible = Renderer2D::viewSection(t, view, canvas->width(), canvas->height(), &S);
    const int w = canvas->width(), h = canvas->height();
    // Nearest samples through the approximate tiles: pixels the picture does
    // not reach keep the background.
    tmapLineInfo info = whiteLineInfo(sources, &destination, blendFill);
    RenderPath path(sources, &destination, lineTransparent, stripeNone, &info);
    projection.update(ZTRenderer::sourceGeometries(sources), w, h, Renderer::getMapping(w, h, &visible, t),
                      Renderer::getInverseMapping(w, h, &visible, t), identity4x4(), true, true);
    _trect area = clip;
    projection.map(area, &path, -1, false, nullptr, {}, nullptr);
    // Uses the same type and section as the projection above, so the grid lines fall on the
    // matching angles of the re-projected picture.
    Renderer2D::drawGrid(t, view, EditorColors::grid_active, lineDrawer.get(), canvas->width(), canvas->height(), &S);
}

void PreviewRenderer::DrawBitmapHotspots(_PREVUPDATEINFO& info, PanoramaBase* document, DisplayProps* view,
                                         int left, int top)
{
    Hotspots* hotspots = document->hotspots;
    if (!hotspots || hotspots->list.empty()) return;
    _tFOVSection section;
    const tTransformType type = placementType(document, section);
    _tFOVSection viewSection;
    Renderer2D::getCurrentViewSection(type, host(view, 1, 3), host(view, 0, 3), host(view, 1, 1), host(view, 0, 1),
                                      canvasWidth, canvasHeight, &viewSection, &section);
    QImage* canvas = lineDrawer->image;
    const int z = view->zoom;
    for (hotSpotv3* spot : hotspots->list) {
        InputImage* bitmap = spot ? spot->picture : nullptr;
        PanoImage* picture = bitmap ? bitmap->imageFor(inputFull) : nullptr;
        if (!picture || !picture->hasMemory()) continue;
        // A percentage; the hotspot under the pointer uses its second value.
        const int Q = spot == view->hoverHotspot ? spot->opacity2 : spot->opacity1;
        if (spot->embedded == 1) {
            // Written into the document's own image record, not a copy, and set again on each
            // paint because the hover state can change the value. The orientation call then places
            // the record for the section in use.
            bitmap->projection.drawFraction = float(Q / 100.0);
            Hotspots::getOrientation3D(bitmap, inputFull, spot, &section, type, {document->width, document->height});
            std::vector<RenderImage> sources(1);
            sources[0].inputImage = bitmap;
            sources[0].inputSize = inputFull;
            sources[0].imageData = picture;
            sources[0].projection = &bitmap->projection;
            sources[0].alphaBlend = true;
            sources[0].setInterpolator(tInterpolationMode(2), false);
            _trect covered;
            Renderer::projectImages(sources, info.destination, makeImageDimension(canvasWidth, canvasHeight),
                                    &covered, nullptr, &viewSection, type, nullptr, nullptr, nullptr,
                                    tBlendMethod(3), 0, 0);
            continue;
        }
        // The blending below reads four bytes per pixel, so bitmaps of other depths are left out.
        if (picture->bytesPerPixel != 4) continue;
        // Unscaled, centred on its place; only the bitmap itself is written.
        const int cx = zoomToWindow(int(document->width * spot->x), z) - view->scrollPosition(true);
        const int cy = zoomToWindow(int(document->height * spot->y), z) - view->scrollPosition(false);
        const int x0 = cx - picture->width / 2, y0 = cy - picture->height / 2;
        // In this flat path a larger Q weakens the bitmap: Q = 40 gives O = 153, and Q = 100 gives
        // 0, which leaves the canvas as it was.
        const int O = int(std::floor((100 - Q) * 2.55 + 0.5));
        for (int j = 0; j < picture->height; ++j) {
            const int y = y0 + j;
            if (y < std::max(0, top) || y >= canvas->height()) continue;
            const auto* s = reinterpret_cast<const uint8_t*>(picture->line(j));
            auto* d = reinterpret_cast<uint8_t*>(canvas->scanLine(y));
            for (int i = 0; i < picture->width; ++i) {
                const int x = x0 + i;
                if (x < std::max(0, left) || x >= canvas->width()) continue;
                const uint8_t* p = s + 4 * i;
                uint8_t* q = d + 4 * x;
                const int a = p[3];
                // Only the three colour bytes are written; the canvas pixel keeps its alpha byte.
                for (int ch = 0; ch < 3; ++ch) {
                    // Separate because the scaled formula cannot reach full strength: with O = 255
                    // and a = 0 it yields 254. Here a = 0 copies the bitmap exactly and a = 255
                    // keeps the canvas.
                    if (Q < 1) {
                        q[ch] = uint8_t((q[ch] * a + p[ch] * (255 - a) + 127) / 255);
                    } else {
                        // The weight of the bitmap pixel out of 255, from its inverted alpha and
                        // O. With a = 0 and O = 153 it is 39142 >> 8 = 152, about 60 percent.
                        const int o = (((255 - a) * O + 127) >> 8) & 0xff;
                        q[ch] = uint8_t((q[ch] * (255 - o) + p[ch] * o + 127) / 255);
                    }
                }
            }
        }
    }
}

void PreviewRenderer::DrawLayerImages(_PREVUPDATEINFO& info, PanoramaBase* document, DisplayProps* view)
{
    if (!document->layers) return;
    std::vector<_LayerImage> layers;
    // Works on copies, because the loop below rewrites the placements in place; converting the
    // document's own layers would shift them further with each paint.
    document->layers->getImageListCopy(&layers);
    if (layers.empty()) return;
    _tFOVSection section;
    const tTransformType type = placementType(document, section);
    for (_LayerImage& layer : layers) transform2DLayerToScreen(document, view, &layer, canvasWidth, canvasHeight);
    _tFOVSection viewSection;
    Renderer2D::getCurrentViewSection(type, host(view, 1, 3), host(view, 0, 3), host(view, 1, 1), host(view, 0, 1),
                                      canvasWidth, canvasHeight, &viewSection, &section);
    const bool spherical = document->options && document->options->config.spherical;
    LayerRender::renderLayers(layers, info.destination, kNearest, canvasWidth, canvasHeight, false, &viewSection,
                              spherical ? kTransformSpherical : kTransformCylindrical, 0.0,
                              _trect{0, 0, canvasWidth, canvasHeight}, false, true);
}

// Changes a placement from fractions of the panorama to fractions of the visible part. With W =
// 4000 and columns 1000 to 3000 in view, viewX = 0.4 becomes (1600 - 1000) / 2000 = 0.3 and
// viewWidth = 0.1 becomes 0.2. Results outside 0 to 1 lie beyond the view. Apply it once per copy,
// as a second call would convert again.
void PreviewRenderer::transform2DLayerToScreen(PanoramaBase* document, const DisplayProps* view, _LayerImage* layer, int vw,
                                               int vh)
{
    if (!document || !view || !layer) return;
    const int z = view->zoom;
    const double x0 = zoomToPanorama(view->scrollPosition(true), z);
    const double y0 = zoomToPanorama(view->scrollPosition(false), z);
    const double x1 = zoomToPanorama(view->scrollPosition(true) + vw, z);
    const double y1 = zoomToPanorama(view->scrollPosition(false) + vh, z);
    // An empty view would divide by zero below; the layer then keeps its panorama fractions.
    if (x1 <= x0 || y1 <= y0) return;
    const double W = document->width, H = document->height;
    layer->viewWidth = layer->viewWidth * W / (x1 - x0);
    layer->viewX = (W * layer->viewX - x0) / (x1 - x0);
    layer->viewY = (H * layer->viewY - y0) / (y1 - y0);
}

void PreviewRenderer::drawLayerImageBand(PanoramaBase* document, DisplayProps* view, _LayerImage* layer, int colour,
                                         bool thick, LineDrawer* drawer, int vw, int vh)
{
    if (!document || !layer || !layer->image || !document->layers || !drawer) return;
    // Layers placed in space are outlined by the same projection code as images; the rest of the
    // method handles flat ones, whose outline is a rotated rectangle.
    if (layer->is3D) {
        _tFOVSection section;
        const tTransformType type = placementType(document, section);
        std::vector<_t2DR> scratch;
        Renderer2D::drawBand(type, &section, view, layer->image, inputFull, colour, thick, drawer, vw, vh, scratch);
        return;
    }
    _LayerImage copy = *layer;
    transform2DLayerToScreen(document, view, &copy, vw, vh);
    const PanoImage* p = copy.image->imageFor(inputFull);
    // Also guards the division by the picture's width two lines down.
    if (!p || p->width < 1) return;
    const double cx = copy.viewX * vw, cy = copy.viewY * vh;
    // Only the width is stored, so the height follows from the picture's proportions: 0.25 of an
    // 800-pixel view is 200, and a 400 x 300 picture is then 150 high.
    const double w = copy.viewWidth * vw, h = w * p->height / p->width;
    const double c = std::cos(copy.viewAngle), s = std::sin(copy.viewAngle);
    const double dx[4] = {-w / 2, w / 2, w / 2, -w / 2}, dy[4] = {-h / 2, -h / 2, h / 2, h / 2};
    _tpointd corners[4];
    // Rotates each corner about the centre by viewAngle in radians, starting from the upper left.
    // As y grows downwards, a positive angle turns clockwise: at 90 degrees the corner at (-100,
    // -75) moves to (75, -100).
    for (int k = 0; k < 4; ++k) corners[k] = {cx + dx[k] * c - dy[k] * s, cy + dx[k] * s + dy[k] * c};
    const bool spherical = document->options && document->options->config.spherical;
    drawer->drawPolygon(corners, colour, thick, !spherical);
}

namespace {

// A multi-row panorama before it is rendered: its images projected onto the
// whole sphere, 360 by 180 degrees, at the thumbnail's size.
void renderMultiRowThumb(PanoramaBase* document, const _trect& rect, RenderDestination* destination, int width,
                         int height, int fullWidth, int fullHeight)
{
    const uint32_t background = uint32_t(EditorColors::editor_background) & 0xffffffu;
    // The render path leaves pixels without a sample marked empty (alpha 255).
    constexpr uint32_t kEmpty = 0xff000000u;
    // Visits the pixels of the thumbnail rectangle that lie inside the destination. Each line that
    // was obtained is released again before the next one, and lines that cannot be obtained are
    // skipped.
    const auto eachPixel = [&](const auto& visit) {
        for (int y = rect.top; y < rect.top + height; ++y) {
            if (y < 0 || y >= destination->height()) continue;
            auto* row = reinterpret_cast<uint32_t*>(destination->getLine(y, false));
            if (!row) continue;
            const int x0 = std::max(0, rect.left), x1 = std::min(destination->width(), rect.left + width);
            for (int x = x0; x < x1; ++x) visit(row[x]);
            destination->unlockLine(y);
        }
    };
    // Marks everything empty before projecting; the second pass below finds the pixels still
    // carrying the mark and turns them into plain background with alpha 0.
    eachPixel([&](uint32_t& pixel) { pixel = background | kEmpty; });
    const auto* multiRow = dynamic_cast<const PanoramaMultiRow*>(document);
    const std::vector<InputImage*>& inputs = multiRow ? multiRow->panoramaList : document->images;
    std::vector<RenderImage> sources;
    RenderImage::getRenderImages(inputs, sources, inputWork, false, false, ipNearest, document->colorManagement);
    const _tFOVSection sphere{0.0, 360.0, -90.0, 90.0};
    // A document without state counts as stage 0 and is blended with blendOver, like all stages
    // under 9.
    const int stage = document->state ? document->state->stage : 0;
    Renderer::projectImages(sources, destination, makeImageDimension(width, height), nullptr, nullptr, &sphere,
                            kTransformSpherical, nullptr, nullptr, document->colorManagement,
                            stage < 9 ? blendOver : blendCopy, rect.left, rect.top);
    eachPixel([&](uint32_t& pixel) {
        if ((pixel & kEmpty) == kEmpty) pixel = background;
    });
    // Comes last, so the filled-in background passes through the transform as well as the images.
    if (document->colorManagement)
        document->colorManagement->applyDisplayTransform(destination, fullWidth, fullHeight, rect.left, rect.top,
                                                         rect.left + width, rect.top + height, true);
}

} // namespace

void PreviewRenderer::renderThumb(PanoramaBase* document, _trect rect, RenderDestination* destination, int width,
                                  int height, int fullWidth, int fullHeight)
{
    if (!document) return;
    // Until stage 12 a multi-row document is drawn from its separate images. This branch returns
    // even when the destination is unsuitable, and then nothing is drawn.
    if (document->type == panoMultiRow && (!document->state || document->state->stage < 12)) {
        if (destination && destination->bpp() == 4 && width > 0 && height > 0)
            renderMultiRowThumb(document, rect, destination, width, height, fullWidth, fullHeight);
        return;
    }
    bool keepFirst = false;
    int blendBelow = 0;
    const auto* row = dynamic_cast<singlerow::PanoramaSingleRow*>(document);
    // Only a single-row document from stage 9 on passes its overlaps along: five of them give
    // keepFirst = true and blendBelow = 5, none gives false and 0. In all other cases the defaults
    // above apply.
    if (document->type != panoMultiRow && document->state && document->state->stage >= 9 && row) {
        keepFirst = !row->overlaps.empty();
        blendBelow = int(row->overlaps.size());
    }
    renderPanoramaThumb(document, rect.left, rect.top, destination, width, height, fullWidth, fullHeight, keepFirst,
                        blendBelow);
}

} // namespace kvl
