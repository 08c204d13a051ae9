// Loading, saving and XMP reading through the registry's entries. Loads run
// on the GUI thread and on the workers of a parallel import; entries that do
// not declare themselves thread-safe are serialised by loadMutex. Saves and
// XMP reads run on the GUI thread.
#include "imageio/ImageFormats.h"

#include "core/Config.h"
#include "core/FileReplacement.h"
#include "core/WriteFailure.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "imageio/ColorManagement.h"
#include "imageio/ColorProfile.h"
#include "imageio/ExifInfo.h"
#include "imageio/ImageLoading.h"
#include "core/PathUtils.h"
#include "imageio/ImgMetadata.h"
#include "imageio/LocationInformation.h"
#include "imageio/DiskRenderDocument.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>
#include <sys/stat.h>

namespace {

// A path that names a folder, a device or a pipe; one that names nothing is
// left to the modules, which say it cannot be read.
bool isSpecialFile(const std::wstring& path)
{
    struct stat info;
    return ::stat(kvl::WStringToUtf8(path).c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

const char kSaveErrorCaption[] = QT_TRANSLATE_NOOP("QObject", "Fehler");
const char kSaveErrorText[] = QT_TRANSLATE_NOOP("QObject", "Fehler beim Speichern! Bild wurde nicht gespeichert.");
// The caller's XMP buffer; the module may fill all but the terminating zero.
constexpr size_t kXmpBufferSize = 16384;
// Largest raw EXIF block a loader hands over: an APP1 segment's 16-bit length.
constexpr size_t kMaxRawExifBytes = 65535;

// The box of a save that failed: what was not saved and, when the failure
// is the disk's, why and where, so that the user can choose another place.
void showSaveError(const wchar_t* path = nullptr, int known = 0)
{
    if (!kvl::panoInterface.messageBoxError) return;
    std::vector<kvl::FailedWrite> files;
    if (path && *path) files.push_back({kvl::WStringToUtf8(path), known});
    const QString text = kvl::writeFailureText(QCoreApplication::translate("QObject", kSaveErrorText), files);
    kvl::panoInterface.messageBoxError(text.toStdWString().c_str(),
                                       QCoreApplication::translate("QObject", kSaveErrorCaption).toStdWString().c_str());
}

// A module writes a temporary in place of the file it saves, beside it and
// with its extension, so that a failed write never touches the previous
// file; the temporary replaces the file once it is complete.
std::string utf8Path(const wchar_t* path) { return kvl::WStringToUtf8(path ? path : L""); }

// That temporary for path; null when it cannot be made (a missing or
// read-only folder), which the save error tells unless quiet, after the
// busy cursor is gone.
std::unique_ptr<kvl::FileReplacement> replacementOf(const wchar_t* path, kvl::BusyCursor& cursor, bool quiet = false)
{
    auto replacement = std::make_unique<kvl::FileReplacement>(utf8Path(path), kvl::FileReplacement::Ending::extension);
    if (replacement->ready()) return replacement;
    cursor.restore();
    if (!quiet)
        showSaveError(path, replacement->error());
    return nullptr;
}

bool loadSucceeded(uint64_t slot)
{
    const uint32_t low = uint32_t(slot);
    return low != 0 && low != uint32_t(kvl::kFormatResultRejected);
}

void attachExif(kvl::_FormatRecord& b, kvl::ExifInfo* exif)
{
    if (!exif)
        return;
    b.exifContext = exif;
    b.getExifTagProc = ImageFormats::GetExifTagProc;
    b.numExifTagsProc = ImageFormats::NumExifTagsProc;
    b.rawExifSlot = exif->rawExifSlot();
}

// The length a raw EXIF block declares; the loader allocated exactly that.
size_t rawExifLength(const uint8_t* raw)
{
    return raw ? std::min(size_t(raw[0]) << 8 | raw[1], kMaxRawExifBytes) : 0;
}

} // namespace

int32_t ImageFormats::loaderForExtension(const std::string& ext)
{
    if (ext.empty())
        return -1;
    for (int32_t id = 0; id < formatCount; ++id) {
        if (!isLoader(id))
            continue;
        const std::string filter = getFilter(id);
        const size_t bar = filter.find('|');
        if (bar == std::string::npos)
            continue;
        // Every "." after the first "|" starts a pattern's extension; the
        // comparison covers exactly ext's length.
        for (size_t j = filter.find('.', bar + 1); j != std::string::npos; j = filter.find('.', j + 1)) {
            if (filter.size() - (j + 1) < ext.size())
                break;
            bool same = true;
            for (size_t k = 0; k < ext.size() && same; ++k) {
                unsigned char c = static_cast<unsigned char>(filter[j + 1 + k]);
                if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
                    c = static_cast<unsigned char>(c + 32);
                same = c == static_cast<unsigned char>(ext[k]);
            }
            if (same)
                return id;
        }
    }
    return -1;
}

bool ImageFormats::loadImage(const wchar_t* path, LineGetter getLine, LineUnlocker unlockLine,
                             kvl::tbaseImageData* image, kvl::ImageLoadOptions& options, kvl::ExifInfo* exif,
                             kvl::_RawLoadOptions* rawOptions, bool infoOnly, int32_t projectVersion,
                             kvl::ColorProfile* profile, bool overlayImage)
{
    try {
        // Callers pass the rawOptions of the very record they hand in, so
        // the copy is taken before the reset.
        kvl::_RawLoadOptions handed;
        const bool haveRaw = rawOptions != nullptr;
        if (haveRaw)
            handed = *rawOptions;
        options.resetReported();
        kvl::_RawLoadOptions* raw = haveRaw ? &handed : nullptr;
        const std::wstring file = path ? path : L"";
        // Something other than a file is no picture, and a module would wait
        // for ever on a named pipe's data.
        if (isSpecialFile(file))
            return false;

        kvl::_FormatRecord block;
        int32_t chosen = loaderForExtension(kvl::getFileExtensionLA(file));
        int32_t id = -1;
        if (chosen >= 0 && tryLoad(block, file.c_str(), getLine, unlockLine, image, profile, chosen, raw, exif,
                                   projectVersion, infoOnly, overlayImage))
            id = chosen;
        for (int32_t k = 0; id < 0 && k < formatCount; ++k) {
            if (k == chosen)
                continue;
            if (tryLoad(block, file.c_str(), getLine, unlockLine, image, profile, k, raw, exif, projectVersion,
                        infoOnly, overlayImage))
                id = k;
        }
        if (id < 0)
            return false;

        options.width = block.width;
        options.height = block.height;
        options.xResolution = block.xResolution;
        options.yResolution = block.yResolution;
        options.pixelType = block.filePixelType;
        if (isRaw(id)) {
            const bool eightBit = haveRaw ? handed.sixteenBit == 0 : kvl::globalConfig.raw16Bit == 0;
            options.pixelType = eightBit ? kvl::pxBGRA8 : kvl::pxBGRA16;
            options.rawOptions.sixteenBit = eightBit ? 0 : 1;
            options.rawOptions.cameraWhiteBalance = block.rawCameraWB;
            options.rawOptions.autoWhiteBalance = block.rawAutoWB;
            options.rawOptions.colorSpace = block.rawColorSpace;
            options.rawOptions.option6 = block.rawOption6;
            options.rawOptions.brightness = float(block.rawBrightness);
        }
        options.loaderValueA = block.loaderValueA;
        options.loaderValueB = block.loaderValueB;
        options.formatId = id;
        options.damage = block.loadDamage;
        return true;
    } catch (...) {
        return false;
    }
}

bool ImageFormats::tryLoad(kvl::_FormatRecord& b, const wchar_t* path, LineGetter getLine, LineUnlocker unlockLine,
                           kvl::tbaseImageData* image, kvl::ColorProfile* profile, int32_t id,
                           kvl::_RawLoadOptions* rawOptions, kvl::ExifInfo* exif, int32_t projectVersion,
                           bool infoOnly, bool overlayImage)
{
    if (id == -1 || !isLoader(id))
        return false;
    kvl::FormatEntryProc entry = entryOf(id);
    if (!entry)
        return false;
    defaultBlock(b);
    b.fileName = path;
    b.progressProc = infoOnly ? nullptr : ImageFormats::setProgress;
    attachExif(b, exif);

    // The module allocates the profile through the host allocator; the
    // profile record owns array-new bytes, so the block is taken over after
    // the call.
    uint8_t* iccData = nullptr;
    int32_t iccLength = 0;
    if (profile) {
        b.colorManaged = kvl::ColorManagement::cmsEnabled ? 1 : 0;
        profile->clear();
        b.iccLengthSlot = &iccLength;
        b.iccDataSlot = &iccData;
    }
    if (image && !infoOnly) {
        b.imagePixelType = image->pixelType;
        b.width = b.memWidth = image->width;
        b.height = b.memHeight = image->height;
        b.loadLineContext = image;
    } else {
        b.imagePixelType = b.width = b.memWidth = b.height = b.memHeight = 0;
        b.loadLineContext = nullptr;
    }
    b.infoOnly = infoOnly ? 1 : 0;
    b.loadGetLine = getLine;
    b.loadUnlockLine = unlockLine;
    if (rawOptions) {
        b.rawBrightness = double(rawOptions->brightness);
        b.rawCameraWB = rawOptions->cameraWhiteBalance;
        b.rawAutoWB = rawOptions->autoWhiteBalance;
        b.rawColorSpace = rawOptions->colorSpace;
        b.rawOption6 = rawOptions->option6;
    }
    b.projectVersion = projectVersion;
    b.overlayImage = overlayImage ? 1 : 0;
    b.linePixelType = kvl::pxBGRA8;

    kvl::FormatResultSlot slot = 0;
    if (threadSafeLoader(id, projectVersion)) {
        entry(kvl::fcRead, &b, &slot);
    } else {
        std::lock_guard<std::mutex> lock(loadMutex);
        entry(kvl::fcRead, &b, &slot);
    }
    b.iccLengthSlot = nullptr;
    b.iccDataSlot = nullptr;
    if (profile && iccData) {
        if (iccLength > 0)
            profile->assign(iccData, iccLength);
        kvl::panoInterface.pfree(iccData);
    }
    return loadSucceeded(slot);
}

bool ImageFormats::save(kvl::PanoImage* image, kvl::ImgMetadata* metadata, const wchar_t* path, int32_t id,
                        const char* xmp, uint8_t* iccData, int32_t iccLength)
{
    kvl::BusyCursor cursor; // restored before any message box
    kvl::FormatEntryProc entry = entryOf(id);
    const bool havePath = path && *path;
    if (!image || !image->hasMemory() || !entry || !havePath) {
        cursor.restore();
        showSaveError();
        return false;
    }
    kvl::ExifInfo* exif = metadata ? metadata->exif : nullptr;
    if (exif) {
        exif->adjustSoftwareName();
        if (metadata->dpi >= 0 && metadata->dpi != 72.0 && exif->rawExif)
            kvl::exifResolutionPatch(exif->rawExif, rawExifLength(exif->rawExif), metadata->dpi);
    }
    const char* xmpText = !xmp || std::strcmp(xmp, "empty") == 0 ? "" : xmp;
    const std::unique_ptr<kvl::FileReplacement> replacement = replacementOf(path, cursor);
    if (!replacement) return false;
    const std::wstring temporary = kvl::Utf8ToWString(replacement->temporaryPath());

    kvl::_FormatRecord b;
    defaultBlock(b);
    saveCallbacks(b);
    b.fileName = temporary.c_str();
    b.filePixelType = b.imagePixelType = b.linePixelType = image->pixelType;
    b.width = image->width;
    b.height = image->height;
    b.xResolution = b.yResolution = metadata ? kvl::dpiToFixed(metadata->dpi) : kvl::kFormatDpi72;
    attachExif(b, exif);
    b.saveGetLine = kvl::panoImgGetLine;
    b.saveUnlockLine = kvl::panoImgUnlockLine;
    b.saveLineContext = static_cast<kvl::tbaseImageData*>(image);
    b.colorManaged = kvl::ColorManagement::cmsEnabled ? 1 : 0;
    b.xmpPacket = xmpText;
    b.iccLengthSlot = &iccLength;
    b.iccDataSlot = iccData ? &iccData : nullptr;
    image->setProfile(nullptr, 0);

    kvl::FormatResultSlot slot = 0;
    errno = 0;
    entry(kvl::fcWrite, &b, &slot);
    // A writer that failed on the disk leaves the reason in errno.
    int error = slot == 0 ? errno : 0;
    const bool saved = slot != 0 && replacement->commit();
    if (slot != 0 && !saved) error = replacement->error();
    cursor.restore();
    if (!saved)
        showSaveError(path, error);
    return saved;
}

bool ImageFormats::saveAsJPEG(kvl::PanoImage* image, const wchar_t* path, void* transform)
{
    kvl::BusyCursor cursor; // restored before any message box
    kvl::FormatEntryProc entry = entryOf(jpegId);
    if (!image || !image->hasMemory() || !entry || !path || !*path) {
        cursor.restore();
        showSaveError();
        return false;
    }
    const std::unique_ptr<kvl::FileReplacement> replacement = replacementOf(path, cursor);
    if (!replacement) return false;
    const std::wstring temporary = kvl::Utf8ToWString(replacement->temporaryPath());
    kvl::_FormatRecord b;
    defaultBlock(b);
    saveCallbacks(b);
    b.fileName = temporary.c_str();
    b.filePixelType = b.imagePixelType = image->pixelType;
    b.linePixelType = kvl::pxBGRA8;
    b.width = image->width;
    b.height = image->height;
    b.saveGetLine = kvl::panoImgGetLine;
    b.saveUnlockLine = kvl::panoImgUnlockLine;
    b.saveLineContext = static_cast<kvl::tbaseImageData*>(image);
    b.colorManaged = kvl::ColorManagement::cmsEnabled ? 1 : 0;
    b.lineTransform = transform;
    image->setProfile(nullptr, 0);
    b.iccLengthSlot = &image->iccProfileSize;
    b.iccDataSlot = &image->iccProfile;

    kvl::FormatResultSlot slot = 0;
    errno = 0;
    entry(kvl::fcWrite, &b, &slot);
    // A writer that failed on the disk leaves the reason in errno.
    int error = slot == 0 ? errno : 0;
    const bool saved = slot != 0 && replacement->commit();
    if (slot != 0 && !saved) error = replacement->error();
    cursor.restore();
    if (!saved)
        showSaveError(path, error);
    return saved;
}

bool ImageFormats::saveDiskRenderImgAndFlash(kvl::DiskRenderDocument* document, kvl::ImgMetadata* metadata,
                                             const wchar_t* path, int32_t id, kvl::RenderedImageCallback callback,
                                             bool quiet)
{
    kvl::BusyCursor cursor; // restored before any message box
    kvl::FormatEntryProc entry = entryOf(id);
    if (!document || !entry) {
        cursor.restore();
        if (!quiet)
            showSaveError();
        return false;
    }
    kvl::ExifInfo* exif = metadata ? metadata->exif : nullptr;
    if (exif) {
        exif->adjustSoftwareName();
        if (kvl::LocationInformation* location = document->location())
            location->insertGPSData(exif);
    }
    kvl::DiskImageOutputFilenameShort = path ? path : L"";
    // The module writes a temporary beside the file, which takes the file's
    // place only when the render and the write both succeeded.
    std::unique_ptr<kvl::FileReplacement> replacement;
    std::wstring temporary;
    if (!kvl::DiskImageOutputFilenameShort.empty()) {
        replacement = replacementOf(path, cursor, quiet);
        if (!replacement) return false;
        temporary = kvl::Utf8ToWString(replacement->temporaryPath());
    }

    kvl::_FormatRecord b;
    defaultBlock(b);
    saveCallbacks(b);
    b.fileName = temporary.c_str();
    attachExif(b, exif);
    int32_t iccLength = document->workingProfileSize();
    uint8_t* iccData = const_cast<uint8_t*>(document->workingProfileData());
    b.iccLengthSlot = &iccLength;
    b.iccDataSlot = iccData ? &iccData : nullptr;

    kvl::FormatResultSlot result = 0;
    errno = 0;
    const bool rendered = document->renderToDisk(entry, &b, &result, callback, quiet);
    int error = result == 0 ? errno : 0;
    // The render stage answers 1 both for a written file and for "nothing
    // written" (no path, failed render); only the first is a saved file.
    const bool written = rendered && result != 0 && replacement;
    if (written && !replacement->commit()) {
        result = 0;
        error = replacement->error();
    }
    cursor.restore();
    // A cancelled write is no failure of the disk: the caller tells it.
    if (result == 0 && !quiet && !kvl::hostCancelled())
        showSaveError(replacement ? path : nullptr, error);
    return written && result != 0;
}

std::string ImageFormats::readXMPData(const wchar_t* path)
{
    const std::wstring file = path ? path : L"";
    const std::string ext = kvl::getFileExtensionLA(file);
    if (!ext.empty() && entries.empty())
        return "empty";
    std::vector<char> buffer(kXmpBufferSize);
    if (!ext.empty()) {
        int32_t id = loaderForExtension(ext);
        if (id >= 0) {
            std::fill(buffer.begin(), buffer.end(), 0);
            if (tryXMPRead(file.c_str(), id, buffer.data()))
                return std::string(buffer.data());
        }
    }
    for (int32_t id = 0; id < formatCount; ++id) {
        std::fill(buffer.begin(), buffer.end(), 0);
        if (tryXMPRead(file.c_str(), id, buffer.data()))
            return std::string(buffer.data());
    }
    return "empty";
}

bool ImageFormats::tryXMPRead(const wchar_t* path, int32_t id, char* buffer)
{
    if (id == -1 || !buffer || !isLoader(id))
        return false;
    kvl::FormatEntryProc entry = entryOf(id);
    if (!entry)
        return false;
    kvl::_FormatRecord b;
    defaultBlock(b);
    b.fileName = path;
    b.xmpBuffer = buffer;
    b.xmpCapacity = kvl::kFormatXmpCapacity;
    kvl::FormatResultSlot slot = 0;
    entry(kvl::fcReadXMP, &b, &slot);
    // Whatever the module did, the caller's text stays terminated.
    buffer[kXmpBufferSize - 1] = 0;
    return loadSucceeded(slot);
}

void ImageFormats::setProgress(int32_t done, int32_t total)
{
    if (total == 0)
        return;
    const float x = float(done) / float(total);
    float& last = kvl::IOProgress::imageProgress;
    if (x >= last)
        kvl::IOProgress::increment(x - last);
    else
        kvl::IOProgress::increment(x); // the loader started a new image on this thread
    last = x;
}
