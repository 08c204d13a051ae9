#include "core/SwapFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/PathUtils.h"

namespace kvl::ZTRenderer {

namespace {

// Packets carry 1..128 units; the high bit of the header marks a run.
constexpr int kMaxPacketUnits = 128;
constexpr uint8_t kRunFlag = 0x80;

// Units compare as integers of their width; 6-byte units in a 64-bit word.
template <int U>
inline uint64_t unitValue(const uint8_t* p)
{
    if constexpr (U == 1) {
        return *p;
    } else if constexpr (U == 2) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    } else if constexpr (U == 4) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    } else {
        static_assert(U == 6);
        uint32_t lo;
        uint16_t hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + 4, 2);
        return uint64_t(lo) | uint64_t(hi) << 32;
    }
}

template <int U>
inline bool startsRun(const uint8_t* p)
{
    const uint64_t a = unitValue<U>(p);
    return a == unitValue<U>(p + U) && a == unitValue<U>(p + 2 * U);
}

// The first unit j in [from, limit) where three equal units start, or limit
// when there is none. limit is at most units - 2, so the three units exist.
template <int U>
int64_t firstRunStartScalar(const uint8_t* src, int64_t from, int64_t limit)
{
    if (from >= limit) return limit;
    uint64_t a = unitValue<U>(src + from * U);
    uint64_t b = unitValue<U>(src + (from + 1) * U);
    for (int64_t j = from; j < limit; ++j) {
        const uint64_t c = unitValue<U>(src + (j + 2) * U);
        if (a == b && b == c) return j;
        a = b;
        b = c;
    }
    return limit;
}

// The first unit r in [from, limit) that differs from unit pos (all units
// from pos up to from are equal to it), or limit.
template <int U>
int64_t runEndScalar(const uint8_t* src, int64_t pos, int64_t from, int64_t limit)
{
    const uint64_t a = unitValue<U>(src + pos * U);
    for (int64_t r = from; r < limit; ++r)
        if (unitValue<U>(src + r * U) != a) return r;
    return limit;
}

#if defined(__SSE2__)
constexpr bool kWideScan = true;

// Bit i set where byte i of a equals byte i of b, for 16 bytes.
inline uint32_t equalBytes(const uint8_t* a, const uint8_t* b)
{
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    return uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
}

// The literal scan looks at a window of whole units that is a whole number
// of 16-byte vectors: 16 bytes, or 48 (eight units) for 6-byte units.
template <int U>
constexpr int kWindowBytes = U == 6 ? 48 : 16;

// Bits of the window's unit starts.
template <int U>
constexpr uint64_t unitStartBits()
{
    uint64_t bits = 0;
    for (int i = 0; i < kWindowBytes<U>; i += U) bits |= uint64_t(1) << i;
    return bits;
}

// firstRunStartScalar a window at a time: a byte of a unit matches when it
// equals the same byte of the next two units, and a run starts at a unit
// whose bytes all match.
template <int U>
int64_t firstRunStartWide(const uint8_t* src, int64_t units, int64_t from, int64_t limit)
{
    constexpr int kWindowUnits = kWindowBytes<U> / U;
    int64_t j = from;
    // The window's loads reach to the end of unit j + 2 + kWindowUnits - 1.
    for (; j < limit && j + 2 + kWindowUnits <= units; j += kWindowUnits) {
        const uint8_t* p = src + j * U;
        uint64_t match = 0;
        for (int v = 0; v < kWindowBytes<U>; v += 16)
            match |= uint64_t(equalBytes(p + v, p + v + U) & equalBytes(p + v, p + v + 2 * U)) << v;
        uint64_t whole = match;
        for (int b = 1; b < U; ++b) whole &= match >> b;
        whole &= unitStartBits<U>();
        if (whole) return std::min(limit, j + __builtin_ctzll(whole) / U);
    }
    return firstRunStartScalar<U>(src, j, limit);
}

// runEndScalar 16 bytes at a time: the first unit that differs from its
// predecessor holds the first byte that differs from the byte U before it.
template <int U>
int64_t runEndWide(const uint8_t* src, int64_t units, int64_t pos, int64_t limit)
{
    int64_t i = (pos + 1) * U;
    const int64_t end = limit * U;
    for (; i < end && i + 16 <= units * U; i += 16) {
        const uint32_t differ = ~equalBytes(src + i, src + i - U) & 0xFFFFu;
        if (differ) return std::min(limit, (i + __builtin_ctz(differ)) / U);
    }
    // Units wholly before byte i are known to be equal to unit pos.
    return runEndScalar<U>(src, pos, std::max(pos + 1, i / U), limit);
}
#else
constexpr bool kWideScan = false;
#endif

