// Swap files of stream images: the run-length code of one block, the slot
// layout inside a swap file and the file names. A swap file holds 64 fixed
// slots, each a 32-bit length followed by the coded pieces of the block, so
// a block that is swapped out again overwrites its own slot in place. Pure functions over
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

// A block is coded in pieces of at most kSwapPieceBytes, each on its own
// into a region of fixed size in the block's slot: the region of piece k
// starts where the code of a full piece would end k times, whatever the
// pieces before it coded to. So the pieces of one block are coded, written
// and read back by several threads at once, in any order; a region's tail
// past its code stays a hole in the file.
constexpr int64_t kSwapPieceBytes = 1 << 20;
// Coding buffer of one thread: the largest code of a piece, also the most
// that is read for one piece.
constexpr int64_t kSwapChunkBytes = kSwapPieceBytes + (kSwapPieceBytes + 127) / 128;

// Where the pieces of a block lie. Pieces are a whole multiple of 12 bytes,
// so that they start on a unit of every unit size.
struct SwapLayout {
    // Block bytes per piece; the last piece of a block may be shorter.
    int64_t pieceBytes;
    // Bytes of a piece's region in the slot: the largest code of a piece.
    int64_t regionBytes;
};

// The layout of an image whose largest block (block 0) has block0Bytes, for
// pieces of about `pieceBytes`: clamped to 1 .. kSwapPieceBytes, rounded
// down to a multiple of 12 (at least 12), and no larger than block 0 rounded
// up to one, so that a small block's slot stays small.
SwapLayout swapLayout(int64_t pieceBytes, int64_t block0Bytes);

// Pieces of a block of `blockBytes`.
int swapPieceCount(const SwapLayout& layout, int64_t blockBytes);

// Codes piece `piece` of a block (`blockBytes` at `block`, units of `unit`)
// through `chunk` (kSwapChunkBytes) and writes it to its region of slot
// `slot`; *codedBytes receives its coded length. False when the piece is
// not in the block, its region not inside the slot, or the write fails.
bool writeCodedPiece(int fd, int64_t slotSize, int slot, const SwapLayout& layout, int piece, const uint8_t* block,
                     int64_t blockBytes, int unit, uint8_t* chunk, int64_t* codedBytes);

// Stores the coded length of a whole block (the sum of its pieces') in the
// head of slot `slot`; the read of piece 0 compares it with the length it
// expects, so that a slot damaged or cut short since is noticed. False when
// the length does not fit the slot or the write fails.
bool writeSlotLength(int fd, int64_t slotSize, int slot, int64_t length);

// The coded length stored in slot `slot`; -1 when it cannot be read or does
// not lie inside the slot.
int64_t readSlotLength(int fd, int64_t slotSize, int slot);

// Reads the `codedBytes` of piece `piece` from its region of slot `slot`
// through `chunk` (kSwapChunkBytes) and decodes them into their place in
// `block` (of blockBytes bytes, coded with `unit`). False when the piece is
// not inside the block, its code not inside its region, the slot or the
// buffer, cannot be read, or does not decode to exactly its bytes.
bool readCodedPiece(int fd, int64_t slotSize, int slot, const SwapLayout& layout, int piece, int64_t codedBytes,
                    int unit, uint8_t* block, int64_t blockBytes, uint8_t* chunk);

// Bytes of one slot for an image whose largest block (block 0) has
// block0Bytes: the length field and the regions of its pieces.
int64_t swapSlotSize(const SwapLayout& layout, int64_t block0Bytes);

// "<process id>_<image identity>_<file index>", both numbers lower-case hex.
std::wstring swapFileName(uint64_t processId, uint64_t identity, int fileIndex);

// Opens (creating with mode 0700, never truncating) a swap file; -1 on failure.
int openSwapFile(const std::wstring& path);

} // namespace kvl::ZTRenderer
