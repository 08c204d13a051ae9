#include "align/Ransac.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace kvl;
using namespace kvl::ZTMatching;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Homography {
    double m[3][3];
    void apply(double x, double y, double& u, double& v) const
    {
        const double w = m[2][0] * x + m[2][1] * y + m[2][2];
        u = (m[0][0] * x + m[0][1] * y + m[0][2]) / w;
        v = (m[1][0] * x + m[1][1] * y + m[1][2]) / w;
    }
};

// Matches whose image-1 positions are spread over a width x height frame and
// whose image-2 positions follow h, with `outliers` of them thrown elsewhere.
std::vector<_ControlPointPair> planted(const Homography& h, int count, int outliers, double angle,
                                       unsigned seed = 7, int width = 1000, int height = 800)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> ux(20, width - 20), uy(20, height - 20);
    std::vector<_ControlPointPair> out;
    for (int i = 0; i < count; ++i) {
        _ControlPointPair p;
        p.x1 = ux(rng);
        p.y1 = uy(rng);
        h.apply(p.x1, p.y1, p.x2, p.y2);
        if (i >= count - outliers) {
            p.x2 = ux(rng);
            p.y2 = uy(rng);
        }
        p.angle1 = 0.3;
        p.angle2 = wrapAngle(0.3 - angle);
        p.weight = 1.0;
        out.push_back(p);
    }
    return out;
}

struct Outcome {
    std::vector<_ControlPointPair> output;
    int32_t inliers = -1, inOverlap = -1;
    double model[3][3];
};

Outcome runRansac(const std::vector<_ControlPointPair>& pts, bool projective, double dist, double angleTol,
              double maxScale = 2.0, double maxDen = 1.5, int iterations = 500,
              const std::vector<_ControlPointPair>* samples = nullptr)
{
    Outcome r;
    r.output.resize(pts.size());
    const auto& smp = samples ? *samples : pts;
    Ransac ransac(pts.data(), int32_t(pts.size()), smp.data(), int32_t(smp.size()), r.output.data(), &r.inliers,
                  &r.inOverlap, 1000, 800, projective);
    const tpoint size{1000, 800};
    ransac.execute(iterations, dist, angleTol, maxScale, maxDen, nullptr, nullptr, 1000.0, 1000.0, size, size);
    std::copy(&ransac.bestModel[0][0], &ransac.bestModel[0][0] + 9, &r.model[0][0]);
    return r;
}

TEST(Ransac, WrapAndGenerator)
{
    EXPECT_NEAR(wrapAngle(4.0), 4.0 - 2 * kPi, 1e-12);
    EXPECT_NEAR(wrapAngle(-4.0), -4.0 + 2 * kPi, 1e-12);
    EXPECT_EQ(wrapAngle(1.0), 1.0);
    // 31-bit values, and the same state gives the same sequence.
    uint32_t a = 5, b = 5;
    for (int i = 0; i < 1000; ++i) {
        const uint32_t v = ransacDraw(a);
        EXPECT_LT(v, 1u << 31);
        EXPECT_EQ(v, ransacDraw(b));
    }
    // The first draw from state 0: states 12345, 3554416254, 2802067423.
    uint32_t s = 0;
    const uint32_t expect = ((12345u >> 16 & 2047u) << 20) | ((3554416254u >> 16 & 1023u) << 10) |
                            (2802067423u >> 16 & 1023u);
    EXPECT_EQ(ransacDraw(s), expect);
    EXPECT_EQ(s, 2802067423u);
}

