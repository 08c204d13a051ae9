/*
 * Creates a hotspot from the pending choice, and closes the gap in the four last-used pictures
 * when one name is taken out.
 */
#include "docview/HotspotPanelLink.h"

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
    const int W = document->width, H = document->height;
    // Sizes are fractions of the panorama: with W = 4000 the width is 128 / 4000 = 0.032, with W =
    // 100 it is capped at 1.
    const double w = double(std::min(kNewHotspotSide, W)) / W;
    const double h = double(std::min(kNewHotspotSide, H)) / H;
    hotSpotv3* spot = Hotspots::createHotspot(0.0, 0.0, w, h, pending.kind, globalConfig.hotspotColor,
                                              globalConfig.hotspotBorderColor, globalConfig.hotspotBlendFx,
                                              pending.file);
    if (!spot) return nullptr;
    if (!document->hotspots) document->hotspots = new Hotspots;
    document->hotspots->addHotspot(spot);
    document->hotspots->current = spot;
    // Moved rather than placed, so that an embedded picture stays on the
    // panorama and an outline's points go with it.
    Hotspots::deltaMove(int(x), int(y), W, H, spot);
    pending.request = 0;
    pending.disarm();
    return spot;
}

void forgetLastUsedPicture(const std::wstring& file)
{
    if (file.empty()) return;
    std::wstring* entries = globalConfig.hotspotsLastUsed;
    // The write index kept never passes i, so no unread entry is overwritten: A, B, C, B without B
    // becomes A, C and two empty entries.
    int kept = 0;
    for (int i = 0; i < 4; ++i)
        if (entries[i] != file) entries[kept++] = entries[i];
    for (int i = kept; i < 4; ++i) entries[i].clear();
}
