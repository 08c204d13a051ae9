// Bringing a reloaded image back to the size its render source was prepared
// for: exact area averaging where the reload came back larger in both
// directions (the full-size file behind a reduced working copy), and a
// nearest-pixel rescale for any other mismatch, so that the source's
// geometry always matches its pixels. Used by the streamed copy of a render
// source, on whichever thread converts it. Out of memory throws
// std::bad_alloc; nothing else fails.
#pragma once

#include "core/ImageData.h"

namespace kvl {

// Reduces src (W1 x H1) into dst (W0 x H0, the same pixel type, pixel
// storage present), W1 >= W0 and H1 >= H0, both at least 1. Every output
// pixel is the coverage-weighted mean, alpha included, of the input pixels
// with data under it; it carries data only where such pixels cover more
// than half of its area. Works per component type: 8-bit channels (alpha
// the fourth of four), 16-bit (alpha 65535 = no data), signed 16-bit colour
// (alpha 65280 and above, read unsigned = no data), half and float (alpha
// not above 0 = no data). False, dst untouched, for a size or pixel
// type it does not handle.
bool reduceArea(const tbaseImageData& src, tbaseImageData& dst);

// dst (pixel storage present, the same bytes per pixel) takes the source
// pixel nearest to each of its pixel centres.
void rescaleNearest(const tbaseImageData& src, tbaseImageData& dst);

} // namespace kvl
