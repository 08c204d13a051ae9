// The main window's handling of whole projects: new project windows, open,
// load and save of project files, image import, the custom events that
// dialogs and windows post to the main window, and the first show that loads
// the format modules and the filter plug-in.
#include "app/PanoApplication.h"
#include "toolbox/ToolboxHost.h"
#include "dialogs/ImageManageWidget.h"
#include "widgets/TFileDialog.h"
#include "widgets/Translate.h"
#include "app/ZentrelQT.h"
#include "core/WriteFailure.h"
#include "app/BatchRun.h"
#include "core/Config.h"
#include "core/PanoImage.h"
#include "core/PathUtils.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/IOpenDialog.h"
#include "dialogs/MainWindowEvents.h"
#include "dialogs/IOpenProjectDialog.h"
#include "dialogs/ISaveDialog.h"
#include "dialogs/Progress.h"
#include "dialogs/ProjectTypeDialog.h"
#include "dialogs/UpdateCheckDialog.h"
#include "docview/DisplayProps.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PanoramaEditorHelper.h"
#include "docview/ViewParts.h"
#include "imageio/ColorManagement.h"
#include "imageio/ImageFormats.h"
#include "output/PFilters.h"
#include "output/PanoExport.h"
#include "output/PrintPosterDialog.h"
#include "project/EditBackup.h"
#include "project/ImportScreening.h"
#include "project/InputImage.h"
#include "project/PanoramaBase.h"
#include "project/PanoramaProject.h"
#include "project/ProjectFile.h"
#include "project/ProjectFileSections.h"
#include "singlerow/EngineStart.h"
#include "singlerow/PanoramaSingleRow.h"
#include "toolbox/ToolboxDetails.h"
#include "toolbox/ToolboxDialog.h"
#include "toolbox/ToolboxHotspots.h"
#include "ui_ZentrelQT.h"
#include "widgets/PlainMessageBox.h"

#include <QAction>
#include <QApplication>
#include <QChildEvent>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <QFileInfo>
#include <QMdiArea>
#include <QMessageBox>
#include <QSignalBlocker>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>

using kvl::fromQString;
using kvl::globalConfig;
using kvl::toQString;

ProjectTypeDialog* projTypeDialog = nullptr;

namespace {

// The newest project file version the reader knows.
constexpr uint8_t kNewestProjectVersion = 46;
// Menu ids of the filter entries start here.
constexpr int kFirstFilterId = 1801;
constexpr size_t kPathBuffer = 1024;

MDIChildWin* documentWindow(ProjectWindowView* view) { return dynamic_cast<MDIChildWin*>(view); }

// The folder part of a path with a trailing "/"; empty when it has none.
std::wstring folderOf(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L'/');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

QString newProjectTitle(int number)
{
    return QCoreApplication::translate("QMainWindow", "Neues Panorama ") + QString::number(number);
}

void repaintView(MDIChildWin* window)
{
    if (window && window->canvas) window->canvas->viewport()->update();
}

void showHelpBox(MDIChildWin* window)
{
    if (!window) return;
    if (window->renderer) window->renderer->setHelpClosed(false);
    repaintView(window);
}

// Reads the header and hands the rest to the project reader; the result
// codes are the reader's, plus 1 for a missing or unreadable file.
int readProjectFile(const std::wstring& path, MDIChildWin* window, int* level, wchar_t* missing,
                    const std::wstring& altFolder)
{
    const QString file = toQString(path);
    if (!QFileInfo::exists(file)) return 1;
    if (!window->project) return 5;
    auto* stream = new std::ifstream(QFile::encodeName(file).constData(), std::ios::binary);
    if (!*stream) {
        delete stream;
        return 1;
    }
    kvl::pano_header header;
    stream->read(reinterpret_cast<char*>(&header), sizeof header);
    if (stream->gcount() != std::streamsize(sizeof header) || std::memcmp(header.magic, "PAPF", 4) != 0 ||
        header.version > kNewestProjectVersion) {
        delete stream;
        return 2;
    }
    return kvl::ProjectFile::loadSingleRow(stream, header, window->project, level, missing,
                                           altFolder.empty() ? nullptr : altFolder.c_str());
}

} // namespace

