// The TIFF and BigTIFF entries of basicfmt: reading any TIFF libtiff opens
// (8- and 16-bit RGB and grey with alpha directly, everything else through
// libtiff's RGBA path), writing 8- or 16-bit RGB(A) with the chosen
// compression, ICC profile, EXIF directory, XMP packet and resolution, and
// the multi-page write of layered exports (whose pages carry plain alpha). libtiff reports into an error
// sink per file; failures answer false, nothing is thrown or printed.
#pragma once

#include "imageio/FormatRecord.h"
#include "modules/common/ExifBlock.h"

#include <tiffio.h>

#include <string>
#include <vector>

namespace kvl::io {

// Compression chosen in the options dialog: 0 none, 1 LZW, 2 ZIP.
enum TiffCompression : int { tiffNone = 0, tiffLzw = 1, tiffZip = 2 };

// Opens path with libtiff, its messages collected instead of printed.
// mode as for TIFFOpen ("r", "w", "w8" for BigTIFF).
TIFF* openTiff(const std::string& path, const char* mode);

// Fields of the current (EXIF or GPS) directory to entries of directory
// `dir`, and back; fields libtiff does not know are skipped.
void readTiffTags(TIFF* tif, uint8_t dir, const uint16_t* tags, size_t count, std::vector<ExifEntry>& out);
void writeTiffTags(TIFF* tif, uint8_t dir, const std::vector<ExifEntry>& entries);

bool readTiff(_FormatRecord* r);
bool readTiffXmp(_FormatRecord* r);
bool writeTiff(_FormatRecord* r, bool bigTiff, int compression);
bool writeTiffPages(_FormatRecord* r, bool bigTiff, int compression);

} // namespace kvl::io
