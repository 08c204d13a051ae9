#include "app/Startup.h"

#include "app/BatchRun.h"
#include "app/CmdLineProcessor.h"
#include "app/HostTable.h"
#include "app/PanoApplication.h"
#include "widgets/Translate.h"
#include "widgets/Translator.h"
#include "app/WidgetMap.h"
#include "app/ZentrelQT.h"
#include "widgets/SettingsFile.h"
#include "align/RegistrationConfig.h"
#include "core/ByteLUTs.h"
#include "core/Config.h"
#include "core/DiskStreamImgManager.h"
#include "core/PathUtils.h"
#include "core/ThreadPool.h"
#include "dialogs/FileDialogs.h"
#include "imageio/CamDB.h"
#include "imageio/ColorManagement.h"
#include "platform/DisplayProfile.h"
#include "platform/SystemInfo.h"
#include "singlerow/EngineStart.h"
#include "singlerow/ImageCompare.h"
#include "singlerow/SRPlaneProjection.h"
#include "widgets/PlainMessageBox.h"

#include <QChildEvent>
#include <QMdiSubWindow>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSettings>
#include <QThread>

#include <lcms2.h>

#include <cstring>

using kvl::fromQString;
using kvl::toQString;

namespace zentrel {

namespace {

std::wstring withSlash(const QString& folder)
{
    std::wstring text = fromQString(QDir::toNativeSeparators(folder));
    if (text.empty() || text.back() != L'/') text += L'/';
    return text;
}

int defaultEventLoop(ZentrelQT&) { return QApplication::exec(); }

} // namespace

std::vector<std::string> unfilledHooks(const ProgramHooks& hooks)
{
    std::vector<std::string> names;
    if (!hooks.processCommandLine) names.emplace_back("processCommandLine");
    if (!hooks.makeSplash) names.emplace_back("makeSplash");
    if (!hooks.makeToolbox) names.emplace_back("makeToolbox");
    if (!hooks.fillProgressSlots) names.emplace_back("fillProgressSlots");
    if (!hooks.closeProgress) names.emplace_back("closeProgress");
    if (!hooks.progressShown) names.emplace_back("progressShown");
    return names;
}

int workerCount(int idealThreads) { return idealThreads > 31 ? 32 : std::max(1, idealThreads); }

void setProcessFolders()
{
    kvl::ExeDir = withSlash(QCoreApplication::applicationDirPath());
    const QSettings user(QSettings::IniFormat, QSettings::UserScope, QCoreApplication::organizationName(),
                         QCoreApplication::applicationName());
    std::wstring data = withSlash(QFileInfo(user.fileName()).absolutePath());
    QDir().mkpath(toQString(data + L"Zentrel3"));
    kvl::AppDataDir = data + L"Zentrel3/";
    OwnFilesDir = withSlash(QDir::homePath());
    kvl::globalConfig.ownFilesDir = OwnFilesDir;
}

void openMonitorProfile()
{
    // The words "keines (sRGB)" are taken before any translator is installed;
    // the preferences translate them when they show them.
    const std::vector<uint8_t> data = kvl::platform::mainDisplayIccProfile(kvl::kMaxDisplayProfileBytes);
    kvl::ColorManagement::openMonitorProfile(data.data(), data.size());
    // No transform exists yet: the first ones come with the first project
    // window, the batch line's photos and the preview dialogs, all later.
    kvl::ColorManagement::installLineEvaluators();
}

void computeTables()
{
    kvl::singlerow::ImageCompare::Gamma18();
    kvl::singlerow::acos_lut();
    kvl::ByteLUTs::compute();
}

void readCameraDatabase()
{
    auto* db = new kvl::CamDB;
    db->programDbPath = kvl::ExeDir + L"camdb.dat";
    db->userDbPath = kvl::AppDataDir + L"camdb.dat";
    db->readDB(db->programDbPath);
    db->readDB(db->userDbPath);
    kvl::Digicams = db;
}

// The batch line is run on machines without a display (a server, a build
// job). The toolkit's default screen would end the process there before the
// command line is read, so a batch run without a display gets the off-screen
// one, whose windows nobody sees.
void screenForBatch(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-x") == 0) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            return;
        }
}

// The off-screen screen says on stderr that it cannot pass a window's size
// hints on; a batch run's stderr is kept for the one line saying why it failed.
QtMessageHandler toolkitMessages = nullptr;

void quietOffscreenNotice(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    if (toolkitMessages)
        toolkitMessages(type, context, text);
}

void installHostTable(const ProgramHooks& hooks)
{
    kvl::tPanoInterface table = applicationHostTable();
    if (hooks.fillProgressSlots) hooks.fillProgressSlots(table);
    kvl::startEngine(&table);
}

