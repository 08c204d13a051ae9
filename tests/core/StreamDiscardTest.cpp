// Dropping the content of stream-image blocks: a dropped block reads as the
// fill value whether it was in memory, on disk or on its way between the
// two, also while threads of other passes evict, write and load blocks of
// the same image; blocks that were kept keep every byte.
#include "core/DiskStreamImgManager.h"
#include "core/StreamImage.h"
#include "core/ThreadPool.h"
#include "support/Deadline.h"
#include "support/StreamManagerFixture.h"
#include "support/PoolEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using namespace kvl;
using namespace kvl::ZTRenderer;
using testsupport::expectAccountingSettled;

namespace {

constexpr int kWorkers = 6;
constexpr auto kDeadline = std::chrono::seconds(120);

const auto* const poolEnvironment = ::testing::AddGlobalTestEnvironment(new testsupport::PoolEnvironment(kWorkers));

// Byte i of line y in generation `gen`: flat stretches and noise, never a
// whole line of one value, so it cannot pass for a fill.
uint8_t value(int gen, int y, int i)
{
    if ((i / 40) % 3 == 0) return uint8_t(7 + gen);
    uint32_t h = uint32_t(y) * 2654435761u ^ uint32_t(i) * 40503u ^ uint32_t(gen * 13);
    h ^= h >> 15;
    return uint8_t(h);
}

void writeLine(StreamImage* img, int gen, int y)
{
    uint8_t* line = img->getLine(y, false);
    for (int i = 0; i < img->width; ++i) line[i] = value(gen, y, i);
    img->unlockLine(y);
}

bool lineIs(const uint8_t* line, int width, int gen, int y)
{
    for (int i = 0; i < width; ++i)
        if (line[i] != value(gen, y, i)) return false;
    return true;
}

bool lineIsFill(const uint8_t* line, int width, uint8_t fill)
{
    for (int i = 0; i < width; ++i)
        if (line[i] != fill) return false;
    return true;
}

// What a caller does with a block that discardBlock kept in memory.
void overwriteBlock(StreamImage* img, int b, uint8_t fill)
{
    const int first = b * img->linesPerBlock;
    const int last = std::min(img->height, first + img->linesPerBlock);
    for (int y = first; y < last; ++y) {
        std::memset(img->getLine(y, false), fill, size_t(img->width));
        img->unlockLine(y);
    }
}

using StreamDiscardTest = testsupport::StreamManagerFixture;

} // namespace

// One thread at a time: a block on disk, a dirty block in memory, a block
// kept in memory for the caller to overwrite and a block pinned by the
// caller all read as the fill value afterwards; the slot of a dropped block
// is written again when the block is, and nothing is counted twice.
TEST_F(StreamDiscardTest, EveryStateOfABlockReadsAsFillAfterwards)
{
    constexpr uint8_t kWhite = 255;
    std::unique_ptr<StreamImage> img(StreamImage::create(320, 40, pxGrey8, fillWhite, 320 * 10));
    ASSERT_EQ(img->numBlocks, 4);
    for (int y = 0; y < img->height; ++y) writeLine(img.get(), 1, y);
    img->swapOut(0); // block 0 on disk
    ASSERT_TRUE(img->swapped[0]);
    ASSERT_TRUE(img->dirty[1]); // block 1 dirty in memory

    EXPECT_FALSE(img->discardBlock(0));
    EXPECT_FALSE(img->discardBlock(1));
    EXPECT_EQ(img->blocks[1], nullptr) << "an unpinned block is given back";
    EXPECT_TRUE(img->discardBlock(2, true)) << "kept for the caller";
    overwriteBlock(img.get(), 2, kWhite);
    const uint8_t* pinned = img->getLine(35, true);
    EXPECT_FALSE(img->discardBlock(3)) << "a pinned block is refilled in place";
    EXPECT_TRUE(lineIsFill(pinned, img->width, kWhite));
    img->unlockLine(35);
    EXPECT_FALSE(img->discardBlock(-1));
    EXPECT_FALSE(img->discardBlock(img->numBlocks));
    for (int b = 0; b < img->numBlocks; ++b) {
        EXPECT_FALSE(img->swapped[size_t(b)]) << b;
        img->swapOut(b);
    }
    expectAccountingSettled({img.get()});
    for (int y = 0; y < img->height; ++y) {
        EXPECT_TRUE(lineIsFill(img->getLine(y, true), img->width, kWhite)) << y;
        img->unlockLine(y);
    }

    // The dropped slot takes the block again.
    for (int y = 0; y < 10; ++y) writeLine(img.get(), 2, y);
    img->swapOut(0);
    for (int y = 0; y < 10; ++y) {
        EXPECT_TRUE(lineIs(img->getLine(y, true), img->width, 2, y)) << y;
        img->unlockLine(y);
    }
    EXPECT_FALSE(img->ioError);
}

