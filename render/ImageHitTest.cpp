/*
 * Maps a view pixel back through the section's projection into each listed picture in turn and
 * stops at the first picture that contains it. The four outputs start at -1 and change only on a
 * hit, so every failing path reports the same values. Positions are pixels of the image chosen by
 * inputSize.
 */
#include "render/ImageHitTest.h"

#include "core/ImageDimension.h"
#include "core/PanoImage.h"
#include "project/InputImage.h"
#include "render/Mapper.h"
#include "render/Renderer.h"

namespace kvl {

namespace {

void store(double* p, double value)
{
    if (p)
        *p = value;
}

} // namespace

int imageAtViewPoint(std::vector<InputImage*>& list, int inputSize, tTransformType type, const DisplayProps*,
                     int viewX, int viewY, double* u, double* v, double* u2, double* v2, int viewWidth,
                     int viewHeight, bool, bool, _tFOVSection* section)
{
    store(u, -1.0);
    store(v, -1.0);
    store(u2, -1.0);
    store(v2, -1.0);
    if (!section || viewWidth < 1 || viewHeight < 1)
        return -1;
    const ZTRenderer::mappingTransform target = Renderer::getInverseMapping(viewWidth, viewHeight, section, type);
    for (size_t i = 0; i < list.size(); ++i) {
        InputImage* input = list[i];
        const PanoImage* object = input ? input->imageFor(tInputSize(inputSize)) : nullptr;
        if (!object || object->width < 1 || object->height < 1)
            continue;
        const tImageDimension dim = makeImageDimension(object->width, object->height);
        ZTRenderer::mappingTransform picture = input->projection.getInverseMapping(dim, 0.0, true);
        _t2DR withLens{double(viewX), double(viewY), 0.0};
        if (!ZTRenderer::Mapper(true, picture, target).inverseTransform(withLens))
            continue;
        // Half-open range: in a 400 pixel wide picture 399.9 hits and 400.0 misses.
        if (!(withLens.x >= 0.0 && withLens.x < object->width && withLens.y >= 0.0 && withLens.y < object->height))
            continue;
        // Only the local copy loses its lens. The hit is already decided, so the position without
        // the lens is reported unchecked and may lie outside the picture.
        picture.distortion = nullptr;
        _t2DR plain{double(viewX), double(viewY), 0.0};
        ZTRenderer::Mapper(true, picture, target).inverseTransform(plain);
        store(u, withLens.x);
        store(v, withLens.y);
        store(u2, plain.x);
        store(v2, plain.y);
        return int(i);
    }
    return -1;
}

} // namespace kvl
