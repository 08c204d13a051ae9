// Stream images under the shared block budget: sizing, fill values, paging
// through swap files, pins against eviction, the budget formula and the
// round robin over images, single- and multi-threaded.
#include "core/DiskStreamImgManager.h"
#include "core/HostInterface.h"
#include "core/StreamImage.h"
#include "core/SwapFile.h"
#include "core/ThreadPool.h"
#include "core/PathUtils.h"
#include "platform/SystemInfo.h"
#include "support/TempDir.h"
#include "support/PoolEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace kvl;
using namespace kvl::ZTRenderer;

namespace {

constexpr int kWorkers = 4;

// The pool is started once so that images size their pin counters for it.
const auto* const poolEnvironment = ::testing::AddGlobalTestEnvironment(new testsupport::PoolEnvironment(kWorkers));

class StreamImageTest : public ::testing::Test {
protected:
    void SetUp() override { DiskStreamImgManager::initialize(temp.wpath()); }
    void TearDown() override
    {
        images.clear();
        DiskStreamImgManager::limitBudget(0);
        DiskStreamImgManager::shutdown();
    }

    StreamImage* make(int w, int h, int type, int fill = fillBlack, int blockLimit = StreamImage::kBlockLimit)
    {
        images.emplace_back(StreamImage::create(w, h, type, fill, blockLimit));
        return images.back().get();
    }

    int swapFilesOnDisk() const
    {
        int n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(temp.path())) n += entry.is_regular_file();
        return n;
    }

    testsupport::TempDir temp;
    std::vector<std::unique_ptr<StreamImage>> images;
};

// A value per (line, pixel, byte) that differs between neighbours and lines.
uint8_t pattern(int y, int i) { return uint8_t((y * 131 + i * 7 + (i >> 3)) & 0xFF); }

void writeLine(StreamImage* img, int y)
{
    uint8_t* line = img->getLine(y, false);
    ASSERT_NE(line, nullptr);
    for (int i = 0; i < img->width * img->bytesPerPixel; ++i) line[i] = pattern(y, i);
    img->unlockLine(y);
}

bool lineMatches(StreamImage* img, int y)
{
    const uint8_t* line = img->getLine(y, true);
    bool ok = line != nullptr;
    for (int i = 0; ok && i < img->width * img->bytesPerPixel; ++i) ok = line[i] == pattern(y, i);
    img->unlockLine(y);
    return ok;
}

int totalPins(const StreamImage* img)
{
    int sum = 0;
    for (int b = 0; b < img->numBlocks; ++b) sum += img->pinCount(b);
    return sum;
}

} // namespace

