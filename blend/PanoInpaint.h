// kvl::PanoInpaint fills the parts of a blended panorama that no photo
// covers: with one colour, or with smooth colours spread from the
// surrounding data through a Laplacian pyramid (pyramid inpainting). Filled
// pixels of the pyramid method carry a marker alpha that counts as data
// with almost no coverage. Called from one thread (the passes use the pool);
// unsupported pixel types are left unchanged; nothing else can fail except
// by running out of memory (std::bad_alloc).
#pragma once

#include "blend/BlenderOptions.h"
#include "blend/FmbBlend.h"
#include "core/Pixel.h"
#include "core/StreamImage.h"

namespace kvl {

class PanoInpaint {
public:
    // Writes colour (all four words) into every pixel of a 16-bit or signed
    // 16-bit image whose alpha is 0xFF00 or more; reports progress through
    // the host every 5 rows.
    static void fillColorRGBA16(ZTRenderer::StreamImage* image, pixel16 colour);
    // Fills the pixels without data of a signed 16-bit, half or float image;
    // pixels with data keep their values. wrap: the image closes 360 degrees
    // horizontally.
    static void inpaint(ZTRenderer::StreamImage* image, const ZTRenderer::FmbOptions& options, bool wrap);
    // The same with the fill settings of a blend's options (overlapMode,
    // inpaintInStripes, inpaintStripeRows).
    static void inpaint(ZTRenderer::StreamImage* image, const ZTRenderer::BlenderOptions& options, bool wrap);
};

} // namespace kvl
