// The software blits of the flat preview and of the panorama thumbnails:
// a picture (8 or 16 bits per channel, alpha inverted: 255 = no data) is
// sampled with 12-bit fixed-point steps into a 32-bit B, G, R, A destination
// and composed with what is there (empty destination pixels carry alpha 255).
// Used by the document view's renderer, the overview thumbnail and the
// thumbnail stored in project files. Runs on the caller's thread; nothing
// allocates per pixel and nothing fails: out-of-range rows and columns are
// skipped or drawn as background.
#pragma once

#include <cstdint>

namespace kvl {

class PanoImage;
class PanoramaBase;
class RenderDestination;

// One fixed-point unit of the blit steps.
constexpr int64_t kBlitUnit = 4096;

// Source pixels per window pixel at zoom step z, 12-bit fixed point.
int64_t blitStep(int zoom);

// What a blit reads and writes. The destination rectangle is left, top,
// right, bottom (right and bottom exclusive) in destination pixels; x0, y0
// the fixed-point source position of its top-left pixel.
struct _PREVUPDATEINFO {
    int sourceWidth = 0;
    int sourceHeight = 0;
    int64_t step = kBlitUnit;
    // Vertical step of the thumbnails, whose two scales differ; 0: step.
    int64_t stepY = 0;
    int64_t x0 = 0;
    int64_t y0 = 0;
    RenderDestination* destination = nullptr;
    int left = 0, top = 0, right = 0, bottom = 0;
    // The picture's tone table applies.
    int useToneTable = 0;
    const PanoImage* picture = nullptr;
    // The following picture, whose table cross-fades on partly transparent
    // pixels when blendTables is set.
    const PanoImage* nextPicture = nullptr;
    int blendTables = 0;
    // Pixels already covered keep their colour.
    int keepFirst = 0;
    const PanoImage* source = nullptr;
    // The working-area background, 0xRRGGBB.
    uint32_t background = 0;
};

// Blits an 8-bit (4 bytes per pixel) or 16-bit (8 bytes) source; other
// sources draw nothing. A source without pixels fills the rectangle with
// the background.
void updatePicture(const _PREVUPDATEINFO& info);

// The thumbnail of a whole panorama: its result picture, else its preview
// pictures composed at their places, scaled into the width x height
// rectangle at (left, top) of destination (4 bytes per pixel, else nothing
// is drawn). keepFirst and blendBelow (pictures whose index is below it
// cross-fade tone tables with their right neighbour) come from the
// document's stitching stage. Colour management, when the document has it,
// is applied to the rectangle of a destination of fullWidth x fullHeight.
void renderPanoramaThumb(PanoramaBase* panorama, int left, int top, RenderDestination* destination, int width,
                         int height, int fullWidth, int fullHeight, bool keepFirst, int blendBelow);

} // namespace kvl
