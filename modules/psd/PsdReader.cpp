#include "modules/psd/PsdFormat.h"

#include "modules/common/ExifBlock.h"
#include "modules/common/ModuleSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace kvl::io {

namespace {

enum ColorMode : uint16_t { modeBitmap = 0, modeGrey = 1, modeIndexed = 2, modeRGB = 3, modeCMYK = 4, modeDuotone = 8 };
// Image resources are small; a section beyond this is taken as damaged.
constexpr uint64_t kMaxResourceSection = 256u << 20;
// An indexed document's palette: 256 entries per colour plane.
constexpr uint32_t kPaletteBytes = 768;

// Bounded big-endian reads from a file whose size is known.
class PsdFile {
public:
    ~PsdFile()
    {
        if (f_)
            std::fclose(f_);
    }
    bool open(const std::string& path)
    {
        f_ = std::fopen(path.c_str(), "rb");
        if (!f_ || std::fseek(f_, 0, SEEK_END) != 0)
            return false;
        long size = std::ftell(f_);
        if (size < 0 || std::fseek(f_, 0, SEEK_SET) != 0)
            return false;
        size_ = uint64_t(size);
        return true;
    }
    uint64_t size() const { return size_; }
    uint64_t pos() const { return uint64_t(std::ftell(f_)); }
    bool seek(uint64_t at) { return at <= size_ && std::fseek(f_, long(at), SEEK_SET) == 0; }
    bool bytes(void* dst, size_t n) { return n == 0 || (pos() + n <= size_ && std::fread(dst, 1, n, f_) == n); }
    bool u8(uint8_t& v) { return bytes(&v, 1); }
    bool u16(uint16_t& v)
    {
        uint8_t b[2];
        if (!bytes(b, 2))
            return false;
        v = uint16_t(b[0] << 8 | b[1]);
        return true;
    }
    bool u32(uint32_t& v)
    {
        uint8_t b[4];
        if (!bytes(b, 4))
            return false;
        v = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
        return true;
    }
    bool u64(uint64_t& v)
    {
        uint32_t hi, lo;
        if (!u32(hi) || !u32(lo))
            return false;
        v = uint64_t(hi) << 32 | lo;
        return true;
    }
    // A section length that must fit in the rest of the file.
    bool length(bool large, uint64_t& v)
    {
        if (large) {
            if (!u64(v))
                return false;
        } else {
            uint32_t v32;
            if (!u32(v32))
                return false;
            v = v32;
        }
        return v <= size_ - pos();
    }

private:
    FILE* f_ = nullptr;
    uint64_t size_ = 0;
};

struct PsdHeader {
    bool large = false;
    uint16_t channels = 0;
    uint32_t height = 0;
    uint32_t width = 0;
    uint16_t depth = 0;
    uint16_t mode = 0;
};

bool readHeader(PsdFile& f, PsdHeader& h)
{
    char signature[4];
    uint16_t version;
    uint8_t reserved[6];
    if (!f.bytes(signature, 4) || std::memcmp(signature, "8BPS", 4) != 0 || !f.u16(version) ||
        !f.bytes(reserved, 6) || !f.u16(h.channels) || !f.u32(h.height) || !f.u32(h.width) || !f.u16(h.depth) ||
        !f.u16(h.mode))
        return false;
    if (version != 1 && version != 2)
        return false;
    h.large = version == 2;
    uint32_t maxSide = h.large ? kPsbMaxSide : kPsdMaxSide;
    return h.channels >= 1 && h.channels <= kPsdMaxChannels && h.width >= 1 && h.height >= 1 &&
           h.width <= maxSide && h.height <= maxSide && h.width <= uint32_t(kMaxSide) &&
           h.height <= uint32_t(kMaxSide) && (h.depth == 8 || h.depth == 16);
}

struct Resources {
    double dpiX = 0, dpiY = 0;
    std::vector<uint8_t> icc, exif, xmp;
};

// Walks the image resource blocks; each block's size is bounded by the section.
bool readResources(PsdFile& f, uint64_t sectionEnd, Resources& res, bool wantIcc, bool wantExif, bool wantXmp)
{
    while (f.pos() + 12 <= sectionEnd) {
        char signature[4];
        uint16_t id;
        uint8_t nameLength;
        if (!f.bytes(signature, 4) || !f.u16(id) || !f.u8(nameLength))
            return false;
        if (std::memcmp(signature, "8BIM", 4) != 0)
            return false;
        uint32_t namePadded = (uint32_t(nameLength) + 1 + 1) & ~1u; // length byte + name, even
        uint32_t size;
        if (!f.seek(f.pos() + namePadded - 1) || !f.u32(size))
            return false;
        uint64_t dataAt = f.pos();
        if (size > sectionEnd - dataAt)
            return false;
        auto take = [&](std::vector<uint8_t>& into, uint32_t limit) {
            if (size > 0 && size <= limit) {
                into.resize(size);
                f.bytes(into.data(), size);
            }
        };
        if (id == psdResolution && size >= 16) {
            uint32_t hRes, vRes;
            uint16_t hUnit, widthUnit, vUnit;
            if (f.u32(hRes) && f.u16(hUnit) && f.u16(widthUnit) && f.u32(vRes) && f.u16(vUnit)) {
                // Resolution is 16.16 pixels per inch, or per cm with unit 2.
                res.dpiX = hRes / 65536.0 * (hUnit == 2 ? 2.54 : 1.0);
                res.dpiY = vRes / 65536.0 * (vUnit == 2 ? 2.54 : 1.0);
            }
        } else if (id == psdIccProfile && wantIcc) {
            take(res.icc, kMaxIccBytes);
        } else if (id == psdExif && wantExif) {
            take(res.exif, 65535);
        } else if (id == psdXmp && wantXmp) {
            take(res.xmp, kMaxXmpBytes);
        }
        if (!f.seek(dataAt + size + (size & 1)))
            return false;
    }
    return true;
}

// Reads the layer section's count only: a negative count says the first
// extra channel of the composite is its transparency.
bool readLayerCount(PsdFile& f, bool large, uint64_t sectionEnd, int& count)
{
    count = 0;
    if (f.pos() == sectionEnd)
        return true;
    uint64_t infoLength;
    if (!f.length(large, infoLength))
        return false;
    if (infoLength < 2)
        return true;
    uint16_t raw;
    if (!f.u16(raw))
        return false;
    count = int16_t(raw);
    return true;
}

struct Composite {
    const PsdHeader& h;
    PsdFile& f;
    uint16_t compression = 0;
    uint64_t dataStart = 0;
    std::vector<uint64_t> rowOffset; // RLE: offset of each channel row
    std::vector<uint32_t> rowBytes;

