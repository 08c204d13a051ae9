// The line sources through which a file writer pulls a rendered single-row
// panorama or one layer of a layered export line by line: each reads a line
// of a disk-streamed image, converts it into the pixel format the writer
// asked for and returns its own output buffer. The line's block is released
// before returning, so the unlock callbacks have nothing left to do. Each
// source keeps one output buffer: the writer consumes a line before it asks
// for the next and calls a source from one thread at a time. The panorama
// source can also convert bands of lines ahead on a thread of its own (and
// the worker pool), so that the writer's thread only encodes.
#pragma once

#include "core/Pixel.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kvl {

namespace ZTRenderer {
class StreamImage;
}
using ZTRenderer::StreamImage;

namespace singlerow {

// Settings of the whole-panorama source (render to disk): the rendered
// panorama (8-bit or 16-bit BGRA), its line width and the writer's pixel type
// (pxBGRA16 or pxBGRA8). The render that fills it owns it and passes it as
// the callbacks' context.
struct DiskRenderLines {
    StreamImage* source = nullptr;
    int32_t width = 0;
    std::vector<uint8_t> outputLine; // width x bytes per output pixel
    tPixelType outputType = pxBGRA8;
    // Column shift of a closed row: output column x shows column
    // (width - shift + x) mod width of the panorama, as the in-memory copy does.
    int32_t shift = 0;
    // The bands converted ahead; null until readAhead.
    struct Ahead;
    std::unique_ptr<Ahead> ahead;
    // Set when a line was refused because the user cancelled: the writer
    // then gives up, and what it wrote so far is no file.
    bool cancelled = false;

    DiskRenderLines(StreamImage* image, int32_t lineWidth, tPixelType type, int32_t columnShift = 0);
    // Stops the reading ahead; the source's pins are all dropped by then.
    ~DiskRenderLines();
    DiskRenderLines(const DiskRenderLines&) = delete;
    DiskRenderLines& operator=(const DiskRenderLines&) = delete;

    // Starts converting bands of lines from the top down on a thread of the
    // source's own, a few bands ahead of the line the writer last asked for;
    // a line behind that one is converted on the writer's thread as before.
    // The image must not be written while the source reads ahead. Without
    // a thread (or when a band fails, out of memory) lines are converted on
    // the writer's thread. bandBytes: converted lines per band, in bytes (a
    // band takes at least one line); smaller only for tests.
    void readAhead(size_t bandBytes = kAheadBandBytes);

    // Bytes of converted lines in one band read ahead: a few bands of a wide
    // panorama's lines, small beside the render's block budget.
    static constexpr size_t kAheadBandBytes = size_t(8) << 20;
};

// Line `line` of the panorama in the writer's format, every pixel opaque
// (alpha 0): 8 -> 16 bit multiplies by 256, 16 -> 8 bit rounds as
// min((c + 127) / 256, 255). context: the DiskRenderLines. A line outside the
// image leaves the previous contents of the source's own line buffer. The
// returned line stays valid until the next call. Null once the user has
// cancelled (see DiskRenderLines::cancelled).
uint8_t* _srdisk_render_get_line(void* context, int32_t line);

} // namespace singlerow

namespace Render2FileProcs {

// Settings of the layer source of a layered export: the layer stream image
// holds colours at 15 bits (0..32767) and alpha at 16 bits (0 opaque).
struct LayerLines {
    StreamImage* layer = nullptr;
    std::vector<uint8_t> layerline; // (8 when layer16bit, else 4) x layerwidth
    int32_t layerwidth = 0;
    bool layer16bit = false;
    bool layerinv = false; // the writer wants plain alpha (0 transparent)

    LayerLines(StreamImage* image, int32_t width, bool sixteenBit, bool invertAlpha);
};

// Line `line` of the layer: 16-bit colours 2c, 8-bit colours c / 128; alpha a
// (a XOR 65535 inverted) or a / 256 (255 - a / 256 inverted). context: the
// LayerLines.
uint8_t* layerGetLine(void* context, int32_t line);
// The lines are copies; nothing to release.
void layerUnlockLine(void* context, int32_t line);

} // namespace Render2FileProcs
} // namespace kvl