TEST(Ransac, FewerThanFourSamplesLeavesCountsAtZero)
{
    const Homography id{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    auto pts = planted(id, 3, 0, 0.0);
    Outcome r = runRansac(pts, false, 5.0, 0.5);
    EXPECT_EQ(r.inliers, 0);
    EXPECT_EQ(r.inOverlap, 0);
}

// A similarity maps image 2 onto image 1: the planted matches come from its
// inverse, with a fifth of them thrown elsewhere.
TEST(Ransac, SimilarityFindsThePlantedInliers)
{
    const double s = 1.2, t = 0.25;
    // image 2 = inverse similarity of image 1
    const double c = std::cos(-t) / s, sn = std::sin(-t) / s;
    const Homography inv{{{c, -sn, 30}, {sn, c, -12}, {0, 0, 1}}};
    auto pts = planted(inv, 100, 20, t);
    Outcome r = runRansac(pts, false, 3.0, 0.3);
    EXPECT_EQ(r.inliers, 80);
    EXPECT_NEAR(std::hypot(r.model[0][0], r.model[1][0]), s, 1e-6);
    EXPECT_NEAR(std::atan2(r.model[1][0], r.model[0][0]), t, 1e-6);
    for (int i = 0; i < r.inliers; ++i) {
        // Inliers come out with their positions as stored and a small error.
        double u, v;
        inv.apply(r.output[i].x1, r.output[i].y1, u, v);
        EXPECT_NEAR(u, r.output[i].x2, 1e-6);
        EXPECT_LT(r.output[i].error, 3.0);
    }
    // Overlap: the inliers plus the outliers landing inside image 1.
    EXPECT_GE(r.inOverlap, r.inliers);
    EXPECT_LE(r.inOverlap, 100);
    // The generator starts from the point count: a second run gives the same.
    Outcome again = runRansac(pts, false, 3.0, 0.3);
    EXPECT_EQ(again.inliers, r.inliers);
    EXPECT_EQ(again.inOverlap, r.inOverlap);
    for (int i = 0; i < r.inliers; ++i)
        EXPECT_EQ(again.output[i].x1, r.output[i].x1);
}

TEST(Ransac, OrientationsOutsideTheToleranceAreNoInliers)
{
    const Homography shift{{{1, 0, 5}, {0, 1, 3}, {0, 0, 1}}};
    auto pts = planted(shift, 60, 0, 0.0);
    for (int i = 0; i < 10; ++i)
        pts[i].angle2 = pts[i].angle1 - 1.0;
    Outcome r = runRansac(pts, false, 2.0, 0.3);
    EXPECT_EQ(r.inliers, 50);
}

struct ProjectiveCase {
    const char* name;
    Homography h;
};

// Homographies of image 1 to image 2 such as overlapping photos give.
const ProjectiveCase kProjective[] = {
    {"shift", {{{1, 0, -200}, {0, 1, 15}, {0, 0, 1}}}},
    {"rotation", {{{0.98, -0.17, 40}, {0.17, 0.98, -60}, {0, 0, 1}}}},
    {"perspective", {{{1.05, 0.02, -180}, {0.01, 1.0, 8}, {1.2e-4, -3e-5, 1}}}},
    {"zoom", {{{0.8, 0.0, 100}, {0.0, 0.8, 80}, {-1e-4, 0.0, 1}}}},
};

TEST(Ransac, ProjectivePassRecoversTheHomography)
{
    for (const auto& c : kProjective) {
        SCOPED_TRACE(c.name);
        auto pts = planted(c.h, 120, 30, 0.0);
        Outcome r = runRansac(pts, true, 2.0, kPi / 3, 1.5, 1.5, 400);
        EXPECT_EQ(r.inliers, 90);
        Homography best;
        std::copy(&r.model[0][0], &r.model[0][0] + 9, &best.m[0][0]);
        for (double x : {100.0, 500.0, 900.0})
            for (double y : {100.0, 700.0}) {
                double u, v, bu, bv;
                c.h.apply(x, y, u, v);
                best.apply(x, y, bu, bv);
                EXPECT_NEAR(bu, u, 1e-6);
                EXPECT_NEAR(bv, v, 1e-6);
            }
    }
}

// The decomposition gives the null vector with an arbitrary sign; a correct
// four-point fit must never be turned down for it.
TEST(Ransac, FourPointFitIsNeverRejectedForItsSign)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> jitter(-0.05, 0.05), pos(0, 1000);
    int accepted = 0;
    for (int trial = 0; trial < 300; ++trial) {
        const Homography h{{{1 + jitter(rng), jitter(rng), 300 * jitter(rng)},
                            {jitter(rng), 1 + jitter(rng), 300 * jitter(rng)},
                            {jitter(rng) * 1e-3, jitter(rng) * 1e-3, 1}}};
        std::vector<_ControlPointPairExtended> smp(4);
        for (auto& s : smp) {
            s.x1 = pos(rng);
            s.y1 = pos(rng) * 0.8;
            h.apply(s.x1, s.y1, s.x2, s.y2);
        }
        std::vector<_ControlPointPair> none(4);
        int32_t a, b;
        Ransac r(none.data(), 4, none.data(), 4, none.data(), &a, &b, 1000, 800, true);
        r.angleTolerance = 1.0;
        double mean = 99;
        r.instantiateProjectiveModel(smp.data(), 1.5, &mean);
        if (r.model[0][0] < -99)
            continue;
        ++accepted;
        EXPECT_EQ(mean, 0.0);
        Homography fit;
        std::copy(&r.model[0][0], &r.model[0][0] + 9, &fit.m[0][0]);
        double u, v;
        fit.apply(smp[2].x1, smp[2].y1, u, v);
        EXPECT_NEAR(u, smp[2].x2, 1e-6);
    }
    EXPECT_EQ(accepted, 300);
}

