// Comparing what two reads of a photo gave: the pixels line by line, and the
// colour profile that came with them.
#pragma once

#include "core/PanoImage.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace testsupport {

inline bool samePixels(const kvl::PanoImage& a, const kvl::PanoImage& b)
{
    if (a.width != b.width || a.height != b.height || a.bytesPerPixel != b.bytesPerPixel) return false;
    for (int y = 0; y < a.height; ++y)
        if (std::memcmp(a.line(y), b.line(y), size_t(a.width) * size_t(a.bytesPerPixel)) != 0) return false;
    return true;
}

inline std::vector<uint8_t> profileOf(const kvl::PanoImage& image)
{
    return image.iccProfile ? std::vector<uint8_t>(image.iccProfile, image.iccProfile + image.iccProfileSize)
                            : std::vector<uint8_t>();
}

} // namespace testsupport
