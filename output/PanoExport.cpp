/*
 * Drives the web-export library through one shared record. exportAppletShowDialog fills the record
 * from project and settings, hands the library the project's stored blobs and runs its dialog;
 * exportAppletSaveImage then attaches the picture to that same record and has the page written.
 * Meanwhile the library calls back into the static functions here for JPEGs, tiles, hotspots,
 * location data and the view chooser. The record must be filled before a save, which otherwise
 * reports a write failure. Record, path buffers and column shift are process-wide, so one export
 * has to end before the next begins.
 */
#include "output/PanoExport.h"

#include "output/FlatViewGeometry.h"
#include "output/OutputDialogServices.h"
#include "output/RectilinearDialog.h"
#include "output/TiledImageExport.h"

#include "widgets/DpiScale.h"

#include "core/Config.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "core/PathUtils.h"
#include "core/StreamImage.h"
#include "imageio/ColorManagement.h"
#include "imageio/ImageFormats.h"
#include "imageio/LocationInformation.h"
#include "project/Hotspots.h"
#include "project/PanoramaBase.h"
#include "project/PanoramaOptions.h"
#include "render/PanoramaTransform.h"
#include "singlerow/PanoramaSingleRow.h"
#include "widgets/PlainMessageBox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QJsonObject>
#include <QMessageBox>
#include <QWidget>

#include <cmath>
#include <cstring>
#include <cwchar>
#include <new>

using kvl::_PAQTVRRecord;
using kvl::kRecordPathChars;

_PAQTVRRecord PanoExport::rec{};
QWidget* PanoExport::mainWindow = nullptr;
// Carries the column shift to WriteTiledImageData, whose callback signature has no place for it.
// It is set around the save command alone and is 0 otherwise, so a later call does not inherit an
// old shift.
int PanoExport::streamColumnShift = 0;

namespace {

// The JPEG saver takes no side longer than this.
constexpr int kMaxJpegSide = 65500;
// The record's fixed value at 0x0C0.
constexpr int32_t kRecordFixed0C0 = 100;

// The record's pagePath points here and exportAppletShowDialog returns this buffer, so the text
// lasts only until the next fill or save empties it.
wchar_t htmlPathBuffer[kRecordPathChars];
wchar_t initPathBuffer[kRecordPathChars];
wchar_t programPathBuffer[kRecordPathChars];
// These strings live at file scope because the record keeps bare c_str pointers into them. Filling
// a record again reassigns them, which can leave the pointers of one filled earlier dangling.
std::wstring tempFolder;
std::wstring appDataFolder;
std::wstring projectFolder;

QString tr(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

// Copies a path into one of the record's buffers; false when it does not fit.
bool copyPath(wchar_t* buffer, const std::wstring& path)
{
    // One place is needed for the terminator, so the longest path that fits has kRecordPathChars -
    // 1 characters. A refused path leaves an empty string.
    if (path.size() >= kRecordPathChars) {
        buffer[0] = 0;
        return false;
    }
    std::wmemcpy(buffer, path.c_str(), path.size());
    buffer[path.size()] = 0;
    return true;
}

// Every document of a project window is a single-row stitcher, which holds
// the panorama's section.
const kvl::_tFOVSection& sectionOf(kvl::PanoramaBase* panorama)
{
    return static_cast<kvl::singlerow::PanoramaSingleRow*>(panorama)->section;
}

void showProgress(int cancellable)
{
    if (kvl::panoInterface.show) kvl::panoInterface.show(cancellable);
}

// The library closes the window before its notice: an empty window with an
// active Cancel must not stand behind the question.
void closeProgress() { closeProgressWindow(); }

void setProgress(int done, int total)
{
    if (kvl::panoInterface.setProgress) kvl::panoInterface.setProgress(done, total);
}

// Runs one command of the library; exceptions from its restore and dialog
// commands must not end the export.
int64_t command(unsigned cmd, void* io)
{
    // The return value is 0 even after an exception, so it says nothing about success. Results
    // travel through io, which the caller must preset to the value that is right if the command
    // breaks off.
    try {
        export_applet(cmd, &PanoExport::record(), io);
    } catch (...) {
    }
    return 0;
}

uint8_t* copyBlob(const uint8_t* blob)
{
    // The first four bytes hold the length of the whole blob, themselves included: a blob that
    // starts with 12 is copied as 12 bytes. A length under 8 counts as no blob. The copy belongs
    // to the caller, who frees it with delete[].
    if (!blob) return nullptr;
    int32_t length = 0;
    std::memcpy(&length, blob, 4);
    if (length < 8) return nullptr;
    auto* copy = new uint8_t[size_t(length)];
    std::memcpy(copy, blob, size_t(length));
    return copy;
}

} // namespace

std::wstring ExtractFileName(const std::wstring& path)
{
    return kvl::fromQString(QFileInfo(kvl::toQString(path)).fileName());
}

std::wstring PanoExport::proposedOutputPath(kvl::PanoramaBase* panorama)
{
    // A project "/work/hall.prj" proposes "/work/hall", unless the settings ask for the import
    // folder. A project never saved, recognised by a name without a slash, combines the last
    // export folder with its own name or, if so configured, with that of its first photo. The
    // result has no extension.
    const kvl::_CONFIG& config = kvl::globalConfig;
    // A saved project's page goes beside the project (the last export's
    // folder is at first the home folder, which no user meant for it); a
    // project never saved goes where the last export went, or beside its
    // photos.
    const size_t projectSlash = panorama->name.rfind(L'/');
    std::wstring path;
    if (config.useImportAsExportDir)
        path = config.importDir;
    else if (projectSlash != std::wstring::npos)
        path = panorama->name.substr(0, projectSlash + 1);
    else
        path = config.appletSaveDir;
    if (path.empty()) path = config.importDir;
    std::wstring name = ExtractFileName(panorama->name);
    size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos) name.resize(dot);
    bool neverSaved = panorama->name.find(L'/') == std::wstring::npos;
    if (config.suggestNameFromSrc && neverSaved && !panorama->images.empty() && panorama->images[0]->image) {
        // The photo's name loses its extension only: "moon.row.jpg" proposes
        // "moon.row_pano".
        QFileInfo first(kvl::toQString(panorama->images[0]->image->_fileInfo.path));
        name = kvl::fromQString(first.completeBaseName()) + L"_pano";
    }
    // An empty folder gets no slash, since that would turn a bare name into a path at the file
    // system's root.
    if (!path.empty() && path.back() != L'/') path += L'/';
    return path + name;
}

