// kvl::singlerow::ImageCompare: how well two photos agree where one is laid
// over the other, the measure of both single-row alignments: the tile
// search of the details alignment (compare, through the 1/1.8 gamma table)
// and the older global alignment (std_compare). Pure functions of their
// arguments; any thread.
#pragma once

#include <cstdint>

namespace kvl {

class PanoImage;

namespace singlerow {

// Comparison value of a placement with too few common pixels.
constexpr double kNoComparison = 765.0;

class ImageCompare {
public:
    // Gamma 1/1.8 of 8-bit values, rounded.
    static const uint8_t* Gamma18();
    // Mean colour difference of b laid over a at (dx, dy); 765 when fewer
    // than an eighth of the covered area has data in both.
    static double compare(const PanoImage* a, const PanoImage* b, int dx, int dy);
    // Mean absolute colour difference of b laid over a at (x, y), over the
    // pixels where both have data (16-bit pixels by their high bytes);
    // kNoComparison when fewer than 2 pairs or fewer than an eighth of the
    // compared area. With spread: a quarter of that plus the standard
    // deviations of the three channels' differences, and *count receives
    // the pairs.
    static double std_compare(const PanoImage* a, const PanoImage* b, int x, int y, bool spread,
                              unsigned* count = nullptr);
};

} // namespace singlerow
} // namespace kvl
