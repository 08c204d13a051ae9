#include "core/RotateRows.h"

#include "core/ImageData.h"
#include "core/Pixel.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
#define KVL_ROTATE_VECTOR 1
#if defined(__GNUC__)
// The two-pixel loop is compiled for AVX2 and chosen at run time.
#define KVL_ROTATE_AVX2 1
#endif
#endif

namespace kvl {

namespace {

#if KVL_ROTATE_VECTOR
// Per-row constants of the position: the numerators of u and v are
// dx (e2y, -e1y) + dy (-e2x, e1x), whole numbers held exactly in double, so
// they equal the per-pixel products; one division gives u and v together,
// rounded exactly as two scalar divisions.
struct RowFrame {
    double c0x;
    __m128d alongX;
    __m128d rowPart;
    __m128d divisor;
    __m128d size; // source (width, height)
    int lastX;    // the last base column and row with both taps inside
    int lastY;

    RowFrame(const tbaseImageData& src, const RotationFrame& f, int y)
        : c0x(f.c0x),
          alongX(_mm_setr_pd(f.e2y, -f.e1y)),
          rowPart(_mm_setr_pd(-(double(y) - f.c0y) * f.e2x, f.e1x * (double(y) - f.c0y))),
          divisor(_mm_set1_pd(f.det)),
          size(_mm_setr_pd(src.width, src.height)),
          lastX(src.width - 2),
          lastY(src.height - 2)
    {
    }

    __m128d position(int x) const
    {
        const __m128d dx = _mm_set1_pd(double(x) - c0x);
        return _mm_mul_pd(_mm_div_pd(_mm_add_pd(_mm_mul_pd(dx, alongX), rowPart), divisor), size);
    }
};

// The taps of both rows as 16-bit words, pixels x0 and x0 + 1 of each, to
// one float register per tap.
inline void widen(__m128i top, __m128i bottom, __m128 t[4])
{
    const __m128i zero = _mm_setzero_si128();
    t[0] = _mm_cvtepi32_ps(_mm_unpacklo_epi16(top, zero));
    t[1] = _mm_cvtepi32_ps(_mm_unpackhi_epi16(top, zero));
    t[2] = _mm_cvtepi32_ps(_mm_unpacklo_epi16(bottom, zero));
    t[3] = _mm_cvtepi32_ps(_mm_unpackhi_epi16(bottom, zero));
}

template <class PX>
struct Taps;

template <>
struct Taps<pixel8> {
    // Loads pixels x0 and x0 + 1 of both rows as floats; false when one of
    // the four has no data (alpha 255).
    static bool load(const pixel8* r0, const pixel8* r1, __m128 t[4])
    {
        const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0));
        const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r1));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_unpacklo_epi64(a, b), _mm_set1_epi8(-1))) & 0x8888) return false;
        const __m128i zero = _mm_setzero_si128();
        widen(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), t);
        return true;
    }
    // Truncated toward zero and clamped to 0..255, as the sampler stores.
    static void store(__m128 v, pixel8& out)
    {
        const __m128i i = _mm_cvttps_epi32(_mm_min_ps(_mm_set1_ps(255.f), v));
        const __m128i words = _mm_packs_epi32(i, i);
        const int32_t packed = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
        std::memcpy(out.c, &packed, 4);
    }
};

template <>
struct Taps<pixel16> {
    // The same for 16-bit pixels, whose no data is alpha 65535.
    static bool load(const pixel16* r0, const pixel16* r1, __m128 t[4])
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1));
        const __m128i ones = _mm_set1_epi16(-1);
        if (_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(a, ones), _mm_cmpeq_epi16(b, ones))) & 0x8080) return false;
        widen(a, b, t);
        return true;
    }
    static void store(__m128 v, pixel16& out)
    {
        __m128i i = _mm_cvttps_epi32(_mm_min_ps(_mm_set1_ps(65535.f), v));
        i = _mm_andnot_si128(_mm_srai_epi32(i, 31), i); // negative -> 0
        // Biased into the signed range for the saturating pack, then back.
        const __m128i bias = _mm_set1_epi32(32768);
        const __m128i words = _mm_packs_epi32(_mm_sub_epi32(i, bias), _mm_sub_epi32(i, bias));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out.c), _mm_xor_si128(words, _mm_set1_epi16(int16_t(0x8000))));
    }
};

// The sampler's acceptance of a position: -1 <= s < size in both axes,
// written so that NaN rejects. One bit per coordinate.
inline int acceptedBits(__m128d pos, __m128d size)
{
    return _mm_movemask_pd(_mm_and_pd(_mm_cmpge_pd(pos, _mm_set1_pd(-1.0)), _mm_cmplt_pd(pos, size)));
}

