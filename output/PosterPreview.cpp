// The poster dialog's preview: every page of the grid as a white sheet with
// its shadow, printable area, glue strips, cut marks, its share of the image
// (nearest neighbour, fixed-point stepping) and its check box; and the zoom.
#include "core/PanoImage.h"
#include "core/Pixel.h"
#include "core/Rect.h"
#include "dialogs/ScrollCanvasWidget.h"
#include "imageio/ColorManagement.h"
#include "output/PrintPosterDialog.h"

#include <QCheckBox>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>

#include <algorithm>
#include <cstdint>

using kvl::_trect;

namespace {

// The pages' distance in the view beyond their width, and the drawn
// extent's (one pixel less).
constexpr int kPagePitch = 9;
constexpr int kExtentPitch = 8;
// Zoom is in percent of the size at which one page just fits the viewport.
constexpr int kZoomMax = 400;
constexpr int kZoomMin = 12;

const QColor kBackground(0x80, 0x80, 0x80);
const QColor kShadowDark(0x46, 0x46, 0x46);
const QColor kShadowMid(0x58, 0x58, 0x58);
const QColor kShadowLight(0x6C, 0x6C, 0x6C);
const QColor kMarkGrey(0xB0, 0xB0, 0xB0);
// The fourth byte is zero as in canvasPixel, so pixels outside the image have the same form as
// those read from it.
constexpr uint32_t kWhite = 0xFFFFFFu;

// QImage::setPixel needs valid coordinates, and a page partly scrolled out of view gives negative
// or too large ones, so those are dropped here.
void setPixel(QImage* canvas, int x, int y, const QColor& colour)
{
    if (x >= 0 && y >= 0 && x < canvas->width() && y < canvas->height()) canvas->setPixel(x, y, colour.rgb());
}

// A page's image pixel as the canvas takes it: bytes 0..2 of the pixel,
// the fourth byte cleared.
inline uint32_t canvasPixel(const uint8_t* row, int x, bool wide)
{
    // Four 16-bit channels make a pixel, and only the high byte of the first three is kept:
    // 0x1234, 0x8000, 0xFF00 become 0xFF8012.
    if (wide) {
        const auto* p = reinterpret_cast<const uint16_t*>(row) + size_t(x) * 4;
        return uint32_t(p[0] >> 8) | uint32_t(p[1] >> 8) << 8 | uint32_t(p[2] >> 8) << 16;
    }
    const uint8_t* p = row + size_t(x) * 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

} // namespace

// Fits one page into the viewport, then applies the zoom and takes off 8 pixels for the gap and
// shadow. A 4000 x 6000 page in an 800 x 600 viewport gives s = 10, so 400 x 600; at 50 percent
// that is 200 x 300, less 8: 192 x 292. pageWidth, pageHeight and zoomPercent must be current
// before the call.
void PrintPosterDialog::sizePreviewPages()
{
    const int vw = std::max(previewArea->viewport()->width(), 1);
    const int vh = std::max(previewArea->viewport()->height(), 1);
    // The lower bound keeps the divisions below defined when the printer reports a page of size
    // zero.
    const double s = std::max(std::max(double(pageWidth) / vw, double(pageHeight) / vh), 1e-9);
    viewPageWidth = int(pageWidth / s) * zoomPercent / 100 - 8;
    viewPageHeight = int(pageHeight / s) * zoomPercent / 100 - 8;
    viewInsetX = viewInsetY = 0;
    viewOriginX = viewOriginY = 4;
}

// Derives the scroll ranges from the view page size, so sizePreviewPages must have run first. It
// also scrolls back to the top left corner, which is why each zoom step starts there again.
void PrintPosterDialog::updateScrollBars()
{
    const int vw = previewArea->viewport()->width();
    const int vh = previewArea->viewport()->height();
    const int cw = (viewPageWidth + kExtentPitch) * pageColumns + viewInsetX + viewOriginX;
    const int ch = (viewPageHeight + kExtentPitch) * pageRows + viewInsetY + viewOriginY;
    QScrollBar* h = previewArea->horizontalScrollBar();
    QScrollBar* v = previewArea->verticalScrollBar();
    // The 4 taken off cancels viewOriginX in cw. With 3 columns of 192 pixels in a 500 pixel
    // viewport, cw is 200 * 3 + 4 = 604 and the range is 0 to 100.
    h->setRange(0, std::max(0, cw - vw - 4));
    h->setPageStep(vw);
    h->setValue(0);
    viewportUpdate();
    v->setRange(0, std::max(0, ch - vh - 4));
    v->setPageStep(vh);
    v->setValue(0);
    viewportUpdate();
}

// Paints back to front straight into the canvas, so the order of the steps matters: the image goes
// over the glue strips and cut marks wherever they meet. The canvas is taken to match the
// viewport, since the page corners are shifted by the scroll values, and the rectangle argument is
// not used.
void PrintPosterDialog::renderCanvas(QImage* canvas, QRect)
{
    if (!printer) return;
    const int W = viewPageWidth;
    const int H = viewPageHeight;
    const int vw = canvas->width();
    const int vh = canvas->height();
    const int originX = viewOriginX + viewInsetX - previewArea->horizontalScrollBar()->value();
    const int originY = viewOriginY + viewInsetY - previewArea->verticalScrollBar()->value();
    auto cornerX = [&](int column) { return originX + column * (W + kPagePitch); };
    auto cornerY = [&](int row) { return originY + row * (H + kPagePitch); };
    // A page or view size of zero would make the scales below divide by zero or become zero
    // themselves; viewX and viewY then return 0 instead of dividing.
    const bool scalable = pageWidth != 0 && pageHeight != 0 && W != viewInsetX && H != viewInsetY;
    // Printer pixels per view pixel. Lengths and rectangles in printer pixels are divided by it to
    // get view pixels.
    const double sx = scalable ? double(pageWidth) / (W - viewInsetX) : 1.0;
    const double sy = scalable ? double(pageHeight) / (H - viewInsetY) : 1.0;
    // A page point in view pixels relative to its page corner.
    auto viewX = [&](double px) { return scalable ? int(px / sx) + viewInsetX : 0; };
    auto viewY = [&](double py) { return scalable ? int(py / sy) + viewInsetY : 0; };

    // 1. Sheets with their shadows.
    canvas->fill(kBackground);
    {
        // This painter has its own block because it must end before the next one opens on the same
        // canvas: a paint device takes one active painter at a time.
        QPainter painter(canvas);
        for (int column = 0; column < pageColumns; ++column) {
            for (int row = 0; row < pageRows; ++row) {
                const int x0 = cornerX(column);
                const int y0 = cornerY(row);
                if (x0 - 1 > vw || y0 >= vh || x0 + W + 1 < 0 || y0 + H + 2 < 0) continue;
                painter.setPen(Qt::black);
                painter.setBrush(Qt::white);
                // An outlined drawRect covers one pixel more than the width and height it is
                // given, so W - 1 and H - 1 produce a sheet of W by H pixels.
                painter.drawRect(x0 - 1, y0 - 1, W - 1, H - 1);
                painter.setPen(kShadowDark);
                painter.drawLine(x0 + W, y0 + 1, x0 + W, y0 + H);
                painter.drawLine(x0 + W, y0 + H, x0, y0 + H);
                painter.setPen(kShadowMid);
                painter.drawLine(x0 + W + 1, y0 + 2, x0 + W + 1, y0 + H + 1);
                painter.drawLine(x0 + W + 1, y0 + H + 1, x0 + 1, y0 + H + 1);
                painter.setPen(kShadowLight);
                painter.drawLine(x0 + W + 2, y0 + 4, x0 + W + 2, y0 + H + 2);
                painter.drawLine(x0 + W + 1, y0 + H + 2, x0 + 3, y0 + H + 2);
            }
        }
    }
    for (int column = 0; column < pageColumns; ++column) {
        for (int row = 0; row < pageRows; ++row) {
            const int x0 = cornerX(column);
            const int y0 = cornerY(row);
            // The same test as in the sheet loop, so the single shadow pixels go only to pages
            // whose sheet was drawn.
            if (x0 - 1 > vw || y0 >= vh || x0 + W + 1 < 0 || y0 + H + 2 < 0) continue;
            setPixel(canvas, x0 + W, y0, kShadowMid);
            setPixel(canvas, x0, y0 + H, kShadowMid);
            setPixel(canvas, x0 + W + 1, y0 + H + 1, kShadowLight);
        }
    }

    // 2. Printable areas.
    if (W != viewInsetX && pageWidth != 0 && pageHeight != 0) {
        const double l = lengthToPixels(borderLeft, borderUnit, false) / sx;
        const double r = lengthToPixels(borderRight, borderUnit, false) / sx;
        const double t = lengthToPixels(borderTop, borderUnit, false) / sx;
        const double b = lengthToPixels(borderBottom, borderUnit, false) / sx;
        QPainter painter(canvas);
        painter.setPen(QPen(kMarkGrey, 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        const int w = int(W - l - r - 2);
        const int h = int(H - t - b - 2);
        for (int column = 0; column < pageColumns; ++column) {
            for (int row = 0; row < pageRows; ++row) {
                const int left = int(column * (W + kPagePitch) + (originX + l));
                const int top = int(row * (H + kPagePitch) + (originY + t));
                painter.drawRect(left, top, w - 1, h - 1);
            }
        }
    }

    // 3. Glue strips and 4. cut marks, where the printer puts them.
    if (posterLayout && (glueStrips || cutMarkers)) {
        const double strip = millimetresToPixels(0.6) / sx;
        const double gap = millimetresToPixels(2.0) / sx;
        const double reach = millimetresToPixels(10.0) / sx;
        QPainter painter(canvas);
        for (int column = 0; column < pageColumns; ++column) {
            for (int row = 0; row < pageRows; ++row) {
                _trect source, target;
                // Overlap 0 gives the bare cut edges, to which strips and marks refer. The image
                // step asks for the same page with the filler overlap, so its rectangle can differ
                // from this one.
                GetImgRect(column, row, &source, &target, 0.0);
                const int x0 = cornerX(column);
                const int y0 = cornerY(row);
                const int vL = viewX(target.left), vT = viewY(target.top);
                const int vR = viewX(target.right), vB = viewY(target.bottom);
                const bool lastColumn = column == pageColumns - 1;
                const bool lastRow = row == pageRows - 1;
                if (glueStrips) {
                    painter.setPen(Qt::NoPen);
                    painter.setBrush(kMarkGrey);
                    // Only pages with a neighbour on the right get a strip there, and below only
                    // those with a page beneath.
                    if (!lastColumn) {
                        const int a = int(vR + strip), b = int(vT + strip), c = int(vB - strip + 1);
                        // With W = 200, vR = 180 and strip = 0.7, a is 180 and e is 200. The QRect
                        // built from two points includes both ends, so the strip fills columns 180
                        // to 197.
                        const int e = int(W - strip + 1);
                        if (a < e && b < c) painter.drawRect(QRect(QPoint(a + x0, b + y0), QPoint(e - 3 + x0, c - 2 + y0)));
                    }
                    if (!lastRow) {
                        const int a = int(vL + strip), c = int(vR - strip + 1), b = int(vB + strip);
                        const int e = int(H - strip + 1);
                        if (a < c && b < e) painter.drawRect(QRect(QPoint(a + x0, b + y0), QPoint(c - 2 + x0, e - 3 + y0)));
                    }
                }
                if (cutMarkers) {
                    painter.setPen(Qt::black);
                    painter.setBrush(Qt::NoBrush);
                    // The target's right and bottom are exclusive, so the last image column and
                    // row lie one pixel before them.
                    const double x1 = vL, y1 = vT, x2 = vR - 1, y2 = vB - 1;
                    auto line = [&](double ax, double ay, double bx, double by) {
                        painter.drawLine(int(ax) + x0, int(ay) + y0, int(bx) + x0, int(by) + y0);
                    };
                    // A mark is left out when the margin is narrower than the gap, and cut short
                    // at the page edge. With x1 = 8, gap = 2.4 and reach = 11.8 it runs from
                    // column 5 to 0. The eight conditions mirror printCutMarkers, so a change to
                    // either must be made in both for the preview to match the print.
                    if (x1 - gap >= 0) line(x1 - gap, y1, std::max(0.0, x1 - reach), y1);
                    if (y1 - gap >= 0) line(x1, y1 - gap, x1, std::max(0.0, y1 - reach));
                    if (x2 + gap <= W) line(x2 + gap, y1, std::min(double(W), x2 + reach), y1);
                    if (y1 - gap >= 0 && lastColumn) line(x2, y1 - gap, x2, std::max(0.0, y1 - reach));
                    if (x1 - gap >= 0 && lastRow) line(x1 - gap, y2, std::max(0.0, x1 - reach), y2);
                    if (y2 + gap <= H) line(x1, y2 + gap, x1, std::min(double(H), y2 + reach));
                    if (x2 + gap <= W && lastRow) line(x2 + gap, y2, std::min(double(W), x2 + reach), y2);
                    if (y2 + gap <= H && lastColumn) line(x2, y2 + gap, x2, std::min(double(H), y2 + reach));
                }
            }
        }
    }

    // 5. Each page's share of the image.
    const kvl::PanoImage* image = posterLayout ? posterLayout->sourceImage : nullptr;
    const bool wide = posterLayout && posterLayout->pixelType == kvl::pxBGRA16;
    const bool readable = image && image->rows &&
                          (posterLayout->pixelType == kvl::pxBGRA8 || posterLayout->pixelType == kvl::pxBGRA16);
    if (H != viewInsetY && pageWidth != 0 && pageHeight != 0 && readable) {
        // The smaller of the two sizes bounds the reads, so neither a layout larger than the image
        // nor the reverse leads past a row's end or the row table.
        const int imageWidth = std::min<int>(posterLayout->imageWidth, image->width);
        const int imageHeight = std::min<int>(posterLayout->imageHeight, image->height);
        const double overlap = millimetresToPixels(filler);
        for (int column = 0; column < pageColumns; ++column) {
            for (int row = 0; row < pageRows; ++row) {
                _trect s, t;
                GetImgRect(column, row, &s, &t, overlap);
                const int x0 = cornerX(column);
                const int y0 = cornerY(row);
                const int x1 = x0 + viewX(t.left);
                const int y1 = y0 + viewY(t.top);
                int x2 = x0 + viewX(t.right);
                int y2 = y0 + viewY(t.bottom);
                // A share that shrinks to nothing in the view still gets one pixel, which also
                // keeps the extent e from being zero.
                if (x2 == x1) x2 = x1 + 1;
                if (y2 == y1) y2 = y1 + 1;
                if (s.right - s.left <= 0) continue;
                double e, n;
                // One step serves both axes. It is taken from the longer source side, where
                // rounding the target to whole view pixels matters least.
                if (s.right - s.left <= s.bottom - s.top) {
                    e = y2 - y1;
                    n = s.bottom - s.top;
                } else {
                    e = x2 - x1;
                    n = s.right - s.left;
                }
                if (e <= 0 || n <= 0) continue;
                // Source pixels per view pixel in units of 1/4096. For 2400 source pixels on 300
                // view pixels, e / n is 0.125 and the step 32768, which is 8 source pixels.
                const int64_t step = int64_t(4096.0 / (e / n));
                // Clamping comes after the step is computed, because a clipped extent would change
                // the scale of a page partly out of view. x1 and y1 stay unclamped, since the
                // source position is counted from them.
                x2 = std::clamp(x2, 0, vw);
                y2 = std::clamp(y2, 0, vh);
                if (x1 >= vw || y1 >= vh) continue;
                // Half a step moves the sample to the middle of its cell: with a step of 8 source
                // pixels, the offsets read are 4, 12, 20 and so on.
                const int64_t half = step >> 1;
                for (int y = std::max(y1, 0); y < y2; ++y) {
                    auto* out = reinterpret_cast<uint32_t*>(canvas->scanLine(y));
                    // The 64-bit product is needed because a coordinate of 524288 times 4096 no
                    // longer fits into 32 bits. The shift rounds down, so positions before the
                    // image stay negative and fail the range test.
                    const int64_t sourceRow = (int64_t(s.top) * 4096 + half + int64_t(y - y1) * step) >> 12;
                    if (sourceRow < 0 || sourceRow >= imageHeight) {
                        for (int x = std::max(x1, 0); x < x2; ++x) out[x] = kWhite;
                        continue;
                    }
                    const uint8_t* in = image->rows[sourceRow];
                    for (int x = std::max(x1, 0); x < x2; ++x) {
                        const int64_t position = int64_t(s.left) * 4096 + half + int64_t(x - x1) * step;
                        const int64_t sourceColumn = position >> 12;
                        out[x] = position < 0 || sourceColumn >= imageWidth ? kWhite
                                                                            : canvasPixel(in, int(sourceColumn), wide);
                    }
                }
                // Converts just this page's visible image rectangle, including its white filling;
                // the rest of the sheet, the shadows and the background keep their colours.
                if (posterLayout->displayTransform)
                    kvl::ColorManagement::applyDisplayTransform(posterLayout->displayTransform, canvas, std::max(x1, 0),
                                                                std::max(y1, 0), x2, y2, true);
            }
        }
    }

    // 6. Check boxes onto their pages.
    for (int row = 0; row < pageRows; ++row) {
        for (int column = 0; column < pageColumns; ++column) {
            // Row by row, the same numbering on_printAction_triggered uses to find a page's box;
            // both must change together. The bound covers a grid with more pages than boxes. As
            // the corners include the scroll values, the boxes move along with their pages.
            const size_t index = size_t(row) * pageColumns + column;
            if (index < pageChecks.size()) pageChecks[index]->move(cornerX(column) + 2, cornerY(row) + 2);
        }
    }
}

// --- zoom ---

void PrintPosterDialog::pageSizeChanged()
{
    pageWidth = printer->width();
    pageHeight = printer->height();
    CheckBorder();
    sizePreviewPages();
    updateScrollBars();
}

void PrintPosterDialog::on_zoomInAction_triggered()
{
    if (zoomPercent < kZoomMax) zoomPercent *= 2;
    pageSizeChanged();
    viewportRepaint();
}

void PrintPosterDialog::on_zoomOutAction_triggered()
{
    // Halving stops at the minimum: 100, 50, 25, 12. From 24 up the half is at least 12, and
    // anything smaller is set to 12 directly.
    zoomPercent = zoomPercent > 23 ? zoomPercent / 2 : kZoomMin;
    pageSizeChanged();
    viewportRepaint();
}

// Picks the zoom that shows the whole poster, using the page count along the tighter direction.
// For 3 columns and 2 rows of 4000 x 6000 pages in 800 x 600, rx is 15 and ry 20, so n is 2 and
// the zoom 50; two rows then take 2 * (292 + 8) = 600 pixels. From 9 pages on, the minimum zoom
// applies and scrolling may be needed.
void PrintPosterDialog::on_pageSizeAction_triggered()
{
    const int vw = std::max(previewArea->viewport()->width(), 1);
    const int vh = std::max(previewArea->viewport()->height(), 1);
    const double rx = double(pageColumns * pageWidth) / vw;
    const double ry = double(pageRows * pageHeight) / vh;
    const int n = std::max(rx > ry ? pageColumns : pageRows, 1);
    zoomPercent = std::max(int(100.0 / n), kZoomMin);
    pageSizeChanged();
    viewportUpdate();
}
