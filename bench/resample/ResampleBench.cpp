// Resamples a 12-megapixel 8-bit BGRA image through a rotation-and-scale
// mapping on one thread with the bilinear, Keys cubic and 36-tap Lanczos
// kernels, and the same mapping with OpenCV's remap (linear, cubic,
// Lanczos-4), and prints megapixels per second and our/OpenCV time ratios.
// Run by hand: build/bin/resample_bench [repetitions]
#include "bench/support/BestTime.h"
#include "core/ImageData.h"

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

using Clock = std::chrono::steady_clock;
using Kernel = void (kvl::tImageTransform<kvl::tbaseImageData>::*)(double, double, kvl::pixel8&) const;

} // namespace

int main(int argc, char** argv)
{
    // Text that is not a number makes atoi return 0, which is raised to one round; with no
    // argument there are 3.
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    // Our kernels run in a plain loop on this thread, so remap must not spread over several or the
    // time ratios would mean nothing.
    cv::setNumThreads(1);

    // Source: smooth gradients with fine detail, opaque (inverted alpha 0).
    kvl::tbaseImageData src(kWidth, kHeight, kvl::pxBGRA8);
    cv::Mat cvSrc(kHeight, kWidth, CV_8UC4);
    for (int y = 0; y < kHeight; ++y) {
        kvl::pixel8* row = src.line<kvl::pixel8>(y);
        for (int x = 0; x < kWidth; ++x) {
            kvl::pixel8& p = row[x];
            p.c[0] = (unsigned char)((x * 7 + y * 3) & 255);
            // Stays within 28 to 228, so the cast cannot wrap, unlike the first channel, which
            // jumps from 255 back to 0.
            p.c[1] = (unsigned char)(128 + 100 * std::sin(x * 0.05) * std::cos(y * 0.03));
            p.c[2] = (unsigned char)((x ^ y) & 255);
            p.c[3] = 0;
        }
        // Copied row by row because the two images may pad their rows differently; both sides then
        // read the same bytes.
        std::memcpy(cvSrc.ptr(y), row, size_t(kWidth) * 4);
    }

    // The mapping: output pixel -> source position, rotated by 10 degrees and
    // scaled by 1.1 about the centre; the corners fall outside the source.
    cv::Mat mapX(kHeight, kWidth, CV_32FC1), mapY(kHeight, kWidth, CV_32FC1);
    const double a = 10.0 * M_PI / 180.0, scale = 1.1;
    // One step right in the output moves the source position by (c, s), about (1.083, 0.191), so a
    // full output row crosses some 764 source rows.
    const double c = std::cos(a) * scale, s = std::sin(a) * scale;
    for (int y = 0; y < kHeight; ++y) {
        float* mx = mapX.ptr<float>(y);
        float* my = mapY.ptr<float>(y);
        for (int x = 0; x < kWidth; ++x) {
            // Offsets from the centre, so (2000, 1500) maps to itself. Output pixel (0, 0) has u =
            // -2000, v = -1500 and lands near (119.9, -507.0), above the source.
            const double u = x - kWidth / 2.0, v = y - kHeight / 2.0;
            mx[x] = float(c * u - s * v + kWidth / 2.0);
            my[x] = float(s * u + c * v + kHeight / 2.0);
        }
    }

    std::vector<kvl::pixel8> out(size_t(kWidth) * kHeight);
    cv::Mat cvOut(kHeight, kWidth, CV_8UC4);
    const double megapixels = double(kWidth) * kHeight / 1e6;

    struct Pair {
        const char* ours;
        Kernel kernel;
        const char* theirs;
        int cvMode;
    };
    // The last pair is not like for like: Lanczos-4 weighs 8 x 8 = 64 source pixels against our
    // 36.
    const Pair pairs[] = {
        {"mode 0 bilinear", &kvl::tImageTransform<kvl::tbaseImageData>::bilinearInterpolator<kvl::pixel8, false>,
         "INTER_LINEAR", cv::INTER_LINEAR},
        {"mode 1 Keys cubic", &kvl::tImageTransform<kvl::tbaseImageData>::bicubicNormalInterpolator<kvl::pixel8, false>,
         "INTER_CUBIC", cv::INTER_CUBIC},
        {"mode 6 Lanczos 36 taps", &kvl::tImageTransform<kvl::tbaseImageData>::sinc36Interpolator<kvl::pixel8, false>,
         "INTER_LANCZOS4", cv::INTER_LANCZOS4},
    };

    std::printf("12-MP 8-bit BGRA, %d x %d, rotation 10 deg, scale 1.1, one thread, best of %d\n", kWidth, kHeight,
                repetitions);
    std::printf("%-24s %10s %10s   %-16s %10s %10s   %s\n", "ours", "s", "MP/s", "OpenCV", "s", "MP/s",
                "ours/OpenCV time");
    unsigned checksum = 0;
    for (const Pair& p : pairs) {
        const double ours = benchsupport::bestSeconds([&] {
            for (int y = 0; y < kHeight; ++y) {
                const float* mx = mapX.ptr<float>(y);
                const float* my = mapY.ptr<float>(y);
                kvl::pixel8* row = out.data() + size_t(y) * kWidth;
                // The call through the member pointer is made for each pixel, so its cost is part
                // of our time.
                for (int x = 0; x < kWidth; ++x) (src.*p.kernel)(mx[x], my[x], row[x]);
            }
        }, repetitions);
        // Reading 12037 of the 12 million results keeps the timed work from being optimised away;
        // unsigned overflow merely wraps.
        for (size_t i = 0; i < out.size(); i += 997) checksum += out[i].c[0];
        const double theirs = benchsupport::bestSeconds([&] {
            // Alpha is inverted, so the border value 255 makes pixels outside the source
            // transparent.
            cv::remap(cvSrc, cvOut, mapX, mapY, p.cvMode, cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0, 255));
        }, repetitions);
        checksum += cvOut.at<cv::Vec4b>(kHeight / 2, kWidth / 2)[0];
        // A last column above 1 means OpenCV was faster.
        std::printf("%-24s %10.3f %10.1f   %-16s %10.3f %10.1f   %.2f\n", p.ours, ours, megapixels / ours, p.theirs,
                    theirs, megapixels / theirs, ours / theirs);
    }
    std::printf("(checksum %u)\n", checksum);
    return 0;
}
