// kvl::Mask: the 1-bit mask of one input image, painted in the mask editor.
// A set bit masks its pixel out. The mask is written into the image's alpha
// channel, read back from it, and turned into the blending weights with which
// the image enters the panorama. Pixels that hold no data (rotated corners,
// transparency of the file) never gain data through a mask or through the
// weights. One thread at a time per mask; allocation failures throw
// std::bad_alloc and leave the mask as it was.
#pragma once

#include "core/ImageData.h"

namespace kvl {

class Mask {
public:
    // The owned bitmap (its byte array too), or null when the image has no mask.
    BinaryImage* bitmap = nullptr;

    Mask() = default;
    Mask(const Mask&) = delete;
    Mask& operator=(const Mask&) = delete;
    ~Mask();

    // Frees the bitmap; the image has no mask afterwards.
    void clear();
    // Takes ownership of a bitmap made by newBitmap or extract (null clears).
    void set(BinaryImage* newBitmap);
    // Replaces this mask by a copy of other's bitmap (or none).
    void copy(const Mask& other);

    // Writes the mask into the alpha of an 8-bit or 16-bit BGRA image,
    // sampling it by nearest neighbour: a set bit removes the pixel's data, a
    // clear bit makes the pixel opaque. ownNoData, when given for the image's
    // size, names the pixels that hold no data of their own (rotated corners,
    // transparency of the file): they stay without data whatever the mask
    // says, and every other clear bit gives its pixel its data back. Without
    // it a pixel without data keeps none, since an earlier mask cannot be told
    // from the image's own gaps. Other types stay as they are.
    void apply(tbaseImageData* image, const BinaryImage* ownNoData = nullptr) const;
    // Takes every mask out of the image's alpha: pixels named by ownNoData
    // (see apply) stay without data, all others become opaque.
    static void unmask(tbaseImageData* image, const BinaryImage* ownNoData);

    // A bitmap with a bit set for every pixel of the image that holds no data
    // (8-bit alpha 255, 16-bit alpha above 65279) and is not named by
    // ownNoData (see apply); null when no bit would be set, the image has no
    // rows or is of another type.
    static BinaryImage* extract(const tbaseImageData* image, const BinaryImage* ownNoData = nullptr);

    // Fills the alpha channel of every pixel that holds data with its blending
    // weight: with a bitmap the distance from the nearest masked or empty
    // pixel or border, without one a falloff from the centre to the border.
    // Result 0.
    int createAlphaBlendChannel(tbaseImageData* image) const;

    // A zeroed width x height bitmap (no bit set).
    static BinaryImage* newBitmap(int32_t width, int32_t height);
    static void deleteBitmap(BinaryImage* bitmap);
    static bool bit(const BinaryImage& b, int32_t x, int32_t y)
    {
        return (b.data[size_t(y) * size_t(b.bytesPerLine) + size_t(x >> 3)] & (128 >> (x & 7))) != 0;
    }
    static void setBit(BinaryImage& b, int32_t x, int32_t y)
    {
        b.data[size_t(y) * size_t(b.bytesPerLine) + size_t(x >> 3)] |= uint8_t(128 >> (x & 7));
    }
};

// The pixels of one image that hold no data of their own, taken before a mask
// first goes into it. With it a mask can later be changed or removed without
// giving those pixels data or leaving pixels masked once without data for
// good. Held for one image size; an image of another size is a new image.
class OwnNoData {
public:
    OwnNoData() = default;
    OwnNoData(const OwnNoData&) = delete;
    OwnNoData& operator=(const OwnNoData&) = delete;

    // Records image's pixels without data unless a record of its size is
    // held already; call it while the image holds no mask.
    void takeFrom(const tbaseImageData* image);
    // Drops the record: the image was rebuilt without a mask.
    void forget();
    void copy(const OwnNoData& other);
    // Whether a record of image's size is held.
    bool holds(const tbaseImageData* image) const;
    // The record for apply, unmask and extract: null when none is held for
    // image's size.
    const BinaryImage* bitsFor(const tbaseImageData* image) const { return holds(image) ? bits.bitmap : nullptr; }

private:
    Mask bits;
    int32_t width = -1, height = -1;
};

} // namespace kvl
