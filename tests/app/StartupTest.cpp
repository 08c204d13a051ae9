// Start-up and shutdown of the whole program through runProgram, with the
// event loop replaced by the test: the folders, workers, tables, host table
// and start-up event before the loop, the file-open request, the batch run,
// the missing temporary folder, and the services taken down afterwards.
// This program makes its own application objects (one per run).
#include "app/HostTable.h"
#include "app/PanoApplication.h"
#include "app/Startup.h"
#include "app/ZentrelQT.h"
#include "core/ByteLUTs.h"
#include "core/Config.h"
#include "core/DiskStreamImgManager.h"
#include "core/PathUtils.h"
#include "dialogs/IOpenDialog.h"
#include "dialogs/ISaveDialog.h"
#include "dialogs/PrefsDialog.h"
#include "dialogs/RawSettingsDialog.h"
#include "core/ThreadPool.h"
#include "imageio/CamDB.h"
#include "imageio/ColorManagement.h"
#include "imageio/ColorManagementTestProfiles.h"
#include "imageio/LineEvaluatorPlugin.h"
#include "singlerow/EngineStart.h"
#include "singlerow/ImageCompare.h"
#include "singlerow/SRPlaneProjection.h"
#include "widgets/DpiScale.h"
#include "widgets/SliderPopupLabel.h"
#include "support/Deadline.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// What the test's event loop saw; filled inside runProgram.
struct Seen {
    bool ran = false;
    bool startupPending = false;
    std::vector<int> postedTypes;
    std::wstring openPath;
    int workers = 0;
    std::vector<std::string> emptyHooks;
    std::vector<std::string> headless;
    std::wstring exeDir, appDataDir, ownFilesDir;
    std::wstring monitorText;
    bool monitorNull = false;
    bool digicams = false;
    bool streamManager = false;
    bool droppedBeforeMain = false;
    bool rasterWindows = false;
    // Which evaluator the transforms of a project with an Adobe RGB working
    // profile run, made as a project window makes them: display, then
    // sRGB to working.
    kvl::LineEvaluatorKind display = kvl::LineEvaluatorKind::None;
    kvl::LineEvaluatorKind photos = kvl::LineEvaluatorKind::None;
};
Seen seen;
std::function<void(ZentrelQT&)> inLoop;
QStringList messageBoxTexts;

class Recorder : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() >= QEvent::User) {
            seen.postedTypes.push_back(int(event->type()));
            if (event->type() == QEvent::Type(kOpenProjectEvent))
                seen.openPath = static_cast<OpenProjectEvent*>(event)->path;
            // Noted, not handled: the main window's handling opens the
            // start-up dialogs and loads, which its own tests cover.
            return true;
        }
        return false;
    }
};

void noteProjectTransforms()
{
    kvl::ColorManagement cm;
    const std::vector<uint8_t> adobe = testprofiles::bytesOf(testprofiles::adobeRgb().get());
    cm.setMemoryInputProfile(adobe.data(), int(adobe.size()));
    seen.display = kvl::lineEvaluatorOf(cm.displayTransform);
    seen.photos = kvl::lineEvaluatorOf(cm.defaultToWorkingTransform);
}

int testLoop(ZentrelQT& main)
{
    noteProjectTransforms();
    seen.ran = true;
    seen.startupPending = main.startupPending;
    seen.workers = kvl::ThreadPool::pool.threadCount();
    seen.emptyHooks = kvl::emptyEngineHooks();
    seen.headless = zentrel::headlessSlotNames();
    seen.exeDir = kvl::ExeDir;
    seen.appDataDir = kvl::AppDataDir;
    seen.ownFilesDir = OwnFilesDir;
    seen.monitorText = kvl::ColorManagement::monitorProfileDescription;
    seen.monitorNull = kvl::ColorManagement::hMonitorProfile == nullptr;
    seen.digicams = kvl::Digicams != nullptr;
    seen.streamManager = kvl::ZTRenderer::DiskStreamImgManager::initialized;
    seen.rasterWindows = QCoreApplication::testAttribute(Qt::AA_ForceRasterWidgets);
    Recorder recorder;
    main.installEventFilter(&recorder);
    if (inLoop) inLoop(main);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    main.removeEventFilter(&recorder);
    main.close();
    return 7;
}

