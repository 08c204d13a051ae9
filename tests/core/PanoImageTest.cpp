// The panorama image object: construction and copies, temporary copies,
// reloading from a backup (and the failures it must report), and the pixel
// operations: area-averaging and separable rescaling, block averages,
// cropping, tiles, emboss and opaque alpha.
#include "core/PanoImage.h"
#include "core/ThreadPool.h"

#include "imageio/BmpIO.h"
#include "imageio/ImageFormats.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>

using namespace kvl;

namespace {

// The four values go in memory order blue, green, red, alpha. Alpha works as a data mark in these
// tests: 255 means the pixel holds no data and 0 means it does, so callers pass 0 for an ordinary
// image.
void fill8(PanoImage& img, uint8_t b, uint8_t g, uint8_t r, uint8_t a)
{
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            uint8_t* p = img.line(y) + 4 * x;
            p[0] = b, p[1] = g, p[2] = r, p[3] = a;
        }
}

// The 16-bit counterpart, giving the three colour channels one grey value. Alpha uses the full
// range here, so 65535 marks a pixel without data, not 255. The image must have 16-bit channels,
// as the row is addressed as uint16_t.
void fill16(PanoImage& img, uint16_t v, uint16_t a)
{
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            uint16_t* p = img.line<uint16_t>(y) + 4 * x;
            p[0] = p[1] = p[2] = v;
            p[3] = a;
        }
}

// Points at the blue component, so [1] is green, [2] red and [3] alpha. Coordinates are not
// checked, and the pointer goes stale once the image's pixel memory is freed.
const uint8_t* px(const PanoImage& img, int x, int y) { return img.line(y) + 4 * x; }
const uint16_t* px16(const PanoImage& img, int x, int y) { return img.line<uint16_t>(y) + 4 * x; }

void touch(const std::string& path)
{
    // The stream is a temporary that is destroyed at the end of this statement, so the file is
    // written and closed before the caller looks for it or deletes it.
    std::ofstream(path) << "x";
}
// Tests whether the file opens for reading, which is enough here because the tests create the
// files themselves.
bool exists(const std::string& path) { return std::ifstream(path).good(); }

} // namespace

TEST(PanoImage, NewImageDefaults)
{
    PanoImage img(5, 3, pxBGRA16);
    EXPECT_EQ(img.width, 5);
    EXPECT_EQ(img.bytesPerPixel, 8);
    EXPECT_TRUE(img.hasMemory());
    EXPECT_EQ(img.blockLimit, kImageBlockLimit);
    // The owner and the histogram's image are pointers back into this very object, so a
    // constructor has to set them from its own address. The histogram is compared through the base
    // class pointer.
    EXPECT_EQ(img.owner, &img);
    EXPECT_EQ(img.histogram.image, static_cast<tbaseImageData*>(&img));
    EXPECT_EQ(img._fileInfo.options.formatId, -1);
    EXPECT_EQ(img._fileInfo.options.rawOptions.sixteenBit, 1);
    EXPECT_EQ(img._fileInfo.options.rawOptions.brightness, 1.0f);
    EXPECT_EQ(img._fileInfo.options.rawOptions.reserved2, 0);
    EXPECT_EQ(img._fileInfo.options.loadState, 0u);
    EXPECT_TRUE(img.backup.isSourceFile);
    EXPECT_TRUE(img.backup.path.empty());
    EXPECT_EQ(img.iccProfileSize, 0);
}

