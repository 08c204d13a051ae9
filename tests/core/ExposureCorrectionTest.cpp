// Response model and exposure correction: the published table, the shape and
// caching of the response curves, the derived tables, the pixel corrections
// and the per-thread dither.
#include "core/ExposureCorrection.h"
#include "core/InvEMoR.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

using namespace kvl;
using namespace kvl::ZTRegistration;

namespace {
using Curve = std::vector<double>;

// Returns a fresh copy of the inverse curve, so later calls with other coefficients can't alter a
// result a test still holds.
Curve inverseCurve(const double* coefficients)
{
    Curve c(InvEMoR::samples);
    InvEMoR::createInvEMoRLut(c.data(), coefficients, 0);
    return c;
}

// Builds the inverse curve first and hands it to the four-argument overload along with the buffer
// for the forward curve. The concurrent test keeps the same order.
Curve forwardCurve(const double* coefficients)
{
    Curve inv = inverseCurve(coefficients), c(InvEMoR::samples);
    InvEMoR::createInvEMoRLut(inv.data(), c.data(), coefficients, 0);
    return c;
}

// Reads a curve at x in 0..1 by linear interpolation. x = 0.5 gives position 511.5, the average of
// entries 511 and 512. Capping i at 1022 keeps i + 1 inside the table: x = 1 then reads entry 1023
// with weight 1.
double at(const Curve& c, double x)
{
    const double pos = std::clamp(x, 0.0, 1.0) * 1023;
    const int i = std::min(int(pos), 1022);
    return c[i] + (c[i + 1] - c[i]) * (pos - i);
}

const double kCoefficientSets[][5] = {
    {3.55, -0.6, 0.17, -0.03, 0.0},  // the record's default
    {3.55, -0.6, 0.17, 0.1, -0.03},  // the stitcher's default
    {0, 0, 0, 0, 0},                 // the mean curve alone
    {-4, 2, 1, -1, 0.5},
    {40, -30, 20, 10, -10},          // far outside any fit: must still give a usable curve
};
} // namespace

TEST(InvEMoR, TableHoldsThePublishedCurves)
{
    EXPECT_EQ(InvEMoR::g0[0], 0.0);
    EXPECT_EQ(InvEMoR::g0[1], 0.001477256);
    EXPECT_EQ(InvEMoR::g0[512], 0.2496098);
    EXPECT_EQ(InvEMoR::g0[1023], 1.0);
    EXPECT_EQ(InvEMoR::hinv[0][0], 0.0);
    EXPECT_EQ(InvEMoR::hinv[0][1], -0.0003706679);
    EXPECT_EQ(InvEMoR::hinv[0][2], -0.0006814894);
    // Basis curves that are zero at both ends leave the end values 0 and 1 of g0 unchanged when
    // added to it, whatever their weights.
    for (int j = 0; j < InvEMoR::basisCount; ++j) {
        EXPECT_EQ(InvEMoR::hinv[j][0], 0.0) << j;
        EXPECT_EQ(InvEMoR::hinv[j][1023], 0.0) << j;
    }
    for (int i = 1; i < InvEMoR::samples; ++i)
        ASSERT_GT(InvEMoR::g0[i], InvEMoR::g0[i - 1]) << i;
}

TEST(InvEMoR, CurvesAreIncreasingBoundedAndInverseToEachOther)
{
    for (const auto& coefficients : kCoefficientSets) {
        const Curve inv = inverseCurve(coefficients);
        const Curve fwd = forwardCurve(coefficients);
        for (const Curve* c : {&inv, &fwd}) {
            for (int i = 0; i < InvEMoR::samples; ++i) {
                ASSERT_GE((*c)[i], 0.0);
                ASSERT_LE((*c)[i], 1.0);
                if (i > 0) {
                    // Every step must lie between about 0.0001 and 0.01. The lower bound keeps the
                    // curve strictly increasing, so it can be inverted even for extreme
                    // coefficients; 1e-12 allows for rounding.
                    ASSERT_GE((*c)[i] - (*c)[i - 1], 0.1 / 1024 - 1e-12) << i;
                    ASSERT_LE((*c)[i] - (*c)[i - 1], 10.0 / 1024 + 1e-12) << i;
                }
            }
        }
        // Away from the ends (where the step bounds bend the curves) the
        // forward curve undoes the inverse one.
        for (double value = 0.1; value < 0.9; value += 0.05)
            EXPECT_NEAR(at(fwd, at(inv, value)), value, 0.01) << coefficients[0] << " at " << value;
    }
    // The mean curve alone is the published g0 (already monotone).
    const double zero[5] = {0, 0, 0, 0, 0};
    const Curve mean = inverseCurve(zero);
    EXPECT_NEAR(mean[512], 0.2496098, 1e-12);
}

