// kvl::Renderer: operations on whole panoramas. getMapping and
// getInverseMapping turn an angular section (or, for documents, a plane
// section) of an output size into the mapping records of the point mapper;
// imgBoundingBox finds the angular bounds of one input image, getValidSection
// the part of a section a set of images covers; projectImages renders a list
// of sources into an output through the tiled projection and the render's
// line writers. Users: the 2D preview, the automatic crop and horizon
// commands, the full-view zoom, the overlay images and the pyramid blender.
// Thread contract: static operations on the caller's thread; only the tiles
// of projectImages run on the workers. Failure: a render over render sources
// reports swap files that failed; otherwise a
// degenerate section gives infinite scales, an image set that covers nothing
// an empty section, and an output nothing reaches stays untouched.
#pragma once

#include "core/FOVSection.h"
#include "core/ImageDimension.h"
#include "core/MappingTransform.h"
#include "core/ProgressInfo.h"
#include "core/Rect.h"
#include "core/ThreadPool.h"
#include "core/TransformType.h"
#include "project/InputImage.h"
#include "render/Projection.h"
#include "render/RenderPath.h"

#include <functional>
#include <vector>

namespace kvl {

class ColorManagement;

// One source's destination rectangle in a render.
struct ImageBoundingBox {
    int value = 0;
    int image = 0;
    _trect rect{-1, -1, -1, -1};
};

class Renderer {
public:
    // The forward record of a panorama or view of width x height showing the
    // section (degrees; plane units for the flat type).
    static ZTRenderer::mappingTransform getMapping(int width, int height, const _tFOVSection* section,
                                                   tTransformType type);
    // The inverse record; differs from getMapping only for the flat type.
    static ZTRenderer::mappingTransform getInverseMapping(int width, int height, const _tFOVSection* section,
                                                          tTransformType type);

    // The image's bounds in degrees, tilts positive upward. True when the
    // image crosses pan 0 within the section's tilts or contains a pole;
    // then panMin may exceed panMax (the range runs through 360).
    static bool imgBoundingBox(InputImage* image, tInputSize size, double* panMin, double* panMax,
                               double* tiltMin, double* tiltMax, const _tFOVSection* section);
    // Shrinks section to what the images cover (bounds of input size 1).
    static void getValidSection(const std::vector<InputImage*>& images, tInputSize unused, _tFOVSection* section);
    // The same with each source's own image and size.
    static void getValidSection(const std::vector<ZTRenderer::SourceGeometry>& images, _tFOVSection* section);

    // Renders the sources into an output of size showing section: the
    // projection's tiles go through lines, whose render path (line type 3 or
    // 4 by the destination, stripe release) the caller has built over the
    // same source list. With covered, the box of everything rendered is
    // stored there, (-1, -1, -1, -1) when nothing was. With boxes, each
    // source's destination rectangle is appended as (0, index, rect), sorted
    // by top, and beforeMapping runs with them before any pixel is mapped.
    static void projectImages(const std::vector<ZTRenderer::SourceGeometry>& images, ZTRenderer::ILineWriters* lines,
                              const tImageDimension& size, _trect* covered, const _tFOVSection* section,
                              tTransformType type, const ProgressFn& progress, const _tprogress_info* progressInfo,
                              std::vector<ImageBoundingBox>* boxes = nullptr,
                              const std::function<void(std::vector<ImageBoundingBox>*)>& beforeMapping = {});

    // The same over render sources drawn into destination by the render
    // path: line type 3 into destinations of 4 bytes per pixel, 4 into any
    // other, streamed copies released behind each stripe, pixels without a
    // sample left as they are. The sources are rendered in memory (a source
    // whose streaming changes is bound again). boxes and cm are not used.
    // False when a swap file of the destination or of a streamed copy
    // failed, so that lines hold fill instead of the panorama.
    static bool projectImages(std::vector<RenderImage>& images, RenderDestination* destination,
                              const tImageDimension& size, _trect* covered, std::vector<ImageBoundingBox>* boxes,
                              const _tFOVSection* section, tTransformType type, const ProgressFn& progress,
                              const _tprogress_info* progressInfo, ColorManagement* cm, tBlendMethod blend,
                              int offsetX, int offsetY);
    // The hook of the streamed render: (boxes, sources, false, cm), before
    // any pixel is mapped.
    using PreloadHook =
        std::function<void(std::vector<ImageBoundingBox>*, std::vector<RenderImage>&, bool, ColorManagement*)>;
    // The same from streamed copies of the sources, copying each sample: with
    // boxes, each source's rectangle becomes its boundingRect (its copy goes
    // once the stripes pass it) and is appended to boxes, sorted by top.
    // Copies still held at the end are deleted. The blend argument is not
    // used. False as above.
    static bool projectImages(std::vector<RenderImage>& images, RenderDestination* destination,
                              const tImageDimension& size, _trect* covered, std::vector<ImageBoundingBox>* boxes,
                              const _tFOVSection* section, tTransformType type, const ProgressFn& progress,
                              const _tprogress_info* progressInfo, ColorManagement* cm, tBlendMethod unused,
                              const PreloadHook& hook);

    // The destination rectangle of each prepared source, in source order:
    // the union of its rectangles, (-1, -1, -1, -1) without any.
    static std::vector<_trect> sourceRects(const ZTRenderer::Projection& projection);
};

} // namespace kvl
