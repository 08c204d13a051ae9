// Decoding a JPEG where a temporary BMP was expected, with its ICC profile.
// The library reports every error through my_error_exit, which longjmps back
// into decodeJpeg; nothing with a destructor lives across that jump, and
// whatever the jump skips (the lock, the file, the decompressor) is undone
// at the landing point.
#include "imageio/JpegRead.h"

#include "core/ImageData.h"
#include "core/ThreadPool.h"
#include "imageio/BmpIO.h"
#include "imageio/ColorManagement.h"
#include "core/PathUtils.h"

#include <jerror.h>

#include <csetjmp>
#include <algorithm>
#include <cstring>
#include <new>

namespace kvl {

BaseImage* callback_img = nullptr;

namespace {

// Bytes of "ICC_PROFILE\0" plus sequence number and chunk count.
constexpr unsigned kIccChunkHeader = 14;
// Shortest APP2 segment (length field included) that carries an ICC chunk.
constexpr unsigned kMinIccSegment = 17;

struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    bool prematureEnd;
};

struct ScanLimit {
    jpeg_progress_mgr pub;
};

// Warnings are not printed (the engine never prints); a premature end of the
// data is remembered, because the rows after it would be invented.
void recordWarning(j_common_ptr cinfo, int level)
{
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    if (level < 0) {
        ++err->pub.num_warnings;
        if (err->pub.msg_code == JWRN_JPEG_EOF) err->prematureEnd = true;
    }
}

void silentOutput(j_common_ptr) {}

void limitScans(j_common_ptr cinfo)
{
    if (!cinfo->is_decompressor) return;
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxJpegScans) ERREXIT(cinfo, JERR_BAD_PROGRESSION);
}

// Next byte of the data source, refilling its buffer when it runs empty;
// -1 when the source cannot deliver (a suspending source).
int nextByte(j_decompress_ptr cinfo)
{
    jpeg_source_mgr* src = cinfo->src;
    if (src->bytes_in_buffer == 0 && !(*src->fill_input_buffer)(cinfo)) return -1;
    --src->bytes_in_buffer;
    return *src->next_input_byte++;
}

// Copies n bytes of the source into dst, or skips them when dst is null.
bool takeBytes(j_decompress_ptr cinfo, uint8_t* dst, size_t n)
{
    jpeg_source_mgr* src = cinfo->src;
    while (n > 0) {
        if (src->bytes_in_buffer == 0 && !(*src->fill_input_buffer)(cinfo)) return false;
        size_t chunk = std::min(n, src->bytes_in_buffer);
        if (dst) {
            std::memcpy(dst, src->next_input_byte, chunk);
            dst += chunk;
        }
        src->next_input_byte += chunk;
        src->bytes_in_buffer -= chunk;
        n -= chunk;
    }
    return true;
}

// Grows the image's profile by n bytes and returns where they go; null when
// memory runs out (no exception may cross the decoder's C frames).
uint8_t* growProfile(BaseImage* image, size_t n)
{
    size_t old = size_t(image->iccProfileSize > 0 ? image->iccProfileSize : 0);
    auto* grown = new (std::nothrow) uint8_t[old + n];
    if (!grown) return nullptr;
    if (old) std::memcpy(grown, image->iccProfile, old);
    delete[] image->iccProfile;
    image->iccProfile = grown;
    image->iccProfileSize = int32_t(old + n);
    return grown + old;
}

void convertRow(const JSAMPLE* src, uint8_t* dst, JDIMENSION width, int components)
{
    switch (components) {
    case 1:
        for (JDIMENSION x = 0; x < width; ++x, dst += 4) {
            dst[0] = dst[1] = dst[2] = src[x];
            dst[3] = 0;
        }
        break;
    case 3:
        for (JDIMENSION x = 0; x < width; ++x, src += 3, dst += 4) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            dst[3] = 0;
        }
        break;
    case 4:
        for (JDIMENSION x = 0; x < width; ++x, src += 4, dst += 4) {
            unsigned k = src[3];
            dst[0] = uint8_t(src[2] * k / 255);
            dst[1] = uint8_t(src[1] * k / 255);
            dst[2] = uint8_t(src[0] * k / 255);
            dst[3] = 0;
        }
        break;
    default:
        break; // rows of other layouts stay as they were
    }
}

