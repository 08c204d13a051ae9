// The rescalers of kvl::tImageScale that go through a temporary BMP file:
// they hold only a few line buffers while they write the result to the file;
// the image's pixels are released just before the file is read back at the
// new size. They sit above the image operations because they need the BMP
// reader and writer.
#include "core/ImageScale.h"

#include "core/ImageData.h"
#include "core/PathUtils.h"
#include "core/SeparableScale.h"
#include "core/Pixel.h"
#include "core/ThreadPool.h"
#include "imageio/BmpIO.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

namespace kvl {

namespace {

void removeFile(const wchar_t* path) { std::remove(WStringToUtf8(path).c_str()); }

// Closes a started writer; false when buffered rows could not be flushed.
bool closeWriter(BmpIO& writer)
{
    bool ok = writer.file && std::fclose(writer.file) == 0;
    writer.file = nullptr;
    delete[] writer.rowBuffer;
    writer.rowBuffer = nullptr;
    return ok;
}

// Gives the image storage for w x h pixels of its own type; the old pixels
// are released first, so that old and new never coexist.
void reallocate(tbaseImageData* image, int w, int h)
{
    image->freeMemory();
    image->setSize(w, h, image->pixelType, image->storageKind);
    image->init();
}

// What one pool worker of the rescaler keeps between bands.
struct BandWorker {
    std::unique_ptr<uint8_t[]> rows;
    SeparableScale::Scratch scratch;
};

// Reads the finished cache file back into the image at w x h and deletes it.
bool readBack(tbaseImageData* image, int w, int h, const wchar_t* cachePath)
{
    try {
        if (image->width != w || image->height != h || !image->hasMemory())
            reallocate(image, w, h);
    } catch (...) {
        removeFile(cachePath);
        throw;
    }
    const bool ok = BmpIO::readRGBImage(image, cachePath);
    removeFile(cachePath);
    return ok;
}

// Whole rows at a known offset of an open file, through pread or pwrite,
// until all are moved; false on a short transfer or an error.
template <class Byte, class Transfer>
bool transferAt(Transfer transfer, int fd, Byte* data, size_t bytes, int64_t offset)
{
    while (bytes > 0) {
        const ssize_t n = transfer(fd, data, bytes, off_t(offset));
        if (n <= 0) return false;
        data += n;
        bytes -= size_t(n);
        offset += n;
    }
    return true;
}

bool writeAt(int fd, const uint8_t* data, size_t bytes, int64_t offset)
{
    return transferAt(::pwrite, fd, data, bytes, offset);
}

bool readAt(int fd, uint8_t* data, size_t bytes, int64_t offset)
{
    return transferAt(::pread, fd, data, bytes, offset);
}

// Reads back the rescaler's own cache file, bottom-up rows of exactly
// rowBytes from dataOffset, on the pool, and deletes it. The file must have
// exactly the size it was written with.
bool readRowsBack(tbaseImageData* image, int w, int h, const wchar_t* cachePath, int64_t dataOffset)
{
    try {
        reallocate(image, w, h);
    } catch (...) {
        removeFile(cachePath);
        throw;
    }
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(WStringToUtf8(cachePath).c_str(), "rb"), &std::fclose);
    const size_t rowBytes = size_t(w) * size_t(image->bytesPerPixel);
    bool ok = f && std::fseek(f.get(), 0, SEEK_END) == 0 &&
              std::ftell(f.get()) == long(dataOffset + int64_t(rowBytes) * h);
    if (ok) {
        const int fd = fileno(f.get());
        const int bands = (h + SeparableScale::kBandRows - 1) / SeparableScale::kBandRows;
        std::atomic<bool> failed{false};
        ComputeParallel::forInterleaved(0, bands, 0, [&](int b, void*) {
            const int y0 = b * SeparableScale::kBandRows, y1 = std::min(h, y0 + SeparableScale::kBandRows);
            for (int y = y0; y < y1 && !failed; ++y)
                if (!readAt(fd, image->rows[y], rowBytes, dataOffset + int64_t(rowBytes) * (h - 1 - y)))
                    failed = true;
        });
        ok = !failed;
    }
    f.reset();
    removeFile(cachePath);
    return ok;
}

bool supported(const tbaseImageData* image) { return tImageScale::supports(image); }

} // namespace

