// kvl::ZTRegistration::ExposureCorrection: the photometric model of one input
// image (exposure, vignetting, camera response, white balance, output levels).
// A recorded value goes back through the inverse response to irradiance, is
// divided by exposure, vignetting and white balance, and goes forward through
// the response again. Every parameter change is followed by updateLUTs(),
// which rebuilds the per-pixel tables; the renderer's line writers and the
// single-row stitcher then apply them with apply16bit_i / apply8bit_dithered.
// Thread contract: updateLUTs runs on one thread outside parallel loops; the
// apply functions only read the record and may run on many threads at once.
// The 8-bit dither keeps one random state per thread (each starting at the
// same seed), so no state is shared between threads.
#pragma once

#include "core/Pixel.h"

#include <cstdint>

namespace kvl::ZTRegistration {

// The dither's initial state on every thread.
constexpr uint32_t kDitherSeed = 12345678u;
// The dither state of the calling thread (a 32-bit linear congruential
// generator). One per thread, so correcting pixels on many threads never
// races on it.
extern thread_local uint32_t g_seed;

class ExposureCorrection {
public:
    static constexpr int kLutSize = 1024;
    static constexpr int kRings = 257; // vignetting rings of the 8-bit tables
    // Coefficients the single-row stitcher's own exposure code starts from.
    static const double default_emor[5];

    double exposure = 1.0;
    double vig1 = 0.1, vig2 = 0.1, vig3 = 0.1; // coefficients of r^6, r^4, r^2
    double emor[5] = {3.55, -0.6, 0.17, -0.03, 0.0};
    double alignWB[3] = {1.0, 1.0, 1.0};       // red, green, blue; counts with useAlignWB
    double whiteBalance[3] = {1.0, 1.0, 1.0};
    double referenceWB[3] = {1.0, 1.0, 1.0};    // divisors of the white balance
    double gain = 1.0;
    double strength = 1.0; // weight of exposure and vignetting correction
    double gain2 = 1.0;
    bool useAlignWB = false;
    int32_t blackLevel = 0;
    int32_t whiteLevel = 255;

    // Derived by updateLUTs.
    double levelScale = 1.0;
    double blackLevelD = 0.0;
    double effExposure = 1.0;
    double invExposure = 1.0;
    double redFactor = 1.0;
    double blueFactor = 1.0;
    double responseLut[kLutSize];    // irradiance i / 1023 to value
    double invResponseLut[kLutSize]; // value i / 1023 to irradiance
    uint8_t response8[kLutSize];     // forward response with levels, bytes
    double response16[kLutSize];     // forward response with levels, 0..65535
    double vignetteLut[kLutSize];    // vignetting divisor at radius i / 1023
    // 8-bit output tables: 256 entries without vignetting, 257 x 256 (ring
    // index x 256 + value) with it. Green carries no white-balance factor.
    uint8_t* lut8G = nullptr;
    uint8_t* lut8vG = nullptr;
    uint8_t* lut8R = nullptr;
    uint8_t* lut8vR = nullptr;
    uint8_t* lut8B = nullptr;
    uint8_t* lut8vB = nullptr;
    bool vignetting = false;

    // Defaults with built tables.
    ExposureCorrection();
    ~ExposureCorrection();
    ExposureCorrection(const ExposureCorrection&) = delete;
    ExposureCorrection& operator=(const ExposureCorrection&) = delete;

    // Takes every parameter (not the derived values) of another record; call
    // updateLUTs afterwards.
    void copyParameters(const ExposureCorrection& other);

    void updateLUTs();

    // Corrects a 16-bit BGRA pixel in place; radius is the distance from the
    // image centre over the half diagonal.
    void apply16bit_i(pixel16& px, double radius) const;
    // Corrects an 8-bit BGRA pixel in place, rounding up or down at random
    // with the probability of the fractional part.
    void apply8bit_dithered(pixel8& px, double radius) const;

    // The calling thread's dither state, and one step of it (returns the new
    // state). Exposed so the sequence can be checked.
    static uint32_t& ditherState();
    static uint32_t nextDither();

private:
    double invResponseAt(double value) const;  // value in 0..1, interpolated
    double responseAt(double x) const;         // irradiance, interpolated
    double vignetteAt(double radius) const;
    int level(double y) const;
    int response8Index(double y) const;
};

} // namespace kvl::ZTRegistration
