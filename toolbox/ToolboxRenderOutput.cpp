// The render panel's OK: the options into the project, the render in memory
// or straight into the chosen files, and the choice of those files.
#include "toolbox/ToolboxRender.h"
#include "toolbox/ToolboxWindowHost.h"

#include "core/Config.h"
#include "core/HostInterface.h"
#include "core/PathUtils.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/ISaveDialog.h"
#include "dialogs/Progress.h"
#include "docview/DisplayProps.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PanoramaEditorHelper.h"
#include "imageio/ExifInfo.h"
#include "imageio/ImageFormats.h"
#include "imageio/ImgMetadata.h"
#include "output/PanoExport.h"
#include "project/InputImage.h"
#include "project/PanoramaBase.h"
#include "project/PanoramaProject.h"
#include "toolbox/ToolboxDialog.h"
#include "toolbox/ToolboxWindowHost.h"
#include "widgets/PlainMessageBox.h"

#include <QDir>
#include <QLocale>
#include <QMessageBox>
#include <QFileInfo>

#include <atomic>
#include <sys/stat.h>
#include <memory>

using namespace kvl;

namespace {

// The size classes of the save dialog's type list: RGB bytes above which
// only some formats hold an image, and the side lengths likewise.
constexpr double kRgbOver1999MiB = 2096103424.0;
constexpr double kRgbOver3999MiB = 4193255424.0;
constexpr int kSideOver30000 = 30000;
constexpr int kSideOver65500 = 65500;

// The RGB bytes of an output (bytes per pixel 4 and 8 count as 3 and 6).
double rgbSize(int width, int height, int bytesPerPixel)
{
    return double(width) * double(height) * (bytesPerPixel == 8 ? 6.0 : 3.0);
}

// While a render runs: whether the engine polled a cancel or showed an
// error of its own. The engine clears the cancel flag when it gives up,
// so the poll is what tells afterwards. GUI thread; the replacements may be
// called from the render's workers.
class RenderWatch {
public:
    RenderWatch() : savedCanceled(panoInterface.canceled), savedError(panoInterface.messageBoxError)
    {
        cancelSeen = false;
        errorShown = false;
        canceledSlot = savedCanceled;
        errorSlot = savedError;
        panoInterface.canceled = canceled;
        panoInterface.messageBoxError = messageBoxError;
    }
    ~RenderWatch()
    {
        panoInterface.canceled = savedCanceled;
        panoInterface.messageBoxError = savedError;
    }
    RenderWatch(const RenderWatch&) = delete;
    RenderWatch& operator=(const RenderWatch&) = delete;

    // Whether the user has heard why there is no panorama.
    static bool told() { return cancelSeen || errorShown; }

private:
    static int canceled()
    {
        const int answer = canceledSlot ? canceledSlot() : 0;
        if (answer) cancelSeen = true;
        return answer;
    }
    static int messageBoxError(const wchar_t* text, const wchar_t* caption)
    {
        errorShown = true;
        return errorSlot ? errorSlot(text, caption) : 0;
    }

