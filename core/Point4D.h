// kvl::tP4D: a homogeneous point or vector of the direction space (+x right,
// +y down, +z forward). Directions carry w = 0, points w = 1. Plain value.
#pragma once

#include "core/Matrix4x4.h"

#include <cmath>

namespace kvl {

struct tP4D {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double w = 0.0;
};

// M p with all four rows.
inline tP4D operator*(const tmatrix4x4& mat, const tP4D& p)
{
    const double v[4] = {p.x, p.y, p.z, p.w};
    double r[4];
    for (int i = 0; i < 4; ++i)
        r[i] = mat.m[i][0] * v[0] + mat.m[i][1] * v[1] + mat.m[i][2] * v[2] + mat.m[i][3] * v[3];
    return {r[0], r[1], r[2], r[3]};
}

inline double length3(const tP4D& p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); }

} // namespace kvl
