// Line storage of in-memory images and the small image records.
#include "core/ImageData.h"

#include "core/HostInterface.h"
#include "core/PathUtils.h"
#include "core/PixelPages.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kvl {

const BackupFile BackupFile::empty{};

// ---------------------------------------------------------------------------
// tbaseImageProperties

void tbaseImageProperties::setSize(int32_t w, int32_t h, int32_t type, int32_t kind)
{
    width = w;
    height = h;
    centerX = w * 0.5;
    centerY = h * 0.5;
    minSide = std::min(w, h);
    double dw = w, dh = h;
    halfDiagonal = std::sqrt(dw * dw + dh * dh) * 0.5;
    invHalfDiagonal = 1.0 / halfDiagonal;
    pixelType = type;
    storageKind = kind;
    int bpp, ch;
    getPixelProperties(tPixelType(type), bpp, ch);
    bytesPerPixel = bpp;
    channels = ch;
}

void tbaseImageProperties::swapProperties(tbaseImageProperties& o)
{
    std::swap(width, o.width);
    std::swap(height, o.height);
    std::swap(centerX, o.centerX);
    std::swap(centerY, o.centerY);
    std::swap(minSide, o.minSide);
    std::swap(halfDiagonal, o.halfDiagonal);
    std::swap(invHalfDiagonal, o.invHalfDiagonal);
    std::swap(bytesPerPixel, o.bytesPerPixel);
    std::swap(channels, o.channels);
    std::swap(pixelType, o.pixelType);
    std::swap(storageKind, o.storageKind);
}

// Assignment is an exchange: the argument is written although it is const,
// so that images move their contents without copying pixels.
tbaseImageProperties& tbaseImageProperties::operator=(const tbaseImageProperties& other)
{
    if (this != &other) swapProperties(const_cast<tbaseImageProperties&>(other));
    return *this;
}

// ---------------------------------------------------------------------------
// tbaseImageData

tbaseImageData::tbaseImageData() = default;

tbaseImageData::tbaseImageData(int32_t w, int32_t h, int32_t type)
{
    setSize(w, h, type);
    blockLimit = kImageBlockLimit;
    init();
}

tbaseImageData::~tbaseImageData() { freeMemory(); }

tbaseImageProperties& tbaseImageData::operator=(const tbaseImageProperties& other)
{
    return tbaseImageProperties::operator=(other);
}

tbaseImageData& tbaseImageData::operator=(const tbaseImageData& other)
{
    if (this == &other) return *this;
    auto& o = const_cast<tbaseImageData&>(other);
    swapProperties(o);
    std::swap(rows, o.rows);
    std::swap(blockLimit, o.blockLimit);
    std::swap(linesPerBlock, o.linesPerBlock);
    std::swap(numBlocks, o.numBlocks);
    std::swap(stride, o.stride);
    std::swap(multiBlock, o.multiBlock);
    std::swap(blocks, o.blocks);
    std::swap(buffer, o.buffer);
    return *this;
}

namespace {

// Pixel areas of a megabyte and more are mapped from the system and
// unmapped when freed. From the general allocator they would come from its
// heaps as soon as one freed photo block has raised its mapping threshold
// (blocks stay below kImageBlockLimit, under that threshold's ceiling), and
// every photo loaded and freed since would stay resident between the
// working copies still in use: gigabytes on a row of large photos, on top
// of the stream images' budget.
constexpr uint64_t kMappedPixelBytes = uint64_t(1) << 20;
// Under the address sanitizer every area comes from the allocator, whose
// guard zones catch a write past the pixels that a mapping would hide.
#if defined(__SANITIZE_ADDRESS__)
#define ZENTREL_MAP_PIXELS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZENTREL_MAP_PIXELS 0
#endif
#endif
#ifndef ZENTREL_MAP_PIXELS
#define ZENTREL_MAP_PIXELS 1
#endif
// Each area starts with its own size, so that it is released the way it was
// taken; a cache line keeps the pixels aligned as before.
constexpr uint64_t kPixelHeaderBytes = 64;

// Null on failure.
uint8_t* allocPixels(uint64_t bytes)
{
    if (bytes > UINT64_MAX - kPixelHeaderBytes) return nullptr;
    const uint64_t total = bytes + kPixelHeaderBytes;
    uint8_t* base = nullptr;
#if defined(__linux__) && ZENTREL_MAP_PIXELS
    if (total >= kMappedPixelBytes) {
        // The size goes on a small page in front of the pixels: written into
        // their first large page it would make the system give all of it,
        // and a picture whose reader gives up early (a header that promises
        // far more than the file holds) would cost 2 MiB a block.
        uint8_t* pixels = mapPixels(size_t(bytes), size_t(kPixelHeaderBytes));
        if (!pixels) return nullptr;
        base = pixels - kPixelHeaderBytes;
    }
#endif
    if (!base) base = new (std::nothrow) uint8_t[total];
    if (!base) return nullptr;
    std::memcpy(base, &total, sizeof total);
    return base + kPixelHeaderBytes;
}

void freePixels(uint8_t* pixels)
{
    if (!pixels) return;
    uint8_t* base = pixels - kPixelHeaderBytes;
    uint64_t total = 0;
    std::memcpy(&total, base, sizeof total);
#if defined(__linux__) && ZENTREL_MAP_PIXELS
    if (total >= kMappedPixelBytes) {
        unmapPixels(pixels, size_t(total - kPixelHeaderBytes), size_t(kPixelHeaderBytes));
        return;
    }
#endif
    delete[] base;
}

// The line store shared by images and plain memory blocks: one buffer, or
// blocks of whole lines when the pixels exceed the allocation limit.
struct LineStore {
    uint8_t** rows = nullptr;
    uint8_t** blocks = nullptr;
    uint8_t* buffer = nullptr;
    uint32_t numBlocks = 0;
    int32_t linesPerBlock = 0;
    uint32_t stride = 0;
    bool multiBlock = false;