template <int U, bool Wide>
int64_t firstRunStart(const uint8_t* src, int64_t units, int64_t from, int64_t limit)
{
#if defined(__SSE2__)
    if constexpr (Wide) return firstRunStartWide<U>(src, units, from, limit);
#endif
    (void)units;
    return firstRunStartScalar<U>(src, from, limit);
}

template <int U, bool Wide>
int64_t runEnd(const uint8_t* src, int64_t units, int64_t pos, int64_t limit)
{
#if defined(__SSE2__)
    if constexpr (Wide) return runEndWide<U>(src, units, pos, limit);
#endif
    (void)units;
    return runEndScalar<U>(src, pos, pos + 1, limit);
}

// Codes packets from unit `pos` on into dst and advances pos. Stops before a
// packet that would not fit `capacity` or that would start at or beyond unit
// `stop`; the packets do not depend on where the coding stops, so a block
// coded in several calls gives the bytes of one call. Returns the bytes
// written.
template <int U, bool Wide>
int64_t encodeUnits(const uint8_t* src, int64_t units, int64_t& pos, int64_t stop, uint8_t* dst, int64_t capacity)
{
    int64_t out = 0;
    while (pos < units && pos < stop) {
        const uint8_t* p = src + pos * U;
        const int64_t reach = std::min(pos + kMaxPacketUnits, units);
        if (units - pos >= 3 && startsRun<U>(p)) {
            const int64_t count = runEnd<U, Wide>(src, units, pos, reach) - pos;
            if (out + 1 + U > capacity) return out;
            dst[out++] = uint8_t((count - 1) | kRunFlag);
            std::memcpy(dst + out, p, U);
            out += U;
            pos += count;
            continue;
        }
        // A literal ends where three equal units start, so that they become a run.
        const int64_t scanEnd = std::min(reach, units - 2);
        const int64_t runStart = firstRunStart<U, Wide>(src, units, pos + 1, scanEnd);
        const int64_t count = (runStart < scanEnd ? runStart : reach) - pos;
        if (out + 1 + count * U > capacity) return out;
        dst[out++] = uint8_t(count - 1);
        std::memcpy(dst + out, p, size_t(count * U));
        out += count * U;
        pos += count;
    }
    return out;
}

template <bool Wide>
int64_t encodeWithUnit(int unit, const uint8_t* src, int64_t units, int64_t& pos, int64_t stop, uint8_t* dst,
                       int64_t capacity)
{
    switch (unit) {
    case 2: return encodeUnits<2, Wide>(src, units, pos, stop, dst, capacity);
    case 4: return encodeUnits<4, Wide>(src, units, pos, stop, dst, capacity);
    case 6: return encodeUnits<6, Wide>(src, units, pos, stop, dst, capacity);
    default: return encodeUnits<1, Wide>(src, units, pos, stop, dst, capacity);
    }
}

// Fills a run of count units with the unit at `unit`: 16-byte stores whose
// pattern starts on a unit border, the last one ending on the run's end, so
// that nothing past the run is touched (other threads decode the next piece).
template <int U>
inline void fillRun(uint8_t* d, const uint8_t* unit, int64_t count)
{
    if constexpr (U == 1) {
        std::memset(d, unit[0], size_t(count));
    } else {
        const int64_t total = count * U;
        if (total < 16) {
            for (int64_t i = 0; i < count; ++i) std::memcpy(d + i * U, unit, U);
            return;
        }
        uint8_t pattern[16 + U];
        for (int i = 0; i < 16 + U; ++i) pattern[i] = unit[i % U];
        constexpr int kStep = 16 - 16 % U;
        for (int64_t at = 0; at + 16 <= total; at += kStep) std::memcpy(d + at, pattern, 16);
        const int64_t last = total - 16;
        std::memcpy(d + last, pattern + last % U, 16);
    }
}

// A literal's bytes (at most 128 units). A string move, which is what the
// compiler makes of a memcpy of unknown length here, starts up too slowly
// for copies this short, and most of a swapped level is literals: 16-byte
// moves, the last one ending on the literal's end, and nothing written past
// it (other threads decode the next piece).
inline void copyLiteral(uint8_t* d, const uint8_t* s, int64_t bytes)
{
#if defined(__SSE2__)
    if (bytes >= 16) {
        const int64_t last = bytes - 16;
        for (int64_t at = 0; at < last; at += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + at),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + last),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + last)));
        return;
    }
