// kvl::tmatrix4x4: the 4 x 4 matrix of every geometric computation. Stored row
// by row and applied to column vectors (p' = M p), so a translation sits in the
// last column. A plain value without constructor: users fill all 16 entries
// (identity4x4() gives the common start). Safe to copy and use on any thread.
#pragma once

namespace kvl {

struct tmatrix4x4 {
    double m[4][4];

    // The ordinary product this x other; neither operand changes.
    tmatrix4x4 operator*(tmatrix4x4 other) const
    {
        tmatrix4x4 r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                double s = 0.0;
                for (int k = 0; k < 4; ++k)
                    s += m[i][k] * other.m[k][j];
                r.m[i][j] = s;
            }
        return r;
    }
};

inline tmatrix4x4 identity4x4()
{
    tmatrix4x4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = i == j ? 1.0 : 0.0;
    return r;
}

static_assert(sizeof(tmatrix4x4) == 128, "16 doubles row by row");

} // namespace kvl
