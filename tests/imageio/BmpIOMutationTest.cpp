// Damaged temporary files: good BMP and JPEG files, truncated, enlarged and
// bit-flipped at random (fixed seed), are read into an image of the original
// size. Every read must end, in either answer, without touching memory
// outside the image (run under AddressSanitizer to see that), and a BMP
// whose header no longer describes the image must be refused.
#include "imageio/BmpIO.h"
#include "imageio/JpegRead.h"

#include "core/ImageData.h"
#include "core/ThreadPool.h"
#include "imageio/ColorManagement.h"
#include "imageio/ImageFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <lcms2.h>

#include <random>

using namespace kvl;
using namespace fixtures;

namespace {

// Colour management on, working space sRGB: collected chunks, damaged or
// not, go through the colour library as a profile would.
ColorManagement* workingSpace()
{
    static ColorManagement cm;
    static bool ready = false;
    if (!ready) {
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        cmsUInt32Number n = 0;
        cmsSaveProfileToMem(srgb, nullptr, &n);
        std::vector<uint8_t> bytes(n);
        cmsSaveProfileToMem(srgb, bytes.data(), &n);
        cmsCloseProfile(srgb);
        cm.setMemoryInputProfile(bytes.data(), int(n));
        ready = true;
    }
    return &cm;
}

struct Original {
    const char* name;
    Bytes bytes;
    int width;
    int height;
    int type;
    bool bmp;
};

std::vector<Original> originals()
{
    std::vector<Original> o;
    {
        tbaseImageData img(13, 7, pxBGRA8);
        fillPattern(img);
        o.push_back({"bmp32", {}, 13, 7, pxBGRA8, true});
        testsupport::TempDir d;
        BmpIO::saveAsRGBBMP(&img, widen(d.file("a.bmp")).c_str());
        o.back().bytes = readFile(d.file("a.bmp"));
    }
    {
        tbaseImageData img(5, 9, pxBGRA16);
        fillPattern(img);
        o.push_back({"bmp64", {}, 5, 9, pxBGRA16, true});
        testsupport::TempDir d;
        BmpIO::saveAsRGBBMP(&img, widen(d.file("a.bmp")).c_str());
        o.back().bytes = readFile(d.file("a.bmp"));
    }
    o.push_back({"bmp24", makeBmp(6, 4, 24, [](int x, int y) { return Bytes{uint8_t(x), uint8_t(y), 3}; }), 6, 4,
                 pxBGRA8, true});
    o.push_back({"jpeg-icc", makeJpeg(24, 16, 3, [](int x, int y, int k) { return (x * 9 + y * 5 + k * 70) & 255; },
                                      {iccChunk(1, 3, pattern(90, 1)), iccChunk(2, 3, pattern(40, 2)),
                                       iccChunk(3, 3, pattern(120, 3))}),
                 24, 16, pxBGRA8, false});
    o.push_back({"jpeg-progressive-grey",
                 makeJpeg(20, 12, 1, [](int x, int y, int) { return x * 10 + y; }, {}, 90, true), 20, 12, pxBGRA8,
                 false});
    o.push_back({"jpeg-cmyk", makeJpeg(9, 9, 4, [](int x, int, int k) { return x * 20 + k; }), 9, 9, pxBGRA8, false});
    return o;
}

enum Kind { kTruncate, kFlipBits, kFlipHeaderBits, kAppend, kDuplicateSpan, kBigSizeField, kKinds };

Bytes mutate(const Original& o, std::mt19937& rng, Kind kind)
{
    Bytes b = o.bytes;
    auto pick = [&rng](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
    switch (kind) {
    case kTruncate:
        b.resize(pick(b.size()));
        break;
    case kFlipBits:
    case kFlipHeaderBits: {
        size_t span = kind == kFlipHeaderBits ? std::min<size_t>(b.size(), 200) : b.size();
        int flips = 1 + int(pick(8));
        for (int i = 0; i < flips; ++i) b[pick(span)] ^= uint8_t(1u << pick(8));
        break;
    }
    case kAppend: {
        size_t n = 1 + pick(4096);
        for (size_t i = 0; i < n; ++i) b.push_back(uint8_t(rng()));
        break;
    }
    case kDuplicateSpan: {
        size_t at = pick(b.size()), len = 1 + pick(std::min<size_t>(b.size() - at, 512));
        Bytes span(b.begin() + long(at), b.begin() + long(at + len));
        b.insert(b.begin() + long(pick(b.size())), span.begin(), span.end());
        break;
    }
    case kBigSizeField:
        if (o.bmp) {
            put32(b, pick(2) ? 18 : 22, uint32_t(rng()) | 0x100u);
        } else {
            // The frame header's height and width (after "FF C0|C2 len len p").
            for (size_t i = 2; i + 9 < b.size(); ++i)
                if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC2)) {
                    size_t at = i + 5 + 2 * pick(2);
                    b[at] = uint8_t(rng());
                    b[at + 1] = uint8_t(rng());
                    break;
                }
        }
        break;
    default:
        break;
    }
    return b;
}

TEST(BmpIOMutation, DamagedFilesNeverOverrunAndMismatchedBmpsAreRefused)
{
    testsupport::TempDir dir;
    std::mt19937 rng(20240611);
    const std::string path = dir.file("mutant");
    const std::wstring wpath = widen(path);
    int accepted[kKinds] = {}, tried[kKinds] = {};

    for (const Original& o : originals()) {
        SCOPED_TRACE(o.name);
        for (int i = 0; i < 600; ++i) {
            const Kind kind = Kind(i % kKinds);
            Bytes b = mutate(o, rng, kind);
            writeFile(path, b);
            BaseImage img(o.width, o.height, o.type);
            const bool ok = BmpIO::readRGBImage(&img, wpath.c_str(), workingSpace());
            ++tried[kind];
            accepted[kind] += ok;
            ASSERT_LE(img.iccProfileSize, kMaxIccProfileBytes);
            if (o.bmp && ok) {
                // Whatever was accepted still describes exactly this image.
                ASSERT_GE(b.size(), 54u);
                EXPECT_EQ(int32_t(get32(b, 18)), o.width) << "mutation " << i;
                EXPECT_EQ(int32_t(get32(b, 22)), o.height) << "mutation " << i;
            }
            if (kind == kTruncate && o.bmp) EXPECT_FALSE(ok) << "a truncated BMP was accepted, mutation " << i;
        }
    }
    EXPECT_TRUE(Multithreading::cs.try_lock());
    Multithreading::cs.unlock();
    // Flips in the pixel data leave a readable file: the run must have
    // exercised both answers.
    EXPECT_GT(accepted[kFlipBits], 0);
    EXPECT_LT(accepted[kFlipHeaderBits], tried[kFlipHeaderBits]);
}

} // namespace
