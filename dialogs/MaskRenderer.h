// kvl::MaskRenderer and kvl::MaskBrush: the canvas of one image panel of the
// mask editor and the brush it paints with. The panel's edit copy carries its
// mask in the alpha channel (no-data value = masked, 0 = unmasked); the
// renderer draws the copy at the editor's zoom with masked pixels as a
// checker in the overlay colour, the brush outline under the pointer and a
// cross where the pointer stands in the other panel; it maps canvas and image
// positions into each other and holds the panel's painting state. The brush
// stamps a square stencil into the alpha only. GUI thread only; nothing fails.
#pragma once

#include "core/Point.h"
#include "core/PointD.h"
#include "dialogs/PRenderHost.h"

#include <cstdint>
#include <vector>

class QDialog;
class ScrollCanvasWidget;

namespace kvl {

class LineDrawerQt;
class PanoImage;
class PanoramaBase;

// "None" for the renderer's positions.
constexpr double kNoPosition = -10000.0;

class MaskBrush {
public:
    enum Shape { circular = 0, square = 1 };

    MaskBrush(int size, int shape);

    // Rebuild the stencil; an unchanged size or shape, and shapes above 1,
    // change nothing.
    void setBrushSize(int size);
    void setBrushType(int shape);
    // One stamp centred on (x, y): set masks, clear unmasks; only the alpha
    // of stencil pixels inside the image is written, and only in 8-bit and
    // 16-bit BGRA images.
    void applyBrush(PanoImage* image, int x, int y, bool set) const;
    // Stamps from (ax, ay) to (bx, by), about a tenth of the brush size
    // apart, the first on a and the last on b; returns how many.
    int applyLine(PanoImage* image, double ax, double ay, double bx, double by, bool set) const;

    std::vector<uint8_t> stencil; // size x size, row by row; 0xFF inside
    int size = 0;
    int shape = circular;

private:
    void build();
};

class MaskRenderer : public PRenderHost {
public:
    MaskRenderer(PanoramaBase* panorama, ScrollCanvasWidget* canvasWidget, QDialog* dialog);
    virtual ~MaskRenderer();
    MaskRenderer(const MaskRenderer&) = delete;
    MaskRenderer& operator=(const MaskRenderer&) = delete;

    void renderCanvas(QImage* canvas, QRect area) override;
    void updateScrollBars() override;

    // Zooms to scale (image pixels per canvas pixel), keeping the image
    // point under the pointer (or the cross) in place.
    void setScale(double newScale);
    // Canvas point to image coordinates, and back (rounded).
    void getImgPos(int x, int y, _tpointd& result) const;
    void getWinPos(double x, double y, tpoint& result) const;

    PanoramaBase* panorama;
    QDialog* dialog;
    double scale = 1.0;
    PanoImage* image = nullptr; // the panel's edit copy; the dialog owns it
    LineDrawerQt* drawer = nullptr;
    _tpointd lastPoint{kNoPosition, kNoPosition};
    tpoint sizeDragAnchor{int32_t(kNoPosition), int32_t(kNoPosition)};
    int sizeDragValue = int(kNoPosition);
    uint32_t overlayColour = 0xFFFF00;
    MaskBrush* brush = nullptr;
    ScrollCanvasWidget* canvasWidget;
    _tpointd outline{kNoPosition, kNoPosition};
    _tpointd cross{kNoPosition, kNoPosition};

private:
    int hScroll() const;
    int vScroll() const;
    void drawOutline(QImage* canvas);
};

} // namespace kvl
