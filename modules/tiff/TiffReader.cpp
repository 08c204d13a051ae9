#include "modules/tiff/TiffFormat.h"

#include "modules/common/ExifBlock.h"
#include "modules/common/ModuleSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace kvl::io {

namespace {

// The largest picture the RGBA path takes (a gigabyte of RGBA).
constexpr uint64_t kMaxRgbaPixels = uint64_t(1) << 28;
// The RGBA path's band: 16 MB of decoded rows at a time.
constexpr uint64_t kRgbaBandPixels = uint64_t(1) << 22;
// A tile and a row of tiles held at once; real files stay far below.
constexpr uint64_t kMaxTileBytes = 64u << 20;
constexpr uint64_t kMaxTileRowBytes = 512u << 20;

int silentError(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// Main-directory text tags carried as EXIF.
const uint16_t kTextTags[] = {270, 271, 272, 305, 306, 315, 33432};
// EXIF-directory tags taken over from a TIFF file.
const uint16_t kExifTags[] = {33434, 33437, 34850, 34855, 36867, 36868, 37377, 37378, 37380,
                              37383, 37385, 37386, 41987, 41989, 42036};
// GPS-directory tags (position, altitude, direction).
const uint16_t kGpsTags[] = {0, 1, 2, 3, 4, 5, 6, 16, 17};

void rational(double v, uint32_t* num, uint32_t* den)
{
    if (!(v >= 0.0) || v > 4e9) {
        *num = 0, *den = 1;
        return;
    }
    uint32_t d = 1;
    while (d < 1000000 && std::fabs(v * d - std::round(v * d)) > 1e-6 * d)
        d *= 10;
    *num = uint32_t(std::llround(v * d)), *den = d;
}

void readMetadata(TIFF* tif, _FormatRecord* r)
{
    uint32_t count = 0;
    void* data = nullptr;
    if (r->iccDataSlot && TIFFGetField(tif, TIFFTAG_ICCPROFILE, &count, &data) && data && count)
        deliverIcc(r, static_cast<const uint8_t*>(data), count);

    float xres = 0, yres = 0;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    double scale = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres) && unit != RESUNIT_NONE)
        r->xResolution = toFixedDpi(xres * scale);
    if (TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres) && unit != RESUNIT_NONE)
        r->yResolution = toFixedDpi(yres * scale);

    if (!r->exifContext && !r->rawExifSlot)
        return;
    std::vector<ExifEntry> entries;
    for (uint16_t tag : kTextTags) {
        char* text = nullptr;
        if (TIFFGetField(tif, tag, &text) && text && *text)
            entries.push_back(asciiEntry(exifMain, tag, text));
    }
    uint16_t orientation = 0;
    if (TIFFGetField(tif, TIFFTAG_ORIENTATION, &orientation) && orientation >= 1 && orientation <= 8)
        entries.push_back(shortEntry(exifMain, 274, orientation));
    if (xres > 0 && unit != RESUNIT_NONE) {
        uint32_t pair[2];
        rational(xres * scale, &pair[0], &pair[1]);
        entries.push_back(rationalEntry(exifMain, 282, pair, 1));
        rational((yres > 0 ? yres : xres) * scale, &pair[0], &pair[1]);
        entries.push_back(rationalEntry(exifMain, 283, pair, 1));
    }
    toff_t exifOffset = 0, gpsOffset = 0;
    TIFFGetField(tif, TIFFTAG_EXIFIFD, &exifOffset);
    TIFFGetField(tif, TIFFTAG_GPSIFD, &gpsOffset);
    if (exifOffset && TIFFReadEXIFDirectory(tif, exifOffset))
        readTiffTags(tif, exifSub, kExifTags, sizeof kExifTags / sizeof *kExifTags, entries);
    if (gpsOffset && TIFFReadGPSDirectory(tif, gpsOffset))
        readTiffTags(tif, exifGps, kGpsTags, sizeof kGpsTags / sizeof *kGpsTags, entries);
    if (exifOffset || gpsOffset)
        TIFFSetDirectory(tif, 0);
    deliverExif(r, entries);
}

