// Render sources: the record's copy rules, the binding of the sampling slots
// (13 modes x 4 pixel types x wrap, for streamed and in-memory sources), the
// sampling members and the lazy provision of pixels.
#include "render/RenderImage.h"

#include "core/PanoImage.h"
#include "core/ThreadPool.h"
#include "resample/KernelBuffer.h"

#include <array>
#include <mutex>
#include <utility>

namespace kvl {

// Binds each render source to the sampling member for its mode, storage, wrap and pixel type, and
// brings in the pixels that member reads. setInterpolator picks from compile-time tables: an
// in-memory source is reloaded and masked before it is bound, while a streamed one is bound at
// once and converted by its first sample through swapInImgData. Copies and assignments go through
// copyFrom, which rebinds the slots and never takes over ownership of a stream image, so an owned
// one is deleted by the record that holds it. imageData is only borrowed; no record deletes it
// here.
tImageProjection RenderImage::emptyProjection;

namespace {

// The kernel of a mode on either image family.
template <int mode>
struct ModeKernel;

// Both image families offer kernels under the same member names, so one specialisation serves
// either. The type of img is dependent, hence the template keyword before the name; without it the
// angle bracket would parse as a comparison.
#define KVL_RENDER_MODE_KERNEL(MODE, NAME)                                                                \
    template <>                                                                                          \
    struct ModeKernel<MODE> {                                                                            \
        template <class PX, bool wrap, class Image>                                                      \
        static void sample(const Image& img, double x, double y, PX& out)                                \
        {                                                                                                \
            img.template NAME<PX, wrap>(x, y, out);                                                      \
        }                                                                                                \
    };

KVL_RENDER_MODE_KERNEL(ipBilinear, bilinearInterpolator)
KVL_RENDER_MODE_KERNEL(ipBicubic, bicubicNormalInterpolator)
KVL_RENDER_MODE_KERNEL(ipBicubicAlpha, pixelBilinearAlphaRGBAi)
KVL_RENDER_MODE_KERNEL(ipBicubicSharper, bicubicSharperInterpolator)
KVL_RENDER_MODE_KERNEL(ipBicubicSofter, bicubicSofterInterpolator)
KVL_RENDER_MODE_KERNEL(ipSinc16, sinc16Interpolator)
KVL_RENDER_MODE_KERNEL(ipSinc36, sinc36Interpolator)
KVL_RENDER_MODE_KERNEL(ipSinc64, sinc64Interpolator)
KVL_RENDER_MODE_KERNEL(ipSinc256, sinc256Interpolator)
KVL_RENDER_MODE_KERNEL(ipSpline16, spline16Interpolator)
KVL_RENDER_MODE_KERNEL(ipSpline36, spline36Interpolator)
KVL_RENDER_MODE_KERNEL(ipSpline64, spline64Interpolator)
#undef KVL_RENDER_MODE_KERNEL

constexpr int kModeCount = ipNearest + 1;

// The member a slot gets for (mode, streamed, wrap).
template <class PX, bool streamed, bool wrap, int mode>
constexpr RenderSampler<PX> memberFor()
{
    // The discarded branch matters for ipNearest: ModeKernel is only declared for that mode, so
    // instantiating sampleStream or sampleMemory with it would not compile.
    if constexpr (mode == ipNearest)
        return streamed ? &RenderImage::nnInterpolatorDS<PX, wrap> : &RenderImage::nnInterpolatorPI<PX, wrap>;
    else
        return streamed ? &RenderImage::sampleStream<PX, wrap, mode> : &RenderImage::sampleMemory<PX, wrap, mode>;
}

// Expands the sequence 0 to kModeCount - 1 into one entry per mode, so the array index is the
// mode's own number. This holds only while ipNearest is the highest mode.
template <class PX, bool streamed, bool wrap, int... modes>
constexpr std::array<RenderSampler<PX>, kModeCount> tableFor(std::integer_sequence<int, modes...>)
{
    return {memberFor<PX, streamed, wrap, modes>()...};
}

// table[streamed][wrap][mode]
template <class PX>
RenderSampler<PX> memberOf(bool streamed, bool wrap, int mode)
{
    using Modes = std::make_integer_sequence<int, kModeCount>;
    // Built once per pixel type. The flags index as 0 or 1: a streamed source without wrap reads
    // tables[1][0]. The mode is not checked here, so the caller must keep it in range, as
    // setInterpolator does.
    static const std::array<RenderSampler<PX>, kModeCount> tables[2][2] = {
        {tableFor<PX, false, false>(Modes{}), tableFor<PX, false, true>(Modes{})},
        {tableFor<PX, true, false>(Modes{}), tableFor<PX, true, true>(Modes{})},
    };
    return tables[streamed][wrap][size_t(mode)];
}

// Fills all four slots whatever pixel type the source has, so a streamed source can be bound
// before its copy exists.
void bindAll(RenderInterpolators& slots, bool streamed, bool wrap, int mode)
{
    slots.p8 = memberOf<pixel8>(streamed, wrap, mode);
    slots.p16 = memberOf<pixel16>(streamed, wrap, mode);
    slots.pHalf = memberOf<pixelHalf>(streamed, wrap, mode);
    slots.pFloat = memberOf<pixelFloat>(streamed, wrap, mode);
}

// Does nothing without pixels, so it may be called after a reload that brought none.
void applyMask(InputImage* input, tbaseImageData* image, bool alphaBlendChannel)
{
    if (!input || !image || !image->hasMemory())
        return;
    if (alphaBlendChannel)
        input->mask.createAlphaBlendChannel(image);
    else
        input->mask.apply(image);
}

} // namespace

RenderImage::RenderImage()
{
    bindInvalid();
    // Only stores mode and wrap on a new record: streamed is false and imageData null, so it
    // returns before binding and the invalid slots stay.
    setInterpolator(interpolationMode, wrap);
}

void RenderImage::bindInvalid()
{
    interpolators.p8 = &RenderImage::invalidSample<pixel8>;
    interpolators.p16 = &RenderImage::invalidSample<pixel16>;
    interpolators.pHalf = &RenderImage::invalidSample<pixelHalf>;
    interpolators.pFloat = &RenderImage::invalidSample<pixelFloat>;
}

// Delegating first gives the slots a valid target even when the other record has no image data and
// copyFrom binds nothing.
RenderImage::RenderImage(const RenderImage& other) : RenderImage() { copyFrom(other); }

RenderImage& RenderImage::operator=(const RenderImage& other)
{
    // Self-assignment must be skipped, because the release would delete the very stream image
    // about to be copied. The release precedes the copy because copyFrom overwrites both pointer
    // and ownership flag, and the old image would leak.
    if (this != &other) {
        releaseStreamImage();
        copyFrom(other);
    }
    return *this;
}

RenderImage::~RenderImage() { releaseStreamImage(); }

void RenderImage::copyFrom(const RenderImage& other)
{
    streamed = other.streamed;
    inputIndex = other.inputIndex;
    lastMappedLine = other.lastMappedLine;
    boundingRect = other.boundingRect;
    inputImage = other.inputImage;
    inputSize = other.inputSize;
    imageData = other.imageData;
    // A stream image the other record made is its own: sharing it would
    // delete it twice.
    streamImage = other.ownsStreamImage ? nullptr : other.streamImage.load();
    ownsStreamImage = false;
    // The pointer, never the values: writing through it would change the
    // shared empty projection or a caller's projection.
    projection = other.projection;
    alphaBlend = other.alphaBlend;
    interpolationMode = other.interpolationMode;
    wrap = other.wrap;
    colorManagement = other.colorManagement;
    if (imageData)
        imageData->interpolationMode = interpolationMode;
    // Must follow the assignments above, since it reads streamed, imageData, the mask flag and the
    // colour management. Copying an in-memory record can therefore reload pixels.
    setInterpolator(interpolationMode, wrap);
    streamClaimed = false;
}

void RenderImage::releaseStreamImage()
{
    if (ownsStreamImage) {
        // The pointer is cleared before the delete, so a later sample finds null and converts
        // again. ioError has to be read while the copy still exists; streamFailed is only raised
        // here, so an earlier failure is not lost.
        ZTRenderer::StreamImage* copy = streamImage.exchange(nullptr);
        if (copy && copy->ioError)
            streamFailed = true;
        delete copy;
    }
    ownsStreamImage = false;
}

void RenderImage::getRenderImages(const std::vector<InputImage*>& inputs, std::vector<RenderImage>& out,
                                  tInputSize size, bool alphaBlendChannel, bool applyMaskFirst,
                                  tInterpolationMode mode, ColorManagement* cm)
{
    out.resize(inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        RenderImage r;
        r.inputImage = inputs[i];
        r.inputSize = size;
        r.imageData = inputs[i] ? inputs[i]->imageFor(size) : nullptr;
        r.alphaBlend = alphaBlendChannel;
        r.colorManagement = cm;
        // Masks only pixels already in memory. Missing ones are masked by the reload inside
        // setInterpolator below, whatever applyMaskFirst says; that reload is skipped for loaded
        // pixels, so one record does not mask twice.
        if (applyMaskFirst)
            applyMask(r.inputImage, r.imageData, alphaBlendChannel);
        if (r.imageData)
            r.imageData->interpolationMode = mode;
        r.setInterpolator(mode, false);
        // The assignment binds the stored record's slots anew and frees a stream image that a
        // reused element of out owned.
        out[i] = r;
    }
}

void RenderImage::setInterpolator(tInterpolationMode mode, bool wrapAround)
{
    interpolationMode = mode;
    wrap = wrapAround;
    // The unsigned cast rejects negative modes too: -1 becomes 4294967295. An unknown mode is
    // still stored.
    const bool known = uint32_t(mode) < uint32_t(kModeCount);
    if (streamed) {
        if (known)
            bindAll(interpolators, true, wrap, mode);
        return;
    }
    if (!imageData)
        return;
    // Has to come before the binding, because the in-memory members do not reload anything
    // themselves.
    swapInImgData();
    if (!imageData->hasMemory()) {
        // Nothing to reload from: the kernels would read rows that are not
        // there.
        bindInvalid();
        return;
    }
    if (known)
        bindAll(interpolators, false, wrap, mode);
}

void RenderImage::swapInImgData()
{
    if (streamed) {
        // Once the copy is present, sampling leaves here without a lock; csn[2] is taken only to
        // make one.
        if (streamImage.load(std::memory_order_acquire))
            return;
        std::lock_guard<std::mutex> reload(Multithreading::csn[2]);
        swapInStreamImage(alphaBlend, colorManagement, interpolationMode);
        return;
    }
    if (!imageData || imageData->hasMemory())
        return;
    {
        std::lock_guard<std::mutex> reload(Multithreading::csn[2]);
        // Only an image object of the input knows the file to reload from.
        PanoImage* pano = inputImage ? inputImage->imageFor(inputSize) : nullptr;
        // The cast lets the same object compare equal through its base pointer. If imageData is
        // not the input's own object for inputSize, nothing is reloaded.
        if (pano && static_cast<tbaseImageData*>(pano) == imageData)
            pano->reload(pano->backup, colorManagement);
    }
    // Reached only when pixels were missing, so loaded pixels are not masked a second time.
    applyMask(inputImage, imageData, alphaBlend);
}

template <class PX, bool wrapAround, int mode>
void RenderImage::sampleStream(double x, double y, PX& out)
{
    swapInImgData();
    // Loaded after the swap-in, which may have produced no copy; out then keeps the caller's
    // value.
    const ZTRenderer::StreamImage* img = streamImage.load(std::memory_order_acquire);
    if (!img)
        return;
    ModeKernel<mode>::template sample<PX, wrapAround>(*img, x, y, out);
}

// Reads imageData without any check: setInterpolator binds this member only after finding pixels,
// and they must stay loaded while workers sample.
template <class PX, bool wrapAround, int mode>
void RenderImage::sampleMemory(double x, double y, PX& out)
{
    ModeKernel<mode>::template sample<PX, wrapAround>(*imageData, x, y, out);
}

template <class PX, bool wrapAround>
void RenderImage::nnInterpolatorPI(double x, double y, PX& out)
{
    const tbaseImageData& img = *imageData;
    int ix, iy;
    // The size test keeps a slot of another pixel type from misreading the row. With width 100, x
    // = 99.6 becomes 100.1 after the half-pixel shift: column 0 with wrap, the invalid pixel
    // without. Rows do not wrap.
    if (img.bytesPerPixel == int(sizeof(PX)) && img.hasMemory() &&
        render_detail::nearestIndex(x, img.width, wrapAround, ix) &&
        render_detail::nearestIndex(y, img.height, false, iy))
        out = img.line<PX>(iy)[ix];
    else
        out = kernelBuffer<PX>::invalidLine[0];
}

template <class PX, bool wrapAround>
void RenderImage::nnInterpolatorDS(double x, double y, PX& out)
{
    swapInImgData();
    ZTRenderer::StreamImage* img = streamImage.load(std::memory_order_acquire);
    if (!img)
        return;
    int ix, iy;
    if (img->bytesPerPixel != int(sizeof(PX)) || !render_detail::nearestIndex(x, img->width, wrapAround, ix) ||
        !render_detail::nearestIndex(y, img->height, false, iy)) {
        out = kernelBuffer<PX>::invalidLine[0];
        return;
    }
    // The pixel is copied out before unlockLine, as the row is held only between the two calls.
    // The earlier returns have locked no row, so the pair stays balanced.
    const uint8_t* line = img->getLine(iy, true);
    out = reinterpret_cast<const PX*>(line)[ix];
    img->unlockLine(iy);
}

template <class PX>
void RenderImage::invalidSample(double, double, PX& out)
{
    out = kernelBuffer<PX>::invalidLine[0];
}

} // namespace kvl
