// Everything a project file holds besides the options, as plain records:
// what the document's save fills in before writing and what its load takes
// over after reading (then reloading the photos and rebuilding the stitch
// from it). The reader walks every section of every version in file order and
// checks each count against the bytes that remain, so a damaged file ends in
// a result code, never in a crash or a huge allocation. Not shared between
// threads.
#pragma once

#include "imageio/LocationInformation.h"
#include "project/PanoramaOptions.h"
#include "project/ProjectFileHotspots.h"
#include "project/ProjectFileMasks.h"
#include "project/ProjectFileRecords.h"
#include "project/ProjectFileSections.h"

#include <array>
#include <memory>
#include <vector>

namespace kvl {

// Result codes of reading a project file.
constexpr int kProjectReadOk = 0;
constexpr int kProjectNotValid = 2;
constexpr int kProjectReadError = 5;

// One stored image (the closed row's repeat of the first image is not one).
struct ProjectImageRecord {
    StoredImageName name;
    StoredLoadOptions loadOptions{};
    StoredHistory history;
    bool hasMask = false;
    StoredMask mask;
    _CircularCrop circularCrop;
};

// What is kept for each entry of the image list once the project was
// stitched (level 2 and above).
struct ProjectEntryRecord {
    int32_t x = 0, y = 0; // placement in the row
    std::unique_ptr<tImageProjection> projection = std::make_unique<tImageProjection>();
    int32_t settings[4] = {0, 0, 0, 0}; // optimizeMask, photometricMask, lensGroup, reservedSetting
    bool hasOldExposure = false;        // files up to version 41
    OldExposureRecord oldExposure{};    // converted to today's offsets
    OldExposureRecord oldExposureStored{}; // as the file holds it
};

struct ProjectContents {
    pano_header header;
    SettingsBlock settings;
    LocationBlock location;
    std::vector<uint8_t> thumbnail; // JPEG bytes, empty for none
    std::vector<ProjectImageRecord> images;
    ImportedView importedView;
    std::vector<ProjectEntryRecord> entries;
    std::vector<std::vector<uint8_t>> overlapTiles;      // per overlap, starting with the count
    std::vector<std::array<int32_t, 2>> overlapValues;   // per overlap
    std::vector<StoredLayer> layers;
    StoredCrop crop;
    StoredHistory resultHistory;
    std::vector<StoredHotspot> hotspots;

    bool imported() const { return (header.flagsA & kFlagAImported) != 0; }
    int32_t level() const { return header.level; }
};

// False when the file would not read back: an image path of 1024 bytes or
// more, or one holding a zero byte. A save checks this before it writes, so
// it fails instead of leaving a file that cannot be opened.
bool contentsCanBeStored(const ProjectContents& contents);

// Writes a version-46 file of the header's level; the header's version is
// set to 46 and its image count to the number of stored images.
std::vector<uint8_t> writeProjectContents(const ProjectContents& contents, const PanoramaOptions& options);

// Reads the sections after the header (already read and checked by the
// caller) into contents and options. Answers kProjectReadOk,
// kProjectNotValid (flag byte B marks no valid project) or kProjectReadError.
// The list-entry sections get listEntryCount(header, options) entries.
int readProjectContents(ProjectInStream& in, const pano_header& header, PanoramaOptions& options,
                        ProjectContents& contents);

// The whole file from its first byte: header check included; a wrong magic or
// version is kProjectNotValid.
int readProjectBytes(const uint8_t* data, size_t size, PanoramaOptions& options, ProjectContents& contents);

} // namespace kvl
