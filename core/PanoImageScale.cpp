// The pixel operations of kvl::PanoImage: rescaling (area averaging and
// separable resampling), fast bilinear reduction, block averages, cropping,
// tiles, emboss and opaque alpha. Each builds its result in a new image (emboss
// copies it back), so the source is only read.
#include "core/PanoImage.h"

#include "core/AreaReduction.h"
#include "core/ImageScale.h"
#include "core/ThreadPool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kvl {

namespace {

// Result rows of an area-averaging reduction per parallel item.
constexpr int kAverageBandRows = 32;

// Area-averaging reduction (both sides shrink). Result rows are independent:
// bands of them go to the workers (inline when the pool is busy, as while
// photos load), each with its own sums.
template <class S, class D>
void areaAverage(const PanoImage& src, PanoImage& dst)
{
    const AreaReduction reduction(src.width, src.height, dst.width, dst.height);
    const int NW = dst.width, NH = dst.height;
    auto band = [&](int b, void*) {
        std::vector<float> sums(size_t(NW) * 5);
        const int bandEnd = std::min(NH, (b + 1) * kAverageBandRows);
        for (int Y = b * kAverageBandRows; Y < bandEnd; ++Y)
            reduction.row<S, D>(Y, src.rows, 0, sums.data(), dst.line<D>(Y));
    };
    ComputeParallel::forInterleaved(0, (NH + kAverageBandRows - 1) / kAverageBandRows, 0, band, nullptr);
}

// Separable resampling: each source row to the new width, then rows
// interpolated (enlarging), averaged (reducing) or taken (equal).
void separable(const PanoImage& src, PanoImage& dst)
{
    const int W = src.width, H = src.height, NW = dst.width, NH = dst.height;
    const int bps = src.bytesPerPixel == 8 ? 2 : 1;
    const size_t n = size_t(NW) * 4;
    // Two resampled rows, by source index; a new row never replaces `keep`,
    // the row the caller still holds.
    std::vector<float> cache[2] = {std::vector<float>(n), std::vector<float>(n)};
    int cached[2] = {-1, -1};
    auto row = [&](int y, int keep = -1) -> const float* {
        for (int i = 0; i < 2; ++i)
            if (cached[i] == y)
                return cache[i].data();
        const int slot = cached[0] == keep ? 1 : cached[1] == keep ? 0 : (cached[0] < cached[1] ? 0 : 1);
        tImageScale::getScaledRow(src.rows[y], cache[slot].data(), NW, W, 4, bps, ipBilinear);
        cached[slot] = y;
        return cache[slot].data();
    };
    const float ry = float(H) / float(NH);
    std::vector<float> acc(n);
    for (int y = 0; y < NH; ++y) {
        if (NH > H) {
            const float p = float(y) * ry;
            const int r = int(std::floor(p));
            if (r >= H - 1) {
                const float* a = row(H - 1);
                std::copy(a, a + n, acc.begin());
            } else {
                const float f = p - float(r);
                const float* a = row(r);
                const float* b = row(r + 1, r);
                for (size_t i = 0; i < n; ++i)
                    acc[i] = a[i] + (b[i] - a[i]) * f;
            }
        } else if (NH < H) {
            const float top = float(y) * ry, bottom = std::min(float(H), float(y + 1) * ry);
            std::fill(acc.begin(), acc.end(), 0.0f);
            for (int r = int(std::floor(top)); r < H && float(r) < bottom; ++r) {
                const float cover = std::min(bottom, float(r + 1)) - std::max(top, float(r));
                if (cover <= 0)
                    continue;
                const float* a = row(r);
                for (size_t i = 0; i < n; ++i)
                    acc[i] += a[i] * cover;
            }
            const float inv = 1.0f / ry;
            for (float& v : acc)
                v *= inv;
        } else {
            const float* a = row(y);
            std::copy(a, a + n, acc.begin());
        }
        if (dst.bytesPerPixel == 8) {
            uint16_t* out = dst.line<uint16_t>(y);
            for (size_t i = 0; i < n; ++i)
                out[i] = uint16_t(std::clamp(acc[i], 0.0f, 65280.0f) + 0.5f);
        } else {
            const float scale = bps == 2 ? 1.0f / 256.0f : 1.0f;
            uint8_t* out = dst.line(y);
            for (size_t i = 0; i < n; ++i)
                out[i] = uint8_t(std::clamp(acc[i] * scale, 0.0f, 255.0f) + 0.5f);
        }
    }
}

} // namespace

