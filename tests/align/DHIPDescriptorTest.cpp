/*
 * Checks how a feature point is turned into an orientation and 64 descriptor values, using small
 * computed images instead of photos. Most tests build a DHIPDetector on such an image, put a
 * DHIPDescriptor on top of it and call describe on features whose position and scale are set by
 * hand, so no detection runs. The first test instead looks at the lookup tables themselves, whose
 * entries are linear indices into a square patch. The others cover points too near the border, a
 * patch without contrast, and the behaviour when the image is turned.
 */
#include "align/DHIPDescriptor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

using namespace kvl;
using namespace kvl::ZTDetection;

namespace {

constexpr int N = DHIPDescriptor::kPatchSize;

// Clamping makes a formula that overshoots saturate at 0 or 255; a bare cast to uint8_t would wrap
// and put false edges into the image.
byteImage pattern(int w, int h, const std::function<int(int, int)>& value)
{
    byteImage img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.data[size_t(y) * w + x] = uint8_t(std::clamp(value(x, y), 0, 255));
    return img;
}

// Takes an offset from the patch centre, which lies at column 16, row 16. The offset (2, 0) is
// looked up as 16 * N + 18.
bool contains(const std::vector<uint32_t>& lut, int dx, int dy)
{
    return std::find(lut.begin(), lut.end(), uint32_t((dy + 16) * N + dx + 16)) != lut.end();
}

TEST(DHIPDescriptor, SectorTablesAndOrientationWindow)
{
    DHIPDetector d(byteImage(40, 40), 1);
    DHIPDescriptor desc(d);
    const std::vector<int32_t> halfWidths = {10, 10, 10, 10, 9, 9, 8, 7, 6, 5, 3, 0};
    EXPECT_EQ(desc.halfWidths(), halfWidths);

    // The sizes add up to 772 table entries, not 772 different pixels, since a pixel where sectors
    // overlap is listed in each of them.
    const size_t sizes[16] = {45, 47, 47, 45, 45, 49, 50, 48, 51, 50, 50, 51, 48, 50, 49, 47};
    size_t total = 0;
    ASSERT_EQ(desc.sectors().size(), 16u);
    for (int s = 0; s < 16; ++s) {
        EXPECT_EQ(desc.sectors()[s].size(), sizes[s]) << "sector " << s;
        total += desc.sectors()[s].size();
    }
    EXPECT_EQ(total, 772u);
    const auto& first = desc.sectors()[0];
    ASSERT_GE(first.size(), 3u);
    // Fixes the order of the entries too: the table starts in row -8 and runs from left to right
    // through columns -2, -1 and 0.
    EXPECT_EQ(first[0], uint32_t((-8 + 16) * N + (-2 + 16)));
    EXPECT_EQ(first[1], uint32_t((-8 + 16) * N + (-1 + 16)));
    EXPECT_EQ(first[2], uint32_t((-8 + 16) * N + (0 + 16)));

    // Neighbouring sectors overlap by the widening, and only by it.
    EXPECT_TRUE(contains(desc.sectors()[2], 2, 0));
    EXPECT_TRUE(contains(desc.sectors()[1], 2, 0));
    EXPECT_TRUE(contains(desc.sectors()[3], -1, 2));
    EXPECT_FALSE(contains(desc.sectors()[2], -1, 2));
    // The rings overlap radially between 7.5 and 8.5.
    EXPECT_TRUE(contains(desc.sectors()[2], 8, 0) || contains(desc.sectors()[1], 8, 0));
    bool outer = false;
    // Sectors 5 to 15 are searched for the same offset (8, 0) that one of the inner sectors 1 and
    // 2 must hold, which proves the overlap of the rings.
    for (int s = 5; s < 16; ++s) outer = outer || contains(desc.sectors()[s], 8, 0);
    EXPECT_TRUE(outer);
    for (const auto& lut : desc.sectors())
        for (uint32_t i : lut) EXPECT_LT(i, uint32_t(N * N));
}

struct BoxCase {
    float x;
    int width;
    bool kept;
};

// With scale 1.2 the box reaches 10.2 pixels to each side of the point,
// its corners rounded by truncating x -/+ 10.2 + 0.5.
TEST(DHIPDescriptor, PointsWhoseBoxLeavesTheImageAreDropped)
{
    const BoxCase cases[] = {
        {9.7f, 21, true},  // columns 0 to 20 = width - 1
        {9.7f, 20, false}, // column 20 is past the border
        {9.1f, 20, true},  // -0.6 truncates to column 0
        {8.5f, 60, false}, // -1.2 truncates to -1
    };
    for (const BoxCase& c : cases) {
        DHIPDetector d(pattern(c.width, 40, [](int x, int y) { return (x * 7 + y * 13) % 256; }), 1);
        DHIPDescriptor desc(d);
        std::vector<Feature*> list;
        auto* f = new Feature;
        f->x = c.x;
        // At y = 20 the box covers rows 10 to 30 of 40, so only x and the width decide whether a
        // point stays.
        f->y = 20.0f;
        f->scale = 1.2f;
        list.push_back(f);
        // The list overload shortens the list itself, so its size afterwards tells whether the
        // point was kept.
        desc.describe(list);
        ASSERT_EQ(list.size(), c.kept ? 1u : 0u) << c.x << " in " << c.width;
        for (Feature* kept : list) {
            EXPECT_NE(kept->descriptor, nullptr);
            delete kept;
        }
    }
}

TEST(DHIPDescriptor, UniformPatchStaysZero)
{
    DHIPDetector d(pattern(80, 80, [](int, int) { return 90; }), 1);
    DHIPDescriptor desc(d);
    Feature f;
    f.x = 40;
    f.y = 40;
    f.scale = 2.0f;
    // A patch without contrast still counts as described. Its vector has length 0, and dividing by
    // that length would give NaN, which fails the comparison with 0 below.
    ASSERT_TRUE(desc.describe(f));
    for (int i = 0; i < 64; ++i) EXPECT_EQ(f.descriptor[i], 0.0f);
}

float norm(const float* d)
{
    float s = 0;
    for (int i = 0; i < 64; ++i) s += d[i] * d[i];
    return std::sqrt(s);
}

float distance(const float* a, const float* b)
{
    float s = 0;
    for (int i = 0; i < 64; ++i) s += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(s);
}

// The orientation points to the bright side, and a quarter turn of the image
// turns the orientation by a quarter and leaves the descriptor nearly alike.
TEST(DHIPDescriptor, OrientationFollowsBrightnessAndTurnsWithTheImage)
{
    // The ramps run between 60 and 250 over 64 pixels, so clamping never flattens them. Since y
    // grows downwards, bright below means +pi/2.
    struct Case {
        const char* name;
        std::function<int(int, int)> value;
        float orientation;
    } cases[] = {
        {"bright right", [](int x, int) { return 60 + 3 * x; }, 0.0f},
        {"bright below", [](int, int y) { return 60 + 3 * y; }, float(M_PI / 2)},
        {"bright left", [](int x, int) { return 250 - 3 * x; }, float(M_PI)},
    };
    for (const Case& c : cases) {
        DHIPDetector d(pattern(64, 64, c.value), 1);
        DHIPDescriptor desc(d);
        Feature f;
        f.x = 32;
        f.y = 32;
        f.scale = 1.2f;
        ASSERT_TRUE(desc.describe(f)) << c.name;
        // Angles that differ by a full turn are equal. A measured -3.13 against pi differs by
        // -6.27, which remainder brings back to about 0.01.
        const float diff = std::remainder(f.orientation - c.orientation, float(2 * M_PI));
        EXPECT_NEAR(diff, 0.0f, 0.02f) << c.name;
    }

    // An asymmetric texture and the same texture turned by 90 degrees.
    auto texture = [](int x, int y) {
        const float fx = float(x) - 40, fy = float(y) - 40;
        return int(128 + 60 * std::sin(fx * 0.35f) * std::cos(fy * 0.2f) + 1.5f * fx + 40 * std::exp(-((fx - 5) * (fx - 5) + (fy + 3) * (fy + 3)) / 30));
    };
    DHIPDetector a(pattern(81, 81, texture), 1);
    // Pixel (x, y) of the turned image shows (y, 80 - x) of the first, so what was at the right
    // edge, (80, 40), moves to the bottom, (40, 80). That is a turn of +pi/2. With a side of 81
    // the centre (40, 40) maps to itself, so both features sit on the same spot of the texture.
    DHIPDetector b(pattern(81, 81, [&](int x, int y) { return texture(y, 80 - x); }), 1);
    DHIPDescriptor da(a), db(b);
    Feature fa, fb;
    fa.x = fa.y = fb.x = fb.y = 40;
    fa.scale = fb.scale = 2.0f;
    ASSERT_TRUE(da.describe(fa));
    ASSERT_TRUE(db.describe(fb));
    EXPECT_NEAR(norm(fa.descriptor), 1.0f, 1e-5f);
    EXPECT_NEAR(norm(fb.descriptor), 1.0f, 1e-5f);
    EXPECT_NEAR(std::remainder(fb.orientation - fa.orientation, float(2 * M_PI)), float(M_PI / 2), 0.05f);
    EXPECT_LT(distance(fa.descriptor, fb.descriptor), 0.15f);
    // A different place of the texture is told apart.
    Feature other;
    other.x = 30;
    other.y = 47;
    other.scale = 2.0f;
    ASSERT_TRUE(da.describe(other));
    // The lower limit for a different place is twice the upper limit for the turned one, which
    // leaves a gap between match and mismatch.
    EXPECT_GT(distance(fa.descriptor, other.descriptor), 0.3f);
}

} // namespace
