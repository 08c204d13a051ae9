// kvl::LayerRender: draws overlay layers (project/LayerImages.h) into any
// render destination: a 3D layer through the tiled projection and the
// panorama mapping like a photo (its record's projection model places it),
// a 2D layer as a rotated rectangle placed in output fractions and laid over
// the destination pixel by pixel. Also the hit test of the layers in the 3D
// view. Thread contract: GUI thread; a 3D layer's tiles run on the worker
// pool. Failure: nothing is reported; empty entries and records without a
// picture draw nothing, and pixels outside the destination or the clip
// rectangle are never touched.
#pragma once

#include "core/FOVSection.h"
#include "core/ImageTransform.h"
#include "core/Rect.h"
#include "core/RenderDestination.h"
#include "core/TransformType.h"
#include "core/VirtualCamera.h"
#include "project/LayerImages.h"

#include <vector>

namespace kvl {

class LayerRender {
public:
    // Every non-empty layer in list order; with wrap a 2D layer is drawn a
    // second time one turn towards the other side, so that a layer across
    // the border of a 360-degree output shows on both sides.
    static void renderLayers(const std::vector<_LayerImage>& layers, RenderDestination* destination,
                             tInterpolationMode mode, int width, int height, bool useRenderSet,
                             const _tFOVSection* section, tTransformType type, double unused, const _trect& clip,
                             bool wrap, bool approximate, bool unusedFlag = false);
    // One layer into a width x height destination showing section (degrees)
    // in projection type. useRenderSet: the final render's placement of a 2D
    // layer, else the views'. mode samples 2D pictures; 3D pictures are
    // always sampled by the bicubic that also filters alpha.
    static void renderLayer(RenderDestination* destination, tInterpolationMode mode, int width, int height,
                            const _LayerImage& layer, bool useRenderSet, const _tFOVSection* section,
                            tTransformType type, double unused, const _trect& clip, bool approximate);

    // The layer under pixel (x, y) of the 3D view (camera, a width x height
    // viewport), or -1; u, v and u2, v2 receive the picture position of the
    // hit. A layer whose record carries the selection mark wins at once,
    // else the hit nearest its picture's centre (relative to the diagonal).
    // 2D layers are found through their view placement in the spherical or
    // cylindrical 2D view whose height is aspect times its width.
    static int getImageAt3D(const LayerImages& list, const VirtualCamera& camera, int x, int y, double* u, double* v,
                            double* u2, double* v2, int width, int height, bool spherical, bool, bool,
                            double aspect);
};

} // namespace kvl
