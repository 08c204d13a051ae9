// The two byte images of the viewer settings that the application keeps in
// its project file without knowing their layout: the settings blob (versions
// 1 to 14, written as 14) and the 48-byte field-of-view blob. Little-endian
// int32 and binary64, no padding; a string is an int32 byte count and that
// many UTF-8 bytes. A blob handed in is untrusted: every read stays inside
// the blob's own length field, and a malformed blob restores nothing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvl {

constexpr int32_t kSettingsBlobVersion = 14;
constexpr int32_t kSettingsBlobOldestVersion = 1;
// Fixed part of version 14 (header, twenty int32, three doubles, 37 flag
// bytes); the eleven string counts follow.
constexpr int32_t kSettingsBlobFixedBytes = 141;
constexpr int32_t kSettingsBlobStrings = 11;
// Offsets in version 14 that callers and tests look at.
constexpr int32_t kSettingsBlobEntryCountOffset = 36;
constexpr int32_t kSettingsBlobExtensionOffset = 138;
// Bytes an entry needs at least: its type and two empty string counts.
constexpr int32_t kSettingsBlobMinEntryBytes = 12;

// What the settings panel offers; a restored blob is held to it, since a
// project file is untrusted and the batch export never shows the panel.
constexpr int32_t kPanelScaleMin = 10; // outputScale, percent, in steps of 5
constexpr int32_t kPanelScaleMax = 100;
constexpr int32_t kPanelScaleStep = 5;
constexpr int32_t kPanelRestartMax = 1000; // seconds
constexpr int32_t kPanelMapZoomMax = 20;
constexpr double kPanelPanTiltRateLimit = 90.0; // either way
constexpr double kPanelZoomRateMin = 0.1;
constexpr double kPanelZoomRateMax = 2.0;
constexpr int32_t kPanelDesignMax = 7;
constexpr int32_t kPanelToolbarPositionMax = 3;
constexpr int32_t kPanelGalleryButtonsMax = 2;
constexpr int32_t kPanelOrientationElementMax = 11;
constexpr int32_t kPanelOrientationPositionMax = 2;
constexpr int32_t kPanelMapTypeMax = 3;
constexpr int32_t kPanelColorMask = 0xFFFFFF;

// A restored title is cut to this many characters: a page title, a browser
// tab and the viewer's title line show far less, and every later step (the
// page's tag removal, the title box) then works on a bounded text.
constexpr size_t kSettingsBlobMaxTitleChars = 1024;

// The view the panel offers, in degrees; a restored field-of-view blob is
// held to it. Pan turns round, so it is brought into one turn.
constexpr double kPanelHfovMin = 0.1;
constexpr double kPanelHfovMax = 165.0;
constexpr double kPanelTiltLimit = 90.0; // either way
constexpr double kPanelPanTurn = 360.0;
// The view used where neither the blob nor the record names a number.
constexpr double kFallbackHfov = 90.0;
constexpr double kFallbackHfovMin = 5.0;
constexpr double kFallbackHfovMax = 140.0;

constexpr int32_t kFovBlobBytes = 48;
constexpr int32_t kFovBlobVersion = 0;

} // namespace kvl
