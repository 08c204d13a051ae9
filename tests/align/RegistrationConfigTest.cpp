/*
 * Pins down what SetRegistrationQuality writes into a registration configuration and what it
 * leaves alone. The tests start from a fresh copy of the defaults, disturb chosen fields, apply a
 * level and compare the fields afterwards. The return value tells whether the level changed the
 * working sizes: it is false both for a level already in force and for an unknown one. Two tables
 * hold the expected numbers, so a change to a preset has to be made here as well.
 */
#include "align/RegistrationConfig.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kvl;

namespace {

_REGISTRATION_CONFIG defaults()
{
    // Resets the shared global first, then returns it by value, so a test edits its own copy and
    // leaves nothing behind for the next.
    InitRegistrationConfig();
    return GlobalRegConfig;
}

TEST(RegistrationConfig, DefaultsAreLevelOne)
{
    _REGISTRATION_CONFIG c = defaults();
    EXPECT_EQ(c.maxDetectionSide, 600);
    EXPECT_EQ(c.maxMatchesPerPair, 30);
    EXPECT_EQ(c.quality, 1);
    EXPECT_DOUBLE_EQ(c.edgeRatio, 2.87);
    EXPECT_DOUBLE_EQ(c.shiftBoundStandard, 0.02);
    // Applying the level the defaults already hold changes nothing that counts.
    _REGISTRATION_CONFIG again = c;
    EXPECT_FALSE(SetRegistrationQuality(&again, 1));
    // Compares the whole struct, so a write to a field no test names shows up too.
    EXPECT_EQ(std::memcmp(&again, &c, sizeof c), 0);
    EXPECT_TRUE(SetRegistrationQuality(&again, 2));
    EXPECT_EQ(again.targetFeatureCount, 3200);
}

// Rows are filled by position; changed is the expected return value, and mode is set before the
// level is applied.
struct LevelCase {
    int32_t level, mode;
    bool changed;
    int32_t side, target, perCell;
};

TEST(RegistrationConfig, QualityLevels)
{
    const LevelCase cases[] = {
        {0, 0, true, 540, 1500, 25},
        {3, 0, true, 680, 4000, 64},
        {-1, 1, true, 480, 1400, 21},
        {-1, 0, true, 480, 1000, 15},
        {7, 0, false, 600, 2560, 48},  // unknown level: working sizes untouched
        {-2, 0, false, 600, 2560, 48},
    };
    for (const auto& k : cases) {
        _REGISTRATION_CONFIG c = defaults();
        c.mode = k.mode;
        EXPECT_EQ(SetRegistrationQuality(&c, k.level), k.changed) << k.level;
        // The requested level is stored even when it is unknown: 7 returns false yet quality reads
        // 7.
        EXPECT_EQ(c.quality, k.level);
        EXPECT_EQ(c.maxDetectionSide, k.side) << k.level;
        EXPECT_EQ(c.targetFeatureCount, k.target) << k.level;
        EXPECT_EQ(c.featuresPerCell, k.perCell) << k.level;
        EXPECT_EQ(c.gridCells, 8);
    }
}

TEST(RegistrationConfig, LowestLevelTwiceReportsNoChangeAndKeepsDetectorValues)
{
    _REGISTRATION_CONFIG c = defaults();
    // Set before the first call, so both calls have to leave it alone.
    c.responseThreshold = 42.0;
    EXPECT_TRUE(SetRegistrationQuality(&c, -1));
    EXPECT_FALSE(SetRegistrationQuality(&c, -1));
    EXPECT_DOUBLE_EQ(c.responseThreshold, 42.0);
    EXPECT_EQ(c.ransacIterations, 1200);
}

TEST(RegistrationConfig, ZeroGridNeverDivides)
{
    _REGISTRATION_CONFIG c = defaults();
    c.gridCells = 0;
    SetRegistrationQuality(&c, -1);
    // 15 is 1000 features over 8 x 8 cells, rounded down, so the zero grid passed in has no part
    // in it.
    EXPECT_EQ(c.featuresPerCell, 15);
    EXPECT_EQ(c.gridCells, 8);
}

struct PresetRow {
    int32_t level, side, secondary, perCell, minChecks, maxChecks, matches;
    double ratio;
};

// Every level writes its whole row, resets the verification values, and
// leaves the fields no level owns as they were.
TEST(RegistrationConfig, PresetRowsAndUntouchedFields)
{
    const PresetRow rows[] = {
        {-1, 480, 500, 15, 120, 225, 12, 0.775}, {0, 540, 960, 25, 200, 480, 15, 0.74},
        {1, 600, 1280, 48, 200, 780, 30, 0.74},  {2, 640, 1440, 48, 200, 960, 32, 0.74},
        {3, 680, 1600, 64, 200, 1440, 48, 0.74},
    };
    for (const PresetRow& r : rows) {
        _REGISTRATION_CONFIG c = defaults();
        // Values picked to differ from what a level writes, so that a reset and an untouched field
        // can be told apart below.
        c.maxDescriptorDistance = 0.123;
        c.maxHammingDistance = 5;
        c.ransacConfigured = false;
        c.distortionBoundsFisheye[2] = 9.0;
        c.reservedCount4 = 77;
        c.ransacToleranceA = 0.5;
        c.ransacSkipCoarse = true;
        c.minContrast = 3.0;
        SetRegistrationQuality(&c, r.level);
        EXPECT_EQ(c.maxDetectionSide, r.side) << r.level;
        EXPECT_EQ(c.secondarySide, r.secondary) << r.level;
        EXPECT_EQ(c.featuresPerCell, r.perCell) << r.level;
        EXPECT_EQ(c.minChecks, r.minChecks) << r.level;
        EXPECT_EQ(c.maxChecks, r.maxChecks) << r.level;
        EXPECT_EQ(c.maxMatchesPerPair, r.matches) << r.level;
        EXPECT_DOUBLE_EQ(c.ratio, r.ratio) << r.level;
        EXPECT_EQ(c.responseStep, 1);
        // Level -1 keeps the detector values it found.
        EXPECT_DOUBLE_EQ(c.minContrast, r.level == -1 ? 3.0 : 8.0) << r.level;
        EXPECT_DOUBLE_EQ(c.ransacToleranceA, 0.015);
        EXPECT_FALSE(c.ransacSkipCoarse);
        EXPECT_EQ(c.ransacIterationsFine, r.level == -1 ? 650 : 1000);
        EXPECT_DOUBLE_EQ(c.maxDescriptorDistance, 0.123);
        EXPECT_EQ(c.maxHammingDistance, 5);
        EXPECT_FALSE(c.ransacConfigured);
        EXPECT_DOUBLE_EQ(c.distortionBoundsFisheye[2], 9.0);
        EXPECT_EQ(c.reservedCount4, 77);
    }
    // An unknown level resets only the verification values and the grid.
    _REGISTRATION_CONFIG c = defaults();
    c.ransacToleranceA = 0.5;
    // Stays 3 although the grid goes from 4 back to 8: an unknown level does not work out the cell
    // quota again.
    c.featuresPerCell = 3;
    c.gridCells = 4;
    EXPECT_FALSE(SetRegistrationQuality(&c, 7));
    EXPECT_DOUBLE_EQ(c.ransacToleranceA, 0.015);
    EXPECT_EQ(c.featuresPerCell, 3);
    EXPECT_EQ(c.gridCells, 8);
}

} // namespace
