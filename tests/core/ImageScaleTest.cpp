// Scaling, mapping, turning and mirroring of in-memory images: the worked
// values of the one-row resampler, invariants of every operation (constant
// images stay constant, identity mappings and full turns change nothing),
// row order through the cache file, and the cache file's lifetime.
#include "core/ImageScale.h"

#include "core/HostInterface.h"
#include "core/ImageData.h"
#include "core/ThreadPool.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

using namespace kvl;

namespace {

// The progress callback receives nothing but two numbers, so its calls are collected in this
// shared list. A test that checks them must clear the list first, as earlier tests leave their
// entries behind.
std::vector<std::pair<int, int>> progressCalls;
void recordProgress(int done, int total) { progressCalls.emplace_back(done, total); }

// Distinct values at every position and channel; 16-bit values keep clear
// of the 65280 clamp of the rescaler.
void fill(tbaseImageData& img, int salt = 0)
{
    // The pattern depends on position and salt alone, so filling two images of equal size and type
    // gives identical pixels; several tests use that to get a reference copy. In 8 bits the low
    // byte is kept, so values repeat after a while.
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width * 4; ++x) {
            unsigned v = unsigned(x * 29 + y * 71 + salt);
            if (img.bytesPerPixel == 8)
                img.line<uint16_t>(y)[x] = uint16_t((v * 97) % 60000);
            else
                img.rows[y][x] = uint8_t(v);
        }
}

// Writes the value into all four channels, alpha included, which matters to the rotation tests,
// where the highest alpha means no data.
void fillConstant(tbaseImageData& img, unsigned value)
{
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width * 4; ++x) {
            if (img.bytesPerPixel == 8)
                img.line<uint16_t>(y)[x] = uint16_t(value);
            else
                img.rows[y][x] = uint8_t(value);
        }
}

// Reads channel c of pixel (x, y) at either depth. It assumes four channels per pixel and does no
// range check.
unsigned sample(const tbaseImageData& img, int x, int y, int c)
{
    return img.bytesPerPixel == 8 ? img.line<uint16_t>(y)[x * 4 + c] : img.rows[y][x * 4 + c];
}

// Size and pixel format have to agree before the rows are compared. The comparison covers width *
// bytesPerPixel bytes per row, so bytes beyond the pixels cannot make equal images differ.
bool samePixels(const tbaseImageData& a, const tbaseImageData& b)
{
    if (a.width != b.width || a.height != b.height || a.bytesPerPixel != b.bytesPerPixel) return false;
    for (int y = 0; y < a.height; ++y)
        if (std::memcmp(a.rows[y], b.rows[y], size_t(a.width) * a.bytesPerPixel) != 0) return false;
    return true;
}

// Copies row by row and does not resize, so the target must already have at least the size of the
// source and the same pixel format.
void copyInto(const tbaseImageData& from, tbaseImageData& to)
{
    for (int y = 0; y < from.height; ++y) std::memcpy(to.rows[y], from.rows[y], size_t(from.width) * from.bytesPerPixel);
}

// ---------------------------------------------------------------------------
// One-row resampler

struct RowCase {
    const char* name;
    std::vector<unsigned> samples; // one channel
    int bytesPerSample;
    int newWidth;
    // The cases use 0 for linear, 12 for nearest and 5 as a value the resampler does not know.
    // Mode 1, the cubic one, has its own test below.
    int mode;
    std::vector<float> expected;
};

class ScaledRow : public ::testing::TestWithParam<RowCase> {};

// The samples are first packed into raw bytes at the depth of the case, because the resampler
// reads untyped memory and is told the sample size separately.
TEST_P(ScaledRow, WorkedValues)
{
    const RowCase& c = GetParam();
    std::vector<uint8_t> raw(c.samples.size() * c.bytesPerSample);
    for (size_t i = 0; i < c.samples.size(); ++i) {
        if (c.bytesPerSample == 2)
            reinterpret_cast<uint16_t*>(raw.data())[i] = uint16_t(c.samples[i]);
        else
            raw[i] = uint8_t(c.samples[i]);
    }
    // The -7 cannot result from the samples, so an output the resampler leaves alone stays
    // visible; the unknown mode case expects exactly that.
    std::vector<float> out(size_t(c.newWidth), -7.f);
    tImageScale::getScaledRow(raw.data(), out.data(), c.newWidth, int(c.samples.size()), 1, c.bytesPerSample,
                              c.mode);
    ASSERT_EQ(out.size(), c.expected.size());
    for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], c.expected[i], 1e-3) << c.name << " at " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScaledRow,
    ::testing::Values(
        RowCase{"linear-enlarge", {0, 100}, 1, 4, 0, {0, 50, 100, 100}},
        RowCase{"linear-enlarge-16bit", {0, 65535}, 2, 4, 0, {0, 32767.5f, 65535, 65535}},
        RowCase{"box-reduce", {0, 100, 200, 255}, 1, 2, 0, {50, 227.5f}},
        RowCase{"box-reduce-ignores-mode", {0, 100, 200, 255}, 1, 2, 12, {50, 227.5f}},
        RowCase{"box-reduce-fractional", {30, 60, 90}, 1, 2, 0, {40, 80}},
        RowCase{"box-reduce-to-one", {10, 20, 30, 40, 50}, 1, 1, 0, {30}},
        RowCase{"nearest-repeats", {10, 20, 30}, 1, 6, 12, {10, 10, 20, 20, 30, 30}},
        // The pixel at or left of the position, not the nearest by rounding.
        RowCase{"nearest-takes-left", {10, 20}, 1, 3, 12, {10, 10, 20}},
        RowCase{"unknown-mode-writes-nothing", {1, 2}, 1, 4, 5, {-7, -7, -7, -7}},
        RowCase{"equal-copies", {1, 2, 65535}, 2, 3, 0, {1, 2, 65535}}));

