#include "core/SingleRowImage.h"

#include "core/PanoImage.h"

#include <cstring>

namespace kvl {
namespace singlerow {

namespace {

// Keeps columns first .. first + keep - 1 of every line.
void keepColumns(PanoImage* image, int first, int keep)
{
    tbaseImageData narrower(keep, image->height, image->pixelType);
    const size_t bpp = size_t(image->bytesPerPixel);
    for (int y = 0; y < image->height; ++y)
        std::memcpy(narrower.rows[y], image->rows[y] + size_t(first) * bpp, size_t(keep) * bpp);
    // Assignment exchanges the line stores; the old one leaves with `narrower`.
    static_cast<tbaseImageData&>(*image) = narrower;
}

bool cuttable(const PanoImage* image, int n) { return image && image->hasMemory() && n > 0 && n < image->width; }

} // namespace

void SingleRowImage::crop_left(int n)
{
    if (cuttable(owner, n))
        keepColumns(owner, n, owner->width - n);
}

void SingleRowImage::crop_right(int n)
{
    if (cuttable(owner, n))
        keepColumns(owner, 0, owner->width - n);
}

} // namespace singlerow
} // namespace kvl
