// The geometric alignment problem: residuals against a direct evaluation
// through the rendering side's matrices, dependency runs against full
// evaluations, probes on the pool against serial probes, bounds and the
// reset of parameters stuck on them.
#include "align/Evaluator.h"
#include "align/ImageAdjustment.h"
#include "align/Jacobi.h"
#include "align/MinimizePanoFeaturesTask.h"
#include "align/PanoRig.h"
#include "align/RegistrationConfig.h"
#include "core/ImageProjection.h"
#include "core/ThreadPool.h"
#include "project/GridAlign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

using namespace kvl;
using namespace kvl::ZTRegistration;
using zentrel_test::makeRig;
using zentrel_test::RigSetup;

namespace {

// A task for a rig as the adjustment builds it (with two lenses when asked:
// the second half of the photos on lens 1).
struct Built {
    std::unique_ptr<zentrel_test::Rig> rig;
    std::unique_ptr<ImageAdjustment> adjustment;
    std::unique_ptr<MinimizePanoFeaturesTask> task;
    std::vector<ZTMatching::MatchingImgPair*> used;
};

Built build(const RigSetup& s, bool distortion, bool viewpoint, bool twoLenses = false, bool fitFirstLens = true)
{
    Built b;
    b.rig = makeRig(s);
    if (twoLenses) {
        b.rig->lenses.push_back(b.rig->lenses[0]);
        for (size_t i = b.rig->images.size() / 2; i < b.rig->images.size(); ++i) b.rig->images[i]->lensGroup = 1;
    }
    b.rig->lenses[0].fitLens = fitFirstLens;
    if (viewpoint)
        for (auto* image : b.rig->images) image->optimizeMask = 7 | 8 | 16 | 64 | 128 | 256;
    b.adjustment = std::make_unique<ImageAdjustment>(&b.rig->images, &b.rig->lenses, nullptr);
    b.task = b.adjustment->buildTask(int32_t(b.rig->indices.size()), b.rig->indices.data(), b.rig->pairs,
                                     distortion, viewpoint, b.used);
    return b;
}

// The rendering side's 3x3 part of an image matrix with viewpoint values.
void renderMatrix(double yaw, double pitch, double roll, double vyaw, double vpitch, double vx, double vy,
                  double vz, double* m)
{
    tImageProjection p;
    p.vpYaw = vyaw;
    p.vpPitch = vpitch;
    p.vpX = vx;
    p.vpY = vy;
    p.vpZ = vz;
    const double d = M_PI / 180.0;
    const tmatrix4x4 r = p.orientationMatrix(yaw * d, pitch * d, roll * d, true);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i * 3 + j] = r.m[i][j];
}

// The unweighted angle residual of control point k computed from scratch:
// rendering-side matrices, the lens model's own mapping.
double directAngle(const MinimizePanoFeaturesTask& t, int32_t k, const double* x)
{
    const _FeatureControlPoint& cp = t.controlPoints[size_t(k)];
    double w[2][3], focal[2];
    for (int side = 0; side < 2; ++side) {
        const int32_t pos = side ? cp.imageB : cp.imageA;
        const _FeatureImage& im = t.imageRecords[size_t(pos)];
        const _FeatureLens& L = t.lensRecords[size_t(im.lens)];
        auto v = [&](int32_t p, double fixed) { return p >= 0 ? x[p] : fixed; };
        const double f = v(L.focalParam, L.focal) * L.focalScale;
        focal[side] = f;
        double m[9];
        renderMatrix(v(im.yawParam, im.yaw), v(im.pitchParam, im.pitch), v(im.rollParam, im.roll),
                     v(im.vyawParam, im.vyaw) / 2.0, v(im.vpitchParam, im.vpitch) / 2.0, v(im.vxParam, im.vx) / 100.0,
                     v(im.vyParam, im.vy) / 100.0, v(im.vzParam, im.vz) / 100.0, m);
        double px = side ? cp.xb : cp.xa, py = side ? cp.yb : cp.ya;
        if (L.fitDistortion) {
            double c[4], s[4];
            for (int i = 0; i < 4; ++i) {
                c[i] = x[L.coefParam + i] / 1000.0;
                s[i] = x[L.shiftParam + i] / 1000.0;
            }
            ImageDistortion::applyDistortionAndLensType(px, py, c[0], c[1], c[2], c[3], s, s + 2,
                                                        side ? cp.halfWidthB : cp.halfWidthA,
                                                        side ? cp.halfHeightB : cp.halfHeightA, 1.0, f, L.lensType,
                                                        false);
        }
        for (int i = 0; i < 3; ++i) w[side][i] = m[i * 3] * px + m[i * 3 + 1] * py + m[i * 3 + 2] * f;
    }
    double dot = 0, na = 0, nb = 0;
    for (int i = 0; i < 3; ++i) {
        dot += w[0][i] * w[1][i];
        na += w[0][i] * w[0][i];
        nb += w[1][i] * w[1][i];
    }
    const double theta = std::acos(std::max(-1.0, std::min(1.0, dot / std::sqrt(na * nb))));
    return theta * cp.halfWidthA / std::atan(cp.halfWidthA / focal[0]);
}

std::vector<double> fullEvaluation(MinimizePanoFeaturesTask& t, const double* x)
{
    std::vector<double> r(size_t(t.residualCount), 0.0);
    t.evaluate(x, r.data(), -1, -1, nullptr);
    return r;
}

