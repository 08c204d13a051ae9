#include "modules/psd/PsdFormat.h"

#include "modules/common/ExifBlock.h"
#include "modules/common/ModuleSupport.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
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

// Where one channel's pixels lie: the merged image's planes share one
// compression; a layer's channels each carry their own.
struct PlaneRef {
    uint16_t compression = 0;
    uint64_t start = 0;  // first byte after the compression word
    uint64_t length = 0; // bytes from start that belong to the channel
};

// The layer section as far as the reader uses it: the count (negative says
// the merged image's first extra channel is its transparency) and, for a
// document of one visible, opaque, normal layer that covers the canvas, where
// that layer's colour and transparency channels lie. Such a layer holds the
// picture with its colours as they were, which a merged image matted against
// white no longer has.
struct LayerSection {
    int count = 0;
    bool single = false;
    PlaneRef channels[5]; // colour 0..3 by id, then transparency
};

enum : uint16_t { compressionRaw = 0, compressionPackBits = 1, compressionZip = 2, compressionZipPredicted = 3 };
// Channels one layer record may list (colour, transparency, masks).
constexpr uint16_t kMaxLayerChannels = 56;

bool readSingleLayer(PsdFile& f, const PsdHeader& h, int colour, uint64_t infoEnd, LayerSection& s)
{
    uint32_t top, left, bottom, right;
    uint16_t channelCount;
    if (!f.u32(top) || !f.u32(left) || !f.u32(bottom) || !f.u32(right) || !f.u16(channelCount) ||
        channelCount > kMaxLayerChannels)
        return false;
    struct Listed {
        int16_t id;
        uint64_t length;
    };
    std::vector<Listed> listed(channelCount);
    for (Listed& c : listed) {
        uint16_t id;
        if (!f.u16(id) || !f.length(h.large, c.length))
            return false;
        c.id = int16_t(id);
    }
    char blend[8];
    uint8_t opacity, clipping, flags, filler;
    uint32_t extra;
    if (!f.bytes(blend, 8) || !f.u8(opacity) || !f.u8(clipping) || !f.u8(flags) || !f.u8(filler) || !f.u32(extra) ||
        extra > infoEnd - f.pos() || !f.seek(f.pos() + extra))
        return false;
    const bool covers = top == 0 && left == 0 && bottom == h.height && right == h.width;
    const bool plain = std::memcmp(blend, "8BIMnorm", 8) == 0 && opacity == 255 && (flags & 0x02) == 0;
    bool seen[5] = {false, false, false, false, false};
    uint64_t at = f.pos();
    for (const Listed& c : listed) {
        if (c.length < 2 || c.length > infoEnd - at)
            return false;
        const int slot = c.id == -1 ? 4 : c.id >= 0 && c.id < colour ? c.id : -1;
        if (slot >= 0) {
            uint16_t compression;
            if (!f.seek(at) || !f.u16(compression))
                return false;
            s.channels[slot] = PlaneRef{compression, at + 2, c.length - 2};
            seen[slot] = compression <= compressionZipPredicted;
        } else if (c.id < -1) {
            return true; // a layer mask shapes the picture: the merged image shows it
        }
        at += c.length;
    }
    bool all = seen[4];
    for (int c = 0; c < colour; ++c)
        all = all && seen[c];
    s.single = covers && plain && all;
    return true;
}

bool readLayerSection(PsdFile& f, const PsdHeader& h, int colour, uint64_t sectionEnd, LayerSection& s)
{
    s = LayerSection{};
    if (f.pos() == sectionEnd)
        return true;
    uint64_t infoLength;
    if (!f.length(h.large, infoLength))
        return false;
    if (infoLength < 2)
        return true;
    const uint64_t infoEnd = f.pos() + infoLength;
    uint16_t raw;
    if (!f.u16(raw))
        return false;
    s.count = int16_t(raw);
    if ((s.count == 1 || s.count == -1) && colour > 0 && !readSingleLayer(f, h, colour, infoEnd, s))
        s.single = false; // a damaged layer record leaves the merged image
    return true;
}

