// The image information table: the four fixed rows from the working and the
// full image, bits per channel from the pixel layout (float images too), the
// bold grey EXIF header and every tag as Latin-1 in the store's order.
#include "dialogs/PicInfoDialog.h"

#include "DialogDriver.h"

#include "core/Config.h"
#include "core/PanoImage.h"
#include "core/Pixel.h"
#include "imageio/ColorManagement.h"
#include "imageio/ExifInfo.h"
#include "project/InputImage.h"
#include "project/PanoramaDocumentSupport.h"
#include "project/PanoramaProject.h"

#include <QDir>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// An index outside the table is invalid and gives an empty string, so a missing row shows up as a
// failed text comparison instead of a crash.
QString cell(QStandardItemModel* model, int row, int column) { return model->index(row, column).data().toString(); }

// A shown, filled dialog for the image (non-modal, so the test reads it).
std::unique_ptr<PicInfoDialog> shown(kvl::InputImage* image)
{
    dialogtest::application();
    auto dialog = std::make_unique<PicInfoDialog>(nullptr);
    // The image goes in before show(), because a dialog without one closes at once. The dialog
    // gets a plain pointer, so the image has to outlive it; the tests get this by declaring the
    // image before the dialog.
    dialog->image = image;
    dialog->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    return dialog;
}

// A photo: a working copy of 100 x 50 and the full image of 400 x 200 in
// the given pixel type.
std::unique_ptr<kvl::InputImage> photo(kvl::tPixelType fullType)
{
    auto image = std::make_unique<kvl::InputImage>();
    // The working copy and the full image differ in size on purpose: a size row built from the
    // wrong one would read 100x50 instead of 400x200.
    image->workImage = new kvl::PanoImage(100, 50, kvl::pxBGRA8);
    // The path holds a character outside ASCII, so a lossy conversion from the wide string would
    // show in the file name row.
    image->workImage->_fileInfo.path = L"/fotos/Stra\u00dfe/img01.jpg";
    image->image = new kvl::PanoImage(400, 200, fullType);
    return image;
}

