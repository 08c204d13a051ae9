// The parameter records of the six filters. Each record is, byte for byte,
// the data of its parameter block (little-endian), which edit histories keep
// inside project files; so the layouts are part of the project file format
// and checked below. The tone curve's block is serialised field by field
// (CurveBlock.h). The plug-in keeps one global record per filter, edited by
// its dialog and by command 33 on the GUI thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvl {

// Sharpen (id 13): 0 light, 1 medium, 2 strong.
struct SharpenValues {
    int32_t strength;
};

// Unsharp mask (id 12).
struct UnsharpValues {
    float radius; // pixels
    int32_t threshold;
};

// Brightness, contrast, gamma (id 6).
struct BrightnessValues {
    int32_t brightness;
    int32_t contrast;
    float gamma;
};

// Levels (id 101): index 0 red, 1 green, 2 blue, 3 the master table applied
// after the colour table.
struct LevelsValues {
    int32_t inLow[4];
    int32_t inHigh[4];
    int32_t outLow[4];
    int32_t outHigh[4];
    double gamma[4];
    int32_t channel; // the channel last selected in the dialog
    int32_t pad;
};

// Colour balance (id 100): shifts indexed red, green, blue.
struct BalanceValues {
    int32_t shadows[3];
    int32_t midtones[3];
    int32_t highlights[3];
    uint8_t keepBrightness;
    uint8_t reserved[3];
    int32_t range; // the range edited in the dialog; the effect ignores it
};

static_assert(sizeof(SharpenValues) == 4 && sizeof(UnsharpValues) == 8 && sizeof(BrightnessValues) == 12);
static_assert(offsetof(UnsharpValues, threshold) == 4 && offsetof(BrightnessValues, gamma) == 8);
static_assert(offsetof(LevelsValues, inHigh) == 16 && offsetof(LevelsValues, outLow) == 32);
static_assert(offsetof(LevelsValues, outHigh) == 48 && offsetof(LevelsValues, gamma) == 64);
static_assert(offsetof(LevelsValues, channel) == 96);
static_assert(offsetof(BalanceValues, midtones) == 12 && offsetof(BalanceValues, highlights) == 24);
static_assert(offsetof(BalanceValues, keepBrightness) == 36 && offsetof(BalanceValues, range) == 40);
static_assert(sizeof(BalanceValues) == 44);

// Bytes of the fixed blocks (the levels record carries 4 bytes of padding
// beyond its block).
constexpr int32_t kSharpenBlockBytes = 4;
constexpr int32_t kUnsharpBlockBytes = 8;
constexpr int32_t kBrightnessBlockBytes = 12;
constexpr int32_t kLevelsBlockBytes = 104;
constexpr int32_t kBalanceBlockBytes = 44;
static_assert(sizeof(LevelsValues) >= size_t(kLevelsBlockBytes));

// A control point of a tone curve, ordered by x alone.
struct tpoint {
    int32_t x;
    int32_t y;
    bool operator<(const tpoint& o) const { return x < o.x; }
};

// One channel of the tone curve.
struct _CurveChannel {
    std::vector<tpoint> points;
    uint8_t lut[256];       // the table the effect applies
    uint8_t manualLut[256]; // the hand-drawn table kept while a point mode is active
};

// The tone curve (id 102): channels in the order master, red, green, blue.
struct _CurveStruct {
    _CurveChannel master, red, green, blue;
    int32_t channel; // 0 red, 1 green, 2 blue, 3 master
    int32_t mode;    // 0 drawn by hand, 1 curve, 2 linear
};

} // namespace kvl
