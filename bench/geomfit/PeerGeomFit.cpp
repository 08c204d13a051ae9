/*
 * Builds one least-squares problem from the rig's inlier control points and lets Ceres solve it,
 * as a yardstick for the project's own fit. One focal length and one lens (four coefficients, two
 * shift pairs) are shared by all photos, while each photo has its own three angles. The residual
 * works in scaled units, so values are scaled on the way in and divided back when written to the
 * photos. The error figures are read from the rig, so they come after that write-back.
 */
#include "PeerGeomFit.h"

#include "align/RegistrationConfig.h"
#include "align/RotationProblem.h"

#include <ceres/ceres.h>

#include <array>
#include <chrono>
#include <cmath>

namespace {

using kvl::ZTRegistration::_FeatureControlPoint;

// Scales of the adjustment's parameters: focal units at the start focal
// length, distortion values times 1000.
constexpr double kFocalUnits = 64.0;
constexpr double kDistortionScale = 1000.0;

// The lens model's forward mapping (rectilinear lens), for any scalar type.
template <typename T>
void correct(const T* coef, const T* shift, double x, double y, double r0, bool landscape, T& ox, T& oy)
{
    // At o = 1 the bracket cancels and the factor is exactly 1, so points at distance r0 from the
    // shifted centre keep their radius. With only coef[3] = 3 and o = 2 it is 1 + 0.001 * (4 * 3 -
    // 3) = 1.009.
    const double k = 1.0 / kDistortionScale;
    // The first shift pair serves portrait and square photos, the second landscape ones.
    const T* s = landscape ? shift + 2 : shift;
    const T l = T(x) + s[0] * r0 * k, m = T(y) + s[1] * r0 * k;
    const T o = sqrt(l * l + m * m) / r0;
    const T factor = T(1.0) + k * (o * o * (coef[3] + o * (coef[2] + o * (coef[1] + o * coef[0]))) -
                                   (coef[0] + coef[1] + coef[2] + coef[3]));
    ox = l * factor;
    oy = m * factor;
}

// The weighted angle residual of one control point in pixels of image A.
struct AngleResidual {
    AngleResidual(const _FeatureControlPoint& p, double focalScale_) : cp(p), focalScale(focalScale_) {}
    template <typename T>
    bool operator()(const T* focal, const T* coef, const T* shift, const T* a, const T* b, T* residual) const
    {
        const T f = focal[0] * focalScale;
        T ra[9], rb[9];
        zentrel_test::rotation(a[0], a[1], a[2], ra);
        zentrel_test::rotation(b[0], b[1], b[2], rb);
        T xa, ya, xb, yb;
        correct(coef, shift, cp.xa, cp.ya, cp.normRadiusA, cp.halfWidthA > cp.halfHeightA, xa, ya);
        correct(coef, shift, cp.xb, cp.yb, cp.normRadiusB, cp.halfWidthB > cp.halfHeightB, xb, yb);
        T wa[3], wb[3];
        for (int i = 0; i < 3; ++i) {
            wa[i] = ra[i * 3] * xa + ra[i * 3 + 1] * ya + ra[i * 3 + 2] * f;
            wb[i] = rb[i * 3] * xb + rb[i * 3 + 1] * yb + rb[i * 3 + 2] * f;
        }
        const T dot = wa[0] * wb[0] + wa[1] * wb[1] + wa[2] * wb[2];
        const T na = sqrt(wa[0] * wa[0] + wa[1] * wa[1] + wa[2] * wa[2]);
        const T nb = sqrt(wb[0] * wb[0] + wb[1] * wb[1] + wb[2] * wb[2]);
        T c = dot / (na * nb);
        // Rounding can push the cosine of two nearly parallel rays just past 1, where acos gives
        // NaN.
        if (c > T(1.0)) c = T(1.0);
        if (c < T(-1.0)) c = T(-1.0);
        // Radians become pixels by photo A's width over its horizontal angle of view: half width
        // 500 and f = 500 give 1000 / (pi / 2), about 637 pixels per radian.
        residual[0] = acos(c) * (2.0 * cp.halfWidthA) / (2.0 * atan(T(cp.halfWidthA) / f)) * cp.weight;
        return true;
    }
    _FeatureControlPoint cp;
    double focalScale;
};

} // namespace

