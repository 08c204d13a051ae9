// The one settings record of the program, kvl::globalConfig, and the
// process-wide folders. The main window fills the record from the settings
// file and writes it back when it closes; the engine only reads it (and a few
// editors change it directly). Not guarded: changed on the GUI thread only.
#pragma once

#include <cstdint>
#include <string>

namespace kvl {

// One set of flat-view settings, stored as text in the settings file.
struct ProjectionSettings {
    int32_t kind = 1; // 1 planar, 256 planar without converging verticals, 8 little planet
    double pan = 0.0;
    double tilt = 0.0;
    double hfov = 120.0;
    double planetTilt = 90.0;
    double planetZoom = 10.0;
    int32_t interpolation = 1;
    int32_t maxWidth = 2400;
    int32_t maxHeight = 1500;
    bool validAreaOnly = false;
    bool isSet = false;

    // Text form "%d;%.4f;%.4f;%.4f;%.4f;%.4f;%d;%d;%d;%d;" of the ten fields
    // from kind to validAreaOnly, always in the "C" locale; empty when isSet
    // is false.
    std::string toString() const;
    // Reads the text form field by field, clamping each to its range. isSet
    // becomes true only for exactly ten fields with nothing after them; a
    // first field other than 1, 8 or 256 stops at once. An empty text clears
    // isSet and keeps the other fields.
    void fromString(const std::string& text);
};

struct _CONFIG {
    std::wstring loadProjDir;
    std::wstring saveProjDir;
    std::wstring importDir;
    std::wstring saveImgDir;
    std::wstring qtvrSaveDir;
    std::wstring appletSaveDir;
    std::wstring screenSaverSaveDir;
    std::wstring saveLayerDir;
    std::wstring ownFilesDir;
    int32_t lastSaveFormat = 0;
    int32_t useSystemTemp = 0;
    std::wstring tempDir;
    std::wstring tempBaseDir;
    std::wstring tempSubDir;
    std::wstring tempPath;
    int32_t scrQuality = 0;
    bool exifAutoRotate = false;
    bool keepExif = false;
    bool useImportAsExportDir = false;
    bool hiQualityMotion = false;
    bool scrD3D = false;
    bool scrFullscreen = false;
    bool exportAlphaChannel = false;
    bool suggestNameFromSrc = false;
    bool useExifFocalLength = false;
    bool askForExifFocalLength = false;
    bool photoSphereXmp = false;
    int32_t importZoomMode = 0;
    int32_t cropMessage = 0;
    int32_t formatsMessage = 0;
    bool rotShowRaster = false;
    bool rotCrop = false;
    bool importPreview = false;
    bool showPolygonHotspotsNotice = false;
    bool showViewpointNotice = false;
    int32_t minOverlap = 0;
    int32_t maxOverlap = 0;
    int32_t maxVertOffset = 0;
    int32_t focalWorkingSide = 128; // no settings key
    int32_t alignWorkingSide = 64;  // no settings key
    int32_t adaptive = 0;
    int32_t adaptiveMr = 0;
    // The values below have no settings key: the record's own values are
    // the only ones a project ever gets (lens and vignetting modes 1: the
    // stitch fits the lens and the falloff).
    double defaultFocalLength = 40.0;
    double defaultFilmWidth = 36.0;
    double defaultFilmHeight = 24.0;
    double optionDefaultHalf = 0.5;
    int32_t optionDefaults1[4] = {0, 1, 0, 0};
    int32_t optionDefaults2[4] = {1, 1, 1, 1};
    int32_t exposureAutoMatch = 0;
    int32_t exposureAutoCorrect = 0;
    int32_t whiteBalanceAutoCorrect = 0;
    int32_t interpolation = 0;
    int32_t projectionInterpolation = 0;
    int32_t convergingVerticals = 0;
    int32_t checkConstraints = 0;
    int32_t detailsViewMode = 0;
    int32_t exposureViewMode = 0;
    int32_t defaultDpi = 0;
    int32_t fillGaps = 0;
    int32_t fillColor = 0;
    int32_t proposedRenderSize = 0;
    int32_t detection = 0;
    bool autoOptimize = false;
    bool autoStrongDistortion = false;
    int8_t optimizeModeR = 0;
    int8_t optimizeModeF = 0;
    bool useOrientationMetadata = false;
    int32_t previewSize = 0;
    bool overlayTooltip = false;
    bool maskControlPoints = false;
    int32_t horizonToolState = 0;
    uint64_t processId = 0;
    int32_t raw16Bit = 0;
    int32_t rawCameraWB = 0;
    int32_t rawAutoWB = 0;
    float rawBrightness = 0.f;
    int32_t rawColorProfile = 0;
    int32_t rawOption = 0;
    std::wstring bitmapHotspotsDir;
    std::wstring overlayBitmapDir;
    std::wstring maskSaveDir;
    int32_t appletWinX = 0;
    int32_t appletWinY = 0;
    int32_t appletWinXPct = 0;
    int32_t appletWinYPct = 0;
    int32_t appletWinUnit = 0;
    int32_t appletWinAdjust = 0;
    int32_t appletJpegQuality = 0;
    int32_t hotspotColor = 0;
    int32_t hotspotBorderColor = 0;
    int32_t hotspotBlendFx = 0;
    std::wstring hotspotsLastUsed[4];
    std::wstring graphicsLastUsed[4];
    ProjectionSettings projectionLastUsed[4];
    int32_t mpsr = 0;
    // Images/MemoryBudgetMB: megabytes the stream images (and the photos an
    // import decodes at once) may hold in memory; 0 = what the machine's
    // memory allows. More than the machine allows is held to that.
    int32_t memoryBudgetMB = 0;
    bool showProjectDialog = false;
    bool fisheyeModeMessage = false;
    bool autoUpdateCheck = false;
    int32_t imageManagerDockArea = 0;
    int32_t imageManagerWidth = 0;
    int32_t imageManagerHeight = 0;
    int32_t imageManagerPCategories = 0;
    int32_t imageManagerACategories = 0;
    int32_t imageManagerThumbSize = 0;
    bool editorGrid = false;
    int32_t maskBrushSize = 0;
    int32_t maskColorIdx = 0;
    int32_t maskBrushShape = 0;
    bool maskDualView = false;
    bool darkTheme = false;
};

extern _CONFIG globalConfig;

// The program folder and the per-user data folder, each ending in "/".
extern std::wstring ExeDir;
extern std::wstring AppDataDir;

} // namespace kvl

// Unqualified aliases of the two folders, as the application refers to them.
using kvl::AppDataDir;
using kvl::ExeDir;
