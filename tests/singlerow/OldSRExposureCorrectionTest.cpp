/*
 * Checks how levels, factors and gammas become the lookup tables of each photo, and how the
 * settings of an old project are converted into the newer model. levelsConfig and Photos build the
 * input; updateImgLUTsOld then writes the 8-bit table into each working copy's srState, while
 * fillImgLUT_16 fills a table the caller owns. The conversion works in place, reading and
 * rewriting the same config and exposure fields. The settings struct holds a pointer to the
 * config, so the config has to outlive it.
 */
#include "singlerow/OldSRExposureCorrection.h"

#include "core/ExposureCorrection.h"
#include "core/PanoImage.h"
#include "project/InputImage.h"
#include "project/PanoramaOptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace kvl;
using namespace kvl::singlerow;

namespace {

// Photos with a 1 x 1 working copy and the default exposure correction.
struct Photos {
    // Owns the photos; list holds plain pointers to the same objects, in the form the tested calls
    // take, and is valid only as long as this vector.
    std::vector<std::unique_ptr<InputImage>> owned;
    std::vector<InputImage*> list;
    explicit Photos(int n)
    {
        for (int i = 0; i < n; ++i) {
            owned.push_back(std::make_unique<InputImage>());
            // One pixel is enough, since the tests look only at the tables kept beside the pixels
            // and never at the picture.
            owned.back()->workImage = new PanoImage(1, 1, tPixelType(4));
            list.push_back(owned.back().get());
        }
    }
    PanoImage& work(int i) { return *list[size_t(i)]->workImage; }
};

// The factor of 1.0 is neutral; tests that need another one overwrite it afterwards.
_panoconfig levelsConfig(bool on, double strength, int black, int white)
{
    _panoconfig c;
    c.expCorr = on;
    c.expCorrAmount = strength;
    c.autoBlackLevel = black;
    c.autoWhiteLevel = white;
    c.autoExposureFactor = 1.0;
    return c;
}

// True for values on the search grid 2^(2 - 0.025u), u from 0 to 159: from 4 down to about 0.254,
// with exactly 1 at u = 80. The tolerance is far below the step of about 1.7 percent, so a value
// merely near the grid does not pass.
bool isSearchFactor(double g)
{
    for (int u = 0; u < 160; ++u)
        if (std::abs(g - 1.0 / std::pow(2.0, 0.025 * u - 2.0)) < 1e-12)
            return true;
    return false;
}

} // namespace

TEST(OldSRExposureCorrection, LevelsFollowStrengthAndClamps)
{
    struct Case { bool on; double p; int black, white, B, W; };
    const Case cases[] = {
        {true, 100, 10, 200, 10, 200},
        {true, 50, 10, 200, 5, 228},    // (10*50+50)/100, (50*255+200*50+50)/100
        {true, 100, 300, 0, 0, 1},      // black 254 -> white-1 = 0, white 1
        {true, 100, 120, 120, 119, 120},
        {true, 0, 40, 100, 0, 255},     // no strength: as if off
        {false, 100, 40, 100, 0, 255},
    };
    for (const Case& c : cases) {
        // Both start outside 0..255, so an output that is never written fails the check.
        int B = -1, W = -1;
        OldSRExposureCorrection::levels(levelsConfig(c.on, c.p, c.black, c.white), B, W);
        EXPECT_EQ(B, c.B) << c.black << " " << c.white << " " << c.p;
        EXPECT_EQ(W, c.W) << c.black << " " << c.white << " " << c.p;
    }
}

