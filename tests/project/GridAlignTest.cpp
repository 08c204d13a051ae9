// Grid priors: cells of a shooting pattern, the poses they give the photos,
// the centring of an attached list and the stored grid block.
#include "project/GridAlign.h"

#include "core/Config.h"
#include "project/InputImage.h"
#include "project/ProjectFileStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

using namespace kvl;

namespace {

using Cell = std::pair<int32_t, int32_t>;

// Runs a lookup and packs its two output references into a pair, row first and column second, so
// that one comparison checks both. An image without a cell comes back as (-1, -1).
Cell cellOf(const GridAlign& g, int32_t index, int32_t images)
{
    Cell c;
    g.getGridPosition(index, images, c.first, c.second);
    return c;
}

// Builds an enabled grid and leaves the remaining fields at their constructor values. Order 0
// fills row by row and 1 column by column; direction 1 reverses every second line; corners 0 to 3
// are top left, bottom left, top right and bottom right.
GridAlign grid(int32_t rows, int32_t columns, int32_t order = 0, int32_t direction = 0, int32_t corner = 0)
{
    GridAlign g;
    g.enabled = true;
    g.rows = rows;
    g.columns = columns;
    g.order = order;
    g.direction = direction;
    g.startCorner = corner;
    return g;
}

// Each photo lives in its own heap object, so the raw pointers in the list stay valid while the
// owning vector grows. The list must not be used after this object is gone. The odd starting pose
// differs from what the grids here compute, which lets a test tell an untouched photo from a posed
// one.
struct Photos {
    std::vector<std::unique_ptr<InputImage>> owned;
    InputImages list;
    explicit Photos(int n, double yaw = 7.0)
    {
        for (int i = 0; i < n; ++i) {
            owned.push_back(std::make_unique<InputImage>());
            owned.back()->projection.yaw = yaw;
            owned.back()->projection.pitch = 3.0;
            owned.back()->projection.roll = 1.0;
            owned.back()->projection.fov = 50.0;
            list.push_back(owned.back().get());
        }
    }
    const tImageProjection& operator[](int i) const { return owned[std::size_t(i)]->projection; }
};

} // namespace

TEST(GridAlign, NewDocumentValues)
{
    // The flag is set before the object is built, and it is still set when reset() is expected to
    // bring metaData back to true.
    globalConfig.useOrientationMetadata = true;
    MetadataOrGridAlign g;
    EXPECT_FALSE(g.enabled);
    EXPECT_EQ(g.rows, 1);
    EXPECT_EQ(g.columns, 1);
    EXPECT_EQ(g.horizontalOverlap, 50.0);
    EXPECT_EQ(g.verticalDistance, 1.0);
    EXPECT_EQ(g.horizontalCenter, 180.0);
    EXPECT_TRUE(g.metaDataEnabled());
    // Set through the base reference, so the call has to reach the flag that the derived object
    // reports.
    GridAlign& base = g;
    base.setMetaDataEnabled(false);
    EXPECT_FALSE(g.metaDataEnabled());
    g.rows = 4;
    g.enabled = true;
    g.reset();
    EXPECT_EQ(g.rows, 1);
    EXPECT_FALSE(g.enabled);
    EXPECT_TRUE(g.metaData);
    // The flag is process-wide and outlives this test, so it is switched off for whatever runs
    // next.
    globalConfig.useOrientationMetadata = false;
}

