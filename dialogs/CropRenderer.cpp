/*
 * Paints the dialog's canvas by walking its pixels and fetching for each the image pixel that lies
 * under it, then draws the crop circle on top. Scale and offset tie the two coordinate systems
 * together: scale is the number of image pixels per canvas pixel, so a canvas position is the
 * image position / scale + viewOffset. renderCanvas keeps the canvas it is given, and viewOffset
 * and getCropCircleInCanvas measure that one later. setScale moves the scroll bars, which supply
 * the offset of a picture larger than the view.
 */
#include "dialogs/CropRenderer.h"

#include "core/CircularCrop.h"
#include "core/EditorColors.h"
#include "core/PanoImage.h"
#include "dialogs/PaintCanvas.h"
#include "dialogs/ScrollCanvasWidget.h"
#include "docview/LineDrawer.h"
#include "imageio/ColorManagement.h"
#include "project/InputImage.h"
#include "project/PanoramaBase.h"

#include <QImage>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace kvl {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr int kRingColour = 0xFF0000;
// The ring is two anti-aliased dots this far inside and outside the radius.
constexpr double kRingHalfWidth = 0.3;

} // namespace

CropRenderer::CropRenderer(PanoramaBase* project, ScrollCanvasWidget* widget, QDialog* owner)
    : panorama(project), canvasWidget(widget), dialog(owner)
{
    // Only a starting target, possibly null: renderCanvas points the drawer at the canvas being
    // painted.
    drawer = new LineDrawerQt(widget && widget->canvas ? &widget->canvas->image : nullptr);
}

CropRenderer::~CropRenderer() { delete drawer; }

_tpointd CropRenderer::viewOffset() const
{
    _tpointd o;
    if (!image || !canvasImage || !canvasWidget) return o;
    const double w = image->width / scale, h = image->height / scale;
    const int cw = canvasImage->width(), ch = canvasImage->height();
    // Each axis is decided by itself. 4000 image pixels at scale 4 take 1000 canvas pixels: on a
    // canvas 1200 wide the left margin is 100, on one 800 wide the offset is minus the scroll
    // bar's value. The margin is cut to a whole number so that the picture starts on a pixel
    // boundary.
    o.x = cw > w ? double(int((cw - w) * 0.5)) : -double(canvasWidget->horizontalScrollBar()->value());
    o.y = ch > h ? double(int((ch - h) * 0.5)) : -double(canvasWidget->verticalScrollBar()->value());
    return o;
}

bool CropRenderer::getCropCircleInCanvas(_tpointd* centre, double* radius) const
{
    if (!canvasImage || !image || !panorama || currentIndex < 0 || size_t(currentIndex) >= panorama->images.size())
        return false;
    const _CircularCrop& c = panorama->images[size_t(currentIndex)]->projection.circularCrop;
    const _tpointd o = viewOffset();
    const double w = image->width, h = image->height;
    // The crop record is relative to the image: the centre in fractions of width and height, the
    // radius in units of half the shorter side. For a 4000 x 3000 image at scale 4, x = 0.5 gives
    // 500 plus the offset, and radius 1 gives 375.
    centre->x = w * c.x / scale + o.x;
    centre->y = h * c.y / scale + o.y;
    *radius = std::min(w, h) * 0.5 * c.radius / scale;
    return true;
}

