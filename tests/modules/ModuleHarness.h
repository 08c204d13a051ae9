// Test-side host of the format modules: a registry set up from the built
// module folder, an EXIF store the tag callbacks fill, and load and save
// helpers that build the parameter block as the program does, counting every
// line request and release so a test can require exactly one release per
// line. Also the fixtures the module tests share: the registry of the built
// modules, a load block over a fixed target, the XMP query and a layer
// source. Header-only; used by the registry and module tests.
#pragma once

#include "core/ImageData.h"
#include "core/HostInterface.h"
#include "imageio/ExifInfo.h"
#include "imageio/ImageFormats.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace harness {

inline std::wstring moduleFolder()
{
    std::string dir = std::string(ZENTREL_BINARY_DIR) + "/bin/io/";
    return std::wstring(dir.begin(), dir.end());
}

inline std::wstring widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// The program's EXIF store, with a lookup by id for the tests.
struct ExifStore : kvl::ExifInfo {
    const kvl::_exif_tag_info* find(int32_t id) const { return findTag(id); }
    // The block carries the store as the program's type.
    void* context() { return static_cast<kvl::ExifInfo*>(this); }
};

// The bytes of an sRGB profile, as a save embeds them.
inline std::vector<uint8_t> srgbProfile()
{
    cmsHPROFILE p = cmsCreate_sRGBProfile();
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(p, nullptr, &size);
    std::vector<uint8_t> bytes(size);
    cmsSaveProfileToMem(p, bytes.data(), &size);
    cmsCloseProfile(p);
    return bytes;
}

struct Profile {
    uint8_t* data = nullptr;
    int32_t size = 0;
    ~Profile() { kvl::pfree(data); }
};

// Line callbacks over an image that count requests and releases per line.
struct LineCounter {
    kvl::tbaseImageData* image = nullptr;
    std::vector<int> requested, released;
    explicit LineCounter(kvl::tbaseImageData* img) : image(img)
    {
        if (img)
            requested.assign(size_t(img->height), 0), released.assign(size_t(img->height), 0);
    }
    static uint8_t* get(void* ctx, int32_t y)
    {
        auto* c = static_cast<LineCounter*>(ctx);
        c->requested.at(size_t(y))++;
        return c->image->rows[y];
    }
    static void unlock(void* ctx, int32_t y) { static_cast<LineCounter*>(ctx)->released.at(size_t(y))++; }
    bool balanced() const
    {
        for (size_t y = 0; y < requested.size(); ++y)
            if (requested[y] != released[y])
                return false;
        return true;
    }
    int lines() const
    {
        int n = 0;
        for (int r : requested)
            n += r;
        return n;
    }
};

// The registry over the built modules, set up once per test program.
struct Host {
    FormatFilterList open, save;
    ImageFormats formats{&open, &save};
    Host() { EXPECT_TRUE(formats.setup(moduleFolder()).ok()); }
};

inline Host& host()
{
    static Host h;
    return h;
}

// A load block for path whose lines go to the counter's image, whatever size
// the file claims; the EXIF goes to exif when given.
inline kvl::_FormatRecord targetBlock(const std::wstring& path, LineCounter& counter, ExifStore* exif = nullptr)
{
    kvl::_FormatRecord b;
    ImageFormats::defaultBlock(b);
    b.fileName = path.c_str();
    b.infoOnly = 0;
    b.imagePixelType = counter.image->pixelType;
    b.memWidth = counter.image->width;
    b.memHeight = counter.image->height;
    b.loadGetLine = LineCounter::get;
    b.loadUnlockLine = LineCounter::unlock;
    b.loadLineContext = &counter;
    if (exif) {
        b.exifContext = exif->context();
        b.rawExifSlot = &exif->rawExif;
    }
    return b;
}

// Asks the entry for the file's XMP packet; true when the entry answered.
inline bool readXmp(kvl::FormatEntryProc entry, const std::wstring& path, std::string* packet = nullptr)
{
    char buffer[kvl::kFormatXmpCapacity + 1] = {};
    kvl::_FormatRecord b;
    ImageFormats::defaultBlock(b);
    b.fileName = path.c_str();
    b.xmpBuffer = buffer;
    b.xmpCapacity = kvl::kFormatXmpCapacity;
    uint64_t slot = 0;
    entry(kvl::fcReadXMP, &b, &slot);
    if (packet)
        *packet = buffer;
    return uint32_t(slot) != 0;
}

