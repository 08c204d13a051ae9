// One bar for the whole stitch: the stages' own loops, each starting at 0,
// are mapped into their phase's share, the bar never runs back and never
// passes a phase's end, a phase's later loops fill what is left of its
// share, and the status text names the phase; the host's slots come back
// when the stitch ends. Then the real stitch command on the sample row: its
// progress window's bar only ever grows.
#include "AppFixture.h"

#include "app/StitchProgress.h"
#include "app/ZentrelQT.h"
#include "core/HostInterface.h"
#include "core/ThreadPool.h"
#include "dialogs/Progress.h"
#include "dialogs/ProgressDialog.h"
#include "docview/MDIChildWin.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"
#include "support/Language.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::pair<int, int>> bars;
std::vector<std::wstring> lines;

void recordBar(int done, int total) { bars.emplace_back(done, total); }
void recordLine(const wchar_t* text) { lines.emplace_back(text ? text : L""); }

TEST(StitchProgress, TheStagesLoopsFillOneBarInTheirPhasesShares)
{
    bars.clear();
    lines.clear();
    kvl::panoInterface.setProgress = recordBar;
    kvl::panoInterface.setStatus = recordLine;
    int32_t stage = 1;
    {
        StitchProgress whole(&stage);
        kvl::panoInterface.setStatus(L"Bilder sichern");
        for (int i = 0; i <= 10; ++i) kvl::panoInterface.setProgress(i, 10);
        stage = 3;
        kvl::panoInterface.setStatus(L"Bilder ausrichten");
        // Three loops of the alignment phase, each from 0.
        for (int loop = 0; loop < 3; ++loop)
            for (int i = 0; i <= 4 + loop; ++i) kvl::panoInterface.setProgress(i, 4 + loop);
        stage = 7;
        for (int i = 0; i <= 100; i += 10) kvl::panoInterface.setProgress(i, 100);
        stage = 8;
        for (int i = 0; i <= 6; ++i) kvl::panoInterface.setProgress(i, 6);
        stage = 9;
        for (int i = 0; i <= 9; ++i) kvl::panoInterface.setProgress(i, 9);
        stage = 10;
        for (int i = 0; i <= 12; ++i) kvl::panoInterface.setProgress(i, 12);
    }
    EXPECT_EQ(kvl::panoInterface.setProgress, &recordBar) << "the host's slot is back";
    EXPECT_EQ(kvl::panoInterface.setStatus, &recordLine);

    ASSERT_FALSE(bars.empty());
    int previous = 0;
    for (const auto& [done, total] : bars) {
        EXPECT_EQ(total, StitchProgress::kBarSteps);
        EXPECT_GE(done, previous) << "the bar never runs back";
        previous = done;
    }
    // Each loop fills half of what is left of its phase's share: the first
    // phase's one loop half of its 5 %, the alignment's three loops seven
    // eighths of its 45 %; the last phase ends inside its 10 %.
    EXPECT_EQ(bars[10].first, 250);
    EXPECT_NEAR(bars[10 + 18].first, (0.05 + 0.45 * 0.875) * StitchProgress::kBarSteps, 1.0);
    EXPECT_GT(bars.back().first, 9000);
    EXPECT_LT(bars.back().first, StitchProgress::kBarSteps);
    kvl::resetPanoInterface();
}

