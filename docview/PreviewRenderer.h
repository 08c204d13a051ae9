// kvl::PreviewRenderer: paints the flat 2D view of a document window in
// software into the canvas image: the working-area background, then the
// finished result, the straighten-horizon re-projection, the thumbnails of
// the image-selection mode or the preview pictures at their places, the
// inserted layers, the display colour transform and the hotspots, then the
// overlays of the edit mode (RedrawBands) and the help box. One per document
// window, created by the window; GUI thread only. Nothing is reported: a
// missing panorama or project draws nothing, pictures without pixels draw
// background.
#pragma once

#include "docview/LineDrawer.h"
#include "docview/ViewParts.h"
#include "render/PreviewBlit.h"
#include "render/Projection.h"

#include <QBrush>
#include <QFont>
#include <QPen>

#include <memory>
#include <string>
#include <vector>

class QAbstractScrollArea;
class QPainter;
class QRectF;
class QWidget;

namespace kvl {

class DisplayProps;
class PanoImage;
class PanoramaBase;
class PanoramaProject;
class RenderDestination;
class TooltipWindow;
struct _LayerImage;

class PreviewRenderer : public ViewRenderer {
public:
    // The translated label of the horizon overlay, UTF-8.
    static std::string strrender1;
    // Hotspots are drawn over the finished panorama in every edit mode.
    static bool& showHotspotsPermanently;

    // scrollArea: the window's canvas (the help box reads its width).
    PreviewRenderer(PanoramaProject* project, QImage* canvasImage, QAbstractScrollArea* scrollArea);
    ~PreviewRenderer() override;

    // ViewRenderer.
    void render(PanoramaBase* panorama, DisplayProps* view, QImage* canvas, QRect rect) override;
    void setInvalid() override {}
    bool helpClosed() const override;
    void setHelpClosed(bool closed) override;
    void helpOutdated() override;
    TooltipWindow* helpWindow() override { return helpBox.get(); }
    int labelHeight() const override;

    virtual void UpdatePic(const _PREVUPDATEINFO& info);
    virtual void UpdatePic16(const _PREVUPDATEINFO& info);
    virtual void DoGamma(const _PREVUPDATEINFO&) {}
    virtual void DrawBitmapHotspots(_PREVUPDATEINFO& info, PanoramaBase* panorama, DisplayProps* view, int left,
                                    int top);
    virtual void DrawLayerImages(_PREVUPDATEINFO& info, PanoramaBase* panorama, DisplayProps* view);
    // The panorama's size after its SizeUpdate.
    virtual tpoint SizeUpdate(DisplayProps* view);
    virtual void centerView(DisplayProps*, int) {}

    // Rebuilds the pens and the brush from the working-area colours.
    void setEditorColors();
    // The overlays of the current edit mode over the painted view.
    void RedrawBands(PanoramaBase* panorama, DisplayProps* view, QPainter* painter, int viewWidth, int viewHeight);

    // The thumbnail layout of the image-selection mode (window pixels,
    // scrolled); returns its unscrolled size.
    static tpoint getImgSelectPositions(std::vector<_trect>* out, PanoramaBase* panorama, DisplayProps* view);
    // The panorama scaled into the width x height rectangle at (left, top) of
    // destination, a fullWidth x fullHeight line store of 4 bytes per pixel.
    static void renderThumb(PanoramaBase* panorama, _trect rect, RenderDestination* destination, int width,
                            int height, int fullWidth, int fullHeight);
    // The outline of a layer image in the view.
    // The bounding box of a single-row document's crop band in the view's
    // window coordinates; false when the document shows no band.
    static bool cropBandInWindow(PanoramaBase* panorama, const DisplayProps* view, QRectF* box);
    static void drawLayerImageBand(PanoramaBase* panorama, DisplayProps* view, _LayerImage* layer, int colour,
                                   bool thick, LineDrawer* drawer, int vw, int vh);
    // A layer's view placement as fractions of a vw x vh view, in place.
    static void transform2DLayerToScreen(PanoramaBase* panorama, const DisplayProps* view, _LayerImage* layer, int vw,
                                         int vh);

    PanoramaBase* panorama = nullptr;
    // The tiled projection of the straighten view's re-projection.
    ZTRenderer::ProjectionWrap360 projection{false, 129, 65, 8};
    QPen penSelected, penSelected2, penSelected3, penDragLine, penSelectedDash, penSelectedFaint,
        penTileShiftSelected, penTileShift, penPale, penPaleDash, penSelectedDot, penBlack, penBlack3, penXorDot,
        penWhite;
    QBrush brushDragLine;
    double uiScale = 1.0;
    std::unique_ptr<LineDrawerQt> lineDrawer;
    int canvasWidth = 0, canvasHeight = 0;
    std::unique_ptr<TooltipWindow> helpBox;
    QFont labelFont;

private:
    PanoramaProject* project = nullptr;
    // Blits a picture at panorama position (px, py) into the clip rectangle.
    void placePicture(const PanoImage* picture, int px, int py, DisplayProps* view, const _trect& clip,
                      bool roundEdges, const PanoImage* next, bool keepFirst, bool blendTables);
    void reprojectSingleImage(PanoramaBase* panorama, DisplayProps* view, QImage* canvas, const _trect& clip);
    void drawCropBand(PanoramaBase* panorama, DisplayProps* view, QPainter* painter, int mode);
    void drawHotspotFrame(PanoramaBase* panorama, DisplayProps* view, QPainter* painter, int vw, int vh);
    void drawThumbnailFrames(PanoramaBase* panorama, DisplayProps* view, QPainter* painter);
    void drawHorizon(PanoramaBase* panorama, DisplayProps* view, QPainter* painter, int vw);
};

} // namespace kvl
