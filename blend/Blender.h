// kvl::ZTRenderer::Blender: the abstract base of the multi-band blenders.
// It picks the batches of mutually non-overlapping images that one pass of
// the generic render blends (fillRenderPipeline) and copies a finished
// stream image into an in-memory image (streamToPanoImage). The render
// pipeline reaches the blender through BlendImageSource and the seam code
// through SeamSource, both handed to render by its caller. Runs on the
// calling thread; out of memory throws std::bad_alloc.
#pragma once

#include "blend/BlenderOptions.h"
#include "core/FOVSection.h"
#include "core/Pixel.h"
#include "core/Rect.h"
#include "core/TransformType.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace kvl {
class PanoImage;
}

namespace kvl::ZTRenderer {

class StreamImage;

// The images of a generic render as the render pipeline offers them.
class BlendImageSource {
public:
    virtual ~BlendImageSource() = default;
    virtual int imageCount() const = 0;
    // The first image's scale: its width in pixels for flat output, else its
    // horizontal field of view in degrees; -1 when it has no image.
    virtual double firstImageScale() const = 0;
    // Bytes per pixel times width times height of the first image's source.
    virtual int64_t firstImageBytes() const = 0;
    // Whether images a and b overlap by the nine-point test, any direction
    // of one within marginDeg of the other.
    virtual bool overlaps(int a, int b, double marginDeg) const = 0;
    // Projects the listed images into level 0 (signed 16-bit at half scale;
    // pixels it does not cover keep no data) and reports the rectangle it
    // wrote. False on failure or cancel.
    virtual bool projectImages(const std::vector<int>& images, StreamImage& level0, _trect& written) = 0;
    // A pass is over: drops what the listed images hold for it.
    virtual void releasePass(const std::vector<int>& images) {}
};

// The seam code as the generic render calls it on the seam level.
class SeamSource {
public:
    virtual ~SeamSource() = default;
    // Writes the seam into `mask`: 255 keeps the result, 0 takes the new
    // image. `result` and `current` are the two pyramids' levels at the seam
    // level (their alphas give the coverage; with `optimize` the result is
    // collapsed to that level and the seam may move onto cheap paths, using
    // the two images one level coarser when they exist). rect comes in as
    // the area the new image touched and goes out as the area the seam was
    // written in. False on failure.
    struct SeamLevels {
        StreamImage* result = nullptr;
        StreamImage* current = nullptr;
        StreamImage* mask = nullptr;
        StreamImage* resultCoarse = nullptr;
        StreamImage* currentCoarse = nullptr;
    };
    virtual bool computeSeam(const SeamLevels& levels, _trect& rect, bool wrap360, bool optimize) = 0;
};

using BlendProgressFn = std::function<void(int, int)>;
using BlendCancelFn = std::function<int()>;

class Blender {
public:
    virtual ~Blender() = default;

    // Output section in degrees, projection and level-0 size.
    virtual void update(const _tFOVSection& section, tTransformType type, int32_t width, int32_t height) = 0;
    // Blends every image of the source into a new stream image that the
    // caller then owns. False on failure or cancel (output stays null).
    virtual bool render(StreamImage*& output, BlendImageSource& images, SeamSource& seams,
                        const BlendProgressFn& progress, const BlendCancelFn& cancel) = 0;
    // Fixes the level count and returns the estimated temporary storage of
    // a blend in bytes; firstImageScale as BlendImageSource gives it.
    virtual int64_t memoryNeeded(double firstImageScale) = 0;
    // Picks the images of the next pass into pipeline (list indices).
    virtual void fillRenderPipeline(std::vector<int>& pipeline, BlendImageSource& images, bool mostConnectedFirst);

    // Copies rows 0..rows-1 of source into destination (a new image of
    // type `type` when null, which the caller owns), column x taken from
    // source column x - shift (cyclic), every pixel made opaque. Null when
    // source is null.
    static PanoImage* streamToPanoImage(StreamImage* source, tPixelType type, int rows, PanoImage* destination,
                                        int shift);
    // The same copy for rows first..last-1 only, into a destination that
    // has its memory; rows outside either image are left out. The caller
    // may then drop the source's rows it has passed.
    static void streamRowsToPanoImage(StreamImage* source, PanoImage* destination, int first, int last, int shift);

    BlenderOptions* options = nullptr;
    _tFOVSection fovSection;
    int32_t width = 0;
    int32_t height = 0;
    tTransformType projectionType = kTransformSpherical;
    bool wrap360 = false;
    // Generic render: images not yet blended and one done flag per image.
    int32_t pendingImages = 0;
    std::vector<uint8_t> imageDone;
};

} // namespace kvl::ZTRenderer