TEST(PanoImage, TypeOfImagesCreatedFromFiles)
{
    struct Case {
        int32_t source;
        bool keep;
        tPixelType expected;
    };
    // With keep set, the source number selects 16-bit, half, float or 8-bit pixels. With it clear,
    // the same numbers 4096 and 4194304 that gave 16-bit and float come out as 8-bit.
    const Case cases[] = {
        {4096, true, pxBGRA16},      {1024, true, pxBGRA16},     {524288, true, pxBGRA16},
        {1048576, true, pxBGRAHalf}, {4194304, true, pxBGRAFloat}, {33554432, true, pxBGRAFloat},
        {2097152, true, pxBGRA8},    {8388608, true, pxBGRA8},    {4, true, pxBGRA8},
        {4096, false, pxBGRA8},      {4194304, false, pxBGRA8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PanoImage::typeForSource(c.source, c.keep), c.expected) << c.source << " " << c.keep;

    ImageReader reader;
    reader.path = L"/photos/a.tif";
    reader.options.width = 4;
    reader.options.height = 2;
    // Together with keepHighBitDepth this is the first row of the table above, so the constructor
    // must arrive at pxBGRA16 through the same choice.
    reader.options.sourcePixelType = 4096;
    reader.options.keepHighBitDepth = true;
    reader.loadParameter = 46;
    PanoImage img(reader);
    EXPECT_EQ(img.pixelType, pxBGRA16);
    EXPECT_EQ(img.width, 4);
    EXPECT_EQ(img._fileInfo.path, L"/photos/a.tif");
    EXPECT_EQ(img._fileInfo.loadParameter, 46);
}

TEST(PanoImage, CopiesKeepSourceAndStateButNotBackups)
{
    PanoImage src(3, 2, pxBGRA16);
    fill16(src, 40000, 0);
    src._fileInfo.path = L"/photos/b.jpg";
    src._fileInfo.options.width = 3;
    // A non-source backup belongs to the image that names it, whose destructor deletes the file.
    // If a copy took the path over, two images would each try to delete one file.
    src.backup.path = L"/tmp/never-deleted-by-a-copy";
    src.backup.isSourceFile = false;
    src.srState.overlapX = 17;
    src.srState.aligned = true;
    const uint8_t icc[4] = {1, 2, 3, 4};
    src.setProfile(icc, 4);

    PanoImage copy(&src);
    EXPECT_EQ(copy._fileInfo.path, L"/photos/b.jpg");
    EXPECT_TRUE(copy.backup.path.empty());
    EXPECT_EQ(copy.srState.overlapX, 17);
    EXPECT_TRUE(copy.srState.aligned);
    // A member-by-member copy would leave this pointing at src, which may be destroyed before the
    // copy.
    EXPECT_EQ(copy.owner, &copy);
    EXPECT_EQ(copy.iccProfileSize, 4);
    // Pixel (2, 1) is the last one of the 3 x 2 image, so a copy that stopped early would show
    // here.
    EXPECT_EQ(px16(copy, 2, 1)[1], 40000);

    PanoImage eight(&src, pxBGRA8);
    EXPECT_EQ(eight.bytesPerPixel, 4);
    EXPECT_EQ(eight._fileInfo.path, L"/photos/b.jpg");
    // Converting to 8 bits keeps the high byte: 40000 >> 8 is 156.
    EXPECT_EQ(px(eight, 1, 1)[0], 40000 >> 8);
    src.backup = BackupFile::empty; // nothing to delete
}

TEST(PanoImage, DeleteTmpFileNeverTouchesSourceFiles)
{
    testsupport::TempDir dir;
    const std::string a = dir.file("backup.bmp"), b = dir.file("second.bmp");
    struct Case {
        tTmpFileType type;
        bool backupIsSource, secondMissing;
        bool result, aLeft, bLeft;
    };
    // The first row names a source file as the backup: the call answers true and yet leaves the
    // file in place. In the last row the second file does not exist: the answer is false, but the
    // first file is still deleted, so one failure does not stop the other deletion.
    const Case cases[] = {
        {tmpBackupOnly, true, false, true, true, true},
        {tmpBackupOnly, false, false, true, false, true},
        {tmpSecondBackupOnly, false, false, true, true, false},
        {tmpBothFiles, false, false, true, false, false},
        {tmpBothFiles, false, true, false, false, false},
    };
    for (const Case& c : cases) {
        // Both files are made afresh for each case, since the previous one may have deleted them.
        touch(a);
        if (!c.secondMissing)
            touch(b);
        {
            PanoImage img(1, 1, pxBGRA8);
            img.backup.path = dir.wpath() + L"backup.bmp";
            img.backup.isSourceFile = c.backupIsSource;
            img.secondBackup.path = dir.wpath() + L"second.bmp";
            img.secondBackup.isSourceFile = false;
            EXPECT_EQ(img.deleteTmpFile(c.type), c.result) << int(c.type);
            EXPECT_EQ(exists(a), c.aLeft) << int(c.type);
            EXPECT_EQ(exists(b), c.bLeft) << int(c.type);
            img.backup.isSourceFile = true; // the destructor deletes the rest otherwise
            // With an empty path the destructor has no second file to delete, so what is left on
            // disk is up to the lines below.
            img.secondBackup.path.clear();
        }
        // Either file may already be gone. std::remove then merely returns an error code, which is
        // ignored.
        std::remove(a.c_str());
        std::remove(b.c_str());
    }
    // The destructor removes both temporary copies.
    touch(a);
    touch(b);
    {
        // The image lives in its own block so that its destructor has run before the two checks
        // below.
        PanoImage img(1, 1, pxBGRA8);
        img.backup = {dir.wpath() + L"backup.bmp", false, 0, -1, 1, 1};
        img.secondBackup = {dir.wpath() + L"second.bmp", false, 0, -1, 1, 1};
    }
    EXPECT_FALSE(exists(a));
    EXPECT_FALSE(exists(b));
}

TEST(PanoImage, ReloadFromTemporaryCopyAndUnusableBackups)
{
    testsupport::TempDir dir;
    PanoImage img(4, 3, pxBGRA8);
    fill8(img, 10, 20, 30, 0);
    // One odd value in the last column of the last row. Finding it at (3, 2) after the reload
    // shows that rows and columns came back in their places, which a uniform image could not show.
    img.line(2)[4 * 3] = 99;
    const std::wstring path = dir.wpath() + L"copy.bmp";
    // An assertion that ends the test, because the reloads below mean nothing without this file.
    ASSERT_TRUE(BmpIO::saveAsRGBBMP(&img, path.c_str()));
    img.backup = {path, false, 0, -1, 4, 3};

    // Dropping the pixels first means that the values checked below can only come from the file.
    img.freeMemory();
    EXPECT_TRUE(img.reload(img.backup, nullptr));
    ASSERT_TRUE(img.hasMemory());
    EXPECT_EQ(px(img, 3, 2)[0], 99);
    EXPECT_EQ(px(img, 0, 0)[2], 30);

    // A temporary copy without a size, a missing copy, and a source file
    // without a known size all fail; the image keeps pixel memory.
    BackupFile sizeless{path, false, 0, -1, 0, 3};
    // Freed again, so that the memory found after the failed reload must have been allocated by
    // the reload itself.
    img.freeMemory();
    EXPECT_FALSE(img.reload(sizeless, nullptr));
    EXPECT_TRUE(img.hasMemory());
    BackupFile missing{dir.wpath() + L"gone.bmp", false, 0, -1, 4, 3};
    EXPECT_FALSE(img.reload(missing, nullptr));
    BackupFile source;
    EXPECT_FALSE(img.reload(source, nullptr));
    // Marking the backup as a source file keeps the image's destructor from deleting copy.bmp.
    img.backup.isSourceFile = true;
}

TEST(PanoImage, ReloadReportsAFailedLoadOfTheSourceFile)
{
    // No module can read this file (and without a registry nothing can be
    // read): the reload must say so instead of answering true over
    // uninitialised pixels.
    testsupport::TempDir dir;
    std::ofstream(dir.file("broken.jpg")) << "not an image";
    // Width and height differ on purpose: if the orientation were applied and swapped them, the
    // width check at the end would see 3 instead of 4.
    PanoImage img(4, 3, pxBGRA8);
    img._fileInfo.path = dir.wpath() + L"broken.jpg";
    img._fileInfo.options.width = 4;
    img._fileInfo.options.height = 3;
    BackupFile source;
    source.orientation = 6;
    // Formats is a global shared with other tests, so it is put back right after the call. The
    // check in between is an EXPECT, which carries on after a failure; an ASSERT would return and
    // leave the pointer null.
    ImageFormats* saved = Formats;
    Formats = nullptr;
    EXPECT_FALSE(img.reload(source, nullptr));
    Formats = saved;
    // A new image starts with loadState 0, so the 2 is left by the failed load.
    EXPECT_EQ(img._fileInfo.options.loadState, 2u);
    EXPECT_EQ(img.width, 4) << "orientation applied after a failed load";
}

TEST(PanoImage, AreaAveragingSkipsPixelsWithoutData)
{
    // 4 x 2 to 2 x 1: the left block has two pixels with data (weight 2.0 is
    // not above the threshold 0.5 x 2 x 2), the right block three.
    PanoImage img(4, 2, pxBGRA8);
    // The image starts with no data anywhere. The set lambda then turns single pixels into data by
    // writing alpha 0 along with a grey value.
    fill8(img, 0, 0, 0, 255);
    auto set = [&](int x, int y, uint8_t v) {
        uint8_t* p = img.line(y) + 4 * x;
        p[0] = p[1] = p[2] = v;
        p[3] = 0;
    };
    set(0, 0, 100), set(1, 1, 200);
    set(2, 0, 10), set(3, 0, 20), set(2, 1, 31);
    // Pixel type 0 asks for the source's own type. scale returns a raw pointer that the caller
    // owns, hence the unique_ptr here and in the other tests.
    std::unique_ptr<PanoImage> r(img.scale(2, 1, tPixelType(0)));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->pixelType, pxBGRA8);
    EXPECT_EQ(px(*r, 0, 0)[0], 0);
    // Two of four pixels are not enough, so the whole result pixel is marked as having no data and
    // the values 100 and 200 leave no trace in it.
    EXPECT_EQ(px(*r, 0, 0)[3], 255);
    EXPECT_EQ(px(*r, 1, 0)[0], 20); // (10 + 20 + 31) / 3 + 0.5
    EXPECT_EQ(px(*r, 1, 0)[3], 0);
}

