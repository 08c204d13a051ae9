// kvl::ThumbnailRenderer: the thumbnails of the input images. Its static
// part draws one input image's preview picture into a rectangle of the view
// image, turned by the panorama's arrangement rotation in quarter turns,
// nearest pixels, pixels without data in the working-area background (the
// image-selection mode of the flat view uses it). An instance is the
// thumbnail arrangement of a multi-row window (a table, the grid, or a
// force-directed cloud of the panorama's images with their matched pairs):
// layout and hit test in view3d/ThumbnailLayout.cpp, drawing in
// view3d/ThumbnailDrawing.cpp; the 3D view renderer owns one. GUI thread;
// missing data never fails: an image without a position sits at the origin
// and hit tests answer -1.
#pragma once

#include "core/PointD.h"
#include "core/Rect.h"

#include <QRect>
#include <QString>

#include <locale>
#include <string>
#include <vector>

class QImage;
class QPainter;

namespace kvl {

class DisplayProps;
class LineDrawer;
class PanoramaBase;
class PanoramaMultiRow;
namespace ZTMatching {
struct PairSet;
}

class ThumbnailRenderer {
public:
    // rect: left, top, right, bottom in view pixels (right and bottom
    // exclusive); only its part inside the view image is written.
    static void renderImage(PanoramaBase* panorama, QImage* view, int image, _trect rect);
    // The quarter turn of an arrangement rotation (degrees): 0 none, 1
    // clockwise, 2 half, 3 counter-clockwise.
    static int quarterTurn(double degrees);

    // The thumbnail side in pixels (the settings keep it, 32 to 512).
    static int& thumbSize;

    // The arrangement: texts translated now, no layout yet.
    ThumbnailRenderer();

    // Layout (canvas pixels). The rectangle of an image's thumbnail grown by
    // margin on every side; right and bottom exclusive.
    _trect getThumbPosition(PanoramaMultiRow* document, int image, int margin) const;
    // Brings the cloud, the table of unassigned images and the document's
    // arrangement extent up to date; the force layout runs again only when
    // the panorama list or the matched pairs changed.
    void updateCloudThumbPositions(PanoramaMultiRow* document);
    // The document index of the image under window point (x, y), or -1.
    int hitsThumb(int x, int y, PanoramaMultiRow* document, DisplayProps* view) const;
    // Where the segment p -> q crosses the rectangle's border; the
    // rectangle's top-left corner when it does not.
    static _tpointd intersection(_tpointd p, _tpointd q, const _trect& rect);
    // The spacing s of the arrangement, in pixels.
    int spacing() const { return int(4 * spacingFactor + 0.5); }
    // thumbScale and the column count for a view of viewWidth pixels.
    void updateScale(PanoramaMultiRow* document);

    // Drawing. rect: the paint rectangle, right and bottom exclusive.
    void render(PanoramaMultiRow* document, DisplayProps* view, QImage* image, QRect rect, LineDrawer* drawer);
    void DrawImgBand(int image, PanoramaMultiRow* document, DisplayProps* view, LineDrawer* drawer, int colour,
                     bool frameSuppressed);
    void drawImgNumLabel(QPainter* painter, LineDrawer* drawer, _trect rect, int image) const;
    std::wstring getHeadline_2(const ZTMatching::PairSet* set) const;
    void drawRMSERLabel(QPainter* painter, LineDrawer* drawer, _tpointd a, _tpointd b, int colour, double error,
                        int pair, int positionA, int positionB);
    // The colour of a residual: green below 0.4, red above 2.0, a gradient
    // between.
    static int qualityColour(double error);
    // The grid mode's headline for the document's grid; more receives the
    // headline of the images outside the grid block (empty when none).
    static QString gridHeadline(const PanoramaMultiRow* document, QString* more);
    // The cloud's repulsion between two images d apart (ideal distance k,
    // core radius c): positive and finite at every distance.
    static double repulsion(double d, double k, double c);
    // "%.2f" in the formatting locale.
    std::wstring formatResidual(double error) const;

    struct LabelBox {
        int32_t imageA = -1;
        int32_t imageB = -1;
        _trect box;
    };

    QImage* viewImage = nullptr;
    std::vector<_tpointd> cloudPositions;
    std::vector<_tpointd> cloudLayout;
    bool hasCloudLayout = false;
    int32_t cloudCount = 0;
    std::vector<std::pair<int32_t, int32_t>> pairIndices;
    int32_t pairCount = 0;
    std::vector<int32_t> tableImages;
    std::vector<int32_t> tableSlots;
    std::vector<_tpointd> tablePositions;
    int32_t tableCount = 0;
    std::vector<LabelBox> labelBoxes;
    int32_t labelBoxCount = 0;
    std::wstring unassignedText, includedText, qualityText;
    std::wstring qualityWords[5];
    int32_t cloudTop = 0;
    double thumbScale = 1.0;
    double spacingFactor = 1.0;
    int32_t hoveredPair = -1;
    int32_t hoveredImage = -1;
    // The core radius and the area of the last cloud computation.
    double coreRadius = 0.0;
    double area = 0.0;
    // Numbers in the labels and the quality text follow the user's
    // environment; set per object, so the process's locale stays untouched.
    std::locale numberLocale;

private:
    void layoutCloud(PanoramaMultiRow* document, const std::vector<std::pair<int32_t, int32_t>>& pairs);
    _trect windowRect(PanoramaMultiRow* document, DisplayProps* view, int image) const;
    void drawTableOrGrid(PanoramaMultiRow* document, DisplayProps* view, QImage* image, const _trect& clip,
                         LineDrawer* drawer, QPainter& painter);
    void drawCloud(PanoramaMultiRow* document, DisplayProps* view, QImage* image, const _trect& clip,
                   LineDrawer* drawer, QPainter& painter);
    void drawImages(PanoramaMultiRow* document, DisplayProps* view, QImage* image, const std::vector<int>& order,
                    LineDrawer* drawer, QPainter& painter);
    void drawConnection(LineDrawer* drawer, _tpointd a, _tpointd b, const _trect& ra, const _trect& rb, int colour);
};

} // namespace kvl
