// The geometry the graphics tools of the 3D view need of a layer: where a
// picture point of a 2D or 3D layer lies in the camera's frame, and which
// resize cursor its nearest edge calls for.
#include "project/LayerImages.h"

#include "core/ImageDimension.h"
#include "core/ImageProjection.h"
#include "core/PanoImage.h"
#include "core/ImageDistortion.h"
#include "core/ImagePicking.h"
#include "core/TransformType.h"

#include <algorithm>
#include <cmath>

namespace kvl {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDegToRad = kPi / 180.0;

// Cursor numbers of the host's cursor slot.
constexpr int kCursorHorizontal = 4;
constexpr int kCursorVertical = 5;
constexpr int kCursorFallingDiagonal = 6;
constexpr int kCursorRisingDiagonal = 7;

// The camera's turn from the world into its own frame.
tmatrix4x4 cameraFrame(const VirtualCamera& camera)
{
    return VirtualCamera::getCameraTransform(nullptr, camera.yaw * kDegToRad, camera.pitch * kDegToRad,
                                             camera.roll * kDegToRad);
}

} // namespace

tP4D LayerImages::get2DLayer3DCoord(const VirtualCamera& camera, const _LayerImage& layer, double x, double y,
                                    bool spherical)
{
    if (!layer.image || !layer.image->image || !(layer.viewWidth > 0.0))
        return {};
    const double iw = layer.image->image->width, ih = layer.image->image->height;
    if (!(iw > 0.0) || !(ih > 0.0))
        return {};
    // The 360-degree view in radians along its width: the picture is
    // viewWidth turns wide, centred at (viewX turns, the view mapping's
    // vertical coordinate of its latitude) and turned by viewAngle.
    const double scale = layer.viewWidth * 2.0 * kPi / iw; // radians per picture pixel
    const double du = x - iw / 2.0, dv = y - ih / 2.0;
    const double c = std::cos(layer.viewAngle), s = std::sin(layer.viewAngle);
    const double along = (c * du - s * dv) * scale;
    const double down = (s * du + c * dv) * scale;
    const double longitude = layer.viewX * 2.0 * kPi + along;
    const double centreLatitude = latitudeOf(layer.viewY, spherical);
    // Downwards the spherical view runs in latitude, the cylindrical one in
    // its tangent.
    const double latitude =
        spherical ? centreLatitude - down : std::atan(std::tan(centreLatitude) - down);
    const tP4D world{std::cos(latitude) * std::sin(longitude), -std::sin(latitude),
                     std::cos(latitude) * std::cos(longitude), 0.0};
    return cameraFrame(camera) * world;
}

tP4D LayerImages::get3DLayer3DCoord(const VirtualCamera& camera, InputImage& image, tInputSize size, double x,
                                    double y)
{
    const PickableImage pick = image.pickable(size);
    const tImageDimension& dim = pick.dimension;
    const tImageProjection& p = image.projection;
    // Spherical pictures and fisheye lenses spread the field of view evenly
    // over the width; rectilinear ones by its tangent.
    const bool fisheye = p.distortion && isFisheyeLens(p.distortion->lensType);
    const double fov = p.fov * kDegToRad;
    const double f = p.projectionType == kTransformSpherical || fisheye ? dim.width / fov
                                                                         : dim.width / (2.0 * std::tan(fov / 2.0));
    const tP4D offset{x - dim.centerX, y - dim.centerY, 0.0, 1.0};
    return cameraFrame(camera) * (p.getImageMatrix(dim, f, true) * offset);
}

int LayerImages::getSizeCursorType3D(const VirtualCamera& camera, double x, double y, const _LayerImage& layer,
                                     bool spherical)
{
    if (!layer.image || !layer.image->image)
        return kCursorHorizontal;
    const double hw = layer.image->image->width / 2.0, hh = layer.image->image->height / 2.0;
    if (!(hw > 0.0) || !(hh > 0.0))
        return kCursorHorizontal;
    // The nearest edge, by the distance relative to the half size, and the
    // neighbouring pixel along it.
    const double toSide = std::fabs((std::fabs(x - hw) - hw) / hw);
    const double toTopOrBottom = std::fabs((std::fabs(y - hh) - hh) / hh);
    double nx = x, ny = y;
    if (toSide < toTopOrBottom)
        ny += x < hw ? -1.0 : 1.0; // left edge: one up; right edge: one down
    else
        nx += y < hh ? 1.0 : -1.0; // top edge: one right; bottom edge: one left
    auto at = [&](double px, double py) {
        return layer.is3D ? get3DLayer3DCoord(camera, *layer.image, inputFull, px, py)
                          : get2DLayer3DCoord(camera, layer, px, py, spherical);
    };
    const tP4D a = at(x, y), b = at(nx, ny);
    if (!(a.z != 0.0) || !(b.z != 0.0))
        return kCursorVertical;
    // The camera's perspective: screen offsets are x / z and y / z (y down);
    // the focal length and the centre scale both points alike.
    const double sx = b.x / b.z - a.x / a.z, sy = b.y / b.z - a.y / a.z;
    if (sx == 0.0 && sy == 0.0)
        return kCursorVertical;
    double angle = std::atan2(sy, sx) / kDegToRad;
    if (angle < 0.0)
        angle += 360.0;
    // An edge running horizontally on screen resizes vertically, and so on
    // round, every 45 degrees.
    static constexpr int kSectors[9] = {kCursorVertical, kCursorRisingDiagonal, kCursorHorizontal,
                                        kCursorFallingDiagonal, kCursorVertical, kCursorRisingDiagonal,
                                        kCursorHorizontal, kCursorFallingDiagonal, kCursorVertical};
    const int sector = angle < 22.5 ? 0 : std::min(8, int((angle - 22.5) / 45.0) + 1);
    return kSectors[sector];
}

} // namespace kvl
