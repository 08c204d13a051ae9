// The about window and the splash window as a user meets them, in each of
// the program's languages. With ZENTREL_SCREENSHOT_DIR set (under a real X
// server, e.g.
//   xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb \
//     ZENTREL_SCREENSHOT_DIR=/tmp/shots build/bin/app_AboutScreenshotsTest)
// the pictures are written there; otherwise only the grabs must work and
// every text must fit its label.
#include "AppFixture.h"

#include "app/AboutDialog.h"
#include "dialogs/Screenshot.h"
#include "dialogs/SplashDialog.h"

#include <QLabel>
#include <QTranslator>

namespace {

// A text cut by its label: one line wider than the label, or wrapped lines
// taller than it.
bool cut(const QLabel* label)
{
    if (label->text().isEmpty() || label->pixmap()) return false;
    if (label->wordWrap()) return label->heightForWidth(label->width()) > label->height();
    return label->sizeHint().width() > label->width();
}

TEST(AboutScreenshots, AboutAndSplashInEveryLanguage)
{
    apptest::Folders folders;
    for (const char* language : {"de", "en", "fr"}) {
        QTranslator translator;
        if (QByteArray(language) != "de") {
            ASSERT_TRUE(translator.load(QStringLiteral("zentrel_") + QLatin1String(language),
                                        QString::fromUtf8(ZENTREL_BINARY_PATH("/bin"))));
            QCoreApplication::installTranslator(&translator);
        }
        const std::string suffix = std::string("-") + language;
        {
            AboutDialog about(nullptr);
            about.show();
            dialogtest::screenshot(&about, ("about" + suffix).c_str());
            for (QLabel* label : about.findChildren<QLabel*>())
                EXPECT_FALSE(cut(label)) << language << ": " << label->text().toStdString();
        }
        {
            SplashDialog splash(nullptr);
            splash.show();
            dialogtest::screenshot(&splash, ("splash" + suffix).c_str());
            for (QLabel* label : splash.findChildren<QLabel*>())
                if (label->objectName() != QLatin1String("Label1")) // rich text in a fixed box
                    EXPECT_FALSE(cut(label)) << language << ": " << label->text().toStdString();
            splash.close();
        }
        if (QByteArray(language) != "de") QCoreApplication::removeTranslator(&translator);
    }
}

} // namespace
