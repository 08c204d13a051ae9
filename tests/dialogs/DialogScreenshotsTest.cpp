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
        dialog.mBox->addItems({"mm", "cm", "Zoll"});
        dialog.ratioBox->setChecked(true);
        dialog.mBox->setCurrentIndex(1);
        dialog.origWidth = dialog.newWidth = 12000;
        dialog.origHeight = dialog.newHeight = 3000;
        SizeDialog::_dpi = 300;
        dialog.FormUpdate();
        dialog.show();
        dialog.pixelXEdit->setValue(8000);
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

} // namespace
