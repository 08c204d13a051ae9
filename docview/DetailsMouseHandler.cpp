/*
 * Edits the tile offsets of one image pair. A press makes the overlap under the mouse current or
 * picks a tile and arms the drag; each move then adds the step since the last anchor to all
 * selected tiles, redraws their previews and reports one united rectangle; the release settles the
 * selection and disarms. The anchor in the view is kept in panorama pixels, so a step has the same
 * size at every zoom.
 */
#include "docview/DetailsMouseHandler.h"

#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "docview/DisplayProps.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoScrollCanvas.h"
#include "project/PanoramaBase.h"
#include "singlerow/Overlap.h"

#include <QObject>

#include <algorithm>

namespace kvl {

namespace {

// The starting value of the united repaint rectangle of a drag step.
constexpr int kNothingYet = 10000;

} // namespace

// An overlap lies between image i and its right neighbour, so i + 1 must also be an image; move
// relies on this when it reads images i and i + 1.
singlerow::Overlap* DetailsMouseHandler::currentOverlap() const
{
    const int i = current();
    if (i < 0 || i + 1 >= imageCount() || i >= overlapCount()) return nullptr;
    return overlapAt(i);
}

// Tile rectangles are relative to the overlap's top-left corner. Both ends count as inside, so a
// point on a border shared by two tiles is in both, and tileAt then returns the lower index.
bool DetailsMouseHandler::inTile(int i, int tile, tpoint p) const
{
    const singlerow::Overlap* o = overlapAt(i);
    _trect area;
    if (!o || tile < 0 || tile >= int(o->tiles.size()) || !overlapArea(i, area)) return false;
    const _trect& r = o->tiles[size_t(tile)].rect;
    return area.left + r.left <= p.x && p.x <= area.left + r.right && area.top + r.top <= p.y &&
           p.y <= area.top + r.bottom;
}

int DetailsMouseHandler::tileAt(int i, tpoint p) const
{
    const singlerow::Overlap* o = overlapAt(i);
    if (!o) return -1;
    for (int t = 0; t < int(o->tiles.size()); ++t)
        if (inTile(i, t, p)) return t;
    return -1;
}

void DetailsMouseHandler::press(int x, int y, _trect& dirty, int flags, int button)
{
    if (button != 1) return;
    const tpoint p = toPanorama(x, y);
    view->dragAnchorX = p.x;
    view->dragAnchorY = p.y;
    singlerow::Overlap* o = currentOverlap();
    if (!o) return;
    const int i = current();
    // Cleared before the exits below, so that the release of a press that hit no tile leaves the
    // selection alone.
    pressedTile = -1;
    if (!inOverlap(i, p)) {
        const int j = findOverlap(p, [this](int k, tpoint q) { return inOverlap(k, q); });
        if (j >= 0) makeCurrent(j);
        return;
    }
    // Armed for the whole overlap, gaps included: a drag begun beside the tiles still moves the
    // selected ones.
    tileDragArmed = true;
    const int t = tileAt(i, p);
    if (t < 0) return;
    std::vector<int>& selected = o->selectedTiles;
    const bool present = std::find(selected.begin(), selected.end(), t) != selected.end();
    if (!(flags & 2)) {
        // A tile of a multiple selection keeps the selection, so that all of
        // them can be dragged.
        if (!present) selected = {t};
    } else if (!present) {
        selected.push_back(t);
        // Sorted so that the front is the lowest index, the one tile move tests for its cursor
        // while hovering.
        std::sort(selected.begin(), selected.end());
    }
    pressedTile = t;
    if (window && window->canvas) dirty = {0, 0, window->canvas->viewport()->width(), window->canvas->viewport()->height()};
    if (panoInterface.toolboxUpdate) panoInterface.toolboxUpdate();
}

void DetailsMouseHandler::move(int x, int y, _trect& dirty, int flags)
{
    showStatus(QObject::tr("Mit der Maus können Sie einzelne Kachelpaare anwählen und gegeneinander verschieben. "
                           "Strg-Taste für Mehrfachselektion."));
    singlerow::Overlap* o = currentOverlap();
    if (!o) {
        setCursor(kCursorArrow);
        return;
    }
    const int i = current();
    const tpoint p = toPanorama(x, y);
    const bool here = inOverlap(i, p);
    // Once armed, the drag goes on even when the mouse leaves the overlap.
    if ((here || tileDragArmed) && !o->selectedTiles.empty() &&
        (tileDragArmed || inTile(i, o->selectedTiles.front(), p))) {
        setCursor(kCursorSizeAll);
        if (flags & 4) {
            // Anchor minus mouse: going right from 100 to 103 adds -3 to the offset.
            const int dx = view->dragAnchorX - p.x, dy = view->dragAnchorY - p.y;
            if (dx != 0 || dy != 0) tilesMoved = true;
            const PanoImage* a = panorama->images[size_t(i)]->workImage;
            const PanoImage* b = panorama->images[size_t(i + 1)]->workImage;
            // Starts inside out, so the first tile's rectangle replaces it through min and max.
            _trect united{kNothingYet, kNothingYet, 0, 0};
            for (int t : o->selectedTiles) {
                if (t < 0 || t >= int(o->tiles.size())) continue;
                _tileoffset& tile = o->tiles[size_t(t)];
                // The old offset is kept because the repaint must cover where the tile was as well
                // as where it goes.
                const _tileoffset before = tile;
                tile.offset.x += dx;
                tile.offset.y += dy;
                o->tile_preview(unsigned(t));
                _trect r;
                DisplayProps::tileClipRect(view, a, b, o, &r, before, tile);
                united = {std::min(united.left, r.left), std::min(united.top, r.top),
                          std::max(united.right, r.right), std::max(united.bottom, r.bottom)};
            }
            if (panoInterface.toolboxUpdate) panoInterface.toolboxUpdate();
            dirty = {united.left - 1, united.top - 1, united.right + 1, united.bottom + 1};
        }
    } else {
        tileDragArmed = false;
        setCursor(here || findOverlap(p, [this](int k, tpoint q) { return inOverlap(k, q); }) >= 0 ? kCursorHand
                                                                                                  : kCursorArrow);
    }
    // The anchor follows every step; otherwise the next move would add the distance already
    // applied again.
    view->dragAnchorX = p.x;
    view->dragAnchorY = p.y;
}

void DetailsMouseHandler::release(int, int, _trect& dirty, int flags, int button)
{
    if (button != 1) return;
    // A plain click that moved nothing reduces a multiple selection to the clicked tile. Press
    // could not do so, as a drag of the whole group might have followed.
    if (!(flags & 2) && !tilesMoved && pressedTile >= 0) {
        if (singlerow::Overlap* o = currentOverlap()) o->selectedTiles = {pressedTile};
        pressedTile = -1;
        dirty = {-1, -1, 10001, 10001};
    }
    tilesMoved = false;
    view->dragAnchorX = view->dragAnchorY = kNoAnchor;
    if (tileDragArmed && panoInterface.updateThumbnail) panoInterface.updateThumbnail();
    tileDragArmed = false;
}

} // namespace kvl