TEST(GridAlign, CellsFollowOrderDirectionAndStartCorner)
{
    // Index 4 of a 2 x 3 row pattern is the middle of row 1, which is the same cell in both
    // directions; the turn case with index 3 tells them apart: row 3 / 3 = 1, run backwards,
    // starts at column 2. In the short row only five of the eight columns are in use, and
    // mirroring happens within those five, so the first photo lands in column 4 and not 7.
    struct Case {
        const char* name;
        int32_t rows, columns, order, direction, corner, images, index;
        Cell cell;
    } cases[] = {
        {"rows, constant", 2, 3, 0, 0, 0, 6, 4, {1, 1}},
        {"rows, alternating", 2, 3, 0, 1, 0, 6, 4, {1, 1}},
        {"rows, alternating, turn", 2, 3, 0, 1, 0, 6, 3, {1, 2}},
        {"bottom right", 2, 3, 0, 0, 3, 6, 0, {1, 2}},
        {"four photos", 2, 3, 0, 0, 0, 4, 3, {1, 0}},
        {"four photos, top right", 2, 3, 0, 0, 2, 4, 3, {1, 2}},
        {"columns, constant", 2, 3, 1, 0, 0, 6, 3, {1, 1}},
        {"columns, alternating", 2, 3, 1, 1, 0, 6, 3, {0, 1}},
        {"columns, bottom left", 2, 3, 1, 0, 1, 6, 0, {1, 0}},
        {"columns, top right", 2, 3, 1, 0, 2, 6, 0, {0, 2}},
        {"short row", 1, 8, 0, 0, 2, 5, 0, {0, 4}},
        {"before the pattern", 2, 3, 0, 0, 0, 6, -1, {-1, -1}},
        {"after the pattern", 2, 3, 0, 0, 0, 9, 6, {-1, -1}},
        {"past the list", 2, 3, 0, 0, 0, 4, 4, {-1, -1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cellOf(grid(c.rows, c.columns, c.order, c.direction, c.corner), c.index, c.images), c.cell)
            << c.name;

    GridAlign off = grid(2, 3);
    off.enabled = false;
    EXPECT_EQ(cellOf(off, 1, 6), Cell(-1, -1));
    GridAlign later = grid(2, 3);
    // Pattern positions count from the start image: index 7 is position 7 - 2 = 5, which is row 5
    // / 3 = 1 and column 5 % 3 = 2.
    later.startImage = 2;
    EXPECT_EQ(cellOf(later, 1, 8), Cell(-1, -1));
    EXPECT_EQ(cellOf(later, 2, 8), Cell(0, 0));
    EXPECT_EQ(cellOf(later, 7, 8), Cell(1, 2));
}

// On a full pattern every cell names the image that lies in it.
TEST(GridAlign, ImageIndexInvertsTheCellOnAFullPattern)
{
    for (int32_t order = 0; order < 2; ++order)
        for (int32_t direction = 0; direction < 2; ++direction)
            for (int32_t corner = 0; corner < 4; ++corner) {
                GridAlign g = grid(3, 4, order, direction, corner);
                // Starting at 1 with 14 images leaves one image before and one after the twelve
                // cells, so a lookup that forgets the start offset is off by one.
                g.startImage = 1;
                for (int32_t i = 1; i < 13; ++i) {
                    const Cell c = cellOf(g, i, 14);
                    // Begins at a value that is neither an index nor the -1 for an empty cell, so
                    // an output left unwritten fails the comparison.
                    int32_t back = -2;
                    g.getImageIdx(back, 14, c.first, c.second);
                    EXPECT_EQ(back, i) << "order " << order << " direction " << direction << " corner " << corner;
                }
                int32_t none = 0;
                GridAlign small = g;
                // On a full pattern this cell is the start cell for corner 3, yet with five images
                // it has to be empty for each corner, because the few images fill only part of the
                // rows or columns.
                small.getImageIdx(none, 5, 2, 3);
                EXPECT_EQ(none, -1) << "a cell beyond the list";
            }
}

// Rows times columns beyond 32 bits neither wraps nor loses the photos.
TEST(GridAlign, HugePatternsDoNotOverflow)
{
    // 65536 x 65536 is 2^32 and would wrap to 0 in 32 bits; 46341 is the smallest number whose
    // square, 2147488281, exceeds the largest int32_t.
    struct Case {
        int32_t rows, columns;
    } cases[] = {{65536, 65536}, {46341, 46341}, {3, std::numeric_limits<int32_t>::max()}};
    for (const Case& c : cases) {
        GridAlign g = grid(c.rows, c.columns);
        EXPECT_EQ(cellOf(g, 4, 6), Cell(0, 4)) << c.rows << " x " << c.columns;
        int32_t index = 0;
        g.getImageIdx(index, 6, 0, 5);
        EXPECT_EQ(index, 5);
        // The last cell's position lies far beyond six images, so the answer must be -1 and not a
        // wrapped index that happens to fall inside the list.
        g.getImageIdx(index, 6, c.rows - 1, c.columns - 1);
        EXPECT_EQ(index, -1);
        Photos p(6);
        g.horizontalMode = gdStretch360;
        g.updateGridImages(p.list, 40.0, 30.0);
        // The circle is divided among the six photos present, 360 / 6 = 60 degrees, and not among
        // the thousands of columns.
        EXPECT_NEAR(p[1].yaw - p[0].yaw, 60.0, 1e-9);
    }
}

TEST(GridAlign, PosesFromOverlapDistanceAndStretch)
{
    // With a field of view of 40, an overlap of 50% gives a step of 20 degrees, laid out
    // symmetrically about the centre of 180. Stretching four photos gives a step of 90 and puts
    // the first at half a step, 45.
    struct Case {
        const char* name;
        int32_t columns, hMode;
        double overlap, distance;
        std::vector<double> yaws;
    } cases[] = {
        {"overlap 50%", 3, gdOverlap, 50.0, 0.0, {160, 180, 200}},
        {"distance", 3, gdDistance, 0.0, 25.0, {155, 180, 205}},
        {"stretched over 360", 4, gdStretch360, 0.0, 0.0, {45, 135, 225, 315}},
    };
    for (const Case& c : cases) {
        GridAlign g = grid(1, c.columns);
        g.horizontalMode = c.hMode;
        g.horizontalOverlap = c.overlap;
        g.horizontalDistance = c.distance;
        g.rotation = -2.0;
        Photos p(c.columns);
        g.updateGridImages(p.list, 40.0, 30.0);
        for (int i = 0; i < c.columns; ++i) {
            EXPECT_NEAR(p[i].yaw, c.yaws[std::size_t(i)], 1e-9) << c.name << " photo " << i;
            EXPECT_NEAR(p[i].pitch, 0.0, 1e-9) << c.name;
            EXPECT_EQ(p[i].roll, -2.0) << c.name;
            EXPECT_EQ(p[i].fov, 40.0) << c.name;
        }
    }

    // Two rows 50% apart around a pitch centre of 10: pitches 17.5 and 2.5.
    GridAlign two = grid(2, 2);
    // The step comes from the vertical field of view, 30 x 0.5 = 15, so the rows lie 7.5 degrees
    // above and below the centre. Four cells leave the fifth photo outside the pattern.
    two.verticalCenter = 10.0;
    Photos p(5);
    two.updateGridImages(p.list, 40.0, 30.0);
    EXPECT_NEAR(p[0].pitch, 17.5, 1e-9);
    EXPECT_NEAR(p[3].pitch, 2.5, 1e-9);
    EXPECT_EQ(p[4].yaw, 7.0) << "a photo after the pattern keeps its pose";
    EXPECT_EQ(p[4].fov, 50.0);
}

// The bounds are reset for every call; a disabled grid, or one whose start
// image lies at or past the end, changes no photo (nor divides by zero).
TEST(GridAlign, BoundsResetAndPhotosOffThePatternUnchanged)
{
    struct Case {
        const char* name;
        bool enabled;
        int32_t startImage;
    } cases[] = {{"disabled", false, 0}, {"start at the end", true, 4}, {"start past the end", true, 9}};
    for (const Case& c : cases) {
        GridAlign g = grid(1, 4);
        g.enabled = c.enabled;
        g.startImage = c.startImage;
        // Stretching shares the circle among the photos on the pattern, and the two late starts
        // leave none to share it among.
        g.horizontalMode = gdStretch360;
        Photos p(4);
        g.updateGridImages(p.list, 40.0, 30.0);
        // Four photos take three entries each. The sizes are asserted, not just expected, because
        // the loop below indexes all twelve.
        ASSERT_EQ(g.lowerBounds.size(), 12u) << c.name;
        ASSERT_EQ(g.upperBounds.size(), 12u) << c.name;
        ASSERT_EQ(g.stepLimits.size(), 12u) << c.name;
        for (std::size_t i = 0; i < 12; ++i) {
            // For a double, min() is the smallest positive normal number, so the lowest value has
            // to be written as -max().
            EXPECT_EQ(g.lowerBounds[i], -std::numeric_limits<double>::max());
            EXPECT_EQ(g.upperBounds[i], std::numeric_limits<double>::max());
            EXPECT_EQ(g.stepLimits[i], -1.0);
        }
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(p[i].yaw, 7.0) << c.name;
            EXPECT_EQ(p[i].pitch, 3.0) << c.name;
            EXPECT_EQ(p[i].roll, 1.0) << c.name;
        }
    }
}

// Centring turns the attached photos so that the pattern's middle faces the
// centre: the middle column of an odd count, the middle of the two middle
// columns of an even one.
TEST(GridAlign, CentringTurnsTheMiddleToTheCentre)
{
    // For 10, 30, 50 and 70 the middle is 40 and moves to 180, a turn of 140 that leaves photo 1
    // at 170, ten degrees short of the centre. The seam case has 340 and 20 around 0, where a
    // plain average of the yaws would give 120.
    struct Case {
        const char* name;
        std::vector<double> yaws; // one photo per column
        double centre;
        int middle;          // photo whose yaw must end on the centre, or -1
        double middleOffset; // half a step for even counts
    } cases[] = {
        {"three columns", {100, 120, 140}, 180, 1, 0},
        {"five columns", {-60, -30, 0, 30, 60}, 90, 2, 0},
        {"one column", {250}, 180, 0, 0},
        {"four columns", {10, 30, 50, 70}, 180, 1, -10},
        {"across the seam", {340, 0, 20}, 180, 1, 0},
    };
    for (const Case& c : cases) {
        const int n = int(c.yaws.size());
        GridAlign g = grid(1, n);
        g.horizontalCenter = c.centre;
        Photos p(n);
        for (int i = 0; i < n; ++i)
            p.owned[std::size_t(i)]->projection.yaw = c.yaws[std::size_t(i)];
        std::vector<InputImage*> connected(p.list.begin(), p.list.end());
        g.imageList = &p.list;
        g.connectedList = &connected;
        g.centerHorizontal();
        const double got = p[c.middle].yaw;
        const double want = std::fmod(c.centre + c.middleOffset + 360.0, 360.0);
        // remainder() folds the difference into -180 to 180, so a result just under 360 still
        // counts as equal to 0.
        EXPECT_NEAR(std::remainder(got - want, 360.0), 0.0, 1e-9) << c.name;
        for (int i = 1; i < n; ++i)
            EXPECT_NEAR(std::remainder(p[i].yaw - p[i - 1].yaw - (c.yaws[std::size_t(i)] - c.yaws[std::size_t(i - 1)]),
                                       360.0),
                        0.0, 1e-9)
                << c.name << ": the photos turn together";
    }

    // A photo of the pattern missing from the connected list, or no list
    // attached, leaves everything as it is.
    GridAlign g = grid(1, 3);
    // At yaw 40 with the default centre of 180, even a partial turn would be visible. The third
    // photo is in the image list but not in the connected one.
    Photos p(3, 40.0);
    std::vector<InputImage*> connected{p.list[0], p.list[1]};
    g.imageList = &p.list;
    g.connectedList = &connected;
    g.centerHorizontal();
    EXPECT_EQ(p[1].yaw, 40.0);
    g.imageList = nullptr;
    g.centerHorizontal();
    EXPECT_EQ(p[1].yaw, 40.0);
}

// The settings are the project file's grid block: written, read into a
// document's object and written again, byte for byte.
TEST(GridAlign, SettingsTravelAsTheGridBlock)
{
    MetadataOrGridAlign g;
    g.enabled = true;
    g.rows = 3;
    g.columns = 8;
    g.horizontalMode = gdStretch360;
    g.verticalMode = gdDistance;
    g.verticalDistance = 22.5;
    g.horizontalCenter = 90.0;
    g.rotation = 1.5;
    g.startImage = 2;
    g.order = 1;
    g.direction = 1;
    g.startCorner = 3;
    g.metaData = true;
    // The reserved bytes get values other than zero so that a block which drops or clears them
    // shows up in the byte comparison.
    g.reservedByte = 7;
    g.reserved[5] = 0xA5;
    ProjectOutStream out;
    writeGridBlock(out, g);
    ASSERT_EQ(out.size(), std::size_t(kGridBlockBytes));
    int32_t columns = 0;
    // Pins the column count to byte 8 of the block. The round trip alone would not notice a writer
    // and a reader that changed their field order together. The copy avoids reading an int32_t
    // through a possibly misaligned pointer.
    std::memcpy(&columns, out.bytes().data() + 8, 4);
    EXPECT_EQ(columns, 8);

    MetadataOrGridAlign back;
    ProjectInStream in(out.bytes().data(), out.bytes().size());
    ASSERT_TRUE(readGridBlock(in, back));
    EXPECT_EQ(back.columns, 8);
    EXPECT_EQ(back.verticalDistance, 22.5);
    EXPECT_TRUE(back.metaDataEnabled());
    ProjectOutStream again;
    writeGridBlock(again, back);
    EXPECT_EQ(again.bytes(), out.bytes());
    // Image 2 is the first on the pattern, and 2 + 3 x 8 = 26 images fill it completely.
    EXPECT_EQ(cellOf(back, 2, 26), cellOf(g, 2, 26));
}
