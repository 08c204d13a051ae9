// Helpers of the resampling tests: images of the four BGRA types filled from
// a function, pixels given in the type's own units, and the kernel member of
// a mode as a member pointer, so that one table covers every kernel.
#pragma once

#include "core/ImageData.h"
#include "core/ThreadPool.h"
#include "resample/KernelBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace kvl::test {

using Sampler = tImageTransform<tbaseImageData>;

template <class PX, bool wrap, class Image = tbaseImageData>
using KernelMember = void (tImageTransform<Image>::*)(double, double, PX&) const;

constexpr int kKernelCount = 12; // modes 0..11 have kernel members

// The kernel member of `mode` on the sampling base of Image (in-memory or
// streamed).
template <class PX, bool wrap, class Image = tbaseImageData>
KernelMember<PX, wrap, Image> kernelOf(int mode)
{
    using Sampler = tImageTransform<Image>;
    switch (mode) {
    case 0: return &Sampler::template bilinearInterpolator<PX, wrap>;
    case 1: return &Sampler::template bicubicNormalInterpolator<PX, wrap>;
    case 2: return &Sampler::template pixelBilinearAlphaRGBAi<PX, wrap>;
    case 3: return &Sampler::template bicubicSharperInterpolator<PX, wrap>;
    case 4: return &Sampler::template bicubicSofterInterpolator<PX, wrap>;
    case 5: return &Sampler::template sinc16Interpolator<PX, wrap>;
    case 6: return &Sampler::template sinc36Interpolator<PX, wrap>;
    case 7: return &Sampler::template sinc64Interpolator<PX, wrap>;
    case 8: return &Sampler::template sinc256Interpolator<PX, wrap>;
    case 9: return &Sampler::template spline16Interpolator<PX, wrap>;
    case 10: return &Sampler::template spline36Interpolator<PX, wrap>;
    default: return &Sampler::template spline64Interpolator<PX, wrap>;
    }
}

// Taps per axis of a mode's kernel.
inline int tapsOf(int mode)
{
    static const int taps[kKernelCount] = {2, 4, 4, 4, 4, 4, 6, 8, 16, 4, 6, 8};
    return taps[mode];
}

inline bool isLanczos(int mode) { return mode >= 5 && mode <= 8; }

// Samples with the kernel of `mode`, wrap chosen at run time.
template <class PX>
PX sample(const tbaseImageData& img, int mode, bool wrap, double x, double y)
{
    PX out;
    std::memset(&out, 0x5A, sizeof out);
    if (wrap)
        (img.*kernelOf<PX, true>(mode))(x, y, out);
    else
        (img.*kernelOf<PX, false>(mode))(x, y, out);
    return out;
}

// Component scale of a type: the value of full intensity.
template <class PX>
constexpr double fullScale()
{
    return PX::pixelType == pxBGRA8 ? 255.0 : PX::pixelType == pxBGRA16 ? 65535.0 : 1.0;
}

template <class PX>
constexpr bool isIntegerPixel()
{
    return PX::pixelType == pxBGRA8 || PX::pixelType == pxBGRA16;
}

// A pixel from colour fractions (0..1) and an opacity (1 opaque); integer
// types store the inverted alpha.
template <class PX>
PX makePixel(double b, double g, double r, double opacity = 1.0)
{
    using C = typename PX::component_type;
    PX p;
    const double s = fullScale<PX>();
    if (isIntegerPixel<PX>()) {
        p.c[0] = C(std::lround(b * s));
        p.c[1] = C(std::lround(g * s));
        p.c[2] = C(std::lround(r * s));
        p.c[3] = C(std::lround((1.0 - opacity) * s));
    } else {
        p.c[0] = C(float(b));
        p.c[1] = C(float(g));
        p.c[2] = C(float(r));
        p.c[3] = C(float(opacity));
    }
    return p;
}

template <class PX>
double comp(const PX& p, int c)
{
    return double(float(p.c[c]));
}

template <class PX>
bool samePixel(const PX& a, const PX& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

template <class PX>
bool isInvalidPixel(const PX& p)
{
    return samePixel(p, kernelBuffer<PX>::invalidLine[0]);
}

// The alpha that marks a pixel without data.
template <class PX>
double noDataAlpha()
{
    return isIntegerPixel<PX>() ? fullScale<PX>() : -1.0;
}

template <class PX>
std::string describe(const PX& p)
{
    return "(" + std::to_string(comp(p, 0)) + ", " + std::to_string(comp(p, 1)) + ", " +
           std::to_string(comp(p, 2)) + ", a " + std::to_string(comp(p, 3)) + ")";
}

template <class PX, class F>
std::unique_ptr<tbaseImageData> makeImage(int w, int h, F fill)
{
    auto img = std::make_unique<tbaseImageData>(w, h, PX::pixelType);
    for (int y = 0; y < h; ++y) {
        PX* row = img->template line<PX>(y);
        for (int x = 0; x < w; ++x) row[x] = fill(x, y);
    }
    return img;
}

// A w x h output filled on `threads` pool workers, one row per loop index,
// with pixel(x, y) at each pixel; the threads that ran rows join `used`.
template <class PX, class F>
std::vector<PX> warpOnPool(int w, int h, int threads, const F& pixel, std::set<std::thread::id>& used)
{
    struct Job {
        int w;
        const F* pixel;
        PX* out;
        std::set<std::thread::id>* used;
        std::mutex usedMutex;
    };
    std::vector<PX> out(size_t(w) * size_t(h));
    Job job{w, &pixel, out.data(), &used};
    ComputeParallel::forInterleaved(0, h, threads, [](int y, void* context) {
        Job& job = *static_cast<Job*>(context);
        PX* row = job.out + size_t(y) * size_t(job.w);
        for (int x = 0; x < job.w; ++x) row[x] = (*job.pixel)(x, y);
        std::lock_guard<std::mutex> lock(job.usedMutex);
        job.used->insert(std::this_thread::get_id());
    }, &job);
    return out;
}

// Deterministic pseudo-random numbers for test images.
class Lcg {
public:
    explicit Lcg(uint32_t seed) : state(seed) {}
    uint32_t next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    double unit() { return double(next() % 100000) / 100000.0; }

private:
    uint32_t state;
};

} // namespace kvl::test