TEST(OldSRExposureCorrection, NeutralTablesAreIdentityAndSixteenBitsTopAt65408)
{
    Photos photos(2);
    // The pointer is cleared after the delete so that the code under test sees no correction
    // instead of freed memory.
    delete photos.list[1]->projection.exposure; // a photo without a correction
    photos.list[1]->projection.exposure = nullptr;
    // The flag and the marker 42 are planted to show that a photo without a correction has its
    // table marked invalid but its entries left as they were.
    photos.work(1).srState.lutValid = true;
    photos.work(1).srState.lut[7] = 42;
    _panoconfig c = levelsConfig(false, 100, 0, 255);
    const SRExposureSettings s{&c, 0.0};
    OldSRExposureCorrection::updateImgLUTsOld(s, photos.list);
    EXPECT_TRUE(photos.work(0).srState.lutValid);
    for (int i = 0; i < 256; ++i)
        EXPECT_NEAR(photos.work(0).srState.lut[i], i, 1) << i;
    EXPECT_EQ(photos.work(0).srState.lut[255], 255);
    EXPECT_FALSE(photos.work(1).srState.lutValid);
    EXPECT_EQ(photos.work(1).srState.lut[7], 42);

    // 1234 is a marker: neither a null photo nor one without a correction may write to the table,
    // and only the third call fills it.
    std::vector<uint16_t> table(65536, 1234);
    OldSRExposureCorrection::fillImgLUT_16(s, nullptr, table.data());
    EXPECT_EQ(table[0], 1234);
    OldSRExposureCorrection::fillImgLUT_16(s, photos.list[1], table.data());
    EXPECT_EQ(table[40000], 1234);
    OldSRExposureCorrection::fillImgLUT_16(s, photos.list[0], table.data());
    // The response's white ends a hair below 1; the levels put 65408 above it.
    const uint16_t top = *std::max_element(table.begin(), table.end());
    EXPECT_LE(top, 65408);
    EXPECT_GT(top, 65300);
    EXPECT_EQ(top, table[65535]);
    EXPECT_EQ(table[0], 0);
}

TEST(OldSRExposureCorrection, PhotoFactorsBrightenThroughTheResponse)
{
    Photos photos(1);
    _panoconfig c = levelsConfig(false, 100, 0, 255);
    c.expMatch = true;
    // Matching is switched on in the config and marked on the photo as well, so that the photo's
    // factor counts.
    photos.work(0).srState.expMatched = true;
    photos.list[0]->projection.exposure->exposure = 0.5; // divisor halves: twice the irradiance
    OldSRExposureCorrection::updateImgLUTsOld({&c, 1.0}, photos.list);
    // Copied, because the second call below overwrites the table in place.
    const std::vector<uint8_t> lut(photos.work(0).srState.lut, photos.work(0).srState.lut + 256);
    for (int i = 1; i < 250; ++i)
        EXPECT_GE(lut[i], i) << i;
    EXPECT_GT(lut[100], 110);
    // Half the weight: between the neutral and the full factor.
    OldSRExposureCorrection::updateImgLUTsOld({&c, 0.5}, photos.list);
    // The lower limit of 100 is what a neutral table would give at this entry, to within 1.
    EXPECT_LT(photos.work(0).srState.lut[100], lut[100]);
    EXPECT_GT(photos.work(0).srState.lut[100], 100);
}

TEST(OldSRExposureCorrection, StoredZeroFactorsGiveFiniteTables)
{
    // A zero gamma at full strength, a zero second factor and a zero
    // matched factor at full weight: each makes the divisor 0.
    struct Case { double g; double k; double q; };
    // The fourth case is a negative gamma rather than a zero; it has to end in a rising table just
    // the same.
    const Case cases[] = {{0.0, 1.0, 1.0}, {1.0, 0.0, 1.0}, {1.0, 1.0, 0.0}, {-2.0, 1.0, 1.0}};
    for (const Case& k : cases) {
        // New photos for each case, so the factors of the one before do not remain.
        Photos photos(1);
        _panoconfig c = levelsConfig(true, 100, 0, 255);
        c.autoExposureFactor = k.g;
        c.expMatch = true;
        photos.work(0).srState.expMatched = true;
        photos.list[0]->projection.exposure->gain2 = k.k;
        photos.list[0]->projection.exposure->exposure = k.q;
        OldSRExposureCorrection::updateImgLUTsOld({&c, 1.0}, photos.list);
        std::vector<uint16_t> table(65536);
        OldSRExposureCorrection::fillImgLUT_16({&c, 1.0}, photos.list[0], table.data());
        // Black has to stay black and the table may never fall, which a division by 0 leaking into
        // the entries would upset.
        EXPECT_EQ(photos.work(0).srState.lut[0], 0) << k.g << k.k << k.q;
        EXPECT_EQ(table[0], 0);
        for (int i = 1; i < 256; ++i)
            EXPECT_GE(photos.work(0).srState.lut[i], photos.work(0).srState.lut[i - 1]);
    }
}

