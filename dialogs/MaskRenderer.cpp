/*
 * Paints the zoomed edit copy of an image into a 32-bit canvas and edits its mask through the
 * alpha channel. Brush stamps change nothing but alpha; the next renderCanvas reads that alpha and
 * shows it as the checker overlay. renderCanvas works in a fixed order: source pixels, display
 * colour transform, overlay, brush outline, cross, each pass working on what the earlier ones left
 * in the canvas. The scale and the two scroll bar values together map canvas to image positions,
 * so painting, getImgPos, getWinPos and setScale have to agree on one formula.
 */
#include "dialogs/MaskRenderer.h"

#include "core/EditorColors.h"
#include "core/PanoImage.h"
#include "dialogs/PaintCanvas.h"
#include "dialogs/ScrollCanvasWidget.h"
#include "docview/LineDrawer.h"
#include "imageio/ColorManagement.h"
#include "project/PanoramaBase.h"

#include <QImage>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace kvl {

namespace {

constexpr double kTwoPi = 6.283185307179586;
// Side of the overlay's checker cells, canvas pixels.
constexpr int kChecker = 8;
// Half length of the cross mark's arms, canvas pixels.
constexpr int kCrossArm = 20;

// The 32-bit canvas value of a source pixel and whether it is masked: 8-bit
// pixels as they are, 16-bit ones by the high byte of each component.
inline uint32_t sourcePixel(const PanoImage& img, int x, int y, bool& masked)
{
    // Four 16-bit components per pixel, alpha last. Only the high byte of alpha is compared, so
    // 0xFF12 counts as masked just like 0xFFFF.
    if (img.bytesPerPixel == 8) {
        const uint16_t* p = img.line<uint16_t>(y) + size_t(x) * 4;
        masked = (p[3] >> 8) == 0xFF;
        return uint32_t(p[3] >> 8) << 24 | uint32_t(p[2] >> 8) << 16 | uint32_t(p[1] >> 8) << 8 | uint32_t(p[0] >> 8);
    }
    const uint32_t v = img.line<uint32_t>(y)[x];
    // True exactly when the top byte is 0xFF, the same rule as in the 16-bit branch.
    masked = v > 0xFEFFFFFFu;
    return v;
}

// A masked pixel's checker colour: halved in odd cells, raised by 64 in even
// ones, then reduced to the overlay's channels.
inline uint32_t overlaid(uint32_t t, bool odd, uint32_t overlay)
{
    // The 0x7F7F7F mask removes the bit that the shift carries from one channel into the next.
    // With t = 0x808080 and overlay 0xFFFF00 an odd cell gives 0x404000 and an even one 0xC0C000.
    if (odd) return (t >> 1) & overlay & 0x7F7F7Fu;
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) out |= uint32_t(std::min(255u, ((t >> shift) & 0xFFu) + 64u)) << shift;
    return out & overlay;
}

} // namespace

MaskBrush::MaskBrush(int newSize, int newShape) : size(newSize), shape(newShape == square ? square : circular)
{
    build();
}

// Needs size and shape to be set already. The circle keeps cells strictly closer to the centre
// cell n / 2 than n / 2: for size 32 the centre is 16, so the middle row is filled from column 1
// to 31, while column 0, at distance 16, stays empty. A size of zero or less leaves an empty
// stencil.
void MaskBrush::build()
{
    const int n = std::max(0, size);
    stencil.assign(size_t(n) * size_t(n), 0);
    const int c = n / 2;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (shape == square || double(c) > std::sqrt(double((j - c) * (j - c) + (i - c) * (i - c))))
                stencil[size_t(i) * size_t(n) + size_t(j)] = 0xFF;
}

void MaskBrush::setBrushSize(int newSize)
{
    if (newSize == size) return;
    size = newSize;
    build();
}

void MaskBrush::setBrushType(int newShape)
{
    if (newShape > 1 || newShape == shape) return;
    shape = newShape;
    build();
}

