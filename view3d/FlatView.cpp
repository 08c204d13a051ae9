// The flat view of a multi-row document (view mode 2): the panorama's
// images projected into a cylindrical or spherical panorama scrolled by the
// window, rendered into a cache that survives repaints and shifts with a
// pure horizontal or vertical scroll, then the angle grid, outlines, image
// numbers and, while cropping, the crop band with its guides.
#include "view3d/Renderer3D.h"

#include "core/EditorColors.h"
#include "core/ImageDimension.h"
#include "core/PanoImage.h"
#include "docview/DisplayProps.h"
#include "docview/PanoramaEditorHelper.h"
#include "docview/Renderer2D.h"
#include "imageio/ColorManagement.h"
#include "project/EditBackup.h"
#include "project/LayerImages.h"
#include "render/LayerRender.h"
#include "render/Mapper.h"
#include "render/RenderImage.h"
#include "render/RenderPath.h"
#include "view3d/DocViewServices.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kvl {

namespace {

// Forces alpha to 255 over the low 24 bits of the editor colour, so cleared cache pixels are
// opaque whatever the top byte of that colour holds.
uint32_t backgroundPixel() { return 0xff000000u | (uint32_t(EditorColors::editor_background) & 0xffffffu); }

// Exact comparison of the angles is enough here: the section is recomputed on every paint from the
// scroll values and the view size, so unchanged inputs give identical numbers. A mismatch only
// costs a render.
bool sameSection(const _tFOVSection& a, const _tFOVSection& b)
{
    return a.panLeft == b.panLeft && a.panRight == b.panRight && a.tiltTop == b.tiltTop &&
           a.tiltBottom == b.tiltBottom;
}

// The crop guides: a fraction of the band and the length of its ticks.
struct CropGuide {
    // Relative to the side the guide is moved along; tick is relative to the shorter side of the
    // band.
    double fraction;
    double tick;
};
// The 0.5 entry is found by an exact == in drawCropBand, which draws it bold and dashed, so it has
// to stay the literal 0.5.
constexpr CropGuide kCropGuides[] = {{0.25, 0.012}, {0.33, 0.012}, {0.5, 0.03}, {0.67, 0.012}, {0.75, 0.012}};

} // namespace

