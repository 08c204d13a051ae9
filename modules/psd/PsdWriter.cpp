#include "modules/psd/PsdFormat.h"

#include "modules/common/ExifBlock.h"
#include "modules/common/ModuleSupport.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace kvl::io {

namespace {

// Big-endian output with back-patching of lengths written as placeholders.
class PsdOut {
public:
    ~PsdOut()
    {
        if (f_)
            std::fclose(f_);
        if (!kept_ && !path_.empty())
            std::remove(path_.c_str());
    }
    bool open(const std::string& path)
    {
        f_ = std::fopen(path.c_str(), "wb");
        if (f_)
            path_ = path;
        return f_ != nullptr;
    }
    bool keep()
    {
        bool ok = ok_ && std::fflush(f_) == 0;
        kept_ = ok;
        return ok;
    }
    bool ok() const { return ok_; }
    uint64_t pos() const { return uint64_t(::ftello(f_)); }
    void bytes(const void* p, size_t n)
    {
        if (n && ok_)
            ok_ = std::fwrite(p, 1, n, f_) == n;
    }
    void u8(uint8_t v) { bytes(&v, 1); }
    void u16(uint16_t v)
    {
        uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
        bytes(b, 2);
    }
    void u32(uint32_t v)
    {
        uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
        bytes(b, 4);
    }
    void u64(uint64_t v) { u32(uint32_t(v >> 32)), u32(uint32_t(v)); }
    void length(bool large, uint64_t v) { large ? u64(v) : u32(uint32_t(v)); }
    // Overwrites a length written earlier at `at` and returns to the end.
    void patch(uint64_t at, bool large, uint64_t v)
    {
        if (!ok_)
            return;
        uint64_t end = pos();
        ok_ = ::fseeko(f_, off_t(at), SEEK_SET) == 0;
        length(large, v);
        ok_ = ok_ && ::fseeko(f_, off_t(end), SEEK_SET) == 0;
    }
    // Overwrites a block of bytes written earlier and returns to the end.
    void patchBytes(uint64_t at, const uint8_t* data, size_t n)
    {
        if (!ok_)
            return;
        uint64_t end = pos();
        ok_ = ::fseeko(f_, off_t(at), SEEK_SET) == 0;
        bytes(data, n);
        ok_ = ok_ && ::fseeko(f_, off_t(end), SEEK_SET) == 0;
    }
    void patch16(uint64_t at, uint16_t v)
    {
        if (!ok_)
            return;
        uint64_t end = pos();
        ok_ = ::fseeko(f_, off_t(at), SEEK_SET) == 0;
        u16(v);
        ok_ = ok_ && ::fseeko(f_, off_t(end), SEEK_SET) == 0;
    }

private:
    FILE* f_ = nullptr;
    std::string path_;
    bool ok_ = true;
    bool kept_ = false;
};

void resource(std::vector<uint8_t>& out, uint16_t id, const uint8_t* data, size_t size)
{
    const uint8_t head[] = {'8', 'B', 'I', 'M', uint8_t(id >> 8), uint8_t(id), 0, 0,
                            uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)};
    out.insert(out.end(), head, head + sizeof head);
    out.insert(out.end(), data, data + size);
    if (size & 1)
        out.push_back(0);
}

std::vector<uint8_t> buildResources(const _FormatRecord* r)
{
    std::vector<uint8_t> out;
    uint32_t dpi = uint32_t(r->xResolution > 0 ? r->xResolution : kFormatDpi72);
    uint32_t vdpi = uint32_t(r->yResolution > 0 ? r->yResolution : int32_t(dpi));
    const uint8_t resolution[16] = {uint8_t(dpi >> 24), uint8_t(dpi >> 16), uint8_t(dpi >> 8), uint8_t(dpi), 0, 1, 0, 1,
                                    uint8_t(vdpi >> 24), uint8_t(vdpi >> 16), uint8_t(vdpi >> 8), uint8_t(vdpi), 0, 1, 0, 1};
    resource(out, psdResolution, resolution, sizeof resolution);
    const uint8_t* icc = nullptr;
    uint32_t iccSize = 0;
    if (profileToSave(r, &icc, &iccSize))
        resource(out, psdIccProfile, icc, iccSize);
    std::vector<ExifEntry> exif;
    if (exifToSave(r, exif)) {
        std::vector<uint8_t> tiff = buildExif(exif);
        resource(out, psdExif, tiff.data(), tiff.size());
    }
    std::string xmp = xmpToSave(r);
    if (!xmp.empty())
        resource(out, psdXmp, reinterpret_cast<const uint8_t*>(xmp.data()), xmp.size());
    return out;
}