TEST(StreamBudget, FollowsPhysicalMemory)
{
    constexpr uint64_t GiB = 1ull << 30;
    struct Case { uint64_t bytes; int blocks; } cases[] = {
        {GiB, 24},         {2 * GiB - 1, 49},   {2 * GiB, 43},        {8 * GiB, 174},
        {16 * GiB, 349},   {150 * GiB, 3276},   {150 * GiB - 1, 3276}, {512 * GiB, 3276},
        {64ull << 20, 4},  {0, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DiskStreamImgManager::budgetForMemory(c.bytes), c.blocks) << c.bytes << " bytes";
}

TEST(StreamBudget, MachineQueriesAnswer)
{
    EXPECT_GT(physicalMemorySize(), 64ull << 20);
    testsupport::TempDir temp;
    EXPECT_GT(freeDiskSpace(temp.wpath()), 0);
    EXPECT_EQ(freeDiskSpace(temp.wpath() + L"missing/folder"), -1);
    EXPECT_EQ(freeDiskSpace(L""), -1);
}

TEST(StreamManager, RegistrationNeedsInitialisedManager)
{
    DiskStreamImgManager::shutdown();
    EXPECT_THROW(StreamImage::create(16, 16, pxBGRA8), std::runtime_error);
    EXPECT_EQ(DiskStreamImgManager::numberOfImages, 0);
}

TEST_F(StreamImageTest, SizesBlocksAndLines)
{
    struct Case {
        int w, h, type;
        int stride, linesPerBlock, numBlocks, lastBlockLines;
    } cases[] = {
        {1000, 1000, pxBGRA16, 8000, 4096, 1, 1000},          // one block, stride not padded
        {10000, 10000, pxBGRAFloat, 160000, 204, 50, 4},      // last block holds 4 lines
        {8200000, 3, pxBGRA8, 32800000, 1, 3, 1},             // a line longer than a block
        {1001, 20000, pxBGR8, 3008, 10893, 2, 20000 - 10893}, // padded to a multiple of 8
        {4000, 2048, pxBGRA8, 16000, 2048, 1, 2048},          // exactly one full block
        {100, 0, pxBGRA8, 400, 81920, 0, 0},
    };
    for (const Case& c : cases) {
        StreamImage* img = make(c.w, c.h, c.type);
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " type " << c.type);
        EXPECT_EQ(img->stride, c.stride);
        EXPECT_EQ(img->linesPerBlock, c.linesPerBlock);
        EXPECT_EQ(img->numBlocks, c.numBlocks);
        EXPECT_EQ(img->numSwapFiles, (c.numBlocks + 63) / 64);
        if (c.numBlocks > 0) EXPECT_EQ(img->blockBytes.back(), c.lastBlockLines * c.stride);
        EXPECT_EQ(img->storageKind, 1);
        EXPECT_EQ(img->rleUnit, img->bytesPerPixel);
    }
    EXPECT_EQ(DiskStreamImgManager::totalBlocks, 1 + 50 + 3 + 2 + 1);
    EXPECT_EQ(DiskStreamImgManager::numBlocksInMemory, 0);
}

TEST_F(StreamImageTest, LinesOutsideTheImageAreNullAndPinNothing)
{
    StreamImage* empty = make(10, 0, pxBGRA8);
    EXPECT_EQ(empty->getLine(0, true), nullptr);
    StreamImage* img = make(10, 10, pxBGRA8);
    for (int y : {-1, 10, -100000}) {
        EXPECT_EQ(img->getLine(y, false), nullptr);
        img->unlockLine(y);
    }
    EXPECT_EQ(totalPins(img), 0);
    EXPECT_EQ(img->loadedBlocks, 0);
}

TEST_F(StreamImageTest, FreshBlocksHoldTheFillValue)
{
    const half h1(1.0f), h0(0.0f);
    struct Case {
        int type, mode;
        std::vector<uint8_t> pixel;
    } cases[4 * 6];
    auto bytesOf = [](const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        return std::vector<uint8_t>(b, b + n);
    };
    int n = 0;
    for (int mode = 0; mode < 4; ++mode) {
        const bool white = mode == 1 || mode == 3, transparent = mode >= 2;
        uint8_t p8[4] = {uint8_t(white ? 255 : 0), uint8_t(white ? 255 : 0), uint8_t(white ? 255 : 0),
                         uint8_t(transparent ? 255 : 0)};
        uint8_t grey = white ? 255 : 0;
        uint16_t p16[4] = {uint16_t(white ? 65535 : 0), uint16_t(white ? 65535 : 0), uint16_t(white ? 65535 : 0),
                           uint16_t(transparent ? 65535 : 0)};
        int16_t p16s[4] = {int16_t(white ? 32767 : 0), int16_t(white ? 32767 : 0), int16_t(white ? 32767 : 0),
                           int16_t(transparent ? -1 : 0)};
        half ph[4] = {white ? h1 : h0, white ? h1 : h0, white ? h1 : h0, transparent ? h0 : h1};
        float pf[4] = {white ? 1.f : 0.f, white ? 1.f : 0.f, white ? 1.f : 0.f, transparent ? 0.f : 1.f};
        cases[n++] = {pxBGRA8, mode, bytesOf(p8, 4)};
        cases[n++] = {pxGrey8, mode, bytesOf(&grey, 1)};
        cases[n++] = {pxBGRA16, mode, bytesOf(p16, 8)};
        cases[n++] = {pxBGRA16S, mode, bytesOf(p16s, 8)};
        cases[n++] = {pxBGRAHalf, mode, bytesOf(ph, 8)};
        cases[n++] = {pxBGRAFloat, mode, bytesOf(pf, 16)};
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " mode " << c.mode);
        StreamImage* img = make(7, 5, c.type, c.mode);
        for (int y = 0; y < img->height; ++y) {
            const uint8_t* line = img->getLine(y, true);
            for (int x = 0; x < img->width; ++x)
                ASSERT_EQ(0, std::memcmp(line + x * c.pixel.size(), c.pixel.data(), c.pixel.size())) << "x " << x;
            img->unlockLine(y);
        }
        EXPECT_FALSE(img->dirty[0]); // reading does not make the block written
    }
}

