// A row of photos cut from one smooth, detailed texture, with their
// overlaps: the fixture of the tests of the passes over all overlaps.
#pragma once

#include "core/PanoImage.h"
#include "singlerow/Overlap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace zentrel_test {

using kvl::PanoImage;
using kvl::singlerow::Overlap;

// A smooth texture with detail at several scales, so the tile search has
// something to find and a shift shows.
inline uint8_t texture(int x, int y, int c)
{
    const double v = 128 + 50 * std::sin(x * 0.21 + c) * std::cos(y * 0.17) + 30 * std::sin((x + 2 * y) * 0.05) +
                     20 * std::cos(x * 0.9 - y * 0.6 + c);
    return uint8_t(std::clamp(int(v), 0, 255));
}

// A row of count photos of w x h cut from the texture every step columns;
// the right photo of each pair lies shift rows lower in the scene.
struct Row {
    std::vector<std::unique_ptr<PanoImage>> photos;
    std::vector<std::unique_ptr<Overlap>> owned;
    std::vector<PanoImage*> images;
    std::vector<Overlap*> overlaps;

    Row(int count, int w, int h, int step, int shift = 0)
    {
        for (int i = 0; i < count; ++i) {
            std::unique_ptr<PanoImage> p(new PanoImage(w, h, kvl::pxBGRA8));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    uint8_t* q = p->line(y) + 4 * x;
                    for (int c = 0; c < 3; ++c)
                        q[c] = texture(x + i * step, y + i * shift, c);
                    q[3] = 0;
                }
            if (i > 0) {
                p->srState.overlapX = w - step;
                p->srState.overlapY = 0;
            }
            images.push_back(p.get());
            photos.push_back(std::move(p));
        }
        for (int i = 0; i + 1 < count; ++i) {
            owned.emplace_back(new Overlap(images[i], images[i + 1], false, i, count - 1));
            overlaps.push_back(owned.back().get());
        }
    }
};

// A w x h image whose pixel (x, y) is (x, y, x + y), opaque: each pixel
// tells where it came from.
inline std::unique_ptr<PanoImage> gradient(int w, int h)
{
    std::unique_ptr<PanoImage> img(new PanoImage(w, h, kvl::pxBGRA8));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = img->line(y) + 4 * x;
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = uint8_t(x + y);
            p[3] = 0;
        }
    return img;
}

// A copy of the image's pixels.
inline std::unique_ptr<PanoImage> copyOf(const PanoImage& image)
{
    std::unique_ptr<PanoImage> c(new PanoImage(image.width, image.height, kvl::tPixelType(image.pixelType)));
    for (int y = 0; y < image.height; ++y)
        std::memcpy(c->line(y), image.line(y), size_t(image.width) * size_t(image.bytesPerPixel));
    return c;
}

inline bool samePixels(const PanoImage& a, const PanoImage& b)
{
    if (a.width != b.width || a.height != b.height || a.pixelType != b.pixelType)
        return false;
    for (int y = 0; y < a.height; ++y)
        if (std::memcmp(a.line(y), b.line(y), size_t(a.width) * size_t(a.bytesPerPixel)) != 0)
            return false;
    return true;
}

} // namespace zentrel_test
