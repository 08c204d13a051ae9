// kvl::SeparableScale: the rescaler's pixel work, done by whole rows. Each
// axis gets a table of integer weights (linear when enlarging, box average
// when reducing, a copy when the size stays); a result row is the vertical
// weighted sum of horizontally resampled source rows, in fixed point, so a
// band of result rows needs only two resampled rows at a time. Callers
// spread bands over their threads. Images of 4 bytes per pixel (8-bit BGRA) and
// 8 bytes per pixel (16-bit BGRA, results stop at 65280).
#pragma once

#include <cstdint>
#include <vector>

namespace kvl {

class tbaseImageData;

class SeparableScale {
public:
    // Weights for one axis from oldSize samples to newSize samples: result i
    // is the sum over k < count(i) of weight(i, k) * source[first(i) + k],
    // the weights adding up to exactly 1 << precision.
    struct Axis {
        std::vector<int> first;
        std::vector<int> count;
        std::vector<int32_t> weights; // taps per result, `taps` apart
        int taps = 1;

        Axis(int oldSize, int newSize, int precision);
    };

    // The source must stay unchanged while rows are taken.
    SeparableScale(const tbaseImageData* source, int newWidth, int newHeight);

    // Working memory of one thread: the two most recently resampled source
    // rows and a row of sums. Kept by callers that spread bands themselves,
    // so that it is allocated once per thread rather than once per band.
    struct Scratch {
        std::vector<int32_t> resampled[2];
        std::vector<int32_t> sums8;  // sums of 8-bit rows
        std::vector<int64_t> sums16; // sums of 16-bit rows
    };

    // Writes result rows first .. last - 1 to out[0 .. last - first - 1], each
    // newWidth pixels of the source's pixel type, on the calling thread; the
    // caller spreads bands over threads itself.
    void rowsHere(int first, int last, uint8_t* const* out, Scratch& scratch) const;

    // Result rows per band, the work item callers spread over threads.
    static constexpr int kBandRows = 16;

private:
    template <class S>
    void band(int first, int last, uint8_t* const* out, Scratch& scratch) const;

    const tbaseImageData* source_;
    int newWidth_;
    int newHeight_;
    Axis horizontal_;
    Axis vertical_;
};

} // namespace kvl