// The compressed Jacobian of t at a point as the solver forms it: a full
// evaluation, then the probes, on the pool (when pooled) or on this thread.
std::vector<double> jacobianAt(MinimizePanoFeaturesTask& t, const std::vector<double>& at, bool pooled)
{
    const int32_t n = t.paramCount, m = t.residualCount;
    std::vector<double> scale(size_t(n), 1.0);
    Jacobi j;
    j.init(m, n, t.pattern(), t.dependencyCount);
    Evaluator e;
    e.init(&t, scale.data(), nullptr, false, 1.0);
    std::vector<double> point = at;
    std::vector<double> r(static_cast<size_t>(m));
    double cost;
    e.evaluate(point.data(), r.data(), nullptr, &j, cost, false, false, pooled);
    return j.ccs->values;
}

RigSetup smallRig()
{
    RigSetup s;
    s.photos = 6;
    s.pointsPerPair = 12;
    return s;
}

} // namespace

TEST(MinimizePanoFeaturesTask, ResidualsAgreeWithADirectEvaluation)
{
    InitRegistrationConfig();
    struct Case {
        const char* name;
        bool distortion, viewpoint;
    };
    for (const Case& c : {Case{"rotation and focal", false, false}, Case{"with distortion", true, false},
                          Case{"with viewpoint", true, true}}) {
        SCOPED_TRACE(c.name);
        Built b = build(smallRig(), c.distortion, c.viewpoint);
        MinimizePanoFeaturesTask& t = *b.task;
        std::vector<double> x(t.params, t.params + t.paramCount);
        // Move away from the start so that every parameter matters.
        std::mt19937 random(3);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        for (double& v : x) v += 0.5 * u(random);
        t.residualMode = MinimizePanoFeaturesTask::kUnweightedAngle;
        const std::vector<double> r = fullEvaluation(t, x.data());
        for (int32_t k = 0; k < t.residualCount; ++k) ASSERT_NEAR(r[size_t(k)], directAngle(t, k, x.data()), 1e-7) << k;

        // The weighted form multiplies by the point's weight.
        for (int32_t k = 0; k < t.residualCount; ++k) t.controlPoints[size_t(k)].weight = 0.5 + (k % 3);
        t.residualMode = MinimizePanoFeaturesTask::kWeightedAngle;
        const std::vector<double> w = fullEvaluation(t, x.data());
        for (int32_t k = 0; k < t.residualCount; ++k)
            ASSERT_DOUBLE_EQ(w[size_t(k)], r[size_t(k)] * t.controlPoints[size_t(k)].weight);
    }
}

// At the true poses, focal length and lens, both residual kinds measure the
// pixel noise only: the angle in pixels and the distance on image B agree.
TEST(MinimizePanoFeaturesTask, ResidualsAtTheTruthAreTheNoise)
{
    RigSetup s = smallRig();
    s.noise = 0.0;
    for (bool viewpoint : {false, true}) {
        SCOPED_TRACE(viewpoint ? "4x4" : "3x3");
        Built b = build(s, true, viewpoint);
        MinimizePanoFeaturesTask& t = *b.task;
        for (int32_t c = 0; c < t.imageCount; ++c) {
            const _FeatureImage& im = t.imageRecords[size_t(c)];
            t.params[im.yawParam] = b.rig->truth[size_t(c)][0];
            t.params[im.pitchParam] = b.rig->truth[size_t(c)][1];
            t.params[im.rollParam] = b.rig->truth[size_t(c)][2];
        }
        const _FeatureLens& L = t.lensRecords[0];
        t.params[L.focalParam] = b.rig->focal / L.focalScale;
        for (int i = 0; i < 4; ++i) {
            t.params[L.coefParam + i] = s.coef[size_t(i)] * 1000.0;
            t.params[L.shiftParam + i] = s.shift[size_t(i)] * 1000.0;
        }
        // The arc cosine near 1 resolves angles of about 1e-8 only.
        for (int32_t mode : {0, 1, 2}) {
            t.residualMode = mode;
            for (double r : fullEvaluation(t, t.params)) ASSERT_LT(std::fabs(r), mode == 0 ? 1e-6 : 1e-4) << mode;
        }
        // One pixel off in image B shows as about one pixel in both kinds.
        t.controlPoints[0].xb += 1.0;
        t.residualMode = 0;
        const double distance = fullEvaluation(t, t.params)[0];
        t.residualMode = 2;
        const double angle = fullEvaluation(t, t.params)[0];
        EXPECT_NEAR(distance, 1.0, 0.1);
        EXPECT_NEAR(angle, 1.0, 0.1);
    }
}

