// Focal presets: the camera, focal-length and lens settings of a project
// stored under a name the user chooses, one settings file per preset in the
// folder "focalSettings" of the per-user data folder, and applied to another
// project later. The lens step's Load and Save buttons use them. A preset
// file is untrusted: every value read is brought into its range, a missing
// or unreadable file reads as all defaults. Writing answers false when the
// file could not be written. GUI thread only.
#pragma once

#include <QString>

#include <cstdint>
#include <string>

namespace kvl {
class PanoramaOptions;
}

// The folder of the presets, AppDataDir + "focalSettings" (no separator
// at its end).
std::wstring focalPresetFolder();
// The name as stored: every "\" and "/" replaced by "_".
QString focalPresetName(QString typed);
// The settings path of a preset without its final "q", as the settings
// functions take it.
std::wstring focalPresetFile(const QString& name);

// The lens kind in a preset file and in the options: the file keeps the
// older files' kind 128 as 2 and shifts the kinds from 2 on by one.
int32_t lensModeFromPreset(int32_t stored);
int32_t lensModeToPreset(int32_t mode);

// The stored "UseExif".
bool focalPresetUsesExif(const std::wstring& file);
// Reads every key but "UseExif" into the options, each clamped or mapped;
// the focal length only when the preset does not use the EXIF value.
void readFocalPreset(const std::wstring& file, kvl::PanoramaOptions& options);
// Writes the fifteen keys; false when the file was not written.
bool writeFocalPreset(const std::wstring& file, const kvl::PanoramaOptions& options);
