#include "project/Mask.h"

#include "blend/DistanceTransform.h"
#include "core/Pixel.h"
#include "core/ThreadPool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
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

// Columns transformed together in the column pass.
constexpr int kColumnBatch = 16;

// One worker's arrays of the distance transform and the extremes its rows
// reported.
struct TransformScratch {
    std::vector<float> f, d, z;
    std::vector<int32_t> v;
    std::vector<float> batch; // kColumnBatch gathered columns
    float lo = kFar, hi = -kFar;

    ZTRenderer::edt prepare(size_t len)
    {
        if (f.size() < len) {
            f.resize(len);
            d.resize(len);
            z.resize(len + 1);
            v.resize(len);
            batch.resize(len * kColumnBatch);
        }
        return {f.data(), d.data(), v.data(), z.data()};
    }
};

TransformScratch& slotScratch(std::vector<TransformScratch>& all)
{
    const size_t slot = size_t(std::max(threadPoolSlot, 0));
    return all[std::min(slot, all.size() - 1)];
}

struct ColumnPass {
    float* grid;
    int32_t gw, gh;
    std::vector<TransformScratch>* scratch;
    size_t len;

    static void run(int block, void* context)
    {
        auto* p = static_cast<ColumnPass*>(context);
        TransformScratch& t = slotScratch(*p->scratch);
        ZTRenderer::edt work = t.prepare(p->len);
        const int32_t x0 = block * kColumnBatch;
        const int32_t n = std::min(kColumnBatch, p->gw - x0);
        const size_t h = size_t(p->gh);
        for (size_t y = 0; y < h; ++y) {
            const float* row = p->grid + y * size_t(p->gw) + size_t(x0);
            for (int32_t c = 0; c < n; ++c) t.batch[size_t(c) * h + y] = row[c];
        }
        float ignoreLo = kFar, ignoreHi = -kFar;
        for (int32_t c = 0; c < n; ++c) {
            float* column = t.batch.data() + size_t(c) * h;
            std::copy(column, column + h, t.f.begin());
            ZTRenderer::NFT_2::DT_1D(p->gh, work, ignoreLo, ignoreHi);
            std::copy(t.d.begin(), t.d.begin() + std::ptrdiff_t(h), column);
        }
        for (size_t y = 0; y < h; ++y) {
            float* row = p->grid + y * size_t(p->gw) + size_t(x0);
            for (int32_t c = 0; c < n; ++c) row[c] = t.batch[size_t(c) * h + y];
        }
    }
};

// Row y of the grid: 0 on the frame and where a pixel holds no data, kFar
// where it holds data.
struct GridFill {
    float* grid;
    const tbaseImageData* image;
    int32_t gw, gh, type;

    static void run(int y, void* context)
    {
        auto* p = static_cast<GridFill*>(context);
        float* g = p->grid + size_t(y) * size_t(p->gw);
        if (y == 0 || y == p->gh - 1) {
            std::fill(g, g + p->gw, 0.0f);
            return;
        }
        g[0] = g[p->gw - 1] = 0.0f;
        uint8_t* row = p->image->rows[y - 1];
        const int bpp = p->image->bytesPerPixel;
        for (int32_t x = 0; x < p->gw - 2; ++x) g[x + 1] = hasData(p->type, row + size_t(x) * bpp) ? kFar : 0.0f;
    }
};

struct RowPass {
    float* grid;
    int32_t gw;
    std::vector<TransformScratch>* scratch;
    size_t len;

    static void run(int y, void* context)
    {
        auto* p = static_cast<RowPass*>(context);
        TransformScratch& t = slotScratch(*p->scratch);
        ZTRenderer::edt work = t.prepare(p->len);
        float* g = p->grid + size_t(y) * size_t(p->gw);
        std::copy(g, g + p->gw, t.f.begin());
        ZTRenderer::NFT_2::DT_1D(p->gw, work, t.lo, t.hi);
        std::copy(t.d.begin(), t.d.begin() + p->gw, g);
    }
};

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

namespace {

// Whether ownNoData is a record for an image of w x h pixels.
const BinaryImage* recordFor(const BinaryImage* ownNoData, int32_t w, int32_t h)
{
    return ownNoData && ownNoData->data && ownNoData->width == w && ownNoData->height == h ? ownNoData : nullptr;
}

// Writes alpha: masked gives no data; otherwise the pixel becomes opaque,
// unless it is one of the image's own gaps (own set) or, without a record,
// already lacks data.
inline void writeAlpha(int32_t type, uint8_t* px, bool masked, bool own, bool known)
{
    if (type == pxBGRA8) {
        if (masked || own || (!known && px[3] == kNoData8))
            px[3] = kNoData8;
        else
            px[3] = 0;
    } else {
        if (masked || own)
            alpha16(px) = kNoData16;
        else if (known || alpha16(px) < kNoData16From)
            alpha16(px) = 0;
    }
}

} // namespace

