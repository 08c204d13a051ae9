// The resampling kernels on disk-streamed images against their in-memory
// twins: the same pixel for every kernel, pixel type and wrap flag, inside,
// across every border and around taps without data; every row fetched
// read-only, only rows inside the image, each released once after the
// sample, also when a fetch fails; identical results on the worker pool
// while blocks are evicted and reloaded under a tiny budget.
#include "resample/StreamKernelSupport.h"

#include <cmath>
#include <limits>
#include <mutex>
#include <set>
#include <thread>

namespace kvl::test {
namespace {

const auto* const streamEnvironment = ::testing::AddGlobalTestEnvironment(new StreamEnvironment);

// Positions that hit the interior, every border band, the exact borders,
// half-pixel ties and the rejected outside, on a w x h image.
std::vector<std::pair<double, double>> probePositions(int w, int h, bool wrap, uint32_t seed, int randomCount)
{
    std::vector<std::pair<double, double>> pos;
    const double xs[] = {-1.5, -1.0, -0.9, -0.5, -0.25, 0.0, 0.5, 1.0, 2.5, w - 1.0, w - 0.5, w - 0.25,
                         double(w), w + 0.5, 2.0 * w - 1.0, 2.0 * w - 0.25, 2.0 * w};
    const double ys[] = {-1.5, -1.0, -0.5, 0.0, 0.5, 2.0, h - 1.0, h - 0.5, double(h)};
    for (double x : xs)
        for (double y : ys) pos.emplace_back(x, y);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    pos.emplace_back(nan, 1.0);
    pos.emplace_back(1.0, nan);
    Lcg rng(seed);
    for (int i = 0; i < randomCount; ++i)
        pos.emplace_back(-1.3 + rng.unit() * ((wrap ? 2 * w : w) + 1.6), -1.3 + rng.unit() * (h + 1.6));
    return pos;
}

template <class PX, bool wrap>
void expectTwinsAgree(int w, int h, uint32_t seed)
{
    auto mem = patchyImage<PX>(w, h, seed);
    auto streamed = streamCopy<PX>(*mem, 2);
    const auto positions = probePositions(w, h, wrap, seed, 600);
    for (int mode = 0; mode < kKernelCount; ++mode) {
        for (const auto& [x, y] : positions) {
            const PX a = sample<PX>(*mem, mode, wrap, x, y);
            const PX b = sampleStream<PX>(*streamed, mode, wrap, x, y);
            ASSERT_TRUE(samePixel(a, b)) << "mode " << mode << " wrap " << wrap << " " << w << "x" << h << " at ("
                                         << x << ", " << y << "): memory " << describe(a) << " stream "
                                         << describe(b);
        }
        ASSERT_TRUE(allPinsReleased(*streamed)) << "mode " << mode;
    }
    EXPECT_TRUE(noBlockWritten(*streamed));
}

TEST(StreamKernel, TwinsGiveTheSamePixel)
{
    // Wide and tall images, and images narrower than the widest kernel, so
    // that wrap-around folds columns more than once or leaves some outside.
    const int sizes[][2] = {{23, 19}, {10, 12}, {3, 9}, {1, 5}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
        expectTwinsAgree<pixel8, false>(size[0], size[1], 11);
        expectTwinsAgree<pixel8, true>(size[0], size[1], 12);
        expectTwinsAgree<pixel16, false>(size[0], size[1], 13);
        expectTwinsAgree<pixel16, true>(size[0], size[1], 14);
        expectTwinsAgree<pixelHalf, false>(size[0], size[1], 15);
        expectTwinsAgree<pixelHalf, true>(size[0], size[1], 16);
        expectTwinsAgree<pixelFloat, false>(size[0], size[1], 17);
        expectTwinsAgree<pixelFloat, true>(size[0], size[1], 18);
    }
}

// The neighbourhood rows of a sample inside the image, top to bottom; none
// for a rejected position.
std::vector<int> expectedRows(int taps, int w, int h, bool wrap, double x, double y)
{
    const bool accepted = x >= -1.0 && y >= -1.0 && y < h && (wrap ? x < 2.0 * w : x < w);
    std::vector<int> rows;
    if (!accepted) return rows;
    const int iy = int(y + taps) - taps;
    for (int r = iy - (taps / 2 - 1); r <= iy + taps / 2; ++r)
        if (r >= 0 && r < h) rows.push_back(r);
    return rows;
}

template <class PX, bool wrap>
void expectFetchDiscipline(int w, int h, int linesPerBlock)
{
    auto mem = patchyImage<PX>(w, h, 5);
    auto streamed = streamCopy<PX>(*mem, linesPerBlock);
    RecordingStream rec(*streamed);
    const auto positions = probePositions(w, h, wrap, 77, 200);
    forEachMode([&](auto modeConstant) {
        constexpr int mode = decltype(modeConstant)::value;
        const int taps = resample_detail::KernelMode<mode>::taps;
        for (const auto& [x, y] : positions) {
            rec.clear();
            PX viaFrame;
            sampleFrame<mode, PX, wrap>(rec, x, y, viaFrame);
            const std::vector<int> rows =
                firstRowOfEachBlock(expectedRows(taps, w, h, wrap, x, y), streamed->linesPerBlock);
            ASSERT_EQ(rec.fetched, rows) << "mode " << mode << " at (" << x << ", " << y << ")";
            ASSERT_EQ(rec.released, rows) << "mode " << mode << " at (" << x << ", " << y << ")";
            ASSERT_TRUE(samePixel(viaFrame, sample<PX>(*mem, mode, wrap, x, y)));
        }
    });
    EXPECT_EQ(rec.writeFetches, 0);
    EXPECT_EQ(rec.outsideFetches, 0);
    EXPECT_TRUE(allPinsReleased(*streamed));
    EXPECT_TRUE(noBlockWritten(*streamed));
}

TEST(StreamKernel, FetchesOnlyRowsInsideReadOnlyAndReleasesEachOnce)
{
    // One line per block: every neighbourhood row is fetched itself.
    expectFetchDiscipline<pixel8, false>(20, 18, 1);
    expectFetchDiscipline<pixel8, true>(20, 18, 1);
    expectFetchDiscipline<pixel16, true>(6, 4, 1);
    expectFetchDiscipline<pixelHalf, false>(6, 4, 1);
    expectFetchDiscipline<pixelFloat, true>(2, 17, 1);
    // Several lines per block: one fetch per block the neighbourhood meets.
    expectFetchDiscipline<pixel8, false>(20, 18, 3);
    expectFetchDiscipline<pixel16, true>(9, 21, 5);
    expectFetchDiscipline<pixelFloat, false>(3, 11, 2);
    expectFetchDiscipline<pixelHalf, true>(17, 40, 40);
}

// One sample on each of the three fetch paths, with sinc64 (8 taps, 3 to the
// left of the base cell) on a 20 x 18 image in blocks of 4 lines: the rows
// fetched (the first of each block met) and the pixel of the in-memory twin.
TEST(StreamKernel, ThreeFetchPathsOfEightTapKernel)
{
    const int w = 20, h = 18;
    auto mem = patchyImage<pixel8>(w, h, 9, 0);
    auto streamed = streamCopy<pixel8>(*mem, 4);
    RecordingStream rec(*streamed);
    struct Case {
        const char* path;
        bool wrap;
        double x, y;
        std::vector<int> rows;
    };
    const Case cases[] = {
        {"fast, top-left corner of the range", false, 3.25, 3.5, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"fast, bottom-right corner", false, w - 5 + 0.75, h - 5 + 0.5, {10, 11, 12, 13, 14, 15, 16, 17}},
        {"columns inside, a row above", false, 3.25, 2.5, {0, 1, 2, 3, 4, 5, 6}},
        {"columns inside, rows below", false, 10.5, h - 2 + 0.5, {13, 14, 15, 16, 17}},
        {"border, a column left", false, 2.75, 3.5, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"border, columns right", false, w - 4 + 0.25, 8.0, {5, 6, 7, 8, 9, 10, 11, 12}},
        {"border, top-left corner", false, 0.5, 0.5, {0, 1, 2, 3, 4}},
        {"border with wrap, second copy", true, w + 7.5, 9.0, {6, 7, 8, 9, 10, 11, 12, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        rec.clear();
        pixel8 out;
        if (c.wrap)
            sampleFrame<ipSinc64, pixel8, true>(rec, c.x, c.y, out);
        else
            sampleFrame<ipSinc64, pixel8, false>(rec, c.x, c.y, out);
        const std::vector<int> fetched = firstRowOfEachBlock(c.rows, 4);
        EXPECT_EQ(rec.fetched, fetched);
        EXPECT_EQ(rec.released, fetched);
        EXPECT_TRUE(samePixel(out, sample<pixel8>(*mem, ipSinc64, c.wrap, c.x, c.y))) << describe(out);
        EXPECT_FALSE(isInvalidPixel(out));
    }
    // The same pixels on the fast, the columns-inside and the border path
    // give the same value wherever their taps agree: a sample in the second
    // copy of a wrapped image equals the one a width to the left.
    const pixel8 inPlace = sampleStream<pixel8>(*streamed, ipSinc64, true, 7.5, 9.0);
    const pixel8 folded = sampleStream<pixel8>(*streamed, ipSinc64, true, w + 7.5, 9.0);
    EXPECT_TRUE(samePixel(inPlace, folded));
    EXPECT_TRUE(allPinsReleased(*streamed));
}

TEST(StreamKernel, FailedFetchReleasesTheRowsAlreadyHeld)
{
    auto mem = patchyImage<pixel16>(12, 12, 3, 0);
    auto streamed = streamCopy<pixel16>(*mem, 1);
    RecordingStream rec(*streamed);
    for (int failAt = 0; failAt < 8; ++failAt) {
        rec.clear();
        rec.failAtFetch = failAt;
        pixel16 out;
        EXPECT_THROW((sampleFrame<ipSinc64, pixel16, false>(rec, 5.5, 5.5, out)), std::bad_alloc);
        EXPECT_EQ(int(rec.fetched.size()), failAt);
        EXPECT_EQ(rec.released, rec.fetched);
        EXPECT_TRUE(allPinsReleased(*streamed)) << "failing fetch " << failAt;
    }
}

// A kernel of another pixel size than the image's would read past its rows.
TEST(StreamKernel, KernelOfAnotherPixelSizeGivesTheInvalidPixel)
{
    auto mem = patchyImage<pixel8>(8, 8, 4, 0);
    auto streamed = streamCopy<pixel8>(*mem);
    EXPECT_TRUE(isInvalidPixel(sampleStream<pixelFloat>(*streamed, ipBicubic, false, 3.5, 3.5)));
    EXPECT_TRUE(isInvalidPixel(sampleStream<pixel16>(*streamed, ipBilinear, true, 3.5, 3.5)));
    EXPECT_TRUE(allPinsReleased(*streamed));
}

// --- many workers at once -------------------------------------------------

constexpr int kOutW = 96;
constexpr int kOutH = 80;

// Rotated, scaled and shifted so that the warp overhangs every border; with
// wrap it also covers the second copy of the image.
void sourcePosition(int x, int y, int srcW, int srcH, bool wrap, double& sx, double& sy)
{
    const double c = std::cos(0.35), s = std::sin(0.35);
    const double u = (x - kOutW / 2.0) * (wrap ? 1.6 : 0.9), v = (y - kOutH / 2.0) * 0.9;
    sx = c * u - s * v + (wrap ? srcW : srcW / 2.0);
    sy = s * u + c * v + srcH / 2.0;
}

// Threads that ran any warp row in this program.
std::set<std::thread::id> warpThreads;

template <class PX>
void expectPoolMatchesMemory(int mode, bool wrap)
{
    const int w = 70, h = 64;
    auto mem = patchyImage<PX>(w, h, 31 + mode, 17);
    // Two lines per block and a budget of a handful of blocks: workers keep
    // evicting and reloading each other's blocks while they sample.
    auto streamed = streamCopy<PX>(*mem, 2);
    std::vector<PX> expected(size_t(kOutW) * kOutH), pooled(expected.size());
    for (int y = 0; y < kOutH; ++y)
        for (int x = 0; x < kOutW; ++x) {
            double sx, sy;
            sourcePosition(x, y, w, h, wrap, sx, sy);
            expected[size_t(y) * kOutW + size_t(x)] = sample<PX>(*mem, mode, wrap, sx, sy);
        }
    pooled = warpOnPool<PX>(kOutW, kOutH, kStreamWorkers, [&](int x, int y) {
        double sx, sy;
        sourcePosition(x, y, w, h, wrap, sx, sy);
        return sampleStream<PX>(*streamed, mode, wrap, sx, sy);
    }, warpThreads);
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_TRUE(samePixel(expected[i], pooled[i]))
            << "mode " << mode << " wrap " << wrap << " pixel " << i << ": " << describe(expected[i]) << " vs "
            << describe(pooled[i]);
    EXPECT_TRUE(allPinsReleased(*streamed));
    EXPECT_TRUE(noBlockWritten(*streamed));
}

TEST(StreamKernel, PoolWorkersUnderTinyBudgetMatchMemory)
{
    DiskStreamImgManager::limitBudget(1); // raised to the manager's floor
    const int64_t missesBefore = DiskStreamImgManager::totalCacheMisses.load();
    for (int mode = 0; mode < kKernelCount; ++mode) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        for (bool wrap : {false, true}) {
            expectPoolMatchesMemory<pixel8>(mode, wrap);
            expectPoolMatchesMemory<pixel16>(mode, wrap);
            expectPoolMatchesMemory<pixelHalf>(mode, wrap);
            expectPoolMatchesMemory<pixelFloat>(mode, wrap);
        }
    }
    EXPECT_GT(DiskStreamImgManager::totalCacheMisses.load(), missesBefore);
    EXPECT_GE(warpThreads.size(), 2u) << "every loop ran on one thread";
    DiskStreamImgManager::limitBudget(0);
}

} // namespace
} // namespace kvl::test
