/*
 * Builds the tables of the photometric model and corrects single pixels with them. updateLUTs
 * turns the parameters into scalar factors, 1024-entry curves and one set of 8-bit tables, flat
 * without vignetting and per ring with it. The pixel functions merge exposure, vignetting and
 * white balance into one factor per channel, multiply the linearised value by it and look the
 * product up in a forward table that already contains the levels. After any parameter change the
 * derived values are stale until updateLUTs runs again.
 */
#include "core/ExposureCorrection.h"

#include "core/InvEMoR.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kvl::ZTRegistration {

namespace {
constexpr int kLast = ExposureCorrection::kLutSize - 1;
constexpr int kVignetteTableSize = ExposureCorrection::kRings * 256;
// The vignetting divisor never drops below this, so a bad fit cannot blow up
// the corners.
constexpr double kMinVignette = 0.01;

// Linear interpolation in a 1024-entry table at pos (0..1023); positions at
// or beyond the end give the last entry, NaN and negatives the first.
inline double interpolate(const double* table, double pos)
{
    // The negated test also catches NaN, which a plain pos <= 0.0 would let through to the integer
    // conversion.
    if (!(pos > 0.0))
        return table[0];
    // The interpolation reads table[i + 1], so the last entry has to be answered here; position
    // 1022.5 still passes and mixes entries 1022 and 1023.
    if (pos >= kLast)
        return table[kLast];
    const int i = int(pos);
    const double t = pos - i;
    return table[i] + (table[i + 1] - table[i]) * t;
}

inline double vignettePolynomial(double v1, double v2, double v3, double r)
{
    // Only even powers of r occur, so the centre gives exactly 1. With all three coefficients at
    // 0.1 the corner (r = 1) gives 1.3.
    const double r2 = r * r;
    return std::max(kMinVignette, 1.0 + v1 * r2 * r2 * r2 + v2 * r2 * r2 + v3 * r2);
}

uint8_t* ensureTable(uint8_t*& table, int size)
{
    // Allocates on first use only; later rebuilds overwrite the same block, so size must be the
    // same on each call for a given table.
    if (!table)
        table = new uint8_t[size];
    return table;
}
} // namespace

thread_local uint32_t g_seed = kDitherSeed;

const double ExposureCorrection::default_emor[5] = {3.55, -0.6, 0.17, 0.1, -0.03};

ExposureCorrection::ExposureCorrection()
{
    updateLUTs();
}

ExposureCorrection::~ExposureCorrection()
{
    // Tables of a vignetting mode that was never built are still null, which delete[] accepts.
    delete[] lut8G;
    delete[] lut8vG;
    delete[] lut8R;
    delete[] lut8vR;
    delete[] lut8B;
    delete[] lut8vB;
}

void ExposureCorrection::copyParameters(const ExposureCorrection& o)
{
    // The 8-bit tables are left out as well: each record owns its own and frees them in its
    // destructor.
    exposure = o.exposure;
    vig1 = o.vig1;
    vig2 = o.vig2;
    vig3 = o.vig3;
    std::copy(o.emor, o.emor + 5, emor);
    std::copy(o.alignWB, o.alignWB + 3, alignWB);
    std::copy(o.whiteBalance, o.whiteBalance + 3, whiteBalance);
    std::copy(o.referenceWB, o.referenceWB + 3, referenceWB);
    gain = o.gain;
    strength = o.strength;
    gain2 = o.gain2;
    useAlignWB = o.useAlignWB;
    blackLevel = o.blackLevel;
    whiteLevel = o.whiteLevel;
    vignetting = o.vignetting;
}

double ExposureCorrection::invResponseAt(double value) const
{
    return interpolate(invResponseLut, value * kLast);
}

double ExposureCorrection::responseAt(double x) const
{
    return x >= 1.0 ? responseLut[kLast] : interpolate(responseLut, x * kLast);
}

double ExposureCorrection::vignetteAt(double radius) const
{
    return interpolate(vignetteLut, radius * kLast);
}