// With every viewpoint value 0 the 4x4 matrix is R with (0, 0, 0, 1) as
// last row and column, and it matches the rendering side's matrix otherwise.
TEST(MinimizePanoFeaturesTask, ViewpointMatrixMatchesTheRenderingSide)
{
    MinimizePanoFeaturesTask t(0, 0, 1, 1, true);
    _FeatureImage& im = t.imageRecords[0];
    im.yaw = 30;
    im.pitch = -10;
    im.roll = 5;
    t.evaluate(nullptr, nullptr, -1, -1, nullptr);
    double m[9], r[9];
    t.scratchMatrix(0, m);
    zentrel_test::rigRotation(30, -10, 5, r);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], r[i], 1e-15);
    const double* m4 = t.threadScratch[0].mat4.data();
    EXPECT_EQ(m4[3], 0.0);
    EXPECT_EQ(m4[12], 0.0);
    EXPECT_EQ(m4[15], 1.0);

    im.vyaw = 2.0 * 4.0;
    im.vpitch = 2.0 * -3.0;
    im.vx = 100.0 * 0.1;
    im.vy = 100.0 * -0.05;
    im.vz = 100.0 * 0.2;
    t.evaluate(nullptr, nullptr, -1, -1, nullptr);
    t.scratchMatrix(0, m);
    renderMatrix(30, -10, 5, 4.0, -3.0, 0.1, -0.05, 0.2, r);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], r[i], 1e-12);
    // The stored inverse is one.
    const double* inv = t.threadScratch[0].mat4.data() + 16;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k) s += m[i * 3 + k] * inv[k * 4 + j];
            EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-12);
        }
}

TEST(MinimizePanoFeaturesTask, EdgeResiduals)
{
    // Two images facing each other (yaw 0 and 180), one lens of fixed focal
    // length; one control point at both centres.
    MinimizePanoFeaturesTask t(0, 1, 2, 1, false);
    t.lensRecords[0].focal = 64;
    t.lensRecords[0].focalScale = 10.0;
    t.imageRecords[1].yaw = 180.0;
    _FeatureControlPoint& cp = t.controlPoints[0];
    cp.imageB = 1;
    cp.halfWidthA = cp.halfWidthB = 300;
    cp.halfHeightA = cp.halfHeightB = 200;
    cp.normRadiusA = cp.normRadiusB = 200;
    double r = -1;
    t.residualMode = 2;
    t.evaluate(nullptr, &r, -1, -1, nullptr);
    const double pixelsPerRadian = 300.0 / std::atan(300.0 / 640.0);
    EXPECT_NEAR(r, M_PI * pixelsPerRadian, 1e-9);
    // Behind image B the distance turns into the scaled angle.
    t.residualMode = 0;
    t.evaluate(nullptr, &r, -1, -1, nullptr);
    EXPECT_NEAR(r, 640.0 / 0.00871557 * M_PI, 1e-6);
    // Identical rays: 0.
    t.imageRecords[1].yaw = 0.0;
    t.residualMode = 2;
    t.evaluate(nullptr, &r, -1, -1, nullptr);
    EXPECT_EQ(r, 0.0);
    // A focal length of 0 gives the large constants.
    t.lensRecords[0].focal = 0.0;
    t.evaluate(nullptr, &r, -1, -1, nullptr);
    EXPECT_EQ(r, 1e11);
    t.residualMode = 0;
    t.evaluate(nullptr, &r, -1, -1, nullptr);
    EXPECT_EQ(r, 1e12);
    // A run list with no runs writes nothing.
    const int32_t none[] = {0, -1};
    r = 42.0;
    t.evaluate(nullptr, &r, 0, 0, none);
    EXPECT_EQ(r, 42.0);
}

