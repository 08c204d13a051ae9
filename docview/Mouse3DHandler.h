// kvl::Mouse3DHandler: the mouse tool that turns whole panoramas. In a
// single-row document it is the tool of the straighten-horizon mode (7) of
// an imported panorama: a left drag in the flat view turns the orientation
// of every input image so that the panorama point under the press follows
// the mouse (about the vertical axis only while the horizon panel restricts
// it), a right drag scrolls. In a multi-row document it is the window's only
// tool in every mode: it arranges the thumbnails, navigates the 3D view on a
// timer and places images, layers and the crop band in the 3D and flat
// views. It changes the images' view angles and nothing else; the pixels are
// re-projected by the tool box's Ready. Created by the document window, GUI
// thread only (the timer fires there too); nothing fails.
#pragma once

#include "docview/BaseMouseHandler.h"

#include <QEvent>
#include <QObject>

#include <cstdint>
#include <functional>

class QTimer;

namespace kvl {

class Mouse3DHandler;
class PanoramaMultiRow;
class Renderer3D;
struct _tFOVSection;
struct _LayerImage;
class InputImage;

// Turns the 3D view while a navigation drag is held: every 20 ms it asks its
// handler for one step. Owned by the handler.
class RenderTimer : public QObject {
    Q_OBJECT
public:
    explicit RenderTimer(Mouse3DHandler* handler);
    ~RenderTimer() override;

    Mouse3DHandler* handler;
    QTimer* timer;

public slots:
    void eTimerUpdate();
};

class Mouse3DHandler : public BaseMouseHandler {
public:
    Mouse3DHandler(void* window, PanoramaProject* project, DisplayProps* view, ViewRenderer* renderer);
    ~Mouse3DHandler() override;

    void ButtonDblClick(int x, int y, _trect& dirty) override;
    void Deactivate(_trect& dirty) override;
    void Wheel(int x, int y, _trect& dirty, int flags, int delta) override;
    void MouseLeave(_trect& dirty) override;
    void EditMode(int mode) override;

    // One step of the 3D navigation (the render timer's).
    void timerStep();
    // A move in the flat view's crop mode of a multi-row document: moves
    // the grabbed edge of the crop band, or shows which one the mouse would
    // grab; true when the band changed.
    bool cropMove2D(int x, int y, int flags);

    bool imagesChanged = false;
    int lastMouseX = 0, lastMouseY = 0;
    double hitImageX = 0.0, hitImageY = 0.0;
    double dragPan = -1.0, dragTilt = 0.0;
    double dragImagePose[4] = {0.0, 0.0, 0.0, 0.0};
    int cropSide = -1;
    int dragThumb = -1;
    RenderTimer* renderTimer = nullptr;
    int64_t lastTickMs = 0;
    int toolMode = 0;
    int grabZone = 1;

    // The clock of the navigation steps, milliseconds; tests set their own.
    std::function<int64_t()> clock;

protected:
    void press(int x, int y, _trect& dirty, int flags, int button) override;
    void move(int x, int y, _trect& dirty, int flags) override;
    void release(int x, int y, _trect& dirty, int flags, int button) override;

private:
    // The flat view (both document kinds).
    void flatPress(int x, int y, _trect& dirty, int button, const _tFOVSection& section);
    void flatMove(int x, int y, _trect& dirty, int flags, const _tFOVSection& section);
    void flatRelease();
    // Pan and tilt (radians) under a window point; whether it lies within
    // the section's tilt range.
    bool angleAt(int x, int y, const _tFOVSection& section, double* pan, double* tilt) const;
    // The pointing hand over the panorama, the arrow elsewhere.
    int hoverCursor(int x, int y, const _tFOVSection& section) const;
    // Turns every input image so that the direction (dragPan, dragTilt)
    // comes to lie on (pan, tilt).
    void turnImages(double pan, double tilt);
    void scrollBy(int x, int y, _trect& dirty);
    void clearSelection();
    _trect wholeView() const;
    void viewSize(int& w, int& h) const;
    bool spherical() const;
    // The section the flat view of this document shows.
    _tFOVSection flatSection() const;

    // The multi-row document and its renderer; null for any other kind.
    PanoramaMultiRow* multiRow() const;
    Renderer3D* renderer3D() const;
    int viewKind() const;

    // Multi-row views (docview/Mouse3DMultiRow.cpp).
    void thumbPress(int x, int y, _trect& dirty, int flags, int button);
    void thumbMove(int x, int y, _trect& dirty, int flags);
    void thumbRelease(int x, int y, _trect& dirty, int button);
    void thumbDoubleClick(int x, int y);
    void view3DPress(int x, int y, _trect& dirty, int flags, int button);
    void view3DMove(int x, int y, _trect& dirty, int flags);
    void view3DRelease();
    void view3DWheel(_trect& dirty, int delta);
    void multiRowFlatPress(int x, int y, _trect& dirty, int flags, int button);
    void multiRowFlatMove(int x, int y, _trect& dirty, int flags);

    // Picking, turning and moving images (tool modes 3 and 4) and layers
    // (mode 8) in the 3D and the flat view (docview/Mouse3DPlacing.cpp).
    // A pick is an index into the arranged list (images) or the layer list
    // (layers), -1 for none; (u, v) the hit point in the picture's pixels.
    int pickImage(int x, int y, double* u, double* v) const;
    int pickLayer(int x, int y, double* u, double* v) const;
    // Pan and tilt (radians) of the direction under a window point of the
    // view shown; false outside the flat view's panorama.
    bool directionAt(int x, int y, double* pan, double* tilt) const;
    // Where a direction (pan, tilt, radians) lies in the window; false when
    // it lies behind the 3D camera.
    bool windowPointOf(double pan, double tilt, double* x, double* y) const;
    // The press of modes 3, 4 and 8; the drag and the hover of those modes.
    void placePress(int x, int y, _trect& dirty);
    void placeDrag(int x, int y, _trect& dirty);
    void placeHover(int x, int y, _trect& dirty);
    void dragImage(InputImage* image, int x, int y, double pan, double tilt);
    void dragLayer(_LayerImage& layer, int x, int y, double pan, double tilt);
    // The roll (degrees) that turns a picture whose centre lies at (pan,
    // tilt) by the angle the mouse swept about it since the press.
    double sweptRoll(double pan, double tilt, int x, int y, double rollAtPress) const;
    // The cursor over a grabbed picture of a w x h picture at (u, v).
    int grabCursor(int zone, double u, double v, InputImage* image, _LayerImage* layer) const;
    InputImage* currentArrangedImage() const;
    _LayerImage* currentLayer() const;
    int hitLink(int x, int y) const;
    // The crop edge under a window point (0 left, 1 right, 2 top, 3 bottom),
    // -1 for none; nearKind 1 for a horizontal edge, 0 a vertical one.
    int cropSideAt(int x, int y, int* nearKind) const;
    void makeCurrentImage(int image);
    void markOnly(int image);
    void startTimer();
    void stopTimer();
    int64_t now() const;

    // A 2D layer's view placement at the press (x, y, width, angle).
    double layerAtPress[4] = {0.0, 0.0, 0.0, 0.0};
};

// The custom events the arrangement posts to its document window.
class KeypointEditorEvent : public QEvent {
public:
    static constexpr QEvent::Type kType = QEvent::Type(1750);
    KeypointEditorEvent(int first, int second) : QEvent(kType), firstImage(first), secondImage(second) {}
    int firstImage;
    int secondImage; // -1: one image was double-clicked
};

} // namespace kvl
