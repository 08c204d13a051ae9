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

template <>
struct TapVector<pixel8> {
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
    static __m128 load(const pixel16& p)
    {
        const __m128i words = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p.c));
        return _mm_cvtepi32_ps(_mm_unpacklo_epi16(words, _mm_setzero_si128()));
    }
};

template <>
struct TapVector<pixelHalf> {
    static __m128 load(const pixelHalf& p)
    {
        return _mm_setr_ps(float(p.c[0]), float(p.c[1]), float(p.c[2]), float(p.c[3]));
    }
};

template <>
struct TapVector<pixelFloat> {
    static __m128 load(const pixelFloat& p) { return _mm_loadu_ps(p.c); }
};
#endif

} // namespace resample_detail
} // namespace kvl