bool projectFileCommandLine(ZentrelQT& main, const QStringList&, int&)
{
    // As the command line's project mode does before loading.
    main.startupPending = false;
    return false;
}

bool batchCommandLine(ZentrelQT& main, const QStringList&, int&)
{
    main.startupPending = false;
    noteProjectTransforms();
    return true;
}

bool failedBatchCommandLine(ZentrelQT& main, const QStringList&, int& exitCode)
{
    main.startupPending = false;
    exitCode = 1;
    return true;
}

// Closes every message box the program shows, noting its text.
void closeMessageBoxes()
{
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            messageBoxTexts << box->text();
            box->close();
        }
    });
    timer->start(10);
}

class Run : public ::testing::Test {
protected:
    void SetUp() override
    {
        seen = Seen();
        inLoop = nullptr;
        messageBoxTexts.clear();
        // The toolkit reads the user settings folder once per process: one
        // folder for every run of this program, the settings file removed.
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        QFile::remove(dir.path() + QStringLiteral("/Korvell/Zentrel3/Zentrel.INIq"));
        QDir().mkpath(dir.path() + QStringLiteral("/tmp"));
        qputenv("TMPDIR", (dir.path() + QStringLiteral("/tmp")).toUtf8());
        qputenv("QT_QPA_PLATFORM", "offscreen");
        kvl::globalConfig = kvl::_CONFIG();
    }
    void TearDown() override { qunsetenv("TMPDIR"); }

    int run(std::vector<std::string> words, zentrel::ProgramHooks hooks)
    {
        hooks.eventLoop = testLoop;
        words.insert(words.begin(), std::string(ZENTREL_BINARY_PATH("/bin/Zentrel")));
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(&w[0]);
        argv.push_back(nullptr);
        return zentrel::runProgram(int(words.size()), argv.data(), hooks);
    }

    static QTemporaryDir dir;
};
QTemporaryDir Run::dir;

} // namespace

TEST(Startup, WorkerCountIsClampedToOneToThirtyTwo)
{
    const std::pair<int, int> cases[] = {{-3, 1}, {0, 1}, {1, 1}, {8, 8}, {31, 31}, {32, 32}, {64, 32}};
    for (auto [ideal, workers] : cases) EXPECT_EQ(zentrel::workerCount(ideal), workers) << ideal;
}

TEST(Startup, SharedTablesHoldTheirEndValues)
{
    zentrel::computeTables();
    const auto& acos = kvl::singlerow::acos_lut();
    ASSERT_EQ(acos.size(), 262145u);
    EXPECT_DOUBLE_EQ(acos[0], M_PI / 2);
    EXPECT_DOUBLE_EQ(acos[262144], 0.0);
    const uint8_t* gamma = kvl::singlerow::ImageCompare::Gamma18();
    EXPECT_EQ(gamma[0], 0);
    EXPECT_EQ(gamma[255], 255);
    EXPECT_EQ(kvl::ByteLUTs::mul[255][255], 65025);
    EXPECT_EQ(kvl::ByteLUTs::mul[17][3], 51);
    EXPECT_EQ(kvl::ByteLUTs::div255[127], 0);
    EXPECT_EQ(kvl::ByteLUTs::div255[128], 1);
    EXPECT_EQ(kvl::ByteLUTs::div255[65025], 255);
    // The blend of two colours with weights adding up to 255 stays exact.
    for (int a : {0, 1, 128, 255})
        for (int w : {0, 1, 100, 255}) {
            const int v = kvl::ByteLUTs::mul[a][w] + kvl::ByteLUTs::mul[a][255 - w];
            EXPECT_EQ(kvl::ByteLUTs::div255[v], a);
        }
}