QString PanoExport::errorMessage(int result)
{
    if (result == kvl::kExportOk) return QString();
    if (result == kvl::kExportViewerMissing)
        return tr("Installation möglicherweise fehlerhaft. Viewer-Dateien nicht gefunden!");
    // Any code other than success and missing viewer files ends up here.
    return tr("Fehler beim Speichern! Datenträger voll oder schreibgeschützt!");
}

// Copies the panorama's geometry and starting view. The pan range is moved to begin at 0: a
// section from -30 to 90 gives panStart 0 and panEnd 120. It runs once for the dialog and again
// before the save, so the save sees the project's current values. The parameter hides the static
// member of the same name; the record passed in is the one filled.
void PanoExport::fillFromProject(kvl::_PAQTVRRecord& rec, kvl::PanoramaBase* panorama)
{
    const kvl::_tFOVSection& section = sectionOf(panorama);
    const kvl::PanoramaOptions* options = panorama->options;
    rec.tiltMin = section.tiltTop;
    rec.tiltMax = section.tiltBottom;
    rec.reserved040 = 0.0;
    rec.panStart = 0.0;
    rec.panEnd = section.panRight - section.panLeft;
    rec.reserved058 = 0.0;
    rec.closed360 = options && options->config.repeatFirst ? 1 : 0;
    rec.spherical = options && options->config.spherical ? 1 : 0;
    rec.viewPan = options ? options->viewPan : 0.0;
    rec.viewTilt = options ? options->viewTilt : 0.0;
    rec.viewHfov = options ? options->viewHfov : 0.0;
    rec.viewHfovMin = options ? options->viewHfovMin : 5.0;
    rec.viewHfovMax = options ? options->viewHfovMax : 165.0;
    rec.parentWindow = mainWindow;
    rec.panoramaBase = panorama;
}

