// Shows every window of this folder in the state a user meets it and grabs
// it. With ZENTREL_SCREENSHOT_DIR set (run under a real X server, e.g.
//   xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb \
//     ZENTREL_SCREENSHOT_DIR=/tmp/shots build/bin/dialogs_DialogScreenshotsTest)
// the pictures are written there as PNG files to be looked at; otherwise
// the test only requires that every window grabs at its own size.
#include "dialogs/Progress.h"
#include "dialogs/ProgressDialog.h"
#include "dialogs/ProjectTypeDialog.h"
#include "dialogs/SizeDialog.h"
#include "dialogs/SplashDialog.h"

#include "DialogDriver.h"
#include "dialogs/DialogShellServices.h"

#include <QDir>
#include <QEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class Screenshots : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialogtest::application();
        installDialogShellServices(DialogShellServices());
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
    Progress::Show(1);
    Progress::setProgress(37, 100);
    Progress::setStatusMsg(L"Bilder werden ausgerichtet - \u00dcberlappung 3 von 9");
    save(Progress::dialog(), "progress");
    Progress::Close();
}

TEST_F(Screenshots, ArmedProjectTypeDialogWithADescription)
{
    ProjectTypeDialog dialog(nullptr);
    dialog.show();
    QTest::qWait(ProjectTypeDialog::kArmDelayMs + 150);
    dialog.enterButton(1);
    save(&dialog, "projecttype");
}

TEST_F(Screenshots, ScaleDialog)
{
    SizeDialog dialog(nullptr);
    dialog.setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    dialog.mBox->addItems({"mm", "cm", "Zoll"});
    dialog.ratioBox->setChecked(true);
    dialog.mBox->setCurrentIndex(1);
    dialog.origWidth = dialog.newWidth = 12000;
    dialog.origHeight = dialog.newHeight = 3000;
    SizeDialog::_dpi = 300;
    dialog.FormUpdate();
    dialog.show();
    dialog.pixelXEdit->setValue(8000);
    save(&dialog, "scale");
}

TEST_F(Screenshots, Splash)
{
    SplashDialog splash(nullptr);
    splash.show();
    save(&splash, "splash");
    splash.close();
}

} // namespace