// What the sampler gives for a position it does not accept: every component
// at its maximum, "no data".
inline void outside(pixel8& p) { invalidWhite(p); }
inline void outside(pixel16& p) { invalidWhite(p); }

// One result pixel at the accepted source position pos = (sx, sy) when the
// four taps are inside and carry data; false leaves the pixel to the
// sampler. The base cell is the sampler's int(s + 2) - 2.
template <class PX>
inline bool bilinearInside(const tbaseImageData& src, const RowFrame& row, __m128d pos, PX& out)
{
    const __m128i base = _mm_sub_epi32(_mm_cvttpd_epi32(_mm_add_pd(pos, _mm_set1_pd(2.0))), _mm_set1_epi32(2));
    const int x0 = _mm_cvtsi128_si32(base), y0 = _mm_cvtsi128_si32(_mm_srli_si128(base, 4));
    if (x0 < 0 || x0 > row.lastX || y0 < 0 || y0 > row.lastY) return false;
    const PX* r0 = reinterpret_cast<const PX*>(src.rows[y0]) + x0;
    const PX* r1 = reinterpret_cast<const PX*>(src.rows[y0 + 1]) + x0;
    __m128 t[4];
    if (!Taps<PX>::load(r0, r1, t)) return false;
    // Fractions in double, each weight rounded once to single:
    // (1 - fx, 1 - fy, fx, fy).
    const __m128d f = _mm_sub_pd(pos, _mm_cvtepi32_pd(base));
    const __m128 w = _mm_movelh_ps(_mm_cvtpd_ps(_mm_sub_pd(_mm_set1_pd(1.0), f)), _mm_cvtpd_ps(f));
    const __m128 wx0 = _mm_shuffle_ps(w, w, 0x00), wy0 = _mm_shuffle_ps(w, w, 0x55);
    const __m128 wx1 = _mm_shuffle_ps(w, w, 0xAA), wy1 = _mm_shuffle_ps(w, w, 0xFF);
    // Per row the taps times their column weight, left to right; then the
    // rows times their row weight, top to bottom; no fused operations.
    const __m128 s0 = _mm_add_ps(_mm_mul_ps(t[0], wx0), _mm_mul_ps(t[1], wx1));
    const __m128 s1 = _mm_add_ps(_mm_mul_ps(t[2], wx0), _mm_mul_ps(t[3], wx1));
    Taps<PX>::store(_mm_add_ps(_mm_mul_ps(wy0, s0), _mm_mul_ps(wy1, s1)), out);
    // The nearest tap lends its alpha; a fraction of one half takes the upper.
    const int upper = _mm_movemask_pd(_mm_cmpge_pd(f, _mm_set1_pd(0.5)));
    out.c[3] = ((upper & 2) ? r1 : r0)[upper & 1].c[3];
    return true;
}

template <class PX>
inline void onePixel(const tbaseImageData& src, const RowFrame& row, int x, PX& out)
{
    const __m128d pos = row.position(x);
    if (acceptedBits(pos, row.size) != 3)
        outside(out);
    else if (!bilinearInside(src, row, pos, out))
        src.remapPixel<PX>(_mm_cvtsd_f64(pos), _mm_cvtsd_f64(_mm_unpackhi_pd(pos, pos)), out);
}

#if KVL_ROTATE_AVX2
#define KVL_AVX2 __attribute__((target("avx2")))

// The two-pixel loop works on a run of pixels in two stages, so that the
// long chain from a position's division to its taps' addresses does not
// stall each pair in turn: first the positions, base cells, weights and
// alpha choices of the whole run, then the taps and sums.
constexpr int kRunPixels = 64;

// What the first stage keeps of a run, per pair of result pixels A and B.
struct PairGeometry {
    int32_t base[kRunPixels * 2];   // xA, yA, xB, yB: base cells
    float weights[kRunPixels * 4]; // 1 - fxA, 1 - fyA, 1 - fxB, 1 - fyB, fxA, fyA, fxB, fyB
    uint8_t flags[kRunPixels / 2];  // sx, sy of A, then of B accepted (bits 0 to 3); kPairInside
    uint8_t upper[kRunPixels / 2];  // fx >= 0.5, fy >= 0.5 of A, then of B
};

// A pair's flags: both positions accepted by the sampler and both base
// cells with all four taps inside the source.
constexpr uint8_t kPairInside = 0x10;

