// Kept apart from the JPEG helpers: only the test programs that link libtiff
// pull this file out of the support library.
#include "support/JpegExifWriter.h"

#include "imageio/ExifInfo.h"

#include <tiffio.h>

namespace testsupport {

namespace {

// n points at a numerator and denominator pair; a zero denominator gives 0 instead of a division.
double rational(const uint32_t* n) { return n[1] ? double(n[0]) / double(n[1]) : 0.0; }

void silence(const char*, const char*, va_list) {}

} // namespace

// Writes in two rounds, because the main directory must name the file offset of the GPS directory,
// which is known only once that one is written: image and main tags first, then the GPS directory,
// then the main directory again with the offset filled in. Returns false if opening, a scanline or
// a directory step fails.
bool writeTiffWithMetadata(const std::string& path, const kvl::ExifInfo& exif, const std::string& xmpPacket)
{
    // The handler is global to libtiff and stays replaced after the return.
    TIFFSetWarningHandler(silence);
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        return false;
    const int width = 16, height = 8;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    bool haveGps = false;
    for (const kvl::_exif_tag_info& t : exif.tags) {
        switch (t.id) {
        case kvl::exifTagMake: TIFFSetField(tif, TIFFTAG_MAKE, t.value.c_str()); break;
        case kvl::exifTagModel: TIFFSetField(tif, TIFFTAG_MODEL, t.value.c_str()); break;
        case kvl::exifTagSoftware: TIFFSetField(tif, TIFFTAG_SOFTWARE, t.value.c_str()); break;
        case kvl::exifTagOrientation: TIFFSetField(tif, TIFFTAG_ORIENTATION, int(t.numbers[0])); break;
        case kvl::exifTagXResolution:
            TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(rational(t.numbers)));
            break;
        // Ids 0 to 31 count as GPS tags; they are only noted here and written in the second loop.
        default: haveGps = haveGps || (t.id >= 0 && t.id < 32); break;
        }
    }
    if (!xmpPacket.empty())
        TIFFSetField(tif, TIFFTAG_XMLPACKET, uint32_t(xmpPacket.size()), xmpPacket.data());
    uint64_t gpsOffset = 0;
    // Reserves the entry with offset 0 until the real one is known.
    if (haveGps)
        TIFFSetField(tif, TIFFTAG_GPSIFD, gpsOffset);
    std::vector<uint8_t> row(width, 128);
    for (int y = 0; y < height; ++y)
        if (TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) < 0) {
            TIFFClose(tif);
            return false;
        }
    bool ok = TIFFWriteDirectory(tif) != 0;
    if (ok && haveGps) {
        // Returns 0 on success, unlike the calls below, where 0 means failure.
        ok = TIFFCreateGPSDirectory(tif) == 0;
        for (const kvl::_exif_tag_info& t : exif.tags) {
            // Three pairs at most: 48/1, 30/1, 0/1 become 48, 30 and 0. Single-valued tags use
            // three[0].
            double three[3] = {rational(t.numbers), rational(t.numbers + 2), rational(t.numbers + 4)};
            switch (t.id) {
            case 1: TIFFSetField(tif, GPSTAG_LATITUDEREF, t.value.c_str()); break;
            case 2: TIFFSetField(tif, GPSTAG_LATITUDE, three); break;
            case 3: TIFFSetField(tif, GPSTAG_LONGITUDEREF, t.value.c_str()); break;
            case 4: TIFFSetField(tif, GPSTAG_LONGITUDE, three); break;
            case 5: TIFFSetField(tif, GPSTAG_ALTITUDEREF, int(t.numbers[0])); break;
            case 6: TIFFSetField(tif, GPSTAG_ALTITUDE, three[0]); break;
            case 16: TIFFSetField(tif, GPSTAG_IMGDIRECTIONREF, t.value.c_str()); break;
            case 17: TIFFSetField(tif, GPSTAG_IMGDIRECTION, three[0]); break;
            default: break;
            }
        }
        ok = ok && TIFFWriteCustomDirectory(tif, &gpsOffset) != 0;
        // Makes the main directory current again, so that the offset is set there.
        ok = ok && TIFFSetDirectory(tif, 0) != 0;
        ok = ok && TIFFSetField(tif, TIFFTAG_GPSIFD, gpsOffset) != 0;
    }
    // Closing also flushes the changed main directory to the file.
    TIFFClose(tif);
    return ok;
}

} // namespace testsupport