#endif
    std::memcpy(d, s, size_t(bytes));
}

template <int U>
bool decodeUnits(const uint8_t* src, int64_t codedBytes, uint8_t* dst, int64_t units)
{
    int64_t in = 0;
    int64_t pos = 0;
    while (pos < units) {
        if (in >= codedBytes) return false;
        uint8_t header = src[in++];
        int64_t count = (header & 0x7F) + 1;
        if (pos + count > units) return false;
        if (header & kRunFlag) {
            if (in + U > codedBytes) return false;
            fillRun<U>(dst + pos * U, src + in, count);
            in += U;
        } else {
            if (in + count * U > codedBytes) return false;
            copyLiteral(dst + pos * U, src + in, count * U);
            in += count * U;
        }
        pos += count;
    }
    // Bytes left over mean the slot does not hold this block.
    return in == codedBytes;
}

bool decodeWithUnit(int unit, const uint8_t* src, int64_t codedBytes, uint8_t* dst, int64_t units)
{
    switch (unit) {
    case 2: return decodeUnits<2>(src, codedBytes, dst, units);
    case 4: return decodeUnits<4>(src, codedBytes, dst, units);
    case 6: return decodeUnits<6>(src, codedBytes, dst, units);
    default: return decodeUnits<1>(src, codedBytes, dst, units);
    }
}

int effectiveUnit(int unit, int64_t bytes)
{
    return (unit > 0 && bytes % unit == 0) ? unit : 1;
}

