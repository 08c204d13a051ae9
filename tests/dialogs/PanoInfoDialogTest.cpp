// The panorama properties table: its rows in order for a stitched row, a
// document and an imported panorama; counts and sizes that must not wrap or
// round the wrong way; the closed row's copy of its first photo; the bold
// file header; and the clipboard text with and without a project name.
#include "dialogs/PanoInfoDialog.h"

#include "DialogDriver.h"

#include "core/Config.h"
#include "core/ExposureCorrection.h"
#include "core/ImageDistortion.h"
#include "core/PanoImage.h"
#include "imageio/ColorManagement.h"
#include "project/InputImage.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"

#include <QApplication>
#include <QClipboard>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

using kvl::singlerow::PanoramaSingleRow;

namespace {

// A project whose document has width x height pixels and the given photos,
// each a 400 x 300 working copy named /fotos/imgNN.jpg.
struct Project {
    // Tests declare the Project before the dialog, so it is destroyed after the dialog that shows
    // it.
    kvl::PanoramaProject project;
    PanoramaSingleRow* doc = nullptr;

    Project(kvl::tPanoramaType type, int width, int height, int photos, const wchar_t* name = L"")
    {
        // Gives the options their defaults first; a test then sets only the values it is about.
        project.options.initConfig();
        doc = new PanoramaSingleRow(&project, type, name);
        project.document = doc;
        doc->width = width;
        doc->height = height;
        for (int i = 0; i < photos; ++i) {
            auto* in = new kvl::InputImage();
            // The 8-bit working copies give the depth row its "8 Bit/Kanal" as long as the
            // document has neither a result nor the highBitDepth flag.
            in->workImage = new kvl::PanoImage(400, 300, kvl::pxBGRA8);
            // The number starts at 1 and is padded to two digits, so i = 0 gives img01.jpg.
            in->workImage->_fileInfo.path = QString("/fotos/img%1.jpg").arg(i + 1, 2, 10, QChar('0')).toStdWString();
            doc->images.push_back(in);
        }
    }
};

std::unique_ptr<PanoInfoDialog> shown(kvl::PanoramaBase* project)
{
    dialogtest::application();
    auto dialog = std::make_unique<PanoInfoDialog>(nullptr);
    // Must be set before show(): a dialog shown without a project closes itself. The wait for
    // exposure lets the callers read the table and click in a window that is really up.
    dialog->project = project;
    dialog->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    return dialog;
}

// label -> value of every row, in order.
std::vector<std::pair<QString, QString>> table(PanoInfoDialog& dialog)
{
    std::vector<std::pair<QString, QString>> rows;
    QStandardItemModel* m = dialog.model();
    // A dialog without a model yields an empty list instead of a crash.
    for (int r = 0; m && r < m->rowCount(); ++r)
        rows.emplace_back(m->index(r, 0).data().toString(), m->index(r, 1).data().toString());
    return rows;
}

// Returns the first row whose label matches exactly. The marker for an absent row differs from an
// empty value, which the file header row really has.
QString valueOf(PanoInfoDialog& dialog, const char* label)
{
    for (const auto& row : table(dialog))
        if (row.first == QString::fromUtf8(label)) return row.second;
    return QStringLiteral("<missing>");
}

TEST(PanoInfoDialogTest, AStitchedRowListsEveryRowInOrder)
{
    Project p(kvl::panoSingleRow, 4000, 2000, 2);
    p.project.state.stage = 12;
    p.project.options.config.focalLength = 24.5;
    p.project.options.config.spherical = true;
    // Left, right, lower and upper angle. The width is 120.5 - 0 = 120.50°, the height 30 -
    // (-20.25) = 50.25°, and the last two also appear as the range.
    p.doc->section = {0.0, 120.5, -20.25, 30.0};
    auto* lens = new kvl::ZTRegistration::ImageDistortion();
    lens->a = 0.01;
    lens->b = -0.02;
    // The photos are 400 x 300, so the landscape shift is the one to show, as 0.5000 in the x
    // place. The portrait value 9.0 is there to be noticed if the wrong pair is picked.
    lens->shiftLandscape[0] = 0.5;
    lens->shiftPortrait[0] = 9.0;
    p.doc->images[0]->projection.distortion = lens;
    auto* exposure = new kvl::ZTRegistration::ExposureCorrection();
    exposure->vignetting = true;
    // Only v1 is changed; the 0.1000 expected for v2 and v3 is what a new ExposureCorrection
    // starts with.
    exposure->vig1 = 0.125;
    p.doc->images[0]->projection.exposure = exposure;

    const bool cms = kvl::ColorManagement::cmsEnabled;
    // A process-wide switch, turned off only while the dialog is built and then put back. Without
    // it the table has no profile row and the file header sits at index 14.
    kvl::ColorManagement::cmsEnabled = false;
    auto dialog = shown(p.doc);
    kvl::ColorManagement::cmsEnabled = cms;
    // 4000 x 2000 gives 8,000,000 pixels; at three bytes each that is 24,000,000 bytes, and
    // divided by 1,048,576 it becomes 22.89 MB.
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"Panorama fertiggestellt", "ja"},
        {"Größe (Pixel)", "4000x2000"},
        {"Anzahl Pixel", "8.00 Mio"},
        {"Dateigröße unkomprimiert", "22.89 MB"},
        {"Brennweite", "24.50 mm"},
        {"Horizontaler Bildwinkel (HFOV)", "120.50°"},
        {"Vertikaler Bildwinkel (VFOV)", "50.25°"},
        {"Bereich vertikales Sichtfeld", "-20.25 bis 30.00°"},
        {"Objektiv-Parameter [a,b,c,d,x,y]", "[0.0100, -0.0200, 0.0000, 0.0000, 0.5000, 0.0000]"},
        {"Vignettierungsparameter [v1,v2,v3]", "[0.1250, 0.1000, 0.1000]"},
        {"Verwendete Bilder", "2"},
        {"Farbtiefe", "8 Bit/Kanal (integer)"},
        {"Projektion", "Sphärisch"},
        {"Seitenverhältnis", "2.00:1.0"},
        {"Dateinamen Einzelbilder", ""},
        {"  Bild 1", "/fotos/img01.jpg"},
        {"  Bild 2", "/fotos/img02.jpg"},
    };
    const auto rows = table(*dialog);
    // Fatal because the loop below indexes expected with the row numbers of the table.
    ASSERT_EQ(rows.size(), expected.size()) << "no profile row without colour management";
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].first, QString::fromUtf8(expected[i].first)) << i;
        EXPECT_EQ(rows[i].second, QString::fromUtf8(expected[i].second)) << expected[i].first;
    }
    // The file header stands out: bold on a grey band.
    QStandardItemModel* m = dialog->model();
    for (int column = 0; column < 2; ++column) {
        // 75 is QFont::Bold on the weight scale from 0 to 99. Row 14 is "Dateinamen Einzelbilder",
        // and both of its cells must be marked.
        EXPECT_EQ(m->item(14, column)->font().weight(), 75);
        EXPECT_EQ(m->item(14, column)->background().color(), QColor(Qt::lightGray));
    }
    // The row just above the header stays normal, so the bold type does not spill over.
    EXPECT_NE(m->item(13, 0)->font().weight(), 75);

    // With colour management the working profile comes just before the files.
    if (p.doc->colorManagement) {
        kvl::ColorManagement::cmsEnabled = true;
        auto withProfile = shown(p.doc);
        kvl::ColorManagement::cmsEnabled = cms;
        const auto profiled = table(*withProfile);
        // One row more than before: the profile takes index 14 and pushes the header to 15.
        ASSERT_EQ(profiled.size(), expected.size() + 1);
        EXPECT_EQ(profiled[14].first, QString("Farbprofil"));
        EXPECT_FALSE(profiled[14].second.isEmpty());
        EXPECT_EQ(profiled[15].first, QString("Dateinamen Einzelbilder"));
    }

    // For looking at: ZENTREL_SCREENSHOT_DIR under a real X server.
    const QByteArray dir = qgetenv("ZENTREL_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QCoreApplication::processEvents();
        EXPECT_TRUE(dialog->grab().save(QString::fromLocal8Bit(dir) + "/panoinfo.png"));
    }
}

