// kvl::Renderer3D: paints the view of a multi-row document into its window's
// canvas: the thumbnail arrangement (mode 0), the images in perspective from
// the centre of the image sphere (mode 1) or the flat cylindrical or
// spherical panorama scrolled by the window (mode 2), each with its outlines
// and numbers and always with the help box. Both image views render through
// caches that survive repaints (the flat one also pure scrolls). The
// document window creates it for a multi-row document and calls it from its
// paint and size events; its mouse tool turns the camera. GUI thread only;
// the projections run their tiles on the worker pool and return before the
// paint goes on. Missing objects are skipped, nothing is reported.
#pragma once

#include "core/FOVSection.h"
#include "core/Point4D.h"
#include "core/VirtualCamera.h"
#include "docview/PreviewRenderer.h"
#include "docview/ThumbnailRenderer.h"
#include "render/Projection.h"
#include "view3d/PanoramaMultiRow.h"

#include <QFont>

#include <cstdint>
#include <vector>

class QAbstractScrollArea;

namespace kvl {

class DocViewServices;
class InputImage;
class RenderDestination;
struct _LayerImage;

// The flat view's rendered images and the key they were rendered for.
struct FlatViewCache {
    QImage* canvas = nullptr; // the window's canvas; not owned
    ZTRenderer::Projection projection{false, 129, 65, 8};
    _tFOVSection section{0, 0, 0, 0};
    int32_t width = 0, height = 0;
    std::vector<uint32_t> buffer; // width x height BGRA pixels
    bool valid = false;
    bool cachedBlend = false;
    int32_t cachedHover = -1;
    int32_t extentH = 0, extentV = 0;
    int32_t positionH = 0, positionV = 0;
    // The window's blend flag as the flat view uses it; the window clears
    // `valid` when it changes.
    bool blend = false;
    // The cache rectangle the last paint rendered anew (x0, y0, x1, y1);
    // empty when it only copied.
    _trect lastRendered{0, 0, 0, 0};
};

class Renderer3D : public PreviewRenderer, public ArrangementListener {
public:
    static QFont qfat_font;
    static int fatFontLineSpacing;
    static bool fontsInitialized;
    // Draw image numbers (the settings keep it).
    static bool& showImgNumber;

    // scrollArea: the window's canvas, whose viewport size getView reads
    // (the canvas image's size without one).
    Renderer3D(PanoramaProject* project, QImage* canvasImage, QAbstractScrollArea* scrollArea);
    ~Renderer3D() override;

    static void initializeFonts(double unused);

    void render(PanoramaBase* document, DisplayProps* view, QImage* image, QRect rect) override;
    tpoint SizeUpdate(DisplayProps* view) override;
    void setInvalid() override;
    void centerView(DisplayProps* view, int index) override;
    // Turns the 3D view, or scrolls the flat view, to a direction (radians).
    void viewTo(double pan, double tilt, DisplayProps* view);
    // The current direction and extent in degrees; false in the arrangement.
    bool getView(double* pan, double* tilt, double* hfov, double* vfov, DisplayProps* view);

    // Outlines in the 3D view (over the view image of W x H pixels).
    void drawBand(InputImage* image, int size, int colour, bool bold, int W, int H);
    void drawLayerImageBand(PanoramaMultiRow* document, _LayerImage* layer, int colour, bool bold, int W, int H);

    // ArrangementListener: a pose changed.
    void arrangementChanged() override { setInvalid(); }

    bool blend = false;
    ZTRenderer::Projection projection3D{false, 129, 65, 8};
    std::vector<tP4D> gridPoints;
    int32_t gridPointCount = 1830;
    int32_t gridRings = 30;
    int32_t gridSegments = 60;
    std::vector<uint32_t> buffer3D;
    int32_t cachedWidth = 1, cachedHeight = 1;
    bool valid3D = false;
    bool cachedBlend = false;
    int32_t cachedHover = -1;
    _trect cachedRect{0, 0, 0, 0};
    double cachedCamera[4] = {0, 0, 0, 0};
    VirtualCamera camera;
    FlatViewCache flat;
    ThumbnailRenderer thumbnails;
    DocViewServices* services = nullptr;
    // 3D renders so far (a repaint with an unchanged key adds none).
    int renders3D = 0;

private:
    PanoramaProject* record = nullptr;
    QAbstractScrollArea* scrollArea = nullptr;

    void background(PanoramaMultiRow* document, QImage* image, const _trect& r);
    // The flat view (view3d/FlatView.cpp).
    void renderFlat(PanoramaMultiRow* document, DisplayProps* view, QImage* image, const _trect& r);
    void renderFlatCache(PanoramaMultiRow* document, DisplayProps* view, const _trect& area,
                         const _tFOVSection& section, int hs, int vs, int eh, int ev);
    void drawFlatOverlays(PanoramaMultiRow* document, DisplayProps* view, QImage* image);
    void drawCropBand(PanoramaMultiRow* document, DisplayProps* view, int W, int H);
    // The perspective view (view3d/PerspectiveView.cpp).
    void render3D(PanoramaMultiRow* document, DisplayProps* view, QImage* image, const _trect& r);
    void render3DLayers(PanoramaMultiRow* document, RenderDestination& destination, int W, int H);
    // A layer placed by panorama coordinates, as a picture on the sphere.
    void render2DLayer(PanoramaMultiRow* document, _LayerImage& layer, RenderDestination& destination, int W, int H);
    void drawSphereGrid(int W, int H);
    void draw3DNumbers(PanoramaMultiRow* document, QImage* image, int W, int H);
    void drawSegment(tP4D a, tP4D b, double fx, double fy, int colour, bool bold);
};

// The document of a view state when it is a multi-row one, else null.
PanoramaMultiRow* multiRowOf(PanoramaBase* document);
// The window's scroll bars: command 0 sets, 1 gets the position, 3 the extent.
int scrollValue(const DisplayProps* view, bool horizontal, int command, int value = 0);
// The edit mode of the project's controller (0 without one).
int editModeOf(const DisplayProps* view);
// The colour of selected images and of the crop band (0xRRGGBB).
int selectionColour();

} // namespace kvl
