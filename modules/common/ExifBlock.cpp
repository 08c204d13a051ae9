/*
 * Turns EXIF data into a flat list of entries and back, so that a photo's tags can be reported to
 * the program and saved again. On reading, parseExif collects the entries, and deliverExif reports
 * them and rebuilds a raw block from them. On saving, exifToSave parses that raw block or else
 * gathers tags through the store's callbacks. buildExif copies value bytes unchanged under a
 * little-endian header, so whoever fills an entry must use that order. No state is kept between
 * calls.
 */
#include "modules/common/ExifBlock.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace kvl::io {

namespace {

// Hostile data may chain directories in a loop or claim huge counts: at most
// this many entries per directory and this many bytes per value.
constexpr uint32_t kMaxEntriesPerDir = 1024;
constexpr uint32_t kMaxValueBytes = 65536;
constexpr uint16_t kExifPointer = 34665;
constexpr uint16_t kGpsPointer = 34853;
// Bytes of a raw block's header before the TIFF data; a block must fit one
// JPEG segment (length field of 16 bits).
constexpr size_t kRawHeader = 8;
constexpr size_t kMaxRawBlock = 65535;

// Reads numbers in the byte order of the data. u16 and u32 check nothing themselves, so has must
// have covered their bytes first.
struct Reader {
    const uint8_t* p;
    size_t n;
    bool big;
    // Subtracts instead of adding, so that a huge offset cannot wrap around. With n = 100, off =
    // 96 and len = 8 the test is 8 <= 4 and fails.
    bool has(size_t off, size_t len) const { return off <= n && len <= n - off; }
    uint16_t u16(size_t o) const { return big ? uint16_t(p[o] << 8 | p[o + 1]) : uint16_t(p[o] | p[o + 1] << 8); }
    uint32_t u32(size_t o) const
    {
        return big ? uint32_t(p[o]) << 24 | uint32_t(p[o + 1]) << 16 | uint32_t(p[o + 2]) << 8 | p[o + 3]
                   : uint32_t(p[o + 3]) << 24 | uint32_t(p[o + 2]) << 16 | uint32_t(p[o + 1]) << 8 | p[o];
    }
};

// Tags that describe how the source file stores its picture, such as size, compression and strip
// or tile offsets, or that point to other data in it. Copied into another file they would be
// wrong, so readDir drops them from the main directory.
bool structural(uint16_t tag)
{
    switch (tag) {
    case 254: case 256: case 257: case 258: case 259: case 262: case 273: case 277: case 278: case 279:
    case 284: case 317: case 320: case 322: case 323: case 324: case 325: case 338: case 339:
    case 513: case 514: case 700: case 34377: case 34675: case kExifPointer: case kGpsPointer: case 40965:
        return true;
    default:
        return false;
    }
}

// Appends the usable entries of one directory to out. A directory with too many entries is ignored
// whole; one cut off by the end of the data keeps the entries read before the cut. An unusable
// single entry is skipped and the walk goes on.
void readDir(const Reader& rd, uint32_t off, uint8_t dir, std::vector<ExifEntry>& out, uint32_t* exifOff,
             uint32_t* gpsOff)
{
    if (!rd.has(off, 2))
        return;
    uint32_t count = rd.u16(off);
    if (count > kMaxEntriesPerDir)
        return;
    for (uint32_t i = 0; i < count; ++i) {
        // Entries follow the two-byte count: in a directory at offset 8, entry 2 starts at 8 + 2 +
        // 24 = 34.
        size_t e = size_t(off) + 2 + 12 * size_t(i);
        if (!rd.has(e, 12))
            return;
        ExifEntry entry;
        entry.dir = dir;
        entry.tag = rd.u16(e);
        entry.type = rd.u16(e + 2);
        entry.count = rd.u32(e + 4);
        // The pointers must be picked up before the filters below, because structural drops both
        // tags. buildExif writes fresh ones.
        if (dir == exifMain && entry.tag == kExifPointer && exifOff)
            *exifOff = rd.u32(e + 8);
        if (dir == exifMain && entry.tag == kGpsPointer && gpsOff)
            *gpsOff = rd.u32(e + 8);
        uint32_t size = exifTypeSize(entry.type);
        // Size 0 is tested first, so the division is valid. Dividing the limit avoids overflow in
        // count * size: for rationals of 8 bytes up to 8192 values pass.
        if (size == 0 || entry.count == 0 || entry.count > kMaxValueBytes / size)
            continue;
        if (dir == exifMain && structural(entry.tag))
            continue;
        // These hold offsets or lengths that refer to the source data and would mean nothing after
        // a rebuild.
        if (dir == exifSub && (entry.tag == 40965 || entry.tag == 513 || entry.tag == 514))
            continue;
        size_t bytes = size_t(entry.count) * size;
        // A value of at most four bytes sits in the entry itself; a longer one is found at the
        // offset stored there. Two shorts are inline, three take 6 bytes and are not.
        size_t at = bytes <= 4 ? e + 8 : size_t(rd.u32(e + 8));
        if (!rd.has(at, bytes))
            continue;
        // Normalise to little-endian, value by value.
        entry.data.resize(bytes);
        // A rational is two 32-bit numbers, so it is converted in halves. Big-endian 00 00 00 01
        // 00 00 00 0A becomes 01 00 00 00 0A 00 00 00; reversing all eight bytes would swap
        // numerator and denominator.
        uint32_t unit = (entry.type == 5 || entry.type == 10) ? 4 : size;
        for (size_t k = 0; k < bytes; k += unit) {
            if (unit == 2) {
                uint16_t v = rd.u16(at + k);
                entry.data[k] = uint8_t(v), entry.data[k + 1] = uint8_t(v >> 8);
            } else if (unit == 4) {
                uint32_t v = rd.u32(at + k);
                for (int b = 0; b < 4; ++b)
                    entry.data[k + b] = uint8_t(v >> (8 * b));
            } else if (unit == 8) {
                std::memcpy(&entry.data[k], rd.p + at + k, 8);
            } else {
                entry.data[k] = rd.p[at + k];
            }
        }
        out.push_back(std::move(entry));
    }
}

void put16(std::vector<uint8_t>& b, uint16_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
void put32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
// Overwrites bytes that already exist, for fields in directory space reserved earlier; put32
// appends instead.
void set32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

// The directory matters because GPS tags have small numbers of their own. Main and EXIF tags share
// the one switch, and an unlisted tag gets a general name.
const char* tagName(uint8_t dir, uint16_t tag)
{
    if (dir == exifGps) {
        static const char* const gps[] = {"GPSVersionID", "GPSLatitudeRef", "GPSLatitude", "GPSLongitudeRef",
                                          "GPSLongitude", "GPSAltitudeRef", "GPSAltitude", "GPSTimeStamp"};
        if (tag < 8)
            return gps[tag];
        if (tag == 16)
            return "GPSImgDirectionRef";
        if (tag == 17)
            return "GPSImgDirection";
        return "GPSTag";
    }
    switch (tag) {
    case 270: return "ImageDescription";
    case 271: return "Make";
    case 272: return "Model";
    case 274: return "Orientation";
    case 282: return "XResolution";
    case 283: return "YResolution";
    case 296: return "ResolutionUnit";
    case 305: return "Software";
    case 306: return "DateTime";
    case 315: return "Artist";
    case 33432: return "Copyright";
    case 33434: return "ExposureTime";
    case 33437: return "FNumber";
    case 34850: return "ExposureProgram";
    case 34855: return "ISOSpeedRatings";
    case 36867: return "DateTimeOriginal";
    case 36868: return "DateTimeDigitized";
    case 37377: return "ShutterSpeedValue";
    case 37378: return "ApertureValue";
    case 37380: return "ExposureBiasValue";
    case 37383: return "MeteringMode";
    case 37385: return "Flash";
    case 37386: return "FocalLength";
    case 40962: return "PixelXDimension";
    case 40963: return "PixelYDimension";
    case 41987: return "WhiteBalance";
    case 41989: return "FocalLengthIn35mmFilm";
    case 42036: return "LensModel";
    default: return "Tag";
    }
}

// Text ends at its first zero byte. Numbers are joined by blanks, at most eight of them, so three
// rationals may read "48/1 8/1 30/1". A type that neither accessor accepts gives an empty text.
std::string valueText(const ExifEntry& e)
{
    std::string text;
    if (e.type == 2) {
        size_t n = 0;
        while (n < e.data.size() && e.data[n])
            ++n;
        return std::string(reinterpret_cast<const char*>(e.data.data()), n);
    }
    char buf[64];
    uint32_t shown = e.count < 8 ? e.count : 8;
    for (uint32_t i = 0; i < shown; ++i) {
        uint32_t a, b;
        if (entryRational(e, i, &a, &b)) {
            if (e.type == 10)
                std::snprintf(buf, sizeof buf, "%d/%d", int32_t(a), int32_t(b));
            else
                std::snprintf(buf, sizeof buf, "%u/%u", a, b);
        } else if (entryInteger(e, i, &a)) {
            std::snprintf(buf, sizeof buf, "%u", a);
        } else {
            break;
        }
        if (!text.empty())
            text += ' ';
        text += buf;
    }
    // The orientation is read from the text's second character on.
    if (e.dir == exifMain && e.tag == 274)
        text = "(" + text + ")";
    return text;
}

} // namespace

// The result 0 also serves as a signal: readDir and buildExif leave out entries of such a type.
uint32_t exifTypeSize(uint16_t type)
{
    switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
    }
}

