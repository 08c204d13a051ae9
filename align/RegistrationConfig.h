// All tunable constants of feature detection, matching, pair verification and
// lens bounds, in one plain record that is copied byte for byte (projects keep
// a copy, the project file stores none of it). GlobalRegConfig is what the
// alignment engine reads; it is written on the GUI thread only, before any
// worker loop of an alignment starts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvl {

struct _REGISTRATION_CONFIG {
    int32_t mode;
    int32_t maxDetectionSide;
    int32_t secondarySide;
    double responseThreshold;
    int32_t responseStep;
    int32_t targetFeatureCount;
    int32_t gridCells;
    int32_t featuresPerCell;
    int32_t minChecks;
    int32_t maxChecks;
    int32_t maxMatchesPerPair;
    double maxDescriptorDistance;
    double reserved1;
    double ratio;
    double reserved2;
    int32_t maxHammingDistance;
    double hammingRatio;
    double minContrast;
    double edgeRatio;
    double maxOffset;
    bool ransacConfigured;
    int32_t ransacIterations;
    int32_t ransacIterationsFine;
    int32_t ransacIterationsFineB;
    bool ransacSkipCoarse;
    double ransacFactorA;
    double ransacAngleA;
    double ransacToleranceA;
    double ransacFactorB;
    double ransacAngleB;
    double ransacToleranceB;
    double reserved3;
    bool reservedFlag1;
    bool reservedFlag2;
    double reserved4;
    double reserved5;
    double distortionBoundsStandard[4];
    double shiftBoundStandard;
    double distortionBoundsFisheye[4];
    double shiftBoundFisheye;
    double distortionBoundsOther[4];
    double shiftBoundOther;
    int32_t reservedCount1;
    int32_t reservedCount2;
    int32_t reservedCount3;
    double reserved6;
    int32_t reservedCount4;
    int32_t quality;
};

static_assert(sizeof(_REGISTRATION_CONFIG) == 384, "projects copy the record whole");
static_assert(offsetof(_REGISTRATION_CONFIG, responseThreshold) == 16);
static_assert(offsetof(_REGISTRATION_CONFIG, ransacConfigured) == 128);
static_assert(offsetof(_REGISTRATION_CONFIG, quality) == 380);

extern _REGISTRATION_CONFIG GlobalRegConfig;

// Writes the defaults (quality level 1) into GlobalRegConfig.
void InitRegistrationConfig();
// Rewrites a record for quality level -1..3; true when one of the working
// sizes or counts changed. Other levels only reset the verification values.
bool SetRegistrationQuality(_REGISTRATION_CONFIG* config, int32_t level);

} // namespace kvl
