// The grassfire cut into column strips against the one-worker transform of
// each image, pixel for pixel and bit for bit: with and without wrap, odd
// rectangles, covered and uncovered rows, more strips than columns, images
// that page through swap files, strips on their own workers, in turn on the
// caller, and inside a loop that already holds the pool.
#include "blend/GrassfireStrips.h"
#include "tests/blend/StreamFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

using namespace kvl;
using namespace kvl::ZTRenderer;
using blendtest::StreamTest;

namespace {

// Builds pairs of synthetic depth images, transforms one pair with direct calls and an identical
// pair in strips, and demands equal bits. Each case runs under three threading arrangements, and
// file-level variables record which thread the keep-alive callback came from. The pool size and
// the disk budget are process-wide, so every change to them has to be undone before the next run.
// The environment is registered during static initialisation, and GoogleTest takes ownership of
// it.
const auto* const poolEnvironment = ::testing::AddGlobalTestEnvironment(new blendtest::PoolEnvironment);

enum class Cover { mixed, all, none };

// Coverage with scattered holes, runs of holes, whole covered rows and
// whole uncovered rows; seed tells the two images apart.
bool covered(Cover kind, int seed, int x, int y)
{
    if (kind != Cover::mixed)
        return kind == Cover::all;
    // This test comes first, so a row matching both rules is covered: with seed 1, row 73 has 73 %
    // 6 = 1 and 73 % 13 = 8 and still comes out full.
    if (y % 6 == seed % 6)
        return true;
    if (y % 13 == 7 + seed % 3)
        return false;
    // Makes holes nine columns long that repeat every 97 columns and move three columns to the
    // left with each row.
    if ((x + 3 * y + seed * 17) % 97 < 9)
        return false;
    // Unsigned arithmetic lets the product wrap; the shift keeps the top byte, 0 to 255, so values
    // below 20 punch single holes in about 8% of the remaining pixels.
    const unsigned hash = (unsigned(x * 7919 + y * 104729 + seed * 31) * 2654435761u) >> 24;
    return hash >= 20;
}

// The callback receives just two ints, which it ignores, so its findings have to live at file
// level. They are unsynchronised, and the test expects calls from a single thread.
std::thread::id keepAliveThread;
int keepAliveCalls = 0;
bool keepAliveElsewhere = false;
void countKeepAlive(int, int)
{
    ++keepAliveCalls;
    // The flag is never cleared here, so one call from a foreign thread is still visible after
    // later correct ones.
    if (std::this_thread::get_id() != keepAliveThread)
        keepAliveElsewhere = true;
}

class GrassfireStripsTest : public StreamTest {
protected:
    void TearDown() override
    {
        // Needed although the test lifts the cap itself, because a failed ASSERT returns early and
        // would leave the budget in force for later tests.
        DiskStreamImgManager::limitBudget(0);
        StreamTest::TearDown();
    }

    // Returns a borrowed pointer: images owns the result, which is valid until images is cleared.
    // The same size, cover and seed always give the same pixels, which is how the test obtains
    // matching inputs.
    StreamImage* depth(int w, int h, Cover kind, int seed, int32_t blockLimit)
    {
        images.emplace_back(StreamImage::create(w, h, pxBGRA8, fillBlack, blockLimit));
        StreamImage* img = images.back().get();
        for (int y = 0; y < h; ++y) {
            // The four bytes of a BGRA8 pixel serve as storage for one float depth.
            float* row = reinterpret_cast<float*>(img->getLine(y, false));
            for (int x = 0; x < w; ++x)
                row[x] = covered(kind, seed, x, y) ? 1.f : 0.f;
            img->unlockLine(y);
        }
        return img;
    }
};

enum class Workers { pool, callerAlone, poolHeld };

} // namespace