// Each parameter's runs name exactly the residuals that change when it
// moves, in ascending runs, and probes of those runs equal a full
// evaluation at the moved point: as built, and after a lens term and a shift
// are held (their runs are then empty, as are those of the shift pair of the
// other orientation all along), the held fourth power following the square
// term, so that a probe of the square term moves it too.
// Each probe, run after a full evaluation, equals a full evaluation of the
// moved point on the rows its runs list; the other rows stay unchanged. A
// probe may take the lens-corrected points the full evaluation kept: a
// fisheye's focal length moves them, an ordinary lens's does not.
TEST(MinimizePanoFeaturesTask, DependencyRunsAgreeWithFullEvaluations)
{
    struct Case {
        const char* name;
        bool holdSome;
        int32_t lensType;
        int32_t components;
    };
    for (const Case& c : {Case{"as built", false, 1, 1}, Case{"terms held", true, 1, 1}, Case{"fisheye", false, 3, 1},
                          Case{"two components", false, 1, 2}, Case{"two components, terms held", true, 1, 2}}) {
        SCOPED_TRACE(c.name);
        const bool holdSome = c.holdSome;
        // Points enough for the lens terms and shifts beside the viewpoints.
        RigSetup rig = smallRig();
        rig.pointsPerPair = 40;
        rig.lensType = c.lensType;
        Built b = build(rig, true, true, true);
        MinimizePanoFeaturesTask& t = *b.task;
        // Weights of their own, so that a run of weighted residuals that
        // came out unweighted (or the other way) shows.
        for (size_t k = 0; k < t.controlPoints.size(); ++k) t.controlPoints[k].weight = 0.5 + 0.25 * double(k % 7);
        t.setResidualComponents(c.components);
        ASSERT_EQ(t.residualCount, int32_t(t.controlPoints.size()) * c.components);
        std::vector<int32_t> silent;
        for (const _FeatureLens& L : t.lensRecords)
            for (int i = 0; i < 2 && L.shiftParam >= 0; ++i)
                silent.push_back(L.shiftParam + i); // the rig's photos are landscape
        ASSERT_FALSE(silent.empty());
        if (holdSome) {
            _FeatureLens& L = t.lensRecords[0];
            L.coefHeld[1] = L.shiftHeld[3] = true;
            L.fourthTied = true;
            silent.push_back(L.coefParam + 1);
            silent.push_back(L.shiftParam + 3);
            t.buildDependencyRuns();
        }
        for (int32_t p : silent) EXPECT_EQ(t.dependencyRuns[size_t(p)][0], 0) << "parameter " << p;
        std::vector<double> x(t.params, t.params + t.paramCount);
        for (int32_t mode : {MinimizePanoFeaturesTask::kProjectedDistance, MinimizePanoFeaturesTask::kWeightedAngle,
                              MinimizePanoFeaturesTask::kUnweightedAngle}) {
            SCOPED_TRACE(mode);
            if (c.components == 2 && mode == MinimizePanoFeaturesTask::kProjectedDistance) continue;
            t.residualMode = mode;
            const std::vector<double> base = fullEvaluation(t, x.data());
            int32_t total = 0;
            for (int32_t p = 0; p < t.paramCount; ++p) {
                SCOPED_TRACE(p);
                std::vector<double> moved = x;
                moved[size_t(p)] += 0.05 + 0.01 * std::fabs(moved[size_t(p)]);
                const std::vector<double> full = fullEvaluation(t, moved.data());
                std::vector<bool> listed(size_t(t.residualCount), false);
                const std::vector<int32_t>& list = t.dependencyRuns[size_t(p)];
                int32_t at = 1, last = -1;
                for (int32_t run = 0; run < list[0]; ++run, at += 2) {
                    ASSERT_GT(list[size_t(at)], last);
                    ASSERT_GT(list[size_t(at) + 1], 0);
                    for (int32_t k = list[size_t(at)]; k < list[size_t(at)] + list[size_t(at) + 1]; ++k)
                        listed[size_t(k)] = true;
                    last = list[size_t(at)] + list[size_t(at) + 1];
                    total += list[size_t(at) + 1];
                }
                ASSERT_EQ(list[size_t(at)], -1);
                for (int32_t k = 0; k < t.residualCount; ++k)
                    if (!listed[size_t(k)]) ASSERT_EQ(full[size_t(k)], base[size_t(k)]) << "residual " << k;

                // A probe after a full evaluation at x, of this parameter's runs.
                fullEvaluation(t, x.data());
                std::vector<double> probe(size_t(t.residualCount), -7.0);
                t.evaluate(moved.data(), probe.data(), 0, p, list.data());
                for (int32_t k = 0; k < t.residualCount; ++k)
                    if (listed[size_t(k)]) ASSERT_EQ(probe[size_t(k)], full[size_t(k)]) << "residual " << k;
                    else ASSERT_EQ(probe[size_t(k)], -7.0);
            }
            EXPECT_EQ(total, t.dependencyCount);
        }
    }
}

// The two components of every error: the pair's length is the point's angle
// residual, weighted or not, so that a fit on components minimises the same
// sum of squares; and a run that starts or ends inside a pair fills just its
// own residuals.
TEST(MinimizePanoFeaturesTask, ComponentsOfAnErrorMakeUpItsLength)
{
    RigSetup rig = smallRig();
    rig.pointsPerPair = 30;
    Built b = build(rig, true, false);
    MinimizePanoFeaturesTask& t = *b.task;
    for (size_t k = 0; k < t.controlPoints.size(); ++k) t.controlPoints[k].weight = 0.5 + 0.25 * double(k % 7);
    std::vector<double> x(t.params, t.params + t.paramCount);
    for (double& v : x) v += 0.01; // off the truth: every error well above rounding
    const int32_t points = int32_t(t.controlPoints.size());
    for (int32_t mode : {MinimizePanoFeaturesTask::kWeightedAngle, MinimizePanoFeaturesTask::kUnweightedAngle}) {
        SCOPED_TRACE(mode);
        t.residualMode = mode;
        t.setResidualComponents(1);
        const std::vector<double> lengths = fullEvaluation(t, x.data());
        t.setResidualComponents(2);
        const std::vector<double> parts = fullEvaluation(t, x.data());
        ASSERT_EQ(parts.size(), size_t(2 * points));
        for (int32_t k = 0; k < points; ++k) {
            ASSERT_GT(lengths[size_t(k)], 1e-3);
            EXPECT_NEAR(std::hypot(parts[size_t(2 * k)], parts[size_t(2 * k + 1)]), lengths[size_t(k)],
                        1e-9 * lengths[size_t(k)])
                << "point " << k;
        }
        const int32_t runs[] = {2, 1, 3, 4, 3, -1}; // residuals 1..3 and 4..6
        std::vector<double> probe(parts.size(), -7.0);
        t.evaluate(x.data(), probe.data(), 0, 0, runs);
        for (int32_t r = 0; r < 2 * points; ++r)
            EXPECT_EQ(probe[size_t(r)], r >= 1 && r <= 6 ? parts[size_t(r)] : -7.0) << "residual " << r;
    }
    t.setResidualComponents(1);
    EXPECT_EQ(t.residualCount, points);
}

