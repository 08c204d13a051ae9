// kvl::singlerow::SingleRowAlign: the global aligner of a single-row stitch.
// It replaces the older aligner's focal-length step: interest points of every
// photo of the row (a closed row's closing copy aside) are matched and
// verified, the photos are adjusted together for orientation, focal length
// and lens distortion (and, when asked, vignetting), and an estimate that
// connects every photo with a small error gives its lens to the whole row and
// leaves every photo its levelled pose, by which the inherited warp places
// the row. Otherwise the older estimate and image search run.
// GUI thread; detection, verification and the solver use the worker pool.
// Nothing fails loudly: a failed estimate ends in the older method, whose
// result is returned.
#pragma once

#include "align/ImageMatch.h"
#include "project/InputImage.h"
#include "singlerow/OldSingleRowAlign.h"
#include "singlerow/VignettingEstimate.h"

#include <cstdint>
#include <vector>

namespace kvl {

class tImageProjection;

namespace singlerow {

// Partner slots each window photo keeps: the photos it shares most matches with.
constexpr int kPartnerSlots = 6;
// A slot holding this many matches is never given up.
constexpr int32_t kPartnerSlotLocked = 100000;
// The set error taken when no pair survived.
constexpr double kNoSetError = 10000.0;

// What the estimate takes from the project options beside the stitching
// configuration: the lens model setting, whether vignetting is estimated, and
// how it is sampled.
struct FocalRefineSettings {
    int32_t lensModel = 1;
    bool estimateVignetting = false;
    VignettingSampling sampling;
};

// The lens kind the adjustment fits for a lens model setting (1 and 128 give
// 1, 2 gives 2, anything else 0: no distortion).
int32_t lensKindFor(int32_t lensModel);

// The sensor size of a format code in millimetres; the custom format keeps
// the given size within [2, 100], unknown codes leave it unchanged.
void sensorSizeFor(int32_t format, double& width, double& height);

// One window photo's partner table: (partner, matches) slots, partner -1
// when empty. Offering a partner replaces the weakest slot (the first among
// equals, never a locked one) when it has fewer matches.
struct PartnerSlot {
    int32_t partner = -1;
    int32_t matches = 0;
};
void offerPartner(PartnerSlot (&table)[kPartnerSlots], int32_t partner, int32_t matches);

// Brings the pitch into [-90, 90] degrees (turning yaw and roll by half a
// turn where it folds over), then yaw and roll into [0, 360).
void normaliseAngles(tImageProjection& projection);

// Progress of matching, verification and the solvers: to host slot 37.
void sr_focal_procfunc(int done, int total);
void sr_expprocfunc(int done, int total);

class SingleRowAlign : public OldSingleRowAlign {
public:
    // row is the project's image list whose working images the aligner is
    // handed; it must outlive the aligner.
    SingleRowAlign(const OldAlignSettings& settings, UnwarpedSource& unwarped, InputImages& row,
                   const FocalRefineSettings& refine = {});

    // Estimates focal length, lens and poses of the photos first .. last
    // from interest points; the older method when the photos differ in size
    // or the estimate is not accepted.
    bool RefineFocalLength(std::vector<PanoImage*>& images, int first, int last, bool estimateDistortion,
                           bool fixedVignetting) override;

    // With reset, gives every window photo the model it starts from; then
    // fills connected with the photos of match's largest set (the first window
    // photo alone without one).
    static void updateConnectedImages(InputImages& window, std::vector<InputImage*>& connected,
                                      ZTMatching::ImageMatch* match, bool reset);

    // The detection scale of the last window (1.0 or less).
    double featureDetectionScale() const { return detectionScale_; }
    // Whether the last call's feature estimate was accepted.
    bool lastEstimateAccepted() const { return accepted_; }
    // The last feature estimate's set error (kNoSetError without a set).
    double lastSetError() const { return setError_; }

private:
    // The feature estimate on the window (indices into row); true when accepted.
    bool estimate(InputImages& window, InputImages& row, bool estimateDistortion, bool fixedVignetting);
    // The older estimate on first .. last after every lens is dropped.
    // True when each photo's solved yaw lies to the right of the one before.
    static bool runsLeftToRight(const InputImages& row, int count);
    bool fallback(std::vector<PanoImage*>& images, InputImages& row, int first, int last, bool estimateDistortion,
                  bool fixedVignetting);
    // The row's lens and exposure models become the ones the warps use (the
    // estimate replaces lens objects, so earlier pointers are stale).
    void useRowModels(const InputImages& row);

    InputImages& row_;
    FocalRefineSettings refine_;
    double detectionScale_ = 1.0;
    bool accepted_ = false;
    double setError_ = kNoSetError;
};

} // namespace singlerow
} // namespace kvl
