/*
 * Each call fills a local PanoramaTransform from the view and lets it do the rendering, so no
 * state passes from one call to the next.
 */
#include "singlerow/PanoramaReprojection.h"

#include "core/PanoImage.h"
#include "render/PanoramaTransform.h"

#include <algorithm>
#include <cmath>

namespace kvl {

namespace {
// Larger views are refused rather than allocated: the straightening keeps
// the panorama's own size, and no panorama side is larger.
constexpr int32_t kMaxViewSide = 1 << 20;
} // namespace

void PanoramaTransformReprojection::fieldOfViewLimits(double& minFov, double& maxFov) const
{
    // Built without a source image, just to read the range the constructor leaves in the camera,
    // so the limits are not repeated here.
    const PanoramaTransform defaults(nullptr, PanoramaTransform::kKindPanoImage, {}, kTransformSpherical, nullptr,
                                     {}, nullptr);
    minFov = defaults.camera.fovMin;
    maxFov = defaults.camera.fovMax;
}

PanoImage* PanoramaTransformReprojection::renderView(PanoImage& source, const _tFOVSection& sectionRadians,
                                                     tTransformType panoramaType, const PanoramaView& view,
                                                     const ProgressFn& progress)
{
    // Tested before the transform is set up; a side of exactly 1048576 still passes, 1048577 gives
    // null.
    if (view.width <= 0 || view.height <= 0 || view.width > kMaxViewSide || view.height > kMaxViewSide)
        return nullptr;
    PanoramaTransform t(&source, PanoramaTransform::kKindPanoImage, sectionRadians, panoramaType, nullptr, progress,
                        nullptr);
    t.outputType = view.type;
    t.outWidth = view.width;
    t.outHeight = view.height;
    t.camera.yaw = view.pan;
    t.camera.pitch = -view.tilt;
    t.camera.roll = view.roll;
    // A field of view out of range is moved to the nearest limit, not refused: with limits 1 and
    // 160, 170 renders as 160.
    t.camera.fov = std::clamp(view.fov, t.camera.fovMin, t.camera.fovMax);
    t.viewScale = view.scale;
    t.clipRotation = view.rotation;
    t.renderRotation = view.inverseRotation;
    return t.renderPanoImage(view.interpolation, false);
}

} // namespace kvl