// Replaces the project's blobs with copies of what the library holds now. The old ones are freed
// and nulled first, so a library that hands out nothing leaves null and not a dangling pointer.
// Each blob is copied between its get and its free command, because the library's memory is not to
// be used after the free.
void PanoExport::storeLibraryBlobs(kvl::PanoramaBase* panorama)
{
    kvl::PanoramaOptions* options = panorama->options;
    if (!options) return;
    delete[] options->viewerSettingsBlob;
    delete[] options->viewerFovBlob;
    options->viewerSettingsBlob = options->viewerFovBlob = nullptr;
    uint8_t* blob = nullptr;
    command(kvl::kExportGetConfig, &blob);
    options->viewerSettingsBlob = copyBlob(blob);
    command(kvl::kExportFreeConfig, &blob);
    blob = nullptr;
    command(kvl::kExportGetFov, &blob);
    options->viewerFovBlob = copyBlob(blob);
    command(kvl::kExportFreeFov, &blob);
}

// Builds the whole record afresh, or answers false before touching it when a path is too long. By
// then the page buffer has already been emptied, so a caller that returns it hands back an empty
// path.
bool PanoExport::fillRecord(kvl::_PAQTVRRecord& rec, kvl::PanoramaBase* panorama, int width, int height,
                            bool noDialog, const std::wstring& initialPath, wchar_t* initialBuffer)
{
    kvl::_CONFIG& config = kvl::globalConfig;
    std::wstring proposed = proposedOutputPath(panorama);
    htmlPathBuffer[0] = 0;
    std::wstring program = kvl::ExeDir;
    if (!program.empty() && program.back() != L'/') program += L'/';
    tempFolder = config.tempBaseDir + config.tempSubDir;
    appDataFolder = kvl::AppDataDir;
    // The folder of the saved project file: what the project names is read
    // against it, as its loader read it. A project never saved has none.
    projectFolder.clear();
    const QFileInfo projectFile(kvl::toQString(panorama->name));
    if (panorama->name.find(L'/') != std::wstring::npos && projectFile.isFile())
        projectFolder = kvl::fromQString(projectFile.absolutePath() + QLatin1Char('/'));
    // A path that does not fit the record's buffers is refused, not cut.
    if (!copyPath(initialBuffer, initialPath.empty() ? proposed : initialPath) ||
        !copyPath(programPathBuffer, program))
        return false;

    std::memset(&rec, 0, sizeof(rec));
    // The picture is attached by exportAppletSaveImage. Up to then the record carries the size
    // alone, and fovPreview, which needs the image, answers 0.
    rec.image = nullptr;
    rec.imageKind = 1;
    rec.width = width;
    rec.height = height;
    rec.setProgressCb = setProgress;
    rec.showProgressCb = showProgress;
    rec.closeProgressCb = closeProgress;
    fillFromProject(rec, panorama);
    rec.tempFolder = tempFolder.c_str();
    // A project without a folder is marked by null, not by an empty string.
    rec.projectFolder = projectFolder.empty() ? nullptr : projectFolder.c_str();
    rec.hiQualityMotion = config.hiQualityMotion ? 1 : 0;
    rec.initialPath = initialBuffer;
    rec.reserved0C0 = kRecordFixed0C0;
    // Points into the project's own list, so the project has to outlive the use of the record.
    rec.hotspots = panorama->hotspots ? &panorama->hotspots->list : nullptr;
    rec.pagePath = htmlPathBuffer;
    rec.programFolder = programPathBuffer;
    rec.writeJpegCb = WriteJPEG;
    rec.showJpegOptionsCb = ShowJPEGOptions;
    rec.colorManagement = panorama->colorManagement;
    rec.appDataFolder = appDataFolder.c_str();
    rec.fovPreviewCb = fovPreview;
    rec.scrQuality = config.scrQuality;
    rec.writeTiledImageDataCb = WriteTiledImageData;
    rec.exportResourceHotspotCb = ExportResourceHotspot;
    rec.getDpiScaleCb = GetDpiScale;
    rec.applyDpiScaleCb = ApplyDpiScale;
    rec.getJsonLocationDataCb = GetJsonLocationData;
    rec.hasLocationDataCb = HasLocationData;
    rec.editLocationDataCb = EditLocationData;
    rec.isDocument = panorama->type == kvl::panoDocument ? 1 : 0;
    // The page fields make a round trip: they start from the settings here, and
    // exportAppletShowDialog copies them back after the dialog.
    rec.pageWidthPx = config.appletWinX;
    rec.pageHeightPx = config.appletWinY;
    rec.pageWidthPct = config.appletWinXPct;
    rec.pageHeightPct = config.appletWinYPct;
    rec.pageInPercent = config.appletWinUnit != 0 ? 1 : 0;
    rec.pageFullWindow = config.appletWinAdjust;
    rec.jpegQuality = config.appletJpegQuality;
    rec.noDialog = noDialog ? 1 : 0;
    return true;
}