// Works in three steps: bring the cache up to date by reuse, shift or full render, copy it into
// the image, then draw the overlays on the image. Grid, outlines and numbers never enter the
// cache, so they can change without a new projection.
void Renderer3D::renderFlat(PanoramaMultiRow* document, DisplayProps* view, QImage* image, const _trect& r)
{
    const int W = image->width(), H = image->height();
    if (W == 0 || H == 0) return;
    const int stage = document->state ? document->state->stage : 0;
    if (stage <= 4 && !document->alignment.enabled) {
        // Nothing to show yet; the old view must not stay behind.
        background(document, image, r);
        return;
    }
    const tTransformType type = document->spherical ? kTransformSpherical : kTransformCylindrical;
    const double* limits =
        document->spherical ? ZTRenderer::Mapper::maxSphericalViewDeg : ZTRenderer::Mapper::maxCylindricalViewDeg;
    const _tFOVSection limitSection{limits[0], limits[1], limits[2], limits[3]};
    // Extents are raised to at least 1, so an empty scroll range does not pass a zero extent into
    // the section computation or the cache key.
    const int eh = std::max(1, scrollValue(view, true, 3)), ev = std::max(1, scrollValue(view, false, 3));
    const int hs = scrollValue(view, true, 1), vs = scrollValue(view, false, 1);
    _tFOVSection section;
    Renderer2D::getCurrentViewSection(type, eh, ev, hs, vs, W, H, &section, &limitSection);
    const int hover = view->hoverImage;

    FlatViewCache& c = flat;
    // The key covers size, section, blend flag and hovered image. Edit mode, poses, image contents
    // and inserted graphics are not in it, so a change to one of these shows only after the cache
    // has been invalidated.
    const bool reuse = c.valid && c.width == W && c.height == H && !c.buffer.empty() &&
                       sameSection(c.section, section) && c.cachedBlend == c.blend && c.cachedHover == hover;
    if (!reuse) {
        // A shift moves pixels rendered for the same key; a cache that was
        // invalidated or rendered with the other blend flag holds pixels
        // that must not survive, so it is rendered whole.
        const bool sameSize = c.width == W && c.height == H && !c.buffer.empty();
        // After a diagonal scroll the exposed region would be L-shaped, but renderFlatCache takes
        // a single rectangle; such a scroll is therefore rendered whole.
        const bool oneAxis = (c.positionH == hs) || (c.positionV == vs);
        // Equal extents mean the zoom is unchanged, so the difference in scroll position is also
        // the distance in pixels. In graphics mode a changed section is always rendered whole.
        const bool canShift = c.valid && c.cachedBlend == c.blend && sameSize && c.cachedHover == hover &&
                              oneAxis && c.extentH == eh && c.extentV == ev && editModeOf(view) != kEditGraphics;
        // canShift was computed before this and is false for a changed size, so the fresh buffer
        // is filled by a render of the whole area.
        if (!sameSize) {
            c.buffer.assign(size_t(W) * size_t(H), backgroundPixel());
            c.width = W;
            c.height = H;
        }
        // Starts as the whole view; each shift branch narrows it to the strip it exposes. A jump
        // of a full view width or height matches no branch and keeps the whole area.
        _trect area{0, 0, W, H};
        // Old minus new position: scrolling from 100 to 130 gives dx = -30, so the content moves
        // 30 pixels left. In a view 800 wide, columns 770 to 800 are then rendered.
        const int dx = c.positionH - hs, dy = c.positionV - vs;
        if (canShift && dx > 0 && dx < W) {
            for (int y = 0; y < H; ++y) {
                uint32_t* row = c.buffer.data() + size_t(y) * W;
                // Source and destination overlap, hence memmove. Moving row by row keeps pixels
                // from running over into the neighbouring row.
                std::memmove(row + dx, row, size_t(W - dx) * 4);
            }
            area = {0, 0, dx, H};
        } else if (canShift && dx < 0 && -dx < W) {
            for (int y = 0; y < H; ++y) {
                uint32_t* row = c.buffer.data() + size_t(y) * W;
                // dx is negative here, so row - dx points to the right of the row's start and W +
                // dx is the number of pixels that survive.
                std::memmove(row, row - dx, size_t(W + dx) * 4);
            }
            area = {W + dx, 0, W, H};
        } else if (canShift && dx == 0 && dy > 0 && dy < H) {
            // Rows lie back to back in the buffer, so a vertical shift is one block move of the H
            // - dy surviving rows.
            std::memmove(c.buffer.data() + size_t(dy) * W, c.buffer.data(), size_t(H - dy) * W * 4);
            area = {0, 0, W, dy};
        } else if (canShift && dx == 0 && dy < 0 && -dy < H) {
            std::memmove(c.buffer.data(), c.buffer.data() + size_t(-dy) * W, size_t(H + dy) * W * 4);
            area = {0, H + dy, W, H};
        }
        // Section and scroll position describe the whole view even when area is only a strip,
        // because they become the key for the next paint.
        renderFlatCache(document, view, area, section, hs, vs, eh, ev);
    }

    if (c.width == W && c.height > 0) {
        for (int y = 0; y < H; ++y) {
            const uint32_t* from = c.buffer.data() + size_t(y) * W;
            auto* to = reinterpret_cast<uint32_t*>(image->scanLine(y));
            // The render may leave other alpha values in the cache; the displayed image is made
            // opaque here. The image must have 32 bits per pixel.
            for (int x = 0; x < W; ++x) to[x] = from[x] | 0xff000000u;
        }
        // Applied to the copy, not to the cache. Otherwise pixels that are reused or shifted on a
        // later paint would go through the display transform a second time.
        if (document->colorManagement && document->colorManagement->displayTransform)
            ColorManagement::applyDisplayTransform(document->colorManagement->displayTransform, image, 0, 0, W, H,
                                                   true);
    }
    drawFlatOverlays(document, view, image);
}