TEST_F(GrassfireStripsTest, StripsGiveTheOneWorkerTransformToTheBit)
{
    struct Case {
        const char* name;
        int w, h;
        // Left, top, right, bottom, with the last two exclusive: {7, 3, 290, 37} spans 283 columns
        // and 34 rows.
        _trect rect;
        bool wrap;
        int strips;
        Cover cover = Cover::mixed;
        // Used by the pool arrangement alone. Strips count per image, so six strips for two images
        // need 12 workers to have one each.
        int poolWorkers = blendtest::kWorkers;
        int32_t blockLimit = StreamImage::kBlockLimit;
        // Counted in blocks of blockLimit bytes. In the paged case 600 * 4 * 8 = 19200 bytes hold
        // eight rows, so 300 rows take 38 blocks per image against a budget of four.
        int budgetBlocks = 0; // 0: no cap
    } cases[] = {
        {"wrap, whole width", 300, 40, {0, 0, 300, 40}, true, 2},
        {"no wrap, whole width", 300, 40, {0, 0, 300, 40}, false, 2},
        {"no wrap, rectangle off the origin", 300, 40, {7, 3, 290, 37}, false, 2},
        {"wrap, rectangle off the origin", 230, 35, {5, 2, 205, 30}, true, 2},
        {"wrap, one strip per image", 300, 40, {0, 0, 300, 40}, true, 1},
        {"no wrap, one strip per image, rectangle off the origin", 300, 40, {7, 3, 290, 37}, false, 1},
        {"wrap, three strips in turn on a small pool", 300, 40, {0, 0, 300, 40}, true, 3},
        {"wrap, six strips on their own workers", 500, 30, {0, 0, 500, 30}, true, 6, Cover::mixed, 12},
        {"no wrap, five strips on their own workers", 500, 30, {3, 1, 499, 30}, false, 5, Cover::mixed, 12},
        {"wrap, every pixel covered", 200, 20, {0, 0, 200, 20}, true, 2, Cover::all},
        {"no wrap, every pixel covered", 200, 20, {0, 0, 200, 20}, false, 2, Cover::all},
        {"wrap, every pixel covered, six strips", 200, 20, {0, 0, 200, 20}, true, 6, Cover::all, 12},
        {"nothing covered", 200, 20, {0, 0, 200, 20}, true, 2, Cover::none},
        {"width 1, wrap", 9, 30, {4, 0, 5, 30}, true, 2},
        {"width 2, wrap", 9, 30, {6, 0, 8, 30}, true, 2},
        {"width 2, no wrap", 9, 30, {0, 0, 2, 30}, false, 2},
        {"width 2, wrap, every pixel covered", 2, 30, {0, 0, 2, 30}, true, 2, Cover::all},
        {"one row, wrap", 120, 9, {0, 6, 120, 7}, true, 2},
        {"one row, no wrap, every pixel covered", 120, 9, {10, 0, 110, 1}, false, 2, Cover::all},
        {"more strips than columns", 3, 25, {0, 0, 3, 25}, true, 8, Cover::mixed, 12},
        {"rows beyond one band", 64, 700, {0, 0, 64, 700}, true, 2},
        // Eight rows per block under a budget of four blocks: both images page.
        {"paged through swap files", 600, 300, {0, 0, 600, 300}, true, 2, Cover::mixed, blendtest::kWorkers,
         600 * 4 * 8, 4},
    };
    for (const Case& c : cases)
        for (Workers workers : {Workers::pool, Workers::callerAlone, Workers::poolHeld}) {
            SCOPED_TRACE(::testing::Message() << c.name << ", workers " << int(workers));
            DiskStreamImgManager::limitBudget(c.budgetBlocks);
            StreamImage* result = depth(c.w, c.h, c.cover, 1, c.blockLimit);
            StreamImage* image = depth(c.w, c.h, c.cover, 2, c.blockLimit);
            // The transform overwrites its input, so the reference needs its own copies, made with
            // the same seeds but the default block size.
            StreamImage* expectResult = depth(c.w, c.h, c.cover, 1, StreamImage::kBlockLimit);
            StreamImage* expectImage = depth(c.w, c.h, c.cover, 2, StreamImage::kBlockLimit);

            GrassfireJob expected;
            expected.resultDepth = expectResult;
            expected.imageDepth = expectImage;
            expected.rect = c.rect;
            expected.wrap360 = c.wrap;
            grassfireDistanceFunc(0, &expected);
            grassfireDistanceFunc(1, &expected);

            // Copying the job keeps the rectangle and wrap setting identical; only the images are
            // exchanged.
            GrassfireJob job = expected;
            job.resultDepth = result;
            job.imageDepth = image;
            // Read after the images are filled and the reference is done, so that any growth comes
            // from the strip run.
            const int64_t swappedBefore = DiskStreamImgManager::totalSwappedOut;
            keepAliveThread = std::this_thread::get_id();
            keepAliveCalls = 0;
            keepAliveElsewhere = false;
            switch (workers) {
            case Workers::pool:
                // The pool is restarted at the size the case asks for, then restored below,
                // because the other arrangements and later tests rely on kWorkers.
                ThreadPool::pool.stop();
                ThreadPool::pool.start(c.poolWorkers);
                grassfireInStrips(job, c.strips, countKeepAlive);
                ThreadPool::pool.stop();
                ThreadPool::pool.start(blendtest::kWorkers);
                break;
            case Workers::callerAlone:
                blendtest::withWorkers(false, [&] { grassfireInStrips(job, c.strips, countKeepAlive); });
                break;
            case Workers::poolHeld:
                ComputeParallel::forInterleaved(0, 2, 2, [&](int item, void*) {
                    if (item == 0) {
                        // Item 0 may run on a thread other than the test's, and that thread is now
                        // the caller whose identity the callback must match.
                        keepAliveThread = std::this_thread::get_id();
                        grassfireInStrips(job, c.strips, countKeepAlive);
                    }
                });
                break;
            }
            // Checked before the images are read back, since reading could itself cause swapping
            // and hide a run that never paged.
            if (c.budgetBlocks > 0)
                EXPECT_GT(DiskStreamImgManager::totalSwappedOut, swappedBefore);
            EXPECT_FALSE(result->ioError || image->ioError);
            EXPECT_GE(keepAliveCalls, 1);
            EXPECT_FALSE(keepAliveElsewhere);

            // Whole images are read, so pixels outside the rectangle are compared as well.
            const std::vector<float> gotResult = read<float>(result), gotImage = read<float>(image);
            const std::vector<float> wantResult = read<float>(expectResult), wantImage = read<float>(expectImage);
            ASSERT_EQ(gotResult.size(), wantResult.size());
            for (size_t i = 0; i < gotResult.size(); ++i) {
                // Comparing bytes is stricter than ==, which would accept 0 and -0 as equal.
                ASSERT_EQ(std::memcmp(&gotResult[i], &wantResult[i], sizeof(float)), 0)
                    << "result depth at " << i % size_t(c.w) << "," << i / size_t(c.w) << ": " << gotResult[i]
                    << " instead of " << wantResult[i];
                ASSERT_EQ(std::memcmp(&gotImage[i], &wantImage[i], sizeof(float)), 0)
                    << "image depth at " << i % size_t(c.w) << "," << i / size_t(c.w) << ": " << gotImage[i]
                    << " instead of " << wantImage[i];
            }
            // Frees all four images, so the raw pointers above end here and the next arrangement
            // starts from untransformed depths.
            images.clear();
            DiskStreamImgManager::limitBudget(0);
        }
}

// The pool's share: half its workers per image, never a strip narrower than
// the minimum, at least one.
TEST_F(GrassfireStripsTest, StripCountFollowsThePoolAndTheWidth)
{
    EXPECT_EQ(grassfireStripCount(100), 1);
    // Exactly two strips of minimum width fit, so the width sets the limit.
    EXPECT_EQ(grassfireStripCount(2 * kMinGrassfireStripColumns), 2);
    // The width would allow 100 strips, so half the workers is the limit instead.
    EXPECT_EQ(grassfireStripCount(100 * kMinGrassfireStripColumns), blendtest::kWorkers / 2);
    blendtest::withWorkers(false, [] { EXPECT_EQ(grassfireStripCount(100 * kMinGrassfireStripColumns), 1); });
}
