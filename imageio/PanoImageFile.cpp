// The file side of kvl::PanoImage: reading its pixels from the source file
// through the image-format modules, reloading them from the source file or a
// temporary BMP copy, and deleting the temporary copies. It sits above the
// image object because it needs the formats, the colour management and the
// orientation of EXIF metadata.
#include "core/PanoImage.h"

#include "imageio/BmpIO.h"
#include "imageio/ColorManagement.h"
#include "imageio/ColorProfile.h"
#include "imageio/FileRemoval.h"
#include "imageio/ImageFormats.h"
#include "imageio/ImgMetadata.h"

namespace kvl {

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
