// The pieces of the single-row final render that stand on their own: which
// photos of a closed ring share a pyramid layer, the pan column shift of a
// closed panorama, and the row worker that carries a photo through its
// re-warp into level 0 of a pyramid.
#pragma once

#include "core/ImageScale.h"

#include <cstdint>
#include <vector>

namespace kvl {

class PanoImage;

namespace ZTRenderer {
class StreamImage;
}

namespace singlerow {

class PanoramaRecalc;

// Smallest output side of the final render.
constexpr int kMinRenderSide = 10;

// The three layers of a closed ring of n photos (the closing copy of the
// first photo included): photos within one layer never touch, so each layer
// is one pyramid. Every photo appears in exactly one layer.
std::vector<std::vector<int>> ringLayers(int n);

// The column at which the rendered row starts for a closed panorama whose
// start was moved by panOffset working pixels; always in [0, width).
int panColumnShift(int panOffset, double renderScale, double workScale, int width);

// What mapline needs for one photo.
struct MapLineContext {
    _tmapping mapping{};
    double rowStep[2] = {0, 0};
    double offset[2] = {0, 0};   // the photo's position in the stitched panorama
    double topStep[2] = {0, 0};
    double bottomStep[2] = {0, 0};
    double xLimit = 0, yLimit = 0;
    int32_t width = 0, height = 0;
    const uint16_t* table16 = nullptr; // 16-bit exposure table, or null
    const uint8_t* table8 = nullptr;   // 8-bit exposure table, or null (identity)
    bool sixteenBit = false;
    const PanoramaRecalc* rewarp = nullptr;
    ZTRenderer::StreamImage* destination = nullptr;

    // Fills the steps from the mapping, the offset and the limits.
    void setUp(const _tmapping& m, double offsetX, double offsetY, double xLimit, double yLimit);
};

// One output row of a photo into its level-0 image (colours halved, alpha
// inverted); columns outside the photo keep their contents.
void mapline(int row, const MapLineContext& c);

} // namespace singlerow
} // namespace kvl
