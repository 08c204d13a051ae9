// The built-in hotspot pictures: every path of the resource tree exists with
// its pixel size, each sprite sheet is one column of frames matching the
// sprite table and draws something in every frame, and each preview is a
// picture of its own. With ZENTREL_SCREENSHOT_DIR set, a contact sheet of
// all of them (sheets shown by their first frames side by side) is written
// there to be looked at.
#include "project/Hotspots.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

using namespace kvl;

namespace {

// Two hand-written tables, one of single pictures and one of sprite sheets, drive these tests,
// which load each picture by path from the Qt resource tree. A sheet's numbers are compared with
// both its image and Hotspots::animProperties, so a changed sheet has to agree in all three
// places. A walk through the resource folders then counts what is really there, which catches a
// picture that has no row. The last test reuses both tables to lay the pictures out on one image.
// The fixture constructs a Hotspots object before each test, ahead of the first load.
struct Picture {
    const char* path;
    int width, height;
};

// The static symbols and map markers.
const Picture kStatic[] = {
    {":/hotspots/BMPS/hotspots/arrow1.png", 96, 68},
    {":/hotspots/BMPS/hotspots/1x/arrow_3d_up.png", 96, 60},
    {":/hotspots/BMPS/hotspots/2x/arrow_3d_up_2x.png", 192, 120},
    {":/hotspots/BMPS/hotspots/1x/arrow_3d_left.png", 96, 54},
    {":/hotspots/BMPS/hotspots/2x/arrow_3d_left_2x.png", 192, 108},
    {":/hotspots/BMPS/hotspots/1x/arrow_3d_right.png", 96, 54},
    {":/hotspots/BMPS/hotspots/2x/arrow_3d_right_2x.png", 191, 107},
    {":/hotspots/BMPS/hotspots/1x/arrow_3d_down.png", 96, 68},
    {":/hotspots/BMPS/hotspots/2x/arrow_3d_down_2x.png", 192, 136},
    {":/hotspots/BMPS/hotspots/1x/circle.png", 96, 96},
    {":/hotspots/BMPS/hotspots/2x/circle_2x.png", 192, 192},
    {":/hotspots/BMPS/hotspots/1x/circle_up.png", 96, 56},
    {":/hotspots/BMPS/hotspots/2x/circle_up_2x.png", 192, 111},
    {":/hotspots/BMPS/hotspots/1x/circle_left.png", 96, 56},
    {":/hotspots/BMPS/hotspots/2x/circle_left_2x.png", 192, 111},
    {":/hotspots/BMPS/hotspots/1x/circle_right.png", 96, 56},
    {":/hotspots/BMPS/hotspots/2x/circle_right_2x.png", 192, 111},
    {":/hotspots/BMPS/hotspots/1x/circle_down.png", 96, 56},
    {":/hotspots/BMPS/hotspots/2x/circle_down_2x.png", 192, 111},
    {":/hotspots/BMPS/hotspots/1x/info_white.png", 96, 96},
    {":/hotspots/BMPS/hotspots/2x/info_white_2x.png", 192, 192},
    {":/hotspots/BMPS/hotspots/1x/info_blue.png", 96, 96},
    {":/hotspots/BMPS/hotspots/2x/info_blue_2x.png", 192, 192},
    {":/hotspots/BMPS/hotspots/1x/marker_white.png", 41, 64},
    {":/hotspots/BMPS/hotspots/2x/marker_white_2x.png", 81, 128},
    {":/hotspots/BMPS/hotspots/1x/marker_white_shadow.png", 64, 64},
    {":/hotspots/BMPS/hotspots/2x/marker_white_shadow_2x.png", 128, 128},
    {":/hotspots/BMPS/hotspots/1x/marker_red.png", 41, 64},
    {":/hotspots/BMPS/hotspots/2x/marker_red_2x.png", 81, 128},
    {":/hotspots/BMPS/hotspots/1x/marker_green.png", 41, 64},
    {":/hotspots/BMPS/hotspots/2x/marker_green_2x.png", 81, 128},
    {":/hotspots/BMPS/hotspots/1x/marker_blue.png", 41, 64},
    {":/hotspots/BMPS/hotspots/2x/marker_blue_2x.png", 81, 128},
    {":/hotspots/BMPS/hotspots/1x/marker_yellow.png", 41, 64},
    {":/hotspots/BMPS/hotspots/2x/marker_yellow_2x.png", 81, 128},
    {":/hotspots/BMPS/hotspots/1x/spot_white.png", 76, 76},
    {":/hotspots/BMPS/hotspots/2x/spot_white_2x.png", 152, 152},
    {":/hotspots/BMPS/hotspots/1x/spot_red.png", 76, 76},
    {":/hotspots/BMPS/hotspots/2x/spot_red_2x.png", 152, 152},
    {":/hotspots/BMPS/hotspots/1x/spot_green.png", 76, 76},
    {":/hotspots/BMPS/hotspots/2x/spot_green_2x.png", 152, 152},
    {":/hotspots/BMPS/hotspots/1x/spot_blue.png", 76, 76},
    {":/hotspots/BMPS/hotspots/2x/spot_blue_2x.png", 152, 152},
    {":/hotspots/BMPS/hotspots/1x/spot_yellow.png", 76, 76},
    {":/hotspots/BMPS/hotspots/2x/spot_yellow_2x.png", 152, 152},
    {":/marker/BMPS/hotspots/marker/marker_redorange.png", 61, 96},
    {":/marker/BMPS/hotspots/marker/marker_lima.png", 61, 96},
};

// One row describes a sheet and its preview. The preview has its own size because it need not
// match a frame: the 1x rings have frames of 64 x 64 but a preview of 68 x 68.
struct Sheet {
    const char* path; // under ":/anims/BMPS/animations/"
    // The sheet size is stated separately from the frame size and count so that the test can check
    // one against the other: for the 1x rings, 32 frames of 64 rows give 2048. The last number,
    // rest, is a frame index counted from 0.
    int sheetWidth, sheetHeight, previewWidth, previewHeight, frameWidth, frameHeight, frames, rest;
};

const Sheet kSheets[] = {
    {"1x/circles.png", 64, 1472, 64, 64, 64, 64, 23, 0},
    {"2x/circles_2x.png", 128, 2944, 128, 128, 128, 128, 23, 0},
    {"1x/rings.png", 64, 2048, 68, 68, 64, 64, 32, 9},
    {"2x/rings_2x.png", 128, 4096, 126, 128, 128, 128, 32, 9},
    {"1x/perspectiveArrow.png", 102, 1344, 110, 50, 102, 42, 32, 10},
    {"2x/perspectiveArrow2x.png", 204, 2688, 220, 100, 204, 84, 32, 10},
    {"1x/runningArrowLeft.png", 72, 1088, 76, 38, 72, 34, 32, 14},
    {"2x/runningArrowLeft2x.png", 144, 2176, 136, 68, 144, 68, 32, 14},
    {"1x/runningArrowRight.png", 72, 1088, 76, 38, 72, 34, 32, 14},
    {"2x/runningArrowRight2x.png", 144, 2176, 136, 68, 144, 68, 32, 14},
};

QString sheetPath(const Sheet& s) { return QStringLiteral(":/anims/BMPS/animations/") + QLatin1String(s.path); }
// Cuts the four characters of ".png" and appends the new ending, so "1x/circles.png" leads to
// "1x/circles-preview.png". A sheet path with an extension of another length would be cut in the
// wrong place.
QString previewPath(const Sheet& s)
{
    const QString p = sheetPath(s);
    return p.left(p.size() - 4) + QStringLiteral("-preview.png");
}

// Pixels of a part of the picture that are not fully transparent.
int drawnPixels(const QImage& image, const QRect& part)
{
    int n = 0;
    // QRect's bottom and right are the last row and column inside it, hence the <= in both loops:
    // a part at y 64 with height 64 ends at row 127. The part has to lie within the image.
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x) n += qAlpha(image.pixel(x, y)) > 0;
    return n;
}

