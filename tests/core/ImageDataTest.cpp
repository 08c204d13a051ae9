#include "core/ImageData.h"
#include "core/PathUtils.h"
#include "support/ProcessStatus.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <memory>
#include <new>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace kvl;

namespace {

struct LayoutCase {
    int w, h, type;
    bool multi;
    uint32_t stride, blocks;
    int linesPerBlock;
};

TEST(ImageLineStore, BlocksNeverExceedTheLimit)
{
    const LayoutCase cases[] = {
        {4000, 2048, pxBGRA8, false, 16000, 0, 0},    // exactly the limit: one buffer
        {4000, 2049, pxBGRA8, true, 16000, 2, 2048},  // one line more: a second block of one line
        {1001, 9000, pxBGRA8, true, 4008, 2, 8175},   // stride rounded up to a multiple of 8
        {1001, 10, pxBGRA8, false, 4004, 0, 0},       // small images keep their plain stride
    };
    for (const auto& c : cases) {
        tbaseImageData img(c.w, c.h, c.type);
        EXPECT_EQ(img.multiBlock, c.multi) << c.w << "x" << c.h;
        EXPECT_EQ(img.stride, c.stride);
        if (c.multi) {
            EXPECT_EQ(img.numBlocks, c.blocks);
            EXPECT_EQ(img.linesPerBlock, c.linesPerBlock);
        }
        // Every line is writable over its whole length and distinct.
        for (int y = 0; y < c.h; ++y) std::memset(img.rows[y], y & 0xFF, size_t(c.w) * 4);
        for (int y = 0; y < c.h; y += 97) EXPECT_EQ(img.rows[y][size_t(c.w) * 4 - 1], y & 0xFF);
    }
}

TEST(ImageLineStore, EmptyImageThrowsAndLeavesNothing)
{
    tbaseImageData img;
    img.setSize(0, 0, pxBGRA8);
    EXPECT_THROW(img.init(), std::bad_alloc);
    EXPECT_FALSE(img.hasMemory());
    EXPECT_EQ(img.rows, nullptr);
    EXPECT_THROW(timageMem(0, 5, 4), std::bad_alloc);
}

// Under an address-space limit the allocation fails part-way through the
// blocks: what was taken is given back and bad_alloc is thrown.
[[noreturn]] void allocateBeyondTheLimit()
{
    rlimit limit;
    limit.rlim_cur = limit.rlim_max = 1ull << 30;
    setrlimit(RLIMIT_AS, &limit);
    tbaseImageData img;
    img.setSize(20000, 20000, pxBGRAFloat); // 6.4 GB in 196 blocks
    try {
        img.init();
    } catch (const std::bad_alloc&) {
        img.freeMemory(); // safe a second time
        tbaseImageData again(1000, 1000, pxBGRAFloat); // the memory came back
        _exit(img.hasMemory() || img.rows ? 1 : 0);
    }
    _exit(2);
}

TEST(ImageLineStoreDeathTest, FailedAllocationFreesWhatItTook)
{
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer reserves terabytes of shadow memory, which an
    // address-space limit forbids; the plain build runs this test.
    GTEST_SKIP() << "an address-space limit cannot be set under the address sanitizer";
#endif
    EXPECT_EXIT(allocateBeyondTheLimit(), ::testing::ExitedWithCode(0), "");
}

TEST(ImageProperties, DerivedGeometry)
{
    tbaseImageData img;
    img.setSize(50000, 30000, pxBGRA16);
    EXPECT_NEAR(img.halfDiagonal, 29154.76, 0.01);
    EXPECT_EQ(img.minSide, 30000);
    EXPECT_EQ(img.bytesPerPixel, 8);
    EXPECT_DOUBLE_EQ(img.centerX, 25000.0);
}

TEST(ImageAssignment, ExchangesPixelsButKeepsModeAndProfile)
{
    BaseImage a(10, 5, pxBGRA8), b(3, 4, pxBGRA16);
    a.interpolationMode = 1;
    b.interpolationMode = 7;
    const uint8_t profile[] = {1, 2, 3};
    a.setProfile(profile, 3);
    uint8_t* aRows = reinterpret_cast<uint8_t*>(a.rows);
    a = b;
    EXPECT_EQ(a.width, 3);
    EXPECT_EQ(a.pixelType, pxBGRA16);
    EXPECT_EQ(b.width, 10);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(b.rows), aRows);
    EXPECT_EQ(a.interpolationMode, 1);
    EXPECT_EQ(b.interpolationMode, 7);
    EXPECT_EQ(a.iccProfileSize, 3);
    EXPECT_EQ(b.iccProfileSize, 0);
}

TEST(ImageTransfer, DepthChangesKeepNoData)
{
    BaseImage src(2, 1, pxBGRA8), dst(2, 1, pxBGRA16);
    uint8_t px[8] = {10, 20, 30, 255, 1, 2, 3, 0};
    std::memcpy(src.rows[0], px, 8);
    dst.transferPixelData(&src);
    auto* d = reinterpret_cast<uint16_t*>(dst.rows[0]);
    EXPECT_EQ(d[0], 2560);
    EXPECT_EQ(d[1], 5120);
    EXPECT_EQ(d[2], 7680);
    EXPECT_EQ(d[3], 65535);
    EXPECT_EQ(d[7], 0);

    BaseImage back(2, 1, pxBGRA8);
    back.transferPixelData(&dst);
    EXPECT_EQ(back.rows[0][0], 10);
    EXPECT_EQ(back.rows[0][3], 255);

    BaseImage other(3, 1, pxBGRA8);
    std::memset(other.rows[0], 0xAB, 12);
    other.transferPixelData(&src); // size mismatch: untouched
    EXPECT_EQ(other.rows[0][0], 0xAB);
}

