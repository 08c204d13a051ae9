// Rescaling, corner mapping, quarter turns, free rotation and mirroring of
// in-memory images. The cache operations hold only a few line buffers while
// they write the result to a temporary file; the image's pixels are released
// just before the file is read back at the new size.
#include "core/ImageScale.h"

#include "core/ImageData.h"
#include "core/Pixel.h"
#include "core/ThreadPool.h"
#include "imageio/BmpIO.h"
#include "imageio/PathUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <utility>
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

// Moves the pixels and properties of `result` into `image` (an exchange: the
// temporary ends up with the old pixels and releases them).
void takeOver(tbaseImageData* image, tbaseImageData& result)
{
    image->tbaseImageData::operator=(result);
}

// Progress with counts that may exceed an int: both are scaled alike.
void reportScaled(tImageScale::ProgressProc progress, int64_t done, int64_t total)
{
    while (total > std::numeric_limits<int>::max()) {
        done >>= 1;
        total >>= 1;
    }
    progress(int(done), int(total));
}

// Samples per pixel the one-row resampler takes (BGRA and less).
constexpr int kMaxRowChannels = 4;

template <class S>
void scaleRow(const S* src, float* out, int newWidth, int oldWidth, int channels, int mode)
{
    auto sample = [&](int i, int c) { return double(src[size_t(i) * channels + c]); };
    const double r = double(oldWidth) / double(newWidth);

    if (newWidth == oldWidth) {
        for (int i = 0; i < oldWidth * channels; ++i) out[i] = float(src[i]);
        return;
    }

    if (newWidth > oldWidth) {
        if (mode != ipNearest && mode != ipBicubic && mode != ipBilinear) return;
        const int last = oldWidth - 1;
        for (int x = 0; x < newWidth; ++x) {
            const double p = x * r;
            const int j = int(std::floor(p));
            const int j0 = std::max(j, 0);
            const double t = std::max(0.0, p - j0);
            float* o = out + size_t(x) * channels;
            for (int c = 0; c < channels; ++c) {
                if (mode == ipNearest) {
                    o[c] = float(sample(j0, c));
                } else if (mode == ipBicubic) {
                    const double a = sample(j <= 0 ? j0 : j - 1, c);
                    const double b = sample(j0, c);
                    const double cc = sample(j >= last ? j0 : j + 1, c);
                    const double d = sample(j >= last - 1 ? j0 : j + 2, c);
                    o[c] = float(0.5 * (2 * b + (cc - a) * t + (2 * a - 5 * b + 4 * cc - d) * t * t +
                                        (3 * b - a - 3 * cc + d) * t * t * t));
                } else {
                    const double b = sample(std::min(j0, last), c);
                    o[c] = j0 < last ? float(b + (sample(j0 + 1, c) - b) * t) : float(b);
                }
            }
        }
        return;
    }

    // Box average: each result pixel covers [x r, (x + 1) r) of the source:
    // the rest of its first pixel, the whole pixels inside, the covered part
    // of the last. Positions past the end read the last pixel.
    const double scale = double(float(1.0 / r));
    const int last = oldWidth - 1;
    double sum[kMaxRowChannels];
    for (int x = 0; x < newWidth; ++x) {
        const double start = x * r, end = (x + 1) * r;
        const int i0 = int(start), i1 = int(end);
        auto add = [&](int i, double weight) {
            const S* p = src + size_t(std::min(i, last)) * channels;
            for (int c = 0; c < channels; ++c) sum[c] += p[c] * weight;
        };
        std::fill_n(sum, channels, 0.0);
        if (i0 == i1) {
            add(i0, end - start);
        } else {
            add(i0, i0 + 1 - start);
            for (int i = i0 + 1; i < i1; ++i) add(i, 1.0);
            if (end > i1) add(i1, end - i1);
        }
        float* o = out + size_t(x) * channels;
        for (int c = 0; c < channels; ++c) o[c] = float(sum[c] * scale);
    }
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

// Source rows per work item of a quarter turn: progress is reported before
// every tenth row, and ten neighbouring pixels of a result row are written
// together, which keeps the column-wise writes in the cache.
constexpr int kTurnBand = 10;
// Columns per tile inside a band.
constexpr int kTurnTile = 64;

template <class T>
void quarterTurn(const tbaseImageData* src, tbaseImageData& dst, int angle, tImageScale::ProgressProc progress)
{
    const int w = src->width, h = src->height;
    const int bands = (h + kTurnBand - 1) / kTurnBand;
    auto band = [src, &dst, angle, w, h](int b, void*) {
        const int y0 = b * kTurnBand, y1 = std::min(h, y0 + kTurnBand);
        for (int x0 = 0; x0 < w; x0 += kTurnTile) {
            const int x1 = std::min(w, x0 + kTurnTile);
            for (int y = y0; y < y1; ++y) {
                const T* s = reinterpret_cast<const T*>(src->rows[y]);
                if (angle == 90) {
                    const int col = h - 1 - y;
                    for (int x = x0; x < x1; ++x) reinterpret_cast<T*>(dst.rows[x])[col] = s[x];
                } else {
                    for (int x = x0; x < x1; ++x) reinterpret_cast<T*>(dst.rows[w - 1 - x])[y] = s[x];
                }
            }
        }
    };
    ProgressFn report;
    if (progress) report = [progress, h](int done, int) { progress(std::min(done * kTurnBand, h), h); };
    ComputeParallel::forInterleaved(0, bands, 0, band, nullptr, report, 1);
}

template <class T>
void halfTurn(tbaseImageData* image, tImageScale::ProgressProc progress)
{
    const int w = image->width, h = image->height;
    const int64_t half = int64_t(w) * h / 2;
    int64_t k = 0;
    for (int y = 0; k < half; ++y) {
        T* a = reinterpret_cast<T*>(image->rows[y]);
        T* b = reinterpret_cast<T*>(image->rows[h - 1 - y]);
        for (int x = 0; x < w && k < half; ++x, ++k) {
            if (progress && k % 65536 == 0) reportScaled(progress, k, half);
            std::swap(a[x], b[w - 1 - x]);
        }
    }
}

template <class T>
void mirror(tbaseImageData* image)
{
    for (int y = 0; y < image->height; ++y) {
        T* line = reinterpret_cast<T*>(image->rows[y]);
        std::reverse(line, line + image->width);
    }
}

bool supported(const tbaseImageData* image)
{
    return image && image->rows && image->width > 0 && image->height > 0 &&
           (image->bytesPerPixel == 4 || image->bytesPerPixel == 8);
}

struct Corner {
    double x;
    double y;
};

template <class PX>
void rotateInto(const tbaseImageData* src, tbaseImageData& dst, Corner c0, Corner c1, Corner c2,
                tImageScale::ProgressProc progress)
{
    const double e1x = c1.x - c0.x, e1y = c1.y - c0.y, e2x = c2.x - c0.x, e2y = c2.y - c0.y;
    const double det = e1x * e2y - e1y * e2x;
    if (det == 0) {
        // Corners collapsed onto a line: nothing can be sampled.
        for (int y = 0; y < dst.height; ++y) {
            PX* line = reinterpret_cast<PX*>(dst.rows[y]);
            for (int x = 0; x < dst.width; ++x) invalidBlack(line[x]);
        }
        return;
    }
    const double w = src->width, h = src->height;
    // Rows are independent and the kernels only read the source.
    auto row = [&](int y, void*) {
        PX* line = reinterpret_cast<PX*>(dst.rows[y]);
        const double dy = y - c0.y;
        for (int x = 0; x < dst.width; ++x) {
            const double dx = x - c0.x;
            const double u = (dx * e2y - dy * e2x) / det;
            const double v = (e1x * dy - e1y * dx) / det;
            src->remapPixel<PX>(u * w, v * h, line[x]);
        }
    };
    ProgressFn report;
    if (progress) report = progress;
    ComputeParallel::forInterleaved(0, dst.height, 0, row, nullptr, report, 5);
}

} // namespace

