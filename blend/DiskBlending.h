// kvl::ZTRenderer::DiskBlending: multi-band (Laplacian pyramid) blending with
// every level held in a disk-streamed image, so that panoramas far larger
// than memory can be blended. Four pyramids (result, image being added,
// weights, seam copy) and the level operations on them: allocation, Gaussian
// reduction, Laplacian expansion, weight pyramid from a seam, merge,
// collapse with hole filling and pole smoothing, storage estimate.
// Level operations are called from one thread and spread 64-row stripes and
// column blocks over the worker pool. Swap-file failures of any level set
// swapFailed; out of memory throws std::bad_alloc.
#pragma once

#include "blend/Blender.h"
#include "blend/PmdImage.h"

#include <cstdint>
#include <memory>

namespace kvl::ZTRenderer {

class StreamImage;

// What the expand step does with the expanded coarse value.
enum laplaceType : int32_t {
    laplaceSubtract = 0, // fine -= value: builds the Laplacian
    laplaceAdd = 1,      // fine = clamp(fine + value): collapse
    laplaceReplace = 2,  // fine = clamp(value)
    laplaceAddFill = 4,  // collapse after pyramid inpainting: holes become marker pixels first
};

// One expansion of a coarse level into a rectangle of the finer one, as
// buildLaplaceLevel_mp does it (fullSupport: only where all 64 weights have
// data; doubleOut: colours doubled to 16 bits and alpha opaque after;
// opaqueOut: then every pixel's alpha opaque, holes keeping their colours,
// as setAlphaValid leaves them).
struct LaplacePass {
    StreamImage* fine = nullptr;
    StreamImage* coarse = nullptr;
    _trect rect{0, 0, 0, 0};
    laplaceType type = laplaceSubtract;
    bool wrap = false;
    bool fullSupport = false;
    bool doubleOut = false;
    bool opaqueOut = false;
};

// Seams by the nearest-feature transform: every overlap pixel goes to the
// image it lies deeper in; optimised seams are moved onto cheap paths.
class NearestFeatureSeams : public SeamSource {
public:
    // False when a swap file of the seam's scratch images failed.
    bool computeSeam(const SeamLevels& levels, _trect& rect, bool wrap360, bool optimize) override;
};

// The weight generator of the merge's dither. A merge starts one afresh
// for every row (forRow), so the dither of a pixel depends on its row and
// column alone, never on how rows or columns were shared among workers:
// the blend is the same on any worker count.
struct DitherSeed {
    uint32_t s = 12345678u;
    // The generator of row `row` (and, for a merge in column blocks, of the
    // block `part`): the first state mixed with both, so that neighbouring
    // rows do not repeat each other's pattern.
    static DitherSeed forRow(int32_t row, int32_t part = 0)
    {
        uint32_t h = 12345678u ^ (uint32_t(row) * 0x9E3779B1u) ^ (uint32_t(part) * 0x85EBCA77u);
        h ^= h >> 15;
        h *= 0x2C1B3C6Du;
        h ^= h >> 13;
        return DitherSeed{h};
    }
    // Next value in [0, 32767].
    int next()
    {
        s = s * kMultiplier + kIncrement;
        return int((s >> 16) & 32767u);
    }
    // The generator as `steps` calls of next() leave it, in a few dozen
    // multiplications: one sequence can then be cut into rows that workers
    // dither apart, every pixel still with its own value of the sequence.
    DitherSeed ahead(uint64_t steps) const
    {
        uint32_t mul = 1u, add = 0u; // the steps taken so far, as x -> mul x + add
        uint32_t a = kMultiplier, c = kIncrement; // 2^k steps
        for (; steps != 0; steps >>= 1) {
            if (steps & 1u) {
                mul *= a;
                add = add * a + c;
            }
            c *= a + 1u;
            a *= a;
        }
        return DitherSeed{s * mul + add};
    }

    static constexpr uint32_t kMultiplier = 214013u;
    static constexpr uint32_t kIncrement = 2531011u;
};

using LevelProgressFn = std::function<void(int, int)>;

class DiskBlending : public Blender {
public:
    // Levels coarser than this number are never built.
    static constexpr int kMaxLevels = 29;
    // Smallest side of a level that is reduced further; the single-row
    // blends of an overlap strip and of a whole row go further down.
    static constexpr int kMinLevelSize = 20;
    static constexpr int kMinLevelSizeOverlap = 14;
    static constexpr int kMinLevelSizePanorama = 8;
    // Rows per stripe of the level operations.
    static constexpr int kStripeRows = 64;
    // Pixel counts from which seams are computed on level 3 and level 2.
    static constexpr int64_t kSeamLevel3Pixels = 419430401;
    static constexpr int64_t kSeamLevel2Pixels = 104857601;
    // Alpha of the marker pixels that hole filling leaves: data with almost
    // no coverage.
    static constexpr uint16_t kFillMarkerAlpha = 65024;

    explicit DiskBlending(BlenderOptions* options);
    ~DiskBlending() override;

