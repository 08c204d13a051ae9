// Area-average reduction and nearest-pixel rescale of reloaded images. The
// reduction reads every input row once, converts it once to floats, and
// keeps two output rows of accumulators (the row being filled and the next
// one, which takes the share of an input row that straddles both). The
// running coverages are kept in double precision so that the rows and
// columns completed always match the output size.
#include "render/AreaReduction.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace kvl {
namespace {

// One component type: how a pixel is read, tested for data and written.
template <class T>
struct IntegerChannels {
    static constexpr double maxValue = double(T(~T(0)));
    static float value(T v) { return float(v); }
    static bool noData(const T* px, int channels) { return channels == 4 && px[3] == T(~T(0)); }
    // Integer part of mean + 0.5: the division in single, the sum in double.
    static T store(float mean) { return T(std::min(maxValue, std::max(0.0, double(mean) + 0.5))); }
    static void empty(T* px, int channels)
    {
        std::fill(px, px + channels, T(0));
        if (channels == 4)
            px[3] = T(~T(0));
    }
};

// Signed 16-bit colour (values below 0 are real); the alpha keeps the
// unsigned no-data marks of the 16-bit type.
struct SignedChannels {
    static float value(int16_t v) { return float(v); }
    static bool noData(const int16_t* px, int) { return uint16_t(px[3]) >= kAlpha16NoData; }
    static int16_t store(float mean) { return int16_t(std::min(32767.0, std::max(-32768.0, double(mean) + 0.5))); }
    static void empty(int16_t* px, int)
    {
        px[0] = px[1] = px[2] = 0;
        px[3] = int16_t(0xFFFF);
    }
};

template <class T>
struct FloatChannels {
    static float value(T v) { return float(v); }
    static bool noData(const T* px, int) { return !(float(px[3]) > 0.f); }
    static T store(float mean) { return T(mean); }
    static void empty(T* px, int)
    {
        px[0] = px[1] = px[2] = T(0.f);
        px[3] = T(-1.f);
    }
};

template <class T, class Traits>
void reduceRows(const tbaseImageData& src, tbaseImageData& dst, int channels)
{
    const int w1 = src.width, h1 = src.height, w0 = dst.width, h0 = dst.height;
    const int C = channels;
    const double rx = double(w1) / w0;
    const double ry = double(h1) / h0;
    const double threshold = rx * ry * 0.5;

    // One extra column takes the share of the last input column that
    // spills past the last output column; it is never written out.
    std::vector<float> rowA(size_t(w0 + 1) * C, 0.f), rowB(size_t(w0 + 1) * C, 0.f);
    std::vector<float> weightA(size_t(w0 + 1), 0.f), weightB(size_t(w0 + 1), 0.f);
    std::vector<float> values(size_t(w1) * C);
    float* a = rowA.data();
    float* b = rowB.data();
    float* d = weightA.data();
    float* e = weightB.data();

    int r = 0;
    auto flush = [&] {
        if (r < h0) {
            T* out = dst.line<T>(r);
            for (int c = 0; c < w0; ++c) {
                const float w = d[c];
                if (double(w) > threshold) {
                    for (int k = 0; k < C; ++k)
                        out[c * C + k] = Traits::store(a[c * C + k] / w);
                } else {
                    Traits::empty(out + c * C, C);
                }
            }
        }
        ++r;
        std::fill(a, a + size_t(w0 + 1) * C, 0.f);
        std::fill(d, d + w0 + 1, 0.f);
        std::swap(a, b);
        std::swap(d, e);
    };

    double v = ry;
    for (int y = 0; y < h1; ++y) {
        const float fy = float(std::min(v, 1.0));
        const float gy = 1.f - fy;
        const bool straddles = fy < 1.f;
        const T* in = src.line<T>(y);
        for (int i = 0; i < w1 * C; ++i)
            values[size_t(i)] = Traits::value(in[i]);

        auto add = [&](int c, float share, const float* px) {
            d[c] += share * fy;
            for (int k = 0; k < C; ++k)
                a[c * C + k] += px[k] * share * fy;
            if (straddles) {
                e[c] += share * gy;
                for (int k = 0; k < C; ++k)
                    b[c * C + k] += px[k] * share * gy;
            }
        };
        int c = 0;
        double h = rx;
        for (int x = 0; x < w1; ++x) {
            const bool hasData = !Traits::noData(in + size_t(x) * C, C);
            const float* px = values.data() + size_t(x) * C;
            if (h > 1.0) {
                if (hasData)
                    add(c, 1.f, px);
                h -= 1.0;
            } else {
                const float share = float(h);
                const int next = std::min(c + 1, w0);
                if (hasData) {
                    add(c, share, px);
                    add(next, 1.f - share, px);
                }
                c = next;
                h += rx - 1.0;
            }
        }
        if (y == h1 - 1 || v <= 1.0) {
            flush();
            v += ry;
        }
        v -= 1.0;
    }
    // Rounding can leave the last output row to the other accumulator.
    while (r < h0)
        flush();
}

} // namespace

bool reduceArea(const tbaseImageData& src, tbaseImageData& dst)
{
    if (dst.width < 1 || dst.height < 1 || src.width < dst.width || src.height < dst.height ||
        src.pixelType != dst.pixelType || src.bytesPerPixel != dst.bytesPerPixel || !src.hasMemory() ||
        !dst.hasMemory())
        return false;
    switch (src.pixelType) {
    case pxBGRA16:
        reduceRows<uint16_t, IntegerChannels<uint16_t>>(src, dst, 4);
        return true;
    case pxBGRA16S:
        reduceRows<int16_t, SignedChannels>(src, dst, 4);
        return true;
    case pxBGRAHalf:
        reduceRows<half, FloatChannels<half>>(src, dst, 4);
        return true;
    case pxBGRAFloat:
        reduceRows<float, FloatChannels<float>>(src, dst, 4);
        return true;
    default:
        // One byte per channel: BGRA, BGR, grey.
        if (src.channels < 1 || src.bytesPerPixel != src.channels)
            return false;
        reduceRows<uint8_t, IntegerChannels<uint8_t>>(src, dst, src.channels);
        return true;
    }
}

void rescaleNearest(const tbaseImageData& src, tbaseImageData& dst)
{
    if (dst.width < 1 || dst.height < 1 || src.width < 1 || src.height < 1 ||
        src.bytesPerPixel != dst.bytesPerPixel || !src.hasMemory() || !dst.hasMemory())
        return;
    const int bpp = dst.bytesPerPixel;
    std::vector<int> columns(size_t(dst.width));
    for (int x = 0; x < dst.width; ++x)
        columns[size_t(x)] = std::min(src.width - 1, int((x + 0.5) * src.width / dst.width));
    for (int y = 0; y < dst.height; ++y) {
        const int sy = std::min(src.height - 1, int((y + 0.5) * src.height / dst.height));
        const uint8_t* in = src.line(sy);
        uint8_t* out = dst.line(y);
        for (int x = 0; x < dst.width; ++x)
            std::memcpy(out + size_t(x) * bpp, in + size_t(columns[size_t(x)]) * bpp, size_t(bpp));
    }
}

} // namespace kvl