// Appends to out without clearing it. True means only that the header was valid; the list may
// still be empty, so callers that need entries must look.
bool parseExif(const uint8_t* data, size_t size, std::vector<ExifEntry>& out)
{
    if (!data || size < 8)
        return false;
    Reader rd{data, size, false};
    if (data[0] == 'M' && data[1] == 'M')
        rd.big = true;
    else if (!(data[0] == 'I' && data[1] == 'I'))
        return false;
    if (rd.u16(2) != 42)
        return false;
    uint32_t exifOff = 0, gpsOff = 0;
    uint32_t first = rd.u32(4);
    readDir(rd, first, exifMain, out, &exifOff, &gpsOff);
    // Each sub-directory is read once: no chain is followed, so no loop.
    if (exifOff && exifOff != first)
        readDir(rd, exifOff, exifSub, out, nullptr, nullptr);
    // The comparisons keep one directory from being read again under another name when pointers
    // share an offset.
    if (gpsOff && gpsOff != first && gpsOff != exifOff)
        readDir(rd, gpsOff, exifGps, out, nullptr, nullptr);
    return true;
}

std::vector<uint8_t> buildExif(const std::vector<ExifEntry>& entries)
{
    std::vector<const ExifEntry*> dirs[3];
    // The data length must match type and count, because the directory records the count while the
    // bytes are copied by the length of data. Entries that disagree are left out.
    for (const ExifEntry& e : entries)
        if (e.dir <= exifGps && exifTypeSize(e.type) && e.data.size() == size_t(e.count) * exifTypeSize(e.type) &&
            e.count > 0)
            dirs[e.dir].push_back(&e);
    // TIFF wants entries in ascending tag order. The stable sort keeps entries with the same tag
    // in the order they came.
    for (auto& d : dirs)
        std::stable_sort(d.begin(), d.end(), [](const ExifEntry* a, const ExifEntry* b) { return a->tag < b->tag; });

    // Byte-order mark, the number 42 and the offset 8 of the main directory, which starts right
    // behind this header.
    std::vector<uint8_t> b = {'I', 'I', 42, 0, 8, 0, 0, 0};
    // Writes one directory at the end of b; pointer entries are patched once
    // the sub-directories exist. Returns the directory's offset.
    auto writeDir = [&b](const std::vector<const ExifEntry*>& list, int pointers, size_t* pointerAt) {
        size_t start = b.size();
        uint16_t count = uint16_t(list.size() + pointers);
        put16(b, count);
        size_t entriesAt = b.size();
        // Reserves all entries and the four-byte link to a next directory, which stays zero and
        // ends the chain. With one entry and one pointer at offset 8, the entries begin at 10 and
        // 22, the link at 34 and the data at 38.
        b.resize(b.size() + 12 * size_t(count) + 4, 0);
        size_t dataAt = b.size();
        std::vector<std::pair<uint16_t, size_t>> slots;
        size_t i = 0;
        for (const ExifEntry* e : list) {
            size_t at = entriesAt + 12 * i++;
            b[at] = uint8_t(e->tag), b[at + 1] = uint8_t(e->tag >> 8);
            b[at + 2] = uint8_t(e->type), b[at + 3] = uint8_t(e->type >> 8);
            set32(b, at + 4, e->count);
            // Short values go into the entry itself; the unused bytes are already zero from the
            // resize.
            if (e->data.size() <= 4) {
                std::memcpy(&b[at + 8], e->data.data(), e->data.size());
            } else {
                // TIFF wants values at even offsets. dataAt is itself even, as each directory
                // starts on an even offset and its fixed part has an even length.
                if ((b.size() - dataAt) & 1)
                    b.push_back(0);
                set32(b, at + 8, uint32_t(b.size()));
                b.insert(b.end(), e->data.begin(), e->data.end());
            }
        }
        // Positions are kept as indexes, not addresses, because b grows and may move before they
        // are patched.
        for (int k = 0; k < pointers; ++k)
            pointerAt[k] = entriesAt + 12 * i++;
        if (b.size() & 1)
            b.push_back(0);
        return start;
    };
    // The pointers are counted before the main directory is written, so that their entries are
    // reserved in it.
    int pointers = (dirs[exifSub].empty() ? 0 : 1) + (dirs[exifGps].empty() ? 0 : 1);
    size_t pointerAt[2] = {0, 0};
    writeDir(dirs[exifMain], pointers, pointerAt);
    int k = 0;
    for (uint8_t d = exifSub; d <= exifGps; ++d) {
        if (dirs[d].empty())
            continue;
        // pointerAt was filled in the order the loop uses, so k advances only for a directory that
        // has entries.
        size_t at = pointerAt[k++];
        uint16_t tag = d == exifSub ? kExifPointer : kGpsPointer;
        b[at] = uint8_t(tag), b[at + 1] = uint8_t(tag >> 8), b[at + 2] = 4, b[at + 3] = 0;
        set32(b, at + 4, 1);
        size_t none[2];
        size_t off = writeDir(dirs[d], 0, none);
        set32(b, at + 8, uint32_t(off));
    }
    // Pointer entries must stay sorted by tag after the others: both pointer
    // tags are larger than every tag the main directory keeps but a few rare
    // ones, which readers accept in any order.
    return b;
}

