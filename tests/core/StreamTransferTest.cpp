// Stream-image blocks moving in and out of memory on several threads at
// once: loads and swap writes run outside the manager lock, several threads
// read one block back or write it out piece by piece, and blocks of one
// image are written out by threads that work on another. Every pixel is checked; failures of
// the swap files reach the owner and never leave a thread waiting.
#include "core/DiskStreamImgManager.h"
#include "core/PathUtils.h"
#include "core/StreamImage.h"
#include "core/SwapFile.h"
#include "core/ThreadPool.h"
#include "support/Deadline.h"
#include "support/StreamManagerFixture.h"
#include "support/PoolEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace kvl;
using namespace kvl::ZTRenderer;
using testsupport::expectAccountingSettled;

namespace {

constexpr int kWorkers = 6;
constexpr auto kDeadline = std::chrono::seconds(60);

const auto* const poolEnvironment = ::testing::AddGlobalTestEnvironment(new testsupport::PoolEnvironment(kWorkers));

// Byte i of line y of image `image`, generation `gen`: noise with flat
// stretches, so that blocks code to runs and literals and pieces end inside
// both.
uint8_t value(int image, int gen, int y, int i)
{
    if ((i / 40) % 3 == 0) return uint8_t(7 + gen);
    uint32_t h = uint32_t(y) * 2654435761u ^ uint32_t(i) * 40503u ^ uint32_t(image * 97 + gen * 13);
    h ^= h >> 15;
    return uint8_t(h);
}

int lineBytes(const StreamImage* img) { return img->width * img->bytesPerPixel; }

void writeLine(StreamImage* img, int image, int gen, int y)
{
    uint8_t* line = img->getLine(y, false);
    for (int i = 0; i < lineBytes(img); ++i) line[i] = value(image, gen, y, i);
    img->unlockLine(y);
}

bool lineIs(const uint8_t* line, const StreamImage* img, int image, int gen, int y)
{
    for (int i = 0; i < lineBytes(img); ++i)
        if (line[i] != value(image, gen, y, i)) return false;
    return true;
}

// The fill value of a line of 16-bit pixels filled white: 65535 and opaque.
bool lineIsWhite16(const uint8_t* line, const StreamImage* img)
{
    const auto* px = reinterpret_cast<const uint16_t*>(line);
    for (int i = 0; i < img->width * 4; ++i)
        if (px[i] != (i % 4 == 3 ? 0 : 65535)) return false;
    return true;
}

int totalPins(const StreamImage* img)
{
    int sum = 0;
    for (int b = 0; b < img->numBlocks; ++b) sum += img->pinCount(b);
    return sum;
}

using StreamTransferTest = testsupport::StreamManagerFixture;

} // namespace