TEST(InvEMoR, CachesAnswerRepeatsAndRecomputeOnAnyChange)
{
    double c[5] = {1.25, -0.5, 0.25, 0.125, -0.0625};
    const Curve first = inverseCurve(c);
    // Read after the first call, so it doesn't matter whether that call built the curve or found
    // it cached.
    const uint64_t built = InvEMoR::inverseBuilds();
    const Curve again = inverseCurve(c);
    EXPECT_EQ(InvEMoR::inverseBuilds(), built);
    EXPECT_EQ(first, again);
    for (int j = 0; j < 5; ++j) {
        double changed[5];
        std::memcpy(changed, c, sizeof c);
        // One coefficient changes at a time, for example 1.25 to 1.75 in the first round. Exactly
        // one more build per round shows that each of the five takes part in the cache comparison.
        changed[j] += 0.5;
        const Curve other = inverseCurve(changed);
        EXPECT_EQ(InvEMoR::inverseBuilds(), built + 1 + j) << j;
        EXPECT_NE(other, first) << j;
    }
    const uint64_t fwdBuilt = InvEMoR::forwardBuilds();
    forwardCurve(c);
    forwardCurve(c);
    // The first call builds and the second is answered from the cache. forwardCurve also requests
    // the inverse curve, which has its own counter and doesn't disturb this one.
    EXPECT_EQ(InvEMoR::forwardBuilds(), fwdBuilt + 1);
    InvEMoR::invalidateCaches();
    forwardCurve(c);
    EXPECT_EQ(InvEMoR::forwardBuilds(), fwdBuilt + 2);
}

