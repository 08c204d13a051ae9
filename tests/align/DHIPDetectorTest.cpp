/*
 * Checks the detector stage by stage: smoothing and halving of the image, the second-derivative
 * kernels, the response maps, the search for candidates, their refinement and the thinning per
 * grid cell. A DHIPDetector built from an image and a step holds three levels with three response
 * maps apiece; the maps have to be filled before findCandidates or refine can use them. Small
 * computed images, or maps written by hand, make the expected results known in advance. Features
 * travel as raw pointers, so the tests free what the lists still hold, mostly through OwnedList.
 */
#include "align/DHIPDetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <random>

using namespace kvl;
using namespace kvl::ZTDetection;

namespace {

byteImage constant(int w, int h, uint8_t v)
{
    byteImage img(w, h);
    std::fill(img.data.begin(), img.data.end(), v);
    return img;
}

// The fixed seed gives the same picture on each call, so a test can build two detectors from equal
// images and compare their maps exactly.
byteImage noise(int w, int h, unsigned seed)
{
    byteImage img(w, h);
    std::mt19937 rng(seed);
    for (auto& p : img.data) p = uint8_t(rng() & 0xFF);
    return img;
}

// A dark Gaussian blob on a light background.
byteImage blob(int w, int h, float cx, float cy, float sigma)
{
    byteImage img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            // Runs from 50 at the centre to nearly 200 far away; at a distance of one sigma it is
            // 200 - 150 * 0.607, which is stored as 109.
            img.data[size_t(y) * w + x] = uint8_t(200.0f - 150.0f * std::exp(-d2 / (2 * sigma * sigma)));
        }
    return img;
}

// Sets the global configuration afresh and returns a copy, so a test can change a threshold
// without affecting the tests after it.
_REGISTRATION_CONFIG defaults()
{
    InitRegistrationConfig();
    return GlobalRegConfig;
}

// The caller owns the returned feature.
Feature* point(float x, float y, float response)
{
    auto* f = new Feature;
    f->x = x;
    f->y = y;
    f->response = response;
    return f;
}

// Frees the features even when a failed ASSERT leaves the test early. It must not be copied, since
// both copies would delete the same pointers.
struct OwnedList {
    std::vector<Feature*> list;
    ~OwnedList()
    {
        for (Feature* f : list) delete f;
    }
};

TEST(ByteImage, Gauss5x5DarkensOnlyTheTwoOuterRings)
{
    byteImage img = constant(10, 10, 100);
    byteImage::gauss5x5(&img);
    // At a corner only 11 of the 16 weight units per axis fall inside the image, so 11 * 11 = 121
    // of 256 remain and the outside counts as black. Adding 128 before the shift rounds to
    // nearest: 12228 >> 8 = 47.
    EXPECT_EQ(img.at(0, 0), (100 * 121 + 128) >> 8); // 47
    EXPECT_EQ(img.at(0, 0), 47);
    EXPECT_EQ(img.at(9, 9), 47);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            // The kernel reaches two pixels each way, so in a 10 by 10 image just columns and rows
            // 2 to 7 see a full window.
            const bool interior = x >= 2 && x <= 7 && y >= 2 && y <= 7;
            if (interior)
                EXPECT_EQ(img.at(x, y), 100) << x << "," << y;
            else
                EXPECT_LT(img.at(x, y), 100) << x << "," << y;
        }
}

TEST(ByteImage, EmptyImageCannotBeSmoothed)
{
    byteImage img;
    // An image without pixels is reported by an exception and not passed over silently, so callers
    // have to expect the throw.
    EXPECT_THROW(byteImage::gauss5x5(&img), std::bad_alloc);
}

// Halving never reads past a side of one pixel and never gives a side of 0.
TEST(ByteImage, HalvingKeepsSidesOfAtLeastOne)
{
    struct Case {
        // Sides are halved rounding down, 5 to 2 and 9 to 4, but a side of 1 stays 1 where plain
        // division would give 0.
        int w, h, hw, hh;
    } cases[] = {{1, 1, 1, 1}, {1, 9, 1, 4}, {7, 1, 3, 1}, {5, 4, 2, 2}, {64, 48, 32, 24}};
    for (const Case& c : cases) {
        const byteImage half = byteImage::halve(constant(c.w, c.h, 80));
        EXPECT_EQ(half.width, c.hw) << c.w << "x" << c.h;
        EXPECT_EQ(half.height, c.hh) << c.w << "x" << c.h;
        EXPECT_EQ(half.data.size(), size_t(c.hw) * c.hh);
    }
}

