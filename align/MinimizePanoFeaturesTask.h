// kvl::ZTRegistration::MinimizePanoFeaturesTask: the least-squares problem
// that aligns photos from their control points. Parameters (scaled so that
// typical steps have similar sizes): per lens a focal length and optionally
// four distortion coefficients and four centre shifts, then per image yaw,
// pitch, roll and optionally five viewpoint values. One residual per control
// point: the angle between its two viewing rays in pixels of image A
// (optionally times the point's weight), or the distance in pixels between
// the point carried from image A into image B and its partner there.
// ImageAdjustment builds and fills the task, solves it and reads it back;
// tests may fill one by hand (every field is public).
// Thread contract: full evaluations run on the solving thread and spread the
// residuals over the pool; finite-difference probes run concurrently, each in
// the scratch slot of its pool thread. Nothing is reported: a non-positive
// focal length turns a residual into a large constant.
#pragma once

#include "align/MinimizeTask.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace kvl {
class InputImages;
class GridAlign;
} // namespace kvl

namespace kvl {
namespace ZTRegistration {

// One lens description of the caller's: what the alignment may fit of it.
struct _AdjustLens {
    int32_t lensType = 0;  // tLens: 3, 4 fisheye; 0 gets no distortion parameters
    double focal = 0.0;    // the caller's focal length in pixels (not read by the alignment)
    double minFocal = 0.0; // focal range in pixels; 0 or less: no limit
    double maxFocal = 0.0;
    double reserved = 0.0; // the caller's own
    bool fitLens = false;  // the focal length (and, when asked, the distortion) is fitted
    bool reservedFlags[3] = {false, false, false};
};

struct _FeatureImage {
    int32_t lens = 0;
    int32_t yawParam = -1, pitchParam = -1, rollParam = -1;
    int32_t vyawParam = -1, vpitchParam = -1, vxParam = -1, vyParam = -1, vzParam = -1;
    double yaw = 0.0, pitch = 0.0, roll = 0.0; // degrees
    double vyaw = 0.0, vpitch = 0.0;           // stored times the view-angle scale
    double vx = 0.0, vy = 0.0, vz = 0.0;       // stored times the offset scale
    bool viewpointFitted = false;
};

struct _FeatureLens {
    int32_t focalParam = -1, coefParam = -1, shiftParam = -1;
    double focal = 64.0;                   // fixed or initial focal parameter
    double coef[4] = {0, 0, 0, 0};         // a, b, c, d times the distortion scale
    double shift[4] = {0, 0, 0, 0};        // pair 0 (portrait, square), pair 1 (landscape)
    double focalScale = 1.0;               // pixels per focal unit
    double distortionScale = 1000.0;
    double viewAngleScale = 2.0;
    double offsetScale = 100.0;
    int32_t lensType = 0;
    bool fitDistortion = false;
    bool fitLens = false;
    // Shift components that keep their value in shift[] although the shifts
    // are fitted: the residuals do not depend on their parameters.
    bool shiftHeld[4] = {false, false, false, false};
    // The same for the polynomial's coefficients (a, b, c, d).
    bool coefHeld[4] = {false, false, false, false};
    // A held fourth-power term b that follows the square term d as
    // tiedFourthTerm says, at every evaluation.
    bool fourthTied = false;
};

// The fourth-power coefficient of the inverse of a lens whose distortion is a
// square term alone: a lens that moves a point at radius r to r (1 + k r^2)
// is undone by r (1 - k r^2 + 3 k^2 r^4 - ...), so b = 3 d^2 to second
// order. Both coefficients are given times the lens's distortion scale.
inline double tiedFourthTerm(double square, double distortionScale)
{
    return 3.0 * square * square / distortionScale;
}

struct _FeatureControlPoint {
    int32_t lensTypeA = 0, lensTypeB = 0;
    int32_t imageA = 0, imageB = 0;  // image positions
    double xa = 0, ya = 0, xb = 0, yb = 0; // pixels from the image centres
    double halfWidthA = 0, halfHeightA = 0, halfWidthB = 0, halfHeightB = 0;
    double normRadiusA = 0, normRadiusB = 0;
    double weight = 1.0;
};

// The image matrices of one pool slot. stamp tells which evaluation pass the
// matrices of every image were last brought up to date in.
struct _FeatureScratch {
    std::vector<double> focal; // pixels, per image position
    std::vector<double> rot3;  // per image R and R^T, row-major (3x3 mode)
    std::vector<double> axis3; // per image the third column of R (3x3 mode)
    std::vector<double> mat4;  // per image M and M^-1, row-major (4x4 mode)
    std::vector<double> axis4; // per image M (0, 0, 1, 0) (4x4 mode)
    // Per lens, the distortion terms the points are corrected with: the
    // evaluated parameters or the held values, the tied fourth power, and
    // the scale that undoes the distortion scale.
    struct LensTerms {
        double coef[4] = {0, 0, 0, 0};
        double shift[4] = {0, 0, 0, 0};
        double scale = 1.0;
    };
    std::vector<LensTerms> lensTerms;
    uint64_t stamp = 0;
    // What the slot's evaluation does with the control points' positions
    // corrected for the lens: computes them, keeps them for the probes that
    // follow, or takes the kept ones.
    enum class Points { compute, keep, reuse };
    Points points = Points::compute;
};

class MinimizePanoFeaturesTask : public MinimizeTask {
public:
    // Residual kinds.
    static constexpr int32_t kProjectedDistance = 0;
    static constexpr int32_t kWeightedAngle = 1;
    static constexpr int32_t kUnweightedAngle = 2;
    // Residual of a control point whose image has no positive focal length.
    static constexpr double kBadFocalAngle = 1e11;
    static constexpr double kBadFocalDistance = 1e12;

