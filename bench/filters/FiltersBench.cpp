// Times the filters through PFilters::applyFilter (strips of 16 rows) on a
// large 8-bit image and the same operations of ImageMagick's convert on the
// same pixels, read from a raw file; convert's bare read of that file is
// timed too and taken out of its figures. Prints wall time and peak memory of
// each and the ratio convert / ours.
//
// The machine is shared, so every figure is the best of a few runs.
// convert's resource policy (Debian: 256 MiB memory, 1 GiB disk cache, as
// maximums no option can raise) refuses a second 100-megapixel image, so it
// runs on the image's top rows up to peer megapixels and its times are
// scaled up by the share of rows, which if anything favours it: its pixels
// stay in memory.
//
//   bench_filters [megapixels=100] [scratch folder=/tmp] [runs=3] [peer megapixels=25]
#include "core/ImageData.h"
#include "core/Pixel.h"
#include "filters/EffectRecord.h"
#include "filters/FilterParams.h"
#include "output/PFilters.h"

#include <QString>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

long peakKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

struct Child {
    double wall = -1;
    long peakKiB = 0;
};

// Runs a program and waits for it: wall time and its peak resident memory.
// The peak comes from /usr/bin/time, which starts the program from a small
// process: a child spawned from this one would count our image in its peak.
Child runOnce(const std::vector<std::string>& args, const std::string& scratch)
{
    const std::string peakFile = scratch + "/zentrel_filters_bench.peak";
    std::vector<std::string> timed = {"/usr/bin/time", "-f", "%M", "-o", peakFile};
    timed.insert(timed.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (const std::string& a : timed)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return {};
    int status = 0;
    waitpid(pid, &status, 0);
    Child c;
    c.wall = seconds(start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        c.wall = -1;
    if (FILE* f = std::fopen(peakFile.c_str(), "r")) {
        if (std::fscanf(f, "%ld", &c.peakKiB) != 1)
            c.peakKiB = 0;
        std::fclose(f);
    }
    std::remove(peakFile.c_str());
    return c;
}

// The best of several runs.
Child run(const std::vector<std::string>& args, int runs, const std::string& scratch)
{
    Child best;
    for (int i = 0; i < runs; ++i) {
        const Child c = runOnce(args, scratch);
        if (c.wall < 0)
            return c;
        if (best.wall < 0 || c.wall < best.wall)
            best = c;
    }
    return best;
}

struct Operation {
    const char* name;
    int menuId;
    std::vector<uint8_t> block; // our parameters
    int32_t id;
    std::vector<std::string> peer; // convert's operator
};

template <class T>
std::vector<uint8_t> bytesOf(const T& v)
{
    return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(&v), reinterpret_cast<const uint8_t*>(&v) + sizeof v);
}

} // namespace

