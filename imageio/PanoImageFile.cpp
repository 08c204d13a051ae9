// The file side of kvl::PanoImage: reading its pixels from the source file
// through the image-format modules, reloading them from the source file or a
// temporary BMP copy, and deleting the temporary copies. It sits above the
// image object because it needs the formats, the colour management and the
// orientation of EXIF metadata.
#include "core/PanoImage.h"

#include "core/AreaReduction.h"
#include "imageio/BmpIO.h"
#include "imageio/ColorManagement.h"
#include "imageio/ColorProfile.h"
#include "imageio/FileRemoval.h"
#include "imageio/ImageFormats.h"
#include "imageio/ImgMetadata.h"

#include <lcms2.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace kvl {

namespace {

// The lines of an image being read, handed on to the reduction one by one.
// A module may write a line again before it moves on (the JPEG reader
// blanks a line its data did not reach), so a line goes on only when a
// later one is asked for, or at the end.
class ReducingLines : public tbaseImageData {
public:
    ReducingLines(int width, int height, RowReducer& reducer, cmsHTRANSFORM transform)
        : reducer(reducer), transform(transform), line(size_t(width) * 4)
    {
        setSize(width, height, pxBGRA8);
    }
    static uint8_t* get(void* context, int32_t y)
    {
        return static_cast<ReducingLines*>(static_cast<tbaseImageData*>(context))->lineFor(y);
    }
    static void unlock(void*, int32_t) {}
    // Hands on the last line and fills the lines never written (no data);
    // false when the module went back to a line already handed on.
    bool finish()
    {
        if (current >= 0)
            handOn();
        std::fill(line.begin(), line.end(), uint8_t(0));
        for (size_t x = 3; x < line.size(); x += 4)
            line[x] = 255;
        for (int y = current + 1; y < height; ++y)
            reducer.push(line.data());
        return !wentBack && reducer.complete();
    }

private:
    uint8_t* lineFor(int32_t y)
    {
        if (y < 0 || y >= height || y < current) {
            wentBack = wentBack || y < current;
            return nullptr;
        }
        if (y != current) {
            if (current >= 0)
                handOn();
            // Lines the module skipped hold no data.
            if (y > current + 1) {
                std::fill(line.begin(), line.end(), uint8_t(0));
                for (size_t x = 3; x < line.size(); x += 4)
                    line[x] = 255;
                for (int skipped = current + 1; skipped < y; ++skipped)
                    reducer.push(line.data());
            }
            current = y;
        }
        return line.data();
    }
    void handOn()
    {
        // The colour conversion works on whole lines, as it does on a whole image.
        if (transform)
            cmsDoTransform(transform, line.data(), line.data(), cmsUInt32Number(width));
        reducer.push(line.data());
    }

    RowReducer& reducer;
    cmsHTRANSFORM transform;
    std::vector<uint8_t> line;
    int current = -1;
    bool wentBack = false;
};

} // namespace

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

bool PanoImage::readHeader(ExifInfo* exif, ColorProfile* profile)
{
    // A copy of the load record: the pixels' read fills the record when it comes.
    ImageLoadOptions header = _fileInfo.options;
    const bool ok = Formats != nullptr &&
                    Formats->loadImage(_fileInfo.path.c_str(), nullptr, nullptr, nullptr, header, exif,
                                       header.useRawOptions ? &header.rawOptions : nullptr, true,
                                       _fileInfo.loadParameter, profile, false);
    if (!ok)
        _fileInfo.options.loadState = 2;
    return ok;
}

PanoImage* PanoImage::readReduced(int newWidth, int newHeight, ColorManagement* cm)
{
    ImageLoadOptions& o = _fileInfo.options;
    if (hasMemory() || pixelType != pxBGRA8 || bytesPerPixel != 4 || o.width <= 0 || o.height <= 0 ||
        newWidth <= 0 || newHeight <= 0 || newWidth >= o.width || newHeight >= o.height || !Formats)
        return nullptr;
    std::unique_ptr<PanoImage> result(new PanoImage(newWidth, newHeight, pxBGRA8));
    const cmsHTRANSFORM transform =
        cm ? ColorManagement::conversionFor(iccProfile, iccProfileSize, bytesPerPixel, pixelType, cm) : nullptr;
    RowReducer reducer(o.width, o.height, result.get());
    ReducingLines lines(o.width, o.height, reducer, transform);
    bool ok = Formats->loadImage(_fileInfo.path.c_str(), ReducingLines::get, ReducingLines::unlock,
                                 static_cast<tbaseImageData*>(&lines), o, nullptr,
                                 o.useRawOptions ? &o.rawOptions : nullptr, false, _fileInfo.loadParameter,
                                 nullptr, false);
    ok = ok && lines.finish();
    if (transform)
        cmsDeleteTransform(transform);
    if (!ok) {
        o.loadState = 2;
        return nullptr;
    }
    // Converted pixels are in the working space: the file's profile no
    // longer describes them.
    if (transform)
        setProfile(nullptr, 0);
    result->setProfile(iccProfile, iccProfileSize);
    return result.release();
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
