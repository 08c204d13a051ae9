#include "core/SeparableScale.h"

#include "core/ImageData.h"

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace kvl {

namespace {

// Fixed-point layout per sample type. Weights carry `precision` bits; a
// horizontally resampled value keeps `fraction` bits below the sample's unit,
// so that rounding between the passes costs far less than a level. 8-bit
// sums stay inside 31 bits (255 * 2^6 * 2^16 < 2^30); 16-bit ones use
// 64-bit sums.
template <class S>
struct Fixed;

template <>
struct Fixed<uint8_t> {
    using Sum = int32_t;
    static constexpr int precision = 16;
    static constexpr int fraction = 6;
    static constexpr int maxValue = 255;
};

template <>
struct Fixed<uint16_t> {
    using Sum = int64_t;
    static constexpr int precision = 20;
    static constexpr int fraction = 4;
    // 16-bit results stop at 65280, the lowest "no data" alpha.
    static constexpr int maxValue = 65280;
};

template <class Sum>
std::vector<Sum>& sumsOf(SeparableScale::Scratch& scratch)
{
    if constexpr (std::is_same_v<Sum, int32_t>)
        return scratch.sums8;
    else
        return scratch.sums16;
}

// The row loops of the rescaler. Written plainly for the compiler to
// vectorise; on x86-64 each is also built for AVX2 and the processor picks
// the build at load time. Both builds give the same numbers: integer sums
// only. Sanitizer builds keep the plain build: the load-time choice would
// run before the sanitizer's runtime is up.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__) && !defined(ZENTREL_NO_LOAD_TIME_DISPATCH)
#define KVL_ROW_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define KVL_ROW_LOOP
#endif
#define KVL_INLINE_ROW inline __attribute__((always_inline))

// One source row resampled horizontally, keeping F::fraction bits below the
// sample's unit.
template <class S>
KVL_INLINE_ROW void resampleRowOf(const S* src, const SeparableScale::Axis& h, int newWidth, int32_t* out)
{
    using F = Fixed<S>;
    using Sum = typename F::Sum;
    constexpr int shift = F::precision - F::fraction;
    constexpr Sum half = Sum(1) << (shift - 1);
    const int* first = h.first.data();
    const int* count = h.count.data();
    const int32_t* weights = h.weights.data();
    if (h.taps == 2) {
        // Enlarging: two taps, the second of weight 0 where only one counts
        // (read at the first again, which may be the row's last pixel).
        for (int x = 0; x < newWidth; ++x) {
            const S* p0 = src + size_t(first[x]) * 4;
            const S* p1 = count[x] > 1 ? p0 + 4 : p0;
            const Sum w0 = weights[2 * x], w1 = weights[2 * x + 1];
            int32_t* q = out + size_t(x) * 4;
            for (int c = 0; c < 4; ++c) q[c] = int32_t((w0 * p0[c] + w1 * p1[c] + half) >> shift);
        }
        return;
    }
    const size_t taps = size_t(h.taps);
    for (int x = 0; x < newWidth; ++x) {
        const S* p = src + size_t(first[x]) * 4;
        const int32_t* w = weights + size_t(x) * taps;
        Sum a0 = 0, a1 = 0, a2 = 0, a3 = 0;
        for (int k = 0, c = count[x]; k < c; ++k, p += 4) {
            const Sum wk = w[k];
            a0 += wk * p[0];
            a1 += wk * p[1];
            a2 += wk * p[2];
            a3 += wk * p[3];
        }
        int32_t* q = out + size_t(x) * 4;
        q[0] = int32_t((a0 + half) >> shift);
        q[1] = int32_t((a1 + half) >> shift);
        q[2] = int32_t((a2 + half) >> shift);
        q[3] = int32_t((a3 + half) >> shift);
    }
}

// A weighted sum of rows, rounded back to the sample's unit and clamped.
template <class S>
KVL_INLINE_ROW S storeSum(typename Fixed<S>::Sum sum)
{
    using F = Fixed<S>;
    using Sum = typename F::Sum;
    constexpr int shift = F::precision + F::fraction;
    const Sum value = (sum + (Sum(1) << (shift - 1))) >> shift;
    return S(std::min<Sum>(std::max<Sum>(value, 0), F::maxValue));
}

// Result row of one or two resampled rows (w1 0 with r1 == r0 for one).
template <class S>
KVL_INLINE_ROW void combineRowsOf(const int32_t* r0, const int32_t* r1, int32_t w0, int32_t w1, size_t n, S* line)
{
    using Sum = typename Fixed<S>::Sum;
    for (size_t k = 0; k < n; ++k) line[k] = storeSum<S>(Sum(w0) * r0[k] + Sum(w1) * r1[k]);
}

#if defined(__GNUC__) && defined(__x86_64__)
// The enlarging horizontal pass of 8-bit rows, two result pixels per AVX2
// register: the same integer sums as resampleRowOf, a pixel's four samples
// times its two weights.
__attribute__((target("avx2"))) void resampleTwoTaps8(const uint8_t* src, const SeparableScale::Axis& h, int newWidth,
                                                      int32_t* out)
{
    constexpr int shift = Fixed<uint8_t>::precision - Fixed<uint8_t>::fraction;
    const int* first = h.first.data();
    const int* count = h.count.data();
    const int32_t* weights = h.weights.data();
    const __m256i half = _mm256_set1_epi32(1 << (shift - 1));
    const __m256i firstWeights = _mm256_setr_epi32(0, 0, 0, 0, 2, 2, 2, 2);
    const __m256i secondWeights = _mm256_setr_epi32(1, 1, 1, 1, 3, 3, 3, 3);
    int x = 0;
    for (; x + 1 < newWidth; x += 2) {
        const uint8_t* a0 = src + size_t(first[x]) * 4;
        const uint8_t* b0 = src + size_t(first[x + 1]) * 4;
        const uint8_t* a1 = count[x] > 1 ? a0 + 4 : a0;
        const uint8_t* b1 = count[x + 1] > 1 ? b0 + 4 : b0;
        int32_t pa0, pb0, pa1, pb1;
        std::memcpy(&pa0, a0, 4);
        std::memcpy(&pb0, b0, 4);
        std::memcpy(&pa1, a1, 4);
        std::memcpy(&pb1, b1, 4);
        const __m256i p0 = _mm256_cvtepu8_epi32(_mm_unpacklo_epi32(_mm_cvtsi32_si128(pa0), _mm_cvtsi32_si128(pb0)));
        const __m256i p1 = _mm256_cvtepu8_epi32(_mm_unpacklo_epi32(_mm_cvtsi32_si128(pa1), _mm_cvtsi32_si128(pb1)));
        const __m256i w = _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 2 * x)));
        const __m256i w0 = _mm256_permutevar8x32_epi32(w, firstWeights);
        const __m256i w1 = _mm256_permutevar8x32_epi32(w, secondWeights);
        const __m256i sum =
            _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(w0, p0), _mm256_mullo_epi32(w1, p1)), half);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + size_t(x) * 4), _mm256_srai_epi32(sum, shift));
    }
    for (; x < newWidth; ++x) {
        const uint8_t* p0 = src + size_t(first[x]) * 4;
        const uint8_t* p1 = count[x] > 1 ? p0 + 4 : p0;
        const int32_t w0 = weights[2 * x], w1 = weights[2 * x + 1];
        for (int c = 0; c < 4; ++c) out[size_t(x) * 4 + c] = (w0 * p0[c] + w1 * p1[c] + (1 << (shift - 1))) >> shift;
    }
}