wchar_t* PanoExport::exportAppletShowDialog(kvl::PanoramaBase* panorama, int width, int height, bool noDialog,
                                            const std::wstring& initialPath)
{
    kvl::_CONFIG& config = kvl::globalConfig;
    if (!fillRecord(rec, panorama, width, height, noDialog, initialPath, initPathBuffer)) return htmlPathBuffer;

    kvl::PanoramaOptions* options = panorama->options;
    uint8_t* settingsBlob = options ? options->viewerSettingsBlob : nullptr;
    uint8_t* fovBlob = options ? options->viewerFovBlob : nullptr;
    // Both blobs have to reach the library before the dialog command, so that the dialog starts
    // from this project's values and not from those of the project exported before. A project
    // without options passes null pointers.
    command(kvl::kExportSetConfig, &settingsBlob);
    command(kvl::kExportSetFov, &fovBlob);
    // Sent with noDialog as well; the flag in the record tells the library. In that case nothing
    // is stored back to the project or the settings.
    int64_t io = 0;
    command(kvl::kExportShowDialog, &io);

    if (!noDialog) {
        // After every dialog, a cancelled one too, the project keeps what the
        // library holds now, and the page fields go back to the settings.
        storeLibraryBlobs(panorama);
        config.appletWinX = rec.pageWidthPx;
        config.appletWinY = rec.pageHeightPx;
        config.appletWinXPct = rec.pageWidthPct;
        config.appletWinYPct = rec.pageHeightPct;
        config.appletWinUnit = rec.pageInPercent;
        config.appletWinAdjust = rec.pageFullWindow;
        config.appletJpegQuality = rec.jpegQuality;
    }
    return htmlPathBuffer;
}

// Writes the page for a record that exportAppletShowDialog has filled. A null image, or a record
// never filled, skips the library and is reported like a failed write. After a success the project
// takes over the library's blobs; after a failure it keeps the ones it has.
int PanoExport::exportAppletSaveImage(kvl::PanoramaBase* panorama, void* image, int imageKind, bool quiet,
                                      int columnShift)
{
    int result = kvl::kExportWriteFailed;
    if (rec.pagePath && image) {
        rec.image = image;
        rec.imageKind = imageKind;
        // imageKind alone decides the cast, so it must match the object behind image: 0 for a
        // PanoImage, otherwise a StreamImage. The size is taken from the object and replaces the
        // one given to the dialog.
        if (imageKind == 0) {
            auto* pano = static_cast<kvl::PanoImage*>(image);
            rec.width = pano->width;
            rec.height = pano->height;
        } else {
            auto* stream = static_cast<kvl::ZTRenderer::StreamImage*>(image);
            rec.width = stream->width;
            rec.height = stream->height;
        }
        // Sets parentWindow to the main window, so the quiet case has to clear it after this call.
        fillFromProject(rec, panorama);
        // A quiet export (the command line's) shows no box at all, not even
        // the library's own about an unwritable page.
        if (quiet) rec.parentWindow = nullptr;
        // The library puts the written page here; a write step that had
        // nothing to write leaves it empty and has not exported anything.
        rec.pagePath[0] = 0;
        // Preset to failure because command swallows exceptions: a save that throws leaves this
        // value and is not taken for a success.
        int64_t io = kvl::kExportWriteFailed;
        streamColumnShift = imageKind == 1 ? columnShift : 0;
        command(kvl::kExportSave, &io);
        streamColumnShift = 0;
        result = int(io);
        if (result == kvl::kExportOk && rec.pagePath[0] == 0) result = kvl::kExportWriteFailed;
    }
    if (result == kvl::kExportOk) {
        storeLibraryBlobs(panorama);
        return result;
    }
    if (!quiet) {
        closeProgress();
        PlainMessageBox::critical(mainWindow, tr("Fehler"), errorMessage(result), QMessageBox::Ok);
    }
    return result;
}