TEST(PanoImage, RescaleTypesAndRanges)
{
    // Uniform images through every branch: reduction by area averaging,
    // enlargement and mixed directions by separable resampling.
    struct Case {
        tPixelType source;
        int w, h;
        tPixelType target;
        int nw, nh;
        unsigned expected; // every colour channel
    };
    // A uniform image must stay uniform whatever the weights are, so one expected number covers
    // the whole result. The fourth row fills with 65535 and gets 65280, which is 0xFF00. The fifth
    // enlarges the width while reducing the height and ends at 255, the high byte of that limit.
    const Case cases[] = {
        {pxBGRA16, 8, 8, pxBGRA8, 4, 4, 156},      // int((40000 + 0.5) / 256)
        {pxBGRA16, 8, 8, pxBGRA16, 3, 5, 40000},   // non-integer ratios
        {pxBGRA8, 9, 7, pxBGRA8, 4, 3, 123},
        {pxBGRA16, 4, 4, pxBGRA16, 9, 9, 65280},   // enlarging clamps at 65280
        {pxBGRA16, 4, 4, pxBGRA8, 9, 2, 255},      // wider and lower: separable
        {pxBGRA8, 4, 4, pxBGRA8, 4, 7, 123},
        {pxBGRA8, 6, 6, pxBGRA8, 6, 6, 123},
    };
    for (const Case& c : cases) {
        // The fill value is derived from the expected one: a 16-bit case expecting 156 or 40000 is
        // filled with 40000, and one expecting anything else with 65535. A new 16-bit case with
        // another result needs this condition extended.
        PanoImage img(c.w, c.h, c.source);
        if (c.source == pxBGRA16)
            fill16(img, c.expected == 156 || c.expected == 40000 ? 40000 : 65535, 0);
        else
            fill8(img, 123, 123, 123, 0);
        const uint8_t icc[3] = {7, 8, 9};
        img.setProfile(icc, 3);
        std::unique_ptr<PanoImage> r(img.scale(c.nw, c.nh, c.target));
        ASSERT_TRUE(r) << c.nw << "x" << c.nh;
        EXPECT_EQ(r->width, c.nw);
        EXPECT_EQ(r->height, c.nh);
        EXPECT_EQ(r->pixelType, c.target);
        EXPECT_EQ(r->iccProfileSize, 3);
        for (int y = 0; y < c.nh; ++y)
            for (int x = 0; x < c.nw; ++x) {
                // The reader is picked by the depth of the result, not of the source, because some
                // cases go from 16 to 8 bits.
                unsigned v = r->bytesPerPixel == 8 ? px16(*r, x, y)[1] : px(*r, x, y)[1];
                ASSERT_EQ(v, c.expected) << c.w << "x" << c.h << " -> " << c.nw << "x" << c.nh << " at " << x
                                         << "," << y;
            }
    }
    // The refused conversion is reported by a null pointer, so callers have to check the result
    // before using it.
    PanoImage eight(2, 2, pxBGRA8);
    EXPECT_EQ(eight.scale(4, 4, pxBGRA16), nullptr) << "8-bit to 16-bit is not a rescale";
}