// The byte counts of a channel's rows as the file stores them.
std::vector<uint8_t> countTable(const std::vector<uint32_t>& counts, bool large)
{
    std::vector<uint8_t> t;
    for (uint32_t v : counts) {
        if (large)
            t.push_back(uint8_t(v >> 24)), t.push_back(uint8_t(v >> 16));
        t.push_back(uint8_t(v >> 8)), t.push_back(uint8_t(v));
    }
    return t;
}

// Writes channel `channel` (0..2 colour, 3 alpha) of rows [top, bottom) and
// columns [left, right) as PackBits with its byte-count table; the source is
// read once per channel, so memory stays at one row.
bool writeChannel(PsdOut& out, const _FormatRecord* r, LineSource& source, bool large, int bits, int channel,
                  int32_t top, int32_t bottom, int32_t left, int32_t right, int32_t sourceWidth, bool withCompression)
{
    const int bytes = bits / 8;
    const int32_t rows = bottom - top, cols = right - left;
    if (withCompression)
        out.u16(1);
    uint64_t table = out.pos();
    for (int32_t y = 0; y < rows; ++y)
        large ? out.u32(0) : out.u16(0);
    std::vector<uint8_t> rgba(size_t(sourceWidth) * 4 * bytes), plane(size_t(cols) * bytes), packed;
    std::vector<uint32_t> counts(static_cast<size_t>(rows));
    for (int32_t y = 0; y < rows; ++y) {
        if (!source.fetch(top + y, rgba.data(), bits, true))
            return false;
        for (int32_t x = 0; x < cols; ++x)
            for (int b = 0; b < bytes; ++b) {
                size_t at = (size_t(left + x) * 4 + channel) * bytes;
                // Samples are native little-endian; the file is big-endian.
                plane[size_t(x) * bytes + b] = bytes == 2 ? rgba[at + 1 - b] : rgba[at];
            }
        packed.clear();
        packBitsEncode(plane.data(), plane.size(), packed);
        out.bytes(packed.data(), packed.size());
        counts[size_t(y)] = uint32_t(packed.size());
    }
    std::vector<uint8_t> t = countTable(counts, large);
    out.patchBytes(table, t.data(), t.size());
    (void)r;
    return out.ok();
}

struct LayerInfo {
    int32_t width = 0, height = 0;
    int32_t top = 0, left = 0, bottom = 0, right = 0;
    uint64_t lengthAt[4] = {0, 0, 0, 0};
};

// The lines of a layer the enumerator hands out. The layers are rendered
// for the export with plain alpha; only the merged image after them is the
// program's own panorama, in its inverted convention.
LineSource layerSource(const _FormatRecord* r, const _FormatLayerRecord& layer, int32_t lineType,
                       AlphaConvention alpha)
{
    return LineSource(r, layer.lineProc, nullptr, layer.lineContext, lineType, layer.width, alpha);
}

// Bounds of the pixels that hold data; an empty layer keeps a 1x1 rectangle.
void layerBounds(const _FormatRecord* r, const _FormatLayerRecord& layer, int32_t lineType, LayerInfo& info)
{
    info.top = info.height, info.left = info.width, info.bottom = 0, info.right = 0;
    LineSource source = layerSource(r, layer, lineType, AlphaConvention::plain);
    for (int32_t y = 0; y < layer.height; ++y) {
        int32_t left = 0, right = 0;
        if (!source.dataSpan(y, &left, &right))
            continue;
        info.top = std::min(info.top, y), info.bottom = std::max(info.bottom, y + 1);
        info.left = std::min(info.left, left), info.right = std::max(info.right, right);
    }
    if (info.bottom <= info.top || info.right <= info.left)
        info.top = info.left = 0, info.bottom = info.right = 1;
}

void writeLayerRecord(PsdOut& out, bool large, LayerInfo& info, int index)
{
    out.u32(uint32_t(info.top)), out.u32(uint32_t(info.left));
    out.u32(uint32_t(info.bottom)), out.u32(uint32_t(info.right));
    out.u16(4);
    const int16_t ids[4] = {-1, 0, 1, 2};
    for (int c = 0; c < 4; ++c) {
        out.u16(uint16_t(ids[c]));
        info.lengthAt[c] = out.pos();
        out.length(large, 0);
    }
    out.bytes("8BIMnorm", 8);
    out.u8(255), out.u8(0), out.u8(0), out.u8(0);
    char name[32];
    int nameLength = std::snprintf(name, sizeof name, "Ebene %d", index);
    uint32_t namePadded = (uint32_t(nameLength) + 1 + 3) & ~3u;
    out.u32(4 + 4 + namePadded);
    out.u32(0); // no layer mask
    out.u32(0); // no blending ranges
    out.u8(uint8_t(nameLength));
    out.bytes(name, size_t(nameLength));
    for (uint32_t k = uint32_t(nameLength) + 1; k < namePadded; ++k)
        out.u8(0);
}