// Catmull-Rom reproduces a ramp while all four taps lie inside, and passes
// through the samples at whole positions.
TEST(ScaledRowChecks, CubicRampAndSamples)
{
    const uint8_t ramp[] = {0, 10, 20, 30, 40};
    float out[10];
    tImageScale::getScaledRow(ramp, out, 10, 5, 1, 1, 1);
    // From position 1 on the left tap exists (at 0.5 it is clamped).
    EXPECT_FLOAT_EQ(out[0], 0.f);
    // Ten results from five samples step by 0.5, so result x reads the ramp at x / 2 and should
    // give 5x. Position 2.5 at x = 5 uses samples 1 to 4, the last four there are.
    for (int x = 2; x <= 5; ++x) EXPECT_NEAR(out[x], 5.f * x, 1e-4) << x;
    const uint8_t spiky[] = {5, 200, 17, 90};
    float s[8];
    tImageScale::getScaledRow(spiky, s, 8, 4, 1, 1, 1);
    // Every second result falls on a whole position and must return the sample unchanged, however
    // steep its neighbours are.
    for (int x = 0; x < 8; x += 2) EXPECT_FLOAT_EQ(s[x], spiky[x / 2]);
}

// Holds when the weights of each result add up to 1. The widths cover enlarging, reducing and
// equal sizes, down to a single pixel. Three different channel values, among them both ends of the
// 8-bit range, would expose a mix-up between channels.
TEST(ScaledRowChecks, ConstantStaysConstantForAnyRatioAndChannels)
{
    const int widths[] = {1, 2, 3, 7, 16, 33};
    for (int oldW : widths)
        for (int newW : widths)
            for (int mode : {0, 1, 12}) {
                std::vector<uint8_t> row(size_t(oldW) * 3);
                for (int i = 0; i < oldW; ++i) {
                    row[i * 3] = 77;
                    row[i * 3 + 1] = 0;
                    row[i * 3 + 2] = 255;
                }
                std::vector<float> out(size_t(newW) * 3);
                tImageScale::getScaledRow(row.data(), out.data(), newW, oldW, 3, 1, mode);
                for (int i = 0; i < newW; ++i) {
                    EXPECT_NEAR(out[i * 3], 77, 1e-3) << oldW << "->" << newW << " mode " << mode;
                    EXPECT_NEAR(out[i * 3 + 1], 0, 1e-3);
                    EXPECT_NEAR(out[i * 3 + 2], 255, 1e-3);
                }
            }
}

// ---------------------------------------------------------------------------
// Rescaling through the cache file

class ScaleWithCache : public ::testing::Test {
protected:
    // Must stay the first member: the two paths below are initialised from it, and members are
    // initialised in the order of their declaration.
    testsupport::TempDir dir;
    // The same file name in two forms, wide for the calls under test and narrow for checking
    // whether the file exists. The process id keeps test runs in parallel processes apart.
    std::wstring cache = dir.wpath() + L"pan_resize" + std::to_wstring(hostProcessId());
    std::string cacheUtf8 = dir.path() + "pan_resize" + std::to_string(hostProcessId());
};

TEST_F(ScaleWithCache, ConstantImageStaysConstant)
{
    const int sizes[][2] = {{1, 1}, {3, 2}, {40, 17}, {7, 61}};
    for (int type : {int(pxBGRA8), int(pxBGRA16)})
        for (auto& from : sizes)
            for (auto& to : sizes) {
                // Equal sizes are skipped because that call changes nothing; the refusal test
                // below covers it.
                if (from[0] == to[0] && from[1] == to[1]) continue;
                tbaseImageData img(from[0], from[1], type);
                // The 16-bit value lies below the limit of 65280, so the clamp cannot alter it.
                const unsigned value = type == pxBGRA16 ? 40000 : 123;
                fillConstant(img, value);
                ASSERT_TRUE(tImageScale::scaleWithCache(&img, to[0], to[1], cache.c_str(), nullptr));
                ASSERT_EQ(img.width, to[0]);
                ASSERT_EQ(img.height, to[1]);
                for (int y = 0; y < img.height; ++y)
                    for (int x = 0; x < img.width; ++x)
                        for (int c = 0; c < 4; ++c) ASSERT_EQ(sample(img, x, y, c), value) << x << "," << y;
                // The cache file must be gone after a successful call, since the next round uses
                // the same path.
                EXPECT_FALSE(std::filesystem::exists(cacheUtf8));
            }
}