TEST(MinimizePanoFeaturesTask, RefreshSetsOfAProbe)
{
    // Images 0, 1 on lens 0, images 2, 3 on lens 1; parameters 0 focal of
    // lens 0, 1 and 2 yaw of images 0 and 1, 3 focal of lens 1, 4 and 5 yaw
    // of images 2 and 3.
    MinimizePanoFeaturesTask t(6, 0, 4, 2, false);
    t.imageRecords[2].lens = t.imageRecords[3].lens = 1;
    t.paramLens = {0, -1, -1, 1, -1, -1};
    t.paramImage = {-1, 0, 1, -1, 2, 3};
    struct Case {
        int32_t previous, index;
        std::vector<int32_t> images;
    };
    for (const Case& c : {Case{0, 0, {0, 1}}, Case{0, 3, {0, 1, 2, 3}}, Case{1, 1, {0}}, Case{1, 2, {0, 1}},
                          Case{2, 3, {2, 3, 1}}, Case{0, 4, {0, 1, 2}}}) {
        EXPECT_EQ(t.refreshSet(c.previous, c.index), c.images) << c.previous << ", " << c.index;
    }
}

// The Jacobian of probes spread over pool workers equals the serial one at
// every point of a solve, also when parameter 0 is not a focal length (a
// worker's first probe then touches one image only, and the others in its
// slot come from an earlier point unless the slot is brought up to date).
TEST(MinimizePanoFeaturesTask, PooledProbesMatchSerialProbesAtEveryPoint)
{
    struct Case {
        const char* name;
        bool fitFirstLens;
        bool poolGrows; // the task was sized before the pool started
    };
    for (const Case& c : {Case{"focal first", true, false}, Case{"yaw first", false, false},
                          Case{"pool started after the task was built", false, true}}) {
        SCOPED_TRACE(c.name);
        const bool fitFirstLens = c.fitFirstLens;
        // The task sizes its scratch by the pool it is built under.
        ThreadPool::pool.stop();
        if (!c.poolGrows) ThreadPool::pool.start(4);
        Built b = build(smallRig(), true, false, true, fitFirstLens);
        if (c.poolGrows) ThreadPool::pool.start(4);
        MinimizePanoFeaturesTask& t = *b.task;
        ASSERT_EQ(t.paramLens[0] >= 0, fitFirstLens);
        std::vector<double> x(t.params, t.params + t.paramCount);
        std::vector<std::vector<double>> pooled;
        std::vector<std::vector<double>> points;
        for (int step = 0; step < 3; ++step) {
            std::vector<double> at = x;
            for (double& v : at) v += 0.3 * step;
            points.push_back(at);
            pooled.push_back(jacobianAt(t, at, true));
        }
        ThreadPool::pool.stop();
        for (size_t i = 0; i < points.size(); ++i) EXPECT_EQ(pooled[i], jacobianAt(t, points[i], false)) << i;
    }
}

// A rig whose lens columns reach more residuals than one pool item probes:
// they are probed in pieces on the workers. The Jacobian, its gradient and
// its column scaling come out as the serial ones bit for bit, with one-sided
// and central differences, with and without the robust weights.
TEST(MinimizePanoFeaturesTask, PiecesOfLongColumnsOnThePoolMatchSerialColumns)
{
    ThreadPool::pool.stop();
    ThreadPool::pool.start(4);
    RigSetup rig = smallRig();
    rig.photos = 8;
    rig.pointsPerPair = 420;
    Built b = build(rig, true, false);
    MinimizePanoFeaturesTask& t = *b.task;
    t.residualMode = 1;
    // The probes' pieces are what this test is about: central differences
    // too, which the task's exact derivatives would otherwise replace.
    t.exactDerivatives = false;
    const int32_t n = t.paramCount, m = t.residualCount;
    int32_t longest = 0;
    for (int32_t p = 0; p < n; ++p) {
        int32_t rows = 0;
        const std::vector<int32_t>& list = t.dependencyRuns[size_t(p)];
        for (int32_t run = 0; run < list[0]; ++run) rows += list[size_t(2 + 2 * run)];
        longest = std::max(longest, rows);
    }
    ASSERT_GT(longest, 2 * kProbePieceRows);
    ASSERT_GE(t.dependencyCount, kParallelResiduals);

    struct Result {
        std::vector<double> values, gradient, scale, residuals;
    };
    auto evaluateAt = [&](bool pooled, bool huber, bool central) {
        Result r;
        r.scale.assign(size_t(n), 1.0);
        r.gradient.assign(size_t(n), 0.0);
        r.residuals.assign(size_t(m), 0.0);
        Jacobi j;
        j.init(m, n, t.pattern(), t.dependencyCount);
        Evaluator e;
        e.init(&t, r.scale.data(), nullptr, huber, 0.5, central);
        std::vector<double> point(t.params, t.params + n);
        double cost;
        e.evaluate(point.data(), r.residuals.data(), r.gradient.data(), &j, cost, true, huber, pooled);
        if (pooled) EXPECT_GT(e.pieces.size(), size_t(n));
        r.values = j.ccs->values;
        return r;
    };
    for (const auto& [huber, central] : {std::pair{false, false}, std::pair{true, true}}) {
        SCOPED_TRACE(testing::Message() << (huber ? "robust" : "plain") << (central ? ", central" : ", one-sided"));
        const Result pooled = evaluateAt(true, huber, central), serial = evaluateAt(false, huber, central);
        EXPECT_EQ(pooled.values, serial.values);
        EXPECT_EQ(pooled.gradient, serial.gradient);
        EXPECT_EQ(pooled.scale, serial.scale);
        EXPECT_EQ(pooled.residuals, serial.residuals);
    }
    ThreadPool::pool.stop();
}

