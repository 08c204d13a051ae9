// What the project model reads and writes of the single-row stitcher's
// overlaps, and the stage operations it has the stitcher run around them:
// the edit-mode snapshot copies tile lists and blend zones and, on Reset,
// puts them back and has the affected strips warped or blended again.
// kvl::singlerow::OverlapAccess is one overlap (the pair of images k, k + 1);
// kvl::singlerow::OverlapListAccess is the stitcher's list of them in row
// order. The single-row stitcher implements both; tests use small stand-ins.
// GUI thread only. The operations report nothing.
#pragma once

#include "project/TileOffset.h"

#include <cstdint>
#include <vector>

namespace kvl {

class PanoImage;

namespace singlerow {

class OverlapAccess {
public:
    virtual ~OverlapAccess() = default;

    // The tiles of the details alignment with their offsets, in list order.
    virtual std::vector<_tileoffset>& tileOffsets() = 0;

    // The blend zone: first and last column of the blended band inside the
    // overlap, as the blending panel and the blending mouse tool set them.
    virtual int32_t blendStart() const = 0;
    virtual int32_t blendEnd() const = 0;
    virtual void setBlendZone(int32_t start, int32_t end) = 0;

    // The overlap's copy of the adaptive-blending option, taken when it was
    // last warped.
    virtual bool adaptiveBlending() const = 0;

    // True while the overlap is in manual fine-tuning (it holds its
    // fine-tune preview image).
    virtual bool inFineTuning() const = 0;
    // True while the blend editor works on this overlap (it holds the two
    // warped, unblended strips that manual_overlap_blend blends from).
    virtual bool hasBlendBuffers() const = 0;

    // Redraws the fine-tune preview of one tile after its offset changed.
    virtual void tile_preview(unsigned tile) = 0;
    // Warps the overlap's tiles and blends its strip again.
    virtual void WarpNBlend() = 0;
    // Blends the strip again with the current blend zone from the blend
    // buffers and copies it into the image rows; needs hasBlendBuffers().
    virtual void manual_overlap_blend() = 0;
    // Leaves manual fine-tuning: the right image gets its pixels back and the
    // overlap is warped and blended again; needs inFineTuning().
    virtual void exit_manual_finetune() = 0;
};

class OverlapListAccess {
public:
    virtual ~OverlapListAccess() = default;

    // Overlap k lies between images k and k + 1; null outside the list.
    virtual int overlapCount() const = 0;
    virtual OverlapAccess* overlapAt(int k) = 0;

    // Rolls the document back to before warp-and-blend and, with rewarp,
    // warps and blends every overlap again.
    virtual void restoreBlended(bool rewarp) = 0;
    // Starts blend editing of overlap k: the other overlaps drop their blend
    // buffers, k's two warped halves are reloaded, its buffers rebuilt and its
    // strip blended with its current blend zone.
    virtual void restoreBlendedOverlap(int k) = 0;

    // Reload the right or the left half of a working copy's warped pixels
    // from its backup, so that an overlap can be warped again.
    virtual void reloadWarpedRightHalf(PanoImage* workImage, bool flag) = 0;
    virtual void reloadWarpedLeftHalf(PanoImage* workImage, bool flag) = 0;
};

} // namespace singlerow
} // namespace kvl