PanoImage* PanoImage::scale(int newWidth, int newHeight, tPixelType type)
{
    if (type == 0)
        type = tPixelType(pixelType);
    if ((bytesPerPixel != 4 && bytesPerPixel != 8) || (type != pixelType && type != pxBGRA8) || !hasMemory() ||
        newWidth <= 0 || newHeight <= 0)
        return nullptr;
    std::unique_ptr<PanoImage> result(new PanoImage(newWidth, newHeight, type));
    if (newWidth < width && newHeight < height) {
        if (bytesPerPixel == 4)
            areaAverage<uint8_t, uint8_t>(*this, *result);
        else if (result->bytesPerPixel == 8)
            areaAverage<uint16_t, uint16_t>(*this, *result);
        else
            areaAverage<uint16_t, uint8_t>(*this, *result);
    } else {
        separable(*this, *result);
    }
    result->setProfile(iccProfile, iccProfileSize);
    return result.release();
}

PanoImage* PanoImage::fastDownScale8bit(int newWidth, int newHeight)
{
    if (newWidth <= 0 || newHeight <= 0 || !hasMemory() || (bytesPerPixel != 4 && bytesPerPixel != 8))
        return nullptr;
    std::unique_ptr<PanoImage> result(new PanoImage(newWidth, newHeight, pxBGRA8));
    interpolationMode = ipBilinear;
    const double sx = double(width) / newWidth, sy = double(height) / newHeight;
    for (int y = 0; y < newHeight; ++y) {
        pixel8* out = result->line<pixel8>(y);
        const double py = y * sy + 0.25 * sy;
        for (int x = 0; x < newWidth; ++x) {
            const double px = x * sx + 0.25 * sx;
            if (bytesPerPixel == 4) {
                remapPixel<pixel8>(px, py, out[x]);
            } else {
                pixel16 s;
                remapPixel<pixel16>(px, py, s);
                for (int c = 0; c < 4; ++c)
                    out[x].c[c] = uint8_t(s.c[c] >> 8);
            }
        }
    }
    return result.release();
}

template <class PX>
void PanoImage::averageArea(int x, int y, int size, pixel8& out, int offset) const
{
    using C = typename PX::component_type;
    const int maxValue = sizeof(C) == 1 ? 255 : 65535;
    const int x0 = std::max(x, 0), x1 = std::min(x + size, width - 1);
    const int y0 = std::max(y, 0), y1 = std::min(y + size, height - 1);
    auto value = [offset, maxValue](C v) { return offset ? std::clamp(int(v) + offset, 0, maxValue) : int(v); };
    // The sums in whole numbers first: single-precision sums of whole
    // numbers are exact while they stay at or below 2^24, so there the two
    // agree to the bit; only blocks whose sums go beyond are summed again in
    // single precision, in the same order.
    auto eachPixel = [&](auto&& add) {
        for (int j = y0; j < y1; ++j) {
            const C* row = line<C>(j);
            for (int i = x0; i < x1; ++i) {
                const C* p = row + 4 * i;
                if (int(p[3]) != maxValue) add(p);
            }
        }
    };
    int64_t whole[3] = {0, 0, 0};
    int count = 0;
    eachPixel([&](const C* p) {
        whole[0] += value(p[0]);
        whole[1] += value(p[1]);
        whole[2] += value(p[2]);
        ++count;
    });
    if (count == 0) {
        out.c[0] = out.c[1] = out.c[2] = out.c[3] = 255;
        return;
    }
    constexpr int64_t kExactFloatSum = int64_t(1) << 24;
    float sum[3] = {float(whole[0]), float(whole[1]), float(whole[2])};
    if (std::max({whole[0], whole[1], whole[2]}) > kExactFloatSum) {
        sum[0] = sum[1] = sum[2] = 0.0f;
        eachPixel([&](const C* p) {
            for (int c = 0; c < 3; ++c)
                sum[c] += float(value(p[c]));
        });
    }
    for (int c = 0; c < 3; ++c) {
        const int mean = int(sum[c] / float(count));
        out.c[c] = uint8_t(sizeof(C) == 1 ? mean : mean >> 8);
    }
    out.c[3] = 0;
}

