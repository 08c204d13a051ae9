/*
 * Fills the pixels of a panorama that hold no data, either with one given colour or with colours
 * spread through a pyramid. The pyramid fill copies the image into level 0 of a scratch pyramid,
 * reduces it, gives the empty pixels of the top level the mean colour, expands downwards again and
 * copies only the holes back. The order matters, since a pass works on what the one before it left
 * in the levels. The pixel type found in inpaint picks the template instance for the whole run.
 */
#include "blend/PanoInpaint.h"

#include "blend/FmbPixel.h"
#include "blend/StreamRow.h"
#include "core/HostInterface.h"

#include <cstring>

namespace kvl {

using namespace ZTRenderer;

namespace {

// Progress cadence of the fill colour.
constexpr int kFillProgressRows = 5;
// A 16-bit alpha at or above this holds no data.
constexpr uint16_t kNoData16 = 0xFF00;

// Pixels with and without data on the top level; those without get the mean
// colour of those with, marked as filled.
template <class P>
void fillTop(StreamImage* level)
{
    using R = fmb::Rules<P>;
    float sum[3] = {0.f, 0.f, 0.f};
    int64_t with = 0, without = 0;
    for (int y = 0; y < level->height; ++y) {
        StreamRow row(level, y, true);
        const P* p = row.as<P>();
        for (int x = 0; x < level->width; ++x) {
            if (!R::hasData(p[x])) {
                ++without;
                continue;
            }
            ++with;
            for (int k = 0; k < 3; ++k) sum[k] += R::colour(p[x], k);
        }
    }
    // A level with no data has no mean, since the count handed to setMean would be 0, and a level
    // with no holes needs none.
    if (with == 0 || without == 0)
        return;
    for (int y = 0; y < level->height; ++y) {
        StreamRow row(level, y, false);
        P* p = row.as<P>();
        for (int x = 0; x < level->width; ++x)
            if (!R::hasData(p[x]))
                R::setMean(p[x], sum, with);
    }
}

// Tests the image's own pixel, not the level's, so data in the image survives whatever the pyramid
// passes did to level 0.
template <class P>
void copyBack(StreamImage* image, StreamImage* level0)
{
    using R = fmb::Rules<P>;
    for (int y = 0; y < image->height; ++y) {
        StreamRow from(level0, y, true);
        StreamRow to(image, y, false);
        const P* src = from.as<P>();
        P* dst = to.as<P>();
        for (int x = 0; x < image->width; ++x)
            if (!R::hasData(dst[x]))
                dst[x] = src[x];
    }
}

template <class P>
void inpaintT(StreamImage* image, const FmbOptions& options, bool wrap)
{
    const int w = image->width, h = image->height;
    const int levels = FmbBlendHelpers::levelCount(w, h, wrap);
    Pyramid pyramid;
    FmbBlendHelpers::allocPyramid(pyramid, levels, w, h, image->pixelType, wrap);
    for (int y = 0; y < h; ++y) {
        StreamRow from(image, y, true);
        StreamRow to(pyramid[0].get(), y, false);
        // Copies raw bytes, so P must be the type that pixelType names; the switch in inpaint
        // pairs them.
        std::memcpy(to.bytes(), from.bytes(), size_t(w) * sizeof(P));
    }
    const _trect whole{0, 0, w, h};
    FmbParams params;
    // params serves one pass at a time: it is freed here before fillTop and built again for the
    // collapse.
    FmbBlend::createLevelData(params, pyramid, whole, levels, kFmbSubtract, wrap, options);
    FmbBlend::reduceExpandStripe(0, h + 4, params, 0);
    FmbBlend::freeLevelData(params);

    fillTop<P>(pyramid.back().get());

    FmbBlend::createLevelData(params, pyramid, whole, levels, kFmbFillCollapse, wrap, options);
    // Expansion starts one level below the top. With a single level there is none, and levels - 2
    // would index before the array.
    if (levels >= 2)
        FmbBlend::expandStripeRek(-2, params.data[size_t(levels - 2)].height + 4, params, levels - 2, options);
    FmbBlend::freeLevelData(params);

    copyBack<P>(image, pyramid[0].get());
    // The holes were filled from the scratch levels: a level whose swap
    // failed leaves them wrong, which the image's owner learns from its flag.
    for (const auto& level : pyramid)
        if (level->ioError)
            image->ioError = true;
}

} // namespace

void PanoInpaint::fillColorRGBA16(StreamImage* image, pixel16 colour)
{
    if (image->pixelType != pxBGRA16 && image->pixelType != pxBGRA16S)
        return;
    for (int y = 0; y < image->height; ++y) {
        StreamRow row(image, y, false);
        if (y % kFillProgressRows == 0 && panoInterface.setProgress)
            panoInterface.setProgress(y, image->height);
        // Both accepted types are compared as unsigned words, so 0xFF00 is a hole and 0xFEFF is
        // data in signed images too.
        uint16_t* p = row.as<uint16_t>();
        for (int x = 0; x < image->width; ++x, p += 4)
            if (p[3] >= kNoData16)
                std::memcpy(p, colour.c, sizeof(colour.c));
    }
}

void PanoInpaint::inpaint(StreamImage* image, const FmbOptions& options, bool wrap)
{
    switch (image->pixelType) {
    case pxBGRA16S: inpaintT<pixel16s>(image, options, wrap); break;
    case pxBGRAHalf: inpaintT<pixelHalf>(image, options, wrap); break;
    case pxBGRAFloat: inpaintT<pixelFloat>(image, options, wrap); break;
    default: break;
    }
}

void PanoInpaint::inpaint(StreamImage* image, const BlenderOptions& options, bool wrap)
{
    // Only these three settings come from the blend; the other fields keep the defaults of
    // FmbOptions.
    FmbOptions fill;
    fill.overlapMode = options.overlapMode;
    fill.inpaintInStripes = options.inpaintInStripes;
    fill.inpaintStripeRows = options.inpaintStripeRows;
    inpaint(image, fill, wrap);
}

} // namespace kvl
