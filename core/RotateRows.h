// The pixel loop of the free rotation: result pixels of one row span, each
// sampled bilinearly from the source at the position the rotation's
// parallelogram gives it. Most result pixels take four source taps that lie
// inside the image and all carry data; those are summed here with vector
// instructions, in the image sampler's own single-precision order, its
// truncation and its choice of alpha, so every pixel is the same to the bit as
// the sampler's. Edges and pixels next to "no data" go through the sampler.
#pragma once

namespace kvl {

class tbaseImageData;

// The result pixel (x, y) samples the source at (u width, v height), where
// (x, y) = C0 + u (C1 - C0) + v (C2 - C0). C0 and the edges are whole
// numbers (the rotation truncates its corners), det is not 0.
struct RotationFrame {
    double c0x, c0y;
    double e1x, e1y; // C1 - C0
    double e2x, e2y; // C2 - C0
    double det;      // e1x e2y - e1y e2x
};

// Writes result pixels x0 .. x1 - 1 of row y into line (the row's first
// pixel); PX is the 8-bit or the 16-bit BGRA pixel of the source. Reads the
// source only; any number of threads may fill different spans at once.
template <class PX>
void rotateSpan(const tbaseImageData& source, const RotationFrame& frame, int y, int x0, int x1, PX* line);

} // namespace kvl