TEST(Ransac, FourPointFitRejectsSpreadOrientations)
{
    std::vector<_ControlPointPairExtended> smp(4);
    const double xs[4][2] = {{0, 0}, {500, 0}, {500, 400}, {0, 400}};
    for (int k = 0; k < 4; ++k) {
        smp[k].x1 = smp[k].x2 = xs[k][0];
        smp[k].y1 = smp[k].y2 = xs[k][1];
    }
    std::vector<_ControlPointPair> none(4);
    int32_t a, b;
    Ransac r(none.data(), 4, none.data(), 4, none.data(), &a, &b, 1000, 800, true);
    r.angleTolerance = 0.2;
    double mean = 0;
    r.instantiateProjectiveModel(smp.data(), 1.5, &mean);
    EXPECT_GT(r.model[0][0], -99); // identity, no spread
    smp[3].angle1 = 0.31;          // spread 0.31 > 1.5 * 0.2
    r.instantiateProjectiveModel(smp.data(), 1.5, &mean);
    EXPECT_EQ(r.model[0][0], Ransac::kRejected);
    // A strong perspective puts a denominator out of [1/1.5, 1.5].
    smp[3].angle1 = 0.0;
    const Homography steep{{{1, 0, 0}, {0, 1, 0}, {2e-3, 0, 1}}};
    for (auto& s : smp)
        steep.apply(s.x1, s.y1, s.x2, s.y2);
    r.instantiateProjectiveModel(smp.data(), 1.5, &mean);
    EXPECT_EQ(r.model[0][0], Ransac::kRejected);
}

// When the sample store holds one position many times, the redraw limit runs
// out and a hypothesis would count each copy as an inlier: more inliers than
// scored points, written past the caller's store. Such hypotheses are dropped.
TEST(Ransac, RepeatedSamplesNeverOverrunTheStores)
{
    const Homography id{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    auto pts = planted(id, 4, 0, 0.0);
    for (bool projective : {false, true}) {
        SCOPED_TRACE(projective);
        const std::vector<_ControlPointPair> samples(6, pts[0]);
        constexpr int kCanary = 8;
        std::vector<_ControlPointPair> output(pts.size() + kCanary);
        for (auto& o : output)
            o.weight = -7.0;
        int32_t inliers = -1, overlap = -1;
        Ransac r(pts.data(), int32_t(pts.size()), samples.data(), int32_t(samples.size()), output.data(), &inliers,
                 &overlap, 1000, 800, projective);
        const tpoint size{1000, 800};
        r.execute(50, 5.0, 1.0, 2.0, 1.5, nullptr, nullptr, 1000, 1000, size, size);
        EXPECT_LE(inliers, int32_t(pts.size()));
        for (size_t i = pts.size(); i < output.size(); ++i)
            EXPECT_EQ(output[i].weight, -7.0) << "record " << i << " written past the store";
    }
    // Distinct samples still work on the same points.
    Outcome r = runRansac(pts, false, 5.0, 1.0);
    EXPECT_EQ(r.inliers, 4);
}

} // namespace
