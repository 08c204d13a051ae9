// The one source of the line-writer tests: an image of the given pixel type
// held by an input image (so that its projection and radius image are found),
// without exposure correction, sampled by nearest neighbour.
#pragma once

#include "core/PanoImage.h"
#include "project/InputImage.h"
#include "render/RenderImage.h"

#include <vector>

namespace zentrel_test {

inline void bindNearestSource(kvl::InputImage& input, std::vector<kvl::RenderImage>& list, int w, int h,
                              kvl::tPixelType pixelType)
{
    input.image = new kvl::PanoImage(w, h, pixelType);
    delete input.projection.exposure;
    input.projection.exposure = nullptr;
    kvl::RenderImage& r = list[0];
    r.inputImage = &input;
    r.inputSize = kvl::inputFull;
    r.imageData = input.image;
    r.setInterpolator(kvl::ipNearest, false);
}

} // namespace zentrel_test