void tImageScale::getScaledRow(const uint8_t* row, float* out, int newWidth, int oldWidth, int channels,
                               int bytesPerSample, int mode)
{
    if (!row || !out || newWidth <= 0 || oldWidth <= 0 || channels <= 0 || channels > kMaxRowChannels) return;
    if (bytesPerSample == 1)
        scaleRow(row, out, newWidth, oldWidth, channels, mode);
    else if (bytesPerSample == 2)
        scaleRow(reinterpret_cast<const uint16_t*>(row), out, newWidth, oldWidth, channels, mode);
}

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

void tImageScale::resizeCopy(tbaseImageData* source, tbaseImageData* target)
{
    if (!source || !target || source == target || !source->rows) return;
    if (target->width != source->width || target->height != source->height || !target->hasMemory()) {
        target->freeMemory();
        const int type = target->pixelType ? target->pixelType : source->pixelType;
        target->setSize(source->width, source->height, type, target->storageKind);
        target->centerX = source->centerX;
        target->centerY = source->centerY;
        target->minSide = source->minSide;
        target->halfDiagonal = source->halfDiagonal;
        target->invHalfDiagonal = source->invHalfDiagonal;
        target->init();
    }
    // Never more than either line holds, should the pixel types differ.
    const size_t bytes = std::min(size_t(target->width) * size_t(target->bytesPerPixel),
                                  size_t(source->width) * size_t(source->bytesPerPixel));
    for (int y = 0; y < target->height; ++y) std::memcpy(target->rows[y], source->rows[y], bytes);
}

