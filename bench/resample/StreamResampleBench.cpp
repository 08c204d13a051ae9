// Remaps a 24-megapixel 8-bit BGRA image through a rotation and scale with
// the bilinear, Keys cubic and 3-lobe Lanczos kernels: from a disk-streamed
// copy (held in memory by the block budget) and from the in-memory image,
// on one thread and on the pool, and, when built with OpenCV, with its
// remap on the same pixels and maps. Prints seconds, megapixels per second,
// the streamed/in-memory and ours/OpenCV time ratios, and whether the
// streamed and in-memory results agree bit for bit.
// Our kernels run over the output in tiles, as the renderer's tiled mapping
// does; "rows" as the second argument walks whole output rows instead.
// Run by hand: build/bin/stream_resample_bench [rounds] [rows]
#include "bench/support/BestTime.h"
#include "core/DiskStreamImgManager.h"
#include "core/ImageData.h"
#include "core/StreamImage.h"
#include "core/ThreadPool.h"

#if ZENTREL_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using kvl::pixel8;
using kvl::tbaseImageData;
using kvl::tImageTransform;
using kvl::ZTRenderer::StreamImage;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

using MemoryKernel = void (tImageTransform<tbaseImageData>::*)(double, double, pixel8&) const;
using StreamKernel = void (tImageTransform<StreamImage>::*)(double, double, pixel8&) const;

struct Maps {
    std::vector<float> x, y;
};

// Output tiles of kTileRows x kTileCols pixels keep the source pixels that
// one tile reads within the caches and the TLB (a rotated row of output
// otherwise walks across a thousand source rows, a page apart each), as the
// tiled mapping of the renderer does.
constexpr int kTileRows = 32;
constexpr int kTileCols = 128;

// One warp: output pixels from source positions in the maps, in tiles, a
// band of kTileRows output rows per loop index; or plainly row by row.
template <class Image, class Kernel>
struct Warp {
    const Image* src;
    Kernel kernel;
    const Maps* maps;
    pixel8* out;
    bool tiled;

    void span(int y, int x0, int x1) const
    {
        const float* mx = maps->x.data() + size_t(y) * kWidth;
        const float* my = maps->y.data() + size_t(y) * kWidth;
        pixel8* o = out + size_t(y) * kWidth;
        for (int x = x0; x < x1; ++x) (src->*kernel)(mx[x], my[x], o[x]);
    }
    void band(int index) const
    {
        if (!tiled) {
            span(index, 0, kWidth);
            return;
        }
        const int y0 = index * kTileRows, y1 = std::min(kHeight, y0 + kTileRows);
        for (int x0 = 0; x0 < kWidth; x0 += kTileCols)
            for (int y = y0; y < y1; ++y) span(y, x0, std::min(kWidth, x0 + kTileCols));
    }
    static void bandBody(int index, void* context) { static_cast<const Warp*>(context)->band(index); }

    // One thread is one pool worker, as in a render: workers own their pin
    // counters, while threads outside the pool share slot 0.
    void run(int threads) const
    {
        const int bands = tiled ? (kHeight + kTileRows - 1) / kTileRows : kHeight;
        if (threads == 1) {
            runOnOneWorker([&] {
                for (int i = 0; i < bands; ++i) band(i);
            });
            return;
        }
        kvl::ComputeParallel::forInterleaved(0, bands, threads, &Warp::bandBody, const_cast<Warp*>(this));
    }

    template <class F>
    static void runOnOneWorker(F work)
    {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        kvl::ThreadPool::pool.addTask([&](int, void*) {
            work();
            std::lock_guard<std::mutex> lock(m);
            done = true;
            cv.notify_one();
        });
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return done; });
    }
};

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const bool tiled = !(argc > 2 && std::strcmp(argv[2], "rows") == 0);
    const int poolThreads = kvl::idealThreadCount();
    kvl::ThreadPool::pool.start(poolThreads);
    kvl::ZTRenderer::DiskStreamImgManager::initialize(L"");

    // Source: smooth gradients with fine detail, opaque (inverted alpha 0).
    tbaseImageData mem(kWidth, kHeight, kvl::pxBGRA8);
    std::unique_ptr<StreamImage> streamed(StreamImage::create(kWidth, kHeight, kvl::pxBGRA8));
    for (int y = 0; y < kHeight; ++y) {
        pixel8* row = mem.line<pixel8>(y);
        for (int x = 0; x < kWidth; ++x) {
            pixel8& p = row[x];
            p.c[0] = (unsigned char)((x * 7 + y * 3) & 255);
            p.c[1] = (unsigned char)(128 + 100 * std::sin(x * 0.05) * std::cos(y * 0.03));
            p.c[2] = (unsigned char)((x ^ y) & 255);
            p.c[3] = 0;
        }
        std::memcpy(streamed->getLine(y, false), row, size_t(kWidth) * 4);
        streamed->unlockLine(y);
    }

    // Output pixel -> source position: rotated by 10 degrees and scaled by
    // 1.1 about the centre; the corners fall outside the source.
    Maps maps;
    maps.x.resize(size_t(kWidth) * kHeight);
    maps.y.resize(maps.x.size());
    const double a = 10.0 * M_PI / 180.0, scale = 1.1;
    const double c = std::cos(a) * scale, s = std::sin(a) * scale;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double u = x - kWidth / 2.0, v = y - kHeight / 2.0;
            maps.x[size_t(y) * kWidth + size_t(x)] = float(c * u - s * v + kWidth / 2.0);
            maps.y[size_t(y) * kWidth + size_t(x)] = float(s * u + c * v + kHeight / 2.0);
        }

    std::vector<pixel8> outMem(size_t(kWidth) * kHeight), outStream(outMem.size());

