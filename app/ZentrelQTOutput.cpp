// The output commands of the main window: the rendered panorama saved as an
// image, exported as a web panorama, as layers (a layered Photoshop file, a
// numbered series of TIFF files, one multipage TIFF), and changed by a filter
// of the filter plug-in; the save pop-up's entries and the two hidden
// placeholder commands. Everything runs on the GUI thread inside the slot; a
// failure is told in a message box and leaves the project as it was.
#include "widgets/Translate.h"
#include "app/ZentrelQT.h"
#include "app/SavedPanoramaMetadata.h"
#include "core/Config.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "core/PathUtils.h"
#include "core/WriteFailure.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/ISaveDialog.h"
#include "dialogs/Progress.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoScrollCanvas.h"
#include "imageio/ExportLayers.h"
#include "imageio/ImageFormats.h"
#include "output/PFilters.h"
#include "output/PanoExport.h"
#include "project/InputImage.h"
#include "project/PanoramaBase.h"
#include "project/PanoramaOptions.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"
#include "ui_ZentrelQT.h"
#include "widgets/PlainMessageBox.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMessageBox>

#include <functional>
#include <memory>
#include <vector>

using kvl::fromQString;
using kvl::globalConfig;
using kvl::toQString;

namespace {

// Size classes of a panorama for the file formats: the notice and the
// restricted type list (RGB bytes and the longer side).
constexpr double kRgbOver1999MiB = 2096103424.0;
constexpr double kRgbOver3999MiB = 4193255424.0;
constexpr int kSideOver30000 = 30000;
constexpr int kSideOver65500 = 65500;
// A layered file beyond this may not open in the programs that read it.
constexpr double kLayeredFileLimit = 2147483648.0;

MDIChildWin* documentWindow(ProjectWindowView* view) { return dynamic_cast<MDIChildWin*>(view); }

void repaintView(MDIChildWin* window)
{
    if (window && window->canvas) window->canvas->viewport()->update();
}

// What a rendered panorama occupies as RGB: 3 bytes for 8-bit BGRA, 6 for
// 16-bit, the pixel size otherwise.
double rgbSize(const kvl::PanoImage& image)
{
    int bytes = image.bytesPerPixel;
    if (bytes == 4) bytes = 3;
    else if (bytes == 8) bytes = 6;
    return double(image.width) * double(image.height) * double(bytes);
}

// The file-name part of a path.
std::wstring fileNameOf(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L'/');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The folder part with its trailing "/"; empty when there is none.
std::wstring folderOf(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L'/');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// The path without the extension of its file name (and its dot); a name
// without one stays whole.
std::wstring withoutExtension(const std::wstring& path)
{
    const size_t dot = path.find_last_of(L'.');
    const size_t slash = path.find_last_of(L'/');
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return path;
    return path.substr(0, dot);
}

std::wstring extensionOf(const std::wstring& path)
{
    const std::wstring name = fileNameOf(path);
    const size_t dot = name.find_last_of(L'.');
    return dot == std::wstring::npos ? std::wstring() : name.substr(dot + 1);
}

// A project that was never saved as a project file keeps its window's
// title as name: no project file exists under the output's name. The output
// only tells its first project save where to propose it.
void rememberOutputName(MDIChildWin& window, const std::wstring& output)
{
    if (extensionOf(window.project->document->name) == L"dud") return;
    window.outputBaseName = withoutExtension(output);
}

void writeFailedBox(QWidget* parent)
{
    QMessageBox::critical(parent, qo("Fehler!"), qo("Fehler beim Speichern! Datenträger voll oder schreibgeschützt!"),
                          QMessageBox::Ok);
}

void notSavedBox(QWidget* parent)
{
    QMessageBox::critical(parent, qo("Fehler"), qo("Fehler beim Speichern! Bild wurde nicht gespeichert."),
                          QMessageBox::Ok, QMessageBox::Ok);
}

// The busy state of a layer export: wait cursor, progress without Cancel
// and its status text, undone when the export ends.
class ExportBusy {
public:
    ExportBusy()
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        Progress::Show(0);
        Progress::setStatusMsg(fromQString(qo("Bilder exportieren")).c_str());
    }
    ~ExportBusy()
    {
        Progress::Close();
        QApplication::restoreOverrideCursor();
    }
    ExportBusy(const ExportBusy&) = delete;
    ExportBusy& operator=(const ExportBusy&) = delete;
};

