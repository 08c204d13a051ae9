/*
 * Writes PNG files through libpng: RGB or RGBA at 8 or 16 bits with metadata, or a 1-bit grey
 * mask. The public functions check the source, open a PngOut and prepare the buffers before an
 * encode function arms setjmp, so libpng errors come back as false. PngOut owns the file and the
 * libpng structs; unless done is set after a successful encode and flush, its destructor deletes
 * the file, which lets every later failure simply return.
 */
#include "modules/png/PngFormat.h"

#include "modules/common/ExifBlock.h"
#include "modules/common/ModuleSupport.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <algorithm>
#include <string>
#include <vector>

namespace kvl::io {

namespace {

const char kXmpKey[] = "XML:com.adobe.xmp";
const char kProfileName[] = "ICC profile";
constexpr int kZlibLevel = 3;

// libpng does not allow this handler to return. The jump lands in the running encode function,
// whose setjmp must come before its other libpng calls.
void errorExit(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void warningIgnore(png_structp, png_const_charp) {}

struct PngOut {
    std::string path;
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    bool done = false;
    // The file is closed before it is removed, since some systems refuse to delete an open file.
    ~PngOut()
    {
        if (png)
            png_destroy_write_struct(&png, info ? &info : nullptr);
        if (file)
            std::fclose(file);
        if (!done && !path.empty())
            std::remove(path.c_str());
    }
    bool open(const std::string& p)
    {
        file = std::fopen(p.c_str(), "wb");
        if (!file)
            return false;
        // Stored only once fopen has succeeded, so a failed open does not make the destructor
        // delete a file already at that path.
        path = p;
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, errorExit, warningIgnore);
        if (!png)
            return false;
        info = png_create_info_struct(png);
        return info != nullptr;
    }
};

void setResolution(png_structp png, png_infop info, int32_t fixedDpi)
{
    double dpi = fromFixedDpi(fixedDpi);
    if (dpi <= 0)
        return;
    // PNG counts pixels per metre: 72 dpi is 2834.65 and rounds to 2835, 300 dpi becomes 11811.
    // Both axes get the same value.
    png_uint_32 perMeter = png_uint_32(dpi / 0.0254 + 0.5);
    png_set_pHYs(png, info, perMeter, perMeter, PNG_RESOLUTION_METER);
}

} // namespace

namespace {

// Everything that may end in a libpng error, with every buffer prepared by
// the caller: a longjmp back here skips no destructor.
bool encodeRgb(PngOut& out, _FormatRecord* r, LineSource& source, int bits, bool alpha, std::vector<uint8_t>& row,
               std::vector<uint8_t>& exifData, std::string& xmp, png_text& text)
{
    if (setjmp(png_jmpbuf(out.png)))
        return false;
    png_init_io(out.png, out.file);
    // Problems libpng classes as benign become warnings, which warningIgnore drops, so they do not
    // end the save.
    png_set_benign_errors(out.png, 1);
    // Panoramas are large: a lighter zlib level writes several times faster
    // for a few per cent of size.
    png_set_compression_level(out.png, kZlibLevel);
    png_set_IHDR(out.png, out.info, png_uint_32(r->width), png_uint_32(r->height), bits,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    setResolution(out.png, out.info, r->xResolution);
    const uint8_t* icc = nullptr;
    uint32_t iccSize = 0;
    if (profileToSave(r, &icc, &iccSize))
        png_set_iCCP(out.png, out.info, kProfileName, PNG_COMPRESSION_TYPE_BASE, icc, iccSize);
    if (!exifData.empty())
        png_set_eXIf_1(out.png, out.info, png_uint_32(exifData.size()), exifData.data());
    if (!xmp.empty()) {
        // This selects an uncompressed iTXt chunk, whose size libpng takes from itxt_length rather
        // than text_length.
        text.compression = PNG_ITXT_COMPRESSION_NONE;
        text.key = const_cast<char*>(kXmpKey);
        text.text = xmp.data();
        text.itxt_length = xmp.size();
        png_set_text(out.png, out.info, &text, 1);
    }
    png_write_info(out.png, out.info);
    // PNG stores 16-bit samples big-endian, so 0x1234, held in memory as 34 12, must be swapped.
    // libpng wants this transformation set after png_write_info.
    if (bits == 16)
        png_set_swap(out.png);
    for (int32_t y = 0; y < r->height; ++y) {
        if (!source.fetch(y, row.data(), bits, alpha))
            return false;
        png_write_row(out.png, row.data());
        progress(r, y + 1, r->height);
    }
    png_write_end(out.png, nullptr);
    return true;
}

bool encodeBinary(PngOut& out, _FormatRecord* r, LineSource& source, std::vector<uint8_t>& row,
                  std::vector<uint8_t>& grey)
{
    if (setjmp(png_jmpbuf(out.png)))
        return false;
    png_init_io(out.png, out.file);
    png_set_IHDR(out.png, out.info, png_uint_32(r->width), png_uint_32(r->height), 1, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    setResolution(out.png, out.info, r->xResolution);
    png_write_info(out.png, out.info);
    for (int32_t y = 0; y < r->height; ++y) {
        // A set bit is a masked pixel and is written white (grey value 1),
        // a clear bit black: the mask reads back by brightness.
        if (!source.fetchBinary(y, grey.data()))
            return false;
        // Bits are only ever set below, so the previous line's must be cleared first; this also
        // leaves the padding bits at zero.
        std::fill(row.begin(), row.end(), 0);
        // The leftmost pixel takes the highest bit: x = 10 goes to byte 1 with mask 0x80 >> 2,
        // which is 0x20.
        for (int32_t x = 0; x < r->width; ++x)
            if (grey[size_t(x)])
                row[size_t(x) >> 3] |= uint8_t(0x80 >> (x & 7));
        png_write_row(out.png, row.data());
        progress(r, y + 1, r->height);
    }
    png_write_end(out.png, nullptr);
    return true;
}

} // namespace

bool writePng(_FormatRecord* r)
{
    LineSource source(r);
    if (!source.valid() || r->height <= 0 || r->width > kMaxSide || r->height > kMaxSide || source.binary())
        return false;
    const int bits = source.sixteenBit() ? 16 : 8;
    const bool alpha = source.anyTransparency(r->height);
    PngOut out;
    if (!out.open(filePath(r)))
        return false;
    // The size must match the bits and alpha given to fetch and the header: 1000 pixels of 16-bit
    // RGBA need 1000 * 4 * 2 = 8000 bytes.
    std::vector<uint8_t> row(size_t(r->width) * (alpha ? 4 : 3) * size_t(bits / 8));
    std::vector<uint8_t> exifData;
    std::vector<ExifEntry> exif;
    if (exifToSave(r, exif))
        exifData = buildExif(exif);
    std::string xmp = xmpToSave(r);
    png_text text = {};
    // The flush counts as part of the save, because buffered bytes may fail to reach the disk only
    // at this point.
    if (!encodeRgb(out, r, source, bits, alpha, row, exifData, xmp, text) || std::fflush(out.file) != 0)
        return false;
    out.done = true;
    return true;
}

bool writePngBinary(_FormatRecord* r)
{
    LineSource source(r);
    if (!source.valid() || !source.binary() || r->height <= 0 || r->width > kMaxSide || r->height > kMaxSide)
        return false;
    PngOut out;
    if (!out.open(filePath(r)))
        return false;
    // Eight pixels share a byte, rounded up, so a width of 10 takes 2 bytes; grey holds one byte
    // per pixel before packing.
    std::vector<uint8_t> row((size_t(r->width) + 7) / 8);
    std::vector<uint8_t> grey(size_t(r->width));
    if (!encodeBinary(out, r, source, row, grey) || std::fflush(out.file) != 0)
        return false;
    out.done = true;
    return true;
}

} // namespace kvl::io
