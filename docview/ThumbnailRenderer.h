// kvl::ThumbnailRenderer: draws one input image's preview picture into a
// rectangle of the view image, turned by the panorama's arrangement rotation
// in quarter turns, nearest pixels, pixels without data in the working-area
// background. Used by the image-selection mode of the flat view. GUI thread;
// empty rectangles and pictures without pixels draw nothing.
#pragma once

#include "core/Rect.h"

class QImage;

namespace kvl {

class PanoramaBase;

class ThumbnailRenderer {
public:
    // rect: left, top, right, bottom in view pixels (right and bottom
    // exclusive); only its part inside the view image is written.
    static void renderImage(PanoramaBase* panorama, QImage* view, int image, _trect rect);
    // The quarter turn of an arrangement rotation (degrees): 0 none, 1
    // clockwise, 2 half, 3 counter-clockwise.
    static int quarterTurn(double degrees);
};

} // namespace kvl
