// A bounded view of the TIFF data inside a raw EXIF block as the program
// keeps it (2-byte big-endian length, "Exif\0\0", then the TIFF header). The
// block comes from a photo, so every read and write is checked against the
// block's own length, and the walk along the main directory chain is capped
// and refuses loops. Offsets are counted from the TIFF header, as inside the
// data itself. Not thread-safe; used on one block at a time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvl {

class RawExifView {
public:
    // Bytes before the TIFF header: the length word and "Exif\0\0".
    static constexpr size_t kTiffBase = 8;
    static constexpr size_t kHeaderSize = 8;
    static constexpr size_t kEntrySize = 12;
    // A camera writes two directories in the main chain (image, thumbnail);
    // a longer chain only costs time, so a handful is plenty.
    static constexpr int kMaxChain = 16;

    // False when the block holds no TIFF header within min(its length
    // field, available) bytes.
    bool open(uint8_t* block, size_t available);

    bool fits(uint64_t offset, uint64_t bytes) const { return offset <= size && bytes <= size - offset; }
    uint16_t u16(size_t offset) const;
    uint32_t u32(size_t offset) const;
    void put32(size_t offset, uint32_t value);
    uint8_t* at(size_t offset) const { return base + offset; }

    // Calls visit(entryOffset) for every 12-byte entry along the main
    // directory chain until visit answers true; answers whether it did.
    template <class Visit>
    bool forEachMainEntry(Visit visit) const;

private:
    uint8_t* base = nullptr;
    size_t size = 0;
    bool bigEndian = false;
    uint32_t firstDirectory = 0;
};

template <class Visit>
bool RawExifView::forEachMainEntry(Visit visit) const
{
    uint32_t visited[kMaxChain];
    int count = 0;
    uint64_t dir = firstDirectory;
    while (dir != 0 && count < kMaxChain) {
        for (int k = 0; k < count; ++k)
            if (visited[k] == dir) return false; // a chain that loops back
        visited[count++] = uint32_t(dir);
        if (!fits(dir, 2)) return false;
        const uint16_t entries = u16(size_t(dir));
        if (entries == 0) return false;
        for (uint32_t i = 0; i < entries; ++i) {
            const uint64_t entry = dir + 2 + kEntrySize * i;
            if (!fits(entry, kEntrySize)) return false;
            if (visit(size_t(entry))) return true;
        }
        const uint64_t link = dir + 2 + kEntrySize * entries;
        if (!fits(link, 4)) return false;
        dir = u32(size_t(link));
    }
    return false;
}

} // namespace kvl
