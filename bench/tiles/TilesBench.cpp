// tiles SOURCE OUT_FOLDER [flat|cube] [stream|render|memory]: tiles a JPEG
// panorama for the web viewer (flat, or cube faces with "cube") and then has
// `vips dzsave` tile the same file with the same tile size, no overlap, depth
// down to one tile and JPEG quality 80. Prints wall time and peak memory
// (VmHWM) of each, reading the file included. The source is held as the
// program holds a panorama it exports:
//   stream  an 8-bit stream image;
//   render  the 16-bit stream image that the render panel's direct output
//           hands to the page export, its blocks on disk but a few, as the
//           writer of the image file leaves them;
//   memory  an in-memory 8-bit image, the window's rendered panorama.
// Stream sources are read under a cap of a few blocks, as the render writes
// its result, so that the peak is the export's own.
// The "image" description goes to OUT_FOLDER/pano.json.
// tiles --make SOURCE WIDTH HEIGHT writes a textured test panorama.
// ZENTREL_BUDGET_MB=<n> gives the stream images the budget that the
// settings' Images/MemoryBudgetMB gives the program (the machine's otherwise);
// ZENTREL_STREAM_BLOCKS=<n> the same in blocks.
#include "bench/common/ProcessMemory.h"
#include "core/DiskStreamImgManager.h"
#include "core/PanoImage.h"
#include "core/PathUtils.h"
#include "core/StreamImage.h"
#include "output/TiledImageExport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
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

// Blocks a stream source keeps in memory while it is read: the render's
// writer leaves its result so.
constexpr int kReadBlocks = 4;

enum class SourceKind { Stream, Render, Memory };

// The decoded JPEG row by row into `put(y, bgrx)`; false when it cannot be read.
template <typename Put>
bool decodeRows(const char* path, int& width, int& height, Put put)
{
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_stdio_src(&d, f);
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&d);
    width = int(d.output_width);
    height = int(d.output_height);
    std::vector<uint8_t> line(size_t(width) * 4);
    bool ok = true;
    for (int y = 0; y < height && ok; ++y) {
        JSAMPROW r[1] = {line.data()};
        jpeg_read_scanlines(&d, r, 1);
        ok = put(y, line.data());
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    std::fclose(f);
    return ok;
}

