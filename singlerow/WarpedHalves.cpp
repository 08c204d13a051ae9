#include "singlerow/WarpedHalves.h"

#include "core/PanoImage.h"

#include <algorithm>
#include <cstring>

namespace kvl {
namespace singlerow {

namespace {

// Adds n empty columns on the left or the right of the image.
void widen(PanoImage* image, int n, bool onLeft)
{
    tbaseImageData wider(image->width + n, image->height, image->pixelType);
    const size_t bpp = size_t(image->bytesPerPixel);
    const size_t at = onLeft ? size_t(n) * bpp : 0;
    const size_t extra = onLeft ? 0 : size_t(image->width) * bpp;
    for (int y = 0; y < image->height; ++y) {
        std::memset(wider.rows[y] + (onLeft ? 0 : extra), 0, size_t(n) * bpp);
        std::memcpy(wider.rows[y] + at, image->rows[y], size_t(image->width) * bpp);
    }
    // Assignment exchanges the line stores; the old one leaves with `wider`.
    static_cast<tbaseImageData&>(*image) = wider;
}

bool matches(const PanoImage* image, const PanoImage* checkpoint)
{
    return checkpoint && image->hasMemory() && checkpoint->hasMemory() && checkpoint->pixelType == image->pixelType &&
           checkpoint->height == image->height &&
           checkpoint->width == image->width + image->srState.cropLeft + image->srState.cropRight;
}

// Copies checkpoint columns first .. first + count - 1 to image column to.
void copyColumns(PanoImage* image, const PanoImage* checkpoint, int first, int count, int to)
{
    if (count <= 0)
        return;
    const size_t bpp = size_t(image->bytesPerPixel);
    for (int y = 0; y < image->height; ++y)
        std::memcpy(image->rows[y] + size_t(to) * bpp, checkpoint->rows[y] + size_t(first) * bpp,
                    size_t(count) * bpp);
}

} // namespace

std::unique_ptr<PanoImage> loadWarpedCheckpoint(const PanoImage* image, ColorManagement* cm)
{
    if (!image)
        return nullptr;
    // A checkpoint that is the source photo is read through the photo's own
    // loading record.
    std::unique_ptr<PanoImage> checkpoint(new PanoImage(1, 1, tPixelType(image->pixelType)));
    checkpoint->_fileInfo = image->_fileInfo;
    BackupFile file = image->secondBackup;
    if (!checkpoint->reload(file, cm) || !checkpoint->hasMemory())
        return nullptr;
    return checkpoint;
}

void refreshRightHalf(PanoImage* image, const PanoImage* checkpoint, bool keepSize)
{
    if (!image)
        return;
    SingleRowState& s = image->srState;
    if (!keepSize && s.cropRight > 0 && image->hasMemory()) {
        widen(image, s.cropRight, false);
        for (int corner : {1, 2}) // top right, bottom right as the warp left them
            s.outline[0][corner][0] = s.outline[1][corner][0] - s.cropLeft;
        s.cropRight = 0;
    }
    if (!matches(image, checkpoint))
        return;
    const int first = std::max(checkpoint->width / 2, s.cropLeft);
    const int end = std::min(image->width + s.cropLeft, checkpoint->width);
    copyColumns(image, checkpoint, first, end - first, first - s.cropLeft);
}

void refreshLeftHalf(PanoImage* image, const PanoImage* checkpoint, bool keepSize)
{
    if (!image)
        return;
    SingleRowState& s = image->srState;
    if (!keepSize && s.cropLeft > 0 && image->hasMemory()) {
        const int n = s.cropLeft;
        widen(image, n, true);
        for (int corner : {0, 3}) // top left, bottom left as the warp left them
            s.outline[0][corner][0] = s.outline[1][corner][0];
        for (int corner : {1, 2}) // top right, bottom right move with the columns
            s.outline[0][corner][0] += n;
        s.cropLeft = 0;
    }
    if (!matches(image, checkpoint))
        return;
    const int n = std::min({image->width, checkpoint->width / 2 - s.cropLeft, checkpoint->width - s.cropLeft});
    copyColumns(image, checkpoint, s.cropLeft, n, 0);
}

} // namespace singlerow
} // namespace kvl