TEST_F(Run, WithoutArgumentsTheStartupEventIsPostedAndEverythingComesDownAfter)
{
    EXPECT_EQ(run({}, zentrel::programHooks()), 7);
    ASSERT_TRUE(seen.ran);
    EXPECT_TRUE(seen.startupPending);
    EXPECT_EQ(seen.postedTypes, std::vector<int>{kStartupEvent});
    EXPECT_EQ(seen.workers, zentrel::workerCount(QThread::idealThreadCount()));
    EXPECT_TRUE(seen.emptyHooks.empty());
    // Every slot is the program's own, the progress slots included.
    EXPECT_TRUE(seen.headless.empty());
    EXPECT_TRUE(zentrel::unfilledHooks(zentrel::programHooks()).empty());
    EXPECT_EQ(IOpenDialog::rawSettings, &RawSettingsDialog::run) << "the RAW question opens its dialog";
    EXPECT_NE(installedActiveCanvasSource(), nullptr) << "the slider pop-ups find the active canvas";
    EXPECT_NE(PrefsDialog::tempFolder, nullptr) << "the preferences can move the temporary folder";
    EXPECT_EQ(ISaveDialog::scaleForDisplay, &dpiScale) << "the save-as-image dialog is scaled like the others";
    EXPECT_EQ(seen.exeDir, kvl::fromQString(QString::fromUtf8(ZENTREL_BINARY_PATH("/bin/"))));
    EXPECT_EQ(seen.appDataDir, kvl::fromQString(dir.path()) + L"/Korvell/Zentrel3/");
    EXPECT_TRUE(QDir(dir.path() + QStringLiteral("/Korvell/Zentrel3")).exists());
    EXPECT_EQ(seen.ownFilesDir.back(), L'/');
    EXPECT_TRUE(seen.monitorNull);
    EXPECT_EQ(seen.monitorText, L"keines (sRGB)");
    EXPECT_TRUE(seen.digicams);
    EXPECT_TRUE(seen.streamManager);
    // No window draws through OpenGL: the system's GL driver is never loaded.
    EXPECT_TRUE(seen.rasterWindows);

    EXPECT_EQ(kvl::Digicams, nullptr);
    EXPECT_EQ(kvl::ThreadPool::pool.threadCount(), 0);
    EXPECT_FALSE(kvl::ZTRenderer::DiskStreamImgManager::initialized);
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/Korvell/Zentrel3/Zentrel.INIq")));
}

TEST_F(Run, AProjectFileOnTheCommandLinePostsNoStartupEvent)
{
    zentrel::ProgramHooks hooks = zentrel::programHooks();
    hooks.processCommandLine = projectFileCommandLine;
    EXPECT_EQ(run({"projekt.dud"}, hooks), 7);
    EXPECT_FALSE(seen.startupPending);
    EXPECT_TRUE(seen.postedTypes.empty());
}

TEST_F(Run, ABatchRunEndsWithZeroWithoutTheEventLoop)
{
    zentrel::ProgramHooks hooks = zentrel::programHooks();
    hooks.processCommandLine = batchCommandLine;
    EXPECT_EQ(run({"-x", "projekt.dud"}, hooks), 0);
    EXPECT_FALSE(seen.ran);
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/Korvell/Zentrel3/Zentrel.INIq")));
}

// Both roads of the program, the window and the batch line, make their
// first transforms after the start-up has given the colour library the
// whole-line evaluators: matrix-shaper profiles then run through them.
TEST_F(Run, ProjectTransformsRunTheWholeLineEvaluatorsOnEveryRoad)
{
    using kvl::LineEvaluatorKind;
    EXPECT_EQ(run({}, zentrel::programHooks()), 7);
    ASSERT_TRUE(seen.ran);
    EXPECT_EQ(seen.display, LineEvaluatorKind::MatShaper) << "window: display transform";
    EXPECT_EQ(seen.photos, LineEvaluatorKind::MatShaper) << "window: photo conversion";

    seen = Seen();
    zentrel::ProgramHooks hooks = zentrel::programHooks();
    hooks.processCommandLine = batchCommandLine;
    EXPECT_EQ(run({"-x", "projekt.dud"}, hooks), 0);
    EXPECT_EQ(seen.display, LineEvaluatorKind::MatShaper) << "batch line: display transform";
    EXPECT_EQ(seen.photos, LineEvaluatorKind::MatShaper) << "batch line: photo conversion";
}

TEST_F(Run, AFailedBatchRunEndsWithItsExitCode)
{
    zentrel::ProgramHooks hooks = zentrel::programHooks();
    hooks.processCommandLine = failedBatchCommandLine;
    EXPECT_EQ(run({"-x", "projekt.dud"}, hooks), 1);
    EXPECT_FALSE(seen.ran);
}

