/*
 * Releases and swaps the metadata kept with an image, and applies an orientation code of 2 to 8 to
 * its pixels. A turn comes first and a mirror second, and an optional history receives the steps
 * in that same order.
 */
#include "imageio/ImgMetadata.h"

#include "core/ImageData.h"
#include "core/ImageScale.h"
#include "imageio/ExifInfo.h"

#include <algorithm>
#include <utility>

namespace kvl {

ImgMetadata::~ImgMetadata() { clear(); }

void ImgMetadata::clear()
{
    delete exif;
    // The destructor runs clear() too, so a pointer left here would be deleted twice.
    exif = nullptr;
    text.clear();
    dpi = kDefaultImageDpi;
}

void ImgMetadata::swap(ImgMetadata& other) noexcept
{
    std::swap(exif, other.exif);
    text.swap(other.text);
    std::swap(dpi, other.dpi);
}

namespace {

// A half turn in place: pixel i of the image (in reading order) changes place
// with pixel N - 1 - i.
template <class T>
void halfTurn(tbaseImageData* image)
{
    const int64_t w = image->width, n = w * image->height;
    // Stopping at n / 2 swaps each pair once. For 3 x 3 pixels n is 9, i runs 0 to 3, and centre
    // pixel 4 stays.
    for (int64_t i = 0; i < n / 2; ++i) {
        const int64_t j = n - 1 - i;
        T* a = image->line<T>(int(i / w)) + 4 * (i % w);
        T* b = image->line<T>(int(j / w)) + 4 * (j % w);
        for (int c = 0; c < 4; ++c)
            std::swap(a[c], b[c]);
    }
}

void rotateHalf(tbaseImageData* image)
{
    if (!image->hasMemory() || image->width <= 0 || image->height <= 0)
        return;
    if (image->bytesPerPixel == 4)
        halfTurn<uint8_t>(image);
    else if (image->bytesPerPixel == 8)
        halfTurn<uint16_t>(image);
}

} // namespace

bool ImgMetadata::orientationRotate(tbaseImageData* image, int orientation, OrientationSteps* history)
{
    if (!image || orientation < 2 || orientation > 8)
        return true;
    // Code 4 is a half turn plus this mirror, which amounts to a vertical flip.
    const bool mirror = orientation == 2 || orientation == 4 || orientation == 5 || orientation == 7;
    int quarter = 0;
    if (orientation == 3 || orientation == 4) {
        rotateHalf(image);
        if (history)
            history->addQuarterRotation(180);
    } else if (orientation >= 5) {
        quarter = orientation == 5 || orientation == 6 ? 90 : 270;
        // A failed turn returns before the mirror and adds nothing to history.
        if (!tImageScale::quarterRotation(image, quarter, nullptr))
            return false;
        if (history)
            history->addQuarterRotation(quarter);
    }
    if (mirror) {
        tImageScale::flipHorizontal(image);
        if (history)
            history->addFlip();
    }
    return true;
}

} // namespace kvl