template void PanoImage::averageArea<pixel8>(int, int, int, pixel8&, int) const;
template void PanoImage::averageArea<pixel16>(int, int, int, pixel8&, int) const;

PanoImage* PanoImage::scale(int factor, bool, bool)
{
    if (factor <= 0 || !hasMemory() || (bytesPerPixel != 4 && bytesPerPixel != 8))
        return nullptr;
    const int nw = std::max(1, width / factor), nh = std::max(1, height / factor);
    std::unique_ptr<PanoImage> result(new PanoImage(nw, nh, pxBGRA8));
    for (int y = 0; y < nh; ++y) {
        pixel8* out = result->line<pixel8>(y);
        for (int x = 0; x < nw; ++x) {
            if (bytesPerPixel == 4)
                averageArea<pixel8>(x * factor, y * factor, factor, out[x], 0);
            else
                averageArea<pixel16>(x * factor, y * factor, factor, out[x], 0);
        }
    }
    return result.release();
}

PanoImage* PanoImage::crop(_trect r)
{
    int l = std::min(r.left, r.right), t = std::min(r.top, r.bottom);
    int R = std::max(r.left, r.right), B = std::max(r.top, r.bottom);
    if (R < 0 || B < 0 || t >= height || l >= width || !hasMemory())
        return nullptr;
    l = std::max(l, 0);
    t = std::max(t, 0);
    R = std::min(R, width - 1);
    B = std::min(B, height - 1);
    std::unique_ptr<PanoImage> result(new PanoImage(R - l + 1, B - t + 1, tPixelType(pixelType)));
    const size_t bytes = size_t(result->width) * size_t(bytesPerPixel);
    for (int y = t; y <= B; ++y)
        std::memcpy(result->rows[y - t], rows[y] + size_t(l) * size_t(bytesPerPixel), bytes);
    result->setProfile(iccProfile, iccProfileSize);
    return result.release();
}

