// Feeds arbitrary bytes to the photo import as a file with each extension
// the format modules know (the extension picks the loader tried first; the
// others follow), through the InputImage every import creates: the probe,
// then the full read with EXIF and ICC profile. The answer must be one of the
// load results, and a photo that loads has a size the engine can hold.
// The input is the whole file, so that any image is a seed as it stands; its
// length picks the extension, so a mutation that adds or drops a byte also
// tries the file under the next loader first.
// Seeds: small images of every format, e.g. the fixtures under
// tests/data/formats and copies of the sample row written at a small size:
//   fuzz_PhotoImportFuzz -max_total_time=120 -timeout=10 CORPUS tests/data/formats
#include "StitchedRowFuzzSetup.h"
#include "core/PanoImage.h"
#include "project/InputImage.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace kvl;

const char* const kExtensions[] = {".png", ".jpg", ".tif", ".psd", ".psb", ".dng", ".cr2", ".bmp"};
// Larger inputs only decode longer; the readers' bounds are what is tried.
constexpr size_t kMaxInputBytes = 1 << 20;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzrow::startStitchEngine(argc, argv);
    Formats = fuzzrow::formats;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInputBytes)
        return 0;
    const char* extension = kExtensions[size % (sizeof kExtensions / sizeof *kExtensions)];
    const std::string path = fuzzrow::photoFolder + "input" + extension;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size)
        std::abort();
    std::fclose(f);

    InputImage photo(Utf8ToWString(path), nullptr, 0, nullptr);
    if (photo.loadStatus != loadOk && photo.loadStatus != loadFailed && photo.loadStatus != loadUnknownFormat)
        std::abort();
    if (photo.loadStatus == loadOk && (!photo.image || photo.image->width < 1 || photo.image->height < 1))
        std::abort();
    std::remove(path.c_str());
    return 0;
}
