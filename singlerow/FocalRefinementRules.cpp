/*
 * Holds the numeric rules of the focal-length estimate: which photos take part, the range
 * searched, and when a pair or the whole result is good enough. The functions keep no state and
 * depend only on their arguments and constants.
 */
#include "singlerow/FocalRefinementRules.h"

#include <algorithm>
#include <cmath>

namespace kvl::singlerow {

namespace {

// Focal lengths the user's preset is held to, millimetres.
constexpr double kMinPresetMm = 10.0;
constexpr double kMaxPresetMm = 1000.0;
// The automatic search's lower bound, millimetres.
constexpr double kAutoMinMm = 8.0;
constexpr double kInlierShare = 0.22;
constexpr int32_t kInlierExtra = 5;
constexpr double kMaxAcceptedError = 0.8;

} // namespace

void focalWindow(int& first, int& last)
{
    // Both ends are inclusive. The middle photos stay, and an odd surplus drops one more at the
    // end.
    if (last - first >= kFocalWindowMax) {
        first += (last - first - (kFocalWindowMax - 1)) / 2;
        last = first + kFocalWindowMax - 1;
    }
}

FocalRange focalRangeMm(int mode, double preset, int tolerance, double defaultFocal)
{
    FocalRange r;
    if (mode == 2) {
        r.start = std::clamp(preset, kMinPresetMm, kMaxPresetMm);
        r.min = r.max = r.start;
    } else if (mode == 1) {
        r.start = std::clamp(preset, kMinPresetMm, kMaxPresetMm);
        // A preset of 50 with tolerance 20 gives 40 to 60.
        r.min = std::max(kMinPresetMm, r.start - r.start * tolerance / 100.0);
        r.max = std::min(kMaxPresetMm, r.start + r.start * tolerance / 100.0);
    } else {
        r.start = defaultFocal;
        r.min = kAutoMinMm;
        r.max = -1.0;
    }
    return r;
}

// 100 matches need 27 inliers; six matches or fewer can never pass.
bool pairInliersEnough(int32_t inliers, int32_t matches) { return inliers >= kInlierShare * matches + kInlierExtra; }

bool pairPointsSpread(int minX, int maxX, int minY, int maxY, int width, int height)
{
    return 10 * (maxX - minX) > width || 10 * (maxY - minY) > height;
}

// Jumps from 2 at n = 14 to 5 at n = 15.
int focalBatchSize(int n) { return n <= 14 ? 1 + int(std::floor(n / 7.5)) : 4 + n / 10; }

bool focalEstimateAccepted(int connected, int windowSize, double error)
{
    return connected == windowSize && error < kMaxAcceptedError;
}

} // namespace kvl::singlerow
