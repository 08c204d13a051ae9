// The blender base: the copy of a finished stream image into an in-memory
// image, and the choice of the images that one pass of the generic render
// blends together.
#include "blend/Blender.h"

#include "core/PanoImage.h"
#include "core/StreamImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kvl::ZTRenderer {

namespace {

// Output pixels that the margin between the images of one pass keeps free.
constexpr double kPassMarginPixels = 16.0;

// Sample layouts that the colour functions can read. With other, copyRow leaves the colours of the
// destination as they were and writes only the alpha.
enum class Src { c8, c16, half16, float32, other };

// Picks the reader once per call of streamRowsToPanoImage, since the pixel type is the same for
// all rows of a source.
Src sourceKind(int32_t type)
{
    switch (type) {
    case pxBGRA8: return Src::c8;
    case pxBGRA16:
    case pxBGRA16S: return Src::c16; // signed levels hold their bits unsigned here
    case pxBGRAHalf: return Src::half16;
    case pxBGRAFloat: return Src::float32;
    default: return Src::other;
    }
}

// Colour channel c of source pixel p as the destination type D wants it.
template <class D>
D colour(const uint8_t* p, Src kind, int c);

// Float samples are clamped to 0..1 before scaling, so that values beyond white or below black
// cannot wrap around in 8 bits. For 16-bit input, 384 gives 511 / 256 = 1 and 385 gives 512 / 256
// = 2; 65535 would give 256, which the min brings back to 255. Samples are fetched with memcpy
// because p is a plain byte pointer.
template <>
uint8_t colour<uint8_t>(const uint8_t* p, Src kind, int c)
{
    switch (kind) {
    case Src::c8: return p[c];
    // Rounded as the lines written to a file round them: the panorama kept
    // in memory and the one rendered to a file hold the same pixels.
    case Src::c16: { uint16_t v; std::memcpy(&v, p + 2 * c, 2); return uint8_t(std::min((int(v) + 127) / 256, 255)); }
    case Src::half16: { half h; std::memcpy(&h, p + 2 * c, 2); return uint8_t(std::clamp(double(float(h)), 0.0, 1.0) * 255.0 + 0.5); }
    default: { float f; std::memcpy(&f, p + 4 * c, 4); return uint8_t(std::clamp(double(f), 0.0, 1.0) * 255.0 + 0.5); }
    }
}

template <>
uint16_t colour<uint16_t>(const uint8_t* p, Src kind, int c)
{
    switch (kind) {
    // The factor 257 maps the full range exactly: 0 stays 0 and 255 becomes 65535, where a factor
    // of 256 would end at 65280.
    case Src::c8: return uint16_t(p[c] * 257);
    case Src::c16: { uint16_t v; std::memcpy(&v, p + 2 * c, 2); return v; }
    case Src::half16: { half h; std::memcpy(&h, p + 2 * c, 2); return uint16_t(std::clamp(double(float(h)), 0.0, 1.0) * 65535.0 + 0.5); }
    default: { float f; std::memcpy(&f, p + 4 * c, 4); return uint16_t(std::clamp(double(f), 0.0, 1.0) * 65535.0 + 0.5); }
    }
}

// Integer sources are scaled so that their largest value becomes 1.0. Half and float sources pass
// without a clamp, so levels above 1.0 survive here, unlike in the integer versions.
template <>
half colour<half>(const uint8_t* p, Src kind, int c)
{
    switch (kind) {
    case Src::c8: return half(float(p[c]) / 255.f);
    case Src::c16: { uint16_t v; std::memcpy(&v, p + 2 * c, 2); return half(float(v) / 65535.f); }
    case Src::half16: { half h; std::memcpy(&h, p + 2 * c, 2); return h; }
    default: { float f; std::memcpy(&f, p + 4 * c, 4); return half(f); }
    }
}

// As for half, there is no clamp: the destination can hold levels outside 0..1.
template <>
float colour<float>(const uint8_t* p, Src kind, int c)
{
    switch (kind) {
    case Src::c8: return float(p[c] / 255.0);
    case Src::c16: { uint16_t v; std::memcpy(&v, p + 2 * c, 2); return float(v / 65535.0); }
    case Src::half16: { half h; std::memcpy(&h, p + 2 * c, 2); return float(h); }
    default: { float f; std::memcpy(&f, p + 4 * c, 4); return f; }
    }
}

// Columns [0, columns) of the destination from a source row of `width`
// pixels; shift lies in [0, width).
template <class D>
void copyRow(const uint8_t* src, int srcBpp, Src kind, D* dst, int width, int columns, int shift, D opaque)
{
    for (int x = 0; x < columns; ++x) {
        D* d = dst + 4 * size_t(x);
        if (kind != Src::other) {
            // Moves the picture right by shift pixels and wraps it round. With width 8 and shift
            // 2, column 0 reads source pixel 6 and column 2 reads pixel 0. Adding width first
            // keeps the left operand of % from going negative.
            const int sx = (width - shift + x) % width;
            const uint8_t* s = src + size_t(sx) * size_t(srcBpp);
            for (int c = 0; c < 3; ++c) d[c] = colour<D>(s, kind, c);
        }
        // The source's alpha is never copied. The caller passes what counts as opaque for the
        // type: 0 for the integer types, 1 for half and float.
        d[3] = opaque;
    }
}

} // namespace

