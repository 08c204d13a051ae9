// The four components of a kernel tap (B, G, R, A) as one SSE2 register of
// single-precision values, converted exactly as the scalar path converts
// them. SSE2 is part of every x86-64 processor; elsewhere the kernels keep
// the scalar accumulation (kVectorTaps is false).
#pragma once

#include "core/Pixel.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define KVL_RESAMPLE_SSE2 1
#else
#define KVL_RESAMPLE_SSE2 0
#endif

#include <cstring>

namespace kvl {
namespace resample_detail {

constexpr bool kVectorTaps = KVL_RESAMPLE_SSE2 != 0;

#if KVL_RESAMPLE_SSE2
template <class PX>
struct TapVector;

// Integer results of all four lanes at once, as storeInteger gives them one
// by one: the minimum with the component maximum comes first, written so
// that a NaN lane passes through it, and the truncating conversion turns NaN
// into the most negative integer, which the clamp to 0 then removes.
template <>
struct TapVector<pixel8> {
    static constexpr bool vectorStore = true;
    static void store(const float v[4], pixel8& out)
    {
        const __m128i i = _mm_cvttps_epi32(_mm_min_ps(_mm_set1_ps(255.f), _mm_loadu_ps(v)));
        const __m128i words = _mm_packs_epi32(i, i);          // saturates into int16
        const __m128i bytes = _mm_packus_epi16(words, words); // negative -> 0
        const int32_t packed = _mm_cvtsi128_si32(bytes);
        std::memcpy(out.c, &packed, 4);
    }
    static __m128 load(const pixel8& p)
    {
        int32_t bits;
        std::memcpy(&bits, p.c, 4);
        const __m128i zero = _mm_setzero_si128();
        const __m128i bytes = _mm_cvtsi32_si128(bits);
        return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero));
    }
};

template <>
struct TapVector<pixel16> {
    static constexpr bool vectorStore = true;
    static void store(const float v[4], pixel16& out)
    {
        __m128i i = _mm_cvttps_epi32(_mm_min_ps(_mm_set1_ps(65535.f), _mm_loadu_ps(v)));
        i = _mm_andnot_si128(_mm_srai_epi32(i, 31), i); // negative -> 0
        // Bias into the signed range so that the saturating pack keeps all
        // of 0..65535, then take the bias off again.
        const __m128i bias = _mm_set1_epi32(32768);
        const __m128i words = _mm_packs_epi32(_mm_sub_epi32(i, bias), _mm_sub_epi32(i, bias));
        const __m128i unbiased = _mm_xor_si128(words, _mm_set1_epi16(int16_t(0x8000)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out.c), unbiased);
    }
    static __m128 load(const pixel16& p)
    {
        const __m128i words = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p.c));
        return _mm_cvtepi32_ps(_mm_unpacklo_epi16(words, _mm_setzero_si128()));
    }
};

template <>
struct TapVector<pixelHalf> {
    static constexpr bool vectorStore = false;
    static __m128 load(const pixelHalf& p)
    {
        return _mm_setr_ps(float(p.c[0]), float(p.c[1]), float(p.c[2]), float(p.c[3]));
    }
};

template <>
struct TapVector<pixelFloat> {
    static constexpr bool vectorStore = false;
    static __m128 load(const pixelFloat& p) { return _mm_loadu_ps(p.c); }
};
#endif

} // namespace resample_detail
} // namespace kvl
