// kvl::Histogram: the colour histogram of one image, 256 bins each for red,
// green, blue and the integer mean of the three, with mean, standard
// deviation and first and last occupied bin of each. Every panorama image
// carries one; alignment compares images by these figures and the exposure
// and levels steps read the bins. Counting can be limited to the image
// circle of a circular fisheye and to a rectangle, and a look-up table can be
// applied first. Plain value; one thread at a time.
#pragma once

#include "core/CircularCrop.h"
#include "core/Rect.h"

#include <cstdint>

namespace kvl {

class tbaseImageData;

struct HistogramChannel {
    uint32_t bins[256];
    double sd;    // standard deviation of the counted values
    double mean;  // mean of the counted values
    int32_t first; // lowest occupied bin, 0 when empty
    int32_t last;  // highest occupied bin, 0 when empty
};

class Histogram {
public:
    enum Channel { Red = 0, Green = 1, Blue = 2, Mean = 3 };

    // The image counted; set by its owner. Nothing happens while it is null.
    tbaseImageData* image = nullptr;
    HistogramChannel channel[4] = {};
    // Pixels counted; at least 1 after a calculation.
    uint64_t count = 0;

    HistogramChannel& red() { return channel[Red]; }
    HistogramChannel& green() { return channel[Green]; }
    HistogramChannel& blue() { return channel[Blue]; }
    HistogramChannel& mean() { return channel[Mean]; }
    const HistogramChannel& red() const { return channel[Red]; }
    const HistogramChannel& green() const { return channel[Green]; }
    const HistogramChannel& blue() const { return channel[Blue]; }
    const HistogramChannel& mean() const { return channel[Mean]; }

    // Counts every pixel with data (inside the crop circle when it is
    // active), each channel value passed through lut (256 entries) when one is
    // given, then evaluates.
    void calculate(_CircularCrop& crop, unsigned char* lut);
    // The same without a table, limited to the rectangle (clipped to the
    // image). A rectangle that misses the image only clears the bins; the
    // statistics and the count keep their former values.
    void calculate(_CircularCrop& crop, _trect rect);
    // Statistics from the bins and the count; nothing when the count is 0.
    void evaluate();

    // Empties the four bin arrays.
    void clearBins();
};

} // namespace kvl
