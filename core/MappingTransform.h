// kvl::ZTRenderer::mappingTransform: the description of one image, camera or
// panorama geometry that the point mapper (render/Mapper.h) maps between.
// Filled by the per-image model (tImageProjection::getMapping and
// getInverseMapping), the viewing camera (VirtualCamera::getMapping) and the
// panorama mappings of the renderer. A plain, freely copyable value; it owns
// neither of its two pointers. The meaning of the section fields (tiltMin ..
// panMax) depends on the record's role:
//   panorama or view section (types 2, 4): tilt of the top and bottom edge,
//     pan of the left and right edge, in radians;
//   spherical or cylindrical image as a source: tiltMin / tiltMax pan and
//     elevation of the image centre, panMin radians per pixel;
//   perspective camera (type 1): tiltMin / tiltMax the near and far clip
//     distance; as an inverse start panMin / panMax the projection scales;
//   inverse image mapping: tiltMin 0 and tiltMax 1e8 (clip distances).
// Every producer fills centre = ((width - 1) / 2, (height - 1) / 2),
// halfDiagonal, invHalfDiagonal and minHalfSize; the mapper recomputes them.
#pragma once

#include "core/Matrix4x4.h"
#include "core/PointD.h"
#include "core/TransformType.h"

#include <cmath>

namespace kvl {
class tImageProjection;
namespace ZTRegistration {
class ImageDistortion;
}

namespace ZTRenderer {

// View limits: pan min, pan max, tilt min, tilt max in radians.
constexpr double kPi = 3.141592653589793;
constexpr double kSphericalViewRad[4] = {0.0, 2.0 * kPi, -kPi / 2.0, kPi / 2.0};
constexpr double kCylindricalViewRad[4] = {0.0, 2.0 * kPi, -1.2217304763960306, 1.2217304763960306};

struct mappingTransform {
    double width = 0.0;
    double height = 0.0;
    double focal = 0.0;
    double tiltMin = 0.0;
    double tiltMax = 0.0;
    double panMin = 0.0;
    double panMax = 0.0;
    double imageRotation = 0.0; // rotation of the image plane (cylindrical and spherical sources)
    bool directTarget = false;  // spherical inverse target gives its direction without its matrix
    tmatrix4x4 matrix = identity4x4();
    ZTRegistration::ImageDistortion* distortion = nullptr;
    tImageProjection* projection = nullptr;

    // Derived values, prepared by the mapper (the four common ones also by
    // every producer).
    double tgtPanMin = 0.0;
    double tgtPanMax = 0.0;
    double tgtTiltMin = 0.0;
    double tgtTiltMax = 0.0;
    double angleStep = 0.0;
    double halfAngleStep = 0.0;
    double tiltStep = 0.0;
    double halfTiltStep = 0.0;
    double pixelsPerRadian = 0.0;
    _tpointd centre;
    double halfDiagonal = 0.0;
    double invHalfDiagonal = 0.0;
    double tanTerm = 0.0;
    double centrePan = 0.0;
    double centreTilt = 0.0;
    double minHalfSize = 0.0;

    tTransformType type = kTransformDirection;
    double limits[4] = {kSphericalViewRad[0], kSphericalViewRad[1], kSphericalViewRad[2], kSphericalViewRad[3]};

    // centre, halfDiagonal, invHalfDiagonal and minHalfSize from the size.
    void setCommonDerived()
    {
        centre.x = (width - 1.0) / 2.0;
        centre.y = (height - 1.0) / 2.0;
        halfDiagonal = std::sqrt(width * width + height * height) / 2.0;
        invHalfDiagonal = 1.0 / halfDiagonal;
        minHalfSize = (width < height ? width : height) / 2.0;
    }

    void setLimits(const double (&l)[4])
    {
        for (int i = 0; i < 4; ++i)
            limits[i] = l[i];
    }
};

} // namespace ZTRenderer
} // namespace kvl