// The status lines a stitch shows, in order: its steps count 1, 2, 3 ...
// from the first phase it runs, and the phase follows the stage even when
// the engine says nothing new.
TEST(StitchProgress, TheStepsAreCountedAsTheUserSeesThem)
{
    struct Step {
        int32_t stage;
        const wchar_t* status; // null: a report of progress only
    };
    struct Case {
        const char* what;
        int32_t start;
        std::vector<Step> steps;
        std::vector<std::wstring> expected;
    };
    const std::vector<Case> cases = {
        {"a first stitch",
         1,
         {{1, L"Bilder sichern"}, {3, L"Bilder ausrichten"}, {3, nullptr}, {6, nullptr}, {8, L"Details anpassen..."},
          {9, L"Überblenden..."}, {9, nullptr}, {10, L"Belichtung angleichen..."}, {10, nullptr}},
         {L"Schritt 1 von 5: Vorbereiten", L"Schritt 1 von 5: Bilder sichern", L"Schritt 2 von 5: Bilder ausrichten",
          L"Schritt 3 von 5: Details", L"Schritt 3 von 5: Details anpassen...", L"Schritt 4 von 5: Überblenden...",
          L"Schritt 5 von 5: Belichtung angleichen..."}},
        {"a stitch resumed after the alignment was edited",
         5,
         {{5, nullptr}, {8, L"Details anpassen..."}, {9, L"Überblenden..."}, {10, L"Belichtung angleichen..."}},
         {L"Schritt 1 von 3: Details", L"Schritt 1 von 3: Details anpassen...", L"Schritt 2 von 3: Überblenden...",
          L"Schritt 3 von 3: Belichtung angleichen..."}},
        {"a stitch resumed after the details were aligned",
         8,
         {{9, L"Überblenden..."}, {10, nullptr}},
         {L"Schritt 1 von 2: Überblenden", L"Schritt 1 von 2: Überblenden...", L"Schritt 2 von 2: Belichtung"}},
        {"one photo: no overlaps to align or blend",
         1,
         {{3, L"Bilder ausrichten"}, {10, L"Belichtung angleichen..."}},
         {L"Schritt 1 von 5: Vorbereiten", L"Schritt 2 von 5: Bilder ausrichten",
          L"Schritt 3 von 3: Belichtung angleichen..."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lines.clear();
        kvl::panoInterface.setProgress = recordBar;
        kvl::panoInterface.setStatus = recordLine;
        int32_t stage = c.start;
        {
            StitchProgress whole(&stage);
            for (const Step& step : c.steps) {
                stage = step.stage;
                if (step.status)
                    kvl::panoInterface.setStatus(step.status);
                else
                    kvl::panoInterface.setProgress(1, 2);
            }
        }
        EXPECT_EQ(lines, c.expected);
        kvl::resetPanoInterface();
    }
}

TEST(StitchProgress, PhasesFollowTheStages)
{
    const int phases[] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 4};
    const int first[] = {0, 0, 1, 1, 1, 2, 2, 2, 3, 4, 4};
    for (int stage = 0; stage <= 10; ++stage) {
        EXPECT_EQ(StitchProgress::phaseOf(stage), phases[stage]) << stage;
        EXPECT_EQ(StitchProgress::firstPhaseOf(stage), first[stage]) << stage;
    }
}

const QString kRow = QString::fromUtf8(ZENTREL_SOURCE_PATH("/tests/data/moon360/"));

// The status lines the stitch command puts into its progress window, on
// their way to it.
void (*windowStatus)(const wchar_t*) = nullptr;
void recordAndShow(const wchar_t* text)
{
    recordLine(text);
    if (windowStatus) windowStatus(text);
}

TEST(StitchProgressWindow, TheStitchCommandsBarOnlyGrows)
{
    apptest::Folders folders;
    std::unique_ptr<ZentrelQT> main;
    const apptest::FreeSpaceQuery saved = apptest::buildMainWindow(main);
    MDIChildWin* window = apptest::startMainWindow(*main);
    ASSERT_NE(window, nullptr);
    std::vector<std::wstring> paths;
    for (int i = 1; i <= 10; ++i)
        paths.push_back(kvl::fromQString(kRow + QStringLiteral("img%1.jpg").arg(i, 2, 10, QLatin1Char('0'))));
    ASSERT_TRUE(main->importImageFiles(paths));
    window->project->options.presetsAsked = true;

    std::vector<int> values;
    QStringList statuses;
    bool shot = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* progress = qobject_cast<ProgressDialog*>(QApplication::activeModalWidget());
        if (!progress) return;
        const QProgressBar* bar = progress->progressBar();
        if (bar->maximum() == StitchProgress::kBarSteps) values.push_back(bar->value());
        const QString status = progress->statusLabel()->text();
        if (statuses.isEmpty() || statuses.back() != status) statuses << status;
        const QString shots = qEnvironmentVariable("ZENTREL_SCREENSHOT_DIR");
        if (!shot && !shots.isEmpty() && bar->value() > StitchProgress::kBarSteps / 4) {
            shot = progress->grab().save(shots + QStringLiteral("/stitch-progress-whole.png"));
        }
    });
    watch.start(2);
    lines.clear();
    windowStatus = kvl::panoInterface.setStatus;
    kvl::panoInterface.setStatus = recordAndShow;
    main->findChild<QAction*>(QStringLiteral("actionStitch360"))->trigger();
    kvl::panoInterface.setStatus = windowStatus;
    QCoreApplication::processEvents();
    watch.stop();
    // Every step of the five is shown, in order, from the first.
    std::vector<int> steps;
    const QRegularExpression step(QStringLiteral("^Schritt (\\d+) von 5: "));
    for (const std::wstring& line : lines) {
        const QRegularExpressionMatch m = step.match(QString::fromStdWString(line));
        if (m.hasMatch() && (steps.empty() || steps.back() != m.captured(1).toInt()))
            steps.push_back(m.captured(1).toInt());
    }
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(window->project->state.stage, 10);
    ASSERT_GT(values.size(), 5u);
    for (size_t i = 1; i < values.size(); ++i) EXPECT_GE(values[i], values[i - 1]) << i;
    bool named = false;
    for (const QString& s : statuses) named = named || s.contains(QStringLiteral("von 5:"));
    EXPECT_TRUE(named) << statuses.join(QLatin1Char('|')).toStdString();
    apptest::closeMainWindow(main, saved);
}

