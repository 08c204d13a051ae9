// The flat view's choices that outlive one dialog: the interpolation list
// of the dialog and its modes, the twelve size presets, and the list of the
// four settings last rendered (kvl::globalConfig.projectionLastUsed, entry 0
// the most recent) with its match rule, compaction, insertion and the texts
// the dialog lists. Pure functions over the records; GUI thread (the list
// lives in the process-wide settings record).
#pragma once

#include "core/Config.h"

#include <QString>

namespace flatview {

// Planar, planar without converging verticals, little planet.
constexpr int kPlanar = 1;
constexpr int kPlanarUpright = 256;
constexpr int kLittlePlanet = 8;

constexpr int kInterpolationEntries = 8;
// The position of a render mode in the interpolation list, and back.
int interpolationIndex(int mode);
int interpolationMode(int index);
// The list's German texts, in order.
const char* interpolationText(int index);

struct RenderSize {
    int width;
    int height;
    int index;
};
constexpr int kPresetCount = 12;
const RenderSize& renderPreset(int index);

constexpr int kLastUsedCount = 4;
// Equal for the list: type, the view's own angles, pan, size and
// interpolation, doubles compared exactly.
bool sameView(const kvl::ProjectionSettings& a, const kvl::ProjectionSettings& b);
// Moves set entries up over unset ones, keeping their order.
void compactLastUsed(kvl::ProjectionSettings (&list)[kLastUsedCount]);
// Puts settings on top unless an entry matches; the oldest drops out.
// True when the list changed.
bool insertLastUsed(kvl::ProjectionSettings (&list)[kLastUsedCount], const kvl::ProjectionSettings& settings);
// The list's item and tool tip ("Planar, 100°/0°, FoV: 90°").
QString lastUsedText(const kvl::ProjectionSettings& s);
QString lastUsedToolTip(const kvl::ProjectionSettings& s);

} // namespace flatview