// Threads that alternate between coefficient sets must always receive the
// complete curve of their own coefficients, never a mix of two.
TEST(InvEMoR, ConcurrentCallersNeverSeeAPartlyWrittenCurve)
{
    const int kSets = 3;
    std::vector<Curve> expectedInv, expectedFwd;
    // The reference curves are computed before any thread starts, so no concurrent call can affect
    // them. The index s + 1 skips the first coefficient set.
    for (int s = 0; s < kSets; ++s) {
        expectedInv.push_back(inverseCurve(kCoefficientSets[s + 1]));
        expectedFwd.push_back(forwardCurve(kCoefficientSets[s + 1]));
    }
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            Curve inv(InvEMoR::samples), fwd(InvEMoR::samples);
            for (int round = 0; round < 300; ++round) {
                // Threads 0, 1 and 2 ask for sets 0, 1 and 2 in round 0, and each moves to the
                // next set in every round, so cached curves are replaced while other threads want
                // them.
                const int s = (round + t) % kSets;
                InvEMoR::createInvEMoRLut(inv.data(), kCoefficientSets[s + 1], 0);
                InvEMoR::createInvEMoRLut(inv.data(), fwd.data(), kCoefficientSets[s + 1], 0);
                // The comparison is exact, so a single entry from another set counts as a
                // mismatch.
                if (inv != expectedInv[s] || fwd != expectedFwd[s])
                    ++mismatches;
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(ExposureCorrection, DefaultsKeepValues)
{
    ExposureCorrection e;
    EXPECT_EQ(e.invExposure, 1.0);
    ASSERT_NE(e.lut8G, nullptr);
    for (int v = 0; v < 256; ++v) {
        EXPECT_NEAR(e.lut8G[v], v, 1) << v;
        // With default settings the three channels share one response, so their tables must agree
        // exactly and not just within the rounding of 1.
        EXPECT_EQ(e.lut8R[v], e.lut8G[v]);
        EXPECT_EQ(e.lut8B[v], e.lut8G[v]);
    }
    for (unsigned value : {0u, 1000u, 20000u, 40000u, 65535u}) {
        pixel16 px{{uint16_t(value), uint16_t(value), uint16_t(value), 0}};
        e.apply16bit_i(px, 0.3);
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(px.c[ch], value, 256) << value; // one 8-bit step
        EXPECT_EQ(px.c[3], 0);
    }
}

TEST(ExposureCorrection, LevelsAreClampedAndOrdered)
{
    struct Case {
        // White is held to 1..255 and black to 0..white - 1, with white taking precedence: 200 and
        // 100 become 99 and 100, and 0 and 0 become 0 and 1.
        int black, white, storedBlack, storedWhite;
    } cases[] = {{300, 255, 254, 255}, {0, 0, 0, 1}, {200, 100, 99, 100}, {-5, 400, 0, 255}, {10, 200, 10, 200}};
    for (const Case& c : cases) {
        ExposureCorrection e;
        e.blackLevel = c.black;
        e.whiteLevel = c.white;
        e.updateLUTs();
        EXPECT_EQ(e.blackLevel, c.storedBlack) << c.black << "," << c.white;
        EXPECT_EQ(e.whiteLevel, c.storedWhite) << c.black << "," << c.white;
        // The stored levels differ by at least 1, so the divisor is never zero. Levels 10 and 200
        // give 255 / 190, about 1.34, and 254 and 255 give 255.
        EXPECT_DOUBLE_EQ(e.levelScale, 255.0 / (c.storedWhite - c.storedBlack));
        for (int i = 1; i < ExposureCorrection::kLutSize; ++i)
            ASSERT_GE(e.response8[i], e.response8[i - 1]);
    }
}

TEST(ExposureCorrection, DerivedFactors)
{
    ExposureCorrection e;
    e.exposure = 0;
    e.gain = 0;
    e.updateLUTs();
    EXPECT_EQ(e.effExposure, 0.0);
    // An effective exposure of 0 has no reciprocal, so the inverse falls back to 1.
    EXPECT_EQ(e.invExposure, 1.0);

    e.exposure = 2;
    e.strength = 0.5;
    e.gain = 1.5;
    e.gain2 = 2;
    e.whiteBalance[0] = 1.2;
    e.alignWB[0] = 2;
    e.referenceWB[0] = 0.6;
    e.whiteBalance[2] = 0.9;
    e.updateLUTs();
    // Strength blends the exposure towards 1 before the gains multiply it: 2 at half strength is
    // 1.5, and times 1.5 and 2 that makes 4.5.
    EXPECT_DOUBLE_EQ(e.effExposure, (2 * 0.5 + 0.5) * 1.5 * 2);
    // alignWB[0] is already 2 but has no effect until useAlignWB is set. The factor is 2 here and
    // 4 after the switch.
    EXPECT_DOUBLE_EQ(e.redFactor, 1.2 / 0.6);
    EXPECT_DOUBLE_EQ(e.blueFactor, 0.9);
    e.useAlignWB = true;
    e.updateLUTs();
    EXPECT_DOUBLE_EQ(e.redFactor, 1.2 * 2 / 0.6);
    // A red factor above 1 darkens red against green.
    for (int v = 40; v < 250; v += 30)
        EXPECT_LT(e.lut8R[v], e.lut8G[v]) << v;
}

TEST(ExposureCorrection, NoDataPixelsBecomeWhiteNoData)
{
    ExposureCorrection e;
    // 65280 is 255 * 256, the lowest 16-bit alpha whose high byte is 255, and it marks a pixel
    // without data. One less, as in the next pixel, still counts as data.
    pixel16 p16{{100, 200, 300, 65280}};
    e.apply16bit_i(p16, 0);
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_EQ(p16.c[ch], 65535);
    pixel16 kept{{100, 200, 300, 65279}};
    e.apply16bit_i(kept, 0);
    EXPECT_EQ(kept.c[3], 65279);
    pixel8 p8{{1, 2, 3, 255}};
    e.apply8bit_dithered(p8, 0);
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_EQ(p8.c[ch], 255);
}

TEST(ExposureCorrection, VignettingBrightensTowardsTheCornersAndIsFloored)
{
    ExposureCorrection e;
    e.vignetting = true;
    e.vig1 = 0;
    e.vig2 = 0;
    e.vig3 = -0.5; // the corners received half the light
    e.updateLUTs();
    ASSERT_NE(e.lut8vG, nullptr);
    // The last entry belongs to radius 1, the corner, where the factor is 1 - 0.5.
    EXPECT_NEAR(e.vignetteLut[1023], 0.5, 1e-12);
    pixel16 centre{{20000, 20000, 20000, 0}}, corner{{20000, 20000, 20000, 0}};
    e.apply16bit_i(centre, 0);
    e.apply16bit_i(corner, 1.0);
    EXPECT_NEAR(centre.c[1], 20000, 70);
    EXPECT_GT(corner.c[1], centre.c[1] + 5000);
    // 8-bit table: ring 256 is the corner, ring 0 the centre.
    EXPECT_GT(e.lut8vG[256 * 256 + 100], e.lut8vG[100]);

    e.vig3 = -5; // 1 - 5 r^2 drops below 0.01: held there
    e.updateLUTs();
    EXPECT_DOUBLE_EQ(e.vignetteLut[1023], 0.01);
    e.strength = 0.5;
    e.updateLUTs();
    // The floor applies before strength does, giving 0.505. Blending first would give -4 * 0.5 +
    // 0.5 = -1.5, which the floor would then turn into 0.01.
    EXPECT_DOUBLE_EQ(e.vignetteLut[1023], 0.01 * 0.5 + 0.5);
}

TEST(ExposureCorrection, DitherStartsFromTheSeedOnEveryThread)
{
    // The first step from 12345678 is 733229785, q = 11188 / 32767.
    std::thread([] {
        // The check needs a new thread, because the test thread's own state may have been advanced
        // by earlier corrections.
        EXPECT_EQ(ExposureCorrection::ditherState(), 12345678u);
        EXPECT_EQ(ExposureCorrection::nextDither(), 733229785u);
        EXPECT_EQ((ExposureCorrection::ditherState() >> 16) & 0x7FFF, 11188u);
    }).join();

    // With q = 0.34144 a channel at p = 10.5 rounds up and one at 10.2 down:
    // make the inverse response send byte value v to exactly p / 1023.
    for (const double p : {10.5, 10.2}) {
        std::thread([p] {
            ExposureCorrection e;
            // With each entry holding its own index, the output byte shows directly which of the
            // two neighbouring entries the dither picked.
            for (int i = 0; i < ExposureCorrection::kLutSize; ++i)
                e.response8[i] = uint8_t(i & 0xFF);
            // The inverse table has four entries per byte value, so value 7 is at index 28. The
            // fraction 0.5 exceeds q and gives 11, while 0.2 stays below it and gives 10.
            e.invResponseLut[4 * 7] = p / 1023;
            pixel8 px{{255, 255, 7, 0}}; // red first; blue and green are >= 1 and take no step
            e.invResponseLut[4 * 255] = 1.0;
            e.apply8bit_dithered(px, 0);
            EXPECT_EQ(px.c[2], p == 10.5 ? 11 : 10);
            // Still one step from the seed, which proves that the two saturated channels didn't
            // advance the state.
            EXPECT_EQ(ExposureCorrection::ditherState(), 733229785u);
        }).join();
    }
}

TEST(ExposureCorrection, DitherStateIsPerThread)
{
    // Each thread corrects the same pixels; with one state per thread every
    // thread sees exactly the sequence a lone thread sees.
    ExposureCorrection e;
    e.exposure = 1.37;
    // The tables must be finished before the threads start, since all of them use the same object.
    e.updateLUTs();
    auto run = [&e](std::vector<uint8_t>& out) {
        for (int i = 0; i < 20000; ++i) {
            pixel8 px{{uint8_t(i % 251), uint8_t(i % 239), uint8_t(i % 233), 0}};
            e.apply8bit_dithered(px, 0.5);
            out.push_back(px.c[0]);
            out.push_back(px.c[1]);
            out.push_back(px.c[2]);
        }
    };
    std::vector<uint8_t> alone;
    // The reference run gets its own thread so that it starts from the seed, like the threads it
    // is compared with.
    std::thread([&] { run(alone); }).join();
    // Sized in advance, so the references handed to the threads stay valid and each thread fills
    // its own vector.
    std::vector<std::vector<uint8_t>> results(6);
    std::vector<std::thread> threads;
    for (auto& r : results)
        threads.emplace_back([&run, &r] { run(r); });
    for (auto& t : threads)
        t.join();
    for (const auto& r : results)
        EXPECT_EQ(r, alone);
}

TEST(ExposureCorrection, DitherKeepsTheMeanOfTheExactValue)
{
    ExposureCorrection e;
    e.exposure = 1.6;
    e.updateLUTs();
    for (int value : {30, 90, 160}) {
        double sum = 0;
        const int n = 20000;
        for (int i = 0; i < n; ++i) {
            pixel8 px{{uint8_t(value), uint8_t(value), uint8_t(value), 0}};
            e.apply8bit_dithered(px, 0);
            sum += px.c[1];
        }
        // Repeats the correction without rounding: undo the response, divide by the exposure and
        // scale to table positions. Since the inverse response is at most 1, p stays below 640 and
        // lo + 1 is a valid index.
        const double p = e.invResponseLut[4 * value] / 1.6 * 1023;
        const int lo = int(std::floor(p));
        // The fraction of p is the chance of rounding up, so the mean is the interpolated value.
        // At p = 10.25, a quarter of the pixels take entry 11 and the rest entry 10.
        const double expected = e.response8[lo] + (e.response8[lo + 1] - e.response8[lo]) * (p - lo);
        EXPECT_NEAR(sum / n, expected, 0.05) << value;
    }
}