// Three images of different pixel codings share a budget of two blocks.
// Workers write them, then read every line while pinning a line of another
// image and rewriting some lines, so that blocks are loaded, read back by
// several threads together and evicted by threads of other images all the
// time. Small pieces split every block load among the waiting threads.
TEST_F(StreamTransferTest, WorkersUnderATinyBudgetKeepEveryPixel)
{
    testsupport::finishesBeforeDeadline("the stream-image stress pass", kDeadline, [] {
        DiskStreamImgManager::limitBudget(2);
        struct Shape {
            int w, h, type, fill, blockLimit, piece;
        } shapes[] = {
            {37, 700, pxBGRA16, fillTransparentBlack, 37 * 8 * 10, 700}, // 4-byte units
            {21, 500, pxBGRAFloat, fillWhite, 4000, 1000},              // bytes
            {333, 900, pxGrey8, fillBlack, 3000, 500},                  // bytes, padded lines
        };
        std::vector<std::unique_ptr<StreamImage>> owned;
        std::vector<StreamImage*> images;
        std::vector<int> firstIndex;
        int total = 0;
        for (const Shape& s : shapes) {
            owned.emplace_back(StreamImage::create(s.w, s.h, s.type, s.fill, s.blockLimit, s.piece));
            images.push_back(owned.back().get());
            firstIndex.push_back(total);
            total += s.h;
            ASSERT_GT(images.back()->numBlocks, 10);
        }
        auto locate = [&](int index, int& image, int& y) {
            image = int(images.size()) - 1;
            while (firstIndex[size_t(image)] > index) --image;
            y = index - firstIndex[size_t(image)];
        };
        const int64_t readBackBefore = DiskStreamImgManager::totalSwappedIn;

        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            // Consecutive items go to different workers and often to different images.
            ComputeParallel::forInterleaved(0, total, kWorkers, [&](int index, void*) {
                int image, y;
                locate(index, image, y);
                writeLine(images[size_t(image)], image, round, y);
            });
            // A permutation of all lines: every line is visited once, so the
            // lines rewritten here are written by one thread only.
            std::atomic<int> bad{0};
            ComputeParallel::forInterleaved(0, total, kWorkers, [&](int item, void*) {
                const int index = int((int64_t(item) * 7919) % total);
                int image, y;
                locate(index, image, y);
                StreamImage* img = images[size_t(image)];
                const int other = (image + 1) % int(images.size());
                // A line that nobody rewrites in this pass.
                int otherY = (y * 31 + item) % images[size_t(other)]->height;
                if (otherY % 5 == 0) ++otherY;
                const uint8_t* pinned = images[size_t(other)]->getLine(otherY, true);
                if (y % 5 == 0) {
                    writeLine(img, image, round + 10, y);
                } else {
                    const uint8_t* line = img->getLine(y, true);
                    if (!lineIs(line, img, image, round, y)) ++bad;
                    img->unlockLine(y);
                }
                if (!lineIs(pinned, images[size_t(other)], other, round, otherY)) ++bad;
                images[size_t(other)]->unlockLine(otherY);
            });
            EXPECT_EQ(bad, 0);
            bad = 0;
            ComputeParallel::forBlocks(total, kWorkers, [&](int index, void*) {
                int image, y;
                locate(index, image, y);
                StreamImage* img = images[size_t(image)];
                const uint8_t* line = img->getLine(y, true);
                if (!lineIs(line, img, image, y % 5 == 0 ? round + 10 : round, y)) ++bad;
                img->unlockLine(y);
            });
            EXPECT_EQ(bad, 0);
            for (StreamImage* img : images) {
                EXPECT_EQ(totalPins(img), 0);
                EXPECT_FALSE(img->ioError);
            }
            expectAccountingSettled(images);
            // Blocks in transit count, and each worker has at most one
            // eviction and one load under way.
            EXPECT_LE(DiskStreamImgManager::numBlocksInMemory, 2 + 2 * kWorkers);
        }
        EXPECT_GT(DiskStreamImgManager::totalSwappedIn - readBackBefore, 100);
    });
}