void PanoExport::limitJpegSize(int& width, int& height)
{
    // Shrinks both sides by one factor, so the proportions stay: 131000 x 20000 has f = 0.5 and
    // becomes 65500 x 10000.
    if (width > kMaxJpegSide) {
        double f = double(kMaxJpegSide) / width;
        width = int(width * f + 0.5);
        height = int(height * f + 0.5);
    }
    // Tests the height as already scaled. 100000 x 200000 first becomes 65500 x 131000 and only
    // here 32750 x 65500.
    if (height > kMaxJpegSide) {
        double f = double(kMaxJpegSide) / height;
        width = int(width * f + 0.5);
        height = int(height * f + 0.5);
    }
}

int PanoExport::WriteJPEG(void* image, const wchar_t* file, int width, int height, void* colorManagement)
{
    auto* pano = static_cast<kvl::PanoImage*>(image);
    if (!pano || !file || !Formats) return 0;
    auto* cm = static_cast<kvl::ColorManagement*>(colorManagement);
    // The transform is passed on only while colour management is switched on; otherwise the saver
    // gets null.
    void* transform = cm && kvl::ColorManagement::cmsEnabled ? cm->workingToDefaultTransform.load() : nullptr;
    limitJpegSize(width, height);
    // Declared outside the try block so that the handler can free the scaled copy when saving it
    // runs out of memory. If scaling itself fails the pointer is still null, and deleting null
    // does nothing.
    kvl::PanoImage* scaled = nullptr;
    try {
        if (width == pano->width && height == pano->height) return Formats->saveAsJPEG(pano, file, transform);
        scaled = pano->scale(width, height, kvl::tPixelType(pano->pixelType));
        bool ok = scaled && Formats->saveAsJPEG(scaled, file, transform);
        delete scaled;
        return ok ? 1 : 0;
    } catch (const std::bad_alloc&) {
        delete scaled;
        QMessageBox::critical(mainWindow, tr("Fehler"),
                              tr("Nicht ausreichend Speicher im System verfügbar!\nVersuchen Sie das Panorama mit "
                                 "verkleinerten Ausgangsbildern neu zu erzeugen!"),
                              QMessageBox::Ok);
        return 0;
    }
}

int PanoExport::ShowJPEGOptions(void* parent)
{
    // A negative jpegId counts as no JPEG format, so there are no options to show.
    if (!Formats || Formats->jpegId < 0) return 0;
    return Formats->ShowOptions(Formats->jpegId, static_cast<QWidget*>(parent)) ? 1 : 0;
}

int PanoExport::WriteTiledImageData(void* image, int imageKind, const wchar_t* destFolder, const wchar_t* urlPrefix,
                                    const wchar_t* baseName, QJsonObject& json, int width, int height,
                                    int notSpherical, int outputKind, int quality, double hfov, double minTilt,
                                    double maxTilt, int spherical, void* colorManagement, int planetSize,
                                    int* viewWidths, int* viewHeights)
{
    if (!image) return 0;
    auto* cm = static_cast<kvl::ColorManagement*>(colorManagement);
    void* transform = cm ? cm->workingToDefaultTransform.load() : nullptr;
    // The shift applies to stream images only; an in-memory image is passed 0. Both transform and
    // shift are handed over here because the library's own arguments do not include them in this
    // form.
    return kvl::ttiledImageExport::exportTiledImage(image, imageKind, destFolder, urlPrefix, baseName, json, width, height,
                                        notSpherical, outputKind, quality, hfov, minTilt, maxTilt, spherical,
                                        transform, planetSize, viewWidths, viewHeights,
                                        imageKind == 1 ? streamColumnShift : 0);
}

int PanoExport::ExportResourceHotspot(const wchar_t* source, wchar_t* target)
{
    if (!source || !target) return 0;
    // The picture is decoded and written anew, not copied as a file; Qt picks the output format
    // from the target's extension. A source that cannot be read gives an empty image and fails the
    // size test below.
    QImage picture(QString::fromWCharArray(source));
    if (picture.width() < 1 || picture.height() < 1) return 0;
    return picture.save(QString::fromWCharArray(target)) ? 1 : 0;
}

double PanoExport::GetDpiScale()
{
    return kDpiScale;
}

void PanoExport::ApplyDpiScale(void* widget, bool withPosition)
{
    // The library's dialogs are scaled as the program's own: the whole
    // widget tree, so that a fixed-width label grows with its text.
    if (auto* w = static_cast<QWidget*>(widget)) dpiScale(w, withPosition);
}

