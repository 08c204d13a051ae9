// The process-wide manager of stream images: the registered images, one
// block budget shared by all of them and the swap folder. Blocks are evicted
// by a second-chance clock per image and a round robin over images, at most
// one block per miss. Static only.
//
// Lock order where locks nest: the manager lock cs, then
// Multithreading::cs, then ThreadPool::threadListMutex. Every claim of a
// block for loading or eviction, every publication of its result,
// registration and removal run under cs; the file I/O and the block coding
// in between run without it, piece by piece on whichever threads take the
// pieces, each thread with its own coding buffer.
// Registration before initialize or after shutdown throws.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/StreamImage.h"

namespace kvl::ZTRenderer {

// The budget never drops below 128 MiB (4 blocks) nor exceeds 3,276 blocks.
constexpr uint64_t kMinBudgetBytes = 134217728;
constexpr int kMaxBudgetBlocks = 3276;

class DiskStreamImgManager {
public:
    static std::atomic<bool> initialized;
    static std::mutex cs;
    static std::vector<StreamImage*> images;
    static std::atomic<int> numberOfImages;
    static std::atomic<int> totalBlocks;
    static std::atomic<int> numBlocksInMemory;
    static std::atomic<int> allowedBlocksInMemory;
    static int img_RBit_ptr;
    static std::wstring tempfilepath;
    // Signalled under cs whenever a block transfer is published.
    static std::condition_variable transferDone;
    // Blocks that loads may add past the budget while evicted blocks are
    // still being written (they count until written): a worker that finds
    // the budget used and evicts a dirty block adds one for the time of the
    // write, and all workers at once would add one each. Loads past this
    // wait for a write to finish. Pinned blocks still go over the budget.
    static constexpr int kLoadsPastBudget = 2;
    // Statistics: loads of absent blocks, blocks read back, blocks written,
    // and pieces of transfers run by threads other than the one that
    // claimed the transfer.
    static std::atomic<int64_t> totalCacheMisses;
    static std::atomic<int64_t> totalSwappedIn;
    static std::atomic<int64_t> totalSwappedOut;
    static std::atomic<int64_t> totalHelpedPieces;

    // Sets the swap folder (a separator is appended when missing; empty
    // means the host's temporary folder), deletes images still registered,
    // resets the counters and computes the budget.
    static void initialize(const std::wstring& tempFolder);
    // Frees the spare blocks and stops registration.
    static void shutdown();
    // Puts an image under the budget. Throws std::runtime_error when the
    // manager is not initialised; the image is then not managed.
    static void registerImage(StreamImage* image);
    // Recomputes the budget from the physical memory (argument unused) and
    // evicts until it holds. Call while no parallel loop uses stream images.
    static void updateAllowedMemoryBlocks(int ignored = 0);
    // Evicts blocks round robin until the current budget holds or nothing
    // more can be evicted. Call without cs.
    static void trimToBudget();
    // Caps the budget (blocks; 0 lifts the cap) for tests and benchmarks and
    // applies it at once; the cap also holds for later recomputations.
    static void limitBudget(int maxBlocks);
    // The cap limitBudget set (0: none).
    static int budgetLimit() { return budgetCap; }

    // The budget in blocks for a machine with the given physical memory.
    static int budgetForMemory(uint64_t physicalBytes);

private:
    friend class StreamImage;

    // One global eviction: at most 2 x images attempts. Caller holds cs; a
    // dirty block evicted is handed to `victim` for writing.
    static bool evictOne(StreamImage::Eviction& victim);
    // This thread's coding buffer of kSwapChunkBytes, allocated on first use
    // (throws std::bad_alloc).
    static uint8_t* codingBuffer();
    // Removes an image from the list (the last one takes the spares with it).
    // Caller holds cs.
    static void unregisterImage(StreamImage* image);
    // Block memory with a few spares kept for the next loads while any image
    // is alive; with the last image gone the spares go back. Caller holds cs.
    static uint8_t* allocBlock(size_t bytes);
    static void freeBlock(uint8_t* block, size_t bytes);
    static void releaseSpare();

    static int budgetCap;
    // Dirty blocks taken out of memory whose slots are still being written;
    // they count against the budget until then. Guarded by cs.
    static int writesInFlight;
    // Every transfer under way, newest first, linked through the transfers;
    // threads that wait take pieces from it. Guarded by cs.
    static std::shared_ptr<BlockTransfer> inFlight;
    // Whether a load should wait for a write to finish first. Caller holds cs.
    static bool loadWaitsForWrite()
    {
        return writesInFlight > 0 && numBlocksInMemory >= allowedBlocksInMemory + kLoadsPastBudget;
    }
    // Freed blocks kept for the next loads (null: an empty place): a miss
    // evicts a block of one image and loads one of another, often of
    // another size, so one spare alone rarely fits.
    static constexpr int kSpareBlocks = 3;
    static uint8_t* spareBlock[kSpareBlocks];
    static size_t spareBytes[kSpareBlocks];
};

// Caps the stream images' budget at `blocks` for its lifetime (a tighter cap
// already set, the settings' budget among them, stays) and puts back the cap
// it found.
class BudgetCap {
public:
    explicit BudgetCap(int blocks) : saved(DiskStreamImgManager::budgetLimit())
    {
        DiskStreamImgManager::limitBudget(saved > 0 && saved < blocks ? saved : blocks);
    }
    ~BudgetCap() { DiskStreamImgManager::limitBudget(saved); }
    BudgetCap(const BudgetCap&) = delete;
    BudgetCap& operator=(const BudgetCap&) = delete;

private:
    int saved;
};

} // namespace kvl::ZTRenderer
