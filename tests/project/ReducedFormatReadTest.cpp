// Reading TIFF and PNG photos straight into their working copies: for a
// table of files (8 and 16 bits; colour, grey, with alpha, palette; strips,
// tiles, one plane per sample, a picture stored bottom-up; PNG plain and
// interlaced; with a profile of their own or none), the copy
// PanoImage::readReduced makes is the one the photo read whole, converted
// into the working profile and scaled makes, to the byte; a picture stored
// bottom-up still comes out the right way up. A file whose header reads and
// whose pixels do not fails as a whole read fails. What a reader keeps
// besides its lines (a progressive JPEG's coefficients, an interlaced PNG's
// picture) is told from the file's header.
#include "core/ImageLoadOptions.h"
#include "core/PanoImage.h"
#include "core/PathUtils.h"
#include "core/ThreadPool.h"
#include "imageio/ColorManagement.h"
#include "imageio/ImageFormats.h"
#include "project/InputImage.h"
#include "support/GeneratedJpeg.h"
#include "support/FormatsFixture.h"
#include "support/PhotoCompare.h"
#include "support/TempDir.h"

#include <png.h>
#include <tiffio.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace kvl;

namespace {

using testsupport::profileOf;
using testsupport::samePixels;

using Bytes = std::vector<uint8_t>;

// Writes synthetic photos with libtiff and libpng and holds the reduced read of each against a
// whole read of the same file. Both writers take their samples from one formula per pixel, so a
// file's content follows from its case alone. The table test writes a file, probes its header and
// opens it twice from that one probe: with its pixels, then converted and scaled into the expected
// copy, and without them, for readReduced to make its own. Another test damages finished files
// before probing them, and the last compares reader memory figures with sums worked out from the
// picture's size.
enum Format { tiff, png };
enum Colour { rgb, rgba, grey, greyAlpha, palette };

// The fields up to newHeight are filled by position in tiffCase and pngCase, so a new field
// belongs after them with a default. The flags start out false, and cases() sets them by name on
// the case it is about to add.
struct Case {
    const char* what;
    Format format;
    Colour colour;
    int bits;
    int width, height, newWidth, newHeight;
    // The test then embeds its own RGB profile in the file. The table sets this on rgb cases only.
    bool withProfile = false;
    bool tiled = false;         // TIFF: 32 x 16 tiles
    bool planes = false;        // TIFF: one plane per sample
    bool bottomUp = false;      // TIFF: stored bottom row first
    bool whiteIsZero = false;   // TIFF grey
    bool interlaced = false;    // PNG
};

Case tiffCase(const char* what, Colour colour, int bits, int w, int h, int nw, int nh)
{
    Case c{what, tiff, colour, bits, w, h, nw, nh};
    return c;
}
Case pngCase(const char* what, Colour colour, int bits, int w, int h, int nw, int nh)
{
    Case c{what, png, colour, bits, w, h, nw, nh};
    return c;
}

std::vector<Case> cases()
{
    // One variable c is reused, but each use starts from a fresh tiffCase or pngCase, so no flag
    // carries over from the case before. The sizes cover awkward ratios: 401 to 200 is just above
    // 2, 250 to 249 barely shrinks, 33 x 9 to 10 x 1 leaves a single result row, and 1203 to 401
    // is exactly 3.
    std::vector<Case> all;
    Case c = tiffCase("tiff rgb 8 strips, own profile", rgb, 8, 401, 303, 200, 151);
    c.withProfile = true;
    all.push_back(c);
    c = tiffCase("tiff rgb 16 strips, own profile", rgb, 16, 640, 480, 213, 160);
    c.withProfile = true;
    all.push_back(c);
    all.push_back(tiffCase("tiff grey 8", grey, 8, 301, 199, 100, 66));
    c = tiffCase("tiff grey 16 white is zero", grey, 16, 97, 61, 40, 25);
    c.whiteIsZero = true;
    all.push_back(c);
    c = tiffCase("tiff rgba 8 tiles", rgba, 8, 250, 170, 249, 169);
    c.tiled = true;
    all.push_back(c);
    // Neither side is a multiple of the 32 x 16 tile: 203 is 6 tiles and 11 columns, 77 is 4 tiles
    // and 13 rows, so the right and bottom tiles are only partly picture.
    c = tiffCase("tiff rgb 16 tiles, own profile", rgb, 16, 203, 77, 67, 25);
    c.tiled = true;
    c.withProfile = true;
    all.push_back(c);
    c = tiffCase("tiff rgb 8 planes", rgb, 8, 33, 9, 10, 1);
    c.planes = true;
    all.push_back(c);
    all.push_back(tiffCase("tiff palette", palette, 8, 517, 389, 172, 129));
    c = tiffCase("tiff palette stored bottom-up", palette, 8, 1203, 37, 401, 12);
    c.bottomUp = true;
    all.push_back(c);
    c = tiffCase("tiff rgb 8 stored bottom-up", rgb, 8, 300, 200, 150, 100);
    c.bottomUp = true;
    all.push_back(c);
    c = pngCase("png rgb 8, own profile", rgb, 8, 401, 303, 200, 151);
    c.withProfile = true;
    all.push_back(c);
    all.push_back(pngCase("png rgba 16", rgba, 16, 640, 480, 213, 160));
    all.push_back(pngCase("png grey and alpha 8", greyAlpha, 8, 301, 199, 100, 66));
    all.push_back(pngCase("png palette with transparency", palette, 8, 97, 61, 40, 25));
    c = pngCase("png rgb 16 interlaced, own profile", rgb, 16, 517, 389, 172, 129);
    c.interlaced = true;
    c.withProfile = true;
    all.push_back(c);
    return all;
}

// A palette picture counts as one channel, because the file stores one index per pixel.
int channelsOf(Colour colour) { return colour == rgb ? 3 : colour == rgba ? 4 : colour == greyAlpha ? 2 : 1; }

// Smooth ramps with some detail, a transparent block and partly transparent
// pixels, as 16-bit values.
uint16_t sample(int x, int y, int channel, int w, int h)
{
    // Channel 3 means alpha whatever the file's layout, so a caller with grey and alpha must pass
    // 3 for its second sample.
    const int colourChannels = 3;
    if (channel == colourChannels) {
        if (x > w / 3 && x < w / 2 && y > h / 4 && y < h / 2) return 0;
        // Partly transparent pixels lie on diagonals seven apart, with values from 20000 to 34700;
        // in an 8-bit file that is 78 to 135. The rest is opaque.
        return (x + y) % 7 == 0 ? uint16_t(20000 + 300 * (x % 50)) : 65535;
    }
    // The two weights always add up to 4, so the ramp ends at 50000 at most: channel 0 leans three
    // quarters on y, channel 2 three quarters on x. The max keeps a picture one pixel wide or high
    // from dividing by zero.
    const uint32_t ramp = uint32_t((int64_t(x) * 50000 / std::max(1, w - 1) * (channel + 1) +
                                    int64_t(y) * 50000 / std::max(1, h - 1) * (3 - channel)) / 4);
    // Unsigned arithmetic wraps by definition, so the pattern is the same on every run. The shift
    // keeps the top 12 bits, 0 to 4095; added to a ramp of at most 50000 this stays below 65535.
    const uint32_t detail = ((uint32_t(x) * 7919u + uint32_t(y) * 104729u + uint32_t(channel) * 31u) * 2654435761u) >> 20;
    return uint16_t(std::min<uint32_t>(65535, ramp + detail));
}

// The file's samples of pixel (x, y): colour channels then alpha.
void pixel(const Case& c, int x, int y, uint16_t* out)
{
    // The caller's array must have room for four samples, the most a pixel can have here.
    const int n = channelsOf(c.colour);
    const bool alpha = c.colour == rgba || c.colour == greyAlpha;
    for (int k = 0; k < n; ++k) {
        const bool isAlpha = alpha && k == n - 1;
        // Alpha is asked for as channel 3 even where it is the second sample, as in grey with
        // alpha; passing k there would give a colour ramp instead.
        uint16_t v = sample(x, y, isAlpha ? 3 : k, c.width, c.height);
        // An 8-bit file holds the high byte of the 16-bit value, so both depths show the same
        // picture.
        if (c.bits == 8) v = uint16_t(v >> 8);
        out[k] = v;
    }
}

// The index wraps at 256 and changes from pixel to pixel and row to row. In column 0 it is y * 5,
// so row 0 gives 0 and row 36 gives 180, which lets a test tell the two ends of a picture apart.
uint8_t paletteIndex(int x, int y) { return uint8_t((x * 3 + y * 5 + (x * y) % 11) & 0xFF); }

bool writeTiff(const std::string& path, const Case& c, const Bytes& icc)
{
    // An open file is closed on every path below, also after a failed write. The result is false
    // if the file cannot be opened or a tile or row cannot be written.
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) return false;
    const int n = channelsOf(c.colour);
    // TIFFSetField takes variable arguments, which the compiler does not convert, so the casts
    // must match the type libtiff reads for each tag.
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(c.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(c.height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(c.bits));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(n));
    // The depth picks the compression, so the table runs both decoders. The damage test relies on
    // 16-bit files being deflated.
    TIFFSetField(tif, TIFFTAG_COMPRESSION, c.bits == 16 ? COMPRESSION_ADOBE_DEFLATE : COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, c.planes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    // The tag only declares the order. The rows themselves are turned round by storedRow below,
    // and the two must agree.
    TIFFSetField(tif, TIFFTAG_ORIENTATION, c.bottomUp ? ORIENTATION_BOTLEFT : ORIENTATION_TOPLEFT);
    // White-is-zero changes the tag alone: the samples are written as they are, so the picture
    // reads as the negative of its black-is-zero twin.
    uint16_t photometric = c.colour == palette ? PHOTOMETRIC_PALETTE
                           : c.colour == grey  ? (c.whiteIsZero ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK)
                                               : PHOTOMETRIC_RGB;
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    // RGB pictures have three samples, so the fourth must be declared. Unassociated alpha means
    // that the colours are not multiplied by it, which is how pixel() makes them.
    if (c.colour == rgba) {
        const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    std::vector<uint16_t> map[3];
    if (c.colour == palette) {
        // libtiff takes one table for each of red, green and blue and reads 256 entries from each
        // at 8 bits. Entries are 16-bit and wrap: index 10 gives 2910 in red and 23880 in green.
        for (int k = 0; k < 3; ++k) {
            map[k].resize(256);
            for (int i = 0; i < 256; ++i) map[k][size_t(i)] = uint16_t((i * (k + 3) * 97 + k * 20000) % 65536);
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
    }
    if (!icc.empty()) TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(icc.size()), icc.data());

    const int bytes = c.bits / 8;
    // Stored row s holds the picture's row y (bottom-up: the last first).
    auto storedRow = [&](int s) { return c.bottomUp ? c.height - 1 - s : s; };
    // 16-bit samples go in the machine's own byte order, as libtiff expects them, unlike the PNG
    // writer's. The copy by bytes needs no alignment of the buffer.
    auto put = [&](uint8_t* at, uint16_t v) {
        if (bytes == 1) *at = uint8_t(v);
        else std::memcpy(at, &v, 2);
    };
    bool ok = true;
    // Tiles are written with interleaved samples and without palette indices; the table asks for
    // them only with rgb and rgba.
    if (c.tiled) {
        const int tw = 32, th = 16;
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, uint32_t(tw));
        TIFFSetField(tif, TIFFTAG_TILELENGTH, uint32_t(th));
        std::vector<uint8_t> tile(size_t(tw) * th * n * bytes);
        for (int top = 0; top < c.height && ok; top += th)
            for (int left = 0; left < c.width && ok; left += tw) {
                // The buffer is reused, so without clearing it a tile that sticks out of the
                // picture would carry samples of the one before. At width 250 the last tile starts
                // at 224 and has 26 columns of picture and 6 of padding.
                std::fill(tile.begin(), tile.end(), uint8_t(0));
                for (int k = 0; k < th && top + k < c.height; ++k)
                    for (int i = 0; i < tw && left + i < c.width; ++i) {
                        uint16_t v[4];
                        pixel(c, left + i, storedRow(top + k), v);
                        for (int s = 0; s < n; ++s) put(&tile[((size_t(k) * tw + i) * n + s) * bytes], v[s]);
                    }
                ok = TIFFWriteTile(tif, tile.data(), uint32_t(left), uint32_t(top), 0, 0) >= 0;
            }
    } else {
        // Three rows a strip make many strips, often with a short last one: 37 rows give 12 full
        // strips and one of a single row.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(3));
        std::vector<uint8_t> row(size_t(c.width) * n * bytes);
        // Planes are the outer loop because compressed rows have to be written in order within a
        // plane. Interleaved files make one pass as plane 0.
        for (int plane = 0; plane < (c.planes ? n : 1) && ok; ++plane)
            for (int s = 0; s < c.height && ok; ++s) {
                for (int x = 0; x < c.width; ++x) {
                    uint16_t v[4];
                    pixel(c, x, storedRow(s), v);
                    if (c.colour == palette) v[0] = paletteIndex(x, storedRow(s));
                    // With separate planes only the first width * bytes of the row buffer are
                    // used, holding one sample per pixel.
                    if (c.planes) put(&row[size_t(x) * bytes], v[plane]);
                    else
                        for (int k = 0; k < n; ++k) put(&row[(size_t(x) * n + k) * bytes], v[k]);
                }
                ok = TIFFWriteScanline(tif, row.data(), uint32_t(s), uint16_t(plane)) >= 0;
            }
    }
    // Closing flushes the last strip and writes the directory; until then the file cannot be read
    // back.
    TIFFClose(tif);
    return ok;
}

// Releases the libpng structures and the file on every way out of writePng, including the return
// after a libpng error. The structures go first, while the file they write to is still open.
struct PngWriter {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriter()
    {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
        if (file) std::fclose(file);
    }
};

bool writePng(const std::string& path, const Case& c, const Bytes& icc)
{
    PngWriter w;
    w.file = std::fopen(path.c_str(), "wb");
    if (!w.file) return false;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!w.png) return false;
    w.info = png_create_info_struct(w.png);
    if (!w.info) return false;
    const int n = channelsOf(c.colour);
    std::vector<uint8_t> image(size_t(c.width) * c.height * n * (c.bits / 8));
    std::vector<png_bytep> rows(size_t(c.height));
    // libpng reports an error by jumping back here, which runs no destructors on the way. The
    // writer, the image and the row table are therefore built before this line, and the return
    // cleans them up.
    if (setjmp(png_jmpbuf(w.png))) return false;
    png_init_io(w.png, w.file);
    const int type = c.colour == rgb ? PNG_COLOR_TYPE_RGB : c.colour == rgba ? PNG_COLOR_TYPE_RGBA
                     : c.colour == greyAlpha ? PNG_COLOR_TYPE_GRAY_ALPHA : c.colour == grey ? PNG_COLOR_TYPE_GRAY
                                                                                             : PNG_COLOR_TYPE_PALETTE;
    png_set_IHDR(w.png, w.info, uint32_t(c.width), uint32_t(c.height), c.bits, type,
                 c.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (c.colour == palette) {
        png_color entries[256];
        png_byte alpha[256];
        // Colours wrap at 256, so entry 40 has a red of 24. For alpha the test for 17 comes first:
        // entry 85, divisible by both 17 and 5, is fully transparent, not half.
        for (int i = 0; i < 256; ++i) {
            entries[i] = {png_byte(i * 7), png_byte(255 - i), png_byte(i * 13)};
            alpha[i] = png_byte(i % 17 == 0 ? 0 : i % 5 == 0 ? 128 : 255);
        }
        png_set_PLTE(w.png, w.info, entries, 256);
        png_set_tRNS(w.png, w.info, alpha, 256, nullptr);
    }
    if (!icc.empty()) png_set_iCCP(w.png, w.info, "test", 0, icc.data(), png_uint_32(icc.size()));
    for (int y = 0; y < c.height; ++y) {
        uint8_t* row = &image[size_t(y) * c.width * n * (c.bits / 8)];
        // The row table points into image, which must keep its size and stay alive until
        // png_write_png has run.
        rows[size_t(y)] = row;
        for (int x = 0; x < c.width; ++x) {
            uint16_t v[4];
            pixel(c, x, y, v);
            if (c.colour == palette) v[0] = paletteIndex(x, y);
            for (int k = 0; k < n; ++k) {
                if (c.bits == 8) {
                    row[size_t(x) * n + k] = uint8_t(v[k]);
                } else {
                    row[(size_t(x) * n + k) * 2] = uint8_t(v[k] >> 8); // PNG stores big-endian samples
                    row[(size_t(x) * n + k) * 2 + 1] = uint8_t(v[k]);
                }
            }
        }
    }
    png_set_rows(w.png, w.info, rows.data());
    // Writes header, pixels and end in one call, with the interlace passes if the header asks for
    // them. The identity transform swaps no bytes, which is why the samples were laid out
    // big-endian above.
    png_write_png(w.png, w.info, PNG_TRANSFORM_IDENTITY, nullptr);
    return true;
}

bool writePhoto(const std::string& path, const Case& c, const Bytes& icc)
{
    return c.format == tiff ? writeTiff(path, c, icc) : writePng(path, c, icc);
}

class ReducedFormatRead : public testsupport::FormatsTest<Case> {
protected:
    std::string name(const Case& c) const { return dir.file(c.format == tiff ? "photo.tif" : "photo.png"); }
};

TEST_P(ReducedFormatRead, IsTheWholePhotoConvertedAndScaled)
{
    const Case c = GetParam();
    SCOPED_TRACE(c.what);
    const Bytes own = testsupport::rgbTestProfile(1.8, 0.64);
    const std::string path = name(c);
    ASSERT_TRUE(writePhoto(path, c, c.withProfile ? own : Bytes()));
    const std::wstring file = Utf8ToWString(path);

    // The first run gives the working space a profile different from the one embedded in the
    // withProfile photos; the second gives it those very bytes, so such a photo already is in the
    // working space.
    for (const bool foreignSpace : {true, false}) {
        SCOPED_TRACE(foreignSpace ? "converted" : "kept");
        ColorManagement cm;
        const Bytes working = foreignSpace ? testsupport::rgbTestProfile(2.4, 0.68) : own;
        cm.setMemoryInputProfile(working.data(), int(working.size()));
        // Both opens below start from this one probe, so any difference between them comes from
        // how the pixels are read.
        const PhotoProbe probe = InputImage::probeFile(file, nullptr, 0);
        ASSERT_TRUE(probe.recognised);
        ASSERT_EQ(probe.options.formatId, c.format == tiff ? formats.tiffId : formats.pngId);
        EXPECT_TRUE(formats.readsLinesInOrder(probe.options.formatId));

        InputImage whole(file, nullptr, 0, &probe, true);
        ASSERT_EQ(whole.loadStatus, loadOk);
        ASSERT_TRUE(whole.image && whole.image->hasMemory());
        // Comparing the two reads would not notice if both came out upside down, so this checks
        // one known pixel. For the table's case, 37 rows high, the index is 180 and its red 52380,
        // of which the high byte is 204; an upside-down picture would show index 0 with red 0. Red
        // is the third byte of a pixel in memory.
        if (c.bottomUp && c.colour == palette) {
            // The picture's last row is the file's first, whichever way it is read.
            const uint8_t* last = whole.image->line(c.height - 1);
            const uint8_t index = paletteIndex(0, c.height - 1);
            EXPECT_EQ(last[2], uint8_t(((index * 3 * 97) % 65536) >> 8));
        }
        // The conversion comes before the scaling, and the order matters to the byte: averaging
        // pixels and then converting them rounds and weighs them differently.
        ColorManagement::applyColorProfile(whole.image, &cm);
        std::unique_ptr<PanoImage> expected(whole.image->scale(c.newWidth, c.newHeight, tPixelType(0)));
        ASSERT_TRUE(expected);

        InputImage unread(file, nullptr, 0, &probe, false);
        ASSERT_EQ(unread.loadStatus, loadOk);
        ASSERT_TRUE(unread.image);
        std::unique_ptr<PanoImage> reduced(unread.image->readReduced(c.newWidth, c.newHeight, &cm));
        ASSERT_TRUE(reduced);
        EXPECT_FALSE(unread.image->hasMemory()) << "the photo was held whole after all";
        EXPECT_TRUE(samePixels(*expected, *reduced))
            << c.width << "x" << c.height << " to " << c.newWidth << "x" << c.newHeight;
        EXPECT_EQ(profileOf(*reduced), profileOf(*expected));
        // The conversion also changes the profile recorded on the photo itself, so the photo that
        // was never held whole must end up with the same one.
        EXPECT_EQ(profileOf(*unread.image), profileOf(*whole.image));
        // Compared only after both reads are complete, since reading can change the damage report
        // and the load state.
        const ImageLoadOptions &a = whole.image->_fileInfo.options, &b = unread.image->_fileInfo.options;
        EXPECT_EQ(b.damage, a.damage);
        EXPECT_EQ(b.pixelType, a.pixelType);
        EXPECT_EQ(b.loaderValueA, a.loaderValueA);
        EXPECT_EQ(b.loadState, a.loadState);
    }
}

// GoogleTest numbers the cases by their place in the table; the trace of c.what tells which file a
// failure is about.
INSTANTIATE_TEST_SUITE_P(Table, ReducedFormatRead, ::testing::ValuesIn(cases()));

Bytes fileBytes(const std::string& path)
{
    // Binary mode keeps line-end translation out of the bytes. A file that cannot be opened gives
    // an empty vector.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void putFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A TIFF with a strip of garbage half-way down, a PNG cut off in its image
// data: each header reads, the pixels do not.
TEST_F(ReducedFormatRead, DamagedPixelsFailAsAWholeReadFails)
{
    // This test runs without a parameter, so it brings its own cases and must not call GetParam.
    // The TIFF is 16-bit to get deflated strips.
    const Case damaged[] = {tiffCase("tiff", rgb, 16, 400, 300, 200, 150), pngCase("png", rgb, 8, 400, 300, 200, 150)};
    for (const Case& c : damaged) {
        SCOPED_TRACE(c.what);
        const std::string path = name(c);
        ASSERT_TRUE(writePhoto(path, c, Bytes()));
        Bytes bytes = fileBytes(path);
        if (c.format == tiff) {
            TIFF* tif = TIFFOpen(path.c_str(), "r");
            ASSERT_TRUE(tif);
            uint64_t* offsets = nullptr;
            uint64_t* counts = nullptr;
            ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets));
            ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts));
            const uint32_t middle = TIFFNumberOfStrips(tif) / 2;
            // The two arrays belong to the TIFF handle, so the values are copied out before it is
            // closed. 300 rows at 3 a strip make 100 strips, and the one hit is number 50,
            // starting at row 150.
            const uint64_t at = offsets[middle], n = counts[middle];
            TIFFClose(tif);
            ASSERT_LE(at + n, bytes.size());
            // Bytes of 0xFF cannot begin a zlib stream, whose first byte must name method 8 in its
            // low four bits, so the strip fails to decode instead of giving wrong pixels. The file
            // keeps its length and its directory.
            std::fill(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + n), uint8_t(0xFF));
        } else {
            // Keeps the first three fifths: the header chunks at the front survive and the image
            // data breaks off.
            bytes.resize(bytes.size() * 3 / 5);
        }
        putFile(path, bytes);
        const std::wstring file = Utf8ToWString(path);
        const PhotoProbe probe = InputImage::probeFile(file, nullptr, 0);
        ASSERT_TRUE(probe.recognised) << "the header no longer reads";

        // The whole read fails on opening. The unread photo opens well, because only its header is
        // needed, and fails later in readReduced, which must leave the failed state and no partial
        // picture behind.
        InputImage whole(file, nullptr, 0, &probe, true);
        EXPECT_EQ(whole.loadStatus, loadFailed);
        InputImage unread(file, nullptr, 0, &probe, false);
        ASSERT_EQ(unread.loadStatus, loadOk);
        EXPECT_EQ(unread.image->readReduced(c.newWidth, c.newHeight, nullptr), nullptr);
        EXPECT_EQ(unread.image->_fileInfo.options.loadState, 2u);
        EXPECT_FALSE(unread.image->hasMemory());
    }
}

} // namespace