// Returns the destination it was given, or a new image of the source's width and the asked number
// of rows, which then belongs to the caller. The type argument counts only for a new image; an
// existing destination keeps its own pixel type.
PanoImage* Blender::streamToPanoImage(StreamImage* source, tPixelType type, int rows, PanoImage* destination,
                                      int shift)
{
    if (!source) return nullptr;
    PanoImage* dest = destination;
    if (!dest) {
        dest = new PanoImage(source->width, rows, type);
    } else if (!dest->hasMemory()) {
        // A destination without pixels yet gets the full height of the source, not just rows,
        // although only the first rows lines are filled below.
        dest->setSize(source->width, source->height, dest->pixelType);
        dest->init();
    }
    streamRowsToPanoImage(source, dest, 0, rows, shift);
    return dest;
}

// Copies rows [first, last) to the same row numbers of the destination, so a panorama can be
// brought over in bands. An empty range after clipping does nothing.
void Blender::streamRowsToPanoImage(StreamImage* source, PanoImage* dest, int first, int last, int shift)
{
    if (!source || !dest || !dest->hasMemory()) return;
    const Src kind = sourceKind(source->pixelType);
    const int w = source->width;
    // A destination smaller than asked, a shift outside one turn or rows
    // outside the source must not reach outside either image.
    last = std::min({last, dest->height, source->height});
    first = std::max(first, 0);
    // A narrower destination receives the left part of the shifted row; the wrap still uses the
    // full source width.
    const int columns = std::min(w, dest->width);
    if (w <= 0 || columns <= 0) return;
    // The remainder keeps the sign of shift, so a negative one needs a further turn: with w = 100,
    // -130 becomes -30 and then 70. copyRow relies on the range [0, w).
    shift %= w;
    if (shift < 0) shift += w;
    for (int y = first; y < last; ++y) {
        const uint8_t* src = source->getLine(y, true);
        switch (dest->pixelType) {
        case pxBGRA8: copyRow<uint8_t>(src, source->bytesPerPixel, kind, dest->line<uint8_t>(y), w, columns, shift, 0); break;
        case pxBGRA16: copyRow<uint16_t>(src, source->bytesPerPixel, kind, dest->line<uint16_t>(y), w, columns, shift, 0); break;
        case pxBGRAHalf: copyRow<half>(src, source->bytesPerPixel, kind, dest->line<half>(y), w, columns, shift, half(1.f)); break;
        case pxBGRAFloat: copyRow<float>(src, source->bytesPerPixel, kind, dest->line<float>(y), w, columns, shift, 1.f); break;
        default: break;
        }
        // Pairs with getLine for each row, also when the destination type is one that the switch
        // does not copy. It must come after the copy, which still reads through src.
        source->unlockLine(y);
    }
}

// Releases the previous pass and chooses the next one. Images count as done as soon as they are
// taken, not when they are blended, so a caller must process the whole pipeline before it calls
// again. The pipeline stays empty only when no image is left.
void Blender::fillRenderPipeline(std::vector<int>& pipeline, BlendImageSource& images, bool mostConnectedFirst)
{
    if (!pipeline.empty()) images.releasePass(pipeline);
    pipeline.clear();
    const int count = std::min(images.imageCount(), int(imageDone.size()));
    auto take = [&](int i) {
        pipeline.push_back(i);
        imageDone[size_t(i)] = 1;
        --pendingImages;
    };

    if (options && options->multiImagePass) {
        // Converts the pixel margin to the units of fovSection: a width of 3600 over a span of 360
        // gives 10 pixels per unit, hence a margin of 1.6.
        const double margin = kPassMarginPixels / (double(width) / (fovSection.panRight - fovSection.panLeft));
        std::vector<int> placed;
        if (mostConnectedFirst) {
            std::vector<int> candidates;
            for (int i = 0; i < count; ++i)
                if (!imageDone[size_t(i)]) candidates.push_back(i);
            // Counts for each pending image how many other pending images it overlaps. The largest
            // count starts the pass; on a tie the lowest index wins, because the comparison is
            // strict.
            std::vector<int> partners(candidates.size(), 0);
            for (size_t a = 0; a < candidates.size(); ++a)
                for (size_t b = a + 1; b < candidates.size(); ++b)
                    if (images.overlaps(candidates[a], candidates[b], margin)) {
                        ++partners[a];
                        ++partners[b];
                    }
            if (!candidates.empty()) {
                size_t start = 0;
                for (size_t a = 1; a < candidates.size(); ++a)
                    if (partners[a] > partners[start]) start = a;
                take(candidates[start]);
                placed.push_back(candidates[start]);
            }
        }
        const int maxPerPass = std::max(1, options->maxImagesPerPass);
        // Greedy choice in index order against everything already placed, which keeps the images
        // of a pass mutually clear. If 0 overlaps 1 but not 2, the pass is 0 and 2, and 1 waits
        // for a later one.
        for (int i = 0; i < count; ++i) {
            if (imageDone[size_t(i)]) continue;
            bool free = true;
            for (int p : placed)
                if (images.overlaps(i, p, margin)) {
                    free = false;
                    break;
                }
            if (!free) continue;
            take(i);
            placed.push_back(i);
            if (int(pipeline.size()) >= maxPerPass) break;
        }
    }
    // Reached with multi-image passes off, where each pass is the first pending image alone, or
    // with nothing left to take.
    if (pipeline.empty()) {
        for (int i = 0; i < count; ++i)
            if (!imageDone[size_t(i)]) {
                take(i);
                break;
            }
    }
}

} // namespace kvl::ZTRenderer
