/*
 * Checks a raw EXIF block, then reads and patches its numbers in the block's own byte order. open
 * must succeed first, because it sets the base and byte order; the accessors check no bounds, so
 * callers ask fits before them.
 */
#include "imageio/RawExifView.h"

#include <algorithm>

namespace kvl {

bool RawExifView::open(uint8_t* block, size_t available)
{
    if (!block || available < 2) return false;
    const size_t length = std::min(size_t(block[0]) << 8 | block[1], available);
    if (length < kTiffBase + kHeaderSize) return false;
    base = block + kTiffBase;
    size = length - kTiffBase;
    const uint8_t* h = base;
    if (h[0] == 'M' && h[1] == 'M' && h[2] == 0 && h[3] == '*') {
        bigEndian = true;
    } else if (h[0] == 'I' && h[1] == 'I' && h[2] == '*' && h[3] == 0) {
        bigEndian = false;
    } else {
        return false;
    }
    firstDirectory = u32(4);
    return true;
}

uint16_t RawExifView::u16(size_t o) const
{
    return bigEndian ? uint16_t(base[o] << 8 | base[o + 1]) : uint16_t(base[o + 1] << 8 | base[o]);
}

uint32_t RawExifView::u32(size_t o) const
{
    return bigEndian ? uint32_t(u16(o)) << 16 | u16(o + 2) : uint32_t(u16(o + 2)) << 16 | u16(o);
}

void RawExifView::put32(size_t o, uint32_t v)
{
    // Little-endian data takes the highest byte last: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i) base[o + size_t(bigEndian ? i : 3 - i)] = uint8_t(v >> (24 - 8 * i));
}

} // namespace kvl
