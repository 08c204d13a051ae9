// The line writers' rules for 8-bit BGRA destinations: a prepared sample of
// any source type is first brought to its 8-bit form (16-bit: the high
// bytes; half and float: colour clamped and rounded, opacity to the
// inverted alpha), then stored or blended in integers, with rounded division
// by 255 as (v + 127) / 255. Header-only, allocation-free; used by the
// routines of RenderPath on any worker.
#pragma once

#include "render/RenderPath.h"

#include <cstring>

namespace kvl {

template <>
struct LineDestination<pixel8> {
    static bool hasData(const pixel8& d) { return d.c[3] != 255; }
    static const pixel8& background(const tmapLineInfo& info) { return info.background8; }

    // The 8-bit form of a sample; halving colours does not apply to 8 bits.
    template <class Src>
    static pixel8 form(const Src& s)
    {
        pixel8 p;
        convert(s, p);
        return p;
    }

    template <bool halve, class Src>
    static void store(const Src& s, pixel8& d)
    {
        d = form(s);
    }

    template <int method, bool halve, class Src>
    static void blend(const Src& sample, pixel8& d)
    {
        const pixel8 s = form(sample);
        if constexpr (method == blendCopy) {
            d = s;
        } else if constexpr (method == blendAverage) {
            if (d.c[3] == 255) {
                d = s;
                return;
            }
            // Colours halved and summed on the packed words; alpha stays.
            uint32_t dw, sw;
            std::memcpy(&dw, d.c, 4);
            std::memcpy(&sw, s.c, 4);
            dw = (((dw >> 1) & 0x7F7F7Fu) + ((sw >> 1) & 0x7F7F7Fu)) | (dw & 0xFF000000u);
            std::memcpy(d.c, &dw, 4);
        } else if constexpr (method == blendOver) {
            const int w = s.c[3];
            if (w == 255)
                return;
            // An empty pixel has no colour to mix with: it takes the sample.
            if (d.c[3] == 255) {
                d = s;
                return;
            }
            if (w == 0) {
                d = s;
                return;
            }
            for (int i = 0; i < 3; ++i)
                d.c[i] = (unsigned char)((s.c[i] * (255 - w) + d.c[i] * w + 127) / 255);
            if (w < d.c[3])
                d.c[3] = (unsigned char)w;
        } else if constexpr (method == blendOpaqueWins) {
            if (s.c[3] == 255)
                return;
            if (d.c[3] == 255) {
                d = s;
                return;
            }
            const int k = int(d.c[3]) - int(s.c[3]);
            if (k >= 16) {
                d = s;
                return;
            }
            if (k < -16)
                return;
            // Cross-fade where the opacities are within 16 steps.
            const int wd = 123 - 8 * k, ws = 132 + 8 * k;
            for (int i = 0; i < 4; ++i)
                d.c[i] = (unsigned char)((wd * d.c[i] + ws * s.c[i] + 127) / 255);
        }
        // Any other method combines nothing.
    }
};

} // namespace kvl
