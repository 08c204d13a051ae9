#include "align/DHIPDescriptor.h"

#include <algorithm>
#include <cmath>

namespace kvl::ZTDetection {

namespace {

constexpr int N = DHIPDescriptor::kPatchSize;
constexpr int C = DHIPDescriptor::kCentre;
// Neighbouring sectors overlap by this much on both sides (2 degrees).
constexpr float kSectorWidening = 0.034906585f;
constexpr double kTwoPi = 6.283185307179586;
// 2 sigma^2 of the weight table, sigma 8.9 pixels.
constexpr float kWeightSpread = 158.42f;
// The patch covers 8.5 scale units on each side of the point.
constexpr float kPatchRadius = 8.5f;
// A descriptor whose norm is below this is left unnormalised (uniform patch).
constexpr float kMinNorm = 1e-7f;
// Rows reserved per sector table; the largest holds 51.
constexpr size_t kSectorReserve = 256;

struct Ring {
    int count;
    float rMin, rMax;
    double first;
};
constexpr Ring kRings[2] = {
    {5, 1.5f, 8.5f, -2.5132741228718345}, // inner ring from -144 degrees
    {11, 7.5f, 14.5f, -2.8559933214452666},
};

uint8_t clampByte(float v, bool round)
{
    v = std::clamp(v, 0.0f, 255.0f);
    return uint8_t(round ? v + 0.5f : v);
}

// Bilinear sample of a byte plane at (x, y); the caller keeps x and y inside
// [0, side - 1).
float bilinear(const uint8_t* data, int width, float x, float y)
{
    const int ix = int(x), iy = int(y);
    const float fx = x - float(ix), fy = y - float(iy);
    const uint8_t* p = data + size_t(iy) * size_t(width) + size_t(ix);
    const float top = float(p[0]) + fx * (float(p[1]) - float(p[0]));
    const float bottom = float(p[width]) + fx * (float(p[width + 1]) - float(p[width]));
    return top + fy * (bottom - top);
}

} // namespace

DHIPDescriptor::DHIPDescriptor(const DHIPDetector& d)
    : detector(d), weights(size_t(N) * N), gradientX(size_t(N) * N), gradientY(size_t(N) * N), patch(size_t(N) * N),
      turned(size_t(N) * N)
{
    for (int v = 0; v < N; ++v)
        for (int u = 0; u < N; ++u)
            weights[size_t(v) * N + u] = std::exp(-float((u - C) * (u - C) + (v - C) * (v - C)) / kWeightSpread);

    // Half widths of the circular orientation window; the last rows are made
    // symmetric to the first ones so the disk looks the same turned by 90
    // degrees.
    rowHalfWidths.assign(12, 0);
    for (int v = 0; v <= 8; ++v) rowHalfWidths[v] = int32_t(std::lround(std::sqrt(100.0 - double(v * v))));
    for (int v = 10, p = 0; v >= 8; --v) {
        while (rowHalfWidths[p] == rowHalfWidths[p + 1]) ++p;
        rowHalfWidths[v] = p;
        ++p;
    }

    sectorLuts.resize(kSectors);
    int sector = 0;
    for (const Ring& ring : kRings) {
        const double width = kTwoPi / ring.count;
        for (int i = 0; i < ring.count; ++i, ++sector) {
            sectorLuts[sector].reserve(kSectorReserve);
            fillCoordLut_polar(sectorLuts[sector], ring.rMin, ring.rMax, float(ring.first + i * width),
                               float(ring.first + (i + 1) * width), float(C));
        }
    }
}

void DHIPDescriptor::fillCoordLut_polar(std::vector<uint32_t>& lut, float rMin, float rMax, float angleFrom,
                                        float angleTo, float centre) const
{
    const int R = int(std::ceil(rMax));
    const float lo = angleFrom - kSectorWidening, hi = angleTo + kSectorWidening;
    const float twoPi = float(kTwoPi);
    for (int y = -R; y <= R; ++y) {
        for (int x = -R; x <= R; ++x) {
            const float dist = std::sqrt(float(x * x + y * y));
            if (dist < rMin || dist > rMax) continue;
            const float a = std::atan2(float(y), float(x));
            auto inside = [&](float t) { return t >= lo && t < hi; };
            if (!inside(a) && !inside(a - twoPi) && !inside(a + twoPi)) continue;
            lut.push_back(uint32_t(std::lround(float(y) + centre)) * uint32_t(patchSize)
                          + uint32_t(std::lround(float(x) + centre)));
        }
    }
}

void DHIPDescriptor::describe(std::vector<Feature*>& features)
{
    // Dropped points leave a null behind until the end, so that the list
    // stays the sole owner of every point should an allocation fail midway.
    for (Feature*& f : features) {
        if (!describe(*f)) {
            delete f;
            f = nullptr;
        }
    }
    features.erase(std::remove(features.begin(), features.end(), nullptr), features.end());
}

bool DHIPDescriptor::describe(Feature& f)
{
    f.orientation = 0.0f;
    const int w0 = detector.width(), h0 = detector.height();
    const float r = kPatchRadius * f.scale;
    const int x0 = int(f.x - r + 0.5f), y0 = int(f.y - r + 0.5f);
    const int x1 = int(f.x + r + 0.5f), y1 = int(f.y + r + 0.5f);
    if (x0 < 0 || y0 < 0 || x1 >= w0 || y1 >= h0) return false;

    // Source level: the finest whose sample step stays at most 2 pixels.
    float sx = float(x1 + 1 - x0) / float(N), sy = float(y1 + 1 - y0) / float(N);
    int level = 0;
    while (sx > 2.0f && level < kPyramidLevels - 1) {
        sx *= 0.5f;
        sy *= 0.5f;
        ++level;
    }
    const byteImage& src = detector.levels[level].image;
    const float factor = float(1 << level);
    const float lastX = float(src.width - 1), lastY = float(src.height - 1);
    // A one-pixel side has no neighbour to interpolate with.
    if (src.width < 2 || src.height < 2) return false;
    for (int i = 0; i < N; ++i) {
        float py = float(y0) / factor + float(i) * sy;
        if (py > lastY - 0.01f) py = lastY - 0.01f;
        for (int j = 0; j < N; ++j) {
            float px = float(x0) / factor + float(j) * sx;
            if (px > lastX - 0.01f) px = lastX - 0.01f;
            patch[size_t(i) * N + j] = clampByte(bilinear(src.data.data(), src.width, px, py), true);
        }
    }

    // Intensity centroid over the disk of radius 10.
    float m10 = 0.0f, m01 = 0.0f;
    for (int v = -orientationRadius; v <= orientationRadius; ++v) {
        const int hw = v == 0 ? orientationRadius : rowHalfWidths[size_t(std::abs(v))];
        const uint8_t* row = &patch[size_t(C + v) * N + C];
        for (int u = -hw; u <= hw; ++u) {
            m10 += float(u) * float(row[u]);
            m01 += float(v) * float(row[u]);
        }
    }
    const float t = std::atan2(m01, m10);
    f.orientation = t;

    const float ct = std::cos(t), st = std::sin(t);
    for (int i = 0; i < N; ++i) {
        for (int j = 0; j < N; ++j) {
            const float px = ct * float(j - C) - st * float(i - C) + float(C);
            const float py = st * float(j - C) + ct * float(i - C) + float(C);
            const float fx = std::floor(px), fy = std::floor(py);
            uint8_t value = 0;
            if (fx >= 0.0f && fy >= 0.0f && fx < float(N - 1) && fy < float(N - 1))
                value = clampByte(bilinear(patch.data(), N, px, py), false);
            turned[size_t(i) * N + j] = value;
        }
    }

    std::fill(gradientX.begin(), gradientX.end(), 0.0f);
    std::fill(gradientY.begin(), gradientY.end(), 0.0f);
    for (int v = 1; v < N - 1; ++v) {
        for (int u = 1; u < N - 1; ++u) {
            const size_t i = size_t(v) * N + u;
            const float wgt = weights[i];
            gradientX[i] = (float(turned[i + 1]) - float(turned[i - 1])) * wgt;
            gradientY[i] = (float(turned[i + N]) - float(turned[i - N])) * wgt;
        }
    }

    if (!f.descriptor) f.descriptor = new float[Feature::kDescriptorSize];
    float* d = f.descriptor;
    std::fill(d, d + Feature::kDescriptorSize, 0.0f);
    for (int s = 0; s < kSectors; ++s) {
        const std::vector<uint32_t>& lut = sectorLuts[size_t(s)];
        float gx = 0.0f, gy = 0.0f, ax = 0.0f, ay = 0.0f;
        for (uint32_t i : lut) {
            gx += gradientX[i];
            gy += gradientY[i];
            ax += std::fabs(gradientX[i]);
            ay += std::fabs(gradientY[i]);
        }
        const float n = float(lut.size());
        d[4 * s] = gx / n;
        d[4 * s + 1] = gy / n;
        d[4 * s + 2] = ax / n;
        d[4 * s + 3] = ay / n;
    }
    float norm = 0.0f;
    for (int i = 0; i < Feature::kDescriptorSize; ++i) norm += d[i] * d[i];
    norm = std::sqrt(norm);
    if (norm >= kMinNorm)
        for (int i = 0; i < Feature::kDescriptorSize; ++i) d[i] /= norm;
    f.hasBinaryDescriptor = 0;
    return true;
}

} // namespace kvl::ZTDetection
