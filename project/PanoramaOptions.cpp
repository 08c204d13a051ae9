/*
 * Sets the per-project options to their starting values, frees the viewer blobs and converts lens
 * kinds to and from their stored numbers. Construction and reset both end in initConfig, which
 * mixes fixed defaults with the global settings as they stand at that moment. The destructor and
 * reset share freeBlobs.
 */
#include "project/PanoramaOptions.h"

#include <cstring>

namespace kvl {

// Stored number 2 belongs to the strong-distortion kind, so the kinds from 2 up move one place:
// 128 is stored as 2, 2 as 3 and 4 as 5, while 0 and 1 stay. The test for 128 must come first, or
// it would be stored as 129.
int32_t lensModeToStored(int32_t mode)
{
    if (mode == kLensStrongDistortion) return 2;
    return mode > 1 ? mode + 1 : mode;
}

// Undoes lensModeToStored: 2 gives 128, 3 gives 2 and 5 gives 4.
int32_t lensModeFromStored(int32_t stored)
{
    if (stored == 2) return kLensStrongDistortion;
    return stored > 2 ? stored - 1 : stored;
}

PanoramaOptions::PanoramaOptions() { initConfig(); }

PanoramaOptions::~PanoramaOptions() { freeBlobs(); }

void PanoramaOptions::freeBlobs()
{
    delete[] viewerSettingsBlob;
    delete[] viewerFovBlob;
    // Cleared because the object stays in use after reset, and the destructor deletes both
    // pointers again.
    viewerSettingsBlob = nullptr;
    viewerFovBlob = nullptr;
}

void PanoramaOptions::reset()
{
    freeBlobs();
    flatView = ProjectionSettings{};
    initConfig();
}

// Members not assigned here, such as workMegapixels, workScale and config.repeatFirst, keep their
// values through a reset.
void PanoramaOptions::initConfig()
{
    const _CONFIG& g = globalConfig;
    _panoconfig& c = config;

    c.lensConfirmed = false;
    focalWarningDone = false;
    imageHintShown = false;
    lensFixed = false;
    vignettingFixed = false;
    reservedD = false;
    reservedE = false;
    documentMode = false;
    documentMode2 = false;
    c.useExif = false;
    c.useConverter = false;
    reservedH = false;
    wbMatched = false;
    reservedG = true;

    c.focalLength = g.defaultFocalLength;
    focalLengthSetting = g.defaultFocalLength;
    c.filmWidth = g.defaultFilmWidth;
    c.filmHeight = g.defaultFilmHeight;
    c.verticalCentre = g.optionDefaultHalf;
    c.spherical = g.optionDefaults1[0] != 0;
    c.verticalCentreSet = g.optionDefaults1[1] != 0;
    c.cameraType = g.optionDefaults1[2];
    c.reservedA = g.optionDefaults1[3];
    c.focalSearch = 0;
    c.focalRange = 30;
    focalSearchSetting = 0;
    c.reservedB = 0;
    c.converterFactor = 1000;
    reservedF = 0;
    lensMode = g.optionDefaults2[0];
    lensModeMr = g.optionDefaults2[1];
    falloffMode = g.optionDefaults2[2];
    falloffModeMr = g.optionDefaults2[3];
    barrelDistortion = 0;
    falloffParam = 0.0;
    rewarpParam = 0.0;
    c.cropWidth = 0.0;
    c.cropHeight = 0.0;

    c.overallEV = 0.0;
    c.expCorrAmount = 100.0;
    c.expMatch = g.exposureAutoMatch != 0;
    c.expCorr = g.exposureAutoCorrect != 0;
    c.autoBlackLevel = 0;
    c.autoWhiteLevel = 255;
    c.autoExposureFactor = 1.0;
    expMatchAmount = 1.0;
    wbGlobal[0] = wbGlobal[1] = wbGlobal[2] = 1.0;
    wbMatch = g.whiteBalanceAutoCorrect != 0;

    c.interpolation = uint8_t(g.interpolation);
    fillGaps = g.fillGaps;
    fillColour = uint32_t(g.fillColor);
    renderScale = 1.0;
    renderProjection = 0;
    pixelType = 4;
    adaptiveBlending = g.adaptive != 0;

    viewPan = viewTilt = viewHfov = 0.0;
    viewHfovMin = 5.0;
    viewHfovMax = 165.0;

    detection = g.detection;
    // A raw byte copy, so the registration type must stay trivially copyable.
    std::memcpy(&registration, &GlobalRegConfig, sizeof registration);
    autoOptimize = g.autoOptimize;
    optimizeModeR = uint8_t(g.optimizeModeR);
    optimizeModeF = uint8_t(g.optimizeModeF);

    maskControlPoints = g.maskControlPoints;
}

} // namespace kvl
