// Times load and save of a 24-megapixel 8-bit picture through the modules
// (JPEG quality 90, LZW TIFF with predictor, PNG) and the same work done by
// the peers on the same files in the same run: cjpeg -quality 90 and djpeg
// (libjpeg-turbo), tiffcp -c lzw:2 and tiffcp -c none (libtiff). Prints each
// time (median of three) and the ratio module / peer. Run by hand:
//   build/bin/bench_formats [folder for the files, default /tmp]
#include "modules/ModuleHarness.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

constexpr int32_t kWidth = 6000, kHeight = 4000; // 24 megapixels
constexpr int kRuns = 3;

double median(const std::function<bool()>& work)
{
    double t[kRuns];
    for (double& s : t) {
        auto start = std::chrono::steady_clock::now();
        if (!work())
            return -1.0;
        s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::sort(t, t + kRuns);
    return t[kRuns / 2];
}

std::string tool(const char* name)
{
    for (std::string dir : {"/usr/bin/", "/usr/local/bin/"})
        if (access((dir + name).c_str(), X_OK) == 0)
            return dir + name;
    return std::string();
}

bool sh(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// A photo-like picture: smooth shading, texture at several scales and a
// little noise, so that the coders work as on a real photo.
std::unique_ptr<kvl::tbaseImageData> photo()
{
    auto img = std::make_unique<kvl::tbaseImageData>(kWidth, kHeight, 4);
    uint32_t seed = 12345;
    for (int32_t y = 0; y < kHeight; ++y) {
        uint8_t* p = img->line(y);
        for (int32_t x = 0; x < kWidth; ++x, p += 4) {
            seed = seed * 1664525u + 1013904223u;
            double n = double(seed >> 24) / 255.0 - 0.5;
            double base = 0.5 + 0.25 * std::sin(x * 0.0013) * std::cos(y * 0.0017) + 0.1 * std::sin(x * 0.031 + y * 0.017);
            double v = std::clamp(base + 0.03 * n, 0.0, 1.0);
            p[0] = uint8_t(255 * std::clamp(v * 0.8 + 0.1 * std::sin(y * 0.01), 0.0, 1.0));
            p[1] = uint8_t(255 * v);
            p[2] = uint8_t(255 * std::clamp(v * 1.1 - 0.05, 0.0, 1.0));
            p[3] = 0;
        }
    }
    return img;
}

bool writePpm(const std::string& path, const kvl::tbaseImageData& img)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::fprintf(f, "P6\n%d %d\n255\n", img.width, img.height);
    std::vector<uint8_t> row(size_t(img.width) * 3);
    for (int32_t y = 0; y < img.height; ++y) {
        const uint8_t* p = img.line(y);
        for (int32_t x = 0; x < img.width; ++x)
            row[3 * x] = p[4 * x + 2], row[3 * x + 1] = p[4 * x + 1], row[3 * x + 2] = p[4 * x];
        std::fwrite(row.data(), 1, row.size(), f);
    }
    return std::fclose(f) == 0;
}

size_t fileSize(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return 0;
    std::fseek(f, 0, SEEK_END);
    long n = std::ftell(f);
    std::fclose(f);
    return n > 0 ? size_t(n) : 0;
}

void report(const char* what, double ours, double peer, const char* peerName)
{
    if (peer > 0)
        std::printf("%-28s modules %7.3f s   %-22s %7.3f s   ratio %.2f\n", what, ours, peerName, peer, ours / peer);
    else
        std::printf("%-28s modules %7.3f s   (%s)\n", what, ours, peerName);
}

} // namespace

