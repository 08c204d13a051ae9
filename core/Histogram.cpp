// Counting an image's colours into the four histograms and the statistics
// drawn from them.
#include "core/Histogram.h"

#include "core/ImageData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kvl {

namespace {

struct Window {
    int x0, x1, y0, y1; // x1 and y1 exclusive
};

// Byte offsets of blue, green, red and alpha in one pixel: 16-bit pixels are
// counted by their high bytes (little-endian).
template <int BPP>
struct Layout {
    // Bytes per channel and the offset of the byte counted. At 8 bytes per pixel these are 2 and
    // 1, so green is read at offset 3 and alpha at offset 7.
    static constexpr int step = BPP / 4;
    static constexpr int hi = BPP == 8 ? 1 : 0;
};

// Adds to whatever the bins hold, so callers clear them first. Returns the number of pixels
// counted, each of which adds one to all four channels.
template <int BPP>
uint64_t countPixels(Histogram& h, const tbaseImageData& img, const _CircularCrop& crop, const unsigned char* lut,
                     Window win)
{
    using L = Layout<BPP>;
    uint32_t* red = h.channel[Histogram::Red].bins;
    uint32_t* green = h.channel[Histogram::Green].bins;
    uint32_t* blue = h.channel[Histogram::Blue].bins;
    uint32_t* grey = h.channel[Histogram::Mean].bins;

    // The circle applies only with a positive radius and a non-negative x. Centre and radius are
    // relative: in a 4000 x 3000 image a radius of 1 means 1500 pixels, half the shorter side.
    const bool circle = crop.radius > 0 && crop.x >= 0;
    const double cx = crop.x * img.width, cy = crop.y * img.height;
    const double r = crop.radius * std::min(img.width, img.height) * 0.5;
    const double r2 = r * r;

    uint64_t n = 0;
    for (int y = win.y0; y < win.y1; ++y) {
        const double dy2 = (y - cy) * (y - cy);
        // If the vertical distance alone reaches the radius, no pixel of the row can lie inside.
        if (circle && dy2 >= r2) continue;
        const uint8_t* p = img.rows[y] + size_t(win.x0) * BPP;
        for (int x = win.x0; x < win.x1; ++x, p += BPP) {
            if (p[3 * L::step + L::hi] == 255) continue; // no data
            if (circle && (x - cx) * (x - cx) + dy2 >= r2) continue;
            unsigned b = p[L::hi], g = p[L::step + L::hi], rr = p[2 * L::step + L::hi];
            if (lut) {
                b = lut[b];
                g = lut[g];
                rr = lut[rr];
            }
            ++red[rr];
            ++green[g];
            ++blue[b];
            // Uses the values after the table and cuts off the fraction: 10, 20 and 25 give 18.
            ++grey[(rr + g + b) / 3];
            ++n;
        }
    }
    return n;
}

uint64_t countWindow(Histogram& h, const _CircularCrop& crop, const unsigned char* lut, Window win)
{
    const tbaseImageData& img = *h.image;
    // Without rows, or with another pixel size, nothing is counted and the bins stay empty.
    if (!img.rows) return 0;
    if (img.bytesPerPixel == 4) return countPixels<4>(h, img, crop, lut, win);
    if (img.bytesPerPixel == 8) return countPixels<8>(h, img, crop, lut, win);
    return 0;
}

} // namespace

void Histogram::clearBins()
{
    for (auto& c : channel) std::memset(c.bins, 0, sizeof c.bins);
}

void Histogram::calculate(_CircularCrop& crop, unsigned char* lut)
{
    if (!image) return;
    clearBins();
    const uint64_t n = countWindow(*this, crop, lut, Window{0, image->width, 0, std::max(image->height, 0)});
    // At least 1, so that evaluate passes its zero test and resets the statistics of an image with
    // no counted pixels to 0.
    count = n ? n : 1;
    evaluate();
}

void Histogram::calculate(_CircularCrop& crop, _trect rect)
{
    if (!image) return;
    const Window win{std::max(rect.left, 0), std::min(rect.right, image->width), std::max(rect.top, 0),
                     std::min(rect.bottom, image->height)};
    clearBins();
    // Returns before count is set and evaluate runs, so only the bins change. An inverted
    // rectangle that passes this test has empty loops and counts nothing.
    if (win.x0 >= image->width || rect.right <= 0 || win.y0 >= image->height || rect.bottom <= 0) return;
    const uint64_t n = countWindow(*this, crop, nullptr, win);
    count = n ? n : 1;
    evaluate();
}

void Histogram::evaluate()
{
    if (count == 0) return;
    const double total = double(count);
    for (auto& c : channel) {
        // An empty channel never reaches the breaks below, so both bounds need their 0 beforehand.
        c.first = 0;
        c.last = 0;
        for (int i = 0; i < 256; ++i)
            if (c.bins[i]) {
                c.first = i;
                break;
            }
        for (int i = 255; i >= 0; --i)
            if (c.bins[i]) {
                c.last = i;
                break;
            }
        double sum = 0;
        for (int i = 0; i < 256; ++i) sum += double(c.bins[i]) * i;
        // One total serves all four channels, because each counted pixel lands in one bin of each.
        c.mean = sum / total;
        double var = 0;
        for (int i = 0; i < 256; ++i) var += double(c.bins[i]) * (i - c.mean) * (i - c.mean);
        // Divides by the full count, not by one less: one pixel at 10 and one at 20 give mean 15
        // and deviation 5.
        c.sd = std::sqrt(var / total);
    }
}

} // namespace kvl
