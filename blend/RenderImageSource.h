// kvl::ZTRenderer::RenderImageSource: the render sources of a panorama as
// the blender's generic render sees them. It answers the first image's
// scale and size and the nine-point overlap test from the render-image list,
// keeps the copies of one pass (releasing the stream images they come to
// own when the pass is over) and hands each pass to a PassProjector, which
// the render pipeline fills (RenderPassProjector, one floor up). Used on the
// render's thread only; failures of the projection come back as false.
#pragma once

#include "blend/Blender.h"
#include "render/RenderImage.h"

#include <vector>

namespace kvl::ZTRenderer {

// Projects the render images of one pass into level 0 of a colour pyramid:
// signed 16-bit pixels at half scale, pixels it does not cover left as they
// are. Reports the rectangle it wrote; false on failure or cancel.
class PassProjector {
public:
    virtual ~PassProjector() = default;
    virtual bool projectPass(std::vector<RenderImage>& pass, StreamImage& level0, _trect& written) = 0;
};

class RenderImageSource : public BlendImageSource {
public:
    RenderImageSource(std::vector<RenderImage>& images, tTransformType projectionType, PassProjector& projector)
        : images(images), projectionType(projectionType), projector(projector)
    {
    }

    int imageCount() const override { return int(images.size()); }
    double firstImageScale() const override;
    int64_t firstImageBytes() const override;
    bool overlaps(int a, int b, double marginDeg) const override;
    bool projectImages(const std::vector<int>& list, StreamImage& level0, _trect& written) override;
    void releasePass(const std::vector<int>& list) override;

    // The copies of the current pass, each with its list index.
    const std::vector<RenderImage>& pass() const { return pipeline; }

private:
    PickableImage pickable(int i) const;

    std::vector<RenderImage>& images;
    tTransformType projectionType;
    PassProjector& projector;
    std::vector<RenderImage> pipeline;
};

} // namespace kvl::ZTRenderer