// Grey stored white-is-zero is turned round, associated (premultiplied)
// alpha is divided out: the program keeps plain colours.
void finishRow(uint8_t* row, uint32_t w, int channels, int colour, int bytes, uint16_t photometric, bool associated)
{
    if (photometric != PHOTOMETRIC_MINISWHITE && !associated)
        return;
    for (uint32_t x = 0; x < w; ++x) {
        if (bytes == 1) {
            uint8_t* p = &row[size_t(x) * channels];
            if (photometric == PHOTOMETRIC_MINISWHITE)
                p[0] = uint8_t(255 - p[0]);
            if (associated && p[channels - 1])
                for (int c = 0; c < colour; ++c)
                    p[c] = uint8_t(std::min(255, p[c] * 255 / p[channels - 1]));
        } else {
            uint16_t* p = reinterpret_cast<uint16_t*>(&row[size_t(x) * channels * 2]);
            if (photometric == PHOTOMETRIC_MINISWHITE)
                p[0] = uint16_t(65535 - p[0]);
            if (associated && p[channels - 1])
                for (int c = 0; c < colour; ++c)
                    p[c] = uint16_t(std::min<uint32_t>(65535, uint32_t(p[c]) * 65535 / p[channels - 1]));
        }
    }
}

// Tiled files with contiguous samples: one row of tiles at a time.
bool readTiles(TIFF* tif, _FormatRecord* r, LineSink& sink, uint32_t w, uint32_t h, uint16_t bps, uint16_t spp,
               uint16_t photometric, bool associated)
{
    uint32_t tw = 0, th = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
    const tmsize_t tileSize = TIFFTileSize(tif);
    const int bytes = bps / 8;
    if (tw == 0 || th == 0 || tileSize <= 0 || uint64_t(tileSize) > kMaxTileBytes ||
        uint64_t(tw) * th * spp * bytes > uint64_t(tileSize) || uint64_t(w + tw) * th * spp * bytes > kMaxTileRowBytes)
        return false;
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    const int colour = grey ? 1 : 3;
    const int channels = colour + (spp > colour ? 1 : 0);
    std::vector<uint8_t> tile(static_cast<size_t>(tileSize));
    std::vector<uint8_t> band(size_t(w) * th * spp * bytes);
    std::vector<uint8_t> row(size_t(w) * channels * bytes);
    const uint32_t rows = std::min<uint32_t>(h, uint32_t(sink.targetHeight()));
    for (uint32_t top = 0; top < rows; top += th) {
        for (uint32_t left = 0; left < w; left += tw) {
            if (TIFFReadTile(tif, tile.data(), left, top, 0, 0) < 0)
                return false;
            const uint32_t cols = std::min(tw, w - left);
            for (uint32_t k = 0; k < th; ++k)
                std::memcpy(&band[(size_t(k) * w + left) * spp * bytes], &tile[size_t(k) * tw * spp * bytes],
                            size_t(cols) * spp * bytes);
        }
        for (uint32_t k = 0; k < th && top + k < rows; ++k) {
            const uint8_t* src = &band[size_t(k) * w * spp * bytes];
            for (uint32_t x = 0; x < w; ++x)
                std::memcpy(&row[size_t(x) * channels * bytes], src + size_t(x) * spp * bytes, size_t(channels) * bytes);
            finishRow(row.data(), w, channels, colour, bytes, photometric, associated);
            sink.store(int32_t(top + k), row.data(), bps, channels, int32_t(w));
            progress(r, int32_t(top + k + 1), int32_t(rows));
        }
    }
    return true;
}

