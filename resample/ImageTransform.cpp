// Start-up data of the resampling kernels (invalid lines, Lanczos tables) and
// the mode dispatchers of the sampling base, for one point and for a run.
#include "core/ImageData.h"
#include "resample/KernelBuffer.h"
#include "resample/KernelModes.h"
#include "resample/KernelPixel.h"

#include <cmath>
#include <mutex>

namespace kvl {

float kernelLUTs::sinc16_lut[kernelLUTs::phases * 4];
float kernelLUTs::sinc36_lut[kernelLUTs::phases * 6];
float kernelLUTs::sinc64_lut[kernelLUTs::phases * 8];
float kernelLUTs::sinc256_lut[kernelLUTs::phases * 16];

namespace {

template <class PX>
void fillInvalidLine()
{
    PX invalid;
    setInvalid(invalid);
    for (PX& p : kernelBuffer<PX>::invalidLine) p = invalid;
}

// The Lanczos window of `lobes` lobes, sinc(d) sinc(d / lobes), in single
// precision with the single-precision sine; the order of the operations is
// part of the table's exact values.
float lanczosWeight(float d, int lobes)
{
    if (double(d) < 0.000001) return 1.f;
    const float t = float(double(d) * 3.141592653589793);
    const float s = std::sin(t);
    switch (lobes) {
    case 2: return std::sin(t * 0.5f) * (s + s) / (t * t);
    case 3: return std::sin(t / 3.f) * (s * 3.f) / (t * t);
    case 4: return std::sin(t * 0.25f) * (s * 4.f) / (t * t);
    default: return std::sin(t * 0.125f) * (s * 8.f) / (t * t);
    }
}

void buildLanczosTable(float* table, int lobes)
{
    const int taps = 2 * lobes;
    for (int p = 0; p < kernelLUTs::phases; ++p) {
        const double b = p * (1.0 / kernelLUTs::phases);
        float* row = table + p * taps;
        for (int k = 0; k < taps; ++k) {
            const int offset = k - (lobes - 1);
            row[k] = lanczosWeight(float(std::fabs(offset - b)), lobes);
        }
        float sum = 0.f;
        for (int k = taps - 1; k >= 0; --k) sum += row[k];
        if (sum != 0.f) {
            const float r = 1.f / sum;
            for (int k = 0; k < taps; ++k) row[k] *= r;
        }
    }
}

void buildKernelData()
{
    // Every pixel outside an image is the type's invalid pixel, so that taps
    // outside count as taps without data and a rejected sample is recognised
    // by its alpha, for the floating-point types as for the integer ones.
    fillInvalidLine<pixel8>();
    fillInvalidLine<pixel16>();
    fillInvalidLine<pixelHalf>();
    fillInvalidLine<pixelFloat>();
    buildLanczosTable(kernelLUTs::sinc16_lut, 2);
    buildLanczosTable(kernelLUTs::sinc36_lut, 3);
    buildLanczosTable(kernelLUTs::sinc64_lut, 4);
    buildLanczosTable(kernelLUTs::sinc256_lut, 8);
}

// Constant-initialised, so it is usable from any static initialiser.
std::once_flag kernelDataOnce;

} // namespace

void kernelBufferInitializer::ensure() { std::call_once(kernelDataOnce, buildKernelData); }

kernelBufferInitializer::kernelBufferInitializer() { ensure(); }

kernelBufferInitializer kernelBufferInitializer::init;

template <class Image>
template <class PX>
void tImageTransform<Image>::remapPixel(double x, double y, PX& out) const
{
    remapPixelWith<PX>(interpolationMode, x, y, out);
}

template <class Image>
template <class PX>
void tImageTransform<Image>::remapPixelWith(int32_t mode, double x, double y, PX& out) const
{
    switch (uint32_t(mode)) {
    case ipBilinear: bilinearInterpolator<PX, false>(x, y, out); return;
    case ipBicubic: bicubicNormalInterpolator<PX, false>(x, y, out); return;
    case ipBicubicAlpha: pixelBilinearAlphaRGBAi<PX, false>(x, y, out); return;
    case ipBicubicSharper: bicubicSharperInterpolator<PX, false>(x, y, out); return;
    case ipBicubicSofter: bicubicSofterInterpolator<PX, false>(x, y, out); return;
    case ipSinc16: sinc16Interpolator<PX, false>(x, y, out); return;
    case ipSinc36: sinc36Interpolator<PX, false>(x, y, out); return;
    case ipSinc64: sinc64Interpolator<PX, false>(x, y, out); return;
    case ipSinc256: sinc256Interpolator<PX, false>(x, y, out); return;
    case ipSpline16: spline16Interpolator<PX, false>(x, y, out); return;
    case ipSpline36: spline36Interpolator<PX, false>(x, y, out); return;
    case ipSpline64: spline64Interpolator<PX, false>(x, y, out); return;
    case ipNearest: {
        // Column int(x + 0.5), truncated toward zero, so (-1.5, 0.5) selects
        // column 0. The range is tested in double before converting, which
        // also rejects a NaN and never converts an out-of-range value.
        const Image& img = image();
        const double xr = x + 0.5;
        const double yr = y + 0.5;
        if (!(xr > -1.0) || !(yr > -1.0) || !(xr < img.width) || !(yr < img.height)) {
            out = kernelBuffer<PX>::invalidLine[0];
            return;
        }
        const int xi = int(xr);
        const int yi = int(yr);
        if (xi >= img.width || yi >= img.height) { // an empty image
            out = kernelBuffer<PX>::invalidLine[0];
            return;
        }
        out = img.template line<PX>(yi)[xi];
        return;
    }
    default: return; // no sampling: `out` stays as the caller left it
    }
}

namespace {

// One kernel over a run of points, the kernel inlined into the loop.
template <int mode, class PX, class Image>
void samplePoints(const Image& img, const double* x, const double* y, const bool* take, int n, PX* out)
{
    using Mode = resample_detail::KernelMode<mode>;
    for (int i = 0; i < n; ++i)
        if (take[i])
            resample_detail::sampleSeparable<PX, false, typename Mode::Weights, Mode::alphaRule>(img, x[i], y[i],
                                                                                               out[i]);
}

} // namespace

template <class Image>
template <class PX>
void tImageTransform<Image>::remapPointsWith(int32_t mode, const double* x, const double* y, const bool* take,
                                             int n, PX* out) const
{
    // The kernels a render samples with most; the others a point at a time.
    switch (uint32_t(mode)) {
    case ipBilinear: samplePoints<ipBilinear>(image(), x, y, take, n, out); return;
    case ipBicubic: samplePoints<ipBicubic>(image(), x, y, take, n, out); return;
    default:
        for (int i = 0; i < n; ++i)
            if (take[i]) remapPixelWith<PX>(mode, x[i], y[i], out[i]);
        return;
    }
}

template void tImageTransform<tbaseImageData>::remapPixel<pixel8>(double, double, pixel8&) const;
template void tImageTransform<tbaseImageData>::remapPixel<pixel16>(double, double, pixel16&) const;
template void tImageTransform<tbaseImageData>::remapPixelWith<pixel8>(int32_t, double, double, pixel8&) const;
template void tImageTransform<tbaseImageData>::remapPixelWith<pixel16>(int32_t, double, double, pixel16&) const;
template void tImageTransform<tbaseImageData>::remapPointsWith<pixel8>(int32_t, const double*, const double*,
                                                                      const bool*, int, pixel8*) const;
template void tImageTransform<tbaseImageData>::remapPointsWith<pixel16>(int32_t, const double*, const double*,
                                                                       const bool*, int, pixel16*) const;

} // namespace kvl
