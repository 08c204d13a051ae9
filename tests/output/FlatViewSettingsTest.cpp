// The flat view's lists and arithmetic without widgets: the interpolation
// list, the last-used list (match, insertion, compaction, texts, the
// settings-file text), the preview's view size, the joystick drag, the
// result view's zoom steps, the rating and the save dialog's size classes.
#include "output/FlatViewGeometry.h"
#include "output/FlatViewSettings.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace flatview;
using kvl::ProjectionSettings;

namespace {

// Fills the angles a planar view is compared by. Size limits and interpolation keep their
// defaults, so two calls with equal arguments match under sameView until a test changes a field.
ProjectionSettings planar(double pan, double tilt, double hfov)
{
    ProjectionSettings s;
    s.kind = kPlanar;
    s.pan = pan;
    s.tilt = tilt;
    s.hfov = hfov;
    s.isSet = true;
    return s;
}

// The tilt and zoom go into the planet's own fields; the planar tilt and hfov stay at their
// defaults.
ProjectionSettings planet(double pan, double tilt, double zoom)
{
    ProjectionSettings s;
    s.kind = kLittlePlanet;
    s.pan = pan;
    s.planetTilt = tilt;
    s.planetZoom = zoom;
    s.isSet = true;
    return s;
}

} // namespace

// Thirteen modes share eight list entries, so only the way from index to mode and back is
// lossless. Mode 5, for example, shows as entry 1, which reads back as mode 1.
TEST(FlatViewInterpolation, ListPositionsAndModesMapBothWays)
{
    const int indexOfMode[] = {0, 1, 1, 2, 3, 1, 4, 5, 6, 1, 1, 1, 7};
    for (int mode = 0; mode <= 12; ++mode)
        EXPECT_EQ(interpolationIndex(mode), indexOfMode[mode]) << mode;
    // Modes outside 0 to 12 fall back to entry 1, as do those inside the range that have no entry
    // of their own.
    for (int mode : {-1, 13, 1000})
        EXPECT_EQ(interpolationIndex(mode), 1) << mode;
    const int modeOfIndex[] = {0, 1, 3, 4, 6, 7, 8, 12};
    // The table above holds eight modes, so a larger kInterpolationEntries needs more values
    // there.
    for (int index = 0; index < kInterpolationEntries; ++index) {
        EXPECT_EQ(interpolationMode(index), modeOfIndex[index]);
        EXPECT_EQ(interpolationIndex(interpolationMode(index)), index) << "round trip";
    }
    EXPECT_EQ(interpolationMode(-1), 1);
    EXPECT_EQ(interpolationMode(8), 1);
    EXPECT_STREQ(interpolationText(7), "Keine (NN)");
}

// Each case changes one field of a fresh copy of the base view and says whether the two still
// count as the same. Fields belonging to the other view type, the valid-area switch and the set
// flag must not matter.
TEST(FlatViewLastUsed, OnlyTheFieldsOfTheViewTypeDecideAMatch)
{
    const ProjectionSettings base = planar(100, 0, 90);
    struct Case {
        const char* what;
        void (*change)(ProjectionSettings&);
        bool same;
    };
    const Case cases[] = {
        {"pan", [](ProjectionSettings& s) { s.pan += 0.0001; }, false},
        {"tilt", [](ProjectionSettings& s) { s.tilt = 1; }, false},
        {"hfov", [](ProjectionSettings& s) { s.hfov = 91; }, false},
        {"width", [](ProjectionSettings& s) { s.maxWidth = 1000; }, false},
        {"height", [](ProjectionSettings& s) { s.maxHeight = 1000; }, false},
        {"interpolation", [](ProjectionSettings& s) { s.interpolation = 12; }, false},
        {"type", [](ProjectionSettings& s) { s.kind = kPlanarUpright; }, false},
        {"planet tilt of a planar view", [](ProjectionSettings& s) { s.planetTilt = 10; }, true},
        {"zoom of a planar view", [](ProjectionSettings& s) { s.planetZoom = 50; }, true},
        {"valid area", [](ProjectionSettings& s) { s.validAreaOnly = !s.validAreaOnly; }, true},
        {"set flag", [](ProjectionSettings& s) { s.isSet = false; }, true},
    };
    for (const Case& c : cases) {
        ProjectionSettings other = base;
        c.change(other);
        EXPECT_EQ(sameView(base, other), c.same) << c.what;
    }
    ProjectionSettings p = planet(10, 80, 20), q = p;
    q.tilt = 45;
    q.hfov = 12;
    EXPECT_TRUE(sameView(p, q)) << "a planet ignores the planar angles";
    // The changed tilt and hfov are still in place, so the zoom, 21 against 20, is what breaks the
    // match.
    q.planetZoom = 21;
    EXPECT_FALSE(sameView(p, q));
}

