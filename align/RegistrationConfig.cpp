/*
 * Fills a record of registration settings and switches it between quality levels. One function
 * writes defaults into the global record; the other rewrites the level-dependent fields of
 * whichever record it is given. Both take the verification values from one helper, and level -1
 * then lowers two of them. Nothing here takes a lock, so no other thread may read a record while
 * it is being written.
 */
#include "align/RegistrationConfig.h"

#include <cstring>

namespace kvl {

_REGISTRATION_CONFIG GlobalRegConfig;

namespace {
// The defaults hold from program start; start-up writes them again.
const bool defaultsWritten = (InitRegistrationConfig(), true);

// The pair verification values every quality level starts from.
void writeVerificationDefaults(_REGISTRATION_CONFIG& c)
{
    c.ransacIterations = 2000;
    c.ransacIterationsFine = 1000;
    c.ransacIterationsFineB = 2500;
    c.ransacSkipCoarse = false;
    c.ransacFactorA = 1.5;
    c.ransacAngleA = 60.0;
    c.ransacToleranceA = 0.015;
    c.ransacFactorB = 2.0;
    c.ransacAngleB = 60.0;
    c.ransacToleranceB = 0.03;
}
} // namespace

void InitRegistrationConfig()
{
    _REGISTRATION_CONFIG& c = GlobalRegConfig;
    // Zeroing the whole record also clears the padding between fields, so copies made byte for
    // byte carry no stray values.
    std::memset(&c, 0, sizeof c);
    c.mode = 0;
    c.maxDetectionSide = 600;
    c.secondarySide = 1280;
    c.responseThreshold = 60.0;
    c.responseStep = 1;
    c.targetFeatureCount = 2560;
    c.gridCells = 8;
    c.featuresPerCell = 48;
    c.minChecks = 200;
    c.maxChecks = 780;
    c.maxMatchesPerPair = 30;
    c.maxDescriptorDistance = 0.4;
    c.reserved1 = 0.34;
    c.ratio = 0.74;
    c.reserved2 = 0.79;
    c.maxHammingDistance = 69;
    c.hammingRatio = 0.78;
    c.minContrast = 8.0;
    c.edgeRatio = 2.87;
    c.maxOffset = 1.0;
    c.ransacConfigured = true;
    writeVerificationDefaults(c);
    c.reserved3 = 0.12;
    c.reservedFlag1 = true;
    c.reservedFlag2 = true;
    c.reserved4 = 5.0;
    c.reserved5 = 1.5;
    for (int i = 0; i < 4; ++i) {
        c.distortionBoundsStandard[i] = 0.1;
        c.distortionBoundsFisheye[i] = 0.5;
        c.distortionBoundsOther[i] = 0.8;
    }
    c.shiftBoundStandard = 0.02;
    c.shiftBoundFisheye = 0.1;
    c.shiftBoundOther = 0.1;
    c.reservedCount1 = 64;
    c.reservedCount2 = 200;
    c.reservedCount3 = 100;
    c.reserved6 = 0.2;
    c.reservedCount4 = 10000;
    // The sizes and counts above equal row 1 of kQualityRows, so choosing level 1 on a fresh
    // record reports no change. Edit both places together.
    c.quality = 1;
}

namespace {

struct QualityRow {
    int32_t maxDetectionSide, secondarySide, targetFeatureCount, featuresPerCell, maxChecks, maxMatchesPerPair;
};
// Levels 0 (low, fast) to 3 (highest, slow).
constexpr QualityRow kQualityRows[4] = {
    {540, 960, 1500, 25, 480, 15},
    {600, 1280, 2560, 48, 780, 30},
    {640, 1440, 3200, 48, 960, 32},
    {680, 1600, 4000, 64, 1440, 48},
};

} // namespace

bool SetRegistrationQuality(_REGISTRATION_CONFIG* c, int32_t level)
{
    // Taken before anything is written, because the result compares these four with the new
    // values.
    const int32_t side = c->maxDetectionSide, secondary = c->secondarySide;
    const int32_t matches = c->maxMatchesPerPair, target = c->targetFeatureCount;

    c->quality = level;
    // Must come before the level branches: level -1 overwrites two of these values, and going back
    // to a higher level restores 2000 and 1000 here.
    writeVerificationDefaults(*c);

    // An unknown level is still stored in quality, while the working sizes and counts stay as they
    // were.
    if (level < -1 || level > 3) {
        c->gridCells = 8;
        return false;
    }
    if (level >= 0) {
        const QualityRow& row = kQualityRows[level];
        c->maxDetectionSide = row.maxDetectionSide;
        c->secondarySide = row.secondarySide;
        c->responseStep = 1;
        c->targetFeatureCount = row.targetFeatureCount;
        c->featuresPerCell = row.featuresPerCell;
        c->minChecks = 200;
        c->maxChecks = row.maxChecks;
        c->maxMatchesPerPair = row.maxMatchesPerPair;
        c->responseThreshold = 60.0;
        c->ratio = 0.74;
        c->minContrast = 8.0;
        c->edgeRatio = 2.87;
        c->maxOffset = 1.0;
    } else {
        // This branch leaves responseThreshold, responseStep, minContrast, edgeRatio and maxOffset
        // as the record holds them.
        c->maxDetectionSide = 480;
        c->secondarySide = 500;
        c->targetFeatureCount = c->mode == 1 ? 1400 : 1000;
        // The cell count divides here; a record holding 0 (never a default)
        // is treated as the default grid instead of dividing by zero.
        uint32_t cells = c->gridCells > 0 ? uint32_t(c->gridCells) : 8u;
        // Integer division rounds down: with 8 cells a side, 1000 / 64 gives 15, and 1400 / 64 in
        // mode 1 gives 21.
        c->featuresPerCell = int32_t(uint32_t(c->targetFeatureCount) / (cells * cells));
        c->minChecks = 120;
        c->maxChecks = 225;
        c->maxMatchesPerPair = 12;
        c->ransacIterations = 1200;
        c->ransacIterationsFine = 650;
        c->ratio = 0.775;
    }
    c->gridCells = 8;
    // Only these four count as a change; a different featuresPerCell, maxChecks or ratio alone
    // would return false.
    return c->maxDetectionSide != side || c->secondarySide != secondary || c->maxMatchesPerPair != matches
        || c->targetFeatureCount != target;
}

} // namespace kvl
