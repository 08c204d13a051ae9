// kvl::singlerow::Overlap: one neighbouring pair of a single-row project
// (image i and i + 1, both warped into the single-row projection, the right
// one placed by its overlap width and vertical offset). It finds a field of
// local displacements by a recursive tile search, resamples both photos'
// strips through it so that they meet, and blends the blend zone with the
// multi-band overlap blender. It also serves the details editor
// (live tile previews while offsets are edited by hand) and the blend
// editor (re-blending from kept strips when the zone moves).
//
// Overlap coordinates: column x in [0, width), row y in [0, height); point
// (x, y) is left pixel (x + Lw - ov, y + max(dy, 0)) and right pixel
// (x, y + max(-dy, 0)), Lw the left width, ov and dy the right image's
// overlap width and vertical offset.
//
// The tile search of different overlaps may run in parallel; blending and
// the editors run on one thread. Preconditions are the callers' duty.
#pragma once

#include "core/Histogram.h"
#include "core/Point.h"
#include "core/Rect.h"
#include "project/OverlapAccess.h"
#include "project/TileOffset.h"
#include "singlerow/DiskBlendingSR.h"
#include "singlerow/ImageCompare.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace kvl {

class PanoImage;
class timageMem;
class Config;

namespace singlerow {

// The settings of the tile search: minimum tile size, maximum depth, search
// range in percent of the tile size, contrast threshold.
struct OverlapSearchValues {
    std::atomic<int32_t> v[4];
    OverlapSearchValues() : v{16, 6, 66, 9} {}
    int32_t operator[](int i) const { return v[i].load(std::memory_order_relaxed); }
    // Minimum tile size 8..32 (16 unset), depth 2..8 (6 unset).
    void set(int32_t minTile, int32_t depth);
};

class Overlap : public OverlapAccess {
public:
    static OverlapSearchValues vals;

    std::vector<_tileoffset> tiles;
    std::vector<_tileoffset> savedTiles;
    PanoImage* left;
    PanoImage* right;
    Histogram leftHistogram, rightHistogram;
    int32_t width = 0, height = 0;
    int32_t alignedWidth = 0, alignedOffsetY = 0;
    int32_t blendZoneStart = 0, blendZoneEnd = 0; // blended columns [start, end)
    std::atomic<int32_t> progressCount{0};
    int32_t progressTotal = 0;
    std::vector<int> selectedTiles;
    PanoImage* finetuneBackup = nullptr;
    Histogram leftStripHistogram, rightStripHistogram;
    bool adaptive;
    PanoImage* leftBlendBuffer = nullptr;
    PanoImage* rightBlendBuffer = nullptr;
    // Blend mask of the last blend over the blend zone: a set bit lies on
    // the left photo's side of the seam. Null before the first blend.
    BlendMask blendMask;
    int32_t index, overlapCount;
    // Colour of tile previews where neither photo has data (B, G, R bytes).
    uint8_t editorBackground[3] = {0x80, 0x80, 0x80};
    bool differenceView = false;

    Overlap(PanoImage* left, PanoImage* right, bool adaptive, int index, int count);
    ~Overlap() override;
    Overlap(const Overlap&) = delete;
    Overlap& operator=(const Overlap&) = delete;

    void Reinit();
    // Leaf estimate of the tile search for the current size and settings.
    int32_t leafEstimate() const;
    // The whole search as the drivers start it (nothing when width is 0).
    void alignDetails(bool progress);
    void finetune_rek(_trect rect, tpoint offset, int step, int depth, bool progress);
    void finetune_quarter(_trect rect, tpoint offset, int depth, bool splitAcrossX, bool progress);
    // Field of width x height pairs of floats (dx, dy), zeroed by the caller.
    void tile_warp(timageMem* field, bool leftSide, bool progress);
    // A zeroed width x height field holding one side's tile displacements.
    std::unique_ptr<timageMem> displacementField(bool leftSide);
    void do_overlapping_hist(const PanoImage* leftStrip, const PanoImage* rightStrip);
    void multiband_overlap_blend();
    // The blend settings of a zone: the seam pass only with the Adaptive
    // option and a zone wider than 24 columns.
    static ZTRenderer::BlenderOptions blendOptions(bool adaptive, int zoneWidth);
    // Resamples both photos' strips through the tile field and recomputes
    // the strip histograms: the first half of WarpNBlend, which the passes
    // over all overlaps run in parallel before blending one by one.
    void warpStrips();
    // warpStrips in two halves, for passes that warp neighbouring overlaps
    // at once: warpRightStrip warps the right photo's strip (into the photo)
    // and returns it (null for an empty strip); warpLeftStrip warps the left
    // photo's strip and recomputes the histograms against rightStrip, or,
    // when that is null, against the right photo's strip columns as
    // warpRightStrip left them. The right side first gives the same pixels
    // as warpStrips: the two sides write different photos.
    std::unique_ptr<PanoImage> warpRightStrip();
    void warpLeftStrip(const PanoImage* rightStrip);

    // OverlapAccess
    std::vector<_tileoffset>& tileOffsets() override { return tiles; }
    int32_t blendStart() const override { return blendZoneStart; }
    int32_t blendEnd() const override { return blendZoneEnd; }
    void setBlendZone(int32_t start, int32_t end) override;
    bool adaptiveBlending() const override { return adaptive; }
    bool inFineTuning() const override { return finetuneBackup != nullptr; }
    bool hasBlendBuffers() const override { return leftBlendBuffer && rightBlendBuffer; }
    void tile_preview(unsigned tile) override;
    void WarpNBlend() override;
    void manual_overlap_blend() override;
    void exit_manual_finetune() override;

    // Enters manual fine-tuning (tiles searched when empty, backup of the
    // right image's overlap columns, previews, left area marked).
    void enter_manual_finetune();
    // Warps both strips into the blend buffers (blend editing).
    void makeBlendBuffers();
    void deleteBlendBuffers();

    // Overlap geometry.
    int leftX0() const;
    int leftY0() const;
    int rightY0() const;
    // True when the width x height strip lies inside both photos as they
    // are now. A photo narrowed or moved since the last Reinit (a re-crop
    // without re-initialising) fails it; nothing that writes the strip back
    // into the photos runs then.
    bool stripFitsPhotos() const;
    // The left and right shares of an offset at a tile centre column.
    void shares(int centreX, tpoint offset, int& sx, int& sy) const;

private:
    // Warps one side through the tiles into strip (and the photo).
    void warpSide(bool leftSide, PanoImage* strip);
    // Adds every tile's share of its displacement (dx, dy pairs) to row y
    // of a rows x columns field, tile after tile.
    void addTileShifts(float* row, int64_t y, int64_t rows, int64_t columns, bool leftSide) const;
    // Whether source is the side's photo and strip can hold its warped strip.
    bool canWarp(const PanoImage* source, const PanoImage* strip, bool leftSide) const;
    // Row i of the side's strip, from the photo through the row's shifts f.
    void warpRow(PanoImage* source, PanoImage* strip, const float* f, int i, bool leftSide) const;
    void copyStripBack(PanoImage* source, const PanoImage* strip, bool leftSide) const;
    void markLeftArea();
};

} // namespace singlerow
} // namespace kvl