TEST_F(ScaleWithCache, EnlargesSeparablyAndKeepsRowOrder)
{
    // Columns 0 and 100 on the top row, 200 and 250 below.
    tbaseImageData img(2, 2, pxBGRA8);
    const uint8_t v[2][2] = {{0, 100}, {200, 250}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            for (int c = 0; c < 4; ++c) img.rows[y][x * 4 + c] = v[y][x];
    progressCalls.clear();
    ASSERT_TRUE(tImageScale::scaleWithCache(&img, 4, 4, cache.c_str(), recordProgress));
    // Horizontally 0, 50, 100, 100 and 200, 225, 250, 250; vertically row 1
    // is their mean, rows 2 and 3 the last source row.
    const unsigned expected[4][4] = {
        {0, 50, 100, 100}, {100, 138, 175, 175}, {200, 225, 250, 250}, {200, 225, 250, 250}};
    // Checking one channel is enough, as all four were given the same value. The mean of 50 and
    // 225 is 137.5 and rounds up to 138.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(sample(img, x, y, 2), expected[y][x]) << x << "," << y;
    // Progress is reported at rows 0, 5, 10 and so on, so four result rows give a single call.
    EXPECT_EQ(progressCalls, (std::vector<std::pair<int, int>>{{0, 4}}));
}

TEST_F(ScaleWithCache, ReducesByAreaAndKeepsTopAtTop)
{
    tbaseImageData img(4, 6, pxBGRA8);
    // Every row is uniform, which leaves the vertical order as the point of the test: a result
    // stored upside down would show 180 in the top row instead of 20. The largest value, 5 * 40 =
    // 200, fits into 8 bits.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 16; ++x) img.rows[y][x] = uint8_t(y * 40);
    progressCalls.clear();
    ASSERT_TRUE(tImageScale::scaleWithCache(&img, 2, 3, cache.c_str(), recordProgress));
    EXPECT_EQ(sample(img, 0, 0, 0), 20u);  // rows 0 and 40
    EXPECT_EQ(sample(img, 1, 1, 1), 100u); // 80 and 120
    EXPECT_EQ(sample(img, 0, 2, 3), 180u); // 160 and 200
}

// The weights of one axis written out plainly: linear at i * old / new
// when enlarging (the last sample past the last pair), the covered share of
// each sample of [i r, (i + 1) r) when reducing (past the end the last).
std::vector<std::vector<std::pair<int, double>>> referenceWeights(int oldSize, int newSize)
{
    std::vector<std::vector<std::pair<int, double>>> out(static_cast<size_t>(newSize));
    // Number of source samples per result sample: below 1 when enlarging, above 1 when reducing.
    const double r = double(oldSize) / newSize;
    const int last = oldSize - 1;
    for (int i = 0; i < newSize; ++i) {
        auto& w = out[size_t(i)];
        if (newSize == oldSize) {
            w.emplace_back(i, 1.0);
        } else if (newSize > oldSize) {
            const double p = i * r;
            const int j = int(std::floor(p));
            // Past the last pair there is no right neighbour. Going from 2 to 4 samples, i = 3
            // gives p = 1.5 and j = 1, so the last sample gets the whole weight.
            if (j >= last)
                w.emplace_back(last, 1.0);
            else
                w = {{j, 1 - (p - j)}, {j + 1, p - j}};
        } else {
            // Result i covers the stretch from a to b. From 3 to 2 samples, i = 1 covers 1.5 to 3:
            // half of sample 1 and all of sample 2, with weights 0.5 / 1.5 = 1/3 and 1 / 1.5 =
            // 2/3.
            const double a = i * r, b = (i + 1) * r;
            for (int k = int(a); k < b; ++k) {
                const double share = std::min(b, k + 1.0) - std::max(a, double(k));
                // Dividing by r makes the weights add up to 1. Rounding can push b slightly past
                // the end, so the index is held at the last sample, and shares without width are
                // dropped.
                if (share > 0) w.emplace_back(std::min(k, last), share / r);
            }
        }
    }
    return out;
}

// Every size pair of the table, both ways, 8 and 16 bits: the rescaler's
// fixed-point rows stay within one level of the plain double sums.
TEST_F(ScaleWithCache, RowsMatchAPlainReferenceWithinOneLevel)
{
    const int sizes[][2] = {{1, 1}, {1, 7}, {9, 1}, {2, 3}, {5, 5}, {13, 7}, {31, 17}, {64, 40}, {97, 61}, {250, 3}};
    for (int type : {int(pxBGRA8), int(pxBGRA16)})
        for (auto& from : sizes)
            for (auto& to : sizes) {
                if (from[0] == to[0] && from[1] == to[1]) continue;
                SCOPED_TRACE(::testing::Message() << type << ": " << from[0] << "x" << from[1] << " -> " << to[0]
                                                  << "x" << to[1]);
                tbaseImageData img(from[0], from[1], type);
                // The salt changes with the size pair, so a result left over from an earlier round
                // would not match.
                fill(img, from[0] * 3 + to[1]);
                // The scaling replaces the contents of img, so the source values must be saved
                // before the call.
                tbaseImageData src(from[0], from[1], type);
                copyInto(img, src);
                ASSERT_TRUE(tImageScale::scaleWithCache(&img, to[0], to[1], cache.c_str(), nullptr));
                ASSERT_EQ(img.width, to[0]);
                ASSERT_EQ(img.height, to[1]);
                const auto wx = referenceWeights(from[0], to[0]), wy = referenceWeights(from[1], to[1]);
                const double top = type == pxBGRA16 ? 65280 : 255;
                for (int y = 0; y < to[1]; ++y)
                    for (int x = 0; x < to[0]; ++x)
                        for (int c = 0; c < 4; ++c) {
                            double v = 0;
                            // Both directions are independent, so the weight of a source pixel is
                            // the product of its row weight and its column weight.
                            for (auto& [j, b] : wy[size_t(y)])
                                for (auto& [i, a] : wx[size_t(x)]) v += a * b * sample(src, i, j, c);
                            // The result is a whole number, and the rescaler's fixed-point steps
                            // add their own rounding, hence a tolerance of one level instead of
                            // equality.
                            ASSERT_NEAR(double(sample(img, x, y, c)), std::min(v, top), 1.0)
                                << x << "," << y << " channel " << c;
                        }
            }
}

// A result of many bands, written band by band from the pool, whose workers
// keep their rows between bands: the same image as on one thread, whether
// it grows, shrinks (more source rows per result row than the two kept), or
// grows one way and shrinks the other; and its rows in their places.
TEST_F(ScaleWithCache, ManyBandsOnThePoolGiveTheSameImageAsOneThread)
{
    // From 700 x 1300 the targets grow both ways, shrink both ways, and grow in width while
    // shrinking in height.
    const int targets[][2] = {{1401, 2003}, {351, 523}, {1401, 523}};
    for (auto& to : targets) {
        // The returned image belongs to the caller; both calls below hand it straight to a
        // unique_ptr.
        auto scaled = [&](int type) {
            auto* img = new tbaseImageData(700, 1300, type);
            fill(*img);
            EXPECT_TRUE(tImageScale::scaleWithCache(img, to[0], to[1], cache.c_str(), nullptr));
            return img;
        };
        for (int type : {int(pxBGRA8), int(pxBGRA16)}) {
            SCOPED_TRACE(::testing::Message() << type << ": " << to[0] << "x" << to[1]);
            std::unique_ptr<tbaseImageData> single(scaled(type));
            // The pool runs just for the second image. Starting it earlier would put both results
            // on several threads and leave nothing to compare; stopping it keeps the next round's
            // first image on one thread.
            ThreadPool::pool.start(4);
            std::unique_ptr<tbaseImageData> several(scaled(type));
            ThreadPool::pool.stop();
            EXPECT_TRUE(samePixels(*single, *several));
            EXPECT_FALSE(std::filesystem::exists(cacheUtf8));
            // The corner check needs an enlarged result: when reducing, a corner is the mean of
            // several source pixels and matches none of them.
            if (to[1] < 1300) continue;
            // Enlarged, the corners fall on source corners (the last row and
            // column repeat the last source ones): the first band went to the
            // file's end and the last to its start.
            tbaseImageData src(700, 1300, type);
            fill(src);
            // Column 1400 reads at 1400 * 700 / 1401 = 699.5 and row 2002 at 2002 * 1300 / 2003 =
            // 1299.4. Both lie past the last pair, so the last source column and row come out
            // unblended.
            for (int c = 0; c < 4; ++c) {
                EXPECT_EQ(sample(*several, 0, 0, c), sample(src, 0, 0, c));
                EXPECT_EQ(sample(*several, 1400, 0, c), sample(src, 699, 0, c));
                EXPECT_EQ(sample(*several, 0, 2002, c), sample(src, 0, 1299, c));
                EXPECT_EQ(sample(*several, 1400, 2002, c), sample(src, 699, 1299, c));
            }
        }
    }
}

// In 16 bits an alpha of 65535 means no data. Results are limited to 65280 in all channels, so
// scaling cannot turn an ordinary alpha into that mark.
TEST_F(ScaleWithCache, SixteenBitResultsStopBelowTheNoDataAlpha)
{
    tbaseImageData img(3, 3, pxBGRA16);
    fillConstant(img, 65535);
    ASSERT_TRUE(tImageScale::scaleWithCache(&img, 5, 2, cache.c_str(), nullptr));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x)
            for (int c = 0; c < 4; ++c) EXPECT_EQ(sample(img, x, y, c), 65280u);
}