void Mask::apply(tbaseImageData* image, const BinaryImage* ownNoData) const
{
    if (!bitmap || !image || !image->rows) return;
    const int32_t type = image->pixelType;
    if (type != pxBGRA8 && type != pxBGRA16) return;
    const BinaryImage& b = *bitmap;
    const int32_t w = image->width, h = image->height;
    if (w <= 0 || h <= 0 || b.width <= 0 || b.height <= 0) return;
    const BinaryImage* own = recordFor(ownNoData, w, h);
    const int bpp = image->bytesPerPixel;
    for (int32_t y = 0; y < h; ++y) {
        const int32_t my = int32_t(int64_t(y) * b.height / h);
        uint8_t* row = image->rows[y];
        for (int32_t x = 0; x < w; ++x) {
            const int32_t mx = int32_t(int64_t(x) * b.width / w);
            writeAlpha(type, row + size_t(x) * bpp, bit(b, mx, my), own && bit(*own, x, y), own != nullptr);
        }
    }
}

void Mask::unmask(tbaseImageData* image, const BinaryImage* ownNoData)
{
    if (!image || !image->rows || image->width <= 0 || image->height <= 0) return;
    const int32_t type = image->pixelType;
    if (type != pxBGRA8 && type != pxBGRA16) return;
    const int32_t w = image->width, h = image->height;
    const BinaryImage* own = recordFor(ownNoData, w, h);
    const int bpp = image->bytesPerPixel;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = image->rows[y];
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* px = row + size_t(x) * bpp;
            const bool gap = own && bit(*own, x, y);
            if (type == pxBGRA8)
                px[3] = gap ? kNoData8 : 0;
            else
                alpha16(px) = gap ? kNoData16 : 0;
        }
    }
}

BinaryImage* Mask::extract(const tbaseImageData* image, const BinaryImage* ownNoData)
{
    if (!image || !image->rows || image->width <= 0 || image->height <= 0) return nullptr;
    const int32_t type = image->pixelType;
    if (type != pxBGRA8 && type != pxBGRA16) return nullptr;
    const BinaryImage* own = recordFor(ownNoData, image->width, image->height);
    BinaryImage* b = nullptr;
    const int bpp = image->bytesPerPixel;
    for (int32_t y = 0; y < image->height; ++y) {
        uint8_t* row = image->rows[y];
        for (int32_t x = 0; x < image->width; ++x) {
            uint8_t* px = row + size_t(x) * bpp;
            if (hasData(type, px) || (own && bit(*own, x, y))) continue;
            if (!b) b = newBitmap(image->width, image->height);
            setBit(*b, x, y);
        }
    }
    return b;
}

void OwnNoData::takeFrom(const tbaseImageData* image)
{
    if (!image || holds(image)) return;
    // An image without gaps still gets its (empty) record: it tells apply
    // that every pixel without data now was masked.
    BinaryImage* gaps = Mask::extract(image);
    bits.set(gaps ? gaps : Mask::newBitmap(image->width, image->height));
    width = image->width;
    height = image->height;
}

void OwnNoData::forget()
{
    bits.clear();
    width = height = -1;
}

void OwnNoData::copy(const OwnNoData& other)
{
    if (&other == this) return;
    bits.copy(other.bits);
    width = other.width;
    height = other.height;
}

bool OwnNoData::holds(const tbaseImageData* image) const
{
    return image && width >= 0 && image->width == width && image->height == height;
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
    // Every cell is written by the row fill, so the grid starts uninitialised
    // and its pages are first touched by the workers in parallel.
    std::unique_ptr<float[]> gridCells(new float[size_t(gw) * size_t(gh)]);
    GridFill fill{gridCells.get(), image, gw, gh, type};
    ComputeParallel::forBlocks(gh, 0, &GridFill::run, &fill);
    float* const grid = gridCells.get();
    // Columns are gathered kColumnBatch at a time so that every row visit
    // reads whole cache lines; batches of columns and then rows run on the
    // worker pool, each worker with its own scratch arrays.
    const size_t len = static_cast<size_t>(std::max(gw, gh));
    const int slots = std::max(1, ThreadPool::pool.slotCount());
    std::vector<TransformScratch> scratch(static_cast<size_t>(slots));
    ColumnPass columns{grid, gw, gh, &scratch, len};
    ComputeParallel::forBlocks((gw + kColumnBatch - 1) / kColumnBatch, 0, &ColumnPass::run, &columns);
    RowPass rows{grid, gw, &scratch, len};
    ComputeParallel::forBlocks(gh, 0, &RowPass::run, &rows);
    float lo = kFar, hi = -kFar;
    for (const TransformScratch& t : scratch) {
        lo = std::min(lo, t.lo);
        hi = std::max(hi, t.hi);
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
        const float* g = grid + size_t(y + 1) * gw + 1;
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
