// Multi-band blending of a row of photos warped into a spherical panorama of
// about 100 megapixels: the blender with a budget that keeps every level in
// memory and with one of 14 blocks, on one thread and on the pool, beside
// enblend and OpenCV's multi-band blender on the same warped layers.
//
//   bench_blend all ROWDIR WORKDIR [pixels-per-radian]
//   bench_blend zentrel WORKDIR BUDGET-BLOCKS THREADS [multi] [preview.ppm]
//   bench_blend all ROWDIR WORKDIR [pixels-per-radian] zentrel   (no peers)
//
// ROWDIR holds the photos and truth.json of a sample row (moon12_big). The
// photos are warped once into WORKDIR (8-bit RGBA TIFF layers with their
// canvas position); every configuration then runs as its own process so
// that its peak memory is its own. The warp is the bench's own pinhole
// mapping (no lens model): only the blend is timed.
#include "blend/DiskBlending.h"
#include "core/DiskStreamImgManager.h"
#include "core/StreamImage.h"
#include "core/ThreadPool.h"

#include <jpeglib.h>
#include <tiffio.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <cctype>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#ifdef ZENTREL_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/stitching/detail/blenders.hpp>
#endif

using namespace kvl;
using namespace kvl::ZTRenderer;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDefaultPixelsPerRadian = 4700.0; // about 100 megapixels for a 360 x 40 degree row

struct Photo {
    std::string file;
    double hfov = 0, R[3][3] = {};
};

struct Layer {
    std::string file;
    int x = 0, y = 0, w = 0, h = 0;
};

struct Canvas {
    int width = 0, height = 0;
    std::vector<Layer> layers;
};

// --- truth.json, read with just enough parsing for the bench -------------

std::vector<Photo> readPhotos(const std::string& rowDir, double& pitchTop, double& pitchBottom)
{
    std::ifstream in(rowDir + "/truth.json");
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    std::vector<Photo> photos;
    // The number after key, searched from pos; pos moves past it.
    auto number = [&](const std::string& key, size_t& pos) {
        pos = text.find(key, pos);
        if (pos == std::string::npos) return 0.0;
        pos += key.size();
        while (pos < text.size() && !(std::isdigit((unsigned char)text[pos]) || text[pos] == '-')) ++pos;
        char* end = nullptr;
        const double v = std::strtod(text.c_str() + pos, &end);
        pos = size_t(end - text.c_str());
        return v;
    };
    size_t pos = text.find("\"photos\"");
    while (pos != std::string::npos) {
        pos = text.find("\"file\": \"img", pos);
        if (pos == std::string::npos) break;
        const size_t start = pos + 9;
        const size_t stop = text.find('"', start);
        Photo p;
        p.file = rowDir + "/" + text.substr(start, stop - start);
        pos = stop;
        p.hfov = number("\"hfov_deg\"", pos);
        pos = text.find("\"R_cam_to_world\"", pos);
        if (pos == std::string::npos) break;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) p.R[r][c] = number(c == 0 ? "[" : ",", pos);
        photos.push_back(p);
    }
    size_t at = 0;
    pitchTop = number("\"pitch_top_deg\"", at);
    at = 0;
    pitchBottom = number("\"pitch_bottom_deg\"", at);
    return photos;
}

// --- photo decoding and warping ------------------------------------------

std::vector<uint8_t> readJpeg(const std::string& file, int& w, int& h)
{
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return {};
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    w = int(cinfo.output_width);
    h = int(cinfo.output_height);
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = rgb.data() + size_t(cinfo.output_scanline) * size_t(w) * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    return rgb;
}

bool writeLayer(const Layer& layer, const std::vector<uint8_t>& rgba, int canvasW, int canvasH)
{
    TIFF* tif = TIFFOpen(layer.file.c_str(), "w");
    if (!tif) return false;
    const float resolution = 150.f;
    const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(layer.w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(layer.h));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(4));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), extra);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(64));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, resolution);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, resolution);
    TIFFSetField(tif, TIFFTAG_XPOSITION, float(layer.x) / resolution);
    TIFFSetField(tif, TIFFTAG_YPOSITION, float(layer.y) / resolution);
    TIFFSetField(tif, TIFFTAG_PIXAR_IMAGEFULLWIDTH, uint32_t(canvasW));
    TIFFSetField(tif, TIFFTAG_PIXAR_IMAGEFULLLENGTH, uint32_t(canvasH));
    bool ok = true;
    for (int y = 0; y < layer.h && ok; ++y)
        ok = TIFFWriteScanline(tif, const_cast<uint8_t*>(rgba.data() + size_t(y) * size_t(layer.w) * 4), uint32_t(y)) >= 0;
    TIFFClose(tif);
    return ok;
}

