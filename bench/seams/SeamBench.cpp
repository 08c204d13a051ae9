// Times the seam and hole-filling passes on synthetic levels, with the pool
// and with one worker: the nearest-feature seam of a wide overlap, the same
// seam optimised, one bidirectional path search over a large cost grid, and
// pyramid inpainting of a signed 16-bit panorama with large holes; and the
// seam's two distance transforms over a closed panorama of two layers, in
// column strips on all workers against one worker per image.
//
//   bench_seams [folder for swap files] [scale, default 1] [workers]
#include "blend/GrassfireStrips.h"
#include "blend/MaskOptimize.h"
#include "blend/NearestFeatureTransform.h"
#include "blend/PanoInpaint.h"
#include "blend/PathFinder.h"
#include "core/DiskStreamImgManager.h"
#include "core/Pixel.h"
#include "core/StreamImage.h"
#include "core/ThreadPool.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

using namespace kvl;
using namespace kvl::ZTRenderer;

namespace {

double seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

using Image = std::unique_ptr<StreamImage>;

template <class P>
Image build(int w, int h, int type, const std::function<P(int, int)>& f)
{
    Image img(StreamImage::create(w, h, type));
    for (int y = 0; y < h; ++y) {
        P* row = reinterpret_cast<P*>(img->getLine(y, false));
        for (int x = 0; x < w; ++x) row[x] = f(x, y);
        img->unlockLine(y);
    }
    return img;
}

inline int16_t texture(int x, int y)
{
    return int16_t(9000 + int((unsigned(x * 7919 + y * 104729) * 2654435761u) >> 20) % 3000);
}

// Result on the left two thirds, new image on the right two thirds; the new
// image shows an object in the middle of the overlap.
pixel16s resultPixel(int x, int y, int w)
{
    if (x >= 2 * w / 3) return pixel16s{{0, 0, 0, -1}};
    return pixel16s{{texture(x, y), texture(x, y), texture(x, y), 0}};
}
pixel16s imagePixel(int x, int y, int w, int h)
{
    if (x < w / 3) return pixel16s{{0, 0, 0, -1}};
    if (std::abs(x - w / 2) < w / 20 && std::abs(y - h / 2) < h / 5) return pixel16s{{3000, 25000, 3000, 0}};
    return pixel16s{{texture(x, y), texture(x, y), texture(x, y), 0}};
}

double seam(int w, int h, bool optimise)
{
    Image a = build<pixel16s>(w, h, pxBGRA16S, [&](int x, int y) { return resultPixel(x, y, w); });
    Image b = build<pixel16s>(w, h, pxBGRA16S, [&](int x, int y) { return imagePixel(x, y, w, h); });
    Image ca = build<pixel16s>(w / 4, h / 4, pxBGRA16S, [&](int x, int y) { return resultPixel(4 * x, 4 * y, w); });
    Image cb = build<pixel16s>(w / 4, h / 4, pxBGRA16S, [&](int x, int y) { return imagePixel(4 * x, 4 * y, w, h); });
    Image mask(StreamImage::create(w, h, pxGrey8));
    const double t0 = seconds();
    NFT nft;
    nft.width = w;
    nft.height = h;
    nft.optimizeSeams = optimise;
    _trect rect;
    nft.createImageMasks(a.get(), b.get(), mask.get(), rect);
    nft.nearestFeatureTransform(mask.get(), &rect, false, a.get(), b.get(), ca.get(), cb.get(), 0);
    return seconds() - t0;
}

double search(int n)
{
    Image energy = build<uint8_t>(n, n, pxGrey8, [](int x, int y) {
        const unsigned v = (unsigned(x * 7919 + y * 104729) * 2654435761u) >> 24;
        return uint8_t(v < 20 ? 255 : v % 80);
    });
    Image visited(StreamImage::create(n, n, pxGrey8));
    Image forward(StreamImage::create(n, n, pxBGRA8));
    Image backward(StreamImage::create(n, n, pxBGRA8));
    PNBAstar finder;
    std::vector<tpoint> course;
    const double t0 = seconds();
    finder.bidirectional_A_star_search(energy.get(), visited.get(), forward.get(), backward.get(), {1, n / 2},
                                       {n - 2, n / 2}, {0, 0, n, n}, false, course);
    const double t = seconds() - t0;
    std::printf("    course of %zu pixels\n", course.size());
    return t;
}

double inpaint(int w, int h)
{
    Image img = build<pixel16s>(w, h, pxBGRA16S, [&](int x, int y) {
        const bool hole = ((x / (w / 16)) + (y / (h / 8))) % 3 == 0 || y < h / 6;
        return hole ? pixel16s{{0, 0, 0, -1}} : pixel16s{{texture(x, y), int16_t(x % 30000), int16_t(y % 30000), 0}};
    });
    FmbOptions options;
    const double t0 = seconds();
    PanoInpaint::inpaint(img.get(), options, true);
    return seconds() - t0;
}

// Two layers of a closed panorama w x h, as the final render's seam sees
// them: photos about w / 12 wide, alternately in each layer, overlapping by
// a fifth, with ragged top and bottom edges.
bool layerCovers(int layer, int x, int y, int w, int h)
{
    const int photo = std::max(1, w / 12), overlap = photo / 5;
    const int k = ((x + overlap) / photo) % 2;
    const int ragged = int((unsigned(x * 7919) * 2654435761u) >> 28);
    if (y < ragged || y >= h - ragged) return false;
    return k == layer || ((x + overlap) % photo < 2 * overlap && (x + overlap) >= photo);
}

// strips = 0: grassfireDistanceFunc, one worker per image.
double grassfire(int w, int h, int strips)
{
    Image depth[2];
    for (int layer = 0; layer < 2; ++layer)
        depth[layer] = build<float>(w, h, pxBGRA8, [&](int x, int y) { return layerCovers(layer, x, y, w, h) ? 1.f : 0.f; });
    GrassfireJob job;
    job.resultDepth = depth[0].get();
    job.imageDepth = depth[1].get();
    job.rect = {0, 0, w, h};
    job.wrap360 = true;
    const double t0 = seconds();
    if (strips > 0)
        grassfireInStrips(job, strips, nullptr);
    else
        ComputeParallel::forInterleaved(0, 2, 2, grassfireDistanceFunc, &job);
    return seconds() - t0;
}

void both(const char* name, double megapixels, int workers, const std::function<double()>& run)
{
    ThreadPool::pool.start(workers);
    const double pool = run();
    ThreadPool::pool.stop();
    const double one = run();
    std::printf("%-28s %8.1f MP  pool %7.3f s (%6.1f MP/s)  one worker %7.3f s (%6.1f MP/s)  speed-up %.2f\n", name,
                megapixels, pool, megapixels / pool, one, megapixels / one, one / pool);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : "/tmp/";
    const double scale = argc > 2 ? std::atof(argv[2]) : 1.0;
    const int workers = argc > 3 ? std::atoi(argv[3]) : idealThreadCount();
    DiskStreamImgManager::initialize(std::wstring(folder.begin(), folder.end()));
    const int sw = int(6000 * scale), sh = int(1500 * scale);
    both("nearest-feature seam", sw * double(sh) / 1e6, workers, [&] { return seam(sw, sh, false); });
    const int ow = int(3000 * scale), oh = int(800 * scale);
    both("optimised seam", ow * double(oh) / 1e6, workers, [&] { return seam(ow, oh, true); });
    const int n = int(1200 * scale);
    both("bidirectional path search", n * double(n) / 1e6, workers, [&] { return search(n); });
    const int iw = int(8000 * scale), ih = int(4000 * scale);
    both("pyramid inpainting (16-bit)", iw * double(ih) / 1e6, workers, [&] { return inpaint(iw, ih); });
    const int gw = int(26946 * scale), gh = int(2570 * scale);
    ThreadPool::pool.start(workers);
    const int strips = grassfireStripCount(gw);
    const double inStrips = grassfire(gw, gh, strips);
    const double oneStrip = grassfire(gw, gh, 1);
    const double sweeps = grassfire(gw, gh, 0);
    ThreadPool::pool.stop();
    std::printf("%-28s %8.1f MP  %d strips per image %7.3f s  one strip %7.3f s  two sweeps a row, one worker per "
                "image %7.3f s  speed-up %.2f\n",
                "grassfire, closed panorama", gw * double(gh) / 1e6, strips, inStrips, oneStrip, sweeps,
                sweeps / inStrips);
    DiskStreamImgManager::shutdown();
    return 0;
}
