// The crop band of a multi-row document in the flat view: its edges in
// window pixels, an edge moved to the mouse, and the services object the
// window hands its 3D renderer so that the flat view draws the band where
// the tool grabs it.
#include "docview/Renderer2D.h"

#include "docview/Renderer2DCrop.h"
#include "render/Mapper.h"
#include "view3d/DocViewServices.h"
#include "view3d/PanoramaMultiRow.h"

#include <algorithm>
#include <cmath>

namespace kvl {

namespace {

constexpr double kRad = 3.14159265358979323846 / 180.0;
// Opposite crop edges stay this far apart, degrees.
constexpr double kMinCropDeg = 0.5;

tTransformType typeOf(const PanoramaMultiRow* document)
{
    return document->spherical ? kTransformSpherical : kTransformCylindrical;
}

// The section the flat view of the document shows in a vw x vh window.
_tFOVSection shownSection(const PanoramaMultiRow* document, const DisplayProps* view, int vw, int vh)
{
    const double* l =
        document->spherical ? ZTRenderer::Mapper::maxSphericalViewDeg : ZTRenderer::Mapper::maxCylindricalViewDeg;
    const _tFOVSection limits{l[0], l[1], l[2], l[3]};
    return Renderer2D::viewSection(typeOf(document), view, vw, vh, &limits);
}

// A tilt (degrees, downward) as a window row and back: linear on a sphere,
// by the tangent on a cylinder.
double rowOf(double tilt, const _tFOVSection& s, bool spherical, int vh)
{
    if (spherical) return (tilt - s.tiltTop) / (s.tiltBottom - s.tiltTop) * vh;
    const double a = std::tan(s.tiltTop * kRad), b = std::tan(s.tiltBottom * kRad);
    return (std::tan(tilt * kRad) - a) / (b - a) * vh;
}

double tiltOf(double row, const _tFOVSection& s, bool spherical, int vh)
{
    const double f = vh > 0 ? row / vh : 0.0;
    if (spherical) return s.tiltTop + f * (s.tiltBottom - s.tiltTop);
    const double a = std::tan(s.tiltTop * kRad), b = std::tan(s.tiltBottom * kRad);
    return std::atan(a + f * (b - a)) / kRad;
}

class FlatViewCropServices final : public DocViewServices {
public:
    bool getCropBand(PanoramaMultiRow* document, DisplayProps* view, int W, int H, _tpointd* start, _tpointd* end,
                     int side) override
    {
        return Renderer2D::getCropBand(document, view, W, H, start, end, side);
    }
};

} // namespace

bool Renderer2D::getCropBand(PanoramaMultiRow* document, const DisplayProps* view, int vw, int vh, _tpointd* start,
                             _tpointd* end, int index)
{
    if (!document || vw < 1 || vh < 1) return false;
    const _tFOVSection s = shownSection(document, view, vw, vh);
    if (s.tiltBottom <= s.tiltTop || s.panRight <= s.panLeft) return false;
    const _tFOVSection& c = document->cropLimits;
    const bool spherical = document->spherical;
    const auto x = [&](double pan) { return (pan - s.panLeft) / (s.panRight - s.panLeft) * vw; };
    const _tpointd corners[4] = {{x(c.panLeft), rowOf(c.tiltTop, s, spherical, vh)},
                                 {x(c.panRight), rowOf(c.tiltTop, s, spherical, vh)},
                                 {x(c.panRight), rowOf(c.tiltBottom, s, spherical, vh)},
                                 {x(c.panLeft), rowOf(c.tiltBottom, s, spherical, vh)}};
    const int k = ((index % 4) + 4) % 4;
    if (start) *start = corners[k];
    if (end) *end = corners[(k + 1) % 4];
    return true;
}

void Renderer2D::moveCropBand(PanoramaMultiRow* document, const DisplayProps* view, int edge, int vw, int vh, int v)
{
    if (!document || vw < 1 || vh < 1) return;
    const _tFOVSection s = shownSection(document, view, vw, vh);
    _tFOVSection& c = document->cropLimits;
    const double pan = s.panLeft + double(v) / vw * (s.panRight - s.panLeft);
    const double tilt = tiltOf(v, s, document->spherical, vh);
    switch (edge) {
    case 0: c.panLeft = std::min(pan, c.panRight - kMinCropDeg); break;
    case 1: c.panRight = std::max(pan, c.panLeft + kMinCropDeg); break;
    case 2: c.tiltTop = std::min(tilt, c.tiltBottom - kMinCropDeg); break;
    case 3: c.tiltBottom = std::max(tilt, c.tiltTop + kMinCropDeg); break;
    default: return;
    }
    c.panLeft = std::max(0.0, c.panLeft);
    c.panRight = std::min(360.0, c.panRight);
    c.tiltTop = std::clamp(c.tiltTop, -90.0, 90.0);
    c.tiltBottom = std::clamp(c.tiltBottom, -90.0, 90.0);
}

DocViewServices* flatViewCropServices()
{
    static FlatViewCropServices services;
    return &services;
}

} // namespace kvl
