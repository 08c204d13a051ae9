#include "project/Mask.h"

#include "blend/DistanceTransform.h"
#include "core/Pixel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace kvl {

namespace {

// Integer alphas are inverted: these mark a pixel without data.
constexpr uint8_t kNoData8 = 255;
constexpr uint16_t kNoData16 = 65535;
// 16-bit alphas from here on count as no data.
constexpr uint16_t kNoData16From = 65280;
// Largest weights the integer types receive, one step short of no data.
constexpr float kFullWeight8 = 254.0f;
constexpr float kFullWeight16 = 65279.0f;
// Smallest plain alphas of half and float weights: a weight never reaches 0,
// which would read as no data.
const float kMinWeightHalf = std::ldexp(1.0f, -9);
const float kMinWeightFloat = std::ldexp(1.0f, -15);
// Starting value of the distance grid where a pixel holds data.
constexpr float kFar = 1e32f;

inline uint16_t& alpha16(uint8_t* px) { return reinterpret_cast<uint16_t*>(px)[3]; }
inline half& alphaHalf(uint8_t* px) { return reinterpret_cast<half*>(px)[3]; }
inline float& alphaFloat(uint8_t* px) { return reinterpret_cast<float*>(px)[3]; }

bool isWordType(int32_t type) { return type == pxBGRA16 || type == pxBGRA16S; }

// Whether the pixel at px holds data, for the four-channel types; other types
// count as holding data.
bool hasData(int32_t type, uint8_t* px)
{
    switch (type) {
    case pxBGRA8:
        return px[3] != kNoData8;
    case pxBGRA16:
    case pxBGRA16S:
        return alpha16(px) < kNoData16From;
    case pxBGRAHalf:
        return float(alphaHalf(px)) > 0.0f;
    case pxBGRAFloat:
        return alphaFloat(px) > 0.0f;
    default:
        return true;
    }
}

bool weightable(int32_t type)
{
    return type == pxBGRA8 || isWordType(type) || type == pxBGRAHalf || type == pxBGRAFloat;
}

// Stores the weight w (1 full, 0 none) of a pixel that holds data; the
// integer types take the inverted weight inv = 1 - w as the caller computed it.
void storeWeight(int32_t type, uint8_t* px, float w, double inv, float minHalf, float minFloat)
{
    switch (type) {
    case pxBGRA8:
        px[3] = uint8_t(std::clamp(int(inv * kFullWeight8), 0, int(kFullWeight8)));
        break;
    case pxBGRA16:
    case pxBGRA16S:
        alpha16(px) = uint16_t(std::clamp(int(inv * kFullWeight16), 0, int(kFullWeight16)));
        break;
    case pxBGRAHalf:
        alphaHalf(px) = half(std::max(w, minHalf));
        break;
    case pxBGRAFloat:
        alphaFloat(px) = std::max(w, minFloat);
        break;
    default:
        break;
    }
}

} // namespace

Mask::~Mask() { clear(); }

BinaryImage* Mask::newBitmap(int32_t width, int32_t height)
{
    auto* b = new BinaryImage;
    b->width = std::max(width, 0);
    b->height = std::max(height, 0);
    b->bytesPerLine = (b->width + 7) / 8;
    const size_t bytes = size_t(b->bytesPerLine) * size_t(b->height);
    try {
        b->data = new uint8_t[std::max<size_t>(bytes, 1)];
    } catch (...) {
        delete b;
        throw;
    }
    std::memset(b->data, 0, std::max<size_t>(bytes, 1));
    return b;
}

void Mask::deleteBitmap(BinaryImage* b)
{
    if (!b) return;
    delete[] b->data;
    delete b;
}

void Mask::clear()
{
    deleteBitmap(bitmap);
    bitmap = nullptr;
}

void Mask::set(BinaryImage* newBitmap)
{
    if (newBitmap == bitmap) return;
    clear();
    bitmap = newBitmap;
}

void Mask::copy(const Mask& other)
{
    if (&other == this) return;
    BinaryImage* c = nullptr;
    if (other.bitmap) {
        const BinaryImage& o = *other.bitmap;
        c = newBitmap(o.width, o.height);
        const size_t rowBytes = size_t(std::min(c->bytesPerLine, o.bytesPerLine));
        for (int32_t y = 0; y < c->height; ++y)
            std::memcpy(c->data + size_t(y) * c->bytesPerLine, o.data + size_t(y) * o.bytesPerLine, rowBytes);
    }
    clear();
    bitmap = c;
}

