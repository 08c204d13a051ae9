// DocViewServices: what the 3D view needs of the document window's flat view
// that the window does not offer yet: the crop band of a multi-row document
// in view pixels. The window sets it on its Renderer3D; while it is unset the
// flat view draws no crop band. GUI thread only.
#pragma once

#include "core/PointD.h"

namespace kvl {

class DisplayProps;
class PanoramaMultiRow;

class DocViewServices {
public:
    // Side 0 to 3 of the document's crop band in a W x H flat view: its
    // start and end point; false when the document has none.
    virtual bool getCropBand(PanoramaMultiRow* document, DisplayProps* view, int W, int H, _tpointd* start,
                             _tpointd* end, int side) = 0;

protected:
    ~DocViewServices() = default;
};

} // namespace kvl
