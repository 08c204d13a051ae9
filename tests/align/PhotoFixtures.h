// Real photos for the matching tests: loading into engine images and
// detecting their interest points as the single-row stitcher does.
#pragma once

#include "core/PanoImage.h"
#include "core/Rect.h"
#include "project/InputImage.h"
#include "singlerow/FeatureExtraction.h"

#include <QImage>

#include <memory>
#include <vector>

namespace fixtures {

// An opaque 8-bit BGRA copy of the photo.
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

// Detects the photo's interest points over the whole photo into image.
inline void detectInto(kvl::InputImage& image, const QImage& photo)
{
    auto pano = toPano(photo);
    kvl::_trect rect{0, 0, photo.width(), photo.height()};
    std::vector<kvl::ZTDetection::Feature*> found;
    kvl::singlerow::extractImageFeatures(found, pano.get(), 1.0, rect);
    for (auto* f : found)
        image.features.push_back(f);
}

} // namespace fixtures
