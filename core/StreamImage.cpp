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

// A block in transit: on its way into memory, filled from the fill value or
// read back from its slot, or (kind write) being coded and written to its
// slot after its eviction; piece by piece, by every thread that takes a
// piece. The fields up to `pieces` are set before the transfer is listed
// under the manager lock and read-only afterwards; a piece is taken by
// raising nextPiece, so each is run once.
struct BlockTransfer {
    enum class Kind { fill, read, write };
    Kind kind = Kind::write;
    StreamImage* image = nullptr;
    int block = -1;
    uint8_t* memory = nullptr;
    int fd = -1;
    // read: the coded length the slot's head must hold.
    int64_t codedBytes = 0;
    // write: where the next piece's code goes in the slot's data.
    std::atomic<int64_t> cursor{0};
    // fill: lines per piece.
    int linesPerPiece = 1;
    int pieces = 0;
    std::atomic<int> nextPiece{0};
    std::atomic<int> piecesDone{0};
    std::atomic<bool> failed{false};
    // Guarded by the manager lock: published, and the next listed transfer.
    bool done = false;
    std::shared_ptr<BlockTransfer> nextInFlight;
};

namespace {

// The fill pixel of a fresh block as bytes; false for pixel types that have
// no fill value (their blocks start zeroed).
bool fillPixel(int32_t type, int32_t mode, uint8_t* out, int bpp)
{
    if (mode == fillAllBits && bpp > 0) {
        std::memset(out, 0xFF, size_t(bpp));
        return true;
    }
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

StreamImage* StreamImage::create(int32_t w, int32_t h, int32_t type, int32_t fill, int32_t limit, int32_t piece)
{
    std::unique_ptr<StreamImage> image(new StreamImage);
    image->setSize(w, h, type, 1);
    image->fillMode = fill;
    image->blockLimit = limit;
    image->pieceBytes = piece;
    image->ioError = false;
    image->init();
    image->rleUnit = image->bytesPerPixel;
    DiskStreamImgManager::registerImage(image.get());
    return image.release();
}

StreamImage::~StreamImage()
{
    {
        std::unique_lock<std::mutex> lock(DiskStreamImgManager::cs);
        DiskStreamImgManager::unregisterImage(this);
        // Another thread may still be writing a block of this image that it
        // evicted to make room for its own; no new one starts once the image
        // is off the list.
        DiskStreamImgManager::transferDone.wait(lock, [this] { return transfersInFlight == 0; });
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
    pieceBytes = int32_t(std::clamp<int64_t>(pieceBytes, 1, kSwapPieceBytes));
    swapPiece = swapPieceBytes(pieceBytes, numBlocks > 0 ? blockBytes[0] : 0);
    transfers.assign(size_t(numBlocks), nullptr);
    pieceCodes.assign(size_t(numBlocks), std::vector<SwapPieceCode>());
    for (int b = 0; b < numBlocks; ++b)
        pieceCodes[size_t(b)].assign(size_t(swapPieceCount(swapPiece, blockBytes[size_t(b)])), SwapPieceCode());
    transfersInFlight = 0;
}

StreamImage::Eviction StreamImage::Eviction::prepared()
{
    Eviction victim;
    victim.write = std::make_shared<BlockTransfer>();
    return victim;
}

int StreamImage::slotIndex() const
{
    // Threads of a pool started after this image was built share slot 0;
    // the counters are atomic, so sharing stays correct.
    int slot = threadPoolSlot;
    return (slot >= 0 && slot < lockSlots) ? slot : 0;
}

bool StreamImage::fillValue(uint8_t* pixel) const
{
    return bytesPerPixel > 0 && bytesPerPixel <= 16 && fillPixel(pixelType, fillMode, pixel, bytesPerPixel);
}

int32_t StreamImage::pinCount(int b) const
{
    int32_t sum = 0;
    for (int s = 0; s < lockSlots; ++s) sum += lockCounts[size_t(s)][size_t(b)].load(std::memory_order_seq_cst);
    return sum;
}

int64_t StreamImage::slotSize() const
{
    return numBlocks > 0 ? swapSlotSize(swapPiece, blockBytes[0]) : 0;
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

    return waitForLine(y, b, readOnly, pin);
}

uint8_t* StreamImage::waitForLine(int y, int b, bool readOnly, std::atomic<int32_t>& pin)
{
    try {
        DiskStreamImgManager::codingBuffer(); // before any claim, so that a transfer cannot fail for memory
    } catch (...) {
        pin.fetch_sub(1, std::memory_order_release);
        throw;
    }
    std::unique_lock<std::mutex> lock(DiskStreamImgManager::cs);
    for (;;) {
        recentlyUsed[size_t(b)].store(1, std::memory_order_relaxed);
        uint8_t* line = rows[size_t(y)].load(std::memory_order_seq_cst);
        if (line) {
            if (!readOnly) dirty[size_t(b)].store(1, std::memory_order_release);
            return line;
        }
        std::shared_ptr<BlockTransfer> transfer = transfers[size_t(b)];
        if (transfer) {
            // In transit, being loaded or written: take pieces of it if some
            // are left, else of another transfer, else wait until one is
            // published.
            if (transfer->nextPiece.load(std::memory_order_relaxed) < transfer->pieces) {
                lock.unlock();
                runPieces(*transfer, true);
                transfer.reset();
                lock.lock();
            } else if (!helpTransfer(lock)) {
                DiskStreamImgManager::transferDone.wait(lock);
            }
            continue;
        }
        if (DiskStreamImgManager::loadWaitsForWrite()) {
            // The blocks being written go back first: a worker past the
            // budget helps to write them rather than add a block of its own.
            if (!helpTransfer(lock)) DiskStreamImgManager::transferDone.wait(lock);
            continue;
        }
        Eviction victim;
        try {
            transfer = claimLoad(b, victim);
        } catch (...) {
            // The block stays absent; a block evicted for it is still written.
            lock.unlock();
            finishEviction(victim, false);
            pin.fetch_sub(1, std::memory_order_release);
            throw;
        }
        lock.unlock();
        // Load first, so that the threads waiting for this block go on while
        // this one and the threads that wait for room write the evicted
        // block. Its last pieces may still be running elsewhere when this
        // thread goes on with the block it loaded.
        runPieces(*transfer, false);
        transfer.reset();
        finishEviction(victim, false);
        lock.lock();
    }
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

std::shared_ptr<BlockTransfer> StreamImage::claimLoad(int b, Eviction& victim)
{
    const int64_t bytes = blockBytes[size_t(b)];
    if (bytes == 0) throw std::bad_alloc();
    auto load = std::make_shared<BlockTransfer>();
    victim = Eviction::prepared(); // both made before anything changes
    ++DiskStreamImgManager::totalCacheMisses;
    load->image = this;
    load->block = b;
    if (swapped[size_t(b)].load(std::memory_order_relaxed)) {
        load->kind = BlockTransfer::Kind::read;
        load->fd = swapFds[size_t(b / kSwapSlotsPerFile)];
        load->pieces = int(pieceCodes[size_t(b)].size());
        for (const SwapPieceCode& code : pieceCodes[size_t(b)]) load->codedBytes += code.length;
    } else {
        load->kind = BlockTransfer::Kind::fill;
        const int lines = int(bytes / stride);
        load->linesPerPiece = std::max(1, int(pieceBytes / stride));
        load->pieces = (lines + load->linesPerPiece - 1) / load->linesPerPiece;
    }
    if (DiskStreamImgManager::numBlocksInMemory >= DiskStreamImgManager::allowedBlocksInMemory)
        DiskStreamImgManager::evictOne(victim); // when all is pinned, go over the budget rather than wait
    load->memory = DiskStreamImgManager::allocBlock(size_t(bytes));
    ++DiskStreamImgManager::numBlocksInMemory;
    ++loadedBlocks;
    transfers[size_t(b)] = load;
    ++transfersInFlight;
    listTransfer(load);
    return load;
}

void StreamImage::listTransfer(const std::shared_ptr<BlockTransfer>& transfer)
{
    transfer->nextInFlight = std::move(DiskStreamImgManager::inFlight);
    DiskStreamImgManager::inFlight = transfer;
    DiskStreamImgManager::transferDone.notify_all(); // waiting threads may take pieces
}

void StreamImage::unlistTransfer(const BlockTransfer* transfer)
{
    std::shared_ptr<BlockTransfer>* link = &DiskStreamImgManager::inFlight;
    while (*link && link->get() != transfer) link = &(*link)->nextInFlight;
    if (!*link) return;
    std::shared_ptr<BlockTransfer> next = std::move((*link)->nextInFlight);
    *link = std::move(next); // may drop the last reference but the caller's
}

bool StreamImage::helpTransfer(std::unique_lock<std::mutex>& lock)
{
    const std::shared_ptr<BlockTransfer>* link = &DiskStreamImgManager::inFlight;
    while (*link && (*link)->nextPiece.load(std::memory_order_relaxed) >= (*link)->pieces)
        link = &(*link)->nextInFlight;
    if (!*link) return false;
    std::shared_ptr<BlockTransfer> transfer = *link; // keeps it alive once unlisted
    lock.unlock();
    runPieces(*transfer, true);
    transfer.reset();
    lock.lock();
    return true;
}

void StreamImage::runPieces(BlockTransfer& transfer, bool helping)
{
    StreamImage* image = transfer.image;
    for (;;) {
        const int piece = transfer.nextPiece.fetch_add(1, std::memory_order_relaxed);
        if (piece >= transfer.pieces) return;
        if (helping) ++DiskStreamImgManager::totalHelpedPieces;
        if (!image->runPiece(transfer, piece)) transfer.failed.store(true, std::memory_order_relaxed);
        // The thread that completes the last piece sees the work of all
        // others. After the publication the image may be gone at once.
        if (transfer.piecesDone.fetch_add(1, std::memory_order_acq_rel) + 1 == transfer.pieces) {
            if (transfer.kind == BlockTransfer::Kind::write)
                image->publishWrite(transfer);
            else
                image->publishLoad(transfer);
            return;
        }
    }
}

bool StreamImage::runPiece(BlockTransfer& transfer, int piece)
{
    const int b = transfer.block;
    const int64_t bytes = blockBytes[size_t(b)];
    if (transfer.kind == BlockTransfer::Kind::fill) {
        const int first = piece * transfer.linesPerPiece;
        fillLines(transfer.memory, first, std::min(transfer.linesPerPiece, int(bytes / stride) - first));
        return true;
    }
    const int slot = b % kSwapSlotsPerFile;
    uint8_t* chunk = DiskStreamImgManager::codingBuffer();
    // Each piece's place has one writer, the thread that codes the piece;
    // the block stays in transit until all are known.
    SwapPieceCode& code = pieceCodes[size_t(b)][size_t(piece)];
    if (transfer.kind == BlockTransfer::Kind::write) {
        const int64_t length = codeSwapPiece(transfer.memory, bytes, rleUnitSize(rleUnit), swapPiece, piece, chunk);
        if (length <= 0) return false;
        // Right after the codes finished before it, wherever they came from.
        code.at = transfer.cursor.fetch_add(length, std::memory_order_relaxed);
        code.length = length;
        return writeSwapPiece(transfer.fd, slotSize(), slot, code, chunk);
    }
    // The stored length must be the one written: a slot changed since then
    // does not hold this block any more.
    if (piece == 0 && readSlotLength(transfer.fd, slotSize(), slot) != transfer.codedBytes) return false;
    return readCodedPiece(transfer.fd, slotSize(), slot, swapPiece, piece, code, rleUnitSize(rleUnit),
                          transfer.memory, bytes, chunk);
}

void StreamImage::publishLoad(BlockTransfer& load)
{
    const int b = load.block;
    const int lines = blockBytes[size_t(b)] / stride;
    const bool failed = load.failed.load(std::memory_order_relaxed);
    // A slot that cannot be trusted gives the fill value, never stale or
    // half-decoded bytes, and the owner sees the flag.
    if (failed) fillLines(load.memory, 0, lines);
    std::lock_guard<std::mutex> lock(DiskStreamImgManager::cs);
    if (load.kind == BlockTransfer::Kind::read) {
        if (failed) {
            ioError = true;
            swapped[size_t(b)].store(0, std::memory_order_relaxed);
        } else {
            ++DiskStreamImgManager::totalSwappedIn;
        }
    }
    dirty[size_t(b)].store(0, std::memory_order_relaxed);
    blocks[size_t(b)] = load.memory;
    const int first = b * linesPerBlock;
    for (int i = 0; i < lines; ++i)
        rows[size_t(first + i)].store(load.memory + size_t(i) * size_t(stride), std::memory_order_seq_cst);
    transfers[size_t(b)].reset(); // every thread running pieces holds its own reference
    --transfersInFlight;
    unlistTransfer(&load);
    load.done = true;
    DiskStreamImgManager::transferDone.notify_all();
}

void StreamImage::fillLines(uint8_t* block, int firstLine, int lines) const
{
    uint8_t* start = block + size_t(firstLine) * size_t(stride);
    const size_t bytes = size_t(lines) * size_t(stride);
    uint8_t pixel[16];
    if (bytesPerPixel <= 0 || bytesPerPixel > 16 || !fillPixel(pixelType, fillMode, pixel, bytesPerPixel)) {
        std::memset(start, 0, bytes);
        return;
    }
    // Build the first line (padding zeroed so that swap files are
    // deterministic), then copy it down.
    const size_t pixelBytes = size_t(width) * size_t(bytesPerPixel);
    for (size_t x = 0; x < pixelBytes; x += size_t(bytesPerPixel)) std::memcpy(start + x, pixel, size_t(bytesPerPixel));
    std::memset(start + pixelBytes, 0, size_t(stride) - pixelBytes);
    for (size_t off = size_t(stride); off < bytes; off += size_t(stride)) std::memcpy(start + off, start, size_t(stride));
}

void StreamImage::swapOut(int b)
{
    if (b < 0 || b >= numBlocks) return;
    DiskStreamImgManager::codingBuffer();
    Eviction victim = Eviction::prepared();
    {
        std::lock_guard<std::mutex> managerLock(DiskStreamImgManager::cs);
        std::lock_guard<std::mutex> clockLock(Multithreading::cs);
        releaseBlock(b, victim);
    }
    finishEviction(victim, true);
}

bool StreamImage::discardBlock(int b, bool keepInMemory)
{
    if (b < 0 || b >= numBlocks) return false;
    std::unique_lock<std::mutex> lock(DiskStreamImgManager::cs);
    // A transfer published after the flags below were cleared would bring
    // the old content back, as a slot marked written or a block in memory.
    DiskStreamImgManager::transferDone.wait(lock, [&] { return !transfers[size_t(b)]; });
    dirty[size_t(b)].store(0, std::memory_order_relaxed);
    swapped[size_t(b)].store(0, std::memory_order_relaxed);
    if (!blocks[size_t(b)]) return false;
    if (keepInMemory) return true;
    std::lock_guard<std::mutex> clockLock(Multithreading::cs);
    Eviction none; // the block is clean now: nothing is handed over for writing
    if (releaseBlock(b, none)) return false;
    fillLines(blocks[size_t(b)], 0, blockBytes[size_t(b)] / stride);
    return false;
}

int StreamImage::swapOutBlock(bool* wrapped)
{
    DiskStreamImgManager::codingBuffer();
    Eviction victim = Eviction::prepared();
    int evicted;
    {
        std::lock_guard<std::mutex> lock(DiskStreamImgManager::cs);
        evicted = clockStep(wrapped, victim);
    }
    finishEviction(victim, true);
    return evicted;
}

int StreamImage::clockStep(bool* wrapped, Eviction& victim)
{
    bool ignored;
    if (!wrapped) wrapped = &ignored;
    *wrapped = false;
    if (loadedBlocks == 0 || numBlocks == 0) return 0;
    std::lock_guard<std::mutex> lock(Multithreading::cs);
    for (int i = 0; i < numBlocks; ++i) {
        const int j = (clockHand + i) % numBlocks;
        // Blocks in transit have no memory here and are skipped with the absent ones.
        if (!blocks[size_t(j)] || pinCount(j) != 0) continue;
        if (recentlyUsed[size_t(j)].exchange(0, std::memory_order_relaxed)) continue;
        if (!releaseBlock(j, victim)) continue; // pinned meanwhile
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

bool StreamImage::releaseBlock(int b, Eviction& victim)
{
    uint8_t* block = blocks[size_t(b)];
    // An absent block has nothing to write; its stored slot stays valid.
    if (!block || transfers[size_t(b)] || pinCount(b) != 0) return false;
    // A dirty block needs a write of its own to be handed over in.
    const bool isDirty = dirty[size_t(b)].load(std::memory_order_relaxed);
    if (isDirty && (!victim.write || victim.handedOver)) return false;
    const int first = b * linesPerBlock;
    const int lines = blockBytes[size_t(b)] / stride;
    for (int i = 0; i < lines; ++i) rows[size_t(first + i)].store(nullptr, std::memory_order_seq_cst);
    if (pinCount(b) != 0) {
        // A reader pinned the block while the addresses were withdrawn.
        for (int i = 0; i < lines; ++i)
            rows[size_t(first + i)].store(block + size_t(i) * size_t(stride), std::memory_order_seq_cst);
        return false;
    }
    blocks[size_t(b)] = nullptr;
    if (isDirty) {
        const int file = b / kSwapSlotsPerFile;
        if (swapFds[size_t(file)] < 0) {
            // Opened here, under the lock, so that two writers of one file
            // never both create it; a failed open is retried at the next
            // swap-out into this file.
            std::wstring path = DiskStreamImgManager::tempfilepath +
                                swapFileName(hostProcessId(), uint64_t(reinterpret_cast<uintptr_t>(this)), file);
            swapFileNames[size_t(file)] = path;
            swapFds[size_t(file)] = openSwapFile(path);
        }
        if (swapFds[size_t(file)] >= 0) {
            // Memory and counts are given back once the block is written.
            BlockTransfer& write = *victim.write;
            write.kind = BlockTransfer::Kind::write;
            write.image = this;
            write.block = b;
            write.memory = block;
            write.fd = swapFds[size_t(file)];
            write.pieces = int(pieceCodes[size_t(b)].size());
            transfers[size_t(b)] = victim.write;
            ++transfersInFlight;
            ++DiskStreamImgManager::writesInFlight;
            victim.handedOver = true;
            listTransfer(victim.write);
            return true;
        }
        // Nothing can be written: the block reads back as the fill value, flagged.
        ioError = true;
        swapped[size_t(b)].store(0, std::memory_order_relaxed);
        dirty[size_t(b)].store(0, std::memory_order_relaxed);
    }
    DiskStreamImgManager::freeBlock(block, size_t(blockBytes[size_t(b)]));
    --DiskStreamImgManager::numBlocksInMemory;
    --loadedBlocks;
    return true;
}

void StreamImage::finishEviction(Eviction& victim, bool wait)
{
    if (!victim.handedOver) return;
    std::shared_ptr<BlockTransfer> write = std::move(victim.write);
    victim = Eviction();
    runPieces(*write, false);
    if (!wait) return;
    std::unique_lock<std::mutex> lock(DiskStreamImgManager::cs);
    while (!write->done)
        if (!helpTransfer(lock)) DiskStreamImgManager::transferDone.wait(lock);
}

void StreamImage::publishWrite(BlockTransfer& write)
{
    const int b = write.block;
    const int64_t bytes = blockBytes[size_t(b)];
    bool written = !write.failed.load(std::memory_order_relaxed);
    if (written)
        written = writeSlotLength(write.fd, slotSize(), b % kSwapSlotsPerFile,
                                  write.cursor.load(std::memory_order_relaxed));
    std::lock_guard<std::mutex> lock(DiskStreamImgManager::cs);
    if (written) {
        swapped[size_t(b)].store(1, std::memory_order_relaxed);
        ++DiskStreamImgManager::totalSwappedOut;
    } else {
        // The block is lost: it reads back as the fill value, flagged.
        ioError = true;
        swapped[size_t(b)].store(0, std::memory_order_relaxed);
    }
    dirty[size_t(b)].store(0, std::memory_order_relaxed);
    DiskStreamImgManager::freeBlock(write.memory, size_t(bytes));
    --DiskStreamImgManager::numBlocksInMemory;
    --loadedBlocks;
    transfers[size_t(b)].reset();
    --transfersInFlight;
    --DiskStreamImgManager::writesInFlight;
    unlistTransfer(&write);
    write.done = true;
    DiskStreamImgManager::transferDone.notify_all();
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