int ExposureCorrection::level(double y) const
{
    // Stretches the range from black to white level to 0..255 and rounds. With levels 0 and 128
    // the scale is 255 / 128, so y = 0.2 gives 51 * 1.992 + 0.5 = 102.1, hence 102. The negated
    // test below sends NaN to 0.
    const double v = (y * 255.0 - blackLevelD) * levelScale + 0.5;
    if (!(v > 0.0))
        return 0;
    return v >= 255.0 ? 255 : int(v);
}

int ExposureCorrection::response8Index(double y) const
{
    if (y >= 1.0)
        return kLast;
    // Rounds to the nearest table entry; y = 0.5 gives 511.5 + 0.5, entry 512.
    const double p = y * kLast + 0.5;
    return p > 0.0 ? int(p) : 0; // negative factors from a damaged record land on 0
}

void ExposureCorrection::updateLUTs()
{
    InvEMoR::createInvEMoRLut(invResponseLut, emor, 0);
    InvEMoR::createInvEMoRLut(invResponseLut, responseLut, emor, 0);

    // The clamped levels are written back to the parameters. Afterwards white exceeds black by at
    // least 1, which the division for levelScale relies on; black 200 with white 100 becomes black
    // 99.
    blackLevel = std::clamp(blackLevel, 0, 254);
    whiteLevel = std::clamp(whiteLevel, 1, 255);
    if (blackLevel >= whiteLevel)
        blackLevel = whiteLevel - 1;
    levelScale = 255.0 / (whiteLevel - blackLevel);
    blackLevelD = blackLevel;

    const double w = strength;
    // Strength blends the exposure towards 1 but leaves both gains in full: exposure 2 at strength
    // 0.5 counts as 1.5 before the gains.
    effExposure = (exposure * w + 1.0 - w) * gain * gain2;
    invExposure = effExposure == 0.0 ? 1.0 : 1.0 / effExposure;
    redFactor = whiteBalance[0] * (useAlignWB ? alignWB[0] : 1.0) / referenceWB[0];
    blueFactor = whiteBalance[2] * (useAlignWB ? alignWB[2] : 1.0) / referenceWB[2];

    for (int i = 0; i < kLutSize; ++i) {
        // The black level is scaled by 256 to match the 16-bit range, so level 10 subtracts 2560.
        double v = (responseLut[i] * 65535.0 - blackLevel * 256.0) * levelScale;
        v = std::clamp(v, 0.0, 65535.0);
        response16[i] = v;
        // The upper clamp is needed: 65535 + 127 divided by 256 is 256, which would wrap to 0 in a
        // byte.
        response8[i] = uint8_t(std::clamp((int(v) + 127) / 256, 0, 255));
    }

    // Without a white-balance shift the three channels have the same curve, so one lookup serves
    // them all.
    const bool neutral = redFactor == 1.0 && blueFactor == 1.0;
    if (!vignetting) {
        ensureTable(lut8G, 256);
        ensureTable(lut8R, 256);
        ensureTable(lut8B, 256);
        // A divisor of 1 everywhere keeps vignetteLut consistent with vignetting being off.
        std::fill(vignetteLut, vignetteLut + kLutSize, 1.0);
        for (int v = 0; v < 256; ++v) {
            const double x = invResponseAt(v / 255.0) * invExposure;
            const uint8_t g = uint8_t(level(responseAt(x)));
            lut8G[v] = g;
            lut8R[v] = neutral ? g : uint8_t(level(responseAt(x / redFactor)));
            lut8B[v] = neutral ? g : uint8_t(level(responseAt(x / blueFactor)));
        }
        // Ring tables from an earlier call are not refreshed here, nor the flat ones below, so
        // readers must pick the set by the vignetting flag.
        return;
    }

    ensureTable(lut8vG, kVignetteTableSize);
    ensureTable(lut8vR, kVignetteTableSize);
    ensureTable(lut8vB, kVignetteTableSize);
    for (int i = 0; i < kLutSize; ++i) {
        const double r = std::min(1.0, double(i) / kLast);
        vignetteLut[i] = vignettePolynomial(vig1, vig2, vig3, r) * w + (1.0 - w);
    }
    for (int k = 0; k < kRings; ++k) {
        // Ring 256 lies at radius 1, which is why there are 257 rings and not 256.
        const double rho = k / 256.0;
        const double divisor = (1.0 - w) + vignettePolynomial(vig1, vig2, vig3, rho) * w;
        uint8_t* g = lut8vG + k * 256;
        uint8_t* r = lut8vR + k * 256;
        uint8_t* b = lut8vB + k * 256;
        for (int v = 0; v < 256; ++v) {
            // Byte v reads entry 4 * v directly, without interpolation; the highest index is 1020.
            const double x = invResponseLut[4 * v] / divisor * invExposure;
            if (neutral) {
                g[v] = r[v] = b[v] = uint8_t(level(responseAt(x)));
            } else {
                g[v] = response8[response8Index(x)];
                r[v] = response8[response8Index(x / redFactor)];
                b[v] = response8[response8Index(x / blueFactor)];
            }
        }
    }
}