class HotspotPictures : public ::testing::Test {
protected:
    // The object is destroyed as soon as SetUp returns, so the tests depend on what constructing
    // it leaves in place for the whole program.
    void SetUp() override { Hotspots registersTheTree; }
};

TEST_F(HotspotPictures, EveryStaticPictureHasItsSize)
{
    ASSERT_EQ(std::size(kStatic), 47u);
    for (const Picture& p : kStatic) {
        SCOPED_TRACE(p.path);
        const QImage image(QString::fromLatin1(p.path));
        // A picture that fails to load ends the whole test here, since the pixel reads below need
        // a real image. The trace above puts its path into the failure message.
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(p.width, p.height));
        EXPECT_TRUE(image.hasAlphaChannel());
        // More than a tenth of the area has to be drawn, in whole numbers: 96 x 68 is 6528 pixels,
        // so at least 653 must show something.
        EXPECT_GT(drawnPixels(image, image.rect()), p.width * p.height / 10);
        // A picture drawn on clear ground: its corner is see-through.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    }
}

TEST_F(HotspotPictures, SheetsAreColumnsOfDrawnFramesWithAPreview)
{
    for (const Sheet& s : kSheets) {
        SCOPED_TRACE(s.path);
        const QImage sheet(sheetPath(s));
        ASSERT_FALSE(sheet.isNull());
        EXPECT_EQ(sheet.size(), QSize(s.sheetWidth, s.sheetHeight));
        EXPECT_EQ(s.sheetWidth, s.frameWidth);
        EXPECT_EQ(s.sheetHeight, s.frames * s.frameHeight);
        // The sprite table is keyed by the full resource path as a wide string, so the row's short
        // path has to go through sheetPath first.
        const spriteSheetProperties& table = Hotspots::animProperties.at(sheetPath(s).toStdWString());
        EXPECT_EQ(table.frameWidth, s.frameWidth);
        EXPECT_EQ(table.frameHeight, s.frameHeight);
        EXPECT_EQ(table.frameCount, s.frames);
        EXPECT_EQ(table.startFrame, s.rest);
        // Frame k starts at row k * frameHeight; frame 9 of the 1x rings covers rows 576 to 639.
        for (int k = 0; k < s.frames; ++k)
            EXPECT_GT(drawnPixels(sheet, QRect(0, k * s.frameHeight, s.frameWidth, s.frameHeight)), 0) << k;
        const QImage preview(previewPath(s));
        ASSERT_FALSE(preview.isNull());
        EXPECT_EQ(preview.size(), QSize(s.previewWidth, s.previewHeight));
        EXPECT_GT(drawnPixels(preview, preview.rect()), 0);
    }
}

