// What a format's reader keeps of a photo besides the lines it hands out,
// judged from the file's header alone: the import counts it against the
// memory budget before the read begins. A JPEG coded in several scans
// (progressive, or one scan per component) is decoded into every block's
// coefficients before its first line comes out, and libjpeg keeps them all
// until the end; an interlaced PNG is decoded whole. Every other reader keeps
// a strip, a row of tiles or a few lines.
#include "imageio/ImageFormats.h"

#include "core/PathUtils.h"

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace {

struct JumpBack {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void jumpBack(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JumpBack*>(cinfo->err)->jump, 1); }
void ignoreMessage(j_common_ptr, int) {}
void ignoreOutput(j_common_ptr) {}

int64_t roundedUp(int64_t n, int64_t step) { return step > 0 ? (n + step - 1) / step * step : n; }

// The coefficient arrays libjpeg allocates for a file of several scans: for
// each component its blocks, padded to whole sampling units.
int64_t jpegCoefficientBytes(std::FILE* file)
{
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    JumpBack err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = jumpBack;
    err.pub.emit_message = ignoreMessage;
    err.pub.output_message = ignoreOutput;
    volatile int64_t bytes = 0;
    if (setjmp(err.jump) == 0) {
        jpeg_create_decompress(&cinfo);
        jpeg_stdio_src(&cinfo, file);
        jpeg_read_header(&cinfo, TRUE);
        if (jpeg_has_multiple_scans(&cinfo)) {
            int64_t sum = 0;
            for (int c = 0; c < cinfo.num_components; ++c) {
                const jpeg_component_info& comp = cinfo.comp_info[c];
                sum += roundedUp(comp.width_in_blocks, comp.h_samp_factor) *
                       roundedUp(comp.height_in_blocks, comp.v_samp_factor) * int64_t(sizeof(JBLOCK));
            }
            bytes = sum;
        }
    }
    jpeg_destroy_decompress(&cinfo);
    return bytes;
}

uint32_t bigEndian32(const uint8_t* b)
{
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

// At most what an interlaced PNG's picture takes as the reader expands it (palette and
// transparency to RGBA, low depths to 8 bits); its header is the first chunk.
int64_t pngInterlacedBytes(std::FILE* file)
{
    uint8_t h[29];
    static const uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (std::fread(h, 1, sizeof h, file) != sizeof h || std::memcmp(h, kSignature, 8) != 0 ||
        std::memcmp(h + 12, "IHDR", 4) != 0 || h[28] != 1)
        return 0;
    const int64_t width = bigEndian32(h + 16), height = bigEndian32(h + 20);
    const int colourType = h[25];
    const int channels = colourType == 0 || colourType == 4 ? 2 : 4;
    const int64_t bytes = width * height * channels * (h[24] == 16 ? 2 : 1);
    // The reader refuses a picture above 2 GiB before it allocates it.
    return bytes > (int64_t(1) << 31) ? 0 : bytes;
}

} // namespace

int64_t ImageFormats::readerHoldings(const wchar_t* path, int32_t id) const
{
    if (!path || id < 0 || (id != jpegId && id != pngId)) return 0;
    std::FILE* file = std::fopen(kvl::WStringToUtf8(path).c_str(), "rb");
    if (!file) return 0;
    const int64_t bytes = id == jpegId ? jpegCoefficientBytes(file) : pngInterlacedBytes(file);
    std::fclose(file);
    return bytes;
}

bool ImageFormats::readsLinesInOrder(int32_t id) const
{
    return id >= 0 && (id == jpegId || id == tiffId || id == bigTiffId || id == pngId);
}
