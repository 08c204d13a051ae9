// Shows every filter dialog on a photo of the sample row, opened through the
// bridge, with its preview rendered, and grabs it. With ZENTREL_SCREENSHOT_DIR
// set (run under a real X server, e.g.
//   xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb \
//     ZENTREL_SCREENSHOT_DIR=/tmp/shots build/bin/filters_FilterDialogScreenshotsTest)
// the pictures are written there as PNG files to be looked at; otherwise the
// test only requires that every dialog grabs at its own size.
#include "FilterDialogHarness.h"

#include <QDir>
#include <QMouseEvent>
#include <QSlider>
#include <QSpinBox>

#include <gtest/gtest.h>

using namespace filterdialogtest;

namespace {

void shoot(QWidget* w, const char* name)
{
    ASSERT_TRUE(waitForPreview(w));
    const QPixmap picture = w->grab();
    EXPECT_EQ(picture.size(), w->size());
    const QByteArray dir = qgetenv("ZENTREL_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(dir));
        EXPECT_TRUE(picture.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name) + ".png"));
    }
}

TEST(FilterDialogScreenshots, EveryDialogOnAPhoto)
{
    bridge();
    const struct {
        int menu;
        const char* name;
        const char* slider;
        int value;
    } dialogs[] = {{kSharpen, "fx-sharpen", "sharpenBar", 2},
                   {kUnsharp, "fx-unsharp-mask", "valueBar", 6},
                   {kBrightness, "fx-brightness-contrast", "contrastBar", 60},
                   {kBalance, "fx-colour-balance", "redBar", 70}};
    for (const auto& d : dialogs) {
        reset(d.menu);
        runDialog(d.menu, [&](QWidget* w) {
            // A change the after view shows beside the unchanged before view.
            dialogtest::child<QSlider>(w, d.slider)->setValue(d.value);
            shoot(w, d.name);
            press(w, QDialogButtonBox::Cancel);
        });
    }

    // The tone curve with a point raised on the master curve, and the levels
    // with a narrowed input range.
    reset(kCurve);
    runDialog(kCurve, [&](QWidget* w) {
        QWidget* editor = dialogtest::child<QWidget>(w, "curveEdit");
        for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseMove, QEvent::MouseButtonRelease}) {
            QMouseEvent e(t, QPoint(97, 256 - 150), t == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(editor, &e);
        }
        shoot(w, "fx-tone-curve");
        press(w, QDialogButtonBox::Cancel);
    });
    reset(kLevels);
    runDialog(kLevels, [&](QWidget* w) {
        dialogtest::child<QSpinBox>(w, "inLowEdit")->setValue(40);
        dialogtest::child<QSpinBox>(w, "inHiEdit")->setValue(210);
        dialogtest::child<QSlider>(w, "gammaBar")->setValue(80);
        shoot(w, "fx-levels");
        press(w, QDialogButtonBox::Cancel);
    });
}

} // namespace
