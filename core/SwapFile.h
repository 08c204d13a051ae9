// Swap files of stream images: the run-length code of one block, the slot
// layout inside a swap file and the file names. A swap file holds 64 fixed
// slots, each a 32-bit length followed by the coded block, so a block that is
// swapped out again overwrites its own slot in place. Pure functions over
// caller buffers and descriptors; the caller serialises use of a shared
// coding buffer. Failures are returned as false or -1, never thrown.
#pragma once

#include <cstdint>
#include <string>

namespace kvl::ZTRenderer {

// Blocks per swap file: bounds the open descriptors to one per 64 blocks.
constexpr int kSwapSlotsPerFile = 64;
// The largest coded full block: 32,768,000 bytes plus one header per 128.
constexpr int64_t kRleBufferBytes = 33024000;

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

// Expands `codedBytes` bytes into exactly `bytes` bytes at dst. Never reads
// past the coded bytes nor writes past the block; a packet that would, or a
// code that leaves the block short or has bytes over, answers false.
bool rleDecode(const uint8_t* src, int64_t codedBytes, int unit, uint8_t* dst, int64_t bytes);

// Bytes of one slot for an image whose largest block (block 0) has
// block0Bytes: length field, block and worst-case headers.
int64_t swapSlotSize(int64_t block0Bytes);

// "<process id>_<image identity>_<file index>", both numbers lower-case hex.
std::wstring swapFileName(uint64_t processId, uint64_t identity, int fileIndex);

// Opens (creating with mode 0700, never truncating) a swap file; -1 on failure.
int openSwapFile(const std::wstring& path);

// Writes the length and the coded block into slot `slot`. False when any
// byte could not be written (disk full, file size limit, I/O error).
bool writeSwapSlot(int fd, int64_t slotSize, int slot, const uint8_t* coded, int64_t length);

// Reads the coded block of slot `slot` into dst (capacity bytes). Returns its
// length, or -1 when the length is not inside the slot and the buffer, or
// when fewer bytes arrive.
int64_t readSwapSlot(int fd, int64_t slotSize, int slot, uint8_t* dst, int64_t capacity);

} // namespace kvl::ZTRenderer
