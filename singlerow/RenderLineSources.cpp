#include "singlerow/RenderLineSources.h"

#include "core/StreamImage.h"

#include <algorithm>
#include <cstring>

namespace kvl {

namespace {

// Reads line y of the image and hands it to convert while its block is
// pinned; the pin is dropped right after, before the caller sees the copy.
template <class Convert>
void withLine(StreamImage* image, int32_t y, Convert convert)
{
    if (!image)
        return;
    const uint8_t* in = image->getLine(y, true);
    if (!in)
        return; // outside the image: no pin was taken
    convert(in);
    image->unlockLine(y);
}

} // namespace

namespace singlerow {

DiskRenderLines::DiskRenderLines(StreamImage* image, int32_t lineWidth, tPixelType type, int32_t columnShift)
    : source(image), width(std::max(lineWidth, 0)), outputType(type)
{
    const int32_t w = image ? image->width : 0;
    shift = w > 0 ? (columnShift % w + w) % w : 0;
    outputLine.assign(size_t(width) * (type == pxBGRA16 ? 8 : 4), 0);
}

uint8_t* _srdisk_render_get_line(void* context, int32_t line)
{
    auto* s = static_cast<DiskRenderLines*>(context);
    const bool wide = s->outputType == pxBGRA16;
    withLine(s->source, line, [&](const uint8_t* in) {
        const int n = std::min(s->width, s->source->width);
        const int sourceBytes = s->source->bytesPerPixel;
        const int w = s->source->width;
        // The source pixel of output column x.
        const auto at = [&](int x) { return in + size_t((w - s->shift + x) % w) * size_t(sourceBytes); };
        if (wide) {
            auto* out = reinterpret_cast<uint16_t*>(s->outputLine.data());
            for (int x = 0; x < n; ++x) {
                uint16_t* o = out + 4 * x;
                if (sourceBytes == 4) {
                    for (int c = 0; c < 3; ++c)
                        o[c] = uint16_t(at(x)[c] * 256);
                } else if (sourceBytes == 8) {
                    std::memcpy(o, at(x), 6);
                }
                o[3] = 0;
            }
        } else {
            uint8_t* out = s->outputLine.data();
            for (int x = 0; x < n; ++x) {
                uint8_t* o = out + 4 * x;
                if (sourceBytes == 4) {
                    std::memcpy(o, at(x), 3);
                } else if (sourceBytes == 8) {
                    uint16_t c[3];
                    std::memcpy(c, at(x), 6);
                    for (int k = 0; k < 3; ++k)
                        o[k] = uint8_t(std::min((int(c[k]) + 127) / 256, 255));
                }
                o[3] = 0;
            }
        }
    });
    return s->outputLine.data();
}

} // namespace singlerow

namespace Render2FileProcs {

LayerLines::LayerLines(StreamImage* image, int32_t width, bool sixteenBit, bool invertAlpha)
    : layer(image), layerwidth(std::max(width, 0)), layer16bit(sixteenBit), layerinv(invertAlpha)
{
    layerline.assign(size_t(layerwidth) * (sixteenBit ? 8 : 4), 0);
}

uint8_t* layerGetLine(void* context, int32_t line)
{
    auto* s = static_cast<LayerLines*>(context);
    withLine(s->layer, line, [&](const uint8_t* in) {
        const int n = s->layer->bytesPerPixel == 8 ? std::min(s->layerwidth, s->layer->width) : 0;
        for (int x = 0; x < n; ++x) {
            uint16_t p[4];
            std::memcpy(p, in + 8 * x, 8);
            if (s->layer16bit) {
                uint16_t* o = reinterpret_cast<uint16_t*>(s->layerline.data()) + 4 * x;
                for (int c = 0; c < 3; ++c)
                    o[c] = uint16_t(2 * p[c]);
                o[3] = s->layerinv ? uint16_t(p[3] ^ 0xFFFF) : p[3];
            } else {
                uint8_t* o = s->layerline.data() + 4 * x;
                for (int c = 0; c < 3; ++c)
                    o[c] = uint8_t(std::min(p[c] / 128, 255));
                o[3] = uint8_t(s->layerinv ? 255 - p[3] / 256 : p[3] / 256);
            }
        }
    });
    return s->layerline.data();
}

void layerUnlockLine(void*, int32_t) {}

} // namespace Render2FileProcs
} // namespace kvl
