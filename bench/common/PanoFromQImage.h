// Opaque 8-bit BGRA panorama images for the benches, from decoded photos.
#pragma once

#include "core/PanoImage.h"

#include <QImage>

#include <cstdint>
#include <cstring>
#include <memory>

namespace benchsupport {

// Clears the fourth byte of every pixel: there it means opaque.
inline void markOpaque(kvl::PanoImage& img)
{
    for (int y = 0; y < int(img.height); ++y) {
        uint8_t* line = img.line(y);
        for (int x = 0; x < int(img.width); ++x)
            line[4 * x + 3] = 0;
    }
}

inline std::unique_ptr<kvl::PanoImage> toPano(const QImage& source)
{
    const QImage q = source.convertToFormat(QImage::Format_RGB32);
    auto img = std::make_unique<kvl::PanoImage>(q.width(), q.height(), kvl::pxBGRA8);
    for (int y = 0; y < q.height(); ++y)
        std::memcpy(img->line(y), q.constScanLine(y), size_t(q.width()) * 4);
    markOpaque(*img);
    return img;
}

} // namespace benchsupport
