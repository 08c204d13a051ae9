// Photos for the single-row benches: a w x h cut at (x0, y0) of smooth value
// noise over a coarse random grid (one cell every 16 pixels, three channels),
// so neighbouring cuts overlap with real structure to find and blend.
#pragma once

#include "core/PanoImage.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace benchsupport {

inline std::unique_ptr<kvl::PanoImage> valueNoiseCut(const std::vector<float>& grid, int gw, int w, int h, int x0,
                                                     int y0)
{
    std::unique_ptr<kvl::PanoImage> img(new kvl::PanoImage(w, h, kvl::pxBGRA8));
    for (int y = 0; y < h; ++y) {
        uint8_t* row = img->line(y);
        for (int x = 0; x < w; ++x) {
            const double gx = (x + x0) / 16.0, gy = (y + y0) / 16.0;
            const int ix = int(gx), iy = int(gy);
            const double fx = gx - ix, fy = gy - iy;
            for (int c = 0; c < 3; ++c) {
                auto at = [&](int i, int j) { return grid[(size_t(j) * gw + i) * 3 + c]; };
                const double v = (at(ix, iy) * (1 - fx) + at(ix + 1, iy) * fx) * (1 - fy) +
                                 (at(ix, iy + 1) * (1 - fx) + at(ix + 1, iy + 1) * fx) * fy;
                row[4 * x + c] = uint8_t(v);
            }
            row[4 * x + 3] = 0; // opaque
        }
    }
    return img;
}

} // namespace benchsupport