bool hasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

KVL_ROW_LOOP void resampleRow(const uint8_t* src, const SeparableScale::Axis& h, int newWidth, int32_t* out)
{
    resampleRowOf(src, h, newWidth, out);
}

KVL_ROW_LOOP void resampleRow(const uint16_t* src, const SeparableScale::Axis& h, int newWidth, int32_t* out)
{
    resampleRowOf(src, h, newWidth, out);
}

void resampleRowDispatch(const uint8_t* src, const SeparableScale::Axis& h, int newWidth, int32_t* out)
{
#if defined(__GNUC__) && defined(__x86_64__)
    if (h.taps == 2 && hasAvx2()) return resampleTwoTaps8(src, h, newWidth, out);
#endif
    resampleRow(src, h, newWidth, out);
}
void resampleRowDispatch(const uint16_t* src, const SeparableScale::Axis& h, int newWidth, int32_t* out)
{
    resampleRow(src, h, newWidth, out);
}
KVL_ROW_LOOP void combineRows(const int32_t* r0, const int32_t* r1, int32_t w0, int32_t w1, size_t n, uint8_t* line)
{
    combineRowsOf(r0, r1, w0, w1, n, line);
}
KVL_ROW_LOOP void combineRows(const int32_t* r0, const int32_t* r1, int32_t w0, int32_t w1, size_t n, uint16_t* line)
{
    combineRowsOf(r0, r1, w0, w1, n, line);
}

} // namespace