int main(int argc, char** argv)
{
    std::string dir = argc > 1 ? argv[1] : "/tmp";
    dir += "/zentrel-bench-" + std::to_string(getpid()) + "/";
    sh("mkdir -p " + dir);
    FormatFilterList open, save;
    ImageFormats formats(&open, &save);
    FormatSetupResult setup = formats.setup(harness::moduleFolder());
    if (!setup.ok()) {
        std::fprintf(stderr, "%ls\n", setup.message.c_str());
        return 1;
    }
    auto picture = photo();
    // Loads decode into one kept target, touched once, as a program that
    // reuses its buffers would; fresh pages would be counted otherwise.
    kvl::tbaseImageData target(kWidth, kHeight, 4);
    for (int32_t y = 0; y < kHeight; ++y)
        std::memset(target.line(y), 0, size_t(kWidth) * 4);
    const std::string ppm = dir + "photo.ppm", raw = dir + "photo-raw.tif";
    writePpm(ppm, *picture);
    std::printf("picture %dx%d (%.1f MP), files in %s\n", kWidth, kHeight, kWidth * kHeight / 1e6, dir.c_str());

    const std::string cjpeg = tool("cjpeg"), djpeg = tool("djpeg"), tiffcp = tool("tiffcp");
    // JPEG, quality 90 (the modules' default).
    const std::string ourJpg = dir + "ours.jpg", peerJpg = dir + "peer.jpg";
    double saveJ = median([&] { return harness::save(formats, formats.jpegId, harness::widen(ourJpg), *picture); });
    double peerSaveJ = cjpeg.empty() ? -1 : median([&] { return sh(cjpeg + " -quality 90 -outfile " + peerJpg + " " + ppm); });
    report("JPEG save (q90)", saveJ, peerSaveJ, "cjpeg -quality 90");
    std::printf("%-28s modules %.1f MB, cjpeg %.1f MB\n", "JPEG size", double(fileSize(ourJpg)) / 1e6,
                double(fileSize(peerJpg)) / 1e6);
    const std::string decodeFrom = cjpeg.empty() ? ourJpg : peerJpg;
    double loadJ = median([&] { return harness::load(formats, formats.jpegId, harness::widen(decodeFrom), 4, nullptr, nullptr, false, nullptr, &target).ok; });
    double peerLoadJ = djpeg.empty() ? -1 : median([&] { return sh(djpeg + " -outfile " + dir + "d.ppm " + decodeFrom); });
    report("JPEG load", loadJ, peerLoadJ, "djpeg");

    // TIFF, 8-bit LZW with horizontal predictor. The peer copies an
    // uncompressed TIFF of the same pixels into LZW and back.
    const std::string ourTif = dir + "ours.tif", peerTif = dir + "peer.tif";
    double saveT = median([&] { return harness::save(formats, formats.tiffId, harness::widen(ourTif), *picture); });
    double peerSaveT = -1, peerLoadT = -1;
    if (!tiffcp.empty()) {
        sh(tiffcp + " -c none " + ourTif + " " + raw);
        peerSaveT = median([&] { return sh(tiffcp + " -c lzw:2 " + raw + " " + peerTif); });
        peerLoadT = median([&] { return sh(tiffcp + " -c none " + peerTif + " " + dir + "back.tif"); });
    }
    report("TIFF save (LZW)", saveT, peerSaveT, "tiffcp -c lzw:2");
    std::printf("%-28s modules %.1f MB, tiffcp %.1f MB\n", "TIFF size", double(fileSize(ourTif)) / 1e6,
                double(fileSize(peerTif)) / 1e6);
    double loadT = median([&] { return harness::load(formats, formats.tiffId, harness::widen(ourTif), 4, nullptr, nullptr, false, nullptr, &target).ok; });
    report("TIFF load (LZW)", loadT, peerLoadT, "tiffcp -c none");

    const std::string ourPng = dir + "ours.png";
    double saveP = median([&] { return harness::save(formats, formats.pngId, harness::widen(ourPng), *picture); });
    double loadP = median([&] { return harness::load(formats, formats.pngId, harness::widen(ourPng), 4, nullptr, nullptr, false, nullptr, &target).ok; });
    std::printf("%-28s %.1f MB\n", "PNG size", double(fileSize(ourPng)) / 1e6);
    report("PNG save", saveP, -1, "no peer");
    report("PNG load", loadP, -1, "no peer");

    std::printf("(the peers read or write a 72 MB PPM or an uncompressed TIFF besides the coded file;\n"
                " the modules take and give lines in memory)\n");
    sh("rm -rf " + dir);
    return 0;
}