KVL_AVX2 void pairGeometry(const RowFrame& row, int x0, int pairs, PairGeometry& g)
{
    const __m256d alongX = _mm256_set_m128d(row.alongX, row.alongX);
    const __m256d rowPart = _mm256_set_m128d(row.rowPart, row.rowPart);
    const __m256d divisor = _mm256_set_m128d(row.divisor, row.divisor);
    const __m256d size = _mm256_set_m128d(row.size, row.size);
    const __m128i last = _mm_setr_epi32(row.lastX, row.lastY, row.lastX, row.lastY);
    for (int p = 0; p < pairs; ++p) {
        // dx of A and B: whole numbers, so A's plus one is B's exactly.
        const __m256d dx =
            _mm256_add_pd(_mm256_set1_pd(double(x0 + 2 * p) - row.c0x), _mm256_setr_pd(0.0, 0.0, 1.0, 1.0));
        const __m256d uv = _mm256_div_pd(_mm256_add_pd(_mm256_mul_pd(dx, alongX), rowPart), divisor);
        const __m256d pos = _mm256_mul_pd(uv, size);
        const int accepted = _mm256_movemask_pd(
            _mm256_and_pd(_mm256_cmp_pd(pos, _mm256_set1_pd(-1.0), _CMP_GE_OQ), _mm256_cmp_pd(pos, size, _CMP_LT_OQ)));
        // Base cells (xA, yA, xB, yB), each to lie within 0 .. last. Lanes
        // of positions not accepted hold nonsense that is never used.
        const __m128i base =
            _mm_sub_epi32(_mm256_cvttpd_epi32(_mm256_add_pd(pos, _mm256_set1_pd(2.0))), _mm_set1_epi32(2));
        const bool inside = accepted == 15 && !_mm_movemask_epi8(_mm_or_si128(
                                                  _mm_cmpgt_epi32(base, last), _mm_cmpgt_epi32(_mm_setzero_si128(), base)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(g.base + 4 * p), base);
        // Fractions in double; each weight rounded once to single.
        const __m256d f = _mm256_sub_pd(pos, _mm256_cvtepi32_pd(base));
        _mm_storeu_ps(g.weights + 8 * p, _mm256_cvtpd_ps(_mm256_sub_pd(_mm256_set1_pd(1.0), f)));
        _mm_storeu_ps(g.weights + 8 * p + 4, _mm256_cvtpd_ps(f));
        g.upper[p] = uint8_t(_mm256_movemask_pd(_mm256_cmp_pd(f, _mm256_set1_pd(0.5), _CMP_GE_OQ)));
        g.flags[p] = uint8_t(accepted | (inside ? kPairInside : 0));
    }
}

// Pair p of the run, both positions accepted and inside: written when all
// eight taps carry data, false (nothing written) otherwise.
template <class PX>
KVL_AVX2 inline bool pairInside(const tbaseImageData& src, const PairGeometry& g, int p, PX* out)
{
    const int32_t* base = g.base + 4 * p;
    const PX* a0 = reinterpret_cast<const PX*>(src.rows[base[1]]) + base[0];
    const PX* a1 = reinterpret_cast<const PX*>(src.rows[base[1] + 1]) + base[0];
    const PX* b0 = reinterpret_cast<const PX*>(src.rows[base[3]]) + base[2];
    const PX* b1 = reinterpret_cast<const PX*>(src.rows[base[3] + 1]) + base[2];
    // t[k]: tap k (00, 01, 10, 11) of A in the low half, of B in the high.
    __m256 t[4];
    if constexpr (sizeof(PX) == 4) {
        const __m128i qa0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a0));
        const __m128i qa1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a1));
        const __m128i qb0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b0));
        const __m128i qb1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b1));
        const __m128i ones = _mm_set1_epi8(-1);
        const __m128i none = _mm_or_si128(_mm_cmpeq_epi8(_mm_unpacklo_epi64(qa0, qa1), ones),
                                          _mm_cmpeq_epi8(_mm_unpacklo_epi64(qb0, qb1), ones));
        if (_mm_movemask_epi8(none) & 0x8888) return false;
        const __m128i top = _mm_unpacklo_epi32(qa0, qb0), bottom = _mm_unpacklo_epi32(qa1, qb1); // A0 B0 A1 B1
        t[0] = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(top));
        t[1] = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_srli_si128(top, 8)));
        t[2] = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bottom));
        t[3] = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_srli_si128(bottom, 8)));
    } else {
        const __m128i qa0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a0));
        const __m128i qa1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a1));
        const __m128i qb0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b0));
        const __m128i qb1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b1));
        const __m128i ones = _mm_set1_epi16(-1);
        const __m128i none = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(qa0, ones), _mm_cmpeq_epi16(qa1, ones)),
                                          _mm_or_si128(_mm_cmpeq_epi16(qb0, ones), _mm_cmpeq_epi16(qb1, ones)));
        if (_mm_movemask_epi8(none) & 0x8080) return false;
        t[0] = _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm_unpacklo_epi64(qa0, qb0)));
        t[1] = _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm_unpackhi_epi64(qa0, qb0)));
        t[2] = _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm_unpacklo_epi64(qa1, qb1)));
        t[3] = _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm_unpackhi_epi64(qa1, qb1)));
    }
    const __m256 w0 = _mm256_castps128_ps256(_mm_loadu_ps(g.weights + 8 * p));
    const __m256 w1 = _mm256_castps128_ps256(_mm_loadu_ps(g.weights + 8 * p + 4));
    const __m256i xs = _mm256_setr_epi32(0, 0, 0, 0, 2, 2, 2, 2), ys = _mm256_setr_epi32(1, 1, 1, 1, 3, 3, 3, 3);
    const __m256 wx0 = _mm256_permutevar8x32_ps(w0, xs), wy0 = _mm256_permutevar8x32_ps(w0, ys);
    const __m256 wx1 = _mm256_permutevar8x32_ps(w1, xs), wy1 = _mm256_permutevar8x32_ps(w1, ys);
    const __m256 s0 = _mm256_add_ps(_mm256_mul_ps(t[0], wx0), _mm256_mul_ps(t[1], wx1));
    const __m256 s1 = _mm256_add_ps(_mm256_mul_ps(t[2], wx0), _mm256_mul_ps(t[3], wx1));
    const __m256 v = _mm256_add_ps(_mm256_mul_ps(wy0, s0), _mm256_mul_ps(wy1, s1));
    if constexpr (sizeof(PX) == 4) {
        const __m256i i = _mm256_cvttps_epi32(_mm256_min_ps(_mm256_set1_ps(255.f), v));
        const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(i), _mm256_extracti128_si256(i, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words, words));
    } else {
        // Negative and NaN lanes (the most negative integer) saturate to 0.
        const __m256i i = _mm256_cvttps_epi32(_mm256_min_ps(_mm256_set1_ps(65535.f), v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_packus_epi32(_mm256_castsi256_si128(i), _mm256_extracti128_si256(i, 1)));
    }
    // The nearest tap lends its alpha; a fraction of one half takes the upper.
    const int upper = g.upper[p];
    out[0].c[3] = ((upper & 2) ? a1 : a0)[upper & 1].c[3];
    out[1].c[3] = ((upper & 8) ? b1 : b0)[(upper >> 2) & 1].c[3];
    return true;
}