// The length word counts the header too: 100 bytes of TIFF data give 108, stored as 0 and 108. The
// data may therefore have at most 65527 bytes.
std::vector<uint8_t> wrapRawExif(const std::vector<uint8_t>& tiff)
{
    size_t total = tiff.size() + kRawHeader;
    if (tiff.empty() || total > kMaxRawBlock)
        return {};
    std::vector<uint8_t> block = {uint8_t(total >> 8), uint8_t(total), 'E', 'x', 'i', 'f', 0, 0};
    block.insert(block.end(), tiff.begin(), tiff.end());
    return block;
}

// The two deliveries are independent: tags are reported even when no raw block can be handed over,
// and the other way round.
void deliverExif(const _FormatRecord* r, const std::vector<ExifEntry>& entries, bool withRaw)
{
    if (!r || entries.empty())
        return;
    if (r->addExifTagProc && r->exifContext) {
        for (const ExifEntry& e : entries) {
            uint32_t numbers[6] = {0, 0, 0, 0, 0, 0};
            // Up to three rationals fill the six numbers as pairs, enough for degrees, minutes and
            // seconds of a GPS position.
            for (uint32_t i = 0; i < 3; ++i) {
                uint32_t a, b;
                if (entryRational(e, i, &a, &b))
                    numbers[2 * i] = a, numbers[2 * i + 1] = b;
            }
            // Whole numbers take one place each. entryInteger leaves its target alone when it
            // fails, so places without a value stay zero.
            if (e.type != 5 && e.type != 10)
                for (uint32_t i = 0; i < 6; ++i)
                    entryInteger(e, i, &numbers[i]);
            std::string value = valueText(e);
            r->addExifTagProc(r->exifContext, e.tag, tagName(e.dir, e.tag), value.c_str(), numbers);
        }
    }
    if (withRaw && r->rawExifSlot && r->allocProc) {
        std::vector<uint8_t> raw = wrapRawExif(buildExif(entries));
        if (raw.empty())
            return;
        // The new block is allocated and filled before the old one is freed, so a failed
        // allocation leaves the slot as it was. The slot then refers to memory from allocProc, not
        // to the local vector.
        uint8_t* block = static_cast<uint8_t*>(r->allocProc(int32_t(raw.size())));
        if (!block)
            return;
        std::memcpy(block, raw.data(), raw.size());
        if (*r->rawExifSlot && r->freeProc)
            r->freeProc(*r->rawExifSlot);
        *r->rawExifSlot = block;
    }
}

