// The TIFF and BigTIFF entries of basicfmt: reading any TIFF libtiff opens
// (8- and 16-bit RGB and grey with alpha directly, everything else through
// libtiff's RGBA path), writing 8- or 16-bit RGB(A) with the chosen
// compression, ICC profile, EXIF directory, XMP packet and resolution, and
// the multi-page write of layered exports. libtiff reports into an error
// sink per file; failures answer false, nothing is thrown or printed.
#pragma once

#include "imageio/FormatRecord.h"

#include <tiffio.h>

#include <string>

namespace kvl::io {

// Compression chosen in the options dialog: 0 none, 1 LZW, 2 ZIP.
enum TiffCompression : int { tiffNone = 0, tiffLzw = 1, tiffZip = 2 };

// Opens path with libtiff, its messages collected instead of printed.
// mode as for TIFFOpen ("r", "w", "w8" for BigTIFF).
TIFF* openTiff(const std::string& path, const char* mode);

bool readTiff(_FormatRecord* r);
bool readTiffXmp(_FormatRecord* r);
bool writeTiff(_FormatRecord* r, bool bigTiff, int compression);
bool writeTiffPages(_FormatRecord* r, bool bigTiff, int compression);

} // namespace kvl::io