// Renders area into the cache and records the key it was rendered for. The buffer must already
// hold c.width x c.height pixels, and area must lie within it.
void Renderer3D::renderFlatCache(PanoramaMultiRow* document, DisplayProps* view, const _trect& area,
                                 const _tFOVSection& section, int hs, int vs, int eh, int ev)
{
    FlatViewCache& c = flat;
    const uint32_t fill = backgroundPixel();
    // A shift leaves stale pixels in the exposed strip, and places no photo covers are not certain
    // to be written, so the strip is cleared first.
    for (int y = area.top; y < area.bottom; ++y)
        std::fill(c.buffer.data() + size_t(y) * c.width + area.left, c.buffer.data() + size_t(y) * c.width + area.right,
                  fill);
    const tTransformType type = document->spherical ? kTransformSpherical : kTransformCylindrical;
    std::vector<RenderImage> sources;
    RenderImage::getRenderImages(document->panoramaList, sources, inputWork, false, false, ipNearest,
                                 document->colorManagement);
    // Wraps the cache's own memory with a row stride of 4 bytes per pixel, so the buffer must not
    // be resized while the destination is in use.
    RenderInByteArray destination(c.width, c.height, 4 * c.width, reinterpret_cast<uint8_t*>(c.buffer.data()));
    tmapLineInfo info = whiteLineInfo(sources, &destination, c.blend ? blendAverage : blendFill);
    RenderPath path(sources, &destination, tmapLineType(0), stripeNone, &info);
    // The mapping is built for the full view, not for area; this makes a newly rendered strip join
    // the shifted pixels without an offset.
    const ZTRenderer::mappingTransform m = Renderer2D::getMapping(type, view, c.width, c.height);
    c.projection.update(ZTRenderer::sourceGeometries(sources), c.width, c.height, m, m, identity4x4(), false, false);
    _trect rect = area;
    c.projection.map(rect, &path, view->hoverImage, !c.blend, nullptr, {}, nullptr);

    // Inserted graphics are placed while cropping and in their own mode.
    const int mode = editModeOf(view);
    if ((mode == kEditCrop || mode == kEditGraphics) && document->layers && !document->layers->layers.empty()) {
        std::vector<_LayerImage> layers;
        // The screen transform is handed entries of a local list, because it depends on the
        // current scroll and size and is needed for this render only.
        document->layers->getImageListCopy(&layers);
        for (_LayerImage& layer : layers)
            PreviewRenderer::transform2DLayerToScreen(document, view, &layer, c.width, c.height);
        LayerRender::renderLayers(layers, &destination, ipNearest, c.width, c.height, false, &section, type, 0.0,
                                  area, false, true);
    }
    // Recorded last. Marking the cache valid after a partial render is correct because the rest
    // was shifted from a cache valid for the same blend, hover and zoom.
    c.section = section;
    c.valid = true;
    c.extentH = eh;
    c.extentV = ev;
    c.positionH = hs;
    c.positionV = vs;
    c.cachedBlend = c.blend;
    c.cachedHover = view->hoverImage;
    c.lastRendered = area;
}

// Lines go through lineDrawer, which is not given the image here and must already draw to it; only
// the number labels open a painter on the image. Later steps paint over earlier ones.
void Renderer3D::drawFlatOverlays(PanoramaMultiRow* document, DisplayProps* view, QImage* image)
{
    const int W = image->width(), H = image->height();
    const tTransformType type = document->spherical ? kTransformSpherical : kTransformCylindrical;
    const double* limits =
        document->spherical ? ZTRenderer::Mapper::maxSphericalViewDeg : ZTRenderer::Mapper::maxCylindricalViewDeg;
    const _tFOVSection limitSection{limits[0], limits[1], limits[2], limits[3]};
    const int mode = editModeOf(view);
    // Straightening needs the grid as a reference, so it appears in that mode even when switched
    // off.
    if (view->showGrid || mode == kEditStraighten)
        Renderer2D::drawGrid(type, view, mode == kEditStraighten ? EditorColors::grid_active : EditorColors::grid,
                             lineDrawer.get(), W, H, nullptr);
    std::vector<_t2DR> scratch;
    const std::vector<InputImage*>& L = document->panoramaList;
    // An index into panoramaList, not into images. It is range-checked because the list can be
    // shorter than when the index was set.
    const int hover = view->hoverImage;
    if (hover >= 0 && size_t(hover) < L.size() && L[size_t(hover)])
        Renderer2D::drawBand(type, &limitSection, view, L[size_t(hover)], inputWork, EditorColors::img_hover, false,
                             lineDrawer.get(), W, H, scratch);
    // Drawn after the hover outline, so an image that is both hovered and selected shows the
    // selection colour on top.
    for (InputImage* i : L)
        if (i && i->selected)
            Renderer2D::drawBand(type, &limitSection, view, i, inputWork, selectionColour(), true, lineDrawer.get(), W,
                                 H, scratch);

    if (mode == kEditGraphics && document->layers) {
        std::vector<_LayerImage> layers;
        document->layers->getImageListCopy(&layers);
        const int hovered = document->layers->selected;
        if (hovered >= 0 && size_t(hovered) < layers.size())
            PreviewRenderer::drawLayerImageBand(document, view, &layers[size_t(hovered)], EditorColors::img_hover,
                                                false, lineDrawer.get(), W, H);
        for (_LayerImage& layer : layers)
            if (layer.image && layer.image->selected)
                PreviewRenderer::drawLayerImageBand(document, view, &layer, selectionColour(), true, lineDrawer.get(),
                                                    W, H);
    }
    if (showImgNumber && !L.empty()) {
        QPainter painter(image);
        const ZTRenderer::mappingTransform to = Renderer2D::getMapping(type, view, flat.width, flat.height);
        for (InputImage* i : L) {
            if (!i || !i->workImage) continue;
            const tImageDimension dim = makeImageDimension(i->workImage->width, i->workImage->height);
            const ZTRenderer::Mapper mapper(false, i->projection.getMapping(dim), to);
            // The photo's centre in its own pixels, (300, 200) for a 600 x 400 work image, which
            // the mapper turns into view pixels. A centre that cannot be mapped gets no label.
            _t2DR p{i->workImage->width * 0.5, i->workImage->height * 0.5, 0.0};
            if (!mapper.transform(p)) continue;
            const int x = int(p.x), y = int(p.y);
            // The label carries the position in the document's images, not in panoramaList, so a
            // photo keeps its number when the order of the panorama differs.
            const auto it = std::find(document->images.begin(), document->images.end(), i);
            const int index = it == document->images.end() ? -1 : int(it - document->images.begin());
            thumbnails.drawImgNumLabel(&painter, lineDrawer.get(), {x - 10, y - 10, x + 10, y + 10}, index);
        }
    }
    if (mode == kEditCrop) drawCropBand(document, view, W, H);
}

