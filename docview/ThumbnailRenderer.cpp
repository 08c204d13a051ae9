/*
 * Draws an input image's working picture, scaled and turned in quarter steps, into a rectangle of
 * the view. renderImage rejects missing pictures and empty or outside rectangles, picks the pixel
 * type from the bytes per pixel and calls draw, which walks the visible target pixels and looks up
 * one source pixel for each.
 */
#include "docview/ThumbnailRenderer.h"

#include "core/EditorColors.h"
#include "core/PanoImage.h"
#include "core/Pixel.h"
#include "project/PanoramaBase.h"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace kvl {

namespace {

// Both overloads give the top eight bits of a channel, so 0xABCD becomes 0xAB and draw can serve
// both depths.
inline uint32_t high(uint8_t v) { return v; }
inline uint32_t high(uint16_t v) { return uint32_t(v >> 8); }

template <class PX>
void draw(const PanoImage* p, QImage* view, const _trect& r, int q)
{
    const int rw = r.right - r.left, rh = r.bottom - r.top;
    const bool turned = q == 1 || q == 3;
    // The steps come from the whole rectangle, not its visible part, so a thumbnail cut by the
    // view's edge keeps its scale.
    const double vstep = double(turned ? p->width : p->height) / rh;
    const double hstep = double(turned ? p->height : p->width) / rw;
    const uint32_t background = uint32_t(EditorColors::editor_background) & 0xffffffu;
    const int x0 = std::max(0, r.left), x1 = std::min(r.right, view->width());
    const int y0 = std::max(0, r.top), y1 = std::min(r.bottom, view->height());
    for (int y = y0; y < y1; ++y) {
        auto* d = reinterpret_cast<uint32_t*>(view->scanLine(y));
        const int yo = y - r.top;
        for (int x = x0; x < x1; ++x) {
            const int xo = x - r.left;
            double column = 0, row = 0;
            switch (q) {
            case 0: column = xo * hstep; row = yo * vstep; break;
            // A 400 x 300 picture turned into a 75 x 100 rectangle has steps of 4. The top-left
            // target pixel then reads column 0, row 296, at the picture's bottom left, which makes
            // the turn clockwise.
            case 1: column = yo * vstep; row = (rw - 1 - xo) * hstep; break;
            case 2: column = (rw - 1 - xo) * hstep; row = (rh - 1 - yo) * vstep; break;
            default: column = (rh - 1 - yo) * vstep; row = xo * hstep; break;
            }
            const int c = int(column), s = int(row);
            if (c < 0 || s < 0 || c >= p->width || s >= p->height) continue;
            const PX& px = p->line<PX>(s)[c];
            // A fourth channel with 255 in its top byte marks a pixel without data.
            if (high(px.c[3]) == 255)
                d[x] = background;
            else
                d[x] = (high(px.c[2]) << 16) | (high(px.c[1]) << 8) | high(px.c[0]);
        }
    }
}

} // namespace

int ThumbnailRenderer::quarterTurn(double a)
{
    // Both 45 and -45 still count as upright; -90 passes none of the three tests and gives 3.
    if (std::fabs(a) <= 45) return 0;
    if (a > 45 && a < 135) return 1;
    if (a >= 135 || a <= -135) return 2;
    return 3;
}

void ThumbnailRenderer::renderImage(PanoramaBase* panorama, QImage* view, int image, _trect r)
{
    if (!panorama || !view || image < 0 || size_t(image) >= panorama->images.size()) return;
    const int q = quarterTurn(panorama->arrangementRotation);
    if (r.left >= r.right || r.top >= r.bottom) return;
    if (r.top >= view->height() || r.left >= view->width() || r.right < 0 || r.bottom < 0) return;
    const PanoImage* p = panorama->images[size_t(image)]->workImage;
    if (!p || !p->hasMemory() || p->width < 1 || p->height < 1) return;
    if (p->bytesPerPixel == 8)
        draw<pixel16>(p, view, r, q);
    else if (p->bytesPerPixel == 4)
        draw<pixel8>(p, view, r, q);
}

} // namespace kvl
