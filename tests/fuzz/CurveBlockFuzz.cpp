// Drives the tone-curve block reader with arbitrary blocks: it must never
// read past the block, and a block it takes must write back into the fixed
// serialisation buffer and read again to the same curve; a block it refuses
// leaves the curve unchanged.
#include "filters/CurveBlock.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

bool sameCurve(const kvl::_CurveStruct& a, const kvl::_CurveStruct& b)
{
    const kvl::_CurveChannel* ca[4] = {&a.master, &a.red, &a.green, &a.blue};
    const kvl::_CurveChannel* cb[4] = {&b.master, &b.red, &b.green, &b.blue};
    for (int i = 0; i < 4; ++i) {
        if (std::memcmp(ca[i]->lut, cb[i]->lut, 256) || std::memcmp(ca[i]->manualLut, cb[i]->manualLut, 256))
            return false;
        if (ca[i]->points.size() != cb[i]->points.size())
            return false;
        for (size_t k = 0; k < ca[i]->points.size(); ++k)
            if (ca[i]->points[k].x != cb[i]->points[k].x || ca[i]->points[k].y != cb[i]->points[k].y)
                return false;
    }
    return a.channel == b.channel && a.mode == b.mode;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact copy, so that the sanitizer sees any read past the block.
    std::vector<uint8_t> block(data, data + size);
    kvl::_CurveStruct reset;
    kvl::resetCurve(reset);
    kvl::_CurveStruct curve = reset;
    if (!kvl::readCurveBlock(block.data(), int32_t(block.size()), curve)) {
        if (!sameCurve(curve, reset))
            std::abort();
        return 0;
    }
    std::vector<uint8_t> buffer(kvl::kCurveBufferBytes);
    const int32_t len = kvl::writeCurveBlock(curve, buffer.data());
    if (len > kvl::kCurveBufferBytes)
        std::abort();
    kvl::_CurveStruct again = reset;
    if (!kvl::readCurveBlock(buffer.data(), len, again) || !sameCurve(again, curve))
        std::abort();
    return 0;
}