// A layer source as the layered exports hand it out: every call gives the
// next layer, an end record closes a pass. pick, when set, chooses the
// picture of layer i in a pass (counted from 0); otherwise every pass hands
// out the images themselves.
struct LayerSource {
    std::vector<std::unique_ptr<kvl::tbaseImageData>> images;
    std::function<kvl::tbaseImageData*(int pass, size_t i)> pick;
    size_t next = 0;
    int passes = 0;
    // The source the next proc call reads; the export's callback has no
    // context of its own.
    static inline LayerSource* current = nullptr;
    static uint8_t* line(void* ctx, int32_t y) { return static_cast<kvl::tbaseImageData*>(ctx)->rows[y]; }
    static void proc(kvl::_FormatLayerRecord* l)
    {
        LayerSource& s = *current;
        std::memset(l, 0, sizeof *l);
        l->layerName = "";
        if (s.next >= s.images.size()) {
            s.next = 0;
            ++s.passes;
            return;
        }
        kvl::tbaseImageData* img = s.pick ? s.pick(s.passes, s.next) : s.images[s.next].get();
        ++s.next;
        l->width = img->width, l->height = img->height;
        l->lineProc = line;
        l->lineContext = img;
    }
};

struct LoadResult {
    bool ok = false;
    kvl::_FormatRecord block{};
    std::unique_ptr<kvl::tbaseImageData> image;
    bool balanced = true;
    int linesRequested = 0;
};

// Probes the file (information only) and then, unless infoOnly, loads it into
// a new image of the file's size with the given pixel type.
inline LoadResult load(ImageFormats& formats, int32_t id, const std::wstring& path, int32_t pixelType = 4,
                       ExifStore* exif = nullptr, Profile* icc = nullptr, bool infoOnly = false,
                       const kvl::_FormatRecord* rawOptions = nullptr, kvl::tbaseImageData* reuse = nullptr)
{
    LoadResult out;
    kvl::FormatEntryProc entry = formats.entryOf(id);
    if (!entry)
        return out;
    auto build = [&](kvl::_FormatRecord& b) {
        ImageFormats::defaultBlock(b);
        if (rawOptions) {
            b.rawBrightness = rawOptions->rawBrightness;
            b.rawCameraWB = rawOptions->rawCameraWB;
            b.rawAutoWB = rawOptions->rawAutoWB;
            b.rawColorSpace = rawOptions->rawColorSpace;
        }
        b.fileName = path.c_str();
        if (exif) {
            b.exifContext = exif->context();
            b.getExifTagProc = ImageFormats::GetExifTagProc;
            b.numExifTagsProc = ImageFormats::NumExifTagsProc;
            b.rawExifSlot = &exif->rawExif;
        }
        if (icc) {
            b.colorManaged = 1;
            b.iccLengthSlot = &icc->size;
            b.iccDataSlot = &icc->data;
        }
    };
    kvl::_FormatRecord probe;
    build(probe);
    probe.infoOnly = 1;
    uint64_t slot = 0;
    entry(kvl::fcRead, &probe, &slot);
    if (uint32_t(slot) == 0 || uint32_t(slot) == 3000)
        return out;
    if (infoOnly) {
        out.ok = true;
        out.block = probe;
        return out;
    }
    // A caller may hand a target of the right size (benchmarks keep one so
    // that first-touch page faults are not counted as decoding).
    if (!reuse || reuse->width != probe.width || reuse->height != probe.height || reuse->pixelType != pixelType)
        reuse = nullptr;
    if (!reuse)
        out.image = std::make_unique<kvl::tbaseImageData>(probe.width, probe.height, pixelType);
    LineCounter counter(reuse ? reuse : out.image.get());
    kvl::_FormatRecord b;
    build(b);
    b.infoOnly = 0;
    b.imagePixelType = pixelType;
    b.width = b.memWidth = probe.width;
    b.height = b.memHeight = probe.height;
    b.loadGetLine = LineCounter::get;
    b.loadUnlockLine = LineCounter::unlock;
    b.loadLineContext = &counter;
    if (exif) {
        exif->tags.clear();
        kvl::panoInterface.pfree(exif->rawExif);
        exif->rawExif = nullptr;
    }
    if (icc) {
        kvl::pfree(icc->data);
        icc->data = nullptr;
        icc->size = 0;
    }
    slot = 0;
    entry(kvl::fcRead, &b, &slot);
    out.ok = uint32_t(slot) != 0 && uint32_t(slot) != 3000;
    out.block = b;
    out.balanced = counter.balanced();
    out.linesRequested = counter.lines();
    return out;
}

