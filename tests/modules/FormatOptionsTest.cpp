// The options dialogs of basicfmt, driven offscreen: which entries offer
// options, the JPEG quality and TIFF compression dialogs change what the next
// save writes, Cancel changes nothing, and the values are kept in the
// per-user folder and read back by the entry's initialisation.
#include "core/Config.h"
#include "modules/ModuleHarness.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <fstream>
#include <functional>
#include <sstream>

namespace {

QApplication& app()
{
    static int argc = 1;
    static char name[] = "FormatOptionsTest";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication application(argc, argv);
    return application;
}

// The per-user folder the options are kept in, set before the modules load.
struct UserFolder {
    testsupport::TempDir userFolder;
    UserFolder()
    {
        app();
        AppDataDir = userFolder.wpath();
    }
};

// Bases are built in order: the folder first, then the registry.
struct Host : UserFolder, harness::Host {};

Host& host()
{
    static Host h;
    return h;
}

// Runs `drive` on the modal dialog as soon as it is shown, then opens it.
bool withDialog(int32_t id, const std::function<void(QWidget*)>& drive)
{
    QTimer::singleShot(0, [drive] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        drive(dialog);
    });
    return host().formats.ShowOptions(id, nullptr);
}

void press(QWidget* dialog, QDialogButtonBox::StandardButton which)
{
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    buttons->button(which)->click();
}

size_t fileSize(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return size_t(in.tellg());
}

TEST(FormatOptions, OnlyJpegAndTiffOfferOptions)
{
    Host& h = host();
    for (int32_t id = 0; id < h.formats.formatCount; ++id) {
        uint64_t slot = 0;
        kvl::_FormatRecord b;
        ImageFormats::defaultBlock(b);
        h.formats.entryOf(id)(kvl::fcHasOptions, &b, &slot);
        bool expected = id == h.formats.jpegId || id == h.formats.tiffId || id == h.formats.bigTiffId;
        EXPECT_EQ(slot != 0, expected) << h.formats.getFileFormatName(id);
    }
    EXPECT_FALSE(h.formats.ShowOptions(h.formats.pngId, nullptr));
}

TEST(FormatOptions, JpegQualityDialogChangesTheNextSave)
{
    Host& h = host();
    testsupport::TempDir dir;
    auto picture = harness::pattern(96, 64, 4, false);
    auto saveAt = [&](int quality, const char* name) {
        EXPECT_TRUE(withDialog(h.formats.jpegId, [quality](QWidget* d) {
            auto* box = d->findChild<QSpinBox*>("qualityBox");
            ASSERT_NE(box, nullptr);
            box->setValue(quality);
            press(d, QDialogButtonBox::Ok);
        }));
        std::string path = dir.file(name);
        EXPECT_TRUE(harness::save(h.formats, h.formats.jpegId, harness::widen(path), *picture));
        return fileSize(path);
    };
    size_t low = saveAt(20, "low.jpg");
    size_t high = saveAt(98, "high.jpg");
    EXPECT_LT(low * 2, high);

    // Cancel keeps 98; the kept value is in the per-user folder.
    int shown = 0;
    EXPECT_FALSE(withDialog(h.formats.jpegId, [&shown](QWidget* d) {
        auto* box = d->findChild<QSpinBox*>("qualityBox");
        shown = box->value();
        box->setValue(5);
        press(d, QDialogButtonBox::Cancel);
    }));
    EXPECT_EQ(shown, 98);
    std::ifstream ini(h.userFolder.file("basicfmt.ini"));
    std::stringstream text;
    text << ini.rdbuf();
    EXPECT_NE(text.str().find("Quality=98"), std::string::npos) << text.str();

    // The entry's initialisation reads what the folder keeps.
    {
        std::ofstream out(h.userFolder.file("basicfmt.ini"), std::ios::trunc);
        out << "[JPEG]\nQuality=55\n[TIFF]\nCompression=1\n";
    }
    kvl::_FormatRecord b;
    ImageFormats::defaultBlock(b);
    uint64_t slot = 0;
    h.formats.entryOf(h.formats.tiffId)(kvl::fcInitialise, &b, &slot);
    withDialog(h.formats.jpegId, [&shown](QWidget* d) {
        shown = d->findChild<QSpinBox*>("qualityBox")->value();
        press(d, QDialogButtonBox::Cancel);
    });
    EXPECT_EQ(shown, 55);
}

TEST(FormatOptions, TiffCompressionDialogChoosesTheScheme)
{
    Host& h = host();
    testsupport::TempDir dir;
    auto picture = harness::pattern(40, 30, 4, false);
    struct Case {
        const char* choice;
        uint16_t scheme;
    };
    for (Case c : {Case{"ZIP", COMPRESSION_ADOBE_DEFLATE}, Case{"Keine", COMPRESSION_NONE},
                   Case{"LZW", COMPRESSION_LZW}}) {
        EXPECT_TRUE(withDialog(h.formats.tiffId, [&c](QWidget* d) {
            auto* box = d->findChild<QComboBox*>("compressionBox");
            ASSERT_NE(box, nullptr);
            box->setCurrentIndex(box->findText(c.choice));
            press(d, QDialogButtonBox::Ok);
        }));
        std::string path = dir.file(std::string(c.choice) + ".tif");
        ASSERT_TRUE(harness::save(h.formats, h.formats.tiffId, harness::widen(path), *picture));
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        ASSERT_NE(tif, nullptr);
        uint16_t scheme = 0;
        TIFFGetField(tif, TIFFTAG_COMPRESSION, &scheme);
        TIFFClose(tif);
        EXPECT_EQ(scheme, c.scheme) << c.choice;
    }
}

} // namespace