TEST(PicInfoDialogTest, FixedRowsUseTheFullImageAndItsPixelLayout)
{
    struct Case {
        kvl::tPixelType type;
        const char* depth;
    };
    // The depth counts bits per channel, not per pixel: three and four channels of one byte both
    // give 8. A half float takes two bytes and gives 16, a float takes four and gives 32.
    const Case cases[] = {
        {kvl::pxBGRA8, "8 Bit/Kanal"},        {kvl::pxBGR8, "8 Bit/Kanal"},
        {kvl::pxBGRA16, "16 Bit/Kanal"},      {kvl::pxBGRAHalf, "16 Bit/Kanal"},
        {kvl::pxBGRAFloat, "32 Bit/Kanal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        auto image = photo(c.type);
        auto dialog = shown(image.get());
        QStandardItemModel* model = dialog->model();
        ASSERT_EQ(dialog->treeView->model(), model);
        ASSERT_EQ(model->rowCount(), 4) << "no EXIF part and no profile row";
        EXPECT_EQ(cell(model, 0, 0), QString::fromUtf8("Dateiname"));
        EXPECT_EQ(cell(model, 0, 1), QString::fromUtf8("/fotos/Straße/img01.jpg"));
        EXPECT_EQ(cell(model, 1, 0), QString::fromUtf8("Dateityp"));
        // The escaped backslash makes this the three characters n\a, not n/a.
        EXPECT_EQ(cell(model, 1, 1), QString::fromLatin1("n\\a")) << "no format id";
        EXPECT_EQ(cell(model, 2, 0), QString::fromUtf8("Bildgröße"));
        EXPECT_EQ(cell(model, 2, 1), QString::fromUtf8("400x200 Pixel"));
        EXPECT_EQ(cell(model, 3, 0), QString::fromUtf8("Farbtiefe"));
        EXPECT_EQ(cell(model, 3, 1), QString::fromUtf8(c.depth));
    }
}

TEST(PicInfoDialogTest, AnImportedPanoramaIsSizedByItsWorkingImage)
{
    // Only the working image is set here, so size and depth have to come from it: 80x40, and 16
    // bits from its own pixel type.
    auto image = std::make_unique<kvl::InputImage>();
    image->workImage = new kvl::PanoImage(80, 40, kvl::pxBGRA16);
    auto dialog = shown(image.get());
    EXPECT_EQ(cell(dialog->model(), 2, 1), QString::fromUtf8("80x40 Pixel"));
    EXPECT_EQ(cell(dialog->model(), 3, 1), QString::fromUtf8("16 Bit/Kanal"));
}

TEST(PicInfoDialogTest, ExifTagsFollowABoldGreyHeader)
{
    for (const bool dark : {false, true}) {
        // The theme is set before the dialog is built, because the header's brush is chosen while
        // the table is filled. Each pass therefore makes a new dialog.
        kvl::globalConfig.darkTheme = dark;
        auto image = photo(kvl::pxBGRA8);
        image->metadata.exif = new kvl::ExifInfo;
        // \xe9 is one Latin-1 byte and not valid UTF-8 here, so decoding the value as UTF-8 would
        // spoil it. The space after it also ends the hex escape, which would otherwise swallow
        // further hex digits.
        const char* const tags[][2] = {{"Make", "Caf\xe9 Kamera"}, {"Model", "Z-1"}, {"FNumber", "f/8"}};
        for (const auto& t : tags) {
            kvl::_exif_tag_info tag;
            tag.name = t[0];
            tag.value = t[1];
            image->metadata.exif->tags.push_back(tag);
        }
        auto dialog = shown(image.get());
        QStandardItemModel* model = dialog->model();
        // Four fixed rows, the header in row 4 and three tags in rows 5 to 7 make eight.
        ASSERT_EQ(model->rowCount(), 8);
        EXPECT_EQ(cell(model, 4, 0), QString::fromUtf8("EXIF Daten"));
        EXPECT_TRUE(cell(model, 4, 1).isEmpty());
        for (int column = 0; column < 2; ++column) {
            // The second header cell has no text but still needs an item of its own, or the grey
            // bar would stop after the first column.
            QStandardItem* header = model->item(4, column);
            EXPECT_TRUE(header->font().bold());
            EXPECT_EQ(header->background().color(), QColor(dark ? Qt::darkGray : Qt::lightGray));
            EXPECT_EQ(header->background().style(), Qt::SolidPattern);
        }
        EXPECT_EQ(cell(model, 5, 0), QString::fromUtf8("Make"));
        EXPECT_EQ(cell(model, 5, 1), QString::fromUtf8("Café Kamera")) << "tags are Latin-1";
        EXPECT_EQ(cell(model, 7, 0), QString::fromUtf8("FNumber"));
        EXPECT_EQ(cell(model, 7, 1), QString::fromUtf8("f/8"));
        EXPECT_FALSE(model->item(5, 0)->font().bold());
    }
    // The configuration is global and outlives this test, so the light theme is put back for the
    // tests that follow.
    kvl::globalConfig.darkTheme = false;
}

// The project's working profile shows only while colour management is on;
// the EXIF part then starts one row further down.
TEST(PicInfoDialogTest, ProfileRowFollowsColourManagement)
{
    kvl::PanoramaProject record{8};
    // The document is given the address of the record, so the record is declared first and
    // destroyed last.
    testdoc::TestDocument document{&record, kvl::panoSingleRow, L"Profil"};
    ASSERT_NE(document.colorManagement, nullptr);
    // The switch is a static shared by the whole test program; its value is kept here and put back
    // at the end.
    const bool enabledBefore = kvl::ColorManagement::cmsEnabled;
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        kvl::ColorManagement::cmsEnabled = enabled;
        auto image = photo(kvl::pxBGRA8);
        image->metadata.exif = new kvl::ExifInfo;
        // A tag with neither name nor value still takes a row, which the row count below relies
        // on.
        image->metadata.exif->tags.push_back(kvl::_exif_tag_info{});
        dialogtest::application();
        PicInfoDialog dialog(nullptr);
        dialog.image = image.get();
        // The project has to be set before show() as well, so this test builds the dialog itself
        // instead of calling shown().
        dialog.project = &document;
        dialog.show();
        QStandardItemModel* model = dialog.model();
        const int exifRow = enabled ? 5 : 4;
        // The header and one tag follow the fixed part: 5 + 2 = 7 rows with the profile row, 4 + 2
        // = 6 without it.
        ASSERT_EQ(model->rowCount(), exifRow + 2);
        if (enabled) {
            EXPECT_EQ(cell(model, 4, 0), QString::fromUtf8("Farbprofil"));
            EXPECT_EQ(cell(model, 4, 1).toStdWString(),
                      kvl::ColorManagement::getProfileInfo(document.colorManagement->workingProfile,
                                                           cmsInfoDescription));
        }
        EXPECT_EQ(cell(model, exifRow, 0), QString::fromUtf8("EXIF Daten"));
    }
    kvl::ColorManagement::cmsEnabled = enabledBefore;
}

TEST(PicInfoDialogTest, WithoutAnImageTheDialogClosesAtOnce)
{
    dialogtest::application();
    PicInfoDialog dialog(nullptr);
    // exec() has to return by itself, since nothing here would close the dialog. The view without
    // a model shows that the table was not filled.
    EXPECT_EQ(dialog.exec(), int(QDialog::Rejected));
    EXPECT_EQ(dialog.treeView->model(), nullptr);
}

TEST(PicInfoDialogTest, OkClosesAndTitle)
{
    auto image = photo(kvl::pxBGRA8);
    auto dialog = shown(image.get());
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Bildinformation"));
    EXPECT_EQ(dialog->OkButton->text(), QString::fromUtf8("Ok"));
    QTest::mouseClick(dialog->OkButton, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
}

// Grabs a filled dialog into ZENTREL_SCREENSHOT_DIR when it is set.
TEST(PicInfoDialogTest, Screenshot)
{
    auto image = photo(kvl::pxBGRA16);
    image->metadata.exif = new kvl::ExifInfo;
    const char* const tags[][2] = {{"Make", "Zentrel Testkamera"},
                                   {"Model", "Z-1"},
                                   {"DateTimeOriginal", "2026:12:12 18:00:00"},
                                   {"FocalLength", "18.0 mm"},
                                   {"ExposureTime", "1/250 s"}};
    for (const auto& t : tags) {
        kvl::_exif_tag_info tag;
        tag.name = t[0];
        tag.value = t[1];
        image->metadata.exif->tags.push_back(tag);
    }
    auto dialog = shown(image.get());
    const QPixmap picture = dialog->grab();
    EXPECT_FALSE(picture.isNull());
    const QString dir = qEnvironmentVariable("ZENTREL_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        // Saving does not create folders, so the directory named by the variable must already
        // exist. Without the variable the test still checks that the dialog can be drawn.
        EXPECT_TRUE(picture.save(QDir(dir).filePath("PicInfoDialog.png")));
    }
}

} // namespace