struct SaveOptions {
    ExifStore* exif = nullptr;
    const std::vector<uint8_t>* icc = nullptr;
    const char* xmp = nullptr;
    double dpi = 72.0;
};

inline bool save(ImageFormats& formats, int32_t id, const std::wstring& path, kvl::tbaseImageData& image,
                 const SaveOptions& o = SaveOptions(), int32_t command = kvl::fcWrite, bool* balanced = nullptr)
{
    kvl::FormatEntryProc entry = formats.entryOf(id);
    if (!entry)
        return false;
    LineCounter counter(&image);
    kvl::_FormatRecord b;
    ImageFormats::defaultBlock(b);
    ImageFormats::saveCallbacks(b);
    b.fileName = path.c_str();
    b.filePixelType = b.imagePixelType = b.linePixelType = image.pixelType;
    b.width = image.width;
    b.height = image.height;
    b.xResolution = b.yResolution = int32_t(o.dpi * 65536.0);
    b.saveGetLine = LineCounter::get;
    b.saveUnlockLine = LineCounter::unlock;
    b.saveLineContext = &counter;
    b.xmpPacket = o.xmp ? o.xmp : "";
    std::vector<uint8_t> iccCopy = o.icc ? *o.icc : std::vector<uint8_t>();
    uint8_t* iccData = iccCopy.empty() ? nullptr : iccCopy.data();
    int32_t iccLength = int32_t(iccCopy.size());
    b.iccLengthSlot = &iccLength;
    b.iccDataSlot = iccData ? &iccData : nullptr;
    if (o.exif) {
        b.exifContext = o.exif->context();
        b.getExifTagProc = ImageFormats::GetExifTagProc;
        b.numExifTagsProc = ImageFormats::NumExifTagsProc;
        b.rawExifSlot = &o.exif->rawExif;
    }
    uint64_t slot = 0;
    entry(command, &b, &slot);
    if (balanced)
        *balanced = counter.balanced();
    return slot != 0;
}

// A w x h test picture: a colour ramp with a transparent corner block and
// one partly transparent row when withAlpha.
inline std::unique_ptr<kvl::tbaseImageData> pattern(int32_t w, int32_t h, int32_t type, bool withAlpha)
{
    auto img = std::make_unique<kvl::tbaseImageData>(w, h, type);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint32_t b = uint32_t(x * 255 / std::max(1, w - 1)), g = uint32_t(y * 255 / std::max(1, h - 1)),
                     r = uint32_t((x * 7 + y * 13) & 255);
            uint32_t a = 0;
            if (withAlpha && x < w / 4 && y < h / 4)
                a = 255;
            else if (withAlpha && y == h / 2)
                a = uint32_t(x & 127);
            if (type == 4096) {
                uint16_t* p = img->line<uint16_t>(y) + 4 * x;
                p[0] = uint16_t(b * 257 + (x & 1)), p[1] = uint16_t(g * 257), p[2] = uint16_t(r * 257 + 3);
                p[3] = a == 255 ? 65535 : uint16_t(a * 256);
            } else {
                uint8_t* p = img->line(y) + 4 * x;
                p[0] = uint8_t(b), p[1] = uint8_t(g), p[2] = uint8_t(r), p[3] = uint8_t(a);
            }
        }
    return img;
}

} // namespace harness
