// The two tables of the brightness, contrast and gamma filter: the contrast
// table shifted by the brightness (Lut) and the gamma table (GammaLut), 256
// entries of 0 .. 255 each, and their builders, which the library exports.
// Globals of the plug-in that
// the effect rebuilds on every call, under the filter's lock when the
// preview's worker runs it. Nothing fails: values beyond the dialog's
// ranges are clamped to them.
#pragma once

#include "filters/Export.h"

#include <cstdint>

namespace kvl::fx {

extern int32_t Lut[256];
extern int32_t GammaLut[256];

// The contrast the dialog offers; beyond it the table would turn round and
// invert the picture.
constexpr int kMinContrast = -128;
constexpr int kMaxContrast = 127;
// The brightness the dialog offers; a larger shift changes nothing more.
constexpr int kMaxBrightness = 255;

// Lut := the contrast table.
FX_EXPORT void ContrastLut(int contrast);
// ContrastLut, then every entry shifted by the brightness and held in 0 .. 255.
FX_EXPORT void BCLut(int contrast, int brightness);
// Lut[first .. last] := a straight line from `from` to about `to`, in 16.16
// fixed point; nothing when last <= first or the range leaves the table.
FX_EXPORT void filllut(int first, int last, int from, int to);
// GammaLut := the gamma table of the filter's own gamma (its record Vals7);
// defined beside that record.
FX_EXPORT void fill_gamma_lut();

} // namespace kvl::fx
