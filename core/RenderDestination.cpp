#include "core/RenderDestination.h"

#include <QImage>

#include "core/ImageData.h"
#include "core/StreamImage.h"

namespace kvl {

// ---------------------------------------------------------------------------
// RenderInQImage

RenderInQImage::RenderInQImage(QImage* image) { setImage(image); }

void RenderInQImage::setImage(QImage* img)
{
    image = img;
    // Detach now, on the thread that sets up the render: scanLine() on a
    // shared image would copy it under the feet of the other workers.
    if (image && !image->isNull()) image->bits();
}

int RenderInQImage::bpp() { return image ? image->depth() / 8 : 0; }

int RenderInQImage::pixelType()
{
    if (!image) return pxBGRA8;
    switch (image->depth()) {
    case 64: return pxBGRA16;
    case 32: return pxBGRA8;
    default: return pxBGR8;
    }
}

uint8_t* RenderInQImage::getLine(int y, bool)
{
    if (!image || y < 0 || y >= image->height()) return nullptr;
    // A detached image hands out its lines without touching its state, which
    // keeps concurrent calls from several workers free of races.
    if (image->isDetached()) return const_cast<uint8_t*>(static_cast<const QImage*>(image)->constScanLine(y));
    return image->scanLine(y);
}

int RenderInQImage::width() { return image ? image->width() : 0; }
int RenderInQImage::height() { return image ? image->height() : 0; }

// ---------------------------------------------------------------------------
// RenderInImgData and RenderInStreamImage

const tbaseImageProperties* RenderInImgData::properties() const { return image; }

int RenderInImgData::bpp()
{
    const tbaseImageProperties* p = properties();
    return p ? p->bytesPerPixel : 0;
}

int RenderInImgData::pixelType()
{
    const tbaseImageProperties* p = properties();
    return p ? p->pixelType : pxBGRA8;
}

int RenderInImgData::width()
{
    const tbaseImageProperties* p = properties();
    return p ? p->width : 0;
}

int RenderInImgData::height()
{
    const tbaseImageProperties* p = properties();
    return p ? p->height : 0;
}

uint8_t* RenderInImgData::getLine(int y, bool)
{
    if (!image || !image->rows || y < 0 || y >= image->height) return nullptr;
    return image->rows[y];
}

const tbaseImageProperties* RenderInStreamImage::properties() const { return streamImage; }

uint8_t* RenderInStreamImage::getLine(int y, bool readOnly)
{
    return streamImage ? streamImage->getLine(y, readOnly) : nullptr;
}

void RenderInStreamImage::unlockLine(int y)
{
    if (streamImage) streamImage->unlockLine(y);
}

bool RenderInStreamImage::swapFailed() { return streamImage && streamImage->ioError; }

// ---------------------------------------------------------------------------
// RenderInByteArray

uint8_t* RenderInByteArray::getLine(int y, bool)
{
    if (!data || y < 0 || y >= h) return nullptr;
    return data + int64_t(y) * int64_t(bytesPerLine);
}

} // namespace kvl
