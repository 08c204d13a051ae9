// The splash window: frameless at the logo's size, name and notice filled
// on every show and emptied on close, centred on the main window's screen,
// closed 1.5 s after it is shown or by a left click, and its link opening
// the site of the interface language.
#include "dialogs/SplashDialog.h"

#include "DialogDriver.h"
#include "dialogs/DialogShellServices.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTranslator>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

// Records the addresses the desktop would open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.push_back(url); }
};

// Translates only "Abbrechen" of the context "QObject".
class CancelTranslator : public QTranslator {
public:
    explicit CancelTranslator(QString cancel) : cancel(std::move(cancel)) {}
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (QByteArray(context) == "QObject" && QByteArray(source) == "Abbrechen")
            return cancel;
        return QString();
    }
    bool isEmpty() const override { return false; }
    QString cancel;
};

int savedScreen = 0;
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
    void TearDown() override { installDialogShellServices(DialogShellServices()); }
    template <class T>
    static T* child(QWidget& w, const char* name)
    {
        return dialogtest::child<T>(&w, name);
    }
    // The application exists before the window below is built.
    struct ApplicationFirst {
        ApplicationFirst() { dialogtest::application(); }
    } applicationFirst;
    QWidget mainWindow;
};

TEST_F(Splash, FramelessAtTheLogosSize)
{
    SplashDialog splash(&mainWindow);
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    const QPixmap logo(":/splash/BMPS/splash.png");
    ASSERT_FALSE(logo.isNull());
    EXPECT_EQ(splash.minimumSize(), logo.size());
    EXPECT_EQ(splash.maximumSize(), logo.size());
    auto* background = child<QLabel>(splash, "bgLabel");
    EXPECT_EQ(background->pixmap()->size(), logo.size());
    EXPECT_EQ(child<QPushButton>(splash, "Button1")->height(), 32);
    EXPECT_EQ(child<QPushButton>(splash, "Button1")->text(), QString("Ok"));
    EXPECT_TRUE(child<QLabel>(splash, "Label1")->font().bold());
    EXPECT_TRUE(child<QLabel>(splash, "Label7")->font().underline());
    EXPECT_TRUE(child<QLabel>(splash, "Label7")->text().contains("zentrel.com"));
}

TEST_F(Splash, TextsAreFilledOnEveryShowAndEmptiedOnClose)
{
    SplashDialog splash(&mainWindow);
    auto* name = child<QLabel>(splash, "Label1");
    auto* notice = child<QLabel>(splash, "Label2");
    for (int round = 0; round < 2; ++round) {
        splash.show();
        EXPECT_EQ(name->text(), QString("<font color='black'>Zentrel 3.6</font>")) << round;
        EXPECT_TRUE(notice->text().contains("Korvell")) << "the copyright notice is shown " << round;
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
    for (int index : {0, 7, -2}) {
        savedScreen = index;
        SplashDialog splash(&mainWindow);
        splash.show();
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
    QTimer::singleShot(1000, [&] { EXPECT_TRUE(splash.isVisible()) << "still up after 1 s"; });
    QTimer::singleShot(5000, [&] { splash.close(); }); // a guard, never needed
    splash.exec();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 1.4);
    EXPECT_LT(seconds, 4.0);
}

TEST_F(Splash, LeftReleaseClosesRightClickDoesNot)
{
    const char* targets[] = {"bgLabel", "Label1", "Label2"};
    for (const char* target : targets) {
        SplashDialog splash(&mainWindow);
        splash.show();
        QWidget* w = child<QWidget>(splash, target);
        QTest::mouseClick(w, Qt::RightButton);
        EXPECT_TRUE(splash.isVisible()) << target;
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

TEST_F(Splash, LinkOpensTheSiteOfTheInterfaceLanguage)
{
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler("http", &recorder, "open");
    struct Case {
        const char* cancel; // the translation of "Abbrechen", null for none
        const char* url;
    } cases[] = {{nullptr, "http://zentrel.de"}, {"Annuler", "http://zentrel.com/fr"},
                 {"Cancel", "http://zentrel.com"}};
    for (const Case& c : cases) {
        std::unique_ptr<CancelTranslator> translator;
        if (c.cancel) {
            translator = std::make_unique<CancelTranslator>(c.cancel);
            QCoreApplication::installTranslator(translator.get());
        }
        SplashDialog splash(&mainWindow);
        splash.show();
        recorder.opened.clear();
        QLabel* link = child<QLabel>(splash, "Label7");
        QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, link->rect().center());
        ASSERT_EQ(recorder.opened.size(), 1u) << c.url;
        EXPECT_EQ(recorder.opened[0], QUrl(c.url));
        EXPECT_TRUE(splash.isVisible()) << "the link leaves the window open";
        if (translator)
            QCoreApplication::removeTranslator(translator.get());
        splash.close();
    }
    QDesktopServices::unsetUrlHandler("http");
}

} // namespace

#include "SplashDialogTest.moc"
