// Converts a 24-megapixel image 8-bit -> 16-bit and 16-bit -> 8-bit, on one
// thread and on the pool, and compares with a plain memcpy of the same bytes.
#include "bench/support/BestTime.h"
#include "core/ImageData.h"
#include "core/ThreadPool.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>

using namespace kvl;
using benchsupport::bestSeconds;

namespace {

// The loop runs to the source's width alone, so dst must be at least as wide and hold 16-bit
// pixels; neither is checked here.
void convertLines8to16(const tbaseImageData& src, tbaseImageData& dst, int y)
{
    auto* s = src.line<pixel8>(y);
    auto* d = dst.line<pixel16>(y);
    for (int x = 0; x < src.width; ++x) convert(s[x], d[x]);
}

void convertLines16to8(const tbaseImageData& src, tbaseImageData& dst, int y)
{
    auto* s = src.line<pixel16>(y);
    auto* d = dst.line<pixel8>(y);
    for (int x = 0; x < src.width; ++x) convert(s[x], d[x]);
}

} // namespace

int main()
{
    const int w = 6000, h = 4000; // 24 MP
    ThreadPool::pool.start(idealThreadCount());
    tbaseImageData img8(w, h, pxBGRA8), img16(w, h, pxBGRA16), copy8(w, h, pxBGRA8), copy16(w, h, pxBGRA16);
    // A fixed pattern that wraps at 256: byte 40 of row 0 is 280 & 0xFF = 24. Only img8 is filled
    // here; img16 gets its pixels from the first conversion below.
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < w * 4; ++i) img8.rows[y][i] = uint8_t((i * 7 + y) & 0xFF);

    // The byte count comes from s alone, so both images need the same size and format. A row is
    // 24,000 bytes in 8 bits and 48,000 in 16.
    auto memcpyLines = [](const tbaseImageData& s, tbaseImageData& d, int threads) {
        ComputeParallel::forInterleaved(0, s.height, threads, [&](int y, void*) {
            std::memcpy(d.rows[y], s.rows[y], size_t(s.width) * s.bytesPerPixel);
        });
    };
    std::printf("24 MP, %d pool threads\n", ThreadPool::pool.threadCount());
    std::printf("%-22s %10s %10s %12s\n", "operation", "threads", "ms", "x memcpy");
    for (int threads : {1, 0}) {
        double m8 = bestSeconds([&] { memcpyLines(img8, copy8, threads); });
        // Has to stay ahead of the next two measurements, since both read the img16 it writes.
        double t816 = bestSeconds([&] {
            ComputeParallel::forInterleaved(0, h, threads, [&](int y, void*) { convertLines8to16(img8, img16, y); });
        });
        double m16 = bestSeconds([&] { memcpyLines(img16, copy16, threads); });
        // Reuses copy8 as its destination, which is fine because nothing reads the earlier copy.
        // img8 stays untouched for the next thread count.
        double t168 = bestSeconds([&] {
            ComputeParallel::forInterleaved(0, h, threads, [&](int y, void*) { convertLines16to8(img16, copy8, y); });
        });
        const char* label = threads == 1 ? "1" : "pool";
        // The figure: conversion time over the memcpy of the destination's bytes.
        std::printf("%-22s %10s %10.1f %12s\n", "memcpy 8-bit (96 MB)", label, m8 * 1e3, "");
        std::printf("%-22s %10s %10.1f %12s\n", "memcpy 16-bit (192 MB)", label, m16 * 1e3, "");
        // Widening writes 192 MB, so it is set against the 16-bit copy, and narrowing against the
        // 8-bit one. A figure of 2.00 means twice the time of that memcpy.
        std::printf("%-22s %10s %10.1f %12.2f\n", "convert 8 -> 16", label, t816 * 1e3, t816 / m16);
        std::printf("%-22s %10s %10.1f %12.2f\n", "convert 16 -> 8", label, t168 * 1e3, t168 / m8);
    }
    ThreadPool::pool.stop();
    return 0;
}
