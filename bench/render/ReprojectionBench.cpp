// The re-projection of a finished 8000 x 4000 spherical panorama: a
// 1920 x 1080 rectilinear view (exact and with the approximate tile mapping
// of the preview), an upright view, a little planet, and the same panorama
// turned into a new spherical panorama of its own size (the straightening),
// on the whole worker pool and on one worker. Prints megapixels of output
// per second. No peer: run by hand.
// Run by hand: build/bin/reprojection_bench [rounds]
#include "bench/support/BestTime.h"
#include "core/PanoImage.h"
#include "core/ThreadPool.h"
#include "render/PanoramaTransform.h"
#include "render/RenderImage.h"
#include "render/RenderPath.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

using namespace kvl;

namespace {

constexpr int kPanoW = 8000, kPanoH = 4000;

std::unique_ptr<PanoImage> texture()
{
    auto img = std::make_unique<PanoImage>(kPanoW, kPanoH, pxBGRA8);
    for (int y = 0; y < kPanoH; ++y) {
        uint8_t* p = img->line(y);
        for (int x = 0; x < kPanoW; ++x, p += 4) {
            p[0] = uint8_t(x * 7 + y);
            p[1] = uint8_t(y * 3);
            p[2] = uint8_t((x ^ y) & 255);
            p[3] = 0;
        }
    }
    return img;
}

struct Case {
    const char* name;
    int type, width, height;
    double pitch, fov;
    bool approximate;
};

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    auto pano = texture();
    const _tFOVSection sphere{0, 2 * M_PI, -M_PI / 2, M_PI / 2};
    const Case cases[] = {
        {"rectilinear 1920x1080", kTransformRectilinear, 1920, 1080, -10, 70, false},
        {"rectilinear approximate", kTransformRectilinear, 1920, 1080, -10, 70, true},
        {"upright 1920x1080", kTransformPlanarView, 1920, 1080, 30, 70, false},
        {"little planet 2000x2000", kTransformLittlePlanet, 2000, 2000, -90, 70, false},
        {"straightened 8000x4000", kTransformSpherical, kPanoW, kPanoH, 5, 70, false},
    };
    const int workers = int(std::thread::hardware_concurrency());
    for (int threads : {0, 1}) {
        ThreadPool::pool.stop();
        ThreadPool::pool.start(threads == 1 ? 1 : std::max(1, workers));
        std::printf("%s\n", threads == 1 ? "one worker" : "whole pool");
        for (const Case& c : cases) {
            PanoramaTransform t(pano.get(), PanoramaTransform::kKindPanoImage, sphere, kTransformSpherical, nullptr,
                                {}, nullptr);
            t.outputType = c.type;
            t.outWidth = c.width;
            t.outHeight = c.height;
            t.camera.yaw = 120;
            t.camera.pitch = c.pitch;
            t.camera.fov = c.fov;
            t.cropToPanorama = false;
            std::unique_ptr<PanoImage> out(new PanoImage(c.width, c.height, pxBGRA8));
            RenderInImgData destination(out.get());
            const double s = benchsupport::bestSeconds(
                [&] {
                    if (!c.approximate) {
                        delete t.renderPanoImage(ipBicubic, false);
                        return;
                    }
                    // The preview maps tiles itself after preparing the
                    // approximate projection.
                    RenderImage entry;
                    InputImage input;
                    input.image = pano.get();
                    entry.inputImage = &input;
                    entry.inputSize = inputFull;
                    entry.imageData = pano.get();
                    entry.setInterpolator(ipBilinear, true);
                    std::vector<RenderImage> entries(1, entry);
                    tmapLineInfo info = whiteLineInfo(entries, &destination, blendCopy);
                    RenderPath path(entries, &destination, lineBackground, stripeNone, &info);
                    t.updateProjection(c.width, c.height, true, false);
                    _trect area{0, 0, c.width, c.height};
                    t.map(area, &path, -1, false, nullptr, {}, nullptr);
                    input.image = nullptr;
                },
                rounds);
            std::printf("  %-26s %8.3f s  %8.1f Mpx/s\n", c.name, s, double(c.width) * c.height / s / 1e6);
        }
    }
    ThreadPool::pool.stop();
    return 0;
}
