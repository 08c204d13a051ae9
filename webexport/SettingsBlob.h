// The two byte images of the viewer settings that the application keeps in
// its project file without knowing their layout: the settings blob (versions
// 1 to 14, written as 14) and the 48-byte field-of-view blob. Little-endian
// int32 and binary64, no padding; a string is an int32 byte count and that
// many UTF-8 bytes. A blob handed in is untrusted: every read stays inside
// the blob's own length field, and a malformed blob restores nothing.
#pragma once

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

constexpr int32_t kFovBlobBytes = 48;
constexpr int32_t kFovBlobVersion = 0;

} // namespace kvl
