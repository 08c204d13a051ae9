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
#include "dialogs/ProgressDialog.h"
#include "docview/MDIChildWin.h"
#include "project/PanoramaProject.h"

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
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
    int32_t stage = 2;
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

    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], L"Schritt 1 von 5: Bilder sichern");
    EXPECT_EQ(lines[1], L"Schritt 2 von 5: Bilder ausrichten");
    // The phase follows the stage even when the engine says nothing new.
    EXPECT_EQ(lines.back(), L"Schritt 5 von 5: Belichtung");
    kvl::resetPanoInterface();
}

TEST(StitchProgress, PhasesFollowTheStages)
{
    const int phases[] = {0, 0, 0, 1, 1, 2, 2, 2, 3, 4, 4};
    for (int stage = 0; stage <= 10; ++stage) EXPECT_EQ(StitchProgress::phaseOf(stage), phases[stage]) << stage;
}

const QString kRow = QStringLiteral(ZENTREL_SOURCE_DIR "/tests/data/moon360/");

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
    main->findChild<QAction*>(QStringLiteral("actionStitch360"))->trigger();
    QCoreApplication::processEvents();
    watch.stop();
    EXPECT_EQ(window->project->state.stage, 10);
    ASSERT_GT(values.size(), 5u);
    for (size_t i = 1; i < values.size(); ++i) EXPECT_GE(values[i], values[i - 1]) << i;
    bool named = false;
    for (const QString& s : statuses) named = named || s.contains(QStringLiteral("von 5:"));
    EXPECT_TRUE(named) << statuses.join(QLatin1Char('|')).toStdString();
    apptest::closeMainWindow(main, saved);
}

} // namespace
