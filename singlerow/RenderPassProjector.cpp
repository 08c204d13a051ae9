/*
 * Draws one pass of render images into a pyramid level through Renderer::projectImages and hands
 * back the rectangle that was covered. The streamed flag picks the overload; the section, type and
 * progress given at construction go to either one.
 */
#include "singlerow/RenderPassProjector.h"

#include "core/RenderDestination.h"
#include "core/StreamImage.h"
#include "render/Renderer.h"

namespace kvl {

bool RenderPassProjector::projectPass(std::vector<RenderImage>& pass, ZTRenderer::StreamImage& level0,
                                      _trect& written)
{
    written = {0, 0, 0, 0};
    RenderInStreamImage destination(&level0);
    const tImageDimension size = makeImageDimension(level0.width, level0.height);
    _trect covered{-1, -1, -1, -1};
    const bool held =
        streamed ? Renderer::projectImages(pass, &destination, size, &covered, nullptr, &section, type, progress,
                                           nullptr, nullptr, blendCopy, Renderer::PreloadHook{})
                 : Renderer::projectImages(pass, &destination, size, &covered, nullptr, &section, type, progress,
                                           nullptr, nullptr, blendCopy, 0, 0);
    // An untouched or empty covered fails this test, and written stays all zero whatever held
    // says.
    if (covered.right > covered.left && covered.bottom > covered.top)
        written = covered;
    return held;
}

} // namespace kvl
