// kvl::ZTRenderer::FmbBlend: the reduce/expand pyramid engine of the hole
// filling. Levels are disk-streamed images of four-channel pixels (signed
// 16-bit with inverted alpha, half or float with plain alpha); a reduce
// builds the next coarser level from the pixels with data (5 x 5 binomial),
// an expand spreads a coarser level back onto a finer one (subtracting to
// make a Laplacian band, or filling holes and adding to collapse). Every
// pass splits the level into column tiles run on the pool; each pixel is
// computed on its own, so the tiling never changes the result. Nothing is
// reported; out of memory propagates as std::bad_alloc.
#pragma once

#include "core/Rect.h"
#include "core/StreamImage.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kvl::ZTRenderer {

// What an expand does with the expanded coarser value.
constexpr int32_t kFmbSubtract = 0;    // colour -= value at pixels with data
constexpr int32_t kFmbFillCollapse = 4; // holes become colour 0 with the marker alpha, then colour += value

// The settings the engine reads from a blend's options.
struct FmbOptions {
    // Apply an expanded value only where all coarse taps hold data.
    bool overlapMode = false;
    // Expand in stripes of inpaintStripeRows rows instead of a whole level.
    bool inpaintInStripes = true;
    int32_t inpaintStripeRows = 64;
};

// Marker alpha of filled pixels: data with almost no coverage.
constexpr uint16_t kMarkerAlpha16 = 0xFE00;
constexpr uint16_t kMarkerAlphaHalfBits = 0x1800; // 2^-9
constexpr float kMarkerAlphaFloat = 1.0f / 32768.0f; // 2^-15

// One accumulator of the reduce and expand filters: weighted sums of blue,
// green, red and coverage of the taps with data, and their total weight.
struct _GPixelF {
    float sum[4] = {0.f, 0.f, 0.f, 0.f};
    int32_t weight = 0;
};

using Pyramid = std::vector<std::unique_ptr<StreamImage>>;

struct FmbLevelData {
    int32_t level = 0;
    StreamImage* image = nullptr;
    StreamImage* coarser = nullptr; // none at the top level
    int32_t coarserWidth = 0;
    int32_t coarserHeight = 0;
    _trect section;
    int32_t width = 0;
    int32_t height = 0;
    int32_t processedRows = 0; // expand pass: rows of this level done
    int32_t type = kFmbSubtract;
    bool wrap = false;
    bool overlapMode = false;
    bool inpaintInStripes = true;
};

struct FmbParams {
    int32_t levels = 0;
    std::vector<FmbLevelData> data;
    int32_t top = 0;
    int32_t height0 = 0;
};

class FmbBlendHelpers {
public:
    // Level count of a w x h image: 1 below 2 pixels, then halving while
    // the level stays at least 3 high and 4 wide (3 wide plus rounding
    // without wrap), at most kMaxLevels.
    static int levelCount(int width, int height, bool wrap);
    // Creates levels of the given pixel type; level 0 is width x height,
    // each further level halves (widths down with wrap, up without; heights
    // up). New blocks read as pixels without data.
    static void allocPyramid(Pyramid& pyramid, int levels, int width, int height, int32_t pixelType, bool wrap);

    static constexpr int kMaxLevels = 30;
};

class FmbBlend {
public:
    static void createLevelData(FmbParams& params, Pyramid& pyramid, const _trect& section, int levels,
                                int32_t type, bool wrap, const FmbOptions& options);
    // Reduce of level c into c + 1 over the whole level, then the expand of
    // the pass's type on the rows [first, end) of level c, then the coarser
    // levels in turn.
    static void reduceExpandStripe(int first, int end, FmbParams& params, int level);
    // Expand of the rows [first, end) of level c from level c + 1, then the
    // finer levels in stripes.
    static void expandStripeRek(int first, int end, FmbParams& params, int level, const FmbOptions& options);
    // Expand of one column tile of the rows [first, end).
    static void expandTile(int tile, int first, int end, const FmbLevelData& level, const _trect& section,
                           int tileWidth);
    static void freeLevelData(FmbParams& params);

    // Column tiles of a section R pixels wide for a pool of poolThreads.
    static void tiling(int width, int poolThreads, int& tiles, int& tileWidth);

    static constexpr int kMaxTiles = 128;
    static constexpr int kMinTileWidth = 32;
};

} // namespace kvl::ZTRenderer
