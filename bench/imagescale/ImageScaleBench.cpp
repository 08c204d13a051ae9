// Timings of the temporary-file and image-geometry paths on a photo-sized
// image: BMP write and read, JPEG read, rescaling and corner mapping through
// the cache file, quarter turns, free rotation and the histogram. Where
// OpenCV is installed its in-memory resize and rotate run beside ours for
// scale (ours go through a file, so the ratio includes the disk).
#include "core/Histogram.h"
#include "core/HostInterface.h"
#include "core/ImageData.h"
#include "core/ImageScale.h"
#include "core/ThreadPool.h"
#include "imageio/BmpIO.h"
#include "core/PathUtils.h"

#include <jpeglib.h>

#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#ifdef ZENTREL_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

using namespace kvl;

namespace {

double seconds(const std::function<void()>& f, int repeats = 3, const std::function<void()>& setup = {})
{
    double best = 1e30;
    for (int i = 0; i < repeats; ++i) {
        if (setup) setup();
        auto t0 = std::chrono::steady_clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

void fill(tbaseImageData& img)
{
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width * img.bytesPerPixel; ++x) img.rows[y][x] = uint8_t(x * 7 + y * 3);
}

void report(const char* what, double s, double megapixels, double ratio = 0)
{
    if (ratio > 0)
        std::printf("%-44s %8.1f ms  %7.1f MP/s  (ours / OpenCV %.2f)\n", what, s * 1e3, megapixels / s, ratio);
    else
        std::printf("%-44s %8.1f ms  %7.1f MP/s\n", what, s * 1e3, megapixels / s);
}

std::wstring tempFile(const char* name)
{
    return std::wstring(panoInterface.panoTempPath()) + L"zentrel-bench-" + std::to_wstring(hostProcessId()) +
           Utf8ToWString(name);
}

void writeJpeg(const tbaseImageData& img, const std::wstring& path)
{
    FILE* f = std::fopen(WStringToUtf8(path).c_str(), "wb");
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = JDIMENSION(img.width);
    c.image_height = JDIMENSION(img.height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(size_t(img.width) * 3);
    while (c.next_scanline < c.image_height) {
        const uint8_t* s = img.rows[c.next_scanline];
        for (int x = 0; x < img.width; ++x) {
            row[x * 3] = s[x * 4 + 2];
            row[x * 3 + 1] = s[x * 4 + 1];
            row[x * 3 + 2] = s[x * 4];
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
}

// Writes w x h 8-bit pixels to `path` in bands of 16 rows from the pool,
// reads them back into a new image the same way and deletes the file: the
// floor of any rescaling through a cache file of that size.
void fileRoundTrip(int w, int h, const std::wstring& path)
{
    constexpr int band = 16;
    const size_t rowBytes = size_t(w) * 4;
    const int bands = (h + band - 1) / band;
    const int fd = ::open(WStringToUtf8(path).c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return;
    {
        const tbaseImageData from(w, band, pxBGRA8);
        ComputeParallel::forInterleaved(0, bands, 0, [&](int b, void*) {
            const int rows = std::min(band, h - b * band);
            if (::pwrite(fd, from.rows[0], rowBytes * size_t(rows), off_t(rowBytes) * b * band) < 0) std::abort();
        });
    }
    tbaseImageData to(w, h, pxBGRA8);
    ComputeParallel::forInterleaved(0, bands, 0, [&](int b, void*) {
        for (int y = b * band; y < std::min(h, (b + 1) * band); ++y)
            if (::pread(fd, to.rows[y], rowBytes, off_t(rowBytes) * y) < 0) std::abort();
    });
    ::close(fd);
    std::remove(WStringToUtf8(path).c_str());
}

#ifdef ZENTREL_BENCH_OPENCV
// A copy of the image's pixels in one OpenCV matrix: a photo-sized image
// keeps its lines in several blocks, which a matrix over its first line
// would read past.
cv::Mat asMat(const tbaseImageData& img)
{
    cv::Mat m(img.height, img.width, CV_8UC4);
    for (int y = 0; y < img.height; ++y) std::memcpy(m.ptr(y), img.rows[y], size_t(img.width) * 4);
    return m;
}
#endif

} // namespace

int main(int argc, char** argv)
{
    const int w = argc > 2 ? std::atoi(argv[1]) : 6000;
    const int h = argc > 2 ? std::atoi(argv[2]) : 4000;
    const double mp = w * double(h) / 1e6;
    const int threads = argc > 3 ? std::atoi(argv[3]) : idealThreadCount();
    if (threads > 1) ThreadPool::pool.start(threads);
    std::printf("image %d x %d (%.1f MP), %d threads, temporary folder %s\n", w, h, mp, threads,
                WStringToUtf8(panoInterface.panoTempPath()).c_str());

    // A fourth argument times one step alone, many times, beside its OpenCV
    // counterpart (for profiling): half, double or rotate.
    if (argc > 4) {
        const std::string step = argv[4];
        const int repeats = argc > 5 ? std::atoi(argv[5]) : 10;
        const std::wstring cache = tempFile("cache");
        std::unique_ptr<tbaseImageData> t;
        const bool up = step == "double";
        const int sw = up ? w / 2 : w, sh = up ? h / 2 : h;
        auto fresh = [&] {
            t.reset(new tbaseImageData(sw, sh, pxBGRA8));
            fill(*t);
        };
        std::function<void()> ours;
        if (step == "half")
            ours = [&] { tImageScale::scaleWithCache(t.get(), w / 2 + 1, h / 2 + 1, cache.c_str(), nullptr); };
        else if (step == "double")
            ours = [&] { tImageScale::scaleWithCache(t.get(), w, h, cache.c_str(), nullptr); };
        else if (step == "rotate")
            ours = [&] { tImageScale::rotate(t.get(), false, 3.0 * M_PI / 180, nullptr); };
        else
            return std::fprintf(stderr, "unknown step %s\n", step.c_str()), 1;
        // Processor time of the whole process per run as well: on a shared
        // machine it moves less than the wall clock.
        double cpu = 1e30;
        const double s = seconds([&] {
            const std::clock_t c0 = std::clock();
            ours();
            cpu = std::min(cpu, double(std::clock() - c0) / CLOCKS_PER_SEC);
        }, repeats, fresh);
        std::printf("%-44s %8.1f ms processor time (all threads)\n", step.c_str(), cpu * 1e3);
#ifdef ZENTREL_BENCH_OPENCV
        fresh();
        cv::Mat m = asMat(*t), out;
        std::function<void()> theirs;
        if (step == "half")
            theirs = [&] { cv::resize(m, out, cv::Size(w / 2 + 1, h / 2 + 1), 0, 0, cv::INTER_AREA); };
        else if (step == "double")
            theirs = [&] { cv::resize(m, out, cv::Size(w, h), 0, 0, cv::INTER_LINEAR); };
        else
            theirs = [&, r = cv::getRotationMatrix2D(cv::Point2f(w / 2.f, h / 2.f), -3.0, 1.0)] {
                cv::warpAffine(m, out, r, cv::Size(w + 220, h + 320), cv::INTER_LINEAR);
            };
        const double cv = seconds(theirs, repeats);
        report(step.c_str(), s, mp, s / cv);
        std::printf("%-44s %8.1f ms\n", "OpenCV", cv * 1e3);
#else
        report(step.c_str(), s, mp);
#endif
        if (step != "rotate") {
            // The part no pixel work can remove: the result's bytes written to
            // a file in the same folder in bands from the pool, a new image
            // allocated, the file read back in bands from the pool, and deleted.
            const int rw = step == "double" ? w : w / 2 + 1, rh = step == "double" ? h : h / 2 + 1;
            const double io = seconds([&] { fileRoundTrip(rw, rh, cache); }, repeats);
            report("  file round trip alone (no pixel work)", io, mp);
        }
        std::remove(WStringToUtf8(cache).c_str());
        if (threads > 1) ThreadPool::pool.stop();
        return 0;
    }

    tbaseImageData img(w, h, pxBGRA8);
    fill(img);
    const std::wstring bmp = tempFile("a.bmp"), cache = tempFile("cache"), jpg = tempFile("a.jpg");

    report("saveAsRGBBMP 8-bit", seconds([&] { BmpIO::saveAsRGBBMP(&img, bmp.c_str()); }), mp);
    report("readRGBImage 8-bit BMP", seconds([&] { BmpIO::readRGBImage(&img, bmp.c_str()); }), mp);
    writeJpeg(img, jpg);
    BaseImage base(w, h, pxBGRA8);
    report("readRGBImage JPEG (q90, no colour management)",
           seconds([&] { BmpIO::readRGBImage(&base, jpg.c_str(), nullptr); }), mp);

    // The operations work in place: each repeat gets a fresh, filled image
    // outside the timed part.
    std::unique_ptr<tbaseImageData> t;
    auto fresh = [&t](int tw, int th) {
        return [&t, tw, th] {
            t.reset(new tbaseImageData(tw, th, pxBGRA8));
            fill(*t);
        };
    };
    double down = seconds([&] { tImageScale::scaleWithCache(t.get(), w / 2 + 1, h / 2 + 1, cache.c_str(), nullptr); },
                          3, fresh(w, h));
    double up = seconds([&] { tImageScale::scaleWithCache(t.get(), w, h, cache.c_str(), nullptr); }, 3,
                        fresh(w / 2, h / 2));
    double turn90 = seconds([&] { tImageScale::quarterRotation(&img, 90, nullptr); });
    double turn180 = seconds([&] { tImageScale::quarterRotation(&img, 180, nullptr); });
    double free3 = seconds([&] { tImageScale::rotate(t.get(), false, 3.0 * M_PI / 180, nullptr); }, 3, fresh(w, h));
    double map = seconds([&] {
        tbaseImageData t(w, h, pxBGRA8);
        fill(t);
        _tmapping m{w - 200, h - 200, {{100, 80}, {w - 90, 120}, {80, h - 100}, {w - 120, h - 70}}};
        tImageScale::mapWithCache(&t, &m, cache.c_str(), ipBilinear, 0, 0, nullptr);
    }, 2);
    Histogram hist;
    hist.image = &img;
    _CircularCrop crop{0.5, 0.5, -1.0};
    double histo = seconds([&] { hist.calculate(crop, nullptr); });

#ifdef ZENTREL_BENCH_OPENCV
    tbaseImageData src(w, h, pxBGRA8);
    fill(src);
    cv::Mat m = asMat(src);
    cv::Mat out;
    double cvDown = seconds([&] { cv::resize(m, out, cv::Size(w / 2 + 1, h / 2 + 1), 0, 0, cv::INTER_AREA); });
    cv::Mat half;
    cv::resize(m, half, cv::Size(w / 2, h / 2), 0, 0, cv::INTER_AREA);
    double cvUp = seconds([&] { cv::resize(half, out, cv::Size(w, h), 0, 0, cv::INTER_LINEAR); });
    // Ours always produce a new image, whose pages the system has to hand
    // out and clear; the same with a new output each time.
    double cvDownNew = seconds([&] {
        cv::Mat o;
        cv::resize(m, o, cv::Size(w / 2 + 1, h / 2 + 1), 0, 0, cv::INTER_AREA);
    });
    double cvUpNew = seconds([&] {
        cv::Mat o;
        cv::resize(half, o, cv::Size(w, h), 0, 0, cv::INTER_LINEAR);
    });
    double cv90 = seconds([&] { cv::rotate(m, out, cv::ROTATE_90_CLOCKWISE); });
    double cv180 = seconds([&] { cv::rotate(m, out, cv::ROTATE_180); });
    cv::Mat r = cv::getRotationMatrix2D(cv::Point2f(w / 2.f, h / 2.f), -3.0, 1.0);
    double cvFree = seconds([&] { cv::warpAffine(m, out, r, cv::Size(w + 220, h + 320), cv::INTER_LINEAR); });
    double cvFreeNew = seconds([&] {
        cv::Mat o;
        cv::warpAffine(m, o, r, cv::Size(w + 220, h + 320), cv::INTER_LINEAR);
    });
    report("scaleWithCache to half (area, via file)", down, mp, down / cvDown);
    report("  against a new OpenCV output each time", down, mp, down / cvDownNew);
    report("scaleWithCache to double (linear, via file)", up, mp, up / cvUp);
    report("  against a new OpenCV output each time", up, mp, up / cvUpNew);
    report("quarterRotation 90", turn90, mp, turn90 / cv90);
    report("quarterRotation 180 (in place)", turn180, mp, turn180 / cv180);
    report("rotate 3 degrees (bilinear)", free3, mp, free3 / cvFree);
    report("  against a new OpenCV output each time", free3, mp, free3 / cvFreeNew);
#else
    report("scaleWithCache to half (area, via file)", down, mp);
    report("scaleWithCache to double (linear, via file)", up, mp);
    report("quarterRotation 90", turn90, mp);
    report("quarterRotation 180 (in place)", turn180, mp);
    report("rotate 3 degrees (bilinear)", free3, mp);
#endif
    report("mapWithCache (bilinear, via file)", map, mp);
    report("Histogram::calculate", histo, mp);

    for (const std::wstring& f : {bmp, cache, jpg}) std::remove(WStringToUtf8(f).c_str());
    if (threads > 1) ThreadPool::pool.stop();
    return 0;
}