// The box of layer files the disk would not take: one box for the whole
// export, with why and where; a series names every file it could not write
// (the others were written all the same).
void layerFilesNotSavedBox(QWidget* parent, const std::vector<kvl::FailedWrite>& failed, size_t files)
{
    const QString notSaved =
        failed.size() > 1 ? qo("Fehler beim Speichern! %1 von %2 Bildern wurden nicht gespeichert.")
                                .arg(failed.size())
                                .arg(files)
                          : qo("Fehler beim Speichern! Bild wurde nicht gespeichert.");
    PlainMessageBox::critical(parent, qo("Fehler"), kvl::writeFailureText(notSaved, failed), QMessageBox::Ok);
}

// The write of one layer export to the chosen file: its result and the
// files it could not write.
using LayerWrite =
    std::function<kvl::ExportLayers::ExportResult(const std::wstring& file, std::vector<kvl::FailedWrite>& failed)>;

// What every layer export shares: the proposed name and folder, the dialog,
// the folder remembered, the write. A file the disk refused is told with
// why and where, and the dialog comes back with the user's name and type,
// for another folder or another try once there is room; Cancel ends it. A
// panorama with nothing to export (no layers, no panorama in memory) only
// says that nothing was saved, as no disk was at fault.
void exportLayers(QWidget* parent, kvl::PanoramaBase& panorama, const std::wstring& title, const std::wstring& types,
                  int formatId, size_t files, const LayerWrite& write)
{
    if (!SaveLayerDialog) return;
    ISaveDialog& dialog = *SaveLayerDialog;
    const std::wstring projectFolder = folderOf(panorama.name);
    std::wstring name = withoutExtension(panorama.name);
    dialog.title = toQString(title);
    dialog.filterList = kvl::filterNames(types);
    dialog.SetFilterIndex(1);
    dialog.layerFormatId = formatId;
    const QString previous = QDir::currentPath();
    const std::wstring folder = projectFolder.empty() ? globalConfig.saveLayerDir : projectFolder;
    if (!folder.empty()) QDir::setCurrent(toQString(folder));
    dialog.folder = toQString(folder);
    if (globalConfig.suggestNameFromSrc && projectFolder.empty()) {
        const std::wstring suggested = ZentrelQT::SuggestNameFromSource(panorama);
        if (!suggested.empty()) name = suggested;
    }
    dialog.fileName = toQString(name);
    while (dialog.Execute()) {
        const std::wstring chosen = dialog.GetFileName();
        globalConfig.saveLayerDir = folderOf(chosen);
        std::vector<kvl::FailedWrite> failed;
        kvl::ExportLayers::ExportResult result;
        {
            ExportBusy busy;
            result = write(chosen, failed);
        }
        if (result == kvl::ExportLayers::ExportResult::ok) break;
        if (result != kvl::ExportLayers::ExportResult::writeFailed || failed.empty()) {
            notSavedBox(parent);
            break;
        }
        layerFilesNotSavedBox(parent, failed, files);
        dialog.fileName = toQString(chosen);
        dialog.folder = toQString(folderOf(chosen));
    }
    QDir::setCurrent(previous);
}

} // namespace

// --- save as image ---

