// The sampling base of every image class: holds the interpolation mode and
// hosts the resampling kernels, which read the derived image's lines (CRTP):
// an in-memory image through its row table, a disk-streamed image through
// read-only getLine calls that pin each row's block for the calling pool
// slot until the kernel releases it before returning. The kernels themselves
// live with the resampling code (resample/); they are instantiated there for
// both image classes, the four BGRA pixel types and both wrap flags. Kernels
// never write the image, take no lock of their own, allocate nothing and
// never fail: a sample they cannot take is the invalid pixel.
#pragma once

#include <cstdint>

namespace kvl {

// 0 bilinear, 1 bicubic (Keys -0.75), 2 alpha-filtering bicubic, 3 sharper
// bicubic (-1.0), 4 softer bicubic (-0.5), 5..8 sinc 16/36/64/256 taps,
// 9..11 spline 16/36/64, 12 nearest neighbour; above 12 samples nothing.
enum tInterpolationMode : int32_t {
    ipBilinear = 0,
    ipBicubic = 1,
    ipBicubicAlpha = 2,
    ipBicubicSharper = 3,
    ipBicubicSofter = 4,
    ipSinc16 = 5,
    ipSinc36 = 6,
    ipSinc64 = 7,
    ipSinc256 = 8,
    ipSpline16 = 9,
    ipSpline36 = 10,
    ipSpline64 = 11,
    ipNearest = 12,
};

template <class Image>
class tImageTransform {
public:
    // Left unset by the image constructors; the render setup assigns it.
    int32_t interpolationMode;

    // Kernel members: sample the image at the real position (x, y), pixel
    // (i, j) lying at the integer position (i, j). PX is the image's own pixel
    // type; with wrap the image is periodic in x with period width (a closed
    // 360-degree panorama), rows never wrap. `out` always receives a whole
    // pixel: the sample or the invalid pixel.
    template <class PX, bool wrap>
    void bilinearInterpolator(double x, double y, PX& out) const;
    template <class PX, bool wrap>
    void bicubicNormalInterpolator(double x, double y, PX& out) const;
    // Keys -0.75 that filters alpha like a colour and accepts a sample only
    // while less than a quarter of its weight lies on taps without data.
    template <class PX, bool wrap>
    void pixelBilinearAlphaRGBAi(double x, double y, PX& out) const;
    template <class PX, bool wrap>
    void bicubicSharperInterpolator(double x, double y, PX& out) const;
    template <class PX, bool wrap>
    void bicubicSofterInterpolator(double x, double y, PX& out) const;
    template <class PX, bool wrap>
    void sinc16Interpolator(double x, double y, PX& out) const;
    template <class PX, bool wrap>
    void sinc36Interpolator(double x, double y, PX& out) const;
    template <class PX, bool wrap>
    void sinc64Interpolator(double x, double y, PX& out) const;
    template <class PX, bool wrap>
    void sinc256Interpolator(double x, double y, PX& out) const;
    template <class PX, bool wrap>
    void spline16Interpolator(double x, double y, PX& out) const;
    template <class PX, bool wrap>
    void spline36Interpolator(double x, double y, PX& out) const;
    template <class PX, bool wrap>
    void spline64Interpolator(double x, double y, PX& out) const;

    // Samples with the kernel of the stored interpolationMode, without wrap;
    // mode 12 copies the nearest pixel, any mode above 12 leaves `out` as it
    // was. Exists for the 8-bit and the 16-bit BGRA pixel only; callers that
    // share an image store the mode before they start sampling.
    template <class PX>
    void remapPixel(double x, double y, PX& out) const;
    // The same with the kernel given per call: threads that share an image
    // sample it without writing its mode.
    template <class PX>
    void remapPixelWith(int32_t mode, double x, double y, PX& out) const;
    // remapPixelWith at the n points (x[i], y[i]) whose take[i] is set, into
    // out[i]; the other entries of out are left as they are. A run of points
    // costs one call instead of one a point, and the common kernels loop
    // inline.
    template <class PX>
    void remapPointsWith(int32_t mode, const double* x, const double* y, const bool* take, int n, PX* out) const;

protected:
    const Image& image() const { return static_cast<const Image&>(*this); }
};

// Builds the invalid lines and the Lanczos weight tables once, during static
// initialisation. Every unit that includes this header runs ensure() from its
// own static initialiser, so the tables are ready before any user's static
// code or main() can sample, whatever the order of initialisation.
class kernelBufferInitializer {
public:
    kernelBufferInitializer();
    static kernelBufferInitializer init;
    // Idempotent and thread-safe; the first call builds everything.
    static void ensure();
};

namespace resample_detail {
struct KernelTablesUser {
    KernelTablesUser() { kernelBufferInitializer::ensure(); }
};
static const KernelTablesUser kernelTablesUser;
} // namespace resample_detail

} // namespace kvl
