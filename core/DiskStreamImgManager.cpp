#include "core/DiskStreamImgManager.h"

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>
#include <unistd.h>

#include "core/HostInterface.h"
#include "core/PixelPages.h"
#include "core/StreamImage.h"
#include "core/SwapFile.h"
#include "platform/SystemInfo.h"

namespace kvl::ZTRenderer {

std::atomic<bool> DiskStreamImgManager::initialized{false};
std::mutex DiskStreamImgManager::cs;
std::vector<StreamImage*> DiskStreamImgManager::images;
std::atomic<int> DiskStreamImgManager::numberOfImages{0};
std::atomic<int> DiskStreamImgManager::totalBlocks{0};
std::atomic<int> DiskStreamImgManager::numBlocksInMemory{0};
std::atomic<int> DiskStreamImgManager::allowedBlocksInMemory{kMaxBudgetBlocks};
int DiskStreamImgManager::img_RBit_ptr = 0;
std::wstring DiskStreamImgManager::tempfilepath;
std::condition_variable DiskStreamImgManager::transferDone;
std::atomic<int64_t> DiskStreamImgManager::totalCacheMisses{0};
std::atomic<int64_t> DiskStreamImgManager::totalSwappedIn{0};
std::atomic<int64_t> DiskStreamImgManager::totalSwappedOut{0};
std::atomic<int64_t> DiskStreamImgManager::totalHelpedPieces{0};
int DiskStreamImgManager::budgetCap = 0;
int DiskStreamImgManager::writesInFlight = 0;
std::shared_ptr<BlockTransfer> DiskStreamImgManager::inFlight;
uint8_t* DiskStreamImgManager::spareBlock[kSpareBlocks] = {};
size_t DiskStreamImgManager::spareBytes[kSpareBlocks] = {};

namespace {

// Machines above this size get the largest budget outright.
constexpr uint64_t kLargeMachineBytes = 161061273599; // 150 GiB - 1
// Up to this size three quarters of the memory go to blocks, above it two thirds.
constexpr uint64_t kSmallMachineBytes = 2147483647;

} // namespace

void DiskStreamImgManager::initialize(const std::wstring& tempFolder)
{
    std::wstring folder = tempFolder;
    if (folder.empty() && panoInterface.panoTempPath) {
        const wchar_t* host = panoInterface.panoTempPath();
        if (host) folder = host;
    }
    if (!folder.empty() && folder.back() != L'/') folder += L'/';

    std::vector<StreamImage*> leftover;
    {
        std::lock_guard<std::mutex> lock(cs);
        tempfilepath = folder;
        leftover = images;
    }
    // Each destructor takes the manager lock itself.
    for (StreamImage* image : leftover) delete image;
    {
        std::lock_guard<std::mutex> lock(cs);
        images.clear();
        numBlocksInMemory = 0;
        img_RBit_ptr = 0;
        numberOfImages = 0;
        totalBlocks = 0;
        totalCacheMisses = 0;
        totalSwappedIn = 0;
        totalSwappedOut = 0;
        totalHelpedPieces = 0;
        initialized = true;
    }
    updateAllowedMemoryBlocks(0);
}

void DiskStreamImgManager::shutdown()
{
    std::lock_guard<std::mutex> lock(cs);
    releaseSpare();
    initialized = false;
}

void DiskStreamImgManager::registerImage(StreamImage* image)
{
    std::lock_guard<std::mutex> lock(cs);
    if (!initialized) throw std::runtime_error("stream-image manager is not initialised");
    images.push_back(image);
    ++numberOfImages;
    totalBlocks += image->numBlocks;
}

void DiskStreamImgManager::unregisterImage(StreamImage* image)
{
    auto it = std::find(images.begin(), images.end(), image);
    if (it == images.end()) return;
    const int index = int(it - images.begin());
    images.erase(it);
    --numberOfImages;
    totalBlocks -= image->numBlocks;
    // Keep the round robin on the image it was about to visit.
    if (index < img_RBit_ptr) --img_RBit_ptr;
    if (images.empty()) releaseSpare();
}

int DiskStreamImgManager::budgetForMemory(uint64_t physicalBytes)
{
    if (physicalBytes > kLargeMachineBytes) return kMaxBudgetBlocks;
    uint64_t bytes = physicalBytes <= kSmallMachineBytes ? physicalBytes * 3 / 4 : physicalBytes * 2 / 3;
    bytes = std::max(bytes, kMinBudgetBytes);
    return int(bytes / uint64_t(StreamImage::kBlockLimit));
}

void DiskStreamImgManager::updateAllowedMemoryBlocks(int)
{
    int budget = budgetForMemory(physicalMemorySize());
    if (budgetCap > 0) budget = std::min(budget, budgetCap);
    allowedBlocksInMemory = budget;
    trimToBudget();
}

void DiskStreamImgManager::limitBudget(int maxBlocks)
{
    budgetCap = std::max(maxBlocks, 0);
    updateAllowedMemoryBlocks(0);
}

void DiskStreamImgManager::trimToBudget()
{
    codingBuffer();
    std::unique_lock<std::mutex> lock(cs);
    while (numBlocksInMemory > allowedBlocksInMemory) {
        StreamImage::Eviction victim = StreamImage::Eviction::prepared();
        if (!evictOne(victim)) break; // everything left is pinned
        if (victim.handedOver) {
            // Blocks being written still count against the budget, so the
            // loop waits for each write before it looks again.
            lock.unlock();
            StreamImage::finishEviction(victim, true);
            lock.lock();
        }
    }
    releaseSpare(); // whoever cuts the budget wants the memory back
}

bool DiskStreamImgManager::evictOne(StreamImage::Eviction& victim)
{
    const int count = int(images.size());
    // Two passes: the first may only clear second-chance bits.
    for (int attempt = 0; attempt < 2 * count; ++attempt) {
        if (img_RBit_ptr < 0 || img_RBit_ptr >= count) img_RBit_ptr = 0;
        bool wrapped = false;
        if (images[size_t(img_RBit_ptr)]->clockStep(&wrapped, victim)) {
            if (wrapped) ++img_RBit_ptr;
            return true;
        }
        ++img_RBit_ptr;
    }
    return false;
}

uint8_t* DiskStreamImgManager::codingBuffer()
{
    // Per thread, so that transfers of different blocks code at the same
    // time; a pool thread keeps its buffer for its lifetime.
    thread_local std::unique_ptr<uint8_t[]> buffer;
    if (!buffer) buffer.reset(new uint8_t[size_t(kSwapChunkBytes)]);
    return buffer.get();
}

// Blocks are mapped directly rather than taken from the heap: freed blocks go
// back to the system at once instead of piling up in per-thread arenas, and
// the last few freed blocks are kept as spares, because a miss evicts one
// block and loads another, and a freshly mapped block costs the system page
// faults and cleared pages. A spare serves any block of its mapped size,
// which the large blocks of one render mostly share. The caller holds the
// manager lock.
uint8_t* DiskStreamImgManager::allocBlock(size_t bytes)
{
    const size_t size = pixelMappingSize(bytes);
    for (int k = 0; k < kSpareBlocks; ++k)
        if (spareBlock[k] && spareBytes[k] == size) {
            uint8_t* block = spareBlock[k];
            spareBlock[k] = nullptr;
            spareBytes[k] = 0;
            return block;
        }
    uint8_t* block = mapPixels(bytes);
    if (!block) {
        releaseSpare(); // perhaps the spare was in the way
        block = mapPixels(bytes);
        if (!block) throw std::bad_alloc();
    }
    return block;
}

void DiskStreamImgManager::freeBlock(uint8_t* block, size_t bytes)
{
    // Spares serve the loads of images still alive. The last image's blocks
    // go back to the system: the window keeps a finished render open for
    // as long as the project, and three spares of a large render are a
    // hundred megabytes held for nothing.
    if (images.empty()) {
        unmapPixels(block, bytes);
        return;
    }
    // The newest spare goes first; the oldest makes room when all are taken.
    int last = 0;
    while (last < kSpareBlocks - 1 && spareBlock[last]) ++last;
    unmapPixels(spareBlock[last], spareBytes[last]);
    for (int k = last; k > 0; --k) {
        spareBlock[k] = spareBlock[k - 1];
        spareBytes[k] = spareBytes[k - 1];
    }
    spareBlock[0] = block;
    spareBytes[0] = pixelMappingSize(bytes);
}

void DiskStreamImgManager::releaseSpare()
{
    for (int k = 0; k < kSpareBlocks; ++k) {
        unmapPixels(spareBlock[k], spareBytes[k]);
        spareBlock[k] = nullptr;
        spareBytes[k] = 0;
    }
}

} // namespace kvl::ZTRenderer