namespace {

struct StoreTag {
    uint8_t dir;
    uint16_t tag;
    uint16_t type;
    uint32_t count; // values for numbers; 0 for text
};
// The tags a save takes from the program's store when there is no raw block.
const StoreTag kStoreTags[] = {
    {exifMain, 270, 2, 0}, {exifMain, 271, 2, 0}, {exifMain, 272, 2, 0}, {exifMain, 274, 3, 1},
    {exifMain, 305, 2, 0}, {exifMain, 306, 2, 0}, {exifMain, 315, 2, 0}, {exifMain, 33432, 2, 0},
    {exifSub, 33434, 5, 1}, {exifSub, 33437, 5, 1}, {exifSub, 34850, 3, 1}, {exifSub, 34855, 3, 1},
    {exifSub, 36867, 2, 0}, {exifSub, 36868, 2, 0}, {exifSub, 37383, 3, 1}, {exifSub, 37385, 3, 1},
    {exifSub, 37386, 5, 1}, {exifSub, 41987, 3, 1}, {exifSub, 41989, 3, 1}, {exifSub, 42036, 2, 0},
    {exifGps, 1, 2, 0}, {exifGps, 2, 5, 3}, {exifGps, 3, 2, 0}, {exifGps, 4, 5, 3},
    {exifGps, 5, 1, 1}, {exifGps, 6, 5, 1}, {exifGps, 16, 2, 0}, {exifGps, 17, 5, 1},
};
constexpr int kStoreTextBytes = 256;

} // namespace

