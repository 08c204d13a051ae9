// Feeds arbitrary bytes to the camera database reader as "camdb.dat". What
// it accepts must be saved so that it reads back the same rows, and a second
// save gives the same bytes; the rows must be in order and the lookups of
// every row must find a row. The reader only reads files: they go to a
// RAM-backed folder (FuzzScratch.h).
#include "FuzzScratch.h"
#include "core/PathUtils.h"
#include "imageio/CamDB.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace kvl;

bool sameValue(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool sameRow(const _digicam& a, const _digicam& b)
{
    return a.makeName == b.makeName && a.modelName == b.modelName && a.exifMake == b.exifMake &&
           a.exifModel == b.exifModel && sameValue(a.focalMin, b.focalMin) && sameValue(a.focalMax, b.focalMax) &&
           sameValue(a.focal35Min, b.focal35Min) && sameValue(a.focal35Max, b.focal35Max) &&
           sameValue(a.cropFactor, b.cropFactor) && a.conversionMode == b.conversionMode;
}

std::string slurp(const std::string& path)
{
    std::string bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.append(buffer, got);
        std::fclose(f);
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string input = fuzzscratch::file("camdb.dat"), saved = fuzzscratch::file("camdb-saved.dat"),
                             again = fuzzscratch::file("camdb-again.dat");
    std::FILE* f = std::fopen(input.c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size)
        std::abort();
    std::fclose(f);

    CamDB read;
    read.readDB(Utf8ToWString(input));
    for (size_t i = 1; i < read.cameras.size(); ++i)
        if (read.cameras[i] < read.cameras[i - 1])
            std::abort();
    for (const _digicam& row : read.cameras)
        if (read.getDigicam(row.exifMake, row.exifModel) < 0)
            std::abort();
    if (!read.saveDB(Utf8ToWString(saved)))
        std::abort();
    CamDB back;
    back.readDB(Utf8ToWString(saved));
    if (back.cameras.size() != read.cameras.size())
        std::abort();
    for (size_t i = 0; i < read.cameras.size(); ++i)
        if (!sameRow(back.cameras[i], read.cameras[i]))
            std::abort();
    if (!back.saveDB(Utf8ToWString(again)) || slurp(again) != slurp(saved))
        std::abort();
    for (const std::string* path : {&input, &saved, &again})
        std::remove(path->c_str());
    return 0;
}