void Mask::apply(tbaseImageData* image) const
{
    if (!bitmap || !image || !image->rows) return;
    const int32_t type = image->pixelType;
    if (type != pxBGRA8 && type != pxBGRA16) return;
    const BinaryImage& b = *bitmap;
    const int32_t w = image->width, h = image->height;
    if (w <= 0 || h <= 0 || b.width <= 0 || b.height <= 0) return;
    const int bpp = image->bytesPerPixel;
    for (int32_t y = 0; y < h; ++y) {
        const int32_t my = int32_t(int64_t(y) * b.height / h);
        uint8_t* row = image->rows[y];
        for (int32_t x = 0; x < w; ++x) {
            const int32_t mx = int32_t(int64_t(x) * b.width / w);
            uint8_t* px = row + size_t(x) * bpp;
            const bool masked = bit(b, mx, my);
            if (type == pxBGRA8) {
                if (masked)
                    px[3] = kNoData8;
                else if (px[3] != kNoData8)
                    px[3] = 0;
            } else {
                if (masked)
                    alpha16(px) = kNoData16;
                else if (alpha16(px) < kNoData16From)
                    alpha16(px) = 0;
            }
        }
    }
}

BinaryImage* Mask::extract(const tbaseImageData* image)
{
    if (!image || !image->rows || image->width <= 0 || image->height <= 0) return nullptr;
    const int32_t type = image->pixelType;
    if (type != pxBGRA8 && type != pxBGRA16) return nullptr;
    BinaryImage* b = nullptr;
    const int bpp = image->bytesPerPixel;
    for (int32_t y = 0; y < image->height; ++y) {
        uint8_t* row = image->rows[y];
        for (int32_t x = 0; x < image->width; ++x) {
            uint8_t* px = row + size_t(x) * bpp;
            if (hasData(type, px)) continue;
            if (!b) b = newBitmap(image->width, image->height);
            setBit(*b, x, y);
        }
    }
    return b;
}

int Mask::createAlphaBlendChannel(tbaseImageData* image) const
{
    if (!image || !image->rows || image->width <= 0 || image->height <= 0) return 0;
    const int32_t type = image->pixelType;
    if (!weightable(type)) return 0;
    const int32_t w = image->width, h = image->height;
    const int bpp = image->bytesPerPixel;

    if (!bitmap) {
        // Falloff from the centre (weight 1) to the border (weight 0).
        const float hw = float(w) / 2.0f, hh = float(h) / 2.0f;
        for (int32_t y = 0; y < h; ++y) {
            const float v = (float(y) - hh) / hh;
            uint8_t* row = image->rows[y];
            for (int32_t x = 0; x < w; ++x) {
                uint8_t* px = row + size_t(x) * bpp;
                if (!hasData(type, px)) continue;
                const float u = (float(x) - hw) / hw;
                const float f = std::clamp(1.0f - (1.0f - u * u) * (1.0f - v * v), 0.0f, 1.0f);
                storeWeight(type, px, 1.0f - f, f, kMinWeightHalf, kMinWeightFloat);
            }
        }
        return 0;
    }

    apply(image);

    // Squared distance of every pixel from the nearest pixel without data or
    // the frame around the image.
    const int32_t gw = w + 2, gh = h + 2;
    std::vector<float> grid(size_t(gw) * size_t(gh), 0.0f);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = image->rows[y];
        float* g = grid.data() + size_t(y + 1) * gw + 1;
        for (int32_t x = 0; x < w; ++x)
            g[x] = hasData(type, row + size_t(x) * bpp) ? kFar : 0.0f;
    }
    const size_t len = static_cast<size_t>(std::max(gw, gh));
    std::vector<float> f(len), d(len), z(len + 1);
    std::vector<int32_t> v(len);
    ZTRenderer::edt work{f.data(), d.data(), v.data(), z.data()};
    float lo = kFar, hi = -kFar;
    float ignoreLo = kFar, ignoreHi = -kFar;
    for (int32_t x = 0; x < gw; ++x) {
        for (int32_t y = 0; y < gh; ++y) f[size_t(y)] = grid[size_t(y) * gw + x];
        ZTRenderer::NFT_2::DT_1D(gh, work, ignoreLo, ignoreHi);
        for (int32_t y = 0; y < gh; ++y) grid[size_t(y) * gw + x] = d[size_t(y)];
    }
    for (int32_t y = 0; y < gh; ++y) {
        float* g = grid.data() + size_t(y) * gw;
        std::copy(g, g + gw, f.begin());
        ZTRenderer::NFT_2::DT_1D(gw, work, lo, hi);
        std::copy(d.begin(), d.begin() + gw, g);
    }
    double dmin = std::sqrt(double(lo)), dmax = std::sqrt(double(hi));
    const double half = 0.5 * std::sqrt(double(w) * w + double(h) * h);
    if (dmax > 0.66 * half) {
        dmin = 0.0;
        dmax = half;
    }
    if (!(dmin >= 0.0 && dmax - dmin > 0.0)) return 0;
    const double range = dmax - dmin;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = image->rows[y];
        const float* g = grid.data() + size_t(y + 1) * gw + 1;
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* px = row + size_t(x) * bpp;
            if (!hasData(type, px)) continue;
            const double t = std::clamp((std::sqrt(double(g[x])) - dmin) / range, 0.0, 1.0);
            storeWeight(type, px, float(t), 1.0 - t, kMinWeightHalf, kMinWeightFloat);
        }
    }
    return 0;
}

} // namespace kvl
