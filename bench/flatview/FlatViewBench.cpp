// The flat view's two hot paths on a 20000 x 10000 spherical panorama: a
// 2400 x 1500 bicubic view (the render of "Bild erstellen") and a
// 1200 x 800 nearest-neighbour preview redraw (the drag), beside ffmpeg's
// v360 filter doing the same mappings (equirectangular to flat, the same
// size and field of view, cubic and nearest). ffmpeg runs as a program in
// the same run; its time without the filter (reading the frame and writing
// a crop) is measured too and subtracted, so that the ratio compares the
// mappings. Prints wall times in milliseconds and the ratios.
//   build/bin/flatview_bench [panorama width]
#include "core/PanoImage.h"
#include "core/RenderDestination.h"
#include "render/PanoramaTransform.h"

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace kvl;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A panorama with detail everywhere: a colour ramp and a fine checker.
std::unique_ptr<PanoImage> makePanorama(int w, int h)
{
    auto image = std::make_unique<PanoImage>(w, h, pxBGRA8);
    for (int y = 0; y < h; ++y) {
        auto* row = image->line<uint32_t>(y);
        for (int x = 0; x < w; ++x) {
            const uint32_t c = ((x >> 4) ^ (y >> 4)) & 1 ? 40 : 0;
            row[x] = uint32_t(x * 255 / w) << 16 | uint32_t(y * 255 / h) << 8 | (120 + c);
        }
    }
    return image;
}

std::unique_ptr<PanoramaTransform> viewOf(PanoImage* pano, int w, int h, double hfov)
{
    const _tFOVSection section{0.0, 2 * M_PI, -M_PI / 2, M_PI / 2};
    auto t = std::make_unique<PanoramaTransform>(pano, PanoramaTransform::kKindPanoImage, section,
                                                 kTransformSpherical, nullptr, nullptr, nullptr);
    t->outWidth = w;
    t->outHeight = h;
    t->camera.yaw = 180;
    t->camera.pitch = 0;
    t->camera.fov = hfov;
    t->viewScale = std::tan(hfov * M_PI / 360) * t->pixelsPerRadian / (w / 2);
    return t;
}

bool haveFfmpeg() { return std::system("ffmpeg -hide_banner -version > /dev/null 2>&1") == 0; }

// Wall time of one ffmpeg run over the raw frame.
double ffmpegMs(const std::string& raw, int w, int h, const std::string& filter, const std::string& out)
{
    const std::string cmd = "ffmpeg -hide_banner -loglevel error -y -f rawvideo -pix_fmt gbrp -s " +
                            std::to_string(w) + "x" + std::to_string(h) + " -i " + raw + " -vf '" + filter +
                            "' -frames:v 1 -f rawvideo " + out;
    const auto t0 = Clock::now();
    if (std::system(cmd.c_str()) != 0)
        return -1;
    return msSince(t0);
}

double vfov(double hfov, int w, int h)
{
    return 2 * std::atan(std::tan(hfov * M_PI / 360) * h / w) * 180 / M_PI;
}

} // namespace

int main(int argc, char** argv)
{
    const int W = argc > 1 ? std::atoi(argv[1]) : 20000, H = W / 2;
    const double hfov = 90;
    std::printf("panorama %d x %d, hfov %.0f\n", W, H, hfov);
    auto pano = makePanorama(W, H);

    std::vector<double> render;
    for (int i = 0; i < 3; ++i) {
        auto t = viewOf(pano.get(), 2400, 1500, hfov);
        const auto t0 = Clock::now();
        std::unique_ptr<PanoImage> out(t->renderPanoImage(ipBicubic, false));
        render.push_back(msSince(t0));
    }
    std::vector<double> redraw;
    QImage canvas(1202, 802, QImage::Format_RGB32);
    auto preview = viewOf(pano.get(), 1200, 800, hfov);
    for (int i = 0; i < 10; ++i) {
        RenderInQImage destination(&canvas);
        const auto t0 = Clock::now();
        preview->renderInto(&destination, 1, 1, 1200, 800, ipNearest, 0x808080);
        redraw.push_back(msSince(t0));
    }
    const double ours = median(render), oursPreview = median(redraw);
    std::printf("zentrel  2400x1500 bicubic view   %8.1f ms\n", ours);
    std::printf("zentrel  1200x800 NN preview      %8.1f ms (goal: under 33 ms)\n", oursPreview);

    if (!haveFfmpeg()) {
        std::printf("ffmpeg not installed: no comparison\n");
        return 0;
    }
    const std::string raw = "/tmp/flatview_bench_pano.rgb", out = "/tmp/flatview_bench_out.rgb";
    {
        // Planar G, B, R: a format v360 maps directly, so that no colour
        // conversion is counted on ffmpeg's side.
        std::FILE* f = std::fopen(raw.c_str(), "wb");
        if (!f)
            return 1;
        std::vector<uint8_t> line(static_cast<size_t>(W), 0);
        for (int channel : {1, 0, 2}) { // G, B, R of B, G, R, A
            for (int y = 0; y < H; ++y) {
                const auto* row = pano->line<uint8_t>(y);
                for (int x = 0; x < W; ++x)
                    line[size_t(x)] = row[4 * x + channel];
                std::fwrite(line.data(), 1, line.size(), f);
            }
        }
        std::fclose(f);
    }
    auto v360 = [&](int w, int h, const char* interp) {
        char filter[256];
        std::snprintf(filter, sizeof filter, "v360=e:flat:yaw=0:pitch=0:h_fov=%.4f:v_fov=%.4f:w=%d:h=%d:interp=%s",
                      hfov, vfov(hfov, w, h), w, h, interp);
        return std::string(filter);
    };
    auto bestOf = [&](const std::string& filter) {
        std::vector<double> t;
        for (int i = 0; i < 3; ++i)
            t.push_back(ffmpegMs(raw, W, H, filter, out));
        return median(t);
    };
    const double io = bestOf("crop=2400:1500:0:0");
    const double cubic = bestOf(v360(2400, 1500, "cubic"));
    const double nearest = bestOf(v360(1200, 800, "near"));
    std::printf("ffmpeg   read + crop (no mapping) %8.1f ms\n", io);
    std::printf("ffmpeg   v360 2400x1500 cubic     %8.1f ms, %8.1f ms without reading\n", cubic, cubic - io);
    std::printf("ffmpeg   v360 1200x800 near       %8.1f ms, %8.1f ms without reading\n", nearest, nearest - io);
    std::printf("ratio (ffmpeg mapping / zentrel): view %.2f, preview %.2f\n", (cubic - io) / ours,
                (nearest - io) / oursPreview);
    std::remove(raw.c_str());
    std::remove(out.c_str());
    return 0;
}