TEST_F(ScaleWithCache, ProgressEveryFifthRow)
{
    tbaseImageData img(5, 5, pxBGRA8);
    fill(img);
    progressCalls.clear();
    ASSERT_TRUE(tImageScale::scaleWithCache(&img, 3, 12, cache.c_str(), recordProgress));
    // Twelve result rows, so rows 0, 5 and 10 report. The total is the new height, not the old one
    // of 5.
    EXPECT_EQ(progressCalls, (std::vector<std::pair<int, int>>{{0, 12}, {5, 12}, {10, 12}}));
}

TEST_F(ScaleWithCache, RefusalsLeaveTheImageAndNoFile)
{
    tbaseImageData img(6, 4, pxBGRA8);
    fill(img);
    tbaseImageData before(6, 4, pxBGRA8);
    fill(before);
    // Kept to show that a call with the current size does not even reallocate the rows.
    uint8_t** rows = img.rows;
    EXPECT_FALSE(tImageScale::scaleWithCache(&img, 0, 4, cache.c_str(), nullptr));
    EXPECT_FALSE(tImageScale::scaleWithCache(&img, 3, -2, cache.c_str(), nullptr));
    // The current size is not a refusal: the call succeeds without doing anything.
    EXPECT_TRUE(tImageScale::scaleWithCache(&img, 6, 4, cache.c_str(), nullptr));
    EXPECT_EQ(img.rows, rows);
    // The folders do not exist, so the cache file cannot be created. The call must fail before the
    // image is altered, because its pixels are compared with the copy afterwards.
    const std::wstring unwritable = dir.wpath() + L"missing/folder/cache";
    EXPECT_FALSE(tImageScale::scaleWithCache(&img, 3, 2, unwritable.c_str(), nullptr));
    EXPECT_TRUE(samePixels(img, before));
    EXPECT_FALSE(std::filesystem::exists(cacheUtf8));

    // A format other than the two four-channel ones is refused.
    tbaseImageData grey(6, 4, pxGrey8);
    EXPECT_FALSE(tImageScale::scaleWithCache(&grey, 3, 2, cache.c_str(), nullptr));
}

// ---------------------------------------------------------------------------
// Corner mapping

