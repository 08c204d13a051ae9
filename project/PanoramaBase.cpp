// The document's own operations besides loading: construction and
// destruction, the row layout of the photos, reset, temporary copies, the
// proposed save format and the load error messages.
#include "project/PanoramaBase.h"
#include "project/LayerImages.h"

#include "core/HostInterface.h"
#include "core/ThreadPool.h"
#include "imageio/BmpIO.h"
#include "imageio/ColorManagement.h"
#include "imageio/ImageFormats.h"
#include "core/PathUtils.h"
#include "project/Hotspots.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QString>

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace kvl {

std::atomic<int32_t> loadErrorAt{-1};

// These references are bound to RotationProgress's own variables, so a value written through
// either class is seen through the other.
int32_t& PanoramaBase::rot_all = RotationProgress::rot_all;
int32_t& PanoramaBase::rot_pos = RotationProgress::rot_pos;

void PanoramaBase::rot_progress(int done, int total) { RotationProgress::rot_progress(done, total); }

// The body runs before the project's members are destroyed. The document's destructor still resets
// the options inside this project, so the document has to go first.
PanoramaProject::~PanoramaProject() { delete document; }

namespace {

// Longest message text handed to the host.
constexpr int kMaxMessageChars = 1024;
// This must equal the context literal in the QT_TRANSLATE_NOOP calls below. With a different one,
// translate finds no entry and hands back the German source text.
const char* const kTrContext = "kvl::PanoramaBase";

std::wstring formatNarrow(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Each byte becomes one wide character without any decoding, so this suits ASCII output such as
// numbers and hex. Text beyond 255 characters is cut by vsnprintf, which still terminates the
// buffer.
std::wstring formatNarrow(const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return std::wstring(buffer, buffer + std::strlen(buffer));
}

} // namespace

PanoramaBase::PanoramaBase(PanoramaProject* project, tPanoramaType kind, const std::wstring& projectName)
    : type(kind), name(projectName)
{
    // Without a project, state, options and metadata stay null. That is why the methods below test
    // these pointers before each use.
    if (project) {
        state = &project->state;
        options = &project->options;
        metadata = &project->metadata;
    }
    colorManagement = new ColorManagement;
    hotspots = new Hotspots;
}

PanoramaBase::~PanoramaBase()
{
    // Must come before the images are released, because the temporary copies are reached through
    // each image's working copy.
    deleteWorkingCopies();
    for (auto it = images.rbegin(); it != images.rend(); ++it) release(*it);
    images.clear();
    delete result;
    result = nullptr;
    resultHistory.clear();
    if (hotspots) hotspots->clear();
    delete hotspots;
    if (hotspotsBackup) hotspotsBackup->clear();
    delete hotspotsBackup;
    delete colorManagement;
    delete layers;
    layers = nullptr;
    delete ownLayerStore;
    ownLayerStore = nullptr;
    // The options belong to the project record, so they are put back to their defaults here and
    // not deleted.
    if (options) options->reset();
}

// Gives up one use of the image. A count of 2 drops to 1 and the image lives on for its other
// holder; a count of 1 drops to 0 and it is deleted. The caller must not touch the pointer
// afterwards, since it cannot tell which of the two happened.
void PanoramaBase::release(InputImage* image)
{
    if (!image) return;
    if (--image->useCount <= 0) delete image;
}

void PanoramaBase::deleteWorkingCopies()
{
    for (InputImage* img : images)
        if (img && img->workImage) img->workImage->deleteTmpFile(tmpBothFiles);
}

LocationInformation* PanoramaBase::location() { return metadata ? &metadata->location : nullptr; }

const uint8_t* PanoramaBase::workingProfileData() const
{
    return colorManagement ? colorManagement->workingProfileData : nullptr;
}

int32_t PanoramaBase::workingProfileSize() const
{
    return colorManagement ? colorManagement->workingProfileSize : 0;
}

// Derives the panorama size from the photo row when the first photo has a working copy with
// pixels, else from the result, else sets it to 0 x 0. As a side effect it rewrites placeX and
// placeY of the working copies.
void PanoramaBase::SizeUpdate()
{
    const int32_t oldWidth = width, oldHeight = height;
    PanoImage* first = images.empty() ? nullptr : images[0]->workImage;
    if (first && first->hasMemory()) {
        // The photos lie in a row: each overlaps its left neighbour by its
        // horizontal overlap and sits its vertical offset below it.
        first->srState.placeX = 0;
        first->srState.placeY = 0;
        // The running right edge is 64-bit so that a long row cannot overflow while it is summed;
        // the sum is clamped to the int32_t range only at the end.
        int64_t right = first->width;
        for (size_t i = 1; i < images.size(); ++i) {
            PanoImage* w = images[i]->workImage;
            PanoImage* prev = images[i - 1]->workImage;
            // A photo without a working copy adds no width, and its right neighbour is skipped too
            // because it has nothing to be placed against. Skipped photos keep the placement they
            // had.
            if (!w || !prev) continue;
            // With a first photo 1000 wide and a second 800 wide overlapping by 200, the edge goes
            // back from 1000 to 800, the second photo gets placeX 800, and the edge ends at 1600.
            right -= w->srState.overlapX;
            w->srState.placeX = int32_t(right);
            right += w->width;
            w->srState.placeY = prev->srState.placeY + w->srState.overlapY;
            if (w->srState.placeY < 0) {
                // A photo above the top edge moves all earlier ones down so that no placeY is
                // negative. If the first sits at 0 and the second has overlapY -50, the lift is
                // 50: the first goes to 50 and the second to 0. Later photos build on the
                // corrected value of their left neighbour.
                const int32_t lift = -w->srState.placeY;
                for (size_t k = 0; k < i; ++k)
                    if (images[k]->workImage) images[k]->workImage->srState.placeY += lift;
                w->srState.placeY = 0;
            }
        }
        int64_t bottom = 0;
        for (InputImage* img : images)
            if (img->workImage) bottom = std::max<int64_t>(bottom, int64_t(img->workImage->srState.placeY) + img->workImage->height);
        width = int32_t(std::clamp<int64_t>(right, 0, INT32_MAX));
        height = int32_t(std::clamp<int64_t>(bottom, 0, INT32_MAX));
    } else if (result) {
        width = result->width;
        height = result->height;
    } else {
        width = height = 0;
    }
    // The host is told only when the size really changed, and only if it has set the callback.
    if ((width != oldWidth || height != oldHeight) && panoInterface.updateThumbnail) panoInterface.updateThumbnail();
}

void PanoramaBase::reset()
{
    // An imported panorama is left entirely as it is, including its options and workflow state.
    if (importedPano()) return;
    for (InputImage* img : images) {
        tImageProjection& p = img->projection;
        p.circularCrop = {0.5, 0.5, -1.0};
        p.yaw = p.pitch = p.roll = 0.0;
        p.fov = 45.0;
        p.vpYaw = p.vpPitch = p.vpReserved = p.vpX = p.vpY = p.vpZ = 0.0;
        p.projectionType = kTransformRectilinear;
        if (p.distortion) p.distortion->reset();
        // The new correction is allocated before the old one is deleted, so a failing allocation
        // leaves p.exposure pointing at a live object.
        auto* fresh = new ZTRegistration::ExposureCorrection;
        delete p.exposure;
        p.exposure = fresh;
    }
    restoreStarted();
    deleteWorkingCopies();
    if (hotspots) hotspots->clear();
    resultHistory.clear();
    alignment.reset();
    std::fill(crop, crop + 4, 0.0);
    if (options) options->reset();
    if (state) state->resetWorkflow();
    SizeUpdate();
    // SizeUpdate reports only a changed size, but the projections were reset even when the size
    // stays the same, so the thumbnail is requested here regardless.
    if (panoInterface.updateThumbnail) panoInterface.updateThumbnail();
}

void PanoramaBase::saveTempFile(PanoImage* image, int orientation)
{
    if (!image) return;
    BackupFile record;
    record.reserved = -1;
    record.width = image->width;
    record.height = image->height;
    const int rawId = panoInterface.getRAWFilterID ? panoInterface.getRAWFilterID() : -1;
    // The rawId >= 0 test keeps a missing RAW filter, reported as -1, from matching an image whose
    // format id is also -1.
    if (rawId >= 0 && image->_fileInfo.options.formatId == rawId) {
        const wchar_t* temp = panoInterface.panoTempPath ? panoInterface.panoTempPath() : L"";
        const int64_t ms = QDateTime::currentMSecsSinceEpoch();
        // The name combines process id, project number, pool slot, document address, time in
        // milliseconds, image address and image count, so that copies of different images,
        // documents and running processes do not overwrite each other.
        std::wstring path = std::wstring(temp ? temp : L"") + L"pan" +
                            formatNarrow("%" PRIx64 "_%d_%d_%" PRIx64 "_%" PRId64 "_", hostProcessId(),
                                         state ? state->projectNumber : 0, threadPoolSlot,
                                         uint64_t(reinterpret_cast<uintptr_t>(this)), ms) +
                            L"_ffs_" +
                            formatNarrow("%" PRIx64 "%d", uint64_t(reinterpret_cast<uintptr_t>(image)),
                                         int(images.size())) +
                            L".bmp";
        // A RAW file is developed again on every reload, which is slow; a
        // copy that cannot be written leaves the source file as the reload
        // source, so nothing is lost.
        if (BmpIO::saveAsRGBBMP(image, path.c_str())) {
            record.path = path;
            record.isSourceFile = false;
            // The copy is written from the pixels as they are now, so it is recorded without an
            // orientation. The record of a source file, further down, keeps the orientation passed
            // in.
            record.orientation = 0;
            image->backup = record;
            return;
        }
    }
    record.isSourceFile = true;
    record.orientation = orientation;
    image->backup = record;
}

bool PanoramaBase::backupAll(const std::wstring& prefix, bool secondRecord, bool)
{
    // The copies are written side by side: each touches only its own image
    // and file. A write that failed on a worker is tried once more on the
    // calling thread, which tells the user when it fails again.
    const int n = int(images.size());
    // One char per image, not vector<bool>: that packs several flags into one byte, and workers
    // setting neighbouring flags at once would race.
    std::vector<char> saved(size_t(n), 0);
    ComputeParallel::forInterleaved(0, n, 0, [&](int i, void*) {
        saved[size_t(i)] = backupImage(size_t(i), prefix, secondRecord) ? 1 : 0;
    });
    bool all = true;
    for (int i = 0; i < n; ++i)
        if (!saved[size_t(i)]) all = backupImage(size_t(i), prefix, secondRecord) && all;
    return all;
}

// The record is changed only after the file has been written, so a failed save leaves the previous
// record in place. An index past the end or an image without a working copy gives false.
bool PanoramaBase::backupImage(size_t i, const std::wstring& prefix, bool secondRecord)
{
    PanoImage* w = i < images.size() ? images[i]->workImage : nullptr;
    if (!w) return false;
    const std::wstring path = prefix + std::to_wstring(i) + L".bmp";
    if (!BmpIO::saveAsRGBBMP(w, path.c_str())) return false;
    BackupFile& r = secondRecord ? w->secondBackup : w->backup;
    r.width = w->width;
    r.height = w->height;
    r.orientation = 0;
    r.isSourceFile = false;
    r.path = path;
    r.reserved = -1;
    return true;
}

int PanoramaBase::proposeSaveFormatID(int32_t pixelType) const
{
    // A format already stored in the project state wins over everything derived below.
    if (state && state->saveFormat != -1) return state->saveFormat;
    int f = -1;
    if (!images.empty()) {
        const PanoImage* src = images[0]->image ? images[0]->image : images[0]->workImage;
        if (src) f = src->_fileInfo.options.formatId;
    }
    if (!Formats) return f;
    const ImageFormats& r = *Formats;
    // The source's own format is kept if it is one of these four. Otherwise the pixel type
    // decides: a pxBGRA16 result from a photo in some other format gives the TIFF id. The -1 test
    // keeps an unknown format from matching a table id that is itself -1.
    if (f != -1 && (f == r.tiffId || f == r.jpegId || f == r.psdId || f == r.psbId)) return f;
    if (f == r.floatFormatId) return r.floatFormatId;
    switch (pixelType) {
    case pxBGRA8:
        return r.jpegId;
    case pxBGRA16:
        return r.tiffId;
    case 1048576: case 2097152: case 4194304: case 8388608: case 16777216: case 33554432:
        return r.floatFormatId;
    default:
        return f;
    }
}

// The longer side becomes 128 and the other follows in integer arithmetic: 6000 x 4000 gives 128 x
// 85. A very flat 10000 x 20 would come to 0 and is raised to 1. An image that fits within 128 x
// 128 keeps its size. The caller owns the returned image.
PanoImage* PanoramaBase::makeThumbnail(PanoImage* image)
{
    if (!image || !image->hasMemory() || image->width <= 0 || image->height <= 0) return nullptr;
    if (image->bytesPerPixel != 4 && image->bytesPerPixel != 8) return nullptr;
    int w = kThumbnailSide, h = kThumbnailSide;
    if (image->width <= kThumbnailSide && image->height <= kThumbnailSide) {
        w = image->width;
        h = image->height;
    } else if (image->width >= image->height)
        h = std::max(1, int(int64_t(kThumbnailSide) * image->height / image->width));
    else
        w = std::max(1, int(int64_t(kThumbnailSide) * image->width / image->height));
    return image->scale(w, h, pxBGRA8);
}

void PanoramaBase::remakeThumbnail(InputImage* image)
{
    if (!image) return;
    // The new thumbnail is made first, so the old one is deleted only when there is a replacement.
    if (PanoImage* thumb = makeThumbnail(image->workImage)) {
        delete image->thumbnail;
        image->thumbnail = thumb;
    }
}

std::wstring PanoramaBase::imageLoadErrorText(const std::wstring& path, int status)
{
    const char* pattern = nullptr;
    switch (status) {
    case loadFileMissing: pattern = QT_TRANSLATE_NOOP("kvl::PanoramaBase", "Datei %ls nicht gefunden!"); break;
    case loadUnknownFormat:
        pattern = QT_TRANSLATE_NOOP("kvl::PanoramaBase", "Unbekanntes Bildformat in Datei %ls!");
        break;
    case loadFailed: pattern = QT_TRANSLATE_NOOP("kvl::PanoramaBase", "Fehler beim Laden von %ls!"); break;
    default:
        // An empty text tells showImageLoadError to open no box.
        return {};
    }
    // The path goes in through the toolkit's own UTF-16 text, so any name
    // survives whatever the process locale is.
    QString text = QCoreApplication::translate(kTrContext, pattern);
    const int at = text.indexOf(QStringLiteral("%ls"));
    // A translation without the placeholder is shown as it stands, without the path.
    if (at >= 0) text.replace(at, 3, toQString(path));
    return fromQString(text.left(kMaxMessageChars));
}

std::wstring PanoramaBase::imageDamageText(const std::wstring& path, int damage)
{
    const char* pattern = nullptr;
    switch (damage) {
    case kFormatDamageTruncated:
        pattern = QT_TRANSLATE_NOOP(
            "kvl::PanoramaBase",
            "Die Datei %ls ist beschädigt: die Bilddaten enden vorzeitig, der fehlende Teil des Bildes bleibt leer.");
        break;
    case kFormatDamageCorrupt:
        pattern = QT_TRANSLATE_NOOP("kvl::PanoramaBase",
                                    "Die Datei %ls ist beschädigt: fehlerhafte Bilddaten, Teile des Bildes sind grau.");
        break;
    default:
        return {};
    }
    QString text = QCoreApplication::translate(kTrContext, pattern);
    const int at = text.indexOf(QStringLiteral("%ls"));
    if (at >= 0) text.replace(at, 3, toQString(path));
    // The cut comes after the path is inserted, so a very long path costs the end of the message.
    return fromQString(text.left(kMaxMessageChars));
}

void PanoramaBase::showImageDamage(const std::wstring& path, int damage)
{
    const std::wstring text = imageDamageText(path, damage);
    // Nothing is shown for an undamaged file, whose text is empty, or when the host offers no
    // error box.
    if (text.empty() || !panoInterface.messageBoxError) return;
    const std::wstring caption = fromQString(QCoreApplication::translate(kTrContext, "Fehler"));
    panoInterface.messageBoxError(text.c_str(), caption.c_str());
}

void PanoramaBase::showImageLoadError(const std::wstring& path, int status)
{
    const std::wstring text = imageLoadErrorText(path, status);
    if (text.empty() || !panoInterface.messageBoxError) return;
    const std::wstring caption = fromQString(QCoreApplication::translate(kTrContext, "Fehler"));
    panoInterface.messageBoxError(text.c_str(), caption.c_str());
}

} // namespace kvl
