// kvl::ZTRenderer::NFT_2::DT_1D: the one-dimensional squared Euclidean
// distance transform (lower envelope of parabolas). The blend weights of
// input masks run it over columns and then rows. The work record edt holds
// four caller-owned arrays; the function allocates nothing, reports no
// failure and touches no shared state, so any number of threads may run it
// on their own records.
#pragma once

#include <cstdint>

namespace kvl::ZTRenderer {

struct edt {
    float* f;   // n input samples, each in [0, 1e32]
    float* d;   // n outputs: min over p of (q - p)^2 + f[p]
    int32_t* v; // n positions of the envelope's parabolas
    float* z;   // n + 1 (at least 2) boundaries between the parabolas
};

namespace NFT_2 {
// Transforms e.f into e.d; lowers minimum and raises maximum to the extremes
// of the output (the caller initialises both).
void DT_1D(int n, edt& e, float& minimum, float& maximum);
} // namespace NFT_2

} // namespace kvl::ZTRenderer
