// The splash window: frameless at the logo's size, name and description
// filled on every show and emptied on close, centred on the main window's
// screen, closed 1.5 s after it is shown or by a left click, and naming the
// libraries it uses with no outside address.
#include "dialogs/SplashDialog.h"

#include "DialogDriver.h"
#include "dialogs/DialogShellServices.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

// Shows the splash window under a stand-alone parent and checks its look, its texts, its position
// and the ways it closes. Where the main window was last placed comes through the installed shell
// services: the centring test puts savedPosition there, which reports the screen number held in
// savedScreen. Those services are shared by the whole process, so the fixture installs default
// ones before and after each test. The timing test runs the dialog's own event loop, while the
// others show and close the window step by step.
int savedScreen = 0;
// Fills in every output. The rectangle stays the same for all calls and only the screen number
// varies, so a change in the splash position could come from nothing else.
void savedPosition(int& left, int& top, int& width, int& height, bool& maximised, int& screen)
{
    left = top = 0;
    width = 1024;
    height = 720;
    maximised = true;
    screen = savedScreen;
}

class Splash : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialogtest::application();
        installDialogShellServices(DialogShellServices());
    }
    // Keeps savedPosition from staying installed for whatever test runs next.
    void TearDown() override { installDialogShellServices(DialogShellServices()); }
    template <class T>
    static T* child(QWidget& w, const char* name)
    {
        return dialogtest::child<T>(&w, name);
    }
    // The application exists before the window below is built.
    struct ApplicationFirst {
        // Members are built in the order they are declared and before SetUp runs. A QWidget needs
        // an existing application object, so this member has to stay above mainWindow; the call in
        // SetUp would come too late for it.
        ApplicationFirst() { dialogtest::application(); }
    } applicationFirst;
    QWidget mainWindow;
};

TEST_F(Splash, FramelessAtTheLogosSize)
{
    SplashDialog splash(&mainWindow);
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    const QPixmap logo(":/splash/BMPS/splash.png");
    // Stops here if the resource is missing, as the size checks below would otherwise compare
    // against an empty picture.
    ASSERT_FALSE(logo.isNull());
    EXPECT_EQ(splash.minimumSize(), logo.size());
    EXPECT_EQ(splash.maximumSize(), logo.size());
    auto* background = child<QLabel>(splash, "bgLabel");
    EXPECT_EQ(background->pixmap()->size(), logo.size());
    EXPECT_EQ(child<QPushButton>(splash, "Button1")->height(), 32);
    EXPECT_EQ(child<QPushButton>(splash, "Button1")->text(), QString("Ok"));
    EXPECT_TRUE(child<QLabel>(splash, "Label1")->font().bold());
    const QString libraries = child<QLabel>(splash, "Label7")->text();
    // qVersion gives the version of the Qt library in use at run time, so the test needs no edit
    // when Qt is updated.
    EXPECT_TRUE(libraries.contains(QString("Qt ") + qVersion())) << libraries.toStdString();
    EXPECT_TRUE(libraries.contains("libjpeg-turbo")) << libraries.toStdString();
}

TEST_F(Splash, TextsAreFilledOnEveryShowAndEmptiedOnClose)
{
    SplashDialog splash(&mainWindow);
    auto* name = child<QLabel>(splash, "Label1");
    auto* notice = child<QLabel>(splash, "Label2");
    // The second round reuses the same object, so it passes only if showing refills what closing
    // emptied; texts set once in the constructor would fail it.
    for (int round = 0; round < 2; ++round) {
        splash.show();
        EXPECT_EQ(name->text(), QString("<font color='black'>Zentrel 3.6</font>")) << round;
        EXPECT_TRUE(notice->text().contains("Panoramen")) << "what the program does " << round;
        splash.close();
        EXPECT_EQ(name->text(), QString());
        EXPECT_EQ(notice->text(), QString());
    }
}

