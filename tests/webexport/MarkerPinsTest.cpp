// The two map marker pins as the application exports them: its resource
// exporter, in a process that has loaded the web-export library, finds the
// library's built-in pictures and saves them as 61 x 96 PNG images (the
// viewer shows them at half size), replacing an older file.
#include "output/PanoExport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>

namespace {

TEST(MarkerPins, TheApplicationExportsBothFromTheLibrarysPictures)
{
    testsupport::TempDir out;
    struct Pin {
        const wchar_t* source;
        const char* file;
    };
    for (const Pin& pin : {Pin{L":/marker/BMPS/hotspots/marker/marker_redorange.png", "dud_marker_redorange.png"},
                           Pin{L":/marker/BMPS/hotspots/marker/marker_lima.png", "dud_marker_lima.png"}}) {
        SCOPED_TRACE(pin.file);
        const QString path = QString::fromStdString(out.file(pin.file));
        {
            QFile older(path);
            ASSERT_TRUE(older.open(QIODevice::WriteOnly));
            older.write("an older picture");
        }
        std::wstring target = path.toStdWString();
        EXPECT_EQ(PanoExport::ExportResourceHotspot(pin.source, &target[0]), 1);
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), "png");
        QImage image = reader.read();
        EXPECT_EQ(image.size(), QSize(61, 96));
        EXPECT_TRUE(image.hasAlphaChannel());
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
