// Shared data of the resampling kernels: per pixel type a thread-local
// scratch block for neighbourhoods that cross the left or right image border,
// and a process-wide invalid line that stands for every pixel outside an
// image; plus the Lanczos weight tables. Everything but the scratch block is
// built once at start-up (kernelBufferInitializer) and only read afterwards.
#pragma once

#include "core/ImageTransform.h"
#include "core/Pixel.h"

namespace kvl {

template <class PX>
struct kernelBuffer {
    // Side of the scratch block and length of the invalid line, in pixels.
    // Neighbourhood row k of a border sample starts at pixel k * side; kernels
    // of either image family use at most the first 16 rows and columns.
    static constexpr int side = 256;

    // Per thread, never shared: contents are undefined between calls.
    static thread_local PX buffer[side * side];
    // The first pixel is the invalid pixel of the type (every component at its
    // maximum for the integer types; colour 1.0 and alpha -1.0 for half and
    // float), and every pixel of the line equals it.
    static PX invalidLine[side];
};

template <class PX>
thread_local PX kernelBuffer<PX>::buffer[kernelBuffer<PX>::side * kernelBuffer<PX>::side];
template <class PX>
PX kernelBuffer<PX>::invalidLine[kernelBuffer<PX>::side];

// Lanczos weights of 1024 phases each: phase p holds the weights of the
// fraction p / 1024, entry k the weight of the tap at offset k - (lobes - 1)
// from the base cell. Each phase sums to 1 up to rounding.
struct kernelLUTs {
    static constexpr int phases = 1024;
    static float sinc16_lut[phases * 4];
    static float sinc36_lut[phases * 6];
    static float sinc64_lut[phases * 8];
    static float sinc256_lut[phases * 16];
};

} // namespace kvl
