// basicfmt.ifm: the entries of the everyday formats in the order the
// program numbers them: TIFF, BigTIFF, PNG, Photoshop, JPEG, Photoshop large
// document. Only the entry functions are exported.
#include "modules/common/FormatEntry.h"
#include "modules/jpeg/JpegFormat.h"
#include "modules/options/FormatOptions.h"
#include "modules/png/PngFormat.h"
#include "modules/psd/PsdFormat.h"
#include "modules/tiff/TiffFormat.h"

namespace kvl::io {
namespace {

// The wrappers give every writer the plain one-argument form the descriptions use and bind the
// remaining arguments. The compression is asked for on each call, so a save uses the setting in
// force at that moment.
bool writeTiffPlain(_FormatRecord* r) { return writeTiff(r, false, tiffCompression()); }
bool writeTiffBig(_FormatRecord* r) { return writeTiff(r, true, tiffCompression()); }
bool writePagesPlain(_FormatRecord* r) { return writeTiffPages(r, false, tiffCompression()); }
bool writePagesBig(_FormatRecord* r) { return writeTiffPages(r, true, tiffCompression()); }
bool writePsdPlain(_FormatRecord* r) { return writePsd(r, false); }
bool writePsdLarge(_FormatRecord* r) { return writePsd(r, true); }
// Both JPEG writers ask for the quality anew on each call, as the TIFF wrappers do with the
// compression.
bool writeJpegChosen(_FormatRecord* r) { return writeJpeg(r, jpegQuality()); }
bool compressJpegChosen(_FormatRecord* r) { return compressJpeg(r, jpegQuality()); }

// The only description that fills the last slot, the loading of the options; the other five leave
// it null.
const FormatDescription kTiff = {
    "Tagged Image File Format (TIFF)", "TIFF (*.tif;*.tiff)|*.tif;*.tiff", true, true, true, false,
    readTiff, readTiffXmp, writeTiffPlain, writePagesPlain, nullptr, nullptr, nullptr, showTiffOptions,
    loadFormatOptions};
// Shares the readers and the options dialog with kTiff. Only the two writers differ, by passing
// true where the plain ones pass false.
const FormatDescription kBigTiff = {
    "BigTIFF", "BigTIFF (*.tif;*.tiff;*.btf)|*.tif;*.tiff;*.btf", true, true, true, false,
    readTiff, readTiffXmp, writeTiffBig, writePagesBig, nullptr, nullptr, nullptr, showTiffOptions, nullptr};
// Needs no wrappers, since its writers take the record alone.
const FormatDescription kPng = {
    "Portable Network Graphics (PNG)", "PNG (*.png)|*.png", true, true, true, false,
    readPng, readPngXmp, writePng, nullptr, writePngBinary, nullptr, nullptr, nullptr, nullptr};
const FormatDescription kPsd = {
    "Adobe Photoshop", "Photoshop (*.psd)|*.psd", true, true, true, false,
    readPsd, readPsdXmp, writePsdPlain, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
// The only description with a compress function and the release function that follows it. The
// slots are positional, so the nulls before them must stay.
const FormatDescription kJpeg = {
    "JPEG Image", "JPEG (*.jpg;*.jpeg;*.jpe)|*.jpg;*.jpeg;*.jpe", true, true, true, false,
    readJpeg, readJpegXmp, writeJpegChosen, nullptr, nullptr, compressJpegChosen, releaseJpeg, showJpegOptions,
    nullptr};
// Reads through the same functions as kPsd; only the flag passed to writePsd differs.
const FormatDescription kPsb = {
    "Photoshop Large Document", "Photoshop Large Document (*.psb)|*.psb", true, true, true, false,
    readPsd, readPsdXmp, writePsdLarge, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

} // namespace
} // namespace kvl::io

// The first entry has no number and the suffixes start at 2 with BigTIFF. Each suffix must keep
// its description, because the program numbers the formats in this order.
KVL_IO_EXPORT int32_t IOEntry(int32_t c, void* b, void* r) { return kvl::io::dispatch(kvl::io::kTiff, c, b, r); }
KVL_IO_EXPORT int32_t IOEntry2(int32_t c, void* b, void* r) { return kvl::io::dispatch(kvl::io::kBigTiff, c, b, r); }
KVL_IO_EXPORT int32_t IOEntry3(int32_t c, void* b, void* r) { return kvl::io::dispatch(kvl::io::kPng, c, b, r); }
KVL_IO_EXPORT int32_t IOEntry4(int32_t c, void* b, void* r) { return kvl::io::dispatch(kvl::io::kPsd, c, b, r); }
KVL_IO_EXPORT int32_t IOEntry5(int32_t c, void* b, void* r) { return kvl::io::dispatch(kvl::io::kJpeg, c, b, r); }
KVL_IO_EXPORT int32_t IOEntry6(int32_t c, void* b, void* r) { return kvl::io::dispatch(kvl::io::kPsb, c, b, r); }
