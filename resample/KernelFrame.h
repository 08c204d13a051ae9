// The frame every resampling kernel shares, in-memory and disk-streamed
// alike: acceptance of the position, the N x N neighbourhood (read in place,
// through the invalid line for rows outside the image, or copied into the
// calling thread's scratch block where columns leave the image), the skipping
// of taps without data, the separable single-precision accumulation, the
// renormalisation of the missing weight and the conversion into the output
// pixel. A kernel adds only its weights (a Weights policy) and its alpha
// rule; the image family adds only how a row is fetched and released (a row
// access, chosen by the image class). Hot path: no allocation, no lock of its
// own, no virtual call; safe on any number of threads at once.
#pragma once

#include "core/ImageData.h"
#include "resample/KernelBuffer.h"
#include "resample/KernelPixel.h"
#include "resample/KernelRows.h"
#include "resample/TapVector.h"

#include <type_traits>

namespace kvl {
namespace resample_detail {

// Missing weight up to which a sample is still renormalised. Slightly above
// one half, so that a 4-tap kernel half a pixel beyond the last column or row
// (exactly half of its weight outside) still delivers.
constexpr double kMaxInvalidWeight = 0.5001;
// The alpha-filtering kernel accepts strictly less missing weight than this.
constexpr float kMaxInvalidWeightAlpha = 0.25f;

// How the output alpha is chosen.
enum class AlphaRule {
    nearestLower, // nearest central tap, a fraction of exactly 0.5 keeps the lower index
    nearestUpper, // the same, but 0.5 takes the upper index (2-tap kernel)
    filtered,     // alpha summed like a colour (alpha-filtering kernel)
};

// Position test. Written with negated comparisons so that a NaN coordinate
// rejects. With wrap, x may reach up to twice the width. An empty image has
// no row to read: every tap would be missing, so it rejects at once.
template <bool wrap>
inline bool acceptPosition(double x, double y, int w, int h)
{
    if (w <= 0 || h <= 0) return false;
    if (!(x >= -1.0) || !(y >= -1.0) || !(y < h)) return false;
    if (!wrap) return x < w;
    const double xw = x >= w ? x - w : x;
    return xw < w;
}

// Fills rows[k] with a pointer to the first tap of neighbourhood row k.
// c0, r0: image column and row of tap (0, 0). Every row inside the image is
// fetched once through `access`, top to bottom; rows outside never are.
template <class PX, bool wrap, int N, class Image, class Access>
inline void gatherNeighbourhood(const Image& img, Access& access, int c0, int r0, const PX* rows[N])
{
    const int w = img.width;
    const int h = img.height;
    const PX* invalid = kernelBuffer<PX>::invalidLine;
    if (c0 >= 0 && c0 <= w - N) {
        // Columns inside: rows are read in place, rows outside from the
        // invalid line (its first N pixels are all invalid pixels).
        for (int k = 0; k < N; ++k) {
            const int r = r0 + k;
            rows[k] = (r >= 0 && r < h) ? access.template fetch<PX>(r) + c0 : invalid;
        }
        return;
    }
    // A column lies outside: copy the neighbourhood into this thread's block.
    // With wrap every column is moved once by the width; only an image
    // narrower than the taps before the base cell keeps columns outside.
    int cols[N];
    int c = c0;
    for (int j = 0; j < N; ++j, ++c) {
        if (wrap) {
            if (c < 0)
                c += w;
            else if (c >= w)
                c -= w;
        }
        cols[j] = (c >= 0 && c < w) ? c : -1;
    }
    static_assert(N <= kernelBuffer<PX>::rows, "neighbourhood taller than the scratch block");
    PX* block = kernelBuffer<PX>::buffer;
    for (int k = 0; k < N; ++k) {
        const int r = r0 + k;
        if (r < 0 || r >= h) {
            rows[k] = invalid;
            continue;
        }
        const PX* src = access.template fetch<PX>(r);
        PX* dst = block + k * kernelBuffer<PX>::side;
        for (int j = 0; j < N; ++j) dst[j] = cols[j] >= 0 ? src[cols[j]] : invalid[0];
        rows[k] = dst;
    }
}

// Sums of one neighbourhood, in single precision: per row the valid taps
// times their column weight, left to right, then the rows times their row
// weight, top to bottom; taps without data add their weight to the invalid
// weight instead. `channels` is 3, or 4 when alpha is filtered too.
struct TapSums {
    float v[4] = {0.f, 0.f, 0.f, 0.f};
    float invalidWeight = 0.f;
    bool anyInvalid = false;
};

template <class PX, int N, int channels>
inline void accumulateScalar(const PX* const rows[N], const float wx[N], const float wy[N], TapSums& sums)
{
    using P = KernelPixel<PX>;
    for (int k = 0; k < N; ++k) {
        const PX* row = rows[k];
        float s[4] = {0.f, 0.f, 0.f, 0.f};
        for (int j = 0; j < N; ++j) {
            const PX& p = row[j];
            if (P::noData(p)) {
                sums.invalidWeight += wy[k] * wx[j];
                sums.anyInvalid = true;
                continue;
            }
            for (int ch = 0; ch < channels; ++ch) s[ch] += P::value(p.c[ch]) * wx[j];
        }
        for (int ch = 0; ch < channels; ++ch) sums.v[ch] += wy[k] * s[ch];
    }
}

// The same sums with the four components of a tap in one SSE2 register. Each
// lane performs exactly the scalar operations in the scalar order (separate
// multiply and add, no fused multiply-add), so the results are bit-identical;
// the alpha lane is simply not used by kernels that do not filter alpha.
template <class PX, int N>
inline void accumulateVector(const PX* const rows[N], const float wx[N], const float wy[N], TapSums& sums)
{
#if KVL_RESAMPLE_SSE2
    using P = KernelPixel<PX>;
    __m128 v = _mm_setzero_ps();
    for (int k = 0; k < N; ++k) {
        const PX* row = rows[k];
        __m128 s = _mm_setzero_ps();
        for (int j = 0; j < N; ++j) {
            const PX& p = row[j];
            if (P::noData(p)) {
                sums.invalidWeight += wy[k] * wx[j];
                sums.anyInvalid = true;
                continue;
            }
            s = _mm_add_ps(s, _mm_mul_ps(TapVector<PX>::load(p), _mm_set1_ps(wx[j])));
        }
        v = _mm_add_ps(v, _mm_mul_ps(_mm_set1_ps(wy[k]), s));
    }
    _mm_storeu_ps(sums.v, v);
#else
    accumulateScalar<PX, N, 4>(rows, wx, wy, sums);
#endif
}

// The sums of a 4 x 4 neighbourhood of 8-bit taps none of which lacks data,
// as accumulateVector forms them (the same products and sums in the same
// order), with each row's four taps taken in one 16-byte load and no test
// per tap. False, and nothing summed, where a tap lacks data.
template <class PX, int N>
inline bool accumulateAllValid(const PX* const[N], const float[N], const float[N], TapSums&)
{
    return false;
}

#if KVL_RESAMPLE_SSE2
template <>
inline bool accumulateAllValid<pixel8, 4>(const pixel8* const rows[4], const float wx[4], const float wy[4],
                                          TapSums& sums)
{
    // Every row pointer reaches at least four taps: the photo's row, the
    // invalid line or the scratch block.
    __m128i r[4];
    __m128i full = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi8(char(0xFF));
    for (int k = 0; k < 4; ++k) {
        r[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k]));
        full = _mm_or_si128(full, _mm_cmpeq_epi8(r[k], ones));
    }
    if (_mm_movemask_epi8(full) & 0x8888) // an alpha byte of 255
        return false;
    const __m128i zero = _mm_setzero_si128();
    const __m128 w0 = _mm_set1_ps(wx[0]), w1 = _mm_set1_ps(wx[1]), w2 = _mm_set1_ps(wx[2]), w3 = _mm_set1_ps(wx[3]);
    __m128 v = _mm_setzero_ps();
    for (int k = 0; k < 4; ++k) {
        const __m128i lo = _mm_unpacklo_epi8(r[k], zero), hi = _mm_unpackhi_epi8(r[k], zero);
        __m128 s = _mm_setzero_ps();
        s = _mm_add_ps(s, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero)), w0));
        s = _mm_add_ps(s, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero)), w1));
        s = _mm_add_ps(s, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero)), w2));
        s = _mm_add_ps(s, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero)), w3));
        v = _mm_add_ps(v, _mm_mul_ps(_mm_set1_ps(wy[k]), s));
    }
    _mm_storeu_ps(sums.v, v);
    return true;
}
#endif