// Warps every photo into the spherical canvas and writes the layers.
bool prepare(const std::string& rowDir, const std::string& work, double ppr)
{
    double pitchTop, pitchBottom;
    const std::vector<Photo> photos = readPhotos(rowDir, pitchTop, pitchBottom);
    if (photos.empty()) {
        std::fprintf(stderr, "no photos in %s/truth.json\n", rowDir.c_str());
        return false;
    }
    Canvas canvas;
    canvas.width = int(2 * kPi * ppr);
    canvas.height = int((pitchTop - pitchBottom) * kPi / 180.0 * ppr);
    ThreadPool::pool.start(idealThreadCount());
    for (size_t i = 0; i < photos.size(); ++i) {
        const Photo& p = photos[i];
        int pw, ph;
        const std::vector<uint8_t> rgb = readJpeg(p.file, pw, ph);
        if (rgb.empty()) return false;
        const double f = (pw / 2.0) / std::tan(p.hfov * kPi / 360.0);
        // Full canvas rows, coverage per column found by mapping.
        std::vector<uint8_t> full(size_t(canvas.width) * size_t(canvas.height) * 4, 0);
        std::vector<int> colMin(size_t(canvas.height), canvas.width), colMax(size_t(canvas.height), -1);
        ComputeParallel::forInterleaved(0, canvas.height, 0, [&](int y, void*) {
            const double pitch = (pitchTop - (y + 0.5) / ppr * 180.0 / kPi) * kPi / 180.0;
            uint8_t* out = full.data() + size_t(y) * size_t(canvas.width) * 4;
            for (int x = 0; x < canvas.width; ++x) {
                const double yaw = -kPi + (x + 0.5) / ppr;
                const double d[3] = {std::cos(pitch) * std::sin(yaw), -std::sin(pitch), std::cos(pitch) * std::cos(yaw)};
                double c[3];
                for (int k = 0; k < 3; ++k) c[k] = p.R[0][k] * d[0] + p.R[1][k] * d[1] + p.R[2][k] * d[2];
                if (c[2] <= 1e-6) continue;
                const double u = pw / 2.0 + f * c[0] / c[2] - 0.5, v = ph / 2.0 + f * c[1] / c[2] - 0.5;
                if (u < 0 || v < 0 || u > pw - 1.001 || v > ph - 1.001) continue;
                const int iu = int(u), iv = int(v);
                const double fu = u - iu, fv = v - iv;
                const uint8_t* s = rgb.data() + (size_t(iv) * size_t(pw) + size_t(iu)) * 3;
                const size_t rs = size_t(pw) * 3;
                for (int k = 0; k < 3; ++k) {
                    const double a = s[k] * (1 - fu) + s[3 + k] * fu, b = s[rs + k] * (1 - fu) + s[rs + 3 + k] * fu;
                    out[4 * x + k] = uint8_t(a * (1 - fv) + b * fv + 0.5);
                }
                out[4 * x + 3] = 255;
                colMin[size_t(y)] = std::min(colMin[size_t(y)], x);
                colMax[size_t(y)] = std::max(colMax[size_t(y)], x);
            }
        });
        Layer layer;
        int x0 = canvas.width, x1 = -1, y0 = canvas.height, y1 = -1;
        for (int y = 0; y < canvas.height; ++y)
            if (colMax[size_t(y)] >= 0) {
                x0 = std::min(x0, colMin[size_t(y)]);
                x1 = std::max(x1, colMax[size_t(y)]);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        if (x1 < 0) continue;
        // The photo that straddles the seam of the canvas covers both ends:
        // keep its larger side, the bench does not need the wrap.
        if (x1 - x0 > canvas.width / 2) {
            int right = 0;
            for (int x = canvas.width / 2; x < canvas.width; ++x)
                for (int y = y0; y <= y1 && !right; y += 8) right = full[(size_t(y) * canvas.width + x) * 4 + 3] ? x : 0;
            x0 = right ? right : x0;
            x1 = canvas.width - 1;
        }
        layer.x = x0;
        layer.y = y0;
        layer.w = x1 - x0 + 1;
        layer.h = y1 - y0 + 1;
        char name[64];
        std::snprintf(name, sizeof name, "/layer%02d.tif", int(i));
        layer.file = work + name;
        std::vector<uint8_t> crop(size_t(layer.w) * size_t(layer.h) * 4);
        for (int y = 0; y < layer.h; ++y)
            std::memcpy(crop.data() + size_t(y) * layer.w * 4, full.data() + (size_t(y0 + y) * canvas.width + x0) * 4,
                        size_t(layer.w) * 4);
        if (!writeLayer(layer, crop, canvas.width, canvas.height)) return false;
        canvas.layers.push_back(layer);
        std::printf("warped %s -> %dx%d at (%d, %d)\n", p.file.c_str(), layer.w, layer.h, layer.x, layer.y);
    }
    ThreadPool::pool.stop();
    std::ofstream list(work + "/layers.txt");
    list << canvas.width << " " << canvas.height << "\n";
    for (const Layer& l : canvas.layers) list << l.file << " " << l.x << " " << l.y << " " << l.w << " " << l.h << "\n";
    return true;
}

Canvas readCanvas(const std::string& work)
{
    Canvas c;
    std::ifstream in(work + "/layers.txt");
    in >> c.width >> c.height;
    Layer l;
    while (in >> l.file >> l.x >> l.y >> l.w >> l.h) c.layers.push_back(l);
    return c;
}

// Reads the rows of one layer in order, calling fn(canvas row, rgba row).
template <class Fn>
bool forLayerRows(const Layer& layer, Fn fn)
{
    TIFF* tif = TIFFOpen(layer.file.c_str(), "r");
    if (!tif) return false;
    std::vector<uint8_t> row(size_t(TIFFScanlineSize(tif)));
    for (int y = 0; y < layer.h; ++y) {
        if (TIFFReadScanline(tif, row.data(), uint32_t(y)) < 0) {
            TIFFClose(tif);
            return false;
        }
        fn(layer.y + y, row.data());
    }
    TIFFClose(tif);
    return true;
}

// --- the blender ----------------------------------------------------------

class LayerSource : public BlendImageSource {
public:
    explicit LayerSource(const Canvas& c) : canvas(c) {}
    const Canvas& canvas;

    int imageCount() const override { return int(canvas.layers.size()); }
    double firstImageScale() const override { return -1.0; }
    int64_t firstImageBytes() const override { return int64_t(canvas.layers[0].w) * canvas.layers[0].h * 4; }
    bool overlaps(int a, int b, double) const override
    {
        const Layer &p = canvas.layers[size_t(a)], &q = canvas.layers[size_t(b)];
        return p.x < q.x + q.w && q.x < p.x + p.w && p.y < q.y + q.h && q.y < p.y + p.h;
    }
    bool projectImages(const std::vector<int>& images, StreamImage& level0, _trect& written) override
    {
        written = {level0.width, level0.height, 0, 0};
        for (int i : images) {
            const Layer& l = canvas.layers[size_t(i)];
            const bool ok = forLayerRows(l, [&](int y, const uint8_t* rgba) {
                int16_t* out = reinterpret_cast<int16_t*>(level0.getLine(y, false)) + 4 * size_t(l.x);
                for (int x = 0; x < l.w; ++x, rgba += 4, out += 4) {
                    if (rgba[3] == 0) continue;
                    out[0] = int16_t(rgba[2] << 7); // blue, green, red at half scale
                    out[1] = int16_t(rgba[1] << 7);
                    out[2] = int16_t(rgba[0] << 7);
                    out[3] = 0;
                }
                level0.unlockLine(y);
            });
            if (!ok) return false;
            written.left = std::min(written.left, l.x);
            written.top = std::min(written.top, l.y);
            written.right = std::max(written.right, l.x + l.w);
            written.bottom = std::max(written.bottom, l.y + l.h);
        }
        return true;
    }
};

uint64_t hashImage(StreamImage& image)
{
    uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* line = image.getLine(y, true);
        for (int i = 0; i < image.width * image.bytesPerPixel; ++i) h = (h ^ line[i]) * 1099511628211ull;
        image.unlockLine(y);
    }
    return h;
}

