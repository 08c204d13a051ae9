// Where a picture placed in the view (a projected hotspot bitmap, a layer)
// was grabbed: the hotspot and graphics tools turn it at its corners, scale
// it at its edges and move it from inside. Pure function; any thread.
#pragma once

#include <algorithm>
#include <cmath>

namespace kvl {

enum PictureGrab : int { kGrabCorner = 0, kGrabInside = 1, kGrabEdge = 2 };

// Point (ox, oy) of a w x h picture, picture pixels: a corner within a tenth
// of the shorter side, an edge within a twentieth, else inside.
inline int pictureGrabArea(double ox, double oy, double w, double h)
{
    const double d = std::min(w, h);
    // The negative distances to the nearest vertical and horizontal edge.
    const double ex = std::fabs(std::trunc(ox) - w / 2) - w / 2;
    const double ey = std::fabs(std::trunc(oy) - h / 2) - h / 2;
    if (std::sqrt(ex * ex + ey * ey) < 0.1 * d) return kGrabCorner;
    if (std::fabs(ex) < 0.05 * d || std::fabs(ey) < 0.05 * d) return kGrabEdge;
    return kGrabInside;
}

} // namespace kvl