void ZentrelQT::on_actionSaveAsImage_triggered()
{
    if (QApplication::activeModalWidget()) return;
    MDIChildWin* window = documentWindow(activeProjectWindow());
    if (!window || !window->project || !window->project->document || !Formats || !SaveDialog) return;
    kvl::PanoramaProject& project = *window->project;
    kvl::PanoramaBase& panorama = *project.document;
    kvl::PanoImage* image = panorama.result;
    if (!image || !image->hasMemory()) return;

    const int w = int(image->width), h = int(image->height), bytes = int(image->bytesPerPixel);
    const double rgb = rgbSize(*image);
    const bool wide = w > kSideOver30000 || h > kSideOver30000;
    if (wide || rgb > kRgbOver1999MiB) FormatLimitMessage();

    SaveDialog->fileName = toQString(fileNameOf(withoutExtension(panorama.name)));
    // A saved project's panorama goes beside the project; one never saved
    // where the last image went.
    const std::wstring projectFolder = folderOf(panorama.name);
    std::wstring folder = globalConfig.useImportAsExportDir ? globalConfig.importDir
                          : !projectFolder.empty()          ? projectFolder
                                                            : globalConfig.saveImgDir;
    if (folder.empty()) folder = globalConfig.importDir;
    SaveDialog->folder = toQString(folder);
    Formats->saveWidth = w;
    Formats->saveHeight = h;
    Formats->saveBytesPerPixel = bytes;
    Formats->SetupSaveFilter(rgb > kRgbOver1999MiB, rgb > kRgbOver3999MiB, wide,
                             w > kSideOver65500 || h > kSideOver65500);
    SaveDialog->SetFilterIndex(
        Formats->saveIndex(w, h, bytes, panorama.proposeSaveFormatID(int32_t(image->pixelType))));
    const QString previous = QDir::currentPath();
    if (!folder.empty()) QDir::setCurrent(toQString(folder));
    if (globalConfig.suggestNameFromSrc && folderOf(panorama.name).empty()) {
        const std::wstring suggested = SuggestNameFromSource(panorama);
        if (!suggested.empty()) SaveDialog->fileName = toQString(suggested);
    }

    const SavedPanoramaMetadata extra = savedPanoramaMetadata(project, panorama);
    // A save the disk refused has told why and where (the format registry
    // shows its error box); the dialog comes back with the user's name and
    // type, for another folder or another try once there is room.
    while (SaveDialog->Execute()) {
        const std::wstring chosen = SaveDialog->GetFileName();
        globalConfig.saveImgDir = folderOf(chosen);
        const int id = Formats->saveIndexToID(w, h, bytes, SaveDialog->GetFilterIndex());
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool saved = Formats->save(image, extra.metadata.get(), chosen.c_str(), id, extra.xmp.c_str(),
                                         extra.profile, extra.profileLength);
        QApplication::restoreOverrideCursor();
        if (saved) {
            project.state.saveFormat = id;
            rememberOutputName(*window, chosen);
            break;
        }
        SaveDialog->fileName = toQString(chosen);
        repaintView(window);
    }
    repaintView(window);
    QDir::setCurrent(previous);
    window->UpdateTitle();
}

// --- web panorama ---

void ZentrelQT::on_actionSaveAsFlash_triggered()
{
    if (QApplication::activeModalWidget()) return;
    MDIChildWin* window = documentWindow(activeProjectWindow());
    if (!window || !window->project || !window->project->document) return;
    kvl::PanoramaBase& panorama = *window->project->document;
    kvl::PanoImage* image = panorama.result;
    if (!image || !image->hasMemory()) return;

    // The record and the proposed page live for this command only.
    kvl::_PAQTVRRecord record;
    wchar_t initialPath[kvl::kRecordPathChars] = {};
    if (!PanoExport::fillRecord(record, &panorama, int(image->width), int(image->height), false, std::wstring(),
                                initialPath)) {
        writeFailedBox(this);
        return;
    }
    record.image = image;
    record.imageKind = 0;
    record.parentWindow = this;

    kvl::PanoramaOptions* options = panorama.options;
    uint8_t* noBlob = nullptr;
    // The library takes in the project's stored viewer settings; a blob it
    // cannot read must not end the export.
    try {
        export_applet(kvl::kExportSetConfig, &record, options ? &options->viewerSettingsBlob : &noBlob);
        export_applet(kvl::kExportSetFov, &record, options ? &options->viewerFovBlob : &noBlob);
    } catch (...) {
    }
    int64_t result = 0;
    export_applet(kvl::kExportShowDialog, &record, &result);
    if (result == 0) export_applet(kvl::kExportSave, &record, &result);
    // The library's write opens the progress dialog; whatever path it took,
    // none stays open behind the command.
    Progress::Close();

    if (result != 0)
        PlainMessageBox::critical(this, qo("Fehler"), PanoExport::errorMessage(int(result)), QMessageBox::Ok);
    else
        PanoExport::storeLibraryBlobs(&panorama);

    // The library names the written page here; a cancelled dialog or a
    // failed write leaves it empty, and nothing of the export is taken.
    if (result == 0 && initialPath[0]) {
        const std::wstring page = initialPath;
        globalConfig.appletSaveDir = folderOf(page);
        globalConfig.appletWinX = record.pageWidthPx;
        globalConfig.appletWinY = record.pageHeightPx;
        globalConfig.appletWinXPct = record.pageWidthPct;
        globalConfig.appletWinYPct = record.pageHeightPct;
        globalConfig.appletWinUnit = record.pageInPercent;
        globalConfig.appletWinAdjust = record.pageFullWindow;
        globalConfig.appletJpegQuality = record.jpegQuality;
        if (options) {
            options->viewPan = record.viewPan;
            options->viewTilt = record.viewTilt;
            options->viewHfov = record.viewHfov;
            options->viewHfovMin = record.viewHfovMin;
            options->viewHfovMax = record.viewHfovMax;
        }
        rememberOutputName(*window, page);
    }
    repaintView(window);
    window->UpdateTitle();
}

