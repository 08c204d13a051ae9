// The photometric problem: its parameter layout and dependency runs, the
// residual's saturation and flooring, probes against full evaluations, and
// recovery of exposures and vignetting from samples made with the model.
#include "align/MinimizeExposureTask.h"
#include "align/TrustRegionLM.h"
#include "core/ExposureCorrection.h"
#include "core/ImageProjection.h"
#include "core/InvEMoR.h"
#include "core/ThreadPool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace kvl::ZTRegistration;

namespace {

// Opaque colour with v in all three channels. v must lie in 0..255, since larger values would
// spill into the neighbouring channel.
uint32_t grey(int v)
{
    return 0xff000000u | uint32_t(v) << 16 | uint32_t(v) << 8 | uint32_t(v);
}

// Records with the default response coefficients, one of them held as the exposure reference. A
// negative index leaves no photo fixed.
std::vector<_ImgExposureParams> makeRecords(int n, int fixed = 0)
{
    std::vector<_ImgExposureParams> r(static_cast<size_t>(n));
    for (auto& p : r) std::copy(ExposureCorrection::default_emor, ExposureCorrection::default_emor + 5, p.emor);
    if (fixed >= 0) r[size_t(fixed)].fixedExposure = true;
    return r;
}

// The run list of parameter p: the number of runs, then a first row and a length for each, then
// -1. For example {2, 0, 4, 5, 1, -1} stands for rows 0..3 and row 5.
std::vector<int32_t> runsOf(const MinimizeExposureTask& t, int p)
{
    return t.dependencyRuns[size_t(p)];
}

// The response pair the task uses for the default coefficients.
struct Response {
    // inv takes a recorded value in 0..1 to irradiance and fwd takes irradiance back to a recorded
    // value, both sampled at 1024 even steps.
    double fwd[1024], inv[1024];
    Response()
    {
        // inv has to be filled first, because the forward table is built from it.
        InvEMoR::createInvEMoRLut(inv, ExposureCorrection::default_emor);
        InvEMoR::createInvEMoRLut(inv, fwd, ExposureCorrection::default_emor, 0);
    }
    // Linear interpolation between table entries, clamped at both ends: 0.5 becomes position
    // 511.5, halfway between entries 511 and 512. The test for v >= 1 also keeps t[i + 1] inside
    // the table.
    static double at(const double* t, double v)
    {
        if (v >= 1) return t[1023];
        if (v < 0) return t[0];
        const double s = v * 1023;
        const int i = int(s);
        return t[i] + (t[i + 1] - t[i]) * (s - i);
    }
    // The 8-bit value a camera with this response records for irradiance y.
    int record(double y) const { return int(std::lround(255.0 * at(fwd, y))); }
};

// The coefficients run from the highest power down: k[2] belongs to r^2, k[1] to r^4 and k[0] to
// r^6. The floor keeps the factor positive, since the residual divides by it: with k[2] = -3
// alone, r = 1 would give -2 and yields 0.001 instead.
double vignette(const double* k, double r)
{
    const double r2 = r * r;
    return std::max(0.001, 1 + k[2] * r2 + k[1] * r2 * r2 + k[0] * r2 * r2 * r2);
}

// Samples of a ring of n photos (each overlapping the next) made with the
// model: scene irradiance times exposure times vignetting through the
// response, rounded to 8 bits.
std::vector<_ExposureSample> modelSamples(const std::vector<double>& exposure, const double* k, int perPair,
                                          unsigned seed)
{
    Response response;
    std::mt19937 rng(seed);
    // Irradiance stays at or below 0.5, so even the largest exposure used here, 1.6, reaches only
    // 0.8 and no sample clips at white.
    std::uniform_real_distribution<double> scene(0.03, 0.5), radius(0.0, 1.0);
    std::vector<_ExposureSample> out;
    const int n = int(exposure.size());
    for (int a = 0; a < n; ++a) {
        // The last photo wraps round to photo 0, which closes the ring and puts each photo in two
        // pairs.
        const int b = (a + 1) % n;
        for (int i = 0; i < perPair; ++i) {
            _ExposureSample s;
            s.imageA = a;
            s.imageB = b;
            s.radiusA = radius(rng);
            s.radiusB = radius(rng);
            // Both sides see the same irradiance; they differ only by exposure, by the vignetting
            // at their own radius and by rounding.
            const double e = scene(rng);
            s.colourA = grey(response.record(e * exposure[size_t(a)] * vignette(k, s.radiusA)));
            s.colourB = grey(response.record(e * exposure[size_t(b)] * vignette(k, s.radiusB)));
            out.push_back(s);
        }
    }
    return out;
}

// Runs each test with four pool workers and stops them afterwards, so a test that restarts the
// pool with another count leaves nothing behind.
class ExposureTask : public ::testing::Test {
protected:
    void SetUp() override { kvl::ThreadPool::pool.start(4); }
    void TearDown() override { kvl::ThreadPool::pool.stop(); }
};

} // namespace

