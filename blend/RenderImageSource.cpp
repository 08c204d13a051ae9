/*
 * Answers scale, size and overlap queries from the shared image list, and runs a pass by copying
 * the listed entries into pipeline and handing them to the projector. The copies stay there after
 * projectImages returns, whether it succeeded or not, until releasePass or the next projectImages
 * drops them.
 */
#include "blend/RenderImageSource.h"

#include "core/ImagePicking.h"
#include "core/PanoImage.h"
#include "core/VirtualCamera.h"

namespace kvl::ZTRenderer {

// In pixels of width for a flat projection, otherwise the field of view; -1 when there is no
// usable first image.
double RenderImageSource::firstImageScale() const
{
    if (images.empty() || !images[0].inputImage) return -1.0;
    const PanoImage* image = images[0].inputImage->imageFor(images[0].inputSize);
    if (!image) return -1.0;
    if (projectionType == kTransformFlat) return double(image->width);
    return images[0].inputImage->projection.fov;
}

int64_t RenderImageSource::firstImageBytes() const
{
    if (images.empty() || !images[0].inputImage) return 0;
    const PanoImage* image = images[0].inputImage->imageFor(images[0].inputSize);
    if (!image) return 0;
    // Widening the first factor keeps the product in 64 bits: 8 * 20000 * 20000 is already past
    // the int range.
    return int64_t(image->bytesPerPixel) * image->width * image->height;
}

PickableImage RenderImageSource::pickable(int i) const
{
    const RenderImage& r = images[size_t(i)];
    return r.inputImage ? r.inputImage->pickable(r.inputSize) : PickableImage{};
}

bool RenderImageSource::overlaps(int a, int b, double marginDeg) const
{
    const PickableImage pa = pickable(a);
    const PickableImage pb = pickable(b);
    if (!pa.projection || !pb.projection) return false;
    return VirtualCamera::hasOverlaps(&pa, {pb}, marginDeg);
}

bool RenderImageSource::projectImages(const std::vector<int>& list, StreamImage& level0, _trect& written)
{
    pipeline.clear();
    pipeline.reserve(list.size());
    for (int i : list) {
        pipeline.push_back(images[size_t(i)]);
        // Position in images, not in the pass: for list {4, 7} the first copy gets 4.
        pipeline.back().inputIndex = i;
    }
    if (!projector.projectPass(pipeline, level0, written))
        return false;
    // A streamed copy that lost blocks to a failed swap file gave fill
    // instead of its photo.
    for (const RenderImage& r : pipeline) {
        const StreamImage* copy = r.ownsStreamImage ? r.streamImage.load() : nullptr;
        if (r.streamFailed || (copy && copy->ioError))
            return false;
    }
    return true;
}

// The list is ignored; the whole pipeline goes.
void RenderImageSource::releasePass(const std::vector<int>&)
{
    // Walking back, as the stream images were taken.
    while (!pipeline.empty()) pipeline.pop_back();
}

} // namespace kvl::ZTRenderer