// Channel data of one layer, alpha first as the record lists it.
bool writeLayerChannels(PsdOut& out, const _FormatRecord* r, LineSource& source, bool large, int bits,
                        const LayerInfo& info, int32_t sourceWidth)
{
    const int order[4] = {3, 0, 1, 2};
    for (int c = 0; c < 4; ++c) {
        uint64_t start = out.pos();
        if (!writeChannel(out, r, source, large, bits, order[c], info.top, info.bottom, info.left, info.right,
                          sourceWidth, true))
            return false;
        out.patch(info.lengthAt[c], large, out.pos() - start);
    }
    return out.ok();
}

// Finishes a layer info block that started at infoAt: padded to four bytes.
void closeLayerInfo(PsdOut& out, bool large, uint64_t infoAt)
{
    uint64_t length = out.pos() - infoAt - (large ? 8 : 4);
    while (length % 4) {
        out.u8(0);
        ++length;
    }
    out.patch(infoAt, large, length);
}

bool writeSingleLayer(PsdOut& out, const _FormatRecord* r, bool large, int bits)
{
    LayerInfo info;
    info.width = info.right = r->width;
    info.height = info.bottom = r->height;
    uint64_t infoAt = out.pos();
    out.length(large, 0);
    out.u16(uint16_t(-1));
    writeLayerRecord(out, large, info, 1);
    LineSource source(r);
    if (!writeLayerChannels(out, r, source, large, bits, info, r->width))
        return false;
    closeLayerInfo(out, large, infoAt);
    out.u32(0); // no global layer mask
    return out.ok();
}

bool writeLayers(PsdOut& out, _FormatRecord* r, bool large, int bits, int32_t lineType, _FormatLayerRecord* composite)
{
    // Pass 0: how many layers and of which size.
    std::vector<LayerInfo> layers;
    for (;;) {
        _FormatLayerRecord layer = {};
        r->nextLayerProc(&layer);
        if (!layer.lineProc)
            break;
        if (int(layers.size()) >= kPsdMaxLayers || layer.width <= 0 || layer.height <= 0 ||
            layer.width > r->width || layer.height > r->height)
            return false;
        LayerInfo info;
        info.width = layer.width, info.height = layer.height;
        layers.push_back(info);
    }
    if (layers.empty())
        return false;
    // Pass 1: the bounds of each layer's pixels.
    for (LayerInfo& info : layers) {
        _FormatLayerRecord layer = {};
        r->nextLayerProc(&layer);
        if (!layer.lineProc || layer.width != info.width || layer.height != info.height)
            return false;
        layerBounds(r, layer, lineType, info);
    }
    _FormatLayerRecord end = {};
    r->nextLayerProc(&end);
    if (end.lineProc)
        return false;

    uint64_t infoAt = out.pos();
    out.length(large, 0);
    // A negative count: the composite's extra channel is its transparency.
    out.u16(uint16_t(-int16_t(layers.size())));
    int index = 0;
    for (LayerInfo& info : layers)
        writeLayerRecord(out, large, info, ++index);
    // Pass 2: the channel data.
    for (LayerInfo& info : layers) {
        _FormatLayerRecord layer = {};
        r->nextLayerProc(&layer);
        if (!layer.lineProc || layer.width != info.width || layer.height != info.height)
            return false;
        LineSource source = layerSource(r, layer, lineType, AlphaConvention::plain);
        if (!writeLayerChannels(out, r, source, large, bits, info, layer.width))
            return false;
        progress(r, int32_t(&info - layers.data()) + 1, int32_t(layers.size()));
    }
    r->nextLayerProc(&end);
    if (end.lineProc)
        return false;
    closeLayerInfo(out, large, infoAt);
    // Pass 3, when the enumerator offers one: its first layer of the canvas
    // size is the merged image, the document's panorama as the program keeps
    // it (inverted alpha, unlike the rendered layers of passes 1 and 2).
    _FormatLayerRecord first = {};
    r->nextLayerProc(&first);
    if (first.lineProc) {
        if (first.width == r->width && first.height == r->height)
            *composite = first;
        for (int guard = 0; guard < kPsdMaxLayers; ++guard) {
            _FormatLayerRecord rest = {};
            r->nextLayerProc(&rest);
            if (!rest.lineProc)
                break;
        }
    }
    return out.ok();
}

