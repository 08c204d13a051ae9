// Byte tables for blending two byte colours with integer weights: the
// products a * b and the rounded quotient v / 255. Computed once at start-up
// (compute) and only read afterwards, from any thread; the preview
// renderer's blending replaces a multiplication and a division per channel
// by two table reads.
#pragma once

#include <cstdint>

namespace kvl {

struct ByteLUTs {
    // mul[a][b] = a * b.
    static uint16_t mul[256][256];
    // div255[v] = (v + 127) / 255; indexed with sums of two products whose
    // second factors add up to 255, so with values up to 65,025.
    static uint8_t div255[65536];

    static void compute();
};

} // namespace kvl