    void update(const _tFOVSection& section, tTransformType type, int32_t width, int32_t height) override;
    bool render(StreamImage*& output, BlendImageSource& images, SeamSource& seams, const BlendProgressFn& progress,
                const BlendCancelFn& cancel) override;
    int64_t memoryNeeded(double firstImageScale) override;

    // The level count of Algorithm "level count": every level with both
    // sides at least minLevelSize plus the first that is not.
    int computeLevelCount() const;
    // Size of level k counted from level 0 of width x height.
    void levelSize(int k, int32_t& w, int32_t& h) const;

    void allocPyramid(PmdImage<StreamImage>& pyramid, int firstLevel, bool mask);
    void buildGaussLaplace(PmdImage<StreamImage>& pyramid, _trect rect);
    // firstLevelBuilt runs once level 1 is built, where the build's
    // largest levels are done with; with fewer than two levels, once at the
    // end.
    void buildGauss(PmdImage<StreamImage>& pyramid, int count, _trect rect,
                    const std::function<void()>& firstLevelBuilt = {});
    // The level filters go over a rectangle in bands of kStripeRows rows and
    // column blocks, all in one loop taken in turn: each band writes only
    // its own rows (the reduction its own coarse rows), so no band waits for
    // another.
    void buildLaplaceLevel_mp(StreamImage* fine, StreamImage* coarse, _trect rect, laplaceType type, bool wrap,
                              const LevelProgressFn& progress, bool fullSupport, bool doubleOut);
    void reduceLevel_mp(StreamImage* fine, StreamImage* coarse, _trect rect, bool wrap,
                        const LevelProgressFn& progress, bool overlap);
    // The passes' bands and column blocks and then items 0..extraItems-1 of
    // `extra`, all in one loop taken in turn, so that other work on other
    // rows (a stripe's merge) fills the workers the passes leave idle. No
    // item may read rows another item of the loop writes.
    void runLaplacePasses(const LaplacePass* passes, int passCount, int extraItems,
                          const std::function<void(int)>& extra, const LevelProgressFn& progress);
    void buildAlphaPyramid(PmdImage<StreamImage>& maskPyramid, _trect rect, int seamLevel);
    void buildLaplaceNMerge(_trect rect, bool dither);
    void mergeLevels(_trect rect);
    // Collapses the pyramid into its level 0. finalOpaque: level 0 comes
    // out as setAlphaValid would leave it, without a pass of its own.
    void sumUpPyramid(PmdImage<StreamImage>& pyramid, bool poleSmoothing, tInpaintMethod method, bool finalDouble,
                      bool finalOpaque = false);
    void copyPyramid(PmdImage<StreamImage>& target, PmdImage<StreamImage>& source);
    static void setAlphaValid(StreamImage* image);
    static void setAlphaInvalid(StreamImage* image);
    void poleAdjust(StreamImage* level, double& degrees);
    // Merges one line of the current image into the result under the mask.
    // Uses no blender state; seed is the calling worker's dither generator.
    static void mergeLine(int16_t* result, const int16_t* current, int32_t x0, int32_t x1, const uint8_t* mask,
                          bool dither, DitherSeed& seed);
    // mergeLine for row y of three levels, columns [x0, x1); the seed is the
    // row's own (or its block's), so that any worker gives the same pixels.
    static void mergeRow(StreamImage* result, StreamImage* current, StreamImage* mask, int y, int32_t x0, int32_t x1,
                         bool dither, DitherSeed seed);
    // Drops every block of a level without writing it: it reads as its fill.
    static void discardLevel(StreamImage* level);

    // Caps the blocks that all stream images may keep in memory (0 lifts
    // the cap), so that levels go to disk sooner.
    static void limitBudget(int maxBlocks);
    // Level images are created with blocks of at most this many bytes;
    // smaller blocks let tests page small levels.
    void setLevelBlockLimit(int32_t bytes) { levelBlockLimit = bytes; }
    // Folds the swap errors of every level into swapFailed; returns it.
    bool checkSwapErrors();
    // Deletes every level of all four pyramids.
    void deleteLevels();

    bool swapFailed = false;
    bool singleRowMode = false;
    int32_t maxLevels = kMaxLevels;
    int32_t minLevelSize = kMinLevelSize;
    int32_t seamScale = 2;
    int32_t seamLevel = 1;
    int32_t levelCount = 0;
    PmdImage<StreamImage> resultPyramid;
    PmdImage<StreamImage> currentPyramid;
    PmdImage<StreamImage> maskPyramid;
    PmdImage<StreamImage> seamPyramid;
    LevelProgressFn progress;

private:
    void keepAlive() const
    {
        if (progress) progress(-1, -1);
    }
    int poolThreads() const;
    // Workers of a merge loop over `items`.
    int mergeWorkers(int items) const;
    // Merges rows [y0, y1) of one level in column blocks.
    void mergeLevel_mp(StreamImage* result, StreamImage* current, StreamImage* mask, _trect rect, bool dither);
    _trect halveRect(const _trect& r, int32_t w, int32_t h) const;

    int32_t levelBlockLimit;
};

} // namespace kvl::ZTRenderer
