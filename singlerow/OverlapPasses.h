// kvl::singlerow::OverlapPasses: the stages of a single-row stitch that act
// on every neighbouring pair at once: the overlap check that keeps two warped
// neighbours from overlapping by more than half the smaller photo, the
// details alignment of all overlaps (one overlap per worker, or the tiles a
// project file stored put back without searching), and warp and blend of all
// overlaps (histogram warp on four workers, right strips before left ones,
// then the blends one by one).
// The stitch driver owns the photos and overlaps and hands them in; the
// passes report progress and status through the host table and return
// failure as false. Called from the GUI thread.
#pragma once

#include "project/TileOffset.h"

#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace kvl {

class PanoImage;

namespace singlerow {

class Overlap;

// A stored tile block holds an int count and that many 24-byte tile records;
// a block from a file claiming more tiles than this is not believed (a
// 16-pixel tile grid over a 100-megapixel strip stays far below it).
constexpr int32_t kMaxStoredTiles = 1 << 20;

// The blend band a project file stored for one overlap: first and last column.
struct StoredBlendBand {
    int32_t first = 0;
    int32_t last = 0;
};

// Tiles decoded from a stored block; false when the block is malformed
// (too short for its count, a negative or implausible count).
bool decodeTileBlock(const QByteArray& block, std::vector<_tileoffset>& tiles);
// The stored form of a tile list.
QByteArray encodeTileBlock(const std::vector<_tileoffset>& tiles);
// Tiles from a file are believed only when they could have come from the
// search or the details editor on a width x height overlap: every tile a
// non-empty rectangle inside it (an empty one on an overlap without area,
// where neighbours are set apart), together covering no more than it (the
// leaves of the search do not overlap), each offset within
// kMaxTileOffsetFactor times the overlap's larger side.
bool tilesFitOverlap(const std::vector<_tileoffset>& tiles, int32_t width, int32_t height);
// A hand-set displacement may reach beyond the overlap, not beyond this many
// times its larger side: the pixels would come from outside both photos.
constexpr int64_t kMaxTileOffsetFactor = 2;

// Cuts back the overlap of left and right when it exceeds half the smaller
// full warped width and the right photo's check is pending; clears the flag.
void MaxOverlapCheck(PanoImage* left, PanoImage* right);

// The horizontal overlaps a user may give a pair (the alignment step's box
// and drag) whose narrower photo is `narrower` pixels wide in full: from the
// settings' minimum share (at most 16 pixels) plus one to their maximum
// share, but never beyond half the photo, which no cut then takes back.
struct OverlapRange {
    int lowest, highest;
};
OverlapRange editableOverlaps(int narrower);

class OverlapPasses {
public:
    struct Settings {
        bool noDetails = false;     // documents: no details alignment
        bool blendOverlaps = false; // copied into every overlap (adaptive seams)
    };

    // images: the row's working photos in order; overlaps: one per pair
    // (entry k joins images k and k + 1, null where it is missing). Both
    // stay the caller's. stage, when given, receives the stage counter.
    OverlapPasses(const std::vector<PanoImage*>& images, const std::vector<Overlap*>& overlaps,
                  Settings settings, int32_t* stage = nullptr);
    ~OverlapPasses();

    void MaxOverlapCheck(int index);

    // Details alignment of every overlap. tilesA (one block per overlap, an
    // empty block meaning none) and tilesB (one band per overlap) are what a
    // project file stored, or null. False with fewer than two photos or a
    // missing overlap.
    bool AlignDetailsAll(const std::vector<QByteArray>* tilesA, const std::vector<StoredBlendBand>* tilesB);
    // True when the last AlignDetailsAll met a stored block that does not
    // decode or does not fit its overlap (it then failed).
    bool storedTilesDamaged() const { return damaged; }

    // Warps every unblended overlap for its histograms (four workers) and
    // blends them one by one; false with fewer than two photos or when the
    // user cancels (overlaps blended so far stay blended).
    bool WarpNBlendAll();

    // The loop bodies, one overlap each (public for the tests). The warp
    // runs in two passes over all overlaps: warp_right_loop warps the right
    // photo's strip, warp_loop then the left photo's strip and measures the
    // strip histograms.
    void align_details_loop(int index);
    void warp_right_loop(int index);
    void warp_loop(int index);

private:
    void setStage(int32_t value);

    std::vector<PanoImage*> images;
    std::vector<Overlap*> overlaps;
    Settings settings;
    int32_t* stage;
    const std::vector<QByteArray>* tilesA = nullptr;
    const std::vector<StoredBlendBand>* tilesB = nullptr;
    std::atomic<bool> success{true};
    std::atomic<bool> damaged{false};
    // Right strips the histogram pass needs from the first warp pass: only
    // where the next overlap writes into the same columns of the photo.
    std::vector<std::unique_ptr<PanoImage>> rightStrips;
    // True when overlap index + 1 warps columns of their shared photo that
    // overlap index's right strip covers.
    bool stripsMeet(int index) const;
    // Overlap index with the blend setting copied in; null when it is
    // missing or already blended.
    Overlap* toWarp(int index) const;
};

// Progress of the overlap passes: the first half of the bar.
void details_prog(int done, int total);

} // namespace singlerow
} // namespace kvl