TEST(MapWithCache, IdentityAndSubRectangleCopyPixels)
{
    testsupport::TempDir dir;
    const std::wstring cache = dir.wpath() + L"map";
    for (int type : {int(pxBGRA8), int(pxBGRA16)}) {
        tbaseImageData src(9, 7, type);
        fill(src);

        tbaseImageData img(9, 7, type);
        copyInto(src, img);
        // A mapping holds the result size, then the source positions of its top left, top right,
        // bottom left and bottom right corners. The far corners are one past the last pixel, so
        // the step is 9 / 9 = 1 and each position is whole; even bicubic sampling then returns the
        // source pixels.
        _tmapping identity{9, 7, {{0, 0}, {9, 0}, {0, 7}, {9, 7}}};
        ASSERT_TRUE(tImageScale::mapWithCache(&img, &identity, cache.c_str(), ipBicubic, 0, 0, nullptr));
        EXPECT_TRUE(samePixels(img, src));

        tbaseImageData cut(9, 7, type);
        copyInto(src, cut);
        // Cuts out columns 2 to 5 and rows 1 to 3: (6 - 2) / 4 and (4 - 1) / 3 both give a step of
        // 1.
        _tmapping part{4, 3, {{2, 1}, {6, 1}, {2, 4}, {6, 4}}};
        progressCalls.clear();
        ASSERT_TRUE(tImageScale::mapWithCache(&cut, &part, cache.c_str(), ipBilinear, 0, 0, recordProgress));
        ASSERT_EQ(cut.width, 4);
        ASSERT_EQ(cut.height, 3);
        // Bilinear was passed in, yet the image must not keep a sampling mode from the call.
        EXPECT_EQ(cut.interpolationMode, 0);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                for (int c = 0; c < 4; ++c) ASSERT_EQ(sample(cut, x, y, c), sample(src, 2 + x, 1 + y, c));
        // The total is 100 here, unlike in scaleWithCache, where it is the number of rows.
        EXPECT_EQ(progressCalls, (std::vector<std::pair<int, int>>{{0, 100}}));
        EXPECT_FALSE(std::filesystem::exists(dir.path() + "map"));
    }
}

TEST(MapWithCache, MirroredCornersMirrorTheImage)
{
    testsupport::TempDir dir;
    const std::wstring cache = dir.wpath() + L"map";
    tbaseImageData src(6, 11, pxBGRA8);
    fill(src);
    tbaseImageData img(6, 11, pxBGRA8);
    copyInto(src, img);
    // Top and bottom exchanged: result row y samples source row 10 - y.
    _tmapping flip{6, 11, {{0, 10}, {6, 10}, {0, -1}, {6, -1}}};
    // The step down the result is (-1 - 10) / 11 = -1, so row 0 reads source row 10 and row 10
    // reads row 0. The lower corners are at -1 because the far edge lies one past the last row
    // read; with 0 the rows would no longer fall on whole positions.
    ASSERT_TRUE(tImageScale::mapWithCache(&img, &flip, cache.c_str(), ipBilinear, 0, 0, nullptr));
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 6; ++x) ASSERT_EQ(sample(img, x, y, 1), sample(src, x, 10 - y, 1)) << x << "," << y;
}

TEST(MapWithCache, RefusalsLeaveTheImage)
{
    testsupport::TempDir dir;
    tbaseImageData img(5, 5, pxBGRA8);
    fill(img);
    tbaseImageData before(5, 5, pxBGRA8);
    fill(before);
    // A result width of 0 must be refused; the null mapping and the cache path in a missing folder
    // below are the other two reasons. The pixels have to survive all three calls.
    _tmapping empty{0, 3, {{0, 0}, {5, 0}, {0, 5}, {5, 5}}};
    _tmapping fine{3, 3, {{0, 0}, {5, 0}, {0, 5}, {5, 5}}};
    EXPECT_FALSE(tImageScale::mapWithCache(&img, &empty, (dir.wpath() + L"m").c_str(), ipBilinear, 0, 0, nullptr));
    EXPECT_FALSE(tImageScale::mapWithCache(&img, nullptr, (dir.wpath() + L"m").c_str(), ipBilinear, 0, 0, nullptr));
    EXPECT_FALSE(
        tImageScale::mapWithCache(&img, &fine, (dir.wpath() + L"no/m").c_str(), ipBilinear, 0, 0, nullptr));
    EXPECT_TRUE(samePixels(img, before));
}

// ---------------------------------------------------------------------------
// Quarter turns, mirroring, copies

TEST(QuarterRotation, ThreeByTwoTurnedClockwise)
{
    tbaseImageData img(3, 2, pxBGRA8);
    fill(img);
    tbaseImageData src(3, 2, pxBGRA8);
    fill(src);
    // Turning swaps the sides, so 3 x 2 becomes 2 x 3. Source pixel (0, 0) lands on (2 - 1 - 0, 0)
    // = (1, 0).
    ASSERT_TRUE(tImageScale::quarterRotation(&img, 90, nullptr));
    ASSERT_EQ(img.width, 2);
    ASSERT_EQ(img.height, 3);
    // Source (x, y) lands on (height - 1 - y, x).
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 4; ++c) EXPECT_EQ(sample(img, 1 - y, x, c), sample(src, x, y, c));
    EXPECT_EQ(sample(img, 1, 0, 0), sample(src, 0, 0, 0)); // top right was top left
}

// The steps build on each other. Four quarter turns bring a back to the source, two more make it
// equal to b after a half turn, 270 plus 90 keeps it there, and a second half turn returns b to
// the source. The sizes include single pixels and odd sides, where a half turn has a middle row or
// pixel without a partner.
TEST(QuarterRotation, TurnsComposeAndFullTurnsChangeNothing)
{
    const int sizes[][2] = {{1, 1}, {1, 7}, {5, 3}, {64, 33}};
    for (int type : {int(pxBGRA8), int(pxBGRA16)})
        for (auto& s : sizes) {
            SCOPED_TRACE(std::to_string(s[0]) + "x" + std::to_string(s[1]));
            tbaseImageData src(s[0], s[1], type);
            fill(src);
            tbaseImageData a(s[0], s[1], type), b(s[0], s[1], type);
            copyInto(src, a);
            copyInto(src, b);
            for (int i = 0; i < 4; ++i) ASSERT_TRUE(tImageScale::quarterRotation(&a, 90, nullptr));
            EXPECT_TRUE(samePixels(a, src));
            ASSERT_TRUE(tImageScale::quarterRotation(&a, 90, nullptr));
            ASSERT_TRUE(tImageScale::quarterRotation(&a, 90, nullptr));
            ASSERT_TRUE(tImageScale::quarterRotation(&b, 180, nullptr));
            EXPECT_TRUE(samePixels(a, b));
            ASSERT_TRUE(tImageScale::quarterRotation(&a, 270, nullptr));
            ASSERT_TRUE(tImageScale::quarterRotation(&a, 90, nullptr));
            EXPECT_TRUE(samePixels(a, b));
            ASSERT_TRUE(tImageScale::quarterRotation(&b, 180, nullptr));
            EXPECT_TRUE(samePixels(b, src));
        }
}