TEST_F(ExposureTask, LayoutMapsAndDependencyRuns)
{
    // Photo 0 is the reference; samples 0-1 join 0 and 1, 2-3 join 1 and 2,
    // 4 joins 2 and 3, 5 joins 3 and 1.
    auto records = makeRecords(4, 0);
    records[0].vignetting[2] = -0.2;
    // Starting values come from the records: this exposure must appear as photo 2's parameter and
    // the vignetting above as the third shared one.
    records[2].exposure = 1.5;
    std::vector<_ExposureSample> s(6);
    const int pairs[6][2] = {{0, 1}, {0, 1}, {1, 2}, {1, 2}, {2, 3}, {3, 1}};
    for (int i = 0; i < 6; ++i) {
        s[size_t(i)].imageA = pairs[i][0];
        s[size_t(i)].imageB = pairs[i][1];
    }
    struct Case {
        bool optimise, given;
        int params;
        int global;
    } cases[] = {{true, false, 6, 3}, {false, false, 3, 0}, {true, true, 3, 0}};
    // The three shared vignetting parameters come first and exist only when vignetting is
    // optimised and not given; the photo exposures follow them. That gives 3 + 3 parameters in the
    // first case and 3 in the others.
    for (const Case& c : cases) {
        MinimizeExposureTask t(4, records.data(), s.data(), 6, c.optimise, c.given);
        SCOPED_TRACE(c.params);
        ASSERT_EQ(t.paramCount, c.params);
        EXPECT_EQ(t.globalParamCount, c.global);
        EXPECT_EQ(t.residualCount, 6);
        EXPECT_EQ(t.freeImageCount, 3);
        EXPECT_EQ(t.fixedImageCount, 1);
        // Maps a photo to its first parameter; -1 marks the fixed photo, which has none.
        EXPECT_EQ(t.imageParam, (std::vector<int32_t>{-1, c.global, c.global + 1, c.global + 2}));
        EXPECT_EQ(t.params[c.global + 1], 1.5);
        if (c.optimise && !c.given) {
            EXPECT_EQ(t.params[2], -0.2);
            // A shared parameter affects every sample, hence a single run over all six rows.
            EXPECT_EQ(runsOf(t, 0), (std::vector<int32_t>{1, 0, 6, -1}));
        }
        EXPECT_EQ(runsOf(t, c.global), (std::vector<int32_t>{2, 0, 4, 5, 1, -1}));     // photo 1
        EXPECT_EQ(runsOf(t, c.global + 1), (std::vector<int32_t>{1, 2, 3, -1}));      // photo 2
        EXPECT_EQ(runsOf(t, c.global + 2), (std::vector<int32_t>{1, 4, 2, -1}));      // photo 3
        // The sum of all run lengths: 3 * 6 + 10 = 28 with shared vignetting, 10 without.
        EXPECT_EQ(t.dependencyCount, c.global * 6 + 5 + 3 + 2);
    }
}

