// The temporary BMP files: exact layout, round trips of both depths, the
// foreign depths the reader converts, and files that must be refused
// without touching memory outside the prepared image.
#include "imageio/BmpIO.h"

#include "core/HostInterface.h"
#include "core/ImageData.h"
#include "imageio/ImageFixtures.h"
#include "support/TempDir.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace kvl;
using namespace fixtures;

namespace {

struct RoundTripCase {
    int width;
    int height;
    int type;
    int rowBytes;
};

class BmpRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(BmpRoundTrip, WholeImageAndStreamingWriterAgreeAndReadBack)
{
    const RoundTripCase c = GetParam();
    testsupport::TempDir dir;
    tbaseImageData src(c.width, c.height, c.type);
    fillPattern(src);

    const std::string whole = dir.file("whole.bmp");
    ASSERT_TRUE(BmpIO::saveAsRGBBMP(&src, widen(whole).c_str()));
    Bytes file = readFile(whole);
    ASSERT_EQ(file.size(), size_t(54 + c.height * c.rowBytes));
    EXPECT_EQ(bmpRowBytes(c.width, src.bytesPerPixel * 8), c.rowBytes);

    // The streaming writer gets the rows bottom-up, as scaling does, and must
    // produce the same bytes.
    const std::string streamed = dir.file("streamed.bmp");
    BmpIO w;
    ASSERT_TRUE(w.saveAsRGBBMP_start(c.width, c.height, widen(streamed).c_str(), src.bytesPerPixel));
    for (int y = c.height - 1; y >= 0; --y) ASSERT_TRUE(w.saveAsRGBBMP_nextline(src.rows[y], c.width));
    std::fclose(w.file);
    delete[] w.rowBuffer;
    EXPECT_EQ(readFile(streamed), file);

    tbaseImageData back(c.width, c.height, c.type);
    ASSERT_TRUE(BmpIO::readRGBImage(&back, widen(whole).c_str()));
    EXPECT_TRUE(samePixels(src, back));

    BaseImage viaJpegCapable(c.width, c.height, c.type);
    ASSERT_TRUE(BmpIO::readRGBImage(&viaJpegCapable, widen(whole).c_str(), nullptr));
    EXPECT_TRUE(samePixels(src, viaJpegCapable));
}

INSTANTIATE_TEST_SUITE_P(Sizes, BmpRoundTrip,
                         ::testing::Values(RoundTripCase{3, 2, pxBGRA8, 12}, RoundTripCase{1, 1, pxBGRA16, 8},
                                           RoundTripCase{3, 5, pxBGRA16, 24}, RoundTripCase{8, 3, pxBGRA8, 32},
                                           RoundTripCase{17, 4, pxBGRA16, 136}));

TEST(BmpLayout, HeaderOfThreeByTwoImage)
{
    testsupport::TempDir dir;
    tbaseImageData img(3, 2, pxBGRA8);
    fillPattern(img);
    const std::string path = dir.file("a.bmp");
    ASSERT_TRUE(BmpIO::saveAsRGBBMP(&img, widen(path).c_str()));
    Bytes f = readFile(path);
    ASSERT_EQ(f.size(), 78u);
    EXPECT_EQ(f[0], 'B');
    EXPECT_EQ(f[1], 'M');
    EXPECT_EQ(get32(f, 2), 118u); // biSizeImage + 54, not the file's length
    EXPECT_EQ(get32(f, 6), 0u);
    EXPECT_EQ(get32(f, 10), 54u);
    EXPECT_EQ(get32(f, 14), 40u);
    EXPECT_EQ(get32(f, 18), 3u);
    EXPECT_EQ(get32(f, 22), 2u);
    EXPECT_EQ(f[26] | f[27] << 8, 1);
    EXPECT_EQ(f[28] | f[29] << 8, 32);
    EXPECT_EQ(get32(f, 30), 0u);
    EXPECT_EQ(get32(f, 34), 64u);
    for (size_t at = 38; at < 54; at += 4) EXPECT_EQ(get32(f, at), 0u);
    // Bottom row first, pixels byte for byte as in memory.
    EXPECT_EQ(0, std::memcmp(f.data() + 54, img.rows[1], 12));
    EXPECT_EQ(0, std::memcmp(f.data() + 66, img.rows[0], 12));
}

TEST(BmpLayout, StreamedFirstLineBecomesLastImageRow)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("s.bmp");
    BmpIO w;
    ASSERT_TRUE(w.saveAsRGBBMP_start(2, 3, widen(path).c_str(), 4));
    const uint8_t lines[3][8] = {{1, 1, 1, 1, 1, 1, 1, 1}, {2, 2, 2, 2, 2, 2, 2, 2}, {3, 3, 3, 3, 3, 3, 3, 3}};
    for (auto& l : lines) ASSERT_TRUE(w.saveAsRGBBMP_nextline(l, 2));
    std::fclose(w.file);
    delete[] w.rowBuffer;

