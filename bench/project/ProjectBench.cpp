// Figures of the project model's heavy steps, run by hand:
//   bench_project [photos]
// 1. blending weights (Mask::createAlphaBlendChannel) of a 12-megapixel
//    8-bit working copy, without a mask and with a painted mask;
// 2. loading a row of 3000 x 2000 JPEG photos (written by ImageMagick into a
//    temporary folder) into a document on one worker and on all workers.
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "core/ThreadPool.h"
#include "imageio/ImageFormats.h"
#include "project/Mask.h"
#include "project/PanoramaBase.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace kvl;

namespace {

// Measures two heavy steps of the project model: computing blend weights for a 12-megapixel image,
// and loading a set of JPEG photos into a document. Each step runs once with a single worker and
// once with the ideal number, by stopping and restarting the one global thread pool, so the two
// benchmarks must not overlap. Loading goes through a document class whose rendering side is
// stubbed out, which leaves decoding, the working copy and the thumbnail as the main cost. The
// shortest of several rounds is reported.
double msSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

template <class F>
double bestOf(int rounds, F&& f)
{
    // Starts far above any real time, so the first round replaces it; with zero rounds this value
    // itself would be returned. The callable runs repeatedly, so it must leave things fit for
    // another run.
    double best = 1e30;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        best = std::min(best, msSince(t0));
    }
    return best;
}

// The least document that loadImages can work with. The restore queries answer true and the render
// entry points answer false or do nothing, so no stitching or rendering is timed; only
// prepareForInsert does real work.
class BenchDocument : public PanoramaBase {
public:
    using PanoramaBase::PanoramaBase;
    bool startStitch() override { return false; }
    bool restoreStarted() override { return true; }
    bool restoreGAligned() override { return true; }
    bool restoreGAligned(int) override { return true; }
    bool restoreExposureCorrected() override { return true; }
    bool restoreCropped() override { return true; }
    void projectedRenderSize(int& w, int& h, _tmapping*) override { w = h = 0; }
    bool render() override { return false; }
    bool renderToDisk(FormatEntryProc, _FormatRecord*, FormatResultSlot*, RenderedImageCallback, bool) override { return false; }
    void UpdateImgLUTs() override {}
    void UpdateImgLUTs(int) override {}
    bool calcCrop(bool) override { return false; }
    // What the stitcher's preparation costs at least: working copy and thumbnail.
    void prepareForInsert(InputImage* img, bool, bool) override
    {
        // Sizes are cut to whole pixels and kept at 1 or more: at a scale of 0.25 a 3000 x 2000
        // photo gives 750 x 500, and a 3-pixel side gives 1 instead of 0.
        const double ws = options->workScale;
        img->workImage = img->image->scale(std::max(1, int(img->image->width * ws)),
                                           std::max(1, int(img->image->height * ws)), tPixelType(0));
        // Made from the working copy, not the full photo, so the scaling above has to come first.
        img->thumbnail = makeThumbnail(img->workImage);
    }
    void InitRenderToFiles(_SimpleImage*, int32_t*, int32_t*, bool, bool) override {}
    void RenderToFile(int32_t, _SimpleImage*) override {}
    void ExitRenderToFiles() override {}
    int RenderDiskImage(ZTRenderer::StreamImage**, bool) override { return -1; }
    bool CalcFOV(tPanoEditMode) override { return false; }
};

void benchWeights()
{
    const int w = 4000, h = 3000;
    PanoImage img(w, h, pxBGRA8);
    // Zeroes every byte, alpha included; alpha 0 stands for opaque here. It runs before each
    // weight computation so that every round starts from the same image, and its own cost is
    // measured separately as fill.
    auto opaque = [&] {
        for (int y = 0; y < h; ++y) std::memset(img.rows[y], 0, size_t(w) * 4);
    };
    Mask none;
    Mask painted;
    // The mask has a quarter of the photo's width and height, 1000 x 750. The disc painted below,
    // radius 120 around (300, 400), corresponds to radius 480 around (1200, 1600) in the photo.
    painted.set(Mask::newBitmap(w / 4, h / 4));
    for (int y = 0; y < h / 4; ++y)
        for (int x = 0; x < w / 4; ++x)
            if (std::hypot(x - 300.0, y - 400.0) < 120.0) Mask::setBit(*painted.bitmap, x, y);
    const double fill = bestOf(3, opaque);
    // On a machine where idealThreadCount() is 1, both passes measure the same setup.
    for (int threads : {1, idealThreadCount()}) {
        ThreadPool::pool.stop();
        ThreadPool::pool.start(threads);
        const double plain = bestOf(3, [&] { opaque(); none.createAlphaBlendChannel(&img); });
        const double masked = bestOf(3, [&] { opaque(); painted.createAlphaBlendChannel(&img); });
        std::printf("blend weights, 12 MP 8-bit, %d worker(s): without mask %.1f ms, with mask %.1f ms (refilling "
                    "the image %.1f ms included)\n",
                    threads, plain, masked, fill);
    }
    ThreadPool::pool.stop();
}

void benchLoad(int photos)
{
    FormatFilterList openList, saveList;
    ImageFormats formats(&openList, &saveList);
    const std::string modules = std::string(ZENTREL_BINARY_DIR) + "/bin/io/";
    if (!formats.setup(std::wstring(modules.begin(), modules.end())).ok()) {
        std::printf("format modules not found in %s: load benchmark skipped\n", modules.c_str());
        return;
    }
    // mkdtemp replaces the six X in place, so this must be a writable array; afterwards it holds
    // the real folder name.
    char tmpl[] = "/tmp/zentrel-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return;
    const std::string dir = std::string(tmpl) + "/";
    std::vector<std::wstring> paths;
    for (int i = 0; i < photos; ++i) {
        const std::string p = dir + "photo" + std::to_string(i) + ".jpg";
        const std::string cmd = "convert -size 3000x2000 plasma:fractal -seed " + std::to_string(i) +
                                " -quality 90 '" + p + "' >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) {
            std::printf("ImageMagick not available: load benchmark skipped\n");
            return;
        }
        // The path is plain ASCII, so widening it byte by byte gives the right name.
        paths.emplace_back(p.begin(), p.end());
    }
    for (int threads : {1, idealThreadCount()}) {
        ThreadPool::pool.stop();
        ThreadPool::pool.start(threads);
        // Each round builds a new project and document, so no loaded photo carries over. The
        // document is declared after the project it points to and is therefore destroyed first.
        // Construction and destruction are part of the time.
        const double ms = bestOf(2, [&] {
            PanoramaProject project;
            BenchDocument doc(&project, panoSingleRow, L"bench");
            doc.loadImages(paths, true, nullptr, 12, true);
        });
        std::printf("load %d photos of 6 MP (JPEG) with working copy and thumbnail, %d worker(s): %.0f ms "
                    "(%.0f ms per photo)\n",
                    photos, threads, ms, ms / photos);
    }
    ThreadPool::pool.stop();
    std::system(("rm -rf '" + dir + "'").c_str());
    Formats = nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    // Text that is not a number reads as 0 and is raised to 1 photo.
    const int photos = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;
    benchWeights();
    benchLoad(photos);
    return 0;
}
