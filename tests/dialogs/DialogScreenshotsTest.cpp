// Shows every window of this folder in the state a user meets it and grabs
// it. With ZENTREL_SCREENSHOT_DIR set (run under a real X server, e.g.
//   xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb \
//     ZENTREL_SCREENSHOT_DIR=/tmp/shots build/bin/dialogs_DialogScreenshotsTest)
// the pictures are written there as PNG files to be looked at; otherwise
// the test only requires that every window grabs at its own size.
// The application scales every dialog by its interface factor once it is
// built; the pictures show each window so scaled (geometry only, as a
// stand-in for the shell's scaling, which lives in the application) and,
// as "-unscaled", at the form's own geometry.
#include "dialogs/CamEditDialog.h"
#include "dialogs/FocalSettingsDialog.h"
#include "dialogs/PrefsDialog.h"
#include "dialogs/Progress.h"
#include "dialogs/ProgressDialog.h"
#include "dialogs/ProjectTypeDialog.h"
#include "dialogs/SizeDialog.h"
#include "dialogs/SplashDialog.h"

#include "DialogDriver.h"
#include "dialogs/DialogShellServices.h"
#include "imageio/CamDB.h"
#include "imageio/ColorManagement.h"
#include "imageio/ColorManagementTestProfiles.h"
#include "core/Config.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QEvent>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

// The interface factor of the application's scaling.
constexpr double kFactor = 1.2;
constexpr int kUnlimited = 100000;

int scaled(int v) { return int(v * kFactor); }

// Grows a freshly built widget tree by the factor: limits, sizes and the
// children's positions; the fonts stay as they are.
void scaleLikeTheShell(QWidget* w, bool withPosition)
{
    const QSize minimum = w->minimumSize();
    const QSize maximum = w->maximumSize();
    if (minimum.width() > 0) w->setMinimumWidth(scaled(minimum.width()));
    if (minimum.height() > 0) w->setMinimumHeight(scaled(minimum.height()));
    if (maximum.width() < kUnlimited) w->setMaximumWidth(scaled(maximum.width()));
    if (maximum.height() < kUnlimited) w->setMaximumHeight(scaled(maximum.height()));
    const QRect g = w->geometry();
    if (withPosition)
        w->setGeometry(scaled(g.x()), scaled(g.y()), scaled(g.width()), scaled(g.height()));
    else
        w->resize(scaled(g.width()), scaled(g.height()));
    for (QWidget* child : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        scaleLikeTheShell(child, true);
}

class Screenshots : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialogtest::application();
        installDialogShellServices(DialogShellServices());
    }
    void TearDown() override { installDialogShellServices(DialogShellServices()); }
    static void scaleLikeTheApplication(bool on)
    {
        DialogShellServices services;
        if (on)
            services.dpiScale = scaleLikeTheShell;
        installDialogShellServices(services);
    }
    static void save(QWidget* window, const char* name)
    {
        QCoreApplication::processEvents();
        const QImage shot = window->grab().toImage();
        EXPECT_EQ(shot.size(), window->size() * window->devicePixelRatioF()) << name;
        const QByteArray dir = qgetenv("ZENTREL_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(QString::fromLocal8Bit(dir));
        EXPECT_TRUE(shot.save(QString::fromLocal8Bit(dir) + "/" + name + ".png")) << name;
    }
};

TEST_F(Screenshots, ProgressWindowWithAStatusLine)
{
    for (bool scaling : {true, false}) {
        scaleLikeTheApplication(scaling);
        Progress::Show(1);
        Progress::setProgress(37, 100);
        Progress::setStatusMsg(L"Bilder werden ausgerichtet - \u00dcberlappung 3 von 9");
        save(Progress::dialog(), scaling ? "progress" : "progress-unscaled");
        Progress::Close();
    }
}

TEST_F(Screenshots, ArmedProjectTypeDialogWithADescription)
{
    for (bool scaling : {true, false}) {
        scaleLikeTheApplication(scaling);
        ProjectTypeDialog dialog(nullptr);
        dialog.show();
        QTest::qWait(ProjectTypeDialog::kArmDelayMs + 150);
        dialog.enterButton(1);
        save(&dialog, scaling ? "projecttype" : "projecttype-unscaled");
    }
}

