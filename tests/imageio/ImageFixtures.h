// Generators of the small BMP and JPEG files the image-file tests read,
// hostile ones included: each test names the file after the fault it carries
// and writes it into its own temporary folder.
#pragma once

#include "core/ImageData.h"

#include <jpeglib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes& b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

inline void put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

inline uint32_t get32(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

inline void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::wstring widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// A BMP of any depth written by hand: headers as a plain BMP writer makes
// them, rows bottom-up, each row padded to 4 bytes (8 above 32 bits).
// `pixel(x, y)` gives the bytes of one stored pixel (bitCount / 8 of them).
template <class PixelFn>
Bytes makeBmp(int32_t width, int32_t height, int bitCount, PixelFn pixel, uint32_t offBits = 54,
              uint32_t infoSize = 40, uint32_t colorsUsed = 0)
{
    const int64_t bits = int64_t(width < 0 ? -width : width) * bitCount;
    const int64_t rowBytes = bits <= 0 ? 0 : bitCount <= 32 ? (bits - 1) / 32 * 4 + 4 : (bits - 1) / 64 * 8 + 8;
    const int32_t rows = height < 0 ? -height : height;
    Bytes b(offBits > 58 ? offBits : 58, 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 10, offBits);
    put32(b, 14, infoSize);
    put32(b, 18, uint32_t(width));
    put32(b, 22, uint32_t(height));
    put16(b, 26, 1);
    put16(b, 28, uint16_t(bitCount));
    put32(b, 46, colorsUsed);
    b.resize(offBits);
    for (int32_t y = rows - 1; y >= 0; --y) {
        Bytes row(size_t(rowBytes), 0);
        for (int32_t x = 0; x < (width < 0 ? -width : width); ++x) {
            Bytes p = pixel(x, y);
            std::copy(p.begin(), p.end(), row.begin() + x * (bitCount / 8));
        }
        b.insert(b.end(), row.begin(), row.end());
    }
    put32(b, 2, uint32_t(b.size()));
    return b;
}

// A marker segment to place after the start of the JPEG data.
struct Marker {
    int code; // JPEG_APP0 + n
    Bytes payload;
};

// An ICC chunk segment: "ICC_PROFILE\0", sequence number, count, bytes.
inline Marker iccChunk(int seq, int count, const Bytes& bytes)
{
    Marker m{JPEG_APP0 + 2, {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0}};
    m.payload.push_back(uint8_t(seq));
    m.payload.push_back(uint8_t(count));
    m.payload.insert(m.payload.end(), bytes.begin(), bytes.end());
    return m;
}

// A baseline JPEG of width x height: components 1 (grey), 3 (RGB) or 4
// (CMYK); `sample(x, y, c)` gives the component values.
template <class SampleFn>
Bytes makeJpeg(int width, int height, int components, SampleFn sample, const std::vector<Marker>& markers = {},
               int quality = 95, bool progressive = false)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = components;
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    for (const Marker& m : markers)
        jpeg_write_marker(&c, m.code, m.payload.data(), unsigned(m.payload.size()));
    std::vector<JSAMPLE> row(size_t(width) * components);
    while (c.next_scanline < c.image_height) {
        int y = int(c.next_scanline);
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < components; ++k) row[size_t(x) * components + k] = JSAMPLE(sample(x, y, k));
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Bytes out(mem, mem + size);
    std::free(mem);
    return out;
}

// Inserts a raw segment (marker code and payload, length field computed from
// the given value or, when negative, from the payload) right after SOI.
inline Bytes withRawSegment(const Bytes& jpeg, int code, const Bytes& payload, int lengthField = -1)
{
    unsigned length = lengthField >= 0 ? unsigned(lengthField) : unsigned(payload.size() + 2);
    Bytes seg(4 + payload.size());
    seg[0] = 0xFF;
    seg[1] = uint8_t(code);
    seg[2] = uint8_t(length >> 8);
    seg[3] = uint8_t(length);
    std::copy(payload.begin(), payload.end(), seg.begin() + 4);
    Bytes out;
    out.reserve(jpeg.size() + seg.size());
    out.push_back(jpeg[0]);
    out.push_back(jpeg[1]);
    out.insert(out.end(), seg.begin(), seg.end());
    if (jpeg.size() > 2) out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// A profile-sized byte pattern that no two chunks share.
inline Bytes pattern(size_t n, uint8_t seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(seed + i * 7);
    return b;
}

// Fills an 8-bit or 16-bit BGRA image with a pattern that differs at every
// position and channel.
inline void fillPattern(kvl::tbaseImageData& img, int salt = 0)
{
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width * 4; ++x) {
            unsigned v = unsigned(x * 37 + y * 101 + salt * 13);
            if (img.bytesPerPixel == 8)
                reinterpret_cast<uint16_t*>(img.rows[y])[x] = uint16_t(v * 251);
            else
                img.rows[y][x] = uint8_t(v);
        }
}

inline bool samePixels(const kvl::tbaseImageData& a, const kvl::tbaseImageData& b)
{
    if (a.width != b.width || a.height != b.height || a.bytesPerPixel != b.bytesPerPixel) return false;
    for (int y = 0; y < a.height; ++y)
        if (std::memcmp(a.rows[y], b.rows[y], size_t(a.width) * a.bytesPerPixel) != 0) return false;
    return true;
}

} // namespace fixtures
