// The seams between the project file's plain records and the document's own
// objects: an image's mask and the viewer hotspots. The document's save fills
// records through these, its load turns read records back into objects. What
// needs more than the record (shape outlines from the built-in tables,
// pictures and sprite sheets loaded from their files) stays with the hotspot
// list. GUI thread; nothing here fails but allocation.
#pragma once

#include "project/Hotspots.h"
#include "project/Mask.h"
#include "project/ProjectFileHotspots.h"
#include "project/ProjectFileMasks.h"

namespace kvl {

// The stored form of a mask; false (record untouched) without a bitmap.
bool storedMaskOf(const Mask& mask, StoredMask& stored);
// Gives the mask a new bitmap with the stored bits.
void setMaskFromStored(const StoredMask& stored, Mask& mask);

// The stored form of a hotspot (bitmapPath as UTF-8; the outline only for a
// free outline).
StoredHotspot storedHotspotOf(const hotSpotv3& hotspot);
// Fills a new hotspot's stored fields; a free outline gets its points, other
// types keep outline and picture for the hotspot list to build.
void fillHotspotFromStored(const StoredHotspot& stored, hotSpotv3& hotspot);

} // namespace kvl
