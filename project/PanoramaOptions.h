// The per-project options: lens step, exposure and white balance, rendering,
// alignment quality with a private copy of the registration settings, the web
// viewer's start view and its two opaque blobs, and the project's flat-view
// settings. A member of the project record; the panels, the stitcher, the
// previews and the project file read and change it on the GUI thread.
#pragma once

#include "align/RegistrationConfig.h"
#include "core/Config.h"

#include <cstddef>
#include <cstdint>

namespace kvl {

// The stitching configuration: the part of the options that the single-row
// alignment receives as one record and the project file stores as one raw
// 128-byte block, so its layout is fixed.
struct _panoconfig {
    bool repeatFirst = false;
    double focalLength = 0.0;
    double filmWidth = 0.0;
    double filmHeight = 0.0;
    double verticalCentre = 0.0;
    bool spherical = false;
    bool verticalCentreSet = false;
    bool useExif = false;
    bool useConverter = false;
    int32_t focalSearch = 0;
    int32_t focalRange = 0;
    int32_t cameraType = 0;
    int32_t reservedA = 0;
    int16_t reservedB = 0;
    uint16_t converterFactor = 1000;
    double cropWidth = 0.0;
    double cropHeight = 0.0;
    double overallEV = 0.0;
    double expCorrAmount = 0.0;
    bool expMatch = false;
    bool expCorr = false;
    int32_t autoBlackLevel = 0;
    int32_t autoWhiteLevel = 0;
    double autoExposureFactor = 0.0;
    bool lensConfirmed = false;
    bool reservedC = false;
    bool legacyLensFlag = false;
    int16_t legacyDistortion = 0;
    uint8_t reservedPad = 0; // keeps interpolation at its stored offset
    uint8_t interpolation = 0;
};

static_assert(sizeof(_panoconfig) == 128, "stored raw in project files");
static_assert(offsetof(_panoconfig, focalLength) == 8);
static_assert(offsetof(_panoconfig, spherical) == 40);
static_assert(offsetof(_panoconfig, focalSearch) == 44);
static_assert(offsetof(_panoconfig, reservedB) == 60);
static_assert(offsetof(_panoconfig, converterFactor) == 62);
static_assert(offsetof(_panoconfig, cropWidth) == 64);
static_assert(offsetof(_panoconfig, expMatch) == 96);
static_assert(offsetof(_panoconfig, autoBlackLevel) == 100);
static_assert(offsetof(_panoconfig, autoExposureFactor) == 112);
static_assert(offsetof(_panoconfig, lensConfirmed) == 120);
static_assert(offsetof(_panoconfig, legacyDistortion) == 124);
static_assert(offsetof(_panoconfig, interpolation) == 127);

// Lens kinds: 0, 1 and 2 regular lenses without, with slight and with
// strong distortion, 3 full-frame fisheye, 4 circular fisheye. 128 is the
// kind older project files carry; it is shown and fitted as 1.
constexpr int32_t kLensStrongDistortion = 128;

// Stored form of the lens model in settings, presets and project files.
int32_t lensModeToStored(int32_t mode);
int32_t lensModeFromStored(int32_t stored);

class PanoramaOptions {
public:
    PanoramaOptions();
    ~PanoramaOptions();
    PanoramaOptions(const PanoramaOptions&) = delete;
    PanoramaOptions& operator=(const PanoramaOptions&) = delete;

    // Resets every member but the blobs and the flat-view record from the
    // global settings and the fixed defaults.
    void initConfig();
    // What a reset of the document does: blobs freed, flat view back to its
    // defaults, then initConfig; the working scale and the like stay.
    void reset();

    uint8_t* viewerSettingsBlob = nullptr; // first int32 = total length; owned
    uint8_t* viewerFovBlob = nullptr;      // same form; owned
    ProjectionSettings flatView;
    _panoconfig config;

    int32_t fillGaps = 0;
    uint32_t fillColour = 0;
    uint8_t workMegapixels = 255;
    uint8_t reservedI = 0;
    double reservedJ[4] = {0, 0, 0, 0};
    bool reservedD = false;
    bool focalWarningDone = false;
    bool reservedE = false;
    bool documentMode = false;
    bool documentMode2 = false;
    double reservedK[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    int32_t reservedF = 0;
    double focalLengthSetting = 0.0;
    int32_t focalSearchSetting = 0;
    double viewPan = 0.0;
    double viewTilt = 0.0;
    double viewHfov = 0.0;
    double viewHfovMin = 5.0;
    double viewHfovMax = 165.0;
    bool reservedG = true;
    bool adaptiveBlending = false;
    double renderScale = 1.0;
    int32_t detection = 0;
    _REGISTRATION_CONFIG registration{};
    int32_t pixelType = 4;
    int32_t renderProjection = 0;
    bool autoOptimize = false;
    uint8_t optimizeModeR = 0;
    uint8_t optimizeModeF = 0;
    int32_t falloffMode = 1;
    double falloffParam = 0.0;
    double rewarpParam = 0.0;
    int32_t falloffModeMr = 1;
    int32_t lensMode = 1;
    int32_t barrelDistortion = 0;
    int32_t lensModeMr = 1;
    bool imageHintShown = false;
    bool lensFixed = false;
    bool vignettingFixed = false;
    double wbGlobal[3] = {1.0, 1.0, 1.0};
    bool wbMatch = false;
    bool wbMatched = false;
    double expMatchAmount = 1.0;
    int32_t fileVersion = 0;
    bool reservedH = false;
    bool maskControlPoints = false;
    double multiRowScale = 1.0;
    double workScale = 1.0;
    // The stitch commands' marks for this project. They outlive initConfig
    // and reset: a cancelled stitch resets the project, yet the question
    // about presets stays asked.
    bool presetsAsked = false;       // the presets question was asked
    bool useExifFocalLength = false; // the focal panel starts with its EXIF button on

private:
    void freeBlobs();
};

} // namespace kvl
