// kvl::PickableImage: what picking, the overlap test and the drag angles of
// VirtualCamera (declared in core/VirtualCamera.h) need of an input image: its
// projection model, the dimension of the image object in use (the size
// variant) and its selection flag. The input-image records build one per
// image; the tests build them directly. Plain value, pointer not owned.
#pragma once

#include "core/ImageDimension.h"
#include "core/VirtualCamera.h"

namespace kvl {

class tImageProjection;

struct PickableImage {
    tImageProjection* projection = nullptr;
    tImageDimension dimension;
    bool selected = false;
};

} // namespace kvl