namespace {

// The block averages of an 8-bit tile, a result row at a time: the same
// blocks, pixels and sums as averageArea gives one by one, without its
// setup per block. Whole-number sums of at most 256 x 256 bytes stay within
// what single precision holds exactly, so the mean is that of averageArea.
constexpr int kRowSumsMaxFactor = 256;

// The blue, green and red sums of count 8-bit pixels from p on, each value
// shifted by offset and clamped to 0..255 when shifted, and how many of the
// pixels hold data: the same whole numbers a pixel at a time gives.
template <bool shifted>
inline void addPixelRun(const uint8_t* p, int count, int offset, int32_t& b, int32_t& g, int32_t& rd, int32_t& n)
{
    int k = 0;
#if defined(__SSE2__)
    // Four pixels at a time: a saturating add and subtract are the clamp of
    // the shift, pixels without data are cleared, and each colour is summed
    // by the byte-sum instruction once the other bytes are masked off.
    if (count >= 4) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
        const __m128i low = _mm_set1_epi32(0xFF);
        const __m128i up = _mm_set1_epi8(char(uint8_t(std::clamp(offset, 0, 255))));
        const __m128i down = _mm_set1_epi8(char(uint8_t(std::clamp(-offset, 0, 255))));
        // Pixels without data counted per lane (their mask is -1): a bit
        // count of the mask would be a library call every four pixels.
        __m128i sb = zero, sg = zero, sr = zero, empty = zero;
        for (; k + 4 <= count; k += 4) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * k));
            const __m128i noData = _mm_cmpeq_epi32(_mm_and_si128(v, alpha), alpha);
            if (shifted)
                v = _mm_subs_epu8(_mm_adds_epu8(v, up), down);
            v = _mm_andnot_si128(noData, v);
            sb = _mm_add_epi64(sb, _mm_sad_epu8(_mm_and_si128(v, low), zero));
            sg = _mm_add_epi64(sg, _mm_sad_epu8(_mm_and_si128(_mm_srli_epi32(v, 8), low), zero));
            sr = _mm_add_epi64(sr, _mm_sad_epu8(_mm_and_si128(_mm_srli_epi32(v, 16), low), zero));
            empty = _mm_sub_epi32(empty, noData);
        }
        auto total = [](__m128i v) { return int32_t(_mm_cvtsi128_si32(v) + _mm_cvtsi128_si32(_mm_srli_si128(v, 8))); };
        b += total(sb);
        g += total(sg);
        rd += total(sr);
        int32_t lanes[4];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), empty);
        n += k - (lanes[0] + lanes[1] + lanes[2] + lanes[3]);
    }
#endif
    auto value = [offset](int v) { return shifted ? std::clamp(v + offset, 0, 255) : v; };
    for (p += 4 * k; k < count; ++k, p += 4) {
        if (p[3] == 255)
            continue;
        b += value(p[0]);
        g += value(p[1]);
        rd += value(p[2]);
        ++n;
    }
}

template <bool shifted>
void tileRows8(const PanoImage& src, _trect r, int factor, int offset, PanoImage& result)
{
    const int nw = result.width, nh = result.height;
    std::vector<int32_t> sums(size_t(nw) * 3);
    std::vector<int32_t> counts(static_cast<size_t>(nw));
    // Columns of whole blocks start inside the image: i from first to last.
    int first = 0;
    while (first < nw && r.left + first * factor < 0)
        ++first;
    int last = first;
    while (last < nw && r.left + last * factor < src.width)
        ++last;
    for (int j = 0; j < nh; ++j) {
        const int by = r.top + j * factor;
        if (by < 0 || by >= src.height)
            continue;
        std::fill(sums.begin(), sums.end(), 0);
        std::fill(counts.begin(), counts.end(), 0);
        const int y1 = std::min(by + factor, src.height - 1);
        for (int y = by; y < y1; ++y) {
            const uint8_t* row = src.line(y);
            for (int i = first; i < last; ++i) {
                const int bx = r.left + i * factor;
                const int x1 = std::min(bx + factor, src.width - 1);
                int32_t b = 0, g = 0, rd = 0, n = 0;
                if (x1 > bx)
                    addPixelRun<shifted>(row + 4 * bx, x1 - bx, offset, b, g, rd, n);
                int32_t* s = sums.data() + 3 * i;
                s[0] += b;
                s[1] += g;
                s[2] += rd;
                counts[size_t(i)] += n;
            }
        }
        pixel8* out = result.line<pixel8>(j);
        for (int i = first; i < last; ++i) {
            const int32_t count = counts[size_t(i)];
            if (count == 0) {
                out[i].c[0] = out[i].c[1] = out[i].c[2] = out[i].c[3] = 255;
                continue;
            }
            const int32_t* s = sums.data() + 3 * i;
            for (int c = 0; c < 3; ++c)
                out[i].c[c] = uint8_t(int(float(s[c]) / float(count)));
            out[i].c[3] = 0;
        }
    }
}

} // namespace

