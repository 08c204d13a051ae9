// kvl::ZTRenderer::NFT: the seam between the accumulated panorama (the
// result) and a new image at one pyramid level. Every overlap pixel goes to
// the image in whose covered area it lies deeper (city-block distance to the
// nearest pixel the image does not cover), so the seam runs along the middle
// of the overlap; optionally the seam is then moved onto cheap paths.
// The blenders build one record per render and call createImageMasks and
// nearestFeatureTransform once per new image, on the calling thread; the two
// distance transforms run on the pool. Nothing is reported: out of memory
// propagates as std::bad_alloc.
#pragma once

#include "core/Rect.h"
#include "core/StreamImage.h"

#include <cstdint>

namespace kvl::ZTRenderer {

// Coverage flags written by createImageMasks (mask pixel type 256).
constexpr uint8_t kFlagResult = 0x40;
constexpr uint8_t kFlagNew = 0x80;
constexpr uint8_t kFlagOverlap = kFlagResult | kFlagNew;
// Seam mask values: keep the accumulated result, or take the new image.
constexpr uint8_t kSeamKeepResult = 255;
constexpr uint8_t kSeamTakeNew = 0;
// A 16-bit inverted alpha below this holds data.
constexpr uint16_t kNoDataAlpha = 0xFF00;

using SeamProgress = void (*)(int, int);

struct NFT {
    int32_t width = 0;
    int32_t height = 0;
    bool optimizeSeams = false;
    bool wrap360 = false;
    SeamProgress progress = nullptr;
    // Set when a swap file of a scratch image failed during
    // nearestFeatureTransform: the seam it wrote may be wrong.
    bool swapFailed = false;

    // Coverage flags of every pixel into mask; the overlap's bounding box
    // grown by one pixel where room is left into rect (right, bottom
    // exclusive). Both sources hold four 16-bit words per pixel, the fourth
    // the inverted alpha.
    void createImageMasks(StreamImage* result, StreamImage* image, StreamImage* mask, _trect& rect);

    // Turns the coverage flags inside *rect into the seam mask. The four level
    // images and singleRowOverlap are read only with optimizeSeams; callers
    // that never optimise may pass null.
    void nearestFeatureTransform(StreamImage* mask, _trect* rect, bool wrap, StreamImage* resultSeam,
                                 StreamImage* imageSeam, StreamImage* resultCoarse,
                                 StreamImage* imageCoarse, int singleRowOverlap);

    // Fills the two depth images from the flags inside rect, runs both
    // distance transforms in parallel and writes the comparison into mask.
    void applyDistanceTransforms(StreamImage* mask, const _trect& rect, StreamImage* resultDepth,
                                 StreamImage* imageDepth);

    // Grows the keep-the-result area (bytes of 192 and more) inside rect by
    // about one pixel: a forward pass spreads each such pixel left and into
    // the row above, a backward pass over rows rect.bottom - 1 down to 0 right
    // and into the row below. Bands of rows on the pool.
    void growKeepArea(StreamImage* mask, const _trect& rect) const;

private:
    // This seam is optimised: optimizeSeams and all four level images given.
    bool optimising = false;

    void tick() const
    {
        if (progress)
            progress(-1, -1);
    }
};

// Work record of one pair of distance transforms.
struct GrassfireJob {
    void* unused = nullptr;
    StreamImage* resultDepth = nullptr;
    StreamImage* imageDepth = nullptr;
    _trect rect;
    bool wrap360 = false;
};

// Exact two-pass city-block distance transform of one depth image (index 0
// the result's, any other the new image's) inside the job's rectangle:
// covered pixels (value > 0) get their distance to the nearest uncovered one;
// the rectangle's border counts as far away. Holds at most two rows.
void grassfireDistanceFunc(int index, void* job);

} // namespace kvl::ZTRenderer