// The steps build on one list: fill it, push out the oldest, repeat an entry, then insert a view
// not marked as set. The return value tells whether the list changed.
TEST(FlatViewLastUsed, InsertionPutsNewViewsOnTopAndDropsTheOldest)
{
    ProjectionSettings list[kLastUsedCount];
    for (int i = 0; i < kLastUsedCount; ++i)
        EXPECT_TRUE(insertLastUsed(list, planar(10.0 * (i + 1), 0, 90)));
    // 40, 30, 20, 10: a fifth drops 10.
    EXPECT_TRUE(insertLastUsed(list, planar(50, 0, 90)));
    const double pans[] = {50, 40, 30, 20};
    for (int i = 0; i < kLastUsedCount; ++i) {
        EXPECT_TRUE(list[i].isSet);
        EXPECT_EQ(list[i].pan, pans[i]);
    }
    // A view equal to entry 3 changes nothing, not even the order.
    EXPECT_FALSE(insertLastUsed(list, planar(30, 0, 90)));
    for (int i = 0; i < kLastUsedCount; ++i)
        EXPECT_EQ(list[i].pan, pans[i]);
    // No entry has pan 1, so this counts as new; the cleared flag on the argument does not stop
    // the insertion.
    ProjectionSettings unset = planar(1, 2, 3);
    unset.isSet = false;
    EXPECT_TRUE(insertLastUsed(list, unset));
    EXPECT_TRUE(list[0].isSet) << "the inserted copy is marked set";
}

// Each entry's pan is its starting position counted from 1, so the pans afterwards show which
// entry moved where. With entries 2 and 4 set, the first two slots must hold pans 2 and 4.
TEST(FlatViewLastUsed, CompactionKeepsTheOrderOfTheSetEntries)
{
    struct Case {
        bool set[4];
        bool expected[4];
        double firstPans[2];
    };
    const Case cases[] = {
        {{true, false, true, false}, {true, true, false, false}, {1, 3}},
        {{false, false, false, true}, {true, false, false, false}, {4, 0}},
        {{false, true, false, true}, {true, true, false, false}, {2, 4}},
        {{true, true, true, true}, {true, true, true, true}, {1, 2}},
    };
    for (const Case& c : cases) {
        ProjectionSettings list[kLastUsedCount];
        for (int i = 0; i < kLastUsedCount; ++i) {
            list[i] = planar(i + 1, 0, 90);
            list[i].isSet = c.set[i];
        }
        compactLastUsed(list);
        for (int i = 0; i < kLastUsedCount; ++i)
            EXPECT_EQ(list[i].isSet, c.expected[i]) << i;
        EXPECT_EQ(list[0].pan, c.firstPans[0]);
        // With a single set entry the second slot is unset and its pan is not specified; the 0 in
        // that case is only a filler.
        if (c.expected[1])
            EXPECT_EQ(list[1].pan, c.firstPans[1]);
    }
}