TEST_F(Run, AFileOpenRequestBecomesAnOpenProjectEvent)
{
    inLoop = [](ZentrelQT& main) {
        // Before the main window exists the request is accepted and dropped.
        ZentrelQT* saved = ZentrelQT::current;
        ZentrelQT::current = nullptr;
        QFileOpenEvent early(QStringLiteral("/bilder/frueh.dud"));
        seen.droppedBeforeMain = QCoreApplication::sendEvent(qApp, &early);
        ZentrelQT::current = saved;
        QCoreApplication::processEvents();
        seen.postedTypes.clear();
        auto* splash = new QWidget(&main, Qt::Dialog);
        splash->show();
        labDialog = splash;
        QCoreApplication::postEvent(qApp, new QFileOpenEvent(QStringLiteral("/bilder/über.dud")));
        QCoreApplication::processEvents();
        EXPECT_FALSE(splash->isVisible());
        EXPECT_FALSE(main.startupPending);
    };
    run({}, zentrel::programHooks());
    EXPECT_TRUE(seen.droppedBeforeMain);
    EXPECT_EQ(seen.postedTypes, std::vector<int>{kOpenProjectEvent});
    EXPECT_EQ(seen.openPath, L"/bilder/über.dud");
}

TEST_F(Run, WithoutAUsableTemporaryFolderTheProgramStopsWithAMessage)
{
    // The system temporary folder lies below a plain file: nothing can be made.
    QFile blocker(dir.path() + QStringLiteral("/plain-file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("TMPDIR", blocker.fileName().toUtf8());
    qAddPreRoutine(closeMessageBoxes);
    EXPECT_EQ(run({}, zentrel::programHooks()), 1);
    qRemovePostRoutine(closeMessageBoxes);
    EXPECT_FALSE(seen.ran);
    ASSERT_EQ(messageBoxTexts.size(), 1);
    EXPECT_TRUE(messageBoxTexts[0].contains(QStringLiteral("pano_temp"))) << messageBoxTexts[0].toStdString();
}

// A settings file far larger than any the program writes is set aside
// unread, kept for the user under another name: the program starts with
// the defaults, says so, and writes a fresh file when it closes.
TEST_F(Run, AnOversizedSettingsFileIsSetAsideAndTheProgramStartsWithDefaults)
{
    const QString folder = dir.path() + QStringLiteral("/Korvell/Zentrel3");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/Zentrel.INIq");
    const QString aside = path + QStringLiteral(".too-large");
    QFile::remove(aside);
    QByteArray bytes = "[Stitch]\nMinOverlap=20\n[Junk]\nPad=";
    bytes += QByteArray(3 << 20, 'x');
    bytes += "\n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    int minOverlapSeen = -1;
    inLoop = [&](ZentrelQT&) { minOverlapSeen = kvl::globalConfig.minOverlap; };
    qAddPreRoutine(closeMessageBoxes);
    EXPECT_EQ(run({}, zentrel::programHooks()), 7);
    qRemovePostRoutine(closeMessageBoxes);
    ASSERT_TRUE(seen.ran);
    EXPECT_EQ(minOverlapSeen, 10) << "the default, not the set-aside file's 20";
    ASSERT_EQ(messageBoxTexts.size(), 1);
    EXPECT_TRUE(messageBoxTexts[0].contains(QStringLiteral("Zentrel.INIq.too-large"))) << messageBoxTexts[0].toStdString();
    EXPECT_EQ(QFileInfo(aside).size(), bytes.size()) << "the user's file is kept whole";
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_LT(QFileInfo(path).size(), 64 * 1024) << "a fresh file with the defaults";
    QFile::remove(aside);
}

// Start-up installs its filter of toolkit messages once: a second run in the
// same process keeps the handler that was there before the first, so that a
// message reaches it once instead of being passed to the filter for ever.
int probeMessages = 0;
void probeHandler(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (text == QLatin1String("probe after two runs")) ++probeMessages;
}

TEST_F(Run, TwoRunsInOneProcessPassAMessageOnOnce)
{
    const QtMessageHandler before = qInstallMessageHandler(probeHandler);
    EXPECT_EQ(run({}, zentrel::programHooks()), 7);
    EXPECT_EQ(run({}, zentrel::programHooks()), 7);
    probeMessages = 0;
    testsupport::finishesBeforeDeadline("a warning after two start-ups", std::chrono::seconds(20),
                                        [] { qWarning("probe after two runs"); });
    EXPECT_EQ(probeMessages, 1);
    qInstallMessageHandler(before);
}
