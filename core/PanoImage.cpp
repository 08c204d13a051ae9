// Construction, copying and the file side of kvl::PanoImage: reading from
// the source file, reloading from a backup, deleting temporary copies. The
// pixel operations are in PanoImageScale.cpp.
#include "core/PanoImage.h"

#include "imageio/BmpIO.h"
#include "imageio/ColorManagement.h"
#include "imageio/ColorProfile.h"
#include "imageio/FileRemoval.h"
#include "imageio/ImageFormats.h"
#include "project/ImgMetadata.h"

#include <cstring>

namespace kvl {

void PanoImage::initCommon()
{
    blockLimit = kImageBlockLimit;
    histogram = Histogram();
    histogram.image = this;
    srState = singlerow::SingleRowState();
}

PanoImage::PanoImage(int w, int h, tPixelType type) : singlerow::SingleRowImage(this)
{
    initCommon();
    setSize(w, h, type);
    init();
}

tPixelType PanoImage::typeForSource(int32_t sourceType, bool keepHighBitDepth)
{
    if (!keepHighBitDepth)
        return pxBGRA8;
    switch (sourceType) {
    case 1024: case 2048: case 4096: case 8192: case 16384:
    case 32768: case 65536: case 131072: case 262144: case 524288:
        return pxBGRA16;
    case 1048576:
        return pxBGRAHalf;
    case 4194304: case 16777216: case 33554432:
        return pxBGRAFloat;
    default:
        return pxBGRA8;
    }
}

PanoImage::PanoImage(ImageReader& reader) : singlerow::SingleRowImage(this)
{
    initCommon();
    setSize(reader.options.width, reader.options.height,
            typeForSource(reader.options.sourcePixelType, reader.options.keepHighBitDepth));
    init();
    _fileInfo.path = reader.path;
    _fileInfo.options = reader.options;
    _fileInfo.loadParameter = reader.loadParameter;
}

PanoImage::PanoImage(PanoImage* other) : singlerow::SingleRowImage(this)
{
    initCommon();
    setSize(other->width, other->height, other->pixelType);
    init();
    copyPixelsFrom(other);
    BaseImage::copyFromOther(other);
    copyFromOther(other);
}

PanoImage::PanoImage(PanoImage* other, tPixelType type) : singlerow::SingleRowImage(this)
{
    initCommon();
    setSize(other->width, other->height, type);
    init();
    transferPixelData(other);
    BaseImage::copyFromOther(other);
    copyFromOther(other);
}

PanoImage::~PanoImage() { deleteTmpFile(tmpBothFiles); }

void PanoImage::copyPixelsFrom(PanoImage* other)
{
    if (!other->hasMemory() || !hasMemory())
        return;
    const size_t bytes = size_t(width) * size_t(bytesPerPixel);
    for (int y = 0; y < height; ++y)
        std::memcpy(rows[y], other->rows[y], bytes);
}

void PanoImage::copyFromOther(PanoImage* other)
{
    if (!other || other == this)
        return;
    _fileInfo = other->_fileInfo;
    backup = BackupFile::empty;
    secondBackup = BackupFile::empty;
    copySingleRowState(*other);
}

void PanoImage::ensureMemory(int32_t w, int32_t h)
{
    if (hasMemory() && width == w && height == h)
        return;
    freeMemory();
    setSize(w, h, pixelType);
    init();
}

bool PanoImage::readFromFile(ExifInfo* exif, ColorProfile* profile, bool overlayImage)
{
    ImageLoadOptions& o = _fileInfo.options;
    if (o.width <= 0 || o.height <= 0)
        return false;
    ensureMemory(o.width, o.height);
    bool ok = Formats != nullptr &&
              Formats->loadImage(_fileInfo.path.c_str(), panoImgGetLine, panoImgUnlockLine,
                                 static_cast<tbaseImageData*>(this), o, exif,
                                 o.useRawOptions ? &o.rawOptions : nullptr, false, _fileInfo.loadParameter, profile,
                                 overlayImage);
    if (!ok)
        o.loadState = 2;
    return ok;
}

bool PanoImage::reload(BackupFile& file, ColorManagement* cm)
{
    const ImageLoadOptions& o = _fileInfo.options;
    const bool usable = file.isSourceFile ? o.width > 0 && o.height > 0 : file.width > 0 && file.height > 0;
    if (!usable) {
        if (!hasMemory() && width > 0 && height > 0)
            init();
        return false;
    }
    setProfile(nullptr, 0);
    if (!file.isSourceFile) {
        ensureMemory(file.width, file.height);
        return BmpIO::readRGBImage(this, file.path.c_str(), cm);
    }
    ColorProfile profile;
    // A failed load leaves the pixels undefined: report it rather than
    // colour-convert and rotate garbage.
    if (!readFromFile(nullptr, &profile, false))
        return false;
    setProfile(profile.data, profile.size);
    if (cm)
        ColorManagement::applyColorProfile(this, cm);
    if (file.orientation != 0)
        ImgMetadata::orientationRotate(this, file.orientation, nullptr);
    return true;
}

bool PanoImage::deleteTmpFile(tTmpFileType type)
{
    bool result = true;
    if (type == tmpBothFiles || type == tmpBackupOnly) {
        if (!backup.isSourceFile && !backup.path.empty()) {
            result = tDeleteFileW(backup.path.c_str());
            backup.path.clear();
        }
    }
    if (type == tmpBothFiles || type == tmpSecondBackupOnly) {
        if (!secondBackup.isSourceFile && !secondBackup.path.empty()) {
            if (!tDeleteFileW(secondBackup.path.c_str()))
                result = false;
            secondBackup.path.clear();
        }
    }
    return result;
}

} // namespace kvl