    explicit Composite(const PsdHeader& header, PsdFile& file) : h(header), f(file) {}

    bool prepare(uint16_t channelsUsed)
    {
        if (!f.u16(compression) || compression > 1)
            return false;
        const uint64_t plainRow = uint64_t(h.width) * (h.depth / 8);
        if (compression == 0) {
            dataStart = f.pos();
            return plainRow * h.height * h.channels <= f.size() - dataStart ||
                   plainRow * h.height * channelsUsed <= f.size() - dataStart;
        }
        // One byte count per row of every channel: 2 bytes, 4 in a large document.
        const uint64_t rows = uint64_t(h.height) * h.channels;
        const uint32_t countSize = h.large ? 4 : 2;
        if (rows * countSize > f.size() - f.pos())
            return false;
        rowBytes.resize(rows);
        for (uint64_t i = 0; i < rows; ++i) {
            uint32_t v = 0;
            uint16_t v16 = 0;
            if (h.large ? !f.u32(v) : !f.u16(v16))
                return false;
            rowBytes[i] = h.large ? v : v16;
            // A careless PackBits encoder may double a row at most.
            if (rowBytes[i] > 2 * plainRow + 2)
                return false;
        }
        rowOffset.resize(rows);
        uint64_t at = f.pos();
        for (uint64_t i = 0; i < rows; ++i) {
            rowOffset[i] = at;
            at += rowBytes[i];
        }
        return at <= f.size();
    }

