// The render path: choice of one line writer per source, the per-call source
// lookup of the writers, and the stripe release of streamed copies.
#include "render/RenderPath.h"

#include "core/PanoImage.h"
#include "render/LineDestination8.h"
#include "render/LineDestinationWide.h"

namespace kvl {
namespace render_detail {

// Picks one line writer per source ahead of the render and sends each row to it. The constructor
// resolves destination type, source type and line type through nested switches into a table of
// mapLine instantiations; writeLine then only indexes the result, and a combination without a
// routine is not drawn. stripeFinished hands the stripe to the callback chosen by the stripe
// action, which frees owned stream copies that are done. lineSource collects a source's exposure,
// transparency and radius values: a caller's stream image uses the record's projection, other
// sources that of their input image.
LineSource lineSource(const RenderImage& entry)
{
    LineSource src;
    const ZTRenderer::StreamImage* stream = entry.streamed ? entry.streamImage.load() : nullptr;
    const tImageProjection* projection = nullptr;
    if (stream && !entry.ownsStreamImage)
        projection = entry.projection;
    else if (entry.inputImage)
        projection = &entry.inputImage->projection;
    // Centre and radius come from the stream copy when there is one, otherwise from the input's
    // object for inputSize. With neither, src keeps its defaults.
    const tbaseImageProperties* radiusImage = stream;
    if (!radiusImage && entry.inputImage)
        radiusImage = entry.inputImage->imageFor(entry.inputSize);
    if (projection) {
        src.exposure = projection->exposure;
        src.transparency = projection->drawFraction;
    }
    if (radiusImage) {
        src.centerX = radiusImage->centerX;
        src.centerY = radiusImage->centerY;
        src.invHalfDiagonal = radiusImage->invHalfDiagonal;
    }
    return src;
}

} // namespace render_detail

namespace {

template <class Src, class Dst, int type>
constexpr RenderPath::LineRoutine routineOf()
{
    using F = LineFlags<type>;
    return &RenderPath::mapLine<Src, Dst, F::f1, F::f2, F::f3, F::f4, F::f5, F::f6>;
}

template <class Src, class Dst>
RenderPath::LineRoutine routineFor(int lineType)
{
    // Indexed by line type; the unsigned comparison below also turns a negative type into nullptr.
    // Each pixel type pair instantiates all eight entries, so the four source and four destination
    // types make 4 x 4 x 8 = 128 routines.
    static constexpr RenderPath::LineRoutine routines[8] = {
        routineOf<Src, Dst, 0>(), routineOf<Src, Dst, 1>(), routineOf<Src, Dst, 2>(), routineOf<Src, Dst, 3>(),
        routineOf<Src, Dst, 4>(), routineOf<Src, Dst, 5>(), routineOf<Src, Dst, 6>(), routineOf<Src, Dst, 7>(),
    };
    return uint32_t(lineType) < 8 ? routines[lineType] : nullptr;
}

template <class Dst>
RenderPath::LineRoutine routineInto(int lineType, int srcType)
{
    switch (srcType) {
    case pxBGRA8: return routineFor<pixel8, Dst>(lineType);
    case pxBGRA16:
    case pxBGRA16S: return routineFor<pixel16, Dst>(lineType);
    case pxBGRAHalf: return routineFor<pixelHalf, Dst>(lineType);
    case pxBGRAFloat: return routineFor<pixelFloat, Dst>(lineType);
    default: return nullptr;
    }
}

// One rule for both callbacks.
void releasePassed(int stripeTop, std::vector<RenderImage>& images)
{
    for (size_t i = 0; i < images.size(); ++i) {
        RenderImage& s = images[i];
        // Only copies owned by the record are freed; a caller's stream image stays. A released
        // source is skipped until it has been converted again.
        if (!s.streamed || !s.ownsStreamImage || !s.streamImage.load())
            continue;
        // With stripeTop 130, a last written row of 129 releases the copy, while 130 keeps it
        // because the source reached into this stripe. -1 means nothing was written yet and tells
        // nothing about where the source ends.
        const bool writtenAbove = s.lastMappedLine >= 0 && s.lastMappedLine < stripeTop;
        // Only a rectangle the render set says where the source ends; the
        // unset rectangle (-1) would release and reload it every stripe.
        const bool hasRect = s.boundingRect.bottom >= 0;
        // A bottom equal to stripeTop keeps the copy for another stripe. A source sampled again
        // after its release goes back through swapInStreamImage.
        const bool endsAbove = hasRect && s.boundingRect.bottom < stripeTop;
        if (writtenAbove || endsAbove)
            s.releaseStreamImage();
    }
}

} // namespace

std::vector<RenderImage> RenderPath::emptyInput;

// A streamed source not yet converted is judged by its imageData, and one without any image counts
// as pxBGRA8.
int RenderPath::sourcePixelType(const RenderImage& image)
{
    const ZTRenderer::StreamImage* stream = image.streamImage.load();
    int type = pxBGRA8;
    if (image.streamed && stream)
        type = stream->pixelType;
    else if (image.imageData)
        type = image.imageData->pixelType;
    return type == pxBGRA16S ? pxBGRA16 : type;
}

RenderPath::LineRoutine RenderPath::pickRoutine(int lineType, int dstType, int srcType)
{
    switch (dstType) {
    case pxBGRA8: return routineInto<pixel8>(lineType, srcType);
    // Signed 16-bit destinations take the unsigned routines.
    case pxBGRA16:
    case pxBGRA16S: return routineInto<pixel16>(lineType, srcType);
    case pxBGRAHalf: return routineInto<pixelHalf>(lineType, srcType);
    case pxBGRAFloat: return routineInto<pixelFloat>(lineType, srcType);
    default: return nullptr;
    }
}

RenderPath::RenderPath(std::vector<RenderImage>& images, RenderDestination* destination, tmapLineType lineType,
                       tstripeAction action, tmapLineInfo* info)
    : images(images), destination(destination), lineType(lineType), lineInfo(info)
{
    if (action == stripeReleaseDB)
        stripeCallback = &RenderPath::stripeFinishedDB_cb;
    else if (action == stripeReleaseFmb)
        stripeCallback = &RenderPath::stripeFinishedFmb_cb;
    const int dstType = destination ? destination->pixelType() : 0;
    // Null routines are stored too, so that the image number given to writeLine indexes the right
    // entry. The types are read once here; a later conversion does not pick the writer again.
    lineWriters.reserve(images.size());
    for (const RenderImage& image : images)
        lineWriters.push_back(pickRoutine(lineType, dstType, sourcePixelType(image)));
}

void RenderPath::writeLine(int image, int y, int x0, int x1, _t2DR* coords)
{
    // lineWriters is only read here, so workers need no lock for the lookup. An image number out
    // of range is ignored.
    if (image >= 0 && size_t(image) < lineWriters.size() && lineWriters[size_t(image)])
        lineWriters[size_t(image)](image, y, x0, x1, coords, lineInfo);
}

void RenderPath::stripeFinished(int top)
{
    // The callback may delete stream copies, so no worker may still be sampling these sources when
    // it runs.
    if (stripeCallback)
        stripeCallback(top, images);
}

void RenderPath::stripeFinishedDB_cb(int stripeTop, std::vector<RenderImage>& images)
{
    releasePassed(stripeTop, images);
}

void RenderPath::stripeFinishedFmb_cb(int stripeTop, std::vector<RenderImage>& images)
{
    releasePassed(stripeTop, images);
}

} // namespace kvl
