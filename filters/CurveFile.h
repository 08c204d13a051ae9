// The tone-curve files ("*.pcv"): "PCV", a mode byte (0 drawn by hand, 1
// curve, 2 linear), then either four 256-byte tables or four point lists,
// each a 32-bit little-endian count and (x, y) byte pairs, in the order red,
// green, blue, master. A file is untrusted: it is parsed into a scratch
// record and taken into the curve only when it is whole and sound. Plain
// functions without widgets, any thread.
#pragma once

#include "filters/FilterParams.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvl {

constexpr uint8_t kCurveFileMagic[3] = {'P', 'C', 'V'};
// The curve editor builds 2 to 20 points; a list must hold 1 to 20 (one
// point is a constant curve), anything else is a damaged file.
constexpr uint32_t kMaxCurveFilePoints = 20;
// The largest sound file is 1028 bytes; more is never read.
constexpr size_t kMaxCurveFileBytes = 4096;

// A parsed file, channels in file order: red, green, blue, master.
struct CurveFileData {
    int32_t mode = 0;
    uint8_t lut[4][256] = {};
    std::vector<tpoint> points[4];
};

// Parses a file's bytes. False for a wrong magic, a mode other than 0 to 2,
// a short table or list, or a list of 0 or more than 20 points. Point
// lists come back ordered by x. Trailing bytes are ignored.
bool parseCurveFile(const uint8_t* data, size_t size, CurveFileData& out);

// Reads and parses a file (path in UTF-8); false when it cannot be read or
// is not sound.
bool readCurveFile(const char* path, CurveFileData& out);

// Takes a parsed file into the curve: the tables (and their hand-drawn
// copies) of a mode-0 file, else the point lists. The mode is left to the
// caller, who switches to the file's mode.
void takeCurveFile(const CurveFileData& file, _CurveStruct& curve);

// The bytes of the curve as a file in the curve's mode.
std::vector<uint8_t> curveFileBytes(const _CurveStruct& curve);

// Writes the curve to a file (path in UTF-8); false when it cannot be
// written whole.
bool writeCurveFile(const char* path, const _CurveStruct& curve);

// The channels of a curve in file order.
_CurveChannel* fileChannel(_CurveStruct& curve, int index);
const _CurveChannel* fileChannel(const _CurveStruct& curve, int index);

} // namespace kvl