void reportSettingsSetAside(QWidget& main)
{
    for (const SetAsideSettings& file : takeSettingsSetAside()) {
        const QString megabytes = QString::number(double(file.bytes) / 1048576.0, 'f', 1);
        const QString text =
            file.movedTo.isEmpty()
                ? qo("Die Einstellungsdatei %1 ist mit %2 MB zu groß und wurde nicht gelesen. Zentrel startet "
                     "mit den Standardeinstellungen.")
                      .arg(QDir::toNativeSeparators(file.path), megabytes)
                : qo("Die Einstellungsdatei %1 ist mit %2 MB zu groß und wurde nicht gelesen; sie liegt nun unter "
                     "%3. Zentrel startet mit den Standardeinstellungen.")
                      .arg(QDir::toNativeSeparators(file.path), megabytes, QDir::toNativeSeparators(file.movedTo));
        if (batchrun::active())
            batchrun::notice(text);
        else
            PlainMessageBox::warning(&main, qo("Hinweis"), text);
    }
}

void shutDownServices()
{
    delete kvl::Digicams;
    kvl::Digicams = nullptr;
    kvl::ZTRenderer::DiskStreamImgManager::shutdown();
    kvl::ThreadPool::pool.stop();
    if (kvl::ColorManagement::hMonitorProfile) {
        cmsCloseProfile(kvl::ColorManagement::hMonitorProfile);
        kvl::ColorManagement::hMonitorProfile = nullptr;
    }
}

int runProgram(int argc, char** argv, const ProgramHooks& hooks)
{
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    // No window of the program draws through OpenGL. Without this every
    // top-level window is made able to, which loads the system's GL driver
    // (with a software one, its whole compiler): some 50 MB held from the
    // start, which the memory a large render may take has to make room for.
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    QCoreApplication::setOrganizationName(QStringLiteral("Korvell"));
    if (argc > 0) {
        QStringList paths = QCoreApplication::libraryPaths();
        paths.append(QString::fromLocal8Bit(argv[0]));
        QCoreApplication::setLibraryPaths(paths);
        QDir frameworks = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteDir();
        frameworks.cdUp();
        QCoreApplication::addLibraryPath(frameworks.absoluteFilePath(QStringLiteral("Frameworks")));
    }
    screenForBatch(argc, argv);
    PanoApplication app(argc, argv);
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        // A second run in one process finds its own filter installed: kept
        // as the previous handler, it would pass every message to itself.
        const QtMessageHandler previous = qInstallMessageHandler(quietOffscreenNotice);
        if (previous != quietOffscreenNotice) toolkitMessages = previous;
    }
    QCoreApplication::setApplicationName(QStringLiteral("Zentrel"));
    initZentrelResources();
    installWidgetMap(&app);

    setProcessFolders();
    tTranslator::buildLanguageList();
    installHostTable(hooks);
    openMonitorProfile();
    kvl::limitHeapArenas(workerCount(QThread::idealThreadCount()));
    kvl::ThreadPool::pool.start(workerCount(QThread::idealThreadCount()));
    kvl::InitRegistrationConfig();
    computeTables();
    readCameraDatabase();
    tTranslator::installTranslators();

    int exitCode = 0;
    {
        ZentrelQT main;
        PanoMain = &main;
        if (hooks.closeProgress) main.closeProgress = hooks.closeProgress;
        if (hooks.progressShown) main.progressShown = hooks.progressShown;
        if (hooks.makeToolbox) hooks.makeToolbox(main);
        const QStringList arguments = QCoreApplication::arguments();
        // Nobody answers a batch run: from here on its messages go to stderr.
        if (isBatchLine(arguments)) batchrun::begin();
        reportSettingsSetAside(main);
        if (!main.tempFolderUsable) {
            // Without a temporary folder every checkpoint write would fail.
            const QString text =
                qo("Der temporäre Ordner %1 kann nicht angelegt werden.").arg(toQString(kvl::globalConfig.tempPath));
            if (batchrun::active())
                batchrun::report(text);
            else
                PlainMessageBox::critical(nullptr, qo("Fehler"), text);
            exitCode = 1;
        } else {
            labDialog = hooks.makeSplash ? hooks.makeSplash(main) : nullptr;
            main.show();
            bool batch = false;
            int batchExitCode = 0;
            if (batchrun::failed()) {
                // The first show found the installation broken (no format
                // module, no filter plug-in): the job is not run at all.
                batch = true;
                batchExitCode = 1;
            } else if (arguments.size() >= 2 && hooks.processCommandLine) {
                batch = hooks.processCommandLine(main, arguments, batchExitCode);
                if (batch && batchrun::failed() && batchExitCode == 0) batchExitCode = 1;
            }
            if (main.startupPending) {
                ProjectWindowView* active = main.activeProjectWindow();
                QCoreApplication::postEvent(
                    &main, new QChildEvent(QEvent::Type(kStartupEvent), active ? active->subWindow() : nullptr));
            }
            if (batch) {
                main.ownPlace = false;
                main.close();
                exitCode = batchExitCode;
            } else {
                exitCode = (hooks.eventLoop ? hooks.eventLoop : defaultEventLoop)(main);
            }
        }
        batchrun::end();
        closeSettingsFiles();
        shutDownServices();
        labDialog = nullptr;
        PanoMain = nullptr;
    }
    tTranslator::removeTranslators();
    return exitCode;
}

} // namespace zentrel
