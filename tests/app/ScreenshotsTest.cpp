// Pictures of the main window, a notice box and the about and licences
// windows, for a person to look at (not compared). Written to
// ZENTREL_SCREENSHOT_DIR when set (run under Xvfb for the real look), else
// into a temporary folder; the test checks only that each picture is made.
#include "AppFixture.h"

#include "app/AboutDialog.h"
#include "widgets/NotificationBox.h"
#include "widgets/Translator.h"
#include "app/ZentrelQT.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTextBrowser>
#include <QTranslator>

namespace {

QString outputFolder(const QTemporaryDir& fallback)
{
    const QString dir = qEnvironmentVariable("ZENTREL_SCREENSHOT_DIR");
    return dir.isEmpty() ? fallback.path() : dir;
}

void save(QWidget* w, const QString& file)
{
    QTest::qWait(100);
    const QPixmap picture = w->window()->grab();
    ASSERT_FALSE(picture.isNull());
    ASSERT_TRUE(picture.save(file));
}

void mainWindowPicture(const QString& folder, const QString& name)
{
    ZentrelQT main;
    main.resize(1280, 800);
    apptest::FakeProjectWindow project(main.mdiArea);
    main.addProjectWindow(&project);
    project.sub->resize(900, 500);
    main.show();
    project.sub->show();
    main.mdiArea->setActiveSubWindow(project.sub);
    main.UpdateControls();
    save(&main, folder + name);
    main.removeProjectWindow(&project);
}

} // namespace

TEST(Screenshots, MainWindowNoticeAboutAndLicences)
{
    apptest::Folders folders;
    QTemporaryDir fallback;
    const QString folder = outputFolder(fallback) + QLatin1Char('/');
    kvl::ExeDir = kvl::fromQString(QString::fromUtf8(ZENTREL_BINARY_PATH("/bin/")));

    mainWindowPicture(folder, QStringLiteral("main-de.png"));

    // French: the program's and the toolkit's translators for fr-FR.
    tTranslator::buildLanguageList();
    iniWriteString(L"Form", L"LanguageLocale", L"fr-FR", settingsFile());
    tTranslator::installTranslators();
    mainWindowPicture(folder, QStringLiteral("main-fr.png"));
    tTranslator::removeTranslators();

    {
        dialogtest::ModalDriver grab([&](QWidget* box) {
            save(box, folder + QStringLiteral("notice.png"));
            box->close();
        });
        NotificationBox::show(nullptr, QStringLiteral("Hinweis"),
                              QStringLiteral("Die Bilder werden im Format des ersten Bildes gespeichert."));
    }
    {
        AboutDialog about(nullptr);
        about.show();
        save(&about, folder + QStringLiteral("about.png"));
        LicensesDialog licences(&about);
        licences.show();
        licences.on_licenseBrowser_anchorClicked(QUrl(QStringLiteral("LibRaw")));
        save(&licences, folder + QStringLiteral("licences-libraw.png"));
    }
    for (const char* name : {"main-de.png", "main-fr.png", "notice.png", "about.png", "licences-libraw.png"})
        EXPECT_TRUE(QFileInfo::exists(folder + QLatin1String(name))) << name;
}
