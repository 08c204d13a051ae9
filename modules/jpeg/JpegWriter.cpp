/*
 * Encodes JPEGs with libjpeg, either into a file from lines the program supplies or into memory
 * from a block of BGRX pixels. Both paths build a JpegOut and enter an encode function whose
 * setjmp turns a libjpeg error into a false answer. The file path collects metadata first, then
 * writes its markers between the start of compression and the first line, where libjpeg wants
 * them, and removes the file when the save fails. The memory path leaves a malloc block in memData
 * for releaseJpeg.
 */
#include "modules/jpeg/JpegFormat.h"

#include "modules/common/ExifBlock.h"
#include "modules/common/ModuleSupport.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace kvl::io {

namespace {

// The terminating zero is part of the marker, so sizeof (29 bytes) is the length to copy and an
// XMP packet may take at most 65504 bytes.
const char kXmpSignature[] = "http://ns.adobe.com/xap/1.0/";
// Payload of one marker segment (the length field counts itself).
constexpr size_t kMaxSegmentPayload = 65533;
// JPEG sides are 16-bit.
constexpr int32_t kMaxJpegSide = 65500;

// pub must stay the first member: libjpeg passes back a pointer to it, and errorExit casts that to
// the whole struct to reach jump.
struct ErrorJump {
    jpeg_error_mgr pub;
    jmp_buf jump;
};
void errorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<ErrorJump*>(cinfo->err)->jump, 1); }
void outputNothing(j_common_ptr) {}

// cinfo.err points into the same object, so a JpegOut must stay where it was built. created turns
// true after jpeg_create_compress returns, which keeps the destructor off a struct that was not
// set up.
struct JpegOut {
    jpeg_compress_struct cinfo = {};
    ErrorJump err = {};
    bool created = false;
    JpegOut()
    {
        cinfo.err = jpeg_std_error(&err.pub);
        err.pub.error_exit = errorExit;
        err.pub.output_message = outputNothing;
    }
    ~JpegOut()
    {
        if (created)
            jpeg_destroy_compress(&cinfo);
    }
};

// in_color_space must be set before jpeg_set_defaults, which derives the file's colour space from
// it. The quality follows because the defaults install their own tables; TRUE holds table entries
// to the 8-bit baseline range.
void setup(j_compress_ptr c, int32_t w, int32_t h, int quality, J_COLOR_SPACE input, int components)
{
    c->image_width = JDIMENSION(w);
    c->image_height = JDIMENSION(h);
    c->input_components = components;
    c->in_color_space = input;
    jpeg_set_defaults(c);
    jpeg_set_quality(c, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
}

// The marker segments of a save, prepared before encoding starts so that a
// libjpeg error (a longjmp) never skips a destructor.
struct Segments {
    std::vector<uint8_t> exif; // APP1 payload from "Exif"
    std::vector<uint8_t> xmp;  // APP1 payload from the XMP signature
    const uint8_t* icc = nullptr;
    uint32_t iccSize = 0;
};

Segments collectMetadata(const _FormatRecord* r)
{
    Segments m;
    std::vector<ExifEntry> exif;
    if (r->rawExifSlot && *r->rawExifSlot) {
        // The program's raw block is the camera's own segment: keep it whole.
        const uint8_t* raw = *r->rawExifSlot;
        // The block starts with a big-endian length that counts its own two bytes: 0x12 0x34 gives
        // 4660, so 4658 payload bytes follow from raw + 2.
        size_t length = size_t(raw[0]) << 8 | raw[1];
        if (length > 8 && length - 2 <= kMaxSegmentPayload)
            m.exif.assign(raw + 2, raw + length);
    } else if (exifToSave(r, exif)) {
        std::vector<uint8_t> block = wrapRawExif(buildExif(exif));
        if (block.size() > 2)
            m.exif.assign(block.begin() + 2, block.end());
    }
    profileToSave(r, &m.icc, &m.iccSize);
    std::string xmp = xmpToSave(r);
    if (!xmp.empty() && xmp.size() + sizeof kXmpSignature <= kMaxSegmentPayload) {
        m.xmp.assign(kXmpSignature, kXmpSignature + sizeof kXmpSignature);
        m.xmp.insert(m.xmp.end(), xmp.begin(), xmp.end());
    }
    return m;
}

// Everything that may end in a libjpeg error; the caller owns every buffer.
bool encodeFile(JpegOut& out, FILE* file, _FormatRecord* r, LineSource& source, const Segments& m,
                std::vector<uint8_t>& row, int quality, bool direct)
{
    if (setjmp(out.err.jump))
        return false;
    jpeg_create_compress(&out.cinfo);
    out.created = true;
    jpeg_stdio_dest(&out.cinfo, file);
    setup(&out.cinfo, r->width, r->height, quality, direct ? JCS_EXT_BGRX : JCS_RGB, direct ? 4 : 3);
    double dpi = fromFixedDpi(r->xResolution);
    // The bounds keep the rounded value within 16 bits: 299.6 becomes 300 and 65534.7 becomes
    // 65535. Outside them libjpeg's default density stays.
    if (dpi > 0 && dpi < 65535) {
        out.cinfo.density_unit = 1;
        out.cinfo.X_density = out.cinfo.Y_density = UINT16(dpi + 0.5);
    }
    jpeg_start_compress(&out.cinfo, TRUE);
    if (!m.exif.empty())
        jpeg_write_marker(&out.cinfo, JPEG_APP0 + 1, m.exif.data(), unsigned(m.exif.size()));
    // libjpeg splits the profile over several segments itself, so it needs no size limit like that
    // of EXIF and XMP.
    if (m.icc)
        jpeg_write_icc_profile(&out.cinfo, m.icc, m.iccSize);
    if (!m.xmp.empty())
        jpeg_write_marker(&out.cinfo, JPEG_APP0 + 1, m.xmp.data(), unsigned(m.xmp.size()));
    for (int32_t y = 0; y < r->height; ++y) {
        if (direct) {
            uint8_t* line = r->saveGetLine(r->saveLineContext, y);
            JSAMPROW p = line;
            if (line)
                jpeg_write_scanlines(&out.cinfo, &p, 1);
            // The line is given back even when it came as null, so the failure return has to wait
            // until after this call.
            if (r->saveUnlockLine)
                r->saveUnlockLine(r->saveLineContext, y);
            if (!line)
                return false;
        } else {
            if (!source.fetch(y, row.data(), 8, false))
                return false;
            JSAMPROW p = row.data();
            jpeg_write_scanlines(&out.cinfo, &p, 1);
        }
        progress(r, y + 1, r->height);
    }
    jpeg_finish_compress(&out.cinfo);
    return true;
}

} // namespace

