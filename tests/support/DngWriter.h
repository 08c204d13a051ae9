// A small linear DNG written with libtiff, so that the RAW entry has a real
// camera file to read. Tests that include this link libtiff.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Writes a small linear DNG: three 16-bit samples per pixel, identity colour
// matrix, so that the RAW entry has a real camera file to develop.
inline std::string writeDng(const std::string& path, uint32_t w, uint32_t h)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        return std::string();
    static const uint8_t version[4] = {1, 4, 0, 0};
    static const float matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    static const float neutral[3] = {1, 1, 1};
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, 34892); // linear raw
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_MAKE, "Zentrel Test");
    TIFFSetField(tif, TIFFTAG_MODEL, "Linear One");
    TIFFSetField(tif, TIFFTAG_DNGVERSION, version);
    TIFFSetField(tif, TIFFTAG_DNGBACKWARDVERSION, version);
    TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, "Zentrel Test Linear One");
    TIFFSetField(tif, TIFFTAG_COLORMATRIX1, 9, matrix);
    TIFFSetField(tif, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
    TIFFSetField(tif, TIFFTAG_CALIBRATIONILLUMINANT1, 21);
    std::vector<uint16_t> row(size_t(w) * 3);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            // Left half dark, right half bright, a red stripe at the top.
            uint16_t v = x < w / 2 ? 4000 : 40000;
            row[3 * x] = y < 4 ? 60000 : v, row[3 * x + 1] = y < 4 ? 2000 : v, row[3 * x + 2] = y < 4 ? 2000 : v;
        }
        TIFFWriteScanline(tif, row.data(), y, 0);
    }
    TIFFClose(tif);
    return path;
}

} // namespace testsupport