TEST_F(StreamImageTest, WrittenBlocksSurviveEvictionAndOthersReadAsFill)
{
    // 40 lines of 64 bytes in blocks of 4 lines: 10 blocks, 2 may stay.
    DiskStreamImgManager::limitBudget(2);
    StreamImage* img = make(16, 40, pxBGRA8, fillTransparentWhite, 256);
    ASSERT_EQ(img->numBlocks, 10);
    for (int y = 0; y < img->height; y += 3) writeLine(img, y); // a third of the lines
    EXPECT_LE(DiskStreamImgManager::numBlocksInMemory, 2);
    EXPECT_GT(DiskStreamImgManager::totalSwappedOut, 0);
    for (int y = 0; y < img->height; ++y) {
        if (y % 3 == 0) {
            EXPECT_TRUE(lineMatches(img, y)) << "line " << y;
        } else {
            const uint8_t* line = img->getLine(y, true);
            for (int i = 0; i < 64; ++i) ASSERT_EQ(line[i], 255) << "line " << y;
            img->unlockLine(y);
        }
    }
    EXPECT_FALSE(img->ioError);
    EXPECT_EQ(totalPins(img), 0);
}

TEST_F(StreamImageTest, CleanBlocksAreNeverWritten)
{
    DiskStreamImgManager::limitBudget(1);
    StreamImage* img = make(16, 40, pxBGRA8, fillWhite, 256);
    for (int y = 0; y < img->height; ++y) {
        img->getLine(y, true);
        img->unlockLine(y);
    }
    EXPECT_EQ(DiskStreamImgManager::totalSwappedOut, 0);
    EXPECT_EQ(swapFilesOnDisk(), 0);
    for (int b = 0; b < img->numBlocks; ++b) EXPECT_FALSE(img->swapped[b]) << b;
}

TEST_F(StreamImageTest, SwapOutOfAnAbsentBlockKeepsItsStoredData)
{
    StreamImage* img = make(16, 8, pxBGRA8, fillBlack, 256);
    for (int y = 0; y < 8; ++y) writeLine(img, y);
    img->swapOut(0);
    ASSERT_TRUE(img->swapped[0]);
    ASSERT_EQ(img->blocks[0], nullptr);
    img->swapOut(0); // absent now: must not forget the stored slot
    EXPECT_TRUE(img->swapped[0]);
    for (int y = 0; y < 4; ++y) EXPECT_TRUE(lineMatches(img, y)) << y;
}

TEST_F(StreamImageTest, PinnedBlocksStayAndTheBudgetIsExceededInstead)
{
    DiskStreamImgManager::limitBudget(1);
    StreamImage* img = make(16, 12, pxBGRA8, fillBlack, 256); // 3 blocks
    writeLine(img, 0);
    uint8_t* pinned = img->getLine(1, false); // keeps block 0
    ASSERT_NE(pinned, nullptr);
    std::memset(pinned, 0x5A, 64);
    writeLine(img, 4);                        // needs block 1, nothing evictable
    EXPECT_EQ(DiskStreamImgManager::numBlocksInMemory, 2);
    img->swapOut(0);                          // a pinned block is not freed either
    EXPECT_NE(img->blocks[0], nullptr);
    EXPECT_EQ(img->getLine(1, true), pinned);
    img->unlockLine(1);
    img->unlockLine(1);
    writeLine(img, 8); // block 0 may go now
    EXPECT_TRUE(lineMatches(img, 0));
    const uint8_t* line1 = img->getLine(1, true);
    EXPECT_EQ(line1[63], 0x5A);
    img->unlockLine(1);
}

