#include "modules/png/PngFormat.h"

#include "modules/common/ExifBlock.h"
#include "modules/common/ModuleSupport.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace kvl::io {

namespace {

// An interlaced PNG is decoded whole; refuse more than this many bytes.
constexpr uint64_t kMaxInterlacedBytes = uint64_t(1) << 31;
// libpng's own limit on ancillary chunks (bytes), against decompression bombs.
constexpr png_alloc_size_t kMaxChunkBytes = 32u << 20;
const char kXmpKey[] = "XML:com.adobe.xmp";

void errorExit(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void warningIgnore(png_structp, png_const_charp) {}

struct PngFile {
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngFile()
    {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (file)
            std::fclose(file);
    }
    bool open(const std::string& path)
    {
        file = std::fopen(path.c_str(), "rb");
        if (!file)
            return false;
        uint8_t sig[8];
        if (std::fread(sig, 1, 8, file) != 8 || png_sig_cmp(sig, 0, 8) != 0)
            return false;
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, errorExit, warningIgnore);
        if (!png)
            return false;
        info = png_create_info_struct(png);
        return info != nullptr;
    }
};

bool findXmp(png_structp png, png_infop info, const char** text, size_t* size)
{
    png_textp texts = nullptr;
    int count = 0;
    png_get_text(png, info, &texts, &count);
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(texts[i].key, kXmpKey) != 0)
            continue;
        *text = texts[i].text;
        *size = texts[i].compression >= PNG_ITXT_COMPRESSION_NONE ? texts[i].itxt_length : texts[i].text_length;
        return *text != nullptr && *size > 0 && *size <= kMaxXmpBytes;
    }
    return false;
}

void readMetadata(png_structp png, png_infop info, _FormatRecord* r)
{
    png_uint_32 resX = 0, resY = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &resX, &resY, &unit) && unit == PNG_RESOLUTION_METER) {
        r->xResolution = toFixedDpi(resX * 0.0254);
        r->yResolution = toFixedDpi(resY * 0.0254);
    }
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileSize = 0;
    if (r->iccDataSlot && png_get_iCCP(png, info, &name, &compression, &profile, &profileSize))
        deliverIcc(r, profile, profileSize);
    png_uint_32 exifSize = 0;
    png_bytep exif = nullptr;
    if ((r->exifContext || r->rawExifSlot) && png_get_eXIf_1(png, info, &exifSize, &exif) && exif) {
        std::vector<ExifEntry> entries;
        if (parseExif(exif, exifSize, entries))
            deliverExif(r, entries);
    }
}

} // namespace

bool readPng(_FormatRecord* r)
{
    PngFile f;
    if (!f.open(filePath(r)))
        return false;
    std::vector<uint8_t> image;
    std::vector<uint8_t> row;
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(f.png)))
        return false;
    png_set_user_limits(f.png, uint32_t(kMaxSide), uint32_t(kMaxSide));
    png_set_chunk_malloc_max(f.png, kMaxChunkBytes);
    png_init_io(f.png, f.file);
    png_set_sig_bytes(f.png, 8);
    png_read_info(f.png, f.info);

    png_uint_32 w = png_get_image_width(f.png, f.info), h = png_get_image_height(f.png, f.info);
    int depth = png_get_bit_depth(f.png, f.info);
    r->width = int32_t(w);
    r->height = int32_t(h);
    r->filePixelType = depth == 16 ? 4096 : 4;
    r->loaderValueA = depth;
    r->loaderValueB = png_get_channels(f.png, f.info);
    readMetadata(f.png, f.info, r);

    LineSink sink(r);
    if (!sink.wanted())
        return true;

    png_set_expand(f.png);
    if (depth == 16)
        png_set_swap(f.png); // native little-endian samples
    int passes = png_set_interlace_handling(f.png);
    png_read_update_info(f.png, f.info);
    // After reading the metadata, metadata chunks behind the image are of no
    // interest; the pixel rows are all that is left to read.
    const int channels = png_get_channels(f.png, f.info);
    const int bits = png_get_bit_depth(f.png, f.info);
    const size_t rowBytes = png_get_rowbytes(f.png, f.info);
    if (channels < 1 || channels > 4 || (bits != 8 && bits != 16) || rowBytes < size_t(w) * channels * (bits / 8))
        return false;
    if (passes > 1) {
        if (uint64_t(rowBytes) * h > kMaxInterlacedBytes)
            return false;
        image.resize(rowBytes * h);
        rows.resize(h);
        for (png_uint_32 y = 0; y < h; ++y)
            rows[y] = image.data() + rowBytes * y;
        png_read_image(f.png, rows.data());
        for (png_uint_32 y = 0; y < h; ++y) {
            sink.store(int32_t(y), rows[y], bits, channels, int32_t(w));
            progress(r, int32_t(y + 1), int32_t(h));
        }
        return true;
    }
    row.resize(rowBytes);
    const png_uint_32 wanted = std::min<png_uint_32>(h, png_uint_32(sink.targetHeight()));
    for (png_uint_32 y = 0; y < wanted; ++y) {
        png_read_row(f.png, row.data(), nullptr);
        sink.store(int32_t(y), row.data(), bits, channels, int32_t(w));
        progress(r, int32_t(y + 1), int32_t(wanted));
    }
    return true;
}

bool readPngXmp(_FormatRecord* r)
{
    PngFile f;
    if (!f.open(filePath(r)))
        return false;
    if (setjmp(png_jmpbuf(f.png)))
        return false;
    png_set_chunk_malloc_max(f.png, kMaxChunkBytes);
    png_init_io(f.png, f.file);
    png_set_sig_bytes(f.png, 8);
    png_read_info(f.png, f.info);
    const char* text = nullptr;
    size_t size = 0;
    if (findXmp(f.png, f.info, &text, &size))
        return deliverXmp(r, text, size);
    return false;
}

} // namespace kvl::io