// Reads a PackBits byte-count table of `rows` rows at the file's position and
// lays out where each row's data starts (right after the table); false when
// a count cannot belong to a row of plainRow bytes or the data would pass
// end.
bool readRowCounts(PsdFile& f, bool large, uint64_t rows, uint64_t plainRow, uint64_t end,
                   std::vector<uint64_t>& offsets, std::vector<uint32_t>& bytes)
{
    const uint32_t countSize = large ? 4 : 2;
    if (f.pos() > end || rows * countSize > end - f.pos())
        return false;
    bytes.resize(rows);
    offsets.resize(rows);
    uint64_t at = f.pos() + rows * countSize;
    for (uint64_t i = 0; i < rows; ++i) {
        uint32_t v = 0;
        uint16_t v16 = 0;
        if (large ? !f.u32(v) : !f.u16(v16))
            return false;
        bytes[i] = large ? v : v16;
        // A careless PackBits encoder may double a row at most.
        if (bytes[i] > 2 * plainRow + 2)
            return false;
        offsets[i] = at;
        at += bytes[i];
    }
    return at <= end;
}

// Reads one channel's rows in order; a ZIP channel is one deflate stream
// inflated as the rows are asked for, so memory stays at a few rows.
class PlaneReader {
public:
    PlaneReader(PsdFile& f, const PsdHeader& h) : f_(f), h_(h), plainRow_(size_t(h.width) * (h.depth / 8)) {}
    ~PlaneReader()
    {
        if (zipOpen_)
            inflateEnd(&zip_);
    }
    PlaneReader(const PlaneReader&) = delete;
    PlaneReader& operator=(const PlaneReader&) = delete;

    // A plane of the merged image (all channels share the compression and
    // the byte-count tables precede all data).
    bool merged(uint16_t compression, uint64_t dataStart, const std::vector<uint64_t>& rowOffset,
                const std::vector<uint32_t>& rowBytes, uint16_t channel)
    {
        ref_.compression = compression;
        if (compression == compressionRaw) {
            ref_.start = dataStart + uint64_t(channel) * h_.height * plainRow_;
            return plainRow_ * h_.height <= f_.size() - std::min(f_.size(), ref_.start);
        }
        offsets_.assign(rowOffset.begin() + ptrdiff_t(channel) * h_.height,
                        rowOffset.begin() + ptrdiff_t(channel + 1) * h_.height);
        bytes_.assign(rowBytes.begin() + ptrdiff_t(channel) * h_.height,
                      rowBytes.begin() + ptrdiff_t(channel + 1) * h_.height);
        return true;
    }

    // A layer channel with its own compression word.
    bool layer(const PlaneRef& ref)
    {
        ref_ = ref;
        const uint64_t end = ref.start + ref.length;
        switch (ref.compression) {
        case compressionRaw:
            return plainRow_ * h_.height <= ref.length;
        case compressionPackBits:
            return f_.seek(ref.start) &&
                   readRowCounts(f_, h_.large, h_.height, plainRow_, end, offsets_, bytes_);
        case compressionZip:
        case compressionZipPredicted:
            std::memset(&zip_, 0, sizeof zip_);
            if (inflateInit(&zip_) != Z_OK)
                return false;
            zipOpen_ = true;
            zipAt_ = ref.start;
            zipLeft_ = ref.length;
            return true;
        default:
            return false;
        }
    }