bool writeJpeg(_FormatRecord* r, int quality)
{
    LineSource source(r);
    if (!source.valid() || source.binary() || r->height <= 0 || r->width > kMaxJpegSide || r->height > kMaxJpegSide)
        return false;
    std::string path = filePath(r);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    Segments metadata = collectMetadata(r);
    std::vector<uint8_t> row(size_t(r->width) * 3);
    // 8-bit lines without a colour transform go to the encoder as they are.
    const bool direct = r->linePixelType != 4096 && !(r->lineTransform && r->cmsLineProc);
    bool ok;
    {
        JpegOut out;
        ok = encodeFile(out, file, r, source, metadata, row, quality, direct);
    }
    ok = ok && std::fflush(file) == 0;
    std::fclose(file);
    if (!ok)
        std::remove(path.c_str());
    return ok;
}

namespace {

bool encodeMemory(JpegOut& out, const uint8_t* pixels, int32_t w, int32_t h, int quality, unsigned char** buffer,
                  unsigned long* size)
{
    if (setjmp(out.err.jump))
        return false;
    jpeg_create_compress(&out.cinfo);
    out.created = true;
    jpeg_mem_dest(&out.cinfo, buffer, size);
    setup(&out.cinfo, w, h, quality, JCS_EXT_BGRX, 4);
    jpeg_start_compress(&out.cinfo, TRUE);
    for (int32_t y = 0; y < h; ++y) {
        // Rows lie without padding at 4 bytes a pixel: with w = 100, row 2 starts at byte 800. The
        // size_t casts keep large pictures from overflowing int.
        JSAMPROW p = const_cast<uint8_t*>(pixels) + size_t(y) * size_t(w) * 4;
        jpeg_write_scanlines(&out.cinfo, &p, 1);
    }
    jpeg_finish_compress(&out.cinfo);
    return true;
}

} // namespace

// memData and memWidth carry both input and output: pixels and their width go in, the JPEG block
// and its byte count come out. The pixel block is not freed here, so the caller needs its own
// pointer to it. On failure both fields keep their values.
bool compressJpeg(_FormatRecord* r, int quality)
{
    const int32_t w = r->memWidth, h = r->memHeight;
    uint8_t* pixels = r->memData;
    if (!pixels || w <= 0 || h <= 0 || w > kMaxJpegSide || h > kMaxJpegSide)
        return false;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    bool ok;
    {
        JpegOut out;
        ok = encodeMemory(out, pixels, w, h, quality, &buffer, &size);
    }
    if (!ok || !buffer || size == 0 || size > 0x7fffffffUL) {
        std::free(buffer);
        return false;
    }
    r->memData = buffer;
    r->memWidth = int32_t(size);
    return true;
}

// Takes memData as compressJpeg left it; a repeated call frees null, which does nothing.
void releaseJpeg(_FormatRecord* r)
{
    // jpeg_mem_dest allocates with malloc.
    std::free(r->memData);
    r->memData = nullptr;
}

} // namespace kvl::io
