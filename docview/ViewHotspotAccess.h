// What the hotspot hit test of the project model asks of a document window's
// flat view: its zoom step, its window and the input image under a view
// point (Renderer2D::getImageAt). Stateless; the document window sets it on
// its panorama's hotspot list when the view exists. GUI thread only.
#pragma once

#include "project/Hotspots.h"

namespace kvl {

HotspotViewAccess* flatViewHotspotAccess();

} // namespace kvl