    void release()
    {
        if (blocks) {
            for (uint32_t i = 0; i < numBlocks; ++i) freePixels(blocks[i]);
            delete[] blocks;
            blocks = nullptr;
        }
        freePixels(buffer);
        buffer = nullptr;
        delete[] rows;
        rows = nullptr;
    }

    // Frees what it took and throws std::bad_alloc on failure.
    void allocate(uint64_t width, uint64_t height, uint64_t bytesPerPixel, uint64_t limit)
    {
        uint64_t lineBytes = width * bytesPerPixel;
        uint64_t total = lineBytes * height;
        if (total > limit) {
            lineBytes = (lineBytes + 7) & ~uint64_t(7);
            total = lineBytes * height;
        }
        if (total == 0 || lineBytes > UINT32_MAX || height > uint64_t(INT32_MAX)) throw std::bad_alloc();
        stride = uint32_t(lineBytes);
        multiBlock = total > limit;
        if (multiBlock) {
            linesPerBlock = stride > limit ? 1 : int32_t(limit / stride);
            numBlocks = uint32_t((height + uint64_t(linesPerBlock) - 1) / uint64_t(linesPerBlock));
            blocks = new (std::nothrow) uint8_t*[numBlocks];
            if (!blocks) throw std::bad_alloc();
            std::fill(blocks, blocks + numBlocks, nullptr);
            for (uint32_t i = 0; i < numBlocks; ++i) {
                uint64_t lines = std::min<uint64_t>(uint64_t(linesPerBlock), height - uint64_t(i) * uint64_t(linesPerBlock));
                blocks[i] = allocPixels(uint64_t(stride) * lines);
                if (!blocks[i]) {
                    release();
                    throw std::bad_alloc();
                }
            }
        } else {
            buffer = allocPixels(total);
            if (!buffer) throw std::bad_alloc();
        }
        rows = new (std::nothrow) uint8_t*[height];
        if (!rows) {
            release();
            throw std::bad_alloc();
        }
        for (uint64_t y = 0; y < height; ++y)
            rows[y] = multiBlock ? blocks[y / uint64_t(linesPerBlock)] + uint64_t(stride) * (y % uint64_t(linesPerBlock))
                                 : buffer + uint64_t(stride) * y;
    }
};

} // namespace

void tbaseImageData::init()
{
    int bpp, ch;
    getPixelProperties(tPixelType(pixelType), bpp, ch);
    bytesPerPixel = bpp;
    channels = ch;
    if (width <= 0 || height <= 0) throw std::bad_alloc();
    LineStore store;
    store.allocate(uint64_t(width), uint64_t(height), uint64_t(bytesPerPixel), blockLimit);
    rows = store.rows;
    blocks = store.blocks;
    buffer = store.buffer;
    numBlocks = store.multiBlock ? store.numBlocks : 0;
    linesPerBlock = store.multiBlock ? store.linesPerBlock : 0;
    stride = store.stride;
    multiBlock = store.multiBlock;
}

void tbaseImageData::freeMemory()
{
    LineStore store{rows, blocks, buffer, numBlocks};
    store.release();
    rows = nullptr;
    blocks = nullptr;
    buffer = nullptr;
}

// ---------------------------------------------------------------------------
// BaseImage

BaseImage::~BaseImage()
{
    delete[] iccProfile;
    iccProfile = nullptr;
}

void BaseImage::setProfile(const uint8_t* data, int32_t size)
{
    delete[] iccProfile;
    iccProfile = nullptr;
    iccProfileSize = 0;
    if (data && size > 0) {
        iccProfile = new uint8_t[size];
        std::memcpy(iccProfile, data, size_t(size));
        iccProfileSize = size;
    }
}