TEST(QuarterRotation, OtherAnglesRefusedAndProgressReported)
{
    tbaseImageData img(4, 25, pxBGRA8);
    fill(img);
    tbaseImageData before(4, 25, pxBGRA8);
    fill(before);
    // Just 90, 180 and 270 are accepted; 0 and 360 are refused like any other angle, and negative
    // angles are not wrapped around.
    for (int angle : {0, 45, -90, 360, 91}) EXPECT_FALSE(tImageScale::quarterRotation(&img, angle, recordProgress));
    EXPECT_TRUE(samePixels(img, before));

    progressCalls.clear();
    ASSERT_TRUE(tImageScale::quarterRotation(&img, 270, recordProgress));
    // A quarter turn reports every tenth row and counts the 25 rows of the image before the turn,
    // although the result is only 4 rows high.
    EXPECT_EQ(progressCalls, (std::vector<std::pair<int, int>>{{0, 25}, {10, 25}, {20, 25}}));
    progressCalls.clear();
    tbaseImageData big(512, 300, pxBGRA8);
    ASSERT_TRUE(tImageScale::quarterRotation(&big, 180, recordProgress));
    // A half turn counts pixel pairs instead of rows: 512 * 300 / 2 = 76800 exchanges, reported
    // every 65536.
    EXPECT_EQ(progressCalls, (std::vector<std::pair<int, int>>{{0, 76800}, {65536, 76800}}));
}

// The odd width of 7 leaves column 3 without a partner, and it has to stay in place. An image one
// pixel wide has nothing to exchange.
TEST(FlipHorizontal, MirrorsLinesAndTwiceIsIdentity)
{
    for (int type : {int(pxBGRA8), int(pxBGRA16)}) {
        tbaseImageData src(7, 3, type);
        fill(src);
        tbaseImageData img(7, 3, type);
        copyInto(src, img);
        tImageScale::flipHorizontal(&img);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 7; ++x)
                for (int c = 0; c < 4; ++c) ASSERT_EQ(sample(img, x, y, c), sample(src, 6 - x, y, c));
        tImageScale::flipHorizontal(&img);
        EXPECT_TRUE(samePixels(img, src));
    }
    tbaseImageData narrow(1, 4, pxBGRA8);
    fill(narrow);
    tbaseImageData same(1, 4, pxBGRA8);
    fill(same);
    tImageScale::flipHorizontal(&narrow);
    EXPECT_TRUE(samePixels(narrow, same));
}

TEST(ResizeCopy, TakesSizeKeepsTypeAndStaysInsideLines)
{
    tbaseImageData src(6, 4, pxBGRA8);
    fill(src);
    tbaseImageData other(2, 9, pxBGRA8);
    // The target starts with another shape, so it must be resized to 6 x 4 before the copy. Its
    // derived values follow the new size: centerX is 6 / 2 = 3.
    tImageScale::resizeCopy(&src, &other);
    EXPECT_TRUE(samePixels(other, src));
    EXPECT_DOUBLE_EQ(other.centerX, 3.0);
    EXPECT_DOUBLE_EQ(other.halfDiagonal, src.halfDiagonal);

    tbaseImageData empty;
    empty.setSize(1, 1, pxBGRA8);
    tImageScale::resizeCopy(&src, &empty);
    EXPECT_TRUE(samePixels(empty, src));

    // Mismatched types: only what both lines hold is copied.
    tbaseImageData wide(6, 4, pxBGRA16);
    tImageScale::resizeCopy(&src, &wide);
    EXPECT_EQ(wide.bytesPerPixel, 8);
    EXPECT_EQ(0, std::memcmp(wide.rows[3], src.rows[3], 24));
    tbaseImageData srcWide(6, 4, pxBGRA16);
    fill(srcWide);
    tbaseImageData narrow(6, 4, pxBGRA8);
    // The opposite case: the source line has 48 bytes but the target holds 24, and copying the
    // full source line would write past its end.
    tImageScale::resizeCopy(&srcWide, &narrow);
    EXPECT_EQ(0, std::memcmp(narrow.rows[2], srcWide.rows[2], 24));
}

// ---------------------------------------------------------------------------
// Free rotation

TEST(Rotate, QuarterTurnSwapsTheSidesAndZeroDoesNothing)
{
    tbaseImageData img(40, 10, pxBGRA8);
    fill(img);
    // An angle of zero must return early; an unchanged rows pointer shows that no new image was
    // allocated.
    uint8_t** rows = img.rows;
    tImageScale::rotate(&img, false, 0.0, nullptr);
    EXPECT_EQ(img.rows, rows);
    // The angle is in radians, whereas quarterRotation takes degrees.
    tImageScale::rotate(&img, false, M_PI / 2, nullptr);
    EXPECT_EQ(img.width, 10);
    EXPECT_EQ(img.height, 40);
}