TEST_F(ExposureTask, TwoPhotosAsTheStitcherSetsThemUp)
{
    auto records = makeRecords(2, 0);
    records[1].exposure = 0.8;
    std::vector<_ExposureSample> s(3);
    for (auto& x : s) x.imageB = 1;
    MinimizeExposureTask t(2, records.data(), s.data(), 3, false, false);
    ASSERT_EQ(t.paramCount, 1);
    EXPECT_EQ(t.params[0], 0.8);
    // The map from parameter back to photo: the only parameter belongs to photo 1, as photo 0 is
    // the reference.
    EXPECT_EQ(t.paramImage, (std::vector<int32_t>{1}));
    // The values set here differ from the expected ones, so the checks show that getBounds wrote
    // all three.
    double lo = kUnboundedLower, hi = kUnboundedUpper, limit = 5;
    t.getBounds(&lo, &hi, &limit);
    EXPECT_EQ(lo, 0.25);
    EXPECT_EQ(hi, 4.0);
    EXPECT_EQ(limit, -1.0);
    EXPECT_TRUE(t.isConstrained());
}

TEST_F(ExposureTask, BoundsOfEveryMode)
{
    auto records = makeRecords(3, 1);
    MinimizeExposureTask t(3, records.data(), nullptr, 0, true, false, false, true);
    // Three vignetting terms, five response coefficients, then exposure, red and blue for each of
    // the two free photos: 14 parameters.
    ASSERT_EQ(t.paramCount, 3 + 5 + 2 * 3);
    std::vector<double> lo(size_t(t.paramCount), kUnboundedLower), hi(size_t(t.paramCount), kUnboundedUpper);
    // The last argument may be null when the caller does not want the limit.
    t.getBounds(lo.data(), hi.data(), nullptr);
    // In layout order: vignetting within +-2, the five response ranges, then 0.25 to 4 for the
    // photo factors, the same range for exposure and colour.
    const std::vector<double> wantLo = {-2, -2, -2, 2.5, -1, 0, -0.175, -0.175, 0.25, 0.25, 0.25, 0.25, 0.25, 0.25};
    const std::vector<double> wantHi = {2, 2, 2, 4, 0.2, 0.5, 0.175, 0.175, 4, 4, 4, 4, 4, 4};
    EXPECT_EQ(lo, wantLo);
    EXPECT_EQ(hi, wantHi);
    // No samples: every photo parameter has an empty run list.
    EXPECT_EQ(runsOf(t, 8), (std::vector<int32_t>{0, -1}));
    EXPECT_EQ(t.dependencyCount, 0);
}

