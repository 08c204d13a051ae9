// kvl::PanoImage: the image object the program passes around (input photos,
// stitching intermediates, layers, hotspot bitmaps, rendered panoramas). An
// in-memory image with an ICC profile, the per-image single-row state, a
// colour histogram, the description of its source file and two records
// naming copies of its pixels on disk. It can drop its pixels and reload them
// from the source file (through the image-format modules) or from a temporary
// BMP copy, and offers rescaling, cropping, tile reduction, emboss and
// making all pixels opaque. One thread at a time per image. Loads report
// failure through their result; out of memory throws std::bad_alloc.
#pragma once

#include "core/Histogram.h"
#include "core/ImageData.h"
#include "core/Rect.h"
#include "core/ImageLoadOptions.h"
#include "core/SingleRowImage.h"

#include <cstdint>
#include <string>

namespace kvl {

class ExifInfo;
class ColorProfile;
class ColorManagement;

// Which temporary copies deleteTmpFile removes.
enum tTmpFileType : int32_t {
    tmpBothFiles = 0,
    tmpBackupOnly = 1,
    tmpSecondBackupOnly = 2,
};

class PanoImage : public BaseImage, public singlerow::SingleRowImage {
public:
    // The source file an image was loaded from and how to load it again.
    struct FileInfo {
        std::wstring path;
        ImageLoadOptions options;
        int32_t loadParameter = 0; // handed to loading as the project version
    };

    Histogram histogram;
    FileInfo _fileInfo;
    BackupFile backup = BackupFile::empty;       // the copy to reload from
    BackupFile secondBackup = BackupFile::empty; // a second temporary copy

    // An image of that size and type; pixels uninitialised.
    PanoImage(int width, int height, tPixelType type);
    // An image of the reader's size for a file opened but not yet read; the
    // pixel type follows the file's when high bit depths are kept, else 8-bit.
    // Without pixels it only describes the file (readReduced reads it).
    explicit PanoImage(ImageReader& reader, bool withPixels = true);
    // A copy: pixels (when other has any), profile and file description.
    // Without pixels it takes room for none (a later read brings its own).
    explicit PanoImage(PanoImage* other, bool withPixels = true);
    // A copy converted to type (equal sizes, 8 <-> 16 bit).
    PanoImage(PanoImage* other, tPixelType type);
    ~PanoImage() override;

    PanoImage(const PanoImage&) = delete;
    // Exchanges pixels and properties, as every image assignment does.
    PanoImage& operator=(const PanoImage& other)
    {
        BaseImage::operator=(other);
        return *this;
    }
    using BaseImage::operator=;

    using BaseImage::copyFromOther;
    // Copies the file description and the single-row state; resets both
    // backups. Pixels and profile stay.
    virtual void copyFromOther(PanoImage* other);

    // The pixel type an image created from a file of sourceType gets.
    static tPixelType typeForSource(int32_t sourceType, bool keepHighBitDepth);

    // The file side (imageio/PanoImageFile.cpp): it goes through the
    // image-format modules and the colour management.
    // (Re)reads the pixels from the source file; false (loadState 2) when no
    // module could load it.
    bool readFromFile(ExifInfo* exif, ColorProfile* profile, bool overlayImage);
    // Reads the file's EXIF data and embedded profile without its pixels,
    // leaving the image's load record as it is; false (loadState 2) when no
    // module could read it.
    bool readHeader(ExifInfo* exif, ColorProfile* profile);
    // Reads the pixels of an 8-bit image that holds none straight into a new
    // copy of newWidth x newHeight, both sides smaller, never holding them
    // whole: each row as the module hands it out is converted into cm's
    // working profile (when cm is given) and reduced, and the copy is the
    // one applyColorProfile and then scale would make, to the byte. Keeps
    // the file's load report as readFromFile does; null (loadState 2) when
    // no module could read it. The caller owns the copy.
    PanoImage* readReduced(int newWidth, int newHeight, ColorManagement* cm);
    // Reloads the pixels from the source file or a temporary copy; false when
    // the copy is unusable or the load failed.
    bool reload(BackupFile& file, ColorManagement* cm);
    // Deletes the temporary copies (never a source file); false when a
    // deletion failed.
    bool deleteTmpFile(tTmpFileType type);

    // Rescaled copy: exact area averaging when both sides shrink, separable
    // resampling otherwise. type 0 keeps the source's type; 4 converts to
    // 8-bit. Sources of 4 or 8 bytes per pixel. The caller owns the result.
    PanoImage* scale(int newWidth, int newHeight, tPixelType type);
    // 8-bit copy sampled bilinearly (sets this image's interpolation mode).
    PanoImage* fastDownScale8bit(int newWidth, int newHeight);
    // 8-bit copy reduced by block averages of factor x factor pixels.
    PanoImage* scale(int factor, bool, bool);
    // The window r (inclusive corners in either order) as a new image; null
    // when r lies outside the image.
    PanoImage* crop(_trect r);
    // The window r reduced by block averages into a new 8-bit tile; blocks
    // outside the image stay without data.
    PanoImage* scale2tile(_trect r, int factor, int offset);
    // Emboss filter in place.
    void emboss();
    // Makes every pixel opaque (4 and 8 bytes per pixel).
    void clear_alpha();

    // The 8-bit mean of the factor-sized block at (x, y), skipping pixels
    // without data; all bytes 255 when none was counted. PX is the image's
    // pixel (8 or 16 bit); offset is added to each colour value first.
    template <class PX>
    void averageArea(int x, int y, int size, pixel8& out, int offset) const;

private:
    void initCommon();
    // Gives the image w x h pixels of its type unless it has them already.
    void ensureMemory(int32_t w, int32_t h);
    void copyPixelsFrom(PanoImage* other);
};

} // namespace kvl