    // Sizes every array; the records and parameters start at their defaults,
    // the scratch matrices at identity (one slot per pool slot).
    MinimizePanoFeaturesTask(int32_t paramCount, int32_t residualCount, int32_t imageCount, int32_t lensCount,
                             bool use4x4);
    ~MinimizePanoFeaturesTask() override;

    void getBounds(double* lower, double* upper, double* limit) override;
    void evaluate(const double* params, double* residuals, int32_t previous, int32_t index,
                  RowRunList rows) override;
    bool isConstrained() override { return true; }
    // The exact derivatives of the angle residual's two components (3x3
    // matrices, ordinary lenses): every column of a photo's angles and of a
    // lens's focal length, polynomial terms and shifts, from one forward-mode
    // pass per control point. False in every other case (one component
    // among them), and while exactDerivatives is off.
    bool exactJacobian(const double* params, const int32_t* colStart, const int32_t* rowIndex,
                       double* values) override;
    void resetBoundContraints(const double* lower, const double* upper, double* params) override;

    // Recomputes the focal length and matrices of one image position in the
    // current scratch slot.
    void precomputeImageMatrix(int32_t imagePos, const double* params, bool withAxis);

    double projFitFunctionNoWeight(int32_t k, const double* params) const;
    double acosFitFunction(int32_t k, const double* params) const;
    double acosFitFunctionNoWeight(int32_t k, const double* params) const;
    double projFitFunctionNoWeight4x4(int32_t k, const double* params) const;
    double acosFitFunction4x4(int32_t k, const double* params) const;
    double acosFitFunctionNoWeight4x4(int32_t k, const double* params) const;
    // The residuals (of residual mode `mode`) of the rows [first, first +
    // count) into out, with the current slot's scratch looked up once for
    // them all.
    void residualRun(int32_t first, int32_t count, double* out, int32_t mode) const;

    // Lists, per parameter, the control points whose residuals it moves
    // (those of its image, or of its lens's photos) as runs of consecutive
    // residuals; sets dependencyCount. A held lens term or shift moves none,
    // a shift pair only the photos of its orientation: call again after
    // holding some.
    void buildDependencyRuns();

    // 1: one residual per control point, the angle between its two rays.
    // 2: two per control point, the components of that angle along image A's
    // across and up directions (the pair's length is the angle), so that the
    // solver sees in which direction a point is off and not only by how
    // much. Sets residualCount and residualGroup and rebuilds the
    // dependency runs; the residual buffer stays one value per point.
    void setResidualComponents(int32_t components);
    int32_t residualComponents() const { return residualGroup; }
    const RowRunList* pattern() const { return runPointers.data(); }

    // The images a probe of index after previous brings up to date in its
    // slot (when the slot already holds the matrices of this pass), in order.
    std::vector<int32_t> refreshSet(int32_t previous, int32_t index) const;

    // True when a probe of parameter index moves the control points' lens-
    // corrected positions, so that it cannot take the kept ones.
    bool movesPoints(int32_t index) const;

    // The current slot's matrices, for tests: focal length, and R (3x3 mode)
    // or M (4x4 mode) as 9 values, row-major.
    double scratchFocal(int32_t imagePos) const;
    void scratchMatrix(int32_t imagePos, double* out9) const;

