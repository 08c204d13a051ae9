// What every format of the two modules shares: the answer slot, the file
// name, progress, and the adaptors between the program's lines (8- or 16-bit
// B, G, R, A with inverted alpha, or packed 1-bit; layer lines of the layered
// exports with plain alpha) and a file's interleaved samples, plus ICC and
// XMP exchange through the block. Used on the thread
// that issued the command; nothing here keeps state between calls. Every
// line requested from the program is released with exactly one unlock.
#pragma once

#include "imageio/FormatRecord.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kvl::io {

// Largest side a module accepts from a file (the engine's images are bounded
// far below this); a larger header is taken as damaged.
constexpr int32_t kMaxSide = 1 << 20;
// Largest ICC profile and XMP packet taken from a file.
constexpr uint32_t kMaxIccBytes = 16u << 20;
constexpr uint32_t kMaxXmpBytes = 16u << 20;

// Writes the whole result slot, as the protocol has every caller provide.
inline void answer(void* result, uint64_t value)
{
    static_assert(sizeof value == sizeof(FormatResultSlot), "an answer fills exactly the caller's result slot");
    if (result)
        *static_cast<FormatResultSlot*>(result) = value;
}
inline void answerText(void* result, const char* text) { answer(result, uint64_t(uintptr_t(text))); }

// The block's file name as UTF-8 (empty when there is none).
std::string filePath(const _FormatRecord* r);
void progress(const _FormatRecord* r, int32_t done, int32_t total);

// 16.16 fixed-point dpi from and to a plain value.
int32_t toFixedDpi(double dpi);
double fromFixedDpi(int32_t fixed);

// Alpha of a file (plain: the maximum is opaque) to the program's inverted
// convention and back. The 16-bit form keeps "no data" (65280 and above) for
// truly transparent pixels only.
inline uint8_t invertAlpha8(uint8_t a) { return uint8_t(255 - a); }
uint16_t invertAlpha16(uint16_t a);
uint16_t plainAlpha16(uint16_t inverted);

// Receives a file's rows and writes them into the program's target lines.
class LineSink {
public:
    explicit LineSink(_FormatRecord* r);
    // False when the module must not deliver pixels (information only, no
    // target or no line callbacks).
    bool wanted() const { return wanted_; }
    bool sixteenBit() const { return sixteen_; }
    int32_t targetWidth() const { return width_; }
    int32_t targetHeight() const { return height_; }
    // Stores file row y: `samples` interleaved channels (1 grey, 2 grey+alpha,
    // 3 RGB, 4 RGBA) of `bits` 8 or 16 (native byte order), fileWidth pixels.
    void store(int32_t y, const void* samples, int bits, int channels, int32_t fileWidth);

private:
    _FormatRecord* r_;
    bool wanted_ = false;
    bool sixteen_ = false;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

// How the alpha of a line source reads. The block's own lines and every
// image the program keeps use the inverted convention (0 opaque, the maximum
// "no data"); the layers a layer enumerator renders for the layered exports
// are handed out with plain alpha (the maximum opaque, 0 no data).
enum class AlphaConvention { inverted, plain };

// Hands out the program's lines of a save as interleaved file samples.
class LineSource {
public:
    LineSource(const _FormatRecord* r, uint8_t* (*getLine)(void*, int32_t), void (*unlock)(void*, int32_t),
               void* ctx, int32_t linePixelType, int32_t width, AlphaConvention alpha);
    // The block's own lines: saveGetLine and its context, inverted alpha.
    explicit LineSource(const _FormatRecord* r);
    bool valid() const
    {
        return getLine_ != nullptr && width_ > 0 &&
               (lineType_ == 4 || lineType_ == 4096 || lineType_ == kFormatBinaryPixelType);
    }
    bool sixteenBit() const { return lineType_ == 4096; }
    bool binary() const { return lineType_ == kFormatBinaryPixelType; }
    bool plainAlpha() const { return alpha_ == AlphaConvention::plain; }
    // Row y as RGB or RGBA samples of `bits` 8 or 16, the alpha always plain
    // as files store it; false when the program answered no line.
    bool fetch(int32_t y, void* dst, int bits, bool withAlpha);
    // Row y of a 1-bit image as 8-bit grey, a set bit white.
    bool fetchBinary(int32_t y, uint8_t* dst);
    // True when some pixel of the image is not opaque (reads every line).
    bool anyTransparency(int32_t height);
    // The columns [*left, *right) of row y between the first and the last
    // pixel that holds data (not fully transparent); false when the row has
    // none or the program answered no line.
    bool dataSpan(int32_t y, int32_t* left, int32_t* right);

private:
    const _FormatRecord* r_;
    uint8_t* (*getLine_)(void*, int32_t);
    void (*unlock_)(void*, int32_t);
    void* ctx_;
    int32_t lineType_;
    int32_t width_;
    AlphaConvention alpha_;
    std::vector<uint8_t> scratch_;
};

// ICC profile: hands a file's profile to the program (allocated through the
// block's allocator) and reads the profile of a save.
void deliverIcc(const _FormatRecord* r, const uint8_t* data, uint32_t size);
bool profileToSave(const _FormatRecord* r, const uint8_t** data, uint32_t* size);

// XMP: the packet a save embeds ("" and null mean none), and command 21's copy.
std::string xmpToSave(const _FormatRecord* r);
bool deliverXmp(_FormatRecord* r, const char* text, size_t size);

} // namespace kvl::io
