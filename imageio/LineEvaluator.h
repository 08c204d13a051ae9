// Whole-line evaluators for 8-bit BGRA colour transforms: the two pipeline
// forms the colour library reduces most RGB -> RGB transforms to (matrix-shaper
// and pre-linearised 3D lookup table) evaluated directly on B, G, R, A bytes,
// one table lookup per channel and a few integer multiply-adds per pixel.
// The tables are built once per transform and only read afterwards, so any
// number of threads may evaluate lines of one transform at the same time.
// Evaluation cannot fail; building the tables is the plug-in's business
// (LineEvaluatorPlugin.h).
#pragma once

#include <cstdint>
#include <vector>

namespace kvl {

// Converts count 4-byte pixels from in to out (which may be the same memory);
// the colour bytes are transformed, the alpha byte (byte 3) is copied.
using BGRALineEvaluator = void (*)(const uint8_t* in, uint8_t* out, uint32_t count,
                                   const void* tables);

// Fixed-point scale of the matrix-shaper form: 1.14 signed.
constexpr int kFixed14One = 16384;
// Entries of an output curve indexed by a clipped 1.14 value.
constexpr int kShaper2Entries = kFixed14One + 1;

struct MatShaperTables {
    // Input curve per channel (0 red, 1 green, 2 blue) indexed by the byte.
    int32_t shaper1[3][256];
    // Row k produces output channel k (0 red, 1 green, 2 blue).
    int32_t matrix[3][3];
    int32_t offset[3];
    // Output curves; every entry holds an 8-bit value b as b * 257.
    uint16_t shaper2[3][kShaper2Entries];
};

struct PrelinTables {
    // Per channel (0 red / X, 1 green / Y, 2 blue / Z) and byte value: the
    // lower grid node times the axis stride, and the position towards the next
    // node in 0..65535.
    int32_t nodeOffset[3][256];
    uint16_t fraction[3][256];
    // Output triples (red, green, blue) of the 3D grid, X slowest.
    std::vector<uint16_t> lut;
    // Entries between neighbouring nodes along X, Y and Z (Z is 3).
    int32_t stride[3];
};

void MatShaperEval16forBGRA(const uint8_t* in, uint8_t* out, uint32_t count, const void* tables);

// Runs of pixels with equal colour bytes are evaluated once. The run memory
// starts empty on every call: a transform need not map black to black, so
// no colour is assumed before it has been evaluated.
void PrelinEval8forBGRA(const uint8_t* in, uint8_t* out, uint32_t count, const void* tables);

} // namespace kvl
