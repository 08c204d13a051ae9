// kvl::PanoramaTransform: re-projects one finished panorama (spherical or
// cylindrical, covering a known angular section) into another view: a
// rectilinear camera view, an upright rectilinear view whose verticals stay
// vertical, a little planet, or a cylindrical or spherical panorama of
// another orientation. It fills the tiled projection with one source and one
// output geometry and renders through a render path into a new in-memory or
// stream image. Besides rendering it answers what the flat view needs while
// the user moves it: the panorama pixel under an output pixel (transform),
// the output rows the panorama covers (getRenderHeight), the viewing angles
// of an output pixel (vectorAngles) and the adjustment that keeps a view
// inside the panorama (testConstraints).
// Members are public: callers set the output size and type, the camera, the
// view scale and the rotations before a render; every render rebuilds the
// projection. The source is not owned and must outlive the object.
// Thread contract: one caller at a time; inside a render only the tiles run
// on the worker pool, reading the members and the source.
// Failure: nothing is reported. renderPanoImage gives null without an
// in-memory source; an output type it does not know renders nothing.
#pragma once

#include "core/FOVSection.h"
#include "core/ImageTransform.h"
#include "core/MappedPoint.h"
#include "core/MappingTransform.h"
#include "core/Matrix4x4.h"
#include "core/PointD.h"
#include "core/ProgressInfo.h"
#include "core/ThreadPool.h"
#include "core/TransformType.h"
#include "core/VirtualCamera.h"
#include "render/Projection.h"

namespace kvl {

class PanoImage;
class RenderDestination;
namespace ZTRenderer {
class StreamImage;
}

class PanoramaTransform : public ZTRenderer::ProjectionWrap360 {
public:
    // The source kinds `image` may point to.
    static constexpr int kKindPanoImage = 0;
    static constexpr int kKindStreamImage = 1;
    // 359.9999 degrees: a section this wide closes the turn.
    static constexpr double kClosedSection = 6.283183561850334;

    PanoramaTransform(void* image, int kind, const _tFOVSection& sectionRadians, tTransformType sourceType,
                      void* colorContext, ProgressFn progressFunc, const _tprogress_info* progressInfo);

    // Output rows first..last the panorama covers in the current
    // rectilinear view, and their count.
    void getRenderHeight(int& first, int& last, int& height);
    // Replaces output pixel (p.x, p.y) of a rectilinear view of width x height
    // with pan, tilt (positive looks down) and horizontal fov (radians) by
    // the panorama pixel seen there. p.r is not touched.
    void transform(_t2DR& p, double pan, double tilt, double fov, int width, int height) const;
    // A new image of the current view (outWidth x covered rows), the
    // source's pixel type, owned by the caller; null without an in-memory
    // source. Pixels without data are white with the no-data alpha.
    PanoImage* renderPanoImage(tInterpolationMode mode, bool centredLongitudes);
    // A new 8-bit BGRA stream image of outWidth x outHeight, registered,
    // owned by the caller; sampled bilinearly, opaque white without data.
    // Null when a swap file of the stream source or of the view failed.
    ZTRenderer::StreamImage* renderDSImage(tInterpolationMode mode, bool flag);
    // The rectangle at (x, y) of w x h of the same view, rendered into a new
    // w x h stream image exactly as renderDSImage renders it (the web
    // viewer's cube tiles); null as there.
    ZTRenderer::StreamImage* renderDSTile(int x, int y, int w, int h);
    // Maps the current view of width x height into destination with its
    // top left corner at (xOffset, yOffset): a live preview drawn into a
    // widget's picture. Pixels the panorama does not cover get background
    // (0xRRGGBB); every pixel written is opaque. Rebuilds the projection
    // for that size (approximate). Nothing is drawn without an in-memory
    // source.
    void renderInto(RenderDestination* destination, int xOffset, int yOffset, int width, int height,
                    tInterpolationMode mode, uint32_t background);
    // Rebuilds the tiled projection for an output of width x height.
    void updateProjection(int width, int height, bool approximate, bool centredLongitudes);

    // Viewing angles (radians; tilt positive looks down) of an output pixel
    // of the view's current rectilinear camera.
    static void vectorAngles(const _tpointd& pixel, double& pan, double& tilt, const PanoramaTransform* view);
    // Adjusts a proposed pan, tilt and fov (conventions of transform) so
    // that the rectilinear view stays inside the panorama. The camera is
    // changed only while it runs.
    static void testConstraints(double* pan, double* tilt, double* fov, PanoramaTransform* view);

    tTransformType sourceType;
    int outputType = kTransformRectilinear;
    void* image;
    int imageKind;
    _tFOVSection section;
    int panoWidth = 1;
    int panoHeight = 1;
    bool closed = false;
    // The output size; hides the projection's own, which update sets.
    int outWidth = 100;
    int outHeight = 100;
    tmatrix4x4 clipRotation = identity4x4();
    tmatrix4x4 renderRotation = identity4x4();
    VirtualCamera camera{0.0, 0.0, 0.0, 45.0, 1.0, 160.0, 1.0, 10000000.0, 0, 0};
    double planetScale = 10.0;
    double sectionWidth = 0.0;
    double sectionHeight = 0.0;
    bool cropToPanorama = true;
    double pixelsPerRadian = 0.0;
    double horizonRow = 0.0;
    double viewScale = 1.0;
    ProgressFn progressFunc;
    const _tprogress_info* progressInfo;
    void* colorContext;

private:
    // The inverse destination record of the rectilinear view (type 1).
    ZTRenderer::mappingTransform rectilinearInverse(int width, int height) const;
};

} // namespace kvl
