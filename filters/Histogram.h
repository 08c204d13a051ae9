// Histograms of an image for the tone-curve and levels dialogs: 768 counts,
// red in 0 .. 255, green in 256 .. 511, blue in 512 .. 767. Every pixel
// counts whatever its alpha; 16-bit components are binned by their high
// byte. Rows come through the host's source-line callback.
#pragma once

#include <cstdint>

namespace kvl {

constexpr int kHistogramBins = 768;

void doHistogram(int* hist, const void* (*getLine)(int), int width, int height);
void doHistogram16(int* hist, const void* (*getLine)(int), int width, int height);

} // namespace kvl
