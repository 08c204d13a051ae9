// Codecs of the hotspot records of project files: the counted strings, the
// current 112-byte block with its strings and outline, and the two older
// fixed records that files before it hold (read only). Records are plain
// values the document turns into its hotspots. Readers answer false when a
// record ran past the end of the file or held a count no file can hold.
#pragma once

#include "project/ProjectFileStream.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kvl {

// The reader takes hotspot records only for counts 1..this; other counts
// stand for an empty list.
constexpr int32_t kMaxHotspotCount = 1023;
// Counted strings of hotspots: longer lengths are not strings but damage.
constexpr int32_t kMaxCountedStringBytes = 10383359;
// Counted strings: int32 length, the bytes, one terminating byte.
void writeCountedString(ProjectOutStream& out, const std::string& text);
// Lengths outside 1..kMaxCountedStringBytes give the empty string; the text
// ends at its first zero byte. False when the bytes are not there.
bool readCountedString(ProjectInStream& in, std::string& text);

// A hotspot as the file holds it.
struct StoredHotspot {
    int32_t type = 0;
    double x = 0.0, y = 0.0, w = 0.0, h = 0.0;
    int32_t embedded = 0;
    float embeddedWidth = 0.1f;
    float rotate = 0.0f;
    int32_t clickAction = 0;
    int32_t openEffect = 3;
    int32_t originalType = 0;
    int32_t opacity1 = 0, opacity2 = 0;
    int32_t frameWidth = 0, frameHeight = 0, frameCount = 0, cycleCount = 0;
    double duration = 0.0, delay = 0.0;
    bool mouseOver = false;
    int32_t startFrame = 0;
    int32_t colour1 = 0xFFA040; // only older forms store the colours
    int32_t colour2 = 0xFFFF00;
    std::string bitmapPath, text, href, target, info, data5, extra; // UTF-8
    std::vector<std::pair<double, double>> outline; // type 5 only
};
constexpr size_t kHotspotBlockBytes = 112;
constexpr int32_t kHotspotFreeOutline = 5;
void writeHotspot(ProjectOutStream& out, const StoredHotspot& hotspot);
// The form of the version: 1136/1144 bytes up to 12, 4488 bytes up to 35,
// then the 112-byte block and the counted strings; the outline of type 5.
bool readHotspot(ProjectInStream& in, int32_t version, StoredHotspot& hotspot);
void writeHotspots(ProjectOutStream& out, const std::vector<StoredHotspot>& hotspots);
bool readHotspots(ProjectInStream& in, int32_t version, std::vector<StoredHotspot>& hotspots);

} // namespace kvl
