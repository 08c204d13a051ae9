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
    // clear bit makes a pixel that has data opaque. Other types stay as they are.
    void apply(tbaseImageData* image) const;

    // A bitmap with a bit set for every pixel of the image that holds no data
    // (8-bit alpha 255, 16-bit alpha above 65279); null when no bit would be
    // set, the image has no rows or is of another type.
    static BinaryImage* extract(const tbaseImageData* image);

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

} // namespace kvl
