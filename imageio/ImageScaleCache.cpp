// The rescalers of kvl::tImageScale that go through a temporary BMP file:
// they hold only a few line buffers while they write the result to the file;
// the image's pixels are released just before the file is read back at the
// new size. They sit above the image operations because they need the BMP
// reader and writer.
#include "core/ImageScale.h"

#include "core/ImageData.h"
#include "core/PathUtils.h"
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

// The two most recently resampled source rows of the rescaler.
class RowCache {
public:
    RowCache(const tbaseImageData* image, int newWidth)
        : image_(image), newWidth_(newWidth), bytesPerSample_(image->bytesPerPixel / 4)
    {
        for (auto& s : slots_) s.values.resize(size_t(newWidth) * 4);
    }

    const float* row(int y)
    {
        for (auto& s : slots_)
            if (s.index == y) return s.values.data();
        Slot& s = slots_[next_];
        next_ ^= 1;
        tImageScale::getScaledRow(image_->rows[y], s.values.data(), newWidth_, image_->width, 4, bytesPerSample_,
                                  ipBilinear);
        s.index = y;
        return s.values.data();
    }

private:
    struct Slot {
        int index = -1;
        std::vector<float> values;
    };
    const tbaseImageData* image_;
    int newWidth_;
    int bytesPerSample_;
    Slot slots_[2];
    int next_ = 0;
};

// One result row of the rescaler, vertically combined from resampled rows.
void combineRows(RowCache& cache, double* acc, size_t n, int i, int oldHeight, int newHeight)
{
    const double ry = double(oldHeight) / double(newHeight);
    if (newHeight == oldHeight) {
        std::copy_n(cache.row(i), n, acc);
    } else if (newHeight > oldHeight) {
        const double p = i * ry;
        const int r = int(std::floor(p));
        if (r >= oldHeight - 1) {
            std::copy_n(cache.row(oldHeight - 1), n, acc);
        } else {
            const double f = p - r;
            const float* a = cache.row(r);
            const float* b = cache.row(r + 1);
            for (size_t k = 0; k < n; ++k) acc[k] = a[k] + (b[k] - a[k]) * f;
        }
    } else {
        const double start = i * ry, end = (i + 1) * ry;
        const int r0 = int(start), r1 = int(end), last = oldHeight - 1;
        auto add = [&](int r, double weight) {
            const float* s = cache.row(std::min(r, last));
            for (size_t k = 0; k < n; ++k) acc[k] += s[k] * weight;
        };
        std::fill_n(acc, n, 0.0);
        if (r0 == r1) {
            add(r0, end - start);
        } else {
            add(r0, r0 + 1 - start);
            for (int r = r0 + 1; r < r1; ++r) add(r, 1.0);
            if (end > r1) add(r1, end - r1);
        }
        const double inv = 1.0 / ry;
        for (size_t k = 0; k < n; ++k) acc[k] *= inv;
    }
}

void storeRow(const double* acc, uint8_t* line, size_t n, int bytesPerPixel)
{
    if (bytesPerPixel == 8) {
        // 16-bit results stop at 65280, the lowest "no data" alpha.
        auto* o = reinterpret_cast<uint16_t*>(line);
        for (size_t k = 0; k < n; ++k) o[k] = uint16_t(std::clamp(acc[k], 0.0, 65280.0) + 0.5);
    } else {
        for (size_t k = 0; k < n; ++k) line[k] = uint8_t(std::clamp(acc[k], 0.0, 255.0) + 0.5);
    }
}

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
        const size_t n = size_t(newWidth) * 4;
        RowCache cache(image, newWidth);
        std::vector<double> acc(n);
        std::vector<uint8_t> line(size_t(newWidth) * size_t(bpp));
        for (int i = 0; i < newHeight && ok; ++i) {
            if (progress && i % 5 == 0) progress(i, newHeight);
            combineRows(cache, acc.data(), n, i, image->height, newHeight);
            storeRow(acc.data(), line.data(), n, bpp);
            ok = writer.saveAsRGBBMP_nextline(line.data(), newWidth);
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

    if (!readBack(image, newWidth, newHeight, cachePath, true)) return false;
    // The file's first row was result row 0 and came back as the last line.
    std::vector<uint8_t> tmp(size_t(newWidth) * size_t(bpp));
    for (int k = 0; k < newHeight / 2; ++k) {
        uint8_t* a = image->rows[k];
        uint8_t* b = image->rows[newHeight - 1 - k];
        std::memcpy(tmp.data(), a, tmp.size());
        std::memcpy(a, b, tmp.size());
        std::memcpy(b, tmp.data(), tmp.size());
    }
    return true;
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
