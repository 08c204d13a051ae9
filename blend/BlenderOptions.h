// kvl::ZTRenderer::BlenderOptions: the settings record of one multi-band
// blend, filled by the caller and read by the blender through a pointer it
// keeps (not owned). kvl::tInpaintMethod says how uncovered panorama areas
// are filled after the collapse. Plain values; one blend reads them at a time.
#pragma once

#include <cstdint>

namespace kvl {

class ColorManagement;

enum tInpaintMethod : int32_t {
    inpaintNone = 0,
    inpaintFillColor = 1,
    inpaintPyramid = 2,
};

namespace ZTRenderer {

struct BlenderOptions {
    // Allocate the seam pyramid and hand the seam code the collapsed result
    // and the new image so that it can optimise the seam path.
    bool optimizeSeams = false;
    // Generic render: a pass may hold several mutually non-overlapping images.
    bool multiImagePass = false;
    // Generic render: images per pass; the render overwrites it.
    int32_t maxImagesPerPass = 1;
    int32_t reserved1 = 0;
    bool reserved2 = false;
    tInpaintMethod inpaintMethod = inpaintNone;
    // Fill colour, channels in pixel order (blue, green, red, alpha).
    uint16_t fillColor[4] = {0, 0, 0, 0};
    ColorManagement* colorManagement = nullptr;
    int32_t reserved3 = 0;
    // Overlap strips: reduced alpha becomes binary and the expand step needs
    // full support.
    bool overlapMode = false;
    bool reserved4 = false;
    // The hole filling expands in stripes of inpaintStripeRows rows.
    bool inpaintInStripes = false;
    int32_t inpaintStripeRows = 0;
    bool reserved5 = false;
    bool reserved6 = false;
};

} // namespace ZTRenderer
} // namespace kvl