    tbaseImageData img(2, 3, pxBGRA8);
    ASSERT_TRUE(BmpIO::readRGBImage(&img, widen(path).c_str()));
    EXPECT_EQ(img.rows[2][0], 1);
    EXPECT_EQ(img.rows[1][0], 2);
    EXPECT_EQ(img.rows[0][0], 3);
}

TEST(BmpWriter, RefusesWhatItCannotWrite)
{
    testsupport::TempDir dir;
    const std::wstring path = widen(dir.file("x.bmp"));
    EXPECT_FALSE(BmpIO::saveAsRGBBMP(nullptr, path.c_str()));
    tbaseImageData grey(4, 4, pxGrey8); // one byte per pixel has no file form
    EXPECT_FALSE(BmpIO::saveAsRGBBMP(&grey, path.c_str()));
    tbaseImageData img(4, 4, pxBGRA8);
    EXPECT_FALSE(BmpIO::saveAsRGBBMP(&img, widen(dir.file("missing/x.bmp")).c_str()));

    BmpIO w;
    EXPECT_FALSE(w.saveAsRGBBMP_start(0, 5, path.c_str(), 4));
    EXPECT_FALSE(w.saveAsRGBBMP_start(5, -1, path.c_str(), 4));
    EXPECT_EQ(w.file, nullptr);
    EXPECT_FALSE(w.saveAsRGBBMP_nextline(img.rows[0], 4)); // never started
}

TEST(BmpWriter, LineWiderThanStartedStaysInsideTheRow)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("w.bmp");
    BmpIO w;
    ASSERT_TRUE(w.saveAsRGBBMP_start(2, 1, widen(path).c_str(), 8));
    std::vector<uint8_t> wide(64 * 8, 0xAB);
    ASSERT_TRUE(w.saveAsRGBBMP_nextline(wide.data(), 64));
    std::fclose(w.file);
    delete[] w.rowBuffer;
    EXPECT_EQ(readFile(path).size(), 54u + 16u);
}

// Writing into a full disk fails; the error box appears only on the GUI
// thread, never from a worker.
TEST(BmpWriter, FullDiskFailsAndReportsOnlyOnGuiThread)
{
    if (!std::fopen("/dev/full", "wb")) GTEST_SKIP() << "no /dev/full";
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    static std::atomic<int> boxes{0};
    boxes = 0;
    panoInterface.messageBoxError = [](const wchar_t*, const wchar_t* caption) {
        EXPECT_EQ(std::wstring(caption), L"Fehler!");
        ++boxes;
        return kAnswerOk;
    };

    tbaseImageData img(4096, 2, pxBGRA8);
    fillPattern(img);
    EXPECT_FALSE(BmpIO::saveAsRGBBMP(&img, L"/dev/full"));
    EXPECT_EQ(boxes.load(), 1);

    auto streamOnce = [&img] {
        BmpIO w;
        bool started = w.saveAsRGBBMP_start(4096, 2, L"/dev/full", 4);
        bool line = started && w.saveAsRGBBMP_nextline(img.rows[0], 4096);
        if (w.file) std::fclose(w.file);
        delete[] w.rowBuffer;
        return line;
    };
    EXPECT_FALSE(streamOnce());
    EXPECT_EQ(boxes.load(), 2);

    bool workerResult = true;
    std::thread worker([&] {
        workerResult = BmpIO::saveAsRGBBMP(&img, L"/dev/full") || streamOnce();
    });
    worker.join();
    EXPECT_FALSE(workerResult);
    EXPECT_EQ(boxes.load(), 2);
    resetPanoInterface();
}

