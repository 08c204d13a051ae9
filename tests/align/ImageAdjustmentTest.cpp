// The image adjustment: placing a new photo, building the problem (which
// parameters, their start values, what is dropped for lack of control
// points), recovering synthetic rigs, writing back, and the same result on
// one and on eight workers.
#include "align/ImageAdjustment.h"
#include "align/PanoRig.h"
#include "align/RegistrationConfig.h"
#include "core/ThreadPool.h"
#include "project/GridAlign.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace kvl;
using namespace kvl::ZTRegistration;
using zentrel_test::makeRig;
using zentrel_test::RigSetup;

namespace {

std::unique_ptr<ZTMatching::MatchingImgPair> pairOf(const InputImages& images, int32_t a, int32_t b, int32_t inliers)
{
    auto p = std::make_unique<ZTMatching::MatchingImgPair>(images, a, b, tpoint{600, 400}, tpoint{600, 400}, 500.0,
                                                          500.0, 0, nullptr, nullptr);
    p->inliers.resize(size_t(inliers));
    p->inlierCount = p->matchCount = inliers;
    return p;
}

struct Sizes {
    int32_t lensParams, imageParams;
    bool distortion, viewpoint;
};

Sizes sizesOf(const MinimizePanoFeaturesTask& t)
{
    bool viewpoint = false;
    for (const _FeatureImage& im : t.imageRecords) viewpoint = viewpoint || im.viewpointFitted;
    return {t.lensParamCount, t.imageParamCount, t.lensRecords[0].fitDistortion, viewpoint};
}

} // namespace

TEST(ImageAdjustment, PlacesANewImageBesideItsBestPartner)
{
    RigSetup s;
    s.photos = 4;
    auto rig = makeRig(s);
    auto p = [&](int i) -> tImageProjection& { return rig->images[size_t(i)]->projection; };
    for (int i = 0; i < 4; ++i) {
        p(i).yaw = 10.0 * i;
        p(i).pitch = -2.0 * i;
        p(i).roll = 1.0 + i;
        p(i).fov = 40.0 + i;
    }
    auto p01 = pairOf(rig->images, 0, 1, 30), p12 = pairOf(rig->images, 2, 1, 50), p23 = pairOf(rig->images, 1, 3, 50);
    ImageAdjustment adjust(&rig->images, &rig->lenses, nullptr);

    // Photo 1: the pair with photo 2 holds more points.
    const int32_t list[] = {0, 2, 1};
    adjust.setOntoBestMatchingPartner(3, list, {p01.get(), p12.get()});
    EXPECT_DOUBLE_EQ(p(1).yaw, 20.0 + 42.0 / 2);
    EXPECT_DOUBLE_EQ(p(1).pitch, -4.0 + 42.0 / 2);
    EXPECT_DOUBLE_EQ(p(1).roll, 3.0);
    EXPECT_DOUBLE_EQ(p(1).fov, 42.0);

    // A tie goes to the earlier pair: photo 3 with photo 1.
    auto p03 = pairOf(rig->images, 3, 0, 50);
    const int32_t list3[] = {0, 1, 3};
    adjust.setOntoBestMatchingPartner(3, list3, {p23.get(), p03.get()});
    EXPECT_DOUBLE_EQ(p(3).yaw, p(1).yaw + p(1).fov / 2);

    // A photo of an enabled grid keeps its pose and takes the field of view.
    GridAlign grid;
    grid.enabled = true;
    grid.rows = 1;
    grid.columns = 2;
    grid.startImage = 2;
    ImageAdjustment onGrid(&rig->images, &rig->lenses, &grid);
    p(3).yaw = 5.0;
    onGrid.setOntoBestMatchingPartner(3, list3, {p23.get(), p03.get()});
    EXPECT_DOUBLE_EQ(p(3).yaw, 5.0);
    EXPECT_DOUBLE_EQ(p(3).fov, p(1).fov);

    // In no pair: photo 0 of the project is the partner.
    const int32_t list2[] = {0, 2};
    adjust.setOntoBestMatchingPartner(2, list2, {p01.get()});
    EXPECT_DOUBLE_EQ(p(2).yaw, 0.0 + 40.0 / 2);
    EXPECT_DOUBLE_EQ(p(2).pitch, 0.0 + 40.0 / 2);
    EXPECT_DOUBLE_EQ(p(2).roll, 1.0);
}

