// The PNG reader takes untrusted files: a chunk header that claims more than
// the reader ever buffers, or more than the file holds, ends the read before
// anything is allocated for the chunk, in both reading paths (the pixels, with
// the information-only probe before them, and the XMP query); so does an
// image header that claims more pixels than the file's data can inflate to.
// The fixtures beside make_hostile_png.py are a few dozen bytes each; the test
// measures the peak memory the refusal costs and reports the time it takes.
// Interlaced pictures, which the reader decodes whole, still load, the most
// compressed of them too.
#include "modules/ModuleHarness.h"
#include "support/ProcessStatus.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using harness::Host;
using harness::host;
using testsupport::peakGrowthKiB;
using testsupport::peakResetWorks;

// A refusal may cost the reader's own small buffers, never the chunk.
constexpr long kMaxGrowthKiB = 8 * 1024;

struct Fixture {
    const char* name;
    const char* fault;
};

const Fixture kFixtures[] = {
    {"itxt-length-2gib.png", "a text chunk that claims 2 GiB in a 41-byte file"},
    {"itxt-past-end.png", "a text chunk within the size limit but far past the end of the file"},
    {"interlaced-16k-rgba16.png", "an interlaced 16384 x 16384 x 16-bit RGBA header over 12 bytes of data"},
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

// An Adam7-interlaced 8-bit grey PNG of w x h whose pixel (x, y) is
// value(x, y), each pass's rows unfiltered, compressed at zlib's best.
template <class V>
std::string interlacedGrey(uint32_t w, uint32_t h, V value)
{
    struct Pass {
        uint32_t x0, y0, dx, dy;
    };
    const Pass passes[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::string raw;
    for (const Pass& p : passes) {
        if (p.x0 >= w || p.y0 >= h)
            continue; // an empty pass has no rows, not even filter bytes
        for (uint32_t y = p.y0; y < h; y += p.dy) {
            raw += '\0';
            for (uint32_t x = p.x0; x < w; x += p.dx)
                raw += char(value(x, y));
        }
    }
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::string packed(packedSize, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(&packed[0]), &packedSize,
                        reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), 9),
              Z_OK);
    packed.resize(packedSize);
    auto be32 = [](uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    auto chunk = [&](const char* type, const std::string& data) {
        const std::string body = std::string(type, 4) + data;
        return be32(uint32_t(data.size())) + body +
               be32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
    };
    const std::string ihdr = be32(w) + be32(h) + std::string{8, 0, 0, 0, 1}; // grey, 8 bits, Adam7
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", packed) + chunk("IEND", "");
}

std::string writeFile(testsupport::TempDir& dir, const char* name, const std::string& bytes)
{
    const std::string path = dir.file(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Every pixel lands in its place from whichever pass carries it; and a
// picture of one colour, which deflate packs close to its limit, is not
// mistaken for a header that claims too much.
TEST(PngReader, InterlacedPicturesLoadUpToWhatDeflateCanPack)
{
    Host& h = host();
    testsupport::TempDir dir;
    auto value = [](uint32_t x, uint32_t y) { return uint8_t(x * 7 + y * 13); };
    const std::string small = writeFile(dir, "small.png", interlacedGrey(21, 16, value));
    harness::LoadResult r = harness::load(h.formats, h.formats.pngId, harness::widen(small));
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.balanced);
    ASSERT_EQ(r.block.width, 21);
    ASSERT_EQ(r.block.height, 16);
    int wrong = 0;
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 21; ++x) {
            const uint8_t* p = r.image->line(y) + 4 * x;
            wrong += p[0] != value(x, y) || p[1] != value(x, y) || p[2] != value(x, y);
        }
    EXPECT_EQ(wrong, 0);

    // Black: the samples and the filter bytes are one run of zeros.
    const std::string solid = interlacedGrey(2048, 2048, [](uint32_t, uint32_t) { return uint8_t(0); });
    SCOPED_TRACE(testing::Message() << "4 MiB of samples in " << solid.size() << " bytes");
    EXPECT_GT(2048.0 * 2048.0 / solid.size(), 1000.0) << "deflate is near its limit here";
    r = harness::load(h.formats, h.formats.pngId, harness::widen(writeFile(dir, "solid.png", solid)));
    EXPECT_TRUE(r.ok);
}

} // namespace
