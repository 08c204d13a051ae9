// kvl::RenderImage: one source image prepared for a render, kept by value in
// the render's source vector. It says where the pixels come from (an
// in-memory image object of an input image, or a disk-streamed image), binds
// one sampling member per pixel type to the kernel of its interpolation mode
// (setInterpolator), provides missing pixels before sampling (swapInImgData,
// and the streamed copy of swapInStreamImage) and carries the per-source
// state the line writers and the stripe release share.
// Thread contract: records are built, copied and bound on one thread; the
// sampling members run on many workers at once (lock order: reload lock
// csn[2] before the conversion lock csn[3]; csn[1] is never held with them).
// Failure: sampling never reports - what cannot be sampled is the invalid
// pixel; only running out of memory throws.
#pragma once

#include "core/ImageData.h"
#include "core/ImageProjection.h"
#include "core/ImageTransform.h"
#include "core/Pixel.h"
#include "core/Rect.h"
#include "core/StreamImage.h"
#include "project/InputImage.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace kvl {

class ColorManagement;
class RenderImage;

// A sampling member for pixels of type PX: x and y in source pixels (pixel
// centres at integers), the sample written into the third argument.
template <class PX>
using RenderSampler = void (RenderImage::*)(double, double, PX&);

// The four sampling slots of a source, one per pixel type of the sampled
// image; the line writer of the source's pixel type calls its slot.
struct RenderInterpolators {
    RenderSampler<pixel8> p8 = nullptr;
    RenderSampler<pixel16> p16 = nullptr;
    RenderSampler<pixelHalf> pHalf = nullptr;
    RenderSampler<pixelFloat> pFloat = nullptr;

    template <class PX>
    RenderSampler<PX>& slot();
    template <class PX>
    RenderSampler<PX> slot() const { return const_cast<RenderInterpolators*>(this)->slot<PX>(); }
};
template <> inline RenderSampler<pixel8>& RenderInterpolators::slot<pixel8>() { return p8; }
template <> inline RenderSampler<pixel16>& RenderInterpolators::slot<pixel16>() { return p16; }
template <> inline RenderSampler<pixelHalf>& RenderInterpolators::slot<pixelHalf>() { return pHalf; }
template <> inline RenderSampler<pixelFloat>& RenderInterpolators::slot<pixelFloat>() { return pFloat; }

class RenderImage {
public:
    // Never written by the sampling; the projection of every source that is
    // not given one of its own.
    static tImageProjection emptyProjection;

    RenderInterpolators interpolators;
    bool streamed = false;
    int32_t inputIndex = -1;
    // Highest render line a line writer wrote from this source; raised
    // under Multithreading::csn[1].
    int32_t lastMappedLine = -1;
    _trect boundingRect{-1, -1, -1, -1};
    InputImage* inputImage = nullptr;
    tInputSize inputSize = inputFull;
    tbaseImageData* imageData = nullptr;
    // Read by the sampling members without a lock while another worker may
    // be converting the source, hence atomic.
    std::atomic<ZTRenderer::StreamImage*> streamImage{nullptr};
    tImageProjection* projection = &emptyProjection;
    bool ownsStreamImage = false;
    // A streamed copy this record owned lost pixels to a failed swap file;
    // set when the copy is released, cleared when a render starts.
    bool streamFailed = false;
    bool alphaBlend = false;
    tInterpolationMode interpolationMode = ipBicubic;
    bool wrap = false;
    ColorManagement* colorManagement = nullptr;
    // Guarded by Multithreading::csn[3].
    bool streamClaimed = false;

    // Defaults; every slot samples the invalid pixel until a binding.
    RenderImage();
    // A copy never owns a stream image: one the other owns is not shared
    // (the copy converts again when sampled), a caller's stream image is.
    // The copy binds its slots again.
    RenderImage(const RenderImage& other);
    // The same rules; a stream image this record owned is deleted first.
    RenderImage& operator=(const RenderImage& other);
    // Deletes an owned stream image.
    ~RenderImage();

    // Makes out one bound in-memory record per input (null inputs give
    // records without image data): the input's object for size, its mask
    // applied (or its alpha-blend channel built) when applyMask is set and
    // it has pixels, mode bound without wrap. Missing pixels are reloaded.
    static void getRenderImages(const std::vector<InputImage*>& inputs, std::vector<RenderImage>& out,
                                tInputSize size, bool alphaBlend, bool applyMask, tInterpolationMode mode,
                                ColorManagement* cm);

    // Stores mode and wrap and binds the four slots to the members of the
    // mode (above 12: slots unchanged). An in-memory source reloads missing
    // pixels first; a streamed one is converted only when first sampled.
    void setInterpolator(tInterpolationMode mode, bool wrap);
    // Makes the pixels available: the streamed copy, or the reloaded
    // in-memory pixels with the mask applied.
    void swapInImgData();
    // The streamed copy of the input image's object for inputSize: reload,
    // reduction to the former size, mask, row copy (see StreamCopy.cpp).
    void swapInStreamImage(bool alphaBlendChannel, ColorManagement* cm, tInterpolationMode mode);
    // Deletes an owned stream image and clears the pointer; notes in
    // streamFailed when its swap files failed.
    void releaseStreamImage();

    // The sampling members the slots point to. Stream members convert the
    // source when needed and leave `out` as it was while another thread
    // holds the conversion; in-memory members only forward to the kernel.
    template <class PX, bool wrap, int mode>
    void sampleStream(double x, double y, PX& out);
    template <class PX, bool wrap, int mode>
    void sampleMemory(double x, double y, PX& out);
    template <class PX, bool wrap>
    void nnInterpolatorDS(double x, double y, PX& out);
    template <class PX, bool wrap>
    void nnInterpolatorPI(double x, double y, PX& out);
    // Bound to every slot until a mode is: a source nobody bound yields
    // samples without data instead of a call through a null member.
    template <class PX>
    void invalidSample(double x, double y, PX& out);

private:
    void copyFrom(const RenderImage& other);
    void bindInvalid();
};

namespace render_detail {
// Column (or row) of the nearest pixel to x in an image of n pixels, with
// the seam closed when wrap is set; false for a position outside (and for
// NaN). The range is tested in double, before any conversion.
inline bool nearestIndex(double x, int n, bool wrap, int& index)
{
    const double r = x + 0.5;
    if (!(r > -1.0) || !(r < (wrap ? 2.0 * n : double(n))))
        return false;
    int i = int(r); // truncation toward zero: (-1, 0] gives 0
    if (wrap && i >= n)
        i -= n;
    if (i < 0 || i >= n)
        return false;
    index = i;
    return true;
}
} // namespace render_detail

} // namespace kvl