// The decoding proper. Takes over the open file and closes it on every path.
bool decodeJpeg(BaseImage* image, FILE* file, bool collectProfile)
{
    jpeg_decompress_struct cinfo;
    JpegErrorManager jerr;
    ScanLimit limit;
    volatile bool locked = false;

    cinfo.err = jpeg_std_error(&jerr.pub);
    jerr.pub.error_exit = my_error_exit;
    jerr.pub.emit_message = recordWarning;
    jerr.pub.output_message = silentOutput;
    jerr.prematureEnd = false;
    if (setjmp(jerr.jump)) {
        if (locked) {
            callback_img = nullptr;
            Multithreading::cs.unlock();
        }
        jpeg_destroy_decompress(&cinfo);
        std::fclose(file);
        return false;
    }

    jpeg_create_decompress(&cinfo);
    limit.pub.progress_monitor = limitScans;
    cinfo.progress = &limit.pub;
    jpeg_stdio_src(&cinfo, file);

    // The APP2 handler reaches the image only through the static target.
    Multithreading::cs.lock();
    locked = true;
    if (collectProfile) {
        // A profile from an earlier read must not prefix this file's chunks.
        image->setProfile(nullptr, 0);
        callback_img = image;
        jpeg_set_marker_processor(&cinfo, JPEG_APP0 + 2, ReadICCCallback);
    }
    int header = jpeg_read_header(&cinfo, TRUE);
    callback_img = nullptr;
    locked = false;
    Multithreading::cs.unlock();

    // Compare before the decoder allocates anything for the image size.
    if (header == JPEG_HEADER_OK) jpeg_calc_output_dimensions(&cinfo);
    if (header != JPEG_HEADER_OK || cinfo.output_width != JDIMENSION(image->width) ||
        cinfo.output_height != JDIMENSION(image->height)) {
        jpeg_destroy_decompress(&cinfo);
        std::fclose(file);
        return false;
    }

    jpeg_start_decompress(&cinfo);
    JSAMPARRAY line = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                 cinfo.output_width * JDIMENSION(cinfo.output_components), 1);
    while (cinfo.output_scanline < cinfo.output_height) {
        JDIMENSION y = cinfo.output_scanline;
        if (jpeg_read_scanlines(&cinfo, line, 1) != 1) break;
        convertRow(line[0], image->rows[y], cinfo.output_width, cinfo.output_components);
    }
    bool complete = cinfo.output_scanline == cinfo.output_height;
    if (complete) jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
    return complete && !jerr.prematureEnd;
}

} // namespace

void my_error_exit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

boolean ReadICCCallback(j_decompress_ptr cinfo)
{
    int hi = nextByte(cinfo);
    int lo = hi < 0 ? -1 : nextByte(cinfo);
    if (lo < 0) return FALSE;
    const unsigned length = unsigned(hi << 8 | lo);
    if (length < 2) ERREXIT(cinfo, JERR_BAD_LENGTH);
    size_t remaining = length - 2;

    // Too short for a chunk: the segment is still consumed, so that the
    // decoder goes on at the next marker and not inside this one.
    if (length < kMinIccSegment || !callback_img) return takeBytes(cinfo, nullptr, remaining) ? TRUE : FALSE;

    uint8_t head[kIccChunkHeader];
    if (!takeBytes(cinfo, head, sizeof head)) return FALSE;
    remaining -= sizeof head;
    static const char kSignature[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
    const bool isIcc = std::memcmp(head, kSignature, sizeof kSignature) == 0;
    const size_t have = size_t(callback_img->iccProfileSize > 0 ? callback_img->iccProfileSize : 0);
    if (!isIcc || have + remaining > size_t(kMaxIccProfileBytes))
        return takeBytes(cinfo, nullptr, remaining) ? TRUE : FALSE;

    uint8_t* dst = growProfile(callback_img, remaining);
    if (!dst) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
    return takeBytes(cinfo, dst, remaining) ? TRUE : FALSE;
}

bool BmpIO::readJPG(BaseImage* image, const wchar_t* path, ColorManagement* cm)
{
    if (!image || image->bytesPerPixel != 4 || !image->rows || image->width <= 0 || image->height <= 0)
        return false;
    if (!path || !*path) return false;
    FILE* file = std::fopen(WStringToUtf8(path).c_str(), "rb");
    if (!file) return false;
    if (!decodeJpeg(image, file, cm != nullptr)) return false;
    // Into the project's working space, from the profile the file carried.
    if (cm) ColorManagement::applyColorProfile(image, cm);
    return true;
}

} // namespace kvl
