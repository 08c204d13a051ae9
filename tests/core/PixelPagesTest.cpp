#include "core/PixelPages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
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

// The process's address space, megabytes (0 when unknown).
double virtualMegabytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0) return std::stod(line.substr(7)) / 1024.0;
    return 0;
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
    const double before = virtualMegabytes();
    ASSERT_GT(before, 0);
    for (int i = 0; i < 500; ++i) {
        uint8_t* pages = mapPixels(3 * kMiB + 5);
        ASSERT_NE(pages, nullptr);
        pages[0] = 1;
        unmapPixels(pages, 3 * kMiB + 5);
    }
    EXPECT_LT(virtualMegabytes() - before, 64) << "the ends of the over-mapping were not given back";
    EXPECT_EQ(mapPixels(SIZE_MAX - 5), nullptr);
    unmapPixels(nullptr, kLargePageBytes); // nothing to release
}

} // namespace
