// Projects twelve 12-megapixel 8-bit photos (4000 x 3000, 55 degrees wide,
// 30 degrees apart around the horizon) into a 100-megapixel cylindrical
// panorama (24140 x 4140) with bilinear sampling: our tiled projection in its
// exact and approximate modes, on one thread and on the pool, and OpenCV's
// cylindrical warper (build maps and remap per photo) on the same photos and
// poses, on one thread and on as many threads. Prints seconds, megapixels of
// output per second and our time / OpenCV's time.
// The line writer here is a plain bilinear copy into the 8-bit panorama (no
// exposure correction or blending), standing in for the render's writers.
// Run by hand: build/bin/projection_bench [rounds] [threads]
#include "bench/support/BestTime.h"
#include "core/ImageData.h"
#include "core/PanoImage.h"
#include "core/ThreadPool.h"
#include "project/InputImage.h"
#include "render/Projection.h"
#include "render/Renderer.h"

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/stitching/detail/warpers.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Compares the program's own projection into a cylindrical panorama with OpenCV's warper on equal
// photos, poses and focal length. The photos are generated once and kept in both libraries' image
// types. Our side sends mapped coordinates line by line to a small writer that samples and copies
// into one shared panorama, while OpenCV warps each photo into an image of its own. Single-thread
// figures are taken before the global pool starts, pooled ones after, and the ratio printed is our
// time divided by OpenCV's.
constexpr int kPhotos = 12;
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr double kHfov = 55.0;
constexpr double kPi = 3.141592653589793;

using Bilinear = kvl::tImageTransform<kvl::tbaseImageData>;

// Bilinear samples of each photo copied into the panorama's rows.
class CopyLines : public kvl::ZTRenderer::ILineWriters {
public:
    // Keeps references only, so the photo list and the panorama must outlive the writer.
    CopyLines(std::vector<kvl::InputImage*>& photos, kvl::tbaseImageData& pano) : photos(photos), pano(pano) {}

    // Samples one photo for columns x0 up to but not including x1 of row y. The coordinate list is
    // indexed by panorama column, not from x0. Nothing is blended: where photos overlap, the
    // sample written last stays.
    void writeLine(int image, int y, int x0, int x1, kvl::_t2DR* coords) override
    {
        const kvl::PanoImage& src = *photos[size_t(image)]->image;
        kvl::pixel8* row = pano.line<kvl::pixel8>(y);
        for (int x = x0; x < x1; ++x) {
            // Marks columns the photo does not reach. Written as a negated comparison, it also
            // skips NaN, which would pass a plain x <= -1.0 test.
            if (!(coords[x].x > -1.0))
                continue;
            kvl::pixel8 p;
            src.bilinearInterpolator<kvl::pixel8, false>(coords[x].x, coords[x].y, p);
            // Alpha 255 means no data, so such samples leave the pixel from another photo in
            // place.
            if (p.c[3] != 255)
                row[x] = p;
        }
    }
    void stripeFinished(int) override {}