// The list text leaves out the size limits, which appear in the tooltip alone. A planet's text
// takes its own tilt and zoom, and angles are shown without decimals: 12.4 becomes 12°.
TEST(FlatViewLastUsed, TextsAndTheSettingsFileFormSurviveARestart)
{
    ProjectionSettings p = planar(100, 0, 90);
    p.maxWidth = 2400;
    p.maxHeight = 1500;
    EXPECT_EQ(lastUsedText(p), QStringLiteral("Planar, 100°/0°, FoV: 90°"));
    EXPECT_EQ(lastUsedToolTip(p), QStringLiteral("Planar, 100°/0°, FoV: 90°, 2400x1500 Pixel"));
    ProjectionSettings q = planet(12.4, 90, 10);
    EXPECT_EQ(lastUsedText(q), QStringLiteral("LittlePlanet, 12°/90°, Zoom: 10"));

    ProjectionSettings back;
    back.fromString(p.toString());
    EXPECT_TRUE(back.isSet);
    // This covers more than the texts do: sameView also compares width, height and interpolation,
    // so the string has to carry those too.
    EXPECT_TRUE(sameView(back, p));
    EXPECT_EQ(lastUsedText(back), lastUsedText(p));
}

// The frame takes one pixel on each side, so 602 x 402 leaves 600 x 400. A 2400 x 1500 target
// fills the width, 600 * 1500 / 2400 = 375 rows; turned upright it fills the height, 400 * 1500 /
// 2400 = 250 columns.
TEST(FlatViewGeometry, PreviewViewKeepsTheTargetsAspectInsideTheFrame)
{
    struct Case {
        int cw, ch, width, height;
        QSize view;
    };
    const Case cases[] = {
        {602, 402, 2400, 1500, QSize(600, 375)},
        {602, 402, 1500, 2400, QSize(250, 400)},
        {402, 402, 2400, 2400, QSize(400, 400)},
    };
    for (const Case& c : cases) {
        const QSize v = previewViewSize(c.cw, c.ch, c.width, c.height);
        EXPECT_EQ(v, c.view) << c.width << "x" << c.height;
    }
    // The view is centred: 602 x 402 draws 600 x 375 at (1, 14).
    EXPECT_EQ((602 - 600 - 1) / 2 + 1, 1);
    // Integer division: 26 / 2 + 1 = 14, while the width gives 1 / 2 + 1 = 1.
    EXPECT_EQ((402 - 375 - 1) / 2 + 1, 14);
}

// The arguments are the drag in pixels, the field of view and the elapsed milliseconds. The drag
// is limited to 200 px either way, so -300 px over half a second gives -200 / 200 * 90 * 0.5 =
// -45. Wrapped pans lie from 0 up to but not including 360.
TEST(FlatViewGeometry, TheDragSteersLikeAJoystick)
{
    EXPECT_DOUBLE_EQ(panDelta(100, 90, 1000), 45.0) << "100 px: half the field of view per second";
    EXPECT_DOUBLE_EQ(panDelta(200, 90, 1000), 90.0);
    EXPECT_DOUBLE_EQ(panDelta(300, 90, 1000), 90.0) << "300 px counts as 200";
    EXPECT_DOUBLE_EQ(panDelta(-300, 90, 500), -45.0);
    EXPECT_DOUBLE_EQ(panDelta(0, 90, 1000), 0.0);
    EXPECT_DOUBLE_EQ(wrapPan(370), 10);
    EXPECT_DOUBLE_EQ(wrapPan(360), 0);
    EXPECT_DOUBLE_EQ(wrapPan(-10), 350);

    struct Case {
        int dx, dy;
        PanDirection direction;
    };
    // The last four cases pin the border between straight and diagonal, a ratio of four: 41 is
    // more than 4 * 10 and 40 is not; 10 is more than 4 * 2 but not more than 4 * 3. Positive dy
    // points down.
    const Case cases[] = {
        {50, 0, PanDirection::Right},     {-50, 0, PanDirection::Left},      {0, 50, PanDirection::Down},
        {0, -50, PanDirection::Up},       {50, 50, PanDirection::RightDown}, {-50, 50, PanDirection::LeftDown},
        {50, -50, PanDirection::RightUp}, {-50, -50, PanDirection::LeftUp},  {41, 10, PanDirection::Right},
        {40, 10, PanDirection::RightDown}, {3, 10, PanDirection::RightDown}, {2, 10, PanDirection::Down},
    };
    for (const Case& c : cases)
        EXPECT_EQ(panDirection(c.dx, c.dy), c.direction) << c.dx << "," << c.dy;
}