void BaseImage::copyFromOther(BaseImage* other)
{
    if (other == this) return;
    setProfile(other ? other->iccProfile : nullptr, other ? other->iccProfileSize : 0);
}

void BaseImage::transferPixelData(BaseImage* src)
{
    if (!hasMemory()) {
        setSize(width, height, pixelType);
        init();
        if (!hasMemory()) return;
    }
    if (!src || !src->hasMemory() || src->width != width || src->height != height) return;

    if (bytesPerPixel == src->bytesPerPixel) {
        size_t bytes = size_t(width) * size_t(bytesPerPixel);
        for (int y = 0; y < height; ++y) std::memcpy(rows[y], src->rows[y], bytes);
    } else if (bytesPerPixel == 8 && src->bytesPerPixel == 4) {
        for (int y = 0; y < height; ++y) {
            const uint8_t* s = src->rows[y];
            auto* d = reinterpret_cast<uint16_t*>(rows[y]);
            for (int i = 0; i < width * 4; ++i) {
                unsigned v = unsigned(s[i]) << 8;
                // An 8-bit "no data" alpha must stay "no data" in 16 bits.
                if ((i & 3) == 3 && v > kAlpha16MaxValid) v = 65535;
                d[i] = uint16_t(v);
            }
        }
    } else if (bytesPerPixel == 4 && src->bytesPerPixel == 8) {
        for (int y = 0; y < height; ++y) {
            auto* s = reinterpret_cast<const uint16_t*>(src->rows[y]);
            uint8_t* d = rows[y];
            for (int i = 0; i < width * 4; ++i) d[i] = uint8_t(s[i] >> 8);
        }
    }
}

// ---------------------------------------------------------------------------
// timageMem

timageMem::timageMem(uint32_t w, uint32_t h, uint32_t bpp) : width(w), height(h), bytesPerPixel(bpp)
{
    LineStore store;
    store.allocate(w, h, bpp, uint64_t(blockLimit));
    rows = store.rows;
    blocks = store.blocks;
    buffer = store.buffer;
    numBlocks = store.multiBlock ? store.numBlocks : 0;
    linesPerBlock = store.multiBlock ? store.linesPerBlock : 0;
    stride = store.stride;
    multiBlock = store.multiBlock;
}

timageMem::~timageMem() { free(); }

void timageMem::free()
{
    LineStore store{rows, blocks, buffer, numBlocks};
    store.release();
    rows = nullptr;
    blocks = nullptr;
    buffer = nullptr;
}

// ---------------------------------------------------------------------------
// BinaryImage

uint8_t BinaryImage::getPixelD(double x, double y) const
{
    if (!data || x < 0 || y < 0 || x >= width || y >= height) return 0;
    int x0 = int(x), y0 = int(y);
    double fx = x - x0, fy = y - y0;
    int x1 = x + 1 < width ? int(x + 1) : width - 1;
    int y1 = y + 1 < height ? int(y + 1) : height - 1;
    auto on = [this](int px, int py) -> bool {
        return (data[size_t(py) * bytesPerLine + (px >> 3)] & (0x80 >> (px & 7))) != 0;
    };
    const bool a = on(x0, y0), b = on(x1, y0), c = on(x0, y1), d = on(x1, y1);
    // Four equal bits, as away from a seam: the sums below come to 0, or to
    // within a few units in the last place of 255, which rounds to 255.
    if (a == b && a == c && a == d) return a ? 255 : 0;
    auto bit = [&](bool set) -> double { return set ? 255.0 : 0.0; };
    double top = bit(b) * fx + bit(a) * (1 - fx);
    double bottom = bit(d) * fx + bit(c) * (1 - fx);
    return uint8_t(int(bottom * fy + top * (1 - fy) + 0.5));
}

// ---------------------------------------------------------------------------
// C line callbacks and utilities

extern "C" {
uint8_t* panoImgGetLine(void* image, int32_t y) { return static_cast<tbaseImageData*>(image)->rows[y]; }
void panoImgUnlockLine(void*, int32_t) {}
uint8_t* getBinaryImageLine(void* image, int32_t y)
{
    auto* b = static_cast<BinaryImage*>(image);
    return b->data + size_t(y) * b->bytesPerLine;
}
void unlockBinaryImageLine(void*, int32_t) {}
}

bool FileExists(const std::wstring& path)
{
    // Only a regular file counts: opening a named pipe to test it would wait
    // for a writer that never comes, and a folder or a device is no photo or
    // project either.
    const std::string name = WStringToUtf8(path);
    struct stat info;
    return ::stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(name.c_str(), R_OK) == 0;
}

void debug_message(const char* format, ...)
{
    char text[10000];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (panoInterface.debugOut) panoInterface.debugOut(text, 0);
}

} // namespace kvl