// A full evaluation large enough for the pool computes every residual in
// runs on the workers; each residual must come out as on one thread, in
// every mode. The lens-corrected points such an evaluation keeps are reused
// by the pose probes that follow, so the Jacobian must agree too.
TEST(MinimizePanoFeaturesTask, PooledFullEvaluationMatchesSerialBitForBit)
{
    InitRegistrationConfig();
    RigSetup s = smallRig();
    s.pointsPerPair = 450;
    const int32_t modes[] = {MinimizePanoFeaturesTask::kWeightedAngle, MinimizePanoFeaturesTask::kUnweightedAngle,
                             MinimizePanoFeaturesTask::kProjectedDistance};
    for (const bool distortion : {false, true}) {
        SCOPED_TRACE(distortion ? "with distortion" : "rotation and focal");
        ThreadPool::pool.stop();
        ThreadPool::pool.start(4);
        Built b = build(s, distortion, false);
        MinimizePanoFeaturesTask& t = *b.task;
        ASSERT_GE(t.residualCount, kParallelFullEvaluation);
        std::vector<double> x(t.params, t.params + t.paramCount);
        for (size_t i = 0; i < x.size(); ++i) x[i] += 0.01 * double(i % 5);
        auto evaluations = [&](bool pooled) {
            std::vector<std::vector<double>> out;
            for (int32_t mode : modes) {
                t.residualMode = mode;
                out.push_back(fullEvaluation(t, x.data()));
            }
            t.residualMode = MinimizePanoFeaturesTask::kWeightedAngle;
            out.push_back(jacobianAt(t, x, pooled));
            return out;
        };
        const std::vector<std::vector<double>> pooled = evaluations(true);
        // Every residual was computed, not only the same ones both ways
        // (the second evaluation holds the unweighted angles).
        for (int32_t k = 0; k < t.residualCount; ++k)
            ASSERT_NEAR(pooled[1][size_t(k)], directAngle(t, k, x.data()), 1e-7) << k;
        ThreadPool::pool.stop();
        const std::vector<std::vector<double>> serial = evaluations(false);
        ASSERT_EQ(pooled.size(), serial.size());
        for (size_t i = 0; i < pooled.size(); ++i)
            EXPECT_EQ(pooled[i], serial[i]) << (i < std::size(modes) ? "mode " : "Jacobian ") << i;
    }
}

TEST(MinimizePanoFeaturesTask, Bounds)
{
    InitRegistrationConfig();
    struct Case {
        int32_t lensType;
        double minFocal, maxFocal, limit, coefBound, shiftBound;
    };
    for (const Case& c : {Case{1, 500, 900, 0.85, 0.1, 0.02}, Case{3, 0, 900, 0.95, 0.5, 0.1},
                          Case{2, 500, -1, 0.85, 0.8, 0.1}}) {
        SCOPED_TRACE(c.lensType);
        RigSetup s = smallRig();
        s.lensType = c.lensType;
        Built b = build(s, true, true);
        b.rig->lenses[0].minFocal = c.minFocal;
        b.rig->lenses[0].maxFocal = c.maxFocal;
        MinimizePanoFeaturesTask& t = *b.task;
        const int32_t n = t.paramCount;
        std::vector<double> lo(size_t(n), kUnboundedLower), hi(size_t(n), kUnboundedUpper), lim(size_t(n), 7.0);
        t.getBounds(lo.data(), hi.data(), lim.data());
        const _FeatureLens& L = t.lensRecords[0];
        EXPECT_EQ(lo[size_t(L.focalParam)], c.minFocal > 0 ? c.minFocal / L.focalScale : kUnboundedLower);
        EXPECT_EQ(hi[size_t(L.focalParam)], c.maxFocal > 0 ? c.maxFocal / L.focalScale : kUnboundedUpper);
        EXPECT_EQ(lim[size_t(L.focalParam)], c.limit);
        for (int i = 0; i < 4; ++i) {
            EXPECT_DOUBLE_EQ(hi[size_t(L.coefParam + i)], c.coefBound * 1000);
            EXPECT_DOUBLE_EQ(lo[size_t(L.coefParam + i)], -c.coefBound * 1000);
            EXPECT_DOUBLE_EQ(hi[size_t(L.shiftParam + i)], c.shiftBound * 1000);
        }
        const _FeatureImage& im = t.imageRecords[1];
        EXPECT_EQ(hi[size_t(im.vyawParam)], 360.0);
        EXPECT_EQ(lo[size_t(im.vpitchParam)], -360.0);
        EXPECT_EQ(hi[size_t(im.vzParam)], kUnboundedUpper);
        // Without a grid the angles are free and unlimited.
        EXPECT_EQ(lo[size_t(im.yawParam)], kUnboundedLower);
        EXPECT_EQ(lim[size_t(im.yawParam)], -1.0);
    }
}