template <class PX>
KVL_AVX2 void spanInPairs(const tbaseImageData& src, const RowFrame& row, int x0, int x1, PX* line)
{
    PairGeometry g;
    for (int r0 = x0; r0 < x1; r0 += kRunPixels) {
        const int pairs = std::min(kRunPixels, x1 - r0) / 2;
        pairGeometry(row, r0, pairs, g);
        for (int p = 0; p < pairs; ++p) {
            const int x = r0 + 2 * p, flags = g.flags[p];
            if ((flags & kPairInside) && pairInside(src, g, p, line + x)) continue;
            for (int k = 0; k < 2; ++k) {
                if (((flags >> (2 * k)) & 3) != 3)
                    outside(line[x + k]);
                else
                    onePixel(src, row, x + k, line[x + k]);
            }
        }
        if (r0 + 2 * pairs < std::min(x1, r0 + kRunPixels)) onePixel(src, row, x1 - 1, line[x1 - 1]);
    }
}

bool hasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif // KVL_ROTATE_AVX2
#endif // KVL_ROTATE_VECTOR

} // namespace

template <class PX>
void rotateSpan(const tbaseImageData& src, const RotationFrame& f, int y, int x0, int x1, PX* line)
{
#if KVL_ROTATE_VECTOR
    const RowFrame row(src, f, y);
#if KVL_ROTATE_AVX2
    if (hasAvx2()) {
        spanInPairs(src, row, x0, x1, line);
        return;
    }
#endif
    for (int x = x0; x < x1; ++x) onePixel(src, row, x, line[x]);
#else
    const double w = src.width, h = src.height;
    const double dy = y - f.c0y;
    for (int x = x0; x < x1; ++x) {
        const double dx = x - f.c0x;
        const double u = (dx * f.e2y - dy * f.e2x) / f.det;
        const double v = (f.e1x * dy - f.e1y * dx) / f.det;
        src.remapPixel<PX>(u * w, v * h, line[x]);
    }
#endif
}

template void rotateSpan<pixel8>(const tbaseImageData&, const RotationFrame&, int, int, int, pixel8*);
template void rotateSpan<pixel16>(const tbaseImageData&, const RotationFrame&, int, int, int, pixel16*);

} // namespace kvl
