#include "core/StreamImage.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>

#include "core/DiskStreamImgManager.h"
#include "core/HostInterface.h"
#include "core/Pixel.h"
#include "core/SwapFile.h"
#include "core/ThreadPool.h"
#include "core/PathUtils.h"

namespace kvl::ZTRenderer {

namespace {

// The fill pixel of a fresh block as bytes; false for pixel types that have
// no fill value (their blocks start zeroed).
bool fillPixel(int32_t type, int32_t mode, uint8_t* out, int bpp)
{
    if (mode < fillBlack || mode > fillTransparentWhite) return false;
    const bool white = mode == fillWhite || mode == fillTransparentWhite;
    const bool transparent = mode == fillTransparentBlack || mode == fillTransparentWhite;
    switch (type) {
    case pxBGRA8: {
        if (bpp != 4) return false;
        uint8_t c = white ? 255 : 0;
        uint8_t p[4] = {c, c, c, uint8_t(transparent ? 255 : 0)};
        std::memcpy(out, p, 4);
        return true;
    }
    case pxGrey8:
        if (bpp != 1) return false;
        out[0] = white ? 255 : 0;
        return true;
    case pxBGRA16: {
        if (bpp != 8) return false;
        uint16_t c = white ? 65535 : 0;
        uint16_t p[4] = {c, c, c, uint16_t(transparent ? 65535 : 0)};
        std::memcpy(out, p, 8);
        return true;
    }
    case pxBGRA16S: {
        if (bpp != 8) return false;
        int16_t c = white ? 32767 : 0;
        int16_t p[4] = {c, c, c, int16_t(transparent ? -1 : 0)};
        std::memcpy(out, p, 8);
        return true;
    }
    case pxBGRAHalf: {
        if (bpp != 8) return false;
        // Floating alpha is the opacity itself: transparent fills use 0.
        half c(white ? 1.0f : 0.0f);
        half p[4] = {c, c, c, half(transparent ? 0.0f : 1.0f)};
        std::memcpy(out, p, 8);
        return true;
    }
    case pxBGRAFloat: {
        if (bpp != 16) return false;
        float c = white ? 1.0f : 0.0f;
        float p[4] = {c, c, c, transparent ? 0.0f : 1.0f};
        std::memcpy(out, p, 16);
        return true;
    }
    default:
        return false;
    }
}

template <class T>
T* allocTable(size_t n)
{
    return new T[n]();
}

} // namespace

StreamImage* StreamImage::create(int32_t w, int32_t h, int32_t type, int32_t fill, int32_t limit)
{
    std::unique_ptr<StreamImage> image(new StreamImage);
    image->setSize(w, h, type, 1);
    image->fillMode = fill;
    image->blockLimit = limit;
    image->ioError = false;
    image->init();
    image->rleUnit = image->bytesPerPixel;
    DiskStreamImgManager::registerImage(image.get());
    return image.release();
}

StreamImage::~StreamImage()
{
    {
        std::lock_guard<std::mutex> lock(DiskStreamImgManager::cs);
        DiskStreamImgManager::unregisterImage(this);
        freeAll();
    }
    removeSwapFiles();
}

void StreamImage::init()
{
    const int64_t limit = std::clamp<int64_t>(blockLimit, 1, kBlockLimit);
    if (width < 0 || height < 0 || bytesPerPixel < 0) throw std::bad_alloc();
    int64_t lineBytes = int64_t(width) * bytesPerPixel;
    if (int64_t(height) * lineBytes > limit) {
        // Lines of a multi-block image start aligned.
        const int64_t multiple = (bytesPerPixel == 12 || bytesPerPixel == 6) ? 12 : 8;
        lineBytes = (lineBytes + multiple - 1) / multiple * multiple;
    }
    if (lineBytes > INT32_MAX) throw std::bad_alloc();
    stride = int32_t(lineBytes);

    if (stride == 0)
        linesPerBlock = std::max(height, 1); // no pixels: one empty block, which cannot load
    else
        linesPerBlock = stride <= limit ? int32_t(limit / stride) : 1;
    numBlocks = height == 0 ? 0 : (height + linesPerBlock - 1) / linesPerBlock;
    numSwapFiles = (numBlocks + kSwapSlotsPerFile - 1) / kSwapSlotsPerFile;

    blockBytes.assign(size_t(numBlocks), 0);
    for (int b = 0; b < numBlocks; ++b) {
        int32_t lines = std::min(linesPerBlock, height - b * linesPerBlock);
        blockBytes[size_t(b)] = int32_t(int64_t(lines) * stride);
    }
    blocks.assign(size_t(numBlocks), nullptr);
    dirty.reset(allocTable<std::atomic<uint8_t>>(size_t(numBlocks)));
    swapped.reset(allocTable<std::atomic<uint8_t>>(size_t(numBlocks)));
    recentlyUsed.reset(allocTable<std::atomic<uint8_t>>(size_t(numBlocks)));
    for (int b = 0; b < numBlocks; ++b) recentlyUsed[size_t(b)].store(1, std::memory_order_relaxed);
    clockHand = 0;
    loadedBlocks = 0;

    lockSlots = std::max(1, ThreadPool::pool.slotCount());
    lockCounts.clear();
    // Each slot's counters are written on every line fetch by one thread;
    // padding keeps two slots' counters out of one cache line.
    const size_t countersPerLine = 64 / sizeof(std::atomic<int32_t>);
    const size_t slotCounters =
        (size_t(std::max(numBlocks, 1)) + countersPerLine - 1) / countersPerLine * countersPerLine + countersPerLine;
    for (int s = 0; s < lockSlots; ++s) lockCounts.emplace_back(allocTable<std::atomic<int32_t>>(slotCounters));

    rows.reset(allocTable<std::atomic<uint8_t*>>(size_t(height)));
    swapFds.assign(size_t(numSwapFiles), -1);
    swapFileNames.assign(size_t(numSwapFiles), std::wstring());
}

int StreamImage::slotIndex() const
{
    // Threads of a pool started after this image was built share slot 0;
    // the counters are atomic, so sharing stays correct.
    int slot = threadPoolSlot;
    return (slot >= 0 && slot < lockSlots) ? slot : 0;
}

int32_t StreamImage::pinCount(int b) const
{
    int32_t sum = 0;
    for (int s = 0; s < lockSlots; ++s) sum += lockCounts[size_t(s)][size_t(b)].load(std::memory_order_seq_cst);
    return sum;
}

int64_t StreamImage::slotSize() const
{
    return numBlocks > 0 ? swapSlotSize(blockBytes[0]) : 0;
}

uint8_t* StreamImage::getLine(int y, bool readOnly)
{
    if (y < 0 || y >= height) return nullptr;
    const int b = y / linesPerBlock;
    std::atomic<int32_t>& pin = lockCounts[size_t(slotIndex())][size_t(b)];
    // The pin is published before the line address is read; an evicting
    // thread clears the addresses before it reads the pins. Either it sees
    // this pin or this thread sees no address and takes the locked path.
    pin.fetch_add(1, std::memory_order_seq_cst);
    uint8_t* line = rows[size_t(y)].load(std::memory_order_seq_cst);
    if (line && (readOnly || dirty[size_t(b)].load(std::memory_order_acquire))) {
        // Written only when the clock has cleared it: every worker fetches
        // lines of the same blocks, and an unconditional store would bounce
        // the flag's cache line between them on each fetch.
        if (!recentlyUsed[size_t(b)].load(std::memory_order_relaxed))
            recentlyUsed[size_t(b)].store(1, std::memory_order_relaxed);
        return line;
    }

    std::lock_guard<std::mutex> lock(DiskStreamImgManager::cs);
    recentlyUsed[size_t(b)].store(1, std::memory_order_relaxed);
    line = rows[size_t(y)].load(std::memory_order_seq_cst);
    if (!line) {
        try {
            loadBlock(b);
        } catch (...) {
            pin.fetch_sub(1, std::memory_order_release);
            throw;
        }
        line = rows[size_t(y)].load(std::memory_order_relaxed);
    }
    if (!readOnly) dirty[size_t(b)].store(1, std::memory_order_release);
    return line;
}

void StreamImage::unlockLine(int y)
{
    if (y < 0 || y >= height) return;
    const int slot = slotIndex();
    std::atomic<int32_t>& pin = lockCounts[size_t(slot)][size_t(y / linesPerBlock)];
    if (slot == 0) {
        // Shared by every thread outside the pool.
        pin.fetch_sub(1, std::memory_order_release);
        return;
    }
    // A pool slot's counters have one writer, so a plain store suffices; it
    // publishes this thread's reads of the block before an evicting thread
    // can see the lower count. (Raising keeps its full fence: see getLine.)
    pin.store(pin.load(std::memory_order_relaxed) - 1, std::memory_order_release);
}

void StreamImage::loadBlock(int b)
{
    ++DiskStreamImgManager::totalCacheMisses;
    if (DiskStreamImgManager::numBlocksInMemory >= DiskStreamImgManager::allowedBlocksInMemory)
        DiskStreamImgManager::evictOne(); // when all is pinned, go over the budget rather than wait
    const size_t bytes = size_t(blockBytes[size_t(b)]);
    if (bytes == 0) throw std::bad_alloc();
    uint8_t* block = DiskStreamImgManager::allocBlock(bytes);
    ++DiskStreamImgManager::numBlocksInMemory;
    ++loadedBlocks;

    if (swapped[size_t(b)].load(std::memory_order_relaxed)) {
        if (readBlock(b, block)) {
            ++DiskStreamImgManager::totalSwappedIn;
        } else {
            // The slot cannot be trusted: give the fill value, never stale or
            // half-decoded bytes, and let the owner see the flag.
            ioError = true;
            swapped[size_t(b)].store(0, std::memory_order_relaxed);
            fillBlock(b, block);
        }
    } else {
        fillBlock(b, block);
    }
    dirty[size_t(b)].store(0, std::memory_order_relaxed);
    blocks[size_t(b)] = block;
    const int first = b * linesPerBlock;
    const int lines = int(bytes / size_t(stride));
    for (int i = 0; i < lines; ++i)
        rows[size_t(first + i)].store(block + size_t(i) * size_t(stride), std::memory_order_seq_cst);
}

void StreamImage::fillBlock(int b, uint8_t* block) const
{
    const size_t bytes = size_t(blockBytes[size_t(b)]);
    uint8_t pixel[16];
    if (bytesPerPixel <= 0 || bytesPerPixel > 16 || !fillPixel(pixelType, fillMode, pixel, bytesPerPixel)) {
        std::memset(block, 0, bytes);
        return;
    }
    // Build the first line (padding zeroed so that swap files are
    // deterministic), then copy it down the block.
    const size_t pixelBytes = size_t(width) * size_t(bytesPerPixel);
    for (size_t x = 0; x < pixelBytes; x += size_t(bytesPerPixel)) std::memcpy(block + x, pixel, size_t(bytesPerPixel));
    std::memset(block + pixelBytes, 0, size_t(stride) - pixelBytes);
    for (size_t off = size_t(stride); off < bytes; off += size_t(stride)) std::memcpy(block + off, block, size_t(stride));
}

void StreamImage::swapOut(int b)
{
    if (b < 0 || b >= numBlocks) return;
    std::lock_guard<std::mutex> managerLock(DiskStreamImgManager::cs);
    std::lock_guard<std::mutex> clockLock(Multithreading::cs);
    releaseBlock(b);
}

int StreamImage::swapOutBlock(bool* wrapped)
{
    std::lock_guard<std::mutex> lock(DiskStreamImgManager::cs);
    return clockStep(wrapped);
}

int StreamImage::clockStep(bool* wrapped)
{
    bool ignored;
    if (!wrapped) wrapped = &ignored;
    *wrapped = false;
    if (loadedBlocks == 0 || numBlocks == 0) return 0;
    std::lock_guard<std::mutex> lock(Multithreading::cs);
    for (int i = 0; i < numBlocks; ++i) {
        const int j = (clockHand + i) % numBlocks;
        if (!blocks[size_t(j)] || pinCount(j) != 0) continue;
        if (recentlyUsed[size_t(j)].exchange(0, std::memory_order_relaxed)) continue;
        if (!releaseBlock(j)) continue; // pinned meanwhile
        if (j == numBlocks - 1) {
            clockHand = 0;
            *wrapped = true;
        } else {
            clockHand = j + 1;
        }
        return 1;
    }
    clockHand = (clockHand + 1) % numBlocks;
    return 0;
}

bool StreamImage::releaseBlock(int b)
{
    uint8_t* block = blocks[size_t(b)];
    // An absent block has nothing to write; its stored slot stays valid.
    if (!block || pinCount(b) != 0) return false;
    const int first = b * linesPerBlock;
    const int lines = blockBytes[size_t(b)] / stride;
    for (int i = 0; i < lines; ++i) rows[size_t(first + i)].store(nullptr, std::memory_order_seq_cst);
    if (pinCount(b) != 0) {
        // A reader pinned the block while the addresses were withdrawn.
        for (int i = 0; i < lines; ++i)
            rows[size_t(first + i)].store(block + size_t(i) * size_t(stride), std::memory_order_seq_cst);
        return false;
    }
    if (dirty[size_t(b)].load(std::memory_order_relaxed)) {
        if (writeBlock(b)) {
            swapped[size_t(b)].store(1, std::memory_order_relaxed);
            ++DiskStreamImgManager::totalSwappedOut;
        } else {
            // The block is lost: it reads back as the fill value, flagged.
            ioError = true;
            swapped[size_t(b)].store(0, std::memory_order_relaxed);
        }
        dirty[size_t(b)].store(0, std::memory_order_relaxed);
    }
    DiskStreamImgManager::freeBlock(block, size_t(blockBytes[size_t(b)]));
    blocks[size_t(b)] = nullptr;
    --DiskStreamImgManager::numBlocksInMemory;
    --loadedBlocks;
    return true;
}

bool StreamImage::writeBlock(int b)
{
    uint8_t* buffer = DiskStreamImgManager::rleBuffer;
    if (!buffer) return false;
    const int file = b / kSwapSlotsPerFile;
    if (swapFds[size_t(file)] < 0) {
        // A failed open is retried at the next swap-out into this file.
        std::wstring path = DiskStreamImgManager::tempfilepath +
                            swapFileName(hostProcessId(), uint64_t(reinterpret_cast<uintptr_t>(this)), file);
        swapFileNames[size_t(file)] = path;
        swapFds[size_t(file)] = openSwapFile(path);
        if (swapFds[size_t(file)] < 0) return false;
    }
    int64_t length = rleEncode(blocks[size_t(b)], blockBytes[size_t(b)], rleUnitSize(rleUnit), buffer, kRleBufferBytes);
    if (length < 0) return false;
    return writeSwapSlot(swapFds[size_t(file)], slotSize(), b % kSwapSlotsPerFile, buffer, length);
}

bool StreamImage::readBlock(int b, uint8_t* block)
{
    uint8_t* buffer = DiskStreamImgManager::rleBuffer;
    const int fd = swapFds[size_t(b / kSwapSlotsPerFile)];
    if (!buffer || fd < 0) return false;
    int64_t length = readSwapSlot(fd, slotSize(), b % kSwapSlotsPerFile, buffer, kRleBufferBytes);
    return length > 0 && rleDecode(buffer, length, rleUnitSize(rleUnit), block, blockBytes[size_t(b)]);
}

void StreamImage::freeAll()
{
    for (size_t b = 0; b < blocks.size(); ++b) {
        if (!blocks[b]) continue;
        DiskStreamImgManager::freeBlock(blocks[b], size_t(blockBytes[b]));
        blocks[b] = nullptr;
        --DiskStreamImgManager::numBlocksInMemory;
        --loadedBlocks;
    }
    for (int y = 0; y < height && rows; ++y) rows[size_t(y)].store(nullptr, std::memory_order_relaxed);
}

void StreamImage::removeSwapFiles()
{
    for (size_t f = 0; f < swapFds.size(); ++f) {
        if (swapFds[f] >= 0) ::close(swapFds[f]);
        swapFds[f] = -1;
        if (!swapFileNames[f].empty()) ::unlink(WStringToUtf8(swapFileNames[f]).c_str());
    }
}

} // namespace kvl::ZTRenderer

namespace kvl {

extern "C" uint8_t* getLineDSImage(void* image, int32_t y)
{
    return static_cast<ZTRenderer::StreamImage*>(image)->getLine(y, false);
}

extern "C" void unlockLineDS(void* image, int32_t y)
{
    static_cast<ZTRenderer::StreamImage*>(image)->unlockLine(y);
}

} // namespace kvl
