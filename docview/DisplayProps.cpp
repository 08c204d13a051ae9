/*
 * Converts between panorama and window pixels and works out the sizes and rectangles the window
 * needs. Zooming comes first and scrolling second, since scroll positions are in window pixels and
 * are asked of the host each time. The scroll ranges come from the thumbnail row in selection mode
 * and from the zoomed panorama otherwise. Tile repaint rectangles are built in panorama pixels and
 * converted last.
 */
#include "docview/DisplayProps.h"
#include "docview/MDIChildWin.h"

#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "docview/PanoramaEditorHelper.h"
#include "project/PanoramaBase.h"
#include "project/PanoramaProject.h"
#include "singlerow/Overlap.h"

#include <algorithm>
#include <cmath>

namespace kvl {

namespace {

// Left and top margin of the thumbnail row, and the gap between thumbnails.
constexpr int kThumbMargin = 4;
constexpr int kThumbGap = 16;

// Command 1 reads a position and 2 sets a range. Without a host callback the answer is 0, so the
// view counts as unscrolled.
int scrollBars(const DisplayProps* view, int horizontal, int command, int value)
{
    if (!panoInterface.scrollBars) return 0;
    return panoInterface.scrollBars(view->window ? view->window->hostHandle() : nullptr, horizontal, command, value);
}

} // namespace

// Step 2 divides by 3, so 100 becomes 33; step -2 multiplies by 3, so 100 becomes 300.
int zoomToWindow(int v, int z)
{
    if (z > 0) return v / (z + 1);
    if (z < 0) return v * (1 - z);
    return v;
}

// Not an exact inverse when reduced: at step 2, 100 goes to 33 and comes back as 99.
int zoomToPanorama(int v, int z)
{
    if (z > 0) return v * (z + 1);
    if (z < 0) return v / (1 - z);
    return v;
}

std::wstring zoomLabel(int z)
{
    static const wchar_t* const labels[] = {L"7:1", L"6:1", L"5:1", L"4:1", L"3:1", L"2:1", L"1:1", L"1:2", L"1:3",
                                            L"1:4", L"1:5", L"1:6", L"1:7", L"1:8", L"1:9", L"1:10", L"1:11"};
    if (z < kMinZoomStep || z > 10) return L"1:12";
    // Step 0 lands on index 6, "1:1".
    return labels[z - kMinZoomStep];
}

int DisplayProps::scrollPosition(bool horizontal) const { return scrollBars(this, horizontal ? 1 : 0, 1, 0); }

void DisplayProps::img2win(_trect& r) const
{
    const int vy = scrollBars(this, 0, 1, 0);
    r.top = zoomToWindow(r.top, zoom) - vy;
    r.bottom = zoomToWindow(r.bottom, zoom) - vy;
    const int hx = scrollBars(this, 1, 1, 0);
    r.left = zoomToWindow(r.left, zoom) - hx;
    r.right = zoomToWindow(r.right, zoom) - hx;
}

void DisplayProps::UpdateScrollBars() const
{
    if (!panorama) return;
    int w = 0, h = 0;
    const PanoramaEditorHelper* editor = project ? project->editor : nullptr;
    if (editor && editor->editMode == kEditSelect) {
        // Without an output list the scroll positions are not read, so this size does not depend
        // on the range being set here.
        const tpoint size = imgSelectPositions(nullptr, panorama, this);
        w = size.x;
        h = size.y;
    } else {
        panorama->SizeUpdate();
        w = zoomToWindow(panorama->width, zoom);
        h = zoomToWindow(panorama->height, zoom);
    }
    scrollBars(this, 1, 2, w);
    scrollBars(this, 0, 2, h);
}

void DisplayProps::getTileOffsetExtent(const _tileoffset* t, int overlapWidth, int y0, int x0, _trect* out)
{
    if (overlapWidth == 0 || !t || !out) return;
    const _trect& r = t->rect;
    const int left = r.left + x0, right = r.right + x0, top = r.top + y0, bottom = r.bottom + y0;
    const int cx = left + (r.right - r.left) / 2;
    const int cy = top + (r.bottom - r.top) / 2;
    // f is the place of the tile's centre across the overlap, 0 at the left and 1 at the right.
    // One centre moves by 1 - f of the offset, the other by f the opposite way. With a centre at
    // 150 in an overlap of 600, f is 0.25; an offset of 40 and x0 of 0 give 180 and 139.
    const float f = float(r.left + (r.right - r.left) / 2) / float(overlapWidth);
    const float dx = float(t->offset.x), dy = float(t->offset.y);
    const int x1 = int(std::trunc(double(cx) + double((1.0f - f) * dx + 0.5f)));
    const int y1 = int(std::trunc(double(cy) + double((1.0f - f) * dy + 0.5f)));
    const int x2 = int(std::trunc(double(cx) - double(f * dx + 0.5f)));
    const int y2 = int(std::trunc(double(cy) - double(f * dy + 0.5f)));
    out->left = std::min({left, x1, x2});
    out->top = std::min({top, y1, y2});
    out->right = std::max({right, x1, x2});
    out->bottom = std::max({bottom, y1, y2});
}

void DisplayProps::tileClipRect(const DisplayProps* view, const PanoImage* left, const PanoImage* right,
                                const singlerow::Overlap* overlap, _trect* out, _tileoffset before,
                                _tileoffset after)
{
    if (!view || !left || !right || !overlap || !out) return;
    // The overlap begins at the right image's left edge and at the lower of the two top edges.
    const int y0 = std::max(left->srState.placeY, right->srState.placeY);
    const int x0 = right->srState.placeX;
    _trect a, b;
    getTileOffsetExtent(&before, overlap->width, y0, x0, &a);
    getTileOffsetExtent(&after, overlap->width, y0, x0, &b);
    view->img2win(a);
    view->img2win(b);
    *out = {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

tpoint imgSelectPositions(std::vector<_trect>* out, PanoramaBase* panorama, const DisplayProps* view)
{
    if (out) out->clear();
    if (!panorama) return {0, kThumbMargin};
    panorama->SizeUpdate();
    if (panorama->images.empty()) return {0, kThumbMargin};
    const int z = view ? view->zoom : 0;
    const int hs = out && view ? view->scrollPosition(true) : 0;
    const int vs = out && view ? view->scrollPosition(false) : 0;
    double x = kThumbMargin;
    int right = 0, tallest = 0;
    for (InputImage* image : panorama->images) {
        // An image without a picture still gets a rectangle of no size, which keeps the list in
        // step with the image indices.
        const PanoImage* p = image->workImage;
        double w = p ? p->width : 0, h = p ? p->height : 0;
        if (z < 0) {
            w *= 1 - z;
            h *= 1 - z;
        } else if (z > 0) {
            w /= z + 1;
            h /= z + 1;
        }
        // At step 1, pictures 300 and 200 wide span 4 to 154 and 170 to 270, and the returned
        // width is 274.
        const int r = int(std::trunc(x + w));
        const int b = int(std::trunc(h + kThumbMargin));
        if (out) out->push_back({int(x) - hs, kThumbMargin - vs, r - hs, b - vs});
        right = r;
        tallest = std::max(tallest, b);
        x = r + kThumbGap;
    }
    return {std::max(0, right + kThumbMargin), tallest + kThumbMargin};
}

} // namespace kvl
