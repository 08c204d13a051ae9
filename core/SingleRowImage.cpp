#include "core/SingleRowImage.h"

#include "core/PanoImage.h"

#include <algorithm>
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

// The crops count from the warped photo as the checkpoint holds it, so a
// later cut replaces the count rather than adding to it.
void SingleRowImage::crop_left(int n)
{
    if (!cuttable(owner, n))
        return;
    keepColumns(owner, n, owner->width - n);
    srState.cropLeft = n;
    // Only the outline follows the cut; the saved outline stays the warp's,
    // which a reload puts back.
    const double last = owner->width - 1;
    for (auto& corner : srState.outline[0])
        corner[0] = std::clamp(corner[0] - n, 0.0, last);
}

void SingleRowImage::crop_right(int n)
{
    if (!cuttable(owner, n))
        return;
    keepColumns(owner, 0, owner->width - n);
    srState.cropRight = n;
    const double last = owner->width - 1;
    for (int corner : {1, 2}) // top right, bottom right
        srState.outline[0][corner][0] = std::min(srState.outline[0][corner][0], last);
}

} // namespace singlerow
} // namespace kvl
