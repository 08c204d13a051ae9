// The state of one layered export of the single-row document, between
// InitRenderToFiles and ExitRenderToFiles: the layer image every photo is
// rendered into, its line conversion, the re-warp, the frame's blender and
// the result's pixels parked in a stream image. GUI thread only.
#pragma once

#include "blend/BlenderOptions.h"
#include "core/StreamImage.h"
#include "singlerow/DiskBlendingSR.h"
#include "singlerow/PanoramaSingleRow.h"
#include "singlerow/RenderLineSources.h"

#include <cstring>
#include <memory>
#include <vector>

namespace kvl::singlerow {

struct PanoramaSingleRow::LayerExport {
    ZTRenderer::BlenderOptions options;
    std::unique_ptr<DiskBlendingSR> blender;
    std::unique_ptr<PanoramaRecalc> rewarp;
    std::vector<std::vector<uint16_t>> tables;
    std::unique_ptr<ZTRenderer::StreamImage> layer;
    std::unique_ptr<Render2FileProcs::LayerLines> lines;
    std::unique_ptr<ZTRenderer::StreamImage> resultCopy;
    int32_t width = 0, height = 0;
    int shift = 0; // the column shift of the rendered result
    // The working copies this export brought into memory; they go again at
    // its end, so that the project is left as the export found it.
    std::vector<size_t> reloadedWork;
    std::vector<uint8_t> row;

    void describe(_SimpleImage* d) const
    {
        if (!d) return;
        d->width = width;
        d->height = height;
        d->pixelType = lines->layer16bit ? pxBGRA16 : pxBGRA8;
        d->lineContext = lines.get();
        d->getLine = Render2FileProcs::layerGetLine;
        d->unlockLine = Render2FileProcs::layerUnlockLine;
    }
    // Turns every row of the layer by the result's column shift, so that the
    // layer lies over the shifted panorama.
    void applyShift()
    {
        if (shift == 0) return;
        const size_t bpp = 8, w = size_t(layer->width);
        row.resize(w * bpp);
        for (int y = 0; y < int(layer->height); ++y) {
            uint8_t* line = layer->getLine(y, false);
            for (size_t x = 0; x < w; ++x)
                std::memcpy(row.data() + ((x + size_t(shift)) % w) * bpp, line + x * bpp, bpp);
            std::memcpy(line, row.data(), w * bpp);
            layer->unlockLine(y);
        }
    }
};

} // namespace kvl::singlerow
