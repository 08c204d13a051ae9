// Pole smoothing of a full-turn spherical panorama: the rows next to a pole
// all show nearly the same point of the scene, so they are pulled towards
// their row mean, the first row halfway and the next ones less, on the
// coarsest levels of the collapse.
#include "blend/DiskBlending.h"

#include "core/StreamImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kvl::ZTRenderer {

namespace {

// Tilts at or beyond these reach the pole.
constexpr double kPoleTilt = 89.99;
// Levels whose pole band is thinner than this many rows are left alone.
constexpr double kMinPoleRows = 0.1;

// Alpha counts transparency here: 0 is opaque and kAlpha16MaxValid is fully clear. Larger values
// mark pixels without data, so opacity() stays within 0..1 only after valid() has passed.
struct Int16Pixels {
    static bool valid(const uint8_t* p)
    {
        uint16_t a;
        std::memcpy(&a, p + 6, 2);
        return a <= kAlpha16MaxValid;
    }
    static float opacity(const uint8_t* p)
    {
        uint16_t a;
        std::memcpy(&a, p + 6, 2);
        return 1.f - float(a) / float(kAlpha16MaxValid);
    }
};

// Signed and unsigned 16-bit levels hold colours 0..32767 or 0..65535.
template <class T>
struct Int16Colour : Int16Pixels {
    static constexpr int bytes = 8;
    static double get(const uint8_t* p, int c)
    {
        T v;
        std::memcpy(&v, p + 2 * c, 2);
        return double(v);
    }
    // Adding 0.5 before truncation rounds colours to nearest. There is no clamp: mixLine passes a
    // value between the old colour and the row mean, which already fits T.
    static void set(uint8_t* p, int c, double v)
    {
        const T out = T(std::trunc(v + 0.5));
        std::memcpy(p + 2 * c, &out, 2);
    }
};

// The fourth channel holds opacity itself, the reverse of the integer layouts, so zero means no
// data.
struct HalfColour {
    static constexpr int bytes = 8;
    static half at(const uint8_t* p, int c)
    {
        half h;
        std::memcpy(&h, p + 2 * c, 2);
        return h;
    }
    static bool valid(const uint8_t* p) { return float(at(p, 3)) > 0.f; }
    static float opacity(const uint8_t* p) { return std::clamp(float(at(p, 3)), 0.f, 1.f); }
    static double get(const uint8_t* p, int c) { return double(float(at(p, c))); }
    static void set(uint8_t* p, int c, double v)
    {
        const half h{float(v)};
        std::memcpy(p + 2 * c, &h, 2);
    }
};

// Same alpha sense as HalfColour, with 4-byte channels; opacity is clamped because a float alpha
// may exceed 1.
struct FloatColour {
    static constexpr int bytes = 16;
    static float at(const uint8_t* p, int c)
    {
        float f;
        std::memcpy(&f, p + 4 * c, 4);
        return f;
    }
    static bool valid(const uint8_t* p) { return at(p, 3) > 0.f; }
    static float opacity(const uint8_t* p) { return std::clamp(at(p, 3), 0.f, 1.f); }
    static double get(const uint8_t* p, int c) { return double(at(p, c)); }
    static void set(uint8_t* p, int c, double v)
    {
        const float f = float(v);
        std::memcpy(p + 4 * c, &f, 4);
    }
};

// Takes two passes, since the mean must be complete before any pixel changes. Pixels without data
// neither count towards the mean nor get written, and alpha is left as it was.
template <class Px>
void mixLine(uint8_t* line, int width, float t)
{
    double sum[3] = {0, 0, 0};
    int count = 0;
    for (int x = 0; x < width; ++x) {
        const uint8_t* p = line + size_t(x) * Px::bytes;
        if (!Px::valid(p)) continue;
        for (int c = 0; c < 3; ++c) sum[c] += Px::get(p, c);
        ++count;
    }
    if (count == 0) return;
    const double mean[3] = {sum[0] / count, sum[1] / count, sum[2] / count};
    for (int x = 0; x < width; ++x) {
        uint8_t* p = line + size_t(x) * Px::bytes;
        if (!Px::valid(p)) continue;
        const float q = Px::opacity(p);
        // Clearer pixels are pulled harder. At t = 0 an opaque pixel gets f = 0.5, so 100 with a
        // mean of 200 becomes 150; at opacity 0.9375 the root is 0.5 and f = 0.75. At t = 1
        // nothing moves.
        const double f = (0.5 + 0.5 * std::pow(double(1.f - q), 0.25)) * (1.0 - t);
        for (int c = 0; c < 3; ++c) Px::set(p, c, Px::get(p, c) * (1.0 - f) + mean[c] * f);
    }
}

void poleAdjustMixLine(StreamImage* level, int y, float t)
{
    uint8_t* line = level->getLine(y, false);
    // A row that could not be had is skipped without an unlock; past this point each path, the
    // default case included, must reach unlockLine.
    if (!line) return;
    switch (level->pixelType) {
    case pxBGRA16: mixLine<Int16Colour<uint16_t>>(line, level->width, t); break;
    case pxBGRA16S: mixLine<Int16Colour<int16_t>>(line, level->width, t); break;
    case pxBGRAHalf: mixLine<HalfColour>(line, level->width, t); break;
    case pxBGRAFloat: mixLine<FloatColour>(line, level->width, t); break;
    default: break;
    }
    level->unlockLine(y);
}

} // namespace

// degrees is the band height in tilt and carries over between calls: each level that is smoothed
// divides it by 1.5 for the next, while an early return leaves it alone.
void DiskBlending::poleAdjust(StreamImage* level, double& degrees)
{
    if (projectionType != kTransformSpherical || !wrap360) return;
    const int h = level->height;
    const double rows = double(h) / (fovSection.tiltBottom - fovSection.tiltTop) * degrees;
    // Written negated so that a NaN row count also returns.
    if (!(rows >= kMinPoleRows)) return;
    degrees /= 1.5;
    const double d = std::min(double(h - 1), rows);
    // For d = 6, e = 1 / 7.5, so g reaches 0.8 on the seventh row, whose t of about 0.89 leaves an
    // opaque pixel only about 5% of the pull.
    const float e = 1.f / float(std::ceil(d) + 1.0 + 0.5);
    auto mixBand = [&](auto rowAt, int count) {
        float g = 0.f, t = 0.f;
        for (int i = 0; i < count; ++i) {
            if (i > 0) {
                g = std::min(g + e, 1.f);
                t = std::sqrt(g);
            }
            poleAdjustMixLine(level, rowAt(i), t);
        }
    };
    if (fovSection.tiltTop <= -kPoleTilt) mixBand([](int i) { return i; }, int(std::floor(d)) + 1);
    if (fovSection.tiltBottom >= kPoleTilt) {
        // Counts the rows within d of the last one, giving floor(d) + 1 as at the top: d = 2.5
        // takes three rows.
        int count = 0;
        while (double(h - 1 - count) >= double(h - 1) - d) ++count;
        mixBand([h](int i) { return h - 1 - i; }, count);
    }
}

} // namespace kvl::ZTRenderer