PanoImage* PanoImage::scale2tile(_trect r, int factor, int offset)
{
    if (factor <= 0)
        return nullptr;
    const int nw = std::max(1, (r.right - r.left) / factor), nh = std::max(1, (r.bottom - r.top) / factor);
    std::unique_ptr<PanoImage> result(new PanoImage(nw, nh, pxBGRA8));
    for (int y = 0; y < nh; ++y)
        std::memset(result->rows[y], 255, size_t(nw) * 4);
    if (!hasMemory() || (bytesPerPixel != 4 && bytesPerPixel != 8))
        return result.release();
    if (bytesPerPixel == 4 && factor <= kRowSumsMaxFactor) {
        if (offset)
            tileRows8<true>(*this, r, factor, offset, *result);
        else
            tileRows8<false>(*this, r, factor, offset, *result);
        return result.release();
    }
    // Blocks are sampled only where they start inside the image.
    for (int j = 0; j < nh; ++j) {
        const int by = r.top + j * factor;
        if (by < 0 || by >= height)
            continue;
        pixel8* out = result->line<pixel8>(j);
        for (int i = 0; i < nw; ++i) {
            const int bx = r.left + i * factor;
            if (bx < 0 || bx >= width)
                continue;
            if (bytesPerPixel == 4)
                averageArea<pixel8>(bx, by, factor, out[i], offset);
            else
                averageArea<pixel16>(bx, by, factor, out[i], offset);
        }
    }
    return result.release();
}

namespace {

template <class C>
void embossInto(const PanoImage& src, PanoImage& dst)
{
    const long M = sizeof(C) == 1 ? 128 : 32768;
    const long noData = sizeof(C) == 1 ? 255 : 65535;
    const int W = src.width, H = src.height;
    auto at = [&](int x, int y) { return src.line<C>(y) + 4 * x; };
    for (int y = 0; y < H; ++y) {
        C* out = dst.line<C>(y);
        for (int x = 0; x < W; ++x) {
            const C* c = at(x > 0 ? x - 1 : 0, y);
            C* o = out + 4 * x;
            if (long(c[3]) == noData) {
                std::memcpy(o, c, 4 * sizeof(C));
                continue;
            }
            auto neighbour = [&](int nx, int ny) {
                const C* p = (nx < 0 || ny < 0 || nx >= W || ny >= H) ? at(x, y) : at(nx, ny);
                return long(p[3]) == noData ? c : p;
            };
            const C* up = neighbour(x, y - 1);
            const C* right = neighbour(x + 1, y);
            const C* down = neighbour(x, y + 1);
            for (int ch = 0; ch < 3; ++ch) {
                const long e = std::clamp(long(c[ch]) + up[ch] - right[ch] - down[ch] + M, 0L, 2 * M - 1);
                o[ch] = C((long(c[ch]) + 3 * e) >> 2);
            }
            o[3] = c[3];
        }
    }
}

} // namespace

void PanoImage::emboss()
{
    if (!hasMemory() || (bytesPerPixel != 4 && bytesPerPixel != 8))
        return;
    PanoImage copy(width, height, tPixelType(pixelType));
    if (bytesPerPixel == 8)
        embossInto<uint16_t>(*this, copy);
    else
        embossInto<uint8_t>(*this, copy);
    tImageScale::resizeCopy(&copy, this);
}

void PanoImage::clear_alpha()
{
    if (!hasMemory())
        return;
    if (bytesPerPixel == 4) {
        for (int y = 0; y < height; ++y) {
            uint8_t* p = rows[y];
            for (int x = 0; x < width; ++x)
                p[4 * x + 3] = 0;
        }
    } else if (bytesPerPixel == 8) {
        for (int y = 0; y < height; ++y) {
            uint16_t* p = line<uint16_t>(y);
            for (int x = 0; x < width; ++x)
                p[4 * x + 3] = 0;
        }
    }
}

} // namespace kvl
