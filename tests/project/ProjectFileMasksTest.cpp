/*
 * Checks the run-length packing of mask bytes, the mask record built on it, and the thumbnail
 * section of a project file. In packed data a control byte with the high bit set starts a run and
 * is followed by one value; with the high bit clear it starts a stretch of literal bytes. Its low
 * seven bits hold the length minus one. Damaged packed bytes still give a partial result, whereas
 * a damaged record header fails the whole read.
 */
#include "project/ProjectFileMasks.h"

#include "core/HostInterface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace kvl;

namespace {

std::vector<uint8_t> bytesOf(std::initializer_list<int> values)
{
    std::vector<uint8_t> v;
    for (int x : values)
        v.push_back(uint8_t(x));
    return v;
}

std::vector<uint8_t> repeated(size_t n, uint8_t value) { return std::vector<uint8_t>(n, value); }

std::vector<uint8_t> unpack(const std::vector<uint8_t>& packed, size_t size)
{
    // Filled with 0xEE so that a byte the unpacker fails to write shows up in the comparison
    // instead of passing as zero.
    std::vector<uint8_t> out(size, 0xEE);
    unpackMaskBytes(packed.data(), packed.size(), out.data(), out.size());
    return out;
}

} // namespace

// Fixes the exact bytes, since a round trip alone would accept any valid split. For 200 bytes of
// 0xFF, control byte 0xFF is a run of 128 and 0xC7 a run of 0x47 + 1 = 72. Runs start at three
// equal bytes; a pair stays literal.
TEST(ProjectFileMasks, PackingChoosesTheWritersRuns)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> input;
        std::vector<uint8_t> packed;
    } cases[] = {
        {"ten zeros are one run", repeated(10, 0), bytesOf({0x89, 0x00})},
        {"three different bytes are literal", bytesOf({1, 2, 3}), bytesOf({0x02, 1, 2, 3})},
        {"two equal bytes at the end stay literal", bytesOf({5, 5}), bytesOf({0x01, 5, 5})},
        {"a long run splits at 128", repeated(200, 0xFF), bytesOf({0xFF, 0xFF, 0xC7, 0xFF})},
        {"literal stops where three equal bytes start", bytesOf({1, 2, 7, 7, 7, 7}),
         bytesOf({0x01, 1, 2, 0x83, 7})},
        {"run then two trailing literals", bytesOf({4, 4, 4, 9, 9}), bytesOf({0x82, 4, 0x01, 9, 9})},
        {"empty mask packs to nothing", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> packed = packMaskBytes(c.input.data(), c.input.size());
        EXPECT_EQ(packed, c.packed);
        EXPECT_EQ(unpack(packed, c.input.size()), c.input);
    }
}

TEST(ProjectFileMasks, LongLiteralsSplitAt128AndStayWithinTheWorstCase)
{
    // Neighbours differ by 7 modulo 256, so there is no run anywhere. The 300 bytes split into
    // literals of 128, 128 and 44 with control bytes at 0, 129 and 258, which makes 303 bytes,
    // exactly the bound tested below.
    std::vector<uint8_t> ramp(300);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = uint8_t(i * 7 + 1);
    const std::vector<uint8_t> packed = packMaskBytes(ramp.data(), ramp.size());
    EXPECT_EQ(packed[0], 127);
    EXPECT_EQ(packed[129], 127);
    EXPECT_LE(packed.size(), ramp.size() + (ramp.size() + 127) / 128);
    EXPECT_EQ(unpack(packed, ramp.size()), ramp);
}

TEST(ProjectFileMasks, RandomMasksRoundTrip)
{
    // The fixed seed makes a failing trial repeatable.
    std::mt19937 rng(1234);
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<uint8_t> data(rng() % 700);
        // Mostly runs with some noise, as real masks are.
        uint8_t current = 0;
        for (uint8_t& b : data) {
            // A new value is drawn about once in nine bytes; a third of the draws take any byte,
            // the others 0x00 or 0xFF.
            if (rng() % 9 == 0)
                current = uint8_t(rng() % 3 == 0 ? rng() : (rng() % 2) * 0xFF);
            b = current;
        }
        const std::vector<uint8_t> packed = packMaskBytes(data.data(), data.size());
        ASSERT_EQ(unpack(packed, data.size()), data) << "trial " << trial;
    }
}