TEST_F(Screenshots, ScaleDialog)
{
    for (bool scaling : {true, false}) {
        // The scale action scales the dialog itself, right after building it.
        SizeDialog dialog(nullptr);
        if (scaling)
            scaleLikeTheShell(&dialog, false);
        dialog.setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
        SizeDialog::_ratio = 1;
        SizeDialog::_unit = 1;
        // The widest values the fields take: six digits and 1000 %.
        dialog.prepare(30000, 7500, 300);
        dialog.show();
        dialog.pixelXEdit->setValue(300000);
        save(&dialog, scaling ? "scale" : "scale-unscaled");
    }
}

TEST_F(Screenshots, Splash)
{
    SplashDialog splash(nullptr);
    splash.show();
    save(&splash, "splash");
    splash.close();
}

TEST_F(Screenshots, PreferencesPages)
{
    kvl::CamDB db;
    kvl::_digicam a, b;
    a.makeName = "Canon", a.modelName = "EOS 5D Mark II";
    b.makeName = "Nikon", b.modelName = "D7000";
    db.cameras = {a, b};
    kvl::CamDB* saved = kvl::Digicams;
    kvl::Digicams = &db;
    kvl::globalConfig.useSystemTemp = 1;
    kvl::globalConfig.minOverlap = 10, kvl::globalConfig.maxOverlap = 70, kvl::globalConfig.maxVertOffset = 10;
    kvl::globalConfig.mpsr = 3, kvl::globalConfig.adaptive = 1;
    for (bool scaling : {true, false}) {
        scaleLikeTheApplication(scaling);
        PrefsDialog dialog(nullptr);
        dialog.show();
        dialog.showDialogsBox->setChecked(true);
        const char* names[] = {"general", "importexport", "stitch", "cameras", "colour"};
        for (int page = 0; page < 5; ++page) {
            dialog.catList->setCurrentRow(page);
            save(&dialog, (QString("prefs-") + names[page] + (scaling ? "" : "-unscaled")).toUtf8().constData());
        }
    }
    kvl::Digicams = saved;
}

// A display profile whose description is longer than the page: one elided
// line, the page list and the dialog at their usual widths, in every language.
TEST_F(Screenshots, PreferencesColourPageWithALongDisplayProfile)
{
    const testprofiles::Profile profile = testprofiles::rgbProfile(
        {0.3127, 0.3290, 1.0}, {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}}, 2.2,
        L"Wide Gamut LCD 27\" (calibrated 2026-12-01, D65, 120 cd/m\u00b2, gamma 2.2) - studio workstation "
        L"left screen, measured with the spectrophotometer at the window");
    const std::vector<uint8_t> bytes = testprofiles::bytesOf(profile.get());
    ASSERT_TRUE(kvl::ColorManagement::openMonitorProfile(bytes.data(), bytes.size()));
    for (const char* language : {"de", "en", "fr"}) {
        QTranslator translator;
        if (QByteArray(language) != "de") {
            ASSERT_TRUE(translator.load(QString("zentrel_") + language, ZENTREL_BINARY_PATH("/bin")));
            QCoreApplication::installTranslator(&translator);
        }
        scaleLikeTheApplication(true);
        {
            PrefsDialog dialog(nullptr);
            dialog.show();
            dialog.catList->setCurrentRow(4);
            save(&dialog, (QString("prefs-colour-long-profile-") + language).toUtf8().constData());
        }
        if (QByteArray(language) != "de") QCoreApplication::removeTranslator(&translator);
    }
    kvl::ColorManagement::shutDown();
}

TEST_F(Screenshots, CameraEditorAndPresetList)
{
    for (bool scaling : {true, false}) {
        scaleLikeTheApplication(scaling);
        CamEditDialog editor(nullptr);
        editor.make = "Canon", editor.model = "EOS 5D", editor.exifMake = "Canon";
        editor.min35 = 24, editor.max35 = 105, editor.minFocal = 24, editor.maxFocal = 105;
        editor.show();
        save(&editor, scaling ? "cameditor" : "cameditor-unscaled");
        editor.close();
    }
    QTemporaryDir temp;
    const std::wstring savedData = kvl::AppDataDir;
    kvl::AppDataDir = (temp.path() + "/").toStdWString();
    QDir().mkpath(temp.path() + "/focalSettings");
    for (const char* n : {"Weitwinkel 24mm.iniq", "fisheye 8mm.iniq", "Tele 200mm.iniq"}) {
        QFile f(temp.path() + "/focalSettings/" + n);
        f.open(QIODevice::WriteOnly);
    }
    FocalSettingsDialog presets(nullptr);
    presets.show();
    presets.settings->setCurrentRow(1);
    save(&presets, "focalpresets");
    presets.close();
    kvl::AppDataDir = savedData;
}

} // namespace
