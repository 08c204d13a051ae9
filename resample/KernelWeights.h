// Per-axis weights of the resampling kernels, as Weights policies of the
// kernel frame: compute(f, w) fills the single-precision weights of one axis
// from the fraction f of the position beyond the base cell (f in [0, 1), or a
// rounding error below 0). The polynomial kernels evaluate in double precision
// and round each weight once; the Lanczos kernels read the start-up tables.
// Header-only, no state, safe on any thread.
#pragma once

#include "resample/KernelBuffer.h"
#include "resample/TapVector.h"

namespace kvl {
namespace resample_detail {

struct BilinearWeights {
    static constexpr int taps = 2;
    static void compute(double f, float w[2])
    {
        w[0] = float(1.0 - f);
        w[1] = float(f);
    }
};

#if KVL_RESAMPLE_SSE2
// Two doubles in one register, for evaluating a weight's formula on both
// axes at once: each operator is the double operation in each lane (no
// fused multiply-add), so a formula written once gives in each lane what it
// gives in double precision.
struct DoublePair {
    __m128d v;
    DoublePair(__m128d value) : v(value) {}
    DoublePair(double a, double b) : v(_mm_set_pd(b, a)) {}
    double first() const { return _mm_cvtsd_f64(v); }
    double second() const { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }
};
inline DoublePair operator+(DoublePair a, DoublePair b) { return _mm_add_pd(a.v, b.v); }
inline DoublePair operator-(DoublePair a, DoublePair b) { return _mm_sub_pd(a.v, b.v); }
inline DoublePair operator*(DoublePair a, DoublePair b) { return _mm_mul_pd(a.v, b.v); }
inline DoublePair operator+(double a, DoublePair b) { return _mm_add_pd(_mm_set1_pd(a), b.v); }
inline DoublePair operator-(double a, DoublePair b) { return _mm_sub_pd(_mm_set1_pd(a), b.v); }
inline DoublePair operator*(double a, DoublePair b) { return _mm_mul_pd(_mm_set1_pd(a), b.v); }
inline DoublePair operator+(DoublePair a, double b) { return _mm_add_pd(a.v, _mm_set1_pd(b)); }
inline DoublePair operator-(DoublePair a, double b) { return _mm_sub_pd(a.v, _mm_set1_pd(b)); }
inline DoublePair operator*(DoublePair a, double b) { return _mm_mul_pd(a.v, _mm_set1_pd(b)); }
inline DoublePair operator-(DoublePair a) { return _mm_xor_pd(a.v, _mm_set1_pd(-0.0)); }
#endif

// Keys cubic convolution. Taps at the distances 1 + f, f, 1 - f, 2 - f; the
// near and far branches are written in the forms whose rounding the saved
// renders depend on (T: double, or a pair of them).
struct KeysNormal { // A = -0.75
    template <class T> static T nearW(T t) { return (1.25 * t - 2.25) * t * t + 1.0; }
    template <class T> static T farW(T t) { return ((3.75 - 0.75 * t) * t - 6.0) * t + 3.0; }
};
struct KeysSharper { // A = -1.0
    template <class T> static T nearW(T t) { return (t - 2.0) * t * t + 1.0; }
    template <class T> static T farW(T t) { return -(((t - 5.0) * t + 8.0) * t - 4.0); }
};
struct KeysSofter { // A = -0.5
    template <class T> static T nearW(T t) { return (1.5 * t - 2.5) * t * t + 1.0; }
    template <class T> static T farW(T t) { return -0.5 * (((t - 5.0) * t + 8.0) * t - 4.0); }
};

template <class Form>
struct KeysWeights {
    static constexpr int taps = 4;
    static void compute(double f, float w[4])
    {
        w[0] = float(Form::farW(1.0 + f));
        w[1] = float(Form::nearW(f));
        w[2] = float(Form::nearW(1.0 - f));
        w[3] = float(Form::farW(2.0 - f));
    }
#if KVL_RESAMPLE_SSE2
    // compute(fx, wx) and compute(fy, wy) in one pass over both axes.
    static void computeBoth(double fx, double fy, float wx[4], float wy[4])
    {
        const DoublePair f(fx, fy);
        const DoublePair w[4] = {Form::farW(1.0 + f), Form::nearW(f), Form::nearW(1.0 - f), Form::farW(2.0 - f)};
        for (int k = 0; k < 4; ++k) {
            wx[k] = float(w[k].first());
            wy[k] = float(w[k].second());
        }
    }
#endif
};

// Cubic splines: tap i weighs ((a s + b) s + c) s + d. Each coefficient is
// the double nearest to its fraction; the products and sums are rounded one
// by one (no fused multiply-add), then the weight once to single precision.
// At s = 0 the central tap weighs exactly 1 and every other tap exactly 0.
struct SplineCoefficients {
    double a, b, c, d;
};

struct Spline16Table {
    static constexpr int taps = 4;
    static constexpr SplineCoefficients k[4] = {
        {-1.0 / 3.0, 4.0 / 5.0, -7.0 / 15.0, 0.0},
        {1.0, -9.0 / 5.0, -1.0 / 5.0, 1.0},
        {-1.0, 6.0 / 5.0, 4.0 / 5.0, 0.0},
        {1.0 / 3.0, -1.0 / 5.0, -2.0 / 15.0, 0.0},
    };
};

struct Spline36Table {
    static constexpr int taps = 6;
    static constexpr SplineCoefficients k[6] = {
        {1.0 / 11.0, -45.0 / 209.0, 26.0 / 209.0, 0.0},
        {-6.0 / 11.0, 270.0 / 209.0, -156.0 / 209.0, 0.0},
        {13.0 / 11.0, -453.0 / 209.0, -3.0 / 209.0, 1.0},
        {-13.0 / 11.0, 288.0 / 209.0, 168.0 / 209.0, 0.0},
        {6.0 / 11.0, -72.0 / 209.0, -42.0 / 209.0, 0.0},
        {-1.0 / 11.0, 12.0 / 209.0, 7.0 / 209.0, 0.0},
    };
};

struct Spline64Table {
    static constexpr int taps = 8;
    static constexpr SplineCoefficients k[8] = {
        {-1.0 / 41.0, 168.0 / 2911.0, -97.0 / 2911.0, 0.0},
        {6.0 / 41.0, -1008.0 / 2911.0, 582.0 / 2911.0, 0.0},
        {-24.0 / 41.0, 4032.0 / 2911.0, -2328.0 / 2911.0, 0.0},
        {49.0 / 41.0, -6387.0 / 2911.0, -3.0 / 2911.0, 1.0},
        {-49.0 / 41.0, 4050.0 / 2911.0, 2340.0 / 2911.0, 0.0},
        {24.0 / 41.0, -1080.0 / 2911.0, -624.0 / 2911.0, 0.0},
        {-6.0 / 41.0, 270.0 / 2911.0, 156.0 / 2911.0, 0.0},
        {1.0 / 41.0, -45.0 / 2911.0, -26.0 / 2911.0, 0.0},
    };
};

template <class Table>
struct SplineWeights {
    static constexpr int taps = Table::taps;
    static void compute(double s, float w[Table::taps])
    {
        for (int i = 0; i < Table::taps; ++i) {
            const SplineCoefficients& q = Table::k[i];
            w[i] = float(((q.a * s + q.b) * s + q.c) * s + q.d);
        }
    }
};

// Lanczos: the fraction is quantised to 1/1024 pixel and the phase's row of
// the start-up table is copied as it is (no renormalisation per sample).
template <int Taps>
struct LanczosWeights {
    static constexpr int taps = Taps;
    static const float* table()
    {
        if constexpr (Taps == 4) return kernelLUTs::sinc16_lut;
        else if constexpr (Taps == 6) return kernelLUTs::sinc36_lut;
        else if constexpr (Taps == 8) return kernelLUTs::sinc64_lut;
        else return kernelLUTs::sinc256_lut;
    }
    static void compute(double f, float w[Taps])
    {
        int phase = int(f * kernelLUTs::phases); // a fraction just below 0 gives phase 0
        if (phase > kernelLUTs::phases - 1) phase = kernelLUTs::phases - 1;
        const float* row = table() + phase * Taps;
        for (int i = 0; i < Taps; ++i) w[i] = row[i];
    }
};

} // namespace resample_detail
} // namespace kvl
