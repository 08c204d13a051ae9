// Half refreshes of a warped working image from its checkpoint: which
// checkpoint columns land where, with and without giving back the crops, and
// checkpoints that no longer fit.
#include "singlerow/WarpedHalves.h"

#include "core/PanoImage.h"
#include "imageio/BmpIO.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

using namespace kvl;
using namespace kvl::singlerow;

namespace {

// Each pixel holds its column number (low, high byte) and a tag byte.
void fill(PanoImage& image, uint8_t tag)
{
    // Writes four one-byte channels per pixel, so it suits only pxBGRA8 images. Two bytes hold the
    // column because the images are up to 1000 wide: column 799 is stored as 31 and 3.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            uint8_t* p = image.line(y) + 4 * x;
            p[0] = uint8_t(x & 0xFF);
            p[1] = uint8_t(x >> 8);
            p[2] = tag;
            p[3] = 0;
        }
}

// Puts the two bytes back together, 31 | 3 << 8 = 799. The default row 1 is the middle one of the
// three-row images.
int column(const PanoImage& image, int x, int y = 1) { return image.line(y)[4 * x] | image.line(y)[4 * x + 1] << 8; }
uint8_t tag(const PanoImage& image, int x, int y = 1) { return image.line(y)[4 * x + 2]; }

constexpr uint8_t kCheckpoint = 1, kBlended = 2;

TEST(WarpedHalves, HalvesCopyTheirColumnsOnly)
{
    PanoImage checkpoint(1000, 3, pxBGRA8);
    fill(checkpoint, kCheckpoint);
    // Left crop 100, width 900: the full warped width is the checkpoint's.
    struct Case {
        bool right;
        // Both ends are inclusive. The full width of 1000 splits at 500; with 100 columns cropped
        // on the left that is image column 400, so the left half is image 0 .. 399 from checkpoint
        // 100 .. 499.
        int firstImage, lastImage, firstCheckpoint;
    } cases[] = {{true, 400, 899, 500}, {false, 0, 399, 100}};
    for (const Case& c : cases) {
        PanoImage image(900, 3, pxBGRA8);
        fill(image, kBlended);
        image.srState.cropLeft = 100;
        c.right ? refreshRightHalf(&image, &checkpoint, true) : refreshLeftHalf(&image, &checkpoint, true);
        // With the size kept, the crop stays in place; the loop below also relies on this width to
        // stay inside the rows.
        ASSERT_EQ(image.width, 900);
        for (int x = 0; x < 900; ++x) {
            const bool copied = x >= c.firstImage && x <= c.lastImage;
            ASSERT_EQ(tag(image, x), copied ? kCheckpoint : kBlended) << c.right << " " << x;
            if (copied)
                ASSERT_EQ(column(image, x), c.firstCheckpoint + x - c.firstImage) << x;
        }
    }
}

TEST(WarpedHalves, CropsComeBackWithoutKeepSize)
{
    PanoImage checkpoint(800, 3, pxBGRA8);
    fill(checkpoint, kCheckpoint);
    {
        // Cropped 100 on the left and 50 on the right: the right refresh
        // gives back the right 50 columns and refreshes 400 .. 799.
        PanoImage image(650, 3, pxBGRA8);
        fill(image, kBlended);
        image.srState.cropLeft = 100;
        image.srState.cropRight = 50;
        refreshRightHalf(&image, &checkpoint, false);
        ASSERT_EQ(image.width, 700);
        EXPECT_EQ(image.srState.cropRight, 0);
        EXPECT_EQ(image.srState.cropLeft, 100);
        // Image column 299 is checkpoint column 399, the last of the left half, so it still holds
        // the number fill gave it.
        EXPECT_EQ(tag(image, 299), kBlended);
        EXPECT_EQ(column(image, 299), 299);
        EXPECT_EQ(tag(image, 300), kCheckpoint);
        EXPECT_EQ(column(image, 300), 400);
        EXPECT_EQ(column(image, 699), 799);
        // Then the left refresh gives back the left 100 columns.
        image.srState.outline[0][1][0] = 690;
        refreshLeftHalf(&image, &checkpoint, false);
        ASSERT_EQ(image.width, 800);
        EXPECT_EQ(image.srState.cropLeft, 0);
        // Coordinates move with the pixels: 100 columns return on the left, so 690 becomes 790.
        EXPECT_EQ(image.srState.outline[0][1][0], 790);
        for (int x : {0, 99, 100, 399})
            EXPECT_EQ(column(image, x), x) << x;
        EXPECT_EQ(tag(image, 399), kCheckpoint);
        // This pixel was image column 300 until the left columns came back.
        EXPECT_EQ(column(image, 400), 400); // the right half refreshed before
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 800; ++x)
                ASSERT_EQ(column(image, x, y), x) << x;
    }
}