// pread/pwrite until the whole range is moved; a short transfer at the end
// of the file or a device error fails.
template <class Transfer, class Bytes>
bool transferAll(Transfer transfer, int fd, Bytes* data, int64_t size, int64_t offset)
{
    while (size > 0) {
        ssize_t n = transfer(fd, data, size_t(size), off_t(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        data += n;
        size -= n;
        offset += n;
    }
    return true;
}

bool writeAll(int fd, const uint8_t* data, int64_t size, int64_t offset)
{
    return transferAll(::pwrite, fd, data, size, offset);
}

bool readAll(int fd, uint8_t* data, int64_t size, int64_t offset)
{
    return transferAll(::pread, fd, data, size, offset);
}

} // namespace

int rleUnitSize(int rleUnit)
{
    switch (rleUnit) {
    case 2: return 2;
    case 4: return 4;
    case 6: return 6;
    case 8: return 4;
    default: return 1;
    }
}

int64_t rleMaxCodedBytes(int64_t blockBytes)
{
    return blockBytes + (blockBytes + kMaxPacketUnits - 1) / kMaxPacketUnits;
}

namespace {

template <bool Wide>
int64_t encodeBlock(const uint8_t* src, int64_t bytes, int unit, uint8_t* dst, int64_t capacity)
{
    if (bytes < 0) return -1;
    unit = effectiveUnit(unit, bytes);
    int64_t units = bytes / unit;
    int64_t pos = 0;
    int64_t length = encodeWithUnit<Wide>(unit, src, units, pos, units, dst, capacity);
    return pos == units ? length : -1;
}

} // namespace

int64_t rleEncode(const uint8_t* src, int64_t bytes, int unit, uint8_t* dst, int64_t capacity)
{
    return encodeBlock<kWideScan>(src, bytes, unit, dst, capacity);
}

int64_t rleEncodePortable(const uint8_t* src, int64_t bytes, int unit, uint8_t* dst, int64_t capacity)
{
    return encodeBlock<false>(src, bytes, unit, dst, capacity);
}

bool rleDecode(const uint8_t* src, int64_t codedBytes, int unit, uint8_t* dst, int64_t bytes)
{
    if (bytes < 0 || codedBytes < 0) return false;
    unit = effectiveUnit(unit, bytes);
    return decodeWithUnit(unit, src, codedBytes, dst, bytes / unit);
}

int64_t swapPieceBytes(int64_t pieceBytes, int64_t block0Bytes)
{
    // 12 is a multiple of every unit size.
    const int64_t piece = std::max<int64_t>(std::clamp<int64_t>(pieceBytes, 1, kSwapPieceBytes) / 12 * 12, 12);
    return std::min(piece, std::max<int64_t>((block0Bytes + 11) / 12 * 12, 12));
}

int swapPieceCount(int64_t pieceBytes, int64_t blockBytes)
{
    if (blockBytes <= 0 || pieceBytes <= 0) return 0;
    return int((blockBytes + pieceBytes - 1) / pieceBytes);
}

int64_t swapSlotSize(int64_t pieceBytes, int64_t block0Bytes)
{
    // Each piece's headers round up on their own: one more byte at most each.
    return rleMaxCodedBytes(block0Bytes) + swapPieceCount(pieceBytes, block0Bytes) + 4;
}

std::wstring swapFileName(uint64_t processId, uint64_t identity, int fileIndex)
{
    wchar_t name[64];
    std::swprintf(name, sizeof(name) / sizeof(name[0]), L"%0llx_%0llx_%d",
                  static_cast<unsigned long long>(processId),
                  static_cast<unsigned long long>(identity), fileIndex);
    return name;
}

int openSwapFile(const std::wstring& path)
{
    std::string utf8 = WStringToUtf8(path);
    int fd;
    do {
        fd = ::open(utf8.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0700);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

namespace {

// The block bytes of piece `piece`; false when the piece is not in the block
// or the piece size is not one a coding buffer holds the code of.
bool pieceRange(int64_t pieceBytes, int piece, int64_t blockBytes, int64_t* from, int64_t* bytes)
{
    if (piece < 0 || pieceBytes <= 0 || pieceBytes > kSwapPieceBytes) return false;
    if (piece >= swapPieceCount(pieceBytes, blockBytes)) return false;
    *from = int64_t(piece) * pieceBytes;
    *bytes = std::min(pieceBytes, blockBytes - *from);
    return true;
}

// Whether a piece's code lies inside the slot's data.
bool codeInSlot(int64_t slotSize, int slot, const SwapPieceCode& code)
{
    return slot >= 0 && code.at >= 0 && code.length > 0 && code.length <= slotSize - 4 - code.at;
}

} // namespace

int64_t codeSwapPiece(const uint8_t* block, int64_t blockBytes, int unit, int64_t pieceBytes, int piece,
                      uint8_t* chunk)
{
    int64_t from, bytes;
    if (!pieceRange(pieceBytes, piece, blockBytes, &from, &bytes)) return -1;
    // The whole block's unit: pieces are whole units of it, the last one included.
    unit = effectiveUnit(unit, blockBytes);
    const int64_t units = bytes / unit;
    int64_t pos = 0;
    const int64_t coded = encodeWithUnit<kWideScan>(unit, block + from, units, pos, units, chunk, kSwapChunkBytes);
    return pos == units ? coded : -1;
}

bool writeSwapPiece(int fd, int64_t slotSize, int slot, const SwapPieceCode& code, const uint8_t* chunk)
{
    if (fd < 0 || !codeInSlot(slotSize, slot, code) || code.length > kSwapChunkBytes) return false;
    return writeAll(fd, chunk, code.length, int64_t(slot) * slotSize + 4 + code.at);
}

bool writeSlotLength(int fd, int64_t slotSize, int slot, int64_t length)
{
    if (fd < 0 || slot < 0 || length <= 0 || length > slotSize - 4 || length > INT32_MAX) return false;
    const int32_t value = int32_t(length);
    uint8_t header[4];
    std::memcpy(header, &value, 4);
    return writeAll(fd, header, 4, int64_t(slot) * slotSize);
}

int64_t readSlotLength(int fd, int64_t slotSize, int slot)
{
    if (fd < 0 || slot < 0) return -1;
    uint8_t bytes[4];
    if (!readAll(fd, bytes, 4, int64_t(slot) * slotSize)) return -1;
    int32_t length;
    std::memcpy(&length, bytes, 4);
    if (length <= 0 || int64_t(length) > slotSize - 4) return -1;
    return length;
}

bool readCodedPiece(int fd, int64_t slotSize, int slot, int64_t pieceBytes, int piece, const SwapPieceCode& code,
                    int unit, uint8_t* block, int64_t blockBytes, uint8_t* chunk)
{
    int64_t from, bytes;
    if (fd < 0 || !pieceRange(pieceBytes, piece, blockBytes, &from, &bytes)) return false;
    if (!codeInSlot(slotSize, slot, code) || code.length > rleMaxCodedBytes(bytes)) return false;
    unit = effectiveUnit(unit, blockBytes);
    if (!readAll(fd, chunk, code.length, int64_t(slot) * slotSize + 4 + code.at)) return false;
    return decodeWithUnit(unit, chunk, code.length, block + from, bytes / unit);
}

} // namespace kvl::ZTRenderer
