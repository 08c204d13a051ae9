// Construction and closing of the main window, the temporary folder, the
// first-instance marker and the register of project windows.
#include "app/ZentrelQT.h"

#include "app/AboutDialog.h"
#include "dialogs/ImageManageWidget.h"
#include "dialogs/PanoInfoDialog.h"
#include "project/InputImage.h"
#include "project/PanoramaBase.h"
#include "singlerow/EngineStart.h"
#include "dialogs/PicInfoDialog.h"
#include "dialogs/PrefsDialog.h"
#include "docview/MDIChildWin.h"
#include "docview/MyMDIArea.h"
#include "app/MainWindowOpener.h"
#include "app/PanoImportView.h"
#include "toolbox/ToolboxHost.h"
#include "widgets/Translate.h"
#include "core/Config.h"
#include "core/DiskStreamImgManager.h"
#include "core/HostInterface.h"
#include "core/PathUtils.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/IOpenDialog.h"
#include "dialogs/IOpenProjectDialog.h"
#include "dialogs/ISaveDialog.h"
#include "imageio/ImageFormats.h"
#include "output/PFilters.h"
#include "output/PanoExport.h"
#include "ui_ZentrelQT.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QIcon>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSharedMemory>
#include <QSignalMapper>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cwchar>
#include <exception>

using kvl::fromQString;
using kvl::globalConfig;
using kvl::toQString;

ZentrelQT* ZentrelQT::current = nullptr;

std::wstring strpmain18, strpmain19, strpmain20, strpmain21, strpmain22, strpmain23;

namespace {

// The first running instance holds this segment; only it clears left-over
// temporary images. The user id keeps users of one machine apart, as they
// have separate temporary folders.
QString markerKey()
{
    return QStringLiteral("Zentrel-6f1c2a9e-4b7d-4e21-9c3a-8d5e0b7f1a64-%1").arg(getuid());
}
constexpr int kMarkerBytes = 512;

void loadCursor(QCursor& cursor, const char* file) { cursor = QCursor(QPixmap(QLatin1String(file)), 16, 16); }

std::wstring withSlash(std::wstring folder)
{
    if (folder.empty() || folder.back() != L'/') folder += L'/';
    return folder;
}

bool makeFolder(const std::wstring& folder) { return QDir().mkpath(toQString(folder)); }

} // namespace

ZentrelQT::ZentrelQT(QWidget* parent, Qt::WindowFlags flags) : QMainWindow(nullptr, {})
{
    current = this;
    ownOpener = std::make_unique<MainWindowOpener>(*this);
    windowOpener = ownOpener.get();
    instanceMarker = new QSharedMemory(markerKey());
    QIcon::setThemeSearchPaths({QStringLiteral(":/icons"), QStringLiteral(":/icons/icons"),
                                QStringLiteral(":/icons/icons/ZentrelIcons")});
    QIcon::setThemeName(QStringLiteral("ZentrelIcons"));

    ui = new Ui::ZentrelQTClass;
    ui->setupUi(this);
    assembleFrame();

    startupPending = true;
    closingAll = false;

    loadCursor(cursorRotate, ":/cursors/BMPS/cursor_CRROTATE.png");
    loadCursor(cursorLeft, ":/cursors/BMPS/cursor_CRLEFT.png");
    loadCursor(cursorRight, ":/cursors/BMPS/cursor_CRRIGHT.png");
    loadCursor(cursorUp, ":/cursors/BMPS/cursors_CRUP.png");
    loadCursor(cursorDown, ":/cursors/BMPS/cursor_CRDOWN.png");
    loadCursor(cursorLeftUp, ":/cursors/BMPS/cursor_CRLEFTUP.png");
    loadCursor(cursorRightUp, ":/cursors/BMPS/cursor_CRRIGHTUP.png");
    loadCursor(cursorLeftDown, ":/cursors/BMPS/cursor_CRLEFTDOWN.png");
    loadCursor(cursorRightDown, ":/cursors/BMPS/cursors_CRRIGHTDOWN.png");

    globalConfig.processId = uint64_t(QCoreApplication::applicationPid());
    try {
        loadSettingsUntilTemp();
        tempFolderUsable = UpdateTempDir(nullptr);
        // A marker left by a crashed instance has no process attached:
        // attaching and detaching removes it; a live instance keeps it.
        if (instanceMarker->attach()) instanceMarker->detach();
        firstInstance = instanceMarker->create(kMarkerBytes);
        // A later instance holds the marker as well, so that it outlives
        // the first: an instance started after the first has quit must not
        // take the images of one still running for left-overs. Gone between
        // the two calls, it was held by nobody: this instance is the first.
        if (!firstInstance && !instanceMarker->attach(QSharedMemory::ReadOnly))
            firstInstance = instanceMarker->create(kMarkerBytes);
        if (firstInstance) clearLeftoverImages();
        loadSettingsStitch();
        setupStreamManager();
        loadSettingsRest();
        applyMemoryBudget();
    } catch (const std::exception&) {
        // What was not loaded keeps its start value.
    }

    newProjectCount = 0;
    panoImportDialog = nullptr;
    setWindowTitle(QStringLiteral("Zentrel 3.6.7"));
    updateStyle();

    strpmain18 = fromQString(qo("Bilder in Ebenen speichern..."));
    strpmain19 = fromQString(qo("Bilder in nummerierter Folge von TIFFs speichern..."));
    strpmain20 = fromQString(qo("Bilder in einem Multipage-TIFF speichern..."));
    strpmain21 = fromQString(qo("Adobe Photoshop (*.psd)|*.psd"));
    strpmain22 = fromQString(qo("Multiple TIFFs (*.tif;*.tiff)|*.tif;*.tiff"));
    strpmain23 = fromQString(qo("Multipage-TIFF (*.tif;*.tiff)|*.tif;*.tiff"));
    // The panorama-information entry shares the properties command.
    connect(ui->actionImgPanoInfo, &QAction::triggered, this, &ZentrelQT::on_actionImageProperties2_triggered);
    // "Neu" has no slot of its own name: it opens a new project window.
    connect(ui->actionNewProject, &QAction::triggered, this, &ZentrelQT::onNewProject);
    UpdateControls();
    disableActionsWithoutCommand();
}

