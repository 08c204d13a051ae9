// kvl::DisplayProps: the view state of one document window: the project it
// shows, the integer zoom step, the grid flag and the interaction state the
// mouse tools share with the renderer (drag anchor, mouse position, hovered
// hotspot, insertion point). The scroll positions live in the window's scroll
// bars and are read through the host's scrollBars callback on every
// conversion. Created by the window on its first showing and handed to the
// renderer, the tools and the overview. GUI thread only; nothing fails.
#pragma once

#include "core/Point.h"
#include "core/Rect.h"
#include "project/TileOffset.h"

#include <climits>
#include <string>
#include <vector>

class MDIChildWin;

namespace kvl {

class PanoImage;
class PanoramaBase;
class PanoramaProject;
class hotSpotv3;

namespace singlerow {
class Overlap;
}

// The zoom steps a window accepts: -6 enlarges 7 times, 11 reduces to 1:12.
constexpr int kMinZoomStep = -6;
constexpr int kMaxZoomStep = 11;

// Panorama to window pixels and back at zoom step z, integer and truncating
// toward zero.
int zoomToWindow(int v, int z);
int zoomToPanorama(int v, int z);
// "7:1" .. "1:11" for steps -6 .. 10, "1:12" for every other step.
std::wstring zoomLabel(int z);

class DisplayProps {
public:
    PanoramaProject* project = nullptr;
    PanoramaBase* panorama = nullptr;
    bool showGrid = true;
    int hoverImage = -1;
    hotSpotv3* hoverHotspot = nullptr;
    int zoom = 0;
    MDIChildWin* window = nullptr;
    int dragAnchorX = INT_MAX;
    int dragAnchorY = INT_MAX;
    int mouseX = INT_MAX;
    int mouseY = INT_MAX;
    int insertIndex = -1;

    // Converts r from panorama to window pixels in place.
    void img2win(_trect& r) const;
    // Sets the ranges of both scroll bars from the content size at the
    // current zoom.
    void UpdateScrollBars() const;

    // Bounding rectangle, panorama pixels, of a details tile and of its
    // centre displaced by its offset shared between the two images, for an
    // overlap whose top-left corner lies at (x0, y0); out untouched for an
    // overlap of width 0.
    static void getTileOffsetExtent(const _tileoffset* t, int overlapWidth, int y0, int x0, _trect* out);
    // The window rectangle to repaint when a tile's offset changes.
    static void tileClipRect(const DisplayProps* view, const PanoImage* left, const PanoImage* right,
                             const singlerow::Overlap* overlap, _trect* out, _tileoffset before, _tileoffset after);

    // Scroll position of one bar (horizontal or vertical), window pixels.
    int scrollPosition(bool horizontal) const;
};

// The thumbnail row of the image-selection mode: one rectangle per input
// image (window pixels, scrolled) into out when given; returns the layout's
// unscrolled size. Refreshes the panorama's layout first.
tpoint imgSelectPositions(std::vector<_trect>* out, PanoramaBase* panorama, const DisplayProps* view);

} // namespace kvl