    // Row y; rows of a ZIP channel come in order only.
    bool row(uint32_t y, uint8_t* dst, std::vector<uint8_t>& scratch)
    {
        switch (ref_.compression) {
        case compressionRaw:
            return f_.seek(ref_.start + uint64_t(y) * plainRow_) && f_.bytes(dst, plainRow_);
        case compressionPackBits:
            scratch.resize(bytes_[y]);
            return f_.seek(offsets_[y]) && f_.bytes(scratch.data(), bytes_[y]) &&
                   packBitsDecode(scratch.data(), bytes_[y], dst, plainRow_);
        default:
            if (!inflateRow(dst))
                return false;
            if (ref_.compression == compressionZipPredicted)
                unpredict(dst);
            return true;
        }
    }

private:
    bool inflateRow(uint8_t* dst)
    {
        zip_.next_out = dst;
        zip_.avail_out = uInt(plainRow_);
        while (zip_.avail_out > 0) {
            if (zip_.avail_in == 0) {
                const size_t n = size_t(std::min<uint64_t>(zipLeft_, sizeof input_));
                if (n == 0 || !f_.seek(zipAt_) || !f_.bytes(input_, n))
                    return false;
                zipAt_ += n;
                zipLeft_ -= n;
                zip_.next_in = input_;
                zip_.avail_in = uInt(n);
            }
            const int z = inflate(&zip_, Z_NO_FLUSH);
            if (z == Z_STREAM_END && zip_.avail_out > 0)
                return false;
            if (z != Z_OK && z != Z_STREAM_END)
                return false;
        }
        return true;
    }
    // Each sample of a predicted row is stored as its difference to the one
    // before (big-endian words in 16-bit documents).
    void unpredict(uint8_t* row) const
    {
        if (h_.depth == 16) {
            uint16_t previous = 0;
            for (uint32_t x = 0; x < h_.width; ++x) {
                previous = uint16_t(previous + (row[2 * x] << 8 | row[2 * x + 1]));
                row[2 * x] = uint8_t(previous >> 8);
                row[2 * x + 1] = uint8_t(previous);
            }
        } else {
            for (uint32_t x = 1; x < h_.width; ++x)
                row[x] = uint8_t(row[x] + row[x - 1]);
        }
    }

    PsdFile& f_;
    const PsdHeader& h_;
    const size_t plainRow_;
    PlaneRef ref_;
    std::vector<uint64_t> offsets_;
    std::vector<uint32_t> bytes_;
    z_stream zip_{};
    bool zipOpen_ = false;
    uint64_t zipAt_ = 0, zipLeft_ = 0;
    uint8_t input_[16384];
};

// The merged image's compression word and, for PackBits, every channel's
// row byte counts (the tables of all channels precede all data).
struct MergedImage {
    uint16_t compression = 0;
    uint64_t dataStart = 0;
    std::vector<uint64_t> rowOffset;
    std::vector<uint32_t> rowBytes;

    bool prepare(PsdFile& f, const PsdHeader& h, uint16_t channelsUsed)
    {
        if (!f.u16(compression) || compression > compressionPackBits)
            return false;
        const uint64_t plainRow = uint64_t(h.width) * (h.depth / 8);
        if (compression == compressionRaw) {
            dataStart = f.pos();
            return plainRow * h.height * h.channels <= f.size() - dataStart ||
                   plainRow * h.height * channelsUsed <= f.size() - dataStart;
        }
        return readRowCounts(f, h.large, uint64_t(h.height) * h.channels, plainRow, f.size(), rowOffset, rowBytes);
    }
};

// The colour channels of a mode the reader takes, 0 for other modes.
int colourChannels(uint16_t mode)
{
    switch (mode) {
    case modeRGB: return 3;
    case modeCMYK: return 4;
    case modeGrey: case modeDuotone: case modeIndexed: return 1;
    default: return 0;
    }
}

bool openAndWalk(PsdFile& f, _FormatRecord* r, PsdHeader& h, Resources& res, std::vector<uint8_t>& palette,
                 LayerSection& layers, bool wantPixels)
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
    // Only RGB and grey layers are read; the others come from the merged image.
    const int layerColour = h.mode == modeRGB || h.mode == modeGrey ? colourChannels(h.mode) : 0;
    if (!readLayerSection(f, h, layerColour, layerEnd, layers) || !f.seek(layerEnd))
        return false;
    return true;
}

} // namespace

