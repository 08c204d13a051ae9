// The rules of the feature-based focal length and lens estimate of a
// single-row stitch: which photos of the row take part (at most five in the
// middle), the focal search range the user's focal mode allows, which
// verified pairs are strong enough, how many photos join the adjustment at
// a time, and when the estimate is accepted over the older method.
// Thread contract: pure functions.
#pragma once

#include <cstdint>

namespace kvl::singlerow {

// Photos of the estimate at most.
constexpr int kFocalWindowMax = 5;

// The window first..last (inclusive) shrunk to at most five photos in the
// middle of the given range.
void focalWindow(int& first, int& last);

// The focal search in millimetres: start, minimum and maximum; a value of
// -1 means none. mode 2 is fixed, 1 approximately known within tolerance
// percent, anything else automatic from defaultFocal.
struct FocalRange {
    double start = -1.0;
    double min = -1.0;
    double max = -1.0;
};
FocalRange focalRangeMm(int mode, double preset, int tolerance, double defaultFocal);

// A verified pair stays when it kept at least 0.22 of its candidate matches
// plus five as inliers; its points must also spread (pairPointsSpread).
bool pairInliersEnough(int32_t inliers, int32_t matches);
// The inliers (truncated positions) span more than a tenth of the photo's
// width or of its height.
bool pairPointsSpread(int minX, int maxX, int minY, int maxY, int width, int height);

// Photos that join the adjustment in one batch when n are aligned.
int focalBatchSize(int n);

// Accepted when every window photo is connected and the error is below 0.8.
bool focalEstimateAccepted(int connected, int windowSize, double error);

} // namespace kvl::singlerow
