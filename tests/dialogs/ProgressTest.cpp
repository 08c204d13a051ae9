// The progress facade and its window: the bar's rules for a sequence of
// reports, event processing on every third report, the Cancel question and
// Escape, Show and Close while a Show runs, the engine's slots, reports from
// other threads and from inside the event processing, and a real stitch of
// sample photos cancelled through the window's Cancel button.
#include "dialogs/Progress.h"

#include "DialogDriver.h"
#include "core/Config.h"
#include "core/HostInterface.h"
#include "core/PathUtils.h"
#include "core/ThreadPool.h"
#include "dialogs/DialogShellServices.h"
#include "dialogs/ProgressDialog.h"
#include "imageio/ImageFormats.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"
#include "support/Language.h"
#include "support/TempDir.h"
#include "../singlerow/StreamPoolEnvironment.h"

#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace kvl;
using dialogtest::ModalDriver;

namespace {

// The initializer runs before main, so the environment is registered before any test starts.
// GoogleTest takes ownership of the object, so nothing here deletes it; the variable exists to
// give the registering call a place at namespace scope.
const auto* const poolEnvironment = ::testing::AddGlobalTestEnvironment(new StreamPoolEnvironment);

// Counts the custom events that reach it, so a test sees when the facade
// let the application process its events.
class EventCounter : public QObject {
public:
    int seen = 0;
    // QObject::event() hands events of type QEvent::User and above to customEvent(), so an event
    // posted as QEvent::User is counted when the queue is processed and not when it is posted.
    void customEvent(QEvent*) override { ++seen; }
};

// Gives each test a fresh facade. The facade's state is static and would carry over from one test
// to the next, so SetUp and TearDown both close the window and reset the interface and the shell
// services.
class ProgressFacade : public ::testing::Test {
protected:
    // The application comes first because widgets need it. The slots are installed after
    // resetPanoInterface(), which would otherwise wipe them, and Canceled is cleared last so that
    // a test starts without a pending cancel.
    void SetUp() override
    {
        dialogtest::application();
        installDialogShellServices(DialogShellServices());
        resetPanoInterface();
        installProgressSlots(panoInterface);
        Progress::Close();
        Progress::Canceled = false;
    }
    void TearDown() override
    {
        Progress::Close();
        installDialogShellServices(DialogShellServices());
        resetPanoInterface();
    }
    // These helpers dereference Progress::dialog(), which is null before Show and after Close, so
    // they may be called only while a window exists.
    static QProgressBar* bar() { return Progress::dialog()->progressBar(); }
    static QPushButton* cancel() { return Progress::dialog()->cancelButton(); }
    static QString status() { return Progress::dialog()->statusLabel()->text(); }
};

// Each case opens its own window, sends its reports through the engine's slot and checks only
// where the bar ends up. The scaled case works out as 32767 * 32767 / 65534 = 16383.5, cut to
// 16383.
TEST_F(ProgressFacade, BarFollowsTheReportsByItsRules)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> reports;
        bool clearBeforeLast; // the engine's clear before the last report
        int maximum, value;
    } cases[] = {
        {"a total of 0 counts as 1", {{0, 0}}, false, 1, 0},
        {"small totals are used as they are", {{3, 10}}, false, 10, 3},
        {"32766 is still unscaled", {{100, 32766}}, false, 32766, 100},
        {"large totals are scaled to 32767 steps", {{32767, 65534}}, false, 32767, 16383},
        {"a total of exactly 32767 is scaled by 1", {{5, 32767}}, false, 32767, 5},
        {"a negative total leaves the bar", {{3, 10}, {7, -1}}, false, 10, 3},
        {"a repeated pair does not touch the bar", {{4, 10}, {4, 10}}, true, 10, 0},
        {"a new pair after clear moves it again", {{4, 10}, {5, 10}}, true, 10, 5},
    };
    for (const Case& c : cases) {
        Progress::Show(1);
        for (size_t i = 0; i < c.reports.size(); ++i) {
            // In the two-report cases the clear falls between the reports. For {4, 10} twice, the
            // clear puts the bar at 0 and the second report is dropped as a repeat, so 0 stays;
            // {5, 10} differs from the remembered pair and moves the bar to 5.
            if (c.clearBeforeLast && i + 1 == c.reports.size())
                panoInterface.clear();
            panoInterface.setProgress(c.reports[i].first, c.reports[i].second);
        }
        EXPECT_EQ(bar()->maximum(), c.maximum) << c.what;
        EXPECT_EQ(bar()->value(), c.value) << c.what;
        Progress::Close();
    }
}

