// kvl::ZTRegistration::ImageAdjustment: turns verified control points into
// image orientations, a focal length per lens and, when asked, lens
// distortion and viewpoint values. setOntoBestMatchingPartner gives a photo
// that just joined the set a starting pose beside its best-matched placed
// photo; adjust builds the geometric least-squares problem over a list of
// photos and the pairs among them, solves it with the trust-region solver
// and writes the result back into the photos, their lens models and the
// control points' errors.
// Runs on the calling thread; only the solver's evaluations use the pool.
// Nothing is reported as an error: the solver's best point is written back
// whatever its termination; pairs naming a photo outside the list are left
// out of the problem.
#pragma once

#include "align/MatchingImgPair.h"
#include "align/MinimizePanoFeaturesTask.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kvl {
class InputImages;
class GridAlign;
} // namespace kvl

namespace kvl {
namespace ZTRegistration {

// Start magnitudes of fitted distortion values that are (nearly) zero: a
// parameter at exactly 0 would get the smallest finite-difference step and a
// relative step limit that never engages.
constexpr double kMinStartCoefficient[4] = {0.001, 0.003, 0.005, 0.003};
constexpr double kMinStartShift = 0.0008;
// Solver iterations of the normal and of the robust (final) pass.
constexpr int32_t kAdjustIterations = 50;
constexpr int32_t kRobustAdjustIterations = 100;
constexpr double kAdjustHuberK = 2.0;
// Focal parameter units at the reference focal length: the focal parameter
// starts at this value.
constexpr double kFocalUnits = 64.0;
constexpr double kFisheyeFocalUnits = 200.0;

class ImageAdjustment {
public:
    using ProgressCallback = std::function<void(int32_t, int32_t)>;

    // All four are the caller's and must outlive the object; grid may be null.
    ImageAdjustment(InputImages* images, std::vector<_AdjustLens>* lenses, GridAlign* grid,
                    ProgressCallback progress = {});

    // Places the photo imageIdx[count - 1] next to the photo it shares the
    // most control points with (the first such pair wins a tie; with none,
    // photo 0 of the project). A photo on an enabled grid only takes the
    // partner's field of view.
    void setOntoBestMatchingPartner(int32_t count, const int32_t* imageIdx,
                                    const std::vector<ZTMatching::MatchingImgPair*>& pairs, double unused = 0.0);

    // Aligns the photos imageIdx[0 .. count-1] from the inliers of pairs.
    // Distortion and then viewpoint values are dropped when there are fewer
    // control points than parameters. Writes every control point's error
    // (residual in percent of the pair's first width, over 1.5) and the mean
    // unweighted residual in pixels into *meanError (0 without control points).
    void adjust(int32_t count, const int32_t* imageIdx, const std::vector<ZTMatching::MatchingImgPair*>& pairs,
                bool fitDistortion, bool fitViewpoint, double* meanError, bool robust);

    // The problem adjust solves, built and filled but not solved: null when
    // the list names a photo or lens that does not exist. used receives the
    // pairs that take part, in residual order.
    std::unique_ptr<MinimizePanoFeaturesTask> buildTask(int32_t count, const int32_t* imageIdx,
                                                        const std::vector<ZTMatching::MatchingImgPair*>& pairs,
                                                        bool fitDistortion, bool fitViewpoint,
                                                        std::vector<ZTMatching::MatchingImgPair*>& used) const;

    // The solver settings of a pass (robust: the final pass).
    static SolverOptions solverOptions(bool robust);

    InputImages* images = nullptr;
    std::vector<_AdjustLens>* lenses = nullptr;
    GridAlign* grid = nullptr;
    ProgressCallback progress;

    // When above 0, no solve runs more iterations than this (a pass that
    // only prepares the start of the next one need not converge fully).
    int32_t iterationLimit = 0;

    // When above 0, a robust pass that fits the lens distortion judges each
    // fitted centre-shift component by its standard error at the solution:
    // a component smaller than this many standard errors is not determined
    // by the control points (on a row turned about the vertical the vertical
    // shift hardly is), so it is held at 0 and the pass is solved again.
    double shiftSignificance = 0.0;

    // When above 0, such a pass first judges the terms of the distortion
    // polynomial the same way, against one another: while the least
    // determined of a, b and c (and d, once those are held) is nearer than this
    // many standard errors to the value an ordinary lens gives it, it is held
    // there and the pass solved again. On a short row or one of portrait
    // photos the four terms trade off against each other and their fitted
    // values follow the noise of the feature positions.
    double lensTermSignificance = 0.0;

    // When above 0, a robust pass takes a control point whose weighted error
    // is above this many times the Huber threshold after its first solve for
    // a false match and leaves it out of the rest of the pass.
    double falseMatchFactor = 0.0;

    // Four values such a pass judged, per lens record: the fitted values,
    // their standard errors (infinite for one no control point depends on)
    // and which were held at 0. For the centre shifts model units, fractions
    // of the shorter half side (pair 0 portrait, pair 1 landscape); for the
    // lens terms the coefficients a, b, c, d, each with the standard error
    // it had when it was judged (0 for one not judged).
    struct ShiftEstimate {
        bool judged = false;
        double value[4] = {0, 0, 0, 0};
        double sigma[4] = {0, 0, 0, 0};
        bool held[4] = {false, false, false, false};
    };
    std::vector<ShiftEstimate> lastShifts;
    std::vector<ShiftEstimate> lastLensTerms;
    // Per lens record, after a robust pass that judged the lens terms: the
    // fitted focal length's standard error as a fraction of it, with the
    // lens as the tests left it (infinite when no residual depends on it, 0
    // when the focal length is not fitted).
    std::vector<double> lastFocalSpread;
    // Control points the last robust pass left out as false matches.
    int32_t lastFalseMatches = 0;

    // Termination and iterations of the last solve, for diagnostics.
    solverTerminationType lastTermination = SOLVER_RUNNING;
    int32_t lastIterations = 0;
};

// Standard errors of the task's parameters at its current point for the
// problem the solver minimises with these options (Huber-weighted residuals
// when robust): s * sqrt of the diagonal of the pseudo-inverse of J^T J,
// with s^2 the residuals' sum of squares over the degrees of freedom, a
// quarter of it as the residuals are lengths of two-dimensional errors. One
// rotation of all photos together, which no residual sees, is fixed by the
// first photo's angles when all are fitted; the pseudo-inverse leaves out
// any other direction no residual changes along. A parameter no residual
// depends on, and a fixed angle, gets infinity. Evaluates the task's
// Jacobian once, on the pool.
std::vector<double> standardErrors(MinimizePanoFeaturesTask& task, const SolverOptions& options);

} // namespace ZTRegistration
} // namespace kvl
