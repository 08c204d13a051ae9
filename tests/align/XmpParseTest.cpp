// The GPano pose in XMP packets: element and attribute forms, which wins,
// what counts as found, and attribute values that must not be taken from
// elsewhere in the packet.
#include "align/XmpParse.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

using kvl::XmpParse::getGPanoPose;

namespace {

constexpr double kUntouched = 1234.5;

struct Case {
    const char* name;
    const char* packet;
    bool result;
    double heading, pitch, roll; // kUntouched: not written
};

const Case kCases[] = {
    {"elements", "<x><GPano:PoseRollDegrees>-3.5</GPano:PoseRollDegrees>"
                 "<GPano:PosePitchDegrees> 2e1</GPano:PosePitchDegrees>"
                 "<GPano:PoseHeadingDegrees>+90.25</GPano:PoseHeadingDegrees></x>",
     true, 90.25, 20.0, -3.5},
    {"attributes", "<rdf:Description GPano:PosePitchDegrees=\"12.25\" GPano:PoseRollDegrees = \"-0.5\""
                   " GPano:PoseHeadingDegrees=\"180\"/>",
     true, 180.0, 12.25, -0.5},
    {"single quotes", "<d GPano:PoseRollDegrees='1.5' GPano:PosePitchDegrees='-7' GPano:FullPanoWidthPixels=\"8000\"/>",
     true, kUntouched, -7.0, 1.5},
    // The quoted value of another attribute is never taken for this one.
    {"no quote after the name", "<d GPano:PoseRollDegrees=1.5 GPano:PosePitchDegrees=\"4\" x=\"9\"/>",
     false, kUntouched, 4.0, kUntouched},
    {"element wins", "<d GPano:PoseRollDegrees=\"7\" GPano:PosePitchDegrees=\"8\"/>"
                     "<GPano:PoseRollDegrees>1</GPano:PoseRollDegrees><GPano:PosePitchDegrees>2</GPano:PosePitchDegrees>",
     true, kUntouched, 2.0, 1.0},
    {"pitch missing", "<GPano:PoseRollDegrees>3</GPano:PoseRollDegrees><GPano:PoseHeadingDegrees>45</GPano:PoseHeadingDegrees>",
     false, 45.0, kUntouched, 3.0},
    {"no number reads 0", "<GPano:PoseRollDegrees>n/a</GPano:PoseRollDegrees><d GPano:PosePitchDegrees=\"\"/>",
     true, kUntouched, 0.0, 0.0},
    // The number ends with the quotes, not with whatever follows them.
    {"value ends at the quote", "<d GPano:PoseRollDegrees=\"\" GPano:PosePitchDegrees='5'e3/>",
     true, kUntouched, 5.0, 0.0},
    {"a longer name is another attribute", "<d XGPano:PoseRollDegrees=\"9\" GPano:PoseRollDegreesX=\"8\""
                                           " GPano:PosePitchDegrees=\"1\"/>",
     false, kUntouched, 1.0, kUntouched},
    {"empty", "", false, kUntouched, kUntouched, kUntouched},
};

} // namespace

TEST(XmpParse, GPanoPoseForms)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        double heading = kUntouched, pitch = kUntouched, roll = kUntouched;
        EXPECT_EQ(getGPanoPose(c.packet, heading, pitch, roll), c.result);
        EXPECT_EQ(heading, c.heading);
        EXPECT_EQ(pitch, c.pitch);
        EXPECT_EQ(roll, c.roll);
    }
}

TEST(XmpParse, NumbersUseThePointWhateverTheLocale)
{
    // A locale with a decimal comma, where one is installed.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    double heading = 0, pitch = 0, roll = 0;
    EXPECT_TRUE(getGPanoPose("<d GPano:PoseRollDegrees=\"-3.75\" GPano:PosePitchDegrees=\"0.5\"/>", heading, pitch, roll));
    EXPECT_EQ(roll, -3.75);
    EXPECT_EQ(pitch, 0.5);
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!comma) GTEST_SKIP() << "no locale with a decimal comma installed";
}

TEST(XmpParse, ValuesAtTheEndOfThePacket)
{
    // Keys and values cut off by the packet's end read what is there.
    double heading = 0, pitch = 0, roll = 0;
    EXPECT_TRUE(getGPanoPose("<GPano:PosePitchDegrees>1.25<GPano:PoseRollDegrees>-2", heading, pitch, roll));
    EXPECT_EQ(pitch, 1.25);
    EXPECT_EQ(roll, -2.0);
    pitch = roll = 9;
    EXPECT_FALSE(getGPanoPose("<GPano:PosePitchDegrees>1 GPano:PoseRollDegrees=\"4", heading, pitch, roll));
    EXPECT_EQ(roll, 9.0);
    // A very long run of digits is read only up to the bound.
    const std::string longValue = "<GPano:PoseRollDegrees>" + std::string(100000, '1') + "<GPano:PosePitchDegrees>0";
    EXPECT_TRUE(getGPanoPose(longValue, heading, pitch, roll));
    EXPECT_TRUE(std::isfinite(roll));
}
