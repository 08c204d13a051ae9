/*
 * Packs hotspots into bytes at fixed offsets and unpacks them again, choosing the record form by
 * the file's version. Writing knows one form: the block, six counted strings and, for a free
 * outline, its points. Reading goes from the list to the single hotspot to one of three form
 * readers, then applies the steps shared by the forms: text conversion and outline. The stream
 * position is the shared state, so a reader must consume exactly what its form occupies, or
 * whatever follows is misread. Results are built in locals and handed over only once complete.
 */
#include "project/ProjectFileHotspots.h"
#include "project/ProjectFileVersions.h"

#include <cstring>

namespace kvl {

namespace {

constexpr size_t kMidHotspotBytes = 4488;
constexpr size_t kOldHotspotBytes = 1144;
constexpr size_t kOldestHotspotBytes = 1136;

// Latin-1 codes equal the first 256 Unicode code points, so a byte from 0x80 up becomes two UTF-8
// bytes: the top two bits go into the first, the low six into the second. 0xE9 gives 0xC0 | 3 =
// 0xC3 and 0x80 | 0x29 = 0xA9.
std::string latin1ToUtf8(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += char(c);
        } else {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace

void writeCountedString(ProjectOutStream& out, const std::string& text)
{
    // A text the reader would not take back is stored as the empty string.
    const bool fits = text.size() <= size_t(kMaxCountedStringBytes);
    out.writeInt32(fits ? int32_t(text.size()) : 0);
    if (fits)
        out.writeBytes(text.data(), text.size());
    // Written for the empty string too, because the reader skips one byte after whatever length it
    // found.
    out.writeByte(0);
}

bool readCountedString(ProjectInStream& in, std::string& text)
{
    int32_t length = 0;
    if (!in.readInt32(length))
        return false;
    std::string t;
    // With a length outside the range no text bytes are consumed, only the terminator below, and
    // the call still succeeds. A length of 0 or -1 thus takes five bytes in all.
    if (length >= 1 && length <= kMaxCountedStringBytes) {
        const uint8_t* bytes = in.take(size_t(length));
        if (!bytes)
            return false;
        t = zeroTerminatedText(bytes, size_t(length));
    }
    if (!in.skip(1))
        return false;
    text = std::move(t);
    return true;
}

void writeHotspot(ProjectOutStream& out, const StoredHotspot& s)
{
    // Zeroed first so that the gap at bytes 4 to 7, which keeps the doubles on multiples of 8, has
    // a fixed value in the file.
    uint8_t b[kHotspotBlockBytes] = {};
    putField(b, 0, s.type);
    putField(b, 8, s.x);
    putField(b, 16, s.y);
    putField(b, 24, s.w);
    putField(b, 32, s.h);
    putField(b, 40, s.embedded);
    putField(b, 44, s.embeddedWidth);
    putField(b, 48, s.rotate);
    putField(b, 52, s.clickAction);
    putField(b, 56, s.openEffect);
    putField(b, 60, s.originalType);
    putField(b, 64, s.opacity1);
    putField(b, 68, s.opacity2);
    putField(b, 72, s.frameWidth);
    putField(b, 76, s.frameHeight);
    putField(b, 80, s.frameCount);
    putField(b, 84, s.cycleCount);
    putField(b, 88, s.duration);
    putField(b, 96, s.delay);
    // Widened to a full int32 because the field takes four bytes; the reader accepts any nonzero
    // value as true.
    putField<int32_t>(b, 104, s.mouseOver ? 1 : 0);
    putField(b, 108, s.startFrame);
    out.writeBytes(b, sizeof b);
    // The strings carry no tags, so their order alone tells them apart; readHotspotBlock must list
    // them in the same order.
    for (const std::string* t : {&s.bitmapPath, &s.text, &s.href, &s.target, &s.info, &s.data5})
        writeCountedString(out, *t);
    if (s.type == kHotspotFreeOutline) {
        out.writeInt32(int32_t(s.outline.size()));
        for (const auto& p : s.outline) {
            out.writeDouble(p.first);
            out.writeDouble(p.second);
        }
    }
}

namespace {

bool readHotspotBlock(ProjectInStream& in, int32_t version, StoredHotspot& s)
{
    const uint8_t* b = in.take(kHotspotBlockBytes);
    if (!b)
        return false;
    s.type = getField<int32_t>(b, 0);
    s.x = getField<double>(b, 8);
    s.y = getField<double>(b, 16);
    s.w = getField<double>(b, 24);
    s.h = getField<double>(b, 32);
    s.embedded = getField<int32_t>(b, 40);
    s.embeddedWidth = getField<float>(b, 44);
    s.rotate = getField<float>(b, 48);
    s.clickAction = getField<int32_t>(b, 52);
    s.openEffect = getField<int32_t>(b, 56);
    s.originalType = getField<int32_t>(b, 60);
    // The block has its full 112 bytes in earlier versions as well, but there these fields are
    // left at the record's defaults.
    if (version >= kVersionHotspotAnimation) {
        s.opacity1 = getField<int32_t>(b, 64);
        s.opacity2 = getField<int32_t>(b, 68);
        s.frameWidth = getField<int32_t>(b, 72);
        s.frameHeight = getField<int32_t>(b, 76);
        s.frameCount = getField<int32_t>(b, 80);
        s.cycleCount = getField<int32_t>(b, 84);
        s.duration = getField<double>(b, 88);
        s.delay = getField<double>(b, 96);
        s.mouseOver = getField<int32_t>(b, 104) != 0;
        s.startFrame = getField<int32_t>(b, 108);
    }
    for (std::string* t : {&s.bitmapPath, &s.text, &s.href, &s.target, &s.info, &s.data5})
        if (!readCountedString(in, *t))
            return false;
    return true;
}

// Three 1024-byte texts come first, which puts the type at 3072. The texts are fixed fields that
// end at their first zero byte or at the field's end: the target has 3448 - 3184 = 264 bytes, the
// path the last 4488 - 3460 = 1028.
bool readMidHotspot(ProjectInStream& in, int32_t version, StoredHotspot& s)
{
    const uint8_t* b = in.take(kMidHotspotBytes);
    if (!b)
        return false;
    s.text = zeroTerminatedText(b, 1024);
    s.href = zeroTerminatedText(b + 1024, 1024);
    s.extra = zeroTerminatedText(b + 2048, 1024);
    s.target = zeroTerminatedText(b + 3184, 3448 - 3184);
    s.bitmapPath = zeroTerminatedText(b + 3460, kMidHotspotBytes - 3460);
    s.type = getField<int32_t>(b, 3072);
    s.x = getField<double>(b, 3080);
    s.y = getField<double>(b, 3088);
    s.w = getField<double>(b, 3096);
    s.h = getField<double>(b, 3104);
    s.colour1 = getField<int32_t>(b, 3116);
    // Earlier files have the same record size but no values taken from here; the defaults are set
    // instead.
    if (version >= kVersionEmbedded) {
        s.embedded = getField<int32_t>(b, 3120);
        s.embeddedWidth = getField<float>(b, 3124);
        s.rotate = getField<float>(b, 3128);
    } else {
        s.embedded = 0;
        s.embeddedWidth = 0.1f;
        s.rotate = 0.0f;
    }
    s.colour2 = getField<int32_t>(b, 3448);
    s.openEffect = getField<int32_t>(b, 3452);
    s.originalType = getField<int32_t>(b, 3456);
    return true;
}

bool readOldHotspot(ProjectInStream& in, int32_t version, StoredHotspot& s)
{
    // The two sizes differ only at the end. The last field read, the target, ends at 880 + 256 =
    // 1136, so the same offsets serve both, and the longer record's last 8 bytes are consumed
    // unread.
    const size_t n = version <= kVersionOldHotspot ? kOldestHotspotBytes : kOldHotspotBytes;
    const uint8_t* b = in.take(n);
    if (!b)
        return false;
    s.text = zeroTerminatedText(b, 256);
    s.href = zeroTerminatedText(b + 256, 256);
    s.extra = zeroTerminatedText(b + 512, 256);
    s.target = zeroTerminatedText(b + 880, 256);
    s.type = getField<int32_t>(b, 768);
    s.x = getField<double>(b, 776);
    s.y = getField<double>(b, 784);
    s.w = getField<double>(b, 792);
    s.h = getField<double>(b, 800);
    // This form holds a single colour, which serves as both.
    s.colour1 = s.colour2 = getField<int32_t>(b, 812);
    return true;
}

} // namespace

// Tests the versions from newest to oldest, so each branch needs only its lower bound. On failure
// the caller's hotspot stays as it was, but the stream may already have moved on.
bool readHotspot(ProjectInStream& in, int32_t version, StoredHotspot& hotspot)
{
    StoredHotspot s;
    bool ok;
    if (version >= kVersionHotspotBlock)
        ok = readHotspotBlock(in, version, s);
    else if (version >= kVersionMidHotspot)
        ok = readMidHotspot(in, version, s);
    else
        ok = readOldHotspot(in, version, s);
    if (!ok)
        return false;
    if (version < kVersionUtf8Texts)
        for (std::string* t : {&s.text, &s.href, &s.target, &s.extra})
            *t = latin1ToUtf8(*t);
    if (s.type == kHotspotFreeOutline) {
        int32_t count = 0;
        // A point takes 16 bytes; passing that size lets the count be checked against the bytes
        // left before the resize below allocates for it.
        if (!in.readCount(count, 2 * sizeof(double)))
            return false;
        s.outline.resize(size_t(count));
        for (auto& p : s.outline)
            in.readDouble(p.first) && in.readDouble(p.second);
    }
    hotspot = std::move(s);
    return true;
}

void writeHotspots(ProjectOutStream& out, const std::vector<StoredHotspot>& hotspots)
{
    out.writeInt32(int32_t(hotspots.size()));
    for (const StoredHotspot& h : hotspots)
        writeHotspot(out, h);
}

bool readHotspots(ProjectInStream& in, int32_t version, std::vector<StoredHotspot>& hotspots)
{
    int32_t count = 0;
    if (!in.readInt32(count))
        return false;
    std::vector<StoredHotspot> list;
    // A count such as 0, -1 or 1024 gives an empty list and success, and nothing after the count
    // is consumed.
    if (count >= 1 && count <= kMaxHotspotCount) {
        for (int32_t i = 0; i < count; ++i) {
            StoredHotspot h;
            // One unreadable hotspot fails the whole list: records have no length of their own, so
            // there is no way to find where the next one starts.
            if (!readHotspot(in, version, h))
                return false;
            list.push_back(std::move(h));
        }
    }
    hotspots = std::move(list);
    return true;
}

} // namespace kvl
