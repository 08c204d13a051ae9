// Feature extraction of 12-megapixel photos: the detector and descriptors on
// a whole photo (one thread), the row's extraction of a window of photos on
// copies of at most 600 pixels (one thread and the pool), and, when built
// with OpenCV, its SIFT and ORB on the same grey photo in the same run.
// Prints seconds, feature counts and our time / SIFT's.
// Run by hand: build/bin/features_bench PHOTO.jpg [more photos of the row...]
// (photos of moon12_big made by make_sample_rows.py).
#include "bench/support/BestTime.h"
#include "core/PanoImage.h"
#include "core/ThreadPool.h"
#include "singlerow/FeatureExtraction.h"

#include <QImage>

#ifdef ZENTREL_BENCH_PEER
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

using namespace kvl;
using kvl::ZTDetection::Feature;

namespace {

// The row's detection side.
constexpr int kRowSide = 600;

// Reads a photo into the program's own BGRA layout, or returns null when Qt cannot decode it,
// which main turns into an error exit.
std::unique_ptr<PanoImage> load(const char* path)
{
    QImage img(QString::fromLocal8Bit(path));
    if (img.isNull()) return nullptr;
    // On a little-endian machine this format lies in memory as B, G, R, A, so the rows can be
    // copied below without swapping channels.
    img = img.convertToFormat(QImage::Format_ARGB32);
    auto pano = std::make_unique<PanoImage>(img.width(), img.height(), pxBGRA8);
    for (int y = 0; y < img.height(); ++y) {
        std::memcpy(pano->rows[y], img.constScanLine(y), size_t(img.width()) * 4);
        // Qt fills in 255 for opaque photos, whereas the program stores opaque as 0.
        for (int x = 0; x < img.width(); ++x) pano->rows[y][4 * x + 3] = 0;
    }
    return pano;
}

// Extracts over the full rectangle at scale 1, so the size of the image passed in decides the
// work. The features arrive as raw pointers that are freed here, which means the timed figure
// includes their release; the count is taken first.
size_t extractWhole(PanoImage* image)
{
    std::vector<Feature*> out;
    _trect rect{0, 0, image->width, image->height};
    singlerow::extractImageFeatures(out, image, 1.0, rect);
    const size_t n = out.size();
    for (Feature* f : out) delete f;
    return n;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PHOTO.jpg [PHOTO.jpg ...]\n", argv[0]);
        return 2;
    }
    std::vector<std::unique_ptr<PanoImage>> photos;
    for (int i = 1; i < argc; ++i) {
        auto p = load(argv[i]);
        if (!p) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        photos.push_back(std::move(p));
    }
    // The single-image figures and OpenCV's all use this photo; any others on the command line
    // count only in the row timings.
    PanoImage* first = photos.front().get();
    const int workers = idealThreadCount();
    ThreadPool::pool.start(workers);
    InitRegistrationConfig();
    std::printf("photo %d x %d (%.1f MP), %zu photo(s), pool of %d\n", first->width, first->height,
                first->width * double(first->height) / 1e6, photos.size(), workers);

    size_t whole = 0;
    // A single run, since a whole photo takes long; the small copy below is repeated five times.
    const double tWhole = benchsupport::bestSeconds([&] { whole = extractWhole(first); }, 1);
    std::printf("ours, whole photo, 1 thread:          %8.3f s  %6zu features\n", tWhole, whole);

    // Scales the longer side to kRowSide: a photo of 4000 x 3000 gets 0.15 and becomes 600 x 450.
    // The row's window uses the same factor, so both measure the same detection size.
    const double factor = double(kRowSide) / std::max(first->width, first->height);
    std::unique_ptr<PanoImage> small(first->fastDownScale8bit(int(first->width * factor), int(first->height * factor)));
    size_t row = 0;
    const double tSmall = benchsupport::bestSeconds([&] { row = extractWhole(small.get()); }, 5);
    std::printf("ours, %d x %d copy, 1 thread:         %8.3f s  %6zu features\n", small->width, small->height,
                tSmall, row);