    bool row(uint16_t channel, uint32_t y, uint8_t* dst, std::vector<uint8_t>& scratch)
    {
        const size_t plainRow = size_t(h.width) * (h.depth / 8);
        if (compression == 0)
            return f.seek(dataStart + (uint64_t(channel) * h.height + y) * plainRow) && f.bytes(dst, plainRow);
        size_t i = size_t(channel) * h.height + y;
        scratch.resize(rowBytes[i]);
        return f.seek(rowOffset[i]) && f.bytes(scratch.data(), rowBytes[i]) &&
               packBitsDecode(scratch.data(), rowBytes[i], dst, plainRow);
    }
};

bool openAndWalk(PsdFile& f, _FormatRecord* r, PsdHeader& h, Resources& res, std::vector<uint8_t>& palette,
                 int& layerCount, bool wantPixels)
{
    if (!f.open(filePath(r)) || !readHeader(f, h))
        return false;
    uint64_t modeLength;
    if (!f.length(false, modeLength))
        return false;
    if (h.mode == modeIndexed && modeLength == kPaletteBytes) {
        palette.resize(kPaletteBytes);
        if (!f.bytes(palette.data(), kPaletteBytes))
            return false;
    } else if (!f.seek(f.pos() + modeLength)) {
        return false;
    }
    uint64_t resourceLength;
    if (!f.length(false, resourceLength) || resourceLength > kMaxResourceSection)
        return false;
    uint64_t resourceEnd = f.pos() + resourceLength;
    if (!readResources(f, resourceEnd, res, r->iccDataSlot != nullptr, r->exifContext || r->rawExifSlot,
                       r->xmpBuffer != nullptr) ||
        !f.seek(resourceEnd))
        return false;
    if (!wantPixels)
        return true;
    uint64_t layerLength;
    if (!f.length(h.large, layerLength))
        return false;
    uint64_t layerEnd = f.pos() + layerLength;
    if (!readLayerCount(f, h.large, layerEnd, layerCount) || !f.seek(layerEnd))
        return false;
    return true;
}

} // namespace

bool readPsd(_FormatRecord* r)
{
    PsdFile f;
    PsdHeader h;
    Resources res;
    std::vector<uint8_t> palette;
    int layerCount = 0;
    if (!openAndWalk(f, r, h, res, palette, layerCount, true))
        return false;
    int colour;
    switch (h.mode) {
    case modeRGB: colour = 3; break;
    case modeCMYK: colour = 4; break;
    case modeGrey: case modeDuotone: case modeIndexed: colour = 1; break;
    default: return false;
    }
    if (h.channels < colour || (h.mode == modeIndexed && (palette.empty() || h.depth != 8)))
        return false;
    // The first extra channel is the merged transparency only when the layer
    // count is negative; otherwise extra channels are saved selections.
    const bool alpha = h.channels > colour && layerCount < 0;
    const uint16_t used = uint16_t(colour + (alpha ? 1 : 0));

    r->width = int32_t(h.width);
    r->height = int32_t(h.height);
    r->filePixelType = h.depth == 16 ? 4096 : 4;
    r->loaderValueA = h.depth;
    r->loaderValueB = h.channels;
    if (res.dpiX > 0) {
        r->xResolution = toFixedDpi(res.dpiX);
        r->yResolution = toFixedDpi(res.dpiY > 0 ? res.dpiY : res.dpiX);
    }
    if (!res.icc.empty())
        deliverIcc(r, res.icc.data(), uint32_t(res.icc.size()));
    if (!res.exif.empty()) {
        std::vector<ExifEntry> entries;
        if (parseExif(res.exif.data(), res.exif.size(), entries))
            deliverExif(r, entries);
    }

    LineSink sink(r);
    if (!sink.wanted())
        return true;
    Composite image(h, f);
    if (!image.prepare(used))
        return false;
    const int bytes = h.depth / 8;
    const size_t plainRow = size_t(h.width) * bytes;
    std::vector<uint8_t> planes(plainRow * used), scratch;
    const int outChannels = h.mode == modeCMYK || h.mode == modeIndexed ? 3 + (alpha ? 1 : 0) : used;
    std::vector<uint8_t> row(size_t(h.width) * outChannels * bytes);
    const uint32_t rows = std::min<uint32_t>(h.height, uint32_t(sink.targetHeight()));
    for (uint32_t y = 0; y < rows; ++y) {
        for (uint16_t c = 0; c < used; ++c)
            if (!image.row(c, y, &planes[plainRow * c], scratch))
                return false;
        for (uint32_t x = 0; x < h.width; ++x) {
            auto sample = [&](int c) -> uint32_t {
                const uint8_t* p = &planes[plainRow * c + size_t(x) * bytes];
                return bytes == 2 ? uint32_t(p[0] << 8 | p[1]) : p[0];
            };
            uint32_t out[4];
            int n = 0;
            if (h.mode == modeIndexed) {
                uint32_t index = sample(0);
                out[0] = palette[index], out[1] = palette[256 + index], out[2] = palette[512 + index];
                n = 3;
            } else if (h.mode == modeCMYK) {
                // Documents store CMYK inverted: 0 is full ink.
                const uint32_t max = bytes == 2 ? 65535 : 255;
                uint32_t k = sample(3);
                for (int c = 0; c < 3; ++c)
                    out[c] = uint32_t(uint64_t(sample(c)) * k / max);
                n = 3;
            } else {
                for (int c = 0; c < colour; ++c)
                    out[n++] = sample(c);
            }
            if (alpha) {
                // Undo the white matte of a transparent document's merged image.
                const uint32_t max = bytes == 2 ? 65535 : 255;
                uint32_t a = sample(colour);
                for (int c = 0; c < n && a > 0; ++c) {
                    int64_t v = (int64_t(out[c]) + a - max) * max;
                    v = (v + a / 2) / int64_t(a);
                    out[c] = uint32_t(std::clamp<int64_t>(v, 0, max));
                }
                out[n++] = a;
            }
            for (int c = 0; c < n; ++c) {
                if (bytes == 2)
                    reinterpret_cast<uint16_t*>(row.data())[size_t(x) * n + c] = uint16_t(out[c]);
                else
                    row[size_t(x) * n + c] = uint8_t(out[c]);
            }
        }
        sink.store(int32_t(y), row.data(), h.depth, outChannels, int32_t(h.width));
        progress(r, int32_t(y + 1), int32_t(rows));
    }
    return true;
}