void ExposureCorrection::apply16bit_i(pixel16& px, double radius) const
{
    // Values from 65280 up have a high byte of 255, which marks a pixel without data. It is set to
    // full white and full alpha instead of being corrected.
    if (px.c[3] > 65279) {
        px.c[0] = px.c[1] = px.c[2] = px.c[3] = 65535;
        return;
    }
    double k = invExposure;
    if (vignetting)
        k /= vignetteAt(radius);
    const double factor[3] = {k / blueFactor, k, k / redFactor}; // B, G, R
    for (int ch = 0; ch < 3; ++ch) {
        const double x = invResponseAt(px.c[ch] / 65535.0) * factor[ch];
        const double v = x >= 1.0 ? response16[kLast] : interpolate(response16, x * kLast);
        // response16 was clamped to 0..65535 when built, so the interpolated value fits; the
        // fraction is cut off.
        px.c[ch] = uint16_t(v);
    }
}

uint32_t& ExposureCorrection::ditherState()
{
    return g_seed;
}

uint32_t ExposureCorrection::nextDither()
{
    // Unsigned arithmetic wraps modulo 2^32, which is the modulus of the generator.
    // apply8bit_dithered repeats this step on a local copy.
    g_seed = g_seed * 214013u + 2531011u;
    return g_seed;
}

void ExposureCorrection::apply8bit_dithered(pixel8& px, double radius) const
{
    if (px.c[3] == 255) {
        px.c[0] = px.c[1] = px.c[2] = px.c[3] = 255;
        return;
    }
    double k = invExposure;
    if (vignetting)
        k /= vignetteAt(radius);
    // Works on a copy of the thread's state and stores it back after the last channel. Pixels
    // without data and saturated channels draw no number, so the sequence depends on the image
    // contents.
    uint32_t seed = g_seed;
    const double factor[3] = {k / blueFactor, k, k / redFactor}; // B, G, R
    // The order decides which channel gets which random number; changing it changes the output.
    for (int ch = 2; ch >= 0; --ch) { // red, green, blue
        double x = invResponseLut[4 * px.c[ch]] * factor[ch];
        if (x >= 1.0) {
            px.c[ch] = response8[kLast];
            continue;
        }
        if (!(x > 0.0))
            x = 0.0; // negative or NaN factors of a damaged record
        const double p = x * kLast; // in [0, 1023)
        seed = seed * 214013u + 2531011u;
        // Round up with the probability of the fraction: up unless the
        // fraction is below q = random / 32767. Branch-free, since the
        // outcome is random by design.
        const int below = int(p);
        // For p = 500.25 the product is 8191.75, so random values 0 to 8191 round up: 8192 of
        // 32768, a quarter. The second test keeps an exact position from moving up when random is
        // 0.
        const double fraction = p - below;
        const int random = int((seed >> 16) & 0x7FFF);
        const int up = int(fraction * 32767.0 >= double(random)) & int(fraction > 0.0);
        px.c[ch] = response8[below + up];
    }
    g_seed = seed;
}

} // namespace kvl::ZTRegistration