    int32_t imageParamCount = 0;
    int32_t lensParamCount = 0;
    int32_t residualMode = kWeightedAngle;
    bool use4x4 = false;
    // exactJacobian stands in for the solver's central differences on the
    // two components of the angle residual. The adjustment judges the lens
    // terms and their standard errors on one component, with thresholds set
    // on the differences, and keeps them there: with exact derivatives of
    // one component, two rows of the stitch bench ended worse,
    // forest_portrait7 (relative yaw 0.0137 to 0.0163 degrees, 1.4 dB),
    // where the terms' standard errors came out on the other side of their
    // verdict, and moon_up7 (0.0203 to 0.0229 degrees), where the solve
    // stopped elsewhere along its flat valley (focal length 781.72 instead of
    // 781.49 px; the truth's is 781.45).
    bool exactDerivatives = true;
    std::vector<double> residualBuffer;
    int32_t dependencyCount = 0;
    std::vector<std::vector<int32_t>> dependencyRuns;
    std::vector<_FeatureScratch> threadScratch;
    // Written by every evaluation, also by concurrent probes.
    std::atomic<bool> useThreadScratch{false};
    InputImages* images = nullptr;                   // the caller's
    const GridAlign* grid = nullptr;                 // the caller's, may be null
    const std::vector<_AdjustLens>* lenses = nullptr; // the caller's
    int32_t lensCount = 0;
    int32_t imageCount = 0;
    const int32_t* imageIndices = nullptr;           // the caller's
    std::vector<int32_t> paramImage;
    std::vector<int32_t> paramLens;
    std::vector<_FeatureControlPoint> controlPoints;
    std::vector<_FeatureImage> imageRecords;
    std::vector<_FeatureLens> lensRecords;

private:
    // The corrected positions (xa, ya, xb, yb per control point) of the last
    // full evaluation of an angle residual, and its pass (0: none). A probe
    // of a pose parameter moves no point within its photo, so it takes them
    // instead of correcting every point for the lens again.
    mutable std::vector<double> pointCache;
    // The derivatives of exactJacobian, per residual all the directions of
    // its control point.
    std::vector<double> jetBuffer;
    template <int N>
    void pointDerivatives(const double* params);
    uint64_t pointCachePass = 0;
    using Vec3 = double[3];
    _FeatureScratch& slotScratch();
    const _FeatureScratch& slotScratch() const;
    // Value of parameter index i, or the fixed value.
    static double value(const double* params, int32_t i, double fixed) { return i >= 0 ? params[i] : fixed; }
    // The lens-corrected point of one side of control point k (side 0 = A),
    // with the lens terms of slot s.
    void correctedPoint(const _FeatureScratch& s, int32_t k, int side, double f, bool halfSizes, double& x,
                        double& y) const;
    void ray(const _FeatureScratch& s, int32_t image, double x, double y, double f, double* w) const;
    double angleResidual(const _FeatureScratch& s, int32_t k, bool weighted) const;
    void angleComponents(const _FeatureScratch& s, int32_t k, bool weighted, double* out) const;
    // The rays of control point k's two sides, corrected for the lens.
    bool pointRays(const _FeatureScratch& s, int32_t k, double* wa, double* wb, double& fa) const;
    double projectedResidual(const _FeatureScratch& s, int32_t k) const;
    void refreshAll(const double* params, bool withAxis);

    uint64_t pass = 0; // counts full evaluations
    std::vector<RowRunList> runPointers;
};

// Pool workers of the evaluation, one per residual kind: the first kind
// computes one residual per index (context: {residuals, params, task}); the
// second one run of a row-run list per index (context: {residuals, params,
// run pairs, task}).
void eval_pair_acos(int index, void* context);
void eval_pair_acosNW(int index, void* context);
void eval_pair_projFitNW(int index, void* context);
void eval_pair_acos4x4(int index, void* context);
void eval_pair_acosNW4x4(int index, void* context);
void eval_pair_projFitNW4x4(int index, void* context);
void eval_pair_valid_acos(int index, void* context);
void eval_pair_valid_acosNW(int index, void* context);
void eval_pair_valid_projFitNW(int index, void* context);
void eval_pair_valid_acos4x4(int index, void* context);
void eval_pair_valid_acosNW4x4(int index, void* context);
void eval_pair_valid_projFitNW4x4(int index, void* context);

} // namespace ZTRegistration
} // namespace kvl