// Three photos, two pairs: 9 lens and 9 image parameters, 15 more with the
// viewpoint values. Distortion goes first when points are short, then the
// viewpoint; the angles and the focal length always stay.
TEST(ImageAdjustment, DropsDistortionThenViewpointForLackOfPoints)
{
    struct Case {
        int32_t points; // per pair, two pairs
        Sizes want;
    };
    for (const Case& c : {Case{20, {9, 24, true, true}}, Case{16, {1, 24, false, true}}, Case{13, {1, 24, false, true}},
                          Case{12, {1, 9, false, false}}, Case{2, {1, 9, false, false}}}) {
        SCOPED_TRACE(c.points);
        RigSetup s;
        s.photos = 3;
        s.pointsPerPair = c.points;
        auto rig = makeRig(s);
        for (auto* image : rig->images) image->optimizeMask = 7 | 8 | 16 | 64 | 128 | 256;
        ASSERT_EQ(rig->pairs.size(), 2u);
        ImageAdjustment adjust(&rig->images, &rig->lenses, nullptr);
        std::vector<ZTMatching::MatchingImgPair*> used;
        auto task = adjust.buildTask(3, rig->indices.data(), rig->pairs, true, true, used);
        ASSERT_TRUE(task);
        const Sizes got = sizesOf(*task);
        EXPECT_EQ(got.lensParams, c.want.lensParams);
        EXPECT_EQ(got.imageParams, c.want.imageParams);
        EXPECT_EQ(got.distortion, c.want.distortion);
        EXPECT_EQ(got.viewpoint, c.want.viewpoint);
        EXPECT_TRUE(task->use4x4); // chosen before counting, kept
        EXPECT_EQ(task->paramCount, got.lensParams + got.imageParams);
    }
}

TEST(ImageAdjustment, DistortionStartValues)
{
    // No lens model: every value starts at its minimum magnitude.
    RigSetup s;
    s.photos = 3;
    s.width = s.height = 400; // square: shift pair 0
    auto rig = makeRig(s);
    ImageAdjustment adjust(&rig->images, &rig->lenses, nullptr);
    std::vector<ZTMatching::MatchingImgPair*> used;
    auto task = adjust.buildTask(3, rig->indices.data(), rig->pairs, true, false, used);
    const _FeatureLens& L = task->lensRecords[0];
    ASSERT_EQ(L.coefParam, 1);
    ASSERT_EQ(L.shiftParam, 5);
    const double minimum[8] = {0.001, 0.003, 0.005, 0.003, 0.0008, 0.0008, 0.0008, 0.0008};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(task->params[1 + i], minimum[i]) << i;
    EXPECT_EQ(task->params[0], 64.0);

    // A model: its values times 1000, the square photo's shifts in pair 0;
    // values below the minimum magnitude start at the minimum.
    rig->images[0]->setLens(0.01, -0.0000001, 0.02, -0.03, {0.005, -0.004}, {0.5, 0.5}, 1, false);
    task = adjust.buildTask(3, rig->indices.data(), rig->pairs, true, false, used);
    const double expected[8] = {10.0, 0.003, 20.0, -30.0, 5.0, -4.0, 0.0008, 0.0008};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(task->params[1 + i], expected[i], 1e-12) << i;

    // A lens of type 0 never gets distortion parameters.
    rig->lenses[0].lensType = 0;
    task = adjust.buildTask(3, rig->indices.data(), rig->pairs, true, false, used);
    EXPECT_EQ(task->lensRecords[0].coefParam, -1);
    EXPECT_EQ(task->paramCount, 1 + 9);
}

// Sum of squared unweighted residuals of a rig at its photos' current
// values (distortion from the photos' lens models when given).
double rigCost(zentrel_test::Rig& rig, bool distortion)
{
    ImageAdjustment adjust(&rig.images, &rig.lenses, nullptr);
    std::vector<ZTMatching::MatchingImgPair*> used;
    auto t = adjust.buildTask(int32_t(rig.indices.size()), rig.indices.data(), rig.pairs, distortion, false, used);
    t->residualMode = MinimizePanoFeaturesTask::kUnweightedAngle;
    std::vector<double> r(size_t(t->residualCount));
    t->evaluate(t->params, r.data(), -1, -1, nullptr);
    double c = 0.0;
    for (double v : r) c += v * v;
    return c;
}

void setTruth(zentrel_test::Rig& rig)
{
    const RigSetup& s = rig.setup;
    for (size_t i = 0; i < rig.images.size(); ++i) {
        auto& p = rig.images[i]->projection;
        p.yaw = rig.truth[i][0];
        p.pitch = rig.truth[i][1];
        p.roll = rig.truth[i][2];
        p.fov = 2.0 * std::atan(s.width / (2.0 * rig.focal)) * 180.0 / M_PI;
        rig.images[i]->setLens(s.coef[0], s.coef[1], s.coef[2], s.coef[3], {s.shift[0], s.shift[1]},
                               {s.shift[2], s.shift[3]}, s.lensType, false);
    }
}

