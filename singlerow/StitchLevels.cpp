#include "singlerow/StitchLevels.h"

#include "core/ExposureCorrection.h"
#include "core/InvEMoR.h"
#include "align/JamaLU.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace kvl::singlerow {

namespace {

// Bounds of the custom sensor size, millimetres.
constexpr double kMinSensorMm = 2.0;
constexpr double kMaxSensorMm = 100.0;
// The tones paired by rank: quantiles from kLowestRank to kHighestRank in
// kRanks steps; the extreme few percent are where noise and the strips'
// unmatched edges live.
constexpr double kLowestRank = 0.02;
constexpr double kHighestRank = 0.98;
constexpr int kRanks = 97;
// Levels at or below kDarkLevel or at or above kBrightLevel may be clipped
// in either photo and say nothing about the ratio.
constexpr double kDarkLevel = 8.0;
constexpr double kBrightLevel = 247.0;
// A pair with fewer of its paired tones inside the unclipped range than
// this share is not measured.
constexpr double kMinPairedShare = 0.1;
// Each photo's log factor is pulled towards 0 with this weight (against
// pair weights of about 1): it fixes the level of every connected group at
// a geometric mean of 1 without moving the differences measurably.
constexpr double kLevelPull = 1e-6;

// The tone at each rank of a histogram channel, every bin spread evenly
// over [b - 0.5, b + 0.5]. Empty channels give no tones.
bool tonesAtRanks(const uint32_t* bins, double* tones)
{
    uint64_t total = 0;
    for (int b = 0; b < 256; ++b)
        total += bins[b];
    if (total == 0)
        return false;
    uint64_t below = 0; // counts in the bins before b
    int b = 0;
    for (int k = 0; k < kRanks; ++k) {
        const double want = (kLowestRank + (kHighestRank - kLowestRank) * k / (kRanks - 1)) * double(total);
        while (b < 255 && double(below + bins[b]) < want)
            below += bins[b++];
        const double inBin = bins[b] ? (want - double(below)) / double(bins[b]) : 0.5;
        tones[k] = b - 0.5 + std::clamp(inBin, 0.0, 1.0);
    }
    return true;
}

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

StripRatio stripBrightnessRatio(const Histogram& left, const Histogram& right, const ResponseTables& tables)
{
    auto logLinear = [&](double level) {
        return std::log(ResponseTables::sample(tables.inverse, level / 255.0));
    };
    double sum = 0.0, weights = 0.0;
    int paired = 0;
    for (int c : {Histogram::Red, Histogram::Green, Histogram::Blue}) {
        double l[kRanks], r[kRanks];
        if (!tonesAtRanks(left.channel[c].bins, l) || !tonesAtRanks(right.channel[c].bins, r))
            continue;
        for (int k = 0; k < kRanks; ++k) {
            if (l[k] <= kDarkLevel || r[k] <= kDarkLevel || l[k] >= kBrightLevel || r[k] >= kBrightLevel)
                continue;
            // Log irradiance per level at the left tone: a ratio error of
            // one level weighs the same wherever it sits on the curve.
            const double slope = 0.5 * (logLinear(l[k] + 1.0) - logLinear(l[k] - 1.0));
            const double d = logLinear(r[k]) - logLinear(l[k]);
            if (!(slope > 0.0) || !std::isfinite(d))
                continue;
            const double w = 1.0 / (slope * slope);
            sum += w * d;
            weights += w;
            ++paired;
        }
    }
    StripRatio ratio;
    const double share = paired / (3.0 * kRanks);
    if (share < kMinPairedShare || !(weights > 0.0))
        return ratio;
    ratio.logRatio = sum / weights;
    ratio.weight = share;
    return ratio;
}

std::vector<double> solveLogExposures(int photos, const std::vector<PairBrightness>& pairs)
{
    std::vector<double> x(size_t(std::max(photos, 0)), 0.0);
    if (photos <= 0)
        return x;
    // Normal equations of sum w (x_right - x_left - logRatio)^2 plus the
    // pull of every log factor towards 0.
    TNT::Array2D<double> a(photos, photos, 0.0);
    TNT::Array1D<double> b(photos, 0.0);
    for (int i = 0; i < photos; ++i)
        a[i][i] = kLevelPull;
    for (const PairBrightness& p : pairs) {
        if (p.left < 0 || p.right < 0 || p.left >= photos || p.right >= photos || p.left == p.right)
            continue;
        if (!(p.weight > 0.0) || !std::isfinite(p.weight) || !std::isfinite(p.logRatio))
            continue;
        a[p.left][p.left] += p.weight;
        a[p.right][p.right] += p.weight;
        a[p.left][p.right] -= p.weight;
        a[p.right][p.left] -= p.weight;
        b[p.right] += p.weight * p.logRatio;
        b[p.left] -= p.weight * p.logRatio;
    }
    JAMA::LU<double> lu(a);
    if (!lu.isNonsingular())
        return x;
    const TNT::Array1D<double> solved = lu.solve(b);
    for (int i = 0; i < photos; ++i)
        x[size_t(i)] = std::isfinite(solved[i]) ? solved[i] : 0.0;
    return x;
}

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
