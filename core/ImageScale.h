// kvl::tImageScale: operations that change an in-memory image's size or
// orientation in place (the caller keeps its pointer): rescaling and corner
// mapping through a temporary BMP file, so that the old and the new pixels
// never have to be in memory together; quarter turns, free rotation,
// mirroring, a plain copy between images, and the one-row resampler that the
// rescalers share. Images of 4 bytes per pixel (8-bit BGRA) and 8 bytes per
// pixel (16-bit BGRA). Used by edit histories, EXIF orientation, the rotate
// and resize commands and the single-row crop. One caller per image at a
// time; failures are returned, out of memory throws std::bad_alloc.
#pragma once

#include "core/ImageTransform.h"

#include <cstdint>

namespace kvl {

class tbaseImageData;

// The quadrilateral the single-row crop cuts out of an image: the size of
// the result, then the source points top left, top right, bottom left and
// bottom right.
struct _tmapping {
    int32_t width;
    int32_t height;
    struct {
        int32_t x;
        int32_t y;
    } p[4];
};
static_assert(sizeof(_tmapping) == 40, "two sizes and four int32 points");

class tImageScale {
public:
    // A (done, total) reporter such as the host's setProgress, or null.
    using ProgressProc = void (*)(int done, int total);

    // Whether the operations here take the image: pixels present, 4 or 8
    // bytes per pixel.
    static bool supports(const tbaseImageData* image);

    // Resamples one line of oldWidth pixels of `channels` unsigned samples of
    // 1 or 2 bytes into newWidth x channels floats in source units. Enlarging:
    // mode 12 the pixel at or left of the position, 1 Catmull-Rom cubic,
    // 0 linear, any other mode writes nothing. Reducing: box average whatever
    // the mode. Equal widths: a copy.
    static void getScaledRow(const uint8_t* row, float* out, int newWidth, int oldWidth, int channels,
                             int bytesPerSample, int mode);

    // The two rescalers through a file are defined in imageio/ImageScaleCache.cpp.
    // Rescales the image to newWidth x newHeight (linear when enlarging, box
    // average when reducing, per axis) through a temporary BMP at cachePath,
    // which is deleted again on every path. False, image unchanged, when the
    // size is 0 or the file cannot be written.
    static bool scaleWithCache(tbaseImageData* image, int newWidth, int newHeight, const wchar_t* cachePath,
                               ProgressProc progress);

    // Replaces the image by the quadrilateral of `mapping` resampled
    // (bilinear) to the mapping's size, through a temporary BMP at cachePath.
    // The mode and the two integers are accepted for callers' sake and not used.
    static bool mapWithCache(tbaseImageData* image, const _tmapping* mapping, const wchar_t* cachePath,
                             tInterpolationMode mode, int unused1, int unused2, ProgressProc progress);

    // Gives the target the source's size (re-allocating it when the size
    // differs or it holds no pixels; it keeps its own pixel type) and copies
    // every line.
    static void resizeCopy(tbaseImageData* source, tbaseImageData* target);

    // Turns the image clockwise by 90, 180 or 270 degrees; false, unchanged,
    // for any other angle.
    static bool quarterRotation(tbaseImageData* image, int angle, ProgressProc progress);

    // Mirrors every line left to right.
    static void flipHorizontal(tbaseImageData* image);

    // Turns the image clockwise on screen by angle radians about its centre.
    // The result is the bounding box of the turned image, or with `inner` the
    // box between the second-smallest and second-largest corner coordinates;
    // areas outside the source hold no data. An angle of 0 does nothing.
    static void rotate(tbaseImageData* image, bool inner, double angle, ProgressProc progress);
};

} // namespace kvl
