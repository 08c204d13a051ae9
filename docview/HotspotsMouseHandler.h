// kvl::HotspotsMouseHandler: the tool of the hotspot mode (edit mode 6). A
// left press places the hotspot kind the hotspot panel armed, or selects the
// hotspot under the mouse; a drag moves it, and a bitmap projected into the
// panorama is scaled at its edges and turned at its corners. While a freeform
// hotspot's outline is being drawn every left press or left drag adds
// points, the canvas shows the rubber line in XOR, and a double click or a
// lost focus ends the outline. Created by the document window; it edits the
// panorama's hotspot list in place. GUI thread only; nothing is reported.
#pragma once

#include "core/FOVSection.h"
#include "core/TransformType.h"
#include "docview/BaseMouseHandler.h"
#include "docview/HotspotPanelLink.h"

#include <string>

namespace kvl {

class HotspotPanelLink;
class Hotspots;
class hotSpotv3;

class HotspotsMouseHandler : public BaseMouseHandler {
public:
    // "None" of the grab point.
    static constexpr double kNoPoint = 2147483647.0;

    // panel: the hotspot panel of the tool box, null while there is none; the
    // tool announces itself there and withdraws in its destructor.
    explicit HotspotsMouseHandler(HotspotPanelLink* panel = nullptr);
    ~HotspotsMouseHandler() override;

    // The panel's placement request: the next left press places a hotspot of
    // kind with the bitmap file (empty for the built-in pictures).
    void armPlacement(int kind, const std::wstring& file, int flag);
    // The request is withdrawn (panel hidden, placement cancelled).
    void cancelPlacement();

    void ButtonDblClick(int x, int y, _trect& dirty) override;
    void Deactivate(_trect& dirty) override;
    void FocusLost(_trect& dirty) override;
    void MouseLeave(_trect& dirty) override;

    // The resize handle of the current shape or outline hotspot being
    // dragged: 0 to 3 the corners from the top left clockwise, 4 to 7 the
    // left, top, right and bottom edges; -1 none.
    int resizeHandle = -1;
    bool hsDragArmed = false;
    int grabArea = 1; // PictureGrab
    double grabPointX = kNoPoint, grabPointY = kNoPoint;
    double scaleAtPress = 0.0;
    double rotationAtPress = 0.0;
    double grabOffsetX = -1.0, grabOffsetY = -1.0;
    // The armed placement; its request is the panel's flag.
    PendingHotspot placing;

protected:
    void press(int x, int y, _trect& dirty, int flags, int button) override;
    void move(int x, int y, _trect& dirty, int flags) override;
    void release(int x, int y, _trect& dirty, int flags, int button) override;

private:
    Hotspots* list() const;
    int widthW() const;
    int heightH() const;
    int viewportWidth() const;
    int viewportHeight() const;
    // Window pixels per panorama pixel of the zoom step.
    double viewScale() const;
    // The hit test's projection and section (degrees, or pixels for a
    // document).
    tTransformType hitType(_tFOVSection& section) const;
    hotSpotv3* hotspotAt(int X, int Y, double& ox, double& oy) const;
    // The hovered hotspot, or null when it is no longer in the list (freed
    // by the panel): a freed hotspot is never read.
    hotSpotv3* hovered() const;
    // Screen rectangle of a hotspot in window pixels, widened by grow.
    _trect windowRect(hotSpotv3* hs, int grow) const;
    void unite(_trect& dirty, const _trect& r) const;
    void place(int X, int Y);
    // The rubber-line end, window pixels.
    int endX(double u) const;
    int endY(double v) const;
    void rubberLines(int a0, int a1, int a2, int a3, int b0, int b1, int b2, int b3) const;
    // Draws the rubber line from the mouse to the outline's last point and
    // takes the one drawn before off the screen, exactly where it was drawn
    // (a line drawn over the view is XOR-ed: drawn twice it vanishes).
    // With drawNew false only the old line goes.
    void moveRubber(bool drawNew, int x, int y, int lx, int ly);
    void endOutline(_trect& dirty);
    void scale(hotSpotv3* hs, double u, double v) const;
    void turn(hotSpotv3* hs, double u, double v) const;
    int edgeCursor(hotSpotv3* hs, int x, int y, double ox, double oy) const;
    // The handle of the current shape or outline hotspot within reach of
    // window point (x, y), as the view draws them; -1 for none.
    int handleAt(int x, int y) const;
    // The dragged side or corner of hs follows (u, v), the opposite stays.
    void resize(hotSpotv3* hs, double u, double v) const;
    bool isDocument() const;

    HotspotPanelLink* panel_ = nullptr;
    // The rubber line on the screen (window pixels) and the canvas's paint
    // count when it was drawn: a paint since then has wiped it.
    int rubber[4] = {-1, -1, -1, -1};
    int rubberPaint = -1;
};

} // namespace kvl
