// kvl::PhotoAllowance: how many photos, and how many bytes of their pixels,
// the loaders of an import may hold at once. A photo other than a JPEG, TIFF
// or PNG that shrinks to its working copy is decoded whole before its
// working copy is made from it, so a dozen loaders on a dozen large photos
// would hold them all at once whatever the memory budget says; the allowance
// makes a loader wait until the photos in flight leave room for its own (a
// photo read straight into its working copy counts that copy, and whatever
// its reader keeps besides, such as a progressive JPEG's coefficients). One
// photo always goes, however large: nothing else could ever make room for it.
#pragma once

#include "core/Pixel.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace kvl {

class PhotoAllowance {
public:
    // bytes: the pixels that may be held at once (0: no limit); photos: how
    // many may be in flight at once (0: no limit).
    PhotoAllowance(int64_t bytes, int photos) : limitBytes(bytes), limitPhotos(photos) {}

    // Waits until a photo of the given size fits beside those in flight,
    // then counts it. first: a photo others may be waiting for (the one
    // that settles the colour profile); it never waits.
    void take(int64_t bytes, bool first = false)
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (!first) changed.wait(lock, [&] { return fits(bytes); });
        heldBytes += bytes;
        ++heldPhotos;
        if (heldBytes > peakBytes) peakBytes = heldBytes;
    }
    // The photo's full-size pixels are gone.
    void give(int64_t bytes)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            heldBytes -= bytes;
            --heldPhotos;
        }
        changed.notify_all();
    }
    // The most bytes held at once so far.
    int64_t peak() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return peakBytes;
    }

    // What a photo of width x height pixels of the given pixel type holds
    // at full size (16-bit photos take 8 bytes a pixel, all others 4).
    static int64_t photoBytes(int64_t width, int64_t height, int32_t pixelType)
    {
        const int64_t w = width > 0 ? width : 0, h = height > 0 ? height : 0;
        return w * h * (pixelType == pxBGRA16 || pixelType == pxBGRA16S ? 8 : 4);
    }

private:
    bool fits(int64_t bytes) const
    {
        if (heldPhotos == 0) return true;
        if (limitPhotos > 0 && heldPhotos >= limitPhotos) return false;
        return limitBytes <= 0 || heldBytes + bytes <= limitBytes;
    }

    mutable std::mutex mutex;
    std::condition_variable changed;
    const int64_t limitBytes;
    const int limitPhotos;
    int64_t heldBytes = 0;
    int heldPhotos = 0;
    int64_t peakBytes = 0;
};

} // namespace kvl
