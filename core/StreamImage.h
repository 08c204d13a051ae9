// A disk-streamed image: lines grouped in blocks of at most 32,768,000 bytes
// that are created on first touch, kept in memory while the process-wide
// budget of DiskStreamImgManager allows and otherwise swapped, run-length
// coded, to files in the temporary folder. Any thread reaches a line through
// getLine, which pins the line's block for the calling pool slot until the
// matching unlockLine on the same thread; a pinned block is never evicted.
// Out of memory throws std::bad_alloc; swap-file failures only set ioError,
// which the image's owner tests after a pass.
//
// A block moves in or out of memory in three steps: it is claimed under the
// manager lock (marked in transit, so that nobody else loads, evicts or
// writes it), its file I/O and coding run without any lock, and the result
// is published under the lock again. The work of a transfer (filling,
// reading back, or coding and writing an evicted block) is cut into pieces
// that any thread may take: a thread that would wait, for a block in transit
// or for a write to finish, takes pieces of a transfer under way instead,
// its own block's first, so that a block all workers need arrives sooner and
// a write that holds up the loads ends sooner. Whoever finishes the last
// piece publishes the transfer.
// A block being written out still counts against the budget until its
// memory is freed; a load then goes over the budget rather than wait, but by
// at most DiskStreamImgManager::kLoadsPastBudget blocks, after which loads
// wait for a write to finish. Where every block is pinned, a load goes over
// the budget by one.
#pragma once

#include "core/ImageData.h"
#include "core/ImageTransform.h"
#include "core/SwapFile.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kvl::ZTRenderer {

class DiskStreamImgManager;
struct BlockTransfer;

// Content of a block created on first touch.
enum tStreamFill : int32_t {
    fillBlack = 0,
    fillWhite = 1,
    fillTransparentBlack = 2,
    fillTransparentWhite = 3,
    // Every bit set, whatever the pixel type.
    fillAllBits = 4,
};

class StreamImage : public tbaseImageProperties, public tImageTransform<StreamImage> {
public:
    // Blocks of a stream image never exceed this many bytes.
    static constexpr int32_t kBlockLimit = 32768000;

    int32_t fillMode = fillBlack;
    int32_t loadedBlocks = 0;
    std::vector<uint8_t*> blocks;
    // Per block. dirty: written since created or loaded; swapped: its slot
    // holds the block; recentlyUsed: the clock's second-chance bit. Written
    // under the manager lock (recentlyUsed also by the lock-free fast path).
    std::unique_ptr<std::atomic<uint8_t>[]> dirty;
    std::unique_ptr<std::atomic<uint8_t>[]> swapped;
    std::unique_ptr<std::atomic<uint8_t>[]> recentlyUsed;
    int32_t clockHand = 0;
    // Pins: lockCounts[slot][block] lines of the block held by the threads of
    // that pool slot. Atomic because slot 0 is shared by every thread outside
    // the pool and the evicting thread reads every slot.
    std::vector<std::unique_ptr<std::atomic<int32_t>[]>> lockCounts;
    std::vector<int32_t> blockBytes;
    int32_t linesPerBlock = 0;
    int32_t numBlocks = 0;
    // Bytes from one line to the next; the lines of a block lie this far
    // apart in its memory, which the resampling kernels rely on.
    int32_t stride = 0;
    int32_t rleUnit = 0;
    // Line addresses; null while the line's block is not in memory.
    std::unique_ptr<std::atomic<uint8_t*>[]> rows;
    int32_t numSwapFiles = 0;
    std::vector<int> swapFds;
    std::vector<std::wstring> swapFileNames;
    // A swap file could not be written or read back. Never cleared by the
    // image; a block whose swap failed reads back as its fill value.
    std::atomic<bool> ioError{false};
    // Largest block; kBlockLimit unless a test asks for smaller blocks
    // before init. Values above kBlockLimit are clamped.
    int32_t blockLimit = kBlockLimit;
    // Bytes of a block that one thread fills, codes or reads back at a time;
    // kSwapPieceBytes unless a test asks for smaller pieces before init.
    int32_t pieceBytes = int32_t(kSwapPieceBytes);

    StreamImage() = default;
    StreamImage(const StreamImage&) = delete;
    StreamImage& operator=(const StreamImage&) = delete;
    // Unregisters the image, frees its blocks and removes its swap files.
    ~StreamImage() override;

    // The whole creation sequence of a stream image: properties of a w x h
    // image of pixel type `type`, fill mode, init, rleUnit, registration.
    // Throws std::bad_alloc when memory runs out and the manager's exception
    // when it is not initialised; nothing is leaked either way. A smaller
    // block limit or piece size is for tests and benchmarks.
    static StreamImage* create(int32_t w, int32_t h, int32_t type, int32_t fill = fillBlack,
                               int32_t blockLimit = kBlockLimit, int32_t pieceBytes = int32_t(kSwapPieceBytes));

    // Sizes the blocks and allocates the tables. Called once, before
    // registration.
    void init();

    // Address of line y (null outside [0, height)); loads the block when it
    // is absent and pins it for the calling thread. readOnly = false marks
    // the block written.
    uint8_t* getLine(int y, bool readOnly);
    // Releases one pin of line y's block taken by getLine on this thread.
    void unlockLine(int y);

