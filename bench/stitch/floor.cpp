// The floor of a row's stitch: only what any stitch of it must do with the
// same JPEG library. Decodes the row's photos on N workers (one photo at a
// time each, RGB, the accurate integer transform, as the program's reader
// does) and encodes a panorama of the finished one's size and content on one
// thread (RGB, the program's default quality, as its writer does).
//   stitch_floor WORKERS PANO.jpg PHOTO...
// PANO.jpg (a finished panorama) is decoded before the clock starts; its
// pixels are what gets encoded. Prints the decode, the encode and the sum in
// wall seconds.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kQuality = 90;

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

bool decode(const char* path, Image& out)
{
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    jpeg_decompress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_decompress(&c);
    jpeg_stdio_src(&c, f);
    jpeg_read_header(&c, TRUE);
    c.out_color_space = JCS_RGB;
    c.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&c);
    out.width = int(c.output_width);
    out.height = int(c.output_height);
    out.rgb.resize(size_t(out.width) * size_t(out.height) * 3);
    while (c.output_scanline < c.output_height) {
        JSAMPROW row = out.rgb.data() + size_t(c.output_scanline) * size_t(out.width) * 3;
        jpeg_read_scanlines(&c, &row, 1);
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    std::fclose(f);
    return true;
}

bool encode(const Image& image, const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = JDIMENSION(image.width);
    c.image_height = JDIMENSION(image.height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, kQuality, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(image.rgb.data()) + size_t(c.next_scanline) * size_t(image.width) * 3;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
    return true;
}

double seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: stitch_floor WORKERS PANO.jpg PHOTO...\n");
        return 2;
    }
    const int workers = std::max(1, std::atoi(argv[1]));
    Image pano;
    if (!decode(argv[2], pano)) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 1;
    }
    const int photos = argc - 3;

    const auto start = std::chrono::steady_clock::now();
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> pool;
    for (int w = 0; w < workers; ++w)
        pool.emplace_back([&] {
            Image image;
            for (int i = next++; i < photos; i = next++)
                if (!decode(argv[3 + i], image)) failed = true;
        });
    for (std::thread& t : pool) t.join();
    const double decoded = seconds(start);
    if (failed) {
        std::fprintf(stderr, "a photo could not be read\n");
        return 1;
    }

    const auto encodeStart = std::chrono::steady_clock::now();
    const char* tmp = std::getenv("TMPDIR");
    const std::string out = std::string(tmp ? tmp : "/tmp") + "/stitch_floor_" + std::to_string(::getpid()) + ".jpg";
    if (!encode(pano, out)) {
        std::fprintf(stderr, "cannot write %s\n", out.c_str());
        return 1;
    }
    const double encoded = seconds(encodeStart);
    std::remove(out.c_str());
    std::printf("decode %d photos %.3f s  encode %d x %d %.3f s  floor %.3f s\n", photos, decoded, pano.width,
                pano.height, encoded, decoded + encoded);
    return 0;
}
