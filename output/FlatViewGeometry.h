// The arithmetic of the flat view, apart from its widgets: giving a view to
// a panorama transform, the size of the preview's view on its canvas, the
// resolution rating, the joystick steering of the pan drag, the zoom steps
// of the result view and the vertical field of view of a target size. Pure
// functions; any thread.
#pragma once

#include "output/OutputDialogServices.h"

#include <QSize>

namespace kvl {
class PanoramaTransform;
}

namespace flatview {

// Pan limited to 0..360, fov to the transform's limits, pitch = -tilt
// (limited to +-90), no roll; the view scale follows for its output width.
void giveView(kvl::PanoramaTransform& t, double pan, double tilt, double fov);
// The same for a little planet, keeping the transform's own fov; the zoom
// (1..100) is its planet parameter.
void givePlanetView(kvl::PanoramaTransform& t, double pan, double tilt, double zoom);
// Recomputes the view scale for the output width and current fov.
void updateViewScale(kvl::PanoramaTransform& t);

// The view drawn on a canvas of cw x ch for a target of width x height:
// the canvas less a one-pixel frame, at the target's aspect ratio.
QSize previewViewSize(int cw, int ch, int width, int height);

// The rating of the resolution from the panorama pixels one output pixel
// advances at the centre (d1) and at the corner (d2): 0 "Sehr gut" .. 3.
int ratingIndex(double d1, double d2);
const char* ratingText(int index);

// The offset of the pointer from the press point counts up to this far.
constexpr int kMaxPanOffset = 200;
// The drag's cursor for an offset (dx, dy), both non-zero together or not.
PanDirection panDirection(int dx, int dy);
// The change of pan (or tilt) in degrees for an offset d (limited to
// +-200), the field of view and t milliseconds: 100 pixels turn the view by
// half its field of view per second.
double panDelta(int d, double hfov, double milliseconds);
// Pan brought into [0, 360).
double wrapPan(double pan);

// Source pixels per view pixel of the result view in fixed point with 12
// fraction bits, and its label ("Ansicht: 1:2").
int zoomStepSize(int zoomStep);
QString zoomLabelText(int zoomStep);

// The size classes the save dialog's file types depend on, from the
// estimated file size (alpha is not written) and the longest side: over
// 1999 MiB, over 3999 MiB, a side over 30000 and over 65500 pixels.
struct SaveSizeFlags {
    bool over1999MiB, over3999MiB, sideOver30000, sideOver65500;
};
SaveSizeFlags saveSizeFlags(int width, int height, int bytesPerPixel);

// Vertical field of view (degrees) of a width x height target whose
// horizontal field of view is hfov.
double verticalFov(int width, int height, double hfov);

} // namespace flatview