bool tImageScale::scaleWithCache(tbaseImageData* image, int newWidth, int newHeight, const wchar_t* cachePath,
                                 ProgressProc progress)
{
    if (!image || newWidth <= 0 || newHeight <= 0) return false;
    if (newWidth == image->width && newHeight == image->height) return true;
    if (!supported(image)) return false;

    const int bpp = image->bytesPerPixel;
    BmpIO writer;
    if (!writer.saveAsRGBBMP_start(newWidth, newHeight, cachePath, bpp)) return false;

    const size_t rowBytes = size_t(newWidth) * size_t(bpp);
    const int64_t dataOffset = std::fflush(writer.file) == 0 ? int64_t(std::ftell(writer.file)) : -1;
    if (dataOffset <= 0 || size_t(writer.rowBytes) != rowBytes) {
        closeWriter(writer);
        removeFile(cachePath);
        return false;
    }
    const int fd = fileno(writer.file);
    bool ok = true;
    try {
        // Each band of result rows is computed into its worker's own buffer,
        // last row first, and written to its place in one call: the file is
        // bottom-up, so a band is one contiguous run. Buffers and scratch are
        // made once per worker, not per band.
        const SeparableScale scale(image, newWidth, newHeight);
        constexpr int band = SeparableScale::kBandRows;
        std::vector<BandWorker> workers(size_t(std::max(1, ThreadPool::pool.slotCount())));
        std::atomic<bool> failed{false};
        auto work = [&](int b, void*) {
            if (failed) return;
            BandWorker& worker = workers[size_t(threadPoolSlot) % workers.size()];
            if (!worker.rows) worker.rows.reset(new uint8_t[rowBytes * size_t(band)]);
            const int b1 = newHeight - b * band, b0 = std::max(0, b1 - band);
            uint8_t* lines[band];
            for (int y = b0; y < b1; ++y) lines[y - b0] = worker.rows.get() + rowBytes * size_t(b1 - 1 - y);
            scale.rowsHere(b0, b1, lines, worker.scratch);
            const int64_t offset = dataOffset + int64_t(rowBytes) * (newHeight - b1);
            if (!writeAt(fd, worker.rows.get(), rowBytes * size_t(b1 - b0), offset)) failed = true;
        };
        // Progress counts rows written, before every fifth.
        ProgressFn report;
        if (progress)
            report = [progress, newHeight](int b, int) {
                for (int k = b * band, end = std::min(newHeight, k + band); k < end; ++k)
                    if (k % 5 == 0) progress(k, newHeight);
            };
        ComputeParallel::forInterleaved(0, (newHeight + band - 1) / band, 0, work, nullptr, report, 1);
        ok = !failed;
    } catch (...) {
        closeWriter(writer);
        removeFile(cachePath);
        throw;
    }
    if (!closeWriter(writer)) ok = false;
    if (!ok) {
        removeFile(cachePath);
        return false;
    }
    return readRowsBack(image, newWidth, newHeight, cachePath, dataOffset);
}

bool tImageScale::mapWithCache(tbaseImageData* image, const _tmapping* mapping, const wchar_t* cachePath,
                               tInterpolationMode, int, int, ProgressProc progress)
{
    if (!mapping || !supported(image)) return false;
    const int W = mapping->width, H = mapping->height;
    if (W <= 0 || H <= 0) return false;
    const int bpp = image->bytesPerPixel;
    std::unique_ptr<uint8_t[]> line(new (std::nothrow) uint8_t[size_t(W) * size_t(bpp)]);
    if (!line) return false;

    BmpIO writer;
    if (!writer.saveAsRGBBMP_start(W, H, cachePath, bpp)) return false;
    image->interpolationMode = ipBilinear;

    const auto& p = mapping->p;
    // Bilinear blend of the corners: P0 + u (P1 - P0) + v (P2 - P0) + u v (P3 - P2 - P1 + P0).
    const double ax = p[1].x - p[0].x, ay = p[1].y - p[0].y;
    const double bx = p[2].x - p[0].x, by = p[2].y - p[0].y;
    const double cx = p[3].x - p[2].x - p[1].x + p[0].x, cy = p[3].y - p[2].y - p[1].y + p[0].y;
    bool ok = true;
    for (int k = 0; k < H && ok; ++k) {
        if (progress && k % 5 == 0) progress(int(int64_t(100) * k / H), 100);
        const int y = H - 1 - k; // bottom row first: the file's first row
        const double v = double(y) / H;
        for (int x = 0; x < W; ++x) {
            const double u = double(x) / W;
            const double sx = p[0].x + u * ax + v * bx + u * v * cx;
            const double sy = p[0].y + u * ay + v * by + u * v * cy;
            if (bpp == 4)
                image->remapPixel<pixel8>(sx, sy, reinterpret_cast<pixel8*>(line.get())[x]);
            else
                image->remapPixel<pixel16>(sx, sy, reinterpret_cast<pixel16*>(line.get())[x]);
        }
        ok = writer.saveAsRGBBMP_nextline(line.get(), W);
    }
    if (!closeWriter(writer)) ok = false;
    if (!ok) {
        removeFile(cachePath);
        return false;
    }
    return readBack(image, W, H, cachePath);
}

} // namespace kvl