TEST(DHIPPyramid, KernelsIgnoreConstantsWithTheStatedOffsets)
{
    DHIPDetector d(constant(20, 20, 0), 1);
    // The offset that makes the x and y taps sum to zero, read from the
    // corner tap minus its plain Gaussian derivative.
    const double offsets[3][2] = {{1.4799809e-4, 1.4799619e-4}, {3.3399448e-4, 3.3399439e-4},
                                  {6.5732536e-5, 6.5731656e-5}};
    for (int k = 0; k < kKernelSizes; ++k) {
        const int n = kKernelSide[k], r = (n - 1) / 2;
        const float s2 = kKernelSigma[k] * kKernelSigma[k];
        // The corner tap lies r away from the centre on both axes, so its squared distance is 2 *
        // r * r.
        const float g = std::exp(-float(2 * r * r) / (2.0f * s2));
        // Second derivative of a Gaussian along one axis, (x * x / s^4 - 1 / s^2) * g. At the
        // corner x and y have the same magnitude, so this one value serves both kernels.
        const float plain = (float(r * r) / (s2 * s2) - 1.0f / s2) * g;
        EXPECT_NEAR(d.kernelXX(k)[0] - plain, offsets[k][0], 2e-9) << "size " << n;
        EXPECT_NEAR(d.kernelYY(k)[0] - plain, offsets[k][1], 2e-9) << "size " << n;
        // With taps that sum to zero a uniform area gives no response, however bright it is. The
        // sums are kept in double so that adding up many floats does not blur the small remainder.
        double sxx = 0, syy = 0, sxy = 0;
        for (int i = 0; i < n * n; ++i) {
            sxx += d.kernelXX(k)[i];
            syy += d.kernelYY(k)[i];
            sxy += d.kernelXY(k)[i];
        }
        EXPECT_NEAR(sxx, 0.0, 1e-5);
        EXPECT_NEAR(syy, 0.0, 1e-5);
        EXPECT_NEAR(sxy, 0.0, 1e-6);
        // Taps are stored row by row: the x kernel varies along a row.
        EXPECT_NEAR(d.kernelXX(k)[size_t(r) * n], d.kernelYY(k)[size_t(r)], 1e-6);
        EXPECT_GT(std::fabs(d.kernelXX(k)[size_t(r) * n] - d.kernelXX(k)[size_t(r)]), 1e-3);
    }
}

// The responses are a plain correlation of each window, row by row.
TEST(DHIPPyramid, ResponsesEqualDirectCorrelationAndVanishNearBorders)
{
    // Unequal sides of 40 and 33 expose any mix-up of width and height.
    DHIPDetector d(noise(40, 33, 7), 1);
    d.createResponses(0);
    const byteImage& img = d.levels[0].image;
    for (int k = 0; k < kKernelSizes; ++k) {
        const int n = kKernelSide[k], r = (n - 1) / 2;
        const floatImage& map = d.levels[0].responses[k];
        ASSERT_EQ(map.width, 40);
        ASSERT_EQ(map.height, 33);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                // A window of side n fits only where its centre is at least r pixels from each
                // edge; the frame outside that must hold exactly 0.
                const bool inside = x >= r && y >= r && x <= img.width - 1 - r && y <= img.height - 1 - r;
                if (!inside) {
                    ASSERT_EQ(map.at(x, y), 0.0f) << "size " << n << " at " << x << "," << y;
                    continue;
                }
                // Summed in float, row by row, because the comparison below is exact. Adding the
                // same products in another order can round differently, so a change of the summing
                // order in the detector shows up here.
                float xx = 0, yy = 0, xy = 0;
                for (int j = 0; j < n; ++j)
                    for (int i = 0; i < n; ++i) {
                        const float v = img.at(x - r + i, y - r + j);
                        xx += d.kernelXX(k)[size_t(j) * n + i] * v;
                        yy += d.kernelYY(k)[size_t(j) * n + i] * v;
                        xy += d.kernelXY(k)[size_t(j) * n + i] * v;
                    }
                // The response is the determinant of the second derivatives: positive where the
                // brightness curves the same way along both axes, as in a blob, and negative at a
                // saddle.
                ASSERT_EQ(map.at(x, y), xx * yy - xy * xy) << "size " << n << " at " << x << "," << y;
            }
    }
}

TEST(DHIPPyramid, ResponsesOnlyAtStepPositions)
{
    DHIPDetector d(noise(40, 40, 3), 2);
    d.createResponses(0);
    const floatImage& map = d.levels[0].responses[0];
    int set = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if (map.at(x, y) != 0.0f) {
                EXPECT_EQ(x % 2, 0);
                EXPECT_EQ(y % 2, 0);
                ++set;
            }
    // A step of 2 leaves 20 * 20 = 400 positions in the image. Requiring more than 200 responses
    // keeps an empty map from passing the loop above.
    EXPECT_GT(set, 200);
}

