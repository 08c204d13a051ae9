// The project file's image-sized payloads: the run-length code of 1-bit
// masks with the mask record around it, and the thumbnail of the panorama
// (its size rule, its JPEG through the host, and skipping it when reading).
// Pure functions apart from the host's JPEG callback; any thread. Readers
// answer false on a record that ran past the end of the file or holds sizes
// no writer produces; memory is only ever sized from checked values.
#pragma once

#include "project/ProjectFileStream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvl {

// Widest and highest mask the reader takes: beyond any photo sensor, and it
// keeps row arithmetic far from overflow.
constexpr int32_t kMaxMaskSide = 1 << 17;
// Largest unpacked mask: the 1-bit mask of a 4-gigapixel photo.
constexpr size_t kMaxMaskBytes = size_t(1) << 29;
// A run of 128 equal bytes takes two packed bytes, so packed data can never
// expand by more than this; a larger mask for its packed size is damage.
constexpr size_t kMaxMaskExpansion = 64;

// The byte-wise run-length code: a control byte with bit 7 set repeats the
// next byte (c & 0x7F) + 1 times; otherwise c + 1 literal bytes follow.
std::vector<uint8_t> packMaskBytes(const uint8_t* data, size_t size);
// Fills out (outSize bytes, zeroed first); stops at the end of the packed
// bytes or at a control byte that would produce more than is left. Answers
// the bytes produced.
size_t unpackMaskBytes(const uint8_t* packed, size_t packedSize, uint8_t* out, size_t outSize);

// A mask as the file holds it: rows of (width + 7) / 8 bytes, bit 7 first.
struct StoredMask {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bits;
    size_t rowBytes() const { return (size_t(width) + 7) / 8; }
};
// Null writes the int32 0 of an image without mask.
void writeMask(ProjectOutStream& out, const StoredMask* mask);
// present tells whether the image has a mask.
bool readMask(ProjectInStream& in, StoredMask& mask, bool& present);

// Largest thumbnail kept in a project file.
constexpr int32_t kThumbnailMaxWidth = 280;
constexpr int32_t kThumbnailMaxHeight = 56;
// The thumbnail size of a panorama of width x height; false when the
// panorama has no size.
bool thumbnailSize(int32_t width, int32_t height, int32_t& thumbWidth, int32_t& thumbHeight);
// The thumbnail encoder: BGRA pixels as JPEG bytes through the host's JPEG
// callback, the host's block released; empty when there are no pixels, no
// encoder or the encoding failed.
std::vector<uint8_t> encodeThumbnail(const uint8_t* bgra, int32_t width, int32_t height);
// Encodes the BGRA pixels with encodeThumbnail and writes the section; a
// missing encoder or a failed encoding writes length 0.
void writeThumbnailPixels(ProjectOutStream& out, const uint8_t* bgra, int32_t width, int32_t height);
// The section with ready JPEG bytes (empty: no thumbnail).
void writeThumbnailBytes(ProjectOutStream& out, const std::vector<uint8_t>& jpeg);
// Reads (from version 3) the stored JPEG bytes.
bool readThumbnail(ProjectInStream& in, int32_t version, std::vector<uint8_t>& jpeg);

} // namespace kvl
