// The start-up data and the per-axis weights of the kernels: the invalid
// lines of all four pixel types, the Lanczos tables, the Keys and spline
// weights at their known values, and the integer conversion of results.
#include "resample/KernelPixel.h"
#include "resample/KernelWeights.h"
#include "resample/KernelTestSupport.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace kvl::test {
namespace {

using namespace resample_detail;

// Comparing bits separates -0 from 0, which == treats as equal. memcpy reads them without breaking
// the aliasing rules.
uint32_t floatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// Read while this unit's static objects are initialised: the tables must be
// built before any static initialiser of a user can sample.
const float phase512AtStaticInit = kernelLUTs::sinc16_lut[512 * 4 + 1];
// The order of dynamic initialisation between translation units is unspecified, so a table filled
// by another unit's initialiser could still be zero here. The value is kept so that the test can
// inspect it after start-up.
const unsigned short halfInvalidAtStaticInit = kernelBuffer<pixelHalf>::invalidLine[0].c[3].bits();

TEST(KernelData, TablesAreReadyDuringStaticInitialisation)
{
    // Index 512 * 4 + 1 is the second tap of the halfway row, 0.5625 in the sinc16 table. An
    // unbuilt table would have given 0.
    EXPECT_NEAR(phase512AtStaticInit, 0.5625f, 1e-4f);
    // 0xBC00 is -1 as a half: sign bit set, exponent field 15 (the bias), fraction zero.
    EXPECT_EQ(halfInvalidAtStaticInit, 0xBC00);
}

// --- Invalid lines ---------------------------------------------------------

template <class PX>
void expectInvalidLine(double colour, double alpha)
{
    const PX* line = kernelBuffer<PX>::invalidLine;
    // Once all pixels are known to equal the first, checking the first one's values below covers
    // the whole line.
    for (int i = 0; i < kernelBuffer<PX>::side; ++i) {
        ASSERT_TRUE(samePixel(line[i], line[0])) << "pixel " << i;
    }
    for (int c = 0; c < 3; ++c) EXPECT_EQ(comp(line[0], c), colour);
    EXPECT_EQ(comp(line[0], 3), alpha);
    // Ties the fill value to the test that recognises it: if the two drifted apart, taps outside
    // the image would count as data.
    EXPECT_TRUE(KernelPixel<PX>::noData(line[0]));
}

TEST(KernelData, InvalidLinesHoldTheNoDataPixelOfEveryType)
{
    expectInvalidLine<pixel8>(255, 255);
    expectInvalidLine<pixel16>(65535, 65535);
    // Half and float: colour 1, alpha -1 (not transparent black, which is a
    // valid pixel and would darken every border).
    expectInvalidLine<pixelHalf>(1.0, -1.0);
    EXPECT_EQ(kernelBuffer<pixelHalf>::invalidLine[0].c[3].bits(), 0xBC00);
    expectInvalidLine<pixelFloat>(1.0, -1.0);
}

// --- Lanczos tables ----------------------------------------------------------

struct LutCase {
    const char* name;
    const float* table;
    // Also the row stride: phase p starts at table + p * taps, so a wrong count would misread
    // every row after the first.
    int taps;
};

const LutCase kLuts[] = {
    {"sinc16", kernelLUTs::sinc16_lut, 4},
    {"sinc36", kernelLUTs::sinc36_lut, 6},
    {"sinc64", kernelLUTs::sinc64_lut, 8},
    {"sinc256", kernelLUTs::sinc256_lut, 16},
};

TEST(KernelData, EveryLanczosPhaseSumsToOneAndPhaseZeroIsTheCentralTap)
{
    for (const LutCase& lut : kLuts) {
        SCOPED_TRACE(lut.name);
        // The tap at the sample's own cell: entry 1 of 4, 2 of 6, 3 of 8 and 7 of 16.
        const int centre = lut.taps / 2 - 1;
        for (int p = 0; p < kernelLUTs::phases; ++p) {
            const float* row = lut.table + p * lut.taps;
            // Summed in double so that the additions add no noticeable error of their own to the
            // 1e-6 bound.
            double sum = 0;
            for (int k = 0; k < lut.taps; ++k) sum += row[k];
            ASSERT_NEAR(sum, 1.0, 1e-6) << "phase " << p;
        }
        EXPECT_NEAR(lut.table[centre], 1.0f, 1e-6f);
        // A bound instead of equality, because the sine of a multiple of pi comes out tiny, not
        // zero, in floating point.
        for (int k = 0; k < lut.taps; ++k)
            if (k != centre) EXPECT_LT(std::fabs(lut.table[k]), 1e-6f) << "entry " << k;
    }
}

TEST(KernelData, LanczosTablesAreMirrorSymmetric)
{
    // Phase p and phase 1024 - p are the same window seen from the other side.
    for (const LutCase& lut : kLuts) {
        // Starts at 1 because phase 0 would pair with row 1024, beyond the last phase. Phase 256
        // pairs with 768, entry 0 against entry 3 for four taps; phase 512 pairs with itself,
        // which checks that its row is symmetric.
        for (int p = 1; p < kernelLUTs::phases; ++p) {
            const float* a = lut.table + p * lut.taps;
            const float* b = lut.table + (kernelLUTs::phases - p) * lut.taps;
            for (int k = 0; k < lut.taps; ++k)
                ASSERT_NEAR(a[k], b[lut.taps - 1 - k], 2e-6) << lut.name << " phase " << p << " entry " << k;
        }
    }
}

struct LutRowCase {
    const float* table;
    int taps;
    int phase;
    std::vector<double> weights;
};

TEST(KernelData, LanczosRowsAtKnownPhases)
{
    // Worked for the first row: at distances 0.5 and 1.5 the two-lobe window gives sinc(0.5) *
    // sinc(0.25) = 0.5732 and sinc(1.5) * sinc(0.75) = -0.0637. The four taps add up to 1.019, and
    // dividing by that gives 0.5625 and -0.0625.
    const LutRowCase cases[] = {
        {kernelLUTs::sinc16_lut, 4, 512, {-0.0625, 0.5625, 0.5625, -0.0625}},
        {kernelLUTs::sinc16_lut, 4, 256, {-0.0839, 0.8686, 0.2330, -0.0177}},
        {kernelLUTs::sinc36_lut, 6, 512, {0.0245, -0.1359, 0.6114, 0.6114, -0.1359, 0.0245}},
    };
    for (const LutRowCase& c : cases) {
        const float* row = c.table + c.phase * c.taps;
        // The expected weights are written to four decimals, up to 5e-5 off, so the tolerance sits
        // just above that.
        for (int k = 0; k < c.taps; ++k)
            EXPECT_NEAR(row[k], c.weights[k], 6e-5) << c.taps << " taps, phase " << c.phase << ", entry " << k;
    }
}

// --- Polynomial weights --------------------------------------------------------

template <class W>
std::vector<float> weightsOf(double f)
{
    // compute writes W::taps floats through a bare pointer, so the vector must have its full size
    // beforehand.
    std::vector<float> w(W::taps);
    W::compute(f, w.data());
    return w;
}

struct WeightCase {
    const char* name;
    // Each instance of weightsOf has this one signature, which lets kernels with different tap
    // counts share a table.
    std::vector<float> (*weights)(double);
    double f;
    std::vector<double> expected; // exact fractions
};

// Worked for keys -0.75 at 0.5, with a = -0.75: the inner taps, at distance 0.5, get (a + 2) *
// 0.125 - (a + 3) * 0.25 + 1 = 0.59375. The outer ones, at 1.5, get a * (3.375 - 11.25 + 12 - 4) =
// -0.09375.
const WeightCase kWeightCases[] = {
    {"bilinear", weightsOf<BilinearWeights>, 0.25, {0.75, 0.25}},
    {"keys -0.75", weightsOf<KeysWeights<KeysNormal>>, 0.5, {-0.09375, 0.59375, 0.59375, -0.09375}},
    {"keys -1.0", weightsOf<KeysWeights<KeysSharper>>, 0.5, {-0.125, 0.625, 0.625, -0.125}},
    {"keys -0.5", weightsOf<KeysWeights<KeysSofter>>, 0.5, {-0.0625, 0.5625, 0.5625, -0.0625}},
    {"keys -0.75", weightsOf<KeysWeights<KeysNormal>>, 0.25, {-0.10546875, 0.87890625, 0.26171875, -0.03515625}},
    {"keys -0.75", weightsOf<KeysWeights<KeysNormal>>, 0.0, {0, 1, 0, 0}},
    {"keys -1.0", weightsOf<KeysWeights<KeysSharper>>, 0.0, {0, 1, 0, 0}},
    {"keys -0.5", weightsOf<KeysWeights<KeysSofter>>, 0.0, {0, 1, 0, 0}},
    {"spline16", weightsOf<SplineWeights<Spline16Table>>, 0.5, {-3.0 / 40, 23.0 / 40, 23.0 / 40, -3.0 / 40}},
    {"spline36", weightsOf<SplineWeights<Spline36Table>>, 0.5,
     {3.0 / 152, -9.0 / 76, 91.0 / 152, 91.0 / 152, -9.0 / 76, 3.0 / 152}},
    {"spline64", weightsOf<SplineWeights<Spline64Table>>, 0.5,
     {-3.0 / 568, 9.0 / 284, -9.0 / 71, 341.0 / 568, 341.0 / 568, -9.0 / 71, 9.0 / 284, -3.0 / 568}},
    {"spline16", weightsOf<SplineWeights<Spline16Table>>, 0.0, {0, 1, 0, 0}},
    {"spline36", weightsOf<SplineWeights<Spline36Table>>, 0.0, {0, 0, 1, 0, 0, 0}},
    {"spline64", weightsOf<SplineWeights<Spline64Table>>, 0.0, {0, 0, 0, 1, 0, 0, 0, 0}},
};

TEST(KernelWeights, KnownValues)
{
    for (const WeightCase& c : kWeightCases) {
        const std::vector<float> w = c.weights(c.f);
        // Must stop the test on a mismatch, since the loop indexes both vectors with one counter.
        ASSERT_EQ(w.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < w.size(); ++i) {
            // Within the rounding of one single-precision weight; exact where
            // the value is representable (the Keys and f = 0 rows).
            EXPECT_NEAR(w[i], c.expected[i], 6e-8) << c.name << " at " << c.f << ", tap " << i;
            // The exact check is chosen by the first letter of the name, so renaming a keys or
            // bilinear row would quietly drop it. Spline rows at 0.5 are left out because
            // fractions such as 23/40 have no exact binary form.
            if (c.f == 0.0 || c.name[0] == 'k' || c.name[0] == 'b') EXPECT_EQ(double(w[i]), c.expected[i]);
        }
    }
}

template <class W>
void expectPartitionAndMirror(const char* name)
{
    // Steps of 1/64 make both s and 1 - s exact, so a difference comes from the weights and not
    // from the fractions. The end s = 1 is included: there bilinear gives {0, 1}, the mirror of
    // {1, 0} at s = 0.
    for (int i = 0; i <= 64; ++i) {
        const double s = i / 64.0;
        const std::vector<float> w = weightsOf<W>(s);
        const std::vector<float> m = weightsOf<W>(1.0 - s);
        double sum = 0;
        for (int k = 0; k < W::taps; ++k) {
            sum += w[k];
            EXPECT_NEAR(w[k], m[W::taps - 1 - k], 2e-7) << name << " s " << s << " tap " << k;
        }
        EXPECT_NEAR(sum, 1.0, 1e-6) << name << " s " << s;
    }
}

TEST(KernelWeights, PolynomialWeightsSumToOneAndMirror)
{
    expectPartitionAndMirror<BilinearWeights>("bilinear");
    expectPartitionAndMirror<KeysWeights<KeysNormal>>("keys -0.75");
    expectPartitionAndMirror<KeysWeights<KeysSharper>>("keys -1.0");
    expectPartitionAndMirror<KeysWeights<KeysSofter>>("keys -0.5");
    expectPartitionAndMirror<SplineWeights<Spline16Table>>("spline16");
    expectPartitionAndMirror<SplineWeights<Spline36Table>>("spline36");
    expectPartitionAndMirror<SplineWeights<Spline64Table>>("spline64");
}

#if KVL_RESAMPLE_SSE2
// The Keys weights of both axes in one pass are, bit for bit, those of each
// axis alone: at the ends of the cell, halfway, and at fractions whose
// products round in their last bits.
template <class Form>
void expectBothAxesAsEachAlone(const char* name)
{
    SCOPED_TRACE(name);
    // 1e-300 underflows to zero when squared, 1.0 - 1e-16 rounds to the largest double below 1,
    // and -1e-17 lies just under the cell.
    const double fractions[] = {0.0, 0.5, 1e-300, 1e-17, 0.1, 0.25, 1.0 / 3.0, 0.7071067811865476,
                                0.999999999999, 1.0 - 1e-16, -1e-17, 0.123456789012345678};
    // Crossing all fractions gives the axes different inputs; equal pairs alone would not show
    // weights swapped between x and y.
    for (double fx : fractions)
        for (double fy : fractions) {
            float wx[4], wy[4], ex[4], ey[4];
            KeysWeights<Form>::computeBoth(fx, fy, wx, wy);
            KeysWeights<Form>::compute(fx, ex);
            KeysWeights<Form>::compute(fy, ey);
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(floatBits(wx[k]), floatBits(ex[k])) << fx << " tap " << k;
                EXPECT_EQ(floatBits(wy[k]), floatBits(ey[k])) << fy << " tap " << k;
            }
        }
}

