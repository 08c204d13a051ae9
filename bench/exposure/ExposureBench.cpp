// Corrects a 24-megapixel photo with vignetting on: 8-bit through
// apply8bit_dithered and 16-bit through apply16bit_i, each on one thread and
// on the pool, and prints megapixels per second.
#include "bench/support/BestTime.h"
#include "core/ExposureCorrection.h"
#include "core/ImageData.h"
#include "core/ThreadPool.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>

using namespace kvl;
using kvl::ZTRegistration::ExposureCorrection;

using benchsupport::bestSeconds;

namespace {
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// maxValue + 1 is the modulus, so values cover 0 to maxValue: in 8 bits, channel 0 at x = 100, y =
// 10 is 730 % 256 = 218. Pixel has to match the image's format.
template <class Pixel>
void fill(tbaseImageData& img, int maxValue)
{
    using C = typename Pixel::component_type;
    for (int y = 0; y < img.height; ++y) {
        Pixel* line = img.line<Pixel>(y);
        for (int x = 0; x < img.width; ++x) {
            line[x].c[0] = C((x * 7 + y * 3) % (maxValue + 1));
            line[x].c[1] = C((x * 5 + y * 11) % (maxValue + 1));
            line[x].c[2] = C((x * 13 + y) % (maxValue + 1));
            line[x].c[3] = 0;
        }
    }
}

// Radius of a pixel from the image centre over the half diagonal, as the
// inverse lens mapping hands it to the correction.
inline double radiusAt(int x, int y, double cx, double cy, double invHalfDiagonal)
{
    const double dx = x - cx, dy = y - cy;
    return std::sqrt(dx * dx + dy * dy) * invHalfDiagonal;
}

// Hands each pixel to apply by reference along with its radius, so the image is changed in place.
// The radius is computed inside the timed loop and is part of the figure.
template <class Pixel, class Apply>
void correctRows(tbaseImageData& img, int threads, Apply apply)
{
    const double cx = (img.width - 1) / 2.0, cy = (img.height - 1) / 2.0;
    // One over the half diagonal. For 6000 x 4000 the half diagonal is about 3,605.6, and a corner
    // pixel lies about 3,604.9 from the centre, so its radius comes out just under 1.
    const double inv = 2.0 / std::hypot(double(img.width), double(img.height));
    ComputeParallel::forBlocks(img.height, threads, [&](int y, void*) {
        Pixel* line = img.line<Pixel>(y);
        for (int x = 0; x < img.width; ++x)
            apply(line[x], radiusAt(x, y, cx, cy, inv));
    });
}
} // namespace

int main()
{
    ThreadPool::pool.start(idealThreadCount());
    const int workers = ThreadPool::pool.threadCount();
    ExposureCorrection e;
    e.vignetting = true;
    e.vig1 = -0.05;
    e.vig2 = 0.1;
    e.vig3 = -0.3;
    e.exposure = 1.3;
    e.whiteBalance[0] = 1.05;
    e.whiteBalance[2] = 0.95;
    // Comes after the last parameter is set, so that the tables are built from the final values.
    e.updateLUTs();

    const double mp = kWidth * double(kHeight) / 1e6;
    std::printf("exposure correction of a %dx%d photo (%.0f MP), vignetting on, %d pool workers\n", kWidth, kHeight,
                mp, workers);

    tbaseImageData img8(kWidth, kHeight, pxBGRA8);
    tbaseImageData img16(kWidth, kHeight, pxBGRA16);
    // On a machine with a single worker both passes use one thread and print the same case twice.
    for (int threads : {1, workers}) {
        // The image is refilled ahead of the correction because the correction overwrites it;
        // otherwise a repeat would start from pixels already corrected. The fill is kept in a
        // function of its own, apart from the work being measured.
        const double t8 = bestSeconds([&] { fill<pixel8>(img8, 255); }, [&] {
            correctRows<pixel8>(img8, threads, [&e](pixel8& p, double r) { e.apply8bit_dithered(p, r); });
        });
        const double t16 = bestSeconds([&] { fill<pixel16>(img16, 65535); }, [&] {
            correctRows<pixel16>(img16, threads, [&e](pixel16& p, double r) { e.apply16bit_i(p, r); });
        });
        // Megapixels over seconds: 24 MP corrected in 0.1 s prints as 240.0.
        std::printf("%2d thread(s): apply8bit_dithered %7.1f MP/s   apply16bit_i %7.1f MP/s\n", threads,
                    mp / t8, mp / t16);
    }
    ThreadPool::pool.stop();
    return 0;
}