// A run or literal that does not fit is dropped whole, not clipped. In the first case 0x81 9 gives
// two bytes, then 0x85 3 asks for six where two are left, so the count is 2 and the rest is
// zeroed.
TEST(ProjectFileMasks, UnpackingStopsAtDamageAndLeavesTheRestZero)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> packed;
        size_t size;
        size_t produced;
        std::vector<uint8_t> expected;
    } cases[] = {
        {"run longer than what is left", bytesOf({0x81, 9, 0x85, 3}), 4, 2, bytesOf({9, 9, 0, 0})},
        {"literal longer than what is left", bytesOf({0x02, 1, 2, 3}), 2, 0, bytesOf({0, 0})},
        {"literal cut off by the end of the data", bytesOf({0x03, 1, 2}), 4, 0, bytesOf({0, 0, 0, 0})},
        {"run without its byte", bytesOf({0x00, 6, 0x83}), 5, 1, bytesOf({6, 0, 0, 0, 0})},
        {"no data", {}, 3, 0, bytesOf({0, 0, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> out(c.size, 0xEE);
        EXPECT_EQ(unpackMaskBytes(c.packed.data(), c.packed.size(), out.data(), out.size()), c.produced);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(ProjectFileMasks, MaskRecordRoundTripsAndWithoutMaskIsOneZero)
{
    StoredMask mask;
    mask.width = 21;
    mask.height = 3;
    // A row of 21 pixels needs 3 bytes, so three rows make 9.
    mask.bits = bytesOf({0xFF, 0xFF, 0xF8, 0, 0, 0, 0x12, 0x34, 0x50});
    ProjectOutStream out;
    writeMask(out, nullptr);
    writeMask(out, &mask);
    EXPECT_EQ(std::vector<uint8_t>(out.bytes().begin(), out.bytes().begin() + 4), bytesOf({0, 0, 0, 0}));

    ProjectInStream in(out.bytes().data(), out.size());
    StoredMask read;
    // Starts as true so that the first read has to clear it.
    bool present = true;
    ASSERT_TRUE(readMask(in, read, present));
    EXPECT_FALSE(present);
    ASSERT_TRUE(readMask(in, read, present));
    EXPECT_TRUE(present);
    EXPECT_EQ(read.width, 21);
    EXPECT_EQ(read.height, 3);
    EXPECT_EQ(read.bits, mask.bits);
    EXPECT_TRUE(in.atEnd());
}

TEST(ProjectFileMasks, HostileMaskRecordsFailWithoutAllocating)
{
    // Lays out a mask record by hand as packed length, width, height and packed bytes, so that
    // each header field can be made wrong by itself.
    auto record = [](int32_t packed, int32_t width, int32_t height, size_t dataBytes) {
        ProjectOutStream out;
        out.writeInt32(packed);
        out.writeInt32(width);
        out.writeInt32(height);
        out.writeZeros(dataBytes);
        return out.bytes();
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"packed length beyond the file", record(1000, 8, 8, 10)},
        {"negative packed length", record(-5, 8, 8, 10)},
        {"zero width", record(2, 0, 8, 2)},
        {"negative height", record(2, 8, -1, 2)},
        {"side beyond any photo", record(2, kMaxMaskSide + 1, 1, 2)},
        // Two packed bytes can describe at most 128 mask bytes.
        {"mask larger than any photo", record(2, 100000, 100000, 2)},
        {"mask too large for its packed bytes", record(2, 1024, 16, 2)},
        {"header cut short", std::vector<uint8_t>{5, 0, 0, 0, 8, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectInStream in(c.bytes.data(), c.bytes.size());
        StoredMask mask;
        bool present = false;
        EXPECT_FALSE(readMask(in, mask, present));
        // An impossible header value is reported in the same way as missing bytes.
        EXPECT_TRUE(in.ranShort());
        EXPECT_TRUE(mask.bits.empty());
    }
}

// Sizes only shrink; the ratio is kept, the result is rounded down, and no side falls below 1.
// 4000x1000 is limited by its height, giving 56 * 4 = 224. 10000x1000 would be 560 wide at that
// height, so the width limits it to 280x28. For 281x10 the height is 9.96, which becomes 9.
TEST(ProjectFileMasks, ThumbnailSizeKeepsWithin280By56)
{
    struct Case {
        int32_t w, h, tw, th;
    } cases[] = {
        {4000, 1000, 224, 56}, {10000, 1000, 280, 28}, {200, 50, 200, 50},   {280, 56, 280, 56},
        {281, 10, 280, 9},     {100000, 1, 280, 1},    {1, 100000, 1, 56},   {1000, 200, 280, 56},
        {999, 200, 279, 56},
    };
    for (const Case& c : cases) {
        int32_t tw = 0, th = 0;
        ASSERT_TRUE(thumbnailSize(c.w, c.h, tw, th));
        EXPECT_EQ(tw, c.tw) << c.w << "x" << c.h;
        EXPECT_EQ(th, c.th) << c.w << "x" << c.h;
    }
    int32_t tw = 0, th = 0;
    EXPECT_FALSE(thumbnailSize(0, 100, tw, th));
    EXPECT_FALSE(thumbnailSize(100, -1, tw, th));
}

namespace {
int g_freed = 0;
int g_encodedWidth = 0;
uint8_t* fakeJpeg(uint8_t*, int width, int, int* size)
{
    g_encodedWidth = width;
    *size = 3;
    uint8_t* block = new uint8_t[3]{0xFF, 0xD8, 0xFF};
    return block;
}
uint8_t* failingJpeg(uint8_t*, int, int, int* size)
{
    *size = 0;
    return nullptr;
}
int freeFake(uint8_t* block)
{
    ++g_freed;
    delete[] block;
    return 1;
}
} // namespace

TEST(ProjectFileMasks, ThumbnailGoesThroughTheHostsEncoder)
{
    std::vector<uint8_t> pixels(224 * 56 * 4, 0x80);
    // The host interface is global, so it is reset before and after to keep these fakes out of
    // other tests.
    resetPanoInterface();
    panoInterface.writeJPG2Mem = fakeJpeg;
    panoInterface.freeJPGMem = freeFake;
    g_freed = 0;
    ProjectOutStream out;
    writeThumbnailPixels(out, pixels.data(), 224, 56);
    EXPECT_EQ(out.bytes(), bytesOf({3, 0, 0, 0, 0xFF, 0xD8, 0xFF}));
    EXPECT_EQ(g_freed, 1);
    EXPECT_EQ(g_encodedWidth, 224);

    panoInterface.writeJPG2Mem = failingJpeg;
    ProjectOutStream none;
    writeThumbnailPixels(none, pixels.data(), 224, 56);
    // Without a JPEG the section is still written, as a length of zero, so a reader stays in step.
    EXPECT_EQ(none.bytes(), bytesOf({0, 0, 0, 0}));
    resetPanoInterface();

    std::vector<uint8_t> jpeg;
    ProjectInStream in(out.bytes().data(), out.size());
    ASSERT_TRUE(readThumbnail(in, 46, jpeg));
    EXPECT_EQ(jpeg, bytesOf({0xFF, 0xD8, 0xFF}));
    // Before version 3 there is no thumbnail section at all.
    ProjectInStream old(out.bytes().data(), out.size());
    ASSERT_TRUE(readThumbnail(old, 2, jpeg));
    EXPECT_EQ(old.position(), 0u);
    // A length beyond the file fails.
    const std::vector<uint8_t> cut = bytesOf({9, 0, 0, 0, 1, 2});
    ProjectInStream shortIn(cut.data(), cut.size());
    EXPECT_FALSE(readThumbnail(shortIn, 46, jpeg));
}
