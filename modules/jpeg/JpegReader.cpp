#include "modules/jpeg/JpegFormat.h"

#include "modules/common/ExifBlock.h"
#include "modules/common/ModuleSupport.h"

#include <algorithm>
#include <cstdio>
#include <csetjmp>
#include <cstring>
#include <vector>

#include <sys/stat.h>

#include <jpeglib.h>
#include <jerror.h>

namespace kvl::io {

namespace {

const char kXmpSignature[] = "http://ns.adobe.com/xap/1.0/"; // followed by a NUL
constexpr size_t kXmpSignatureBytes = sizeof kXmpSignature;  // with the NUL
const uint8_t kExifSignature[6] = {'E', 'x', 'i', 'f', 0, 0};

struct ErrorJump {
    jpeg_error_mgr pub;
    jmp_buf jump;
    int32_t damage = kFormatDamageNone;
    // The first row the data did not reach, -1 while every row is whole.
    int32_t lostRow = -1;
};

void errorExit(j_common_ptr cinfo)
{
    longjmp(reinterpret_cast<ErrorJump*>(cinfo->err)->jump, 1);
}
void outputNothing(j_common_ptr) {}

// libjpeg decodes past a premature end or a corrupt stretch by inventing
// grey rows and blocks, and only warns. Those warnings are the damage the
// host must hear of; the harmless ones (stray bytes before a marker, which
// some cameras write) are not.
void noteDamage(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return;
    auto* err = reinterpret_cast<ErrorJump*>(cinfo->err);
    ++err->pub.num_warnings;
    switch (err->pub.msg_code) {
    case JWRN_JPEG_EOF:
        err->damage = kFormatDamageTruncated;
        // A sequential file decodes as it is read out: the rows handed out
        // before the end came are whole, the ones from here on are invented.
        // A progressive file has read all of its scans by now, and each row
        // is there, if coarser.
        if (err->lostRow < 0 && cinfo->is_decompressor) {
            const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
            if (!d->progressive_mode)
                err->lostRow = int32_t(d->output_scanline);
        }
        break;
    case JWRN_HIT_MARKER:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_HUFF_BAD_CODE:
        if (err->damage == kFormatDamageNone)
            err->damage = kFormatDamageCorrupt;
        break;
    default:
        break;
    }
}

struct JpegIn {
    FILE* file = nullptr;
    jpeg_decompress_struct cinfo = {};
    ErrorJump err = {};
    bool created = false;
    ~JpegIn()
    {
        if (created)
            jpeg_destroy_decompress(&cinfo);
        if (file)
            std::fclose(file);
    }
    bool open(const std::string& path)
    {
        file = std::fopen(path.c_str(), "rb");
        if (!file)
            return false;
        cinfo.err = jpeg_std_error(&err.pub);
        err.pub.error_exit = errorExit;
        err.pub.output_message = outputNothing;
        err.pub.emit_message = noteDamage;
        return true;
    }
};

jpeg_saved_marker_ptr findApp1(j_decompress_ptr cinfo, const void* signature, size_t size)
{
    for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next)
        if (m->marker == JPEG_APP0 + 1 && m->data_length >= size && std::memcmp(m->data, signature, size) == 0)
            return m;
    return nullptr;
}

void readMetadata(j_decompress_ptr cinfo, _FormatRecord* r)
{
    if (cinfo->saw_JFIF_marker && cinfo->X_density > 0 && (cinfo->density_unit == 1 || cinfo->density_unit == 2)) {
        double scale = cinfo->density_unit == 2 ? 2.54 : 1.0;
        r->xResolution = toFixedDpi(cinfo->X_density * scale);
        r->yResolution = toFixedDpi((cinfo->Y_density ? cinfo->Y_density : cinfo->X_density) * scale);
    }
    if (r->iccDataSlot) {
        JOCTET* icc = nullptr;
        unsigned int iccSize = 0;
        if (jpeg_read_icc_profile(cinfo, &icc, &iccSize) && icc) {
            deliverIcc(r, icc, iccSize);
            std::free(icc);
        }
    }
    jpeg_saved_marker_ptr exif = findApp1(cinfo, kExifSignature, sizeof kExifSignature);
    if (exif && (r->exifContext || r->rawExifSlot)) {
        std::vector<ExifEntry> entries;
        const uint8_t* tiff = exif->data + sizeof kExifSignature;
        size_t tiffSize = exif->data_length - sizeof kExifSignature;
        // Report the tags; the raw block is the segment itself, so nothing
        // of the camera's data is lost.
        if (parseExif(tiff, tiffSize, entries))
            deliverExif(r, entries, false);
        size_t total = exif->data_length + 2;
        if (r->rawExifSlot && r->allocProc && total <= 65535) {
            uint8_t* block = static_cast<uint8_t*>(r->allocProc(int32_t(total)));
            if (block) {
                block[0] = uint8_t(total >> 8), block[1] = uint8_t(total);
                std::memcpy(block + 2, exif->data, exif->data_length);
                if (*r->rawExifSlot && r->freeProc)
                    r->freeProc(*r->rawExifSlot);
                *r->rawExifSlot = block;
            }
        }
    }
}

// Whether the file is long enough for the size its header claims: a
// Huffman-coded image spends at least one bit on every 8 x 8 block of every
// component (its DC code), so a header claiming more blocks than the file
// has bits is damaged, and no memory is taken for its size. Arithmetic
// coding can spend less, so it is not judged.
bool holdsClaimedSize(j_decompress_ptr cinfo, FILE* file)
{
    if (cinfo->arith_code)
        return true;
    struct stat info {};
    if (fstat(fileno(file), &info) != 0 || info.st_size < 0)
        return false;
    uint64_t blocks = 0;
    for (int c = 0; c < cinfo->num_components; ++c)
        blocks += uint64_t(cinfo->comp_info[c].width_in_blocks) * cinfo->comp_info[c].height_in_blocks;
    return uint64_t(info.st_size) * 8 >= blocks;
}

void keepMarkers(j_decompress_ptr cinfo)
{
    jpeg_save_markers(cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(cinfo, JPEG_APP0 + 2, 0xFFFF);
}

} // namespace

bool readJpeg(_FormatRecord* r)
{
    JpegIn in;
    if (!in.open(filePath(r)))
        return false;
    std::vector<uint8_t> row;
    if (setjmp(in.err.jump))
        return false;
    jpeg_create_decompress(&in.cinfo);
    in.created = true;
    jpeg_stdio_src(&in.cinfo, in.file);
    keepMarkers(&in.cinfo);
    jpeg_read_header(&in.cinfo, TRUE);
    const uint32_t w = in.cinfo.image_width, h = in.cinfo.image_height;
    if (w == 0 || h == 0 || w > uint32_t(kMaxSide) || h > uint32_t(kMaxSide) || !holdsClaimedSize(&in.cinfo, in.file))
        return false;
    r->width = int32_t(w);
    r->height = int32_t(h);
    r->filePixelType = 4;
    r->loaderValueA = 8;
    r->loaderValueB = in.cinfo.num_components;
    readMetadata(&in.cinfo, r);

    LineSink sink(r);
    if (!sink.wanted())
        return true;
    const bool cmyk = in.cinfo.jpeg_color_space == JCS_CMYK || in.cinfo.jpeg_color_space == JCS_YCCK;
    const bool grey = in.cinfo.jpeg_color_space == JCS_GRAYSCALE;
    // The common case converts RGB rows straight into the program's line
    // (libjpeg's own BGRA output is several times slower than RGB here).
    const bool direct = !cmyk && !grey && !sink.sixteenBit() && sink.targetWidth() == int32_t(w);
    in.cinfo.out_color_space = cmyk ? JCS_CMYK : grey ? JCS_GRAYSCALE : JCS_RGB;
    in.cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&in.cinfo);
    const int channels = in.cinfo.output_components;
    row.resize(size_t(w) * std::max(channels, 4));
    const int32_t rows = std::min<int32_t>(int32_t(h), sink.targetHeight());
    for (int32_t y = 0; y < rows; ++y) {
        if (in.err.lostRow >= 0 && y >= in.err.lostRow) {
            // Past the end of the data the photo holds nothing: no data, so
            // that a neighbour's pixels show there instead of libjpeg's grey.
            std::fill(row.begin(), row.end(), uint8_t(0));
            sink.store(y, row.data(), 8, 4, int32_t(w));
            progress(r, y + 1, rows);
            continue;
        }
        if (direct) {
            JSAMPROW target = row.data();
            jpeg_read_scanlines(&in.cinfo, &target, 1);
            uint8_t* line = r->loadGetLine(r->loadLineContext, y);
            if (line) {
                const uint8_t* s = row.data();
                for (uint32_t x = 0; x < w; ++x, s += 3, line += 4)
                    line[0] = s[2], line[1] = s[1], line[2] = s[0], line[3] = 0;
            }
            if (r->loadUnlockLine)
                r->loadUnlockLine(r->loadLineContext, y);
        } else {
            JSAMPROW target = row.data();
            jpeg_read_scanlines(&in.cinfo, &target, 1);
            if (cmyk) {
                // Adobe writes CMYK inverted; plain CMYK is the complement.
                const bool inverted = in.cinfo.saw_Adobe_marker;
                for (uint32_t x = 0; x < w; ++x) {
                    uint8_t* p = &row[4 * size_t(x)];
                    int c = p[0], m = p[1], yy = p[2], k = p[3];
                    if (!inverted)
                        c = 255 - c, m = 255 - m, yy = 255 - yy, k = 255 - k;
                    p[0] = uint8_t(c * k / 255), p[1] = uint8_t(m * k / 255), p[2] = uint8_t(yy * k / 255);
                }
                // Shrink to RGB in place.
                for (uint32_t x = 0; x < w; ++x)
                    std::memmove(&row[3 * size_t(x)], &row[4 * size_t(x)], 3);
                sink.store(y, row.data(), 8, 3, int32_t(w));
            } else {
                sink.store(y, row.data(), 8, channels, int32_t(w));
            }
        }
        if (in.err.lostRow >= 0 && y >= in.err.lostRow) {
            std::fill(row.begin(), row.end(), uint8_t(0));
            sink.store(y, row.data(), 8, 4, int32_t(w));
        }
        progress(r, y + 1, rows);
    }
    // The remaining lines (a smaller target) need not be decoded.
    jpeg_abort_decompress(&in.cinfo);
    r->loadDamage = in.err.damage;
    return true;
}

bool readJpegXmp(_FormatRecord* r)
{
    JpegIn in;
    if (!in.open(filePath(r)))
        return false;
    if (setjmp(in.err.jump))
        return false;
    jpeg_create_decompress(&in.cinfo);
    in.created = true;
    jpeg_stdio_src(&in.cinfo, in.file);
    jpeg_save_markers(&in.cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&in.cinfo, TRUE);
    jpeg_saved_marker_ptr m = findApp1(&in.cinfo, kXmpSignature, kXmpSignatureBytes);
    if (!m || m->data_length <= kXmpSignatureBytes)
        return false;
    return deliverXmp(r, reinterpret_cast<const char*>(m->data + kXmpSignatureBytes),
                      m->data_length - kXmpSignatureBytes);
}

} // namespace kvl::io
