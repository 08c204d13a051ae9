// The lens settings of a project's options as one copyable record: what the
// tool box takes aside when it opens and puts back when the lens step is
// cancelled. The options record itself cannot be copied (it owns the
// viewer blobs); every option outside this group keeps its value on Cancel.
// Plain data, GUI thread.
#pragma once

#include "project/PanoramaOptions.h"

#include <cstdint>

struct LensGroup {
    double focalLength = 0.0;
    double filmWidth = 0.0;
    double filmHeight = 0.0;
    double verticalCentre = 0.0; // the horizon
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
    int32_t reservedF = 0;
    double focalLengthSetting = 0.0;
    int32_t focalSearchSetting = 0;
    int32_t falloffMode = 1;
    double falloffParam = 0.0;
    double rewarpParam = 0.0;
    int32_t falloffModeMr = 1;
    int32_t lensMode = 1;
    int32_t barrelDistortion = 0;
    int32_t lensModeMr = 1;
    int32_t detection = 0;
    bool autoOptimize = false;

    static LensGroup of(const kvl::PanoramaOptions& o);
    void putBack(kvl::PanoramaOptions& o) const;
};
