// Swap files of stream images: the run-length code of one block, the slot
// layout inside a swap file and the file names. A swap file holds 64 fixed
// slots, each a 32-bit length followed by the codes of the block's pieces, so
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

// A block is coded in pieces of at most kSwapPieceBytes, each on its own, so
// that several threads code, write and read back the pieces of one block at
// once, in any order. A piece's code goes where the block's write has got to
// when it is coded: the codes lie side by side in the slot in the order they
// were finished, without holes (which the file system would have to track
// and, on unlink, discard piece by piece); where each lies is kept in memory.
constexpr int64_t kSwapPieceBytes = 1 << 20;
// Coding buffer of one thread: the largest code of a piece, also the most
// that is read for one piece.
constexpr int64_t kSwapChunkBytes = kSwapPieceBytes + (kSwapPieceBytes + 127) / 128;

// The piece size of an image whose largest block (block 0) has block0Bytes,
// for pieces of about `pieceBytes`: clamped to 1 .. kSwapPieceBytes, rounded
// down to a multiple of 12 (at least 12), so that a piece boundary is a unit
// boundary for every unit size, and no larger than block 0 rounded up to one.
int64_t swapPieceBytes(int64_t pieceBytes, int64_t block0Bytes);

// Pieces of a block of `blockBytes`.
int swapPieceCount(int64_t pieceBytes, int64_t blockBytes);

// Where the code of one piece lies in its slot's data, and its length.
struct SwapPieceCode {
    int64_t at = 0;
    int64_t length = 0;
};

// Codes piece `piece` of a block (`blockBytes` at `block`, units of `unit`)
// into `chunk` (kSwapChunkBytes). Returns the coded length, or -1 when the
// piece is not in the block or the piece size is out of range.
int64_t codeSwapPiece(const uint8_t* block, int64_t blockBytes, int unit, int64_t pieceBytes, int piece,
                      uint8_t* chunk);

// Writes a piece's code from `chunk` to its place in slot `slot`. False when
// it does not lie inside the slot's data or the write fails.
bool writeSwapPiece(int fd, int64_t slotSize, int slot, const SwapPieceCode& code, const uint8_t* chunk);

// Stores the coded length of a whole block (the sum of its pieces') in the
// head of slot `slot`; the read of piece 0 compares it with the length it
// expects, so that a slot damaged or cut short since is noticed. False when
// the length does not fit the slot or the write fails.
bool writeSlotLength(int fd, int64_t slotSize, int slot, int64_t length);

// The coded length stored in slot `slot`; -1 when it cannot be read or does
// not lie inside the slot.
int64_t readSlotLength(int fd, int64_t slotSize, int slot);

// Reads the code of piece `piece` from slot `slot` through `chunk`
// (kSwapChunkBytes) and decodes it into its place in `block` (of blockBytes
// bytes, coded with `unit`). False when the piece is not inside the block,
// its code not inside the slot's data or longer than the piece's largest
// code, cannot be read, or does not decode to exactly its bytes.
bool readCodedPiece(int fd, int64_t slotSize, int slot, int64_t pieceBytes, int piece, const SwapPieceCode& code,
                    int unit, uint8_t* block, int64_t blockBytes, uint8_t* chunk);

// Bytes of one slot for an image whose largest block (block 0) has
// block0Bytes, in pieces of pieceBytes: the length field, the block and the
// worst-case headers of its pieces.
int64_t swapSlotSize(int64_t pieceBytes, int64_t block0Bytes);

// "<process id>_<image identity>_<file index>", both numbers lower-case hex.
std::wstring swapFileName(uint64_t processId, uint64_t identity, int fileIndex);

// Opens (creating with mode 0700, never truncating) a swap file; -1 on failure.
int openSwapFile(const std::wstring& path);

} // namespace kvl::ZTRenderer
