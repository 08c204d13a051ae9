// The streamed copy of a render source: claim, reload, reduction back to the
// prepared size, mask, row copy into a new registered stream image. Runs on
// the worker that first samples the source (under the reload lock) or on a
// preload task (without it); the claim under the conversion lock keeps two
// threads from converting one record.
#include "render/AreaReduction.h"
#include "render/RenderImage.h"

#include "core/ImageScale.h"
#include "core/PanoImage.h"
#include "core/ThreadPool.h"

#include <cstring>
#include <memory>
#include <mutex>

namespace kvl {
namespace {

// Clears the record's claim however the conversion ends, an allocation
// failure included.
class ConversionClaim {
public:
    explicit ConversionClaim(bool& claimed) : claimed(claimed)
    {
        std::lock_guard<std::mutex> lock(Multithreading::csn[3]);
        if (claimed)
            return;
        claimed = true;
        held = true;
    }
    ~ConversionClaim()
    {
        if (!held)
            return;
        std::lock_guard<std::mutex> lock(Multithreading::csn[3]);
        claimed = false;
    }
    ConversionClaim(const ConversionClaim&) = delete;
    ConversionClaim& operator=(const ConversionClaim&) = delete;
    bool owned() const { return held; }

private:
    bool& claimed;
    bool held = false;
};

// Gives a reloaded image that no longer has the prepared size w0 x h0 that
// size again: area averaging where it came back larger both ways, a
// nearest-pixel rescale otherwise.
void restoreSize(PanoImage& img, int w0, int h0)
{
    if (img.width == w0 && img.height == h0)
        return;
    std::unique_ptr<tbaseImageData> resized(new tbaseImageData());
    resized->setSize(w0, h0, img.pixelType);
    resized->init();
    if (img.width < w0 || img.height < h0 || !reduceArea(img, *resized))
        rescaleNearest(img, *resized);
    tImageScale::resizeCopy(resized.get(), &img);
}

} // namespace

void RenderImage::swapInStreamImage(bool alphaBlendChannel, ColorManagement* cm, tInterpolationMode mode)
{
    const ConversionClaim claim(streamClaimed);
    if (!claim.owned() || streamImage.load(std::memory_order_acquire))
        return;
    // Only an input image's object can be converted.
    PanoImage* img = inputImage ? inputImage->imageFor(inputSize) : nullptr;
    if (!img)
        return;
    const int w0 = img->width, h0 = img->height;
    const bool reloaded = !img->hasMemory();
    if (reloaded) {
        img->reload(img->backup, cm);
        if (!img->hasMemory())
            return;
        restoreSize(*img, w0, h0);
    }
    if (alphaBlendChannel)
        inputImage->mask.createAlphaBlendChannel(img);
    else
        inputImage->mask.apply(img);

    std::unique_ptr<ZTRenderer::StreamImage> copy(ZTRenderer::StreamImage::create(img->width, img->height, img->pixelType));
    const size_t rowBytes = size_t(img->width) * size_t(img->bytesPerPixel);
    for (int y = 0; y < img->height; ++y) {
        uint8_t* line = copy->getLine(y, false);
        std::memcpy(line, img->line(y), rowBytes);
        copy->unlockLine(y);
    }
    if (reloaded)
        img->freeMemory();
    copy->interpolationMode = mode;
    ownsStreamImage = true;
    lastMappedLine = -100;
    streamImage.store(copy.release(), std::memory_order_release);
}

} // namespace kvl
