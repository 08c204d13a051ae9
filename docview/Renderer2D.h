// kvl::Renderer2D: the geometry of a document window's flat view: which part
// of the panorama's field of view the viewport shows, the mapping from
// directions to window pixels, the pan and tilt under a window point and the
// input image under it. Static operations without state: the view state
// gives the zoom, the window's scroll bars (through the host's scrollBars
// callback) the content size and position. GUI thread only; failures are
// results (-1, false).
#pragma once

#include "core/FOVSection.h"
#include "core/MappedPoint.h"
#include "core/MappingTransform.h"
#include "core/PointD.h"
#include "core/TransformType.h"

#include <vector>

namespace kvl {

class DisplayProps;
class InputImage;
class PanoramaBase;
class PanoramaMultiRow;
struct _LayerImage;

// What the grid and the image bands draw with: the view's line drawer offers
// a one-pixel and a three-pixel line between two points (window pixels,
// integers are pixel centres) in a colour 0xTTRRGGBB.
class FlatViewLines {
public:
    virtual void drawLine(const _tpointd& a, const _tpointd& b, int colour) = 0;
    virtual void drawLine2(const _tpointd& a, const _tpointd& b, int colour) = 0;

protected:
    ~FlatViewLines() = default;
};

class Renderer2D {
public:
    // The section (degrees) a vw x vh viewport shows of a content of W x H
    // pixels scrolled to (sx, sy), for the panorama section P.
    static void getCurrentViewSection(tTransformType type, int W, int H, int sx, int sy, int vw, int vh,
                                      _tFOVSection* out, const _tFOVSection* P);
    // The viewport's mapping for the type's default section, or for section.
    static ZTRenderer::mappingTransform getMapping(tTransformType type, const DisplayProps* view, int vw, int vh);
    static ZTRenderer::mappingTransform getMapping(tTransformType type, const DisplayProps* view, int vw, int vh,
                                                   const _tFOVSection* section);
    // Tilt and pan (radians, tilt positive upward) under window point (x, y);
    // false when the point lies outside the section or maps nowhere.
    static bool getAngleAt(bool spherical, const DisplayProps* view, int x, int y, int vw, int vh, double* tilt,
                           double* pan, const _tFOVSection* section);
    // The input image under window point (x, y), -1 for none: of the images
    // hit, a selected one when preferSelected, else the one whose centre is
    // relatively nearest. (u, v) is the point in the image with its lens,
    // (u2, v2) without.
    static int getImageAt(std::vector<InputImage*>& list, int size, tTransformType type, const DisplayProps* view,
                          int x, int y, double* u, double* v, double* u2, double* v2, int vw, int vh,
                          bool preferSelected, const _tFOVSection* section);

    // The angle grid, a line every 6 degrees: tilt lines from -90 to 90, pan
    // lines from 0 to 360, the horizon and the 180-degree line thick.
    // section null: the type's default section.
    static void drawGrid(tTransformType type, const DisplayProps* view, int colour, FlatViewLines* lines, int vw,
                         int vh, const _tFOVSection* section);

    // The outline of an input image as 64 window points (16 per side).
    static void getOutlinePath(tTransformType type, const _tFOVSection* section, const DisplayProps* view,
                               InputImage* image, int size, int vw, int vh, std::vector<_t2DR>& out);
    // Draws the outline, leaving out segments that cross the 360-degree seam
    // and, cylindrical, those below the content.
    static void drawBand(tTransformType type, const _tFOVSection* section, const DisplayProps* view,
                         InputImage* image, int size, int colour, bool thick, FlatViewLines* lines, int vw, int vh,
                         std::vector<_t2DR>& scratch);
    // The host cursor for resizing at image pixel (x, y) of an image: 4
    // horizontal, 5 vertical, 6 and 7 diagonal, after the direction its
    // nearest edge runs in the window.
    static int getSizeCursorType2D(const DisplayProps* view, double x, double y, InputImage* image, bool spherical,
                                   int vw, int vh);
    // The same at pixel (x, y) of a layer's picture: a layer placed on the
    // sphere maps like an input image, a flat one through its screen
    // placement (centre, width, turn). layer null: the input image alone.
    static int getSizeCursorType2D(PanoramaBase* panorama, const DisplayProps* view, double x, double y,
                                   InputImage* image, _LayerImage* layer, bool spherical, int vw, int vh);
    // The layer under window point (x, y), -1 for none or without a layer
    // list: a selected layer at once, else the one whose picture centre is
    // relatively nearest. Both output pairs receive the point in the layer's
    // picture.
    static int getLayerImageAt2D(PanoramaBase* panorama, const DisplayProps* view, int x, int y, double* u,
                                 double* v, double* u2, double* v2, int vw, int vh);

    // The crop band of a multi-row document in a vw x vh flat view: the
    // window points of its edge from corner index to corner index + 1
    // (corners top left, top right, bottom right, bottom left); false when
    // the view shows no tilt range. (docview/Renderer2DCrop.cpp)
    static bool getCropBand(PanoramaMultiRow* document, const DisplayProps* view, int vw, int vh, _tpointd* start,
                            _tpointd* end, int index);
    // Moves crop edge 0 left, 1 right, 2 top or 3 bottom to the window
    // column (edges 0, 1) or row (2, 3) v, at least half a degree from its
    // opposite edge and within the full turn and the poles.
    static void moveCropBand(PanoramaMultiRow* document, const DisplayProps* view, int edge, int vw, int vh, int v);

    // The section the window shows, after the square-pixel rule of the
    // spherical type.
    static _tFOVSection viewSection(tTransformType type, const DisplayProps* view, int vw, int vh,
                                    const _tFOVSection* section);

    // The section of the panorama pictures and hotspots placed by viewing
    // angles are shown in: the single-row document's own (the frame its
    // render draws them in), else the whole sphere.
    static _tFOVSection placementSection(const PanoramaBase* panorama);
};

} // namespace kvl
