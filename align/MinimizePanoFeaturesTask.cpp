/*
 * Measures how far the two photos of a control point disagree under a parameter vector and
 * supplies the bounds, sparsity pattern and derivatives for fitting them by least squares. An
 * evaluation first turns parameters into focal lengths, distortion terms and matrices in a scratch
 * slot, and the residuals then read only that slot and the control points. A full evaluation opens
 * a new pass; a later probe refreshes just the images its two parameters touch, provided its slot
 * has already seen that pass. Records and control points must be filled in before the dependency
 * runs are built, and the runs before a probe uses them.
 */
#include "align/MinimizePanoFeaturesTask.h"

#include "align/Jacobi.h"
#include "align/RegistrationConfig.h"
#include "core/ImageDistortion.h"
#include "core/PanoImage.h"
#include "core/ThreadPool.h"
#include "core/TransformType.h"
#include "project/GridAlign.h"
#include "project/InputImage.h"

#include <algorithm>
#include <cmath>

namespace kvl {
namespace ZTRegistration {

namespace {

constexpr double kDegToRad = M_PI / 180.0;
// Relative step limit of a focal length per iteration: a rectilinear focal
// length may shrink to 85 % or grow by 1/0.85 in one step, a fisheye one by 95 %.
constexpr double kFocalStepLimit = 0.85;
constexpr double kFisheyeFocalStepLimit = 0.95;
// Viewpoint angles stay within half a turn either way.
constexpr double kViewAngleBound = 180.0;
// A ray within about half a degree of image B's plane (sin 0.5 degrees) is
// scored by its angle instead of a distance on that plane.
constexpr double kGrazingSine = 0.00871557;
constexpr double kGrazingSineSquared = 7.596116042490001e-5;
// Where a focal length stuck on a bound restarts between both bounds.
constexpr double kFocalResetLow = 0.33;
constexpr double kFocalResetHigh = 0.66;
// Distortion stuck on a bound shrinks towards no distortion by this factor.
constexpr double kDistortionReset = 0.66;

// Scratch of a thread whose slot lies beyond the ones sized at construction
// (the pool grew during the task's life); refreshed whole at every call.
thread_local _FeatureScratch overflowScratch;

// Builds a row-major matrix that takes photo coordinates to the common frame. Its third column is
// the direction the photo looks in, and roll leaves that column alone. With yaw 90 and pitch and
// roll 0 the column is (1, 0, 0), so the photo faces along +x.
void rotation3(double yawDeg, double pitchDeg, double rollDeg, double* r)
{
    const double cy = std::cos(yawDeg * kDegToRad), sy = std::sin(yawDeg * kDegToRad);
    const double cp = std::cos(pitchDeg * kDegToRad), sp = std::sin(pitchDeg * kDegToRad);
    const double cr = std::cos(rollDeg * kDegToRad), sr = std::sin(rollDeg * kDegToRad);
    // Ry Rx, then times Rz.
    const double a[9] = {cy, sy * sp, sy * cp, 0.0, cp, -sp, -sy, cy * sp, cy * cp};
    for (int i = 0; i < 3; ++i) {
        // Multiplying by Rz mixes only the first two columns, so the product is written out
        // instead of calling multiply3.
        r[i * 3 + 0] = a[i * 3 + 0] * cr + a[i * 3 + 1] * sr;
        r[i * 3 + 1] = -a[i * 3 + 0] * sr + a[i * 3 + 1] * cr;
        r[i * 3 + 2] = a[i * 3 + 2];
    }
}

// Row-major product a times b. The result is written while both inputs are still being read, so
// out must not overlap a or b.
void multiply3(const double* a, const double* b, double* out)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
}

// Inverse by the adjugate; the viewpoint product always has determinant
// e^(-vz) > 0.
void inverse3(const double* m, double* out)
{
    // The cofactors of the first row serve twice: they give the determinant and, after division,
    // the first column of the inverse. A zero determinant is not caught here, so the caller has to
    // pass an invertible matrix.
    const double c00 = m[4] * m[8] - m[5] * m[7];
    const double c01 = m[5] * m[6] - m[3] * m[8];
    const double c02 = m[3] * m[7] - m[4] * m[6];
    const double det = m[0] * c00 + m[1] * c01 + m[2] * c02;
    const double s = 1.0 / det;
    out[0] = c00 * s;
    out[1] = (m[2] * m[7] - m[1] * m[8]) * s;
    out[2] = (m[1] * m[5] - m[2] * m[4]) * s;
    out[3] = c01 * s;
    out[4] = (m[0] * m[8] - m[2] * m[6]) * s;
    out[5] = (m[2] * m[3] - m[0] * m[5]) * s;
    out[6] = c02 * s;
    out[7] = (m[1] * m[6] - m[0] * m[7]) * s;
    out[8] = (m[0] * m[4] - m[1] * m[3]) * s;
}

// Pads with a zero last row and column and a 1 in the corner. The rays read only the upper left
// 3x3 part, with a stride of 4.
void to4x4(const double* m3, double* m4)
{
    std::fill(m4, m4 + 16, 0.0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m4[i * 4 + j] = m3[i * 3 + j];
    m4[15] = 1.0;
}

void identity(double* m, int size)
{
    std::fill(m, m + size * size, 0.0);
    for (int i = 0; i < size; ++i) m[i * size + i] = 1.0;
}

double dot3(const double* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline double angleBetween(const double* a, const double* b)
{
    const double c = dot3(a, b) / (std::sqrt(dot3(a, a)) * std::sqrt(dot3(b, b)));
    // Rounding can lift the cosine of two nearly parallel rays just above 1, where acos would
    // return NaN; the clamp turns that into an angle of 0.
    return std::acos(std::min(1.0, std::max(-1.0, c)));
}

// Twice the angle from a photo's centre to its side edge, the divisor of an
// angle residual. Consecutive control points share their photo and its focal
// length, so each thread keeps the last one it computed: one arc tangent per
// run of points instead of one per point, the same value bit for bit.
double fieldOfView(double halfWidth, double focal)
{
    // NaN compares unequal to everything, itself included, so the first call on a thread cannot
    // match the remembered values and computes the field.
    thread_local double lastHalfWidth = std::nan(""), lastFocal = std::nan(""), lastField = 0.0;
    if (halfWidth != lastHalfWidth || focal != lastFocal) {
        lastHalfWidth = halfWidth;
        lastFocal = focal;
        lastField = 2.0 * std::atan(halfWidth / focal);
    }
    return lastField;
}

// Tests against the two markers for "no bound", not for floating-point infinity or NaN in general.
bool isFinite(double bound)
{
    return bound != kUnboundedLower && bound != kUnboundedUpper;
}

// Contexts of the pool workers.
struct AllContext {
    double* residuals;
    const double* params;
    const MinimizePanoFeaturesTask* task;
};

// Describes one probe's work. runPairs points just past the run count of a row list, so run i is
// the pair (first residual, count) at 2i and 2i + 1.
struct RunContext {
    double* residuals;
    const double* params;
    const int32_t* runPairs;
    const MinimizePanoFeaturesTask* task;
};

using Residual = double (MinimizePanoFeaturesTask::*)(int32_t, const double*) const;

// The residual is a template argument, so each instantiation has a plain function signature that
// fits the worker tables in evaluate. The index serves both as the control point and as its place
// in the output, which holds only with one residual per point.
template <Residual F>
void evalOne(int index, void* context)
{
    auto& c = *static_cast<AllContext*>(context);
    c.residuals[index] = (c.task->*F)(index, c.params);
}

constexpr int32_t kProjected = MinimizePanoFeaturesTask::kProjectedDistance;
constexpr int32_t kWeighted = MinimizePanoFeaturesTask::kWeightedAngle;
constexpr int32_t kUnweighted = MinimizePanoFeaturesTask::kUnweightedAngle;

// A probe's run of residuals in one call: the residual inline in the loop,
// the scratch looked up once.
template <int32_t Mode>
void evalResidualRun(int index, void* context)
{
    auto& c = *static_cast<RunContext*>(context);
    c.task->residualRun(c.runPairs[2 * index], c.runPairs[2 * index + 1], c.residuals, Mode);
}

} // namespace

// Workers for a full evaluation with one residual per point. The context must be an AllContext
// here and a RunContext for the eval_pair_valid workers below; the void pointer hides a mix-up
// from the compiler.
void eval_pair_acos(int i, void* c) { evalOne<&MinimizePanoFeaturesTask::acosFitFunction>(i, c); }
void eval_pair_acosNW(int i, void* c) { evalOne<&MinimizePanoFeaturesTask::acosFitFunctionNoWeight>(i, c); }
void eval_pair_projFitNW(int i, void* c) { evalOne<&MinimizePanoFeaturesTask::projFitFunctionNoWeight>(i, c); }
void eval_pair_acos4x4(int i, void* c) { evalOne<&MinimizePanoFeaturesTask::acosFitFunction4x4>(i, c); }
void eval_pair_acosNW4x4(int i, void* c) { evalOne<&MinimizePanoFeaturesTask::acosFitFunctionNoWeight4x4>(i, c); }
void eval_pair_projFitNW4x4(int i, void* c)
{
    evalOne<&MinimizePanoFeaturesTask::projFitFunctionNoWeight4x4>(i, c);
}
// The 3x3 and 4x4 workers of a residual run the same code: the residuals
// read whichever matrices the task keeps.
void eval_pair_valid_acos(int i, void* c) { evalResidualRun<kWeighted>(i, c); }
void eval_pair_valid_acosNW(int i, void* c) { evalResidualRun<kUnweighted>(i, c); }
void eval_pair_valid_projFitNW(int i, void* c) { evalResidualRun<kProjected>(i, c); }
void eval_pair_valid_acos4x4(int i, void* c) { evalResidualRun<kWeighted>(i, c); }
void eval_pair_valid_acosNW4x4(int i, void* c) { evalResidualRun<kUnweighted>(i, c); }
void eval_pair_valid_projFitNW4x4(int i, void* c) { evalResidualRun<kProjected>(i, c); }

// Sizes the records and scratch but leaves their contents at defaults; the caller fills the
// records afterwards. Negative counts become 0. Parameters start out owned by no image and no lens
// (-1).
MinimizePanoFeaturesTask::MinimizePanoFeaturesTask(int32_t paramCount_, int32_t residualCount_,
                                                   int32_t imageCount_, int32_t lensCount_, bool use4x4_)
    : MinimizeTask(std::max(paramCount_, 0), std::max(residualCount_, 0))
{
    use4x4 = use4x4_;
    imageCount = std::max(imageCount_, 0);
    lensCount = std::max(lensCount_, 0);
    const size_t n = size_t(paramCount), m = size_t(residualCount), images_ = size_t(imageCount);
    paramImage.assign(n, -1);
    paramLens.assign(n, -1);
    controlPoints.assign(m, {});
    imageRecords.assign(images_, {});
    lensRecords.assign(size_t(lensCount), {});
    residualBuffer.assign(m, 0.0);

    // slotCount() reads the worker list under the pool's thread-list lock.
    threadScratch.resize(size_t(std::max(ThreadPool::pool.slotCount(), 1)));
    for (_FeatureScratch& s : threadScratch) {
        // A focal length of 0 makes the residuals return their bad-focal constants, so a slot read
        // before its first refresh does not produce a plausible distance.
        s.focal.assign(images_, 0.0);
        s.lensTerms.assign(size_t(lensCount), {});
        if (use4x4) {
            // Each image takes 32 doubles: its 4x4 matrix followed by the inverse. The 3x3 layout
            // below does the same with 9 + 9 = 18. Only the layout chosen by use4x4 is allocated.
            s.mat4.resize(images_ * 32);
            for (size_t i = 0; i < 2 * images_; ++i) identity(s.mat4.data() + 16 * i, 4);
            s.axis4.assign(images_ * 4, 0.0);
        } else {
            s.rot3.resize(images_ * 18);
            for (size_t i = 0; i < 2 * images_; ++i) identity(s.rot3.data() + 9 * i, 3);
            s.axis3.assign(images_ * 3, 0.0);
        }
    }
}

MinimizePanoFeaturesTask::~MinimizePanoFeaturesTask() = default;

// Picks the scratch for the calling thread. During a full evaluation useThreadScratch is off, so
// workers on different threads all read slot 0, which evaluate filled before starting them. During
// a probe each thread works in the slot of its own pool number.
_FeatureScratch& MinimizePanoFeaturesTask::slotScratch()
{
    const int slot = useThreadScratch ? threadPoolSlot : 0;
    if (slot >= 0 && size_t(slot) < threadScratch.size()) return threadScratch[size_t(slot)];
    // The overflow scratch belongs to the thread, not to this task, so its arrays may still have
    // the sizes of another task. They are resized on each access; values written for this task
    // survive because a resize to the same size changes nothing.
    _FeatureScratch& s = overflowScratch;
    s.focal.resize(size_t(imageCount));
    s.lensTerms.resize(size_t(lensCount));
    s.rot3.resize(use4x4 ? 0 : size_t(imageCount) * 18);
    s.axis3.resize(use4x4 ? 0 : size_t(imageCount) * 3);
    s.mat4.resize(use4x4 ? size_t(imageCount) * 32 : 0);
    s.axis4.resize(use4x4 ? size_t(imageCount) * 4 : 0);
    return s;
}

const _FeatureScratch& MinimizePanoFeaturesTask::slotScratch() const
{
    // Dropping const is limited to this lookup: the shared function changes nothing in the task
    // itself, only the sizes of the thread's overflow scratch.
    return const_cast<MinimizePanoFeaturesTask*>(this)->slotScratch();
}

// Derives what the residuals need for one image from the parameters, taking the record's value
// where a quantity has no parameter. The terms of the image's lens are rewritten as well, so
// refreshing several images of one lens repeats the same values harmlessly. withAxis adds the
// viewing axis that only the projected distance reads.
void MinimizePanoFeaturesTask::precomputeImageMatrix(int32_t imagePos, const double* params, bool withAxis)
{
    _FeatureScratch& s = slotScratch();
    const _FeatureImage& im = imageRecords[size_t(imagePos)];
    const _FeatureLens& L = lensRecords[size_t(im.lens)];
    s.focal[size_t(imagePos)] = value(params, L.focalParam, L.focal) * L.focalScale;
    _FeatureScratch::LensTerms& terms = s.lensTerms[size_t(im.lens)];
    for (int i = 0; i < 4; ++i) {
        // A held term may own a place in the parameter vector, yet the record's value wins, so
        // whatever the solver writes there has no effect.
        terms.coef[i] = L.coefParam >= 0 && !L.coefHeld[i] ? params[L.coefParam + i] : L.coef[i];
        terms.shift[i] = L.shiftParam >= 0 && !L.shiftHeld[i] ? params[L.shiftParam + i] : L.shift[i];
    }
    // Has to follow the loop because it reads the final square term, coef[3]. The tie is 3 d² /
    // distortionScale, as lensJets spells out: with a scale of 1 and d = 0.1 the fourth-power term
    // becomes 0.03.
    if (L.fourthTied && L.coefHeld[1]) terms.coef[1] = tiedFourthTerm(terms.coef[3], L.distortionScale);
    terms.scale = 1.0 / L.distortionScale;

    double r[9];
    rotation3(value(params, im.yawParam, im.yaw), value(params, im.pitchParam, im.pitch),
              value(params, im.rollParam, im.roll), r);
    if (!use4x4) {
        double* out = s.rot3.data() + size_t(imagePos) * 18;
        std::copy(r, r + 9, out);
        // A pure rotation is inverted by transposing it, so no determinant is needed on this path.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) out[9 + i * 3 + j] = r[j * 3 + i];
        if (withAxis)
            for (int i = 0; i < 3; ++i) s.axis3[size_t(imagePos) * 3 + size_t(i)] = r[i * 3 + 2];
        return;
    }

    // Viewpoint parameters are stored multiplied by their scales so that the solver steps in
    // comparable units; the division brings them back to degrees and plain offsets before use.
    const double t1 = value(params, im.vyawParam, im.vyaw) / L.viewAngleScale * kDegToRad;
    const double t2 = value(params, im.vpitchParam, im.vpitch) / L.viewAngleScale * kDegToRad;
    const double ox = value(params, im.vxParam, im.vx) / L.offsetScale;
    const double oy = value(params, im.vyParam, im.vy) / L.offsetScale;
    const double oz = value(params, im.vzParam, im.vz) / L.offsetScale;
    // The exponential keeps this factor above 0 for any finite oz, which keeps the whole matrix
    // invertible. An oz of 0 gives 1, and one of about 0.693 gives 0.5.
    const double e = std::exp(-oz);
    const double shift[9] = {1, 0, e * ox, 0, 1, -e * oy, 0, 0, e};
    const double c1 = std::cos(t1), s1 = std::sin(t1), c2 = std::cos(t2), s2 = std::sin(t2);
    const double ry[9] = {c1, 0, s1, 0, 1, 0, -s1, 0, c1};
    const double rx[9] = {1, 0, 0, 0, c2, -s2, 0, s2, c2};
    double rs[9], rsy[9], m[9], inv[9];
    // The order matters: a photo vector passes through the pitch and yaw of the viewpoint first,
    // then the shift, and the photo's own rotation last. Because the shift is no rotation, the
    // inverse has to be computed rather than transposed.
    multiply3(r, shift, rs);
    multiply3(rs, ry, rsy);
    multiply3(rsy, rx, m);
    inverse3(m, inv);
    double* out = s.mat4.data() + size_t(imagePos) * 32;
    to4x4(m, out);
    to4x4(inv, out + 16);
    if (withAxis) {
        double* axis = s.axis4.data() + size_t(imagePos) * 4;
        for (int i = 0; i < 3; ++i) axis[i] = m[i * 3 + 2];
        axis[3] = 0.0;
    }
}

// Brings the current slot to params for every image. The cost grows with the image count, which is
// why probes avoid it once their slot holds the current pass.
void MinimizePanoFeaturesTask::refreshAll(const double* params, bool withAxis)
{
    for (int32_t c = 0; c < imageCount; ++c) precomputeImageMatrix(c, params, withAxis);
}

// Lists the images whose scratch is out of date when a slot moves from the probe of one parameter
// to the next: those of previous must return to the base point, those of index must take the new
// step. This relies on two consecutive probes of a slot differing in these two parameters only.
std::vector<int32_t> MinimizePanoFeaturesTask::refreshSet(int32_t previous, int32_t index) const
{
    std::vector<int32_t> out;
    const int32_t prevLens = paramLens[size_t(previous)], indexLens = paramLens[size_t(index)];
    const int32_t prevImage = paramImage[size_t(previous)], indexImage = paramImage[size_t(index)];
    auto lensImages = [&](int32_t lens) {
        for (int32_t c = 0; c < imageCount; ++c)
            if (imageRecords[size_t(c)].lens == lens) out.push_back(c);
    };
    // Lens parameters come first because they cover whole groups of images. The tests below then
    // drop single images already in such a group: if previous is the yaw of image 1 and index the
    // focal length of the lens that images 0, 1 and 2 share, the result is 0, 1, 2 with no second
    // 1.
    if (prevLens >= 0) lensImages(prevLens);
    if (indexLens >= 0 && indexLens != prevLens) lensImages(indexLens);
    if (prevImage >= 0 && imageRecords[size_t(prevImage)].lens != indexLens) out.push_back(prevImage);
    if (indexImage >= 0 && indexImage != prevImage && imageRecords[size_t(indexImage)].lens != prevLens)
        out.push_back(indexImage);
    return out;
}

// The points' lens correction reads a lens's distortion terms, and its focal
// length only where a fisheye's radius is turned into a rectilinear one: a
// probe of an image's angles, or of an ordinary lens's focal length, finds
// the corrected points where the full evaluation left them.
bool MinimizePanoFeaturesTask::movesPoints(int32_t index) const
{
    const int32_t lens = paramLens[size_t(index)];
    if (lens < 0) return false;
    const _FeatureLens& L = lensRecords[size_t(lens)];
    // The remaining lens parameters are distortion terms and centre shifts, which change the
    // corrected points of ordinary and fisheye lenses alike.
    return index != L.focalParam || isFisheyeLens(L.lensType);
}

// Computes residuals at params. A previous or index outside the parameter range asks for a full
// refresh; a null row list asks for all residuals, otherwise only the listed ones are written and
// the rest of the array stays as it was. Probes need a full evaluation of their base point first,
// since both their matrices and their cached points build on it.
void MinimizePanoFeaturesTask::evaluate(const double* params, double* residuals, int32_t previous, int32_t index,
                                        RowRunList rows)
{
    useThreadScratch = rows != nullptr;
    const bool withAxis = residualMode == kProjectedDistance;
    const int slot = useThreadScratch ? threadPoolSlot : 0;
    const bool ownSlot = slot >= 0 && size_t(slot) < threadScratch.size();
    const bool full = previous < 0 || index < 0 || previous >= paramCount || index >= paramCount;
    // Angle residuals correct their points for the lens; projected ones
    // work through the image axes instead and keep no points.
    const bool angles = !withAxis;

    if (full) {
        // A full evaluation starts a new pass: the probes that follow work
        // on this point, and on the points it corrects.
        ++pass;
        refreshAll(params, withAxis);
        // The stamp records which base point the slot's matrices belong to. Slots that did not run
        // the full evaluation keep an older stamp, which sends their first probe through the
        // complete refresh below.
        if (ownSlot) threadScratch[size_t(slot)].stamp = pass;
        pointCachePass = angles ? pass : 0;
        // Four numbers, xa, ya, xb and yb, are reserved per residual. That covers points with one
        // residual and points with two, and growing the array here keeps it from moving while
        // workers write to it.
        if (angles) pointCache.resize(size_t(residualCount) * 4);
    } else if (!ownSlot || threadScratch[size_t(slot)].stamp != pass) {
        // A slot's first probe of a pass may hold the matrices of an earlier
        // point (or none): bring every image up to date, not only the ones
        // the two parameters touch.
        refreshAll(params, withAxis);
        // Without this stamp each later probe on the slot would again refresh all images instead
        // of the few its parameters touch.
        if (ownSlot) threadScratch[size_t(slot)].stamp = pass;
    } else {
        for (int32_t c : refreshSet(previous, index)) precomputeImageMatrix(c, params, withAxis);
    }
    // Only a slot of its own says how its points are found: the shared
    // overflow slot always corrects them.
    using Points = _FeatureScratch::Points;
    // The full evaluation writes corrected points into the cache, and a probe whose parameter
    // cannot move points reads them back. Testing index alone is enough: the parameter of the
    // previous probe is back at its base value, and the cached points were computed there.
    slotScratch().points = !ownSlot || !angles ? Points::compute
                           : full             ? Points::keep
                           : !movesPoints(index) && pointCachePass == pass ? Points::reuse
                                                                          : Points::compute;

    using Worker = void (*)(int, void*);
    // Rows follow the value of residualMode and columns the matrix size. The row order has to
    // agree with the mode constants, and both tables need the same order, or full evaluations and
    // probes would compute different residuals.
    static constexpr Worker all[3][2] = {
        {eval_pair_projFitNW, eval_pair_projFitNW4x4},
        {eval_pair_acos, eval_pair_acos4x4},
        {eval_pair_acosNW, eval_pair_acosNW4x4},
    };
    static constexpr Worker runs[3][2] = {
        {eval_pair_valid_projFitNW, eval_pair_valid_projFitNW4x4},
        {eval_pair_valid_acos, eval_pair_valid_acos4x4},
        {eval_pair_valid_acosNW, eval_pair_valid_acosNW4x4},
    };
    const int mode = std::min(std::max(residualMode, 0), 2);
    const int kind = use4x4 ? 1 : 0;

    // With two components per point the work is divided by points, so a pair is computed once and
    // never split between threads. Points 3 and 4, for example, become first = 6 and count = 4,
    // which writes residuals 6 to 9.
    if (!rows && residualGroup == 2) {
        const int32_t points = int32_t(controlPoints.size());
        runResiduals(points, kParallelFullEvaluation, [&](int32_t first, int32_t end) {
            residualRun(2 * first, 2 * (end - first), residuals, mode);
        });
        return;
    }
    if (!rows) {
        AllContext ctx{residuals, params, this};
        const Worker one = all[mode][kind];
        runResiduals(residualCount, kParallelFullEvaluation, [&](int32_t first, int32_t end) {
            for (int32_t k = first; k < end; ++k) one(k, &ctx);
        });
        return;
    }
    // A row list starts with its number of runs, followed by pairs of first residual and count.
    // The list 2, 0, 3, 7, 1, -1 means residuals 0 to 2 and residual 7.
    RunContext ctx{residuals, params, rows + 1, this};
    const int32_t runCount = rows[0];
    // The runs stay on the calling thread, because its scratch slot is the one just refreshed for
    // this probe; another thread would look up a different slot.
    for (int32_t k = 0; k < runCount; ++k) runs[mode][kind](k, &ctx);
}

// Moves one end of a control point (side 0 is image A, anything else image B) to where it would
// lie without lens distortion. The terms come from the scratch, so they belong to the current
// probe, while the lens type and sizes come from the control point. The result goes to x and y.
inline void MinimizePanoFeaturesTask::correctedPoint(const _FeatureScratch& s, int32_t k, int side, double f,
                                                     bool halfSizes, double& x, double& y) const
{
    const _FeatureControlPoint& cp = controlPoints[size_t(k)];
    const int32_t image = side == 0 ? cp.imageA : cp.imageB;
    const int32_t lensIndex = imageRecords[size_t(image)].lens;
    const _FeatureLens& L = lensRecords[size_t(lensIndex)];
    const _FeatureScratch::LensTerms& t = s.lensTerms[size_t(lensIndex)];
    x = side == 0 ? cp.xa : cp.xb;
    y = side == 0 ? cp.ya : cp.yb;
    const double hw = side == 0 ? cp.halfWidthA : cp.halfWidthB;
    const double hh = side == 0 ? cp.halfHeightA : cp.halfHeightB;
    const double r0 = side == 0 ? cp.normRadiusA : cp.normRadiusB;
    const tLens lens = side == 0 ? cp.lensTypeA : cp.lensTypeB;

    // Both variants get both pairs of centre shifts. The first also takes the half sizes; the
    // second takes the radius stored with the point and a flag for landscape photos, hw > hh, so a
    // square photo counts as not landscape.
    if (halfSizes)
        ImageDistortion::applyDistortionAndLensType(x, y, t.coef[0], t.coef[1], t.coef[2], t.coef[3], t.shift,
                                                    t.shift + 2, hw, hh, t.scale, f, lens, !L.fitDistortion);
    else
        ImageDistortion::applyDistortionAndLensType2(x, y, t.coef[0], t.coef[1], t.coef[2], t.coef[3], t.shift,
                                                     t.shift + 2, r0, hw > hh ? 1 : 0, t.scale, f, lens,
                                                     !L.fitDistortion);
}

// Turns a corrected point into a direction in the common frame: the matrix times (x, y, f). The
// result is not of unit length, so users of it normalise or divide by its length. Only the stride
// differs between the two matrix layouts.
inline void MinimizePanoFeaturesTask::ray(const _FeatureScratch& s, int32_t image, double x, double y, double f,
                                          double* w) const
{
    const double* m;
    int stride;
    if (use4x4) {
        m = s.mat4.data() + size_t(image) * 32;
        stride = 4;
    } else {
        m = s.rot3.data() + size_t(image) * 18;
        stride = 3;
    }
    for (int i = 0; i < 3; ++i) w[i] = m[i * stride] * x + m[i * stride + 1] * y + m[i * stride + 2] * f;
}

// Fetches or computes both corrected points and turns them into rays. It returns false, with wa
// and wb unset, as soon as either focal length is zero or negative, so callers must test the
// result before using the rays.
inline bool MinimizePanoFeaturesTask::pointRays(const _FeatureScratch& s, int32_t k, double* wa, double* wb,
                                                double& fa) const
{
    const _FeatureControlPoint& cp = controlPoints[size_t(k)];
    fa = s.focal[size_t(cp.imageA)];
    const double fb = s.focal[size_t(cp.imageB)];
    if (fa <= 0.0 || fb <= 0.0) return false;
    double xa, ya, xb, yb;
    // The pointer stays null in compute mode, so such a probe neither reads the cache nor
    // overwrites the base point's entries that other threads may be reading. In the other modes
    // point k owns entries 4k to 4k + 3, and workers on different points do not collide.
    double* kept = s.points == _FeatureScratch::Points::compute ? nullptr : pointCache.data() + size_t(k) * 4;
    if (s.points == _FeatureScratch::Points::reuse) {
        xa = kept[0];
        ya = kept[1];
        xb = kept[2];
        yb = kept[3];
    } else {
        correctedPoint(s, k, 0, fa, false, xa, ya);
        correctedPoint(s, k, 1, fb, false, xb, yb);
        if (kept) {
            kept[0] = xa;
            kept[1] = ya;
            kept[2] = xb;
            kept[3] = yb;
        }
    }
    ray(s, cp.imageA, xa, ya, fa, wa);
    ray(s, cp.imageB, xb, yb, fb, wb);
    return true;
}

// Gives the unsigned angle between the two rays, expressed in pixels. For a half width of 1000 and
// a focal length of 1000 the field of view is 90 degrees, or 1.5708 rad, so an angle of 0.01 rad
// counts as 0.01 * 2000 / 1.5708, about 12.7 pixels. A bad focal length yields a constant to which
// the weight is not applied.
inline double MinimizePanoFeaturesTask::angleResidual(const _FeatureScratch& s, int32_t k, bool weighted) const
{
    const _FeatureControlPoint& cp = controlPoints[size_t(k)];
    double wa[3], wb[3], fa;
    if (!pointRays(s, k, wa, wb, fa)) return kBadFocalAngle;
    const double theta = angleBetween(wa, wb);
    // The angle in pixels of image A across its horizontal field of view.
    const double r = theta * 2.0 * cp.halfWidthA / fieldOfView(cp.halfWidthA, fa);
    return weighted ? r * cp.weight : r;
}

// Splits the same angle into two signed parts, across and up as seen from ray A. Their squares add
// up to the square of angleResidual, so the sum being minimised is unchanged, but each part passes
// smoothly through zero where the plain angle has a kink.
inline void MinimizePanoFeaturesTask::angleComponents(const _FeatureScratch& s, int32_t k, bool weighted,
                                                      double* out) const
{
    const _FeatureControlPoint& cp = controlPoints[size_t(k)];
    double wa[3], wb[3], fa;
    if (!pointRays(s, k, wa, wb, fa)) {
        out[0] = out[1] = kBadFocalAngle;
        return;
    }
    const double la = std::sqrt(dot3(wa, wa)), lb = std::sqrt(dot3(wb, wb));
    const double ua[3] = {wa[0] / la, wa[1] / la, wa[2] / la};
    const double ub[3] = {wb[0] / lb, wb[1] / lb, wb[2] / lb};
    // Image A's across direction (its matrix's first column), made
    // perpendicular to ray A; with ray A x across, the plane both span is
    // the one ray B leaves ray A in.
    const double* m = use4x4 ? s.mat4.data() + size_t(cp.imageA) * 32 : s.rot3.data() + size_t(cp.imageA) * 18;
    const int stride = use4x4 ? 4 : 3;
    // The first column cannot be parallel to ray A: the matrix is invertible and the focal length
    // is above 0, so the ray has a share of the third column. Removing the part along ua therefore
    // leaves a vector that can be normalised.
    double across[3] = {m[0], m[stride], m[2 * stride]};
    const double along = dot3(across, ua);
    for (int i = 0; i < 3; ++i) across[i] -= along * ua[i];
    const double la2 = std::sqrt(dot3(across, across));
    for (double& v : across) v /= la2;
    const double up[3] = {ua[1] * across[2] - ua[2] * across[1], ua[2] * across[0] - ua[0] * across[2],
                          ua[0] * across[1] - ua[1] * across[0]};
    const double sx = dot3(ub, across), sy = dot3(ub, up);
    // The length of the part of ray B perpendicular to ray A is the sine of the angle. Using it
    // with the cosine in atan2 keeps small angles accurate, where acos would lose digits. When the
    // rays coincide the sine is 0, and the test below avoids dividing 0 by 0.
    const double sine = std::hypot(sx, sy);
    const double theta = std::atan2(sine, dot3(ua, ub));
    // The components' length is the angle, in pixels of image A as above.
    double scale = 2.0 * cp.halfWidthA / fieldOfView(cp.halfWidthA, fa) * (sine > 0.0 ? theta / sine : 1.0);
    if (weighted) scale *= cp.weight;
    out[0] = sx * scale;
    out[1] = sy * scale;
}

// Follows the ray of image A to the plane of image B and measures the distance to B's own
// corrected point there. With both photos unrotated, both focal lengths 1000 and no distortion, a
// point at (100, 0) in A meets B's plane at (100, 0); if B's point is at (97, 0) the residual is 3
// pixels.
double MinimizePanoFeaturesTask::projectedResidual(const _FeatureScratch& s, int32_t k) const
{
    const _FeatureControlPoint& cp = controlPoints[size_t(k)];
    const double fa = s.focal[size_t(cp.imageA)], fb = s.focal[size_t(cp.imageB)];
    if (fa <= 0.0 || fb <= 0.0) return kBadFocalDistance;
    double xa, ya, wa[3];
    correctedPoint(s, k, 0, fa, true, xa, ya);
    ray(s, cp.imageA, xa, ya, fa, wa);
    const double* axis = use4x4 ? s.axis4.data() + size_t(cp.imageB) * 4 : s.axis3.data() + size_t(cp.imageB) * 3;
    const double n[3] = {fb * axis[0], fb * axis[1], fb * axis[2]};
    const double j = dot3(n, wa);
    // Only a ray that heads towards the front of image B (j above 0) and is not close to parallel
    // with its plane gets an intersection; otherwise the division by j below would give a point
    // behind the photo or one extremely far away.
    if (j > 0.0 && j * j / (fa * fa * dot3(wa, wa)) > kGrazingSineSquared) {
        // Where the ray meets image B's plane, in image B's frame.
        const double t = dot3(n, n) / j;
        const double p[3] = {wa[0] * t, wa[1] * t, wa[2] * t};
        const double* inv;
        int stride;
        if (use4x4) {
            inv = s.mat4.data() + size_t(cp.imageB) * 32 + 16;
            stride = 4;
        } else {
            inv = s.rot3.data() + size_t(cp.imageB) * 18 + 9;
            stride = 3;
        }
        // Only two rows of the inverse are applied, because the comparison takes place within the
        // plane and needs no depth.
        const double qx = inv[0] * p[0] + inv[1] * p[1] + inv[2] * p[2];
        const double qy = inv[stride] * p[0] + inv[stride + 1] * p[1] + inv[stride + 2] * p[2];
        double xb, yb;
        correctedPoint(s, k, 1, fb, true, xb, yb);
        return std::hypot(qx - xb, qy - yb);
    }
    // Behind image B or nearly along its plane: the angle, scaled so that it
    // continues the distance at the grazing limit.
    double xb, yb, wb[3];
    correctedPoint(s, k, 1, fb, true, xb, yb);
    ray(s, cp.imageB, xb, yb, fb, wb);
    return fa / kGrazingSine * angleBetween(wa, wb);
}

// Computes residuals first to first + count - 1 with the calling thread's scratch. The output is
// indexed by residual number, not from the start of the run, so out must be the whole residual
// array.
void MinimizePanoFeaturesTask::residualRun(int32_t first, int32_t count, double* out, int32_t mode) const
{
    const _FeatureScratch& s = slotScratch();
    if (residualGroup == 2) {
        // A run may start or end inside a point's pair of components.
        const int32_t end = first + count;
        // Rounds down to the point that contains the first residual. For first = 3 and count = 2
        // the loop visits points 1 and 2 and the tests below write only residuals 3 and 4, leaving
        // 2 and 5 to whichever run owns them.
        for (int32_t k = first / 2; 2 * k < end; ++k) {
            // The projected distance has a single value, so its second component stays 0 and adds
            // nothing to the sum of squares.
            double both[2] = {0.0, 0.0};
            if (mode == kProjectedDistance)
                both[0] = projectedResidual(s, k);
            else
                angleComponents(s, k, mode == kWeightedAngle, both);
            if (2 * k >= first) out[2 * k] = both[0];
            if (2 * k + 1 < end) out[2 * k + 1] = both[1];
        }
        return;
    }
    if (mode == kProjectedDistance) {
        for (int32_t k = first; k < first + count; ++k) out[k] = projectedResidual(s, k);
        return;
    }
    const bool weighted = mode == kWeightedAngle;
    for (int32_t k = first; k < first + count; ++k) out[k] = angleResidual(s, k, weighted);
}

namespace {

// A value and its derivatives along N directions: each operation carries
// them by the chain rule, so that one pass over a control point gives the
// derivatives of its residuals in every parameter it depends on.
template <int N>
struct Jet {
    double v = 0.0;
    // Starting at zero makes a Jet built from a plain number a constant. A parameter becomes a
    // variable only when its own direction is set, to 1 or to the factor between the parameter and
    // the value held here.
    double d[N] = {};
    Jet() = default;
    explicit Jet(double value) : v(value) {}
};

template <int N>
inline Jet<N> operator+(const Jet<N>& a, const Jet<N>& b)
{
    Jet<N> r(a.v + b.v);
    for (int i = 0; i < N; ++i) r.d[i] = a.d[i] + b.d[i];
    return r;
}

template <int N>
inline Jet<N> operator+(const Jet<N>& a, double b)
{
    Jet<N> r = a;
    r.v += b;
    return r;
}

template <int N>
inline Jet<N> operator-(const Jet<N>& a, const Jet<N>& b)
{
    Jet<N> r(a.v - b.v);
    for (int i = 0; i < N; ++i) r.d[i] = a.d[i] - b.d[i];
    return r;
}

template <int N>
inline Jet<N> operator-(const Jet<N>& a)
{
    Jet<N> r(-a.v);
    for (int i = 0; i < N; ++i) r.d[i] = -a.d[i];
    return r;
}

template <int N>
inline Jet<N> operator*(const Jet<N>& a, const Jet<N>& b)
{
    Jet<N> r(a.v * b.v);
    for (int i = 0; i < N; ++i) r.d[i] = a.d[i] * b.v + a.v * b.d[i];
    return r;
}

template <int N>
inline Jet<N> operator*(const Jet<N>& a, double b)
{
    Jet<N> r(a.v * b);
    for (int i = 0; i < N; ++i) r.d[i] = a.d[i] * b;
    return r;
}

// Quotient rule written with the quotient itself: (a' - q b') / b. For a = 6, b = 2 and both
// derivatives 1, q is 3 and the result is (1 - 3) / 2 = -1. A zero divisor is not caught.
template <int N>
inline Jet<N> operator/(const Jet<N>& a, const Jet<N>& b)
{
    const double q = a.v / b.v, inverse = 1.0 / b.v;
    Jet<N> r(q);
    for (int i = 0; i < N; ++i) r.d[i] = (a.d[i] - q * b.d[i]) * inverse;
    return r;
}

// A constant over a Jet: the slope is -a / b², computed as -q / b.
template <int N>
inline Jet<N> operator/(double a, const Jet<N>& b)
{
    const double q = a / b.v, g = -q / b.v;
    Jet<N> r(q);
    for (int i = 0; i < N; ++i) r.d[i] = g * b.d[i];
    return r;
}

// f(a) of a function with the given value and slope at a: the derivatives
// of a times the slope.
template <int N>
inline Jet<N> chain(const Jet<N>& a, double value, double slope)
{
    Jet<N> r(value);
    for (int i = 0; i < N; ++i) r.d[i] = a.d[i] * slope;
    return r;
}

// The true slope grows without limit towards 0. Setting it to 0 there keeps an infinite slope
// times a zero derivative from putting NaN into the Jacobian.
template <int N>
inline Jet<N> sqrtJet(const Jet<N>& a)
{
    const double v = std::sqrt(a.v);
    return chain(a, v, v > 0.0 ? 0.5 / v : 0.0);
}

template <int N>
inline Jet<N> atanJet(const Jet<N>& a)
{
    return chain(a, std::atan(a.v), 1.0 / (1.0 + a.v * a.v));
}

template <int N>
inline Jet<N> sinJet(const Jet<N>& a)
{
    return chain(a, std::sin(a.v), std::cos(a.v));
}

template <int N>
inline Jet<N> cosJet(const Jet<N>& a)
{
    return chain(a, std::cos(a.v), -std::sin(a.v));
}

// Derivative of the angle of (x, y): (x y' - y x') / (x² + y²). At the origin the angle has no
// derivative and 0 is used.
template <int N>
inline Jet<N> atan2Jet(const Jet<N>& y, const Jet<N>& x)
{
    const double squared = x.v * x.v + y.v * y.v;
    const double g = squared > 0.0 ? 1.0 / squared : 0.0;
    Jet<N> r(std::atan2(y.v, x.v));
    for (int i = 0; i < N; ++i) r.d[i] = (x.v * y.d[i] - y.v * x.d[i]) * g;
    return r;
}

// The derivative is the projection of (a', b') onto the direction of (a, b). At length 0 that
// direction is undefined and the derivative is set to 0, as in sqrtJet.
template <int N>
inline Jet<N> hypotJet(const Jet<N>& a, const Jet<N>& b)
{
    const double v = std::hypot(a.v, b.v);
    const double g = v > 0.0 ? 1.0 / v : 0.0;
    Jet<N> r(v);
    for (int i = 0; i < N; ++i) r.d[i] = (a.v * a.d[i] + b.v * b.d[i]) * g;
    return r;
}

template <int N>
inline Jet<N> dotJet(const Jet<N>* a, const Jet<N>* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The directions of a control point: the yaw, pitch and roll of image A
// (0..2) and of image B (3..5); then its lens's focal length (6), terms a..d
// (7..10) and shifts (11..14); image B's lens, when it is another, from 15 on.
constexpr int kAngleSlotsB = 3;
constexpr int kLensSlots = 6;
constexpr int kSecondLensSlots = 15;
// A point whose photos share a lens needs 6 angles and 9 lens values, slots 0 to 14, so slot 15
// stays 0. With a second lens its 9 values fill slots 15 to 23, which makes 24.
constexpr int kOneLensDirections = 16;
constexpr int kTwoLensDirections = 24;
// A lens's slots after its first: focal length, terms, shifts.
constexpr int kTermSlot = 1;
constexpr int kShiftSlot = 5;

// rotation3 with its derivatives in the three angles (degrees).
void rotationJets(double yawDeg, double pitchDeg, double rollDeg, Jet<3>* r)
{
    Jet<3> yaw(yawDeg * kDegToRad), pitch(pitchDeg * kDegToRad), roll(rollDeg * kDegToRad);
    // The parameters are in degrees while sine and cosine work in radians, so each seed is the
    // conversion factor and the resulting derivatives are per degree. Direction 0 is yaw, 1 pitch
    // and 2 roll.
    yaw.d[0] = pitch.d[1] = roll.d[2] = kDegToRad;
    const Jet<3> cy = cosJet(yaw), sy = sinJet(yaw), cp = cosJet(pitch), sp = sinJet(pitch);
    const Jet<3> cr = cosJet(roll), sr = sinJet(roll);
    const Jet<3> a[9] = {cy, sy * sp, sy * cp, Jet<3>(0.0), cp, -sp, -sy, cy * sp, cy * cp};
    for (int i = 0; i < 3; ++i) {
        r[i * 3 + 0] = a[i * 3 + 0] * cr + a[i * 3 + 1] * sr;
        r[i * 3 + 1] = a[i * 3 + 1] * cr - a[i * 3 + 0] * sr;
        r[i * 3 + 2] = a[i * 3 + 2];
    }
}

// A lens's focal length in pixels and its distortion terms, as
// precomputeImageMatrix takes them, with their directions from `base` on.
template <int N>
struct LensJets {
    Jet<N> focal;
    Jet<N> coef[4];
    Jet<N> shift[4];
    double scale = 1.0;
    bool polynomial = false;
};

// Gives the lens values together with their derivatives in the solver's own units. base is the
// first of the nine slots the lens occupies, so the same lens can be built once for image A's
// place and once for image B's. Values that are held or have no parameter keep zero derivatives.
template <int N>
LensJets<N> lensJets(const _FeatureLens& L, const double* params, int base)
{
    LensJets<N> j;
    j.focal = Jet<N>((L.focalParam >= 0 ? params[L.focalParam] : L.focal) * L.focalScale);
    // The focal length in pixels is the parameter times focalScale, so that factor is its
    // derivative.
    if (L.focalParam >= 0) j.focal.d[base] = L.focalScale;
    for (int i = 0; i < 4; ++i) {
        const bool term = L.coefParam >= 0 && !L.coefHeld[i];
        j.coef[i] = Jet<N>(term ? params[L.coefParam + i] : L.coef[i]);
        if (term) j.coef[i].d[base + kTermSlot + i] = 1.0;
        const bool shift = L.shiftParam >= 0 && !L.shiftHeld[i];
        j.shift[i] = Jet<N>(shift ? params[L.shiftParam + i] : L.shift[i]);
        if (shift) j.shift[i].d[base + kShiftSlot + i] = 1.0;
    }
    // tiedFourthTerm, with the square term's direction.
    if (L.fourthTied && L.coefHeld[1]) j.coef[1] = j.coef[3] * j.coef[3] * (3.0 / L.distortionScale);
    // The tied fourth-power term above gets its derivative from multiplying the square term by
    // itself: with a scale of 1 and d = 0.2 its value is 0.12 and its derivative in d is 1.2.
    j.scale = 1.0 / L.distortionScale;
    j.polynomial = L.fitDistortion;
    return j;
}

// correctedPoint of an ordinary lens.
template <int N>
void correctedJets(double x, double y, double hw, double hh, double r0, const LensJets<N>& t, Jet<N>& outX,
                   Jet<N>& outY)
{
    // Without fitted distortion the point stays where it is and depends on no parameter.
    if (!t.polynomial) {
        outX = Jet<N>(x);
        outY = Jet<N>(y);
        return;
    }
    // The second shift pair belongs to landscape photos and the first to the others.
    // buildDependencyRuns uses the same test and must stay in step, or the sparsity pattern would
    // miss entries that are computed here.
    const Jet<N>* shift = hw > hh ? t.shift + 2 : t.shift;
    // Shifts are stored multiplied by the distortion scale and relative to r0; this factor turns
    // them into pixels.
    const double sk = r0 * t.scale;
    const Jet<N> xs = shift[0] * sk + x, ys = shift[1] * sk + y;
    // Radius from the shifted centre in units of r0, so 1 stands for the normalising radius.
    const Jet<N> rho = sqrtJet(xs * xs + ys * ys) * (1.0 / r0);
    const Jet<N> rho2 = rho * rho;
    const Jet<N>& a = t.coef[0];
    const Jet<N>& b = t.coef[1];
    const Jet<N>& c = t.coef[2];
    const Jet<N>& d = t.coef[3];
    // Evaluates 1 + scale * (a ρ⁵ + b ρ⁴ + c ρ³ + d ρ² - (a + b + c + d)). Subtracting the sum
    // makes the factor 1 at radius 1, so points there keep their place whatever the terms. With
    // only d = 0.1 and a scale of 1, a point at radius 0.5 is multiplied by 1 + 0.025 - 0.1 =
    // 0.925.
    const Jet<N> factor = (rho2 * (d + rho * (c + rho * (b + rho * a))) - (a + b + c + d)) * t.scale + 1.0;
    outX = xs * factor;
    outY = ys * factor;
}

} // namespace

// Fills jetBuffer with the derivatives of both components of each control point: component c of
// point k in direction j lies at (2k + c) * N + j. It covers 3x3 matrices, angle residuals and
// ordinary lenses only, which exactJacobian checks before calling. N has to be the two-lens size
// as soon as one point joins photos of different lenses.
template <int N>
void MinimizePanoFeaturesTask::pointDerivatives(const double* params)
{
    // Rotations and lens values are computed once before the parallel part and only read by the
    // workers. The rotations carry three directions each, because at this stage it is not settled
    // whether a photo will be side A or side B of a point.
    std::vector<Jet<3>> rotations(size_t(imageCount) * 9);
    for (int32_t c = 0; c < imageCount; ++c) {
        const _FeatureImage& im = imageRecords[size_t(c)];
        rotationJets(value(params, im.yawParam, im.yaw), value(params, im.pitchParam, im.pitch),
                     value(params, im.rollParam, im.roll), rotations.data() + size_t(c) * 9);
    }
    std::vector<LensJets<N>> lensA, lensB;
    for (const _FeatureLens& L : lensRecords) {
        lensA.push_back(lensJets<N>(L, params, kLensSlots));
        // The second table places the same lenses in the slots from 15 on. With the one-lens size
        // it stays empty, and it is then not indexed either, because each point finds both its
        // photos on the same lens.
        if (N > kOneLensDirections) lensB.push_back(lensJets<N>(L, params, kSecondLensSlots));
    }
    const bool weighted = residualMode == kWeightedAngle;
    const int32_t points = int32_t(controlPoints.size());
    // Clearing to 0 matters for points skipped below: their residual is a constant, so all their
    // derivatives have to read as zero.
    jetBuffer.assign(size_t(points) * 2 * N, 0.0);
    runResiduals(points, kParallelFullEvaluation, [&](int32_t first, int32_t end) {
        for (int32_t k = first; k < end; ++k) {
            const _FeatureControlPoint& cp = controlPoints[size_t(k)];
            const int32_t lens = imageRecords[size_t(cp.imageA)].lens;
            const int32_t otherLens = imageRecords[size_t(cp.imageB)].lens;
            const LensJets<N>& ta = lensA[size_t(lens)];
            // When both photos share the lens they also share its slots, so the chain rule adds up
            // the effects through both points. Separate slots would split one parameter's
            // derivative in two.
            const LensJets<N>& tb = otherLens == lens ? ta : lensB[size_t(otherLens)];
            // A residual of a photo without a focal length is a constant.
            if (ta.focal.v <= 0.0 || tb.focal.v <= 0.0) continue;
            Jet<N> ra[9], rb[9];
            const Jet<3>* a3 = rotations.data() + size_t(cp.imageA) * 9;
            const Jet<3>* b3 = rotations.data() + size_t(cp.imageB) * 9;
            // Widens the three rotation directions to N and places them at 0 to 2 for image A and
            // 3 to 5 for image B.
            for (int i = 0; i < 9; ++i) {
                ra[i].v = a3[i].v;
                rb[i].v = b3[i].v;
                for (int j = 0; j < 3; ++j) {
                    ra[i].d[j] = a3[i].d[j];
                    rb[i].d[kAngleSlotsB + j] = b3[i].d[j];
                }
            }
            Jet<N> xa, ya, xb, yb;
            correctedJets(cp.xa, cp.ya, cp.halfWidthA, cp.halfHeightA, cp.normRadiusA, ta, xa, ya);
            correctedJets(cp.xb, cp.yb, cp.halfWidthB, cp.halfHeightB, cp.normRadiusB, tb, xb, yb);
            Jet<N> wa[3], wb[3];
            for (int i = 0; i < 3; ++i) {
                wa[i] = ra[i * 3] * xa + ra[i * 3 + 1] * ya + ra[i * 3 + 2] * ta.focal;
                wb[i] = rb[i * 3] * xb + rb[i * 3 + 1] * yb + rb[i * 3 + 2] * tb.focal;
            }
            const Jet<N> la = sqrtJet(dotJet(wa, wa)), lb = sqrtJet(dotJet(wb, wb));
            const Jet<N> ua[3] = {wa[0] / la, wa[1] / la, wa[2] / la};
            const Jet<N> ub[3] = {wb[0] / lb, wb[1] / lb, wb[2] / lb};
            // The angle in pixels of image A across its horizontal field of view.
            const Jet<N> pixels = (2.0 * cp.halfWidthA) / (atanJet(cp.halfWidthA / ta.focal) * 2.0);
            double* to = jetBuffer.data() + size_t(k) * 2 * N;
            // angleComponents, step by step.
            Jet<N> across[3] = {ra[0], ra[3], ra[6]};
            const Jet<N> along = dotJet(across, ua);
            for (int i = 0; i < 3; ++i) across[i] = across[i] - along * ua[i];
            const Jet<N> la2 = sqrtJet(dotJet(across, across));
            for (Jet<N>& v : across) v = v / la2;
            const Jet<N> up[3] = {ua[1] * across[2] - ua[2] * across[1], ua[2] * across[0] - ua[0] * across[2],
                                  ua[0] * across[1] - ua[1] * across[0]};
            const Jet<N> sx = dotJet(ub, across), sy = dotJet(ub, up);
            const Jet<N> sine = hypotJet(sx, sy);
            const Jet<N> theta = atan2Jet(sine, dotJet(ua, ub));
            Jet<N> scale = pixels;
            // Where the rays coincide the ratio of angle to sine tends to 1 with zero slope, so
            // leaving the factor out loses nothing. The components still have derivatives there,
            // because sx and sy carry their own.
            if (sine.v > 0.0) scale = scale * (theta / sine);
            if (weighted) scale = scale * cp.weight;
            const Jet<N> out[2] = {sx * scale, sy * scale};
            // Only the derivatives are stored; the residual values come from evaluate.
            for (int c = 0; c < 2; ++c)
                std::copy(out[c].d, out[c].d + N, to + size_t(c) * N);
        }
    });
}

// Fills the Jacobian's listed entries, column by column, with analytic derivatives. colStart[c] to
// colStart[c + 1] - 1 are the entries of parameter c, and rowIndex gives their residuals. It
// returns false for setups it does not cover, and does so before touching values, so the caller
// can still fill them another way.
bool MinimizePanoFeaturesTask::exactJacobian(const double* params, const int32_t* colStart, const int32_t* rowIndex,
                                             double* values)
{
    if (!exactDerivatives || use4x4 || residualMode == kProjectedDistance) return false;
    if (residualGroup != 2) return false;
    // A fisheye's points move with its focal length through a tangent: its
    // columns stay with the differences.
    for (const _FeatureLens& L : lensRecords)
        if (isFisheyeLens(tLens(L.lensType))) return false;
    for (const _FeatureControlPoint& cp : controlPoints)
        if (isFisheyeLens(tLens(cp.lensTypeA)) || isFisheyeLens(tLens(cp.lensTypeB))) return false;
    // Each column's place among a control point's directions.
    struct Column {
        // For a photo's parameter image is set and slot is 0 to 2; for a lens parameter lens is
        // set and slot counts from the lens's first one. The offset for side A or B is added
        // later, as it differs from point to point.
        int32_t image = -1, lens = -1, slot = 0;
    };
    std::vector<Column> columns(static_cast<size_t>(paramCount));
    for (int32_t c = 0; c < paramCount; ++c) {
        Column& col = columns[size_t(c)];
        col.image = paramImage[size_t(c)];
        if (col.image >= 0) {
            const _FeatureImage& im = imageRecords[size_t(col.image)];
            // Viewpoint parameters also belong to an image but match none of the three angles;
            // they get -1 and end the attempt below.
            col.slot = c == im.yawParam ? 0 : c == im.pitchParam ? 1 : c == im.rollParam ? 2 : -1;
        } else {
            col.lens = paramLens[size_t(c)];
            if (col.lens < 0) return false;
            const _FeatureLens& L = lensRecords[size_t(col.lens)];
            col.slot = c == L.focalParam                                            ? 0
                       : L.coefParam >= 0 && c >= L.coefParam && c < L.coefParam + 4 ? kTermSlot + c - L.coefParam
                       : L.shiftParam >= 0 && c >= L.shiftParam && c < L.shiftParam + 4
                           ? kShiftSlot + c - L.shiftParam
                           : -1;
        }
        if (col.slot < 0) return false; // a viewpoint value or another kind of parameter
    }
    // The small size suffices when each point has both its photos on one lens. Different points
    // may use different lenses, since the slots are relative to the point.
    bool oneLens = true;
    for (const _FeatureControlPoint& cp : controlPoints)
        oneLens = oneLens && imageRecords[size_t(cp.imageA)].lens == imageRecords[size_t(cp.imageB)].lens;
    const int directions = oneLens ? kOneLensDirections : kTwoLensDirections;
    if (oneLens)
        pointDerivatives<kOneLensDirections>(params);
    else
        pointDerivatives<kTwoLensDirections>(params);
    for (int32_t c = 0; c < paramCount; ++c) {
        const Column& col = columns[size_t(c)];
        for (int32_t e = colStart[c]; e < colStart[c + 1]; ++e) {
            const int32_t r = rowIndex[e];
            // Two consecutive rows belong to one point, so row 7 is the second component of point
            // 3. The buffer uses the same order, which is why the row number indexes it directly
            // further down.
            const _FeatureControlPoint& cp = controlPoints[size_t(r / residualGroup)];
            int slot = -1;
            if (col.image >= 0) {
                // The same angle is found in a different slot depending on the side: the roll of a
                // photo is direction 2 where it is image A and direction 5 where it is image B.
                slot = col.image == cp.imageA ? col.slot : col.image == cp.imageB ? kAngleSlotsB + col.slot : -1;
            } else {
                const int32_t lens = imageRecords[size_t(cp.imageA)].lens;
                const int32_t otherLens = imageRecords[size_t(cp.imageB)].lens;
                // Image A's lens is tested first. If both photos use it, this slot already holds
                // the combined derivative; the slots from 15 on are used only for a different lens
                // of image B.
                slot = col.lens == lens        ? kLensSlots + col.slot
                       : col.lens == otherLens ? kSecondLensSlots + col.slot
                                               : -1;
            }
            // An entry whose parameter does not touch the point gets an explicit 0, so no listed
            // value is left unset.
            values[e] = slot >= 0 ? jetBuffer[size_t(r) * size_t(directions) + size_t(slot)] : 0.0;
        }
    }
    return true;
}

// This and the functions after it ignore their parameter vector: they read the scratch of the
// calling thread, so their result belongs to whatever point evaluate last refreshed there. The 4x4
// variants share the same code, because the layout is chosen by use4x4 and not by the name.
double MinimizePanoFeaturesTask::projFitFunctionNoWeight(int32_t k, const double*) const
{
    return projectedResidual(slotScratch(), k);
}
double MinimizePanoFeaturesTask::acosFitFunction(int32_t k, const double*) const
{
    return angleResidual(slotScratch(), k, true);
}
double MinimizePanoFeaturesTask::acosFitFunctionNoWeight(int32_t k, const double*) const
{
    return angleResidual(slotScratch(), k, false);
}
double MinimizePanoFeaturesTask::projFitFunctionNoWeight4x4(int32_t k, const double*) const
{
    return projectedResidual(slotScratch(), k);
}
double MinimizePanoFeaturesTask::acosFitFunction4x4(int32_t k, const double*) const
{
    return angleResidual(slotScratch(), k, true);
}
double MinimizePanoFeaturesTask::acosFitFunctionNoWeight4x4(int32_t k, const double*) const
{
    return angleResidual(slotScratch(), k, false);
}

// Switches between one residual per control point and two signed components; any value other than
// 2 means one. The residual count follows from the control points, so they must be in place first.
// Row lists obtained earlier become invalid because the runs are rebuilt.
void MinimizePanoFeaturesTask::setResidualComponents(int32_t components)
{
    residualGroup = components == 2 ? 2 : 1;
    residualCount = int32_t(controlPoints.size()) * residualGroup;
    buildDependencyRuns();
}

// Reads the slot chosen by the last evaluation's mode, in pixels. The value is 0 until an
// evaluation has refreshed that slot.
double MinimizePanoFeaturesTask::scratchFocal(int32_t imagePos) const
{
    return slotScratch().focal[size_t(imagePos)];
}

// Copies the forward matrix, photo to common frame, in 3x3 row-major form for both layouts; the
// inverse stored behind it is not exposed.
void MinimizePanoFeaturesTask::scratchMatrix(int32_t imagePos, double* out9) const
{
    const _FeatureScratch& s = slotScratch();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out9[i * 3 + j] = use4x4 ? s.mat4[size_t(imagePos) * 32 + size_t(i * 4 + j)]
                                     : s.rot3[size_t(imagePos) * 18 + size_t(i * 3 + j)];
}

// Writes lower and upper only for parameters that have a bound and leaves the others as the caller
// set them, so the caller has to preset them. The step limits are all written, with -1 where no
// particular limit applies.
void MinimizePanoFeaturesTask::getBounds(double* lower, double* upper, double* limit)
{
    if (paramCount <= 0) return;
    std::fill(limit, limit + paramCount, -1.0);

    for (int32_t e = 0; e < lensCount; ++e) {
        const _FeatureLens& L = lensRecords[size_t(e)];
        const _AdjustLens* D = lenses && size_t(e) < lenses->size() ? &(*lenses)[size_t(e)] : nullptr;
        if (L.focalParam >= 0) {
            // Lens limits are in pixels and the parameter is the focal length divided by
            // focalScale, so the limits are divided too: 500 pixels at a scale of 1000 becomes
            // 0.5. A limit of 0 or less means none was given.
            if (D && D->minFocal > 0.0) lower[L.focalParam] = D->minFocal / L.focalScale;
            if (D && D->maxFocal > 0.0) upper[L.focalParam] = D->maxFocal / L.focalScale;
            limit[L.focalParam] = isFisheyeLens(L.lensType) ? kFisheyeFocalStepLimit : kFocalStepLimit;
        }
        if (L.fitDistortion && L.coefParam >= 0 && L.shiftParam >= 0) {
            const double* bounds;
            double shiftBound;
            if (L.lensType == 1) {
                bounds = GlobalRegConfig.distortionBoundsStandard;
                shiftBound = GlobalRegConfig.shiftBoundStandard;
            } else if (isFisheyeLens(L.lensType)) {
                bounds = GlobalRegConfig.distortionBoundsFisheye;
                shiftBound = GlobalRegConfig.shiftBoundFisheye;
            } else {
                bounds = GlobalRegConfig.distortionBoundsOther;
                shiftBound = GlobalRegConfig.shiftBoundOther;
            }
            for (int i = 0; i < 4; ++i) {
                // The configured limits are for unscaled terms, while the parameters are stored
                // multiplied by distortionScale, so the bounds take the same factor. They are
                // symmetric around no distortion.
                lower[L.coefParam + i] = -bounds[i] * L.distortionScale;
                upper[L.coefParam + i] = bounds[i] * L.distortionScale;
                lower[L.shiftParam + i] = -shiftBound * L.distortionScale;
                upper[L.shiftParam + i] = shiftBound * L.distortionScale;
            }
        }
    }

    for (int32_t c = 0; c < imageCount; ++c) {
        const _FeatureImage& im = imageRecords[size_t(c)];
        if (!im.viewpointFitted) continue;
        // Viewpoint angles are stored multiplied by viewAngleScale; with a scale of 10, half a
        // turn is a parameter of 1800. The viewpoint offsets get no bounds here.
        const double bound = kViewAngleBound * lensRecords[size_t(im.lens)].viewAngleScale;
        for (int32_t p : {im.vyawParam, im.vpitchParam})
            if (p >= 0) {
                lower[p] = -bound;
                upper[p] = bound;
            }
    }

    // Comes last so that grid limits replace whatever was set for the same angles. The grid is
    // indexed by input image, not by position in this task: the roll of input image 4 is at 3 * 4
    // + 2 = 14.
    if (grid && grid->enabled && imageIndices) {
        for (int32_t c = 0; c < imageCount; ++c) {
            const _FeatureImage& im = imageRecords[size_t(c)];
            const size_t g = size_t(imageIndices[c]);
            const int32_t angleParams[3] = {im.yawParam, im.pitchParam, im.rollParam};
            for (size_t i = 0; i < 3; ++i) {
                const int32_t p = angleParams[i];
                const size_t at = 3 * g + i;
                if (p < 0 || at >= grid->lowerBounds.size() || at >= grid->upperBounds.size() ||
                    at >= grid->stepLimits.size())
                    continue;
                lower[p] = grid->lowerBounds[at];
                upper[p] = grid->upperBounds[at];
                limit[p] = grid->stepLimits[at];
            }
        }
    }
}

// Moves parameters that ended on a bound back inside, so that another solve can start from a point
// where they can move both ways. It changes params in place and leaves values strictly between
// their bounds alone.
void MinimizePanoFeaturesTask::resetBoundContraints(const double* lower, const double* upper, double* params)
{
    for (int32_t e = 0; e < lensCount; ++e) {
        const _FeatureLens& L = lensRecords[size_t(e)];
        const int32_t f = L.focalParam;
        if (f >= 0) {
            const bool lowFinite = isFinite(lower[f]), highFinite = isFinite(upper[f]);
            if (lowFinite && highFinite) {
                // Between bounds 1000 and 2000, a value stuck at the bottom restarts at 1330 and
                // one stuck at the top at 1660, so each stays in the half where it got stuck.
                if (params[f] <= lower[f]) params[f] = lower[f] + kFocalResetLow * (upper[f] - lower[f]);
                if (params[f] >= upper[f]) params[f] = lower[f] + kFocalResetHigh * (upper[f] - lower[f]);
            } else if ((lowFinite && params[f] <= lower[f]) || (highFinite && params[f] >= upper[f])) {
                // Back to the focal length of the lens's first image's field
                // of view.
                double fallback = L.focal;
                // Only the first image on this lens is looked at. If its input image cannot be
                // found, the search stops and the focal length stored in the lens record is used.
                for (int32_t c = 0; c < imageCount; ++c) {
                    if (imageRecords[size_t(c)].lens != e || !images || !imageIndices) continue;
                    const size_t at = size_t(imageIndices[c]);
                    if (at >= images->size() || !(*images)[at]) break;
                    const InputImage& image = *(*images)[at];
                    const PanoImage* pano = image.imageFor(inputWork);
                    const double width = pano ? pano->width : 1.0;
                    const double fov = image.projection.fov * kDegToRad;
                    // A fisheye spreads the angle evenly over the width, a rectilinear lens by the
                    // tangent. For a width of 2000 and 90 degrees that gives about 1273 and 1000
                    // pixels.
                    const double focal =
                        isFisheyeLens(L.lensType) ? width / fov : width / (2.0 * std::tan(fov / 2.0));
                    fallback = focal / L.focalScale;
                    break;
                }
                params[f] = fallback;
            }
        }
        if (L.fitDistortion && L.coefParam >= 0 && L.shiftParam >= 0) {
            // One stuck value is enough to shrink all eight together. Scaling the terms by a
            // common factor keeps their proportions, where resetting just one would change the
            // shape of the distortion curve.
            bool stuck = false;
            for (int32_t p = L.coefParam; p < L.coefParam + 4; ++p)
                stuck = stuck || params[p] <= lower[p] || params[p] >= upper[p];
            for (int32_t p = L.shiftParam; p < L.shiftParam + 4; ++p)
                stuck = stuck || params[p] <= lower[p] || params[p] >= upper[p];
            if (stuck) {
                for (int32_t i = 0; i < 4; ++i) {
                    params[L.coefParam + i] *= kDistortionReset;
                    params[L.shiftParam + i] *= kDistortionReset;
                }
            }
        }
    }
}

// Builds, for each parameter, the list of residuals it can change, which evaluate takes as rows
// for a probe. A list holds the run count, then pairs of first residual and count, then -1. It
// must run again after changes to control points, images, held flags or the residual grouping, or
// probes would skip residuals that do change.
void MinimizePanoFeaturesTask::buildDependencyRuns()
{
    dependencyRuns.assign(size_t(paramCount), {});
    runPointers.assign(size_t(paramCount), nullptr);
    dependencyCount = 0;
    for (int32_t p = 0; p < paramCount; ++p) {
        const int32_t lens = paramLens[size_t(p)], image = paramImage[size_t(p)];
        // A lens term or centre shift held at its value moves no point, and
        // a shift pair moves only the points of photos of its orientation
        // (pair 1 landscape, pair 0 the others): their probes would change
        // nothing but cost a pass over every point of the lens.
        bool held = false;
        // Stays -1 for parameters other than centre shifts, which makes the orientation test in
        // onLens pass for them.
        int32_t pair = -1;
        if (lens >= 0) {
            const _FeatureLens& L = lensRecords[size_t(lens)];
            if (L.coefParam >= 0 && p >= L.coefParam && p < L.coefParam + 4) held = L.coefHeld[p - L.coefParam];
            if (L.shiftParam >= 0 && p >= L.shiftParam && p < L.shiftParam + 4) {
                held = L.shiftHeld[p - L.shiftParam];
                // Shift parameters 0 and 1 form pair 0, and 2 and 3 form pair 1, in the order in
                // which correctedJets picks them.
                pair = (p - L.shiftParam) / 2;
            }
        }
        auto onLens = [&](int32_t imagePos, double halfWidth, double halfHeight) {
            return imageRecords[size_t(imagePos)].lens == lens && (pair < 0 || (halfWidth > halfHeight ? 1 : 0) == pair);
        };
        auto counts = [&](const _FeatureControlPoint& cp) {
            if (lens >= 0)
                return !held && (onLens(cp.imageA, cp.halfWidthA, cp.halfHeightA) ||
                                 onLens(cp.imageB, cp.halfWidthB, cp.halfHeightB));
            // An image parameter affects a point if either end lies in that image. A parameter
            // with neither image nor lens has -1 here, matches no point and gets an empty list.
            return cp.imageA == image || cp.imageB == image;
        };
        std::vector<int32_t>& list = dependencyRuns[size_t(p)];
        list.push_back(0);
        int32_t runs = 0;
        const int32_t per = residualGroup == 2 ? 2 : 1;
        for (int32_t k = 0; k < int32_t(controlPoints.size()); ++k) {
            if (!counts(controlPoints[size_t(k)])) continue;
            // Adds up the rows over all parameters, which is the number of entries in the sparse
            // Jacobian.
            dependencyCount += per;
            const size_t last = list.size();
            // Extends the last run if it ends exactly where this point begins. With two residuals
            // per point, points 0, 1, 2 and 5 give the runs (0, 6) and (10, 2), so the list reads
            // 2, 0, 6, 10, 2, -1.
            if (runs > 0 && list[last - 2] + list[last - 1] == k * per) {
                list[last - 1] += per;
            } else {
                list.push_back(k * per);
                list.push_back(per);
                ++runs;
            }
        }
        list[0] = runs;
        list.push_back(-1);
        // The address is taken only after the last push_back, since growing the list can move its
        // storage. It stays valid until the runs are rebuilt.
        runPointers[size_t(p)] = list.data();
    }
}

} // namespace ZTRegistration
} // namespace kvl
