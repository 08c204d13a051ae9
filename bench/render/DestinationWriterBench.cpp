// One 8-bit and one 16-bit line writer filling a 24-megapixel destination
// (6000 x 4000) from a bilinear 8-bit source on one thread, beside a plain
// copy of the same number of destination bytes: nanoseconds per pixel and
// the writer's cost as a multiple of the copy's. The source positions are a
// slight rotation at a third of the destination's scale; their lists repeat
// every kBand rows so that they stay small.
// Run by hand: build/bin/destination_writer_bench [rounds]
#include "bench/support/BestTime.h"
#include "core/DiskStreamImgManager.h"
#include "core/PanoImage.h"
#include "core/RenderDestination.h"
#include "core/ThreadPool.h"
#include "render/RenderPath.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace kvl;

namespace {

constexpr int kDstW = 6000, kDstH = 4000;
constexpr int kSrcW = 2000, kSrcH = 1500;
constexpr int kBand = 400;

std::vector<_t2DR> makeCoords()
{
    std::vector<_t2DR> c(size_t(kDstW) * kBand);
    const double a = 3 * 3.141592653589793 / 180, s = 1.0 / 3.0;
    for (int y = 0; y < kBand; ++y)
        for (int x = 0; x < kDstW; ++x) {
            const double u = (x - kDstW / 2) * s, v = (y - kBand / 2) * s * 3.5;
            _t2DR& p = c[size_t(y) * kDstW + x];
            p.x = kSrcW / 2 + u * std::cos(a) - v * std::sin(a);
            p.y = kSrcH / 2 + u * std::sin(a) + v * std::cos(a);
            p.r = -1;
        }
    return c;
}

void fillSource(PanoImage& img)
{
    uint32_t state = 1;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            state = state * 1664525u + 1013904223u;
            uint8_t* p = img.line(y) + 4 * x;
            std::memcpy(p, &state, 3);
            p[3] = 0;
        }
}

// Seconds of a plain copy of bytes into the destination's memory.
double copySeconds(std::vector<uint8_t>& to, int rounds)
{
    std::vector<uint8_t> from(to.size(), 7);
    return benchsupport::bestSeconds([&] { std::memcpy(to.data(), from.data(), to.size()); }, rounds);
}

void run(const char* name, tPixelType dstType, int lineType, int blend, const std::vector<_t2DR>& coords,
         InputImage& input, int rounds)
{
    PanoImage pano(kDstW, kDstH, dstType);
    RenderInImgData dest(&pano);
    std::vector<RenderImage> list(1);
    list[0].inputImage = &input;
    list[0].imageData = input.image;
    list[0].setInterpolator(ipBilinear, false);
    tmapLineInfo info;
    info.images = &list;
    info.destination = &dest;
    info.blendMethod = blend;
    const RenderPath path(list, &dest, tmapLineType(lineType), stripeNone, &info);
    const RenderPath::LineRoutine routine = path.lineWriters[0];
    const size_t bytes = size_t(pano.bytesPerPixel) * kDstW * kDstH;
    const double writer = benchsupport::bestSeconds(
        [&] {
            for (int y = 0; y < kDstH; ++y)
                std::memset(pano.line(y), 0xFF, size_t(pano.bytesPerPixel) * kDstW);
        },
        [&] {
            for (int y = 0; y < kDstH; ++y)
                routine(0, y, 0, kDstW, const_cast<_t2DR*>(coords.data()) + size_t(y % kBand) * kDstW, &info);
        },
        rounds);
    std::vector<uint8_t> plain(bytes);
    const double copy = copySeconds(plain, rounds);
    const double px = double(kDstW) * kDstH;
    std::printf("%-40s %6.2f ns/pixel   copy of %4zu MB %5.3f ns/pixel   %6.1fx the copy\n", name, writer / px * 1e9,
                bytes >> 20, copy / px * 1e9, writer / copy);
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    ThreadPool::pool.start(1);
    ZTRenderer::DiskStreamImgManager::initialize(L"/tmp/");
    const std::vector<_t2DR> coords = makeCoords();
    InputImage input;
    input.image = new PanoImage(kSrcW, kSrcH, pxBGRA8);
    fillSource(*input.image);
    delete input.projection.exposure;
    input.projection.exposure = nullptr;

    run("8-bit dst, line 5, copy", pxBGRA8, linePlain, blendCopy, coords, input, rounds);
    run("16-bit dst, line 5, copy", pxBGRA16, linePlain, blendCopy, coords, input, rounds);
    run("16-bit dst, line 4, fill (panorama)", pxBGRA16, lineTransparentHalved, blendFill, coords, input, rounds);
    run("float dst, line 5, copy", pxBGRAFloat, linePlain, blendCopy, coords, input, rounds);
    ZTRenderer::DiskStreamImgManager::shutdown();
    ThreadPool::pool.stop();
    return 0;
}
