// Codecs of the project file's per-image and per-item records: the image
// list entry, the RAW load options, edit histories, circular crops, the lens
// and viewpoint record, the exposure record with the old exposure record of
// early files, the overlap tiles, the layer record and the crop of the
// finished panorama. Records are plain values the document fills before
// writing and takes over after reading.
// Readers answer false when the record ran past the end of the file or held a
// count or length that cannot be valid; no allocation is sized from a value
// that was not checked against the bytes that remain.
#pragma once

#include "core/CircularCrop.h"
#include "core/ImageProjection.h"
#include "project/ImgHistory.h"
#include "project/ProjectFileStream.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kvl {

// Stored paths and layer paths are shorter than this (bytes, terminator
// included), as the folder buffers of the program are.
constexpr size_t kMaxStoredPathBytes = 1024;
// A filter's parameter block; the plug-in's largest (a tone curve) is a few
// hundred bytes, so more than this is damage.
constexpr int32_t kMaxFilterBlockBytes = 1 << 20;

// One entry of the image list.
struct StoredImageName {
    std::string path; // UTF-8, as stored
    int32_t width = 0;
    int32_t height = 0;
};
void writeImageName(ProjectOutStream& out, const StoredImageName& entry);
// The path up to its zero byte (at most kMaxStoredPathBytes - 1 bytes);
// the size from version 28.
bool readImageName(ProjectInStream& in, int32_t version, StoredImageName& entry);
// The wide path a stored path names: "\" taken as "/", a bare name relative
// to currentFolder, and with altFolder every path moved into that folder.
std::wstring resolveStoredPath(const std::wstring& stored, const std::wstring& currentFolder,
                               const std::wstring& altFolder);

// The 32 bytes of an image's RAW load options, as the image keeps them.
using StoredLoadOptions = std::array<uint8_t, 32>;
void writeLoadOptions(ProjectOutStream& out, const StoredLoadOptions& options);
// Files before version 26 get 1 in the int32 at offset 16.
bool readLoadOptions(ProjectInStream& in, int32_t version, StoredLoadOptions& options);

// An edit history as a list of records in their in-memory form: each starts
// with its int32 type (0 quarter rotation 8 bytes, 1 free rotation 24, 2 crop
// 36, 3 resize 12, 4 filter 12 + parameter bytes, 5 flip 4).
struct StoredHistory {
    std::vector<std::vector<uint8_t>> records;
    int32_t unknownRecords = 0; // counted records of a type outside 0..5
};
// In-memory bytes of a record of this type without its variable part; 0 for
// a type outside 0..5.
size_t historyRecordBytes(int32_t type);
void writeHistory(ProjectOutStream& out, const StoredHistory& history);
// Records of an unknown type are counted but take no bytes after their type.
bool readHistory(ProjectInStream& in, StoredHistory& history);

// Between stored records and an image's edit history: appending goes
// through the history's own reading, so consecutive quarter rotations and
// flips merge as they do on load; the stored form of a history is its records
// as they are.
void appendStoredHistory(const StoredHistory& stored, ImgHistory& history);
StoredHistory storedHistoryOf(const ImgHistory& history);

void writeCircularCrop(ProjectOutStream& out, const _CircularCrop& crop);
bool readCircularCrop(ProjectInStream& in, _CircularCrop& crop);

// The lens and viewpoint record of one image of the list; settings are the
// image's optimizeMask, photometricMask, lensGroup and reservedSetting.
void writeLensRecord(ProjectOutStream& out, const tImageProjection& projection, const int32_t settings[4]);
// oldModel marks the lens model read; fields absent in the version stay.
bool readLensRecord(ProjectInStream& in, int32_t version, bool oldModel, tImageProjection& projection,
                    int32_t settings[4]);

// The exposure record, through the projection's own reader and writer.
void writeExposureRecord(ProjectOutStream& out, const tImageProjection& projection);
bool readExposureRecord(ProjectInStream& in, int32_t version, tImageProjection& projection);

// The 288-byte exposure record of old files.
constexpr size_t kOldExposureRecordBytes = 288;
using OldExposureRecord = std::array<uint8_t, kOldExposureRecordBytes>;
// Converts a record read from a file of this version to today's offsets in
// place; response receives the stored response value (used when > 0).
void convertOldExposureRecord(int32_t version, OldExposureRecord& record, double& response);
// What an old record gives the image's exposure model after its own record
// was read: exposure = response, gain from the converted offset.
void applyOldExposureRecord(const OldExposureRecord& record, double response, tImageProjection& projection);

// The tiles of one overlap as the stitcher takes them: a block that starts
// with the int32 count, then count records of 24 bytes.
constexpr size_t kOverlapTileBytes = 24;
void writeOverlapTiles(ProjectOutStream& out, const std::vector<uint8_t>& block);
bool readOverlapTiles(ProjectInStream& in, std::vector<uint8_t>& block);

// One overlay layer, 1,128 bytes.
struct StoredLayer {
    int32_t is3D = 0;
    double yaw = 0.0, pitch = 0.0, roll = 0.0, fov = 0.0;
    double viewX = 0.0, viewY = 0.0, viewWidth = 0.0, viewAngle = 0.0;
    double renderX = 0.0, renderY = 0.0, renderWidth = 0.0, renderAngle = 0.0;
    std::string path; // UTF-8, "/" separators
};
constexpr size_t kLayerRecordBytes = 1128;
void writeLayer(ProjectOutStream& out, const StoredLayer& layer);
bool readLayer(ProjectInStream& in, StoredLayer& layer);
void writeLayers(ProjectOutStream& out, const std::vector<StoredLayer>& layers);
// "\" in a stored path becomes "/".
bool readLayers(ProjectInStream& in, std::vector<StoredLayer>& layers);

// Crop corners are stored as fixed point with 8 fraction bits.
constexpr double kStoredCropUnit = 256.0;

// The crop of the finished panorama (level 3).
struct StoredCrop {
    bool present = false;      // the document held a finished panorama
    int32_t values[8] = {};    // crop values times 256
    int32_t closedRowValue = 0;
    uint32_t fillColour = 0xFFFFFF;
};
void writeCrop(ProjectOutStream& out, const StoredCrop& crop);
// closedRowValue from version 5, fillColour from version 6.
bool readCrop(ProjectInStream& in, int32_t version, StoredCrop& crop);

} // namespace kvl