namespace {

// Whether a merged image with transparency is matted against white: every
// colour sample then holds at least the white the matte adds, max - alpha
// (fully transparent pixels are white). A picture whose colours were stored
// as they are breaks this almost at once; one step of rounding is allowed.
bool mattedAgainstWhite(std::vector<std::unique_ptr<PlaneReader>>& planes, const PsdHeader& h, int colour,
                        size_t plainRow, uint32_t rows)
{
    const int bytes = h.depth / 8;
    const int64_t max = bytes == 2 ? 65535 : 255, slack = bytes == 2 ? 257 : 1;
    std::vector<uint8_t> line(plainRow * size_t(colour + 1)), scratch;
    for (uint32_t y = 0; y < rows; ++y) {
        for (int c = 0; c <= colour; ++c)
            if (!planes[size_t(c)]->row(y, &line[plainRow * size_t(c)], scratch))
                return true; // damage shows in the read itself
        for (uint32_t x = 0; x < h.width; ++x) {
            auto sample = [&](int c) -> int64_t {
                const uint8_t* p = &line[plainRow * size_t(c) + size_t(x) * bytes];
                return bytes == 2 ? int64_t(p[0] << 8 | p[1]) : p[0];
            };
            const int64_t white = max - sample(colour) - slack;
            for (int c = 0; c < colour; ++c)
                if (sample(c) < white)
                    return false;
        }
    }
    return true;
}

} // namespace

bool readPsd(_FormatRecord* r)
{
    PsdFile f;
    PsdHeader h;
    Resources res;
    std::vector<uint8_t> palette;
    LayerSection layers;
    if (!openAndWalk(f, r, h, res, palette, layers, true))
        return false;
    const int colour = colourChannels(h.mode);
    if (colour == 0)
        return false;
    if (h.channels < colour || (h.mode == modeIndexed && (palette.empty() || h.depth != 8)))
        return false;
    // The first extra channel is the merged transparency only when the layer
    // count is negative; otherwise extra channels are saved selections. A
    // single layer over the whole canvas carries its own transparency.
    const bool fromLayer = layers.single;
    const bool alpha = fromLayer || (h.channels > colour && layers.count < 0);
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
    const int bytes = h.depth / 8;
    const size_t plainRow = size_t(h.width) * bytes;
    const uint32_t rows = std::min<uint32_t>(h.height, uint32_t(sink.targetHeight()));
    MergedImage merged;
    if (!merged.prepare(f, h, used))
        return false;
    std::vector<std::unique_ptr<PlaneReader>> planes;
    const auto open = [&] {
        planes.clear();
        for (uint16_t c = 0; c < used; ++c) {
            planes.push_back(std::make_unique<PlaneReader>(f, h));
            const bool ok = fromLayer ? planes.back()->layer(layers.channels[c < colour ? c : 4])
                                      : planes.back()->merged(merged.compression, merged.dataStart, merged.rowOffset,
                                                              merged.rowBytes, c);
            if (!ok)
                return false;
        }
        return true;
    };
    if (!open())
        return false;
    const bool unmatte = alpha && !fromLayer && mattedAgainstWhite(planes, h, colour, plainRow, rows);

    std::vector<uint8_t> channelRows(plainRow * used), scratch;
    const int outChannels = h.mode == modeCMYK || h.mode == modeIndexed ? 3 + (alpha ? 1 : 0) : used;
    std::vector<uint8_t> row(size_t(h.width) * outChannels * bytes);
    for (uint32_t y = 0; y < rows; ++y) {
        for (uint16_t c = 0; c < used; ++c)
            if (!planes[c]->row(y, &channelRows[plainRow * c], scratch))
                return false;
        for (uint32_t x = 0; x < h.width; ++x) {
            auto sample = [&](int c) -> uint32_t {
                const uint8_t* p = &channelRows[plainRow * c + size_t(x) * bytes];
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
                const uint32_t max = bytes == 2 ? 65535 : 255;
                uint32_t a = sample(colour);
                // Take the white matte off a merged image that carries one.
                for (int c = 0; unmatte && c < n && a > 0; ++c) {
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
    LayerSection layers;
    if (!openAndWalk(f, r, h, res, palette, layers, false) || res.xmp.empty())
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
