#include "align/RegistrationConfig.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kvl;

namespace {

_REGISTRATION_CONFIG defaults()
{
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
    EXPECT_EQ(std::memcmp(&again, &c, sizeof c), 0);
    EXPECT_TRUE(SetRegistrationQuality(&again, 2));
    EXPECT_EQ(again.targetFeatureCount, 3200);
}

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
    EXPECT_EQ(c.featuresPerCell, 15);
    EXPECT_EQ(c.gridCells, 8);
}

} // namespace