TEST(WarpedHalves, CheckpointsThatDoNotFitLeaveThePixels)
{
    PanoImage image(900, 3, pxBGRA8);
    fill(image, kBlended);
    image.srState.cropLeft = 100;
    // The image needs a 1000 x 3 checkpoint (900 plus the crop of 100) in its own pixel format;
    // each of these breaks one condition: width, height or format.
    PanoImage narrow(999, 3, pxBGRA8), low(1000, 2, pxBGRA8), wide(1000, 3, pxBGRA16);
    for (PanoImage* c : {&narrow, &low})
        fill(*c, kCheckpoint);
    // The cast gives the null entry a pointer type, without which the list's element type cannot
    // be deduced.
    for (const PanoImage* c : {&narrow, &low, &wide, static_cast<PanoImage*>(nullptr)}) {
        refreshRightHalf(&image, c, true);
        refreshLeftHalf(&image, c, true);
        for (int x = 0; x < 900; ++x)
            ASSERT_EQ(tag(image, x), kBlended) << x;
    }
}

TEST(WarpedHalves, BothHalvesFromTheCheckpointFileRestoreTheWarpedPhotoExactly)
{
    testsupport::TempDir temp;
    const std::wstring path = temp.wpath() + L"w_wp_0.bmp";
    PanoImage warped(64, 8, pxBGRA8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = warped.line(y) + 4 * x;
            // The values vary with both column and row, so a pixel restored to the wrong place
            // shows up in the final comparison.
            p[0] = uint8_t(x * 3 + y);
            p[1] = uint8_t(x ^ (y * 7));
            p[2] = uint8_t(200 - x);
            p[3] = 0;
        }
    ASSERT_TRUE(BmpIO::saveAsRGBBMP(&warped, path.c_str()));

    PanoImage work(64, 8, pxBGRA8);
    for (int y = 0; y < 8; ++y)
        std::memcpy(work.line(y), warped.line(y), 64 * 4);
    // Leaves 48 columns, with the middle of the full width (32) at column 22.
    work.crop_left(10);
    work.crop_right(6);
    for (int y = 0; y < 8; ++y) // blends written into both halves
        for (int x = 0; x < work.width; ++x)
            work.line(y)[4 * x + 1] ^= 0x5A;
    // The backup describes the uncropped file, so its size is 64 x 8 and not that of the cropped
    // working image.
    work.secondBackup.path = path;
    work.secondBackup.isSourceFile = false;
    work.secondBackup.width = 64;
    work.secondBackup.height = 8;

    const std::unique_ptr<PanoImage> checkpoint = loadWarpedCheckpoint(&work, nullptr);
    ASSERT_TRUE(checkpoint);
    refreshRightHalf(&work, checkpoint.get(), false);
    refreshLeftHalf(&work, checkpoint.get(), false);
    // 48 + 6 + 10 columns; the comparison below reads 64 pixels from each row and needs them all.
    ASSERT_EQ(work.width, 64);
    EXPECT_EQ(work.srState.cropLeft, 0);
    EXPECT_EQ(work.srState.cropRight, 0);
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(std::memcmp(work.line(y), warped.line(y), 64 * 4), 0) << y;

    // A checkpoint that cannot be read is no checkpoint.
    work.secondBackup.path = temp.wpath() + L"missing.bmp";
    // Only the path has changed since the successful load, so the missing file alone accounts for
    // the null result.
    EXPECT_FALSE(loadWarpedCheckpoint(&work, nullptr));
}

} // namespace
