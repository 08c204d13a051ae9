// The editing overlays of the flat view (kvl::PreviewRenderer::RedrawBands):
// thumbnail frames and chain, horizon, overlap, image, tile and blend-zone
// rectangles, layer outlines, the crop band and the current hotspot's frame.
#include "docview/PreviewRenderer.h"

#include "core/Config.h"
#include "core/EditorColors.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "docview/DisplayProps.h"
#include "docview/PanoramaEditorHelper.h"
#include "docview/Renderer2D.h"
#include "project/Hotspots.h"
#include "project/LayerImages.h"
#include "project/PanoramaBase.h"
#include "project/PanoramaOptions.h"
#include "project/PanoramaProject.h"
#include "singlerow/Overlap.h"
#include "singlerow/PanoramaSingleRow.h"

#include <QPainter>
#include <QRectF>

#include <algorithm>
#include <cmath>

namespace kvl {

namespace {

// Lens kinds of the horizon step that have no straight horizon: the two
// fisheye kinds.
constexpr int kFullFrameFisheye = 3;
constexpr int kCircularFisheye = 4;
// Planar section type of a document-kind panorama.
constexpr tTransformType kPlanarType = tTransformType(512);

// Panorama to window coordinates of one axis.
struct Axis {
    int zoom;
    int scroll;
    // The scroll is subtracted after the zoom because it is counted in window pixels, not panorama
    // pixels.
    int operator()(int v) const { return zoomToWindow(v, zoom) - scroll; }
};

// QRect built from two points includes both, so its width is x2 - x1 + 1, and a one-pixel outline
// drawn by drawRects puts its right line at x2 + 1. That is why callers subtract from the far
// corner: X(r) - 1 puts the line on X(r), and a further pixel less keeps it just inside.
QRect corners(int x1, int y1, int x2, int y2) { return QRect(QPoint(x1, y1), QPoint(x2, y2)); }

// The index is not checked, so callers must keep i below the image count. The result is null for
// an image without a preview, and callers test for that.
const PanoImage* work(PanoramaBase* p, int i) { return p->images[size_t(i)]->workImage; }

// The overlap rectangle of images i and i + 1, panorama pixels; false when
// either has no preview.
bool overlapRect(PanoramaBase* p, int i, int& left, int& top, int& right, int& bottom)
{
    // The horizontal extent comes from the right-hand image alone: the overlap starts at its left
    // edge and is overlapX wide. Vertically it is the strip both images cover: with a at y 0 and b
    // at y 10, both 100 high, it runs from 10 to 100. The outputs are left untouched when the
    // result is false.
    const PanoImage* a = work(p, i);
    const PanoImage* b = work(p, i + 1);
    if (!a || !b) return false;
    left = b->srState.placeX;
    right = b->srState.placeX + b->srState.overlapX;
    top = std::max(a->srState.placeY, b->srState.placeY);
    bottom = std::min(a->srState.placeY + a->height, b->srState.placeY + b->height);
    return true;
}

// Null for a null panorama, for a multi-row one, and for one that is not a PanoramaSingleRow
// object. The type is tested before the cast, so a multi-row panorama is refused whatever its
// class.
singlerow::PanoramaSingleRow* singleRow(PanoramaBase* p)
{
    return p && p->type != panoMultiRow && dynamic_cast<singlerow::PanoramaSingleRow*>(p)
               ? static_cast<singlerow::PanoramaSingleRow*>(p)
               : nullptr;
}

} // namespace

// Draws the overlay of the editor's current mode and nothing in modes without a case.
// selectedIndex is read as an image index in the brightness step but as an overlap index in the
// align, details and blending steps, where overlap c lies between images c and c + 1. The
// painter's pen and brush are left as the last drawing set them.
void PreviewRenderer::RedrawBands(PanoramaBase* p, DisplayProps* view, QPainter* painter, int vw, int vh)
{
    if (!p || !view || !painter || !view->project || !view->project->editor) return;
    const PanoramaEditorHelper* editor = view->project->editor;
    const Axis X{view->zoom, view->scrollPosition(true)}, Y{view->zoom, view->scrollPosition(false)};
    const int n = int(p->images.size());
    const int c = editor->selectedIndex;
    singlerow::PanoramaSingleRow* row = singleRow(p);
    switch (editor->editMode) {
    case kEditSelect:
        drawThumbnailFrames(p, view, painter);
        break;
    case kEditHorizon:
        drawHorizon(p, view, painter, vw);
        break;
    case kEditAlign: {
        // The last overlap is n - 2, so with three images c may be 0 or 1. A larger c leaves the
        // whole step without frames, while a negative one only drops the highlighted frame.
        if (c + 1 >= n) break;
        painter->setBrush(Qt::NoBrush);
        int l = 0, t = 0, r = 0, b = 0;
        painter->setPen(penSelected);
        if (c >= 0 && overlapRect(p, c, l, t, r, b)) {
            const QRect q = corners(X(l), Y(t), X(r) - 1, Y(b) - 2);
            painter->drawRects(&q, 1);
        }
        painter->setPen(penPaleDash);
        for (int i = 0; i + 1 < n; ++i) {
            if (i == c || !overlapRect(p, i, l, t, r, b)) continue;
            const QRect q = corners(X(l), Y(t), X(r) - 1, Y(b) - 2);
            painter->drawRects(&q, 1);
        }
        break;
    }
    case kEditBrightness: {
        if (globalConfig.exposureViewMode != 0 || c >= n) break;
        painter->setBrush(Qt::NoBrush);
        // Frames the whole preview at its place in the row, unlike the align step, which frames
        // the area shared by two neighbours. Images without a preview are skipped.
        const auto frame = [&](int i) {
            const PanoImage* w = work(p, i);
            if (!w) return;
            const int x = w->srState.placeX, y = w->srState.placeY;
            const QRect q = corners(X(x), Y(y), X(x + w->width) - 2, Y(y + w->height) - 2);
            painter->drawRects(&q, 1);
        };
        painter->setPen(penSelected);
        if (c >= 0) frame(c);
        painter->setPen(penPaleDash);
        for (int i = 0; i < n; ++i)
            if (i != c) frame(i);
        break;
    }
    case kEditCrop:
    // Both modes share the band. The mode is passed on because drawCropBand adds the dotted line
    // of a wrapped panorama only for kEditCrop.
    case 9:
        drawCropBand(p, view, painter, editor->editMode);
        break;
    case kEditHotspots:
        drawHotspotFrame(p, view, painter, vw, vh);
        break;
    case kEditGraphics: {
        // The layers come from the renderer's own panorama member, not from the parameter p.
        LayerImages* layers = panorama ? panorama->layers : nullptr;
        if (!layers) break;
        const int count = int(layers->layers.size());
        // The current layer is outlined first and the selected ones after it, so a layer that is
        // both gets the selection outline on top.
        if (layers->selected >= 0 && layers->selected < count)
            drawLayerImageBand(panorama, view, &layers->layers[size_t(layers->selected)], EditorColors::img_hover,
                               false, lineDrawer.get(), vw, vh);
        // The img_selected setting acts only as a switch between two fixed colours; its own value
        // is not used as a colour.
        const int S = EditorColors::img_selected ? 0xff2a00 : 0xff0000;
        for (_LayerImage& layer : layers->layers)
            if (layer.image && layer.image->selected)
                drawLayerImageBand(panorama, view, &layer, S, true, lineDrawer.get(), vw, vh);
        break;
    }
    case kEditDetails: {
        if (c + 1 >= n || c < 0 || !row || c >= int(row->overlaps.size()) || !row->overlaps[size_t(c)]) break;
        const singlerow::Overlap* o = row->overlaps[size_t(c)];
        if (o->tiles.empty()) break;
        painter->setPen(penPale);
        painter->setBrush(Qt::NoBrush);
        // The width divides the tile centre further down, so an overlap of zero width has to stop
        // here.
        if (o->width == 0) break;
        const PanoImage* A = work(p, c);
        const PanoImage* B = work(p, c + 1);
        if (!A || !B) break;
        // Tile rectangles are relative to the overlap's top left corner, which is computed here
        // the same way as in overlapRect.
        const int ox = B->srState.placeX, oy = std::max(A->srState.placeY, B->srState.placeY);
        for (size_t k = 0; k < o->tiles.size(); ++k) {
            const _tileoffset& tile = o->tiles[k];
            const bool selected =
                std::find(o->selectedTiles.begin(), o->selectedTiles.end(), int(k)) != o->selectedTiles.end();
            if (selected) painter->setPen(penSelected);
            const int x1 = X(ox + tile.rect.left), y1 = Y(oy + tile.rect.top);
            const int x2 = X(ox + tile.rect.right), y2 = Y(oy + tile.rect.bottom);
            // Taking 2 off puts the right and bottom lines one pixel before the tile's far edge,
            // so adjoining tiles do not draw over each other's lines.
            const QRect q = corners(x1, y1, x2 - 2, y2 - 2);
            painter->drawRects(&q, 1);
            const int cx = x1 + (x2 - x1) / 2, cy = y1 + (y2 - y1) / 2;
            // f is the tile centre's position across the overlap, 0 at the left edge and 1 at the
            // right. It splits the tile's offset into two lines drawn in opposite directions from
            // the centre. A tile from 40 to 60 in an overlap 200 wide has f = 0.25, so an offset
            // of 20 gives a line of 15 one way and 5 the other. The offset is added in window
            // pixels without zoom, so the lines keep their length at any zoom.
            const float f = float(tile.rect.left + (tile.rect.right - tile.rect.left) / 2) / float(o->width);
            const float dx = float(tile.offset.x), dy = float(tile.offset.y);
            painter->drawLine(cx, cy, int(float(cx) + (1 - f) * dx), int(float(cy) + (1 - f) * dy));
            // The shift line needs a pen of its own. The frame pen is put back afterwards because
            // the next tile's frame is drawn with whatever pen is current.
            const QPen kept = painter->pen();
            painter->setPen(selected ? penTileShiftSelected : penTileShift);
            painter->drawLine(cx, cy, int(float(cx) - f * dx), int(float(cy) - f * dy));
            painter->setPen(kept);
            if (selected) painter->setPen(penPale);
        }
        painter->setPen(penPaleDash);
        painter->setBrush(Qt::NoBrush);
        int l = 0, t = 0, r = 0, b = 0;
        for (int i = 0; i + 1 < n; ++i) {
            if (i == c || !overlapRect(p, i, l, t, r, b)) continue;
            const QRect q = corners(X(l), Y(t), X(r) - 1, Y(b) - 2);
            painter->drawRects(&q, 1);
        }
        break;
    }
    case kEditBlending: {
        // Stricter than the align step: without a valid selected overlap the other zones are not
        // drawn either.
        if (c < 0 || c + 1 >= n || !row || c >= int(row->overlaps.size())) break;
        // blendStart and blendEnd are counted from the overlap's left edge, hence the added l. The
        // row may hold fewer overlaps than there are image pairs, or null entries; those are
        // skipped.
        const auto zone = [&](int i) {
            const singlerow::Overlap* o = i < int(row->overlaps.size()) ? row->overlaps[size_t(i)] : nullptr;
            int l = 0, t = 0, r = 0, b = 0;
            if (!o || !overlapRect(p, i, l, t, r, b)) return;
            const QRect q = corners(X(l + o->blendStart()), Y(t), X(l + o->blendEnd()) - 1, Y(b) - 2);
            painter->drawRects(&q, 1);
        };
        painter->setPen(penSelected);
        painter->setBrush(Qt::NoBrush);
        zone(c);
        painter->setPen(penPaleDash);
        for (int i = 0; i + 1 < n; ++i)
            if (i != c) zone(i);
        break;
    }
    default:
        break;
    }
}

// Frames the thumbnails, links them into a chain and marks where dragged photos would be inserted.
// All three parts use the rectangles from getImgSelectPositions, and the first two loops stop at
// the shorter of the image list and the rectangle list.
void PreviewRenderer::drawThumbnailFrames(PanoramaBase* p, DisplayProps* view, QPainter* painter)
{
    const int n = int(p->images.size());
    if (n == 0) return;
    std::vector<_trect> rects;
    const tpoint size = getImgSelectPositions(&rects, p, view);
    const PanoramaEditorHelper* editor = view->project->editor;
    for (int i = 0; i < n && i < int(rects.size()); ++i) {
        const _trect& q = rects[size_t(i)];
        const int l = q.left, t = q.top, r = q.right, b = q.bottom;
        painter->setPen(penSelected);
        const InputImage* image = p->images[size_t(i)];
        if (image->workImage && image->selected) {
            // Two nested outlines, the second one pixel further out, make the selection frame two
            // lines thick.
            const QLine lines[8] = {{l, t, r, t},         {r, t, r, b},         {r, b, l, b},
                                    {l, b, l, t},         {l, t - 1, r, t - 1}, {r + 1, t - 1, r + 1, b + 1},
                                    {r, b + 1, l, b + 1}, {l - 1, b + 1, l - 1, t - 1}};
            painter->drawLines(lines, 8);
        }
        if (i == editor->selectedIndex) {
            // The raster operation combines the dotted pen with the pixels below it, so the frame
            // changes with the picture it crosses. The previous composition mode must be restored,
            // or the drawing that follows would be combined in the same way.
            const QPainter::CompositionMode kept = painter->compositionMode();
            painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            painter->setBrush(Qt::NoBrush);
            painter->setPen(penXorDot);
            const QRect frame = corners(l, t, r - 1, b - 1);
            painter->drawRects(&frame, 1);
            painter->setCompositionMode(kept);
        }
    }
    const int colour = EditorColors::drag_line;
    const auto diamond = [&](double x, double y) {
        const _tpointd d[5] = {{x, y - 3}, {x + 3, y}, {x, y + 3}, {x - 3, y}, {x, y - 3}};
        for (int k = 0; k < 4; ++k) lineDrawer->drawLine2(d[k], d[k + 1], colour);
    };
    for (int i = 0; i + 1 < n && i + 1 < int(rects.size()); ++i) {
        const _trect& a = rects[size_t(i)];
        const _trect& b = rects[size_t(i + 1)];
        // The chain leaves a thumbnail at the middle of its right side and enters the next at the
        // middle of its left side, with a small diamond at each end.
        const _tpointd P{double(a.right), double(a.top + (a.bottom - a.top) / 2)};
        const _tpointd Q{double(b.left), double(b.top + (b.bottom - b.top) / 2)};
        lineDrawer->drawLine2(P, Q, colour);
        diamond(P.x, P.y);
        diamond(Q.x, Q.y);
    }
    const int k = view->insertIndex;
    if (editor->reorderEnabled && k >= 0 && k <= n && k <= int(rects.size())) {
        // Position k is the gap before photo k. The mark sits at 0 for the first gap, 8 pixels
        // left of photo k for an inner one, and 2 pixels right of the last photo when k equals n,
        // which means appending.
        const int x = k == 0 ? 0 : k < n ? rects[size_t(k)].left - 8 : rects[size_t(n - 1)].right + 2;
        const int V = view->scrollPosition(false), L = size.y;
        painter->setPen(penDragLine);
        painter->setBrush(brushDragLine);
        // Two overlapping bars form the thick stem and two short ones its caps. The mark spans the
        // thumbnail area from 4 to 6 short of its height, shifted by the vertical scroll.
        const QRect bars[4] = {corners(x - 1, 4 - V, x - 1, L - 6 - V), corners(x - 2, 4 - V, x, L - 6 - V),
                               corners(x - 4, 4 - V, x + 2, 4 - V), corners(x - 4, L - 6 - V, x + 2, L - 6 - V)};
        painter->drawRects(bars, 4);
    }
}

void PreviewRenderer::drawHorizon(PanoramaBase* p, DisplayProps* view, QPainter* painter, int vw)
{
    // No horizon is drawn without options or for the two fisheye lens modes.
    const PanoramaOptions* options = p->options;
    if (!options || options->lensMode == kFullFrameFisheye || options->lensMode == kCircularFisheye) return;
    const int H = p->height, W = p->width;
    const Axis X{view->zoom, view->scrollPosition(true)}, Y{view->zoom, view->scrollPosition(false)};
    int hy = 0;
    if (options->config.verticalCentreSet) {
        // The centre is a fraction of the last row index: with H = 1001, a centre of 0.25 gives
        // row 250. Without a set centre the middle row, 500, is used and drawn with the dashed
        // pen, so the two cases can be told apart.
        hy = int((H - 1) * options->config.verticalCentre);
        painter->setPen(penSelected);
    } else {
        hy = (H - 1) / 2;
        painter->setPen(penPaleDash);
    }
    const int y = Y(hy), sx = view->scrollPosition(true);
    // -sx is the window position of the panorama's left edge. The line is two pixels thick, or
    // three from a uiScale of 1.5.
    painter->drawLine(-sx, y, X(W), y);
    painter->drawLine(-sx, y - 1, X(W), y - 1);
    if (uiScale >= 1.5) painter->drawLine(-sx, y + 1, X(W), y + 1);

    const QString text = QString::fromStdString(strrender1);
    painter->setFont(labelFont);
    const int labelWidth = QFontMetrics(labelFont).horizontalAdvance(text) + 6;
    const int step = int(uiScale * 300);
    // A uiScale below 1/300 truncates the step to 0, and the label loop would then never end.
    if (step < 1) return;
    // x counts zoomed panorama pixels from the panorama's left edge, so the labels scroll along
    // with the picture. Labels wholly outside the window are skipped.
    for (int x = 0; x < zoomToWindow(W, view->zoom); x += step) {
        const int lx = x - sx + 4;
        if (lx > vw || lx + labelWidth < 0) continue;
        painter->setPen(penBlack);
        // The black text one pixel lower acts as a shadow that keeps the white text readable on
        // light areas.
        painter->drawText(corners(lx, y + 1, X(W) - 1, y + 49), Qt::AlignLeft, text);
        painter->setPen(penWhite);
        painter->drawText(corners(lx, y, X(W) - 1, y + 49), Qt::AlignLeft, text);
    }
}

namespace {

// A panorama coordinate in the view's window at its zoom and scroll.
double toWindow(double v, int zoom, int scroll)
{
    // A positive zoom shrinks by zoom + 1 and a negative one enlarges by 1 - zoom: 300 becomes 100
    // at zoom 2 and 900 at zoom -2. The scroll is taken off last, in window pixels. The result is
    // not rounded, so callers choose how to truncate.
    return (zoom > 0 ? v / (zoom + 1) : zoom < 0 ? v * (1 - zoom) : v) - scroll;
}

const _tRotatedRect* cropBandOf(PanoramaBase* p)
{
    const singlerow::PanoramaSingleRow* row = singleRow(p);
    if (!row) return nullptr;
    const _tRotatedRect& band = row->cropQuad;
    // A third corner at exactly (0, 0) stands for no crop. The pointer refers to the row's own
    // rectangle, so it must not outlive the row, and callers copy the rectangle before moving its
    // sides.
    return band.p[2].x == 0 && band.p[2].y == 0 ? nullptr : &band;
}

} // namespace

// Computes the upright box around the four corners, which for a rotated crop is larger than the
// band itself. When there is no band or an argument is null it returns false and leaves the box
// alone.
bool PreviewRenderer::cropBandInWindow(PanoramaBase* p, const DisplayProps* view, QRectF* box)
{
    const _tRotatedRect* band = cropBandOf(p);
    if (!band || !view || !box) return false;
    const int z = view->zoom, sx = view->scrollPosition(true), sy = view->scrollPosition(false);
    double left = toWindow(band->p[0].x, z, sx), right = left;
    double top = toWindow(band->p[0].y, z, sy), bottom = top;
    for (int k = 1; k < 4; ++k) {
        const double x = toWindow(band->p[k].x, z, sx), y = toWindow(band->p[k].y, z, sy);
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    *box = QRectF(QPointF(left, top), QPointF(right, bottom));
    return true;
}

// Draws the band's outline, the guide marks along its sides and, unless the panorama wraps, a
// handle at each corner. Corners 0 and 3 bound the left side and corners 0 and 1 the top. Guides
// are found by moving a side of a copy with moveCropLine, so they follow the rotation and the
// stored crop stays as it is.
void PreviewRenderer::drawCropBand(PanoramaBase* p, DisplayProps* view, QPainter* painter, int mode)
{
    const _tRotatedRect* found = cropBandOf(p);
    if (!found) return;
    singlerow::PanoramaSingleRow* row = singleRow(p);
    const _tRotatedRect& band = *found;
    const int z = view->zoom, sx = view->scrollPosition(true), sy = view->scrollPosition(false);
    // Truncates before the scroll is subtracted, so a handle's rounding does not change while
    // scrolling. A zoomed position of 10.5 with scroll 20 gives -10 here, whereas truncating -9.5
    // would give -9.
    const auto wx = [&](double v) { return int(toWindow(v, z, 0)) - sx; };
    const auto wy = [&](double v) { return int(toWindow(v, z, 0)) - sy; };
    const auto wxd = [&](double v) { return toWindow(v, z, sx); };
    const auto wyd = [&](double v) { return toWindow(v, z, sy); };
    const auto line = [&](double x1, double y1, double x2, double y2) {
        painter->drawLine(int(x1), int(y1), int(x2), int(y2));
    };
    const bool wrap = p->options && p->options->config.repeatFirst && !p->importedPano();
    painter->setBrush(Qt::NoBrush);
    painter->setPen(penSelected2);
    for (int k = 0; k < 4; ++k) {
        const int j = (k + 1) % 4;
        line(wxd(band.p[k].x), wyd(band.p[k].y), wxd(band.p[j].x), wyd(band.p[j].y));
    }
    const int cut = row->panOffset;
    if (mode == kEditCrop && wrap) {
        painter->setPen(penSelectedDot);
        if (cut != 0) {
            _tRotatedRect copy = band;
            // Only the left side of the copy moves, by panOffset along its normal; its corners 0
            // and 3 then mark the cut inside the band.
            PanoramaEditorHelper::moveCropLine(cut, 0, copy);
            line(wxd(copy.p[0].x), wyd(copy.p[0].y), wxd(copy.p[3].x), wyd(copy.p[3].y));
        }
        painter->setPen(penSelected);
    }
    static const struct {
        double fraction, tick;
    } guides[5] = {{0.25, 0.012}, {0.33, 0.012}, {0.5, 0.04}, {0.67, 0.012}, {0.75, 0.012}};
    // The side lengths are held to at least 1, which keeps the ratios below finite and lets the
    // loop that reduces pos come to an end.
    const double Wt = std::max(std::hypot(band.p[1].x - band.p[0].x, band.p[1].y - band.p[0].y), 1.0);
    const double Ht = std::max(std::hypot(band.p[2].x - band.p[1].x, band.p[2].y - band.p[1].y), 1.0);
    // These factors make the marks on both axes equally long, a fraction of the shorter side. For
    // a band of 2000 by 1000, a is 1 and b is 0.5, so the middle mark is 0.04 * 1000 = 40 one way
    // and 0.04 * 0.5 * 2000 = 40 the other.
    const double a = std::min(1.0, Wt / Ht), b = std::min(1.0, Ht / Wt);
    for (int i = 0; i < 5; ++i) {
        painter->setPen(i == 2 ? penSelected2 : penSelected);
        // Vertical guides start from the cut and wrap round at the band's width: with a width of
        // 2000 and a cut of 1500, the middle guide lands at 2500 - 2000 = 500.
        double pos = cut + Wt * guides[i].fraction;
        while (pos > Wt) pos -= Wt;
        _tRotatedRect copy = band;
        PanoramaEditorHelper::moveCropLine(pos, 0, copy);
        double q0x = wxd(copy.p[0].x), q0y = wyd(copy.p[0].y), q3x = wxd(copy.p[3].x), q3y = wyd(copy.p[3].y);
        double t = guides[i].tick * a;
        line(q0x, q0y, q0x + (q3x - q0x) * t, q0y + (q3y - q0y) * t);
        line(q3x, q3y, q3x - (q3x - q0x) * t, q3y - (q3y - q0y) * t);
        if (i == 2) {
            // The middle guide also gets a faint line across the whole band. The stronger pen must
            // come back afterwards because the horizontal marks of the same pass are drawn with
            // it.
            painter->setPen(penSelectedFaint);
            line(q0x, q0y, q3x, q3y);
            painter->setPen(penSelected2);
        }
        copy = band;
        PanoramaEditorHelper::moveCropLine(guides[i].fraction * Ht, 2, copy);
        const double p0x = wxd(copy.p[0].x), p0y = wyd(copy.p[0].y), p1x = wxd(copy.p[1].x), p1y = wyd(copy.p[1].y);
        t = guides[i].tick * b;
        line(p0x, p0y, p0x + (p1x - p0x) * t, p0y + (p1y - p0y) * t);
        line(p1x, p1y, p1x - (p1x - p0x) * t, p1y - (p1y - p0y) * t);
        if (i == 2) {
            painter->setPen(penSelectedFaint);
            line(p0x, p0y, p1x, p1y);
        }
    }
    // A wrapping panorama gets no corner handles.
    if (wrap) return;
    painter->setBrush(Qt::NoBrush);
    painter->setPen(penSelected);
    for (int k : {0, 1, 3, 2}) {
        const int cx = wx(double(int(band.p[k].x))), cy = wy(double(int(band.p[k].y)));
        const QRect handle = corners(cx - 3, cy - 3, cx + 1, cy + 1);
        painter->drawRects(&handle, 1);
    }
}

// Frames the current hotspot in one of four ways: handles only for types below 6 or above 14, a
// plain outline for 7 to 13 and for 6 and 14 with embedded 0, and a projected outline with marks
// for 6 and 14 with embedded 1. Drawing is not read-only here: it can update the hotspot's
// position, size and projection.
void PreviewRenderer::drawHotspotFrame(PanoramaBase* p, DisplayProps* view, QPainter* painter, int vw, int vh)
{
    Hotspots* hotspots = p->hotspots;
    hotSpotv3* spot = hotspots ? hotspots->current : nullptr;
    if (!spot) return;
    painter->setPen(penSelected);
    painter->setBrush(Qt::NoBrush);
    const int z = view->zoom;
    // Window pixels per panorama pixel, the same scale as toWindow: 0.5 at zoom 1 and 2 at zoom
    // -1.
    const double f = z < 0 ? 1.0 - z : z > 0 ? 1.0 / (z + 1) : 1.0;
    const Axis X{z, view->scrollPosition(true)}, Y{z, view->scrollPosition(false)};
    if (spot->outline && spot->outline->count() > 0) {
        _trectd r;
        // A hotspot with an outline takes its position and size from the outline's bounds. This
        // has to come before the frame is computed from those fields.
        Hotspots::getDRect(spot, &r);
        spot->x = r.left;
        spot->y = r.top;
        spot->w = r.right - r.left;
        spot->h = r.bottom - r.top;
    }
    const double W = p->width, H = p->height;
    double x0 = 0, y0 = 0, width = 0, height = 0;
    const PanoImage* picture = spot->picture ? spot->picture->imageFor(inputFull) : nullptr;
    if (spot->type < 6) {
        // For these types x and y are the top left corner, as fractions of the panorama's size;
        // for the picture types below they are the centre.
        x0 = spot->x * W;
        y0 = spot->y * H;
        width = spot->w * W;
        height = spot->h * H;
    } else if (picture) {
        const double cx = spot->x * W, cy = spot->y * H;
        // Dividing by f keeps the picture at its own pixel size in the window at any zoom: a
        // picture 200 wide at zoom 1 covers 400 panorama pixels, which show as 200.
        const double hw = picture->width * 0.5 / f, hh = picture->height * 0.5 / f;
        x0 = int(cx - hw - 0.5);
        y0 = int(cy - hh - 0.5);
        width = int(cx + hw + 0.5) - x0;
        height = int(cy + hh + 0.5) - y0;
    } else {
        return;
    }
    const int L = int(x0 + 0.5), T = int(y0 + 0.5), R = int(x0 + width + 0.5), B = int(y0 + height + 0.5);
    const int MX = int(x0 + width / 2 + 0.5), MY = int(y0 + height / 2 + 0.5);
    const int handles[8][2] = {{L, T}, {R, T}, {R, B}, {L, B}, {L, MY}, {MX, T}, {R, MY}, {MX, B}};
    const auto outline = [&]() {
        painter->setPen(penSelected);
        painter->drawLine(X(L), Y(T), X(R), Y(T));
        painter->drawLine(X(R), Y(T), X(R), Y(B));
        painter->drawLine(X(R), Y(B), X(L), Y(B));
        painter->drawLine(X(L), Y(B), X(L), Y(T));
    };
    if (spot->type < 6 || spot->type > 14) {
        painter->setPen(penSelected3);
        for (const auto& h : handles) {
            const QRect q = corners(X(h[0]) - 2, Y(h[1]) - 2, X(h[0]), Y(h[1]));
            painter->drawRects(&q, 1);
        }
        return;
    }
    if (spot->type != 6 && spot->type != 14) {
        outline();
        return;
    }
    if (spot->embedded == 0) {
        outline();
        return;
    }
    if (spot->embedded != 1) return;
    _tFOVSection section;
    tTransformType type;
    if (p->type == panoDocument) {
        type = kPlanarType;
        section = {0.0, W, 0.0, H};
        // The clamped position is written back to the hotspot, so its centre stays on the
        // document.
        spot->x = std::clamp(spot->x, 0.0, 1.0);
        spot->y = std::clamp(spot->y, 0.0, 1.0);
        // Position and size are expressed in units of the picture's own size. With W = 2000 and a
        // picture 500 wide, sx is 4: a centre at x = 0.5 lies 2 picture widths in, and less half a
        // picture its left edge is at 1.5. An embeddedWidth of 0.25 gives a fov of 1, one picture
        // width.
        const double sx = W / picture->width, sy = H / picture->height;
        tImageProjection& pr = spot->picture->projection;
        pr.projectionType = kPlanarType;
        pr.yaw = spot->x * sx - 0.5;
        pr.pitch = spot->y * sy - 0.5;
        pr.roll = -spot->rotate;
        pr.fov = spot->embeddedWidth * sx;
    } else {
        section = Renderer2D::placementSection(p);
        type = p->options && p->options->config.spherical ? kTransformSpherical : kTransformCylindrical;
        Hotspots::getOrientation3D(spot->picture, inputFull, spot, &section, type, {p->width, p->height});
    }
    std::vector<_t2DR> points;
    const int S = EditorColors::img_selected ? 0xff2a00 : 0xff0000;
    Renderer2D::drawBand(type, &section, view, spot->picture, inputFull, S, uiScale >= 1.5, lineDrawer.get(), vw, vh,
                         points);
    painter->setPen(penSelected);
    // Every eighth point from 0 to 56 is marked, at most eight marks; a shorter or empty list
    // gives fewer or none.
    for (size_t k = 0; k < points.size() && k <= 56; k += 8) {
        // A corner the projection cannot place (behind the view, or past a
        // pole) comes back unbounded or not a number: it gets no mark.
        if (!(std::abs(points[k].x) < 1e6 && std::abs(points[k].y) < 1e6)) continue;
        // The points are used as window positions, without zoom or scroll. The casts depend on the
        // test above, since converting NaN or a value outside the range of int is undefined; the
        // test is written as a negation because comparisons with NaN are false.
        const int px = int(points[k].x + 0.5), py = int(points[k].y + 0.5);
        const QRect q = corners(px - 2, py - 2, px, py);
        painter->drawRects(&q, 1);
    }
}

} // namespace kvl
