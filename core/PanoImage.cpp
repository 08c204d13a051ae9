// Construction and copying of kvl::PanoImage. The pixel operations are in
// PanoImageScale.cpp, the file side (reading, reloading, deleting temporary
// copies) in imageio/PanoImageFile.cpp.
#include "core/PanoImage.h"

#include <cstring>

namespace kvl {

void PanoImage::initCommon()
{
    // Every constructor runs this before setSize, so these members are in place before any size or
    // pixels are.
    blockLimit = kImageBlockLimit;
    histogram = Histogram();
    // The histogram refers back to its image, so the pointer has to name this object, never the
    // one being copied.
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
    // The depth wish outranks the file's type: 2048 gives pxBGRA16 when high depths are kept, but
    // pxBGRA8 otherwise.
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

PanoImage::PanoImage(ImageReader& reader, bool withPixels) : singlerow::SingleRowImage(this)
{
    initCommon();
    setSize(reader.options.width, reader.options.height,
            typeForSource(reader.options.sourcePixelType, reader.options.keepHighBitDepth));
    if (withPixels)
        init();
    _fileInfo.path = reader.path;
    _fileInfo.options = reader.options;
    _fileInfo.loadParameter = reader.loadParameter;
}

PanoImage::PanoImage(PanoImage* other, bool withPixels) : singlerow::SingleRowImage(this)
{
    initCommon();
    setSize(other->width, other->height, other->pixelType);
    if (withPixels) {
        init();
        copyPixelsFrom(other);
    }
    BaseImage::copyFromOther(other);
    // Inside a constructor this virtual call runs PanoImage's own version, even when a derived
    // object is being built.
    copyFromOther(other);
}

PanoImage::PanoImage(PanoImage* other, tPixelType type) : singlerow::SingleRowImage(this)
{
    initCommon();
    setSize(other->width, other->height, type);
    init();
    // The target rows must exist by now, as the pixels are converted into them rather than copied
    // byte for byte.
    transferPixelData(other);
    BaseImage::copyFromOther(other);
    copyFromOther(other);
}

PanoImage::~PanoImage() { deleteTmpFile(tmpBothFiles); }

void PanoImage::copyPixelsFrom(PanoImage* other)
{
    if (!other->hasMemory() || !hasMemory())
        return;
    // Both images need the same size and bytes per pixel, since this image's values alone set the
    // row length and count.
    const size_t bytes = size_t(width) * size_t(bytesPerPixel);
    for (int y = 0; y < height; ++y)
        std::memcpy(rows[y], other->rows[y], bytes);
}

void PanoImage::copyFromOther(PanoImage* other)
{
    if (!other || other == this)
        return;
    _fileInfo = other->_fileInfo;
    // The destructor deletes the temporary copies, so sharing the records would let one image
    // remove files the other still needs.
    backup = BackupFile::empty;
    secondBackup = BackupFile::empty;
    copySingleRowState(*other);
}

void PanoImage::ensureMemory(int32_t w, int32_t h)
{
    // A matching size keeps the current pixels; any other size discards them, and only the pixel
    // type carries over.
    if (hasMemory() && width == w && height == h)
        return;
    freeMemory();
    setSize(w, h, pixelType);
    init();
}

} // namespace kvl
