// The shared thumbnail pictures: fitting and centring by nearest neighbour,
// no-data and masked pixels showing the background for every pixel type,
// images without pixels, pixels left exactly as sampled without colour
// management, and the mask editor's numbered cells with and without the
// mask star.
#include "dialogs/MaskDialog.h"

#include "core/PanoImage.h"
#include "core/Pixel.h"

#include "DialogDriver.h"

#include <QIcon>
#include <QImage>
#include <QTableWidget>
#include <QTableWidgetItem>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace kvl;

namespace {

constexpr uint32_t kBackground = 0xFF123456u;

// An 8-bit image whose pixel (x, y) is opaque with B = x, G = y, R = 7.
std::unique_ptr<PanoImage> gradient(int w, int h)
{
    auto image = std::make_unique<PanoImage>(w, h, pxBGRA8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = image->line(y) + x * 4;
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = 7;
            p[3] = 0;
        }
    return image;
}

TEST(ThumbnailPictures, WideImageIsFittedAndCentredByNearestNeighbour)
{
    dialogtest::application();
    auto image = gradient(400, 100);
    QImage picture(80, 76, QImage::Format_ARGB32);
    MaskDialog::createThumbImage(nullptr, image.get(), picture, kBackground);
    // f = 0.2: drawn 80 x 20 from row 28, source pixel (x / f, y / f).
    const double f = std::min(76.0 / 100.0, 80.0 / 400.0);
    for (int y = 0; y < 76; ++y) {
        const bool inside = y >= 28 && y < 48;
        for (int x = 0; x < 80; ++x) {
            const uint32_t sx = uint8_t(int(x / f)), sy = uint8_t(int((y - 28) / f));
            const uint32_t expected = inside ? 0xFF000000u | 7u << 16 | sy << 8 | sx : kBackground;
            ASSERT_EQ(picture.pixel(x, y), expected) << x << "," << y;
        }
    }
    // Without colour management the source stays unchanged too.
    EXPECT_EQ(image->line(99)[399 * 4], uint8_t(399 & 0xFF));
}

TEST(ThumbnailPictures, ImageWithoutPixelsLeavesTheBackgroundOnly)
{
    dialogtest::application();
    auto image = gradient(40, 30);
    image->freeMemory();
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(0u);
    MaskDialog::createThumbImage(nullptr, image.get(), picture, 0x00FFFFFFu);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_EQ(picture.pixel(x, y), 0x00FFFFFFu);
}

// One 2 x 1 image per pixel type: a coloured pixel and one without data.
TEST(ThumbnailPictures, EveryPixelTypeShowsColoursAndBackgroundForNoData)
{
    dialogtest::application();
    struct Case {
        tPixelType type;
        uint32_t expected;
    };
    const Case cases[] = {{pxBGRA8, 0xFF806040u}, {pxBGRA16, 0xFF806040u}, {pxBGRAHalf, 0xFF806040u},
                          {pxBGRAFloat, 0xFF806040u}, {pxGrey8, kBackground}};
    for (const Case& c : cases) {
        PanoImage image(2, 1, c.type);
        uint8_t* row = image.line(0);
        switch (c.type) {
        case pxBGRA8: {
            const uint8_t px[8] = {0x40, 0x60, 0x80, 0x00, 1, 2, 3, 0xFF};
            std::memcpy(row, px, sizeof px);
            break;
        }
        case pxBGRA16: {
            const uint16_t px[8] = {0x40AA, 0x60AA, 0x80AA, 0x00FF, 1, 2, 3, 0xFF00};
            std::memcpy(row, px, sizeof px);
            break;
        }
        case pxBGRAHalf: {
            const half px[8] = {half(0x40 / 255.f), half(0x60 / 255.f), half(0x80 / 255.f), half(1.f),
                                half(1.f),          half(1.f),          half(1.f),          half(0.f)};
            std::memcpy(row, px, sizeof px);
            break;
        }
        case pxBGRAFloat: {
            const float px[8] = {0x40 / 255.f, 0x60 / 255.f, 0x80 / 255.f, 1.f, 1.f, 1.f, 1.f, -1.f};
            std::memcpy(row, px, sizeof px);
            break;
        }
        default:
            std::memset(row, 0x55, 2);
        }
        QImage picture(2, 1, QImage::Format_ARGB32);
        MaskDialog::createThumbImage(nullptr, &image, picture, kBackground);
        EXPECT_EQ(picture.pixel(0, 0), c.expected) << "type " << c.type;
        EXPECT_EQ(picture.pixel(1, 0), kBackground) << "type " << c.type << ": no data";
    }
}

TEST(ThumbnailPictures, MaskedPixelsShowTheBackground)
{
    dialogtest::application();
    auto image = gradient(10, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 5; x < 10; ++x) image->line(y)[x * 4 + 3] = 0xFF;
    QImage picture(10, 10, QImage::Format_ARGB32);
    MaskDialog::createThumbImage(nullptr, image.get(), picture, kBackground);
    EXPECT_EQ(picture.pixel(4, 3), 0xFF070304u);
    EXPECT_EQ(picture.pixel(5, 3), kBackground);
    EXPECT_EQ(picture.pixel(9, 9), kBackground);
}

TEST(ThumbnailPictures, MaskEditorCellsCarryNumberAndStarForMaskedImages)
{
    dialogtest::application();
    QTableWidget table;
    table.setIconSize(QSize(80, 76));
    MaskDialog dialog(nullptr, nullptr);
    auto image = gradient(400, 100);
    std::unique_ptr<QTableWidgetItem> plain(dialog.createThumbItem(image.get(), QStringLiteral("a.jpg"), &table, 7, false));
    std::unique_ptr<QTableWidgetItem> masked(dialog.createThumbItem(image.get(), QStringLiteral("b.jpg"), &table, 7, true));
    EXPECT_EQ(plain->toolTip(), QStringLiteral("a.jpg"));
    EXPECT_EQ(plain->text(), QString());
    EXPECT_EQ(plain->type(), 0);
    const QImage a = plain->icon().pixmap(80, 76).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage b = masked->icon().pixmap(80, 76).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(a.size(), QSize(80, 76));
    // The number sits top left (x from 4 = 80 - 76): white text over the background.
    bool white = false;
    for (int y = 0; y < 20 && !white; ++y)
        for (int x = 4; x < 20; ++x)
            if (a.pixel(x, y) == 0xFFFFFFFFu) white = true;
    EXPECT_TRUE(white) << "no number drawn";
    // Only the masked cell differs, and only at its right edge (the star).
    int differing = 0, leftOfStar = 0;
    for (int y = 0; y < 76; ++y)
        for (int x = 0; x < 80; ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                ++differing;
                if (x < 60) ++leftOfStar;
            }
    EXPECT_GT(differing, 0);
    EXPECT_EQ(leftOfStar, 0);
    // The picture itself: the background outside the image's rows.
    EXPECT_EQ(a.pixel(40, 70), kMaskThumbBackground);
}

} // namespace