    std::vector<kvl::InputImage*>& photos;
    kvl::tbaseImageData& pano;
};

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
    // A given count is raised to at least 2.
    const int threads = argc > 2 ? std::max(2, std::atoi(argv[2])) : kvl::idealThreadCount();

    // Focal length in pixels: 2000 / tan(27.5 degrees) is about 3842. A cylinder of that radius
    // has a circumference of 2 * pi * 3842, about 24140 pixels, which becomes the panorama's
    // width, so one panorama pixel matches one photo pixel at the photo's centre.
    const double focal = kWidth / (2.0 * std::tan(kHfov / 2.0 * kPi / 180.0));
    const int panoW = int(std::lround(2.0 * kPi * focal));
    const int panoH = 4140;
    // The vertical half angle that 2070 rows reach at this radius, about 28.3 degrees; it keeps
    // the vertical scale equal to the horizontal one.
    const double halfTilt = std::atan(panoH / 2.0 / focal) * 180.0 / kPi;
    const double megapixels = double(panoW) * panoH / 1e6;

    // The same pixels for every photo (only the poses differ); opaque.
    std::vector<std::unique_ptr<kvl::InputImage>> owned;
    std::vector<kvl::InputImage*> photos;
    std::vector<cv::Mat> cvPhotos;
    for (int i = 0; i < kPhotos; ++i) {
        owned.push_back(std::make_unique<kvl::InputImage>());
        // The reference and the raw pointer stored below stay valid while the vector grows,
        // because the objects live on the heap and only their owners move.
        kvl::InputImage& in = *owned.back();
        in.image = new kvl::PanoImage(kWidth, kHeight, kvl::pxBGRA8);
        cv::Mat m(kHeight, kWidth, CV_8UC4);
        for (int y = 0; y < kHeight; ++y) {
            kvl::pixel8* row = in.image->line<kvl::pixel8>(y);
            for (int x = 0; x < kWidth; ++x) {
                kvl::pixel8& p = row[x];
                // The photo index shifts this channel by 20 per photo; the other channels are the
                // same in all photos.
                p.c[0] = (unsigned char)((x * 7 + y * 3 + i * 20) & 255);
                // Stays between 28 and 228, so the cast cannot wrap.
                p.c[1] = (unsigned char)(128 + 100 * std::sin(x * 0.05) * std::cos(y * 0.03));
                p.c[2] = (unsigned char)((x ^ y) & 255);
                p.c[3] = 0;
            }
            // Copied row by row, because each image type has its own row spacing.
            std::memcpy(m.ptr(y), row, size_t(kWidth) * 4);
        }
        // Yaw runs 0, 30, ... 330 degrees. At 55 degrees of width, neighbours overlap by about 25
        // degrees.
        in.projection.yaw = i * 360.0 / kPhotos;
        in.projection.pitch = (i % 3 - 1) * 2.0;
        in.projection.roll = (i % 2) ? 0.5 : -0.5;
        in.projection.fov = kHfov;
        photos.push_back(&in);
        cvPhotos.push_back(m);
    }

    kvl::tbaseImageData pano(panoW, panoH, kvl::pxBGRA8);
    const kvl::_tFOVSection section{0, 360, -halfTilt, halfTilt};
    std::vector<kvl::ZTRenderer::SourceGeometry> sources;
    for (kvl::InputImage* p : photos)
        sources.push_back({p, kvl::inputFull});
    CopyLines lines(photos, pano);

    auto ours = [&](bool approximate) {
        // Building the mappings and the projection is inside the timed part, as OpenCV's warp also
        // builds its maps on each call.
        return benchsupport::bestSeconds([&] {
            const kvl::ZTRenderer::mappingTransform fwd =
                kvl::Renderer::getMapping(panoW, panoH, &section, kvl::kTransformCylindrical);
            const kvl::ZTRenderer::mappingTransform inv =
                kvl::Renderer::getInverseMapping(panoW, panoH, &section, kvl::kTransformCylindrical);
            kvl::ZTRenderer::Projection projection(approximate);
            projection.update(sources, panoW, panoH, fwd, inv, kvl::identity4x4(), false, false);
            kvl::_trect area{0, 0, panoW, panoH};
            projection.map(area, &lines, -1, false, nullptr, nullptr, nullptr);
        }, rounds);
    };

    // OpenCV: the same poses as camera rotations, intrinsics at the centre.
    auto opencv = [&] {
        return benchsupport::bestSeconds([&] {
            // The warper's scale is the cylinder radius in pixels; using the focal length gives
            // the same resolution as our panorama.
            cv::detail::CylindricalWarper warper{float(focal)};
            for (int i = 0; i < kPhotos; ++i) {
                const kvl::tImageProjection& pr = photos[size_t(i)]->projection;
                const double y = pr.yaw * kPi / 180, p = pr.pitch * kPi / 180, r = pr.roll * kPi / 180;
                const cv::Matx33d ry(std::cos(y), 0, std::sin(y), 0, 1, 0, -std::sin(y), 0, std::cos(y));
                const cv::Matx33d rx(1, 0, 0, 0, std::cos(p), std::sin(p), 0, -std::sin(p), std::cos(p));
                const cv::Matx33d rz(std::cos(r), -std::sin(r), 0, std::sin(r), std::cos(r), 0, 0, 0, 1);
                // Applied from right to left: roll, then pitch, then yaw. With yaw 30 alone, the
                // viewing axis (0, 0, 1) becomes (0.5, 0, 0.866).
                cv::Mat R = cv::Mat(ry * rx * rz);
                // The warper accepts only 32-bit float matrices, and the product above is double.
                R.convertTo(R, CV_32F);
                // Pixel centres lie at whole numbers, so the image centre is (1999.5, 1499.5).
                cv::Mat K = (cv::Mat_<float>(3, 3) << float(focal), 0, (kWidth - 1) / 2.0f, 0, float(focal),
                             (kHeight - 1) / 2.0f, 0, 0, 1);
                cv::Mat out;
                warper.warp(cvPhotos[size_t(i)], K, R, cv::INTER_LINEAR, cv::BORDER_CONSTANT, out);
            }
        }, rounds);
    };

    std::printf("%d photos %d x %d 8-bit into a %d x %d cylinder (%.1f MP), bilinear, best of %d\n", kPhotos,
                kWidth, kHeight, panoW, panoH, megapixels, rounds);
    std::printf("%-34s %9s %9s %16s\n", "", "s", "MP/s", "ours/OpenCV");

    cv::setNumThreads(1);
    const double cv1 = opencv();
    const double exact1 = ours(false);
    const double approx1 = ours(true);
    std::printf("%-34s %9.3f %9.1f\n", "OpenCV CylindricalWarper, 1 thread", cv1, megapixels / cv1);
    std::printf("%-34s %9.3f %9.1f %16.2f\n", "exact, 1 thread", exact1, megapixels / exact1, exact1 / cv1);
    std::printf("%-34s %9.3f %9.1f %16.2f\n", "approximate, 1 thread", approx1, megapixels / approx1, approx1 / cv1);

    // Must stay below the single-thread runs, which would otherwise have the pool at hand.
    kvl::ThreadPool::pool.start(threads);
    cv::setNumThreads(threads);
    const double cvN = opencv();
    const double exactN = ours(false);
    const double approxN = ours(true);
    char label[64];
    std::snprintf(label, sizeof label, "OpenCV CylindricalWarper, %d thr.", threads);
    std::printf("%-34s %9.3f %9.1f\n", label, cvN, megapixels / cvN);
    std::snprintf(label, sizeof label, "exact, pool of %d", threads);
    std::printf("%-34s %9.3f %9.1f %16.2f\n", label, exactN, megapixels / exactN, exactN / cvN);
    std::snprintf(label, sizeof label, "approximate, pool of %d", threads);
    std::printf("%-34s %9.3f %9.1f %16.2f\n", label, approxN, megapixels / approxN, approxN / cvN);
    kvl::ThreadPool::pool.stop();

    // Reads column 8046 of every 97th row, 43 pixels in all. The pooled approximate run came last,
    // so the sum reflects its output.
    unsigned checksum = 0;
    for (int y = 0; y < panoH; y += 97)
        checksum += pano.line<kvl::pixel8>(y)[panoW / 3].c[0];
    std::printf("(checksum %u)\n", checksum);
    return 0;
}
