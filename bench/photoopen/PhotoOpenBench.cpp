// Opens each file given as the photo import does (an InputImage over the
// built format modules: probe, then the full read) and prints the outcome
// and the wall time. Memory is measured from outside, e.g.
//   /usr/bin/time -v build/bin/bench_photoopen tests/data/formats/interlaced-16k-rgba16.png
#include "core/PanoImage.h"
#include "core/PathUtils.h"
#include "imageio/ImageFormats.h"
#include "project/InputImage.h"

#include <chrono>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE...\n", argv[0]);
        return 2;
    }
    FormatFilterList open, save;
    ImageFormats formats{&open, &save};
    if (!formats.setup(kvl::Utf8ToWString(ZENTREL_BINARY_DIR "/bin/io/")).ok()) {
        std::fprintf(stderr, "no format modules in %s/bin/io\n", ZENTREL_BINARY_DIR);
        return 1;
    }
    Formats = &formats;
    for (int i = 1; i < argc; ++i) {
        const auto start = std::chrono::steady_clock::now();
        kvl::InputImage photo(kvl::Utf8ToWString(argv[i]), nullptr, 0, nullptr);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%s: status %d, %d x %d, %.3f s\n", argv[i], int(photo.loadStatus),
                    photo.image ? photo.image->width : 0, photo.image ? photo.image->height : 0, s);
    }
    Formats = nullptr;
    return 0;
}
