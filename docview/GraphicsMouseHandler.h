// kvl::GraphicsMouseHandler: the tool of the inserted-graphics mode (edit
// mode 8). A left press picks the layer under the mouse and makes it the
// current, selected one; a left drag moves it, scales it at its edges (within
// 5 % of the picture's shorter side) and turns it at its corners (within
// 10 %), for a flat layer in the panorama image and for a projected one
// through its view direction and field of view; a right drag scrolls. In a
// document project a projected layer has no view angles and neither moves
// nor scales. Created by the document window; it edits the panorama's layer
// list in place. GUI thread only; nothing is reported.
#pragma once

#include "docview/BaseMouseHandler.h"

namespace kvl {

struct _LayerImage;

class GraphicsMouseHandler : public BaseMouseHandler {
public:
    int grabArea = 1; // PictureGrab
    double pressPan = -1.0, pressTilt = -1.0;
    double rotationAtPress = 0.0;
    double scaleAtPress = 0.0;
    double grabOffsetX = 0.0, grabOffsetY = 0.0;

protected:
    void press(int x, int y, _trect& dirty, int flags, int button) override;
    void move(int x, int y, _trect& dirty, int flags) override;
    void release(int x, int y, _trect& dirty, int flags, int button) override;

private:
    int viewportWidth() const;
    int viewportHeight() const;
    void wholeView(_trect& dirty) const;
    bool spherical() const;
    // Pan and tilt (radians) under window point (x, y); false for a
    // document or outside the panorama.
    bool anglesAt(int x, int y, double& pan, double& tilt) const;
    void turnFlat(_LayerImage& layer, double u, double v, double gu, double gv) const;
    void turnProjected(_LayerImage& layer, int x, int y) const;
    void moveProjected(_LayerImage& layer, double pan, double tilt) const;
};

} // namespace kvl
