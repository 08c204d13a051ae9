/*
 * Checks how a new PanoramaOptions fills itself from the global settings record, what reset()
 * restores and what it leaves alone, and how lens modes map to their stored numbers. The first two
 * tests call builtInSettings() before they construct an object, because a new object takes its
 * values from globalConfig at that moment. The lens mode test needs no settings.
 */
#include "project/PanoramaOptions.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kvl;

namespace {

// The values the main window stores into the settings record at start-up.
void builtInSettings()
{
    globalConfig.defaultFocalLength = 40.0;
    globalConfig.defaultFilmWidth = 36.0;
    globalConfig.defaultFilmHeight = 24.0;
    globalConfig.optionDefaultHalf = 0.5;
    const int32_t d1[4] = {0, 1, 0, 0}, d2[4] = {1, 1, 1, 1};
    std::memcpy(globalConfig.optionDefaults1, d1, sizeof d1);
    std::memcpy(globalConfig.optionDefaults2, d2, sizeof d2);
    globalConfig.exposureAutoMatch = 1;
    globalConfig.interpolation = 1;
    globalConfig.fillGaps = 2;
}

TEST(PanoramaOptions, NewProjectTakesTheSettings)
{
    builtInSettings();
    PanoramaOptions o;
    EXPECT_DOUBLE_EQ(o.config.focalLength, 40.0);
    EXPECT_DOUBLE_EQ(o.focalLengthSetting, 40.0);
    EXPECT_DOUBLE_EQ(o.config.filmWidth, 36.0);
    EXPECT_DOUBLE_EQ(o.config.filmHeight, 24.0);
    EXPECT_TRUE(o.config.verticalCentreSet);
    EXPECT_FALSE(o.config.spherical);
    EXPECT_EQ(o.lensMode, 1);
    EXPECT_EQ(o.falloffMode, 1);
    EXPECT_EQ(o.pixelType, 4);
    EXPECT_DOUBLE_EQ(o.renderScale, 1.0);
    EXPECT_DOUBLE_EQ(o.viewHfovMin, 5.0);
    EXPECT_DOUBLE_EQ(o.viewHfovMax, 165.0);
    EXPECT_FALSE(o.flatView.isSet);
    EXPECT_EQ(o.config.interpolation, 1);
    EXPECT_TRUE(o.config.expMatch);
    EXPECT_EQ(o.config.autoWhiteLevel, 255);
    EXPECT_EQ(o.workMegapixels, 255);
    EXPECT_EQ(std::memcmp(&o.registration, &GlobalRegConfig, sizeof o.registration), 0);
}

TEST(PanoramaOptions, ResetDropsBlobsButKeepsTheWorkingScale)
{
    builtInSettings();
    PanoramaOptions o;
    // The first four bytes give the blob's whole length, here 8 on a little-endian machine, and
    // the rest is content.
    o.viewerSettingsBlob = new uint8_t[8]{8, 0, 0, 0, 1, 2, 3, 4};
    o.viewerFovBlob = new uint8_t[4]{4, 0, 0, 0};
    o.flatView.isSet = true;
    o.workScale = 0.7071;
    // Moved away from 40.0, so the last check shows that reset() takes the settings again.
    o.config.focalLength = 12.0;
    o.reset();
    EXPECT_EQ(o.viewerSettingsBlob, nullptr);
    EXPECT_EQ(o.viewerFovBlob, nullptr);
    EXPECT_FALSE(o.flatView.isSet);
    EXPECT_DOUBLE_EQ(o.workScale, 0.7071);
    EXPECT_DOUBLE_EQ(o.config.focalLength, 40.0);
}

TEST(PanoramaOptions, LensModeStoredForm)
{
    const int32_t internal[] = {0, 1, 2, 3, kLensStrongDistortion};
    // Paired by index with the row above: strong distortion is stored as 2, which pushes internal
    // 2 and 3 up to 3 and 4.
    const int32_t stored[] = {0, 1, 3, 4, 2};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(lensModeToStored(internal[i]), stored[i]);
        EXPECT_EQ(lensModeFromStored(stored[i]), internal[i]);
    }
}

} // namespace
