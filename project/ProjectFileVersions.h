// The project file's versions: the one this system writes and, for every
// field, record or section that came or went over the years, the version in
// which that happened. The section and record codecs and the loader read
// them here, so that each fact of the format is stated once. Plain
// constants, no state. (The exposure record's own steps at 39 to 41 sit
// with that record in core/, which cannot see this floor.)
#pragma once

#include <cstdint>

namespace kvl {

// The version this system writes and the newest it reads.
constexpr uint8_t kProjectFileVersion = 46;

// Versions in which a field, record or section first appears, unless named
// "Last" or "Old" (the last version of the older layout).
constexpr int32_t kVersionOverlapValues = 1;      // values after the overlap tiles
constexpr int32_t kVersionUseExif = 2;            // the configuration's EXIF switch
constexpr int32_t kVersionThumbnail = 3;          // the panorama's thumbnail section
constexpr int32_t kVersionOldHotspot = 4;         // last version of the 1136-byte hotspot record
constexpr int32_t kVersionCropClosedRow = 5;      // the crop's closed-row value
constexpr int32_t kVersionCropFill = 6;           // the crop's fill colour
constexpr int32_t kVersionFalloff = 7;            // falloff mode and parameters
constexpr int32_t kVersionReservedJ = 8;
constexpr int32_t kVersionReservedK = 9;
constexpr int32_t kVersionLoadOptions = 10;       // the images' load options
constexpr int32_t kVersionFocalWarning = 11;
constexpr int32_t kVersionRenderScale = 11;
constexpr int32_t kVersionWorkMegapixels = 13;    // the header's working size
constexpr int32_t kVersionMidHotspot = 13;        // first version of the 4488-byte hotspot record
constexpr int32_t kVersionUtf8Texts = 15;         // hotspot texts in UTF-8 instead of Latin-1
constexpr int32_t kVersionOldFocalSettings = 16;  // last version without the focal settings
constexpr int32_t kVersionFocalSettings = 17;
constexpr int32_t kVersionLensModels = 17;        // the current lens model per image
constexpr int32_t kVersionMasks = 18;
constexpr int32_t kVersionCircularCrops = 21;
constexpr int32_t kVersionLensRecords = 22;
constexpr int32_t kVersionLayers = 23;
constexpr int32_t kVersionEmbedded = 24;          // hotspots' embedded content
constexpr int32_t kVersionImportedView = 25;
constexpr int32_t kVersionLoadOptionKept = 26;
constexpr int32_t kVersionSettingsBlock = 27;
constexpr int32_t kVersionImageSizes = 28;
constexpr int32_t kVersionViewpoint = 29;
constexpr int32_t kVersionLocation = 30;          // the location block
constexpr int32_t kVersionSizeCheck = 31;         // image sizes checked against the stored ones
constexpr int32_t kVersionStepSetting = 32;
constexpr int32_t kVersionImageSettings = 32;
constexpr int32_t kVersionViewerBlobs = 34;
constexpr int32_t kVersionHotspotBlock = 36;
constexpr int32_t kVersionFullLocation = 37;      // the whole location block, not its first bytes
constexpr int32_t kVersionHotspotAnimation = 37;
constexpr int32_t kVersionOffsetsIn8000 = 39;
constexpr int32_t kVersionInterpolationByte = 40;
constexpr int32_t kVersionWbGlobal = 40;
constexpr int32_t kVersionWhiteBalance = 40;
constexpr int32_t kVersionImportedAngles = 41;
constexpr int32_t kVersionLastOldExposure = 41;   // last version of the old exposure record
constexpr int32_t kVersionExpMatchAmount = 42;
constexpr int32_t kVersionAbsoluteYaw = 43;
constexpr int32_t kVersionReservedH = 44;
constexpr int32_t kVersionMaskControlPoints = 45;
constexpr int32_t kVersionWbMatch = 46;

} // namespace kvl
