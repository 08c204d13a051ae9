// kvl::ZTMatching::MatchingImgPair: every match between two photos as control
// points, collected from the matcher's slots (each match once, whichever side
// found it), and after verification the inliers of the best RANSAC hypothesis
// with the count of matches inside the overlap. The single-row stitcher builds
// pairs on its thread and verifies them on the pool, one pair per task
// (verifyPairs / ransac_loop); a pair is touched by one thread at a time.
// Nothing fails: a pair without matches keeps its counts at 0.
#pragma once

#include "align/ControlPointPair.h"
#include "align/RegistrationConfig.h"
#include "core/ImageDistortion.h"
#include "core/ProgressInfo.h"
#include "core/ThreadPool.h"
#include "core/Point.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kvl {
class InputImages;
}

namespace kvl::ZTMatching {

class MatchingImgPair {
public:
    // Builds the control points of images i and j from the matcher's slots.
    // n is the caller's count of those matches (countMatches); the pair never
    // stores more records than n, nor more than the two feature lists can
    // give, so a wrong count cannot overrun it. The lens models are copied
    // when both are given.
    MatchingImgPair(const InputImages& images, int32_t i, int32_t j, tpoint size1, tpoint size2,
                    double focal1, double focal2, int32_t n, const ZTRegistration::ImageDistortion* d1,
                    const ZTRegistration::ImageDistortion* d2);
    MatchingImgPair(const MatchingImgPair&) = delete;
    MatchingImgPair& operator=(const MatchingImgPair&) = delete;

    // The number of control points the constructor collects for i and j.
    static int32_t countMatches(const InputImages& images, int32_t i, int32_t j);

    uint8_t inSet = 0;
    int32_t image1 = 0;
    int32_t image2 = 0;
    tpoint size1;
    tpoint size2;
    double focal1 = 0.0;
    double focal2 = 0.0;
    int32_t matchCapacity = 0;
    std::vector<_ControlPointPair> matches; // matchCapacity records, empty when none
    int32_t matchCount = 0;
    int32_t inlierCount = 0;
    std::vector<_ControlPointPair> inliers; // matchCapacity records, the first inlierCount valid
    int32_t inOverlapCount = 0;
    double rmsError = 0.0;
    std::unique_ptr<ZTRegistration::ImageDistortion> distortion1;
    std::unique_ptr<ZTRegistration::ImageDistortion> distortion2;
};

// What each verification task reads: the pairs and the settings.
struct RansacLoopContext {
    std::vector<MatchingImgPair*>* pairs;
    const _REGISTRATION_CONFIG* config;
};

// Verifies the pair at index: a similarity pass that prunes weak pairs, then
// a projective pass over its inliers (or as the settings choose).
void ransac_loop(int index, void* context);

// Maps done of total verified pairs into the caller's progress range.
void ransac_loop_progress(const _tprogress_info& range, const ProgressFn& progress, int done, int total);

// Verifies every pair on the pool, reporting progress after every pair when
// a callback is given.
void verifyPairs(std::vector<MatchingImgPair*>& pairs, const _REGISTRATION_CONFIG& config,
                 const _tprogress_info* range, const ProgressFn& progress);

} // namespace kvl::ZTMatching