// The writes of evicted blocks are coded piece by piece by the workers that
// wait for room or for the block itself. At a budget of one block, with
// blocks of 30 to 40 pieces, every write is shared among several threads
// while others load; a thread outside the pool evicts blocks at random
// meanwhile, so that workers also wait for the write of the very block they
// touch next. Every pixel of every generation is checked, in blocks that
// stay dirty from one touch to the next.
TEST_F(StreamTransferTest, WritesSharedAmongWaitingWorkersKeepEveryPixel)
{
    testsupport::finishesBeforeDeadline("writes shared among the workers", kDeadline, [] {
        DiskStreamImgManager::limitBudget(1);
        struct Shape {
            int w, h, type, fill, blockLimit, piece;
        } shapes[] = {
            {64, 640, pxBGRA16, fillBlack, 64 * 8 * 16, 240},  // 16 lines a block, 35 pieces
            {100, 500, pxBGRA8, fillWhite, 100 * 4 * 10, 120}, // 10 lines a block, 34 pieces
        };
        std::vector<std::unique_ptr<StreamImage>> owned;
        std::vector<StreamImage*> images;
        std::vector<int> firstIndex;
        int total = 0;
        for (const Shape& s : shapes) {
            owned.emplace_back(StreamImage::create(s.w, s.h, s.type, s.fill, s.blockLimit, s.piece));
            images.push_back(owned.back().get());
            firstIndex.push_back(total);
            total += s.h;
            ASSERT_GE(swapPieceCount(swapPieceBytes(s.piece, s.blockLimit), s.blockLimit), 30);
        }
        auto locate = [&](int index, int& image, int& y) {
            image = index >= firstIndex[1] ? 1 : 0;
            y = index - firstIndex[size_t(image)];
        };
        const int64_t helpedBefore = DiskStreamImgManager::totalHelpedPieces;
        const int64_t writtenBefore = DiskStreamImgManager::totalSwappedOut;

        std::atomic<bool> stop{false};
        std::thread evictor([&] {
            uint32_t r = 12345;
            while (!stop) {
                r = r * 1103515245u + 12345u;
                StreamImage* img = images[(r >> 8) % images.size()];
                img->swapOut(int((r >> 12) % uint32_t(img->numBlocks)));
            }
        });
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(round);
            // Neighbouring lines go to different workers: each block is
            // written by all of them, a line at a time.
            ComputeParallel::forInterleaved(0, total, kWorkers, [&](int index, void*) {
                int image, y;
                locate(index, image, y);
                writeLine(images[size_t(image)], image, round, y);
            });
            std::atomic<int> bad{0};
            ComputeParallel::forInterleaved(0, total, kWorkers, [&](int item, void*) {
                const int index = int((int64_t(item) * 7919) % total);
                int image, y;
                locate(index, image, y);
                StreamImage* img = images[size_t(image)];
                // Half the reads mark the block written, so that it is
                // written out again when it goes.
                const uint8_t* line = img->getLine(y, item % 2 == 0);
                if (!lineIs(line, img, image, round, y)) ++bad;
                img->unlockLine(y);
            });
            EXPECT_EQ(bad, 0);
            EXPECT_LE(DiskStreamImgManager::numBlocksInMemory, 1 + 2 * (kWorkers + 1));
        }
        stop = true;
        evictor.join();
        for (StreamImage* img : images) {
            EXPECT_EQ(totalPins(img), 0);
            EXPECT_FALSE(img->ioError);
        }
        expectAccountingSettled(images);
        EXPECT_GT(DiskStreamImgManager::totalSwappedOut - writtenBefore, 200);
        // Pieces were taken by threads that did not claim the transfer.
        EXPECT_GT(DiskStreamImgManager::totalHelpedPieces - helpedBefore, 1000);
    });
}

// Workers that each fill blocks of their own under a small budget all evict
// dirty blocks at once. Blocks count until they are written, and loads past
// the budget wait for the writes: at no time during the passes are more than
// kLoadsPastBudget blocks over the budget in memory, and every pixel is kept.
TEST_F(StreamTransferTest, LoadsWaitForWritesRatherThanPileUpPastTheBudget)
{
    testsupport::finishesBeforeDeadline("loads past the budget", kDeadline, [] {
        constexpr int kBudget = kWorkers + 2; // more than the workers ever pin
        DiskStreamImgManager::limitBudget(kBudget);
        const int lines = 64;
        std::unique_ptr<StreamImage> img(
            StreamImage::create(512, 96 * lines, pxBGRA16, fillBlack, 512 * 8 * lines, 512 * 8 * 16));
        ASSERT_EQ(img->numBlocks, 96);
        std::atomic<int> most{0};
        auto note = [&most] {
            const int now = DiskStreamImgManager::numBlocksInMemory;
            int seen = most.load();
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
        };
        // Each pass writes every block once, each block by one worker.
        for (int round = 0; round < 3; ++round) {
            ComputeParallel::forInterleaved(0, img->numBlocks, kWorkers, [&](int b, void*) {
                for (int y = b * lines; y < (b + 1) * lines; ++y) {
                    writeLine(img.get(), 0, round, y);
                    note();
                }
            });
        }
        EXPECT_LE(most, kBudget + DiskStreamImgManager::kLoadsPastBudget);
        EXPECT_GT(DiskStreamImgManager::totalSwappedOut, 100);
        std::atomic<int> bad{0};
        ComputeParallel::forBlocks(img->height, kWorkers, [&](int y, void*) {
            if (!lineIs(img->getLine(y, true), img.get(), 0, 2, y)) ++bad;
            img->unlockLine(y);
        });
        EXPECT_EQ(bad, 0);
        EXPECT_FALSE(img->ioError);
    });
}

