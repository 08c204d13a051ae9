// kvl::CropRenderer: the canvas of the circular crop dialog. It draws the
// full-size display copy of the current photo at the dialog's zoom (centred
// when smaller than the view) with the photo's crop circle as a thin red
// ring, converts the circle into canvas coordinates for the dialog's mouse
// editing and carries the state of a drag in progress. It owns neither the
// image nor any crop record. GUI thread only; nothing fails.
#pragma once

#include "core/PointD.h"
#include "dialogs/PRenderHost.h"

class QDialog;
class QImage;
class ScrollCanvasWidget;

namespace kvl {

class LineDrawerQt;
class PanoImage;
class PanoramaBase;
struct _CircularCrop;

class CropRenderer : public PRenderHost {
public:
    CropRenderer(PanoramaBase* panorama, ScrollCanvasWidget* canvasWidget, QDialog* dialog);
    virtual ~CropRenderer();
    CropRenderer(const CropRenderer&) = delete;
    CropRenderer& operator=(const CropRenderer&) = delete;

    void renderCanvas(QImage* canvas, QRect area) override;
    void updateScrollBars() override;

    // The current photo's circle in canvas coordinates; false (outputs
    // untouched) before the first paint, without an image or a valid photo.
    bool getCropCircleInCanvas(_tpointd* centre, double* radius) const;
    // Changes the zoom, keeping the image point at the view's top-left
    // corner in place.
    void setScale(double newScale);
    // Where image pixel (0, 0) lies on the canvas.
    _tpointd viewOffset() const;

    PanoramaBase* panorama;
    ScrollCanvasWidget* canvasWidget;
    double scale = 1.0;
    PanoImage* image = nullptr;
    int currentIndex = -1;
    LineDrawerQt* drawer = nullptr;
    int pressX = -10000, pressY = -10000;
    QImage* canvasImage = nullptr;
    bool inside = false;
    bool rim = false;
    double pressDistance = -10000.0;
    double cropX = 0.0, cropY = 0.0, cropRadius = 0.0;
    QDialog* dialog;
};

} // namespace kvl
