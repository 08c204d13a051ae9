/*
 * Translates between the dialog's list positions and render modes, supplies the size presets, and
 * maintains the short list of last used settings. The lookups answer out-of-range input with a
 * fallback instead of failing. Insertion relies on sameView to refuse duplicates and on
 * compactLastUsed to leave the set entries without gaps.
 */
#include "output/FlatViewSettings.h"

namespace flatview {

namespace {

struct InterpolationEntry {
    const char* text;
    int mode;
};

// The list as the dialog shows it; the second entry is the default.
constexpr InterpolationEntry kInterpolations[kInterpolationEntries] = {
    {QT_TRANSLATE_NOOP("RectilinearDialog", "Bilinear"), 0},
    {QT_TRANSLATE_NOOP("RectilinearDialog", "Bikubisch (normal)"), 1},
    {QT_TRANSLATE_NOOP("RectilinearDialog", "Bikubisch (schärfer)"), 3},
    {QT_TRANSLATE_NOOP("RectilinearDialog", "Bikubisch (weicher)"), 4},
    {QT_TRANSLATE_NOOP("RectilinearDialog", "Lanczos3 (Sinc36)"), 6},
    {QT_TRANSLATE_NOOP("RectilinearDialog", "Lanczos4 (Sinc64)"), 7},
    {QT_TRANSLATE_NOOP("RectilinearDialog", "Lanczos8 (Sinc256)"), 8},
    {"Keine (NN)", 12},
};

// Modes the list does not offer show as the default entry.
constexpr int kIndexOfMode[13] = {0, 1, 1, 2, 3, 1, 4, 5, 6, 1, 1, 1, 7};
constexpr int kDefaultIndex = 1;

constexpr RenderSize kPresets[kPresetCount] = {
    {2400, 1500, 0}, {4000, 2400, 1}, {1600, 900, 2},  {3200, 1800, 3},  {2400, 2400, 4},  {1024, 768, 5},
    {1280, 720, 6},  {1600, 1200, 7}, {1920, 1080, 8}, {2560, 1600, 9}, {3840, 2160, 10}, {7680, 4320, 11},
};

// Only the little planet has its own name; the upright planar kind is also listed as Planar.
QString entryName(const kvl::ProjectionSettings& s)
{
    return s.kind == kLittlePlanet ? QStringLiteral("LittlePlanet") : QStringLiteral("Planar");
}

// "%.0f" of the list's texts.
QString whole(double v) { return QString::number(v, 'f', 0); }

} // namespace

// Going to the list and back can change a mode: 3 gives position 2 and returns as 3, but 2 gives
// position 1 and returns as 1.
int interpolationIndex(int mode) { return mode >= 0 && mode <= 12 ? kIndexOfMode[mode] : kDefaultIndex; }

int interpolationMode(int index)
{
    return index >= 0 && index < kInterpolationEntries ? kInterpolations[index].mode : kInterpolations[1].mode;
}

const char* interpolationText(int index)
{
    return index >= 0 && index < kInterpolationEntries ? kInterpolations[index].text : "";
}

const RenderSize& renderPreset(int index) { return kPresets[index >= 0 && index < kPresetCount ? index : 0]; }

bool sameView(const kvl::ProjectionSettings& a, const kvl::ProjectionSettings& b)
{
    if (a.kind != b.kind)
        return false;
    // Only the angles belonging to the kind are compared, so leftover values of the other kind do
    // not prevent a match.
    const bool angles = a.kind == kLittlePlanet ? a.planetTilt == b.planetTilt && a.planetZoom == b.planetZoom
                                                : a.tilt == b.tilt && a.hfov == b.hfov;
    return angles && a.pan == b.pan && a.maxWidth == b.maxWidth && a.maxHeight == b.maxHeight &&
           a.interpolation == b.interpolation;
}

void compactLastUsed(kvl::ProjectionSettings (&list)[kLastUsedCount])
{
    for (int slot = 0; slot < kLastUsedCount - 1; ++slot) {
        if (list[slot].isSet)
            continue;
        // Takes the nearest set entry below the gap, which keeps the order: unset, A, unset, B
        // becomes A, B, unset, unset.
        for (int from = slot + 1; from < kLastUsedCount; ++from) {
            if (list[from].isSet) {
                list[slot] = list[from];
                list[from].isSet = false;
                break;
            }
        }
    }
}

bool insertLastUsed(kvl::ProjectionSettings (&list)[kLastUsedCount], const kvl::ProjectionSettings& settings)
{
    // A match leaves the list as it is; the matching entry is not moved to the top.
    for (const kvl::ProjectionSettings& entry : list)
        if (entry.isSet && sameView(entry, settings))
            return false;
    // Runs from the end so that an entry is copied down before it is overwritten.
    for (int i = kLastUsedCount - 1; i > 0; --i)
        list[i] = list[i - 1];
    list[0] = settings;
    list[0].isSet = true;
    compactLastUsed(list);
    return true;
}

QString lastUsedText(const kvl::ProjectionSettings& s)
{
    if (s.kind == kLittlePlanet)
        return QStringLiteral("%1, %2°/%3°, Zoom: %4")
            .arg(entryName(s), whole(s.pan), whole(s.planetTilt), whole(s.planetZoom));
    // Angles are rounded for display only, so settings with 89.8° and 90° are separate entries
    // that read the same.
    return QStringLiteral("%1, %2°/%3°, FoV: %4°").arg(entryName(s), whole(s.pan), whole(s.tilt), whole(s.hfov));
}

QString lastUsedToolTip(const kvl::ProjectionSettings& s)
{
    return lastUsedText(s) + QStringLiteral(", %1x%2 Pixel").arg(s.maxWidth).arg(s.maxHeight);
}

} // namespace flatview