// --- layer exports ---

bool ZentrelQT::checkPSD_TIFF_Limit(kvl::PanoramaBase* panorama, bool photoshop)
{
    if (!panorama) return false;
    const double layers = double(panorama->images.size()) + (photoshop ? 1.0 : 0.0);
    double width = panorama->width, height = panorama->height;
    if (panorama->result) {
        width = panorama->result->width;
        height = panorama->result->height;
    }
    double estimate = layers * (width * height * 4.0) * (photoshop ? 1.2 : 1.05);
    auto* row = dynamic_cast<kvl::singlerow::PanoramaSingleRow*>(panorama);
    if (row && row->highBitDepth) estimate *= 2.0;
    if (estimate <= kLayeredFileLimit) return true;
    QMessageBox::critical(this, qo("Hinweis"),
                          photoshop ? qo("Die Größe der Datei überschreitet möglicherweise die Maximalgröße von 2 GB "
                                         "für herkömmliche PSD-Dateien!\nGeben Sie als Alternative dieses Panorama "
                                         "als Folge von TIFF-Dateien aus.")
                                    : qo("Die Größe der Datei überschreitet möglicherweise die Maximalgröße von 2 GB "
                                         "für herkömmliche TIFF-Dateien!\nGeben Sie als Alternative dieses Panorama "
                                         "als Folge von TIFF-Dateien aus."),
                          QMessageBox::Ok);
    return false;
}

void ZentrelQT::on_action_exportPSDLayers_triggered()
{
    MDIChildWin* window = documentWindow(activeProjectWindow());
    if (!window || !window->project || !Formats) return;
    auto* row = dynamic_cast<kvl::singlerow::PanoramaSingleRow*>(window->project->document);
    if (!row || !checkPSD_TIFF_Limit(row, true)) return;
    // The layers are merged with the panorama in memory; a panorama rendered
    // to disk only has none, which is said before a file is asked for.
    if (!row->hasInMemoryResult()) {
        QMessageBox::critical(this, qo("Fehler"),
                              QCoreApplication::translate("ExportLayers", kvl::ExportLayers::kNoInMemoryResultText),
                              QMessageBox::Ok);
        return;
    }
    exportLayers(this, *row, strpmain18, strpmain21, Formats->psdId, 1,
                 [&](const std::wstring& file, std::vector<kvl::FailedWrite>& failed) {
                     return kvl::ExportLayers::exportLayeredPSD(*Formats, *row, file, &failed);
                 });
    repaintView(window);
}

void ZentrelQT::on_actionExportTIFFSeries_triggered()
{
    MDIChildWin* window = documentWindow(activeProjectWindow());
    if (!window || !window->project || !Formats) return;
    auto* row = dynamic_cast<kvl::singlerow::PanoramaSingleRow*>(window->project->document);
    if (!row) return;
    kvl::singlerow::PanoramaSingleRow* rendered =
        window->project->state.stage < kvl::singlerow::kStageRendered ? nullptr : row;
    exportLayers(this, *row, strpmain19, strpmain22, Formats->tiffId, row->images.size(),
                 [&](const std::wstring& file, std::vector<kvl::FailedWrite>& failed) {
                     kvl::renderFileNum = 0;
                     kvl::renderFilename = file;
                     // Without a rendered panorama there are no layers to lay
                     // over it, and nothing is written.
                     if (!rendered) return kvl::ExportLayers::ExportResult::ok;
                     return kvl::ExportLayers::exportTIFFSeries(*Formats, *rendered, file, &failed);
                 });
    repaintView(window);
}

