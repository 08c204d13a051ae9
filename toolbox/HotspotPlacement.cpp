/*
 * Turns a click into a new hotspot: the position and a default side are scaled to fractions of the
 * panorama, and the new spot joins the document's list as its current one. The pending request is
 * cleared only after success, so a failed attempt leaves the tool armed.
 */
#include "toolbox/HotspotPlacement.h"

#include "core/Config.h"
#include "project/Hotspots.h"
#include "project/PanoramaBase.h"
#include "project/PanoramaProject.h"

#include <algorithm>

using namespace kvl;

namespace {
// The side of a new hotspot, panorama pixels.
constexpr int kNewHotspotSide = 128;
} // namespace

hotSpotv3* placeHotspot(PanoramaProject& project, PendingHotspot& pending, double x, double y)
{
    PanoramaBase* document = project.document;
    if (!document || pending.kind < 0 || document->width <= 0 || document->height <= 0) return nullptr;
    // The cap keeps the fraction at 1 or below: a width of 4096 gives 128 / 4096 = 0.03125, a
    // width of 100 gives 1.0.
    const double w = double(std::min(kNewHotspotSide, document->width)) / document->width;
    const double h = double(std::min(kNewHotspotSide, document->height)) / document->height;
    hotSpotv3* spot = Hotspots::createHotspot(x / document->width, y / document->height, w, h, pending.kind,
                                              globalConfig.hotspotColor, globalConfig.hotspotBorderColor,
                                              globalConfig.hotspotBlendFx, pending.file);
    if (!spot) return nullptr;
    if (!document->hotspots) document->hotspots = new Hotspots;
    document->hotspots->addHotspot(spot);
    document->hotspots->current = spot;
    pending.request = 0;
    pending.disarm();
    return spot;
}