// The remembered pair decides whether a report is a repeat. It holds the total after the
// correction of 0 to 1, a negative total leaves it alone, and another Show sets it back to 0/0
// even though the window is already open.
TEST_F(ProgressFacade, RemembersTheLastPairAsAdjusted)
{
    Progress::Show(0);
    Progress::setProgress(0, 0);
    EXPECT_EQ(Progress::prev_done, 0);
    EXPECT_EQ(Progress::prev_all, 1);
    Progress::setProgress(7, 9);
    Progress::setProgress(8, -1);
    EXPECT_EQ(Progress::prev_done, 7);
    EXPECT_EQ(Progress::prev_all, 9);
    Progress::Show(0);
    EXPECT_EQ(Progress::prev_done, 0);
    EXPECT_EQ(Progress::prev_all, 0);
}

// One event is posted before each report, so the count jumps by three whenever the facade
// processes the queue: reports 1 and 2 leave 0, report 3 delivers three, report 6 the next three.
// The second report has a negative total, which leaves the bar alone but still counts towards the
// three.
TEST_F(ProgressFacade, EventsAreProcessedOnEveryThirdReport)
{
    EventCounter counter;
    Progress::Show(1);
    const int totals[] = {10, -1, 10, 10, 10, 10, 10};
    const int expectedSeen[] = {0, 0, 3, 3, 3, 6, 6};
    for (int i = 0; i < 7; ++i) {
        QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
        Progress::setProgress(i, totals[i]);
        EXPECT_EQ(counter.seen, expectedSeen[i]) << "report " << i + 1;
    }
    // The seventh event is still queued after the loop; it is delivered here while the counter is
    // alive.
    QCoreApplication::processEvents();
}

// Covers two states without a visible window: none built yet, and one built but hidden. In both,
// three reports would be enough to process events if they were counted.
TEST_F(ProgressFacade, NothingHappensWithoutAVisibleWindow)
{
    EventCounter counter;
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
    for (int i = 0; i < 3; ++i) {
        Progress::setProgress(i, 10);
        Progress::setStatusMsg(L"nichts");
        panoInterface.clear();
    }
    EXPECT_EQ(counter.seen, 0) << "no window";
    EXPECT_EQ(Progress::dialog(), nullptr);

    Progress::Show(1);
    // This is the first of the three reports that lead to event processing; the end of the test
    // relies on it having been counted.
    Progress::setProgress(2, 10);
    Progress::dialog()->hide();
    QCoreApplication::processEvents();
    // The event posted before the window existed has been delivered by the call above, so the
    // count starts again from zero.
    counter.seen = 0;
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
    for (int i = 0; i < 3; ++i)
        Progress::setProgress(5 + i, 10);
    EXPECT_EQ(counter.seen, 0) << "hidden window";
    EXPECT_EQ(bar()->value(), 2);
    // The counter did not advance while hidden: one report made before the
    // window was hidden, so two more process the events.
    Progress::dialog()->show();
    // This delivers the event queued while the window was hidden, so that the one posted below is
    // the only one left to count. The window was shown through the widget itself, because
    // Progress::Show would reset the remembered state.
    QCoreApplication::processEvents();
    counter.seen = 0;
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
    Progress::setProgress(8, 10);
    EXPECT_EQ(counter.seen, 0);
    Progress::setProgress(9, 10);
    EXPECT_EQ(counter.seen, 1);
}

