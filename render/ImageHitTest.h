// kvl::imageAtViewPoint: which image of a list lies under a point of the 2D
// view, a width x height view of a panorama section (degrees) in a
// projection type: the lookup a document window's hotspot view access
// (project/Hotspots.h) answers with. The first image (in list order) whose picture contains the point
// wins. Pure function of its arguments; GUI thread.
#pragma once

#include "core/FOVSection.h"
#include "core/TransformType.h"

#include <vector>

namespace kvl {

class DisplayProps;
class InputImage;

// The index of the image under view pixel (viewX, viewY), or -1. u, v
// receive the picture position with the lens, u2, v2 the one without (all
// -1 when nothing is hit). The view state and the two flags are not read;
// a null section or an empty view hits nothing.
int imageAtViewPoint(std::vector<InputImage*>& list, int inputSize, tTransformType type, const DisplayProps* view,
                     int viewX, int viewY, double* u, double* v, double* u2, double* v2, int viewWidth,
                     int viewHeight, bool, bool, _tFOVSection* section);

} // namespace kvl