// Interleaves one scanline's samples (contiguous or one plane per sample)
// into at most four channels the sink understands.
bool readPixels(TIFF* tif, _FormatRecord* r, LineSink& sink, uint32_t w, uint32_t h, uint16_t bps, uint16_t spp,
                uint16_t photometric, uint16_t planar, bool associated)
{
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    const int colour = grey ? 1 : 3;
    const bool alpha = spp > colour;
    const int channels = colour + (alpha ? 1 : 0);
    const int bytes = bps / 8;
    tmsize_t lineSize = TIFFScanlineSize(tif);
    if (lineSize <= 0)
        return false;
    std::vector<uint8_t> raw(size_t(lineSize) * (planar == PLANARCONFIG_SEPARATE ? channels : 1));
    std::vector<uint8_t> row(size_t(w) * channels * bytes);
    // One handle per plane, each reading its plane forwards: through one
    // handle, the planes of row after row would go back within a strip of
    // several rows each time, which a compressed strip cannot.
    std::vector<TiffHandle> planes;
    if (planar == PLANARCONFIG_SEPARATE)
        for (int s = 1; s < channels; ++s) {
            planes.emplace_back(openTiff(filePath(r), "rm"));
            if (!planes.back())
                return false;
        }
    const uint32_t rows = std::min<uint32_t>(h, uint32_t(sink.targetHeight()));
    for (uint32_t y = 0; y < rows; ++y) {
        if (planar == PLANARCONFIG_SEPARATE) {
            for (int s = 0; s < channels; ++s)
                if (TIFFReadScanline(s == 0 ? tif : planes[size_t(s - 1)].get(), raw.data() + size_t(s) * lineSize, y,
                                     uint16_t(s)) < 0)
                    return false;
            for (uint32_t x = 0; x < w; ++x)
                for (int s = 0; s < channels; ++s)
                    std::memcpy(&row[(size_t(x) * channels + s) * bytes], &raw[size_t(s) * lineSize + size_t(x) * bytes],
                                bytes);
        } else {
            if (TIFFReadScanline(tif, raw.data(), y, 0) < 0)
                return false;
            for (uint32_t x = 0; x < w; ++x)
                std::memcpy(&row[size_t(x) * channels * bytes], &raw[size_t(x) * spp * bytes], size_t(channels) * bytes);
        }
        finishRow(row.data(), w, channels, colour, bytes, photometric, associated);
        sink.store(int32_t(y), row.data(), bps, channels, int32_t(w));
        progress(r, int32_t(y + 1), int32_t(rows));
    }
    return true;
}

// The flips that bring a file's stored rows to top-left order; a file
// that says its rows are columns is read as stored, the orientation is
// carried as EXIF for the program to turn.
struct Flips {
    bool horizontal = false, vertical = false;
};
Flips flipsToTopLeft(uint16_t orientation)
{
    switch (orientation) {
    case ORIENTATION_TOPRIGHT:
    case ORIENTATION_RIGHTTOP:
        return {true, false};
    case ORIENTATION_BOTRIGHT:
    case ORIENTATION_RIGHTBOT:
        return {true, true};
    case ORIENTATION_BOTLEFT:
    case ORIENTATION_LEFTBOT:
        return {false, true};
    default:
        return {};
    }
}

struct RgbaImage {
    TIFFRGBAImage image{};
    bool begun = false;
    ~RgbaImage()
    {
        if (begun)
            TIFFRGBAImageEnd(&image);
    }
};