    // The row's window: every photo on its own worker.
    std::vector<std::unique_ptr<InputImage>> inputs;
    // The window holds plain pointers while inputs owns the objects. Moving a unique_ptr into
    // inputs leaves the object where it is, so the pointers taken before the move stay valid, but
    // inputs has to outlive the last detection.
    singlerow::DetectionWindow window;
    window.featureDetectionScale = factor;
    for (auto& p : photos) {
        auto in = std::make_unique<InputImage>();
        in->image = new PanoImage(p.get());
        window.images.push_back(in.get());
        inputs.push_back(std::move(in));
    }
    // The last argument picks the threads: 1 stays on one, 0 uses the pool.
    const double tRow1 = benchsupport::bestSeconds([&] { singlerow::detectWindowFeatures(window, 1); }, 3);
    const double tRowN = benchsupport::bestSeconds([&] { singlerow::detectWindowFeatures(window, 0); }, 3);
    // Counted before the scale changes, because the whole-photo pass below works on the same
    // inputs.
    size_t total = 0;
    for (auto& in : inputs) total += in->features.size();
    std::printf("ours, row of %zu at %d px, 1 thread:  %8.3f s\n", photos.size(), kRowSide, tRow1);
    std::printf("ours, row of %zu at %d px, pool:      %8.3f s  %6zu features in all (x%.2f)\n", photos.size(),
                kRowSide, tRowN, total, tRow1 / tRowN);

    // Whole photos of the window, one per worker.
    window.featureDetectionScale = 1.0;
    // The speed-up printed for this pass has no one-thread run of the row behind it. It takes the
    // first photo's time for every photo: 3 s each for 8 photos done in 6 s gives x4. It therefore
    // means most when the photos are alike in size and detail.
    const double tWholeRow = benchsupport::bestSeconds([&] { singlerow::detectWindowFeatures(window, 0); }, 1);
    std::printf("ours, row of %zu whole photos, pool:  %8.3f s  (%.3f s a photo; x%.2f of one thread)\n",
                photos.size(), tWholeRow, tWholeRow / photos.size(), tWhole * photos.size() / tWholeRow);

#ifdef ZENTREL_BENCH_PEER
    auto grey = [](PanoImage* p) {
        cv::Mat bgra(p->height, p->width, CV_8UC4);
        for (int y = 0; y < p->height; ++y) std::memcpy(bgra.ptr(y), p->rows[y], size_t(p->width) * 4);
        cv::Mat g;
        cv::cvtColor(bgra, g, cv::COLOR_BGRA2GRAY);
        return g;
    };
    // Converted once, outside the timed calls, so OpenCV's figures contain no colour conversion.
    const cv::Mat g = grey(first), gs = grey(small.get());
    // Asks for keypoints and descriptors together, without a mask, to match the work of our
    // extraction. The detector is created in the argument of each timed call, so its construction
    // is counted.
    auto runPeer = [](const cv::Ptr<cv::Feature2D>& det, const cv::Mat& img, size_t& n) {
        std::vector<cv::KeyPoint> kps;
        cv::Mat desc;
        det->detectAndCompute(img, cv::noArray(), kps, desc);
        n = kps.size();
    };
    for (int threads : {1, workers}) {
        cv::setNumThreads(threads);
        size_t nSift = 0, nOrb = 0, nSiftSmall = 0;
        const double tSift = benchsupport::bestSeconds([&] { runPeer(cv::SIFT::create(), g, nSift); }, 1);
        // ORB keeps at most the number of features it is given. Passing our own count makes the
        // two workloads comparable, with 500 as the floor when we find fewer.
        const double tOrb =
            benchsupport::bestSeconds([&] { runPeer(cv::ORB::create(int(std::max<size_t>(whole, 500))), g, nOrb); }, 3);
        const double tSiftSmall = benchsupport::bestSeconds([&] { runPeer(cv::SIFT::create(), gs, nSiftSmall); }, 5);
        std::printf("OpenCV %2d thread(s): SIFT whole %8.3f s %6zu | ORB whole %8.3f s %6zu | SIFT %d px %8.3f s %6zu\n",
                    threads, tSift, nSift, tOrb, nOrb, kRowSide, tSiftSmall, nSiftSmall);
        // tWhole and tSmall are one-thread times, so the ratios are fair only in this round. Below
        // 1 means ours is faster.
        if (threads == 1)
            std::printf("ratio ours / SIFT, 1 thread: whole photo %.2f, %d px copy %.2f; ours / ORB whole %.2f\n",
                        tWhole / tSift, kRowSide, tSmall / tSiftSmall, tWhole / tOrb);
    }
#else
    std::printf("OpenCV not built in: no peer figures\n");
#endif
    ThreadPool::pool.stop();
    return 0;
}