// The raw block comes first because it can hold tags the table below does not list. If it cannot
// be parsed or gives no entries, out is cleared and the store is used.
bool exifToSave(const _FormatRecord* r, std::vector<ExifEntry>& out)
{
    out.clear();
    if (!r)
        return false;
    if (r->rawExifSlot && *r->rawExifSlot) {
        const uint8_t* raw = *r->rawExifSlot;
        // The length includes the eight header bytes, so only length - 8 bytes are TIFF data.
        size_t length = size_t(raw[0]) << 8 | raw[1];
        if (length > kRawHeader && parseExif(raw + kRawHeader, length - kRawHeader, out) && !out.empty())
            return true;
        out.clear();
    }
    if (!r->exifContext || !r->getExifTagProc || !r->numExifTagsProc || r->numExifTagsProc(r->exifContext) <= 0)
        return false;
    bool gps = false;
    for (const StoreTag& t : kStoreTags) {
        char text[kStoreTextBytes] = {};
        uint32_t numbers[6] = {0, 0, 0, 0, 0, 0};
        // The store is asked by tag number alone; directory, type and count come from the table. A
        // tag it does not have is skipped.
        if (!r->getExifTagProc(r->exifContext, t.tag, text, kStoreTextBytes, numbers))
            continue;
        if (t.type == 2) {
            if (text[0])
                out.push_back(asciiEntry(t.dir, t.tag, text));
        } else if (t.type == 5) {
            out.push_back(rationalEntry(t.dir, t.tag, numbers, t.count));
        } else if (t.type == 1) {
            ExifEntry e;
            e.dir = t.dir, e.tag = t.tag, e.type = 1, e.count = 1, e.data = {uint8_t(numbers[0])};
            out.push_back(e);
        } else {
            out.push_back(shortEntry(t.dir, t.tag, uint16_t(numbers[0])));
        }
        gps = gps || t.dir == exifGps;
    }
    // The file's resolution, as cameras write it into the main directory.
    if (r->xResolution > 0) {
        // The resolution is 16.16 fixed point and is written in hundredths, rounded: 72 is
        // 4718592, which gives 7200/100. The product is formed in 64 bits because it can exceed
        // 32. A missing vertical resolution takes the horizontal one.
        uint32_t x[2] = {uint32_t((int64_t(r->xResolution) * 100 + 32768) >> 16), 100};
        uint32_t y[2] = {uint32_t((int64_t(r->yResolution > 0 ? r->yResolution : r->xResolution) * 100 + 32768) >> 16),
                         100};
        out.push_back(rationalEntry(exifMain, 282, x, 1));
        out.push_back(rationalEntry(exifMain, 283, y, 1));
        out.push_back(shortEntry(exifMain, 296, 2));
    }
    // GPS data starts with a version tag, here 2.3.0.0. It may be appended last, since buildExif
    // sorts by tag and 0 comes first.
    if (gps) {
        ExifEntry version;
        version.dir = exifGps, version.tag = 0, version.type = 1, version.count = 4, version.data = {2, 3, 0, 0};
        out.push_back(version);
    }
    return !out.empty();
}

