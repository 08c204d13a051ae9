// tiles SOURCE OUT_FOLDER [cube]: tiles a JPEG panorama for the web viewer
// (flat, or cube faces with "cube") and then has `vips dzsave` tile the same
// file with the same tile size, no overlap, depth down to one tile and JPEG
// quality 80. Prints wall time and peak memory (RSS) of each, reading the
// file included. The source is read row by row into a stream image, as the
// program holds a rendered panorama.
// tiles --make SOURCE WIDTH HEIGHT writes a textured test panorama.
// ZENTREL_STREAM_BLOCKS=<n> caps the stream images' memory budget.
#include "core/DiskStreamImgManager.h"
#include "core/PathUtils.h"
#include "core/StreamImage.h"
#include "output/TiledImageExport.h"

#include <QDir>
#include <QJsonObject>
#include <QString>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace kvl;

namespace {

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

int makeSource(const char* path, int w, int h)
{
    FILE* f = std::fopen(path, "wb");
    if (!f) return 1;
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Smooth bands with fine structure, so that tiles compress like photos.
            row[size_t(x) * 3] = uint8_t(128 + 100 * std::sin(x * 0.003) * std::cos(y * 0.004));
            row[size_t(x) * 3 + 1] = uint8_t(128 + 60 * std::sin((x + y) * 0.05));
            row[size_t(x) * 3 + 2] = uint8_t((x * 7 + y * 13) & 255);
        }
        JSAMPROW r[1] = {row.data()};
        jpeg_write_scanlines(&c, r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
    return 0;
}

ZTRenderer::StreamImage* readSource(const char* path)
{
    FILE* f = std::fopen(path, "rb");
    if (!f) return nullptr;
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_stdio_src(&d, f);
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&d);
    auto* image = ZTRenderer::StreamImage::create(int(d.output_width), int(d.output_height), pxBGRA8, 0);
    for (int y = 0; y < int(d.output_height); ++y) {
        uint8_t* line = image->getLine(y, false);
        JSAMPROW r[1] = {line};
        jpeg_read_scanlines(&d, r, 1);
        for (int x = 0; x < int(d.output_width); ++x) line[x * 4 + 3] = 0; // opaque
        image->unlockLine(y);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    std::fclose(f);
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--make") == 0) return makeSource(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    if (argc < 3) {
        std::fprintf(stderr, "usage: tiles SOURCE OUT_FOLDER [cube] | tiles --make SOURCE WIDTH HEIGHT\n");
        return 2;
    }
    const bool cube = argc > 3 && std::strcmp(argv[3], "cube") == 0;
    const std::string out = argv[2];
    QDir().mkpath(QString::fromStdString(out + "/swap"));
    ZTRenderer::DiskStreamImgManager::initialize(Utf8ToWString(out + "/swap/"));
    // The stream images keep blocks in memory up to a budget taken from the
    // machine's memory; ZENTREL_STREAM_BLOCKS caps it to show the floor.
    if (const char* blocks = std::getenv("ZENTREL_STREAM_BLOCKS"))
        ZTRenderer::DiskStreamImgManager::limitBudget(std::atoi(blocks));

    auto t0 = std::chrono::steady_clock::now();
    std::unique_ptr<ZTRenderer::StreamImage> source(readSource(argv[1]));
    if (!source) return 1;
    const double read = seconds(t0);
    QJsonObject json;
    const int w = source->width, h = source->height;
    int ok = ttiledImageExport::exportTiledImage(source.get(), 1, Utf8ToWString(out).c_str(), L"", L"pano", json, w,
                                                 h, 0, cube ? 1 : 2, 80, 360.0, -90.0, 90.0, 1, nullptr, 0, nullptr,
                                                 nullptr);
    const double ours = seconds(t0);
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    const int tileSize = ttiledImageExport::planLevels(w, h, ttiledImageExport::faceSize(w, 360.0), cube)[0].tileSize;
    std::printf("zentrel tiles (%s): %d x %d, tile %d, %s, %.2f s (read %.2f s), peak RSS %ld MB\n",
                cube ? "cube" : "flat", w, h, tileSize, ok ? "written" : "FAILED", ours, read,
                self.ru_maxrss / 1024);
    source.reset();
    ZTRenderer::DiskStreamImgManager::shutdown();

    const std::string dz = out + "/vips";
    const std::string suffix = ".jpg[Q=80]";
    t0 = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
        execlp("vips", "vips", "dzsave", argv[1], dz.c_str(), "--tile-size", std::to_string(tileSize).c_str(),
               "--overlap", "0", "--depth", "onetile", "--suffix", suffix.c_str(), (char*)nullptr);
        _exit(127);
    }
    int status = 0;
    rusage peer{};
    wait4(child, &status, 0, &peer);
    const double theirs = seconds(t0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::printf("vips dzsave: not run (exit %d; the package libvips-tools provides it)\n", WEXITSTATUS(status));
        return 0;
    }
    std::printf("vips dzsave:  %.2f s, peak RSS %ld MB\n", theirs, peer.ru_maxrss / 1024);
    std::printf("ratio (zentrel / vips): time %.2f, memory %.2f\n", ours / theirs,
                double(self.ru_maxrss) / double(peer.ru_maxrss));
    return 0;
}