// An image may be deleted by its owner while a worker of another pass is
// still writing one of its blocks that it evicted to make room.
TEST_F(StreamTransferTest, ImagesDeletedWhileOthersEvictTheirBlocks)
{
    testsupport::finishesBeforeDeadline("deleting images under eviction", kDeadline, [] {
        DiskStreamImgManager::limitBudget(3);
        std::unique_ptr<StreamImage> streamed(StreamImage::create(64, 2000, pxBGRA16, fillBlack, 64 * 8 * 16, 2048));
        std::atomic<bool> stop{false};
        std::atomic<int> bad{0};
        std::thread owner([&] {
            for (int n = 0; !stop; ++n) {
                std::unique_ptr<StreamImage> scratch(
                    StreamImage::create(48, 64 + n % 50, pxBGRA8, fillWhite, 48 * 4 * 8, 512));
                for (int y = 0; y < scratch->height; ++y) writeLine(scratch.get(), 9, n, y);
                // Most of its blocks are written out by the workers meanwhile.
                for (int y = 0; y < scratch->height; y += 7) {
                    const uint8_t* line = scratch->getLine(y, true);
                    if (!lineIs(line, scratch.get(), 9, n, y)) ++bad;
                    scratch->unlockLine(y);
                }
                EXPECT_FALSE(scratch->ioError);
            }
        });
        for (int round = 0; round < 10; ++round) {
            ComputeParallel::forInterleaved(0, streamed->height, kWorkers,
                                            [&](int y, void*) { writeLine(streamed.get(), 1, round, y); });
            ComputeParallel::forInterleaved(0, streamed->height, kWorkers, [&](int y, void*) {
                const uint8_t* line = streamed->getLine(y, true);
                if (!lineIs(line, streamed.get(), 1, round, y)) ++bad;
                streamed->unlockLine(y);
            });
        }
        stop = true;
        owner.join();
        EXPECT_EQ(bad, 0);
        EXPECT_FALSE(streamed->ioError);
        EXPECT_EQ(DiskStreamImgManager::numberOfImages, 1);
    });
}