TEST(MinimizePanoFeaturesTask, StuckParametersAreMovedInside)
{
    InitRegistrationConfig();
    Built b = build(smallRig(), true, false);
    MinimizePanoFeaturesTask& t = *b.task;
    const _FeatureLens& L = t.lensRecords[0];
    const int32_t f = L.focalParam;
    const size_t n = size_t(t.paramCount);
    std::vector<double> lo(n, kUnboundedLower), hi(n, kUnboundedUpper), lim(n, -1.0);
    t.getBounds(lo.data(), hi.data(), lim.data());

    // Both focal bounds finite: a third or two thirds of the way up.
    lo[size_t(f)] = 40;
    hi[size_t(f)] = 100;
    t.params[f] = 39;
    t.resetBoundContraints(lo.data(), hi.data(), t.params);
    EXPECT_DOUBLE_EQ(t.params[f], 40 + 0.33 * 60);
    t.params[f] = 100;
    t.resetBoundContraints(lo.data(), hi.data(), t.params);
    EXPECT_DOUBLE_EQ(t.params[f], 40 + 0.66 * 60);

    // One bound: back to the first image's field of view.
    hi[size_t(f)] = kUnboundedUpper;
    t.params[f] = 30;
    t.resetBoundContraints(lo.data(), hi.data(), t.params);
    const double fov = b.rig->images[0]->projection.fov * M_PI / 180.0;
    EXPECT_NEAR(t.params[f], 600 / (2 * std::tan(fov / 2)) / L.focalScale, 1e-9);

    // A coefficient on its bound shrinks all eight distortion values.
    std::vector<double> before(t.params + L.coefParam, t.params + L.coefParam + 8);
    t.params[L.coefParam + 2] = hi[size_t(L.coefParam + 2)];
    before[2] = t.params[L.coefParam + 2];
    t.resetBoundContraints(lo.data(), hi.data(), t.params);
    for (int i = 0; i < 8; ++i) EXPECT_DOUBLE_EQ(t.params[L.coefParam + i], before[size_t(i)] * 0.66);
}

// An enabled grid bounds and limits yaw, pitch and roll from its three
// values per project image; a disabled one leaves them free.
TEST(MinimizePanoFeaturesTask, GridBoundsTheAngles)
{
    Built b = build(smallRig(), false, false);
    MinimizePanoFeaturesTask& t = *b.task;
    GridAlign grid;
    const size_t images = b.rig->images.size();
    for (size_t i = 0; i < 3 * images; ++i) {
        grid.lowerBounds.push_back(-100.0 - double(i));
        grid.upperBounds.push_back(100.0 + double(i));
        grid.stepLimits.push_back(0.5);
    }
    t.grid = &grid;
    for (bool enabled : {false, true}) {
        grid.enabled = enabled;
        const size_t n = size_t(t.paramCount);
        std::vector<double> lo(n, kUnboundedLower), hi(n, kUnboundedUpper), lim(n, -1.0);
        t.getBounds(lo.data(), hi.data(), lim.data());
        for (int32_t c = 0; c < t.imageCount; ++c) {
            const _FeatureImage& im = t.imageRecords[size_t(c)];
            const int32_t g = t.imageIndices[c];
            const int32_t params[3] = {im.yawParam, im.pitchParam, im.rollParam};
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(lo[size_t(params[i])], enabled ? -100.0 - (3 * g + i) : kUnboundedLower);
                EXPECT_EQ(hi[size_t(params[i])], enabled ? 100.0 + (3 * g + i) : kUnboundedUpper);
                EXPECT_EQ(lim[size_t(params[i])], enabled ? 0.5 : -1.0);
            }
        }
    }
}