std::wstring ZentrelQT::programFolder()
{
    if (!kvl::ExeDir.empty()) return kvl::ExeDir;
    return fromQString(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
}

// --- project windows ---

void ZentrelQT::onNewProject()
{
    if (closingAll || QApplication::activeModalWidget()) return;
    createMDIChild(fromQString(newProjectTitle(newProjectCount + 1)), kvl::panoSingleRow);
}

MDIChildWin* ZentrelQT::createMDIChild(const std::wstring& title, int kind)
{
    auto* window = new MDIChildWin(nullptr, title, kvl::tPanoramaType(kind), this);
    mdiArea->addSubWindow(window);
    addProjectWindow(window);
    window->show();
    if (!startupPending && globalConfig.showProjectDialog) showProjectTypeDialog();
    ++newProjectCount;
    return window;
}

void ZentrelQT::windowDestroyed(MDIChildWin* window)
{
    // The dock goes before the project it lists.
    delete window->imgManager;
    window->imgManager = nullptr;
    removeProjectWindow(window);
}

void ZentrelQT::showProjectTypeDialog()
{
    if (projTypeDialog) return;
    projTypeDialog = new ProjectTypeDialog(this);
    projTypeDialog->exec();
    delete projTypeDialog;
    projTypeDialog = nullptr;
}

QMenu* ZentrelQT::menuInputImages() { return ui->menuInputImages; }

bool ZentrelQT::toolboxVisible() { return toolbox && toolbox->isVisible(); }

void ZentrelQT::toolboxEndForSave()
{
    if (toolbox) toolbox->clickReadyOrOk();
}

void ZentrelQT::toolboxCancel()
{
    if (toolbox) toolbox->close();
}

void ZentrelQT::toolboxClearPage()
{
    if (toolbox) toolbox->clearPage();
}

void ZentrelQT::toolboxShowStep(int mode, int action)
{
    if (toolbox) toolbox->showStep(mode, action);
}

void ZentrelQT::toolboxHide()
{
    if (toolbox) toolbox->hide();
}

void ZentrelQT::deleteHotspot()
{
    if (Toolbox && Toolbox->hotspots) static_cast<ToolboxHotspots*>(Toolbox->hotspots)->delHSButtonClicked();
}

namespace {

ToolboxDetails* detailsPage()
{
    return Toolbox && Toolbox->details ? static_cast<ToolboxDetails*>(Toolbox->details) : nullptr;
}

} // namespace

void ZentrelQT::tileMoveClick(int direction)
{
    if (ToolboxDetails* page = detailsPage()) page->tileMoveClick(direction);
}

void ZentrelQT::tileNext()
{
    if (ToolboxDetails* page = detailsPage()) page->tileNextButtonClicked();
}

void ZentrelQT::tilePrevious()
{
    if (ToolboxDetails* page = detailsPage()) page->tilePrevButtonClicked();
}

void ZentrelQT::tileReset()
{
    if (ToolboxDetails* page = detailsPage()) page->tileResetButtonClicked();
}

void ZentrelQT::on_actionCloseProject_triggered()
{
    if (ProjectWindowView* window = activeProjectWindow()) window->subWindow()->close();
}

void ZentrelQT::zoomAfterImport(MDIChildWin* window)
{
    if (!window) return;
    if (globalConfig.importZoomMode == 2)
        window->ZoomFullHeight();
    else if (globalConfig.importZoomMode == 1)
        window->ZoomFullView();
}

// --- kind of the active project ---

void ZentrelQT::modeIndexChanged(int index)
{
    MDIChildWin* window = documentWindow(activeProjectWindow());
    if (!window || !window->project || !window->project->document) {
        if (mdiArea && activeProjectWindow()) UpdateControls();
        return;
    }
    kvl::PanoramaBase* panorama = window->project->document;
    if (taskBox) {
        // The box shows the present kind until the change below is allowed;
        // its own signal must not run this again.
        const QSignalBlocker quiet(taskBox);
        taskBox->setCurrentIndex(panorama->type == kvl::panoDocument ? 1 : 0);
    }
    if (window->project->state.stage <= 2) panorama->type = index == 0 ? kvl::panoSingleRow : kvl::panoDocument;
    if (window->imgManager) window->imgManager->project = panorama;
    UpdateControls();
    repaintView(window);
}

void ZentrelQT::setActiveKind(int index)
{
    MDIChildWin* window = documentWindow(activeProjectWindow());
    if (!window) return;
    showHelpBox(window);
    if (taskBox) taskBox->setCurrentIndex(index);
    modeIndexChanged(index);
    UpdateControls();
}

// --- open and load ---

void ZentrelQT::on_actionOpenProject_triggered()
{
    if (QApplication::activeModalWidget()) return;
    openProject(false);
}

void ZentrelQT::openProject(bool fromTypeDialog)
{
    if (!OpenProjectDialog) return;
    const QString saved = QDir::currentPath();
    QDir::setCurrent(toQString(globalConfig.loadProjDir));
    OpenProjectDialog->folder = toQString(globalConfig.loadProjDir);
    if (OpenProjectDialog->Execute(this)) {
        loadProject(OpenProjectDialog->GetFileName(), fromTypeDialog);
    } else if (MDIChildWin* window = documentWindow(activeProjectWindow())) {
        showHelpBox(window);
    }
    QDir::setCurrent(saved);
}

QString ZentrelQT::loadFailureMessage(int result, const std::wstring& path, const wchar_t* loaderText)
{
    switch (result) {
    case 1:
        return qo("Datei %ls nicht gefunden!").replace(QLatin1String("%ls"), toQString(path));
    case 2:
        return qo("Kein gültiges Panorama-Projekt!");
    case 5:
        return qo("Fehlerhaftes Panorama-Projekt!");
    case kvl::kProjectSizeChanged:
        return qo("Die Größe eines oder mehrerer Einzelbilder stimmt nicht mehr mit der ursprünglichen Größe "
                  "überein!");
    case kvl::kProjectHistoryNotReplayed:
        return loaderText ? QString::fromWCharArray(loaderText) : QString();
    default:
        return {};
    }
}

MDIChildWin* ZentrelQT::windowOfProjectFile(const std::wstring& path) const
{
    const QString file = QFileInfo(toQString(path)).canonicalFilePath();
    if (file.isEmpty()) return nullptr;
    for (QMdiSubWindow* sub : mdiArea->subWindowList()) {
        auto* window = qobject_cast<MDIChildWin*>(sub);
        if (!window || !window->project || !window->project->document || !window->project->state.flagB) continue;
        if (QFileInfo(toQString(window->project->document->name)).canonicalFilePath() == file) return window;
    }
    return nullptr;
}

void ZentrelQT::loadProject(const std::wstring& given, bool fromTypeDialog)
{
    // The load works from the project's own folder, so a name relative to
    // where it was given is made whole first.
    const std::wstring path = given.empty() ? given : fromQString(QFileInfo(toQString(given)).absoluteFilePath());
    // A project already open is shown in its window: a second window on the
    // same file would let either window's save overwrite the other's work.
    if (MDIChildWin* open = windowOfProjectFile(path)) {
        showSubWindow(open);
        UpdateControls();
        return;
    }
    ++newProjectCount;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Progress::Type = 1;
    Progress::Show(1);
    const QString saved = QDir::currentPath();
    const std::wstring projectFolder = folderOf(path);
    if (!projectFolder.empty()) QDir::setCurrent(toQString(projectFolder));

    auto* window = new MDIChildWin(nullptr, L"", kvl::panoSingleRow, this);
    mdiArea->addSubWindow(window);
    addProjectWindow(window);
    window->show();
    window->firstInit();

    // Until it has loaded, the panorama goes by the file's name, as in a
    // batch run: a message about its own edit history names it.
    if (window->project && window->project->document)
        window->project->document->name = fromQString(QFileInfo(toQString(path)).baseName());

    std::wstring altFolder;
    wchar_t missing[kPathBuffer] = {};
    int level = 0;
    int result = 0;
    for (;;) {
        // A project that loads replaces the empty windows, such as the new
        // project of start-up.
        for (QMdiSubWindow* sub : mdiArea->subWindowList(QMdiArea::CreationOrder)) {
            auto* other = qobject_cast<MDIChildWin*>(sub);
            if (other && other != window && other->project && other->project->document &&
                other->project->document->images.empty())
                other->close();
        }
        kvl::ProjectFile::altImagePath = altFolder;
        missing[0] = 0;
        result = readProjectFile(path, window, &level, missing, altFolder);
        if (result != kvl::kProjectMissingImage) break;
        const int done = Progress::prev_done, total = Progress::prev_all;
        Progress::Close();
        wchar_t chosen[kPathBuffer] = {};
        alternativePath(missing, chosen);
        Progress::Type = 1;
        Progress::Show(1);
        Progress::setProgress(done, total);
        if (!chosen[0]) break;
        altFolder = chosen;
    }

    kvl::PanoramaProject* project = window->project;
    kvl::PanoramaBase* panorama = project ? project->document : nullptr;
    const int stage = project ? project->state.stage : 0;
    // A cancelled load or photos that did not all load leave a partial
    // project: it is kept, but not under the file's name, so that saving it
    // cannot overwrite the complete file with less.
    const bool partial = result == kvl::kProjectCancelled && stage > 0;
    if ((result == 0 || partial) && panorama) {
        // Photos found in another folder are a change to the file: unsaved,
        // the next open would ask for them again.
        if (!altFolder.empty()) project->state.modified = true;
        if (partial) {
            panorama->name = fromQString(newProjectTitle(newProjectCount));
            project->state.flagB = false;
            project->state.modified = true;
        } else {
            panorama->name = path;
        }
        if (window->view) window->view->UpdateScrollBars();
        // The presets question comes before a project's first stitch; a
        // project saved stitched had it then, and a stitch after an edit
        // goes straight on.
        if (stage >= kvl::singlerow::kStageStarted) project->options.presetsAsked = true;
        if (level <= 1) {
            if (stage == kvl::kStageImagesLoaded && project->editor) {
                project->editor->editMode = kvl::kEditSelect;
                project->editor->selectedIndex = -1;
            }
            window->EditMode(kvl::kEditSelect);
        } else {
            if (project->editor) project->editor->enterEditMode(kvl::kEditScroll, 0);
            window->EditMode(kvl::kEditScroll);
        }
        zoomAfterImport(window);
        // The folder of the file loaded, whichever way it came: the last
        // choice of the open dialog may be an older one.
        if (!partial) globalConfig.loadProjDir = projectFolder;
        if (!panorama->images.empty() && panorama->images.front() && panorama->images.front()->image) {
            std::wstring folder = folderOf(panorama->images.front()->image->_fileInfo.path);
            if (folder.empty()) folder = projectFolder;
            if (!folder.empty()) globalConfig.importDir = folder;
        }
        if (window->view) window->view->UpdateScrollBars();
        window->UpdateTitle();
        repaintView(window);
        // The load is over before its notice: no progress window with a
        // live Cancel stands behind the box.
        Progress::Close();
        if (partial)
            QMessageBox::critical(this, QString(),
                                  qo("Das Projekt wurde nicht vollständig geladen und bleibt ohne Dateinamen."),
                                  QMessageBox::Ok);
    } else {
        // The box names the file that failed, whatever the reason says.
        QString message = loadFailureMessage(result, path, missing);
        if (!message.isEmpty() && !message.contains(toQString(path)))
            message = qo("Das Projekt %1 konnte nicht geöffnet werden.").arg(toQString(path)) + QStringLiteral("\n\n") +
                      message;
        // Behind the box stand neither the closed progress window nor a
        // window without a title: the window that stays is already the
        // new project it becomes.
        Progress::Close();
        if (project) project->state.modified = false;
        nameAfterFailedLoad(window);
        if (!message.isEmpty()) QMessageBox::critical(this, qo("Fehler"), message, QMessageBox::Ok);
        if (fromTypeDialog)
            QCoreApplication::postEvent(this, new QChildEvent(QEvent::Type(kShowProjectTypeEvent), window));
        else
            showHelpBox(window);
    }
    QApplication::restoreOverrideCursor();
    UpdateControls();
    QDir::setCurrent(saved);
}

// The window of a project that did not load stays open for a new project:
// it takes the name a new project gets, never the empty one it was made with
// or the name of the file that failed.
void ZentrelQT::nameAfterFailedLoad(MDIChildWin* window)
{
    if (!window || !window->project || !window->project->document) return;
    window->project->document->name = fromQString(newProjectTitle(newProjectCount));
    window->project->state.flagB = false;
    window->UpdateTitle();
}

// --- save ---

void ZentrelQT::on_actionSaveProject_triggered()
{
    if (QApplication::activeModalWidget()) return;
    if (MDIChildWin* window = documentWindow(activeProjectWindow())) saveProject(window);
}

void ZentrelQT::on_actionSaveProjectAs_triggered()
{
    if (QApplication::activeModalWidget()) return;
    if (MDIChildWin* window = documentWindow(activeProjectWindow())) saveProjectAs(window);
}

bool ZentrelQT::saveProject(MDIChildWin* window)
{
    if (!window || !window->project || !window->project->document) return false;
    if (!window->project->state.flagB) return saveProjectAs(window);
    return saveProjectTo(window, window->project->document->name);
}

bool ZentrelQT::saveProjectTo(MDIChildWin* window, const std::wstring& path)
{
    if (!window || !window->project) return false;
    int writeError = -1;
    if (kvl::ProjectFile::saveProject(path, window->project, &writeError) == 1) return true;
    // The disk's refusal is named with its reason; a project that could not
    // be put together at all keeps the general sentence.
    const int cause = writeError < 0 ? 0 : kvl::writeFailureCause(kvl::WStringToUtf8(path), writeError);
    const QString text = cause == 0 ? qo("Fehler beim Speichern! Datenträger voll oder schreibgeschützt!")
                                    : qo("Fehler beim Speichern! Das Projekt wurde nicht gespeichert.");
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    QMessageBox::critical(this, qo("Fehler!"),
                          text + QStringLiteral("\n\n") + kvl::writeFailureDetails(cause, toQString(path)),
                          QMessageBox::Ok);
    QApplication::restoreOverrideCursor();
    return false;
}

std::wstring ZentrelQT::SuggestNameFromSource(kvl::PanoramaBase& panorama)
{
    if (panorama.images.empty() || !panorama.images.front() || !panorama.images.front()->image) return L"";
    const std::wstring& path = panorama.images.front()->image->_fileInfo.path;
    const size_t slash = path.find_last_of(L'/');
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of(L'.');
    if (dot != std::wstring::npos) name.resize(dot);
    return name + L"_pano";
}

bool ZentrelQT::saveProjectAs(MDIChildWin* window)
{
    if (!window || !window->project || !window->project->document) return false;
    kvl::PanoramaBase& panorama = *window->project->document;
    if (panorama.images.empty()) return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString saved = QDir::currentPath();
    const std::wstring projectFolder = folderOf(panorama.name);
    std::wstring start = projectFolder;
    if (start.empty()) start = globalConfig.useImportAsExportDir ? globalConfig.importDir : globalConfig.saveProjDir;
    if (!start.empty()) QDir::setCurrent(toQString(start));
    std::wstring proposal = panorama.name;
    if (globalConfig.suggestNameFromSrc && projectFolder.empty()) proposal = start + SuggestNameFromSource(panorama);
    // A never-saved project whose panorama was written somewhere goes beside it.
    if (projectFolder.empty() && !window->outputBaseName.empty()) proposal = window->outputBaseName + L".dud";
    if (folderOf(proposal).empty()) proposal = fromQString(QDir::current().absoluteFilePath(toQString(proposal)));

    // The default suffix lets the dialog ask about the file that will really
    // be written, extension included.
    QFileDialog dialog(this, qo("Projekt speichern..."), toQString(proposal),
                       qo("Panorama Projekt (*.dud);;Alle Dateien (*.*)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("dud"));
    bool ok = false;
    // A save the disk refused brings the dialog back on the name the user
    // chose, for another folder or a second try once there is room.
    // The toolkit's own dialog builds its detail view once it runs.
    QTimer::singleShot(0, &dialog, [&dialog] { TFileDialog::fitDetailColumns(&dialog); });
    while (!ok && dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        QString chosen = QDir::toNativeSeparators(dialog.selectedFiles().first());
        if (QFileInfo(chosen).suffix().isEmpty()) chosen += QStringLiteral(".dud");
        const std::wstring file = fromQString(chosen);
        ok = saveProjectTo(window, file);
        if (ok) {
            panorama.name = file;
            globalConfig.saveProjDir = folderOf(file);
            // The next open starts where the user last put a project.
            globalConfig.loadProjDir = folderOf(file);
        } else {
            dialog.selectFile(chosen);
        }
    }
    QDir::setCurrent(saved);
    window->UpdateTitle();
    QApplication::restoreOverrideCursor();
    return ok;
}

// --- image import ---

void ZentrelQT::on_actionImportImages_triggered()
{
    if (QApplication::activeModalWidget() || !OpenDialog) return;
    MDIChildWin* window = documentWindow(activeProjectWindow());
    if (!window || !window->project || window->project->state.stage > kvl::kStageImagesLoaded) return;
    const QString saved = QDir::currentPath();
    QDir::setCurrent(toQString(globalConfig.importDir));
    OpenDialog->folder = toQString(globalConfig.importDir);
    if (OpenDialog->Execute()) {
        std::vector<std::wstring> files;
        OpenDialog->GetFileNames(files);
        importImageFiles(std::move(files));
    }
    QDir::setCurrent(saved);
}

bool ZentrelQT::importImageFiles(std::vector<std::wstring> files)
{
    MDIChildWin* window = documentWindow(activeProjectWindow());
    if (!window || !window->project || !window->project->document || files.empty()) return false;
    kvl::PanoramaProject* project = window->project;
    if (project->state.stage > kvl::kStageImagesLoaded) return false;
    // Full paths in their plain character order: capitals before small letters.
    std::sort(files.begin(), files.end());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Progress::Show(0);
    const std::wstring folder = folderOf(files.front());
    if (!folder.empty()) globalConfig.importDir = folder;
    const size_t before = project->document->images.size();
    project->document->truncationScreened = true;
    const bool loaded =
        project->document->loadImages(files, globalConfig.exifAutoRotate, nullptr, globalConfig.mpsr, false);
    project->document->truncationScreened = false;
    Progress::Close();
    const kvl::ImportLoad load{globalConfig.exifAutoRotate, globalConfig.mpsr};
    kvl::screenImport(*project->document, before, false, &load);
    zoomAfterImport(window);
    if (project->state.stage == kvl::kStageImagesLoaded && project->editor) {
        project->editor->editMode = kvl::kEditSelect;
        project->editor->selectedIndex = -1;
    }
    window->EditMode(kvl::kEditSelect);
    if (imageListVisible(window)) {
        imageListRearrange(window);
        window->updateImgManagerSelection();
    }
    if (window->view) window->view->UpdateScrollBars();
    window->UpdateTitle();
    UpdateControls();
    repaintView(window);
    QApplication::restoreOverrideCursor();
    return loaded;
}

// --- events ---

void ZentrelQT::customEvent(QEvent* event)
{
    switch (int(event->type())) {
    case mainevents::SetSingleRowKindEvent:
        setActiveKind(0);
        break;
    case mainevents::SetDocumentKindEvent:
        setActiveKind(1);
        break;
    case mainevents::ImportPanoImageEvent:
        UpdateControls();
        importPanoImage(true);
        break;
    case mainevents::OpenProjectDialogEvent:
        UpdateControls();
        openProject(true);
        break;
    case kShowProjectTypeEvent:
        if (globalConfig.showProjectDialog) showProjectTypeDialog();
        break;
    case kStartupEvent: {
        if (!static_cast<QChildEvent*>(event)->child())
            createMDIChild(fromQString(newProjectTitle(newProjectCount + 1)), kvl::panoSingleRow);
        if (startupPending)
            if (auto* splash = qobject_cast<QDialog*>(labDialog)) splash->exec();
        startupPending = false;
        startupUpdateCheck();
        if (globalConfig.showProjectDialog) showProjectTypeDialog();
        break;
    }
    case kCommandLineStartEvent:
        if (auto* splash = qobject_cast<QDialog*>(labDialog)) splash->exec();
        startupUpdateCheck();
        break;
    case kOpenProjectEvent: {
        startupPending = false;
        // The dialog's own run deletes it once its loop has ended.
        if (projTypeDialog) projTypeDialog->reject();
        QCoreApplication::postEvent(this, new LoadProjectEvent(static_cast<OpenProjectEvent*>(event)->path));
        break;
    }
    case kLoadProjectEvent:
        loadProject(static_cast<LoadProjectEvent*>(event)->path, false);
        break;
    case MDIChildWin::kViewChangedEvent:
        refreshOverview(true);
        break;
    case MDIChildWin::kOverviewEvent:
        refreshOverview(false);
        break;
    default:
        break;
    }
}

// The quiet check of a start: at most every third day, a second's wait,
// nothing said when the service cannot be reached.
void ZentrelQT::startupUpdateCheck()
{
    if (globalConfig.autoUpdateCheck) UpdateCheckDialog::checkForUpdates(this, false, 1, 3, false);
}

// --- first show ---

void ZentrelQT::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    ownPlace = true;
    if (!OpenDialog) firstShow();
    UpdateControls();
}

void ZentrelQT::firstShow()
{
    int left = 0, top = 0, width = 0, height = 0, screen = 0;
    bool maximised = false;
    mainWindowPositionFromInI(left, top, width, height, maximised, screen);
    if (width > 0 && height > 0) {
        move(left, top);
        resize(width, height);
    }
    setWindowState(maximised ? Qt::WindowMaximized : windowState() & ~Qt::WindowMaximized);

    OpenDialog = new IOpenDialog;
    OpenDialog->title = qo("Bilder importieren...");
    OpenDialog->multiSelect = true;
    SaveDialog = new ISaveDialog(false);
    OpenProjectDialog = new IOpenProjectDialog;
    OpenProjectDialog->title = qo("Panorama-Projekt öffnen...");
    OpenProjectDialog->filterList.clear();
    const QStringList parts = qo("Panorama Projekt (*.dud)|*.dud|Alle Dateien (*.*)|*.*").split(QLatin1Char('|'));
    for (int i = 0; i < parts.size(); i += 2) {
        QString description = parts[i];
        if (!description.isEmpty()) OpenProjectDialog->filterList << description.replace(QLatin1Char(';'), QLatin1Char(' '));
    }
    SaveLayerDialog = new ISaveDialog(true);

    auto* formats = new ImageFormats(OpenDialog, SaveDialog);
    ImageFormats::programName = "Zentrel 3";
    OpenDialog->SetFilter(fromQString(qo("Alle Dateien (*.*)|*.*")));
    SaveDialog->SetFilter(L"");
    const FormatSetupResult setup = formats->setup(programFolder() + L"io/");
    if (!setup.ok()) {
        // Without its required formats the program cannot read or write a
        // photo: say which are missing and stop. A batch run says it in its
        // one line and ends in order, without its job.
        if (batchrun::active()) {
            batchrun::report(batchrun::missingFormatsLine(toQString(programFolder() + L"io/")));
            delete formats;
            return;
        }
        PlainMessageBox::critical(this, qo("Fehler"), toQString(setup.message), QMessageBox::Ok);
        _exit(setup.exitCode);
    }
    Formats = formats;
    // The web export's dialog and its boxes belong to the main window.
    PanoExport::setMainWindow(this);

    auto* bridge = new PFilters;
    const QString saved = QDir::currentPath();
    if (QDir::setCurrent(toQString(programFolder()))) {
        const int count = bridge->load(toQString(programFolder()) + QStringLiteral("libfilters.so.1"), this);
        for (int i = 0; i < count; ++i) {
            auto entry = bridge->entries.find(i);
            if (entry == bridge->entries.end() || !entry->second) continue;
            auto* action = new QAction(entry->second->name, this);
            action->setData(kFirstFilterId + i);
            ui->menuOptimize->addAction(action);
            if (i + 1 == 2) ui->menuOptimize->addSeparator();
        }
        if (count == 0) {
            if (batchrun::active())
                batchrun::report(batchrun::missingFiltersLine(toQString(programFolder()) +
                                                              QStringLiteral("libfilters.so.1")));
            else
                QMessageBox::critical(this, QStringLiteral("Error"), QStringLiteral("filters not found!"),
                                      QMessageBox::Ok);
            QCoreApplication::exit(0);
        } else {
            QDir::setCurrent(saved);
        }
    } else {
        QCoreApplication::exit(0);
    }
    FX = bridge;
    // Projects opened from now on replay their filter records through it.
    kvl::setEngineFilters(bridge->count > 0 ? bridge->historyBridge() : nullptr);
    connectFilterActions();
    globalConfig.lastSaveFormat = Formats->jpegId;
}

// --- poster printing ---

void ZentrelQT::on_actionPrintPanorama_triggered()
{
    if (QApplication::activeModalWidget()) return;
    MDIChildWin* window = documentWindow(activeProjectWindow());
    if (!window || !window->project || !window->project->document) return;
    kvl::PanoramaBase* panorama = window->project->document;
    kvl::PanoImage* image = panorama->result;
    if (!image || !image->rows) return;
    void* transform = nullptr;
    if (kvl::ColorManagement::cmsEnabled && kvl::ColorManagement::displayTransformEnabled &&
        panorama->colorManagement)
        transform = panorama->colorManagement->displayTransform;
    PrintPosterDialog::printImage(this, image, 2, transform, image->iccProfile, image->iccProfileSize);
    repaintView(window);
}
