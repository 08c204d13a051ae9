// The viewer settings record: defaults, the view derived from the panorama's
// extent, the output size rule and what survives the dialog's start.
#include "RecordFixture.h"
#include "webexport/ViewerProperties.h"
#include "webexport/ViewerSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using kvl::Settings;

namespace {

// gtest builds a new object for each test, so changes to the record end with the test. The members
// of Settings are static and outlive it, which is why SetUp points parcd at the new record and
// clears both flags.
class ViewerSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvl::parcd = &fixture.record;
        Settings::configFromProject = Settings::fovFromProject = false;
    }
    RecordFixture fixture;
};

TEST_F(ViewerSettings, DefaultsFollowTheRecord)
{
    Settings::initConfig();
    const kvl::_ViewerSettings& c = Settings::aconfig;
    EXPECT_EQ(c.TextColor, 0xFFFFFF);
    EXPECT_EQ(c.MouseMode, 1);
    EXPECT_EQ(c.TouchMode, 1);
    EXPECT_EQ(c.PanRate, 2.0);
    EXPECT_EQ(c.Restart, 5);
    EXPECT_EQ(c.MapZoom, 18);
    EXPECT_EQ(c.outputScale, 100);
    EXPECT_TRUE(c.AddGyro);
    EXPECT_TRUE(c.GyroButton);
    std::vector<int> types;
    Settings::initConfig(); // twice: still eight entries
    for (const auto& e : Settings::aconfig.contextMenu.entries) types.push_back(e.type);
    EXPECT_EQ(types, (std::vector<int>{1, 0, 2, 3, 0, 4, 0, 5}));

    // The gyro defaults depend on closed360. aconfig keeps its earlier values until initConfig
    // runs again, so the call has to follow the change.
    fixture.record.closed360 = 0;
    Settings::initConfig();
    EXPECT_FALSE(Settings::aconfig.AddGyro);
    EXPECT_FALSE(Settings::aconfig.GyroButton);
}

TEST_F(ViewerSettings, InitialViewFromExtentOrFromTheRecord)
{
    struct Case {
        double panEnd, tiltMin, tiltMax, hfov, hfovMin, hfovMax;
        double wantHfov, wantPan, wantMin, wantMax;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // An hfov of 0 or below asks for a derived view: pan becomes 180, the middle of 0 to 360, and
    // the limits become 5 and 140 instead of the record's 165. With 50 the record's own values
    // come through, pan 12 included. NaN counts as given too, since it is not below or equal to 0.
    const Case cases[] = {
        {360, -90, 90, 0, 5, 165, 90, 180, 5, 140},
        {360, -20, 20, 0, 5, 165, 60, 180, 5, 140},
        {360, -20, 20, -3, 5, 165, 60, 180, 5, 140},
        {360, -20, 20, 50, 100, 30, 50, 12, 100, 30}, // taken as is, min above max too
        {360, -20, 20, nan, 7, 8, nan, 12, 7, 8},
    };
    for (const Case& c : cases) {
        fixture.record.panEnd = c.panEnd;
        fixture.record.tiltMin = c.tiltMin;
        fixture.record.tiltMax = c.tiltMax;
        fixture.record.viewHfov = c.hfov;
        fixture.record.viewHfovMin = c.hfovMin;
        fixture.record.viewHfovMax = c.hfovMax;
        fixture.record.viewPan = 12;
        Settings::initFov();
        const kvl::_FovSettings& f = Settings::fovconfig;
        // NaN never compares equal, not even to itself, so it needs its own check.
        if (std::isnan(c.wantHfov)) EXPECT_TRUE(std::isnan(f.hfov));
        else EXPECT_NEAR(f.hfov, c.wantHfov, 1e-9);
        EXPECT_EQ(f.pan, c.wantPan);
        EXPECT_EQ(f.hfovMin, c.wantMin);
        EXPECT_EQ(f.hfovMax, c.wantMax);
    }
}

TEST_F(ViewerSettings, OutputDimensionRoundsHalfUp)
{
    kvl::ViewerProperties props;
    props.imageWidth = 1001;
    props.imageHeight = 5;
    int w = 0, h = 0;
    // 95 percent of 1001 is 950.95, which gives 951. Below, 10 percent of 5 is exactly 0.5 and
    // must give 1, not 0.
    Settings::outputDimension(95.0f, props, w, h);
    EXPECT_EQ(w, 951);
    Settings::outputDimension(10.0f, props, w, h);
    EXPECT_EQ(h, 1);
    Settings::outputDimension(100.0f, props, w, h);
    EXPECT_EQ(w, 1001);
    EXPECT_EQ(h, 5);
}

TEST_F(ViewerSettings, RestoredBlobSurvivesOneDialogStart)
{
    Settings::initConfig();
    Settings::aconfig.Restart = 42;
    // The blob is released by freeBinaryConfig, so it has to be read back before that call.
    uint8_t* blob = Settings::getConfigAsBinary();
    Settings::setConfigFromBinary(blob);
    Settings::freeBinaryConfig();
    EXPECT_TRUE(Settings::configFromProject);
    // The first init sees configFromProject, keeps the restored 42 and clears the flag. The second
    // finds it cleared and returns Restart to its default of 5.
    Settings::init(&fixture.record);
    EXPECT_EQ(Settings::aconfig.Restart, 42);
    EXPECT_FALSE(Settings::configFromProject);
    Settings::init(&fixture.record);
    EXPECT_EQ(Settings::aconfig.Restart, 5);
}

} // namespace