// A 16-bit counter would wrap to zero after 65,536 pins of one block and let
// the block be freed under its readers.
TEST_F(StreamImageTest, ManyPinnedLinesOfOneBlockKeepItInMemory)
{
    StreamImage* img = make(8, 65536, pxGrey8, fillWhite); // one block
    ASSERT_EQ(img->numBlocks, 1);
    for (int y = 0; y < img->height; ++y) ASSERT_NE(img->getLine(y, true), nullptr);
    EXPECT_EQ(img->pinCount(0), 65536);
    img->swapOut(0);
    DiskStreamImgManager::limitBudget(1);
    StreamImage* other = make(8, 8, pxGrey8);
    writeLine(other, 0); // a miss that looks for something to evict
    EXPECT_NE(img->blocks[0], nullptr);
    EXPECT_EQ(img->getLine(65535, true)[7], 255);
    img->unlockLine(65535);
    for (int y = 0; y < img->height; ++y) img->unlockLine(y);
    EXPECT_EQ(img->pinCount(0), 0);
}

TEST_F(StreamImageTest, BudgetCutEvictsRoundRobinOverImages)
{
    StreamImage* a = make(16, 40, pxBGRA8, fillBlack, 256);
    StreamImage* b = make(16, 40, pxBGRA8, fillBlack, 256);
    for (int y = 0; y < 40; ++y) {
        writeLine(a, y);
        writeLine(b, y);
    }
    ASSERT_EQ(DiskStreamImgManager::numBlocksInMemory, 20);
    DiskStreamImgManager::limitBudget(10);
    EXPECT_EQ(DiskStreamImgManager::allowedBlocksInMemory, 10);
    EXPECT_EQ(DiskStreamImgManager::numBlocksInMemory, 10);
    EXPECT_GT(a->loadedBlocks, 0);
    EXPECT_LT(a->loadedBlocks, 10);
    EXPECT_EQ(a->loadedBlocks + b->loadedBlocks, 10);
    // A recomputation keeps the cap.
    DiskStreamImgManager::updateAllowedMemoryBlocks(0);
    EXPECT_EQ(DiskStreamImgManager::allowedBlocksInMemory, 10);
    for (int y = 0; y < 40; ++y) {
        EXPECT_TRUE(lineMatches(a, y)) << y;
        EXPECT_TRUE(lineMatches(b, y)) << y;
    }
}

TEST_F(StreamImageTest, SwapFilesAreNamedPerImageAndRemovedWithIt)
{
    DiskStreamImgManager::limitBudget(1);
    // 65 blocks of one line: two swap files, the second with one slot.
    StreamImage* img = make(64, 65, pxBGRA8, fillBlack, 256);
    ASSERT_EQ(img->numBlocks, 65);
    for (int y = 0; y < 65; ++y) writeLine(img, y);
    img->swapOut(64);
    ASSERT_EQ(img->numSwapFiles, 2);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%llx_%llx_1", (unsigned long long)hostProcessId(),
                  (unsigned long long)reinterpret_cast<uintptr_t>(img));
    const std::string second = temp.path() + expected;
    EXPECT_EQ(WStringToUtf8(img->swapFileNames[1]), second);
    struct stat info {};
    ASSERT_EQ(stat(second.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_LT(info.st_size, img->slotSize()); // only slot 0 of the second file
    EXPECT_EQ(swapFilesOnDisk(), 2);
    for (int y = 0; y < 65; ++y) EXPECT_TRUE(lineMatches(img, y)) << y;
    images.clear();
    EXPECT_EQ(swapFilesOnDisk(), 0);
    EXPECT_EQ(DiskStreamImgManager::numberOfImages, 0);
    EXPECT_EQ(DiskStreamImgManager::totalBlocks, 0);
    EXPECT_EQ(DiskStreamImgManager::numBlocksInMemory, 0);
}

// The process's anonymous resident memory, kB (0 where /proc has none).
long residentAnonymousKb()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    long kb = 0;
    while (status >> key)
        if (key == "RssAnon:" && status >> kb) return kb;
    return 0;
}

