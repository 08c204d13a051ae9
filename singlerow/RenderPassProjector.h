// kvl::RenderPassProjector: the render pipeline behind the blender's generic
// render. Each pass of mutually non-overlapping render images is drawn into
// level 0 of a colour pyramid by the panorama render (its halving line type
// gives the pyramid's half scale), every sample replacing the pixel so that
// a level reused between passes takes the new pass; pixels no image reaches
// are left as they are. In memory or from streamed copies of the sources,
// as the constructor says. Render thread only; its tiles run on the pool.
// A failed swap file of the level or of a streamed copy comes back as false.
#pragma once

#include "blend/RenderImageSource.h"
#include "core/FOVSection.h"
#include "core/ThreadPool.h"
#include "core/TransformType.h"

#include <utility>

namespace kvl {

class RenderPassProjector : public ZTRenderer::PassProjector {
public:
    // section and type: what the panorama of the level's size shows; the
    // blender's own update arguments.
    RenderPassProjector(const _tFOVSection& section, tTransformType type, bool streamed,
                        ProgressFn progress = {})
        : section(section), type(type), streamed(streamed), progress(std::move(progress))
    {
    }

    bool projectPass(std::vector<RenderImage>& pass, ZTRenderer::StreamImage& level0, _trect& written) override;

private:
    _tFOVSection section;
    tTransformType type;
    bool streamed;
    ProgressFn progress;
};

} // namespace kvl