// A level's maps filled band by band, in any cut and order, are the maps of
// the whole level: each band reads the rows its windows reach and writes
// only its own.
TEST(DHIPPyramid, ResponseBandsMakeTheMapsOfTheWholeLevel)
{
    struct Case {
        int step;
        std::vector<int> cuts; // band borders, filled last band first
    };
    for (const Case& c : {Case{1, {0, 1, 8, 9, 30, 57}}, Case{2, {0, 13, 14, 40, 57}}, Case{1, {0, 57}}}) {
        SCOPED_TRACE(c.step);
        DHIPDetector whole(noise(61, 57, 11), c.step), banded(noise(61, 57, 11), c.step);
        for (int level = 0; level < kPyramidLevels; ++level) {
            whole.createResponses(level);
            // Bands only fill maps that exist, so the allocation comes first; createResponses
            // needs no such call before it.
            banded.allocateResponses(level);
            const int h = banded.levels[level].image.height;
            // Goes from the last band to the first. Cuts are given for the full height of 57 and
            // limited to h: on level 1, with 28 rows, the band 14 to 40 becomes 14 to 28 and 40 to
            // 57 becomes empty.
            for (size_t b = c.cuts.size() - 1; b > 0; --b)
                banded.createResponseRows(level, std::min(c.cuts[b - 1], h), std::min(c.cuts[b], h));
            // Rows outside the level change nothing.
            banded.createResponseRows(level, -20, 0);
            banded.createResponseRows(level, h, h + 20);
            for (int k = 0; k < kKernelSizes; ++k)
                EXPECT_EQ(banded.levels[level].responses[k].data, whole.levels[level].responses[k].data)
                    << "level " << level << " kernel " << k;
        }
    }
}

TEST(DHIPDetector, BuildsThreeLevelsAndNineMaps)
{
    // Odd sides lose their last pixel at each halving: 101 by 50 becomes 50 by 25 and then 25 by
    // 12.
    DHIPDetector d(noise(101, 50, 1), 1);
    EXPECT_EQ(d.levels[1].image.width, 50);
    EXPECT_EQ(d.levels[1].image.height, 25);
    EXPECT_EQ(d.levels[2].image.width, 25);
    EXPECT_EQ(d.levels[2].image.height, 12);
    // The flat list points into the levels and holds no copies: map 4 is kernel 1 of level 1.
    for (int s = 0; s < kResponseMaps; ++s) EXPECT_EQ(d.maps[s], &d.levels[s / 3].responses[s % 3]);
    // The scale does not rise steadily with the index: index 5 stands for 4.0 and index 6 for 3.6,
    // so comparing indices is not the same as comparing scales.
    const float scales[8] = {1.2f, 1.6f, 2.0f, 2.4f, 3.2f, 4.0f, 3.6f, 4.8f};
    for (int s = 0; s < 8; ++s) EXPECT_FLOAT_EQ(detectionScale(s), scales[s]);
}

// Fills the maps of all levels first, since the search compares responses and does not compute
// them. The caller owns the features returned.
std::vector<Feature*> candidatesOf(DHIPDetector& d, const _REGISTRATION_CONFIG& c, _trect rect)
{
    for (int l = 0; l < kPyramidLevels; ++l) d.createResponses(l);
    std::vector<Feature*> out;
    d.findCandidates(rect, c, out);
    return out;
}

// Level 0 of a uniform image is flat; the smoothing of the coarser levels
// darkens their borders, so only coarse candidates near a border can appear
// (the descriptor's box drops those).
TEST(DHIPDetector, UniformImageHasCandidatesOnlyAtCoarseBorders)
{
    const _REGISTRATION_CONFIG c = defaults();
    for (uint8_t v : {0, 100, 255}) {
        DHIPDetector d(constant(96, 80, v), 1);
        OwnedList l{candidatesOf(d, c, _trect{0, 0, 96, 80})};
        // Darkening the border of a black image changes nothing, so here even the coarse levels
        // stay flat.
        if (v == 0) EXPECT_TRUE(l.list.empty());
        for (const Feature* f : l.list) {
            // Indices 0 to 2 belong to level 0, which is not smoothed and so has no dark border.
            EXPECT_GE(f->scaleIndex, 3) << int(v);
            // Distance to the nearest edge in pixels of the full image, whose last column is 95
            // and last row 79.
            const float border = std::min(std::min(f->x, 95 - f->x), std::min(f->y, 79 - f->y));
            EXPECT_LE(border, 4 * (2 + 7)) << int(v) << " at " << f->x << "," << f->y;
        }
    }
}