TEST(OldSRExposureCorrection, OldGammaConvertsIntoFactorsOfTheSearch)
{
    // A neutral old project converts into the neutral model.
    {
        Photos photos(2);
        _panoconfig c = levelsConfig(true, 100, 0, 255);
        // The same field holds the old gamma before the conversion and the new factor after it, so
        // 1.0 going in and 1.0 coming out are two different quantities, both neutral.
        c.autoExposureFactor = 1.0; // gamma 1
        c.overallEV = 0.0;          // brightness 0
        std::vector<_matchinfo> records(2);
        OldSRExposureCorrection::convertOldGammaToEmoRExposure({&c, 1.0}, photos.list, records);
        EXPECT_TRUE(c.expCorr);
        EXPECT_EQ(c.expCorrAmount, 100.0);
        EXPECT_EQ(c.overallEV, 0.0);
        EXPECT_DOUBLE_EQ(c.autoExposureFactor, 1.0);
        EXPECT_DOUBLE_EQ(photos.list[0]->projection.exposure->exposure, 1.0);
    }
    // A bright old gamma with levels, a dark brightness, and matched photos.
    Photos photos(3);
    _panoconfig c = levelsConfig(true, 80, 12, 240);
    c.autoExposureFactor = 1.6;
    c.overallEV = -30;
    c.expMatch = true;
    photos.work(0).srState.expMatched = true;
    photos.work(1).srState.expMatched = true;
    // Two records for three photos: the conversion must cope with the shorter list and not read
    // past its end.
    std::vector<_matchinfo> records(2);
    records[0].gamma = 1.8; // brighter than its neighbour
    records[0].brightness = 2000;
    records[1].gamma = 0.7;
    // 3.25 is off the search grid, whose nearest value is about 3.249, so a factor written here by
    // the conversion would show in the last check.
    photos.list[2]->projection.exposure->exposure = 3.25; // no record: left alone
    OldSRExposureCorrection::convertOldGammaToEmoRExposure({&c, 1.0}, photos.list, records);
    EXPECT_TRUE(c.expCorr);
    // The strength of 80 and the brightness of -30 are replaced by the neutral 100 and 0, while
    // the two levels pass through unchanged.
    EXPECT_EQ(c.expCorrAmount, 100.0);
    EXPECT_EQ(c.overallEV, 0.0);
    EXPECT_EQ(c.autoBlackLevel, 12);
    EXPECT_EQ(c.autoWhiteLevel, 240);
    EXPECT_TRUE(isSearchFactor(c.autoExposureFactor)) << c.autoExposureFactor;
    const double f0 = photos.list[0]->projection.exposure->exposure;
    const double f1 = photos.list[1]->projection.exposure->exposure;
    EXPECT_TRUE(isSearchFactor(f0)) << f0;
    EXPECT_TRUE(isSearchFactor(f1)) << f1;
    // The factor divides, so the order is reversed: gamma 1.8 must end below 1 and gamma 0.7 above
    // it.
    EXPECT_LT(f0, 1.0); // brighter photo: smaller divisor
    EXPECT_GT(f1, 1.0);
    EXPECT_EQ(photos.list[2]->projection.exposure->exposure, 3.25);
}

TEST(OldSRExposureCorrection, OldCurveGammaKeepsTheSignAndSurvivesZeroGamma)
{
    uint8_t curve[256];
    OldSRExposureCorrection::oldCurve(curve, 0, 255, 0, 255, 2.0, 0.0, true);
    EXPECT_EQ(curve[0], 0);
    // Gamma 2 means the exponent 1/2: 64/255 is about 0.251, its root about 0.501, which gives
    // 127.75 and rounds to 128.
    EXPECT_EQ(curve[64], int(255 * std::sqrt(64 / 255.0) + 0.5));
    EXPECT_EQ(curve[255], 255);
    // Input black 50: values below it are negative before the gamma and end at 0.
    OldSRExposureCorrection::oldCurve(curve, 50, 255, 0, 255, 1.0, 0.0, false);
    // (20 - 50) / 205 is about -0.15; the gamma step keeps the sign, so the value is still
    // negative when it is clamped to 0.
    EXPECT_EQ(curve[20], 0);
    EXPECT_EQ(curve[255], 255);
    // Brightness -100 with gamma 0 combines to 0.4: still a curve.
    OldSRExposureCorrection::oldCurve(curve, 0, 255, 0, 255, 0.0, -100.0, true);
    // A gamma of 0.4 is the exponent 2.5, which takes 128 down to about 46.
    EXPECT_LT(curve[128], 128);
    // A combined gamma of 0 cannot be formed: the identity.
    OldSRExposureCorrection::oldCurve(curve, 0, 255, 0, 255, 0.0, 0.0, true);
    EXPECT_EQ(curve[128], 128);
}