namespace {

// What a reader keeps besides its lines, as the import counts it: a
// progressive JPEG (4:2:0, as libjpeg writes colour by default) keeps the
// coefficients of every block, 64 of 2 bytes, padded to whole sampling
// units; an interlaced PNG its picture; the others nothing worth counting.
TEST_F(ReducedFormatRead, ReadersSayWhatTheyKeepBesidesTheirLines)
{
    // Neither side is a multiple of 16, so the padding to whole sampling units shows in the sum.
    const int w = 517, h = 389;
    testsupport::GeneratedJpeg jpeg;
    jpeg.width = w;
    jpeg.height = h;
    const std::string baseline = dir.file("baseline.jpg"), progressive = dir.file("progressive.jpg");
    ASSERT_TRUE(testsupport::writeGeneratedJpeg(baseline, jpeg));
    jpeg.progressive = true;
    ASSERT_TRUE(testsupport::writeGeneratedJpeg(progressive, jpeg));
    // A 16 x 16 unit holds four luma blocks and one block of each chroma channel. Here there are
    // 33 x 25 units: 3300 luma blocks and 825 for each chroma, 4950 blocks of 128 bytes, 633600 in
    // all.
    const int64_t lumaBlocks = int64_t((w + 15) / 16 * 2) * ((h + 15) / 16 * 2);
    const int64_t chromaBlocks = int64_t((w + 15) / 16) * ((h + 15) / 16);
    EXPECT_EQ(formats.readerHoldings(Utf8ToWString(progressive).c_str(), formats.jpegId),
              (lumaBlocks + 2 * chromaBlocks) * 128);
    EXPECT_EQ(formats.readerHoldings(Utf8ToWString(baseline).c_str(), formats.jpegId), 0);

    // The result size of 1 x 1 is only a filler, as the writers do not use it.
    Case interlaced = pngCase("png", rgb, 16, w, h, 1, 1);
    interlaced.interlaced = true;
    const std::string plainPng = dir.file("plain.png"), interlacedPng = dir.file("interlaced.png");
    ASSERT_TRUE(writePng(interlacedPng, interlaced, Bytes()));
    ASSERT_TRUE(writePng(plainPng, pngCase("png", rgb, 16, w, h, 1, 1), Bytes()));
    const int64_t held = formats.readerHoldings(Utf8ToWString(interlacedPng).c_str(), formats.pngId);
    // Three samples of 2 bytes make 6 bytes a pixel, 1206678 for this picture. The upper bound of
    // 8 allows as much as a fourth sample would take.
    EXPECT_GE(held, int64_t(w) * h * 6) << "less than the picture's own samples";
    EXPECT_LE(held, int64_t(w) * h * 8);
    EXPECT_EQ(formats.readerHoldings(Utf8ToWString(plainPng).c_str(), formats.pngId), 0);

    const std::string tif = dir.file("photo.tif");
    ASSERT_TRUE(writeTiff(tif, tiffCase("tiff", rgb, 8, w, h, 1, 1), Bytes()));
    EXPECT_EQ(formats.readerHoldings(Utf8ToWString(tif).c_str(), formats.tiffId), 0);
    // A file that is gone, or that is not what the format says, keeps nothing.
    EXPECT_EQ(formats.readerHoldings(Utf8ToWString(dir.file("gone.jpg")).c_str(), formats.jpegId), 0);
    EXPECT_EQ(formats.readerHoldings(Utf8ToWString(tif).c_str(), formats.jpegId), 0);
    EXPECT_EQ(formats.readerHoldings(Utf8ToWString(tif).c_str(), formats.pngId), 0);
}

} // namespace