// The area average splits its result rows over the pool: one worker and
// several give the same bytes, in each depth it converts between.
TEST(PanoImage, AreaAverageGivesTheSameBytesOnOneWorkerAndSeveral)
{
    const std::pair<tPixelType, tPixelType> cases[] = {
        {pxBGRA8, pxBGRA8}, {pxBGRA16, pxBGRA16}, {pxBGRA16, pxBGRA8}};
    for (const auto& [source, target] : cases) {
        // The ratios 517/203 and 389/151 are both about 2.5 and not whole, so result pixels share
        // source pixels at their borders, including where the work is split between rows.
        PanoImage img(517, 389, source);
        std::mt19937 random(7);
        const int bytes = img.bytesPerPixel;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                uint8_t* p = img.line(y) + size_t(bytes) * size_t(x);
                for (int b = 0; b < bytes; ++b)
                    p[b] = uint8_t(random());
                // Alpha: data, but no data in every 13th pixel.
                for (int b = bytes - bytes / 4; b < bytes; ++b)
                    p[b] = (x + 5 * y) % 13 == 0 ? 0xFF : 0;
            }
        // This run has to come before the pool is started, as it is the single-worker reference
        // for the second one.
        const std::unique_ptr<PanoImage> one(img.scale(203, 151, target));
        ThreadPool::pool.start(4);
        const std::unique_ptr<PanoImage> several(img.scale(203, 151, target));
        // Stopped before the first assertion, which could otherwise leave the test with the
        // workers still running.
        ThreadPool::pool.stop();
        ASSERT_TRUE(one && several);
        // Rows are compared one by one over their pixel bytes, so any padding at the end of a row
        // does not count.
        for (int y = 0; y < one->height; ++y)
            ASSERT_EQ(std::memcmp(one->line(y), several->line(y), size_t(one->width) * size_t(one->bytesPerPixel)), 0)
                << "row " << y << ", " << bytes << " to " << one->bytesPerPixel << " bytes";
    }
}

