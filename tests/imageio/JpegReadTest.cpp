// Reading a JPEG where a temporary BMP was expected: colour layouts, the ICC
// chunks of APP2 segments, and damaged files that must fail without taking
// the process or the shared lock with them.
#include "imageio/BmpIO.h"
#include "imageio/JpegRead.h"

#include "core/ImageData.h"
#include "core/ThreadPool.h"
#include "imageio/ColorManagement.h"
#include "imageio/ColorManagementTestProfiles.h"
#include "imageio/ImageFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <thread>

using namespace kvl;
using namespace fixtures;

namespace {

// A project's colour management with conversion switched off: the reader
// collects the profile because colour management is given, and the bytes
// stay with the image to be compared.
class CollectOnly {
public:
    CollectOnly() : saved_(ColorManagement::cmsEnabled) { ColorManagement::cmsEnabled = false; }
    ~CollectOnly() { ColorManagement::cmsEnabled = saved_; }
    ColorManagement* get() { return &cm_; }

private:
    bool saved_;
    ColorManagement cm_;
};


Bytes profileOf(const BaseImage& img)
{
    return img.iccProfile ? Bytes(img.iccProfile, img.iccProfile + img.iccProfileSize) : Bytes{};
}

bool lockIsFree()
{
    if (!Multithreading::cs.try_lock()) return false;
    Multithreading::cs.unlock();
    return true;
}

class JpegRead : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    CollectOnly collect;

    ColorManagement* anyColourManagement() { return collect.get(); }

    std::wstring put(const std::string& name, const Bytes& bytes)
    {
        writeFile(dir.file(name), bytes);
        return widen(dir.file(name));
    }
};

TEST_F(JpegRead, DecodesEachColourLayoutIntoBgra)
{
    struct Case {
        int components;
        int samples[4];
        int expectedBgr[3];
    } cases[] = {
        {1, {77}, {77, 77, 77}},
        {3, {200, 100, 50}, {50, 100, 200}},
        // CMYK-like components are weighted by the fourth: c2 k / 255, ...
        {4, {200, 100, 50, 128}, {25, 50, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.components);
        auto path = put("layout.jpg", makeJpeg(9, 5, c.components, [&](int, int, int k) { return c.samples[k]; }));
        BaseImage img(9, 5, pxBGRA8);
        ASSERT_TRUE(BmpIO::readRGBImage(&img, path.c_str(), nullptr));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 9; ++x) {
                const uint8_t* p = img.rows[y] + 4 * x;
                for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], c.expectedBgr[k], 3) << x << "," << y;
                EXPECT_EQ(p[3], 0);
            }
    }
}

TEST_F(JpegRead, OnlyAnImageOfTheFilesSizeAndFourBytesPerPixel)
{
    auto path = put("photo.jpg", makeJpeg(8, 6, 3, [](int x, int, int) { return x * 20; }));
    const int sizes[][2] = {{7, 6}, {8, 5}, {16, 12}};
    for (auto& s : sizes) {
        BaseImage img(s[0], s[1], pxBGRA8);
        fillPattern(img);
        BaseImage before(s[0], s[1], pxBGRA8);
        fillPattern(before);
        EXPECT_FALSE(BmpIO::readJPG(&img, path.c_str(), nullptr));
        EXPECT_TRUE(samePixels(img, before));
    }
    BaseImage wide(8, 6, pxBGRA16);
    EXPECT_FALSE(BmpIO::readJPG(&wide, path.c_str(), nullptr));
    BaseImage right(8, 6, pxBGRA8);
    EXPECT_TRUE(BmpIO::readJPG(&right, path.c_str(), nullptr));
    EXPECT_FALSE(BmpIO::readJPG(&right, widen(dir.file("none.jpg")).c_str(), nullptr));
}

TEST_F(JpegRead, IccChunksAreConcatenatedInSegmentOrder)
{
    const Bytes a = pattern(100, 1), b = pattern(3, 50), c = pattern(5000, 90);
    // A non-ICC APP2 segment between the chunks is skipped whole.
    Marker other{JPEG_APP0 + 2, {'F', 'P', 'X', 'R', 0}};
    for (int i = 0; i < 40; ++i) other.payload.push_back(uint8_t(i));
    auto path = put("split-profile.jpg", makeJpeg(8, 8, 3, [](int, int, int) { return 128; },
                                                  {iccChunk(1, 3, a), other, iccChunk(2, 3, b), iccChunk(3, 3, c)}));
    BaseImage img(8, 8, pxBGRA8);
    ASSERT_TRUE(BmpIO::readRGBImage(&img, path.c_str(), anyColourManagement()));
    Bytes expected = a;
    expected.insert(expected.end(), b.begin(), b.end());
    expected.insert(expected.end(), c.begin(), c.end());
    EXPECT_EQ(profileOf(img), expected);
}