// Rigs of 3 to 30 photos with lens distortion, from poses 2 degrees and a
// focal length 5 % off: a pass without distortion, then the final robust
// pass with it, as the stitcher runs them. With noise the fit must reach at
// least the cost of the truth (so the remaining error is the noise's, not
// the solver's); without noise it must find the truth. Ten photos at 30
// degrees are a partial row with every lens term and the shifts free: over
// draws of the noise its focal length scatters by about 0.1 % and the turns
// with it (this draw: 0.26 % and 0.08 degrees, at a lower cost than the
// truth's).
TEST(ImageAdjustment, RecoversSyntheticRigs)
{
    InitRegistrationConfig();
    struct Case {
        int32_t photos, points;
        double noise, neighbourDegrees, focalPercent;
    };
    for (const Case& c : {Case{3, 40, 0.3, 0.1, 0.1}, Case{10, 200, 0.3, 0.1, 0.35}, Case{30, 40, 0.3, 0.03, 0.01},
                          Case{30, 200, 0.3, 0.01, 0.01}, Case{3, 40, 0.0, 0.03, 0.1}, Case{30, 40, 0.0, 0.01, 0.1}}) {
        SCOPED_TRACE(testing::Message() << c.photos << " photos, " << c.points << " points, noise " << c.noise);
        RigSetup s;
        s.photos = c.photos;
        s.pointsPerPair = c.points;
        s.noise = c.noise;
        auto rig = makeRig(s);
        ImageAdjustment adjust(&rig->images, &rig->lenses, nullptr);
        double mean = -1.0;
        const int32_t n = int32_t(rig->indices.size());
        adjust.adjust(n, rig->indices.data(), rig->pairs, false, false, &mean, false);
        adjust.adjust(n, rig->indices.data(), rig->pairs, true, false, &mean, true);
        const double neighbour = rig->worstNeighbourError(), worst = rig->worstRelativeError();
        const double focalError = 100.0 * std::fabs(rig->focalOf(0) / rig->focal - 1.0);
        const double solved = rigCost(*rig, true);
        const ImageDistortion* lens = rig->images[0]->projection.distortion;
        ASSERT_NE(lens, nullptr);
        EXPECT_EQ(lens->lensType, 1);
        for (size_t i = 1; i < rig->images.size(); ++i)
            EXPECT_EQ(rig->images[i]->projection.fov, rig->images[0]->projection.fov);
        std::printf("%d photos, %d points/pair, noise %.1f: neighbours %.4f deg, any to photo 0 %.4f deg, focal "
                    "%.4f %%, mean residual %.3f px, lens b %.4f d %.4f",
                    c.photos, c.points, c.noise, neighbour, worst, focalError, mean, lens->b, lens->d);
        setTruth(*rig);
        const double truth = rigCost(*rig, true);
        std::printf(", cost %.3f (truth %.3f)\n", solved, truth);
        EXPECT_LT(neighbour, c.neighbourDegrees);
        EXPECT_LT(focalError, c.focalPercent);
        if (c.noise > 0) EXPECT_LE(solved, truth * 1.001);
        else EXPECT_LT(mean, 0.01);
    }
}

// The single-row stitch's two adjustments: the growth's fit without the lens,
// then the final pass with the lens terms (and, where shiftTest is not 0, the
// centre shifts) judged on their standard errors. Returns the focal length's
// error after the first, in percent.
static double growThenRefine(zentrel_test::Rig& rig, double shiftTest, double falseMatchFactor = 3.0)
{
    ImageAdjustment adjust(&rig.images, &rig.lenses, nullptr);
    double mean = -1.0;
    const int32_t n = int32_t(rig.indices.size());
    adjust.adjust(n, rig.indices.data(), rig.pairs, false, false, &mean, false);
    const double withoutLens = 100.0 * (rig.focalOf(0) / rig.focal - 1.0);
    adjust.shiftSignificance = shiftTest;
    adjust.lensTermSignificance = 4.0;
    adjust.falseMatchFactor = falseMatchFactor;
    adjust.adjust(n, rig.indices.data(), rig.pairs, true, false, &mean, true);
    return withoutLens;
}

// A partial row of a barrel lens, as the single-row stitch meets it: the pass
// without the lens leaves the focal length far too long (the barrel bends the
// overlaps as a longer lens would), and on a partial row the focal length, the
// turns between neighbours and the radial terms trade against each other, so
// the final pass travels a long, flat valley to the truth. Every residual is a
// length (the angle between two rays), whose one-sided differences are too
// steep in every direction; the solver stopped where that excess balanced the
// valley's own slope, 0.3 to 0.7 % long on every draw. Over several draws of
// the points' noise the focal length must now scatter about the truth (their
// mean within 0.1 %, each within 0.35 %, the standard error of one being about
// 0.13 %), and the fit must reach the cost of the truth.
TEST(ImageAdjustment, FindsTheFocalLengthOfAPartialRowWithABarrelLens)
{
    InitRegistrationConfig();
    constexpr uint32_t kDraws[] = {11, 12, 13, 14};
    // The single-row stitch's tests of the lens terms and the shifts; and the
    // lens terms' tests alone, after whose last re-solve nothing else solves
    // the pass again.
    for (const double shiftTest : {3.0, 0.0}) {
        SCOPED_TRACE(testing::Message() << "shift test " << shiftTest);
        double sum = 0.0;
        for (uint32_t seed : kDraws) {
            SCOPED_TRACE(testing::Message() << "seed " << seed);
            RigSetup s;
            s.photos = 8;
            s.width = 800;
            s.height = 600;
            s.hfov = 45.0;
            s.pointsPerPair = 300;
            s.noise = 0.3;
            s.neighboursOnly = true;
            s.coef = {{0.0, 0.0, 0.0, 0.01}};
            s.shift = {{0.0, 0.0, 0.0, 0.0}};
            s.seed = seed;
            auto rig = makeRig(s);
            const double withoutLens = growThenRefine(*rig, shiftTest);
            const double focalError = 100.0 * (rig->focalOf(0) / rig->focal - 1.0);
            const double solved = rigCost(*rig, true);
            setTruth(*rig);
            const double truth = rigCost(*rig, true);
            std::printf("shift test %.0f, seed %u: focal %+.2f %% without the lens, %+.3f %% with it; cost %.2f "
                        "(truth %.2f)\n",
                        shiftTest, seed, withoutLens, focalError, solved, truth);
            EXPECT_GT(withoutLens, 5.0);
            EXPECT_LT(std::fabs(focalError), 0.35);
            EXPECT_LE(solved, truth * 1.001);
            sum += focalError;
        }
        EXPECT_LT(std::fabs(sum / std::size(kDraws)), 0.1);
    }
}

