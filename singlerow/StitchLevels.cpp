#include "singlerow/StitchLevels.h"

#include "core/ExposureCorrection.h"
#include "core/InvEMoR.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kvl::singlerow {

namespace {

// Bounds of the custom sensor size, millimetres.
constexpr double kMinSensorMm = 2.0;
constexpr double kMaxSensorMm = 100.0;
// The matching keeps this share of the matched factor.
constexpr double kMatchWeight = 0.92;
// The running best of the trials starts above any mean difference.
constexpr int kNoDifference = 1000000;

} // namespace

bool applySensorFormat(int code, double& width, double& height)
{
    switch (code) {
    case 0:
    case 1:
        width = 36.0;
        height = 24.0;
        return true;
    case 2:
        width = 30.2;
        height = 10.0;
        return true;
    case 3:
        width = 30.2;
        height = 16.7;
        return true;
    case 4:
        width = 25.2;
        height = 16.7;
        return true;
    case 5:
        width = std::clamp(width, kMinSensorMm, kMaxSensorMm);
        height = std::clamp(height, kMinSensorMm, kMaxSensorMm);
        return true;
    default:
        return false;
    }
}

void ResponseTables::build()
{
    using ZTRegistration::ExposureCorrection;
    using ZTRegistration::InvEMoR;
    InvEMoR::createInvEMoRLut(inverse, ExposureCorrection::default_emor);
    InvEMoR::createInvEMoRLut(inverse, forward, ExposureCorrection::default_emor, 0);
}

double ResponseTables::sample(const double* table, double x)
{
    if (!(x >= 0.0))
        return table[0];
    if (x >= 1.0)
        return table[kSize - 1];
    const double pos = x * (kSize - 1);
    const int i = int(pos);
    const double t = pos - i;
    return table[i] + (table[std::min(i + 1, kSize - 1)] - table[i]) * t;
}

void rebinMean(const Histogram& src, const uint8_t* map, Histogram& dst)
{
    if (&dst != &src)
        dst = src;
    HistogramChannel& mean = dst.channel[Histogram::Mean];
    uint32_t bins[256] = {};
    for (int v = 0; v < 256; ++v)
        bins[map[v]] += src.channel[Histogram::Mean].bins[v];
    std::copy(bins, bins + 256, mean.bins);
}

double exposureTrialFactor(int k) { return std::pow(2.0, 0.05 * k - 2.0); }

double bestExposureTrial(const Histogram& left, const Histogram& right, const ResponseTables& tables)
{
    const double leftMean = left.channel[Histogram::Mean].mean;
    int best = kNoDifference;
    double bestF = exposureTrialFactor(0);
    Histogram mapped;
    for (int k = 0; k < kExposureTrials; ++k) {
        const double f = exposureTrialFactor(k);
        uint8_t map[256];
        for (int v = 0; v < 256; ++v) {
            const double u = ResponseTables::sample(tables.inverse, v / 255.0) * f;
            const double y = ResponseTables::sample(tables.forward, u);
            map[v] = uint8_t(int(std::clamp(255.0 * y, 0.0, 255.0) + 0.5));
        }
        rebinMean(right, map, mapped);
        mapped.evaluate();
        const int d = std::abs(int(mapped.channel[Histogram::Mean].mean - leftMean));
        if (d < best) {
            best = d;
            bestF = f;
        }
    }
    return bestF;
}

double matchedExposureFactor(double bestTrial) { return (1.0 / bestTrial) * kMatchWeight + (1.0 - kMatchWeight); }

void exposureLut(double e, const ResponseTables& tables, uint8_t* lut)
{
    for (int v = 0; v < 256; ++v) {
        const double u = ResponseTables::sample(tables.inverse, v / 255.0) / e;
        const double y = ResponseTables::sample(tables.forward, u);
        lut[v] = uint8_t(int(std::clamp(255.0 * y, 0.0, 255.0) + 0.5));
    }
}

GlobalLevels globalLevels(const Histogram& total, double meanFactor, const ResponseTables& tables)
{
    GlobalLevels levels;
    levels.gain = std::pow(2.0, -std::log2(meanFactor));
    uint8_t map[256];
    for (int v = 0; v < 256; ++v) {
        const double u = std::clamp(ResponseTables::sample(tables.inverse, v / 255.0) / levels.gain, 0.0, 1.0);
        map[v] = uint8_t(std::clamp(int(255.0 * ResponseTables::sample(tables.forward, u)), 0, 255));
    }
    Histogram h;
    rebinMean(total, map, h);
    h.evaluate();
    const uint64_t t = h.count / 100;
    const uint32_t* bins = h.channel[Histogram::Mean].bins;
    int black = 0;
    uint64_t sum = 0;
    for (int b = 0; b < 256; ++b) {
        sum += bins[b];
        if (sum >= t) {
            black = b;
            break;
        }
    }
    int white = -1;
    sum = 0;
    for (int w = 255; w >= 0; --w) {
        sum += bins[w];
        if (sum >= t) {
            white = w;
            break;
        }
    }
    levels.black = (std::min(black, 100) * 25 + 50) / 100;
    levels.white = white < 0 ? 255 : (std::max(white, 170) * 25 + 19175) / 100;
    return levels;
}

} // namespace kvl::singlerow