#if ZENTREL_BENCH_OPENCV
    cv::Mat cvSrc(kHeight, kWidth, CV_8UC4, mem.line(0));
    if (mem.line(kHeight - 1) != mem.line(0) + size_t(kHeight - 1) * kWidth * 4)
        cvSrc = cv::Mat(kHeight, kWidth, CV_8UC4); // not one buffer: copy row by row
    for (int y = 0; y < kHeight; ++y)
        if (cvSrc.ptr(y) != mem.line(y)) std::memcpy(cvSrc.ptr(y), mem.line(y), size_t(kWidth) * 4);
    cv::Mat mapX(kHeight, kWidth, CV_32FC1, maps.x.data()), mapY(kHeight, kWidth, CV_32FC1, maps.y.data());
    cv::Mat cvOut(kHeight, kWidth, CV_8UC4);
#endif

    struct Kernel {
        const char* name;
        MemoryKernel inMemory;
        StreamKernel streamed;
        int cvMode;
    };
    const Kernel kernels[] = {
        {"bilinear", &tImageTransform<tbaseImageData>::bilinearInterpolator<pixel8, false>,
         &tImageTransform<StreamImage>::bilinearInterpolator<pixel8, false>, 1 /* INTER_LINEAR */},
        {"Keys cubic", &tImageTransform<tbaseImageData>::bicubicNormalInterpolator<pixel8, false>,
         &tImageTransform<StreamImage>::bicubicNormalInterpolator<pixel8, false>, 2 /* INTER_CUBIC */},
        {"Lanczos-3 (36 taps)", &tImageTransform<tbaseImageData>::sinc36Interpolator<pixel8, false>,
         &tImageTransform<StreamImage>::sinc36Interpolator<pixel8, false>, 4 /* INTER_LANCZOS4 */},
    };

    const double megapixels = double(kWidth) * kHeight / 1e6;
    std::printf("24-MP 8-bit BGRA, %d x %d, rotation 10 deg, scale 1.1, best of %d, pool of %d threads, %s\n",
                kWidth, kHeight, rounds, poolThreads, tiled ? "tiles of 32 x 128" : "whole rows");
    std::printf("%-20s %7s %9s %9s %9s %12s %9s %11s %11s %9s\n", "kernel", "threads", "memory s", "stream s",
                "MP/s strm", "stream/mem", "OpenCV s", "mem/OpenCV", "strm/OpenCV", "identical");
    unsigned checksum = 0;
    for (const Kernel& k : kernels) {
        for (int threads : {1, poolThreads}) {
            Warp<tbaseImageData, MemoryKernel> memWarp{&mem, k.inMemory, &maps, outMem.data(), tiled};
            Warp<StreamImage, StreamKernel> streamWarp{streamed.get(), k.streamed, &maps, outStream.data(), tiled};
            const double tMem = benchsupport::bestSeconds([&] { memWarp.run(threads); }, rounds);
            const double tStream = benchsupport::bestSeconds([&] { streamWarp.run(threads); }, rounds);
            const bool identical =
                std::memcmp(outMem.data(), outStream.data(), outMem.size() * sizeof(pixel8)) == 0;
            for (size_t i = 0; i < outStream.size(); i += 997) checksum += outStream[i].c[0];
            double tCv = 0.0;
#if ZENTREL_BENCH_OPENCV
            cv::setNumThreads(threads);
            tCv = benchsupport::bestSeconds([&] {
                cv::remap(cvSrc, cvOut, mapX, mapY, k.cvMode, cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0, 255));
            }, rounds);
            checksum += cvOut.at<cv::Vec4b>(kHeight / 2, kWidth / 2)[0];
#endif
            if (tCv > 0)
                std::printf("%-20s %7d %9.3f %9.3f %9.1f %12.2f %9.3f %11.2f %11.2f %9s\n", k.name, threads, tMem,
                            tStream, megapixels / tStream, tStream / tMem, tCv, tMem / tCv, tStream / tCv,
                            identical ? "yes" : "NO");
            else
                std::printf("%-20s %7d %9.3f %9.3f %9.1f %12.2f %9s %11s %11s %9s\n", k.name, threads, tMem, tStream,
                            megapixels / tStream, tStream / tMem, "-", "-", "-", identical ? "yes" : "NO");
        }
    }
    std::printf("(checksum %u)\n", checksum);
    streamed.reset();
    kvl::ZTRenderer::DiskStreamImgManager::shutdown();
    kvl::ThreadPool::pool.stop();
    return 0;
}