// A narrow row of a short telephoto lens with a small barrel term: across a
// field of view of 20 degrees the focal length and the radial terms are
// nearly interchangeable, and the final pass fitted on the lengths of the
// errors stopped wherever its start had left it along that flat valley
// (here 0.33 % long on the second draw). From starts 10 % short, right and
// 10 % long the focal length must come out within 0.3 % of the truth each
// time (the noise alone scatters it by about 0.1 %).
TEST(ImageAdjustment, FindsTheFocalLengthOfANarrowRowFromAnyStart)
{
    InitRegistrationConfig();
    for (const uint32_t seed : {21u, 22u}) {
        for (const double start : {-0.1, 0.0, 0.1}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", start " << start);
            RigSetup s;
            s.photos = 8;
            s.width = 2000;
            s.height = 1500;
            s.hfov = 20.0;
            s.pointsPerPair = 300;
            s.noise = 0.2;
            s.startError = 0.5;
            s.focalStartError = start;
            s.neighboursOnly = true;
            s.coef = {{0.0, 0.0, 0.0, 0.004}};
            s.shift = {{0.0, 0.0, 0.0, 0.0}};
            s.seed = seed;
            auto rig = makeRig(s);
            growThenRefine(*rig, 3.0);
            const double focalError = 100.0 * (rig->focalOf(0) / rig->focal - 1.0);
            std::printf("seed %u, start %+.0f %%: focal %+.3f %%, neighbours %.4f deg\n", seed, 100.0 * start,
                        focalError, rig->worstNeighbourError());
            EXPECT_LT(std::fabs(focalError), 0.3);
        }
    }
}