// The source as `kind` holds it; null when it cannot be read.
void* readSource(const char* path, SourceKind kind)
{
    int w = 0, h = 0;
    {
        FILE* f = std::fopen(path, "rb");
        if (!f) return nullptr;
        jpeg_decompress_struct d{};
        jpeg_error_mgr err{};
        d.err = jpeg_std_error(&err);
        jpeg_create_decompress(&d);
        jpeg_stdio_src(&d, f);
        jpeg_read_header(&d, TRUE);
        w = int(d.image_width);
        h = int(d.image_height);
        jpeg_destroy_decompress(&d);
        std::fclose(f);
    }
    if (kind == SourceKind::Memory) {
        auto image = std::make_unique<PanoImage>(w, h, pxBGRA8);
        if (!image->hasMemory()) return nullptr;
        const bool ok = decodeRows(path, w, h, [&](int y, const uint8_t* bgrx) {
            uint8_t* line = image->line(y);
            std::memcpy(line, bgrx, size_t(w) * 4);
            for (int x = 0; x < w; ++x) line[x * 4 + 3] = 0; // opaque
            return true;
        });
        return ok ? image.release() : nullptr;
    }
    const int saved = ZTRenderer::DiskStreamImgManager::budgetLimit();
    ZTRenderer::DiskStreamImgManager::limitBudget(saved > 0 ? std::min(saved, kReadBlocks) : kReadBlocks);
    const bool wide = kind == SourceKind::Render;
    std::unique_ptr<ZTRenderer::StreamImage> image(
        ZTRenderer::StreamImage::create(w, h, wide ? pxBGRA16S : pxBGRA8, 0));
    const bool ok = decodeRows(path, w, h, [&](int y, const uint8_t* bgrx) {
        uint8_t* line = image->getLine(y, false);
        if (wide) {
            // 16 bits as the render leaves them, with low bits of their own
            // that the 8-bit tiles drop.
            auto* out = reinterpret_cast<uint16_t*>(line);
            for (int x = 0; x < w; ++x) {
                for (int c = 0; c < 3; ++c) out[x * 4 + c] = uint16_t(bgrx[x * 4 + c] * 256 + ((x + y * 7) & 255));
                out[x * 4 + 3] = 0;
            }
        } else {
            std::memcpy(line, bgrx, size_t(w) * 4);
            for (int x = 0; x < w; ++x) line[x * 4 + 3] = 0; // opaque
        }
        image->unlockLine(y);
        return true;
    });
    ZTRenderer::DiskStreamImgManager::limitBudget(saved);
    return ok ? image.release() : nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--make") == 0) return makeSource(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    if (argc < 3) {
        std::fprintf(stderr, "usage: tiles SOURCE OUT_FOLDER [flat|cube] [stream|render|memory] | tiles --make "
                             "SOURCE WIDTH HEIGHT\n");
        return 2;
    }
    const bool cube = argc > 3 && std::strcmp(argv[3], "cube") == 0;
    const char* kindName = argc > 4 ? argv[4] : "stream";
    const SourceKind kind = std::strcmp(kindName, "render") == 0   ? SourceKind::Render
                            : std::strcmp(kindName, "memory") == 0 ? SourceKind::Memory
                                                                   : SourceKind::Stream;
    const std::string out = argv[2];
    QDir().mkpath(QString::fromStdString(out + "/swap"));
    ZTRenderer::DiskStreamImgManager::initialize(Utf8ToWString(out + "/swap/"));
    // The stream images keep blocks in memory up to a budget taken from the
    // machine's memory; ZENTREL_STREAM_BLOCKS caps it to show the floor.
    if (const char* blocks = std::getenv("ZENTREL_STREAM_BLOCKS"))
        ZTRenderer::DiskStreamImgManager::limitBudget(std::atoi(blocks));
    if (const char* mb = std::getenv("ZENTREL_BUDGET_MB"))
        ZTRenderer::DiskStreamImgManager::limitBudget(
            int(std::max<int64_t>(1, std::atoll(mb) * 1048576 / ZTRenderer::StreamImage::kBlockLimit)));

    auto t0 = std::chrono::steady_clock::now();
    void* source = readSource(argv[1], kind);
    if (!source) return 1;
    const double read = seconds(t0);
    const double readPeak = benchsupport::peakMegabytes();
    const tbaseImageProperties* props = kind == SourceKind::Memory
                                            ? static_cast<tbaseImageProperties*>(static_cast<PanoImage*>(source))
                                            : static_cast<ZTRenderer::StreamImage*>(source);
    QJsonObject json;
    const int w = props->width, h = props->height;
    const auto t1 = std::chrono::steady_clock::now();
    int ok = ttiledImageExport::exportTiledImage(source, kind == SourceKind::Memory ? 0 : 1,
                                                 Utf8ToWString(out).c_str(), L"", L"pano", json, w, h, 0,
                                                 cube ? 1 : 2, 80, 360.0, -90.0, 90.0, 1, nullptr, 0, nullptr,
                                                 nullptr);
    const double tiling = seconds(t1);
    const double ours = seconds(t0);
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    const int tileSize = ttiledImageExport::planLevels(w, h, ttiledImageExport::faceSize(w, 360.0), cube)[0].tileSize;
    std::printf("zentrel tiles (%s, %s source, budget %d blocks): %d x %d, tile %d, %s, %.2f s (read %.2f s, "
                "tiles %.2f s), VmHWM %.0f MB (%.0f MB after reading)\n",
                cube ? "cube" : "flat", kindName, ZTRenderer::DiskStreamImgManager::budgetLimit(), w, h, tileSize,
                ok ? "written" : "FAILED", ours, read, tiling, benchsupport::peakMegabytes(), readPeak);
    // The description beside the tiles, to compare exports.
    QFile description(QString::fromStdString(out + "/pano.json"));
    if (description.open(QIODevice::WriteOnly)) description.write(QJsonDocument(json).toJson());
    description.close();
    if (kind == SourceKind::Memory) delete static_cast<PanoImage*>(source);
    else delete static_cast<ZTRenderer::StreamImage*>(source);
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
