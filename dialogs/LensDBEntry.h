// One named lens: focal length, lens type, radial distortion with the shift
// of its centre, and vignetting. The lens parameters dialog edits one as its
// working record; the lens database keeps a list of them in "lensdb.dat".
// A plain value record; copying copies every field.
#pragma once

#include <cstdint>
#include <string>

struct lensDBEntry {
    std::wstring name;
    double focalLengthMm = 35.0; // relative to the project's film size
    int32_t lensType = 0;        // 0 rectilinear, 1 full-frame fisheye, 2 circular fisheye
    int32_t reserved1 = 0;       // carried along unchanged
    double a = 0, b = 0, c = 0, d = 0;
    double xShift = 0, yShift = 0;
    int32_t reserved2 = 0; // carried along unchanged
    double v1 = 0, v2 = 0, v3 = 0;
};
