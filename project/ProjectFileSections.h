// Codecs of the project file's whole-project sections: the 16-byte header
// with its two flag bytes, the settings block, the location block, the option
// values, the viewer blobs, the stitching configuration, the imported
// panorama's view, the exposure-matching and white-balance values, and the
// grid block. Writers append to a ProjectOutStream; readers take the file's
// version, change only what that version stores, and answer false when the
// section ended early or held a value that cannot be valid (the load then
// fails with its read error). Free functions, no state.
#pragma once

#include "imageio/LocationInformation.h"
#include "project/PanoramaOptions.h"
#include "project/ProjectFileStream.h"
#include "project/ProjectFileVersions.h"

#include <cstddef>
#include <cstdint>

namespace kvl {

constexpr int32_t kProjectHeaderBytes = 16;

#pragma pack(push, 1)
struct pano_header {
    char magic[4] = {'P', 'A', 'P', 'F'};
    uint8_t version = kProjectFileVersion;
    uint8_t level = 0;          // 0..3: how far the workflow state is stored
    uint8_t workMegapixels = 255;
    uint8_t alignmentKind = 1;  // 0: the project uses the old single-row alignment
    uint8_t flagsA = 0x01;
    uint8_t flagsB = 0;
    uint8_t reserved[2] = {0, 0};
    int32_t imageCount = 0;     // stored images
};
#pragma pack(pop)
static_assert(sizeof(pano_header) == 16, "the header is 16 bytes");
static_assert(offsetof(pano_header, version) == 4 && offsetof(pano_header, flagsA) == 8 &&
                  offsetof(pano_header, imageCount) == 12,
              "header layout");

// Flag byte A.
constexpr uint8_t kFlagAAlways = 0x01;
constexpr uint8_t kFlagAInterpolation = 0x02;
constexpr uint8_t kFlagAImported = 0x04;
constexpr uint8_t kFlagAFillColour = 0x08;
constexpr uint8_t kFlagAFillGapsTwo = 0x10;
constexpr uint8_t kFlagASixteenBit = 0x40;
constexpr uint8_t kFlagADocument = 0x80;
// Flag byte B.
constexpr uint8_t kFlagBInvalid = 0x01;
constexpr uint8_t kFlagBAdaptiveBlending = 0x02;
constexpr uint8_t kFlagBFocalWarningDone = 0x04;
constexpr uint8_t kFlagBMultiRow = 0x08;
constexpr uint8_t kFlagBMultiRowOther = 0x10;
constexpr uint8_t kFlagBAutoOptimize = 0x20;
constexpr uint8_t kFlagBOptimizeModeR = 0x40;
constexpr uint8_t kFlagBOptimizeModeF = 0x80;

// Magic "PAPF" and a version the reader knows.
bool headerIsReadable(const pano_header& header);
void writeHeader(ProjectOutStream& out, const pano_header& header);
bool readHeader(ProjectInStream& in, pano_header& header);

// What the header says that the writer does not take from the options.
struct HeaderState {
    int32_t level = 0;
    bool oldAlignment = false;
    bool imported = false;
    bool sixteenBit = false; // the stitcher works in 16 bits per channel
    bool document = false;   // the project is a document, not a panorama
    int32_t imageCount = 0;
};
pano_header buildHeader(const PanoramaOptions& options, const HeaderState& state);
// What the reader takes from the header into the options (version, the
// flag-byte settings, the megapixel limit, fill mode, document mode).
void applyHeaderToOptions(const pano_header& header, PanoramaOptions& options);

// Level byte from the project's progress: 3 finished panorama, 2 stitched,
// 1 lens confirmed, 0 images only.
int32_t projectLevel(int32_t stage, int32_t hotspotCount, bool resultWithHistory, bool lensConfirmed);
// Stored images for a list of listSize entries: a closed row's repeat of the
// first image is not stored.
int32_t storedImageCount(int32_t listSize, bool repeatFirst);
// Entries of the list a reader rebuilds for per-entry sections.
int32_t listEntryCount(const pano_header& header, const PanoramaOptions& options);

// The 256-byte settings block (from version 27).
struct SettingsBlock {
    int32_t pixelType = 4;
    bool cylindrical = false;  // renderProjection 1
    bool oldLensModel = false; // the first image's lens uses the old model
    bool flagC = false;
    bool flagF = false;
    bool lensFixed = false;
    bool vignettingFixed = false;
    int32_t stepSetting = 0;
    uint8_t interpolation = 0;
};
constexpr int32_t kSettingsBlockBytes = 256;
void writeSettingsBlock(ProjectOutStream& out, const SettingsBlock& block);
// Takes the step setting only from version 32 and the interpolation only from
// version 40; the caller's values stay otherwise. Boolean bits that are clear
// mean "leave as it is" to the caller.
bool readSettingsBlock(ProjectInStream& in, int32_t version, SettingsBlock& block);
// Before the settings block existed: the pixel type follows flag byte A.
void settingsBeforeBlock(const pano_header& header, SettingsBlock& block);
// Puts a read settings block into the options the way the reader does.
void applySettingsToOptions(const SettingsBlock& block, int32_t version, PanoramaOptions& options);

// Location block: 135 bytes, 107 in versions 30..36, absent before (a
// LocationInformation passes as its stored part).
void writeLocationBlock(ProjectOutStream& out, const LocationBlock& location);
bool readLocationBlock(ProjectInStream& in, int32_t version, LocationBlock& location);

// Option values with their per-version presence.
void writeOptionValues(ProjectOutStream& out, const PanoramaOptions& options);
bool readOptionValues(ProjectInStream& in, int32_t version, PanoramaOptions& options);

// The two viewer blobs, stored whole (first int32 = total length).
void writeViewerBlob(ProjectOutStream& out, const uint8_t* blob);
// A stored length of 0 gives no blob; a length of 1..3 or more than the
// bytes left fails. blob receives a new[] block the caller owns.
bool readViewerBlob(ProjectInStream& in, uint8_t*& blob);
void writeViewerBlobs(ProjectOutStream& out, const PanoramaOptions& options);
// Frees the options' blobs and reads the stored ones (from version 34).
bool readViewerBlobs(ProjectInStream& in, int32_t version, PanoramaOptions& options);

// The 128-byte stitching configuration, field by field at its stored offsets.
constexpr int32_t kStitchConfigBytes = 128;
void writeStitchConfig(ProjectOutStream& out, const _panoconfig& config);
bool readStitchConfig(ProjectInStream& in, _panoconfig& config);
// Reads the block into the options and applies what the reader does after
// it: the interpolation kept from before, lens confirmed, the corrections of
// old versions.
bool readStitchConfigIntoOptions(ProjectInStream& in, int32_t version, uint8_t flagsA, PanoramaOptions& options);

// The imported panorama's view (level >= 1, imported flag).
struct ImportedView {
    double hfov = 0.0;
    double verticalCentre = 0.0;
    bool hasAngles = false; // the last four values were stored
    double firstFov = 0.0;
    double yaw = 0.0;
    double pitch = 0.0;
    double roll = 0.0;
};
void writeImportedView(ProjectOutStream& out, const ImportedView& view);
// Absent fields keep the caller's values (the field of view and centre of
// older files are cropWidth and verticalCentre); the yaw of versions 41 and
// 42 is brought to today's origin.
bool readImportedView(ProjectInStream& in, int32_t version, ImportedView& view);

// expMatchAmount, reservedH, maskControlPoints.
void writeExposureMatching(ProjectOutStream& out, const PanoramaOptions& options);
bool readExposureMatching(ProjectInStream& in, int32_t version, PanoramaOptions& options);

// wbMatch, wbMatched, wbGlobal. A file of level 0 or 1 ends before these:
// there a missing value is no error.
void writeWhiteBalance(ProjectOutStream& out, const PanoramaOptions& options);
bool readWhiteBalance(ProjectInStream& in, int32_t version, int32_t level, PanoramaOptions& options);

// The grid settings of the document, one 124-byte block with 4-byte aligned
// doubles.
struct GridBlock {
    bool enabled = false;
    int32_t rows = 1;
    int32_t columns = 1;
    int32_t horizontalMode = 0;
    int32_t verticalMode = 0;
    double horizontalOverlap = 50.0;
    double horizontalDistance = 1.0;
    double verticalOverlap = 50.0;
    double verticalDistance = 1.0;
    double horizontalCenter = 180.0;
    double verticalCenter = 0.0;
    double rotation = 0.0;
    int32_t startImage = 0;
    int32_t order = 0;
    int32_t direction = 0;
    int32_t startCorner = 0;
    bool metaData = false;
    uint8_t reservedByte = 0;
    uint8_t reserved[28] = {};
};
constexpr int32_t kGridBlockBytes = 124;
void writeGridBlock(ProjectOutStream& out, const GridBlock& grid);
// Fails on rows or columns below 1 (the layout divides by them) and on a
// negative start image; block is changed only on success.
bool readGridBlock(ProjectInStream& in, GridBlock& grid);

} // namespace kvl
