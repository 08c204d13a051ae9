// The TIFF reader's path through libtiff's RGBA decoder (bilevel, palette,
// YCbCr and other layouts the reader does not take row by row) reads a band
// of rows at a time. A header that claims a huge picture over a few bytes
// therefore costs a band, not the picture, before the missing strips end the
// read; and a picture that is there comes out as libtiff's whole-picture
// read gives it, in every stored orientation.
#include "modules/ModuleHarness.h"
#include "support/ProcessStatus.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <tiffio.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using harness::Host;
using harness::host;
using testsupport::peakGrowthKiB;
using testsupport::peakResetWorks;

struct Layout {
    const char* what;
    uint16_t bits, photometric;
};

// Writes a w x h picture of the layout, its pixel (x, y) of index
// value(x, y), with rowsPerStrip rows a strip; only the first `written`
// rows are stored (the rest of the file's strips are missing).
template <class V>
void writeTiff(const std::string& path, const Layout& l, uint32_t w, uint32_t h, uint32_t rowsPerStrip,
               uint32_t written, uint16_t orientation, V value)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, l.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, l.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
    std::vector<uint16_t> red(256), green(256), blue(256);
    if (l.photometric == PHOTOMETRIC_PALETTE) {
        for (int i = 0; i < 256; ++i) {
            red[i] = uint16_t(i * 257);
            green[i] = uint16_t((255 - i) * 257);
            blue[i] = uint16_t(((i * 3) & 255) * 257);
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    std::vector<uint8_t> line(size_t(TIFFScanlineSize(tif)));
    for (uint32_t y = 0; y < written; ++y) {
        std::fill(line.begin(), line.end(), 0);
        for (uint32_t x = 0; x < w; ++x) {
            const unsigned v = value(x, y);
            if (l.bits == 8)
                line[x] = uint8_t(v);
            else if (v & 1)
                line[x / 8] |= uint8_t(0x80 >> (x % 8));
        }
        ASSERT_EQ(TIFFWriteScanline(tif, line.data(), y, 0), 1);
    }
    TIFFClose(tif);
}

const Layout kLayouts[] = {{"bilevel", 1, PHOTOMETRIC_MINISBLACK}, {"palette", 8, PHOTOMETRIC_PALETTE}};

TEST(TiffReader, AHugeHeaderOverAFewRowsCostsABandNotThePicture)
{
    if (!peakResetWorks())
        GTEST_SKIP() << "this kernel cannot reset the peak memory mark";
    Host& h = host();
    testsupport::TempDir dir;
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(l.what);
        // 16000 x 16000 claimed, two rows there: a gigabyte of RGBA at once
        // if the picture were decoded whole.
        const std::string path = dir.file(std::string(l.what) + ".tif");
        writeTiff(path, l, 16000, 16000, 16000, 2, ORIENTATION_TOPLEFT, [](uint32_t x, uint32_t) { return x; });
        harness::LoadResult r;
        const long growth = peakGrowthKiB([&] { r = harness::load(h.formats, h.formats.tiffId, harness::widen(path)); });
        EXPECT_FALSE(r.ok);
        EXPECT_LT(growth, 64 * 1024) << "peak memory grew by " << growth << " KiB";
    }
}

TEST(TiffReader, BandsComeOutAsTheWholePictureInEveryOrientation)
{
    Host& h = host();
    testsupport::TempDir dir;
    // Three bands of the reader's, strips of 7 rows across their edges.
    const uint32_t w = 4100, height = 2100;
    const auto value = [](uint32_t x, uint32_t y) { return (x * 7 + y * 13 + (x * y) % 5) & 255; };
    for (const Layout& l : kLayouts) {
        for (uint16_t orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(std::string(l.what) + ", orientation " + std::to_string(orientation));
            const std::string path = dir.file(std::string(l.what) + std::to_string(orientation) + ".tif");
            writeTiff(path, l, w, height, 7, height, orientation, value);
            std::vector<uint32_t> whole(size_t(w) * height);
            TIFF* tif = TIFFOpen(path.c_str(), "r");
            ASSERT_NE(tif, nullptr);
            ASSERT_EQ(TIFFReadRGBAImageOriented(tif, w, height, whole.data(), ORIENTATION_TOPLEFT, 0), 1);
            TIFFClose(tif);

            harness::LoadResult r = harness::load(h.formats, h.formats.tiffId, harness::widen(path));
            ASSERT_TRUE(r.ok);
            ASSERT_EQ(r.block.width, int32_t(w));
            ASSERT_EQ(r.block.height, int32_t(height));
            int wrong = 0;
            for (uint32_t y = 0; y < height && wrong < 5; ++y)
                for (uint32_t x = 0; x < w && wrong < 5; ++x) {
                    const uint8_t* p = r.image->rows[y] + size_t(x) * 4;
                    const uint32_t want = whole[size_t(y) * w + x];
                    if (p[2] != TIFFGetR(want) || p[1] != TIFFGetG(want) || p[0] != TIFFGetB(want)) {
                        ADD_FAILURE() << "pixel " << x << ", " << y;
                        ++wrong;
                    }
                }
        }
    }
}

} // namespace
