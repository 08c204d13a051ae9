// The overlay rasteriser on a small image: the blend arithmetic, the
// anti-aliased and nearest dots, the line stepping that never draws the end
// point, dashes, inverting lines, filled rectangles with transparency,
// quarter circles and polygons with far corners.
#include "docview/LineDrawer.h"

#include <QImage>

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

using namespace kvl;

namespace {

constexpr uint32_t kGround = 0x40102030u; // a top byte that must survive
constexpr int kWhite = 0xffffff;

class Surface {
public:
    Surface(int w, int h, bool antiAlias) : image(w, h, QImage::Format_ARGB32), drawer(&image)
    {
        image.fill(kGround);
        drawer.antiAlias = antiAlias;
    }
    // The caller must keep x and y inside the image, as nothing checks them here. constScanLine
    // reads without detaching the image, and one Format_ARGB32 pixel fills one uint32_t, so x
    // indexes pixels directly.
    uint32_t at(int x, int y) const { return reinterpret_cast<const uint32_t*>(image.constScanLine(y))[x]; }
    // Pixels that differ from the ground.
    std::set<std::pair<int, int>> changed() const
    {
        // A pixel that was drawn but ended up with the ground's value is not listed, which is why
        // a fully transparent rectangle counts as no change.
        std::set<std::pair<int, int>> out;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (at(x, y) != kGround) out.insert({x, y});
        return out;
    }
    // The image must stay declared before the drawer: members are initialised in declaration
    // order, and the drawer's constructor receives the image's address.
    QImage image;
    LineDrawerQt drawer;
};

// Reference arithmetic for the tests: w is the share of c out of 256, so 0 keeps p and 256 takes c
// whole. A channel of 0x10 blended with 0xff at 128 gives (16 * 128 + 255 * 128) >> 8 = 135. The
// top byte of c has no influence.
uint32_t expectedBlend(uint32_t p, uint32_t c, uint32_t w)
{
    uint32_t out = p & 0xff000000u;
    // Shift 24 is left out because out already starts with the top byte of p.
    for (int shift : {0, 8, 16}) {
        const uint32_t a = (p >> shift) & 0xff, b = (c >> shift) & 0xff;
        out |= (((a * (256 - w) + b * w) >> 8) & 0xff) << shift;
    }
    return out;
}

TEST(LineDrawer, BlendWeighsEachChannelAndKeepsTheTopByte)
{
    const uint32_t pixels[] = {0x00000000u, 0xff123456u, 0x80ffffffu, 0x7f010203u};
    const uint32_t colours[] = {0x00ffffffu, 0x00abcdefu, 0xff000000u};
    for (uint32_t p : pixels)
        for (uint32_t c : colours)
            for (uint32_t w : {0u, 1u, 64u, 128u, 255u, 256u}) {
                // std::hex stays in force for the weight too, so a failure at weight 256 is
                // reported as 100.
                SCOPED_TRACE(testing::Message() << std::hex << p << " " << c << " " << w);
                EXPECT_EQ(LineDrawer::blend(p, c, w), expectedBlend(p, c, w));
            }
    // A literal expectation, so that weight 0 is checked once without relying on expectedBlend.
    EXPECT_EQ(LineDrawer::blend(0x11223344u, 0x00ffffffu, 0), 0x11223344u);
}

struct DotCase {
    const char* name;
    bool antiAlias;
    double x, y;
    int colour;
    std::vector<std::pair<std::pair<int, int>, uint32_t>> expected; // pixel, weight of the colour
};

TEST(LineDrawer, DotsSpreadByTheirFractionsOrRoundTowardZero)
{
    // Each weight is the product of the two axis shares times 256. At (1.25, 1.75) the left column
    // has 0.75 and the upper row 0.25, giving 48 for pixel (1, 1); the four weights add up to 256.
    // A colour's top byte is transparency, so 0x80 cuts 256 to 128. For the nearest dot, -0.7 +
    // 0.5 = -0.2 cut toward zero is column 0, where rounding down would give -1 and draw nothing.
    const DotCase cases[] = {
        {"half pixel", true, 2.5, 3.0, kWhite, {{{2, 3}, 128}, {{3, 3}, 128}}},
        {"pixel centre", true, 2.0, 3.0, kWhite, {{{2, 3}, 256}}},
        {"quarter both ways", true, 1.25, 1.75, kWhite, {{{1, 1}, 48}, {{2, 1}, 16}, {{1, 2}, 144}, {{2, 2}, 48}}},
        {"transparency halves", true, 2.0, 3.0, int(0x80ffffffu), {{{2, 3}, 128}}},
        {"negative x draws nothing", true, -0.5, 3.0, kWhite, {}},
        {"right edge drops its share", true, 7.5, 3.0, kWhite, {{{7, 3}, 128}}},
        {"bottom edge drops its share", true, 3.0, 5.5, kWhite, {{{3, 5}, 128}}},
        {"nearest rounds", false, 2.6, 3.4, kWhite, {{{3, 3}, 256}}},
        {"nearest toward zero", false, -0.7, 1.0, kWhite, {{{0, 1}, 256}}},
        {"nearest outside", false, 8.0, 1.0, kWhite, {}},
    };
    for (const DotCase& c : cases) {
        SCOPED_TRACE(c.name);
        Surface s(8, 6, c.antiAlias);
        s.drawer.setPixel(c.x, c.y, c.colour);
        std::set<std::pair<int, int>> want;
        for (const auto& e : c.expected) {
            want.insert(e.first);
            EXPECT_EQ(s.at(e.first.first, e.first.second), expectedBlend(kGround, uint32_t(c.colour), e.second));
        }
        // Comparing whole sets also catches stray pixels outside the expected ones, and it is the
        // only check for the cases with an empty list.
        EXPECT_EQ(s.changed(), want);
    }
}

TEST(LineDrawer, LinesStopShortOfTheirSecondPoint)
{
    Surface s(8, 8, true);
    s.drawer.drawLine({0, 5}, {3, 5}, kWhite);
    EXPECT_EQ(s.changed(), (std::set<std::pair<int, int>>{{0, 5}, {1, 5}, {2, 5}}));
    // At full weight the colour replaces the three channels, while 0x40 remains from the ground.
    for (int x = 0; x < 3; ++x) EXPECT_EQ(s.at(x, 5), 0x40ffffffu);

    // Backwards and vertical: the first point is drawn, the last is not.
    Surface v(8, 8, true);
    v.drawer.drawLine({4, 6}, {4, 2}, kWhite);
    EXPECT_EQ(v.changed(), (std::set<std::pair<int, int>>{{4, 6}, {4, 5}, {4, 4}, {4, 3}}));

    // Equal points: one dot; a line wholly outside: nothing.
    Surface p(8, 8, true);
    p.drawer.drawLine({3, 3}, {3, 3}, kWhite);
    EXPECT_EQ(p.changed(), (std::set<std::pair<int, int>>{{3, 3}}));
    Surface o(8, 8, true);
    // The first line lies left of and above the image, the second starts to the right of its last
    // column 7.
    o.drawer.drawLine({-5, -1}, {-1, -4}, kWhite);
    o.drawer.drawLine({9, 2}, {12, 2}, kWhite);
    EXPECT_TRUE(o.changed().empty());
}

TEST(LineDrawer, ThickLinesStampTwoByTwoFromOneUpAndLeft)
{
    Surface s(8, 8, true);
    s.drawer.drawLine2({2, 3}, {5, 3}, kWhite);
    // Moved by (-1, -1): samples at x 1..3 on row 2, each stamping 2 x 2.
    std::set<std::pair<int, int>> want;
    // Three samples of width two overlap, so they cover columns 1 to 4 and not six separate ones.
    for (int x = 1; x <= 4; ++x) {
        want.insert({x, 2});
        want.insert({x, 3});
    }
    EXPECT_EQ(s.changed(), want);
    Surface p(8, 8, true);
    p.drawer.drawLine2({3, 3}, {3, 3}, kWhite);
    EXPECT_EQ(p.changed(), (std::set<std::pair<int, int>>{{2, 2}, {3, 2}, {2, 3}, {3, 3}})); // moved as well
}

TEST(LineDrawer, DashesDrawFourAndSkipTwo)
{
    Surface s(16, 4, true);
    s.drawer.drawDashedLine({0, 0}, {15, 0}, kWhite);
    std::set<std::pair<int, int>> want;
    // The period is six: x 0 to 3 is drawn, 4 and 5 are skipped. The third dash starts at 12 and
    // is cut after 14, since 15 is the end point.
    for (int x = 0; x < 15; ++x)
        if (x % 6 <= 3) want.insert({x, 0});
    EXPECT_EQ(s.changed(), want);
}

TEST(LineDrawer, InvertingTwiceRestoresTheImage)
{
    Surface s(12, 10, true);
    // Every pixel gets its own value, so a pixel restored from the wrong place would show. The
    // highest byte being added to reaches only 11 + 90 = 101, so nothing carries into the top byte
    // 0x11.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x)
            reinterpret_cast<uint32_t*>(s.image.scanLine(y))[x] = uint32_t(0x11000000u + x * 0x010203 + y * 0x0a0000);
    const QImage before = s.image.copy();
    const _tpointd a{0.3, 0.2}, b{11.0, 7.6};
    s.drawer.invertLine(&a, &b);
    int inverted = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x)
            if (s.at(x, y) != reinterpret_cast<const uint32_t*>(before.constScanLine(y))[x]) {
                EXPECT_EQ(s.at(x, y), reinterpret_cast<const uint32_t*>(before.constScanLine(y))[x] ^ 0xffffffu);
                ++inverted;
            }
    // The longer extent is in x, 11.0 - 0.3 = 10.7, which makes 11 samples.
    EXPECT_EQ(inverted, 11); // one per sample, the end point left out
    // XOR undoes itself only if the second call hits exactly the same pixels, so both calls take
    // the same end points.
    s.drawer.invertLine(&a, &b);
    EXPECT_EQ(s.image, before);