// The blended panorama as an 8-bit PPM, every `step`-th pixel, to look at.
void writePreview(StreamImage& image, const std::string& file, int step)
{
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return;
    const int w = image.width / step, h = image.height / step;
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    std::vector<uint8_t> row(size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        const uint16_t* line = reinterpret_cast<const uint16_t*>(image.getLine(y * step, true));
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) row[size_t(x) * 3 + size_t(c)] = uint8_t(line[4 * size_t(x) * step + 2 - c] >> 8);
        image.unlockLine(y * step);
        std::fwrite(row.data(), 1, row.size(), f);
    }
    std::fclose(f);
}

int runZentrel(const std::string& work, int budget, int threads, bool multiPass, const char* preview)
{
    const Canvas canvas = readCanvas(work);
    ThreadPool::pool.start(threads);
    DiskStreamImgManager::initialize(std::wstring(work.begin(), work.end()) + L"/");
    DiskBlending::limitBudget(budget);
    BlenderOptions options;
    options.multiImagePass = multiPass;
    DiskBlending blender(&options);
    blender.update({-180, 180, -14, 28}, kTransformSpherical, canvas.width, canvas.height);
    LayerSource source(canvas);
    NearestFeatureSeams seams;
    StreamImage* out = nullptr;
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = blender.render(out, source, seams, {}, {});
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const uint64_t hash = ok ? hashImage(*out) : 0;
    if (ok && preview) writePreview(*out, preview, out->width > 8000 ? 4 : 1);
    std::printf("RESULT seconds=%.2f ok=%d blocks_written=%lld block_loads=%lld hash=%016llx levels=%d\n", s,
                int(ok), (long long)DiskStreamImgManager::totalSwappedOut.load(),
                (long long)DiskStreamImgManager::totalCacheMisses.load(), (unsigned long long)hash, blender.levelCount);
    delete out;
    DiskStreamImgManager::shutdown();
    ThreadPool::pool.stop();
    return ok ? 0 : 1;
}

