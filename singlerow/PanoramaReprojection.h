// kvl::PanoramaTransformReprojection: the straightening's re-projection
// (align/PanoramaReprojection.h) rendered by the render folder's
// PanoramaTransform: the view's rotation turns the clipping geometry, its
// inverse the rendered directions, and the result has the source's pixel
// type. Stateless: one object serves every document (engineReprojection).
// Thread contract: renderView on one thread at a time per call; its tiles
// run on the worker pool. Failure: null when the view has no pixels.
#pragma once

#include "align/PanoramaReprojection.h"

namespace kvl {

class PanoramaTransformReprojection : public IPanoramaReprojection {
public:
    // The camera's range of the re-projection: 1 to 160 degrees.
    void fieldOfViewLimits(double& minFov, double& maxFov) const override;
    // The view's pan goes to the camera's yaw, its tilt (positive looks
    // down) to the pitch with the sign turned, as in the flat view.
    PanoImage* renderView(PanoImage& source, const _tFOVSection& sectionRadians, tTransformType panoramaType,
                          const PanoramaView& view, const ProgressFn& progress) override;
};

} // namespace kvl
