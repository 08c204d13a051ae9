// Photos as the detector takes them: a QImage copied into an 8-bit BGRA
// image object, opaque.
#pragma once

#include "core/PanoImage.h"

#include <QImage>

#include <memory>

namespace zentrel_test {

inline std::unique_ptr<kvl::PanoImage> toPano(const QImage& source)
{
    const QImage q = source.convertToFormat(QImage::Format_RGB888);
    auto img = std::make_unique<kvl::PanoImage>(q.width(), q.height(), kvl::pxBGRA8);
    for (int y = 0; y < q.height(); ++y) {
        const uchar* in = q.constScanLine(y);
        uint8_t* out = img->line(y);
        for (int x = 0; x < q.width(); ++x) {
            out[4 * x + 0] = in[3 * x + 2];
            out[4 * x + 1] = in[3 * x + 1];
            out[4 * x + 2] = in[3 * x + 0];
            out[4 * x + 3] = 0; // opaque
        }
    }
    return img;
}

} // namespace zentrel_test