TEST_F(JpegRead, ProfileFromAnEarlierReadIsReplacedNotExtended)
{
    const Bytes chunk = pattern(64, 7);
    auto withProfile = put("with-profile.jpg", makeJpeg(4, 4, 3, [](int, int, int) { return 10; }, {iccChunk(1, 1, chunk)}));
    auto without = put("without-profile.jpg", makeJpeg(4, 4, 3, [](int, int, int) { return 10; }));
    BaseImage img(4, 4, pxBGRA8);
    const uint8_t stale[] = {9, 9, 9};
    img.setProfile(stale, 3);
    ASSERT_TRUE(BmpIO::readJPG(&img, withProfile.c_str(), anyColourManagement()));
    EXPECT_EQ(profileOf(img), chunk);
    ASSERT_TRUE(BmpIO::readJPG(&img, withProfile.c_str(), anyColourManagement()));
    EXPECT_EQ(profileOf(img), chunk);
    ASSERT_TRUE(BmpIO::readJPG(&img, without.c_str(), anyColourManagement()));
    EXPECT_TRUE(profileOf(img).empty());

    // Without colour management nothing is collected and nothing is touched.
    img.setProfile(stale, 3);
    ASSERT_TRUE(BmpIO::readJPG(&img, withProfile.c_str(), nullptr));
    EXPECT_EQ(profileOf(img), Bytes(stale, stale + 3));
}

// Segments too short for a chunk must still be consumed: the first hides an
// end-of-image marker in its data, which would end the file for a reader
// that stopped at its length field.
TEST_F(JpegRead, ShortApp2SegmentsAreSkippedWhole)
{
    const Bytes chunk = pattern(300, 3);
    Bytes base = makeJpeg(8, 8, 3, [](int x, int, int) { return x * 30; }, {iccChunk(1, 1, chunk)});
    Bytes hidesEoi = withRawSegment(base, JPEG_APP0 + 2, {0xFF, 0xD9, 0xFF, 0xD9});
    // Length 16: signature and chunk numbers but no byte of profile.
    Bytes headerOnlyChunk = withRawSegment(base, JPEG_APP0 + 2,
                                           {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, 1, 1});
    Bytes empty = withRawSegment(base, JPEG_APP0 + 2, {});
    struct Case {
        const char* name;
        const Bytes& bytes;
    } cases[] = {{"short-app2-hides-eoi.jpg", hidesEoi},
                 {"app2-chunk-header-only.jpg", headerOnlyChunk},
                 {"app2-empty.jpg", empty}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto path = put(c.name, c.bytes);
        BaseImage img(8, 8, pxBGRA8);
        ASSERT_TRUE(BmpIO::readJPG(&img, path.c_str(), anyColourManagement()));
        EXPECT_EQ(profileOf(img), chunk);
        EXPECT_NEAR(img.rows[4][4 * 7 + 2], 210, 4);
    }
}

// Damaged files: each fails, the shared lock is free afterwards and a good
// file still reads.
TEST_F(JpegRead, DamagedFilesFailAndReleaseTheLock)
{
    Bytes good = makeJpeg(16, 16, 3, [](int x, int y, int k) { return (x * 13 + y * 7 + k * 50) & 255; },
                          {iccChunk(1, 1, pattern(200, 5))});
    Bytes truncatedScan(good.begin(), good.begin() + long(good.size() * 3 / 4));
    Bytes truncatedHeader(good.begin(), good.begin() + 40);
    Bytes garbageAfterSoi{0xFF, 0xD8, 0x12, 0x34, 0x56, 0x00, 0x00};
    Bytes lengthZero = withRawSegment(good, JPEG_APP0 + 2, {}, 0);
    Bytes lengthOne = withRawSegment(good, JPEG_APP0 + 2, {}, 1);
    Bytes chunkPastEnd = withRawSegment(Bytes(good.begin(), good.begin() + 2), JPEG_APP0 + 2,
                                        {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, 1, 1, 5}, 60000);
    struct Case {
        const char* name;
        const Bytes& bytes;
    } cases[] = {{"truncated-scan-data.jpg", truncatedScan},   {"truncated-header.jpg", truncatedHeader},
                 {"garbage-after-soi.jpg", garbageAfterSoi},   {"app2-length-zero.jpg", lengthZero},
                 {"app2-length-one.jpg", lengthOne},           {"icc-chunk-past-end.jpg", chunkPastEnd}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto path = put(c.name, c.bytes);
        BaseImage img(16, 16, pxBGRA8);
        EXPECT_FALSE(BmpIO::readJPG(&img, path.c_str(), anyColourManagement()));
        EXPECT_TRUE(lockIsFree());
        EXPECT_EQ(callback_img, nullptr);
    }
    auto path = put("good.jpg", good);
    BaseImage img(16, 16, pxBGRA8);
    EXPECT_TRUE(BmpIO::readJPG(&img, path.c_str(), anyColourManagement()));
    EXPECT_EQ(img.iccProfileSize, 200);
}