TEST(PanoImage, SeparableEnlargementInterpolatesLinearly)
{
    PanoImage img(1, 2, pxBGRA8);
    fill8(img, 0, 0, 0, 0);
    // With blue at 0 above and 100 below, a result value reads directly as the percentage taken
    // from the lower row.
    img.line(1)[0] = 100;
    std::unique_ptr<PanoImage> r(img.scale(1, 4, tPixelType(0)));
    ASSERT_TRUE(r);
    // Rows at 0, 0.5, 1 (last row alone), 1.5 (last row alone).
    EXPECT_EQ(px(*r, 0, 0)[0], 0);
    EXPECT_EQ(px(*r, 0, 1)[0], 50);
    EXPECT_EQ(px(*r, 0, 2)[0], 100);
    EXPECT_EQ(px(*r, 0, 3)[0], 100);

    // A ramp of rows 0, 20, 40, ... enlarged to 16 rows (ry = 0.625) and
    // halved in width: every row interpolates its two neighbours.
    PanoImage ramp(4, 10, pxBGRA8);
    // The largest value is 20 * 9 = 180, which fits a byte. Values do not vary along a row, so
    // halving the width leaves them alone and the vertical interpolation can be checked by itself.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = ramp.line(y) + 4 * x;
            p[0] = p[1] = p[2] = uint8_t(20 * y);
            p[3] = 0;
        }
    std::unique_ptr<PanoImage> tall(ramp.scale(2, 16, tPixelType(0)));
    ASSERT_TRUE(tall);
    for (int y = 0; y < 16; ++y) {
        // Row 1 lies at 0.625 and gives 12.5, rounded to 13. Row 14 lies at 8.75 and gives 175.
        // Row 15 lies at 9.375, past the last source row, and takes that row's 180 unchanged.
        const double p = y * 0.625;
        const double v = p >= 9 ? 180.0 : 20.0 * p;
        EXPECT_EQ(px(*tall, 1, y)[1], uint8_t(v + 0.5)) << "row " << y;
    }
}

TEST(PanoImage, BlockAveragesNeverSampleTheLastColumnAndRow)
{
    // Blue holds 10 x column, green 10 x row.
    PanoImage img(10, 10, pxBGRA8);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            uint8_t* p = img.line(y) + 4 * x;
            p[0] = uint8_t(10 * x), p[1] = uint8_t(10 * y), p[2] = 0, p[3] = 0;
        }
    struct Case {
        int factor, size;
        int bx, by;
        uint8_t blue, green;
    };
    // The size is 10 / factor rounded down, but at least 1, as factor 20 shows. With column 9
    // included, the second block of factor 5 would average 70 instead of 65. Factor 20 covers
    // columns 0 to 8 and gives 40, where ten columns would give 45.
    const Case cases[] = {
        {4, 2, 0, 0, 15, 15}, // columns 0..3
        {4, 2, 1, 1, 55, 55}, // columns 4..7
        {5, 2, 1, 1, 65, 65}, // columns 5..8: 9 is never sampled
        {3, 3, 2, 0, 70, 10}, // columns 6..8
        {20, 1, 0, 0, 40, 40},
    };
    for (const Case& c : cases) {
        std::unique_ptr<PanoImage> r(img.scale(c.factor, false, false));
        ASSERT_EQ(r->width, c.size);
        ASSERT_EQ(r->height, c.size);
        EXPECT_EQ(px(*r, c.bx, c.by)[0], c.blue) << "factor " << c.factor;
        EXPECT_EQ(px(*r, c.bx, c.by)[1], c.green) << "factor " << c.factor;
        EXPECT_EQ(px(*r, c.bx, c.by)[3], 0);
    }

    // A 16-bit block gives the high byte of its mean; offsets clamp per value.
    PanoImage wide(4, 4, pxBGRA16);
    fill16(wide, 0x4080, 0);
    pixel8 out;
    wide.averageArea<pixel16>(0, 0, 4, out, 0);
    EXPECT_EQ(out.c[0], 0x40);
    // 0x4080 + 0xF000 exceeds 65535, so each value is held at 65535 and the high byte is 0xFF.
    // Without the clamp, a 16-bit wrap would give 0x30.
    wide.averageArea<pixel16>(0, 0, 4, out, 0xF000);
    EXPECT_EQ(out.c[0], 0xFF);
    // The block starts outside the 4 x 4 image and has no pixel to average, so the result is white
    // with the no-data alpha.
    wide.averageArea<pixel16>(5, 5, 4, out, 0);
    EXPECT_EQ(out.c[0], 255);
    EXPECT_EQ(out.c[3], 255);
}

