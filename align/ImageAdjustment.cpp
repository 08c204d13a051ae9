#include "align/ImageAdjustment.h"

#include "align/Evaluator.h"
#include "align/Jacobi.h"
#include "align/TrustRegionLM.h"
#include "core/ImageDistortion.h"
#include "core/PanoImage.h"
#include "core/TransformType.h"
#include "project/GridAlign.h"
#include "project/InputImage.h"

#include <jama/jama_eig.h>
#include <tnt/tnt_array1d.h>
#include <tnt/tnt_array2d.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace kvl {
namespace ZTRegistration {

namespace {

constexpr double kDegToRad = M_PI / 180.0;
constexpr double kRadToDeg = 180.0 / M_PI;
// Scales that bring the other parameter kinds to steps of similar size.
constexpr double kDistortionScale = 1000.0;
constexpr double kViewAngleScale = 2.0;
constexpr double kOffsetScale = 100.0;
// Parameters a lens adds when its distortion is fitted: the focal length,
// four coefficients and two shift pairs.
constexpr int32_t kLensParamsWithDistortion = 9;
// The control-point error: the residual in percent of the pair's width,
// over this.
constexpr double kErrorDivisor = 1.5;
// Eigenvalues of the normalised normal matrix below this share of the
// largest belong to directions the residuals do not see (the weakest real
// direction of a row, a common tilt against the vertical shift, is about
// 1e-6).
constexpr double kNullEigenvalue = 1e-10;
// Every residual of the task is the length of a two-dimensional error (two
// rays' angle, a distance on the image plane). The length's derivatives see
// only the error's component along itself, half the information of both
// components on average, while its square sums both: for point noise alike
// in all directions the textbook variance comes out four times too large.
constexpr double kLengthResidualVariance = 0.25;
// Iterations of a re-solve that only prepares the test of the next held
// term or shift. After a hold the fit follows a long, flat valley: solved to
// its end each time, a partial row of 12 photos spent 112 of the final
// pass's 146 iterations in these re-solves, and after the first six each
// lowered the cost by less than a hundred-thousandth. Six take the fit as
// near its minimum as the next test can tell, and the pass is solved to its
// end once, after the last test.
constexpr int32_t kJudgingIterations = 6;

constexpr int32_t kYawBit = 1, kPitchBit = 2, kRollBit = 4;
constexpr int32_t kViewpointBits[5] = {8, 16, 64, 128, 256};
constexpr int32_t kViewpointMask = 8 + 16 + 64 + 128 + 256;

struct Size {
    int32_t width = 1;
    int32_t height = 1;
};

// The size of the image the control points were measured in.
Size workSize(const InputImage& image)
{
    const PanoImage* p = image.imageFor(inputWork);
    if (!p || p->width <= 0 || p->height <= 0) return {};
    return {p->width, p->height};
}

int32_t bitCount(int32_t word, std::initializer_list<int32_t> bits)
{
    int32_t n = 0;
    for (int32_t b : bits) n += (word & b) ? 1 : 0;
    return n;
}

// The last position of image index in the list, or -1.
int32_t positionOf(const int32_t* imageIdx, int32_t count, int32_t index)
{
    for (int32_t c = count - 1; c >= 0; --c)
        if (imageIdx[c] == index) return c;
    return -1;
}

int32_t usableInliers(const ZTMatching::MatchingImgPair& pair)
{
    return std::max(0, std::min(pair.inlierCount, int32_t(pair.inliers.size())));
}

// Replaces an image's lens model by a new polynomial model.
void replaceLens(InputImage& image, const double* coef, const double* shift, double scale, tLens lensType)
{
    auto lens = std::make_unique<ImageDistortion>();
    lens->a = coef[0] / scale;
    lens->b = coef[1] / scale;
    lens->c = coef[2] / scale;
    lens->d = coef[3] / scale;
    lens->shiftPortrait[0] = shift[0] / scale;
    lens->shiftPortrait[1] = shift[1] / scale;
    lens->shiftLandscape[0] = shift[2] / scale;
    lens->shiftLandscape[1] = shift[3] / scale;
    lens->lensType = lensType;
    const Size size = workSize(image);
    lens->calculateInverseDistortion(size.width, size.height);
    delete image.projection.distortion;
    image.projection.distortion = lens.release();
}

} // namespace

std::vector<double> standardErrors(MinimizePanoFeaturesTask& task, const SolverOptions& options)
{
    const int32_t n = std::max(task.paramCount, 0), m = std::max(task.residualCount, 0);
    std::vector<double> sigma(size_t(n), std::numeric_limits<double>::infinity());
    if (n == 0 || m <= n) return sigma;

    // The Jacobian and normal matrix of the solver's own problem at the point.
    std::vector<double> normal(size_t(n) * size_t(n), 0.0), residuals(static_cast<size_t>(m), 0.0);
    std::vector<double> columnScale(size_t(n), 1.0);
    {
        Jacobi jacobian;
        jacobian.init(m, n, task.pattern(), task.dependencyCount);
        Evaluator evaluator;
        int32_t evaluations = 0;
        evaluator.init(&task, columnScale.data(), &evaluations, options.useHuberLoss, options.huberK,
                       options.centralDifferences);
        double cost = 0.0;
        evaluator.evaluate(task.params, residuals.data(), nullptr, &jacobian, cost, false, options.useHuberLoss,
                           true);
        jacobian.normalMatrix(normal.data());
        evaluator.release();
        jacobian.release();
    }

    // When every photo's three angles are fitted, one rotation of all photos
    // together changes no residual: the first photo's angles are held to fix
    // it, which leaves the standard error of anything that rotation does not
    // move (focal length, lens, shifts) as it is. Its direction is not left
    // to the pseudo-inverse alone: the finite differences of a length
    // residual close to 0 leave it an eigenvalue well above rounding.
    std::vector<bool> fixed(size_t(n), false);
    bool allAngles = !task.imageRecords.empty();
    for (const _FeatureImage& R : task.imageRecords)
        allAngles = allAngles && R.yawParam >= 0 && R.pitchParam >= 0 && R.rollParam >= 0;
    if (allAngles) {
        const _FeatureImage& first = task.imageRecords[0];
        for (int32_t p : {first.yawParam, first.pitchParam, first.rollParam})
            if (p < n) fixed[size_t(p)] = true;
    }

    // Normalised to a unit diagonal (the parameter kinds differ in scale by
    // orders of magnitude); parameters without any dependent residual left out.
    std::vector<int32_t> live;
    for (int32_t i = 0; i < n; ++i)
        if (!fixed[size_t(i)] && normal[size_t(i) * size_t(n) + size_t(i)] > 0.0) live.push_back(i);
    const int32_t k = int32_t(live.size());
    if (k == 0) return sigma;
    std::vector<double> norm(static_cast<size_t>(k), 0.0);
    for (int32_t r = 0; r < k; ++r) norm[size_t(r)] = std::sqrt(normal[size_t(live[r]) * size_t(n) + size_t(live[r])]);
    TNT::Array2D<double> a(k, k);
    for (int32_t r = 0; r < k; ++r)
        for (int32_t c = 0; c < k; ++c)
            a[r][c] = normal[size_t(live[r]) * size_t(n) + size_t(live[c])] / (norm[size_t(r)] * norm[size_t(c)]);

    JAMA::Eigenvalue<double> eigen(a);
    TNT::Array1D<double> lambda;
    TNT::Array2D<double> v;
    eigen.getRealEigenvalues(lambda);
    eigen.getV(v);
    double largest = 0.0;
    for (int32_t e = 0; e < k; ++e) largest = std::max(largest, lambda[e]);
    std::vector<double> inverseDiagonal(size_t(k), 0.0);
    int32_t rank = 0;
    for (int32_t e = 0; e < k; ++e) {
        if (!(lambda[e] > kNullEigenvalue * largest)) continue;
        ++rank;
        for (int32_t r = 0; r < k; ++r) inverseDiagonal[size_t(r)] += v[r][e] * v[r][e] / lambda[e];
    }
    // A point the pass left out (weight 0) is no observation.
    int32_t observed = m;
    for (const _FeatureControlPoint& cp : task.controlPoints)
        if (cp.weight == 0.0) observed -= task.residualComponents();
    if (observed <= rank) return sigma;
    double squares = 0.0;
    for (double r : residuals) squares += r * r;
    // The two components of an error each carry its variance; a length
    // carries it less the direction it drops.
    const double perResidual = task.residualComponents() == 2 ? 1.0 : kLengthResidualVariance;
    const double variance = perResidual * squares / double(observed - rank);
    for (int32_t r = 0; r < k; ++r)
        sigma[size_t(live[r])] = std::sqrt(variance * inverseDiagonal[size_t(r)]) / norm[size_t(r)];
    return sigma;
}

SolverOptions ImageAdjustment::solverOptions(bool robust)
{
    SolverOptions options;
    options.maxIterations = robust ? kRobustAdjustIterations : kAdjustIterations;
    options.useHuberLoss = robust;
    options.huberK = kAdjustHuberK;
    // A residual is a length (or, in the last solve of the final pass, a
    // component of one). Where the focal length, the turns and the
    // lens terms trade against each other (a partial row), the final pass
    // follows a long, nearly flat valley, and the one-sided differences'
    // excess slope decides where it stops: a partial row of a barrel lens
    // came out with its focal length 0.3 % long. The passes before only
    // prepare its start and keep the cheaper differences.
    options.centralDifferences = robust;
    return options;
}

ImageAdjustment::ImageAdjustment(InputImages* images_, std::vector<_AdjustLens>* lenses_, GridAlign* grid_,
                                 ProgressCallback progress_)
    : images(images_), lenses(lenses_), grid(grid_), progress(std::move(progress_))
{
}

void ImageAdjustment::setOntoBestMatchingPartner(int32_t count, const int32_t* imageIdx,
                                                 const std::vector<ZTMatching::MatchingImgPair*>& pairs, double)
{
    if (!images || !imageIdx || count <= 0) return;
    const int32_t n = imageIdx[count - 1];
    if (n < 0 || size_t(n) >= images->size() || !(*images)[size_t(n)]) return;
    int32_t best = 0, partner = 0;
    for (const ZTMatching::MatchingImgPair* pair : pairs) {
        if (!pair || (pair->image1 != n && pair->image2 != n)) continue;
        if (pair->inlierCount > best) {
            best = pair->inlierCount;
            partner = pair->image1 == n ? pair->image2 : pair->image1;
        }
    }
    if (partner < 0 || size_t(partner) >= images->size() || !(*images)[size_t(partner)]) return;
    const tImageProjection& from = (*images)[size_t(partner)]->projection;
    tImageProjection& to = (*images)[size_t(n)]->projection;
    if (grid && grid->enabled && n >= grid->startImage &&
        int64_t(n) < int64_t(grid->startImage) + int64_t(grid->rows) * int64_t(grid->columns)) {
        // The grid gives the pose; only the lens is shared.
        to.fov = from.fov;
        return;
    }
    to.yaw = from.yaw + from.fov / 2.0;
    to.pitch = from.pitch + from.fov / 2.0;
    to.roll = from.roll;
    to.fov = from.fov;
}

std::unique_ptr<MinimizePanoFeaturesTask>
ImageAdjustment::buildTask(int32_t count, const int32_t* imageIdx,
                           const std::vector<ZTMatching::MatchingImgPair*>& pairs, bool fitDistortion,
                           bool fitViewpoint, std::vector<ZTMatching::MatchingImgPair*>& used) const
{
    used.clear();
    if (!images || !lenses || !imageIdx || count <= 0) return nullptr;
    const int32_t lensCount = int32_t(lenses->size());
    for (int32_t c = 0; c < count; ++c) {
        const int32_t i = imageIdx[c];
        if (i < 0 || size_t(i) >= images->size() || !(*images)[size_t(i)]) return nullptr;
        const int32_t lens = (*images)[size_t(i)]->lensGroup;
        if (lens < 0 || lens >= lensCount) return nullptr;
    }
    auto imageAt = [&](int32_t c) -> InputImage& { return *(*images)[size_t(imageIdx[c])]; };

    // 1. The pairs that take part and their control points.
    int64_t m64 = 0;
    for (ZTMatching::MatchingImgPair* pair : pairs) {
        if (!pair || positionOf(imageIdx, count, pair->image1) < 0 ||
            positionOf(imageIdx, count, pair->image2) < 0)
            continue;
        used.push_back(pair);
        m64 += usableInliers(*pair);
    }
    if (m64 > INT32_MAX) {
        used.clear();
        return nullptr;
    }
    const int32_t m = int32_t(m64);

    // 2. Distortion only for a fitted lens that has a model.
    bool anyDistortionLens = false;
    for (const _AdjustLens& d : *lenses) anyDistortionLens = anyDistortionLens || (d.fitLens && d.lensType != 0);
    fitDistortion = fitDistortion && anyDistortionLens;

    // 3. Viewpoint values only when some image may change them.
    bool use4x4 = false;
    if (fitViewpoint) {
        for (int32_t c = 0; c < count; ++c) use4x4 = use4x4 || (imageAt(c).optimizeMask & kViewpointMask);
        fitViewpoint = use4x4;
    }

    // 5. Parameter counts, dropping distortion and then viewpoint values
    // when the control points cannot carry them.
    auto lensParams = [&](bool distortion) {
        int32_t n = 0;
        for (const _AdjustLens& d : *lenses)
            if (d.fitLens) n += distortion && d.lensType != 0 ? kLensParamsWithDistortion : 1;
        return n;
    };
    auto imageParams = [&](bool viewpoint) {
        int32_t n = 0;
        for (int32_t c = 0; c < count; ++c) {
            const int32_t w = imageAt(c).optimizeMask;
            n += bitCount(w, {kYawBit, kPitchBit, kRollBit});
            if (viewpoint)
                n += bitCount(w, {kViewpointBits[0], kViewpointBits[1], kViewpointBits[2], kViewpointBits[3],
                                  kViewpointBits[4]});
        }
        return n;
    };
    int32_t lensN = lensParams(fitDistortion), imageN = imageParams(fitViewpoint);
    if (m < lensN + imageN) {
        fitDistortion = false;
        lensN = lensParams(false);
    }
    if (m < lensN + imageN) {
        fitViewpoint = false;
        imageN = imageParams(false);
    }

    auto owned = std::make_unique<MinimizePanoFeaturesTask>(lensN + imageN, m, count, lensCount, use4x4);
    MinimizePanoFeaturesTask& task = *owned;
    task.lensParamCount = lensN;
    task.imageParamCount = imageN;
    task.images = images;
    task.grid = grid;
    task.lenses = lenses;
    task.imageIndices = imageIdx;

    // 3. Image records.
    for (int32_t c = 0; c < count; ++c) {
        const InputImage& I = imageAt(c);
        _FeatureImage& R = task.imageRecords[size_t(c)];
        R.lens = I.lensGroup;
        R.yaw = I.projection.yaw;
        R.pitch = I.projection.pitch;
        R.roll = I.projection.roll;
        R.vyaw = I.projection.vpYaw * kViewAngleScale;
        R.vpitch = I.projection.vpPitch * kViewAngleScale;
        R.vx = I.projection.vpX * kOffsetScale;
        R.vy = I.projection.vpY * kOffsetScale;
        R.vz = I.projection.vpZ * kOffsetScale;
    }

    // 4. Lens records, from the first image of each lens.
    std::vector<bool> lensReady(size_t(lensCount), false);
    for (int32_t c = 0; c < count; ++c) {
        const InputImage& I = imageAt(c);
        const int32_t e = I.lensGroup;
        if (lensReady[size_t(e)]) continue;
        lensReady[size_t(e)] = true;
        const _AdjustLens& D = (*lenses)[size_t(e)];
        _FeatureLens& L = task.lensRecords[size_t(e)];
        const Size size = workSize(I);
        const double phi = I.projection.fov * kDegToRad;
        const bool fisheye = isFisheyeLens(D.lensType);
        const double f = fisheye ? size.width / phi : size.width / (2.0 * std::tan(phi / 2.0));
        L.focalScale = f / (fisheye ? kFisheyeFocalUnits : kFocalUnits);
        L.focal = f / L.focalScale;
        L.distortionScale = kDistortionScale;
        L.viewAngleScale = kViewAngleScale;
        L.offsetScale = kOffsetScale;
        L.lensType = D.lensType;
        const ImageDistortion* model = I.projection.distortion;
        if (D.fitLens && D.lensType != 0 && model) {
            L.coef[0] = model->a * kDistortionScale;
            L.coef[1] = model->b * kDistortionScale;
            L.coef[2] = model->c * kDistortionScale;
            L.coef[3] = model->d * kDistortionScale;
            // Only the pair this image's residuals use.
            const bool landscape = size.width > size.height;
            const double* shift = landscape ? model->shiftLandscape : model->shiftPortrait;
            L.shift[landscape ? 2 : 0] = shift[0] * kDistortionScale;
            L.shift[landscape ? 3 : 1] = shift[1] * kDistortionScale;
        }
    }

    // 7. Parameter assignment: lens by lens, its own values, then its images.
    double* params = task.params;
    int32_t k = 0;
    for (int32_t e = 0; e < lensCount; ++e) {
        const _AdjustLens& D = (*lenses)[size_t(e)];
        _FeatureLens& L = task.lensRecords[size_t(e)];
        L.fitLens = D.fitLens;
        if (L.fitLens) {
            L.focalParam = k;
            params[k] = L.focal;
            task.paramLens[size_t(k)] = e;
            ++k;
        } else {
            L.focalParam = -1;
        }
        L.fitDistortion = fitDistortion && D.lensType != 0 && D.fitLens;
        if (L.fitDistortion) {
            L.coefParam = k;
            L.shiftParam = k + 4;
            for (int i = 0; i < 4; ++i) {
                params[k + i] = L.coef[i];
                params[k + 4 + i] = L.shift[i];
                if (std::fabs(params[k + i]) < kMinStartCoefficient[i]) params[k + i] = kMinStartCoefficient[i];
                if (std::fabs(params[k + 4 + i]) < kMinStartShift) params[k + 4 + i] = kMinStartShift;
            }
            for (int i = 0; i < 8; ++i) task.paramLens[size_t(k + i)] = e;
            k += 8;
        } else {
            L.coefParam = L.shiftParam = -1;
        }
        for (int32_t c = 0; c < count; ++c) {
            _FeatureImage& R = task.imageRecords[size_t(c)];
            if (R.lens != e) continue;
            const int32_t word = imageAt(c).optimizeMask;
            R.viewpointFitted = fitViewpoint && (word & kViewpointMask);
            struct Slot {
                int32_t bit;
                int32_t* param;
                double value;
            };
            const Slot slots[8] = {{kYawBit, &R.yawParam, R.yaw},
                                   {kPitchBit, &R.pitchParam, R.pitch},
                                   {kRollBit, &R.rollParam, R.roll},
                                   {kViewpointBits[0], &R.vyawParam, R.vyaw},
                                   {kViewpointBits[1], &R.vpitchParam, R.vpitch},
                                   {kViewpointBits[2], &R.vxParam, R.vx},
                                   {kViewpointBits[3], &R.vyParam, R.vy},
                                   {kViewpointBits[4], &R.vzParam, R.vz}};
            for (int s = 0; s < 8; ++s) {
                *slots[s].param = -1;
                if (s >= 3 && !R.viewpointFitted) continue;
                if (!(word & slots[s].bit)) continue;
                *slots[s].param = k;
                params[k] = slots[s].value;
                task.paramImage[size_t(k)] = c;
                ++k;
            }
        }
    }

    // 10. Control points, centred in their images.
    int32_t r = 0;
    for (ZTMatching::MatchingImgPair* pair : used) {
        const int32_t a = positionOf(imageIdx, count, pair->image1);
        const int32_t b = positionOf(imageIdx, count, pair->image2);
        const Size sa = workSize(imageAt(a)), sb = workSize(imageAt(b));
        const int32_t lensTypeA = task.lensRecords[size_t(task.imageRecords[size_t(a)].lens)].lensType;
        const int32_t lensTypeB = task.lensRecords[size_t(task.imageRecords[size_t(b)].lens)].lensType;
        const int32_t points = usableInliers(*pair);
        for (int32_t i = 0; i < points; ++i) {
            const ZTMatching::_ControlPointPair& p = pair->inliers[size_t(i)];
            _FeatureControlPoint& cp = task.controlPoints[size_t(r++)];
            cp.lensTypeA = lensTypeA;
            cp.lensTypeB = lensTypeB;
            cp.imageA = a;
            cp.imageB = b;
            cp.xa = p.x1 - (sa.width - 1) / 2.0;
            cp.ya = p.y1 - (sa.height - 1) / 2.0;
            cp.xb = p.x2 - (sb.width - 1) / 2.0;
            cp.yb = p.y2 - (sb.height - 1) / 2.0;
            cp.halfWidthA = sa.width / 2.0;
            cp.halfHeightA = sa.height / 2.0;
            cp.halfWidthB = sb.width / 2.0;
            cp.halfHeightB = sb.height / 2.0;
            cp.normRadiusA = std::min(cp.halfWidthA, cp.halfHeightA);
            cp.normRadiusB = std::min(cp.halfWidthB, cp.halfHeightB);
            cp.weight = p.weight;
        }
    }

    task.residualMode = MinimizePanoFeaturesTask::kWeightedAngle;
    task.buildDependencyRuns();

    return owned;
}

void ImageAdjustment::adjust(int32_t count, const int32_t* imageIdx,
                             const std::vector<ZTMatching::MatchingImgPair*>& pairs, bool fitDistortion,
                             bool fitViewpoint, double* meanError, bool robust)
{
    if (meanError) *meanError = 0.0;
    std::vector<ZTMatching::MatchingImgPair*> used;
    const std::unique_ptr<MinimizePanoFeaturesTask> owned =
        buildTask(count, imageIdx, pairs, fitDistortion, fitViewpoint, used);
    if (!owned) return;
    MinimizePanoFeaturesTask& task = *owned;
    const int32_t m = task.residualCount;
    double* params = task.params;
    auto imageAt = [&](int32_t c) -> InputImage& { return *(*images)[size_t(imageIdx[c])]; };

    SolverOptions options = solverOptions(robust);
    if (iterationLimit > 0)
        options.maxIterations = std::min(options.maxIterations, iterationLimit);

    lastIterations = 0;
    auto solve = [&](const SolverOptions& o) {
        TrustRegionLM solver;
        solver.solve(&task, o, &lastTermination, task.pattern(), task.dependencyCount, nullptr, progress);
        lastIterations += solver.iteration;
    };
    SolverOptions judging = options;
    judging.maxIterations = std::min(options.maxIterations, kJudgingIterations);

    task.checkAndResetBoundConstraints();
    solve(options);
    if (task.checkAndResetBoundConstraints()) solve(options);

    // False matches leave the final pass. The pairs' verification keeps
    // points up to 1.5 % of the photo's diagonal from its model (37 px on a
    // photo of 3 MP), and a row along a straight edge (a horizon) keeps
    // points slid along it by 10 to 40 px, where the refined ones are right
    // to a few tenths. Under the Huber loss each such point still pulls with
    // the full threshold, tens of times what a good point does; on a narrow
    // row, where the focal length and the lens terms trade along a flat
    // valley, a few dozen of them put the focal length 1.3 % off. Left out
    // for the rest of the pass, every later solve, term test and standard
    // error goes without them; their errors are still written below. A few
    // iterations bring the fit to where the tests can judge it: the pass is
    // solved to its end once, at its close.
    lastFalseMatches = 0;
    if (robust && falseMatchFactor > 0.0) {
        task.evaluate(params, task.residualBuffer.data(), -1, -1, nullptr);
        const double limit = falseMatchFactor * options.huberK;
        for (int32_t k = 0; k < m; ++k) {
            if (!(std::fabs(task.residualBuffer[size_t(k)]) > limit)) continue;
            task.controlPoints[size_t(k)].weight = 0.0;
            ++lastFalseMatches;
        }
        if (lastFalseMatches > 0) solve(judging);
    }

    // Lens terms the control points do not determine are held, the least
    // determined first: fitted to the noise they bend the photos' edges and
    // trade the focal length against each other. A held term takes the value
    // an ordinary lens gives it, and a term is determined when the points put
    // it away from that value: 0 for the fifth and third powers, and for the
    // fourth power the value the square term implies (tiedFourthTerm), which
    // follows the square term from then on. Held at 0, the fourth power left
    // a barrel lens's corners undone, and on a partial row the focal length
    // took up the difference. The terms are judged against one another
    // rather than from the highest power down: the odd powers stand in for
    // each other, and while the third still fitted noise, a fifth power the
    // points did need came out short of the threshold and was held, which
    // left the corners of a strong barrel lens wrong by a tenth of a pixel
    // on the most precise rows. The square term, which every real lens has,
    // is judged last, once the others are held: judged beside them it went
    // for a fourth power that stood in for it, a lens no one makes.
    lastLensTerms.clear();
    if (robust && lensTermSignificance > 0.0) {
        lastLensTerms.resize(size_t(task.lensCount));
        std::vector<bool> settled(size_t(task.lensCount), false);
        // Every round holds at least one term, so at most four rounds a lens.
        for (;;) {
            const std::vector<double> sigma = standardErrors(task, options);
            bool held = false, resolve = false;
            for (int32_t e = 0; e < task.lensCount; ++e) {
                _FeatureLens& L = task.lensRecords[size_t(e)];
                if (settled[size_t(e)] || !L.fitDistortion || L.coefParam < 0) continue;
                ShiftEstimate& estimate = lastLensTerms[size_t(e)];
                estimate.judged = true;
                auto ordinaryOf = [&](int i) {
                    return i == 1 ? tiedFourthTerm(params[L.coefParam + 3], L.distortionScale) : 0.0;
                };
                int weakest = -1;
                double weakestRatio = 0.0;
                for (int i = 0; i < 4; ++i) {
                    if (L.coefHeld[i] || (i == 3 && !(L.coefHeld[0] && L.coefHeld[1] && L.coefHeld[2]))) continue;
                    const int32_t p = L.coefParam + i;
                    estimate.value[i] = params[p] / L.distortionScale;
                    estimate.sigma[i] = sigma[size_t(p)] / L.distortionScale;
                    const double ratio = std::fabs(params[p] - ordinaryOf(i)) / sigma[size_t(p)];
                    if (weakest < 0 || ratio < weakestRatio) {
                        weakest = i;
                        weakestRatio = ratio;
                    }
                }
                if (weakest < 0 || weakestRatio >= lensTermSignificance) {
                    settled[size_t(e)] = true;
                    continue;
                }
                const int32_t p = L.coefParam + weakest;
                const double ordinary = ordinaryOf(weakest);
                estimate.held[weakest] = L.coefHeld[weakest] = true;
                L.fourthTied = L.fourthTied || weakest == 1;
                L.coef[weakest] = params[p] = ordinary;
                held = true;
                // A term no residual depends on changes nothing by being held.
                resolve = resolve || std::isfinite(sigma[size_t(p)]);
            }
            if (!held) break;
            task.buildDependencyRuns();
            if (!resolve) continue;
            solve(judging);
        }
    }

    // Centre shifts the control points do not determine are held at 0: a
    // shift fitted to their noise moves the whole render by it.
    lastShifts.clear();
    if (robust && shiftSignificance > 0.0) {
        lastShifts.resize(size_t(task.lensCount));
        const std::vector<double> sigma = standardErrors(task, options);
        for (int32_t e = 0; e < task.lensCount; ++e) {
            _FeatureLens& L = task.lensRecords[size_t(e)];
            if (!L.fitDistortion || L.shiftParam < 0) continue;
            ShiftEstimate& estimate = lastShifts[size_t(e)];
            estimate.judged = true;
            for (int i = 0; i < 4; ++i) {
                const int32_t p = L.shiftParam + i;
                estimate.value[i] = params[p] / L.distortionScale;
                estimate.sigma[i] = sigma[size_t(p)] / L.distortionScale;
                if (std::fabs(params[p]) >= shiftSignificance * sigma[size_t(p)]) continue;
                estimate.held[i] = L.shiftHeld[i] = true;
                L.shift[i] = params[p] = 0.0;
            }
        }
        task.buildDependencyRuns();
    }
    // The pass ends with a solve on both components of every error: from
    // its length alone the solver sees only the part of a step along the
    // error, and where the focal length and the lens terms trade (a narrow
    // row) it crawled along that flat valley and stopped where its start
    // had put it. The choice of terms above stays on lengths, and so does
    // the focal length's spread below: their thresholds were set on them.
    if (robust) {
        task.setResidualComponents(2);
        solve(options);
        task.setResidualComponents(1);
    }

    lastFocalSpread.clear();
    if (robust && lensTermSignificance > 0.0) {
        lastFocalSpread.assign(size_t(task.lensCount), 0.0);
        const std::vector<double> sigma = standardErrors(task, options);
        for (int32_t e = 0; e < task.lensCount; ++e) {
            const int32_t p = task.lensRecords[size_t(e)].focalParam;
            if (p >= 0 && params[p] > 0.0) lastFocalSpread[size_t(e)] = sigma[size_t(p)] / params[p];
        }
    }

    // 16. The unweighted residuals at the solution, as errors.
    task.residualMode = MinimizePanoFeaturesTask::kUnweightedAngle;
    task.evaluate(params, task.residualBuffer.data(), -1, -1, nullptr);
    double sum = 0.0;
    int32_t r = 0;
    for (ZTMatching::MatchingImgPair* pair : used) {
        const double width = std::max(pair->size1.x, 1);
        const int32_t points = usableInliers(*pair);
        for (int32_t i = 0; i < points; ++i) {
            const double residual = task.residualBuffer[size_t(r++)];
            pair->inliers[size_t(i)].error = residual / width * 100.0 / kErrorDivisor;
            sum += residual;
        }
    }
    if (meanError && m > 0) *meanError = sum / m;

    // 18. Write-back.
    for (int32_t c = 0; c < count; ++c) {
        InputImage& I = imageAt(c);
        const _FeatureImage& R = task.imageRecords[size_t(c)];
        const _FeatureLens& L = task.lensRecords[size_t(R.lens)];
        const double f = (L.focalParam >= 0 ? params[L.focalParam] : L.focal) * L.focalScale;
        const double w = workSize(I).width;
        I.projection.fov = (isFisheyeLens(L.lensType) ? w / f : 2.0 * std::atan(w / (2.0 * f))) * kRadToDeg;
        // Fixed values are left as they are, bit for bit.
        auto put = [&](int32_t p, double& out, double scale) {
            if (p >= 0) out = params[p] / scale;
        };
        put(R.yawParam, I.projection.yaw, 1.0);
        put(R.pitchParam, I.projection.pitch, 1.0);
        put(R.rollParam, I.projection.roll, 1.0);
        put(R.vyawParam, I.projection.vpYaw, L.viewAngleScale);
        put(R.vpitchParam, I.projection.vpPitch, L.viewAngleScale);
        put(R.vxParam, I.projection.vpX, L.offsetScale);
        put(R.vyParam, I.projection.vpY, L.offsetScale);
        put(R.vzParam, I.projection.vpZ, L.offsetScale);
        if (L.fitDistortion) {
            if (L.fourthTied && L.coefHeld[1])
                params[L.coefParam + 1] = tiedFourthTerm(params[L.coefParam + 3], L.distortionScale);
            replaceLens(I, params + L.coefParam, params + L.shiftParam, L.distortionScale, L.lensType);
        } else if (isFisheyeLens(L.lensType) && L.fitLens) {
            const double zero[4] = {0, 0, 0, 0};
            replaceLens(I, zero, zero, L.distortionScale, L.lensType);
        }
    }
}

} // namespace ZTRegistration
} // namespace kvl
