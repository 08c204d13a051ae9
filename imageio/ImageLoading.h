// What a load through the image-format modules reports and keeps: the
// in/out record of one load, the RAW development options stored per image,
// the record of an opened file an image object is created from, the load
// progress shared by the workers of a parallel import, and the line callbacks
// of metadata-only loads. Also the pure decisions of a save (resolution in
// 16.16 fixed point, the resolution patch of a raw EXIF block). The records
// are plain data used by one thread at a time; IOProgress is safe from any
// thread. Nothing here reports errors beyond its result.
#pragma once

#include <atomic>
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

// The in/out record of a load. loadImage resets the fields up to rawOptions;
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

// Load progress of a batch of images, possibly loaded by several workers at
// once. Callers set totalWork (in images) and reset done before a batch.
namespace IOProgress {
extern float totalWork;
extern std::atomic<float> done;
// The fraction the loader on this thread reported last.
extern thread_local float imageProgress;

// Adds to done and reports: to the host's progress display when no parallel
// loop runs, otherwise to the running loop, waking its waiting thread at most
// once per 33 ms.
void increment(float amount);
} // namespace IOProgress

// Scratch lines of metadata-only loads: 100 lines of 400 bytes, allocated by
// the caller before such a load and released after it.
constexpr int kMetadataScratchLines = 100;
constexpr int kMetadataScratchLineBytes = 400;
extern uint8_t* md_mem;
// The zero-filled line the layered Photoshop export hands out for empty layers.
extern uint8_t* fakeline;
// File name of the last render-to-disk save.
extern std::wstring DiskImageOutputFilenameShort;

// Line callbacks of metadata-only loads and of the fake layer line. y outside
// the scratch lines answers null.
uint8_t* md_getline(void* ctx, int32_t y);
void md_unlockline(void* ctx, int32_t y);
uint8_t* fakeGetLine(void* ctx, int32_t y);

// dpi as the 16.16 fixed-point value of a parameter block, truncated and
// clamped to the int32 range (dpi comes from files).
int32_t dpiToFixed(double dpi);

// Overwrites the XResolution and YResolution rationals of a raw EXIF block
// (big-endian 16-bit length L, six bytes, then the TIFF header) with dpi as
// v/10, v = trunc(float(dpi) * 10 + 0.5), in the block's byte order. Every
// read and write stays inside min(L, available); the IFD chain is followed
// for a bounded number of directories and never twice through the same one.
// Answers how many of the two tags were patched.
int exifResolutionPatch(uint8_t* block, size_t available, double dpi);

} // namespace kvl
