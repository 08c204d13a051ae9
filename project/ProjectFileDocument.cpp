/*
 * Copies masks and hotspots field by field between live objects and plain records, in both
 * directions, without touching a stream. A mask is copied line by line because the two sides may
 * use different line lengths. A hotspot is copied member by member, so a field added to one copy
 * function needs its twin in the other or it is lost on a save and load. Paths change between wide
 * text and UTF-8 on the way.
 */
#include "project/ProjectFileDocument.h"

#include "core/PathUtils.h"

#include <algorithm>
#include <cstring>

namespace kvl {

bool storedMaskOf(const Mask& mask, StoredMask& stored)
{
    const BinaryImage* b = mask.bitmap;
    if (!b || !b->data || b->width <= 0 || b->height <= 0)
        return false;
    // Built in a local and moved out at the end, so the caller's record changes only on success.
    StoredMask s;
    s.width = b->width;
    s.height = b->height;
    const size_t row = s.rowBytes();
    s.bits.resize(row * size_t(b->height));
    // Row by row: the bitmap's lines may be padded beyond the stored rows.
    for (int32_t y = 0; y < b->height; ++y)
        std::memcpy(s.bits.data() + size_t(y) * row, b->data + size_t(y) * size_t(b->bytesPerLine),
                    std::min(row, size_t(b->bytesPerLine)));
    stored = std::move(s);
    return true;
}

void setMaskFromStored(const StoredMask& stored, Mask& mask)
{
    BinaryImage* b = Mask::newBitmap(stored.width, stored.height);
    // The shorter of the two line lengths, so that a copy neither reads into the next stored row
    // nor writes past the bitmap's line.
    const size_t row = std::min(stored.rowBytes(), size_t(b->bytesPerLine));
    // Stops at the last complete stored row: with 4-byte rows and 10 bytes of bits, rows 0 and 1
    // are copied and row 2, which would need 12, is not.
    for (int32_t y = 0; y < b->height && size_t(y + 1) * stored.rowBytes() <= stored.bits.size(); ++y)
        std::memcpy(b->data + size_t(y) * size_t(b->bytesPerLine), stored.bits.data() + size_t(y) * stored.rowBytes(),
                    row);
    mask.set(b);
}

StoredHotspot storedHotspotOf(const hotSpotv3& h)
{
    StoredHotspot s;
    s.type = h.type;
    s.x = h.x;
    s.y = h.y;
    s.w = h.w;
    s.h = h.h;
    s.embedded = h.embedded;
    s.embeddedWidth = h.embeddedWidth;
    s.rotate = h.rotate;
    s.clickAction = h.clickAction;
    s.openEffect = h.openEffect;
    s.originalType = h.originalType;
    s.opacity1 = h.opacity1;
    s.opacity2 = h.opacity2;
    s.frameWidth = h.frameWidth;
    s.frameHeight = h.frameHeight;
    s.frameCount = h.frameCount;
    s.cycleCount = h.cycleCount;
    s.duration = h.duration;
    s.delay = h.delay;
    s.mouseOver = h.mouseOver;
    s.startFrame = h.startFrame;
    s.colour1 = h.colour1;
    s.colour2 = h.colour2;
    s.bitmapPath = WStringToUtf8(h.bitmapPath);
    s.text = h.text;
    s.href = h.href;
    s.target = h.target;
    s.info = h.info;
    s.data5 = h.data5;
    s.extra = h.extra;
    // A free outline without points yet gives an empty list, which is written as count 0.
    if (h.type == kHotspotFreeOutline && h.outline)
        for (const HotspotPoint& p : h.outline->points)
            s.outline.emplace_back(p.x, p.y);
    return s;
}

void fillHotspotFromStored(const StoredHotspot& s, hotSpotv3& h)
{
    h.type = s.type;
    h.x = s.x;
    h.y = s.y;
    h.w = s.w;
    h.h = s.h;
    h.embedded = s.embedded;
    h.embeddedWidth = s.embeddedWidth;
    h.rotate = s.rotate;
    h.clickAction = s.clickAction;
    h.openEffect = s.openEffect;
    h.originalType = s.originalType;
    h.opacity1 = s.opacity1;
    h.opacity2 = s.opacity2;
    h.frameWidth = s.frameWidth;
    h.frameHeight = s.frameHeight;
    h.frameCount = s.frameCount;
    h.cycleCount = s.cycleCount;
    h.duration = s.duration;
    h.delay = s.delay;
    h.mouseOver = s.mouseOver;
    h.startFrame = s.startFrame;
    h.colour1 = s.colour1;
    h.colour2 = s.colour2;
    // The project load replaces this path afterwards with the one it located on disk.
    h.bitmapPath = Utf8ToWString(s.bitmapPath);
    h.text = s.text;
    h.href = s.href;
    h.target = s.target;
    h.info = s.info;
    h.data5 = s.data5;
    h.extra = s.extra;
    h.drawingOutline = false;
    if (s.type == kHotspotFreeOutline) {
        auto* outline = new HotspotOutline;
        for (const auto& p : s.outline)
            outline->points.push_back(HotspotPoint{p.first, p.second});
        // The hotspot owns its outline, so one it already had is freed before the pointer is
        // replaced.
        delete h.outline;
        h.outline = outline;
    }
}

} // namespace kvl