TEST(DHIPDetector, BlobIsFoundAndRefinedToItsCentre)
{
    const _REGISTRATION_CONFIG c = defaults();
    // The centre lies between pixels on purpose, so that refinement has a fraction to recover.
    DHIPDetector d(blob(80, 64, 40.3f, 30.6f, 2.0f), 1);
    OwnedList l{candidatesOf(d, c, _trect{0, 0, 80, 64})};
    ASSERT_FALSE(l.list.empty());
    const Feature* best = nullptr;
    for (const Feature* f : l.list) {
        EXPECT_LE(f->scaleIndex, 7); // the last map only confirms peaks of the one before
        EXPECT_GE(f->response, c.responseThreshold);
        EXPECT_FLOAT_EQ(f->scale, detectionScale(f->scaleIndex));
        if (!best || f->response > best->response) best = f;
    }
    // A candidate sits on a grid position and may be about a pixel off; after refine the limit
    // drops to 0.35.
    EXPECT_NEAR(best->x, 40.3f, 1.01f);
    EXPECT_NEAR(best->y, 30.6f, 1.01f);
    // refine moves the feature in place, so each call below gets its own copy and best keeps the
    // detected values for comparison.
    Feature refined(*best);
    ASSERT_TRUE(d.refine(refined, _trect{0, 0, 80, 64}, c));
    EXPECT_NEAR(refined.x, 40.3f, 0.35f);
    EXPECT_NEAR(refined.y, 30.6f, 0.35f);
    EXPECT_EQ(refined.response, best->response); // response and scale keep their detection values
    EXPECT_EQ(refined.scale, best->scale);

    // The rectangle bounds both the search and the refined position.
    OwnedList outside{candidatesOf(d, c, _trect{0, 0, 30, 64})};
    for (const Feature* f : outside.list) EXPECT_GT(std::fabs(f->x - 40.3f), 3.0f);
    Feature clipped(*best);
    // The rectangle ends at 40 and the blob lies near 40.3, so the peak is real but its refined
    // position falls outside.
    EXPECT_FALSE(d.refine(clipped, _trect{0, 0, 40, 64}, c));
    Feature excluded(*best);
    // With the full rectangle this point would pass, as it did above, so the flag alone causes the
    // refusal.
    excluded.excluded = 1;
    EXPECT_FALSE(d.refine(excluded, _trect{0, 0, 80, 64}, c));

    _REGISTRATION_CONFIG high = c;
    high.responseThreshold = 1e12;
    OwnedList none{candidatesOf(d, high, _trect{0, 0, 80, 64})};
    EXPECT_TRUE(none.list.empty());
}

TEST(DHIPDetector, ARectangleOutsideTheImageIsClamped)
{
    const _REGISTRATION_CONFIG c = defaults();
    DHIPDetector d(noise(50, 40, 5), 1);
    // The rectangle goes past the image on all sides; the search must limit it to the 50 by 40
    // pixels before it reads any map.
    OwnedList l{candidatesOf(d, c, _trect{-100, -100, 1000000, 1000000})};
    for (const Feature* f : l.list) {
        EXPECT_GE(f->x, 0);
        EXPECT_LT(f->x, 50);
        EXPECT_LT(f->y, 40);
    }
}