// A progressive file whose last scan repeats hundreds of times decodes for
// as long as the repeats go on; the reader gives up after a bound.
TEST_F(JpegRead, EndlessScansAreCutShort)
{
    Bytes base = makeJpeg(16, 16, 3, [](int x, int y, int k) { return x * 9 + y * 3 + k; }, {}, 90, true);
    size_t lastScan = 0;
    for (size_t i = 2; i + 1 < base.size(); ++i)
        if (base[i] == 0xFF && base[i + 1] == 0xDA) lastScan = i;
    ASSERT_GT(lastScan, 0u);
    const size_t eoi = base.size() - 2;
    const Bytes scan(base.begin() + long(lastScan), base.begin() + long(eoi));
    auto build = [&](int repeats) {
        Bytes b(base.begin(), base.begin() + long(eoi));
        for (int i = 0; i < repeats; ++i) b.insert(b.end(), scan.begin(), scan.end());
        b.push_back(0xFF);
        b.push_back(0xD9);
        return b;
    };
    BaseImage img(16, 16, pxBGRA8);
    EXPECT_TRUE(BmpIO::readJPG(&img, put("few-repeated-scans.jpg", build(5)).c_str(), nullptr));
    EXPECT_FALSE(BmpIO::readJPG(&img, put("endless-scans.jpg", build(kMaxJpegScans + 50)).c_str(), nullptr));
}

// Readers on several threads each get their own file's profile: the marker
// target is shared and must not leak from one header to another.
TEST_F(JpegRead, ConcurrentReadersKeepTheirOwnProfiles)
{
    constexpr int kThreads = 4;
    std::wstring paths[kThreads];
    Bytes profiles[kThreads];
    for (int t = 0; t < kThreads; ++t) {
        profiles[t] = pattern(size_t(500 + 300 * t), uint8_t(t * 40));
        paths[t] = put("t" + std::to_string(t) + ".jpg",
                       makeJpeg(32, 32, 3, [t](int x, int, int) { return x * 4 + t; }, {iccChunk(1, 1, profiles[t])}));
    }
    int failures[kThreads] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                BaseImage img(32, 32, pxBGRA8);
                if (!BmpIO::readJPG(&img, paths[t].c_str(), anyColourManagement()) || profileOf(img) != profiles[t])
                    ++failures[t];
            }
        });
    for (auto& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << t;
}

// With colour management on, the pixels arrive in the working space: the
// file's own (chunked) profile is the source, and its bytes are released.
TEST_F(JpegRead, ConvertsFromTheFilesProfileIntoTheWorkingSpace)
{
    const Bytes adobe = testprofiles::bytesOf(testprofiles::adobeRgb().get());
    const Bytes srgb = testprofiles::bytesOf(testprofiles::srgb().get());
    ASSERT_GT(adobe.size(), 300u);
    const size_t third = adobe.size() / 3;
    auto path = put("adobe.jpg",
                    makeJpeg(12, 10, 3, [](int x, int y, int k) { return (x * 20 + y * 9 + k * 60) & 255; },
                             {iccChunk(1, 3, Bytes(adobe.begin(), adobe.begin() + long(third))),
                              iccChunk(2, 3, Bytes(adobe.begin() + long(third), adobe.begin() + long(2 * third))),
                              iccChunk(3, 3, Bytes(adobe.begin() + long(2 * third), adobe.end()))}));

    BaseImage raw(12, 10, pxBGRA8);
    ASSERT_TRUE(BmpIO::readJPG(&raw, path.c_str(), anyColourManagement()));
    ASSERT_EQ(profileOf(raw), adobe);

    ColorManagement::cmsEnabled = true; // the fixture switches it back
    ColorManagement cm;
    cm.setMemoryInputProfile(srgb.data(), int(srgb.size()));
    BaseImage converted(12, 10, pxBGRA8);
    ASSERT_TRUE(BmpIO::readJPG(&converted, path.c_str(), &cm));
    EXPECT_EQ(converted.iccProfile, nullptr);

    testprofiles::Profile from = testprofiles::adobeRgb(), to = testprofiles::srgb();
    cmsHTRANSFORM t = cmsCreateTransform(from.get(), TYPE_BGRA_8, to.get(), TYPE_BGRA_8, INTENT_PERCEPTUAL, 0);
    ASSERT_NE(t, nullptr);
    int changed = 0;
    for (int y = 0; y < 10; ++y) {
        std::vector<uint8_t> expected(12 * 4);
        cmsDoTransform(t, raw.rows[y], expected.data(), 12);
        for (int i = 0; i < 12 * 4; ++i) {
            if (i % 4 == 3) continue;
            EXPECT_NEAR(converted.rows[y][i], expected[size_t(i)], 1) << y << "," << i;
            changed += converted.rows[y][i] != raw.rows[y][i];
        }
    }
    cmsDeleteTransform(t);
    EXPECT_GT(changed, 100);
}

} // namespace
