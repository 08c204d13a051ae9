// What a load through the image-format modules shares beyond the records the
// image object keeps (core/ImageLoadOptions.h): the load progress shared by
// the workers of a parallel import, and the line callbacks of metadata-only
// loads. Also the pure decisions of a save (resolution in
// 16.16 fixed point, the resolution patch of a raw EXIF block). The records
// are plain data used by one thread at a time; IOProgress is safe from any
// thread. Nothing here reports errors beyond its result.
#pragma once

#include "core/ImageLoadOptions.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kvl {

// Load progress of a batch of images, possibly loaded by several workers at
// once. Callers set totalWork (in images) and reset done before a batch, and
// totalWork to 0 after it: loads outside a batch report nothing.
namespace IOProgress {
extern float totalWork;
extern std::atomic<float> done;
// The fraction the loader on this thread reported last.
extern thread_local float imageProgress;

// Adds to done and reports: to the loop whose items this thread runs,
// waking its waiting thread at most once per 33 ms, otherwise to the host's
// progress display.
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