    // The dotted form inverts every second sample only.
    const _tpointd c{0, 4}, d{10, 4};
    // Sample 0 is left alone and sample 1 is the first inverted, so the odd columns change. A
    // focus line between equal points therefore has nothing to invert, as the last call below
    // checks.
    s.drawer.drawFocusLine(&c, &d);
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(s.at(x, 4) != reinterpret_cast<const uint32_t*>(before.constScanLine(4))[x], x % 2 == 1) << x;
    s.drawer.drawFocusLine(&c, &d);
    EXPECT_EQ(s.image, before);
    s.drawer.drawFocusLine(&c, &c);
    EXPECT_EQ(s.image, before);
}

struct RectCase {
    const char* name;
    _trect r;
    int colour;
    uint32_t inside;       // the value of a covered pixel
    int changedPixels;
};

TEST(LineDrawer, RectanglesStoreOrBlendByTheirTransparency)
{
    // Transparency 0x80 leaves the colour 127 here, one less than the 128 a dot gets from the same
    // byte. The blue channel becomes (48 * 129 + 255 * 127) >> 8 = 150.
    const uint32_t halfBlend = expectedBlend(kGround, 0x0000ff, 127); // the old pixel keeps 129 of 256
    // Right and bottom are exclusive: {1, 1, 4, 3} covers 3 x 2 = 6 pixels, and {5, 4, 20, 20} on
    // the 8 x 6 surface keeps columns 5 to 7 and rows 4 to 5.
    const RectCase cases[] = {
        {"opaque stores with a zero top byte", {1, 1, 4, 3}, 0x0000ff, 0x000000ffu, 6},
        {"half transparent", {1, 1, 4, 3}, int(0x800000ffu), halfBlend, 6},
        {"fully transparent", {1, 1, 4, 3}, int(0xff0000ffu), kGround, 0},
        {"cut at the surface", {5, 4, 20, 20}, 0x0000ff, 0x000000ffu, 3 * 2},
        {"left beyond the width", {9, 0, 12, 2}, 0x0000ff, kGround, 0},
        {"right before zero", {-5, 0, -1, 2}, 0x0000ff, kGround, 0},
    };
    for (const RectCase& c : cases) {
        SCOPED_TRACE(c.name);
        Surface s(8, 6, true);
        s.drawer.drawRect(c.r, c.colour);
        EXPECT_EQ(int(s.changed().size()), c.changedPixels);
        // The upper left covered pixel stands for all of them; the clamp to 0 keeps the read
        // inside the image if a rectangle starts left of or above it.
        if (c.changedPixels > 0) EXPECT_EQ(s.at(std::max(c.r.left, 0), std::max(c.r.top, 0)), c.inside);
    }
}