// 4096 stands for 1:1. A step n from 0 up gives 4096 * (n + 1); a negative one divides by 1 - n
// and drops the fraction, so -2 gives 4096 / 3 = 1365 and -6 gives 4096 / 7 = 585.
TEST(FlatViewGeometry, ZoomStepsOfTheResultView)
{
    struct Case {
        int step;
        int fixedPoint;
        const char* label;
    };
    const Case cases[] = {
        {0, 4096, "Ansicht: 1:1"},  {1, 8192, "Ansicht: 1:2"},  {9, 40960, "Ansicht: 1:10"},
        {-1, 2048, "Ansicht: 2:1"}, {-2, 1365, "Ansicht: 3:1"}, {-6, 585, "Ansicht: 7:1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zoomStepSize(c.step), c.fixedPoint) << c.step;
        EXPECT_EQ(zoomLabelText(c.step), QString::fromUtf8(c.label));
    }
}

TEST(FlatViewGeometry, RatingFromTheAdvanceAtCentreAndCorner)
{
    struct Case {
        double d1, d2;
        const char* text;
    };
    // A high first value does not make up for a lower second one: 2.0 with 0.9 is only the second
    // grade. A NaN in either place must give the worst grade, even beside a 2.0.
    const Case cases[] = {
        {1.0, 1.0, "Sehr gut"},
        {2.0, 0.9, "Gut"},
        {0.9, 0.7, "Ausreichend (leicht interpoliert)"},
        {0.9, 0.6, "Schlecht (stark interpoliert bzw. vergrößert)"},
        {NAN, 2.0, "Schlecht (stark interpoliert bzw. vergrößert)"},
        {2.0, NAN, "Schlecht (stark interpoliert bzw. vergrößert)"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(ratingText(ratingIndex(c.d1, c.d2)), c.text) << c.d1 << " " << c.d2;
}

// The byte limits and the side limits are independent: 40000 x 1000 is small in bytes but too
// long, while 26000 x 27000 is the reverse. The first product in the table needs more than 32
// bits.
TEST(FlatViewGeometry, SaveSizeClassesAndVerticalFieldOfView)
{
    struct Case {
        int w, h, bpp;
        bool f1999, f3999, f30000, f65500;
    };
    const Case cases[] = {
        {2400, 1500, 4, false, false, false, false},
        // 32000 x 32000 x 6 bytes: 6,144,000,000 > 4,193,255,424.
        {32000, 32000, 8, true, true, true, false},
        // 4 bytes count as 3: 26000 x 27000 x 3 = 2,106,000,000 > 2,096,103,424.
        {26000, 27000, 4, true, false, false, false},
        {40000, 1000, 4, false, false, true, false},
        {70000, 100, 1, false, false, true, true},
    };
    for (const Case& c : cases) {
        const SaveSizeFlags f = saveSizeFlags(c.w, c.h, c.bpp);
        EXPECT_EQ(f.over1999MiB, c.f1999) << c.w << "x" << c.h;
        EXPECT_EQ(f.over3999MiB, c.f3999) << c.w << "x" << c.h;
        EXPECT_EQ(f.sideOver30000, c.f30000) << c.w << "x" << c.h;
        EXPECT_EQ(f.sideOver65500, c.f65500) << c.w << "x" << c.h;
    }
    EXPECT_NEAR(verticalFov(1000, 1000, 90), 90.0, 1e-9);
    // At 90 degrees the half width, 512, equals the distance to the picture plane, so the half
    // height gives atan(288 / 512) and about 58.7 degrees in full. Scaling the angle by the aspect
    // would give 50.6.
    EXPECT_NEAR(verticalFov(1024, 576, 90), 2 * std::atan(288.0 / 512.0) * 180 / M_PI, 1e-9);
}
