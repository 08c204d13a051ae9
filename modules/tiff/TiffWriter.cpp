/*
 * Writes the host's image, or a series of rendered layers, to a TIFF through libtiff. Both entry
 * points open the file, set the directory's tags, stream rows from a LineSource and then write the
 * directory, because libtiff needs the layout before the first scanline. The single-image path may
 * add EXIF and GPS directories, whose offsets are known only after they are written. The paged
 * path ends a directory per layer and sets the tags again for the next one. On failure after
 * opening, the handle is closed and the partial file removed.
 */
#include "modules/tiff/TiffFormat.h"

#include "modules/common/ExifBlock.h"
#include "modules/common/ModuleSupport.h"

#include <cstdio>
#include <vector>

namespace kvl::io {

namespace {

// A layer enumerator that never ends must not write forever.
constexpr int kMaxPages = 65535;
// Rows per strip: about 64 KB of 8-bit RGBA for a typical width.
constexpr uint32_t kStripBytes = 1u << 16;

// Main-directory text tags a TIFF carries itself.
const uint16_t kTextTags[] = {270, 271, 272, 305, 306, 315, 33432};

void setLayout(TIFF* tif, uint32_t w, uint32_t h, int bits, bool alpha, int compression, double dpi)
{
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, alpha ? 4 : 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // The fourth sample is declared as unassociated alpha, so readers know the colours are not
    // premultiplied by it.
    if (alpha) {
        uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    // Any value other than the two named ones writes uncompressed data.
    int scheme = compression == tiffLzw ? COMPRESSION_LZW : compression == tiffZip ? COMPRESSION_ADOBE_DEFLATE
                                                                                   : COMPRESSION_NONE;
    TIFFSetField(tif, TIFFTAG_COMPRESSION, scheme);
    // The predictor tag belongs to the LZW and deflate codecs, so libtiff accepts it only after
    // the compression has been set to one of them.
    if (scheme != COMPRESSION_NONE)
        TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    // A 2000 pixel wide 8-bit RGBA line has 8000 bytes, so 65536 / 8000 gives 8 rows per strip. A
    // line longer than 65536 bytes would give 0, which the outer max raises to 1.
    uint32_t lineBytes = w * uint32_t(alpha ? 4 : 3) * uint32_t(bits / 8);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, std::max<uint32_t>(1, kStripBytes / std::max<uint32_t>(1, lineBytes)));
    if (dpi > 0) {
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, dpi);
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, dpi);
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
}

bool writeRows(TIFF* tif, const _FormatRecord* r, LineSource& source, uint32_t w, uint32_t h, int bits, bool alpha)
{
    // One buffer serves all rows. It must be fetched afresh for each row, since libtiff's
    // horizontal predictor can difference the caller's data in place.
    std::vector<uint8_t> row(size_t(w) * (alpha ? 4 : 3) * size_t(bits / 8));
    for (uint32_t y = 0; y < h; ++y) {
        if (!source.fetch(int32_t(y), row.data(), bits, alpha))
            return false;
        if (TIFFWriteScanline(tif, row.data(), y, 0) < 0)
            return false;
        // Reporting y + 1 makes the last call say h of h.
        progress(r, int32_t(y + 1), int32_t(h));
    }
    return true;
}

// Writes the main directory and, when there are EXIF or GPS entries, their
// directories, with the pointers patched into the main one.
bool finishDirectory(TIFF* tif, const std::vector<ExifEntry>& exif)
{
    bool hasSub = false, hasGps = false;
    for (const ExifEntry& e : exif)
        hasSub = hasSub || e.dir == exifSub, hasGps = hasGps || e.dir == exifGps;
    // Without extra directories a single write completes the file and no pointer needs patching.
    if (!hasSub && !hasGps)
        return TIFFWriteDirectory(tif) != 0;
    // Placeholders keep the main directory's size when it is written again.
    if (hasSub)
        TIFFSetField(tif, TIFFTAG_EXIFIFD, uint64_t(0));
    if (hasGps)
        TIFFSetField(tif, TIFFTAG_GPSIFD, uint64_t(0));
    // The main directory has to be in the file before the handle is turned to a custom one, which
    // replaces the current directory in memory.
    if (!TIFFWriteDirectory(tif))
        return false;
    uint64_t exifOffset = 0, gpsOffset = 0;
    // These two answer 0 on success, unlike the rest of libtiff.
    if (hasSub) {
        if (TIFFCreateEXIFDirectory(tif) != 0)
            return false;
        writeTiffTags(tif, exifSub, exif);
        // The call stores the file position of the directory just written, which later becomes the
        // value of the pointer tag.
        if (!TIFFWriteCustomDirectory(tif, &exifOffset))
            return false;
        // libtiff keeps a written custom directory's values otherwise.
        TIFFFreeDirectory(tif);
    }
    if (hasGps) {
        if (TIFFCreateGPSDirectory(tif) != 0)
            return false;
        writeTiffTags(tif, exifGps, exif);
        if (!TIFFWriteCustomDirectory(tif, &gpsOffset))
            return false;
        TIFFFreeDirectory(tif);
    }
    // Goes back to the main directory, the first in the file, and reads it in again so the real
    // offsets can replace the zeros.
    if (!TIFFSetDirectory(tif, 0))
        return false;
    if (hasSub)
        TIFFSetField(tif, TIFFTAG_EXIFIFD, exifOffset);
    if (hasGps)
        TIFFSetField(tif, TIFFTAG_GPSIFD, gpsOffset);
    return TIFFWriteDirectory(tif) != 0;
}

} // namespace