TEST(Rotate, ConstantImageStaysConstantInsideAndHasNoDataInTheCorners)
{
    for (int type : {int(pxBGRA8), int(pxBGRA16)}) {
        SCOPED_TRACE(type);
        tbaseImageData img(60, 40, type);
        const unsigned value = type == pxBGRA16 ? 30000 : 90;
        fillConstant(img, value);
        // Alpha 0 marks every pixel as holding data, so a pixel with the highest alpha in the
        // result was not covered by the source.
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                if (type == pxBGRA16)
                    img.line<uint16_t>(y)[x * 4 + 3] = 0;
                else
                    img.rows[y][x * 4 + 3] = 0;
            }
        progressCalls.clear();
        tImageScale::rotate(&img, false, 0.3, recordProgress);
        // Bounding box of the turned 60 x 40 rectangle.
        const double c = std::cos(0.3), s = std::sin(0.3);
        // For 0.3 radians the sides are 57.32 + 11.82 = 69.14 and 17.73 + 38.21 = 55.94, rounded
        // to 69 x 56.
        EXPECT_EQ(img.width, int(60 * c + 40 * s + 0.5));
        EXPECT_EQ(img.height, int(60 * s + 40 * c + 0.5));
        EXPECT_EQ(progressCalls.front(), std::make_pair(0, img.height));
        // One call per started group of five rows: 56 rows give (56 + 4) / 5 = 12 calls, at rows 0
        // to 55.
        EXPECT_EQ(int(progressCalls.size()), (img.height + 4) / 5);
        const unsigned noData = type == pxBGRA16 ? 65535 : 255;
        // These corners of the bounding box lie outside the turned rectangle.
        EXPECT_EQ(sample(img, 0, 0, 3), noData);
        EXPECT_EQ(sample(img, img.width - 1, img.height - 1, 3), noData);
        const int cx = img.width / 2, cy = img.height / 2;
        // A block of 17 x 17 pixels around the middle stays well inside the turned rectangle, so
        // no sample there touches its edge.
        for (int y = cy - 8; y <= cy + 8; ++y)
            for (int x = cx - 8; x <= cx + 8; ++x) {
                // The kernels truncate, so a weight sum just below 1 may lose one unit.
                ASSERT_NEAR(double(sample(img, x, y, 0)), double(value), 1.0);
                ASSERT_EQ(sample(img, x, y, 3), 0u);
            }
    }
}

TEST(Rotate, InnerBoxIsSmallerAndHoldsOnlyData)
{
    tbaseImageData outer(90, 60, pxBGRA8), inner(90, 60, pxBGRA8);
    // Filling with 0 clears the alpha too, so all source pixels count as data.
    fillConstant(outer, 0);
    fillConstant(inner, 0);
    tImageScale::rotate(&outer, false, -0.1, nullptr);
    tImageScale::rotate(&inner, true, -0.1, nullptr);
    EXPECT_LT(inner.width, outer.width);
    EXPECT_LT(inner.height, outer.height);
    const double c = std::cos(0.1), s = std::sin(0.1);
    // The inner box subtracts where the outer one adds. For 0.1 radians it is 89.55 - 5.99 = 83.56
    // and 59.70 - 8.99 = 50.72, rounded to 84 x 51; the outer box is 96 x 69.
    EXPECT_EQ(inner.width, int(90 * c - 60 * s + 0.5));
    EXPECT_EQ(inner.height, int(60 * c - 90 * s + 0.5));
    // Away from its one-pixel border every pixel of the inner box has data.
    for (int y = 1; y < inner.height - 1; ++y)
        for (int x = 1; x < inner.width - 1; ++x) ASSERT_EQ(sample(inner, x, y, 3), 0u) << x << "," << y;
}