PeerResult peerGeomFit(zentrel_test::Rig& rig, bool automaticDerivatives, int threads)
{
    const auto& s = rig.setup;
    const size_t photos = rig.images.size();
    const double w = s.width;
    // The field of view is in degrees and photo 0 speaks for all: width 1000 at 90 degrees gives
    // 500 pixels.
    const double startFocal = w / (2.0 * std::tan(rig.images[0]->projection.fov * M_PI / 360.0));
    const double focalScale = startFocal / kFocalUnits;
    double focal[1] = {kFocalUnits};
    // Start values of a lens without a model: the adjustment's minimum magnitudes.
    double coef[4] = {0.001, 0.003, 0.005, 0.003};
    double shift[4] = {0.0008, 0.0008, 0.0008, 0.0008};
    // Ceres keeps pointers into these arrays and solves in place, so the vector must not be
    // resized once residuals are added.
    std::vector<std::array<double, 3>> angles(photos);
    for (size_t i = 0; i < photos; ++i) {
        const auto& p = rig.images[i]->projection;
        angles[i] = {p.yaw, p.pitch, p.roll};
    }

    ceres::Problem problem;
    for (const auto* pair : rig.pairs)
        for (int i = 0; i < pair->inlierCount; ++i) {
            const auto& p = pair->inliers[size_t(i)];
            _FeatureControlPoint cp;
            cp.imageA = pair->image1;
            cp.imageB = pair->image2;
            // Pixel centres count from 0, so a width of 1000 has its centre at 499.5 though the
            // half width is 500.
            cp.xa = p.x1 - (s.width - 1) / 2.0;
            cp.ya = p.y1 - (s.height - 1) / 2.0;
            cp.xb = p.x2 - (s.width - 1) / 2.0;
            cp.yb = p.y2 - (s.height - 1) / 2.0;
            cp.halfWidthA = cp.halfWidthB = s.width / 2.0;
            cp.halfHeightA = cp.halfHeightB = s.height / 2.0;
            cp.normRadiusA = cp.normRadiusB = std::min(s.width, s.height) / 2.0;
            cp.weight = p.weight;
            // The sizes 1, 4, 4, 3, 3 are focal, coef, shift and the two photos' angles; they must
            // match the order in operator() and AddResidualBlock.
            ceres::CostFunction* cost;
            if (automaticDerivatives)
                cost = new ceres::AutoDiffCostFunction<AngleResidual, 1, 1, 4, 4, 3, 3>(new AngleResidual(cp, focalScale));
            else
                cost = new ceres::NumericDiffCostFunction<AngleResidual, ceres::FORWARD, 1, 1, 4, 4, 3, 3>(
                    new AngleResidual(cp, focalScale));
            // The problem owns the cost and loss objects and frees them. The Huber threshold
            // applies after weighting: a residual of 10 counts as 36 instead of 100 when squared.
            problem.AddResidualBlock(cost, new ceres::HuberLoss(2.0), focal, coef, shift,
                                     angles[size_t(cp.imageA)].data(), angles[size_t(cp.imageB)].data());
        }
    // Bounds can be set only on blocks the problem already knows, hence after the residuals are
    // added.
    for (int i = 0; i < 4; ++i) {
        const double bound = kvl::GlobalRegConfig.distortionBoundsStandard[i] * kDistortionScale;
        problem.SetParameterLowerBound(coef, i, -bound);
        problem.SetParameterUpperBound(coef, i, bound);
        problem.SetParameterLowerBound(shift, i, -kvl::GlobalRegConfig.shiftBoundStandard * kDistortionScale);
        problem.SetParameterUpperBound(shift, i, kvl::GlobalRegConfig.shiftBoundStandard * kDistortionScale);
    }

    ceres::Solver::Options options;
    // Ceres supports bounds only with the trust-region minimizer. No photo is held fixed, so the
    // whole rig can turn without changing a residual; the Levenberg-Marquardt damping keeps the
    // equations solvable.
    options.minimizer_type = ceres::TRUST_REGION;
    options.trust_region_strategy_type = ceres::LEVENBERG_MARQUARDT;
    options.linear_solver_type = ceres::SPARSE_NORMAL_CHOLESKY;
    options.max_num_iterations = 100;
    options.num_threads = threads;
    options.logging_type = ceres::SILENT;
    ceres::Solver::Summary summary;
    const auto t0 = std::chrono::steady_clock::now();
    ceres::Solve(options, &problem, &summary);
    const auto t1 = std::chrono::steady_clock::now();

    for (size_t i = 0; i < photos; ++i) {
        auto& p = rig.images[i]->projection;
        p.yaw = angles[i][0];
        p.pitch = angles[i][1];
        p.roll = angles[i][2];
        p.fov = 2.0 * std::atan(w / (2.0 * focal[0] * focalScale)) * 180.0 / M_PI;
        rig.images[i]->setLens(coef[0] / kDistortionScale, coef[1] / kDistortionScale, coef[2] / kDistortionScale,
                               coef[3] / kDistortionScale, {shift[0] / kDistortionScale, shift[1] / kDistortionScale},
                               {shift[2] / kDistortionScale, shift[3] / kDistortionScale}, s.lensType, false);
    }
    PeerResult r;
    r.label = automaticDerivatives ? "peer, automatic derivatives" : "peer, forward differences";
    r.seconds = std::chrono::duration<double>(t1 - t0).count();
    // Ceres lists the starting evaluation as iteration 0, so it is not counted.
    r.iterations = int(summary.iterations.size()) - 1;
    r.finalCost = summary.final_cost;
    r.neighbourError = rig.worstNeighbourError();
    r.focalError = 100.0 * std::fabs(rig.focalOf(0) / rig.focal - 1.0);
    return r;
}
