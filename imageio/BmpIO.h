// The program's own temporary image files: uncompressed BMP files of 32 or 64
// bits per pixel whose pixels are stored exactly as they lie in memory, rows
// bottom-up. Backups of photos, warped images, stage checkpoints and scaling
// caches pass through them. The reader also takes a JPEG file where a BMP is
// expected (with its embedded ICC profile). Readers return false and never
// show anything; the writers report a failed write on the GUI thread through
// the host's error box. No shared state except the JPEG marker target, which
// Multithreading::cs guards; a writer object belongs to one user.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace kvl {

class tbaseImageData;
class BaseImage;
class ColorManagement;

// The 40-byte info header as it lies in the file (little-endian).
struct tagBitmapInfoHeader {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
static_assert(sizeof(tagBitmapInfoHeader) == 40, "info header mirrors the file layout");
static_assert(offsetof(tagBitmapInfoHeader, biBitCount) == 14, "bit count at file offset 28");
static_assert(offsetof(tagBitmapInfoHeader, biSizeImage) == 20, "image size at file offset 34");
static_assert(offsetof(tagBitmapInfoHeader, biClrUsed) == 32, "colours used at file offset 46");

// Size of the file header and of both headers together.
constexpr int kBmpFileHeaderSize = 14;
constexpr int kBmpHeadersSize = 54;

// Bytes of one stored row of `width` pixels of `bitCount` bits (rows padded to
// 4 bytes up to 32 bits, to 8 bytes above); 0 when the width or depth is not
// positive or the row would not fit a 32-bit size.
int32_t bmpRowBytes(int32_t width, int32_t bitCount);

// Streaming writer: start, then exactly `height` calls of nextline; the first
// line written becomes the file's first (bottom) row. The user creates the
// object zero-filled and afterwards closes `file` and releases `rowBuffer`
// (array delete) itself.
class BmpIO {
public:
    FILE* file = nullptr;
    int32_t rowBytes = 0;
    uint8_t* rowBuffer = nullptr;
    uint8_t fileHeader[kBmpFileHeaderSize] = {};
    tagBitmapInfoHeader infoHeader = {};

    // Writes the whole image (4 or 8 bytes per pixel), last row first. On the
    // GUI thread it shows the busy cursor and, on failure, an error box.
    static bool saveAsRGBBMP(tbaseImageData* image, const wchar_t* path);

    // Opens the file and writes both headers for a width x height image of
    // bytesPerPixel 8 (64 bits) or anything else (32 bits).
    bool saveAsRGBBMP_start(int32_t width, int32_t height, const wchar_t* path, int32_t bytesPerPixel);
    // Appends one row of at most the started width of pixels.
    bool saveAsRGBBMP_nextline(const uint8_t* line, int32_t width);

    // Reads a BMP, or else a JPEG, into an image that already has the file's
    // size (4 bytes per pixel for 16/24/32-bit files and JPEG, 8 bytes for
    // 48/64 bits). With colour management the JPEG's embedded profile is
    // collected and the pixels are converted into the working space.
    static bool readRGBImage(BaseImage* image, const wchar_t* path, ColorManagement* cm);
    // BMP only.
    static bool readRGBImage(tbaseImageData* image, const wchar_t* path);

    // Reads `height` rows of rowBytes bytes from the file's current position
    // into the image's rows, bottom-up. The file must match the image: same
    // width and height, a depth of 16, 24 or 32 bits for 4-byte pixels or 48 or
    // 64 bits for 8-byte pixels. A short read fails.
    static bool ReadBmp(tbaseImageData* image, FILE* file, int32_t width, int32_t height, int32_t bitCount,
                        int32_t rowBytes);

    // Decodes a JPEG into a 4-byte-per-pixel image of the file's size.
    static bool readJPG(BaseImage* image, const wchar_t* path, ColorManagement* cm);
};

} // namespace kvl