// Whether a Weights policy computes both axes at once.
template <class W, class = void>
struct ComputesBoth : std::false_type {};
template <class W>
struct ComputesBoth<W, std::void_t<decltype(&W::computeBoth)>> : std::true_type {};

// The weights of both axes: Weights::compute for each, or their joint pass.
template <class Weights>
inline void axisWeights(double fx, double fy, float* wx, float* wy)
{
    if constexpr (ComputesBoth<Weights>::value) {
        Weights::computeBoth(fx, fy, wx, wy);
    } else {
        Weights::compute(fx, wx);
        Weights::compute(fy, wy);
    }
}

// One sample of an N x N separable kernel. Weights::compute(f, w) fills the N
// single-precision weights of one axis from the fraction f (double). The
// vector flag picks the SSE2 accumulation (the default where available) or
// the scalar one it is tested against.
template <class PX, bool wrap, class Weights, AlphaRule alphaRule, bool vector = kVectorTaps, class Image>
inline void sampleSeparable(const Image& img, double x, double y, PX& out)
{
    using P = KernelPixel<PX>;
    constexpr int N = Weights::taps;
    // Declared before the first return, so that every row it fetches is
    // released after `out` is written, on every way out.
    RowAccess<Image, N> access(img);
    if (!acceptPosition<wrap>(x, y, img.width, img.height) || !access.template holds<PX>()) {
        out = kernelBuffer<PX>::invalidLine[0];
        return;
    }
    constexpr int a = N / 2 - 1; // taps before the base cell
    const int x0 = int(x + N) - N;
    const int y0 = int(y + N) - N;
    const double fx = x - x0;
    const double fy = y - y0;
    float wx[N], wy[N];
    axisWeights<Weights>(fx, fy, wx, wy);

    const PX* rows[N];
    gatherNeighbourhood<PX, wrap, N>(img, access, x0 - a, y0 - a, rows);

    constexpr int channels = alphaRule == AlphaRule::filtered ? 4 : 3;
    TapSums sums;
    if (!vector)
        accumulateScalar<PX, N, channels>(rows, wx, wy, sums);
    else if (!accumulateAllValid<PX, N>(rows, wx, wy, sums))
        accumulateVector<PX, N>(rows, wx, wy, sums);
    float* v = sums.v;
    const float invalidWeight = sums.invalidWeight;
    const bool anyInvalid = sums.anyInvalid;

    if (anyInvalid) {
        const double iw = invalidWeight;
        const bool accepted = alphaRule == AlphaRule::filtered ? invalidWeight < kMaxInvalidWeightAlpha
                                                                : iw <= kMaxInvalidWeight;
        if (!accepted) { // also a NaN weight
            out = kernelBuffer<PX>::invalidLine[0];
            return;
        }
        const float f = float(1.0 / (1.0 - iw));
        for (int ch = 0; ch < channels; ++ch) v[ch] *= f;
    }

    // Every tap of a surviving sample that filters alpha carried data, so
    // the sample does too, however far the cubic overshoots towards full
    // transparency. Otherwise the nearest central tap lends its alpha
    // unchanged, also when it has no data: the sample then carries colour
    // but is itself a pixel without data.
    typename PX::component_type alpha;
    if (alphaRule == AlphaRule::filtered) {
        alpha = P::storeFilteredAlpha(v[3]);
    } else {
        const bool upper = alphaRule == AlphaRule::nearestUpper;
        const int ay = a + ((upper ? fy >= 0.5 : fy > 0.5) ? 1 : 0);
        const int ax = a + ((upper ? fx >= 0.5 : fx > 0.5) ? 1 : 0);
        alpha = rows[ay][ax].c[3];
    }
#if KVL_RESAMPLE_SSE2
    if constexpr (vector && TapVector<PX>::vectorStore) {
        TapVector<PX>::store(v, out); // the alpha lane is replaced below
        out.c[3] = alpha;
        return;
    }
#endif
    for (int ch = 0; ch < 3; ++ch) out.c[ch] = P::store(v[ch]);
    out.c[3] = alpha;
}

} // namespace resample_detail
} // namespace kvl