void ZentrelQT::on_actionExportMultipageTIFF_triggered()
{
    MDIChildWin* window = documentWindow(activeProjectWindow());
    if (!window || !window->project || !Formats) return;
    auto* row = dynamic_cast<kvl::singlerow::PanoramaSingleRow*>(window->project->document);
    if (!row || !checkPSD_TIFF_Limit(row, false)) return;
    exportLayers(this, *row, strpmain20, strpmain23, Formats->tiffId, 1,
                 [&](const std::wstring& file, std::vector<kvl::FailedWrite>& failed) {
                     return kvl::ExportLayers::exportMultipageTIFF(*Formats, *row, file, &failed);
                 });
    repaintView(window);
}

// --- the save pop-up and the placeholders ---

void ZentrelQT::savePopup_aboutToShow()
{
    ProjectWindowView* window = activeProjectWindow();
    if (!window) return;
    const ProjectControlState s = window->controlState();
    const bool busy = window->controlsDisabled || (progressShown && progressShown());
    ui->actionSaveAsFlash->setEnabled(!busy && s.stage >= 12);
    ui->actionSaveAsImage->setEnabled(!busy && s.stage >= 12);
    ui->actionSaveProjectAs->setEnabled(!busy && s.stage >= 1 && s.images >= 1);
}

void ZentrelQT::on_actionVistrumUpload_triggered()
{
    if (QApplication::activeModalWidget()) return;
    MDIChildWin* window = documentWindow(activeProjectWindow());
    if (!window || !window->project || !window->project->document || !window->project->document->result) return;
    QMessageBox::information(this, qo("Information"), qo("Information"), QMessageBox::Ok, QMessageBox::Ok);
    window->UpdateTitle();
}

void ZentrelQT::on_actionSaveAsScreensaver_triggered() {}

// --- filters ---

void ZentrelQT::connectFilterActions()
{
    for (QAction* action : ui->menuOptimize->actions()) {
        bool isFilter = false;
        action->data().toInt(&isFilter);
        if (!isFilter || action->isSeparator()) continue;
        action->setEnabled(true);
        connect(action, &QAction::triggered, this, &ZentrelQT::effect_triggered, Qt::UniqueConnection);
    }
}

void ZentrelQT::effect_triggered()
{
    MDIChildWin* window = documentWindow(activeProjectWindow());
    auto* action = qobject_cast<QAction*>(sender());
    if (!window || !window->project || !window->project->document || !action || !FX) return;
    const int menuId = action->data().toInt();
    FXStruct* entry = FX->entryOf(menuId);
    if (!entry || entry->type != 1) return;
    kvl::PanoramaBase& panorama = *window->project->document;
    kvl::PanoImage* image = panorama.result;

    intptr_t io = 0;
    if (entry->fn) {
        FX->dialogFill(&panorama, image && image->hasMemory() ? image : nullptr);
        entry->fn(kvl::fxAvailable, &FX->record, &io);
        if (io == 0) return;
    }
    if (!image || !image->hasMemory()) return;
    if (entry->fn) {
        FX->dialogFill(&panorama, image);
        io = 0;
        entry->fn(kvl::fxDialog, &FX->record, &io);
        if (io != 1) return;
    }

    QApplication::setOverrideCursor(Qt::WaitCursor);
    Progress::Show(0);
    Progress::setStatusMsg(fromQString(qo("Filter anwenden")).c_str());
    const bool applied = FX->applyFilter(&panorama, image, &panorama.resultHistory, menuId);
    Progress::Close();
    QApplication::restoreOverrideCursor();
    // A panorama the filter cannot take is left untouched, and so is the
    // project.
    if (!applied) return;
    window->project->state.modified = true;
    repaintView(window);
    window->UpdateTitle();
    QEvent refresh(MDIChildWin::kOverviewEvent);
    QCoreApplication::sendEvent(this, &refresh);
}