// The block mean as defined: single-precision sums in row order over the
// pixels with data, divided by their count.
template <class PX>
pixel8 referenceBlockMean(const PanoImage& img, int x, int y, int size, int offset)
{
    using C = typename PX::component_type;
    // Serves both as the upper limit when an offset is added and as the alpha value that marks a
    // pixel without data.
    const int maxValue = sizeof(C) == 1 ? 255 : 65535;
    // These must stay float. Above 2^24 a float can no longer hold every integer, so the result
    // depends on the type and on the order of the additions; integer or double sums could differ
    // in the last step.
    float sum[3] = {0, 0, 0};
    int count = 0;
    // The upper bounds stop one short of the height and width, which leaves out the last row and
    // column even for a block that would reach them. Blocks starting at negative coordinates are
    // cut at 0.
    for (int j = std::max(y, 0); j < std::min(y + size, img.height - 1); ++j)
        for (int i = std::max(x, 0); i < std::min(x + size, img.width - 1); ++i) {
            const C* p = img.line<C>(j) + 4 * i;
            if (int(p[3]) == maxValue)
                continue;
            // The offset is added and clamped per pixel, before the sum. Values 200 and 100 with
            // offset 100 count as 255 and 200, whereas shifting the finished mean would give a
            // different result.
            for (int c = 0; c < 3; ++c)
                sum[c] += float(offset ? std::clamp(int(p[c]) + offset, 0, maxValue) : int(p[c]));
            ++count;
        }
    pixel8 out;
    // Returning here also avoids dividing by a zero count.
    if (count == 0) {
        out.c[0] = out.c[1] = out.c[2] = out.c[3] = 255;
        return out;
    }
    for (int c = 0; c < 3; ++c) {
        // The mean is truncated, not rounded, and a 16-bit mean then gives up its low byte.
        const int mean = int(sum[c] / float(count));
        out.c[c] = uint8_t(sizeof(C) == 1 ? mean : mean >> 8);
    }
    out.c[3] = 0;
    return out;
}

// Compares averageArea byte for byte with the reference above, over a seeded random image and a
// grid of block positions. The template argument and the type passed in must name the same depth,
// because the rows are addressed through PX's component type.
template <class PX>
void expectBlockMeansAsDefined(tPixelType type, uint32_t seed)
{
    using C = typename PX::component_type;
    const int maxValue = sizeof(C) == 1 ? 255 : 65535;
    PanoImage img(90, 70, type);
    std::mt19937 rng(seed);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            C* p = img.line<C>(y) + 4 * x;
            // 8-bit values run from 224 to 255 and 16-bit ones from 57344 to 65535. The sums that
            // pass 2^24 are 16-bit ones: an 8-bit block of 64 x 64 reaches at most 64 * 64 * 255 =
            // 1044480.
            for (int c = 0; c < 3; ++c) // bright, so that large blocks sum past 2^24
                p[c] = C(maxValue - int(rng() % uint32_t(maxValue / 8 + 1)));
            p[3] = rng() % 6 == 0 ? C(maxValue) : C(0);
        }
    // Positions start at -7, so blocks of size 1 and 3 there miss the image entirely while larger
    // ones are cut by its edge; blocks near the far side run past it. For 8 bits the offsets are
    // 0, -51 and 36, and since the darkest value is 224, adding 36 clamps every colour value.
    for (int size : {1, 3, 8, 16, 17, 33, 64})
        for (int offset : {0, -maxValue / 5, maxValue / 7})
            for (int y = -7; y < img.height; y += 13)
                for (int x = -7; x < img.width; x += 11) {
                    pixel8 out;
                    img.averageArea<PX>(x, y, size, out, offset);
                    const pixel8 want = referenceBlockMean<PX>(img, x, y, size, offset);
                    ASSERT_EQ(std::memcmp(out.c, want.c, 4), 0)
                        << "size " << size << " offset " << offset << " at " << x << "," << y;
                }
}

TEST(PanoImage, BlockMeansAreTheSinglePrecisionMeansForAnyBlockSize)
{
    expectBlockMeansAsDefined<pixel8>(pxBGRA8, 11);
    expectBlockMeansAsDefined<pixel16>(pxBGRA16, 12);

    // A block whose sum passes 2^24 keeps the single-precision rounding: its
    // exact mean is 0x8100, the sum in single precision falls just short.
    PanoImage wide(40, 40, pxBGRA16);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            uint16_t* p = wide.line<uint16_t>(y) + 4 * x;
            // One column in four holds 33033 and three hold 33021, which averages to exactly
            // 33024, or 0x8100. The 1024 pixels sum to 33816576, beyond 2^25, where floats are 4
            // apart. Small losses while adding pull the mean below 33024, and truncation turns the
            // high byte into 0x80.
            p[0] = p[1] = p[2] = x % 4 == 0 ? 0x8109 : 0x80FD;
            p[3] = 0;
        }
    pixel8 out;
    wide.averageArea<pixel16>(0, 0, 32, out, 0);
    EXPECT_EQ(out.c[0], 0x80);
}