// Depths other programs write: converted into 8-bit or 16-bit BGRA.
TEST(BmpReader, ConvertsForeignDepths)
{
    testsupport::TempDir dir;
    struct Case {
        int bits;
        int type;
        Bytes stored;
        Bytes expected;
    } cases[] = {
        // 0x7C1F: red 31, green 0, blue 31 (5 bits each).
        {16, pxBGRA8, {0x1F, 0x7C}, {248, 0, 248, 0}},
        {16, pxBGRA8, {0xE0, 0x03}, {0, 248, 0, 0}},
        {24, pxBGRA8, {10, 20, 30}, {10, 20, 30, 0}},
        {32, pxBGRA8, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {48, pxBGRA16, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6, 0, 0}},
        {64, pxBGRA16, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        const std::string path = dir.file("d" + std::to_string(c.bits) + ".bmp");
        writeFile(path, makeBmp(3, 2, c.bits, [&](int, int) { return c.stored; }));
        tbaseImageData img(3, 2, c.type);
        ASSERT_TRUE(BmpIO::readRGBImage(&img, widen(path).c_str()));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(0, std::memcmp(img.rows[y] + x * img.bytesPerPixel, c.expected.data(), c.expected.size()));
    }
}

// Files that do not fit the prepared 4 x 3 image of 4 bytes per pixel, each
// named after its fault. None may be taken, and the image must stay as it
// was (the checks come before any pixel is stored).
TEST(BmpReader, RefusesHostileAndMismatchedFiles)
{
    testsupport::TempDir dir;
    auto px32 = [](int x, int y) { return Bytes{uint8_t(x), uint8_t(y), 7, 0}; };
    auto px64 = [](int, int) { return Bytes(8, 9); };
    auto px8 = [](int, int) { return Bytes{1}; };
    struct Case {
        const char* name;
        Bytes bytes;
    };
    Bytes shortRows = makeBmp(4, 3, 32, px32);
    shortRows.resize(shortRows.size() - 5);
    Bytes offBitsBelowHeaders = makeBmp(4, 3, 32, px32);
    put32(offBitsBelowHeaders, 10, 20);
    Bytes headerOnly = makeBmp(4, 3, 32, px32);
    headerOnly.resize(54);
    // Only the headers claim the width: a body of it would fill any disk.
    Bytes hugeWidth = makeBmp(4, 3, 32, px32);
    put32(hugeWidth, 18, 0x7FFFFFFF);
    Bytes planes2 = makeBmp(4, 3, 32, px32);
    put16(planes2, 26, 2);
    const Case cases[] = {
        {"wider-than-image.bmp", makeBmp(40, 3, 32, px32)},
        {"taller-than-image.bmp", makeBmp(4, 300, 32, px32)},
        {"narrower-than-image.bmp", makeBmp(2, 3, 32, px32)},
        {"huge-width-field.bmp", hugeWidth},
        {"negative-height.bmp", makeBmp(4, -3, 32, px32)},
        {"negative-width.bmp", makeBmp(-4, 3, 32, px32)},
        {"palette-8bit.bmp", makeBmp(4, 3, 8, px8, 54 + 1024)},
        {"unknown-depth-40.bmp", makeBmp(4, 3, 40, [](int, int) { return Bytes(5, 1); })},
        {"depth-64-into-8bit-image.bmp", makeBmp(4, 3, 64, px64)},
        {"info-header-108.bmp", makeBmp(4, 3, 32, px32, 54, 108)},
        {"offbits-too-large.bmp", makeBmp(4, 3, 32, px32, 54 + 1028)},
        {"offbits-below-headers.bmp", offBitsBelowHeaders},
        {"colours-300.bmp", makeBmp(4, 3, 32, px32, 54, 40, 300)},
        {"planes-2.bmp", planes2},
        {"truncated-rows.bmp", shortRows},
        {"header-only.bmp", headerOnly},
        {"empty.bmp", Bytes{}},
        {"bm-only.bmp", Bytes{'B', 'M'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir.file(c.name), c.bytes);
        BaseImage img(4, 3, pxBGRA8);
        fillPattern(img, 3);
        BaseImage before(4, 3, pxBGRA8);
        fillPattern(before, 3);
        EXPECT_FALSE(BmpIO::readRGBImage(static_cast<tbaseImageData*>(&img), widen(dir.file(c.name)).c_str()));
        EXPECT_FALSE(BmpIO::readRGBImage(&img, widen(dir.file(c.name)).c_str(), nullptr));
        if (std::string(c.name) != "truncated-rows.bmp") EXPECT_TRUE(samePixels(img, before));
    }
}

TEST(BmpReader, ReadBmpChecksItsArguments)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("r.bmp");
    writeFile(path, Bytes(1000, 0));
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    tbaseImageData img(4, 3, pxBGRA8);
    EXPECT_FALSE(BmpIO::ReadBmp(&img, f, 4, 3, 32, 0));
    EXPECT_FALSE(BmpIO::ReadBmp(&img, f, 4, 3, 32, 8));    // row too short for 4 pixels
    EXPECT_FALSE(BmpIO::ReadBmp(&img, f, 4, 3, 32, 4000)); // row longer than the image's
    EXPECT_FALSE(BmpIO::ReadBmp(nullptr, f, 4, 3, 32, 16));
    EXPECT_TRUE(BmpIO::ReadBmp(&img, f, 4, 3, 32, 16));
    std::fclose(f);
}

TEST(BmpReader, MissingFileAndJpegInTheBmpOnlyForm)
{
    testsupport::TempDir dir;
    tbaseImageData img(4, 3, pxBGRA8);
    EXPECT_FALSE(BmpIO::readRGBImage(&img, widen(dir.file("none.bmp")).c_str()));
    const std::string jpg = dir.file("photo.jpg");
    writeFile(jpg, makeJpeg(4, 3, 3, [](int, int, int) { return 100; }));
    EXPECT_FALSE(BmpIO::readRGBImage(&img, widen(jpg).c_str()));
    BaseImage base(4, 3, pxBGRA8);
    EXPECT_TRUE(BmpIO::readRGBImage(&base, widen(jpg).c_str(), nullptr));
}

} // namespace
