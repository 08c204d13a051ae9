// Drives the tone-curve file reader with arbitrary bytes: it must never read
// past the input, and whatever it accepts must be a sound curve (1 to 20
// points a list, ordered by x) that writes back to a file it accepts again.
#include "filters/CurveFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvl::CurveFileData file;
    if (!kvl::parseCurveFile(data, size, file))
        return 0;
    kvl::_CurveStruct curve{};
    curve.mode = file.mode;
    kvl::takeCurveFile(file, curve);
    for (int i = 0; i < 4 && file.mode != 0; ++i) {
        const auto& list = kvl::fileChannel(curve, i)->points;
        if (list.empty() || list.size() > kvl::kMaxCurveFilePoints)
            std::abort();
        for (size_t k = 1; k < list.size(); ++k)
            if (list[k].x < list[k - 1].x)
                std::abort();
    }
    const std::vector<uint8_t> again = kvl::curveFileBytes(curve);
    kvl::CurveFileData back;
    if (!kvl::parseCurveFile(again.data(), again.size(), back))
        std::abort();
    return 0;
}