TEST(PanoImage, CropNormalisesAndClamps)
{
    PanoImage img(12, 12, pxBGRA8);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            img.line(y)[4 * x] = uint8_t(x + 16 * y);
    const uint8_t icc[2] = {1, 2};
    img.setProfile(icc, 2);
    // A crop takes the colour profile with it but not the file path, as the checks below require.
    img._fileInfo.path = L"/not/copied";
    struct Case {
        _trect r;
        int w, h;
        uint8_t first;
    };
    // Both ends of the rectangle belong to the crop: 5 to 10 is six columns. Swapped corners give
    // the same crop, and parts outside are cut off, so 8 to 40 keeps columns 8 to 11. A rectangle
    // wholly outside gives a null pointer, written here as size 0; 12 is already outside, as the
    // last column is 11.
    const Case cases[] = {
        {{5, 5, 10, 10}, 6, 6, 5 + 16 * 5},
        {{10, 10, 5, 5}, 6, 6, 5 + 16 * 5},
        {{-3, -2, 1, 1}, 2, 2, 0},
        {{8, 9, 40, 40}, 4, 3, 8 + 16 * 9},
        {{-5, -5, -1, 3}, 0, 0, 0},
        {{0, 12, 3, 14}, 0, 0, 0},
        {{12, 0, 14, 3}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<PanoImage> r(img.crop(c.r));
        if (c.w == 0) {
            EXPECT_EQ(r, nullptr) << c.r.left << "," << c.r.top;
            continue;
        }
        ASSERT_TRUE(r);
        EXPECT_EQ(r->width, c.w);
        EXPECT_EQ(r->height, c.h);
        EXPECT_EQ(px(*r, 0, 0)[0], c.first);
        EXPECT_EQ(r->iccProfileSize, 2);
        EXPECT_TRUE(r->_fileInfo.path.empty());
    }
}

TEST(PanoImage, TilesSampleOnlyBlocksInsideTheImage)
{
    PanoImage img(8, 8, pxBGRA8);
    fill8(img, 100, 100, 100, 0);
    // From -4 to 8 in steps of 4: the first column lies left of the image.
    std::unique_ptr<PanoImage> t(img.scale2tile(_trect{-4, 0, 8, 4}, 4, 10));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width, 3);
    EXPECT_EQ(t->height, 1);
    EXPECT_EQ(px(*t, 0, 0)[3], 255);
    // The offset of 10 is added to the uniform 100.
    EXPECT_EQ(px(*t, 1, 0)[0], 110);
    EXPECT_EQ(px(*t, 2, 0)[0], 110);
    // A rectangle smaller than the factor still gives one pixel, although 2 / 4 is 0.
    std::unique_ptr<PanoImage> tiny(img.scale2tile(_trect{0, 0, 2, 2}, 4, 0));
    EXPECT_EQ(tiny->width, 1);
    EXPECT_EQ(px(*tiny, 0, 0)[0], 100);
}

// A tile is the block averages averageArea gives one block at a time:
// blocks cut by the image's edges, blocks with pixels without data or none
// with data, shifted values clamped, and factors up to the largest.
TEST(PanoImage, TilesAreTheBlockAveragesOfTheirBlocks)
{
    std::mt19937 random(7);
    PanoImage img(203, 77, pxBGRA8);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            uint8_t* p = img.line(y) + 4 * x;
            for (int c = 0; c < 3; ++c)
                p[c] = uint8_t(random() % 256);
            // Only a full alpha marks a pixel without data.
            p[3] = (x / 9 + y / 5) % 7 == 0 || (x > 150 && y > 40) ? 255 : uint8_t(x % 3 == 0 ? 254 : x % 5);
        }
    // Offsets of -300 and 300 exceed the 8-bit range, so data values end at 0 or 255. The
    // rectangle at (202, 76) starts on the last column and row, which are not sampled, so its
    // block comes out without data.
    const struct Case {
        _trect r;
        int factor, offset;
    } cases[] = {
        {{0, 0, 203, 77}, 1, 0},     {{0, 0, 203, 77}, 2, 0},      {{-7, -3, 210, 80}, 3, -40},
        {{5, 2, 120, 70}, 4, 37},    {{-64, -64, 300, 140}, 16, 0}, {{190, 60, 260, 100}, 8, 200},
        {{-56, 0, 456, 77}, 256, 0}, {{0, 0, 203, 77}, 300, 5},    {{202, 76, 210, 90}, 2, 0},
        {{-3, 1, 180, 77}, 13, -300}, {{1, 0, 203, 77}, 7, 300},   {{0, 0, 203, 77}, 64, -1},
    };
    for (const Case& c : cases) {
        // Puts factor and offset in one number for failure messages: factor 3 with offset -40
        // shows as 2960.
        SCOPED_TRACE(c.factor * 1000 + c.offset);
        std::unique_ptr<PanoImage> tile(img.scale2tile(c.r, c.factor, c.offset));
        ASSERT_TRUE(tile);
        int sampled = 0;
        for (int j = 0; j < tile->height; ++j)
            for (int i = 0; i < tile->width; ++i) {
                const int bx = c.r.left + i * c.factor, by = c.r.top + j * c.factor;
                pixel8 expected;
                std::memset(expected.c, 255, 4);
                // What counts is the block's top left corner, not whether it overlaps the image.
                // With factor 256 from -56, the first block covers much of the image but starts
                // outside and stays 255, while the second starts at 200 and is averaged.
                if (bx >= 0 && bx < img.width && by >= 0 && by < img.height) {
                    img.averageArea<pixel8>(bx, by, c.factor, expected, c.offset);
                    ++sampled;
                }
                ASSERT_EQ(std::memcmp(tile->line(j) + 4 * i, expected.c, 4), 0) << i << "," << j;
            }
        // Guards against a case in which no block starts inside the image, where the comparison
        // would only have matched blank pixels.
        EXPECT_GT(sampled, 0);
    }
}

