/*
 * Converts between the program's B, G, R, A lines and a file's interleaved samples in either bit
 * depth, and moves names, resolution, ICC and XMP data through the block. On a load, LineSink
 * reads the target's size and type once, and store then writes one row per call; on a save,
 * LineSource fetches a row, swaps its channels and makes its alpha plain. Both ask the program for
 * a line, finish with it before unlocking it, and unlock even when no line came back.
 */
#include "modules/common/ModuleSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kvl::io {

std::string filePath(const _FormatRecord* r)
{
    std::string out;
    if (!r || !r->fileName)
        return out;
    for (const wchar_t* p = r->fileName; *p; ++p) {
        uint32_t c = uint32_t(*p);
        // Each wchar_t is taken as a whole code point, so surrogates and values past the Unicode
        // range have no UTF-8 form and become U+FFFD.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Three bytes carry 4 + 6 + 6 bits: U+20AC becomes E2 82 AC.
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void progress(const _FormatRecord* r, int32_t done, int32_t total)
{
    if (r && r->progressProc && total > 0)
        r->progressProc(done, total);
}

int32_t toFixedDpi(double dpi)
{
    // The negated comparison also turns NaN away. The upper bound keeps the product in range:
    // 30000 * 65536 is 1966080000, below the int32_t limit.
    if (!(dpi > 0.0) || dpi > 30000.0)
        return 0;
    return int32_t(dpi * 65536.0 + 0.5);
}

double fromFixedDpi(int32_t fixed) { return fixed > 0 ? fixed / 65536.0 : 0.0; }

// Fully opaque and fully transparent are handled apart so that rounding can't move a partly
// transparent pixel onto either end. 32768 gives 32639, and plainAlpha16 turns that back into
// 32768.
uint16_t invertAlpha16(uint16_t a)
{
    if (a == 65535)
        return 0;
    if (a == 0)
        return 65535;
    // Partly transparent pixels keep data: scale into 1..65279.
    uint32_t v = uint32_t((uint64_t(65535 - a) * 65279u + 32767u) / 65535u);
    return uint16_t(std::clamp<uint32_t>(v, 1u, 65279u));
}

uint16_t plainAlpha16(uint16_t inverted)
{
    if (inverted == 0)
        return 65535;
    if (inverted >= 65280)
        return 0;
    // Rounds to nearest on the 65279 scale. An input of 65279 gives v = 65535, and the lower bound
    // of 1 then keeps the pixel from turning fully transparent.
    uint32_t v = uint32_t((uint64_t(inverted) * 65535u + 32639u) / 65279u);
    return uint16_t(std::max<int64_t>(1, int64_t(65535) - int64_t(v)));
}

// The block must not be null. Type and size are copied here, so changes made to them in the block
// later have no effect on this sink.
LineSink::LineSink(_FormatRecord* r) : r_(r)
{
    sixteen_ = r->imagePixelType == 4096;
    width_ = r->memWidth;
    height_ = r->memHeight;
    wanted_ = r->infoOnly == 0 && r->loadGetLine != nullptr && width_ > 0 && height_ > 0;
}

// Rows outside the target are dropped, so a caller may pass more rows than the target holds. The
// samples must match bits and channels, since nothing here can check them.
void LineSink::store(int32_t y, const void* samples, int bits, int channels, int32_t fileWidth)
{
    if (!wanted_ || y < 0 || y >= height_)
        return;
    uint8_t* line = r_->loadGetLine(r_->loadLineContext, y);
    if (!line) {
        if (r_->loadUnlockLine)
            r_->loadUnlockLine(r_->loadLineContext, y);
        return;
    }
    // Only columns present on both sides are written: an 80 pixel row in a 100 pixel target leaves
    // columns 80 to 99 as they were.
    int32_t n = std::min(width_, fileWidth);
    // Alpha, when there is one, is the last sample of the pixel, hence the index channels - 1
    // below.
    const bool alpha = channels == 2 || channels == 4;
    const bool grey = channels <= 2;
    if (bits == 8) {
        const uint8_t* s = static_cast<const uint8_t*>(samples);
        if (sixteen_) {
            uint16_t* d = reinterpret_cast<uint16_t*>(line);
            for (int32_t x = 0; x < n; ++x, s += channels, d += 4) {
                // Multiplying by 257 spreads 0..255 exactly over 0..65535: 128 becomes 32896 and
                // 255 becomes 65535.
                uint16_t rr = uint16_t(s[0] * 257), gg = grey ? rr : uint16_t(s[1] * 257),
                         bb = grey ? rr : uint16_t(s[2] * 257);
                d[0] = bb, d[1] = gg, d[2] = rr;
                // Without alpha in the file the pixel gets 0, which is opaque in the inverted
                // convention.
                d[3] = alpha ? invertAlpha16(uint16_t(s[channels - 1] * 257)) : 0;
            }
        } else {
            uint8_t* d = line;
            for (int32_t x = 0; x < n; ++x, s += channels, d += 4) {
                d[0] = grey ? s[0] : s[2], d[1] = grey ? s[0] : s[1], d[2] = s[0];
                d[3] = alpha ? invertAlpha8(s[channels - 1]) : 0;
            }
        }
    } else {
        const uint16_t* s = static_cast<const uint16_t*>(samples);
        if (sixteen_) {
            uint16_t* d = reinterpret_cast<uint16_t*>(line);
            for (int32_t x = 0; x < n; ++x, s += channels, d += 4) {
                d[0] = grey ? s[0] : s[2], d[1] = grey ? s[0] : s[1], d[2] = s[0];
                d[3] = alpha ? invertAlpha16(s[channels - 1]) : 0;
            }
        } else {
            uint8_t* d = line;
            for (int32_t x = 0; x < n; ++x, s += channels, d += 4) {
                d[0] = uint8_t((grey ? s[0] : s[2]) >> 8), d[1] = uint8_t((grey ? s[0] : s[1]) >> 8),
                d[2] = uint8_t(s[0] >> 8);
                // The shift comes before the inversion, so a plain 16-bit alpha below 256 becomes
                // 0 and is stored as 255, no data.
                d[3] = alpha ? invertAlpha8(uint8_t(s[channels - 1] >> 8)) : 0;
            }
        }
    }
    if (r_->loadUnlockLine)
        r_->loadUnlockLine(r_->loadLineContext, y);
}

namespace {

// Alpha tests of one pixel of a program line, in either convention. 16-bit
// inverted alpha of 65280 and above means "no data", as the loaders write it.
bool opaqueAt(const uint8_t* line, int32_t x, bool sixteen, bool plain)
{
    if (sixteen) {
        const uint16_t a = reinterpret_cast<const uint16_t*>(line)[4 * x + 3];
        return plain ? a == 65535 : a == 0;
    }
    const uint8_t a = line[4 * x + 3];
    return plain ? a == 255 : a == 0;
}

// Not the opposite of opaqueAt: a partly transparent pixel, such as 8-bit inverted alpha 100, is
// not opaque but does hold data.
bool dataAt(const uint8_t* line, int32_t x, bool sixteen, bool plain)
{
    if (sixteen) {
        const uint16_t a = reinterpret_cast<const uint16_t*>(line)[4 * x + 3];
        return plain ? a != 0 : a < 65280;
    }
    const uint8_t a = line[4 * x + 3];
    return plain ? a != 0 : a != 255;
}

} // namespace

// Nothing is tested here. Call valid() before asking for rows, because the methods below call
// getLine_ without a null check.
LineSource::LineSource(const _FormatRecord* r, uint8_t* (*getLine)(void*, int32_t), void (*unlock)(void*, int32_t),
                       void* ctx, int32_t linePixelType, int32_t width, AlphaConvention alpha)
    : r_(r), getLine_(getLine), unlock_(unlock), ctx_(ctx), lineType_(linePixelType), width_(width), alpha_(alpha)
{
}

LineSource::LineSource(const _FormatRecord* r)
    : LineSource(r, r->saveGetLine, r->saveUnlockLine, r->saveLineContext, r->linePixelType, r->width,
                 AlphaConvention::inverted)
{
}

// dst needs room for width_ pixels of 3 samples, or 4 with alpha. The line is read as four
// channels per pixel, so 1-bit images go through fetchBinary instead.
bool LineSource::fetch(int32_t y, void* dst, int bits, bool withAlpha)
{
    uint8_t* line = getLine_(ctx_, y);
    if (!line) {
        if (unlock_)
            unlock_(ctx_, y);
        return false;
    }
    const int channels = withAlpha ? 4 : 3;
    if (lineType_ == 4096) {
        const uint16_t* s = reinterpret_cast<const uint16_t*>(line);
        const bool plain = plainAlpha();
        if (bits == 16) {
            uint16_t* d = static_cast<uint16_t*>(dst);
            for (int32_t x = 0; x < width_; ++x, s += 4, d += channels) {
                d[0] = s[2], d[1] = s[1], d[2] = s[0];
                if (withAlpha)
                    d[3] = plain ? s[3] : plainAlpha16(s[3]);
            }
        } else {
            uint8_t* d = static_cast<uint8_t*>(dst);
            for (int32_t x = 0; x < width_; ++x, s += 4, d += channels) {
                d[0] = uint8_t(s[2] >> 8), d[1] = uint8_t(s[1] >> 8), d[2] = uint8_t(s[0] >> 8);
                // The alpha is made plain at 16 bits and only then cut to its high byte: inverted
                // 32639 becomes 32768, then 128.
                if (withAlpha)
                    d[3] = uint8_t((plain ? s[3] : plainAlpha16(s[3])) >> 8);
            }
        }
    } else {
        const uint8_t* s = line;
        // A colour transform given with the block converts a copy of the
        // line: the program's image must stay as it is.
        if (r_->lineTransform && r_->cmsLineProc) {
            // The buffer is a member, so its memory is reused from row to row.
            scratch_.assign(line, line + size_t(width_) * 4);
            r_->cmsLineProc(r_->lineTransform, scratch_.data(), width_);
            s = scratch_.data();
        }
        const bool plain = plainAlpha();
        if (bits == 16) {
            uint16_t* d = static_cast<uint16_t*>(dst);
            for (int32_t x = 0; x < width_; ++x, s += 4, d += channels) {
                d[0] = uint16_t(s[2] * 257), d[1] = uint16_t(s[1] * 257), d[2] = uint16_t(s[0] * 257);
                if (withAlpha)
                    d[3] = uint16_t((plain ? s[3] : 255 - s[3]) * 257);
            }
        } else {
            uint8_t* d = static_cast<uint8_t*>(dst);
            for (int32_t x = 0; x < width_; ++x, s += 4, d += channels) {
                d[0] = s[2], d[1] = s[1], d[2] = s[0];
                if (withAlpha)
                    d[3] = plain ? s[3] : uint8_t(255 - s[3]);
            }
        }
    }
    // Without a transform s points into the program's line, so the unlock has to wait until the
    // samples are copied.
    if (unlock_)
        unlock_(ctx_, y);
    return true;
}

bool LineSource::fetchBinary(int32_t y, uint8_t* dst)
{
    uint8_t* line = getLine_(ctx_, y);
    if (!line) {
        if (unlock_)
            unlock_(ctx_, y);
        return false;
    }
    // The leftmost pixel is the top bit of its byte: x = 10 reads byte 1 with mask 0x20.
    for (int32_t x = 0; x < width_; ++x)
        dst[x] = (line[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
    if (unlock_)
        unlock_(ctx_, y);
    return true;
}

// Stops at the first row with a pixel that isn't opaque. A line the program doesn't answer counts
// as opaque.
bool LineSource::anyTransparency(int32_t height)
{
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* line = getLine_(ctx_, y);
        bool found = false;
        if (line) {
            const bool sixteen = lineType_ == 4096, plain = plainAlpha();
            for (int32_t x = 0; x < width_ && !found; ++x)
                found = !opaqueAt(line, x, sixteen, plain);
        }
        if (unlock_)
            unlock_(ctx_, y);
        if (found)
            return true;
    }
    return false;
}

bool LineSource::dataSpan(int32_t y, int32_t* left, int32_t* right)
{
    const uint8_t* line = getLine_(ctx_, y);
    // These start values make an empty or unanswered row end with last < first. Data at columns 3
    // and 7 gives the span 3 to 8, gaps included.
    int32_t first = width_, last = -1;
    if (line) {
        const bool sixteen = lineType_ == 4096, plain = plainAlpha();
        for (int32_t x = 0; x < width_; ++x)
            if (dataAt(line, x, sixteen, plain)) {
                first = std::min(first, x);
                last = x;
            }
    }
    if (unlock_)
        unlock_(ctx_, y);
    if (last < first)
        return false;
    *left = first;
    *right = last + 1;
    return true;
}

// Copies the profile, so the caller keeps and frees its own data. The size limit also keeps the
// casts to int32_t in range.
void deliverIcc(const _FormatRecord* r, const uint8_t* data, uint32_t size)
{
    if (!r || !r->iccDataSlot || !r->iccLengthSlot || !r->allocProc || !data || size == 0 || size > kMaxIccBytes)
        return;
    uint8_t* block = static_cast<uint8_t*>(r->allocProc(int32_t(size)));
    if (!block)
        return;
    std::memcpy(block, data, size);
    // The old profile is released only once the new block is filled, so a failed allocation leaves
    // it in place.
    if (*r->iccDataSlot && r->freeProc)
        r->freeProc(*r->iccDataSlot);
    *r->iccDataSlot = block;
    *r->iccLengthSlot = int32_t(size);
}

// Hands out the program's own block, not a copy: the caller must not free it. On false the outputs
// are left unset.
bool profileToSave(const _FormatRecord* r, const uint8_t** data, uint32_t* size)
{
    if (!r || !r->iccDataSlot || !r->iccLengthSlot || !*r->iccDataSlot || *r->iccLengthSlot <= 0)
        return false;
    *data = *r->iccDataSlot;
    *size = uint32_t(*r->iccLengthSlot);
    return true;
}

std::string xmpToSave(const _FormatRecord* r)
{
    if (!r || !r->xmpPacket)
        return std::string();
    return std::string(r->xmpPacket);
}

bool deliverXmp(_FormatRecord* r, const char* text, size_t size)
{
    if (!r || !r->xmpBuffer || r->xmpCapacity <= 0 || !text || size == 0)
        return false;
    // Text longer than the capacity is cut there and still reported as delivered.
    size_t n = std::min(size, size_t(r->xmpCapacity));
    std::memcpy(r->xmpBuffer, text, n);
    // The program's buffer is one byte longer than the capacity and cleared,
    // but a terminator costs nothing when there is room.
    if (n < size_t(r->xmpCapacity))
        r->xmpBuffer[n] = 0;
    return true;
}

} // namespace kvl::io