// libtiff's RGBA path (bilevel, palette, YCbCr, CMYK, odd depths), read a
// band of rows at a time: a header may claim a picture its few bytes do not
// hold, and the whole-picture buffer would cost its full size before the
// first strip is found missing.
bool readRgba(TIFF* tif, _FormatRecord* r, LineSink& sink, uint32_t w, uint32_t h)
{
    if (uint64_t(w) * h > kMaxRgbaPixels)
        return false;
    char message[1024] = {};
    RgbaImage rgba;
    if (!TIFFRGBAImageOK(tif, message) || !TIFFRGBAImageBegin(&rgba.image, tif, 0, message))
        return false;
    rgba.begun = true;
    // Rows come as stored; the flips to top-left order are made here, so that
    // a band's rows land where the whole picture would put them.
    rgba.image.req_orientation = rgba.image.orientation;
    const Flips flips = flipsToTopLeft(rgba.image.orientation);
    const uint32_t band = uint32_t(std::clamp<uint64_t>(kRgbaBandPixels / w, 1, h));
    const uint32_t bands = (h + band - 1) / band;
    std::vector<uint32_t> raster(size_t(w) * band);
    std::vector<uint8_t> row(size_t(w) * 4);
    // A picture stored bottom-up is read from its last band up, so that the
    // program gets its rows top to bottom, each once, as from every other
    // file: a photo can then be reduced as it is read.
    for (uint32_t k = 0; k < bands; ++k) {
        const uint32_t first = (flips.vertical ? bands - 1 - k : k) * band;
        const uint32_t rows = std::min(band, h - first);
        rgba.image.row_offset = int(first);
        rgba.image.col_offset = 0;
        if (!TIFFRGBAImageGet(&rgba.image, raster.data(), w, rows))
            return false;
        for (uint32_t j = 0; j < rows; ++j) {
            const uint32_t i = flips.vertical ? rows - 1 - j : j;
            const uint32_t* s = &raster[size_t(i) * w];
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t p = s[flips.horizontal ? w - 1 - x : x];
                row[4 * x] = uint8_t(TIFFGetR(p));
                row[4 * x + 1] = uint8_t(TIFFGetG(p));
                row[4 * x + 2] = uint8_t(TIFFGetB(p));
                row[4 * x + 3] = uint8_t(TIFFGetA(p));
            }
            const uint32_t stored = first + i, target = flips.vertical ? h - 1 - stored : stored;
            sink.store(int32_t(target), row.data(), 8, 4, int32_t(w));
            progress(r, int32_t(target + 1), int32_t(h));
        }
    }
    return true;
}

} // namespace

TIFF* openTiff(const std::string& path, const char* mode)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, silentError, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, silentError, nullptr);
    TIFF* tif = TIFFOpenExt(path.c_str(), mode, options);
    TIFFOpenOptionsFree(options);
    return tif;
}

bool readTiff(_FormatRecord* r)
{
    // Not mapped: every page of a mapped file the decoder touched would stay
    // resident until the file is closed, the whole file for one photo,
    // however few lines the program keeps of it at a time.
    TiffHandle tif(openTiff(filePath(r), "rm"));
    if (!tif)
        return false;
    uint32_t w = 0, h = 0;
    uint16_t bps = 1, spp = 1, photometric = PHOTOMETRIC_MINISBLACK, planar = PLANARCONFIG_CONTIG;
    uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    if (!TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric))
        photometric = spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    if (w == 0 || h == 0 || w > uint32_t(kMaxSide) || h > uint32_t(kMaxSide) || spp == 0)
        return false;
    uint16_t extraCount = 0;
    uint16_t* extra = nullptr;
    bool associated = TIFFGetField(tif.get(), TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extraCount > 0 && extra &&
                      extra[0] == EXTRASAMPLE_ASSOCALPHA;

    const bool sixteen = bps == 16;
    r->width = int32_t(w);
    r->height = int32_t(h);
    r->filePixelType = sixteen ? 4096 : 4;
    r->loaderValueA = bps;
    r->loaderValueB = spp;
    readMetadata(tif.get(), r);

    LineSink sink(r);
    if (!sink.wanted())
        return true;
    const bool direct = (bps == 8 || bps == 16) && sampleFormat == SAMPLEFORMAT_UINT &&
                        ((photometric == PHOTOMETRIC_RGB && spp >= 3) ||
                         photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE);
    if (direct && TIFFIsTiled(tif.get()) && planar == PLANARCONFIG_CONTIG)
        return readTiles(tif.get(), r, sink, w, h, bps, spp, photometric, associated);
    if (direct && !TIFFIsTiled(tif.get()))
        return readPixels(tif.get(), r, sink, w, h, bps, spp, photometric, planar, associated);
    return readRgba(tif.get(), r, sink, w, h);
}

bool readTiffXmp(_FormatRecord* r)
{
    TiffHandle tif(openTiff(filePath(r), "r"));
    if (!tif)
        return false;
    uint32_t count = 0;
    void* data = nullptr;
    if (!TIFFGetField(tif.get(), TIFFTAG_XMLPACKET, &count, &data) || !data || count == 0 || count > kMaxXmpBytes)
        return false;
    return deliverXmp(r, static_cast<const char*>(data), count);
}

} // namespace kvl::io