SeparableScale::Axis::Axis(int oldSize, int newSize, int precision)
    : first(size_t(newSize)), count(size_t(newSize))
{
    const int64_t one = int64_t(1) << precision;
    const int last = oldSize - 1;
    const double r = double(oldSize) / double(newSize);
    if (newSize >= oldSize) {
        taps = 2;
        weights.assign(size_t(newSize) * 2, 0);
        for (int i = 0; i < newSize; ++i) {
            // Result i sits at i * r of the source; past the last pair the
            // last sample is repeated.
            const double p = newSize == oldSize ? i : i * r;
            const int j = std::max(int(std::floor(p)), 0);
            const double t = std::max(0.0, p - j);
            int32_t* w = &weights[size_t(i) * 2];
            if (j >= last || newSize == oldSize) {
                first[i] = std::min(j, last);
                count[i] = 1;
                w[0] = int32_t(one);
            } else {
                first[i] = j;
                const int32_t w1 = int32_t(std::lround(t * double(one)));
                w[0] = int32_t(one - w1);
                w[1] = w1;
                count[i] = w1 == 0 ? 1 : 2;
            }
        }
        return;
    }

    // Box average: result i covers [i r, (i + 1) r) of the source: the rest
    // of its first sample, the whole samples inside, the covered part of the
    // last. Positions past the end read the last sample.
    taps = int(std::ceil(r)) + 2;
    weights.assign(size_t(newSize) * size_t(taps), 0);
    std::vector<double> share(static_cast<size_t>(taps));
    for (int i = 0; i < newSize; ++i) {
        const double start = i * r, end = (i + 1) * r;
        const int i0 = std::min(int(start), last);
        std::fill(share.begin(), share.end(), 0.0);
        int n = 0;
        auto add = [&](int k, double amount) {
            const int slot = std::min(k, last) - i0;
            share[size_t(slot)] += amount / r;
            n = std::max(n, slot + 1);
        };
        const int a = int(start), b = int(end);
        if (a == b) {
            add(a, end - start);
        } else {
            add(a, a + 1 - start);
            for (int k = a + 1; k < b; ++k) add(k, 1.0);
            if (end > b) add(b, end - b);
        }
        // Quantise the running sum rather than each share: every partial sum
        // is off by at most half a unit, so the error stays small however
        // many samples are averaged, and the last one lands on exactly one,
        // which keeps constant images constant.
        int32_t* w = &weights[size_t(i) * size_t(taps)];
        double running = 0;
        int64_t before = 0;
        for (int k = 0; k < n; ++k) {
            running += share[size_t(k)];
            const int64_t upTo = k == n - 1 ? one : std::min<int64_t>(one, std::llround(running * double(one)));
            w[k] = int32_t(upTo - before);
            before = upTo;
        }
        first[i] = i0;
        count[i] = n;
    }
}

SeparableScale::SeparableScale(const tbaseImageData* source, int newWidth, int newHeight)
    : source_(source),
      newWidth_(newWidth),
      newHeight_(newHeight),
      horizontal_(source->width, newWidth,
                  source->bytesPerPixel == 8 ? Fixed<uint16_t>::precision : Fixed<uint8_t>::precision),
      vertical_(source->height, newHeight,
                source->bytesPerPixel == 8 ? Fixed<uint16_t>::precision : Fixed<uint8_t>::precision)
{
}

template <class S>
void SeparableScale::band(int firstRow, int lastRow, uint8_t* const* out, Scratch& scratch) const
{
    using Sum = typename Fixed<S>::Sum;
    const size_t n = size_t(newWidth_) * 4;

    // The two most recently resampled source rows.
    std::vector<int32_t>* slots = scratch.resampled;
    for (int s = 0; s < 2; ++s)
        if (slots[s].size() < n) slots[s].resize(n);
    int held[2] = {-1, -1};
    int next = 0;
    auto resampled = [&](int y) -> const int32_t* {
        for (int s = 0; s < 2; ++s)
            if (held[s] == y) {
                next = s ^ 1; // the other slot is now the older one
                return slots[s].data();
            }
        int32_t* o = slots[next].data();
        held[next] = y;
        next ^= 1;
        resampleRowDispatch(reinterpret_cast<const S*>(source_->rows[y]), horizontal_, newWidth_, o);
        return o;
    };

    const Axis& v = vertical_;
    for (int y = firstRow; y < lastRow; ++y) {
        const int32_t* w = &v.weights[size_t(y) * size_t(v.taps)];
        const int c = v.count[y];
        S* line = reinterpret_cast<S*>(out[y - firstRow]);
        const int32_t* r0 = resampled(v.first[y]);
        const Sum w0 = w[0];
        if (c == 1) {
            combineRows(r0, r0, w[0], 0, n, line);
        } else if (c == 2) {
            combineRows(r0, resampled(v.first[y] + 1), w[0], w[1], n, line);
        } else {
            // More rows than the two slots hold: their sums are gathered one
            // row at a time.
            std::vector<Sum>& sums = sumsOf<Sum>(scratch);
            if (sums.size() < n) sums.resize(n);
            Sum* acc = sums.data();
            for (size_t k = 0; k < n; ++k) acc[k] = w0 * r0[k];
            for (int t = 1; t < c; ++t) {
                const int32_t* rt = resampled(v.first[y] + t);
                const Sum wt = w[t];
                for (size_t k = 0; k < n; ++k) acc[k] += wt * rt[k];
            }
            for (size_t k = 0; k < n; ++k) line[k] = storeSum<S>(acc[k]);
        }
    }
}

void SeparableScale::rowsHere(int first, int last, uint8_t* const* out, Scratch& scratch) const
{
    if (last <= first) return;
    if (source_->bytesPerPixel == 8)
        band<uint16_t>(first, last, out, scratch);
    else
        band<uint8_t>(first, last, out, scratch);
}

} // namespace kvl
