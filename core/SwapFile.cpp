#include "core/SwapFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <unistd.h>

#include "core/PathUtils.h"

namespace kvl::ZTRenderer {

namespace {

// Packets carry 1..128 units; the high bit of the header marks a run.
constexpr int kMaxPacketUnits = 128;
constexpr uint8_t kRunFlag = 0x80;

template <int U>
inline bool sameUnit(const uint8_t* a, const uint8_t* b)
{
    return std::memcmp(a, b, U) == 0;
}

// Codes packets from unit `pos` on into dst and advances pos. Stops before a
// packet that would not fit `capacity` or that would start at or beyond unit
// `stop`; the packets do not depend on where the coding stops, so a block
// coded in several calls gives the bytes of one call. Returns the bytes
// written.
template <int U>
int64_t encodeUnits(const uint8_t* src, int64_t units, int64_t& pos, int64_t stop, uint8_t* dst, int64_t capacity)
{
    int64_t out = 0;
    while (pos < units && pos < stop) {
        const uint8_t* p = src + pos * U;
        if (units - pos >= 3 && sameUnit<U>(p, p + U) && sameUnit<U>(p, p + 2 * U)) {
            int64_t count = 3;
            while (count < kMaxPacketUnits && pos + count < units && sameUnit<U>(p, p + count * U)) ++count;
            if (out + 1 + U > capacity) return out;
            dst[out++] = uint8_t((count - 1) | kRunFlag);
            std::memcpy(dst + out, p, U);
            out += U;
            pos += count;
            continue;
        }
        // A literal ends where three equal units start, so that they become a run.
        int64_t count = 0;
        while (count < kMaxPacketUnits && pos + count < units) {
            int64_t j = pos + count;
            if (j + 2 < units) {
                const uint8_t* q = src + j * U;
                if (count > 0 && sameUnit<U>(q, q + U) && sameUnit<U>(q, q + 2 * U)) break;
            }
            ++count;
        }
        if (out + 1 + count * U > capacity) return out;
        dst[out++] = uint8_t(count - 1);
        std::memcpy(dst + out, p, size_t(count * U));
        out += count * U;
        pos += count;
    }
    return out;
}

int64_t encodeWithUnit(int unit, const uint8_t* src, int64_t units, int64_t& pos, int64_t stop, uint8_t* dst,
                       int64_t capacity)
{
    switch (unit) {
    case 2: return encodeUnits<2>(src, units, pos, stop, dst, capacity);
    case 4: return encodeUnits<4>(src, units, pos, stop, dst, capacity);
    case 6: return encodeUnits<6>(src, units, pos, stop, dst, capacity);
    default: return encodeUnits<1>(src, units, pos, stop, dst, capacity);
    }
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
            uint8_t* d = dst + pos * U;
            if (U == 1) {
                std::memset(d, src[in], size_t(count));
            } else {
                for (int64_t i = 0; i < count; ++i) std::memcpy(d + i * U, src + in, U);
            }
            in += U;
        } else {
            if (in + count * U > codedBytes) return false;
            std::memcpy(dst + pos * U, src + in, size_t(count * U));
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

int64_t rleEncode(const uint8_t* src, int64_t bytes, int unit, uint8_t* dst, int64_t capacity)
{
    if (bytes < 0) return -1;
    unit = effectiveUnit(unit, bytes);
    int64_t units = bytes / unit;
    int64_t pos = 0;
    int64_t length = encodeWithUnit(unit, src, units, pos, units, dst, capacity);
    return pos == units ? length : -1;
}

bool rleDecode(const uint8_t* src, int64_t codedBytes, int unit, uint8_t* dst, int64_t bytes)
{
    if (bytes < 0 || codedBytes < 0) return false;
    unit = effectiveUnit(unit, bytes);
    return decodeWithUnit(unit, src, codedBytes, dst, bytes / unit);
}

int64_t swapSlotSize(int64_t block0Bytes)
{
    return rleMaxCodedBytes(block0Bytes) + 4;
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

bool writeCodedSlot(int fd, int64_t slotSize, int slot, const uint8_t* block, int64_t bytes, int unit,
                    int64_t pieceBytes, uint8_t* chunk, std::vector<RleMark>& marks)
{
    marks.clear();
    if (fd < 0 || bytes <= 0 || slot < 0) return false;
    unit = effectiveUnit(unit, bytes);
    const int64_t units = bytes / unit;
    const int64_t piece = std::clamp<int64_t>(pieceBytes, 1, kSwapPieceBytes);
    const int64_t data = int64_t(slot) * slotSize + 4;
    const int64_t room = slotSize - 4; // the code must stay inside its slot
    marks.push_back({0, 0});
    int64_t flushed = 0, used = 0, pos = 0;
    int64_t nextMark = piece;
    while (pos < units) {
        const int64_t stop = std::min(units, (nextMark + unit - 1) / unit);
        used += encodeWithUnit(unit, block, units, pos, stop, chunk + used, kSwapChunkBytes - used);
        if (pos >= stop && pos < units) {
            marks.push_back({flushed + used, pos * unit});
            nextMark = (pos * unit / piece + 1) * piece;
        } else {
            // The chunk is full or the block is coded (the last call coded
            // something, so the chunk is not empty): write it out.
            if (flushed + used > room || !writeAll(fd, chunk, used, data + flushed)) return false;
            flushed += used;
            used = 0;
        }
    }
    int32_t length = int32_t(flushed);
    uint8_t header[4];
    std::memcpy(header, &length, 4);
    if (!writeAll(fd, header, 4, data - 4)) return false;
    marks.push_back({flushed, bytes});
    return true;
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

bool readCodedPiece(int fd, int64_t slotSize, int slot, const RleMark& from, const RleMark& to, int unit,
                    uint8_t* block, int64_t blockBytes, uint8_t* chunk)
{
    if (fd < 0 || slot < 0 || from.coded < 0 || from.bytes < 0) return false;
    const int64_t coded = to.coded - from.coded;
    const int64_t bytes = to.bytes - from.bytes;
    if (coded <= 0 || bytes <= 0 || coded > kSwapChunkBytes || to.coded > slotSize - 4 || to.bytes > blockBytes)
        return false;
    unit = effectiveUnit(unit, blockBytes);
    if (from.bytes % unit != 0 || bytes % unit != 0) return false;
    if (!readAll(fd, chunk, coded, int64_t(slot) * slotSize + 4 + from.coded)) return false;
    return decodeWithUnit(unit, chunk, coded, block + from.bytes, bytes / unit);
}

} // namespace kvl::ZTRenderer