void PanoExport::GetJsonLocationData(void* panorama, void* jsonObject, bool position, bool heading)
{
    if (!panorama || !jsonObject) return;
    const kvl::LocationInformation* location = static_cast<kvl::PanoramaBase*>(panorama)->location();
    if (!location) return;
    QJsonObject& json = *static_cast<QJsonObject*>(jsonObject);
    // The position flag covers altitude, x, y and z too, each under its own test. A location with
    // an altitude but no position yields "alt" alone, and a value that is not known gets no key
    // instead of a 0.
    if (position) {
        if (location->hasPosition) {
            json.insert(QStringLiteral("lat"), location->latitude);
            json.insert(QStringLiteral("lon"), location->longitude);
        }
        if (location->hasAltitude) json.insert(QStringLiteral("alt"), location->altitude);
        if (location->hasXY) {
            json.insert(QStringLiteral("x"), location->x);
            json.insert(QStringLiteral("y"), location->y);
        }
        if (location->hasZ) json.insert(QStringLiteral("z"), location->z);
    }
    if (heading && location->hasDirection) json.insert(QStringLiteral("heading"), location->direction);
}

void PanoExport::HasLocationData(void* panorama, bool& hasPosition, bool& hasHeading)
{
    // With a null panorama both flags keep what the caller put in them, so they need a value
    // beforehand.
    if (!panorama) return;
    const kvl::LocationInformation* location = static_cast<kvl::PanoramaBase*>(panorama)->location();
    hasPosition = location && location->hasPosition;
    hasHeading = location && location->hasDirection;
}

void PanoExport::EditLocationData(void*, void* parent)
{
    // The main window's location dialog for the active project window, as
    // its geotagging command opens it.
    editProjectLocation(static_cast<QWidget*>(parent));
}

int PanoExport::fovPreview(void* record, double* pan, double* tilt, double* hfov, int width, int height,
                           double hfovMin, double hfovMax, void* colorManagement)
{
    auto* r = static_cast<_PAQTVRRecord*>(record);
    // The preview shows an in-memory panorama; the library offers the
    // chooser only for one (it hides the button for any other kind).
    if (!r || !r->image || r->imageKind != 0 || !pan || !tilt || !hfov || width < 1 || height < 1) return 0;
    auto* cm = static_cast<kvl::ColorManagement*>(colorManagement);
    void* display = cm && kvl::ColorManagement::displayTransformEnabled ? cm->displayTransform.load() : nullptr;

    RectilinearDialog dialog(mainWindow);
    dialog.setWindowTitle(tr("Sichtfeld einstellen..."));
    dialog.hideLittlePlanetTab();
    // panEnd serves as the panorama's width in degrees because fillFromProject lets the range
    // start at 0.
    dialog.setPano(static_cast<kvl::PanoImage*>(r->image), r->panEnd, r->tiltMin, r->tiltMax, r->spherical != 0,
                   r->closed360 != 0, display, nullptr);
    dialog.enterFovChooserMode(width, height);
    dialog.testConstraints();
    dialog.renderPreview();

    // The viewer's starting view, then its zoom limits; the settings keep
    // the values as given, the constraint brings them into the panorama.
    kvl::PanoramaTransform* view = RectilinearDialog::previewRender;
    kvl::ProjectionSettings& settings = RectilinearDialog::projectionSettings;
    flatview::giveView(*view, *pan, *tilt, *hfov);
    settings.pan = *pan;
    settings.tilt = *tilt;
    settings.hfov = *hfov;
    dialog.testConstraints();
    dialog.renderPreview();
    view->camera.fovMin = hfovMin;
    view->camera.fovMax = hfovMax;
    // The zoom limits have just changed, so the view is given again, this time from the settings
    // the first constraint pass has adjusted, and is constrained once more with the limits in
    // place.
    flatview::giveView(*view, settings.pan, settings.tilt, settings.hfov);
    dialog.testConstraints();
    dialog.renderPreview();

    // Runs modally. On a cancel the caller's three values stay as they were; on acceptance they
    // receive the settings as the dialog left them.
    if (dialog.exec() != QDialog::Accepted) return 0;
    *pan = settings.pan;
    *tilt = settings.tilt;
    *hfov = settings.hfov;
    return 1;
}
