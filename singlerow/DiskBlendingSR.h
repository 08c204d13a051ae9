// kvl::singlerow::DiskBlendingSR: the single-row pipeline's form of the
// multi-band blender. The overlap form blends the overlap strip of two
// neighbouring photos completely: both strips enter a pyramid each, a
// nearest-feature seam is found on a reduced level (the left photo owns the
// strip's left end, the right photo its right end), the strip is merged band
// by band under a whole-strip cross-fade at the coarsest level, and the
// blended colours go back into both photos. The panorama form is the blender
// of a single-row render, whose caller drives the level operations.
// One thread calls it; the level operations spread over the pool. Out of
// memory propagates as std::bad_alloc.
#pragma once

#include "blend/DiskBlending.h"
#include "core/ImageData.h"
#include "core/FOVSection.h"
#include "core/Rect.h"
#include "core/ImageScale.h"
#include "core/ImageTransform.h"
#include "core/TransformType.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kvl {

class PanoImage;

namespace singlerow {

class Overlap;

// A blend mask: bits as the project's masks keep them.
struct BlendMaskDelete {
    void operator()(BinaryImage* mask) const;
};
using BlendMask = std::unique_ptr<BinaryImage, BlendMaskDelete>;
BlendMask newBlendMask(int32_t width, int32_t height);
inline bool maskBit(const BinaryImage& m, int x, int y)
{
    return m.data[size_t(y) * size_t(m.bytesPerLine) + size_t(x >> 3)] & (0x80 >> (x & 7));
}

// The cross-fade of an overlap's coarsest blend level: one row of width w,
// 255 at the left (left photo) falling smoothly to 0 at the right.
std::vector<uint8_t> crossFadeRow(int w);

class DiskBlendingSR : public ZTRenderer::DiskBlending {
public:
    // Overlap form: the two rectangles have the same size (the left one's).
    DiskBlendingSR(PanoImage* left, PanoImage* right, const _trect* leftRect, const _trect* rightRect,
                   ZTRenderer::BlenderOptions& options);
    // Panorama form.
    DiskBlendingSR(const _tFOVSection& section, tTransformType type, int32_t width, int32_t height, bool wrap,
                   ZTRenderer::BlenderOptions& options);

    // Blends the strip into both photos; returns the blend mask (set on the
    // left photo's side of the seam), owned by the caller. Null for an
    // empty strip.
    BlendMask overlapBlend();

    // A rectangle of an 8- or 16-bit photo into a level-0 image at pyramid scale.
    static void copy2pyramid(PanoImage* photo, ZTRenderer::StreamImage* level, _trect rect);
    // Marks the right (or left) column and b = (w - 1) / 2 pixels of the top
    // and bottom rows from that side as without data; returns the old alphas.
    static std::vector<uint16_t> setInvalidEdge(ZTRenderer::StreamImage* level, bool rightSide);
    static void resetInvalidEdge(ZTRenderer::StreamImage* level, bool rightSide, const std::vector<uint16_t>& saved);
    // 3 x 3 blur (1 2 1 / 2 4 2 / 1 2 1) of an 8-bit mask over its pixels
    // other than 255; other pixel types are left alone.
    static void maskBlur(ZTRenderer::StreamImage* image);

    // A photo into a level-0 image through the mapping quadrilateral (the
    // stitched panorama's points of the output corners), row by row on the
    // calling thread: 16-bit photos through table16, 8-bit photos through
    // their own tone table; halve puts the colours at pyramid scale. Each
    // row is walked from its first point inside the photo to the first
    // point that leaves it; every sample there is written.
    static void map2pyramidSingle(PanoImage* photo, ZTRenderer::StreamImage* destination, const _tmapping* mapping,
                                  tInterpolationMode mode, const uint16_t* table16, bool halve);
    // An overlap's blend mask into an 8-bit image through the mapping: 255
    // left of the blend zone, 0 beyond the mask, the sampled mask between
    // (inverted with invert); scale: working copies per panorama pixel.
    static void mapBinary2Alpha(Overlap* overlap, ZTRenderer::StreamImage* image, const _tmapping* mapping,
                                bool invert, double scale);

    // Panorama form: merges the current pyramid, built as Gaussian levels
    // only, into the result under the mask pyramid, level by level from
    // level 0 within rect (halved from level to level). Each stripe of a
    // current level becomes its Laplacian band right before it is merged,
    // so the level is walked once; rows merge as mergeLevels merges them.
    // With resultBands the result pyramid is Gaussian too and its stripes
    // become Laplacian bands the same way. firstLevelMerged, when given, is
    // called once level 0 is merged and its current level discarded.
    void laplaceAndMerge(_trect rect, bool resultBands, const std::function<void()>& firstLevelMerged = {});

    const _trect* leftRect = nullptr;
    const _trect* rightRect = nullptr;
    PanoImage* leftImage = nullptr;
    PanoImage* rightImage = nullptr;

private:
    void endBands(ZTRenderer::StreamImage* mask);
    void crossFadeCoarsest();
    void expandWeights();
    void writeBack();
};

} // namespace singlerow
} // namespace kvl