    // Writes block b to its slot when it is dirty and frees it; returns once
    // the block is written. Does nothing for a block that is absent, pinned
    // or in transit. Takes the manager lock and Multithreading::cs: do not
    // call with either held.
    void swapOut(int b);
    // Drops the content of block b: from now on it reads as the fill value,
    // and its slot no longer counts as holding it (the next write reuses
    // it). A load or swap write of the block under way is waited for first,
    // so that it cannot publish the old content afterwards. An unpinned block
    // in memory is given back unwritten, unless keepInMemory: then it stays
    // in memory with its old bytes and the call returns true, and the caller
    // must overwrite every line of it (through getLine), which saves faulting
    // in fresh memory for a level that is refilled at once. A block pinned by
    // a thread also stays, refilled in place unless keepInMemory; discard only
    // blocks nobody else is using. ioError is kept. Takes the manager lock
    // and Multithreading::cs: do not call with either held, nor while this
    // thread pins a line of the block.
    bool discardBlock(int b, bool keepInMemory = false);
    // One step of this image's clock: evicts at most one unpinned block
    // without a second chance, and returns once it is written. 1 when a block
    // was evicted, else 0; *wrapped is set when that block was the last one.
    // Takes the manager lock.
    int swapOutBlock(bool* wrapped);

    // The pixel a fresh block of this image is filled with, as bytes
    // (bytesPerPixel of them); false when its blocks start zeroed.
    bool fillValue(uint8_t* pixel) const;
    // The sum of all slots' pins of block b.
    int32_t pinCount(int b) const;
    // Bytes of one swap slot of this image.
    int64_t slotSize() const;

private:
    friend class DiskStreamImgManager;

    // A dirty block taken out of memory whose slot still has to be written.
    // The evicting thread makes the transfer before it takes the manager
    // lock, so that taking a block out never allocates; releaseBlock fills
    // it in and hands it over, and the evicting thread then runs its pieces
    // without the lock (finishEviction). Nothing to write unless handedOver.
    struct Eviction {
        std::shared_ptr<BlockTransfer> write;
        bool handedOver = false;
        // An eviction ready to take a dirty block. Throws std::bad_alloc.
        static Eviction prepared();
    };

    int slotIndex() const;
    // The slow path of getLine; `pin` is the caller's pin of block b.
    uint8_t* waitForLine(int y, int b, bool readOnly, std::atomic<int32_t>& pin);
    // Claims absent block b for loading (manager lock held): makes room,
    // maps its memory and marks it in transit. `victim` receives a dirty
    // block evicted to make room, also when the claim throws.
    std::shared_ptr<BlockTransfer> claimLoad(int b, Eviction& victim);
    // Runs pieces of a transfer until none is left; whoever finishes the
    // last piece publishes it. `helping`: the caller did not claim it.
    static void runPieces(BlockTransfer& transfer, bool helping);
    bool runPiece(BlockTransfer& transfer, int piece);
    void publishLoad(BlockTransfer& load);
    void publishWrite(BlockTransfer& write);
    void fillLines(uint8_t* block, int firstLine, int lines) const;
    // The transfers under way, which threads that wait take pieces of
    // (manager lock held). Listing wakes the waiting threads.
    static void listTransfer(const std::shared_ptr<BlockTransfer>& transfer);
    static void unlistTransfer(const BlockTransfer* transfer);
    // Runs pieces of a listed transfer that has pieces left, with the lock
    // released meanwhile; false, with the lock held throughout, when there
    // is none. Only for threads that have their coding buffer.
    static bool helpTransfer(std::unique_lock<std::mutex>& lock);
    // Clock step and eviction; the caller holds the manager lock.
    int clockStep(bool* wrapped, Eviction& victim);
    // Withdraws unpinned block b (both locks held). A clean block is freed
    // at once; a dirty one is handed to `victim` and stays in transit until
    // finishEviction.
    bool releaseBlock(int b, Eviction& victim);
    // Runs the pieces of an evicted block's write, if one was handed over;
    // with `wait`, returns only once the write is published (helping other
    // transfers meanwhile). Takes the manager lock: call without it, with
    // this thread's coding buffer made.
    static void finishEviction(Eviction& victim, bool wait);
    void freeAll();
    void removeSwapFiles();

    int lockSlots = 0;
    // Per block, guarded by the manager lock: the transfer under way (null
    // when none). Per block and piece, where the piece's code lies in the
    // block's slot, which holds while swapped is set: written by the pieces
    // of the block's write, read by those of its loads, never both at once
    // (the block is in transit throughout); sized by init.
    std::vector<std::shared_ptr<BlockTransfer>> transfers;
    std::vector<std::vector<SwapPieceCode>> pieceCodes;
    // Block bytes per piece of the swap code (a multiple of 12, see SwapFile.h).
    int64_t swapPiece = 0;
    // Blocks of this image in transit; the destructor waits for 0.
    int transfersInFlight = 0;
};

} // namespace kvl::ZTRenderer

namespace kvl {
// Line callbacks for code that passes plain function pointers (tile export):
// getLine(y, false) and unlockLine(y) on a StreamImage.
extern "C" {
uint8_t* getLineDSImage(void* image, int32_t y);
void unlockLineDS(void* image, int32_t y);
}
} // namespace kvl