// Draws the four sides from the window's service, then rebuilds the band as a rotated rectangle to
// place the guides, so they follow a tilted band too.
void Renderer3D::drawCropBand(PanoramaMultiRow* document, DisplayProps* view, int W, int H)
{
    if (!services) return;
    _tpointd start[4], end[4];
    for (int side = 0; side < 4; ++side) {
        if (!services->getCropBand(document, view, W, H, &start[side], &end[side], side)) return;
        lineDrawer->drawLine2(start[side], end[side], selectionColour());
    }
    _tRotatedRect band;
    // Corners are taken from the side starts in reverse order, p[0] from side 3 to p[3] from side
    // 0. The side numbers and corner pairs used with moveCropLine below depend on this order.
    for (int k = 0; k < 4; ++k) band.p[k] = {start[3 - k].x, start[3 - k].y};
    auto distance = [](const auto& a, const auto& b) { return std::hypot(a.x - b.x, a.y - b.y); };
    // At least 1 pixel, so a collapsed band still gives usable guide distances.
    const double a = std::max(1.0, distance(band.p[1], band.p[0]));
    const double b = std::max(1.0, distance(band.p[1], band.p[2]));
    // Draws a short piece inward from each end: for p = (0, 0), q = (200, 0) and length 6 it
    // covers 0 to 6 and 194 to 200. The lower bound on d avoids a division by zero when both ends
    // coincide.
    auto ticks = [&](_tpointd p, _tpointd q, double length, bool bold) {
        const double d = std::max(1e-9, distance(p, q));
        const _tpointd u{(q.x - p.x) / d * length, (q.y - p.y) / d * length};
        const _tpointd p2{p.x + u.x, p.y + u.y}, q2{q.x - u.x, q.y - u.y};
        if (bold) {
            lineDrawer->drawLine2(p, p2, selectionColour());
            lineDrawer->drawLine2(q, q2, selectionColour());
        } else {
            lineDrawer->drawLine(p, p2, selectionColour());
            lineDrawer->drawLine(q, q2, selectionColour());
        }
    };
    for (const CropGuide& g : kCropGuides) {
        const bool middle = g.fraction == 0.5;
        // For a = 800 and b = 600 the middle ticks are 0.03 * 600 = 18 pixels long and the others
        // 7.2.
        const double length = g.tick * std::min(a, b);
        // Each guide starts from a fresh copy of the band; moving the same copy again would add up
        // the distances.
        _tRotatedRect copy = band;
        // Shifts one side of the copy inward, by 200 pixels for fraction 0.25 and a = 800, and the
        // guide runs between the corners of the moved side: p[0] and p[3] here, p[0] and p[1] for
        // side 2 below.
        PanoramaEditorHelper::moveCropLine(g.fraction * a, 0, copy);
        _tpointd p{copy.p[0].x, copy.p[0].y}, q{copy.p[3].x, copy.p[3].y};
        ticks(p, q, length, middle);
        if (middle) lineDrawer->drawDashedLine(p, q, 0x55000000 | selectionColour());
        copy = band;
        PanoramaEditorHelper::moveCropLine(g.fraction * b, 2, copy);
        p = {copy.p[0].x, copy.p[0].y};
        q = {copy.p[1].x, copy.p[1].y};
        ticks(p, q, length, middle);
        if (middle) lineDrawer->drawDashedLine(p, q, 0x55000000 | selectionColour());
    }
}

} // namespace kvl
