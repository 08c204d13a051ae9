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
#include "imageio/BmpIO.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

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

// Bytes of result rows the rescaler computes on the pool before it writes
// them to the cache file.
constexpr size_t kChunkBytes = size_t(8) << 20;

// Reads the finished cache file back into the image at w x h and deletes it.
bool readBack(tbaseImageData* image, int w, int h, const wchar_t* cachePath, bool alwaysReallocate)
{
    try {
        if (alwaysReallocate || image->width != w || image->height != h || !image->hasMemory())
            reallocate(image, w, h);
    } catch (...) {
        removeFile(cachePath);
        throw;
    }
    const bool ok = BmpIO::readRGBImage(image, cachePath);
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

    bool ok = true;
    try {
        // The file is bottom-up: the last result row goes first, so that it
        // reads back in order.
        const size_t rowBytes = size_t(newWidth) * size_t(bpp);
        const int chunkRows = int(std::clamp<size_t>(kChunkBytes / rowBytes, 1, size_t(newHeight)));
        std::vector<uint8_t> chunk(rowBytes * size_t(chunkRows));
        std::vector<uint8_t*> lines(static_cast<size_t>(chunkRows));
        for (int k = 0; k < chunkRows; ++k) lines[size_t(k)] = chunk.data() + rowBytes * size_t(k);
        const SeparableScale scale(image, newWidth, newHeight);
        int written = 0;
        for (int y1 = newHeight; y1 > 0 && ok; y1 -= chunkRows) {
            const int y0 = std::max(0, y1 - chunkRows);
            scale.rows(y0, y1, lines.data());
            for (int y = y1 - 1; y >= y0 && ok; --y, ++written) {
                if (progress && written % 5 == 0) progress(written, newHeight);
                ok = writer.saveAsRGBBMP_nextline(lines[size_t(y - y0)], newWidth);
            }
        }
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
    return readBack(image, newWidth, newHeight, cachePath, true);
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
    return readBack(image, W, H, cachePath, false);
}

} // namespace kvl
