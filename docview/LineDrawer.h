// kvl::LineDrawer: the small software rasteriser of the overlay graphics:
// dots, one-pixel, dashed, inverting, dotted inverting and thick lines,
// quarter circles, filled rectangles and four-corner outlines, written
// straight into the rows of a 32-bit image (0xAARRGGBB words) with optional
// anti-aliasing and a per-call transparency (the colour's top byte, 0 =
// opaque). The surface is reached only through width, height and scanLine;
// LineDrawerQt draws into a QImage it does not own. One thread at a time;
// nothing fails, whatever falls outside the surface is skipped.
#pragma once

#include "core/PointD.h"
#include "core/Rect.h"
#include "docview/Renderer2D.h"

#include <cstdint>

class QImage;

namespace kvl {

class LineDrawer : public FlatViewLines {
public:
    virtual ~LineDrawer() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // First pixel of row y, writable.
    virtual uint32_t* scanLine(int y) = 0;

    // A filled rectangle (right and bottom exclusive).
    void drawRect(_trect r, int colour);
    // One dot: spread over four pixels when antiAlias is set, else at the
    // nearest pixel.
    void setPixel(double x, double y, int colour);
    // A one-pixel line; the second end point is never drawn.
    void drawLine(const _tpointd& a, const _tpointd& b, int colour) override;
    // Four samples drawn, two skipped, by the position's x + y.
    void drawDashedLine(const _tpointd& a, const _tpointd& b, int colour);
    // Inverts the colour of the pixels under the line; twice restores them.
    void invertLine(const _tpointd* a, const _tpointd* b);
    // As invertLine on every second sample.
    void drawFocusLine(const _tpointd* a, const _tpointd* b);
    // A two-pixel line (a 2 x 2 stamp per sample).
    void drawLine2(const _tpointd& a, const _tpointd& b, int colour) override;
    // A quarter circle in dark grey: quadrant 0 lower right, 1 lower left,
    // 2 upper right, 3 upper left. The last argument is not used.
    void drawCircleSegmentAA(double cx, double cy, double r, int quadrant, int unused = 0);
    // The closed outline through four corners; with skipFarCorners an edge
    // with a corner below y = 100000 (a corner that cannot be shown) is left
    // out.
    void drawPolygon(const _tpointd corners[4], int colour, bool thick, int skipFarCorners);

    // Blends colour c into pixel p at weight w of 256, keeping p's top byte.
    static uint32_t blend(uint32_t p, uint32_t c, uint32_t w);

    bool antiAlias = true;

private:
    // Calls at(x, y, index) for every sample of the clipped line; false when
    // the line is invisible.
    template <class F>
    bool step(_tpointd a, _tpointd b, double shift, F at);
    void invertAt(double x, double y);
};

class LineDrawerQt : public LineDrawer {
public:
    // image must have a 32-bit format and outlive the drawer.
    explicit LineDrawerQt(QImage* image) : image(image) {}
    int width() const override;
    int height() const override;
    uint32_t* scanLine(int y) override;

    QImage* image;
};

} // namespace kvl
