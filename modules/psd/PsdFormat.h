// Our own reader and writer of Photoshop documents (PSD) and large documents
// (PSB), written from the published file-format documentation. The reader
// takes the composite image (RGB, grey, duotone, indexed or CMYK at 8 or 16
// bits, raw or PackBits) and the resolution, ICC, EXIF and XMP resources;
// every count and length from the file is bounded by the file's size and by
// the format's limits, and a damaged file answers false. The writer stores
// 8- or 16-bit RGB(A) composites with PackBits and, when asked, the layers a
// layer enumerator hands out (rendered with plain alpha; the merged image that
// follows them keeps the program's inverted alpha). Big-endian throughout.
#pragma once

#include "imageio/FormatRecord.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvl::io {

// Largest side of a document and of a large document.
constexpr uint32_t kPsdMaxSide = 30000;
constexpr uint32_t kPsbMaxSide = 300000;
// Channels a document may have.
constexpr uint16_t kPsdMaxChannels = 56;
// Layers we accept in a file we write or skip over.
constexpr int kPsdMaxLayers = 8192;

// Image resource ids.
enum PsdResource : uint16_t {
    psdResolution = 1005,
    psdIccProfile = 1039,
    psdExif = 1058,
    psdXmp = 1060,
};

bool readPsd(_FormatRecord* r);
bool readPsdXmp(_FormatRecord* r);
bool writePsd(_FormatRecord* r, bool large);

// PackBits, as the composite and the layer channels use it.
void packBitsEncode(const uint8_t* src, size_t size, std::vector<uint8_t>& out);
// Decodes one row of exactly `size` bytes; false when the input is short,
// overruns or leaves the row incomplete.
bool packBitsDecode(const uint8_t* src, size_t srcSize, uint8_t* dst, size_t size);

} // namespace kvl::io
