// Grabs a shown window for looking at: with ZENTREL_SCREENSHOT_DIR set (run
// under a real X server, e.g.
//   xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb \
//     ZENTREL_SCREENSHOT_DIR=/tmp/shots build/bin/dialogs_<Name>Test)
// the picture is written there as <name>.png; otherwise only the grab itself
// is required to work.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

namespace dialogtest {

inline void screenshot(QWidget* window, const char* name)
{
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    const QPixmap picture = window->grab();
    ASSERT_FALSE(picture.isNull()) << name;
    EXPECT_EQ(picture.size() / picture.devicePixelRatio(), window->size()) << name;
    const QString folder = qEnvironmentVariable("ZENTREL_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    EXPECT_TRUE(picture.save(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"))) << name;
}

} // namespace dialogtest
