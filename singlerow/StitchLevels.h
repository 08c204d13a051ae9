// The stitch's last tone steps, on 256-bin histograms only: the sensor sizes
// of the sensor format codes, the neighbour exposure matching (the right
// photo of an overlap gets the factor under which its histogram's mean meets
// the left one's through the default camera response) and the project's
// global black and white levels with their gain.
// Thread contract: pure functions of their arguments; the response tables
// are the caller's.
#pragma once

#include "core/Histogram.h"

#include <cstdint>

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

// The factor trials of the matching: f = 2^(0.05 k - 2) for k = 0..79.
constexpr int kExposureTrials = 80;
double exposureTrialFactor(int k);

// The trial whose mapping of right's mean channel lands closest to left's
// mean (difference truncated towards zero, the first smallest wins, so the
// smaller factor on ties); left must be evaluated. Returns that trial's f.
double bestExposureTrial(const Histogram& left, const Histogram& right, const ResponseTables& tables);

// The right photo's new exposure factor for the best trial's f: damped
// towards 1 by the matching weight.
double matchedExposureFactor(double bestTrial);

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