// The tree holds the 67 pictures and nothing else.
TEST_F(HotspotPictures, TheTreeHoldsSixtySevenPictures)
{
    int count = 0;
    // None of the three roots lies inside another, so no file is counted twice.
    for (const char* root : {":/hotspots/BMPS/hotspots", ":/anims/BMPS/animations", ":/marker/BMPS/hotspots/marker"}) {
        QStringList stack{QString::fromLatin1(root)};
        while (!stack.isEmpty()) {
            const QDir dir(stack.takeLast());
            // Folders are listed too, to reach the 1x and 2x levels. Leaving out the dot entries
            // keeps the walk going downwards only.
            for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
                if (f.isDir()) {
                    stack.append(f.filePath());
                } else {
                    EXPECT_TRUE(f.fileName().endsWith(QLatin1String(".png"))) << f.filePath().toStdString();
                    ++count;
                }
            }
        }
    }
    // The 47 single pictures plus a sheet and a preview for each of the ten sheet rows. Adding a
    // picture means changing this number, the one in ContactSheet and a table.
    EXPECT_EQ(count, 67);
}

TEST_F(HotspotPictures, ContactSheet)
{
    const QByteArray folder = qgetenv("ZENTREL_SCREENSHOT_DIR");
    std::vector<QImage> cells;
    for (const Picture& p : kStatic) cells.emplace_back(QString::fromLatin1(p.path));
    for (const Sheet& s : kSheets) {
        // A sheet by its first six frames side by side, then its preview.
        const QImage sheet(sheetPath(s));
        QImage row(s.frameWidth * 6, s.frameHeight, QImage::Format_ARGB32);
        // A new QImage has undefined pixels, and the frames are blended over them, so the row has
        // to be cleared first.
        row.fill(Qt::transparent);
        QPainter p(&row);
        for (int k = 0; k < 6; ++k)
            p.drawImage(k * s.frameWidth, 0, sheet.copy(0, k * s.frameHeight, s.frameWidth, s.frameHeight));
        // Painting on the row has to be finished before it is copied into the cells.
        p.end();
        cells.push_back(row);
        cells.emplace_back(previewPath(s));
    }
    ASSERT_EQ(cells.size(), 67u);
    // The check comes this late so that the composition above also runs when no folder is set.
    if (folder.isEmpty()) return;
    constexpr int kWidth = 1400, kGap = 8;
    int x = kGap, y = kGap, rowHeight = 0;
    std::vector<QPoint> at;
    for (const QImage& c : cells) {
        // Cells fill a row from the left and wrap when the next one and its gap would pass the
        // width. The first nine cells bring x to 1327; circle.png would need 1327 + 96 + 8 = 1431,
        // so it starts a new row at y = 8 + 136 + 8 = 152, 136 being the tallest cell so far.
        if (x + c.width() + kGap > kWidth) {
            x = kGap;
            y += rowHeight + kGap;
            rowHeight = 0;
        }
        // Positions are collected first, index for index with the cells, because the height of the
        // final image is known only after the last one is placed.
        at.emplace_back(x, y);
        x += c.width() + kGap;
        rowHeight = std::max(rowHeight, c.height());
    }
    // Here y is still the top of the last row, so that row's height and a closing gap are added.
    QImage sheet(kWidth, y + rowHeight + kGap, QImage::Format_RGB32);
    sheet.fill(QColor(0x7a, 0x8a, 0x9a));
    QPainter p(&sheet);
    for (size_t i = 0; i < cells.size(); ++i) p.drawImage(at[i], cells[i]);
    p.end();
    QDir().mkpath(QString::fromLocal8Bit(folder));
    EXPECT_TRUE(sheet.save(QString::fromLocal8Bit(folder) + QStringLiteral("/hotspot-pictures.png")));
}

} // namespace

int main(int argc, char** argv)
{
    // Qt takes its own options out of the arguments first, and Google Test then reads what is
    // left. The application object outlives all the tests.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
