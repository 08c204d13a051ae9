#include "imageio/LineEvaluator.h"

#include <algorithm>
#include <cstring>

namespace kvl {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "pixels are read as little-endian words: byte 0 blue, 1 green, 2 red, 3 alpha");

namespace {

constexpr uint32_t kColourMask = 0x00FFFFFFu;
constexpr uint32_t kAlphaMask = 0xFF000000u;
// A run key no pixel can have (only 24 colour bits take part).
constexpr uint32_t kNoRun = 0xFFFFFFFFu;

inline uint32_t loadPixel(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void storePixel(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// One output channel of the matrix-shaper form. The products are taken in
// wrapping 32-bit arithmetic: degenerate curves can push them past the
// signed range, and the result must then still be defined.
inline uint8_t matShaperChannel(const MatShaperTables& t, int k, int32_t r, int32_t g, int32_t b)
{
    uint32_t acc = uint32_t(t.matrix[k][0]) * uint32_t(r) + uint32_t(t.matrix[k][1]) * uint32_t(g) +
                   uint32_t(t.matrix[k][2]) * uint32_t(b) + uint32_t(t.offset[k]) + 8192u;
    int32_t a = int32_t(acc);
    uint32_t index = a < 0 ? 0u : std::min(uint32_t(a >> 14), uint32_t(kFixed14One));
    return uint8_t(t.shaper2[k][index] & 0xFF);
}

// Tetrahedral interpolation of one output channel o; the six tetrahedra are
// tried in a fixed order and the first that holds the fractions wins.
inline uint8_t prelinChannel(const uint16_t* lut, int o, int32_t X0, int32_t X1, int32_t Y0, int32_t Y1,
                             int32_t Z0, int32_t Z1, int32_t rx, int32_t ry, int32_t rz)
{
    auto D = [&](int32_t x, int32_t y, int32_t z) { return int32_t(lut[x + y + z + o]); };
    int32_t c0 = D(X0, Y0, Z0);
    int32_t c1, c2, c3;
    if (rx >= ry && ry >= rz) {
        c1 = D(X1, Y0, Z0) - c0;
        c2 = D(X1, Y1, Z0) - D(X1, Y0, Z0);
        c3 = D(X1, Y1, Z1) - D(X1, Y1, Z0);
    } else if (rx >= rz && rz >= ry) {
        c1 = D(X1, Y0, Z0) - c0;
        c2 = D(X1, Y1, Z1) - D(X1, Y0, Z1);
        c3 = D(X1, Y0, Z1) - D(X1, Y0, Z0);
    } else if (rz >= rx && rx >= ry) {
        c1 = D(X1, Y0, Z1) - D(X0, Y0, Z1);
        c2 = D(X1, Y1, Z1) - D(X1, Y0, Z1);
        c3 = D(X0, Y0, Z1) - c0;
    } else if (ry >= rx && rx >= rz) {
        c1 = D(X1, Y1, Z0) - D(X0, Y1, Z0);
        c2 = D(X0, Y1, Z0) - c0;
        c3 = D(X1, Y1, Z1) - D(X1, Y1, Z0);
    } else if (ry >= rz && rz >= rx) {
        c1 = D(X1, Y1, Z1) - D(X0, Y1, Z1);
        c2 = D(X0, Y1, Z0) - c0;
        c3 = D(X0, Y1, Z1) - D(X0, Y1, Z0);
    } else if (rz >= ry && ry >= rx) {
        c1 = D(X1, Y1, Z1) - D(X0, Y1, Z1);
        c2 = D(X0, Y1, Z1) - D(X0, Y0, Z1);
        c3 = D(X0, Y0, Z1) - c0;
    } else {
        c1 = c2 = c3 = 0;
    }
    // Signed 32-bit with wrap-around, as the fixed-point rounding expects.
    uint32_t restU = uint32_t(c1) * uint32_t(rx) + uint32_t(c2) * uint32_t(ry) +
                     uint32_t(c3) * uint32_t(rz) + 0x8001u;
    int32_t rest = int32_t(restU);
    int32_t rounded = int32_t(restU + uint32_t(rest >> 16)) >> 16;
    uint32_t v = uint32_t(c0 + rounded) & 0xFFFFu;
    return uint8_t(v >> 8);
}

} // namespace

void MatShaperEval16forBGRA(const uint8_t* in, uint8_t* out, uint32_t count, const void* tables)
{
    const auto& t = *static_cast<const MatShaperTables*>(tables);
    for (uint32_t i = 0; i < count; ++i, in += 4, out += 4) {
        // Read the whole pixel first so that in-place evaluation is safe.
        uint8_t b = in[0], g = in[1], r = in[2], a = in[3];
        int32_t rs = t.shaper1[0][r], gs = t.shaper1[1][g], bs = t.shaper1[2][b];
        out[2] = matShaperChannel(t, 0, rs, gs, bs);
        out[1] = matShaperChannel(t, 1, rs, gs, bs);
        out[0] = matShaperChannel(t, 2, rs, gs, bs);
        out[3] = a;
    }
}

void PrelinEval8forBGRA(const uint8_t* in, uint8_t* out, uint32_t count, const void* tables)
{
    const auto& t = *static_cast<const PrelinTables*>(tables);
    const uint16_t* lut = t.lut.data();
    uint32_t runKey = kNoRun;
    uint32_t runColour = 0;
    for (uint32_t i = 0; i < count; ++i, in += 4, out += 4) {
        uint32_t px = loadPixel(in);
        uint32_t key = px & kColourMask;
        if (key != runKey) {
            uint32_t r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
            int32_t X0 = t.nodeOffset[0][r], rx = t.fraction[0][r];
            int32_t Y0 = t.nodeOffset[1][g], ry = t.fraction[1][g];
            int32_t Z0 = t.nodeOffset[2][b], rz = t.fraction[2][b];
            int32_t X1 = X0 + (rx != 0 ? t.stride[0] : 0);
            int32_t Y1 = Y0 + (ry != 0 ? t.stride[1] : 0);
            int32_t Z1 = Z0 + (rz != 0 ? t.stride[2] : 0);
            uint32_t ro = prelinChannel(lut, 0, X0, X1, Y0, Y1, Z0, Z1, rx, ry, rz);
            uint32_t go = prelinChannel(lut, 1, X0, X1, Y0, Y1, Z0, Z1, rx, ry, rz);
            uint32_t bo = prelinChannel(lut, 2, X0, X1, Y0, Y1, Z0, Z1, rx, ry, rz);
            runKey = key;
            runColour = (ro << 16) | (go << 8) | bo;
        }
        storePixel(out, runColour | (px & kAlphaMask));
    }
}

} // namespace kvl
