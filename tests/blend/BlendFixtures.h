// Test doubles for the blender: images given as functions, projected into
// level 0 at half scale, and a seam at a fixed column.
#pragma once

#include "blend/Blender.h"
#include "core/StreamImage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace blendtest {

// One 16-bit source image: colour at (x, y), or false where it has no data.
using PixelFn = std::function<bool(int x, int y, uint16_t bgr[3])>;

// Writes a 16-bit image into a level at half scale; pixels without data
// keep what the level holds.
inline void writeHalfScale(kvl::ZTRenderer::StreamImage& level, const PixelFn& fn, kvl::_trect& written)
{
    written = {level.width, level.height, 0, 0};
    for (int y = 0; y < level.height; ++y) {
        int16_t* line = reinterpret_cast<int16_t*>(level.getLine(y, false));
        for (int x = 0; x < level.width; ++x) {
            uint16_t c[3];
            if (!fn(x, y, c)) continue;
            for (int k = 0; k < 3; ++k) line[4 * x + k] = int16_t(c[k] >> 1);
            line[4 * x + 3] = 0;
            written.left = std::min(written.left, x);
            written.top = std::min(written.top, y);
            written.right = std::max(written.right, x + 1);
            written.bottom = std::max(written.bottom, y + 1);
        }
        level.unlockLine(y);
    }
}

class FunctionSource : public kvl::ZTRenderer::BlendImageSource {
public:
    std::vector<PixelFn> images;
    // overlap[a][b]; all overlapping when empty.
    std::vector<std::vector<bool>> overlap;
    std::vector<std::vector<int>> passes;

    int imageCount() const override { return int(images.size()); }
    double firstImageScale() const override { return -1.0; }
    int64_t firstImageBytes() const override { return 8; }
    bool overlaps(int a, int b, double) const override
    {
        return overlap.empty() ? true : bool(overlap[size_t(a)][size_t(b)]);
    }
    bool projectImages(const std::vector<int>& list, kvl::ZTRenderer::StreamImage& level0,
                       kvl::_trect& written) override
    {
        passes.push_back(list);
        written = {level0.width, level0.height, 0, 0};
        for (int i : list) {
            kvl::_trect r;
            writeHalfScale(level0, images[size_t(i)], r);
            written.left = std::min(written.left, r.left);
            written.top = std::min(written.top, r.top);
            written.right = std::max(written.right, r.right);
            written.bottom = std::max(written.bottom, r.bottom);
        }
        return true;
    }
};

// Keeps the result left of a level-0 column and takes the new image right
// of it; where only one side has data, that side wins.
class ColumnSeam : public kvl::ZTRenderer::SeamSource {
public:
    // column0 in level-0 pixels; scale is the blender's seam scale.
    ColumnSeam(int column0, int scale) : column0(column0), scale(scale) {}
    int column0;
    int scale;
    int calls = 0;

    bool computeSeam(const SeamLevels& levels, kvl::_trect& rect, bool, bool) override
    {
        ++calls;
        kvl::ZTRenderer::StreamImage& result = *levels.result;
        kvl::ZTRenderer::StreamImage& current = *levels.current;
        kvl::ZTRenderer::StreamImage& mask = *levels.mask;
        for (int y = rect.top; y < rect.bottom; ++y) {
            const uint16_t* r = reinterpret_cast<const uint16_t*>(result.getLine(y, true));
            const uint16_t* c = reinterpret_cast<const uint16_t*>(current.getLine(y, true));
            uint8_t* m = mask.getLine(y, false);
            for (int x = rect.left; x < rect.right; ++x) {
                const bool hasR = r[4 * x + 3] < 65280, hasC = c[4 * x + 3] < 65280;
                if (!hasC) m[x] = 255;
                else if (!hasR) m[x] = 0;
                else m[x] = x * scale < column0 ? 255 : 0;
            }
            mask.unlockLine(y);
            current.unlockLine(y);
            result.unlockLine(y);
        }
        return true;
    }
};

// All pixels of a stream image, 4 x 16-bit values per pixel.
inline std::vector<uint16_t> readAll(kvl::ZTRenderer::StreamImage& image)
{
    std::vector<uint16_t> out(size_t(image.width) * size_t(image.height) * 4);
    for (int y = 0; y < image.height; ++y) {
        std::memcpy(out.data() + size_t(y) * size_t(image.width) * 4, image.getLine(y, true),
                    size_t(image.width) * 8);
        image.unlockLine(y);
    }
    return out;
}

} // namespace blendtest
