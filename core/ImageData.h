// In-memory images: the property record shared by every image, the line
// store (row table over one buffer or over blocks of whole lines, no block
// above 32,768,000 bytes), the image with an embedded ICC profile, the plain
// memory block, 1-bit images, backup-file records and the C line callbacks of
// the image-format modules. An image object is used by one thread at a time
// unless a parallel loop splits it by lines. Out of memory frees what was
// taken and throws std::bad_alloc; nothing else throws.
#pragma once

#include "core/ImageTransform.h"
#include "core/Pixel.h"

#include <cstdint>
#include <string>

namespace kvl {

// Largest single pixel allocation of an image.
constexpr uint32_t kImageBlockLimit = 32768000;
// Largest single allocation of a plain memory block.
constexpr int32_t kMemBlockLimit = 4096000;

class tbaseImageProperties {
public:
    int32_t width = 0;
    int32_t height = 0;
    double centerX = 0;
    double centerY = 0;
    int32_t minSide = 0;
    double halfDiagonal = 0;
    double invHalfDiagonal = 0;
    int32_t bytesPerPixel = 0;
    int32_t channels = 0;
    int32_t pixelType = 0;
    int32_t storageKind = 0; // 0 in memory, 1 disk-streamed

    // Assignment exchanges the properties of both records.
    virtual tbaseImageProperties& operator=(const tbaseImageProperties& other);
    virtual ~tbaseImageProperties() = default;

    // Fills the record for a w x h image of the given type (in-memory kind).
    void setSize(int32_t w, int32_t h, int32_t type, int32_t kind = 0);

protected:
    tbaseImageProperties() = default;
    tbaseImageProperties(const tbaseImageProperties&) = default;
    void swapProperties(tbaseImageProperties& other);
};

class tbaseImageData : public tbaseImageProperties, public tImageTransform<tbaseImageData> {
public:
    uint8_t** rows = nullptr;
    uint32_t blockLimit = kImageBlockLimit;
    int32_t linesPerBlock = 0;
    uint32_t numBlocks = 0;
    uint32_t stride = 0;
    bool multiBlock = false;
    uint8_t** blocks = nullptr;
    uint8_t* buffer = nullptr;

    tbaseImageData();
    // Allocates a w x h image of the given pixel type (contents undefined).
    tbaseImageData(int32_t w, int32_t h, int32_t type);
    tbaseImageData(const tbaseImageData&) = delete;
    ~tbaseImageData() override;

    tbaseImageProperties& operator=(const tbaseImageProperties& other) override;
    // Exchanges properties and pixel memory; the interpolation mode stays.
    virtual tbaseImageData& operator=(const tbaseImageData& other);

    void init();
    void freeMemory();
    bool hasMemory() const { return buffer != nullptr || blocks != nullptr; }

    uint8_t* line(int y) const { return rows[y]; }
    template <class P>
    P* line(int y) const { return reinterpret_cast<P*>(rows[y]); }
};

class BaseImage : public tbaseImageData {
public:
    uint8_t* iccProfile = nullptr;
    int32_t iccProfileSize = 0;

    BaseImage() = default;
    BaseImage(int32_t w, int32_t h, int32_t type) : tbaseImageData(w, h, type) {}
    ~BaseImage() override;

    // Exchanges pixels and properties only; each object keeps its profile.
    // Classes derived from an image must likewise forward their assignment.
    BaseImage& operator=(const BaseImage& other)
    {
        tbaseImageData::operator=(other);
        return *this;
    }
    using tbaseImageData::operator=;

    virtual void copyFromOther(BaseImage* other);
    void transferPixelData(BaseImage* src);
    void setProfile(const uint8_t* data, int32_t size);
};

class timageMem {
public:
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bytesPerPixel = 0;
    int32_t blockLimit = kMemBlockLimit;
    bool multiBlock = false;
    uint8_t** blocks = nullptr;
    uint8_t* buffer = nullptr;
    int32_t linesPerBlock = 0;
    uint32_t numBlocks = 0;
    uint32_t stride = 0;
    uint8_t** rows = nullptr;

    timageMem(uint32_t w, uint32_t h, uint32_t bpp);
    timageMem(const timageMem&) = delete;
    timageMem& operator=(const timageMem&) = delete;
    virtual ~timageMem();
    void free();
};

struct BinaryImage {
    uint8_t* data = nullptr; // MSB first, a set bit is "on"; owned by the owner
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytesPerLine = 0;

    uint8_t getPixelD(double x, double y) const;
};

struct BackupFile {
    std::wstring path;
    bool isSourceFile = true;
    int32_t orientation = 0;
    int32_t reserved = -1;
    int32_t width = 0;
    int32_t height = 0;

    static const BackupFile empty;
};

// Line callbacks handed to the image-format modules.
extern "C" {
uint8_t* panoImgGetLine(void* image, int32_t y);
void panoImgUnlockLine(void* image, int32_t y);
uint8_t* getBinaryImageLine(void* image, int32_t y);
void unlockBinaryImageLine(void* image, int32_t y);
}

bool FileExists(const std::wstring& path);
void debug_message(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace kvl
