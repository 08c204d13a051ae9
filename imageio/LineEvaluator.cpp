#include "imageio/LineEvaluator.h"

#include <algorithm>
#include <cstring>

namespace kvl {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "pixels are read as little-endian words: byte 0 blue, 1 green, 2 red, 3 alpha");

namespace {

constexpr uint32_t kColourMask = 0x00FFFFFFu;
constexpr uint32_t kAlphaMask = 0xFF000000u;
// A run key no pixel can have (only the 24 colour bits are compared).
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

// The tetrahedron of the grid cell that holds the fractions: c1, c2 and c3
// of every output channel are differences of two grid entries each. The six
// tetrahedra are tried in a fixed order and the first that holds wins.
struct Tetrahedron {
    int32_t base;
    int32_t a1, b1, a2, b2, a3, b3; // c_k = D(a_k) - D(b_k)
};

inline Tetrahedron chooseTetrahedron(int32_t X0, int32_t X1, int32_t Y0, int32_t Y1, int32_t Z0, int32_t Z1,
                                     int32_t rx, int32_t ry, int32_t rz)
{
    const int32_t base = X0 + Y0 + Z0;
    if (rx >= ry && ry >= rz)
        return {base, X1 + Y0 + Z0, base, X1 + Y1 + Z0, X1 + Y0 + Z0, X1 + Y1 + Z1, X1 + Y1 + Z0};
    if (rx >= rz && rz >= ry)
        return {base, X1 + Y0 + Z0, base, X1 + Y1 + Z1, X1 + Y0 + Z1, X1 + Y0 + Z1, X1 + Y0 + Z0};
    if (rz >= rx && rx >= ry)
        return {base, X1 + Y0 + Z1, X0 + Y0 + Z1, X1 + Y1 + Z1, X1 + Y0 + Z1, X0 + Y0 + Z1, base};
    if (ry >= rx && rx >= rz)
        return {base, X1 + Y1 + Z0, X0 + Y1 + Z0, X0 + Y1 + Z0, base, X1 + Y1 + Z1, X1 + Y1 + Z0};
    if (ry >= rz && rz >= rx)
        return {base, X1 + Y1 + Z1, X0 + Y1 + Z1, X0 + Y1 + Z0, base, X0 + Y1 + Z1, X0 + Y1 + Z0};
    if (rz >= ry && ry >= rx)
        return {base, X1 + Y1 + Z1, X0 + Y1 + Z1, X0 + Y1 + Z1, X0 + Y0 + Z1, X0 + Y0 + Z1, base};
    return {base, base, base, base, base, base, base}; // c1 = c2 = c3 = 0
}

// One output channel o of the tetrahedral interpolation, high byte of the
// 16-bit result.
inline uint32_t prelinChannel(const uint16_t* lut, const Tetrahedron& t, int o, int32_t rx, int32_t ry, int32_t rz)
{
    const int32_t c0 = lut[t.base + o];
    const int32_t c1 = int32_t(lut[t.a1 + o]) - int32_t(lut[t.b1 + o]);
    const int32_t c2 = int32_t(lut[t.a2 + o]) - int32_t(lut[t.b2 + o]);
    const int32_t c3 = int32_t(lut[t.a3 + o]) - int32_t(lut[t.b3 + o]);
    // Signed 32-bit with wrap-around, as the fixed-point rounding expects.
    uint32_t restU = uint32_t(c1) * uint32_t(rx) + uint32_t(c2) * uint32_t(ry) +
                     uint32_t(c3) * uint32_t(rz) + 0x8001u;
    int32_t rest = int32_t(restU);
    int32_t rounded = int32_t(restU + uint32_t(rest >> 16)) >> 16;
    return ((uint32_t(c0 + rounded) & 0xFFFFu) >> 8);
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
            const Tetrahedron tet = chooseTetrahedron(X0, X1, Y0, Y1, Z0, Z1, rx, ry, rz);
            uint32_t ro = prelinChannel(lut, tet, 0, rx, ry, rz);
            uint32_t go = prelinChannel(lut, tet, 1, rx, ry, rz);
            uint32_t bo = prelinChannel(lut, tet, 2, rx, ry, rz);
            runKey = key;
            runColour = (ro << 16) | (go << 8) | bo;
        }
        storePixel(out, runColour | (px & kAlphaMask));
    }
}

} // namespace kvl