    int (*savedCanceled)();
    int (*savedError)(const wchar_t*, const wchar_t*);
    static inline std::atomic<bool> cancelSeen{false};
    static inline std::atomic<bool> errorShown{false};
    static inline int (*canceledSlot)() = nullptr;
    static inline int (*errorSlot)(const wchar_t*, const wchar_t*) = nullptr;
};

// What a render straight into a file occupies on the disks: the file at its
// uncompressed size (a JPEG at one byte a pixel, which its quality never
// passes), and the temporary files of the render, measured at 13.6 GB for a
// render of 574 megapixels: 24 bytes a pixel.
constexpr int64_t kTempBytesPerPixel = 24;

int64_t outputFileBytes(int64_t pixels, int32_t formatId, int bytesPerPixel)
{
    if (Formats && formatId == Formats->jpegId) return pixels;
    return pixels * (bytesPerPixel == 8 ? 6 : 3);
}

std::string folderOfFile(const std::wstring& file)
{
    std::string path = WStringToUtf8(file);
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

bool sameDisk(const std::string& a, const std::string& b)
{
    struct stat first {}, second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev;
}

QString megabytes(int64_t bytes) { return QLocale().toString(qlonglong((bytes + (1 << 20) - 1) >> 20)); }

} // namespace

QString ToolboxRender::whyNotRendered(MDIChildWin* window) const
{
    if (!window) return QString();
    const PanoramaBase* doc = window->project->document;
    if (doc->images.empty()) return tr("Das Projekt enthält keine Bilder: es gibt nichts zu berechnen.");
    int w = 0, h = 0;
    outputSize(window, w, h);
    if (w <= 0 || h <= 0)
        return tr("Der Ausschnitt des Panoramas ist leer. Bitte ziehen Sie die Markierungslinien im Panorama "
                  "auseinander.");
    if (!rendersInMemory(w, h) && imageFile.empty() && pageFile.empty())
        return tr("Ein Panorama dieser Größe wird direkt in eine Datei berechnet. Bitte wählen Sie unter "
                  "„Ausgabe“ eine Bilddatei oder eine Webpanorama-Seite.");
    return QString();
}

void ToolboxRender::okClicked(MDIChildWin* window)
{
    Progress::Type = 0;
    if (!window) return;
    PanoramaProject& project = *window->project;
    PanoramaOptions& options = project.options;
    PanoramaBase* doc = project.document;

    const int mode = interpolationModeOfItem(ui.interpolationBox->currentIndex());
    options.config.interpolation = uint8_t(mode);
    globalConfig.interpolation = mode;
    options.adaptiveBlending = ui.blendMethodBox->currentIndex() == 1 && !doc->importedPano();
    options.fillGaps = ui.completionBox->currentIndex() == 0 ? 1 : 2;
    globalConfig.fillGaps = options.fillGaps;
    if (options.fillGaps == 1) {
        options.fillColour = fillColour;
        globalConfig.fillColor = int32_t(fillColour);
    }
    options.renderProjection = ui.cropProjectionBox->currentIndex();
    options.pixelType = ui.crop8BitBox->isChecked() ? 4 : 4096;
    toolbox->hide();

    // The new render replaces the one kept for Cancel: it goes first, so
    // that the two are never held at once.
    if (project.editor) project.editor->dropHeldRender();
    int w = 0, h = 0;
    outputSize(window, w, h);
    QString failure;
    QString notice;
    if (rendersInMemory(w, h)) {
        Progress::Show(1);
        bool rendered = false;
        bool told = false;
        {
            const RenderWatch watch;
            rendered = doc->render();
            told = RenderWatch::told();
        }
        Progress::Close();
        if (!rendered && !told)
            failure = tr("Das Panorama konnte nicht berechnet werden. Bitte prüfen Sie den Ausschnitt und die "
                         "Ausgabegröße und versuchen Sie es erneut.");
    } else if (imageFile.empty() && pageFile.empty()) {
        failure = whyNotRendered(window);
    } else if (!renderToFiles(window, notice)) {
        failure = tr("Das Panorama wurde nicht berechnet: das gewählte Dateiformat kann ein Bild dieser Größe "
                     "nicht aufnehmen.");
    }

    PanoramaEditorHelper* editor = project.editor;
    if (editor->editMode != kEditScroll) {
        editor->enterEditMode(kEditScroll, 0);
        window->EditMode(kEditScroll);
    }
    window->ZoomFullHeight();
    if (window->view) window->view->UpdateScrollBars();
    window->UpdateTitle();
    repaintView(window);
    if (toolbox->windowHost()) toolbox->windowHost()->updateControls();
    window->notifyHost(MDIChildWin::kOverviewEvent);
    // The tool box is gone: a render that ended without a result and
    // without a word from the engine or a cancel says so here.
    if (!failure.isEmpty())
        PlainMessageBox::warning(toolbox->windowHost() ? toolbox->windowHost()->mainWindow() : nullptr, tr("Hinweis"),
                             failure, QMessageBox::Ok);
    else if (!notice.isEmpty())
        QMessageBox::information(toolbox->windowHost() ? toolbox->windowHost()->mainWindow() : nullptr,
                                 tr("Hinweis"), notice, QMessageBox::Ok);
}

bool ToolboxRender::outputWritable(MDIChildWin* window)
{
    if (!window || !Formats) return false;
    int w = 0, h = 0;
    outputSize(window, w, h);
    if (rendersInMemory(w, h) || imageFile.empty()) return true;
    const int bytes = selectedBytesPerPixel();
    if (Formats->holdsSize(saveFormatId, w, h, bytes)) return true;
    // The file type was chosen for a smaller output: the dialog offers
    // only the types that hold this one.
    renderSaveImgButtonClicked();
    return !imageFile.empty() && Formats->holdsSize(saveFormatId, w, h, bytes);
}

bool ToolboxRender::roomForFileRender(MDIChildWin* window)
{
    int w = 0, h = 0;
    outputSize(window, w, h);
    const int64_t pixels = int64_t(w) * h;
    const auto freeSpace = MDIChildWin::freeSpaceQuery;
    if (pixels <= 0 || !freeSpace) return true;
    const std::wstring tempFolder = panoInterface.panoTempPath ? panoInterface.panoTempPath() : L"/tmp/";
    struct Need {
        QString what;
        std::wstring folder;
        int64_t bytes;
    };
    std::vector<Need> needs;
    needs.push_back({tr("Temporäre Dateien"), tempFolder, pixels * kTempBytesPerPixel});
    if (!imageFile.empty()) {
        const std::string folder = folderOfFile(imageFile);
        const int64_t file = outputFileBytes(pixels, saveFormatId, selectedBytesPerPixel());
        // One disk holds both: what it needs is the sum.
        if (sameDisk(folder, WStringToUtf8(tempFolder))) {
            needs.front().what = tr("Ausgabedatei und temporäre Dateien");
            needs.front().bytes += file;
        } else {
            needs.push_back({tr("Ausgabedatei"), Utf8ToWString(folder), file});
        }
    }
    QStringList shortOf;
    for (const Need& need : needs) {
        const int64_t free = freeSpace(need.folder);
        // A disk that does not say how much room it has is no reason to stop.
        if (free < 0 || free >= need.bytes) continue;
        shortOf << tr("%1 in %2: ungefähr %3 MB benötigt, %4 MB frei.")
                       .arg(need.what, QString::fromStdWString(need.folder), megabytes(need.bytes), megabytes(free));
    }
    if (shortOf.isEmpty()) return true;
    const QString text = tr("Für diese Berechnung ist möglicherweise nicht genug Platz:\n%1\n\nEine vorhandene "
                            "Datei wird erst ersetzt, wenn die neue vollständig geschrieben ist. Trotzdem "
                            "berechnen?")
                             .arg(shortOf.join(QLatin1Char('\n')));
    QWidget* parent = toolbox->windowHost() ? toolbox->windowHost()->mainWindow() : nullptr;
    return QMessageBox::warning(parent, tr("Unzureichender Speicherplatz"), text, QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No) == QMessageBox::Yes;
}

bool ToolboxRender::renderToFiles(MDIChildWin* window, QString& notice)
{
    if (!window || !Formats || (imageFile.empty() && pageFile.empty())) return false;
    // Without an image file nothing is written in any format; the page alone
    // is exported from the render.
    if (!outputWritable(window)) return false;
    // Not started at all, rather than failing after minutes of work.
    if (!roomForFileRender(window)) return true;
    PanoramaBase* doc = window->project->document;
    // The save writes the resolution, the GPS tags and the program's name
    // into the metadata it is given: a copy, so that the photo keeps its own.
    std::unique_ptr<ImgMetadata> metadata;
    if (globalConfig.keepExif && !doc->images.empty() && doc->images[0]) {
        const ImgMetadata& photo = doc->images[0]->metadata;
        metadata = std::make_unique<ImgMetadata>();
        metadata->text = photo.text;
        metadata->dpi = photo.dpi;
        if (photo.exif) metadata->exif = photo.exif->clone();
    }
    Progress::Type = Progress::kRenderIntoFile;
    Progress::Show(1);
    CurOwner = this;
    const int32_t id = imageFile.empty() && !Formats->entries.empty() ? Formats->entries.begin()->first : saveFormatId;
    const bool written =
        Formats->saveDiskRenderImgAndFlash(doc, metadata.get(), imageFile.c_str(), id, &SaveFlashProc, false);
    Progress::Close();
    // A render into a file ends with a word on that file: where it is, or
    // that a Cancel left an earlier one of its name as it was. A Cancel that
    // came once every line was written no longer stops the file.
    const bool cancelled = hostCancelled();
    if (cancelled && panoInterface.resetCanceled) panoInterface.resetCanceled();
    const QString file = QString::fromStdWString(imageFile);
    if (!imageFile.empty()) {
        if (cancelled && written)
            notice = tr("Der Abbruch kam zu spät: die Datei %1 war schon vollständig geschrieben und wurde "
                        "gespeichert.").arg(file);
        else if (cancelled)
            notice = tr("Die Berechnung wurde abgebrochen. Die Datei %1 wurde nicht geschrieben; eine frühere "
                        "Datei dieses Namens bleibt unverändert.").arg(file);
        else if (written)
            notice = tr("Das Panorama wurde in die Datei %1 geschrieben.").arg(file);
    }
    return true;
}

void ToolboxRender::renderSaveImgButtonClicked()
{
    MDIChildWin* window = toolbox->activeWindow();
    if (!window || !Formats || !SaveDialog) return;
    PanoramaBase* doc = window->project->document;
    int w = 0, h = 0;
    outputSize(window, w, h);
    const int bytes = selectedBytesPerPixel();
    const double S = rgbSize(w, h, bytes);
    const bool wide = w > kSideOver30000 || h > kSideOver30000;
    if (wide || S > kRgbOver1999MiB) toolbox->windowHost()->formatLimitNotice();

    QWidget* formerParent = SaveDialog->parent;
    SaveDialog->parent = page;
    std::wstring proposed = doc->name;
    const size_t dot = proposed.find_last_of(L'.');
    if (dot != std::wstring::npos) proposed.resize(dot);
    SaveDialog->fileName = QString::fromStdWString(proposed);

    Formats->saveWidth = w;
    Formats->saveHeight = h;
    Formats->saveBytesPerPixel = bytes;
    Formats->SetupSaveFilter(S > kRgbOver1999MiB, S > kRgbOver3999MiB, wide,
                             w > kSideOver65500 || h > kSideOver65500);
    const int32_t pixelType = window->project->options.pixelType;
    SaveDialog->SetFilterIndex(Formats->saveIndex(w, h, pixelType == 4096 ? 8 : 4,
                                                  doc->proposeSaveFormatID(bytes == 8 ? 4096 : 4)));
    const QString formerDir = QDir::currentPath();

    const std::wstring proposedFolder = extractFilePath(proposed);
    std::wstring folder = proposedFolder;
    if (folder.empty()) folder = globalConfig.useImportAsExportDir ? globalConfig.importDir : globalConfig.saveImgDir;
    const QString folderText = QString::fromStdWString(folder);
    if (!folderText.isEmpty()) QDir::setCurrent(folderText);
    SaveDialog->folder = folderText;
    if (globalConfig.suggestNameFromSrc && proposedFolder.empty()) {
        const std::wstring suggested = toolbox->windowHost()->nameFromSource(*doc);
        if (!suggested.empty()) SaveDialog->fileName = QString::fromStdWString(suggested);
    }

    if (SaveDialog->Execute()) {
        SaveDialog->parent = formerParent;
        const int32_t id = Formats->saveIndexToID(w, h, bytes, SaveDialog->GetFilterIndex());
        const std::wstring chosen = SaveDialog->GetFileName();
        globalConfig.saveImgDir = extractFilePath(chosen);
        imageFile = chosen;
        saveFormatId = id;
    }
    QDir::setCurrent(formerDir);
    SaveDialog->parent = formerParent;
    parentFormUpdate();
}

void ToolboxRender::renderSaveFlashButtonClicked()
{
    MDIChildWin* window = toolbox->activeWindow();
    if (!window) return;
    int w = 0, h = 0;
    outputSize(window, w, h);
    const wchar_t* chosen = PanoExport::exportAppletShowDialog(window->project->document, w, h, false, pageFile);
    pageFile = chosen ? chosen : L"";
    parentFormUpdate();
}

void SaveFlashProc(void* image, int32_t kind, int32_t columnShift)
{
    ToolboxRender* owner = ToolboxRender::CurOwner;
    MDIChildWin* window = owner ? owner->toolbox->activeWindow() : nullptr;
    if (!window || owner->pageFile.empty()) return;
    Progress::Show(1);
    PanoExport::exportAppletSaveImage(window->project->document, image, kind, false, columnShift);
    Progress::Close();
}
