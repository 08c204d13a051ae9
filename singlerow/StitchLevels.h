// The stitch's last tone steps, on 256-bin histograms only: the sensor sizes
// of the sensor format codes, the neighbour exposure matching (each
// overlap's brightness ratio measured through the default camera response,
// then every photo's factor solved from all ratios at once) and the
// project's global black and white levels with their gain.
// Thread contract: pure functions of their arguments; the response tables
// are the caller's.
#pragma once

#include "core/Histogram.h"

#include <cstdint>
#include <vector>

namespace kvl::singlerow {

// Sensor width and height in millimetres for a format code: 0 and 1 full
// frame, 2..4 fixed sizes, 5 the stored custom size clamped to [2, 100]. Any
// other code leaves both values and returns false.
bool applySensorFormat(int code, double& width, double& height);

// The default camera response: inverse (value to irradiance) and forward
// (irradiance to value), 1024 entries each over [0, 1].
struct ResponseTables {
    static constexpr int kSize = 1024;
    double inverse[kSize];
    double forward[kSize];
    // Builds both tables from the default response coefficients.
    void build();
    // Linear interpolation at x * 1023: the first entry below 0, the last at
    // or above 1.
    static double sample(const double* table, double x);
};

// Moves every count of the mean channel of src to bin map[v] in dst (the
// other channels and the count are copied unchanged).
void rebinMean(const Histogram& src, const uint8_t* map, Histogram& dst);

// How much brighter the right strip of an overlap is than the left one, in
// the default response's linear light: the natural log of the ratio of
// their irradiances, from the histograms of the same overlap pixels seen
// through each photo. The strips' red, green and blue tones are paired by
// rank (quantiles from 2 % to 98 %, read between bin edges), and each pair's
// log ratio counts by how far one level moves it, so the result is the
// factor that brings the right tones onto the left ones in level units;
// tones near black or white, where a photo clips, are left out. weight is
// the share of paired tones that counted (0 to 1); 0 when too few did for
// the ratio to mean anything, and then logRatio is 0.
struct StripRatio {
    double logRatio = 0.0;
    double weight = 0.0;
};
StripRatio stripBrightnessRatio(const Histogram& left, const Histogram& right, const ResponseTables& tables);

// One measured neighbour pair: photo indices and the right photo's log
// brightness over the left one's, with the weight it counts by.
struct PairBrightness {
    int left = 0;
    int right = 0;
    double logRatio = 0.0;
    double weight = 0.0;
};

// The log exposure factors of photos 0..photos-1 that agree best with all
// pairs at once (weighted least squares on the differences of the logs), so
// that a chain of pairs leaves no error stacked at its end and the closing
// pair of a closed row is met as well as every other. The factors of each
// connected group of photos have a geometric mean of 1; a photo in no pair
// with a weight gets 0. Pairs naming photos out of range are ignored.
std::vector<double> solveLogExposures(int photos, const std::vector<PairBrightness>& pairs);

// The 256-entry table of a photo with exposure factor e:
// round(255 forward(inverse(v / 255) / e)).
void exposureLut(double e, const ResponseTables& tables, uint8_t* lut);

struct GlobalLevels {
    int black = 0;
    int white = 255;
    double gain = 1.0;
};

// The levels of the whole row from the sum of the photos' histograms (four
// channels and count) and the mean of their exposure factors: the gain is
// 1 / meanFactor; the mean channel mapped through the gain gives the bins at
// which one percent of the pixels is reached from either end, pulled into
// 0..25 (black) and 234..255 (white). Fewer than 100 pixels: 0 and 255.
GlobalLevels globalLevels(const Histogram& total, double meanFactor, const ResponseTables& tables);

} // namespace kvl::singlerow
