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
    // Row stride of the scratch block and length of the invalid line, in
    // pixels: neighbourhood row k of a border sample starts at pixel k * side.
    static constexpr int side = 256;
    // Rows of the scratch block: the widest kernel of either image family
    // has 16 taps per axis. Every sampling thread of the process carries this
    // block in its static TLS, so it holds only the rows a kernel can use
    // (144 KiB over the four types, not the 2.25 MiB of a square block).
    static constexpr int rows = 16;

    // Per thread, never shared: contents are undefined between calls.
    static thread_local PX buffer[rows * side];
    // The first pixel is the invalid pixel of the type (every component at its
    // maximum for the integer types; colour 1.0 and alpha -1.0 for half and
    // float), and every pixel of the line equals it.
    static PX invalidLine[side];
};

template <class PX>
thread_local PX kernelBuffer<PX>::buffer[kernelBuffer<PX>::rows * kernelBuffer<PX>::side];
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
