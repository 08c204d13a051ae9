// The SSE2 accumulation of the kernels against the scalar one: every kernel,
// pixel type and wrap flag must give bit-identical pixels, inside the image,
// across its borders and around taps without data.
#include "resample/KernelFrame.h"
#include "resample/KernelWeights.h"
#include "resample/KernelTestSupport.h"

#include <limits>

namespace kvl::test {
namespace {

using namespace resample_detail;

// About one pixel in eleven, where a draw divides by 11, loses its data. Both accumulations read
// the same finished image, so the order in which the compiler evaluates the rng.unit() arguments
// cannot cause a mismatch.
template <class PX>
std::unique_ptr<tbaseImageData> imageWithHoles(int w, int h, uint32_t seed)
{
    Lcg rng(seed);
    return makeImage<PX>(w, h, [&](int, int) {
        PX p = makePixel<PX>(rng.unit(), rng.unit(), rng.unit(), rng.unit());
        if (rng.next() % 11 == 0) setInvalid(p);
        return p;
    });
}

// Weights and rule fix the scalar kernel at compile time, while mode looks up the other one
// through kernelOf. The two must name the same kernel, or the comparison is meaningless.
template <class PX, bool wrap, class Weights, AlphaRule rule>
void expectScalarEqualsVector(int mode)
{
    const int w = 37, h = 29;
    auto img = imageWithHoles<PX>(w, h, 1234 + mode);
    Lcg rng(mode);
    for (int i = 0; i < 4000; ++i) {
        // With unit() between 0 and 1, x runs from -1.2 to 37.2 without wrap and to 74.2 with it,
        // so wrapped positions pass through a second copy of the image. y stays between -1.2 and
        // 29.2 either way.
        const double x = -1.2 + rng.unit() * ((wrap ? 2 * w : w) + 1.4);
        const double y = -1.2 + rng.unit() * (h + 1.4);
        PX scalar, vector;
        sampleSeparable<PX, wrap, Weights, rule, false>(*img, x, y, scalar);
        (img.get()->*kernelOf<PX, wrap>(mode))(x, y, vector);
        ASSERT_TRUE(samePixel(scalar, vector))
            << "mode " << mode << " x " << x << " y " << y << ": " << describe(scalar) << " vs " << describe(vector);
    }
}

template <class Weights, AlphaRule rule>
void compareKernel(int mode)
{
    // A failed ASSERT leaves just the helper it is in, so the remaining pixel types still run; the
    // trace tells which kernel failed.
    SCOPED_TRACE("mode " + std::to_string(mode));
    expectScalarEqualsVector<pixel8, false, Weights, rule>(mode);
    expectScalarEqualsVector<pixel8, true, Weights, rule>(mode);
    expectScalarEqualsVector<pixel16, false, Weights, rule>(mode);
    expectScalarEqualsVector<pixel16, true, Weights, rule>(mode);
    expectScalarEqualsVector<pixelHalf, false, Weights, rule>(mode);
    expectScalarEqualsVector<pixelHalf, true, Weights, rule>(mode);
    expectScalarEqualsVector<pixelFloat, false, Weights, rule>(mode);
    expectScalarEqualsVector<pixelFloat, true, Weights, rule>(mode);
}

TEST(KernelVector, MatchesScalarAccumulationBitForBit)
{
    // On a tie at 0.5 this rule takes the alpha of the upper tap, where nearestLower takes the
    // lower one. Modes 1 and 2 share their weights and differ in the alpha rule alone.
    compareKernel<BilinearWeights, AlphaRule::nearestUpper>(0);
    compareKernel<KeysWeights<KeysNormal>, AlphaRule::nearestLower>(1);
    compareKernel<KeysWeights<KeysNormal>, AlphaRule::filtered>(2);
    compareKernel<KeysWeights<KeysSharper>, AlphaRule::nearestLower>(3);
    compareKernel<KeysWeights<KeysSofter>, AlphaRule::nearestLower>(4);
    compareKernel<LanczosWeights<4>, AlphaRule::nearestLower>(5);
    compareKernel<LanczosWeights<6>, AlphaRule::nearestLower>(6);
    compareKernel<LanczosWeights<8>, AlphaRule::nearestLower>(7);
    compareKernel<LanczosWeights<16>, AlphaRule::nearestLower>(8);
    compareKernel<SplineWeights<Spline16Table>, AlphaRule::nearestLower>(9);
    compareKernel<SplineWeights<Spline36Table>, AlphaRule::nearestLower>(10);
    compareKernel<SplineWeights<Spline64Table>, AlphaRule::nearestLower>(11);
}

#if KVL_RESAMPLE_SSE2
// The four-lane integer store against the one-lane one, on every kind of
// value a sum can take: negative, fractional, at and beyond the maximum,
// infinite and not a number.
template <class PX>
void expectVectorStoreMatchesScalar()
{
    using P = KernelPixel<PX>;
    const float inf = std::numeric_limits<float>::infinity();
    // 32767.5 and 32768 straddle the signed 16-bit maximum, where SSE2's signed pack from 32 to 16
    // bits begins to saturate.
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), -inf, -1e10f, -70000.f, -0.7f, -0.f, 0.f, 0.3f,
                            1.f, 199.99998f, 254.99f, 255.f, 255.5f, 256.7f, 1000.f, 32767.5f, 32768.f, 65534.9f,
                            65535.f, 65536.f, 1e10f, inf};
    const int n = int(std::size(values));
    for (int i = 0; i < n; ++i) {
        // The offsets differ modulo 22, so over the loop each value visits each lane once. For i =
        // 0 the lanes hold NaN, -0, 255 and 65534.9.
        const float v[4] = {values[i], values[(i + 5) % n], values[(i + 11) % n], values[(i + 17) % n]};
        PX out;
        TapVector<PX>::store(v, out);
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_EQ(double(out.c[ch]), double(P::store(v[ch]))) << "value " << v[ch];
    }
}

TEST(KernelVector, IntegerStoreMatchesScalarStore)
{
    expectVectorStoreMatchesScalar<pixel8>();
    expectVectorStoreMatchesScalar<pixel16>();
}
#endif

} // namespace
} // namespace kvl::test