#ifdef ZENTREL_BENCH_OPENCV
int runOpenCV(const std::string& work)
{
    const Canvas canvas = readCanvas(work);
    cv::setNumThreads(idealThreadCount());
    const auto t0 = std::chrono::steady_clock::now();
    cv::detail::MultiBandBlender blender(false, 5, CV_16S);
    blender.prepare(cv::Rect(0, 0, canvas.width, canvas.height));
    for (const Layer& l : canvas.layers) {
        cv::Mat img(l.h, l.w, CV_16SC3), mask(l.h, l.w, CV_8U);
        forLayerRows(l, [&](int y, const uint8_t* rgba) {
            int16_t* o = img.ptr<int16_t>(y - l.y);
            uint8_t* m = mask.ptr<uint8_t>(y - l.y);
            for (int x = 0; x < l.w; ++x) {
                o[3 * x] = rgba[4 * x + 2];
                o[3 * x + 1] = rgba[4 * x + 1];
                o[3 * x + 2] = rgba[4 * x];
                m[x] = rgba[4 * x + 3];
            }
        });
        blender.feed(img, mask, cv::Point(l.x, l.y));
    }
    cv::Mat result, resultMask;
    blender.blend(result, resultMask);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("RESULT seconds=%.2f ok=1\n", s);
    return 0;
}
#endif

// --- the driver -----------------------------------------------------------

struct Outcome {
    double wall = 0;
    long peakMiB = 0;
    std::string output;
};

// Runs argv as a child process, its standard output kept.
Outcome runChild(const std::vector<std::string>& args)
{
    Outcome o;
    int pipefd[2];
    if (pipe(pipefd) != 0) return o;
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipefd[1], 1);
        close(pipefd[0]);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipefd[1]);
    char buf[4096];
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0) o.output.append(buf, size_t(n));
    close(pipefd[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    o.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    o.peakMiB = usage.ru_maxrss / 1024;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) o.output += " [failed]";
    return o;
}

std::string field(const std::string& text, const std::string& key)
{
    std::smatch m;
    return std::regex_search(text, m, std::regex(key + "=(\\S+)")) ? m[1].str() : "-";
}