bool readPsdXmp(_FormatRecord* r)
{
    PsdFile f;
    PsdHeader h;
    Resources res;
    std::vector<uint8_t> palette;
    int layerCount = 0;
    if (!openAndWalk(f, r, h, res, palette, layerCount, false) || res.xmp.empty())
        return false;
    return deliverXmp(r, reinterpret_cast<const char*>(res.xmp.data()), res.xmp.size());
}

void packBitsEncode(const uint8_t* src, size_t size, std::vector<uint8_t>& out)
{
    // Runs of three or more become run tokens; everything else, pairs
    // included, stays literal, so a row grows by at most one byte in 128.
    size_t i = 0;
    while (i < size) {
        size_t run = 1;
        while (i + run < size && run < 128 && src[i + run] == src[i])
            ++run;
        if (run >= 3) {
            out.push_back(uint8_t(257 - run));
            out.push_back(src[i]);
            i += run;
            continue;
        }
        size_t start = i;
        while (i < size && i - start < 128) {
            if (i + 2 < size && src[i] == src[i + 1] && src[i] == src[i + 2])
                break;
            ++i;
        }
        out.push_back(uint8_t(i - start - 1));
        out.insert(out.end(), src + start, src + i);
    }
}

bool packBitsDecode(const uint8_t* src, size_t srcSize, uint8_t* dst, size_t size)
{
    size_t in = 0, out = 0;
    while (out < size) {
        if (in >= srcSize)
            return false;
        int8_t n = int8_t(src[in++]);
        if (n >= 0) {
            size_t count = size_t(n) + 1;
            if (count > srcSize - in || count > size - out)
                return false;
            std::memcpy(dst + out, src + in, count);
            in += count, out += count;
        } else if (n != -128) {
            size_t count = size_t(1 - n);
            if (in >= srcSize || count > size - out)
                return false;
            std::memset(dst + out, src[in++], count);
            out += count;
        }
    }
    return true;
}

} // namespace kvl::io