bool tImageScale::quarterRotation(tbaseImageData* image, int angle, ProgressProc progress)
{
    if (angle != 90 && angle != 180 && angle != 270) return false;
    if (!supported(image)) return false;
    const bool wide = image->bytesPerPixel == 8;
    if (angle == 180) {
        if (wide)
            halfTurn<uint64_t>(image, progress);
        else
            halfTurn<uint32_t>(image, progress);
        return true;
    }
    tbaseImageData turned(image->height, image->width, image->pixelType);
    if (wide)
        quarterTurn<uint64_t>(image, turned, angle, progress);
    else
        quarterTurn<uint32_t>(image, turned, angle, progress);
    takeOver(image, turned);
    return true;
}

void tImageScale::flipHorizontal(tbaseImageData* image)
{
    if (!image || !image->rows || image->height <= 0 || image->width < 2) return;
    if (image->bytesPerPixel == 8)
        mirror<uint64_t>(image);
    else if (image->bytesPerPixel == 4)
        mirror<uint32_t>(image);
}

void tImageScale::rotate(tbaseImageData* image, bool inner, double angle, ProgressProc progress)
{
    if (angle == 0.0 || !supported(image)) return;
    const double c = std::cos(angle), s = std::sin(angle);
    const double hw = image->width / 2.0, hh = image->height / 2.0;
    auto turn = [&](double x, double y) { return Corner{x * c - y * s, x * s + y * c}; };
    const Corner tl = turn(-hw, -hh), tr = turn(hw, -hh), bl = turn(-hw, hh), br = turn(hw, hh);

    double xs[4] = {tl.x, tr.x, bl.x, br.x}, ys[4] = {tl.y, tr.y, bl.y, br.y};
    std::sort(xs, xs + 4);
    std::sort(ys, ys + 4);
    const int lo = inner ? 1 : 0, hi = inner ? 2 : 3;
    const double minX = xs[lo], minY = ys[lo];
    const int W = std::max(1, int(xs[hi] - minX + 0.5));
    const int H = std::max(1, int(ys[hi] - minY + 0.5));

    tbaseImageData result(W, H, image->pixelType);
    image->interpolationMode = ipBilinear;
    auto relative = [&](Corner k) { return Corner{double(int(k.x - minX)), double(int(k.y - minY))}; };
    if (image->bytesPerPixel == 8)
        rotateInto<pixel16>(image, result, relative(tl), relative(tr), relative(bl), progress);
    else
        rotateInto<pixel8>(image, result, relative(tl), relative(tr), relative(bl), progress);
    takeOver(image, result);
}

} // namespace kvl