TEST_F(Splash, CentredOnTheMainWindowsScreen)
{
    DialogShellServices services;
    services.mainWindowPositionFromInI = savedPosition;
    installDialogShellServices(services);
    const QRect screen = QGuiApplication::screens().at(0)->geometry();
    // Index 0 always exists, while 7 and -2 stand for a remembered screen that is no longer
    // connected. All three must end up on screen 0.
    for (int index : {0, 7, -2}) {
        savedScreen = index;
        SplashDialog splash(&mainWindow);
        splash.show();
        // QRect::center works with the last pixel inside, hence the width less one. On a screen
        // 1920 wide starting at 0 the centre is 959; a splash 400 wide takes off 199 and starts at
        // 760, leaving 760 on either side.
        const QPoint expected(screen.center().x() - (splash.width() - 1) / 2,
                              screen.center().y() - (splash.height() - 1) / 2);
        EXPECT_EQ(splash.pos(), expected) << "screen index " << index << " (out of range: screen 0)";
        splash.close();
    }
}

TEST_F(Splash, ClosesByItselfAfterOneAndAHalfSeconds)
{
    SplashDialog splash(&mainWindow);
    const auto start = std::chrono::steady_clock::now();
    // Both timers have to be started before exec, which returns only once the splash has closed.
    QTimer::singleShot(1000, [&] { EXPECT_TRUE(splash.isVisible()) << "still up after 1 s"; });
    QTimer::singleShot(5000, [&] { splash.close(); }); // a guard, never needed
    splash.exec();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The lower limit leaves room for Qt's coarse timers, which may fire up to 5 % early: 1.425 s
    // for 1.5 s. The upper one lies below the 5 s guard, so a splash closed by the guard fails.
    EXPECT_GE(seconds, 1.4);
    EXPECT_LT(seconds, 4.0);
}

TEST_F(Splash, LeftReleaseClosesRightClickDoesNot)
{
    const char* targets[] = {"bgLabel", "Label1", "Label2", "Label7"};
    for (const char* target : targets) {
        // A fresh window for each target, because the left release closes it.
        SplashDialog splash(&mainWindow);
        splash.show();
        QWidget* w = child<QWidget>(splash, target);
        QTest::mouseClick(w, Qt::RightButton);
        EXPECT_TRUE(splash.isVisible()) << target;
        // Press and release are sent separately to tell which of the two closes the window;
        // mouseClick would send both at once.
        QTest::mousePress(w, Qt::LeftButton);
        EXPECT_TRUE(splash.isVisible()) << "closes on the release " << target;
        QTest::mouseRelease(w, Qt::LeftButton);
        EXPECT_FALSE(splash.isVisible()) << target;
    }
    SplashDialog splash(&mainWindow);
    splash.show();
    QTest::mouseClick(child<QPushButton>(splash, "Button1"), Qt::LeftButton);
    EXPECT_FALSE(splash.isVisible()) << "Ok closes";
}

// No text of the window, in any of the program's languages, is a link or
// an address of a site.
TEST_F(Splash, NoTextLinksOutside)
{
    // The empty entry stands for the texts built into the program, with no translator loaded.
    for (const char* language : {"", "en", "fr"}) {
        QTranslator translator;
        if (*language) {
            ASSERT_TRUE(translator.load(QString("zentrel_") + language, ZENTREL_BINARY_PATH("/bin")));
            QCoreApplication::installTranslator(&translator);
        }
        // Built after the translator is installed, so texts set in the constructor are translated
        // as well as those filled in on show.
        SplashDialog splash(&mainWindow);
        splash.show();
        // Looks through all labels at any depth, so one added later is checked too. The window
        // must still be open, since closing empties some of the texts.
        for (QLabel* label : splash.findChildren<QLabel*>()) {
            const QString text = label->text();
            for (const char* outside : {"http", "www.", ".com", ".de", "<a "})
                EXPECT_FALSE(text.contains(outside)) << language << ": " << text.toStdString();
        }
        // An empty text would pass every check above, so this makes sure there was something to
        // search.
        EXPECT_FALSE(child<QLabel>(splash, "Label7")->text().isEmpty()) << language;
        splash.close();
        // Takes the language out again so that the next round starts from the built-in texts.
        if (*language) QCoreApplication::removeTranslator(&translator);
    }
}

} // namespace