TEST(KernelWeights, KeysWeightsOfBothAxesAtOnceAreEachAxisAlone)
{
    expectBothAxesAsEachAlone<KeysNormal>("normal");
    expectBothAxesAsEachAlone<KeysSharper>("sharper");
    expectBothAxesAsEachAlone<KeysSofter>("softer");
}
#endif

TEST(KernelWeights, SplineSignPatterns)
{
    // Negative lobes are what lets the weight of missing taps go negative.
    const char* patterns[] = {"-++-", "+-++-+", "-+-++-+-"};
    // Leaves out both ends of the cell, where the outer weights vanish and have no sign to check.
    for (int i = 1; i < 64; ++i) {
        const double s = i / 64.0;
        const std::vector<float> w[3] = {weightsOf<SplineWeights<Spline16Table>>(s),
                                         weightsOf<SplineWeights<Spline36Table>>(s),
                                         weightsOf<SplineWeights<Spline64Table>>(s)};
        // Pattern t has one character per tap of w[t]: 4, 6 and 8. A '+' accepts zero as well, as
        // the test is for being negative.
        for (int t = 0; t < 3; ++t)
            for (size_t k = 0; k < w[t].size(); ++k)
                EXPECT_EQ(w[t][k] < 0, patterns[t][k] == '-') << patterns[t] << " s " << s << " tap " << k;
    }
}