void MaskBrush::applyBrush(PanoImage* image, int x, int y, bool set) const
{
    // Only the 8-bit and 16-bit BGRA copies carry a mask in their alpha.
    if (size < 1 || !image || !image->hasMemory() || (image->bytesPerPixel != 4 && image->bytesPerPixel != 8)) return;
    // Puts stencil cell size / 2 on (x, y): size 32 at x = 100 covers columns 84 to 115. Parts
    // beyond the image are skipped pixel by pixel below, so a stamp may overlap the border.
    const int left = x - size / 2, top = y - size / 2;
    const bool wide = image->bytesPerPixel == 8;
    for (int i = 0; i < size; ++i) {
        const int py = top + i;
        if (py < 0 || py >= image->height) continue;
        uint8_t* row = image->line(py);
        for (int j = 0; j < size; ++j) {
            const int px = left + j;
            if (px < 0 || px >= image->width || stencil[size_t(i) * size_t(size) + size_t(j)] != 0xFF) continue;
            // The row pointer counts bytes, so the 16-bit case is cast first to make index px * 4
            // + 3 reach the alpha component.
            if (wide)
                reinterpret_cast<uint16_t*>(row)[size_t(px) * 4 + 3] = set ? 0xFFFF : 0;
            else
                row[size_t(px) * 4 + 3] = set ? 0xFF : 0;
        }
    }
}

// Truncates both ends to whole pixels and then interpolates between them. With size 32 the spacing
// is 3.2, so a 16 pixel line gets n = 5 steps and 6 stamps.
int MaskBrush::applyLine(PanoImage* image, double fromX, double fromY, double toX, double toY, bool set) const
{
    const int ax = int(fromX), ay = int(fromY), bx = int(toX), by = int(toY);
    // Real division: a brush of 4 to 9 pixels steps less than a pixel apart,
    // never by a division by zero.
    const double spacing = std::max(size, 1) / 10.0;
    const double length = std::sqrt(double(ax - bx) * (ax - bx) + double(ay - by) * (ay - by));
    // At least one step, because n is a divisor below. A line of zero length therefore stamps the
    // same place twice and returns 2.
    const int n = std::max(1, int(length / spacing + 0.5));
    for (int k = 0; k <= n; ++k)
        applyBrush(image, int(ax + double(k) * (bx - ax) / n), int(ay + double(k) * (by - ay) / n), set);
    return n + 1;
}

MaskRenderer::MaskRenderer(PanoramaBase* project, ScrollCanvasWidget* widget, QDialog* owner)
    : panorama(project), dialog(owner), canvasWidget(widget)
{
    // Without a canvas the drawer starts with no image; renderCanvas points it at the canvas it is
    // given.
    drawer = new LineDrawerQt(widget && widget->canvas ? &widget->canvas->image : nullptr);
    brush = new MaskBrush(32, MaskBrush::circular);
}

MaskRenderer::~MaskRenderer()
{
    // Drawer and brush are the two objects created here; the image, widget, project and dialog are
    // left alone.
    delete drawer;
    delete brush;
}

int MaskRenderer::hScroll() const
{
    const QScrollBar* bar = canvasWidget ? canvasWidget->horizontalScrollBar() : nullptr;
    return bar ? bar->value() : 0;
}

int MaskRenderer::vScroll() const
{
    const QScrollBar* bar = canvasWidget ? canvasWidget->verticalScrollBar() : nullptr;
    return bar ? bar->value() : 0;
}

// Scroll values count canvas pixels, so they are multiplied by the scale too: with scale 2 and the
// bar at 50, x = 10 gives 20 + 100 = 120.
void MaskRenderer::getImgPos(int x, int y, _tpointd& result) const
{
    result.x = x * scale + hScroll() * scale;
    result.y = y * scale + vScroll() * scale;
}

// Inverse of getImgPos: with scale 2 and the bar at 50, 120 gives (120 - 100) / 2 + 0.5 = 10.5,
// cut to 10.
void MaskRenderer::getWinPos(double x, double y, tpoint& result) const
{
    result.x = int32_t((x - hScroll() * scale) / scale + 0.5);
    result.y = int32_t((y - vScroll() * scale) / scale + 0.5);
}