TEST(PanoImage, EmbossAndClearAlpha)
{
    PanoImage img(3, 3, pxBGRA8);
    fill8(img, 100, 100, 100, 0);
    uint8_t* hole = img.line(1) + 4 * 0; // left neighbour of (1, 1): no data
    hole[3] = 255;
    img.emboss();
    // A flat area: e = M, output (c + 3M) >> 2.
    EXPECT_EQ(px(img, 2, 2)[0], (100 + 3 * 128) >> 2);
    EXPECT_EQ(px(img, 1, 1)[3], 255) << "a base pixel without data is passed on";
    EXPECT_EQ(px(img, 0, 1)[3], 255);

    PanoImage deep(2, 2, pxBGRA16);
    fill16(deep, 40000, 0);
    deep.emboss();
    EXPECT_EQ(px16(deep, 1, 1)[2], (40000 + 3 * 32768) >> 2);

    // The image is refilled with full alpha so that the clearing has something to change.
    // Afterwards its pixels count as data, whatever colour they hold.
    fill16(deep, 5, 65535);
    deep.clear_alpha();
    EXPECT_EQ(px16(deep, 1, 1)[3], 0);
    img.clear_alpha();
    EXPECT_EQ(px(img, 1, 1)[3], 0);
}

TEST(PanoImage, FastDownScaleTakesHighBytes)
{
    PanoImage img(8, 8, pxBGRA16);
    fill16(img, 0x12F0, 0);
    // Set to a mode other than bilinear so that the change can be seen: the call leaves the source
    // image itself on ipBilinear.
    img.interpolationMode = ipSinc256;
    std::unique_ptr<PanoImage> r(img.fastDownScale8bit(4, 2));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->pixelType, pxBGRA8);
    EXPECT_EQ(img.interpolationMode, ipBilinear);
    // 0x12F0 is nearly 0x1300, so rounding would give 0x13. The low byte is simply dropped.
    EXPECT_EQ(px(*r, 3, 1)[0], 0x12);
    EXPECT_EQ(px(*r, 3, 1)[3], 0);
}

TEST(PanoImage, EdgeCropsOfTheWorkingCopy)
{
    struct Case {
        bool left;
        int n;
        int width;
        uint8_t first, last; // column numbers kept at both ends
    };
    // Counts of 0, below 0 or equal to the full width leave the image as it was, so a crop does
    // not empty it. The largest count that works on six columns is 5, which keeps one.
    const Case cases[] = {
        {true, 2, 4, 2, 5}, {false, 2, 4, 0, 3}, {true, 0, 6, 0, 5},
        {false, 6, 6, 0, 5}, {true, -1, 6, 0, 5}, {false, 5, 1, 0, 0},
    };
    for (const Case& c : cases) {
        PanoImage img(6, 3, pxBGRA16);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 6; ++x)
                img.line<uint16_t>(y)[4 * x] = uint16_t(x);
        const uint8_t icc[1] = {1};
        img.setProfile(icc, 1);
        // Both calls change the image in place, so its width and pixels are read from the same
        // object afterwards.
        c.left ? img.crop_left(c.n) : img.crop_right(c.n);
        // Has to end the test on a mismatch, because the last column below is addressed through
        // the expected width.
        ASSERT_EQ(img.width, c.width) << c.left << " " << c.n;
        EXPECT_EQ(img.height, 3);
        // The centre follows the new width and keeps its fraction: one remaining column gives 0.5.
        EXPECT_EQ(img.centerX, c.width / 2.0);
        // Row 2 is the last row, so an error in moving from row to row would have added up by
        // here.
        EXPECT_EQ(px16(img, 0, 2)[0], c.first);
        EXPECT_EQ(px16(img, c.width - 1, 2)[0], c.last);
        EXPECT_EQ(img.iccProfileSize, 1);
    }
}