// The closing zero byte belongs to the value and is counted: "abc" gives a count of 4.
ExifEntry asciiEntry(uint8_t dir, uint16_t tag, const char* text)
{
    ExifEntry e;
    e.dir = dir, e.tag = tag, e.type = 2;
    size_t n = std::strlen(text);
    e.data.assign(text, text + n);
    e.data.push_back(0);
    e.count = uint32_t(e.data.size());
    return e;
}

ExifEntry shortEntry(uint8_t dir, uint16_t tag, uint16_t value)
{
    ExifEntry e;
    e.dir = dir, e.tag = tag, e.type = 3, e.count = 1;
    e.data = {uint8_t(value), uint8_t(value >> 8)};
    return e;
}

// pairs must hold 2 * count numbers, each numerator before its denominator.
ExifEntry rationalEntry(uint8_t dir, uint16_t tag, const uint32_t* pairs, uint32_t count)
{
    ExifEntry e;
    e.dir = dir, e.tag = tag, e.type = 5, e.count = count;
    for (uint32_t i = 0; i < 2 * count; ++i)
        put32(e.data, pairs[i]);
    return e;
}

// Accepts bytes, shorts, longs and undefined bytes. Signed types and text are refused, so a caller
// cannot mistake a negative value for a large positive one.
bool entryInteger(const ExifEntry& e, uint32_t index, uint32_t* value)
{
    uint32_t size = exifTypeSize(e.type);
    if (index >= e.count || (e.type != 1 && e.type != 3 && e.type != 4 && e.type != 7) ||
        e.data.size() < size_t(index + 1) * size)
        return false;
    const uint8_t* p = e.data.data() + size_t(index) * size;
    *value = size == 1 ? p[0] : size == 2 ? uint32_t(p[0] | p[1] << 8)
                                          : uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return true;
}

// Signed rationals come back as raw 32-bit patterns: -1/3 arrives as 4294967295 and 3. The caller
// has to look at the type and cast, as valueText does.
bool entryRational(const ExifEntry& e, uint32_t index, uint32_t* num, uint32_t* den)
{
    if ((e.type != 5 && e.type != 10) || index >= e.count || e.data.size() < size_t(index + 1) * 8)
        return false;
    const uint8_t* p = e.data.data() + size_t(index) * 8;
    *num = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    *den = uint32_t(p[4]) | uint32_t(p[5]) << 8 | uint32_t(p[6]) << 16 | uint32_t(p[7]) << 24;
    return true;
}

} // namespace kvl::io