// The merged image of a transparent document is stored matted against
// white, as readers of the format expect: c * a + max * (1 - a).
void matteWhite(uint8_t* rgba, int32_t width, int bits)
{
    if (bits == 16) {
        uint16_t* p = reinterpret_cast<uint16_t*>(rgba);
        for (int32_t x = 0; x < width; ++x, p += 4)
            for (int c = 0; c < 3; ++c)
                p[c] = uint16_t((uint64_t(p[c]) * p[3] + 65535ull * (65535 - p[3]) + 32767) / 65535);
    } else {
        for (int32_t x = 0; x < width; ++x, rgba += 4)
            for (int c = 0; c < 3; ++c)
                rgba[c] = uint8_t((rgba[c] * rgba[3] + 255 * (255 - rgba[3]) + 127) / 255);
    }
}

} // namespace

bool writePsd(_FormatRecord* r, bool large)
{
    const uint32_t maxSide = large ? kPsbMaxSide : kPsdMaxSide;
    if (r->width <= 0 || r->height <= 0 || uint32_t(r->width) > maxSide || uint32_t(r->height) > maxSide)
        return false;
    const int32_t lineType = r->linePixelType == 4096 ? 4096 : 4;
    const int bits = lineType == 4096 ? 16 : 8;
    const bool layered = r->withLayers == 1 && r->nextLayerProc;
    if (!layered && !r->saveGetLine)
        return false;

    PsdOut out;
    if (!out.open(filePath(r)))
        return false;
    out.bytes("8BPS", 4);
    out.u16(large ? 2 : 1);
    out.bytes("\0\0\0\0\0\0", 6);
    uint64_t channelsAt = out.pos();
    out.u16(3);
    out.u32(uint32_t(r->height));
    out.u32(uint32_t(r->width));
    out.u16(uint16_t(bits));
    out.u16(3); // RGB
    out.u32(0); // no colour mode data
    std::vector<uint8_t> resources = buildResources(r);
    out.u32(uint32_t(resources.size()));
    out.bytes(resources.data(), resources.size());

    uint64_t layerSectionAt = out.pos();
    out.length(large, 0);
    _FormatLayerRecord composite = {};
    bool alpha;
    if (layered) {
        if (!writeLayers(out, r, large, bits, lineType, &composite))
            return false;
        out.u32(0); // no global layer mask
        out.patch(layerSectionAt, large, out.pos() - layerSectionAt - (large ? 8 : 4));
        alpha = true;
    } else {
        LineSource probe(r);
        alpha = probe.anyTransparency(r->height);
        // Readers take the composite's extra channel as transparency only
        // when a layer section says so: write the picture once as its only
        // layer, with a negative count.
        if (alpha && !writeSingleLayer(out, r, large, bits))
            return false;
        out.patch(layerSectionAt, large, out.pos() - layerSectionAt - (large ? 8 : 4));
    }
    out.patch16(channelsAt, alpha ? 4 : 3);

    LineSource source = composite.lineProc ? layerSource(r, composite, lineType, AlphaConvention::inverted)
                                           : LineSource(r);
    if (!source.valid())
        return false;
    // The composite's byte-count tables of all channels come first: write
    // compression and then each channel with its own table slice.
    out.u16(1);
    const int channels = alpha ? 4 : 3;
    // Tables of all channels precede all data: reserve them, then let each
    // channel patch its part.
    uint64_t tables = out.pos();
    const uint32_t countSize = large ? 4 : 2;
    for (int64_t i = 0; i < int64_t(r->height) * channels; ++i)
        large ? out.u32(0) : out.u16(0);
    std::vector<uint8_t> rgba(size_t(r->width) * 4 * (bits / 8)), plane(size_t(r->width) * (bits / 8)), packed;
    std::vector<uint32_t> rowCounts(size_t(r->height));
    for (int c = 0; c < channels; ++c) {
        for (int32_t y = 0; y < r->height; ++y) {
            if (!source.fetch(y, rgba.data(), bits, true))
                return false;
            if (alpha && c < 3)
                matteWhite(rgba.data(), r->width, bits);
            const int bytes = bits / 8;
            for (int32_t x = 0; x < r->width; ++x)
                for (int b = 0; b < bytes; ++b)
                    plane[size_t(x) * bytes + b] = bytes == 2 ? rgba[(size_t(x) * 4 + c) * 2 + 1 - b] : rgba[size_t(x) * 4 + c];
            packed.clear();
            packBitsEncode(plane.data(), plane.size(), packed);
            out.bytes(packed.data(), packed.size());
            rowCounts[size_t(y)] = uint32_t(packed.size());
        }
        std::vector<uint8_t> t = countTable(rowCounts, large);
        out.patchBytes(tables + uint64_t(c) * uint64_t(r->height) * countSize, t.data(), t.size());
        progress(r, c + 1, channels);
    }
    return out.keep();
}

} // namespace kvl::io
