// Photos as the detector takes them: a QImage copied into an 8-bit BGRA
// image object, opaque, and their interest points.
#pragma once

#include "core/PanoImage.h"
#include "core/Rect.h"
#include "project/InputImage.h"
#include "singlerow/FeatureExtraction.h"

#include <QImage>

#include <memory>
#include <vector>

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

// Detects the photo's interest points over the whole photo into image, as
// the single-row stitcher does.
inline void detectInto(kvl::InputImage& image, const QImage& photo)
{
    auto pano = toPano(photo);
    kvl::_trect rect{0, 0, photo.width(), photo.height()};
    std::vector<kvl::ZTDetection::Feature*> found;
    kvl::singlerow::extractImageFeatures(found, pano.get(), 1.0, rect);
    for (auto* f : found)
        image.features.push_back(f);
}

} // namespace zentrel_test