void ZentrelQT::disableActionsWithoutCommand()
{
    // A guard for the form: an action that no slot of its own name serves
    // stays off rather than doing nothing when chosen. Every command of the
    // form has its slot; the panorama-information entry, wired above to the
    // properties command, is turned on by UpdateControls.
    for (QAction* action : findChildren<QAction*>()) {
        const QString name = action->objectName();
        if (!name.startsWith(QLatin1String("action")) && !name.startsWith(QLatin1String("window"))) continue;
        const QByteArray slot = name == QLatin1String("actionNewProject")
                                    ? QByteArray("onNewProject()")
                                    : "on_" + name.toLatin1() + "_triggered()";
        if (metaObject()->indexOfSlot(slot.constData()) < 0) action->setEnabled(false);
    }
}

ZentrelQT::~ZentrelQT()
{
    // The project windows go first, while the main window they report to
    // is still whole; none opens a replacement meanwhile.
    closingAll = true;
    if (mdiArea) {
        disconnect(mdiArea, nullptr, this, nullptr);
        for (QMdiSubWindow* sub : mdiArea->subWindowList()) delete sub;
    }
    // The file dialogs and the format registry are made at the first show
    // and belong to the main window from then on.
    PanoExport::setMainWindow(nullptr);
    delete OpenDialog;
    OpenDialog = nullptr;
    delete SaveDialog;
    SaveDialog = nullptr;
    delete OpenProjectDialog;
    OpenProjectDialog = nullptr;
    delete SaveLayerDialog;
    SaveLayerDialog = nullptr;
    delete Formats; // clears Formats itself
    kvl::setEngineFilters(nullptr);
    delete FX;
    FX = nullptr;
    delete instanceMarker;
    delete ui;
    if (current == this) current = nullptr;
}

std::wstring ZentrelQT::systemTempFolder()
{
    // /tmp is shared by every user: the program's system folder is a
    // private one of this user inside it.
    const QString base = QDir::tempPath() + QStringLiteral("/zentrel-%1").arg(getuid());
    const QByteArray path = QFile::encodeName(base);
    ::mkdir(path.constData(), 0700);
    struct stat info;
    if (::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid())
        ::chmod(path.constData(), 0700);
    return withSlash(fromQString(QDir::toNativeSeparators(base)));
}

bool ZentrelQT::UpdateTempDir(int* fell)
{
    auto& c = globalConfig;
    c.tempSubDir = L"pano_temp/";
    const std::wstring system = systemTempFolder();
    c.tempBaseDir = withSlash(c.useSystemTemp ? system : c.tempDir);
    const std::wstring wanted = c.tempBaseDir + c.tempSubDir;
    if (QDir(toQString(wanted)).exists() || makeFolder(wanted)) {
        c.tempPath = wanted;
        return true;
    }
    if (fell) *fell = 1;
    c.tempBaseDir = system;
    c.tempPath = c.tempBaseDir + c.tempSubDir;
    return QDir(toQString(c.tempPath)).exists() || makeFolder(c.tempPath);
}

void ZentrelQT::clearLeftoverImages()
{
    const QString folder = toQString(globalConfig.tempPath);
    const QDir dir(folder);
    for (const char* pattern : {"*.bmp", "*.jpg"})
        for (const QString& name : dir.entryList({QLatin1String(pattern)}, QDir::Files | QDir::Hidden))
            QFile::remove(folder + name);
}

void ZentrelQT::setupStreamManager()
{
    kvl::ZTRenderer::DiskStreamImgManager::initialize(globalConfig.tempPath);
}

void ZentrelQT::addProjectWindow(ProjectWindowView* window)
{
    if (window && std::find(projectWindows.begin(), projectWindows.end(), window) == projectWindows.end())
        projectWindows.push_back(window);
}

