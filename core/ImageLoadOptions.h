// The plain records of a load through the image-format modules that the
// image object itself keeps: the RAW development options stored per image,
// the in/out record of one load and the record of an opened file an image
// object is created from. Plain data, used by one thread at a time; the
// loading itself (imageio/ImageLoading.h) fills them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kvl {

// The RAW development options of one image; stored byte for byte in the
// project file, so the layout is fixed.
struct _RawLoadOptions {
    int32_t sixteenBit = 1;         // 1: develop to 16 bits per channel, 0: to 8 bits
    int32_t cameraWhiteBalance = 1; // the camera's white balance where possible
    int32_t autoWhiteBalance = 1;
    float brightness = 1.0f;
    int32_t colorSpace = 1;         // 1 sRGB, 2 AdobeRGB-compatible, 4 ProPhoto RGB
    int32_t option6 = 1;            // always 1
    int32_t reserved1 = 0;
    int32_t reserved2 = 0;
};
static_assert(sizeof(_RawLoadOptions) == 32, "stored as 32 bytes per image");
static_assert(offsetof(_RawLoadOptions, brightness) == 12 && offsetof(_RawLoadOptions, colorSpace) == 16,
              "field offsets of the stored record");

// The in/out record of a load. loadImage resets the fields up to rawOptions
// and damage;
// the last three belong to the image object that owns the record.
struct ImageLoadOptions {
    int32_t width = 0;
    int32_t height = 0;
    int32_t xResolution = 0;  // 16.16 fixed-point dpi
    int32_t yResolution = 0;
    int32_t pixelType = 0;    // of the loaded image (4 or 4096 for camera RAW)
    int32_t loaderValueA = 0; // the loader's own two values, kept as reported
    int32_t loaderValueB = 0;
    int32_t formatId = -1;    // entry that read the file
    bool useRawOptions = false;
    _RawLoadOptions rawOptions;
    int32_t sourcePixelType = 0; // owners copy pixelType here after a load
    uint32_t loadState = 0;      // 2 after a failed load
    bool keepHighBitDepth = false;
    // What the loader said of the file's data (kFormatDamage*, 0 whole): a
    // damaged file still loads, with the invented part grey, and its owner
    // tells the user.
    int32_t damage = 0;

    // What loadImage does at its start: every reported field back to its
    // default, the owner's three fields untouched.
    void resetReported();
};

// An opened file from which an image object is created.
struct ImageReader {
    std::wstring path;
    ImageLoadOptions options;
    int32_t loadParameter = 0; // handed to the load as the project version
};

} // namespace kvl
