// Swap files of stream images: the run-length code of one block, the slot
// layout inside a swap file and the file names. A swap file holds 64 fixed
// slots, each a 32-bit length followed by the coded block, so a block that is
// swapped out again overwrites its own slot in place. Pure functions over
// caller buffers and descriptors, safe to call from several threads at once
// as long as each uses its own buffer. Failures are returned as false or -1,
// never thrown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvl::ZTRenderer {

// Blocks per swap file: bounds the open descriptors to one per 64 blocks.
constexpr int kSwapSlotsPerFile = 64;

// Unit size of the block code for an image's bytes per pixel (its rleUnit):
// 2, 4 and 6 code whole pixels, 8 codes two 4-byte halves, the rest bytes.
int rleUnitSize(int rleUnit);

// Largest coded size of a block of the given bytes (a header per 128 units
// at worst, counted for 1-byte units so it holds for every unit size).
int64_t rleMaxCodedBytes(int64_t blockBytes);

// Codes `bytes` bytes with units of `unit` bytes into dst. Returns the coded
// length, or -1 when dst (capacity bytes) is too small. A block whose size is
// not a multiple of the unit is coded byte by byte (rleDecode agrees).
int64_t rleEncode(const uint8_t* src, int64_t bytes, int unit, uint8_t* dst, int64_t capacity);

// rleEncode by the portable scan only. Where the target has vector
// compares, rleEncode scans with them and must give these very bytes.
int64_t rleEncodePortable(const uint8_t* src, int64_t bytes, int unit, uint8_t* dst, int64_t capacity);

// Expands `codedBytes` bytes into exactly `bytes` bytes at dst. Never reads
// past the coded bytes nor writes past the block; a packet that would, or a
// code that leaves the block short or has bytes over, answers false.
bool rleDecode(const uint8_t* src, int64_t codedBytes, int unit, uint8_t* dst, int64_t bytes);

// Where a packet of a coded block starts: the coded bytes before it and the
// block bytes they expand to. Marks cut a coded block into pieces that decode
// on their own, so that several threads can read one block back together.
struct RleMark {
    int64_t coded;
    int64_t bytes;
};

// Packets never hold more than this many bytes of their block.
constexpr int64_t kRleMaxPacketBytes = 128 * 6;
// Block bytes between two marks, at most (one packet more at the end).
constexpr int64_t kSwapPieceBytes = 1 << 20;
// Coding buffer of one thread: a piece of the largest coded size, also the
// chunk in which a slot is written.
constexpr int64_t kSwapChunkBytes =
    kSwapPieceBytes + kRleMaxPacketBytes + (kSwapPieceBytes + kRleMaxPacketBytes + 127) / 128 + 1;

// Codes a block and writes it into slot `slot`, a chunk at a time through
// `chunk` (kSwapChunkBytes), then its length. The packets are those of
// rleEncode over the whole block. `marks` receives {0, 0}, then the first
// packet start at or after every multiple of pieceBytes (1 .. kSwapPieceBytes)
// and finally {coded length, bytes}. False when a write fails or the code
// does not fit the slot.
bool writeCodedSlot(int fd, int64_t slotSize, int slot, const uint8_t* block, int64_t bytes, int unit,
                    int64_t pieceBytes, uint8_t* chunk, std::vector<RleMark>& marks);

// The coded length stored in slot `slot`; -1 when it cannot be read or does
// not lie inside the slot.
int64_t readSlotLength(int fd, int64_t slotSize, int slot);

// Reads the coded bytes between two marks of slot `slot` through `chunk`
// (kSwapChunkBytes) and decodes them into their place in `block` (of
// blockBytes bytes, coded with `unit`). False when the piece is not inside
// the slot, the buffer or the block, cannot be read, or does not decode to
// exactly its bytes.
bool readCodedPiece(int fd, int64_t slotSize, int slot, const RleMark& from, const RleMark& to, int unit,
                    uint8_t* block, int64_t blockBytes, uint8_t* chunk);

// Bytes of one slot for an image whose largest block (block 0) has
// block0Bytes: length field, block and worst-case headers.
int64_t swapSlotSize(int64_t block0Bytes);

// "<process id>_<image identity>_<file index>", both numbers lower-case hex.
std::wstring swapFileName(uint64_t processId, uint64_t identity, int fileIndex);

// Opens (creating with mode 0700, never truncating) a swap file; -1 on failure.
int openSwapFile(const std::wstring& path);

} // namespace kvl::ZTRenderer
