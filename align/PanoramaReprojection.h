// kvl::IPanoramaReprojection: what straightening a finished panorama needs of
// the render pipeline's re-projection: the limits of a view's field of view
// and one render of a view of the panorama into a new image. The re-projection
// of the render folder implements it; the binary's start-up hands it to the
// document's PanoramaOrientation. Called on the GUI thread; the render may run
// on the worker pool. A render that cannot be made returns null.
#pragma once

#include "core/FOVSection.h"
#include "core/ImageTransform.h"
#include "core/Matrix4x4.h"
#include "core/ThreadPool.h"
#include "core/TransformType.h"

#include <cstdint>

namespace kvl {

class PanoImage;

// One view of a panorama: the output size and projection, the viewing
// direction and field of view (degrees), the scale from panorama pixels to
// view pixels, and the rotation applied to every mapped direction with its
// inverse.
struct PanoramaView {
    int32_t width = 0;
    int32_t height = 0;
    double pan = 0.0;
    double tilt = 0.0;
    double roll = 0.0;
    double fov = 45.0;
    double scale = 1.0;
    tTransformType type = kTransformSpherical;
    tmatrix4x4 rotation = identity4x4();
    tmatrix4x4 inverseRotation = identity4x4();
    tInterpolationMode interpolation = ipBicubic;
};

class IPanoramaReprojection {
public:
    virtual ~IPanoramaReprojection() = default;

    // The smallest and largest field of view (degrees) a view may have.
    virtual void fieldOfViewLimits(double& minFov, double& maxFov) const = 0;

    // Renders view of source, a panorama showing sectionRadians (pan left,
    // right, tilt top, bottom, radians) in projection panoramaType, into a new
    // image of the source's pixel type and the view's size, owned by the
    // caller. progress receives (done, total).
    virtual PanoImage* renderView(PanoImage& source, const _tFOVSection& sectionRadians,
                                  tTransformType panoramaType, const PanoramaView& view,
                                  const ProgressFn& progress) = 0;
};

} // namespace kvl
