// kvl::ZTMatching::FeatureMatch: matches the interest points of a list of
// images against each other. Every point gets its best partner in up to four
// other images (kd-tree search of float descriptors on the pool, or multi-
// probe hashing of binary descriptors), the relation is made symmetric and
// only distinctive partners pass the ratio test. Results are the points'
// imageIndex and match slots. Runs from one thread; the kd-tree search spreads
// over the pool, each task writing only its own image's points. Nothing is
// reported as failure: too few points or images leave the slots empty.
#pragma once

#include "align/RegistrationConfig.h"
#include "core/ProgressInfo.h"
#include "core/Rect.h"
#include "core/ThreadPool.h"
#include "project/InputImageFeatures.h"

#include <cstdint>
#include <vector>

namespace kvl {
class InputImages;
}

namespace kvl::ZTMatching {

class KDTree;

class FeatureMatch {
public:
    // Slot distance of an empty search slot: larger than any descriptor distance.
    static constexpr double kEmptyDistance = 1000000.0;
    // Below this a distance counts as zero for the ratio.
    static constexpr double kZeroDistance = 1e-5;

    explicit FeatureMatch(const _REGISTRATION_CONFIG* config) : config(config) {}

    // rects: one rectangle per image (null entry: the whole image), or null.
    // Returns false only when rects is given with fewer entries than images;
    // then nothing is searched.
    bool matchImageListFeatures(InputImages& images, const std::vector<_trect*>* rects,
                                const _tprogress_info* progressRange, const ProgressFn& progress);

    // Lets the candidate compete for the k slots: each slot keeps the best
    // partner of one other image with its ratio to the second best there.
    static void insertFeature(ZTDetection::Feature* candidate, double distance, ZTDetection::_NNInfo* slots,
                              int32_t k);
    // The same with the candidate's image given, so that a search that keeps
    // the image beside the descriptor need not read the point itself.
    static void insertFeature(ZTDetection::Feature* candidate, int32_t candidateImage, double distance,
                              ZTDetection::_NNInfo* slots, int32_t k);

    // Offers every slot's partner the reverse match.
    static void bidirectionalMatch(InputImages& images, int32_t k);

    // The kd-tree search of one piece of an image's features (a pool task).
    static void findNeighboursVector(int index, void* context);

    // Empties the first k slots whose ratio is above ratio.
    static void ratioTest(InputImages& images, int32_t k, double ratio);

    // Leaves a kd-tree search may visit with featureCount points in all:
    // a share of the count between minChecks and maxChecks.
    static int32_t leafBudget(const _REGISTRATION_CONFIG& config, int32_t featureCount);

    const _REGISTRATION_CONFIG* config;

private:
    bool matchTree(InputImages& images, const std::vector<_trect*>* rects, const _tprogress_info* progressRange,
                   const ProgressFn& progress, int32_t featureCount, int32_t k);
    void matchHashes(InputImages& images, int32_t k);
};

} // namespace kvl::ZTMatching
