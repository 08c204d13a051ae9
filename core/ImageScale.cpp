// Quarter turns, free rotation and mirroring of in-memory images, and the
// one-row resampler the rescalers share. The rescalers through a temporary
// file are in imageio/ImageScaleCache.cpp.
#include "core/ImageScale.h"

#include "core/ImageData.h"
#include "core/Pixel.h"
#include "core/RotateRows.h"
#include "core/ThreadPool.h"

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

bool supported(const tbaseImageData* image) { return tImageScale::supports(image); }

struct Corner {
    double x;
    double y;
};

// Result rows and columns per tile of the free rotation, and the rows
// between its progress reports (the band is a multiple of them).
constexpr int kRotateProgressRows = 5;
constexpr int kRotateBand = 4 * kRotateProgressRows;
constexpr int kRotateTile = 128;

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
    const RotationFrame frame{c0.x, c0.y, e1x, e1y, e2x, e2y, det};
    const int W = dst.width, H = dst.height;
    // Rows are independent and the kernels only read the source. A band of
    // rows is done in columns of tiles: a turned row crosses many source rows
    // and reads only a short run of each, so the next rows of the tile find
    // those source lines still in the cache.
    auto band = [&](int b, void*) {
        const int y0 = b * kRotateBand, y1 = std::min(H, y0 + kRotateBand);
        for (int x0 = 0; x0 < W; x0 += kRotateTile) {
            const int x1 = std::min(W, x0 + kRotateTile);
            for (int y = y0; y < y1; ++y)
                rotateSpan(*src, frame, y, x0, x1, reinterpret_cast<PX*>(dst.rows[y]));
        }
    };
    // Progress before every fifth row, as a row loop would report it.
    ProgressFn report;
    if (progress)
        report = [progress, H](int b, int) {
            for (int y = b * kRotateBand, end = std::min(H, y + kRotateBand); y < end; y += kRotateProgressRows)
                progress(y, H);
        };
    ComputeParallel::forInterleaved(0, (H + kRotateBand - 1) / kRotateBand, 0, band, nullptr, report, 1);
}

} // namespace

bool tImageScale::supports(const tbaseImageData* image)
{
    return image && image->rows && image->width > 0 && image->height > 0 &&
           (image->bytesPerPixel == 4 || image->bytesPerPixel == 8);
}

void tImageScale::getScaledRow(const uint8_t* row, float* out, int newWidth, int oldWidth, int channels,
                               int bytesPerSample, int mode)
{
    if (!row || !out || newWidth <= 0 || oldWidth <= 0 || channels <= 0 || channels > kMaxRowChannels) return;
    if (bytesPerSample == 1)
        scaleRow(row, out, newWidth, oldWidth, channels, mode);
    else if (bytesPerSample == 2)
        scaleRow(reinterpret_cast<const uint16_t*>(row), out, newWidth, oldWidth, channels, mode);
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