int main(int argc, char** argv)
{
    const double megapixels = argc > 1 ? std::atof(argv[1]) : 100.0;
    const std::string scratch = argc > 2 ? argv[2] : "/tmp";
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    const double peerMegapixels = argc > 4 ? std::atof(argv[4]) : 25.0;
    const int width = int(std::sqrt(megapixels * 1e6 * 1.5));
    const int height = int(megapixels * 1e6 / width);

    PFilters fx;
    QString error;
    if (fx.load(QStringLiteral(ZENTREL_BINARY_DIR "/bin/") + QLatin1String(kvl::kFilterPluginFile), nullptr, &error) != 6) {
        std::fprintf(stderr, "plug-in not loaded: %s\n", error.toUtf8().constData());
        return 1;
    }

    kvl::tbaseImageData image(width, height, kvl::pxBGRA8);
    uint32_t s = 12345;
    for (int y = 0; y < height; ++y) {
        uint8_t* p = image.line(y);
        for (int x = 0; x < width; ++x, p += 4) {
            s = s * 1664525u + 1013904223u;
            // A smooth gradient with noise, like a photo more than noise alone.
            p[0] = uint8_t((x * 255 / width + (s >> 28)) & 255);
            p[1] = uint8_t((y * 255 / height + (s >> 24 & 15)) & 255);
            p[2] = uint8_t(((x + y) * 127 / (width + height) + (s >> 20 & 15)) & 255);
            p[3] = 0; // stored alpha: opaque
        }
    }
    const std::string raw = scratch + "/zentrel_filters_bench.bgra";
    const int peerRows = std::clamp(int(height * std::min(1.0, peerMegapixels / megapixels)), 1, height);
    const double peerScale = double(height) / peerRows;
    bool peer = false;
    if (FILE* f = std::fopen(raw.c_str(), "wb")) {
        std::vector<uint8_t> row(size_t(width) * 4);
        for (int y = 0; y < peerRows; ++y) {
            std::memcpy(row.data(), image.line(y), row.size());
            for (int x = 0; x < width; ++x)
                row[size_t(4 * x + 3)] = 255;
            std::fwrite(row.data(), 1, row.size(), f);
        }
        peer = std::fclose(f) == 0;
    }
    std::printf("image %d x %d (%.1f MP, 8-bit BGRA), image memory %.0f MiB\n", width, height,
                double(width) * height / 1e6, double(width) * height * 4 / 1048576.0);

    kvl::LevelsValues levels{};
    for (int i = 0; i < 4; ++i) {
        levels.inHigh[i] = 255;
        levels.outHigh[i] = 255;
        levels.gamma[i] = 1.0;
    }
    levels.inLow[3] = 50;
    levels.inHigh[3] = 200;
    std::vector<uint8_t> levelBlock = bytesOf(levels);
    levelBlock.resize(kvl::kLevelsBlockBytes);
    const Operation operations[] = {
        {"sharpen (medium)", 1801, bytesOf(int32_t(1)), kvl::fxIdSharpen, {"-sharpen", "0x1"}},
        {"unsharp mask R=2", 1802, bytesOf(kvl::UnsharpValues{2.0f, 0}), kvl::fxIdUnsharpMask, {"-unsharp", "2x1"}},
        {"levels 50/200", 1805, levelBlock, kvl::fxIdLevels, {"-level", "19.6078%,78.4314%"}},
        {"brightness/contrast", 1803, bytesOf(kvl::BrightnessValues{25, 40, 1.0f}), kvl::fxIdBrightnessContrast,
         {"-brightness-contrast", "10x15"}},
        {"gamma 2.0", 1803, bytesOf(kvl::BrightnessValues{0, 0, 2.0f}), kvl::fxIdBrightnessContrast, {"-gamma", "2.0"}},
    };

    const std::string size = std::to_string(width) + "x" + std::to_string(peerRows);
    if (peer)
        std::printf("convert runs on %d x %d (%.1f MP); its times are scaled by %.2f\n", width, peerRows,
                    double(width) * peerRows / 1e6, peerScale);
    const std::vector<std::string> read = {"convert", "-size", size, "-depth", "8", "bgra:" + raw};
    Child bare;
    if (peer) {
        std::vector<std::string> args = read;
        args.push_back("null:");
        bare = run(args, runs, scratch);
        if (bare.wall < 0)
            peer = false;
        else
            std::printf("convert bare read: %.2f s (scaled %.2f s), peak %.0f MiB\n", bare.wall, bare.wall * peerScale,
                        bare.peakKiB / 1024.0);
    }
    std::printf("%-22s %10s %12s %14s %12s %8s\n", "operation", "ours [s]", "convert [s]", "net, scaled", "peak conv",
                "ratio");
    for (const Operation& op : operations) {
        kvl::RawFilterParams block{op.id, int32_t(op.block.size()), const_cast<uint8_t*>(op.block.data())};
        fx.setParams(&block);
        double ours = -1;
        for (int i = 0; i < runs; ++i) {
            const auto start = std::chrono::steady_clock::now();
            if (!fx.applyFilter(nullptr, &image, nullptr, op.menuId))
                break;
            const double t = seconds(start);
            ours = ours < 0 ? t : std::min(ours, t);
        }
        if (ours < 0) {
            std::printf("%-22s failed\n", op.name);
            continue;
        }
        Child c;
        if (peer) {
            std::vector<std::string> args = read;
            args.insert(args.end(), op.peer.begin(), op.peer.end());
            args.push_back("null:");
            c = run(args, runs, scratch);
        }
        const double net = c.wall >= 0 ? (c.wall - bare.wall) * peerScale : -1;
        std::printf("%-22s %10.2f %12.2f %14.2f %9.0f MiB %8.2f\n", op.name, ours, c.wall, net, c.peakKiB / 1024.0,
                    net > 0 ? net / ours : 0.0);
    }
    std::printf("our peak memory (whole process, image included): %.0f MiB\n", peakKiB() / 1024.0);
    std::remove(raw.c_str());
    return 0;
}