// Freed blocks are kept as spares for the next loads only while an image
// lives to load them: a window holds its finished render for as long as the
// project is open, and the spares of the render's blocks must not stay
// resident beside it. While an image lives, a block it frees is reused.
TEST_F(StreamImageTest, TheLastImageGoneItsBlocksGoBackToTheSystem)
{
    const long before = residentAnonymousKb();
    if (before == 0) GTEST_SKIP() << "no RssAnon in /proc/self/status";
    constexpr int kBlocks = 3;
    StreamImage* keep = make(2000, 10, pxBGRA8);
    StreamImage* img = make(4000, 2048 * kBlocks, pxBGRA8);
    ASSERT_EQ(img->numBlocks, kBlocks);
    for (int y = 0; y < img->height; ++y) writeLine(img, y);
    const long filled = residentAnonymousKb();
    const long blocksKb = long(kBlocks) * StreamImage::kBlockLimit / 1024;
    EXPECT_GT(filled - before, blocksKb * 9 / 10);

    images.pop_back(); // another image lives: the blocks may stay as spares
    StreamImage* again = make(4000, 2048, pxBGRA8);
    writeLine(again, 0);
    EXPECT_GT(residentAnonymousKb() - before, blocksKb / 3 * 9 / 10);
    (void)keep;
    images.clear();
    EXPECT_LT(residentAnonymousKb() - before, blocksKb / 10);
}

TEST_F(StreamImageTest, InitializeDeletesLeftoverImages)
{
    StreamImage* img = StreamImage::create(16, 8, pxBGRA8);
    writeLine(img, 0);
    DiskStreamImgManager::initialize(temp.wpath()); // deletes img
    EXPECT_EQ(DiskStreamImgManager::numberOfImages, 0);
    EXPECT_EQ(DiskStreamImgManager::numBlocksInMemory, 0);
    EXPECT_TRUE(DiskStreamImgManager::images.empty());
}

// Workers write and read lines under a budget far below the image, so that
// blocks are evicted while other workers pin and touch their own lines.
TEST_F(StreamImageTest, ParallelWritersAndReadersUnderATinyBudget)
{
    for (int threads : {1, kWorkers}) {
        SCOPED_TRACE(threads);
        DiskStreamImgManager::limitBudget(3);
        StreamImage* img = make(32, 600, pxBGRA16, fillTransparentBlack, 2048); // 8 lines per block
        ComputeParallel::forInterleaved(0, img->height, threads, [img](int y, void*) { writeLine(img, y); });
        std::atomic<int> bad{0};
        // Readers hold two lines of distant blocks at once and check both.
        ComputeParallel::forInterleaved(0, img->height, threads, [img, &bad](int y, void*) {
            int other = (y * 37 + 11) % img->height;
            const uint8_t* a = img->getLine(y, true);
            const uint8_t* b = img->getLine(other, true);
            for (int i = 0; i < img->stride && i < 256; ++i)
                if (a[i] != pattern(y, i) || b[i] != pattern(other, i)) {
                    ++bad;
                    break;
                }
            img->unlockLine(other);
            img->unlockLine(y);
        });
        EXPECT_EQ(bad, 0);
        EXPECT_EQ(totalPins(img), 0);
        EXPECT_LE(DiskStreamImgManager::numBlocksInMemory, 3 + 2 * kWorkers);
        EXPECT_FALSE(img->ioError);
        for (int y = 0; y < img->height; ++y) ASSERT_TRUE(lineMatches(img, y)) << y;
        images.clear();
    }
}