TEST_F(ProgressFacade, CloseDuringShowIsCarriedOutWhenShowEnds)
{
    // The window's construction runs inside Show; the shell's scaling hook
    // is a place where a nested Close and Show can arrive.
    static int nestedCalls = 0;
    // The counter is static so that the lambda can use it without a capture, and it is set back
    // here because a static keeps its value when the test is repeated in one process.
    nestedCalls = 0;
    DialogShellServices services;
    services.dpiScale = [](QWidget*, bool) {
        ++nestedCalls;
        Progress::Show(1); // ignored: a Show is running
        Progress::setProgress(1, 2); // no window yet, and no lock held
        Progress::Close(); // deferred to the end of Show
    };
    installDialogShellServices(services);
    // A value other than 0 makes it visible below that the deferred Close also resets Type.
    Progress::Type = 1;
    Progress::Show(1);
    // A nested Show that built a window of its own would run the hook again, so a count of one
    // proves it was ignored.
    EXPECT_EQ(nestedCalls, 1);
    EXPECT_EQ(Progress::dialog(), nullptr);
    EXPECT_FALSE(Progress::open);
    EXPECT_EQ(Progress::Type, 0);
    // The next Show builds a fresh window and is not closed again.
    installDialogShellServices(DialogShellServices());
    // The deferred Close must be used up by the Show it interrupted; if the request stayed
    // pending, this window would vanish as soon as it was built.
    Progress::Show(1);
    ASSERT_NE(Progress::dialog(), nullptr);
    EXPECT_TRUE(Progress::dialog()->isVisible());
}

TEST_F(ProgressFacade, SecondShowClearsCanceledAndKeepsCancel)
{
    Progress::Show(1);
    Progress::Canceled = true;
    // On an open window the argument 0 does not disable Cancel, but the cancel flag is cleared all
    // the same. The argument takes effect again only after a Close.
    Progress::Show(0);
    EXPECT_FALSE(Progress::Canceled);
    EXPECT_TRUE(cancel()->isEnabled()) << "Cancel keeps its state while open";
    Progress::Close();
    Progress::Show(0);
    EXPECT_FALSE(cancel()->isEnabled()) << "a fresh window takes the argument";
}

// The expected texts are the German source strings, since this test installs no translator.
TEST_F(ProgressFacade, WindowLooksAsDesigned)
{
    Progress::Show(1);
    ProgressDialog* w = Progress::dialog();
    EXPECT_EQ(w->windowTitle(), QString("Fortschritt..."));
    EXPECT_EQ(w->size(), QSize(472, 87));
    EXPECT_EQ(cancel()->text(), QString("Abbrechen"));
    EXPECT_FALSE(bar()->isTextVisible());
    EXPECT_EQ(w->windowModality(), Qt::WindowModal) << "opened without a nested event loop";
}

// With Type 1 the click cancels at once. No ModalDriver is set up, so a question box would block
// the click and hang the test.
TEST_F(ProgressFacade, CancelWithoutQuestionWhenTypeIsOne)
{
    Progress::Type = 1;
    Progress::Show(1);
    QTest::mouseClick(cancel(), Qt::LeftButton);
    EXPECT_TRUE(Progress::Canceled);
    EXPECT_EQ(panoInterface.canceled(), 1);
    EXPECT_EQ(status(), QString("Status: Vorgang wird abgebrochen"));
    EXPECT_FALSE(cancel()->isEnabled());
    EXPECT_TRUE(Progress::dialog()->isVisible()) << "the operation closes the window";
    panoInterface.resetCanceled();
    EXPECT_FALSE(Progress::Canceled);
    Progress::Close();
    // Close puts Type back to 0, which is why a caller has to set Type again before each Show that
    // needs another value.
    EXPECT_EQ(Progress::Type, 0);
}