// The exact Jacobian of the angle residual's two components (with and
// without the points' weights, one lens or two, a fourth-power term tied to
// the square term, a held shift) at a point off the truth, column by column:
// against differences of full evaluations extrapolated to a vanishing step,
// and through the solver's evaluation against its central differences, which
// carry rounding noise of about 1e-5 (a residual's last bits, some 1e-13
// pixels, over a step of 1.5e-8), with the robust weights and the column
// scaling as well.
// The same to the bit on one worker and on four. Where the task has no
// exact derivatives (a fisheye, the viewpoint's 4x4 matrices, one
// component) it leaves the Jacobian to the differences.
TEST(MinimizePanoFeaturesTask, ExactJacobianAgreesWithDifferences)
{
    struct Case {
        const char* name;
        int32_t mode;
        bool twoLenses;
        bool tied;
        int32_t pointsPerPair; // enough for the pool's runs from 420 on
    };
    const Case cases[] = {
        {"two components, weighted", MinimizePanoFeaturesTask::kWeightedAngle, false, false, 12},
        {"two components, unweighted, two lenses", MinimizePanoFeaturesTask::kUnweightedAngle, true, false, 12},
        {"two components, tied fourth power, on the pool", MinimizePanoFeaturesTask::kWeightedAngle, false, true,
         420},
        {"two components, weighted, two lenses, tied fourth power", MinimizePanoFeaturesTask::kWeightedAngle,
         true, true, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RigSetup rig = smallRig();
        rig.pointsPerPair = c.pointsPerPair;
        Built b = build(rig, true, false, c.twoLenses);
        if (c.pointsPerPair >= 420) ASSERT_GT(int32_t(b.task->controlPoints.size()), kParallelFullEvaluation);
        MinimizePanoFeaturesTask& t = *b.task;
        for (size_t k = 0; k < t.controlPoints.size(); ++k) t.controlPoints[k].weight = 0.5 + 0.25 * double(k % 7);
        t.residualMode = c.mode;
        _FeatureLens& L = t.lensRecords[0];
        ASSERT_TRUE(L.fitDistortion);
        L.shiftHeld[1] = true;
        if (c.tied) {
            L.coefHeld[1] = true;
            L.fourthTied = true;
        }
        t.setResidualComponents(2);
        std::vector<double> x(t.params, t.params + t.paramCount);
        // Off the truth, with every lens term and shift away from 0.
        for (size_t i = 0; i < x.size(); ++i) x[i] += 0.02 + 0.01 * double(i % 5);
        const int32_t n = t.paramCount, m = t.residualCount;
        const double probeNoise = 2e-5;
        auto jacobian = [&](bool exact, bool huber, int workers) {
            ThreadPool::pool.stop();
            if (workers > 1) ThreadPool::pool.start(workers);
            t.exactDerivatives = exact;
            std::vector<double> scale(size_t(n), 1.0), r(size_t(m), 0.0), point = x;
            Jacobi j;
            j.init(m, n, t.pattern(), t.dependencyCount);
            Evaluator e;
            e.init(&t, scale.data(), nullptr, huber, 2.0, true);
            double cost;
            e.evaluate(point.data(), r.data(), nullptr, &j, cost, true, huber, workers > 1);
            ThreadPool::pool.stop();
            return std::make_pair(*j.ccs, scale);
        };
        // d residual / d parameter p by differences of full evaluations,
        // extrapolated from steps h and h / 2 (Richardson).
        auto difference = [&](int32_t p, double h) {
            std::vector<double> at = x;
            at[size_t(p)] = x[size_t(p)] + h;
            const std::vector<double> up = fullEvaluation(t, at.data());
            at[size_t(p)] = x[size_t(p)] - h;
            const std::vector<double> down = fullEvaluation(t, at.data());
            std::vector<double> d(up.size());
            for (int32_t r = 0; r < m; ++r) d[size_t(r)] = (up[size_t(r)] - down[size_t(r)]) / (2.0 * h);
            return d;
        };
        const auto [exact, exactScale] = jacobian(true, false, 1);
        int32_t nonZero = 0;
        for (int32_t p = 0; p < n; ++p) {
            const std::vector<double> coarse = difference(p, 1e-3), fine = difference(p, 5e-4);
            double size = 0.0;
            for (int32_t e = exact.colStart[p]; e < exact.colStart[p + 1]; ++e)
                size = std::max(size, std::fabs(fine[size_t(exact.rowIndex[e])]));
            for (int32_t e = exact.colStart[p]; e < exact.colStart[p + 1]; ++e) {
                const int32_t r = exact.rowIndex[e];
                const double limit = (4.0 * fine[size_t(r)] - coarse[size_t(r)]) / 3.0;
                EXPECT_NEAR(exact.values[size_t(e)], limit, 1e-6 * size + 5e-8) << "column " << p << " row " << r;
                nonZero += std::fabs(exact.values[size_t(e)]) > 1e-6 * size;
            }
        }
        EXPECT_GT(nonZero, exact.nonZeros / 2);

        for (bool huber : {false, true}) {
            SCOPED_TRACE(huber ? "robust" : "plain");
            const auto [probed, probedScale] = jacobian(false, huber, 1);
            const auto [worked, workedScale] = jacobian(true, huber, 1);
            ASSERT_EQ(worked.values.size(), probed.values.size());
            for (int32_t p = 0; p < n; ++p) {
                double size = 0.0;
                for (int32_t e = probed.colStart[p]; e < probed.colStart[p + 1]; ++e)
                    size = std::max(size, std::fabs(probed.values[size_t(e)]));
                for (int32_t e = probed.colStart[p]; e < probed.colStart[p + 1]; ++e)
                    EXPECT_NEAR(worked.values[size_t(e)], probed.values[size_t(e)], 1e-4 * size + probeNoise)
                        << "column " << p << " entry " << e;
                EXPECT_NEAR(workedScale[size_t(p)], probedScale[size_t(p)], 1e-4 * probedScale[size_t(p)]) << p;
            }
            const auto [pooled, pooledScale] = jacobian(true, huber, 4);
            EXPECT_EQ(pooled.values, worked.values);
            EXPECT_EQ(pooledScale, workedScale);
        }
    }

    Built fisheye = build(smallRig(), true, false);
    fisheye.task->setResidualComponents(2);
    for (_FeatureLens& L : fisheye.task->lensRecords) L.lensType = kLensFullFrameFisheye;
    for (_FeatureControlPoint& cp : fisheye.task->controlPoints) cp.lensTypeA = cp.lensTypeB = kLensFullFrameFisheye;
    Built viewpoint = build(smallRig(), true, true);
    viewpoint.task->setResidualComponents(2);
    // One component keeps its differences.
    Built single = build(smallRig(), true, false);
    single.task->setResidualComponents(1);
    for (MinimizePanoFeaturesTask* t : {fisheye.task.get(), viewpoint.task.get(), single.task.get()}) {
        Jacobi j;
        j.init(t->residualCount, t->paramCount, t->pattern(), t->dependencyCount);
        j.createStorage();
        std::vector<double> x(t->params, t->params + t->paramCount);
        std::vector<double> r(size_t(t->residualCount), 0.0);
        t->evaluate(x.data(), r.data(), -1, -1, nullptr);
        EXPECT_FALSE(t->exactJacobian(x.data(), j.ccs->colStart.data(), j.ccs->rowIndex.data(), j.ccs->values.data()));
    }
}
