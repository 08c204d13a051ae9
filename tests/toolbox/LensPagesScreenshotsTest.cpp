// Shows the lens step's pages as a user meets them and grabs them: the
// focal page with a database camera, its EXIF button and the advanced box
// open; the grid page; the name input of Save and the overwrite question over
// the focal page. With ZENTREL_SCREENSHOT_DIR set (run under a real X
// server: xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb
// ZENTREL_SCREENSHOT_DIR=/tmp/shots build/bin/toolbox_LensPagesScreenshotsTest)
// the pictures are written there as PNG files to be looked at; otherwise
// the test only requires that every state grabs at the window's size.
// ZENTREL_SCREENSHOT_LANG=en or fr shows the pages in that language.
#include "ToolboxFixture.h"

#include "../dialogs/DialogDriver.h"
#include "core/Config.h"
#include "imageio/PanoramaMetadata.h"
#include "support/TempDir.h"
#include "toolbox/FocalPresets.h"
#include "toolbox/ToolboxFocal.h"
#include "toolbox/ToolboxGridAlign.h"

#include <QAbstractButton>
#include <QDir>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <memory>

using namespace kvl;

namespace {

class LensScreenshots : public ToolboxTest {
protected:
    void SetUp() override
    {
        installLanguage(translator, testsupport::screenshotLanguage());
        ToolboxTest::SetUp();
        AppDataDir = temp.wpath();
        globalConfig.useExifFocalLength = true;
        globalConfig.autoStrongDistortion = false;
        addPhotos({{3000, 2000}, {3000, 2000}, {3000, 2000}, {3000, 2000}, {3000, 2000}, {3000, 2000}});
        PanoramaMetadata& meta = project().metadata;
        meta.cameraMake = "Canon";
        meta.cameraModel = "EOS 300D";
        meta.exifMake = "Canon";
        meta.exifModel = "Canon EOS 300D DIGITAL";
        meta.focalLength = 24;
        meta.focalLength35 = 38.4;
        _panoconfig& c = project().options.config;
        c.cameraType = 0;
        c.useExif = true;
        c.filmWidth = 36;
        c.filmHeight = 24;
        project().state.stage = 1;
        editor().editMode = kEditHorizon;
    }
    void TearDown() override
    {
        toolbox->hide();
        ToolboxTest::TearDown();
        AppDataDir.clear();
    }
    void save(const QPixmap& picture, const char* name)
    {
        const QByteArray folder = qgetenv("ZENTREL_SCREENSHOT_DIR");
        if (folder.isEmpty()) return;
        QDir().mkpath(QString::fromLocal8Bit(folder));
        EXPECT_TRUE(picture.save(QString::fromLocal8Bit(folder) + QStringLiteral("/lens-") + QString::fromLatin1(name) +
                                 QStringLiteral(".png")));
    }
    void grabToolbox(const char* name)
    {
        toolbox->show();
        QTest::qWait(80);
        const QPixmap picture = toolbox->grab();
        EXPECT_EQ(picture.size(), toolbox->size()) << name;
        save(picture, name);
    }
    // The screen around a modal window over the tool box.
    void grabScreen(QWidget* dialog, const char* name)
    {
        QTest::qWait(80);
        const QRect area = toolbox->frameGeometry().united(dialog->frameGeometry()).adjusted(-10, -10, 10, 10);
        QPixmap picture =
            QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        if (picture.isNull()) {
            // Without a screen to read (offscreen) the two windows are drawn
            // where they stand.
            picture = QPixmap(area.size());
            picture.fill(Qt::darkGray);
            QPainter painter(&picture);
            painter.drawPixmap(toolbox->geometry().topLeft() - area.topLeft(), toolbox->grab());
            painter.drawPixmap(dialog->geometry().topLeft() - area.topLeft(), dialog->grab());
        }
        EXPECT_FALSE(picture.isNull()) << name;
        save(picture, name);
    }

    testsupport::TempDir temp;
    QTranslator translator;
};

TEST_F(LensScreenshots, FocalPageWithCameraExifAndAdvancedBox)
{
    project().options.lensMode = 3; // a fisheye shows the advanced box
    toolbox->SetMode(kEditHorizon, kToolboxStitchPartial);
    toolbox->show();
    toolbox->focalPage->form().advancedBox->setChecked(true);
    EXPECT_TRUE(toolbox->focalPage->form().exifButton->isChecked());
    grabToolbox("focal");

    project().options.lensMode = 1;
    toolbox->FormUpdate();
    grabToolbox("focal-regular");
}

TEST_F(LensScreenshots, GridPage)
{
    GridBlock& grid = project().document->alignment;
    grid.enabled = true;
    grid.rows = 2;
    grid.columns = 3;
    grid.order = 1;
    grid.direction = 1;
    grid.startCorner = 3;
    toolbox->gridAlignRequested = true;
    toolbox->SetMode(kEditHorizon, kToolboxStitchPartial);
    grabToolbox("grid");
}

TEST_F(LensScreenshots, PresetNameAndOverwriteQuestionOverTheFocalPage)
{
    toolbox->SetMode(kEditHorizon, kToolboxStitchPartial);
    toolbox->show();
    QTest::qWait(50);
    QDir().mkpath(QString::fromStdWString(focalPresetFolder()));
    ASSERT_TRUE(writeFocalPreset(focalPresetFile(QStringLiteral("Weitwinkel")), project().options));

    std::unique_ptr<dialogtest::ModalDriver> question;
    dialogtest::ModalDriver input([&](QWidget* w) {
        auto* dialog = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->setTextValue(QStringLiteral("Weitwinkel"));
        grabScreen(dialog, "preset-name");
        question = std::make_unique<dialogtest::ModalDriver>([&](QWidget* box) {
            auto* message = qobject_cast<QMessageBox*>(box);
            ASSERT_NE(message, nullptr);
            grabScreen(message, "preset-overwrite");
            message->button(QMessageBox::No)->click();
        });
        dialog->accept();
    });
    toolbox->on_SaveButton_clicked();
    ASSERT_TRUE(question);
    EXPECT_TRUE(question->fired());
}

} // namespace