TEST(PanoInfoDialogTest, SizesCountsAndAspectsAreFormattedAtTheirLimits)
{
    struct Case {
        int width, height;
        bool sixteenBitResult;
        const char* pixels;
        const char* bytes;
        const char* aspect;
    };
    // The pixel count switches to "Mio" at exactly 1,000,000, and "1:1" needs equal sides: 1000 /
    // 999 rounds to 1.00 but keeps the decimals. 512 x 512 x 3 is 786,432 bytes, below one MB,
    // hence 768.00 kB. The last case has 2,621,440,000 pixels and 7,864,320,000 bytes, too many
    // for 32 bits, and 65536 / 40000 = 1.6384 is shown as 1.64.
    const Case cases[] = {
        {1000, 999, false, "999000", "2.86 MB", "1.00:1.0"},
        {1000, 1000, false, "1.00 Mio", "2.86 MB", "1:1"},
        {512, 512, false, "262144", "768.00 kB", "1:1"},
        {1024, 1024, false, "1.05 Mio", "3.00 MB", "1:1"},
        {1024, 1024, true, "1.05 Mio", "6.00 MB", "1:1"},
        {2000, 4000, false, "8.00 Mio", "22.89 MB", "1.0:2.00"},
        // Above 2^31 pixels the count stays true and positive.
        {65536, 40000, false, "2621.44 Mio", "7500.00 MB", "1.64:1.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        Project p(kvl::panoSingleRow, c.width, c.height, 1);
        // The result is a tiny 4 x 4 image: only its depth counts, which doubles the bytes per
        // pixel from 3 to 6, while the size still comes from the document's width and height.
        if (c.sixteenBitResult) p.doc->result = new kvl::PanoImage(4, 4, kvl::pxBGRA16);
        auto dialog = shown(p.doc);
        EXPECT_EQ(valueOf(*dialog, "Anzahl Pixel"), QString::fromUtf8(c.pixels));
        EXPECT_EQ(valueOf(*dialog, "Dateigröße unkomprimiert"), QString::fromUtf8(c.bytes));
        EXPECT_EQ(valueOf(*dialog, "Seitenverhältnis"), QString::fromUtf8(c.aspect));
        EXPECT_EQ(valueOf(*dialog, "Farbtiefe"),
                  QString::fromUtf8(c.sixteenBitResult ? "16 Bit/Kanal (integer)" : "8 Bit/Kanal (integer)"));
    }
}

TEST(PanoInfoDialogTest, DepthFollowsTheResultElseTheWorkingCopies)
{
    Project p(kvl::panoSingleRow, 100, 100, 1);
    // There is no result yet, so the flag decides and gives 16 bits although the working copy has
    // 8. Once a float result is set, it wins over the flag.
    p.doc->highBitDepth = true;
    // The temporary dialog lives until the end of the whole statement, long enough for valueOf()
    // to return its copy. Each check builds a new dialog so that the table reflects the changed
    // document.
    EXPECT_EQ(valueOf(*shown(p.doc), "Farbtiefe"), QString::fromUtf8("16 Bit/Kanal (integer)"));
    p.doc->result = new kvl::PanoImage(4, 4, kvl::pxBGRAFloat);
    EXPECT_EQ(valueOf(*shown(p.doc), "Farbtiefe"), QString::fromUtf8("32 Bit/Kanal (float)"));
}

TEST(PanoInfoDialogTest, AClosedRowCountsItsFirstPhotoOnceButListsItsCopy)
{
    Project p(kvl::panoSingleRow, 5000, 800, 9);
    // With repeatFirst the ninth image is the first one again, so 9 - 1 = 8 photos are counted,
    // while the file list keeps all nine entries.
    p.project.options.config.repeatFirst = true;
    p.doc->images[8]->workImage->_fileInfo.path = L"/fotos/img01.jpg";
    auto dialog = shown(p.doc);
    EXPECT_EQ(valueOf(*dialog, "Verwendete Bilder"), QString("8"));
    EXPECT_EQ(valueOf(*dialog, "  Bild 9"), QString("/fotos/img01.jpg"));
    EXPECT_EQ(valueOf(*dialog, "Panorama fertiggestellt"), QString("nein"));
}

TEST(PanoInfoDialogTest, DocumentsAndImportedPanoramasDashWhatTheyDoNotHave)
{
    Project document(kvl::panoDocument, 300, 200, 1);
    auto d = shown(document.doc);
    for (const char* label : {"Brennweite", "Horizontaler Bildwinkel (HFOV)", "Vertikaler Bildwinkel (VFOV)",
                              "Bereich vertikales Sichtfeld", "Projektion"})
        EXPECT_EQ(valueOf(*d, label), QString("-")) << label;
    // A document has no lens and vignetting rows at all, unlike an imported panorama, which has
    // both with a dash in each place.
    EXPECT_EQ(valueOf(*d, "Objektiv-Parameter [a,b,c,d,x,y]"), QString("<missing>"));
    EXPECT_EQ(valueOf(*d, "Vignettierungsparameter [v1,v2,v3]"), QString("<missing>"));

    Project imported(kvl::panoSingleRow, 8000, 4000, 1);
    imported.doc->importedPanoFlag = true;
    // The angles are known even for an imported panorama, so HFOV is worked out from them as 360 -
    // 0; only the focal length and the correction values are dashed.
    imported.doc->section = {0.0, 360.0, -90.0, 90.0};
    auto i = shown(imported.doc);
    EXPECT_EQ(valueOf(*i, "Brennweite"), QString("-"));
    EXPECT_EQ(valueOf(*i, "Horizontaler Bildwinkel (HFOV)"), QString::fromUtf8("360.00°"));
    EXPECT_EQ(valueOf(*i, "Objektiv-Parameter [a,b,c,d,x,y]"), QString("[-,-,-,-,-,-]"));
    EXPECT_EQ(valueOf(*i, "Vignettierungsparameter [v1,v2,v3]"), QString("[-,-,-]"));
}

TEST(PanoInfoDialogTest, ClipboardTextIsOneLinePerRowAfterTheName)
{
    for (const bool named : {false, true}) {
        Project p(kvl::panoSingleRow, 10, 20, 1, named ? L"Mondrunde" : L"");
        auto dialog = shown(p.doc);
        QTest::mouseClick(dialog->ClipboardButton, Qt::LeftButton);
        const QString text = QApplication::clipboard()->text();
        // The start of the text without a name. With one, a name line and an empty line come
        // before it, and the rows themselves stay the same.
        const QString rows = "Panorama fertiggestellt: nein\r\nGröße (Pixel): 10x20\r\n";
        EXPECT_TRUE(text.startsWith(named ? "Name: Mondrunde\r\n\r\n" + rows : rows)) << text.toStdString();
        EXPECT_TRUE(text.endsWith("  Bild 1: /fotos/img01.jpg\r\n")) << text.toStdString();
        // Each row ends in one line break, the last one included. A name adds two: one for its own
        // line and one for the empty line after it.
        EXPECT_EQ(text.count("\r\n"), dialog->model()->rowCount() + (named ? 2 : 0));
    }
}

TEST(PanoInfoDialogTest, WithoutAProjectTheDialogClosesAtOnce)
{
    // Called here directly because shown(), which otherwise does it, sets a project and expects
    // the window to stay open.
    dialogtest::application();
    auto dialog = std::make_unique<PanoInfoDialog>(nullptr);
    dialog->show();
    // Polls while events are handled, since the dialog may close only after show() has returned.
    QTRY_VERIFY(!dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

} // namespace