// --- Result conversion ------------------------------------------------------------

struct StoreCase {
    float value;
    int expected8;
    int expected16;
};

TEST(KernelPixel, IntegerResultsTruncateAndClamp)
{
    // 256.7 shows both rules at once: clamped to 255 in 8 bits, truncated to 256 in 16. NaN and
    // values such as 1e30 need handling before the cast, since converting them to an integer type
    // directly is undefined in C++.
    const StoreCase cases[] = {
        {254.99f, 254, 254}, {-3.f, 0, 0},       {256.7f, 255, 256},   {0.99f, 0, 0},
        {-0.99f, 0, 0},      {255.f, 255, 255},  {65534.9f, 255, 65534}, {70000.f, 255, 65535},
        {std::nanf(""), 0, 0}, {1e30f, 255, 65535}, {-1e30f, 0, 0},
    };
    for (const StoreCase& c : cases) {
        EXPECT_EQ(int(KernelPixel<pixel8>::store(c.value)), c.expected8) << c.value;
        EXPECT_EQ(int(KernelPixel<pixel16>::store(c.value)), c.expected16) << c.value;
    }
}

TEST(KernelPixel, FloatResultsKeepHighlightsButNoNegativeLight)
{
    // Unlike the integer types, values above 1 pass unchanged; negative sums and NaN become 0.
    EXPECT_EQ(KernelPixel<pixelFloat>::store(1.75f), 1.75f);
    EXPECT_EQ(KernelPixel<pixelFloat>::store(-0.01f), 0.f);
    EXPECT_EQ(KernelPixel<pixelFloat>::store(std::nanf("")), 0.f);
    EXPECT_EQ(float(KernelPixel<pixelHalf>::store(0.5f)), 0.5f);
    EXPECT_EQ(float(KernelPixel<pixelHalf>::store(-2.f)), 0.f);
}