// Defines kernel member NAME of the sampling base from the weights and the
// alpha rule of interpolation mode MODE (KernelModes.h) and instantiates it
// for both image families, the four BGRA pixel types and wrap off and on
// (used once per kernel, in the resample/ source that owns it).
#define KVL_RESAMPLE_KERNEL_FOR(IMAGE, NAME)                                                      \
    template void tImageTransform<IMAGE>::NAME<pixel8, false>(double, double, pixel8&) const;          \
    template void tImageTransform<IMAGE>::NAME<pixel8, true>(double, double, pixel8&) const;           \
    template void tImageTransform<IMAGE>::NAME<pixel16, false>(double, double, pixel16&) const;        \
    template void tImageTransform<IMAGE>::NAME<pixel16, true>(double, double, pixel16&) const;         \
    template void tImageTransform<IMAGE>::NAME<pixelHalf, false>(double, double, pixelHalf&) const;    \
    template void tImageTransform<IMAGE>::NAME<pixelHalf, true>(double, double, pixelHalf&) const;     \
    template void tImageTransform<IMAGE>::NAME<pixelFloat, false>(double, double, pixelFloat&) const;  \
    template void tImageTransform<IMAGE>::NAME<pixelFloat, true>(double, double, pixelFloat&) const;

#define KVL_RESAMPLE_KERNEL(NAME, MODE)                                                           \
    template <class Image>                                                                       \
    template <class PX, bool wrap>                                                               \
    void tImageTransform<Image>::NAME(double x, double y, PX& out) const                         \
    {                                                                                            \
        using Mode = resample_detail::KernelMode<MODE>;                                          \
        resample_detail::sampleSeparable<PX, wrap, typename Mode::Weights, Mode::alphaRule>(image(), x, y, out); \
    }                                                                                            \
    KVL_RESAMPLE_KERNEL_FOR(tbaseImageData, NAME)                                                \
    KVL_RESAMPLE_KERNEL_FOR(ZTRenderer::StreamImage, NAME)