TEST(LineDrawer, QuarterCirclesAndPolygons)
{
    for (int q = 0; q < 4; ++q) {
        Surface s(9, 9, true);
        s.drawer.drawCircleSegmentAA(4, 4, 0, q);
        EXPECT_EQ(s.changed(), (std::set<std::pair<int, int>>{{4, 4}})) << q;
        // All three channels end at 0x46 although the ground's differ, so the centre dot is stored
        // as a fixed grey with the top byte kept.
        EXPECT_EQ(s.at(4, 4), 0x40464646u);
    }
    // Quadrant 0 of radius 3: the axis point below and the arc towards the
    // right, all in the lower right quarter.
    Surface arc(9, 9, true);
    arc.drawer.drawCircleSegmentAA(4, 4, 3, 0);
    EXPECT_TRUE(arc.changed().count({4, 7}));
    for (const auto& p : arc.changed()) {
        EXPECT_GE(p.first, 4);
        EXPECT_GE(p.second, 4);
    }
    Surface none(9, 9, true);
    // Quadrants run from 0 to 3; a number beyond them draws nothing.
    none.drawer.drawCircleSegmentAA(4, 4, 3, 4);
    EXPECT_TRUE(none.changed().empty());

    // A corner far below (behind the viewer) drops its two edges.
    const _tpointd corners[4] = {{1, 1}, {6, 1}, {6, 1e6}, {1, 6}};
    Surface far(9, 9, true);
    far.drawer.drawPolygon(corners, kWhite, false, 1);
    // Only the edges that avoid the far corner 2 remain. Each leaves out its second point, so (1,
    // 1) comes from the first edge alone, and (6, 1) stays unpainted because the edge starting
    // there is dropped.
    std::set<std::pair<int, int>> want;
    for (int x = 1; x < 6; ++x) want.insert({x, 1});  // 0 -> 1
    for (int y = 6; y > 1; --y) want.insert({1, y});  // 3 -> 0
    EXPECT_EQ(far.changed(), want);
}

} // namespace
