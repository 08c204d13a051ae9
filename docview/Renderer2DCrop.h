// The flat view's crop-band service for a multi-row window's 3D renderer:
// the window sets it on the renderer so that the band is drawn where the
// mouse tool grabs it (Renderer2D::getCropBand). Stateless; GUI thread.
#pragma once

namespace kvl {

class DocViewServices;

DocViewServices* flatViewCropServices();

} // namespace kvl
