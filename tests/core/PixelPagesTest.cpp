#include "core/PixelPages.h"
#include "support/ProcessStatus.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <unistd.h>

using namespace kvl;

namespace {

constexpr size_t kMiB = size_t(1) << 20;

TEST(PixelPages, MappingSizes)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const struct {
        size_t bytes, mapped;
        const char* why;
    } cases[] = {
        {1, page, "small areas take whole small pages"},
        {kMiB + 1, kMiB + page, "half a large page would be wasted"},
        {kLargePageBytes, kLargePageBytes, "exactly one large page"},
        {kLargePageBytes + 1, kLargePageBytes + page, "a second large page would nearly double it"},
        {1920064, kLargePageBytes, "a small photo grows by less than an eighth"},
        {32555008, 16 * kLargePageBytes, "the large blocks of one render share a size"},
        {32768064, 16 * kLargePageBytes, "the large blocks of one render share a size"},
        {8679424, 8679424, "rounding up would add more than an eighth"},
        {SIZE_MAX - 5, 0, "beyond any address space"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pixelMappingSize(c.bytes), c.mapped) << c.bytes << ": " << c.why;
        // A mapping is released by its own size, which must stand for itself.
        EXPECT_EQ(pixelMappingSize(c.mapped), c.mapped) << c.bytes;
    }
    // Near the point where rounding up to large pages starts to pay, the
    // page rounding must not move a size across it.
    for (size_t bytes = 16 * kLargePageBytes / 9 - 3 * page; bytes < 16 * kLargePageBytes / 9 + 3 * page; bytes += 511) {
        const size_t mapped = pixelMappingSize(bytes);
        EXPECT_GE(mapped, bytes);
        EXPECT_EQ(pixelMappingSize(mapped), mapped) << bytes;
    }
}

// A large mapping is made by over-mapping and giving back both ends: what is
// handed out must start on a large page, be zeroed and writable to its last
// byte, and unmapping it must leave none of the over-mapping behind.
TEST(PixelPages, MappingsAreAlignedZeroedAndGiveEverythingBack)
{
    for (size_t bytes : {size_t(100000), kLargePageBytes, 3 * kMiB + 5, size_t(32555008)}) {
        const size_t mapped = pixelMappingSize(bytes);
        uint8_t* pages = mapPixels(bytes);
        ASSERT_NE(pages, nullptr) << bytes;
        if (mapped >= kLargePageBytes) EXPECT_EQ(reinterpret_cast<uintptr_t>(pages) % kLargePageBytes, 0u) << bytes;
        EXPECT_EQ(pages[0], 0);
        EXPECT_EQ(pages[mapped - 1], 0);
        std::memset(pages, 0xA5, mapped);
        EXPECT_EQ(pages[mapped / 2], 0xA5);
        unmapPixels(pages, bytes);
    }
    const long before = testsupport::processStatusKiB("VmSize:");
    ASSERT_GT(before, 0);
    for (int i = 0; i < 500; ++i) {
        uint8_t* pages = mapPixels(3 * kMiB + 5);
        ASSERT_NE(pages, nullptr);
        pages[0] = 1;
        unmapPixels(pages, 3 * kMiB + 5);
    }
    EXPECT_LT(testsupport::processStatusKiB("VmSize:") - before, 64 * 1024)
        << "the ends of the over-mapping were not given back";
    EXPECT_EQ(mapPixels(SIZE_MAX - 5), nullptr);
    unmapPixels(nullptr, kLargePageBytes); // nothing to release
}

// A reader that gives up early (a header that promises far more than the
// file holds) has written only the sizes in front of its blocks. Those sit on
// a small page of their own: in the first large page of each block they
// would make the system give the whole 2 MiB.
TEST(PixelPages, LeadBytesSitOnASmallPageOfTheirOwn)
{
    constexpr size_t kLead = 64, kBlocks = 16, kBytes = 32 * kMiB;
    uint8_t* blocks[kBlocks] = {};
    const long before = testsupport::processStatusKiB("VmRSS:");
    ASSERT_GT(before, 0);
    for (uint8_t*& pages : blocks) {
        pages = mapPixels(kBytes, kLead);
        ASSERT_NE(pages, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pages) % kLargePageBytes, 0u);
        std::memset(pages - kLead, 0x5A, kLead); // the header, and nothing else
    }
    EXPECT_LT(testsupport::processStatusKiB("VmRSS:") - before, 4 * 1024)
        << "writing the lead bytes of " << kBlocks << " blocks took large pages";
    for (uint8_t* pages : blocks) {
        EXPECT_EQ(pages[-1], 0x5A);
        pages[kBytes - 1] = 1; // the whole mapping is there
        unmapPixels(pages, kBytes, kLead);
    }
    EXPECT_EQ(mapPixels(kMiB, 2 * size_t(sysconf(_SC_PAGESIZE))), nullptr) << "a lead of more than a page";
}

} // namespace
