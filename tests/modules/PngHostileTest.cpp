// The PNG reader takes untrusted files: a chunk header that claims more than
// the reader ever buffers, or more than the file holds, ends the read before
// anything is allocated for the chunk, in both reading paths (the pixels, with
// the information-only probe before them, and the XMP query). The fixtures
// beside make_hostile_png.py are a few dozen bytes each; the test measures the
// peak memory the refusal costs and reports the time it takes.
#include "modules/ModuleHarness.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using harness::Host;
using harness::host;

// A refusal may cost the reader's own small buffers, never the chunk.
constexpr long kMaxGrowthKiB = 8 * 1024;

long statusKiB(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(std::strlen(key)));
    return -1;
}

// Peak resident growth of fn in KiB: the kernel's high-water mark is reset
// to the current size first, so earlier tests do not hide a peak.
template <class F>
long peakGrowthKiB(F fn)
{
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";
    reset.close();
    const long before = statusKiB("VmRSS:");
    fn();
    return statusKiB("VmHWM:") - before;
}

bool peakResetWorks()
{
    std::ofstream reset("/proc/self/clear_refs");
    return bool(reset << "5" << std::flush);
}

struct Fixture {
    const char* name;
    const char* fault;
};

const Fixture kFixtures[] = {
    {"itxt-length-2gib.png", "a text chunk that claims 2 GiB in a 41-byte file"},
    {"itxt-past-end.png", "a text chunk within the size limit but far past the end of the file"},
};

TEST(PngReader, OversizeChunksAreRefusedBeforeTheyCostMemory)
{
    if (!peakResetWorks())
        GTEST_SKIP() << "this kernel cannot reset the peak memory mark";
    Host& h = host();
    kvl::FormatEntryProc png = h.formats.entryOf(h.formats.pngId);
    ASSERT_NE(png, nullptr);
    const std::string dir = std::string(ZENTREL_SOURCE_DIR) + "/tests/data/formats/";
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(std::string(f.name) + ": " + f.fault);
        const std::wstring path = harness::widen(dir + f.name);
        harness::LoadResult pixels;
        bool xmp = true;
        const auto start = std::chrono::steady_clock::now();
        const long growth = peakGrowthKiB([&] {
            pixels = harness::load(h.formats, h.formats.pngId, path);
            xmp = harness::readXmp(png, path);
        });
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        EXPECT_FALSE(pixels.ok);
        EXPECT_FALSE(xmp);
        EXPECT_LT(growth, kMaxGrowthKiB) << "peak memory grew by " << growth << " KiB";
        std::ostringstream figures;
        figures << growth << " KiB, " << ms << " ms";
        RecordProperty(f.name, figures.str());
    }
}

// The guard follows the chunk layout without getting in the way of a file
// whose chunks are all in order: a picture of the fixtures' size, written
// whole, loads, in both paths.
TEST(PngReader, WholeFileOfTheSameSizeLoads)
{
    Host& h = host();
    testsupport::TempDir dir;
    auto image = harness::pattern(21, 16, 4, false);
    const std::string path = dir.file("whole.png");
    harness::SaveOptions withXmp;
    withXmp.xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
    ASSERT_TRUE(harness::save(h.formats, h.formats.pngId, harness::widen(path), *image, withXmp));
    harness::LoadResult r = harness::load(h.formats, h.formats.pngId, harness::widen(path));
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.balanced);
    EXPECT_EQ(r.block.width, 21);
    EXPECT_EQ(r.block.height, 16);
    EXPECT_TRUE(harness::readXmp(h.formats.entryOf(h.formats.pngId), harness::widen(path)));
}

} // namespace