// The owner of image A drops its even blocks while threads of other passes
// write image B and read the odd blocks of A under a budget of a few blocks,
// so that dirty blocks of A are being written out and odd ones read back
// while the even ones are dropped. Afterwards every even line is the fill
// value and every odd line the value written, never old content.
TEST_F(StreamDiscardTest, DroppedBlocksStayDroppedWhileOtherPassesEvictThem)
{
    testsupport::finishesBeforeDeadline("dropping blocks under eviction", kDeadline, [] {
        constexpr int kWidth = 512, kLinesPerBlock = 64, kBlocks = 12, kRounds = 60;
        constexpr uint8_t kWhite = 255;
        DiskStreamImgManager::limitBudget(8);
        std::unique_ptr<StreamImage> a(
            StreamImage::create(kWidth, kLinesPerBlock * kBlocks, pxGrey8, fillWhite, kWidth * kLinesPerBlock, 4096));
        std::unique_ptr<StreamImage> b(
            StreamImage::create(kWidth, kLinesPerBlock * kBlocks, pxGrey8, fillBlack, kWidth * kLinesPerBlock, 4096));
        ASSERT_EQ(a->numBlocks, kBlocks);
        auto dropped = [](int y) { return (y / kLinesPerBlock) % 2 == 0; };
        int oldContentSeen = 0;

        for (int round = 0; round < kRounds; ++round) {
            const int gen = 1 + round % 50;
            for (int y = 0; y < a->height; ++y) writeLine(a.get(), gen, y);
            const int64_t missesBefore = DiskStreamImgManager::totalCacheMisses;
            std::atomic<bool> stop{false};
            std::atomic<int> badReads{0};
            std::vector<std::thread> others;
            for (int t = 0; t < 2; ++t) {
                others.emplace_back([&, t] {
                    for (int i = 0; !stop; ++i) writeLine(b.get(), gen, (i * 97 + t * 31 * kLinesPerBlock) % b->height);
                });
                others.emplace_back([&, t] {
                    for (int i = 0; !stop; ++i) {
                        int y = (i * 53 + t * 5 * kLinesPerBlock) % a->height;
                        if (dropped(y)) y = (y + kLinesPerBlock) % a->height;
                        if (!lineIs(a->getLine(y, true), kWidth, gen, y)) ++badReads;
                        a->unlockLine(y);
                    }
                });
            }
            // Let the other passes get going, so that blocks of A are in transit.
            while (DiskStreamImgManager::totalCacheMisses < missesBefore + 8) std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::microseconds(200 * (round % 4)));
            for (int blk = 0; blk < kBlocks; blk += 2)
                if (a->discardBlock(blk, round % 2 == 1)) overwriteBlock(a.get(), blk, kWhite);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            stop = true;
            for (std::thread& t : others) t.join();
            EXPECT_EQ(badReads, 0) << round;

            for (int y = 0; y < a->height; ++y) {
                const uint8_t* line = a->getLine(y, true);
                if (dropped(y) ? !lineIsFill(line, kWidth, kWhite) : !lineIs(line, kWidth, gen, y)) {
                    ++oldContentSeen;
                    ADD_FAILURE() << "round " << round << " line " << y << (dropped(y) ? " kept old content" : " lost");
                }
                a->unlockLine(y);
                if (oldContentSeen > 20) return;
            }
            expectAccountingSettled({a.get(), b.get()});
        }
        EXPECT_GT(DiskStreamImgManager::totalSwappedOut, 100);
        EXPECT_FALSE(a->ioError);
        EXPECT_FALSE(b->ioError);
    });
}
