#include "modules/png/PngFormat.h"

#include "modules/common/ExifBlock.h"
#include "modules/common/ModuleSupport.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <sys/stat.h>

namespace kvl::io {

namespace {

// An interlaced PNG is decoded whole; refuse more than this many bytes.
constexpr uint64_t kMaxInterlacedBytes = uint64_t(1) << 31;
// Deflate codes a run of 258 bytes in no fewer than 2 bits, so the image
// data cannot inflate to more than 1032 times the bytes of the file. A
// header that claims more pixels than that is a lie: the file would run out
// of data part way, after an interlaced read had paid for the whole picture.
constexpr uint64_t kMaxDeflateRatio = 1032;
// Largest chunk other than IDAT that is read (libpng buffers such a chunk
// whole), and libpng's limit on what a compressed chunk may inflate to.
constexpr png_alloc_size_t kMaxChunkBytes = 32u << 20;
// Length, type and CRC around a chunk's data.
constexpr uint64_t kChunkHeaderBytes = 8;
constexpr uint64_t kChunkCrcBytes = 4;
constexpr png_uint_32 kIdat = 0x49444154; // "IDAT"
const char kXmpKey[] = "XML:com.adobe.xmp";

void errorExit(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void warningIgnore(png_structp, png_const_charp) {}

png_uint_32 bigEndian32(const uint8_t* b)
{
    return png_uint_32(b[0]) << 24 | png_uint_32(b[1]) << 16 | png_uint_32(b[2]) << 8 | png_uint_32(b[3]);
}

// The file as libpng reads it, with every chunk header judged before libpng
// acts on it. libpng takes a chunk above its size limit for a benign error
// and then allocates and clears the declared length all the same, so a file
// of a few bytes that claims a 2 GiB text chunk would cost 2 GiB: here a
// chunk longer than the rest of the file, or longer than kMaxChunkBytes
// (image data aside, which is streamed), ends the read with an error first.
// libpng reads the stream strictly in order, so the reads themselves tell
// where the next header lies.
struct ChunkGuard {
    FILE* file = nullptr;
    uint64_t fileBytes = 0;
    uint64_t position = 0;   // bytes of the file consumed so far
    uint64_t nextHeader = 0; // offset of the next chunk header
    uint8_t header[kChunkHeaderBytes] = {};

    static void read(png_structp png, png_bytep out, size_t n)
    {
        auto* g = static_cast<ChunkGuard*>(png_get_io_ptr(png));
        if (n == 0)
            return;
        if (std::fread(out, 1, n, g->file) != n)
            png_error(png, "Read Error");
        const uint64_t begin = g->position, end = begin + n;
        g->position = end;
        // A header may arrive in pieces; it is judged once it is whole.
        while (g->nextHeader < end) {
            const uint64_t from = std::max(g->nextHeader, begin);
            const uint64_t to = std::min(g->nextHeader + kChunkHeaderBytes, end);
            std::memcpy(g->header + (from - g->nextHeader), out + (from - begin), size_t(to - from));
            if (g->nextHeader + kChunkHeaderBytes > end)
                return;
            const uint64_t length = bigEndian32(g->header);
            const uint64_t dataStart = g->nextHeader + kChunkHeaderBytes;
            if (length + kChunkCrcBytes > g->fileBytes - std::min(g->fileBytes, dataStart))
                png_error(png, "chunk longer than the file");
            if (length > kMaxChunkBytes && bigEndian32(g->header + 4) != kIdat)
                png_error(png, "chunk too large");
            g->nextHeader = dataStart + length + kChunkCrcBytes;
        }
    }
};

struct PngFile {
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    ChunkGuard guard;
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
        struct stat st;
        if (::fstat(fileno(file), &st) != 0 || st.st_size < 8)
            return false;
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, errorExit, warningIgnore);
        if (!png)
            return false;
        info = png_create_info_struct(png);
        if (!info)
            return false;
        guard.file = file;
        guard.fileBytes = uint64_t(st.st_size);
        guard.position = guard.nextHeader = 8;
        return true;
    }
    // Both reading paths start here, inside their setjmp.
    void start()
    {
        png_set_chunk_malloc_max(png, kMaxChunkBytes);
        png_set_read_fn(png, &guard, ChunkGuard::read);
        png_set_sig_bytes(png, 8);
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
    f.start();
    png_read_info(f.png, f.info);

    png_uint_32 w = png_get_image_width(f.png, f.info), h = png_get_image_height(f.png, f.info);
    int depth = png_get_bit_depth(f.png, f.info);
    // The samples as stored, before any expansion; filter bytes and pass
    // padding only add to what the file must hold.
    const uint64_t storedBytes = (uint64_t(w) * png_get_channels(f.png, f.info) * uint64_t(depth) + 7) / 8 * h;
    r->width = int32_t(w);
    r->height = int32_t(h);
    r->filePixelType = depth == 16 ? 4096 : 4;
    r->loaderValueA = depth;
    r->loaderValueB = png_get_channels(f.png, f.info);
    readMetadata(f.png, f.info, r);

    LineSink sink(r);
    if (!sink.wanted())
        return true;
    // Refused at the read, not at the probe: the file is a PNG, and the user
    // is told it could not be loaded rather than that its format is unknown.
    // The program's target image takes no memory before the first line.
    if (storedBytes > f.guard.fileBytes * kMaxDeflateRatio)
        return false;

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
    f.start();
    png_read_info(f.png, f.info);
    const char* text = nullptr;
    size_t size = 0;
    if (findXmp(f.png, f.info, &text, &size))
        return deliverXmp(r, text, size);
    return false;
}

} // namespace kvl::io
