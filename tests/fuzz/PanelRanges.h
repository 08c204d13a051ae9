// Whether every number of the viewer settings lies in the range the
// settings panel offers: what a restored project blob must give, whatever
// the blob held. Shared by the fuzz targets that restore blobs.
#pragma once

#include "webexport/SettingsBlob.h"
#include "webexport/ViewerSettings.h"

namespace fuzzpanel {

inline bool within(double v, double low, double high) { return v >= low && v <= high; }

inline bool inPanelRanges(const kvl::_ViewerSettings& c)
{
    using namespace kvl;
    return within(c.outputScale, kPanelScaleMin, kPanelScaleMax) && c.outputScale % kPanelScaleStep == 0 &&
           within(c.MapZoom, 0, kPanelMapZoomMax) && within(c.Restart, 0, kPanelRestartMax) &&
           within(c.PanRate, -kPanelPanTiltRateLimit, kPanelPanTiltRateLimit) &&
           within(c.TiltRate, -kPanelPanTiltRateLimit, kPanelPanTiltRateLimit) &&
           within(c.ZoomRate, kPanelZoomRateMin, kPanelZoomRateMax) && within(c.MouseMode, 0, 1) &&
           within(c.TouchMode, 0, 1) && within(c.ZoomMode, 0, 1) && within(c.Position, 0, kPanelToolbarPositionMax) &&
           within(c.TBDesign, 0, kPanelDesignMax) && within(c.GalleryButtons, 0, kPanelGalleryButtonsMax) &&
           within(c.GalleryPosition, 0, 1) && within(c.OrientationElement, 0, kPanelOrientationElementMax) &&
           within(c.OrientationElementPosition, 0, kPanelOrientationPositionMax) && within(c.MapPosition, 0, 1) &&
           within(c.MapType, 0, kPanelMapTypeMax) && within(c.VrDisplayType, 0, 1) &&
           within(c.TextColor, 0, kPanelColorMask) && within(c.ShadowColor, 0, kPanelColorMask) &&
           within(c.BackgroundColor, 0, kPanelColorMask);
}

} // namespace fuzzpanel