void MaskRenderer::renderCanvas(QImage* canvas, QRect area)
{
    // Rows are written as uint32_t below, so a canvas of another depth is left untouched.
    if (!canvas || canvas->isNull() || canvas->depth() != 32) return;
    if (drawer) drawer->image = canvas; // the marks go where the area is painted
    if (area.left() < 0 || area.top() < 0 || area.right() > canvas->width() || area.bottom() > canvas->height())
        return;
    // The area itself is painted, so a partial repaint shows its own region.
    const int x0 = area.left(), y0 = area.top();
    // Exclusive ends, as the loops and the colour transform call expect; QRect::right() would be
    // the last column inside.
    const int x1 = std::min(area.left() + area.width(), canvas->width());
    const int y1 = std::min(area.top() + area.height(), canvas->height());
    if (x1 <= x0 || y1 <= y0) return;
    const uint32_t background = uint32_t(EditorColors::editor_background) & 0xFFFFFFu;
    const bool drawImage = image && image->hasMemory() && image->width > 0 && image->height > 0 &&
                           (image->bytesPerPixel == 4 || image->bytesPerPixel == 8);
    const double s = scale;
    const int hx = hScroll(), vy = vScroll();
    for (int i = y0; i < y1; ++i) {
        auto* row = reinterpret_cast<uint32_t*>(canvas->scanLine(i));
        // Nearest source row. The overlay pass repeats this formula and must stay identical to it,
        // or the checker would shift against the picture.
        const int sy = int(s * i + s * vy + 0.5);
        for (int j = x0; j < x1; ++j) {
            const int sx = int(j * s + s * hx + 0.5);
            bool masked = false;
            if (!drawImage || sy < 0 || sy >= image->height || sx < 0 || sx >= image->width)
                row[j] = background;
            else
                row[j] = sourcePixel(*image, sx, sy, masked);
        }
    }
    if (!drawImage) return;
    ColorManagement* cm = panorama ? panorama->colorManagement : nullptr;
    if (cm) ColorManagement::applyDisplayTransform(cm->displayTransform, canvas, x0, y0, x1, y1, true);
    // The overlay comes after the colour transform: its colours are not
    // colour-managed. Whether a pixel is masked is read from the source, not
    // from what the transform left in the canvas's top byte.
    for (int i = y0; i < y1; ++i) {
        const int sy = int(s * i + s * vy + 0.5);
        if (sy < 0 || sy >= image->height) continue;
        auto* row = reinterpret_cast<uint32_t*>(canvas->scanLine(i));
        for (int j = x0; j < x1; ++j) {
            const int sx = int(j * s + s * hx + 0.5);
            if (sx < 0 || sx >= image->width) continue;
            bool masked = false;
            sourcePixel(*image, sx, sy, masked);
            const uint32_t t = row[j] & 0xFFFFFFu;
            // Both results have a zero top byte; PaintCanvas sets it to opaque when it paints.
            row[j] = masked ? overlaid(t, ((i / kChecker) + (j / kChecker)) % 2 == 1, overlayColour) : t;
        }
    }
    drawOutline(canvas);
    if (cross.x > kNoPosition && drawer) {
        const _tpointd h0{cross.x - kCrossArm, cross.y}, h1{cross.x + kCrossArm, cross.y};
        const _tpointd v0{cross.x, cross.y - kCrossArm}, v1{cross.x, cross.y + kCrossArm};
        drawer->invertLine(&h0, &h1);
        drawer->invertLine(&v0, &v1);
    }
}