TEST(KernelPixel, OnlyTheExactNoDataAlphaMarksATap)
{
    pixel16 p = makePixel<pixel16>(0.5, 0.5, 0.5);
    // 65280 is 0xFF00, so a test that looked at the high byte alone would wrongly take it for the
    // maximum.
    for (unsigned a : {65280u, 65534u}) {
        p.c[3] = (unsigned short)a;
        EXPECT_FALSE(KernelPixel<pixel16>::noData(p)) << a;
    }
    p.c[3] = 65535;
    EXPECT_TRUE(KernelPixel<pixel16>::noData(p));
    pixel8 q = makePixel<pixel8>(0.5, 0.5, 0.5);
    q.c[3] = 254;
    EXPECT_FALSE(KernelPixel<pixel8>::noData(q));
    pixelHalf h = makePixel<pixelHalf>(0.5, 0.5, 0.5, 0.0); // transparent, but with data
    EXPECT_FALSE(KernelPixel<pixelHalf>::noData(h));
    // -1 is exact in half precision, so the marker survives the conversion from float and can be
    // matched exactly.
    h.c[3] = half(-1.f);
    EXPECT_TRUE(KernelPixel<pixelHalf>::noData(h));
    pixelFloat f = makePixel<pixelFloat>(0.5, 0.5, 0.5, 0.0);
    EXPECT_FALSE(KernelPixel<pixelFloat>::noData(f));
    f.c[3] = -1.f;
    EXPECT_TRUE(KernelPixel<pixelFloat>::noData(f));
}

} // namespace
} // namespace kvl::test