int runAll(const std::string& self, const std::string& rowDir, const std::string& work, double ppr, bool peers)
{
    mkdir(work.c_str(), 0755);
    struct stat st;
    if (stat((work + "/layers.txt").c_str(), &st) != 0) {
        const Outcome prep = runChild({self, "prepare", rowDir, work, std::to_string(ppr)});
        std::fputs(prep.output.c_str(), stdout);
        if (stat((work + "/layers.txt").c_str(), &st) != 0) return 1;
    }
    const Canvas canvas = readCanvas(work);
    std::printf("canvas %d x %d (%.1f MP), %zu layers\n", canvas.width, canvas.height,
                canvas.width * double(canvas.height) / 1e6, canvas.layers.size());
    const int pool = idealThreadCount();
    struct Config { std::string name; std::vector<std::string> args; };
    std::vector<Config> configs = {
        {"zentrel memory, pool", {self, "zentrel", work, "0", std::to_string(pool)}},
        {"zentrel 14 blocks, pool", {self, "zentrel", work, "14", std::to_string(pool)}},
        {"zentrel memory, 1 thread", {self, "zentrel", work, "0", "1"}},
        {"zentrel 14 blocks, 1 thread", {self, "zentrel", work, "14", "1"}},
        // Passes of several images that do not overlap one another.
        {"zentrel memory, pool, multi", {self, "zentrel", work, "0", std::to_string(pool), "multi"}},
        {"zentrel 14 blocks, pool, multi", {self, "zentrel", work, "14", std::to_string(pool), "multi"}},
    };
#ifdef ZENTREL_BENCH_OPENCV
    if (peers) configs.push_back({"opencv MultiBandBlender", {self, "opencv", work}});
#endif
    if (peers && access("/usr/bin/enblend", X_OK) == 0) {
        std::vector<std::string> args = {"/usr/bin/enblend", "-o", work + "/enblend.tif"};
        for (const Layer& l : canvas.layers) args.push_back(l.file);
        configs.push_back({"enblend", args});
    }
    std::printf("%-30s %10s %10s %s\n", "configuration", "seconds", "peak MiB", "details");
    double zentrelPool = 0, zentrelForced = 0, peer[2] = {0, 0};
    for (const Config& c : configs) {
        const Outcome o = runChild(c.args);
        std::string details = o.output.find("[failed]") != std::string::npos ? "FAILED" : "";
        if (c.name.rfind("zentrel", 0) == 0)
            details += "blocks written " + field(o.output, "blocks_written") + ", hash " + field(o.output, "hash");
        std::printf("%-30s %10.2f %10ld %s\n", c.name.c_str(), o.wall, o.peakMiB, details.c_str());
        std::fflush(stdout);
        if (c.name == "zentrel memory, pool") zentrelPool = o.wall;
        if (c.name == "zentrel 14 blocks, pool") zentrelForced = o.wall;
        if (c.name == "enblend") peer[0] = o.wall;
        if (c.name.rfind("opencv", 0) == 0) peer[1] = o.wall;
    }
    if (peer[0] > 0)
        std::printf("ratio enblend / zentrel: %.2f in memory, %.2f forced to disk\n", peer[0] / zentrelPool,
                    peer[0] / zentrelForced);
    if (peer[1] > 0)
        std::printf("ratio zentrel / opencv: %.2f in memory, %.2f forced to disk\n", zentrelPool / peer[1],
                    zentrelForced / peer[1]);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "prepare" && argc >= 4) return prepare(argv[2], argv[3], argc > 4 ? std::atof(argv[4]) : kDefaultPixelsPerRadian) ? 0 : 1;
    if (mode == "zentrel" && argc >= 5) {
        const bool multi = argc > 5 && std::string(argv[5]) == "multi";
        const char* preview = argc > 5 + int(multi) ? argv[5 + int(multi)] : nullptr;
        return runZentrel(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), multi, preview);
    }
#ifdef ZENTREL_BENCH_OPENCV
    if (mode == "opencv" && argc >= 3) return runOpenCV(argv[2]);
#endif
    if (mode == "all" && argc >= 4) {
        char self[4096];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0) return 1;
        self[n] = 0;
        const bool peers = !(argc > 5 && std::string(argv[5]) == "zentrel");
        return runAll(self, argv[2], argv[3], argc > 4 ? std::atof(argv[4]) : kDefaultPixelsPerRadian, peers);
    }
    std::fprintf(stderr, "usage: %s all ROWDIR WORKDIR [pixels-per-radian]\n", argv[0]);
    return 2;
}