// Draws by inverting colours, so the outline shows on light and dark pixels alike. The position is
// in canvas pixels while the brush size is in image pixels, hence the division by scale: size 32
// at scale 2 is drawn 16 wide.
void MaskRenderer::drawOutline(QImage* canvas)
{
    if (!canvasWidget || !brush) return;
    const QWidget* view = canvasWidget->viewport();
    const double x = outline.x, y = outline.y;
    // Also rejects kNoPosition, which is negative, so no outline appears while no pointer position
    // is set.
    if (!(x >= 0 && y >= 0 && x < view->width() && y < view->height())) return;
    auto invert = [canvas](int px, int py) {
        if (px < 0 || py < 0 || px >= canvas->width() || py >= canvas->height()) return;
        reinterpret_cast<uint32_t*>(canvas->scanLine(py))[px] ^= 0xFFFFFFu;
    };
    if (brush->shape == MaskBrush::square) {
        const int o = int(brush->size / scale);
        if (o < 0) return;
        const int left = int(x - o / 2), top = int(y - o / 2);
        const int right = left + o, bottom = top + o;
        // The horizontal sides include the corners and the vertical ones leave them out, since
        // inverting a pixel twice would restore it.
        for (int c = left; c <= right; ++c) invert(c, top), invert(c, bottom);
        for (int r = top + 1; r <= bottom - 1; ++r) invert(left, r), invert(right, r);
        return;
    }
    const double r = brush->size * 0.5 / scale;
    // About one step per pixel of circumference: radius 8 gives int(50.27) = 50 steps.
    const int n = std::max(1, int(r * kTwoPi));
    int lastX = int(kNoPosition), lastY = int(kNoPosition);
    for (int k = 0; k <= n; ++k) {
        const double a = k * kTwoPi / n;
        const int px = int(x + r * std::cos(a) + 0.5), py = int(y + r * std::sin(a) + 0.5);
        // Neighbouring angles can round to the same pixel; a second inversion in a row would
        // cancel the first.
        if (px == lastX && py == lastY) continue;
        invert(px, py);
        lastX = px, lastY = py;
    }
}

void MaskRenderer::updateScrollBars()
{
    if (!canvasWidget) return;
    // Without a usable picture the ranges are set for a size of 0 by 0.
    const bool shown = image && image->width > 0 && image->height > 0;
    canvasWidget->setPictureRanges(shown ? image->width : 0, shown ? image->height : 0, scale);
}

void MaskRenderer::setScale(double newScale)
{
    if (!canvasWidget) {
        scale = newScale;
        return;
    }
    QScrollBar* hb = canvasWidget->horizontalScrollBar();
    QScrollBar* vb = canvasWidget->verticalScrollBar();
    const double old = scale;
    // Values and maxima are read before updateScrollBars changes the ranges for the new zoom.
    const int hx = hb->value(), vy = vb->value();
    const int rh = hb->maximum(), rv = vb->maximum();
    const double ph = rh > 0 ? double(hx) / rh : 0.0;
    const double pv = rv > 0 ? double(vy) / rv : 0.0;
    _tpointd anchor{kNoPosition, kNoPosition};
    if (outline.x > kNoPosition)
        anchor = outline;
    else if (cross.x > kNoPosition)
        anchor = cross;
    scale = newScale;
    if (newScale == old) return;
    updateScrollBars();
    const int nh = hb->maximum(), nv = vb->maximum();
    int h, v;
    if (anchor.x > kNoPosition && int(anchor.x) >= 0 && image) {
        // Solves newScale * (anchor + h) = old * (anchor + hx) for h. From scale 2 to 1 with the
        // anchor at 100 and the bar at 50, the image point is 300 and h becomes 200.
        h = int((old * anchor.x + hx * old) / newScale - anchor.x);
        v = int((old * anchor.y + vy * old) / newScale - anchor.y);
    } else {
        // Without an anchor the relative position is kept: 30 of 120 becomes 100 of 400. A picture
        // that had no scroll range before and gets one now starts centred.
        h = rh == 0 && nh > 0 ? int(nh * 0.5 + 0.5) : int(ph * nh + 0.5);
        v = rv == 0 && nv > 0 ? int(nv * 0.5 + 0.5) : int(pv * nv + 0.5);
    }
    hb->setValue(h);
    // Requested explicitly because setValue signals nothing when the value stays the same, though
    // the zoom has changed.
    canvasWidget->viewport()->update();
    vb->setValue(v);
    canvasWidget->viewport()->update();
}

} // namespace kvl