bool writeTiff(_FormatRecord* r, bool bigTiff, int compression)
{
    LineSource source(r);
    // These refusals come before the file is opened, so they leave nothing on disk to remove.
    if (!source.valid() || r->height <= 0 || r->width > kMaxSide || r->height > kMaxSide || source.binary())
        return false;
    const uint32_t w = uint32_t(r->width), h = uint32_t(r->height);
    const int bits = source.sixteenBit() ? 16 : 8;
    // The number of samples per pixel is fixed before the first row, so the transparency of the
    // whole image has to be known here.
    const bool alpha = source.anyTransparency(r->height);
    std::string path = filePath(r);
    // The 8 in the mode asks libtiff for BigTIFF with 64-bit offsets; classic TIFF cannot address
    // beyond 4 GB.
    TIFF* tif = openTiff(path, bigTiff ? "w8" : "w");
    if (!tif)
        return false;
    setLayout(tif, w, h, bits, alpha, compression, fromFixedDpi(r->xResolution));
    const uint8_t* icc = nullptr;
    uint32_t iccSize = 0;
    if (profileToSave(r, &icc, &iccSize))
        TIFFSetField(tif, TIFFTAG_ICCPROFILE, iccSize, icc);
    std::string xmp = xmpToSave(r);
    if (!xmp.empty())
        TIFFSetField(tif, TIFFTAG_XMLPACKET, uint32_t(xmp.size()), xmp.data());
    std::vector<ExifEntry> exif;
    exifToSave(r, exif);
    // TIFFSetField is variadic and takes a char pointer for these tags, so only entries of type 2,
    // the TIFF ASCII type, may pass. The string ends at the first zero byte in the data, and
    // libtiff copies it before the temporary goes away.
    for (const ExifEntry& e : exif)
        if (e.dir == exifMain && e.type == 2)
            for (uint16_t tag : kTextTags)
                if (tag == e.tag)
                    TIFFSetField(tif, e.tag, std::string(e.data.begin(), e.data.end()).c_str());

    bool ok = writeRows(tif, r, source, w, h, bits, alpha) && finishDirectory(tif, exif);
    // Closing comes before the removal, because Windows does not delete a file that is still open
    // this way.
    TIFFClose(tif);
    if (!ok)
        std::remove(path.c_str());
    return ok;
}

bool writeTiffPages(_FormatRecord* r, bool bigTiff, int compression)
{
    if (!r->nextLayerProc)
        return false;
    const int32_t lineType = r->linePixelType == 4096 ? 4096 : 4;
    const int bits = lineType == 4096 ? 16 : 8;
    std::string path = filePath(r);
    TIFF* tif = openTiff(path, bigTiff ? "w8" : "w");
    if (!tif)
        return false;
    const uint8_t* icc = nullptr;
    uint32_t iccSize = 0;
    // The profile is obtained once and set again on each page, so icc has to stay valid until the
    // loop ends.
    const bool withIcc = profileToSave(r, &icc, &iccSize);
    bool ok = true;
    int pages = 0;
    for (; ok && pages < kMaxPages; ++pages) {
        // The record is zeroed for each request, so a callback that fills in nothing leaves
        // lineProc null and ends the loop.
        _FormatLayerRecord layer = {};
        r->nextLayerProc(&layer);
        if (!layer.lineProc)
            break;
        // One layer with an unusable size fails the whole export, including pages already written.
        if (layer.width <= 0 || layer.height <= 0 || layer.width > kMaxSide || layer.height > kMaxSide) {
            ok = false;
            break;
        }
        // The pages are layers rendered for the export, with plain alpha.
        LineSource source(r, layer.lineProc, nullptr, layer.lineContext, lineType, layer.width,
                          AlphaConvention::plain);
        // Writing a directory starts an empty one, so the layout, page tags and profile must be
        // set again for each page.
        setLayout(tif, uint32_t(layer.width), uint32_t(layer.height), bits, true, compression,
                  fromFixedDpi(r->xResolution));
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        // The second value, the total, is 0 because the number of layers is not known in advance.
        // The page limit keeps the index at 65534 or below, within 16 bits.
        TIFFSetField(tif, TIFFTAG_PAGENUMBER, uint16_t(pages), uint16_t(0));
        if (withIcc)
            TIFFSetField(tif, TIFFTAG_ICCPROFILE, iccSize, icc);
        ok = writeRows(tif, r, source, uint32_t(layer.width), uint32_t(layer.height), bits, true) &&
             TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    // With no layer at all the file holds no page, so it is removed and reported as a failure.
    if (!ok || pages == 0) {
        std::remove(path.c_str());
        return false;
    }
    return true;
}

} // namespace kvl::io