// A narrow row whose texture ends at a horizon: besides the good points
// (noise 0.2 px) each pair holds a few matches slid along that edge by 12 to
// 36 px, which the pairs' verification lets through (it allows 1.5 % of the
// diagonal). Under the Huber loss each pulls with the full threshold, and
// along the flat valley of a narrow row they draw the focal length 5 to 6 %
// short when kept (the run with factor 0). Left out after the final pass's
// first solve, the focal length must come out within 0.3 % on every draw,
// every false match must be found and no good point taken for one.
TEST(ImageAdjustment, LeavesFalseMatchesOutOfTheFinalPassOfANarrowRow)
{
    InitRegistrationConfig();
    for (const uint32_t seed : {31u, 32u, 33u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        RigSetup s;
        s.photos = 6;
        s.width = 2000;
        s.height = 1500;
        s.hfov = 15.0;
        s.pointsPerPair = 400;
        s.noise = 0.2;
        s.startError = 0.5;
        s.focalStartError = 0.0;
        s.neighboursOnly = true;
        s.coef = {{0.0, 0.0, 0.0, 0.0015}};
        s.shift = {{0.0, 0.0, 0.0, 0.0}};
        s.seed = seed;
        struct Result {
            double focalError;
            int32_t falseMatches;
        };
        auto run = [&](double factor) {
            auto rig = makeRig(s);
            // The horizon: the points nearest the top of the overlap, one in
            // forty of each pair, slid to the right in the second photo.
            int32_t planted = 0;
            for (ZTMatching::MatchingImgPair* pair : rig->pairs) {
                std::vector<ZTMatching::_ControlPointPair>& points = pair->inliers;
                std::sort(points.begin(), points.end(),
                          [](const auto& p, const auto& q) { return p.y1 < q.y1; });
                const size_t slid = points.size() / 40;
                for (size_t i = 0; i < slid; ++i) points[i].x2 += 12.0 + 24.0 * double(i) / double(slid);
                planted += int32_t(slid);
            }
            ImageAdjustment adjust(&rig->images, &rig->lenses, nullptr);
            double mean = -1.0;
            const int32_t n = int32_t(rig->indices.size());
            adjust.adjust(n, rig->indices.data(), rig->pairs, false, false, &mean, false);
            adjust.shiftSignificance = 3.0;
            adjust.lensTermSignificance = 4.0;
            adjust.falseMatchFactor = factor;
            adjust.adjust(n, rig->indices.data(), rig->pairs, true, false, &mean, true);
            if (factor > 0.0) EXPECT_EQ(adjust.lastFalseMatches, planted);
            return Result{100.0 * (rig->focalOf(0) / rig->focal - 1.0), adjust.lastFalseMatches};
        };
        const Result kept = run(0.0), left = run(3.0);
        std::printf("seed %u: focal %+.3f %% with the false matches, %+.3f %% without (%d left out)\n", seed,
                    kept.focalError, left.focalError, left.falseMatches);
        EXPECT_GT(std::fabs(kept.focalError), 1.0);
        EXPECT_LT(std::fabs(left.focalError), 0.3);
    }
}

// A limited pass stops at its limit, and a full pass from where it stopped
// still finds the rig: what the placement of a row relies on.
TEST(ImageAdjustment, IterationLimitCapsAPassAndTheNextPassConverges)
{
    InitRegistrationConfig();
    RigSetup s;
    s.photos = 10;
    s.pointsPerPair = 200;
    s.noise = 0.3;
    auto rig = makeRig(s);
    ImageAdjustment adjust(&rig->images, &rig->lenses, nullptr);
    const int32_t n = int32_t(rig->indices.size());
    double mean = -1.0;
    adjust.iterationLimit = 3;
    adjust.adjust(n, rig->indices.data(), rig->pairs, false, false, &mean, false);
    EXPECT_LE(adjust.lastIterations, 3);
    EXPECT_EQ(adjust.lastTermination, SOLVER_MAX_ITERATIONS);
    adjust.iterationLimit = 0;
    adjust.adjust(n, rig->indices.data(), rig->pairs, true, false, &mean, true);
    EXPECT_GT(adjust.lastIterations, 3);
    // The partial row of the rigs above: its turns are as good as its noise.
    EXPECT_LT(rig->worstNeighbourError(), 0.1);
    // The fit reaches the cost of the truth: what is left is the noise's.
    const double solved = rigCost(*rig, true);
    setTruth(*rig);
    EXPECT_LE(solved, rigCost(*rig, true) * 1.001);
}

TEST(ImageAdjustment, SameResultOnOneAndOnEightWorkers)
{
    InitRegistrationConfig();
    std::vector<std::vector<double>> results;
    for (int workers : {1, 8}) {
        ThreadPool::pool.stop();
        ThreadPool::pool.start(workers);
        RigSetup s;
        s.photos = 10;
        auto rig = makeRig(s);
        ImageAdjustment adjust(&rig->images, &rig->lenses, nullptr);
        double mean = 0.0;
        adjust.adjust(10, rig->indices.data(), rig->pairs, true, false, &mean, true);
        std::vector<double> r{mean};
        for (auto* image : rig->images) {
            const auto& p = image->projection;
            r.insert(r.end(), {p.yaw, p.pitch, p.roll, p.fov, p.distortion->a, p.distortion->b, p.distortion->c,
                               p.distortion->d, p.distortion->shiftLandscape[0]});
        }
        for (auto* pair : rig->pairs)
            for (int i = 0; i < pair->inlierCount; ++i) r.push_back(pair->inliers[size_t(i)].error);
        results.push_back(r);
    }
    ThreadPool::pool.stop();
    EXPECT_EQ(results[0], results[1]);
}

TEST(ImageAdjustment, WriteBack)
{
    InitRegistrationConfig();
    // Fixed viewpoint values come back bit for bit, fitted or not asked.
    {
        RigSetup s;
        s.photos = 4;
        auto rig = makeRig(s);
        for (auto* image : rig->images) {
            image->projection.vpX = 0.1;
            image->projection.vpY = 0.7;
            image->projection.vpZ = 0.3;
            image->projection.vpYaw = 0.3;
        }
        ImageAdjustment adjust(&rig->images, &rig->lenses, nullptr);
        double mean;
        for (int i = 0; i < 3; ++i) adjust.adjust(4, rig->indices.data(), rig->pairs, false, true, &mean, false);
        for (auto* image : rig->images) {
            EXPECT_EQ(image->projection.vpX, 0.1);
            EXPECT_EQ(image->projection.vpY, 0.7);
            EXPECT_EQ(image->projection.vpZ, 0.3);
            EXPECT_EQ(image->projection.vpYaw, 0.3);
        }
    }
    // A fisheye lens fitted without distortion ends with a model of its
    // type and no coefficients; a lens not fitted keeps its model.
    {
        RigSetup s;
        s.photos = 3;
        s.lensType = 3;
        s.coef = {{0, 0, 0, 0}};
        s.shift = {{0, 0, 0, 0}};
        auto rig = makeRig(s);
        rig->images[0]->setLens(0.01, 0.0, 0.0, 0.0, {0, 0}, {0, 0}, 3, false);
        ImageAdjustment adjust(&rig->images, &rig->lenses, nullptr);
        double mean;
        adjust.adjust(3, rig->indices.data(), rig->pairs, false, false, &mean, false);
        for (auto* image : rig->images) {
            const ImageDistortion* lens = image->projection.distortion;
            ASSERT_NE(lens, nullptr);
            EXPECT_EQ(lens->lensType, 3);
            EXPECT_EQ(lens->a, 0.0);
            EXPECT_EQ(lens->shiftLandscape[0], 0.0);
        }
        rig->lenses[0].fitLens = false;
        rig->images[0]->setLens(0.01, 0.0, 0.0, 0.0, {0, 0}, {0, 0}, 3, false);
        const ImageDistortion* kept = rig->images[0]->projection.distortion;
        adjust.adjust(3, rig->indices.data(), rig->pairs, false, false, &mean, false);
        EXPECT_EQ(rig->images[0]->projection.distortion, kept);
    }
}

// Two photos that nothing may move, one control point off by a known angle:
// the error is the residual in percent of the first width over 1.5, so 15
// px at a width of 1000 would read 1.0.
TEST(ImageAdjustment, ControlPointErrorIsPercentOfWidthOverOneAndAHalf)
{
    RigSetup s;
    s.photos = 2;
    s.width = 1000;
    s.height = 800;
    s.pointsPerPair = 1;
    auto rig = makeRig(s);
    rig->lenses[0].fitLens = false;
    for (auto* image : rig->images) {
        image->optimizeMask = 0;
        image->projection.yaw = image->projection.pitch = image->projection.roll = 0.0;
        image->projection.fov = 90.0; // f = 500
    }
    auto* pair = rig->pairs[0];
    pair->size1 = {1000, 800};
    auto& cp = pair->inliers[0];
    cp.x1 = 499.5;
    cp.y1 = 399.5;
    cp.x2 = 499.5 + 15.0;
    cp.y2 = 399.5;
    cp.weight = 3.0; // the error is unweighted
    ImageAdjustment adjust(&rig->images, &rig->lenses, nullptr);
    double mean = -1;
    adjust.adjust(2, rig->indices.data(), rig->pairs, false, false, &mean, false);
    const double r = std::atan(15.0 / 500.0) * 500.0 / std::atan(1.0);
    EXPECT_NEAR(mean, r, 1e-9);
    EXPECT_NEAR(cp.error, r / 1000.0 * 100.0 / 1.5, 1e-9);
    EXPECT_NEAR(15.0 / 1000.0 * 100.0 / 1.5, 1.0, 1e-15);
}

// A list naming a photo or lens that does not exist changes nothing.
TEST(ImageAdjustment, RefusesListsOutsideTheProject)
{
    RigSetup s;
    s.photos = 3;
    auto rig = makeRig(s);
    ImageAdjustment adjust(&rig->images, &rig->lenses, nullptr);
    const double yaw = rig->images[1]->projection.yaw;
    double mean = -1;
    const int32_t bad[] = {0, 1, 7};
    adjust.adjust(3, bad, rig->pairs, false, false, &mean, false);
    EXPECT_EQ(mean, 0.0);
    EXPECT_EQ(rig->images[1]->projection.yaw, yaw);
    rig->images[2]->lensGroup = 5;
    adjust.adjust(3, rig->indices.data(), rig->pairs, false, false, &mean, false);
    EXPECT_EQ(rig->images[1]->projection.yaw, yaw);
    // Inlier counts beyond the stored records are not read.
    rig->images[2]->lensGroup = 0;
    rig->pairs[0]->inlierCount = 1000000;
    std::vector<ZTMatching::MatchingImgPair*> used;
    auto task = adjust.buildTask(3, rig->indices.data(), rig->pairs, false, false, used);
    EXPECT_EQ(task->residualCount, int32_t(rig->pairs[0]->inliers.size() + rig->pairs[1]->inliers.size()));
}

TEST(ImageAdjustment, SolverSettingsOfBothPasses)
{
    for (bool robust : {false, true}) {
        const SolverOptions o = ImageAdjustment::solverOptions(robust);
        EXPECT_EQ(o.maxIterations, robust ? 100 : 50);
        EXPECT_EQ(o.useHuberLoss, robust);
        EXPECT_EQ(o.huberK, 2.0);
        EXPECT_EQ(o.reservedTolerance, 1e-8);
        EXPECT_EQ(o.gradientTolerance, 1e-16);
        EXPECT_EQ(o.functionTolerance, 1e-16);
        EXPECT_EQ(o.parameterTolerance, 1e-8);
        EXPECT_EQ(o.minTrustRegionRadius, 1e-32);
        EXPECT_EQ(o.minRelativeDecrease, 0.001);
        EXPECT_EQ(o.maxConsecutiveInvalidSteps, 5);
        EXPECT_EQ(o.lineSearchSufficientDecrease, 1e-4);
        EXPECT_EQ(o.minLineSearchStep, 1e-8);
        EXPECT_EQ(o.maxLineSearchIterations, 16);
        EXPECT_EQ(o.lineSearchUpperFraction, 0.9);
        EXPECT_EQ(o.lineSearchLowerFraction, 0.001);
        EXPECT_EQ(o.centralDifferences, robust);
    }
}

namespace {

// A closed ring of twelve photos turned about the vertical (pitch and roll
// within a few degrees), lens distortion as a real lens has it, aligned as
// the single-row stitch does: a pass without the lens, then the final robust
// pass that judges the centre shifts.
std::unique_ptr<zentrel_test::Rig> alignedRing(RigSetup s, double significance, ImageAdjustment::ShiftEstimate& shift)
{
    s.photos = 12;
    auto rig = makeRig(s);
    ImageAdjustment adjust(&rig->images, &rig->lenses, nullptr);
    adjust.shiftSignificance = significance;
    double mean = 0.0;
    const int32_t n = int32_t(rig->indices.size());
    adjust.adjust(n, rig->indices.data(), rig->pairs, false, false, &mean, false);
    adjust.adjust(n, rig->indices.data(), rig->pairs, true, false, &mean, true);
    EXPECT_EQ(adjust.lastShifts.size(), 1u);
    if (!adjust.lastShifts.empty()) shift = adjust.lastShifts[0];
    return rig;
}

} // namespace

// The standard errors the final pass judges the shifts by are the real
// spread of the fitted shifts: over rings that differ only in their noise,
// the fitted components scatter about their truth by about the reported
// standard error.
TEST(ImageAdjustment, ShiftStandardErrorsMatchTheirSpread)
{
    InitRegistrationConfig();
    constexpr int kRings = 16;
    double squares[2] = {0, 0}, sigmas[2] = {0, 0};
    for (int ring = 0; ring < kRings; ++ring) {
        RigSetup s;
        s.seed = 100 + uint32_t(ring);
        s.shift = {{0.0, 0.0, 0.01, 0.01}};
        ImageAdjustment::ShiftEstimate shift;
        // Nothing is below a vanishing threshold: every shift stays fitted.
        alignedRing(s, 1e-12, shift);
        ASSERT_TRUE(shift.judged);
        // The portrait pair: no control point depends on it.
        EXPECT_TRUE(std::isinf(shift.sigma[0]) && std::isinf(shift.sigma[1]));
        for (int i = 0; i < 2; ++i) {
            squares[i] += std::pow(shift.value[2 + i] - s.shift[size_t(2 + i)], 2);
            sigmas[i] += shift.sigma[2 + i];
            EXPECT_FALSE(shift.held[2 + i]);
        }
    }
    for (int i = 0; i < 2; ++i) {
        const double spread = std::sqrt(squares[i] / kRings), sigma = sigmas[i] / kRings;
        std::printf("shift %c: spread %.5f, mean standard error %.5f (model units)\n", "xy"[i], spread, sigma);
        EXPECT_GT(spread, 0.7 * sigma);
        EXPECT_LT(spread, 1.4 * sigma);
    }
}

// A shift the photos carry survives the final pass, one they do not carry is
// held at exactly 0, component by component, in either orientation (the
// other orientation's pair, which no control point uses, is held too).
// Shifts in model units: 0.015 of the shorter half side is 3 px here.
TEST(ImageAdjustment, KeepsOnlyTheCentreShiftsThePointsDetermine)
{
    InitRegistrationConfig();
    struct Case {
        const char* name;
        int32_t width, height;
        std::array<double, 4> shift;
    };
    const Case cases[] = {
        {"landscape, shifted both ways", 600, 400, {{0.0, 0.0, 0.015, 0.015}}},
        {"landscape, no shift", 600, 400, {{0.0, 0.0, 0.0, 0.0}}},
        {"landscape, shifted sideways only", 600, 400, {{0.0, 0.0, -0.015, 0.0}}},
        {"portrait, shifted both ways", 400, 600, {{-0.01, 0.015, 0.0, 0.0}}},
        {"portrait, no shift", 400, 600, {{0.0, 0.0, 0.0, 0.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RigSetup s;
        s.width = c.width;
        s.height = c.height;
        s.shift = c.shift;
        ImageAdjustment::ShiftEstimate shift;
        auto rig = alignedRing(s, 3.0, shift);
        ASSERT_TRUE(shift.judged);
        const ImageDistortion* lens = rig->images[0]->projection.distortion;
        ASSERT_NE(lens, nullptr);
        const double written[4] = {lens->shiftPortrait[0], lens->shiftPortrait[1], lens->shiftLandscape[0],
                                   lens->shiftLandscape[1]};
        const int used = c.width > c.height ? 2 : 0;
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(testing::Message() << "component " << i);
            const bool real = c.shift[size_t(i)] != 0.0;
            EXPECT_EQ(shift.held[i], !real);
            if (real) {
                // Kept, and where the photos put it.
                EXPECT_LT(shift.sigma[i], 0.2 * std::fabs(c.shift[size_t(i)]));
                EXPECT_NEAR(written[i], c.shift[size_t(i)], 4.0 * shift.sigma[i]);
            } else {
                EXPECT_EQ(written[i], 0.0);
                // Within the noise where the points see it, not seen at all in
                // the other orientation's pair.
                if (i >= used && i < used + 2) EXPECT_LT(std::fabs(shift.value[i]), 3.0 * shift.sigma[i]);
                else EXPECT_TRUE(std::isinf(shift.sigma[i]));
            }
        }
        // The row itself is still found after the pass was solved again
        // (0.1 degrees is a pixel at this focal length).
        EXPECT_LT(rig->worstNeighbourError(), 0.1);
        EXPECT_LT(std::fabs(rig->focalOf(0) / rig->focal - 1.0), 0.001);
    }
}

// The final pass holds the terms of the distortion polynomial that the
// control points do not determine, from the highest power down; a term that
// stands leaves the ones below it to be judged still, up to the third power,
// and the square term is judged only when every higher one is held: an
// ordinary barrel lens,
// whose distortion is a square term (so the model that undoes it carries a
// fourth power of three times the square term's square), keeps just the
// square term near its truth, with the fourth power held where the square
// term puts it; a lens without distortion ends with none; a term a real
// lens carries is never held, and a third power it does not carry is held
// below a fourth power it does. Coefficients in model units (a: fifth power,
// d: square).
TEST(ImageAdjustment, HoldsTheLensTermsThePointsDoNotDetermine)
{
    InitRegistrationConfig();
    struct Case {
        const char* name;
        std::array<double, 4> coef;
        int firstKept; // the highest term that stands; 4: none
        std::array<bool, 4> held;
    };
    const Case cases[] = {
        {"ordinary barrel", {{0.0, 3.0 * 0.03 * 0.03, 0.0, 0.03}}, 3, {{true, true, true, false}}},
        {"no distortion", {{0.0, 0.0, 0.0, 0.0}}, 4, {{true, true, true, true}}},
        {"fourth power and square", {{0.0, -0.01, 0.0, 0.02}}, 1, {{true, false, true, false}}},
        // While the third power is still fitted it stands in for the fifth,
        // whose standard error is then ten times what it is with the third
        // held: judged first, a fifth power the points put at 17 of its own
        // errors was held at 0.
        {"fifth power and square", {{0.004, 3.0 * 0.03 * 0.03, 0.0, 0.03}}, 0, {{false, true, true, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RigSetup s;
        s.photos = 12;
        s.coef = c.coef;
        s.shift = {{0.0, 0.0, 0.0, 0.0}};
        auto rig = makeRig(s);
        ImageAdjustment adjust(&rig->images, &rig->lenses, nullptr);
        adjust.lensTermSignificance = 3.0;
        double mean = 0.0;
        const int32_t n = int32_t(rig->indices.size());
        adjust.adjust(n, rig->indices.data(), rig->pairs, false, false, &mean, false);
        adjust.adjust(n, rig->indices.data(), rig->pairs, true, false, &mean, true);
        ASSERT_EQ(adjust.lastLensTerms.size(), 1u);
        const ImageAdjustment::ShiftEstimate& terms = adjust.lastLensTerms[0];
        ASSERT_TRUE(terms.judged);
        const ImageDistortion* lens = rig->images[0]->projection.distortion;
        ASSERT_NE(lens, nullptr);
        const double written[4] = {lens->a, lens->b, lens->c, lens->d};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(testing::Message() << "term " << i);
            EXPECT_EQ(terms.held[i], c.held[size_t(i)]);
            if (c.held[size_t(i)]) EXPECT_NEAR(written[i], i == 1 ? 3.0 * written[3] * written[3] : 0.0, 1e-12);
        }
        if (c.firstKept < 4) {
            // The term that stood was judged against its standard error, and
            // it is where the photos put it.
            const int k = c.firstKept;
            EXPECT_GE(std::fabs(terms.value[k]), 3.0 * terms.sigma[k]);
            EXPECT_NEAR(written[k], c.coef[size_t(k)], 4.0 * terms.sigma[k]);
        }
        EXPECT_LT(rig->worstNeighbourError(), 0.1);
        EXPECT_LT(std::fabs(rig->focalOf(0) / rig->focal - 1.0), 0.001);
    }
}

// Without the test (significance 0) every term stays fitted and nothing is
// reported, as the stored projects' adjustment always did.
TEST(ImageAdjustment, FitsEveryLensTermWithoutTheTest)
{
    InitRegistrationConfig();
    RigSetup s;
    s.photos = 12;
    s.coef = {{0.0, 0.0, 0.0, 0.0}};
    auto rig = makeRig(s);
    ImageAdjustment adjust(&rig->images, &rig->lenses, nullptr);
    double mean = 0.0;
    const int32_t n = int32_t(rig->indices.size());
    adjust.adjust(n, rig->indices.data(), rig->pairs, false, false, &mean, false);
    adjust.adjust(n, rig->indices.data(), rig->pairs, true, false, &mean, true);
    EXPECT_TRUE(adjust.lastLensTerms.empty());
    const ImageDistortion* lens = rig->images[0]->projection.distortion;
    ASSERT_NE(lens, nullptr);
    // Fitted to the noise: some term is off 0.
    EXPECT_NE(std::fabs(lens->a) + std::fabs(lens->b) + std::fabs(lens->c) + std::fabs(lens->d), 0.0);
}