TEST_F(ProgressFacade, CancelAsksFirstAndNoChangesNothing)
{
    // The translator must stay alive while the texts are looked up and the boxes are shown, so it
    // is declared ahead of everything else in the test.
    QTranslator words;
    ASSERT_TRUE(testsupport::installLanguage(words, testsupport::screenshotLanguage()));
    // The expected text is looked up with the same context and source string after the translator
    // is installed, so the comparison holds in whatever language is selected.
    const QString stitch = QCoreApplication::translate("QObject", "Bei Abbruch werden die Einzelbilder wiederhergestellt.\nAlle "
                                             "Berechnungen am Panorama gehen verloren!\nWirklich abbrechen?");
    // A render into a file keeps the stitch, and the question says so.
    const QString intoFile = QCoreApplication::translate("QObject",
        "Bei Abbruch wird nur die Berechnung in die Datei beendet: die Datei wird nicht geschrieben, eine frühere "
        "Datei dieses Namens bleibt unverändert. Das zusammengesetzte Panorama bleibt erhalten.\nWirklich "
        "abbrechen?");
    struct Case {
        int type;
        QMessageBox::StandardButton answer;
        bool canceled;
    } cases[] = {{0, QMessageBox::No, false},
                 {0, QMessageBox::Yes, true},
                 {Progress::kRenderIntoFile, QMessageBox::No, false},
                 {Progress::kRenderIntoFile, QMessageBox::Yes, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Progress::Type = c.type;
        Progress::Show(1);
        QString asked, caption;
        // The driver has to exist before the click: the click does not return until the question
        // is answered, so nothing after it could press a button.
        ModalDriver driver([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            // ASSERT_NE leaves only this lambda, not the test, so the checks after the click still
            // run.
            ASSERT_NE(box, nullptr);
            asked = box->text();
            caption = box->windowTitle();
            // Yes is the default button, so pressing Enter in the box confirms the cancel.
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
            const QString shots = qEnvironmentVariable("ZENTREL_SCREENSHOT_DIR");
            // Pictures are taken only when the folder variable is set, and only in the Yes cases,
            // so each question type is saved once. With no language chosen and type 0 the file is
            // named de-cancel-question-0.png.
            if (!shots.isEmpty() && c.answer == QMessageBox::Yes)
                EXPECT_TRUE(box->grab().save(shots + QStringLiteral("/%1-cancel-question-%2.png")
                                                         .arg(testsupport::screenshotLanguage().isEmpty()
                                                                  ? QStringLiteral("de")
                                                                  : testsupport::screenshotLanguage())
                                                         .arg(c.type)));
            box->button(c.answer)->click();
        });
        QTest::mouseClick(cancel(), Qt::LeftButton);
        EXPECT_TRUE(driver.fired());
        EXPECT_EQ(caption, QCoreApplication::translate("QObject", "Hinweis"));
        EXPECT_EQ(asked, c.type == 0 ? stitch : intoFile);
        EXPECT_EQ(bool(Progress::Canceled), c.canceled);
        // After No the button stays enabled so that the user can ask again; after Yes it is
        // disabled because the cancel is already under way.
        EXPECT_EQ(cancel()->isEnabled(), !c.canceled);
        Progress::Close();
    }
}

// A stretch of work that reports nothing but polls the cancel flag on the
// GUI thread still answers Cancel: the question comes while the work runs,
// and Yes is seen by the next poll; No lets the work go on to its end.
TEST_F(ProgressFacade, CancelIsAskedWhileTheEnginePollsWithoutReports)
{
    struct Case {
        QMessageBox::StandardButton answer;
        bool stopsEarly;
    } cases[] = {{QMessageBox::Yes, true}, {QMessageBox::No, false}};
    for (const Case& c : cases) {
        Progress::Show(1);
        QCoreApplication::processEvents();
        // The flag tells a question asked during the work from one that appears only when the
        // events are processed after it.
        bool askedWhileRunning = false, running = true;
        ModalDriver driver([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            askedWhileRunning = running;
            box->button(c.answer)->click();
        }, Progress::dialog());
        // The timer fires only when events are processed. The work loop below does not do that
        // itself, so the click can arrive only through the polling of the cancel flag.
        QTimer::singleShot(30, cancel(), [] { QTest::mouseClick(cancel(), Qt::LeftButton); });
        // Two seconds of work in small pieces, the cancel flag polled between
        // them as the engine does.
        const auto start = std::chrono::steady_clock::now();
        bool stopped = false;
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(2)) {
            // This poll is the only call in the loop that can let the timer and the question run.
            // The answer is given inside it, and after Yes a poll returns nonzero and ends the
            // loop.
            if (panoInterface.canceled()) {
                stopped = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // It is cleared before the events are processed, so a question that comes only now is
        // recorded as too late.
        running = false;
        QCoreApplication::processEvents();
        EXPECT_TRUE(driver.fired()) << c.answer;
        EXPECT_TRUE(askedWhileRunning) << c.answer;
        EXPECT_EQ(stopped, c.stopsEarly) << c.answer;
        // The click is due after 30 ms, so a working cancel ends well before the two seconds of
        // work; the limit of 1500 ms leaves room for a slow machine.
        if (c.stopsEarly) EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
        Progress::Close();
    }
}

// By default a QDialog rejects and hides itself on Escape. Here the key must act as Cancel or do
// nothing, and the window has to stay in all three cases: Cancel disabled from the start, enabled,
// and disabled by an earlier cancel.
TEST_F(ProgressFacade, EscapeIsCancelOnlyWhileCancelIsEnabled)
{
    Progress::Type = 1;
    Progress::Show(0);
    QTest::keyClick(Progress::dialog(), Qt::Key_Escape);
    EXPECT_FALSE(Progress::Canceled);
    EXPECT_TRUE(Progress::dialog()->isVisible()) << "Escape never rejects the window";
    Progress::Close();

    // The Close above has reset Type, and without this line Escape would open the question and
    // block.
    Progress::Type = 1;
    Progress::Show(1);
    QTest::keyClick(Progress::dialog(), Qt::Key_Escape);
    EXPECT_TRUE(Progress::Canceled);
    EXPECT_FALSE(cancel()->isEnabled());
    QTest::keyClick(Progress::dialog(), Qt::Key_Escape);
    EXPECT_TRUE(Progress::dialog()->isVisible());
}

TEST_F(ProgressFacade, StatusLineFormatsWideTextAndLeavesTheLocaleAlone)
{
    Progress::Show(0);
    // A null locale only queries the setting. The result is copied into a string because a later
    // setlocale call may overwrite the buffer it points to.
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    panoInterface.setStatus(L"Bilder ausrichten \u2013 \u00dcberlappung");
    EXPECT_EQ(status(), QString::fromUtf8("Status: Bilder ausrichten \u2013 \u00dcberlappung"));
    EXPECT_EQ(std::string(std::setlocale(LC_CTYPE, nullptr)), before);

    const std::wstring longText(600, L'x');
    Progress::setStatusMsg(longText.c_str());
    // The whole line is cut to 511 characters: the 8 of "Status: " and the first 503 of the 600.
    EXPECT_EQ(status().size(), 511);
    EXPECT_TRUE(status().startsWith("Status: xxx"));
    // A null text is ignored, so the long line is still there afterwards.
    Progress::setStatusMsg(nullptr);
    EXPECT_EQ(status().size(), 511);

    // The bar is moved off zero first, so that the reset by clear can be seen. Clear also empties
    // the whole status line, prefix included.
    panoInterface.setProgress(3, 10);
    panoInterface.clear();
    EXPECT_EQ(bar()->value(), 0);
    EXPECT_EQ(status(), QString());
}

TEST_F(ProgressFacade, ErrorSlotShowsABoxOnlyOverTheWindow)
{
    // Without a window nothing is shown: a box would block this call.
    EXPECT_EQ(panoInterface.progMsgBoxError(L"Fehler im Bild", L"Fehler"), 0);

    Progress::Show(0);
    QString text, caption;
    ModalDriver driver([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        text = box->text();
        caption = box->windowTitle();
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        box->button(QMessageBox::Ok)->click();
    });
    // The slot blocks until the driver presses OK. It returns 0 here as it does without a window,
    // so the return value does not tell whether a box was shown.
    EXPECT_EQ(panoInterface.progMsgBoxError(L"Fehler im Bild", L"Fehler"), 0);
    EXPECT_TRUE(driver.fired());
    EXPECT_EQ(text, QString("Fehler im Bild"));
    EXPECT_EQ(caption, QString("Fehler"));
}

// Goes through the slots for show, progress and cancel and checks the effect on the facade. The
// cancel slot reads the flag at the time of the call, so setting Canceled directly changes its
// result from 0 to 1.
TEST_F(ProgressFacade, SlotsReachTheFacade)
{
    resetPanoInterface();
    installProgressSlots(panoInterface);
    panoInterface.show(1);
    ASSERT_NE(Progress::dialog(), nullptr);
    EXPECT_TRUE(cancel()->isEnabled());
    panoInterface.setProgress(2, 4);
    EXPECT_EQ(bar()->value(), 2);
    EXPECT_EQ(panoInterface.canceled(), 0);
    Progress::Canceled = true;
    EXPECT_EQ(panoInterface.canceled(), 1);
}

// A report made while the facade processes events (a repaint or a timer
// that reports itself) must not wait for the lock of the report around it.
TEST_F(ProgressFacade, ReportFromInsideTheEventProcessingDoesNotDeadlock)
{
    // Reports again from within event delivery, which puts a second setProgress on the same
    // thread's stack inside the first.
    class Reporter : public QObject {
    public:
        int reports = 0;
        void customEvent(QEvent*) override
        {
            ++reports;
            Progress::setProgress(42, 100);
        }
    } reporter;
    Progress::Show(1);
    QCoreApplication::postEvent(&reporter, new QEvent(QEvent::User));
    for (int i = 0; i < 3; ++i)
        Progress::setProgress(i, 10);
    EXPECT_EQ(reporter.reports, 1);
    // The third report, 2 of 10, processes the events, and the nested report sets 42 of 100. That
    // this value survives shows that the outer report does not write the bar after processing
    // events.
    EXPECT_EQ(bar()->value(), 42);
    EXPECT_EQ(bar()->maximum(), 100);
}

// A worker's calls return without touching a widget; the changes wait in the GUI thread's queue.
// Each worker is joined before the checks, so its calls are complete and only the delivery is
// outstanding.
TEST_F(ProgressFacade, ReportsFromOtherThreadsReachTheBarThroughTheGuiThread)
{
    Progress::Show(1);
    EventCounter counter;
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
    std::thread worker([] {
        // Six reports are twice the number that triggers event processing on the GUI thread, so a
        // worker that processed events would show up in the counter.
        for (int i = 1; i <= 6; ++i)
            Progress::setProgress(i * 10, 200);
    });
    worker.join();
    EXPECT_EQ(counter.seen, 0) << "a worker never processes the GUI thread's events";
    EXPECT_EQ(bar()->value(), 0) << "the bar is touched only on the GUI thread";
    QCoreApplication::processEvents();
    EXPECT_EQ(bar()->maximum(), 200);
    // The last report wins: 6 * 10 = 60 of 200.
    EXPECT_EQ(bar()->value(), 60);
    // Status and clear from a worker are carried out by the GUI thread.
    std::thread status([] { panoInterface.setStatus(L"Kacheln schreiben"); });
    status.join();
    // The label is read directly because the local thread named status hides the fixture's
    // status() helper.
    EXPECT_EQ(Progress::dialog()->statusLabel()->text(), QString());
    QCoreApplication::processEvents();
    EXPECT_EQ(Progress::dialog()->statusLabel()->text(), QString("Status: Kacheln schreiben"));
    std::thread clear([] { panoInterface.clear(); });
    clear.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar()->value(), 0);
    EXPECT_EQ(Progress::dialog()->statusLabel()->text(), QString());
    // Updates still queued when the window goes are dropped with it.
    std::thread late([] { Progress::setProgress(1, 2); });
    late.join();
    Progress::Close();
    // An update that outlived the window would reach a destroyed bar here.
    QCoreApplication::processEvents();
}

// The engine's stitch of sample photos reports through the window; the
// user cancels it with the window's Cancel button and confirms the
// question; the stitch stops and gives the project back at its photos.
class ProgressStitch : public ProgressFacade {
protected:
    void SetUp() override
    {
        // The base class resets the interface and installs the progress slots, so it must run
        // before the further slots are set below.
        ProgressFacade::SetUp();
        tempFolder = temp.wpath();
        // The slot returns a bare pointer into tempFolder, so the string must outlive every call.
        // It is static, which also lets the lambda do without a capture.
        panoInterface.panoTempPath = [] { return tempFolder.c_str(); };
        // An engine error is answered with OK at once; a real box would block the test, since no
        // driver is waiting for it.
        panoInterface.messageBoxError = [](const wchar_t*, const wchar_t*) { return kAnswerOk; };
        panoInterface.writeJPG2Mem = moduleWriteJPG2Mem;
        panoInterface.freeJPGMem = moduleFreeJPGMem;
        ASSERT_TRUE(formats.setup(Utf8ToWString(std::string(ZENTREL_BINARY_DIR) + "/bin/io/")).ok());
        globalConfig.defaultFocalLength = 40.0;
        globalConfig.defaultFilmWidth = 36.0;
        globalConfig.defaultFilmHeight = 24.0;
        globalConfig.minOverlap = 10;
        globalConfig.maxOverlap = 85;
        globalConfig.maxVertOffset = 10;
        project.options.initConfig();
        // The fixture's doc and project.document are the same object. TearDown deletes it through
        // the project, so doc must not be used or deleted after that.
        doc = new singlerow::PanoramaSingleRow(&project, panoSingleRow, L"Reihe");
        project.document = doc;
        std::vector<std::wstring> paths;
        for (int i = 1; i <= 3; ++i) {
            char name[32];
            // The number is padded to two digits, so 1 gives img01.jpg.
            std::snprintf(name, sizeof name, "img%02d.jpg", i);
            paths.push_back(Utf8ToWString(std::string(ZENTREL_SOURCE_DIR) + "/tests/data/moon360/" + name));
        }
        ASSERT_TRUE(doc->loadImages(paths, false, nullptr, 12, true));
        ASSERT_EQ(project.state.stage, kStageImagesLoaded);
    }
    // The document goes first, while the project and the formats it was used with still exist as
    // members. Formats is set to null because it outlives the fixture's own formats object.
    void TearDown() override
    {
        delete project.document;
        project.document = nullptr;
        Formats = nullptr;
        ProgressFacade::TearDown();
    }

    // Clicks Cancel once the bar has moved, from inside the stitch's own
    // event processing, and answers the question.
    void cancelWhenTheBarMoves(QMessageBox::StandardButton answer)
    {
        // The window must already be open, because bar() needs it. With the bar as context object,
        // the connection ends when the bar is destroyed.
        QObject::connect(bar(), &QProgressBar::valueChanged, bar(), [this, answer](int value) {
            // Resets to 0 are skipped, and clicked limits the whole sequence to one run however
            // often the bar moves afterwards.
            if (value <= 0 || clicked)
                return;
            clicked = true;
            valueAtClick = value;
            // The click opens a modal question, so it is put off until the signal has returned;
            // otherwise the question would run inside the bar's own update. The timer is dropped
            // if the window is destroyed first.
            QTimer::singleShot(0, Progress::dialog(), [this, answer] {
                driver.reset(new ModalDriver([this, answer](QWidget* w) {
                    auto* box = qobject_cast<QMessageBox*>(w);
                    ASSERT_NE(box, nullptr);
                    asked = true;
                    box->button(answer)->click();
                }));
                // This returns only after the question has been answered, and the stitch waits
                // further up the same call stack in the meantime.
                QTest::mouseClick(cancel(), Qt::LeftButton);
            });
        });
    }

    static std::wstring tempFolder;
    testsupport::TempDir temp;
    FormatFilterList openList, saveList;
    // The formats object keeps to the two lists it is given here, so they are declared before it
    // and destroyed after it.
    ImageFormats formats{&openList, &saveList};
    PanoramaProject project{3};
    singlerow::PanoramaSingleRow* doc = nullptr;
    std::unique_ptr<ModalDriver> driver;
    bool clicked = false;
    bool asked = false;
    int valueAtClick = 0;
};
std::wstring ProgressStitch::tempFolder;

TEST_F(ProgressStitch, CancelButtonStopsARealStitch)
{
    Progress::Show(1);
    cancelWhenTheBarMoves(QMessageBox::Yes);
    // The stitch runs on this thread and does not return until it is done or cancelled; the click
    // and the answer arrive through the event processing inside it.
    const bool stitched = doc->Stitch(true, false, nullptr, nullptr, true);
    EXPECT_TRUE(clicked) << "the bar moved while the stitch ran";
    EXPECT_GT(valueAtClick, 0);
    EXPECT_TRUE(asked);
    EXPECT_FALSE(stitched);
    EXPECT_EQ(project.state.stage, kStageImagesLoaded) << "back at the photos";
    EXPECT_EQ(status(), QString("Status: Vorgang wird abgebrochen"));
    EXPECT_FALSE(cancel()->isEnabled());
    // The flag is false again by now, so the cancel has to be recognised by the return value, the
    // project's stage and the disabled button.
    EXPECT_FALSE(Progress::Canceled) << "the stitch cleared the flag through its slot";
    Progress::Close();
}

// The counterpart with the same click and question: after No the stitch goes on from where it
// waited, reaches the stitched stage and leaves Cancel enabled.
TEST_F(ProgressStitch, AnsweringNoLetsTheStitchFinish)
{
    Progress::Show(1);
    cancelWhenTheBarMoves(QMessageBox::No);
    EXPECT_TRUE(doc->Stitch(true, false, nullptr, nullptr, true));
    EXPECT_TRUE(asked);
    EXPECT_EQ(project.state.stage, singlerow::kStageStitched);
    EXPECT_TRUE(cancel()->isEnabled());
    Progress::Close();
}

} // namespace