// The turned image sampled pixel by pixel through the image's own bilinear
// sampler, the geometry written out plainly: the turned image must be the
// same to the bit, also next to pixels without data, at the edges, across
// the tiles of the row loop, for bright 16-bit colours and for images of one
// pixel's width or height.
TEST(Rotate, MatchesPerPixelSamplingToTheBit)
{
    // The angles include both signs, one that barely turns the image and some beyond a quarter
    // turn, where the corners change places in the bounding box.
    const int sizes[][2] = {{1, 1}, {1, 9}, {9, 1}, {2, 3}, {17, 9}, {64, 41}, {101, 77}, {301, 23}};
    const double angles[] = {3.0 * M_PI / 180, -3.0 * M_PI / 180, 1e-3, -0.3, 1.0, 2.5, -M_PI / 2, 3.1};
    for (int type : {int(pxBGRA8), int(pxBGRA16)})
        for (auto& size : sizes)
            for (double angle : angles)
                for (bool inner : {false, true})
                    for (bool holes : {true, false}) {
                        SCOPED_TRACE(::testing::Message() << type << ": " << size[0] << "x" << size[1] << " angle "
                                                          << angle << (inner ? " inner" : "")
                                                          << (holes ? " holes" : ""));
                        tbaseImageData img(size[0], size[1], type);
                        fill(img, size[0]);
                        // Alpha with data, and with holes every seventh pixel
                        // without; without holes, 16-bit colours near the top.
                        const unsigned noData = type == pxBGRA16 ? 65535 : 255;
                        for (int y = 0; y < img.height; ++y)
                            for (int x = 0; x < img.width; ++x) {
                                // Within a row the hole condition is met at every seventh x, and
                                // it shifts from row to row. Other alphas stay below 200 and so
                                // cannot be mistaken for the mark.
                                const unsigned a = holes && (x * 5 + y * 3) % 7 == 0 ? noData : unsigned(x + y) % 200;
                                if (type == pxBGRA16) {
                                    img.line<uint16_t>(y)[x * 4 + 3] = uint16_t(a);
                                    if (!holes) img.line<uint16_t>(y)[x * 4 + 1] = uint16_t(65535 - (x + y) % 5);
                                } else {
                                    img.rows[y][x * 4 + 3] = uint8_t(a);
                                }
                            }
                        tbaseImageData src(size[0], size[1], type);
                        // rotate replaces the pixels of img, so the sampler needs this copy, taken
                        // after the alpha values were written.
                        copyInto(img, src);
                        src.interpolationMode = ipBilinear;
                        tImageScale::rotate(&img, inner, angle, nullptr);

                        const double c = std::cos(angle), s = std::sin(angle);
                        const double hw = size[0] / 2.0, hh = size[1] / 2.0;
                        // Top left, top right and bottom left corner, turned around the image
                        // centre. The fourth corner is needed for the bounding box alone, since
                        // three determine the mapping.
                        const double cx[3] = {-hw * c + hh * s, hw * c + hh * s, -hw * c - hh * s};
                        const double cy[3] = {-hw * s - hh * c, hw * s - hh * c, -hw * s + hh * c};
                        double xs[4] = {cx[0], cx[1], cx[2], hw * c - hh * s};
                        double ys[4] = {cy[0], cy[1], cy[2], hw * s + hh * c};
                        std::sort(xs, xs + 4);
                        std::sort(ys, ys + 4);
                        // After sorting, the smallest coordinate is the edge of the outer box and
                        // the second smallest that of the inner one.
                        const double minX = xs[inner ? 1 : 0], minY = ys[inner ? 1 : 0];
                        double px[3], py[3];
                        for (int k = 0; k < 3; ++k) {
                            // The corners are truncated to whole pixels. Without the same
                            // truncation here the positions would differ by a fraction and the
                            // comparison to the bit would fail.
                            px[k] = double(int(cx[k] - minX));
                            py[k] = double(int(cy[k] - minY));
                        }
                        const double e1x = px[1] - px[0], e1y = py[1] - py[0], e2x = px[2] - px[0], e2y = py[2] - py[0];
                        // The edges e1 and e2 span the turned image. A determinant of zero means
                        // they lie on one line, and the divisions below would be by zero.
                        const double det = e1x * e2y - e1y * e2x;
                        if (det == 0) continue; // the degenerate case has its own test
                        for (int y = 0; y < img.height; ++y)
                            for (int x = 0; x < img.width; ++x) {
                                // Solves (x, y) - p[0] = u * e1 + v * e2 for the result pixel.
                                // Inside the turned image u and v run from 0 to 1, and multiplying
                                // by the source size gives the position to sample.
                                const double u = ((x - px[0]) * e2y - (y - py[0]) * e2x) / det;
                                const double v = (e1x * (y - py[0]) - e1y * (x - px[0])) / det;
                                unsigned expected[4];
                                if (type == pxBGRA16) {
                                    pixel16 p;
                                    src.remapPixel<pixel16>(u * size[0], v * size[1], p);
                                    for (int k = 0; k < 4; ++k) expected[k] = p.c[k];
                                } else {
                                    pixel8 p;
                                    src.remapPixel<pixel8>(u * size[0], v * size[1], p);
                                    for (int k = 0; k < 4; ++k) expected[k] = p.c[k];
                                }
                                for (int k = 0; k < 3; ++k)
                                    ASSERT_EQ(sample(img, x, y, k), expected[k]) << x << "," << y;
                                ASSERT_EQ(sample(img, x, y, 3), expected[3]) << x << "," << y;
                            }
                    }
}

// A single pixel turned by 45 degrees: the truncated corners fall onto one
// line, nothing can be sampled, and the result says "no data" rather than
// holding whatever the allocation left.
TEST(Rotate, DegenerateCornersGiveNoData)
{
    for (int type : {int(pxBGRA8), int(pxBGRA16)}) {
        tbaseImageData img(1, 1, type);
        // The alpha starts as 0, meaning data, so the mark checked below must have been written by
        // the rotation.
        fillConstant(img, 0);
        // Relative to the box the three corners are (0, 0), (1.41, 0.71) and (0, 0.71). Truncated
        // they become (0, 0), (1, 0) and (0, 0), so one edge has no length.
        tImageScale::rotate(&img, false, M_PI / 4, nullptr);
        ASSERT_GE(img.width, 1);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                EXPECT_EQ(sample(img, x, y, 3), type == pxBGRA16 ? 65535u : 255u);
    }
}

// The turning stages split their rows over the pool: the result must not
// depend on the number of workers.
TEST(ImageScaleThreads, OneThreadAndSeveralGiveTheSameImage)
{
    // Returns the results in a fixed order: the two quarter turns, then the free rotation with the
    // outer and the inner box. The caller owns the images and deletes them after comparing.
    auto run = [](int type) {
        std::vector<tbaseImageData*> out;
        for (int angle : {90, 270}) {
            auto* img = new tbaseImageData(123, 77, type);
            fill(*img);
            EXPECT_TRUE(tImageScale::quarterRotation(img, angle, nullptr));
            out.push_back(img);
        }
        for (bool inner : {false, true}) {
            auto* img = new tbaseImageData(123, 77, type);
            fill(*img);
            tImageScale::rotate(img, inner, 0.37, recordProgress);
            out.push_back(img);
        }
        return out;
    };
    for (int type : {int(pxBGRA8), int(pxBGRA16)}) {
        auto single = run(type);
        // The first run must finish before the workers start, as the pool is shared by the whole
        // program and would otherwise take part in it too.
        ThreadPool::pool.start(4);
        auto several = run(type);
        ThreadPool::pool.stop();
        // The loop indexes both lists with one counter, so a difference in length has to stop the
        // test here.
        ASSERT_EQ(single.size(), several.size());
        for (size_t i = 0; i < single.size(); ++i) {
            EXPECT_TRUE(samePixels(*single[i], *several[i])) << i;
            delete single[i];
            delete several[i];
        }
    }
}

} // namespace
