/*
 * Converts a tone curve to and from the byte block kept for it. The writer produces the tagged
 * layout only, while the reader looks at the first four bytes and hands the block to the tagged or
 * the older reader. Both readers finish their checks before they touch the curve, so a refused
 * block leaves it as it was. The two layouts differ in channel order and in which table of a
 * channel comes first.
 */
#include "filters/CurveBlock.h"

#include "filters/CurveFile.h"

#include <algorithm>
#include <cstring>

namespace kvl {

namespace {

// The channels in the order the tagged block lists their tables and points.
_CurveChannel* tableOrder(_CurveStruct& c, int i)
{
    // Index i must be 0 to 3; it gives the table offset 12 + i * 512 as well as the place of the
    // point list.
    _CurveChannel* order[4] = {&c.red, &c.green, &c.blue, &c.master};
    return order[i];
}
const _CurveChannel* tableOrder(const _CurveStruct& c, int i)
{
    const _CurveChannel* order[4] = {&c.red, &c.green, &c.blue, &c.master};
    return order[i];
}

// Copied bytewise because p need not be aligned; the value is in the machine's own byte order, as
// writeInt stores it.
int32_t readInt(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void writeInt(uint8_t* p, int32_t v) { std::memcpy(p, &v, sizeof v); }

// Channel 3 is the master, the fallback for a damaged value.
int32_t clampChannel(int32_t channel) { return channel >= 0 && channel <= 3 ? channel : 3; }
int32_t clampMode(int32_t mode) { return mode >= 0 && mode <= 2 ? mode : 1; }

bool readTagged(const uint8_t* data, int32_t len, _CurveStruct& curve)
{
    if (len < kCurvePointsOffset + 4)
        return false;
    // The lists are parsed into scratch storage first, since a later list may still prove bad.
    std::vector<tpoint> lists[4];
    int32_t pos = kCurvePointsOffset;
    int32_t total = 0;
    for (auto& list : lists) {
        if (len - pos < 4)
            return false;
        const int32_t count = readInt(data + pos);
        pos += 4;
        // As in a curve file: a list the curve editor cannot hold (none, or
        // more points than it takes) is a damaged block, and a curve kept
        // from it could not be saved and loaded again.
        if (count < 1 || count > int32_t(kMaxCurveFilePoints))
            return false;
        // Dividing the bytes left, rather than multiplying count, cannot overflow: with 30 bytes
        // left, 30 / 8 allows 3 points.
        if (count > kMaxCurvePoints - total || (len - pos) / 8 < count)
            return false;
        total += count;
        list.resize(size_t(count));
        for (tpoint& p : list) {
            p.x = readInt(data + pos);
            p.y = readInt(data + pos + 4);
            pos += 8;
            if (p.x < 0 || p.x > 255 || p.y < 0 || p.y > 255)
                return false;
        }
        // Points with the same x keep their stored order.
        std::stable_sort(list.begin(), list.end());
    }
    // Nothing can fail from here on. The tables fit because they end at 12 + 4 * 512 = 2060, where
    // the lists already read begin.
    curve.mode = clampMode(readInt(data + 4));
    curve.channel = clampChannel(readInt(data + 8));
    for (int i = 0; i < 4; ++i) {
        _CurveChannel* ch = tableOrder(curve, i);
        std::memcpy(ch->manualLut, data + 12 + i * 512, 256);
        std::memcpy(ch->lut, data + 12 + i * 512 + 256, 256);
        ch->points = std::move(lists[i]);
    }
    return true;
}

bool readOld(const uint8_t* data, int32_t len, _CurveStruct& curve)
{
    if (len < kOldCurveBlockBytes)
        return false;
    // Master comes first here, and below lut precedes manualLut; the tagged layout has both the
    // other way round.
    _CurveChannel* order[4] = {&curve.master, &curve.red, &curve.green, &curve.blue};
    for (int i = 0; i < 4; ++i) {
        // The 24-byte heads held the old program's own list objects: never
        // taken, so the live point lists stay as they are.
        const uint8_t* block = data + kOldCurveChannelOffset[i] + 24;
        std::memcpy(order[i]->lut, block, 256);
        std::memcpy(order[i]->manualLut, block + 256, 256);
    }
    curve.channel = clampChannel(readInt(data + kOldCurveChannelField));
    curve.mode = clampMode(readInt(data + kOldCurveModeField));
    return true;
}

} // namespace

int32_t writeCurveBlock(const _CurveStruct& curve, uint8_t* buffer)
{
    std::memset(buffer, kCurveTagByte, 4);
    writeInt(buffer + 4, curve.mode);
    writeInt(buffer + 8, curve.channel);
    for (int i = 0; i < 4; ++i) {
        const _CurveChannel* ch = tableOrder(curve, i);
        std::memcpy(buffer + 12 + i * 512, ch->manualLut, 256);
        std::memcpy(buffer + 12 + i * 512 + 256, ch->lut, 256);
    }
    int32_t pos = kCurvePointsOffset;
    int32_t total = 0;
    for (int i = 0; i < 4; ++i) {
        const std::vector<tpoint>& points = tableOrder(curve, i)->points;
        int32_t count = int32_t(points.size() < size_t(kMaxCurvePoints) ? points.size() : kMaxCurvePoints);
        // The limit is shared by the four lists in file order: after 700 red points, a green list
        // of 100 is cut to 64.
        if (count > kMaxCurvePoints - total)
            count = kMaxCurvePoints - total;
        writeInt(buffer + pos, count);
        pos += 4;
        for (int32_t k = 0; k < count; ++k) {
            writeInt(buffer + pos, points[size_t(k)].x);
            writeInt(buffer + pos + 4, points[size_t(k)].y);
            pos += 8;
        }
        total += count;
    }
    // With all 764 points written, pos is 2060 + 16 + 6112 = 8188, so these four bytes end exactly
    // at the buffer's 8192.
    writeInt(buffer + pos, 0); // the trailing bytes readers ignore
    return kCurveBlockBaseBytes + 8 * total;
}

bool readCurveBlock(const uint8_t* data, int32_t len, _CurveStruct& curve)
{
    if (!data || len < 4)
        return false;
    // An untagged block is recognised only by the lack of the tag, so its length is checked in
    // readOld.
    const bool tagged = data[0] == kCurveTagByte && data[1] == kCurveTagByte && data[2] == kCurveTagByte &&
                        data[3] == kCurveTagByte;
    return tagged ? readTagged(data, len, curve) : readOld(data, len, curve);
}

void resetCurve(_CurveStruct& curve)
{
    for (_CurveChannel* ch : {&curve.master, &curve.red, &curve.green, &curve.blue}) {
        for (int i = 0; i < 256; ++i) {
            ch->lut[i] = uint8_t(i);
            ch->manualLut[i] = uint8_t(i);
        }
        // The straight line through these two points matches the identity tables filled above.
        ch->points = {{0, 0}, {255, 255}};
    }
    curve.channel = 3;
    curve.mode = 1;
}

} // namespace kvl