// A click on Cancel is answered with the question while the work it
// interrupts still runs: during the blend of a row whose blend takes
// seconds (the photos scaled up), on a row of several overlaps and on one
// of a single overlap (blended as one item), and during the last step,
// which reports no progress, before the result is shown. Yes gives the
// stitch up. The click is queued from another thread, as the window system
// would, the moment the stage counter reaches the step; the workers run as
// in the program.
TEST(StitchProgressWindow, CancelIsAskedInTheStepItIsClickedIn)
{
    apptest::Folders folders;
    const QString big = folders.dir.path() + QStringLiteral("/gross/");
    ASSERT_TRUE(QDir().mkpath(big));
    std::vector<std::wstring> photos;
    for (int i = 1; i <= 5; ++i) {
        const QString name = QStringLiteral("img%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
        const QImage photo(kRow + name);
        ASSERT_FALSE(photo.isNull());
        ASSERT_TRUE(photo.scaled(photo.size() * 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .save(big + name, "JPEG", 92));
        photos.push_back(kvl::fromQString(big + name));
    }
    kvl::ThreadPool::pool.start(4);
    // ZENTREL_SCREENSHOT_LANG=en or fr: the windows in that language, for
    // the pictures a person looks at.
    QTranslator words;
    const QString language = testsupport::screenshotLanguage();
    ASSERT_TRUE(testsupport::installLanguage(words, language));
    struct Case {
        const char* name;
        size_t photos;
        int32_t clickAt;
    } const cases[] = {
        {"five photos, blending", 5, kvl::singlerow::kStageBlended},
        {"two photos, blending", 2, kvl::singlerow::kStageBlended},
        {"five photos, last step", 5, kvl::singlerow::kStageStitched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ZentrelQT> main;
        const apptest::FreeSpaceQuery saved = apptest::buildMainWindow(main);
        MDIChildWin* window = apptest::startMainWindow(*main);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(main->importImageFiles({photos.begin(), photos.begin() + long(c.photos)}));
        window->project->options.presetsAsked = true;
        int32_t* stage = &window->project->state.stage;
        ASSERT_EQ(*stage, kvl::kStageImagesLoaded);
        std::atomic<bool> stitching{true};
        std::atomic<bool> clicked{false};
        // Stands for the window system: it queues the click the moment the
        // step begins, whatever the GUI thread is doing.
        std::thread user([&] {
            while (stitching && __atomic_load_n(stage, __ATOMIC_RELAXED) < c.clickAt)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!stitching) return;
            QMetaObject::invokeMethod(
                qApp,
                [] {
                    if (ProgressDialog* progress = Progress::dialog())
                        QTest::mouseClick(progress->cancelButton(), Qt::LeftButton);
                },
                Qt::QueuedConnection);
            clicked = true;
        });
        int32_t askedAt = -1;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box->property("answered").toBool()) return;
            box->setProperty("answered", true);
            askedAt = __atomic_load_n(stage, __ATOMIC_RELAXED);
            const QString shots = qEnvironmentVariable("ZENTREL_SCREENSHOT_DIR");
            if (!shots.isEmpty()) {
                const QString tag = QStringLiteral("%1-%2-%3").arg(c.clickAt).arg(c.photos).arg(language.isEmpty() ? QStringLiteral("de") : language);
                QWidget* progress = Progress::dialog();
                if (progress) EXPECT_TRUE(progress->grab().save(shots + QStringLiteral("/stitch-cancel-%1.png").arg(tag)));
                EXPECT_TRUE(box->grab().save(shots + QStringLiteral("/stitch-cancel-question-%1.png").arg(tag)));
            }
            QMetaObject::invokeMethod(box->button(QMessageBox::Yes), "click", Qt::QueuedConnection);
        });
        answer.start(5);
        main->findChild<QAction*>(QStringLiteral("actionStitchPartial"))->trigger();
        stitching = false;
        user.join();
        QCoreApplication::processEvents();
        answer.stop();
        ASSERT_TRUE(clicked) << "the stitch never reached the step";
        EXPECT_EQ(askedAt, c.clickAt) << "asked in the step the click was made in";
        EXPECT_EQ(*stage, kvl::kStageImagesLoaded) << "Yes gave the stitch up";
        EXPECT_FALSE(Progress::Canceled);
        EXPECT_EQ(Progress::dialog(), nullptr);
        apptest::closeMainWindow(main, saved);
    }
    kvl::ThreadPool::pool.stop();
}

} // namespace