void ZentrelQT::removeProjectWindow(ProjectWindowView* window)
{
    projectWindows.erase(std::remove(projectWindows.begin(), projectWindows.end(), window), projectWindows.end());
    if (lastActiveWindow == window) lastActiveWindow = nullptr;
}

ProjectWindowView* ZentrelQT::projectWindowOf(QMdiSubWindow* sub) const
{
    for (ProjectWindowView* window : projectWindows)
        if (window->subWindow() == sub) return window;
    return nullptr;
}

ProjectWindowView* ZentrelQT::activeProjectWindow()
{
    if (QMdiSubWindow* sub = mdiArea->currentSubWindow()) return projectWindowOf(sub);
    QWidget* active = QApplication::activeWindow();
    if (active && active != this) return nullptr;
    const QList<QMdiSubWindow*> list = mdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
    if (list.isEmpty()) return nullptr;
    if (auto* area = qobject_cast<MyMDIArea*>(mdiArea)) area->activateLater(list.last());
    return projectWindowOf(list.last());
}

void ZentrelQT::alternativePath(const wchar_t* path, wchar_t* buffer)
{
    constexpr size_t kBuffer = 1024;
    buffer[0] = 0;
    std::wstring missing = path ? path : L"";
    if (missing.size() > 512) missing.resize(512);
    const QString question =
        qo("Ein im Panorama enthaltenes Bild wurde nicht mehr an seinem ursprünglichen Speicherort gefunden: "
           "%1\nSollen die Bilder in einem anderen Verzeichnis gesucht werden?")
            .arg(toQString(missing));
    const std::wstring text = fromQString(question);
    if (kvl::panoInterface.messageBoxQuestion(text.c_str(), L"") != kvl::kAnswerYes) return;
    // The search starts where photos were last taken from.
    const QString folder = QFileDialog::getExistingDirectory(this, qo("Ordner auswählen:"),
                                                             toQString(globalConfig.importDir), QFileDialog::ShowDirsOnly);
    if (folder.isEmpty()) return;
    std::wstring chosen = fromQString(QDir::toNativeSeparators(folder));
    if (chosen.size() > kBuffer - 1) chosen.resize(kBuffer - 1);
    std::wmemcpy(buffer, chosen.c_str(), chosen.size() + 1);
}

void ZentrelQT::closeEvent(QCloseEvent* event)
{
    if (!closeDuringStitch(this)) {
        event->ignore();
        return;
    }
    if (!closingAll) {
        closingAll = true;
        const QList<QMdiSubWindow*> windows = mdiArea->subWindowList(QMdiArea::CreationOrder);
        // A Cancel (or a failed save) ends the quit there: the windows not
        // yet asked stay open with their work, and nothing more is asked.
        bool refused = false;
        for (int i = windows.size() - 1; i >= 0 && !refused; --i)
            if (!windows[i]->close()) refused = true;
        if (refused) {
            closingAll = false;
            event->ignore();
            UpdateControls();
            return;
        }
    }
    closingAll = true;
    try {
        storeSettings();
    } catch (const std::exception&) {
        // Keys not yet written keep their old values in the file.
    }
    delete overviewThumb;
    overviewThumb = nullptr;
    if (panoImportDialog) delete panoImportDialog->window();
    panoImportDialog = nullptr;
    if (closeProgress) closeProgress();
    if (toolbox) toolbox->close();
    event->accept();
}

void ZentrelQT::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::StyleChange) updateStyle();
    QWidget::changeEvent(event);
}

void ZentrelQT::on_actionAbout_triggered() { AboutDialog::run(this); }


// The panorama's properties once it is warped and blended.
void ZentrelQT::on_actionPanoProps_triggered()
{
    ProjectWindowView* window = activeProjectWindow();
    kvl::PanoramaBase* document = window ? window->document() : nullptr;
    if (!document || window->controlState().stage < 9) return;
    PanoInfoDialog dialog(this);
    dialog.project = document;
    dialog.exec();
}

// What is known of the photo of the image list's current row, at every
// stage; without such a row, of the selected photo before the panorama is
// blended and of the panorama afterwards.
void ZentrelQT::on_actionImageProperties_triggered()
{
    ProjectWindowView* window = activeProjectWindow();
    kvl::PanoramaBase* document = window ? window->document() : nullptr;
    if (!document) return;
    const ProjectControlState state = window->controlState();
    int index = -1;
    auto* child = qobject_cast<MDIChildWin*>(window->subWindow());
    if (child && imageListVisible(child)) {
        QTreeView* tree = child->imgManager->imageTree;
        index = child->imgManager->imageIndexOf(child->imgManager->imageTree->itemFromIndex(tree->currentIndex()));
    }
    if (index < 0 && state.stage >= 9) {
        on_actionPanoProps_triggered();
        return;
    }
    if (index < 0) index = state.current;
    if (index < 0 || size_t(index) >= document->images.size()) return;
    PicInfoDialog dialog(this);
    dialog.image = document->images[size_t(index)];
    dialog.project = document;
    dialog.exec();
}

void ZentrelQT::on_actionQuit_triggered() { close(); }