// Response maps written by hand: a bowl-shaped peak is refined to its exact
// top, a saddle of the response (negative determinant) is no blob and goes,
// and so does a peak too weak or offset by more than a pixel.
TEST(DHIPDetector, RefinementFitsPeaksAndRejectsSaddles)
{
    const _REGISTRATION_CONFIG c = defaults();
    // The weak case is the first peak with height and curvature divided by 100, so only its
    // strength differs. The second peak lies 2.4 columns and 2.7 rows from the start and must
    // still be reached. The ridge has a positive determinant, -40 * -1 = 40, but curves 40 times
    // more along x than along y, so the sign alone would not reject it.
    struct Case {
        const char* name;
        float topX, topY;
        float height;
        float curveX, curveY; // second differences of the response along x and y
        bool kept;
    } cases[] = {
        {"peak", 30.3f, 24.6f, 500.0f, -20.0f, -20.0f, true},
        {"peak two pixels away", 32.4f, 22.3f, 500.0f, -20.0f, -20.0f, true},
        {"saddle", 30.3f, 24.6f, 500.0f, -20.0f, 20.0f, false},
        {"weak", 30.3f, 24.6f, 5.0f, -0.2f, -0.2f, false},
        {"edge-like ridge", 30.3f, 24.6f, 500.0f, -40.0f, -1.0f, false},
    };
    for (const Case& k : cases) {
        DHIPDetector d(constant(64, 48, 0), 1);
        // Map 1 holds the shape; maps 0 and 2 are lower so that scale 1 is the top.
        for (int m = 0; m < 3; ++m) {
            floatImage& map = d.levels[0].responses[m];
            // createResponses is not called here, so the test sets the size of each map along with
            // its data.
            map.width = 64;
            map.height = 48;
            map.data.assign(64 * 48, 0.0f);
            const float level = m == 1 ? k.height : 0.5f * k.height;
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x)
                    map.data[size_t(y) * 64 + x] = level + 0.5f * k.curveX * (x - k.topX) * (x - k.topX)
                        + 0.5f * k.curveY * (y - k.topY) * (y - k.topY);
        }
        Feature f;
        // Selects map 1, the highest of the three, and starts the fit at column 30, row 25.
        f.scaleIndex = 1;
        f.x = 30;
        f.y = 25;
        const bool kept = d.refine(f, _trect{0, 0, 64, 48}, c);
        EXPECT_EQ(kept, k.kept) << k.name;
        if (kept) {
            EXPECT_NEAR(f.x, k.topX, 1e-3f) << k.name;
            EXPECT_NEAR(f.y, k.topY, 1e-3f) << k.name;
        }
    }
}

struct ThinCase {
    const char* name;
    std::vector<std::pair<float, float>> points; // x, response (all at y 5)
    int perCell;
    std::vector<float> keptResponses;
    bool removed;
};

TEST(DHIPDetector, FilterKeypointsKeepsTheStrongestPerCell)
{
    // Results come cell by cell, strongest first within a cell: in the last case cell 0 keeps 3
    // and 2, and the 8 from column 2 follows although it is larger. The x of -15 would fall into a
    // negative column, so it is clamped and competes with 4 and 6 in cell 0.
    const ThinCase cases[] = {
        {"one per cell keeps the stronger", {{3, 5}, {4, 7}}, 1, {7}, true},
        {"two per cell keeps both, strongest first", {{3, 5}, {4, 7}}, 2, {7, 5}, false},
        {"cells apart both stay", {{3, 5}, {14, 7}}, 1, {5, 7}, false},
        {"negative column is clamped into cell 0", {{-15, 9}, {2, 4}, {9, 6}}, 1, {9}, true},
        {"three in a cell keep two", {{1, 1}, {2, 3}, {3, 2}, {25, 8}}, 2, {3, 2, 8}, true},
    };
    for (const ThinCase& tc : cases) {
        std::vector<Feature*> list;
        // With y fixed at 5 and cells 10 high, all points share row 0 and x alone picks the cell.
        for (auto [x, r] : tc.points) list.push_back(point(x, 5, r));
        const bool removed = DHIPDetector::filterKeypoints(list, 10, 10, tc.perCell, 0, 0);
        // The return value reports whether any point was dropped; reordering alone does not count,
        // as the second case shows.
        EXPECT_EQ(removed, tc.removed) << tc.name;
        ASSERT_EQ(list.size(), tc.keptResponses.size()) << tc.name;
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i]->response, tc.keptResponses[i]) << tc.name;
            EXPECT_EQ(list[i]->keep, 1) << tc.name;
        }
        for (Feature* f : list) delete f;
    }
    std::vector<Feature*> empty;
    EXPECT_FALSE(DHIPDetector::filterKeypoints(empty, 10, 10, 1, 0, 0));
}

TEST(DHIPDetector, FilterKeypointsGridKeyAndOffset)
{
    OwnedList l;
    l.list = {point(25, 37, 1), point(4, 4, 1)};
    // The offset is added in units of cells, after dividing by the cell size, and so shifts the
    // grid by half a cell.
    DHIPDetector::filterKeypoints(l.list, 10, 10, 4, 0.5f, 0.5f);
    ASSERT_EQ(l.list.size(), 2u);
    EXPECT_EQ(l.list[0]->gridKey, (0 << 16) | 0); // 0.4 + 0.5
    // The key holds the row above bit 16 and the column below it: 4 * 65536 + 3 = 262147. Points
    // come out in key order, which is why the one added last is now first.
    EXPECT_EQ(l.list[1]->gridKey, (4 << 16) | 3);  // row 3.7 + 0.5, column 2.5 + 0.5
    // A zero cell size must not turn into an undefined integer conversion.
    DHIPDetector::filterKeypoints(l.list, 0, 0, 4, 0, 0);
    for (const Feature* f : l.list) EXPECT_GE(f->gridKey, 0);
}

} // namespace