// A swap file that cannot be created and writes that fail part of the way
// are reported on the image, every line reads back as written or as the
// fill value, and no worker is left waiting for a block.
TEST_F(StreamTransferTest, FailedWritesReachTheOwnerAndNoWorkerHangs)
{
    struct Case {
        const char* name;
        bool missingFolder;
        rlim_t fileSizeLimit; // 0: none
    } cases[] = {{"swap folder missing", true, 0}, {"file size limit", false, 40000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::finishesBeforeDeadline(c.name, kDeadline, [&] {
            DiskStreamImgManager::shutdown();
            DiskStreamImgManager::initialize(c.missingFolder ? temp.wpath() + L"gone/" : temp.wpath());
            DiskStreamImgManager::limitBudget(1);
            rlimit old{};
            getrlimit(RLIMIT_FSIZE, &old);
            if (c.fileSizeLimit) {
                std::signal(SIGXFSZ, SIG_IGN);
                rlimit limit{c.fileSizeLimit, old.rlim_max};
                ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
            }
            {
                std::unique_ptr<StreamImage> img(StreamImage::create(40, 600, pxBGRA16, fillWhite, 40 * 8 * 10, 700));
                ComputeParallel::forInterleaved(0, img->height, kWorkers,
                                                [&](int y, void*) { writeLine(img.get(), 2, 0, y); });
                std::atomic<int> torn{0}, lost{0};
                ComputeParallel::forInterleaved(0, img->height, kWorkers, [&](int y, void*) {
                    const uint8_t* line = img->getLine(y, true);
                    const bool written = lineIs(line, img.get(), 2, 0, y);
                    if (!written && !lineIsWhite16(line, img.get())) ++torn;
                    lost += !written;
                    img->unlockLine(y);
                });
                EXPECT_EQ(torn, 0);
                EXPECT_GT(lost, 0);
                EXPECT_TRUE(img->ioError);
                EXPECT_EQ(totalPins(img.get()), 0);
                expectAccountingSettled({img.get()});
            }
            if (c.fileSizeLimit) {
                rlimit restore{old.rlim_max, old.rlim_max};
                setrlimit(RLIMIT_FSIZE, &restore);
                std::signal(SIGXFSZ, SIG_DFL);
            }
        });
    }
}

// Slots damaged after they were written (cut short, a packet changed in a
// later piece) fail the load of their whole block, which every waiting
// worker then sees as the fill value, never half old and half new.
TEST_F(StreamTransferTest, DamagedSlotsFailWholeBlocksForAllReaders)
{
    testsupport::finishesBeforeDeadline("reading damaged slots", kDeadline, [&] {
        // 20 lines of 320 bytes per block, pieces of 636 bytes: 11 per block.
        std::unique_ptr<StreamImage> img(StreamImage::create(40, 400, pxBGRA16, fillWhite, 40 * 8 * 20, 640));
        ASSERT_EQ(img->numBlocks, 20);
        ASSERT_EQ(swapPieceCount(swapPieceBytes(640, 6400), 6400), 11);
        ComputeParallel::forInterleaved(0, img->height, kWorkers,
                                        [&](int y, void*) { writeLine(img.get(), 3, 0, y); });
        // Every piece's code ends on a packet, so the codes of a slot read
        // as one stream of packets, in whatever order they were written.
        for (int b = 0; b < img->numBlocks; ++b) img->swapOut(b);
        ASSERT_FALSE(img->ioError);
        for (int b = 0; b < img->numBlocks; ++b) ASSERT_TRUE(img->swapped[size_t(b)]) << b;
        const int64_t slot = img->slotSize();
        int fd = ::open(WStringToUtf8(img->swapFileNames[0]).c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        // Block 3: a packet header well inside its code turned from run to
        // literal or back, so that a later piece does not decode to its
        // bytes. Block 19, the last slot: the file ends inside its code.
        int32_t length = 0;
        ASSERT_EQ(pread(fd, &length, 4, off_t(3 * slot)), 4);
        std::vector<uint8_t> code(static_cast<size_t>(length));
        ASSERT_EQ(pread(fd, code.data(), code.size(), off_t(3 * slot + 4)), ssize_t(code.size()));
        size_t header = 0;
        while (header < 2000) {
            const size_t units = (code[header] & 0x7F) + 1u;
            header += 1 + ((code[header] & 0x80) ? 4 : 4 * units);
        }
        ASSERT_LT(header, code.size());
        const uint8_t damaged = code[header] ^ 0x80;
        ASSERT_EQ(pwrite(fd, &damaged, 1, off_t(3 * slot + 4 + int64_t(header))), 1);
        ASSERT_EQ(ftruncate(fd, off_t(19 * slot + 4 + 3000)), 0);
        ::close(fd);

        std::atomic<int> torn{0};
        std::vector<std::atomic<int>> fillLines(size_t(img->numBlocks));
        ComputeParallel::forInterleaved(0, img->height, kWorkers, [&](int y, void*) {
            const uint8_t* line = img->getLine(y, true);
            const bool written = lineIs(line, img.get(), 3, 0, y);
            if (!written && !lineIsWhite16(line, img.get())) ++torn;
            if (!written) ++fillLines[size_t(y / img->linesPerBlock)];
            img->unlockLine(y);
        });
        EXPECT_EQ(torn, 0);
        EXPECT_TRUE(img->ioError);
        for (int b = 0; b < img->numBlocks; ++b)
            EXPECT_EQ(fillLines[size_t(b)], (b == 3 || b == 19) ? img->linesPerBlock : 0) << "block " << b;
        EXPECT_EQ(totalPins(img.get()), 0);
        expectAccountingSettled({img.get()});
    });
}