TEST_F(ExposureTask, ResidualSaturatesFloorsAndHoldsTheReference)
{
    Response response;
    auto records = makeRecords(2, 0);
    records[0].exposure = 1.3; // the reference's own factor counts as a constant
    records[0].vignetting[2] = -3.0; // 1 - 3 r^2 is negative at the corner
    records[0].vignettingOn = true;

    struct Case {
        // la and lb are the grey levels of photos 0 and 1, ra and rb their radii, and eb the
        // exposure tried for photo 1.
        const char* name;
        int la, lb;
        double ra, rb, eb;
        bool given;
        double want; // residual, computed from the tables below
    };
    // Carries each value into the other photo: through the inverse response, times or divided by
    // the ratio of photo 1's total factor to photo 0's, and back through the forward response. The
    // residual is twice the sum of both absolute differences in 8-bit units.
    auto expect = [&](double la, double lb, double ratio) {
        const double d1 = std::fabs(lb - 255 * Response::at(response.fwd, Response::at(response.inv, la / 255.0) * ratio));
        const double d2 = std::fabs(la - 255 * Response::at(response.fwd, Response::at(response.inv, lb / 255.0) / ratio));
        return 2 * (d1 + d2);
    };
    // In the saturating case the ratio is 4 / 1.3 = 3.08, which pushes 250 past the end of the
    // forward table; the way back divides instead and stays inside it. In the floored case the
    // tiny vignetting factor sits in photo 0, so the ratio becomes 1 / 0.0013, about 769.
    const Case cases[] = {
        {"plain", 100, 120, 0, 0, 1.2, false, expect(100, 120, 1.2 / 1.3)},
        // Carried into a four times brighter exposure, a bright value saturates at the last entry.
        {"saturates", 250, 255, 0, 0, 4.0, false, 2 * (std::fabs(255 - 255 * response.fwd[1023]) +
                                                       std::fabs(250 - 255 * Response::at(response.fwd,
                                                                                          response.inv[1023] * 1.3 / 4.0)))},
        // White reads the last inverse entry; the vignetting at the corner is floored at 0.001.
        {"floored", 255, 40, 1.0, 0.0, 1.0, true, expect(255, 40, 1.0 / (1.3 * 0.001))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<_ExposureSample> s(1);
        s[0].imageB = 1;
        s[0].colourA = grey(c.la);
        s[0].colourB = grey(c.lb);
        s[0].radiusA = c.ra;
        s[0].radiusB = c.rb;
        // Vignetting is not optimised here, so params[0] is photo 1's exposure whether or not the
        // vignetting is given.
        MinimizeExposureTask t(2, records.data(), s.data(), 1, false, c.given);
        EXPECT_EQ(t.useGivenVignetting, c.given);
        t.params[0] = c.eb;
        // The residual is a sum of absolute values, so -1 can only remain if evaluate did not
        // write it.
        double r = -1;
        // A parameter index of -1 with no run list asks for a full evaluation; probes pass a
        // parameter and its runs.
        t.evaluate(t.params, &r, -1, -1, nullptr);
        EXPECT_NEAR(r, c.want, 1e-9);
        EXPECT_NEAR(t.exposureFitFunction(0, t.params), c.want, 1e-9);
    }
    // Brightness of a colour: 0.3 R + 0.59 G + 0.11 B, blue in the low byte.
    std::vector<_ExposureSample> s(1);
    s[0].imageB = 1;
    // The channels differ on purpose: with red and blue swapped, this colour would give 0.3 * 50 +
    // 59 + 0.11 * 200 = 96 instead of 124.5.
    s[0].colourA = 0xff000000u | 200u << 16 | 100u << 8 | 50u; // L = 124.5
    s[0].colourB = 0xff000000u | 10u << 16 | 90u << 8 | 250u;  // L = 83.6
    MinimizeExposureTask t(2, records.data(), s.data(), 1, false, false);
    t.params[0] = 0.9;
    double r = -1;
    t.evaluate(t.params, &r, -1, -1, nullptr);
    EXPECT_NEAR(r, expect(124.5, 83.6, 0.9 / 1.3), 1e-9);
}

TEST_F(ExposureTask, WhiteBalanceResidualCarriesEachChannel)
{
    Response response;
    auto records = makeRecords(2, 0);
    records[0].exposure = 1.1;
    records[0].whiteBalance[0] = 0.8; // the reference's red and blue factors are constants
    records[0].whiteBalance[2] = 1.25;
    std::vector<_ExposureSample> s(1);
    s[0].imageB = 1;
    const int a[3] = {180, 120, 60}, b[3] = {90, 140, 200}; // red, green, blue
    s[0].colourA = 0xff000000u | uint32_t(a[0]) << 16 | uint32_t(a[1]) << 8 | uint32_t(a[2]);
    s[0].colourB = 0xff000000u | uint32_t(b[0]) << 16 | uint32_t(b[1]) << 8 | uint32_t(b[2]);
    // The last two flags hold the response and turn on white balance, which leaves three
    // parameters, all of photo 1.
    MinimizeExposureTask t(2, records.data(), s.data(), 1, false, false, true, true);
    ASSERT_EQ(t.paramCount, 3);
    // The red factor starts at the neutral 1.0 of photo 1's record.
    EXPECT_EQ(t.params[1], 1.0);
    t.params[0] = 1.5; // exposure, red and blue of photo 1
    t.params[1] = 1.2;
    t.params[2] = 0.7;
    double r = -1;
    t.evaluate(t.params, &r, -1, -1, nullptr);
    // Each channel through the unsmoothed inverse entry 4 v, scaled by the
    // exposure ratio and that channel's factor ratio.
    const double ab = 1.5 / 1.1;
    // Red 1.5, green 1, blue 0.56. Green has no factor of its own, so the exposure ratio alone
    // scales it.
    const double factor[3] = {1.2 / 0.8, 1.0, 0.7 / 1.25};
    const double weight[3] = {0.3, 0.59, 0.11};
    double d1 = 0, d2 = 0;
    for (int c = 0; c < 3; ++c) {
        // An 8-bit value v maps to entry 4 v, for example 180 to 720 and 255 to 1020, so the index
        // stays inside the table. The weights are applied to the channel differences here, not to
        // the colours before the comparison as in the grey residual.
        d1 += weight[c] * std::fabs(b[c] - 255 * Response::at(response.fwd, response.inv[4 * a[c]] * ab * factor[c]));
        d2 += weight[c] * std::fabs(a[c] - 255 * Response::at(response.fwd, response.inv[4 * b[c]] / ab / factor[c]));
    }
    EXPECT_NEAR(r, 2 * (d1 + d2), 1e-9);
    // Written to separate records, so the values checked below come from readSolution and not from
    // the input.
    _ImgExposureParams out[2];
    t.readSolution(out);
    EXPECT_TRUE(out[1].whiteBalanceOn);
    EXPECT_EQ(out[1].whiteBalance[0], 1.2);
    EXPECT_EQ(out[1].whiteBalance[1], 1.0);
    EXPECT_EQ(out[1].whiteBalance[2], 0.7);
    // Neither optimised nor given, vignetting must stay off in the result.
    EXPECT_FALSE(out[1].vignettingOn);
}

TEST_F(ExposureTask, ProbesWithRunsMatchFullEvaluationOnEveryThread)
{
    const double k[3] = {0.0, 0.05, -0.3};
    auto records = makeRecords(5, 2);
    constexpr int kPerPair = 2000;
    auto samples = modelSamples({1.0, 0.7, 1.0, 1.4, 0.9}, k, kPerPair, 7);
    // Five pairs of 2000 samples, 10000 rows.
    const size_t m = samples.size();
    struct Mode {
        bool responseFixed, whiteBalance;
    } modes[] = {{true, false}, {false, false}, {true, true}};
    // The modes have 3 + 4 = 7, 3 + 5 + 4 = 12 and 3 + 4 * 3 = 15 parameters: the five response
    // coefficients appear only when the response is not held, and white balance adds two factors
    // per free photo.
    for (const Mode& mode : modes) {
        SCOPED_TRACE(testing::Message() << "response held " << mode.responseFixed << ", wb " << mode.whiteBalance);
        MinimizeExposureTask t(5, records.data(), samples.data(), int(m), true, false, mode.responseFixed,
                               mode.whiteBalance);
        const int n = t.paramCount;
        // Every parameter probed on a pool worker with its own perturbed copy.
        std::vector<std::vector<double>> x(size_t(n), std::vector<double>(t.params, t.params + n));
        // Filled with -1, a value no residual can take, so a row that a probe missed within its
        // runs fails the comparison.
        std::vector<std::vector<double>> probed(size_t(n), std::vector<double>(m, -1.0));
        // Each parameter gets a step of its own size, 0.01, 0.02 and so on, in its own copy of the
        // vector, so probes running at the same time share no input.
        for (int p = 0; p < n; ++p) x[size_t(p)][size_t(p)] += 0.01 * (p + 1);
        std::vector<std::vector<double>> full(static_cast<size_t>(n), std::vector<double>(m));
        // The reference values are computed one after another on the calling thread, before any
        // concurrent probe runs.
        for (int p = 0; p < n; ++p) t.evaluate(x[size_t(p)].data(), full[size_t(p)].data(), -1, -1, nullptr);
        // Rounds of concurrent probes: tables shared between threads would
        // be overwritten by a probe with other response coefficients.
        for (int round = 0; round < 4; ++round) {
            kvl::ComputeParallel::forInterleaved(0, n, 4, [&](int p, void*) {
                // Given a run list, the probe must fill the listed rows; the loop below compares
                // just those.
                t.evaluate(x[size_t(p)].data(), probed[size_t(p)].data(), 0, p, t.pattern()[p]);
            });
            for (int p = 0; p < n; ++p) {
                const std::vector<int32_t>& runs = t.dependencyRuns[size_t(p)];
                int covered = 0;
                for (int r = 0; r < runs[0]; ++r) {
                    // Run r sits at positions 1 + 2 r and 2 + 2 r, after the leading count.
                    const int first = runs[size_t(1 + 2 * r)], length = runs[size_t(2 + 2 * r)];
                    for (int i = first; i < first + length; ++i, ++covered)
                        ASSERT_EQ(probed[size_t(p)][size_t(i)], full[size_t(p)][size_t(i)])
                            << "round " << round << " param " << p << " row " << i;
                }
                // Counting the rows shows that no run is missing: a photo's parameters cover its
                // two pairs of the ring, 4000 rows, and a shared parameter covers all 10000.
                EXPECT_EQ(covered, p < t.globalParamCount ? int(m) : 2 * kPerPair);
            }
        }
    }
}

TEST_F(ExposureTask, SamplesNamingMissingPhotosAreIgnored)
{
    auto records = makeRecords(2, 0);
    std::vector<_ExposureSample> s(3);
    s[0].imageB = 1;
    s[1].imageA = 7;      // beyond the records
    s[2].imageB = -1;
    s[0].colourA = grey(100);
    s[0].colourB = grey(50);
    MinimizeExposureTask t(2, records.data(), s.data(), 3, false, false);
    // Just row 0 depends on photo 1; the two samples with an index outside the records are in no
    // run.
    EXPECT_EQ(runsOf(t, 0), (std::vector<int32_t>{1, 0, 1, -1}));
    EXPECT_EQ(t.dependencyCount, 1);
    // Prefilled with -1 so that the zeros below prove that the ignored rows are written and not
    // skipped; the solver would otherwise read stale values there.
    std::vector<double> r(3, -1);
    t.evaluate(t.params, r.data(), -1, -1, nullptr);
    EXPECT_GT(r[0], 0);
    EXPECT_EQ(r[1], 0);
    EXPECT_EQ(r[2], 0);
}

TEST_F(ExposureTask, RecoversExposuresAndVignettingFromModelSamples)
{
    const double k[3] = {0.0, 0.05, -0.3};
    // Photo 0 is the reference and its true exposure is 1, the value it is held at. Samples fix
    // only exposure ratios, so with another reference value the other exposures would come out
    // scaled.
    const std::vector<double> truth = {1.0, 0.7, 1.25, 1.6, 0.85, 1.1};
    const auto samples = modelSamples(truth, k, 300, 11);
    std::vector<std::vector<double>> solutions;
    for (int threads : {1, 4}) {
        // SetUp has already started four workers, so the pool is stopped before it starts again
        // with the count under test.
        kvl::ThreadPool::pool.stop();
        kvl::ThreadPool::pool.start(threads);
        // Made anew for each thread count, because readSolution overwrites the records with the
        // result and the second run must start from the same values.
        auto records = makeRecords(6, 0);
        MinimizeExposureTask t(6, records.data(), samples.data(), int(samples.size()), true, false);
        SolverOptions options;
        options.useHuberLoss = true;
        solverTerminationType code;
        // The run lists and their total length let the solver probe a parameter on its own rows
        // alone. The termination code is not examined; the recovered values decide.
        TrustRegionLM().solve(&t, options, &code, t.pattern(), t.dependencyCount);
        t.readSolution(records.data());
        // Compared in stops: 0.005 allows about 0.35 percent, the same for dark and bright
        // exposures.
        for (size_t i = 0; i < truth.size(); ++i)
            EXPECT_NEAR(std::log2(records[i].exposure), std::log2(truth[i]), 0.005) << "photo " << i;
        // The falloff is compared as a curve and not by coefficient, since the r^2, r^4 and r^6
        // terms can partly stand in for one another.
        for (double r : {0.3, 0.6, 0.9})
            EXPECT_NEAR(vignette(records[1].vignetting, r), vignette(k, r), 0.01) << "radius " << r;
        EXPECT_TRUE(records[3].vignettingOn);
        EXPECT_FALSE(records[3].whiteBalanceOn);
        // Copied out because the task and its parameters end with this pass of the loop.
        solutions.emplace_back(t.params, t.params + t.paramCount);

        // Written through the projection, the correction holds the fitted values.
        kvl::tImageProjection projection;
        projection.setExposureParams(records[3]);
        EXPECT_EQ(projection.exposure->exposure, records[3].exposure);
        EXPECT_TRUE(projection.exposure->vignetting);
        // vig3 takes the r^2 coefficient, the last of the three.
        EXPECT_EQ(projection.exposure->vig3, records[3].vignetting[2]);
    }
    // Exact equality: the number of threads may not change a single bit of the solution.
    EXPECT_EQ(solutions[0], solutions[1]);
}
