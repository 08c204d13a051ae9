// The parameter block of the tone curve (id 102), which edit histories keep
// inside project files: a tagged layout of the tables and the four point
// lists, and an older untagged one that holds the tables only. Writing never
// fails; reading checks every count and offset against the block's length
// and changes the curve only when the whole block is sound.
#pragma once

#include "filters/FilterParams.h"

#include <cstdint>

namespace kvl {

// The four bytes that open a tagged block: "NNNN".
constexpr uint8_t kCurveTagByte = 0x4E;
// Offset of the red point count in a tagged block.
constexpr int32_t kCurvePointsOffset = 2060;
// The declared length of a tagged block: the head, the four counts and 4
// trailing bytes that readers ignore, plus 8 bytes per point.
constexpr int32_t kCurveBlockBaseBytes = 2080;
// The serialisation buffer: its size bounds the points of a whole curve.
constexpr int32_t kCurveBufferBytes = 8192;
constexpr int32_t kMaxCurvePoints = (kCurveBufferBytes - kCurveBlockBaseBytes) / 8; // 764
static_assert(kMaxCurvePoints == 764);
// The older untagged layout: the plain record image with the channel blocks
// (24-byte head, lut, manualLut) at these offsets, channel and mode after.
constexpr int32_t kOldCurveBlockBytes = 2152;
constexpr int32_t kOldCurveChannelOffset[4] = {0, 536, 1072, 1608}; // master, red, green, blue
constexpr int32_t kOldCurveChannelField = 2144;
constexpr int32_t kOldCurveModeField = 2148;

// Writes curve into buffer (kCurveBufferBytes) and returns the declared
// length. Point lists that would overflow the buffer are cut (a dialog never
// builds such a curve); the counts written match the points written.
int32_t writeCurveBlock(const _CurveStruct& curve, uint8_t* buffer);

// Takes a block of len bytes into curve. False, with curve unchanged, when
// the block is malformed: too short for its layout, point counts running past
// len, a point list of none or more points than a curve file may hold (the
// curve editor's limit), points outside 0 .. 255. Point lists come back
// ordered by x. A channel or mode outside its range becomes the reset value
// (master, curve).
bool readCurveBlock(const uint8_t* data, int32_t len, _CurveStruct& curve);

// Identity tables and the two end points on every channel, master selected,
// curve mode: the reset state.
void resetCurve(_CurveStruct& curve);

} // namespace kvl