TEST(BinaryImage, BilinearSampleOfBits)
{
    uint8_t bits[2] = {0x80, 0x00}; // 2x2... one byte per line: (0,0) on
    BinaryImage b{bits, 2, 2, 1};
    EXPECT_EQ(b.getPixelD(0, 0), 255);
    EXPECT_EQ(b.getPixelD(0.5, 0), 128);
    EXPECT_EQ(b.getPixelD(1.5, 0), 0); // last column sampled twice
    EXPECT_EQ(b.getPixelD(-0.1, 0), 0);
    EXPECT_EQ(b.getPixelD(0, 2), 0);
    EXPECT_EQ(getBinaryImageLine(&b, 1), bits + 1);
}

// Between four equal bits the sample is the bit, at any fraction: what the
// interpolation of 255s rounds to, and what a point beside the seam gives.
TEST(BinaryImage, FourEqualBitsSampleAsTheBitAtAnyFraction)
{
    // Columns 0..2 on in rows 0..2, column 3 off; row 3 has columns 1, 2 on.
    uint8_t bits[4] = {0xE0, 0xE0, 0xE0, 0x60};
    BinaryImage b{bits, 4, 4, 1};
    for (double f : {0.0, 1e-9, 0.1, 0.3, 0.5, 0.7, 0.9, 0.999999999, 1.0 - 1e-16}) {
        SCOPED_TRACE(f);
        EXPECT_EQ(b.getPixelD(f, f), 255);
        EXPECT_EQ(b.getPixelD(0.3, 1 + f), 255);
        EXPECT_EQ(b.getPixelD(3 + f * 0.5, f), 0); // the last column, sampled twice
    }
    // Mixed bits still interpolate: between row 2 (on, on) and row 3 (off, on).
    EXPECT_EQ(b.getPixelD(0, 2.5), 128);
    EXPECT_EQ(b.getPixelD(0.5, 2.5), 191);
}

TEST(ImageMem, PlainBlocksUseTheSmallerLimit)
{
    timageMem m(2000, 1000, 4); // 8,000,000 bytes > 4,096,000
    EXPECT_TRUE(m.multiBlock);
    EXPECT_EQ(m.linesPerBlock, 512);
    EXPECT_EQ(m.numBlocks, 2u);
    std::memset(m.rows[999], 1, 8000);
}

// Under the address sanitizer freed memory waits in its quarantine, and the
// pixels come from its allocator on purpose.
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
// The process's resident memory, megabytes (negative when unknown).
double residentMegabytes() { return testsupport::processStatusKiB("VmRSS:") / 1024.0; }

// Photos of a row are loaded side by side: each is decoded at full size,
// scaled to its working copy and freed, while the copies made meanwhile
// stay. The freed photos must leave the process, not wait in the allocator
// between the copies.
TEST(ImageLineStore, FreedPhotosLeaveTheProcess)
{
    // Photo-sized blocks once freed (as the first photo of a row is).
    { tbaseImageData first(4000, 3000, pxBGRA8); }
    const double before = residentMegabytes();
    ASSERT_GT(before, 0);
    std::vector<std::unique_ptr<tbaseImageData>> photos, copies;
    for (int i = 0; i < 8; ++i) {
        photos.push_back(std::make_unique<tbaseImageData>(4000, 2000, pxBGRA8)); // 32 MB: one block
        for (int y = 0; y < 2000; ++y) std::memset(photos.back()->rows[y], 0x5A, 16000);
        copies.push_back(std::make_unique<tbaseImageData>(400, 200, pxBGRA8));
        std::memset(copies.back()->rows[0], 1, 1600);
    }
    EXPECT_GT(residentMegabytes() - before, 200);
    photos.clear();
    EXPECT_LT(residentMegabytes() - before, 64) << "eight freed 32 MB photos still resident";
    for (const auto& copy : copies) EXPECT_EQ(copy->rows[0][0], 1);
}
#endif

TEST(BackupFile, EmptyRecordDefaults)
{
    EXPECT_TRUE(BackupFile::empty.isSourceFile);
    EXPECT_EQ(BackupFile::empty.reserved, -1);
    EXPECT_TRUE(BackupFile::empty.path.empty());
}

} // namespace

// Whether a stored path names a file the program can read: a project's photo
// or an imported one. Only a regular file does; a named pipe in its place
// must be answered at once, not by waiting for a writer.
TEST(FileExists, OnlyAReadableRegularFileCounts)
{
    char folderTemplate[] = "/tmp/fileexistsXXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    const std::string folder = folderTemplate;
    const std::string file = folder + "/photo.jpg", pipe = folder + "/pipe.jpg";
    { std::ofstream(file) << "x"; }
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

    struct Case {
        std::string path;
        bool exists;
    };
    for (const Case& c : {Case{file, true}, Case{folder, false}, Case{folder + "/missing.jpg", false},
                          Case{"/dev/null", false}, Case{pipe, false}}) {
        auto answer = std::make_shared<std::promise<bool>>();
        std::future<bool> result = answer->get_future();
        std::thread([answer, path = Utf8ToWString(c.path)] { answer->set_value(FileExists(path)); }).detach();
        if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ADD_FAILURE() << c.path << " was not answered";
            // A writer lets the waiting open go on, so the thread can end.
            close(open(c.path.c_str(), O_WRONLY | O_NONBLOCK));
            result.wait();
            continue;
        }
        EXPECT_EQ(result.get(), c.exists) << c.path;
    }
    std::remove(pipe.c_str());
    std::remove(file.c_str());
    rmdir(folder.c_str());
}
