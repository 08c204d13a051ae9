// EXIF data as the modules exchange it with the program: a list of entries
// (main, EXIF and GPS directory) read from TIFF-structured data with every
// offset and count bounded, written back as compact little-endian TIFF data,
// reported tag by tag through the block's callbacks, and handed over as the
// raw block the program keeps (2-byte big-endian length, "Exif\0\0", TIFF
// data). Pure functions of their inputs apart from the block callbacks.
#pragma once

#include "imageio/FormatRecord.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvl::io {

enum ExifDirectory : uint8_t { exifMain = 0, exifSub = 1, exifGps = 2 };

struct ExifEntry {
    uint8_t dir = exifMain;
    uint16_t tag = 0;
    uint16_t type = 0;              // TIFF field type 1..10
    uint32_t count = 0;
    std::vector<uint8_t> data;      // count values, little-endian
};

// Bytes of one value of a field type (0 for an unknown type).
uint32_t exifTypeSize(uint16_t type);

// Reads TIFF-structured EXIF data starting at its byte-order mark. Entries
// of the main directory except the image-structure tags, of the EXIF and of
// the GPS directory are kept; false when the header is not TIFF.
bool parseExif(const uint8_t* data, size_t size, std::vector<ExifEntry>& out);

// Little-endian TIFF data holding the entries in three directories.
std::vector<uint8_t> buildExif(const std::vector<ExifEntry>& entries);

// The raw block form (empty when the data is too long for one segment).
std::vector<uint8_t> wrapRawExif(const std::vector<uint8_t>& tiff);

// Reports every entry through addExifTagProc and hands the raw block to the
// program's store through rawExifSlot (when the block offers them and
// withRaw is set).
void deliverExif(const _FormatRecord* r, const std::vector<ExifEntry>& entries, bool withRaw = true);

// The EXIF a save carries: the program's raw block when it has one,
// otherwise the tags of its store; false when there is nothing.
bool exifToSave(const _FormatRecord* r, std::vector<ExifEntry>& out);

// Helpers for readers that take tags from a container of their own.
ExifEntry asciiEntry(uint8_t dir, uint16_t tag, const char* text);
ExifEntry shortEntry(uint8_t dir, uint16_t tag, uint16_t value);
ExifEntry rationalEntry(uint8_t dir, uint16_t tag, const uint32_t* pairs, uint32_t count);
// Value accessors; false when the entry has another type or too few values.
bool entryInteger(const ExifEntry& e, uint32_t index, uint32_t* value);
bool entryRational(const ExifEntry& e, uint32_t index, uint32_t* num, uint32_t* den);

} // namespace kvl::io