void CropRenderer::renderCanvas(QImage* canvas, QRect area)
{
    if (!canvas) return;
    // Kept beyond this call for the circle and offset queries of the mouse editing, so the canvas
    // must stay alive while those are in use.
    canvasImage = canvas;
    if (drawer) drawer->image = canvas; // the ring goes where the area is painted
    if (canvas->isNull() || canvas->depth() != 32) return;
    if (area.left() < 0 || area.top() < 0 || area.right() > canvas->width() || area.bottom() > canvas->height())
        return;
    // The area itself is painted, so a partial repaint shows its own region.
    const int x0 = area.left(), y0 = area.top();
    // QRect::right() is left + width - 1, so the test above still admits an area reaching one
    // pixel past the canvas; the clamp here cuts that pixel off.
    const int x1 = std::min(area.left() + area.width(), canvas->width());
    const int y1 = std::min(area.top() + area.height(), canvas->height());
    if (x1 <= x0 || y1 <= y0) return;
    const uint32_t background = 0xFF000000u | (uint32_t(EditorColors::editor_background) & 0xFFFFFFu);
    const bool drawImage = image && image->hasMemory() && image->width > 0 && image->height > 0 &&
                           (image->bytesPerPixel == 4 || image->bytesPerPixel == 8);
    const _tpointd o = viewOffset();
    const double s = scale;
    for (int i = y0; i < y1; ++i) {
        auto* row = reinterpret_cast<uint32_t*>(canvas->scanLine(i));
        // The inverse of the offset mapping, rounded to the nearest image pixel: with scale 2 and
        // offset 100, canvas pixel 150 shows image pixel 100.
        const int sy = int(s * i + (-o.y) * s + 0.5);
        for (int j = x0; j < x1; ++j) {
            const int sx = int(j * s + (-o.x) * s + 0.5);
            uint32_t v = background;
            // The comparisons in floating point are needed as well, because int() cuts towards
            // zero: -0.7 would become 0 and smear the first row or column into the margin.
            if (drawImage && sy >= 0 && sy < image->height && sx >= 0 && sx < image->width &&
                s * i + (-o.y) * s + 0.5 >= 0.0 && j * s + (-o.x) * s + 0.5 >= 0.0) {
                if (image->bytesPerPixel == 8) {
                    const uint16_t* p = image->line<uint16_t>(sy) + size_t(sx) * 4;
                    // Only the high byte of each 16-bit channel reaches the canvas. A fourth
                    // channel of 0xFF, here and in the 8-bit case, leaves the background showing.
                    if ((p[3] >> 8) != 0xFF)
                        v = 0xFF000000u | uint32_t(p[2] >> 8) << 16 | uint32_t(p[1] >> 8) << 8 | uint32_t(p[0] >> 8);
                } else {
                    const uint32_t t = image->line<uint32_t>(sy)[sx];
                    if ((t >> 24) != 0xFF) v = 0xFF000000u | (t & 0xFFFFFFu);
                }
            }
            row[j] = v;
        }
    }
    ColorManagement* cm = panorama ? panorama->colorManagement : nullptr;
    // Runs before the ring is drawn, so the ring keeps its exact red.
    if (cm && drawImage) ColorManagement::applyDisplayTransform(cm->displayTransform, canvas, x0, y0, x1, y1, true);

    _tpointd c;
    double r = 0.0;
    if (!drawer || !getCropCircleInCanvas(&c, &r) || r < 0.0) return;
    if (c.x - r > drawer->width() || c.y - r > drawer->height() || c.x + r < 0 || c.y + r < 0) return;
    // About one step per pixel of circumference: radius 100 gives 628 steps. The minimum of 1
    // keeps the division below valid for a tiny circle.
    const int count = std::max(1, int(kTwoPi * r));
    const double step = kTwoPi / count;
    double angle = 0.0;
    for (int i = 0; i <= count; ++i, angle += step) {
        const double cs = std::cos(angle), sn = std::sin(angle);
        drawer->setPixel(c.x + (r - kRingHalfWidth) * cs, c.y + (r - kRingHalfWidth) * sn, kRingColour);
        drawer->setPixel(c.x + (r + kRingHalfWidth) * cs, c.y + (r + kRingHalfWidth) * sn, kRingColour);
    }
}

void CropRenderer::updateScrollBars()
{
    if (!canvasWidget) return;
    const bool shown = image && image->width > 0 && image->height > 0;
    canvasWidget->setPictureRanges(shown ? image->width : 0, shown ? image->height : 0, scale);
}

void CropRenderer::setScale(double newScale)
{
    if (!canvasWidget) {
        scale = newScale;
        return;
    }
    QScrollBar* hb = canvasWidget->horizontalScrollBar();
    QScrollBar* vb = canvasWidget->verticalScrollBar();
    const int h = hb->value(), v = vb->value();
    const double old = scale;
    scale = newScale;
    if (newScale != old) updateScrollBars();
    // The image point at the left edge is value * scale, which must stay the same: value 200 at
    // scale 4 becomes 400 at scale 2. The old values are read before the ranges change, and the
    // ranges are set first because a scroll bar clamps a new value to its current range.
    hb->setValue(int(h * old / newScale + 0.5));
    canvasWidget->viewport()->update();
    vb->setValue(int(v * old / newScale + 0.5));
    canvasWidget->viewport()->update();
}

} // namespace kvl
