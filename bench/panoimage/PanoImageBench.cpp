// Throughput of the panorama image's reductions on a photo-sized image:
// area averaging (8 and 16 bit), the fast bilinear reduction, block averages
// and emboss; with OpenCV present, its area resize on the same pixels.
#include "core/PanoImage.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

#ifdef ZENTREL_BENCH_OPENCV
#include <opencv2/imgproc.hpp>
#endif

using namespace kvl;

namespace {

// Times reductions and an emboss on synthetic 6000 x 4000 images of 8 and 16 bits per channel and
// prints milliseconds and throughput. Noise is written into both images first; each operation then
// runs as a callable several times, and the shortest wall time counts, which drops rounds
// disturbed by other load. Scaled results are owned by a temporary pointer inside the timed
// callable, so freeing them is part of the figure.
double millis(const std::function<void()>& work, int repeats = 3)
{
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

void fill(PanoImage& img)
{
    uint32_t s = 1;
    for (int y = 0; y < img.height; ++y)
        for (int i = 0; i < img.width * img.bytesPerPixel; ++i)
            img.rows[y][i] = uint8_t((s = s * 69069u + 1u) >> 24);
    // Clears the last byte of each pixel after the noise pass: the whole alpha in 8-bit pixels,
    // one of its two bytes in 16-bit ones.
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            img.rows[y][x * img.bytesPerPixel + img.bytesPerPixel - 1] = 0;
}

} // namespace

int main()
{
    const int W = 6000, H = 4000;
    PanoImage photo(W, H, pxBGRA8);
    PanoImage deep(W, H, pxBGRA16);
    fill(photo);
    fill(deep);
    // Rates count the 24 million source pixels, whatever the output size: 12 ms prints as 2000
    // Mpixel/s.
    const double mpix = double(W) * H / 1e6;
    auto report = [&](const char* name, double ms) { std::printf("%-36s %8.1f ms  %7.1f Mpixel/s\n", name, ms, mpix / ms * 1e3); };

    double area8 = millis([&] { std::unique_ptr<PanoImage>(photo.scale(1500, 1000, tPixelType(0))); });
    report("scale 8-bit area 6000x4000->1500x1000", area8);
    report("scale 16-bit area ->1500x1000", millis([&] { std::unique_ptr<PanoImage>(deep.scale(1500, 1000, tPixelType(0))); }));
    // Unlike 6000 / 1500 = 4, the ratio 6000 / 1711 is about 3.51, so output pixels cover
    // fractions of source pixels.
    report("scale 16->8-bit area ->1711x1141", millis([&] { std::unique_ptr<PanoImage>(deep.scale(1711, 1141, pxBGRA8)); }));
    report("scale 8-bit separable ->6000x4100", millis([&] { std::unique_ptr<PanoImage>(photo.scale(6000, 4100, tPixelType(0))); }, 1));
    report("fastDownScale8bit ->1500x1000", millis([&] { std::unique_ptr<PanoImage>(photo.fastDownScale8bit(1500, 1000)); }));
    report("scale by factor 8", millis([&] { std::unique_ptr<PanoImage>(photo.scale(8, false, false)); }));
    report("emboss 8-bit", millis([&] { photo.emboss(); }, 1));
#ifdef ZENTREL_BENCH_OPENCV
    cv::Mat src(H, W, CV_8UC4), dst;
    for (int y = 0; y < H; ++y)
        std::memcpy(src.ptr(y), photo.rows[y], size_t(W) * 4);
    double cvArea = millis([&] { cv::resize(src, dst, cv::Size(1500, 1000), 0, 0, cv::INTER_AREA); });
    report("OpenCV INTER_AREA ->1500x1000", cvArea);
    std::printf("area reduction time ratio (ours / OpenCV): %.2f\n", area8 / cvArea);
#endif
    return 0;
}
