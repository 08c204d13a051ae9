/*
 * Tests the sections of a project file one at a time, from image names and history to layers,
 * hotspots and exposure records, and the search for moved pictures. A section is typically
 * written, checked for its size or for fields at fixed offsets, and read back with a file version,
 * which decides what fields the reader expects. Hand-built bytes play the part of older or damaged
 * files. Stream positions matter as much as values, because a reader that takes too much or too
 * little would shift everything after it. The last test changes global state and therefore has to
 * restore it.
 */
#include "project/ProjectFileHotspots.h"
#include "project/ProjectFileRecords.h"

#include "core/HostInterface.h"
#include "project/ProjectFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

using namespace kvl;

namespace {

std::vector<uint8_t> bytesOf(std::initializer_list<int> values)
{
    std::vector<uint8_t> v;
    for (int x : values)
        v.push_back(uint8_t(x));
    return v;
}

// Copies instead of casting the pointer, because a field may lie at an offset that does not suit
// its alignment. The value is taken in the machine's own byte order.
template <typename T> T at(const std::vector<uint8_t>& b, size_t offset)
{
    T v;
    std::memcpy(&v, b.data() + offset, sizeof v);
    return v;
}

// Builds a history record from its int32 type and a body of int32 values, so record(3, {640, 480})
// is 12 bytes. For type 4 the caller appends the extra bytes.
std::vector<uint8_t> record(int32_t type, std::initializer_list<int32_t> body)
{
    std::vector<uint8_t> r(4 + 4 * body.size());
    std::memcpy(r.data(), &type, 4);
    size_t i = 4;
    for (int32_t v : body) {
        std::memcpy(r.data() + i, &v, 4);
        i += 4;
    }
    return r;
}

} // namespace

TEST(ProjectFileImageList, EntriesWithAndWithoutSizes)
{
    StoredImageName e;
    e.path = "IMG_1.JPG";
    e.width = 4000;
    e.height = 3000;
    ProjectOutStream out;
    writeImageName(out, e);
    // The path with its terminator takes 10 bytes; nine more follow it, width and height among
    // them.
    ASSERT_EQ(out.size(), e.path.size() + 1 + 9);

    StoredImageName r;
    ProjectInStream in(out.bytes().data(), out.size());
    ASSERT_TRUE(readImageName(in, 28, r));
    EXPECT_EQ(r.path, "IMG_1.JPG");
    EXPECT_EQ(r.width, 4000);
    EXPECT_EQ(r.height, 3000);
    EXPECT_TRUE(in.atEnd());

    ProjectInStream old(out.bytes().data(), out.size());
    ASSERT_TRUE(readImageName(old, 27, r));
    EXPECT_EQ(old.position(), e.path.size() + 1) << "no sizes before version 28";

    // A path must be shorter than 1024 bytes; an unterminated one fails.
    for (size_t length : {1023u, 1024u}) {
        ProjectOutStream longPath;
        longPath.writeBytes(std::string(length, 'a').data(), length);
        longPath.writeByte(0);
        ProjectInStream lin(longPath.bytes().data(), longPath.size());
        EXPECT_EQ(readImageName(lin, 27, r), length < 1024) << length;
    }
    const std::vector<uint8_t> open = bytesOf({'a', 'b'});
    ProjectInStream oin(open.data(), open.size());
    EXPECT_FALSE(readImageName(oin, 27, r));
}

// A bare name is joined to the current folder, and an absolute path stays but gets forward
// slashes. An alternative folder wins over both and keeps only the file name. A trailing slash on
// either folder is not doubled.
TEST(ProjectFileImageList, StoredPathsResolve)
{
    struct Case {
        const wchar_t* stored;
        const wchar_t* current;
        const wchar_t* alt;
        const wchar_t* expected;
    } cases[] = {
        {L"IMG_1.JPG", L"/p/q", L"", L"/p/q/IMG_1.JPG"},
        {L"IMG_1.JPG", L"/p/q/", L"", L"/p/q/IMG_1.JPG"},
        {L"C:\\Fotos\\IMG_2.JPG", L"/p", L"", L"C:/Fotos/IMG_2.JPG"},
        {L"/a/b/IMG_3.JPG", L"/p", L"/moved", L"/moved/IMG_3.JPG"},
        {L"IMG_4.JPG", L"/p", L"/moved/", L"/moved/IMG_4.JPG"},
        {L"/a/b/c.tif", L"/p", L"", L"/a/b/c.tif"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolveStoredPath(c.stored, c.current, c.alt), c.expected) << c.stored;
}

// The image path is cut to its name only if its folder equals the project's, compared without
// regard to case. A picture in a subfolder keeps its full path, since the name alone would point
// into the project folder.
TEST(ProjectFileImageList, StoredFormOfImagePaths)
{
    struct Case {
        const wchar_t* project;
        const wchar_t* image;
        const wchar_t* stored;
    } cases[] = {
        {L"/users/A/pano/p.dud", L"/Users/a/Pano/IMG.JPG", L"IMG.JPG"},
        {L"/users/A/pano/p.dud", L"/Users/a/Pano/sub/IMG.JPG", L"/Users/a/Pano/sub/IMG.JPG"},
        {L"/x/p.dud", L"/y/IMG.JPG", L"/y/IMG.JPG"},
        {L"p.dud", L"IMG.JPG", L"IMG.JPG"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProjectFile::getImgFileName(c.project, c.image), c.stored) << c.image;
}

// Bytes 16 to 19 form the fifth int32 and hold 116 to 119 here. Reading as version 25 must replace
// them by the number 1, whatever the file holds, while version 26 keeps them. Byte 0 passes
// through in both.
TEST(ProjectFileLoadOptions, OldFilesGetTheFifthFieldSet)
{
    StoredLoadOptions o{};
    for (size_t i = 0; i < o.size(); ++i)
        o[i] = uint8_t(i + 100);
    ProjectOutStream out;
    writeLoadOptions(out, o);
    ASSERT_EQ(out.size(), 32u);
    for (int32_t version : {25, 26}) {
        StoredLoadOptions r{};
        ProjectInStream in(out.bytes().data(), out.size());
        ASSERT_TRUE(readLoadOptions(in, version, r));
        int32_t fifth = 0;
        std::memcpy(&fifth, r.data() + 16, 4);
        EXPECT_EQ(fifth, version < 26 ? 1 : at<int32_t>(out.bytes(), 16)) << version;
        EXPECT_EQ(r[0], 100);
    }
}

TEST(ProjectFileHistory, RecordsTakeTheirSizesAndUnknownTypesNothing)
{
    StoredHistory h;
    h.records.push_back(record(0, {90}));
    // Bytes 8 to 15 hold the double 1.0 as two int32 halves, the low half first; the int32 1
    // follows at byte 16.
    h.records.push_back(record(1, {0, 0, 0x3FF00000, 1, 0}));
    h.records.push_back(record(2, {1, 2, 3, 4, 5, 6, 7, 8}));
    h.records.push_back(record(3, {640, 480}));
    // Type 4 varies in size: its first value counts the bytes after the 12-byte head, here 3,
    // which makes 15 in all.
    std::vector<uint8_t> filter = record(4, {3, 77});
    filter.insert(filter.end(), {9, 8, 7});
    h.records.push_back(filter);
    h.records.push_back(record(5, {}));
    ProjectOutStream out;
    writeHistory(out, h);
    EXPECT_EQ(out.size(), 4u + 8 + 24 + 36 + 12 + 15 + 4);
    StoredHistory r;
    ProjectInStream in(out.bytes().data(), out.size());
    ASSERT_TRUE(readHistory(in, r));
    EXPECT_EQ(r.records, h.records);
    EXPECT_TRUE(in.atEnd());

    // Three counted records, the middle of an unknown type: it takes only its
    // type, and the next record follows at once.
    ProjectOutStream odd;
    odd.writeInt32(3);
    odd.writeBytes(record(0, {180}).data(), 8);
    odd.writeInt32(9);
    odd.writeBytes(record(5, {}).data(), 4);
    ProjectInStream oin(odd.bytes().data(), odd.size());
    ASSERT_TRUE(readHistory(oin, r));
    // The unknown record is counted but not kept. The six records from the earlier read are gone
    // too, since reading replaces the list.
    EXPECT_EQ(r.unknownRecords, 1);
    ASSERT_EQ(r.records.size(), 2u);
    EXPECT_EQ(r.records[1], record(5, {}));
    EXPECT_TRUE(oin.atEnd());
}

// Appending merges as it goes: seven stored records shrink to three, since 90 + 270 is a full turn
// and two flips undo each other. The remaining records keep their order and their bytes.
TEST(ProjectFileHistory, StoredRecordsMergeIntoAnImagesHistory)
{
    StoredHistory stored;
    stored.records.push_back(record(0, {90}));
    stored.records.push_back(record(0, {270})); // a full turn: both vanish
    stored.records.push_back(record(3, {640, 480}));
    stored.records.push_back(record(5, {}));
    stored.records.push_back(record(5, {}));    // two flips cancel
    std::vector<uint8_t> filter = record(4, {2, 31});
    filter.insert(filter.end(), {0x10, 0x20});
    stored.records.push_back(filter);
    // Laid out by hand: type at 0, angle as a double at 8, an int32 at 16 and the tail from 20 to
    // 23.
    std::vector<uint8_t> rotation(24, 0);
    const int32_t type = 1, inner = 1;
    const double angle = 0.125;
    std::memcpy(rotation.data(), &type, 4);
    std::memcpy(rotation.data() + 8, &angle, 8);
    std::memcpy(rotation.data() + 16, &inner, 4);
    rotation[20] = 0x77; // the reserved tail travels with the record
    stored.records.push_back(rotation);

    ImgHistory history;
    appendStoredHistory(stored, history);
    ASSERT_EQ(history.records.size(), 3u);
    const StoredHistory back = storedHistoryOf(history);
    ASSERT_EQ(back.records.size(), 3u);
    EXPECT_EQ(back.records[0], record(3, {640, 480}));
    EXPECT_EQ(back.records[1], filter);
    EXPECT_EQ(back.records[2], rotation);

    // The file form of the stored records is the history's own stored form.
    ProjectOutStream ours;
    writeHistory(ours, back);
    std::ostringstream theirs(std::ios::binary);
    history.write(theirs);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ours.bytes().data()), ours.size()), theirs.str());
}

// Counts and lengths are checked against what the file can still supply. In the last case a type 2
// record needs 36 bytes with its type, but only 16 are there.
TEST(ProjectFileHistory, HostileCountsAndLengthsFail)
{
    auto file = [](std::initializer_list<int32_t> values) {
        ProjectOutStream out;
        for (int32_t v : values)
            out.writeInt32(v);
        return out.bytes();
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"count beyond the file", file({1000000, 5})},
        {"negative count", file({-1})},
        {"filter length beyond the file", file({1, 4, 1000, 7, 1, 2})},
        {"negative filter length", file({1, 4, -8, 7})},
        {"filter longer than any parameter block", file({1, 4, kMaxFilterBlockBytes + 1, 7})},
        {"record cut short", file({1, 2, 1, 2, 3})},
    };
    for (const Case& c : cases) {
        StoredHistory h;
        h.records.push_back(record(5, {}));
        ProjectInStream in(c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(readHistory(in, h)) << c.name;
        EXPECT_TRUE(in.ranShort()) << c.name;
        EXPECT_EQ(h.records.size(), 1u) << c.name << ": the history is left alone";
    }
}

// A counted string is an int32 length, the bytes and a terminator. Length 0x9E7000 (10383360) is
// the first one refused: it gives an empty text and still takes the terminator, 5 bytes in all.
// One less is accepted, so there the missing bytes cause a failure and the target keeps its old
// text. A zero byte inside ends the text, but all counted bytes are consumed.
TEST(ProjectFileStrings, CountedStringLengths)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool ok;
        std::string text;
        size_t consumed;
    } cases[] = {
        {"empty", {0, 0, 0, 0, 0}, true, "", 5},
        {"plain", {3, 0, 0, 0, 'a', 'b', 'c', 0}, true, "abc", 8},
        {"stops at a zero byte", {3, 0, 0, 0, 'a', 0, 'c', 0}, true, "a", 8},
        {"negative length is empty", {0xFF, 0xFF, 0xFF, 0xFF, 0, 'x'}, true, "", 5},
        {"too long is empty", {0x00, 0x70, 0x9E, 0x00, 0, 'x'}, true, "", 5},
        {"longest accepted length beyond the file", {0xFF, 0x6F, 0x9E, 0x00, 'a'}, false, "keep", 0},
        {"missing terminator", {1, 0, 0, 0, 'a'}, false, "keep", 0},
    };
    for (const Case& c : cases) {
        std::string text = "keep";
        ProjectInStream in(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(ProjectFile::readString(in, text), c.ok) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
        if (c.ok) {
            EXPECT_EQ(in.position(), c.consumed) << c.name;
        }
    }
    ProjectOutStream out;
    writeCountedString(out, "");
    EXPECT_EQ(out.bytes(), bytesOf({0, 0, 0, 0, 0}));
}

TEST(ProjectFileLayers, RecordLayoutAndCounts)
{
    StoredLayer l;
    l.is3D = 1;
    l.yaw = 10;
    l.fov = 40;
    l.renderAngle = -3;
    l.path = "logo.png";
    ProjectOutStream out;
    writeLayers(out, {l, l});
    // A record is 1128 bytes: 104 bytes of fields, then a path field of 1024. The leading 4 in the
    // offsets below skips the count.
    ASSERT_EQ(out.size(), 4u + 2 * 1128);
    const std::vector<uint8_t>& b = out.bytes();
    EXPECT_EQ(at<int32_t>(b, 4), 1);
    EXPECT_EQ(at<double>(b, 4 + 8), 10.0);
    EXPECT_EQ(at<double>(b, 4 + 32), 40.0);
    EXPECT_EQ(at<double>(b, 4 + 96), -3.0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()) + 4 + 104), "logo.png");

    std::vector<StoredLayer> r;
    ProjectInStream in(b.data(), b.size());
    ASSERT_TRUE(readLayers(in, r));
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1].path, "logo.png");
    EXPECT_EQ(r[1].renderAngle, -3.0);

    // A count that the file cannot hold fails before anything is allocated;
    // backslashes become slashes; an unterminated path stays in its field.
    std::vector<uint8_t> many = b;
    // This count times 1128 does not fit 32 bits, so the size check must not be computed in that
    // width.
    const int32_t huge = 0x7FFFFFFF;
    std::memcpy(many.data(), &huge, 4);
    ProjectInStream hin(many.data(), many.size());
    EXPECT_FALSE(readLayers(hin, r));
    std::vector<uint8_t> one(b.begin(), b.begin() + 4 + 1128);
    one[0] = 1;
    // Fills the whole path field and leaves no terminator; the reader has to stop at 1024
    // characters rather than run past the record.
    std::memset(one.data() + 4 + 104, 'x', 1024);
    one[4 + 104 + 1] = '\\';
    ProjectInStream oin(one.data(), one.size());
    ASSERT_TRUE(readLayers(oin, r));
    EXPECT_EQ(r[0].path.size(), 1024u);
    EXPECT_EQ(r[0].path[1], '/');
}

// The full form is 44 bytes: the flag (4), eight values (32), the closed row value (4) and the
// fill colour (4). Version 4 ends after 36 bytes and version 5 after 40, so reading a later field
// from them would eat into the next section.
TEST(ProjectFileCrop, FieldsByVersion)
{
    StoredCrop c;
    c.present = true;
    for (int i = 0; i < 8; ++i)
        c.values[i] = (i + 1) * 256;
    c.closedRowValue = 17;
    c.fillColour = 0x123456;
    ProjectOutStream out;
    writeCrop(out, c);
    ASSERT_EQ(out.size(), 44u);
    struct Case {
        int32_t version;
        size_t consumed;
        int32_t closedRow;
        uint32_t fill;
    } cases[] = {{4, 36, -1, 0xFFFFFF}, {5, 40, 17, 0xFFFFFF}, {6, 44, 17, 0x123456}};
    for (const Case& k : cases) {
        StoredCrop r;
        // The -1 must survive for version 4, because the reader leaves this field as it was when
        // the file lacks it.
        r.closedRowValue = -1;
        ProjectInStream in(out.bytes().data(), out.size());
        ASSERT_TRUE(readCrop(in, k.version, r));
        EXPECT_EQ(in.position(), k.consumed);
        EXPECT_TRUE(r.present);
        EXPECT_EQ(r.values[7], 8 * 256);
        EXPECT_EQ(r.closedRowValue, k.closedRow);
        EXPECT_EQ(r.fillColour, k.fill);
    }
    ProjectOutStream none;
    writeCrop(none, StoredCrop{});
    EXPECT_EQ(none.bytes(), bytesOf({0, 0, 0, 0}));
}

// A hotspot is a fixed block of 112 bytes, six counted strings and the outline. An empty string
// still costs 5 bytes, so texts of 6 and 18 characters make 30 + 24 = 54 bytes of strings.
TEST(ProjectFileHotspots, BlockStringsAndOutline)
{
    StoredHotspot s;
    s.type = 5;
    s.x = 0.25;
    s.embeddedWidth = 0.5f;
    s.openEffect = 2;
    s.opacity2 = 30;
    s.duration = 1.5;
    s.mouseOver = true;
    s.startFrame = 4;
    s.text = "Kirche";
    s.href = "http://example.org";
    s.outline = {{0.1, 0.2}, {0.3, 0.2}, {0.3, 0.4}, {0.1, 0.4}};
    ProjectOutStream out;
    writeHotspot(out, s);
    const size_t strings = 5 * 6 + s.text.size() + s.href.size();
    ASSERT_EQ(out.size(), 112 + strings + 4 + 64) << "four outline points add 4 + 64 bytes";
    const std::vector<uint8_t>& b = out.bytes();
    EXPECT_EQ(at<int32_t>(b, 4), 0);
    EXPECT_EQ(at<double>(b, 8), 0.25);
    EXPECT_EQ(at<float>(b, 44), 0.5f);
    EXPECT_EQ(at<int32_t>(b, 68), 30);
    EXPECT_EQ(at<double>(b, 88), 1.5);
    EXPECT_EQ(at<int32_t>(b, 104), 1);
    EXPECT_EQ(at<int32_t>(b, 108), 4);

    StoredHotspot r;
    ProjectInStream in(b.data(), b.size());
    ASSERT_TRUE(readHotspot(in, 46, r));
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(r.text, "Kirche");
    EXPECT_EQ(r.href, "http://example.org");
    EXPECT_EQ(r.outline, s.outline);
    EXPECT_EQ(r.colour1, 0xFFA040) << "the block holds no shape colours";
    EXPECT_EQ(r.colour2, 0xFFFF00);

    // Version 36 has no fields from offset 64 on.
    ProjectInStream v36(b.data(), b.size());
    ASSERT_TRUE(readHotspot(v36, 36, r));
    // The earlier read left 30 and 4 in r, so the zeros show that the reader resets fields the
    // version lacks.
    EXPECT_EQ(r.opacity2, 0);
    EXPECT_EQ(r.startFrame, 0);

    // An outline count the file cannot hold fails.
    std::vector<uint8_t> damaged = b;
    // 2^28 points of 16 bytes are 2^32 bytes, which wraps to 0 in 32-bit arithmetic; a size check
    // done that way would let the count through.
    const int32_t huge = 1 << 28;
    std::memcpy(damaged.data() + 112 + strings, &huge, 4);
    ProjectInStream din(damaged.data(), damaged.size());
    EXPECT_FALSE(readHotspot(din, 46, r));
}

// A count outside the range is no error: the reader empties the list, takes just the four count
// bytes and reports success. 1024 is already outside.
TEST(ProjectFileHotspots, CountsOutsideTheRangeReadNoRecords)
{
    for (int32_t count : {0, 1024, 2000, -1}) {
        ProjectOutStream out;
        out.writeInt32(count);
        out.writeZeros(200);
        std::vector<StoredHotspot> list(1);
        ProjectInStream in(out.bytes().data(), out.size());
        ASSERT_TRUE(readHotspots(in, 46, list)) << count;
        EXPECT_TRUE(list.empty()) << count;
        EXPECT_EQ(in.position(), 4u) << count;
    }
}

TEST(ProjectFileHotspots, OlderFixedRecords)
{
    // Version 13..35: 4488 bytes.
    std::vector<uint8_t> mid(4488, 0);
    // The literal is split because a hex escape has no length limit and would take the following c
    // as another digit.
    std::memcpy(mid.data(), "Br\xFC" "cke", 6);
    std::memcpy(mid.data() + 3184, "_blank", 6);
    std::memcpy(mid.data() + 3460, "/pics/a.png", 11);
    const int32_t type = 6, colour = 0x00FF00, effect = 1;
    const double x = 0.75;
    const float width = 0.3f;
    std::memcpy(mid.data() + 3072, &type, 4);
    std::memcpy(mid.data() + 3080, &x, 8);
    std::memcpy(mid.data() + 3116, &colour, 4);
    std::memcpy(mid.data() + 3124, &width, 4);
    std::memcpy(mid.data() + 3452, &effect, 4);
    struct Case {
        int32_t version;
        const char* text;
        float embeddedWidth;
    } cases[] = {{14, "Br\xC3\xBC" "cke", 0.1f}, {24, "Br\xFC" "cke", 0.3f}};
    // Both versions read the same 4488 bytes. For version 14 the byte 0xFC is converted to UTF-8
    // and the stored width 0.3 gives way to 0.1; version 24 takes both as stored.
    for (const Case& c : cases) {
        StoredHotspot r;
        ProjectInStream in(mid.data(), mid.size());
        ASSERT_TRUE(readHotspot(in, c.version, r));
        EXPECT_EQ(r.text, c.text) << "Latin-1 before version 15";
        EXPECT_EQ(r.target, "_blank");
        EXPECT_EQ(r.bitmapPath, "/pics/a.png");
        EXPECT_EQ(r.type, 6);
        EXPECT_EQ(r.x, 0.75);
        EXPECT_EQ(r.colour1, 0x00FF00);
        EXPECT_EQ(r.colour2, 0) << "stored colour2";
        EXPECT_EQ(r.openEffect, 1);
        EXPECT_EQ(r.embeddedWidth, c.embeddedWidth);
    }

    // Up to version 12: 1144 bytes (1136 up to 4), one colour for both.
    for (int32_t version : {4, 12}) {
        std::vector<uint8_t> old(version <= 4 ? 1136 : 1144, 0);
        std::memcpy(old.data() + 256, "next.html", 9);
        std::memcpy(old.data() + 768, &type, 4);
        std::memcpy(old.data() + 812, &colour, 4);
        StoredHotspot r;
        ProjectInStream in(old.data(), old.size());
        ASSERT_TRUE(readHotspot(in, version, r));
        EXPECT_TRUE(in.atEnd()) << version;
        EXPECT_EQ(r.href, "next.html");
        EXPECT_EQ(r.colour1, 0x00FF00);
        EXPECT_EQ(r.colour2, 0x00FF00);
        // The buffer is zero apart from the three fields set above, so the 3 is supplied by the
        // reader.
        EXPECT_EQ(r.openEffect, 3);
    }
}

// The converted offset counts 1/8000 EV: 10 / 80 = 0.125 = 1000 / 8000. The record is changed in
// place, while the response, a double at byte 24, is handed back separately.
TEST(ProjectFileExposure, OldRecordConversion)
{
    OldExposureRecord rec{};
    const int32_t offset = 10, weight = 100;
    std::memcpy(rec.data(), &offset, 4);
    std::memcpy(rec.data() + 4, &weight, 4);
    double response = -1;
    // Version 38: 1/80 EV, so 10 means e = 1000 and f = 2^-0.125.
    convertOldExposureRecord(38, rec, response);
    EXPECT_EQ(at<int32_t>(std::vector<uint8_t>(rec.begin(), rec.end()), 0), 1000);
    EXPECT_EQ(at<int32_t>(std::vector<uint8_t>(rec.begin(), rec.end()), 4), 100);
    EXPECT_EQ(response, 0.0);

    // A weighted record with a response folds the weight into the offset;
    // damaged values never reach an undefined conversion.
    struct Case {
        int32_t offset, weight;
        double response;
        int32_t stored;
    } cases[] = {
        {0, 50, 2.0, int32_t(std::log2(1.0 / ((0.5 * 2.0 + 0.5) / 2.0)) * 8000.0)},
        {0, 300, 0.25, 0},                         // w g + 1 - w < 0: the logarithm is undefined
        {0x7FFFFFFF, 100, 0.0, 2147483647}, // f underflows to 0: beyond the int32 range
    };
    // In the first case w = 0.5 and g = 2: (1 + 0.5) / 2 = 0.75, and log2(1 / 0.75) * 8000, cut to
    // an integer, is 3320. In the last, the result is held at the largest int32.
    for (const Case& c : cases) {
        OldExposureRecord r{};
        std::memcpy(r.data(), &c.offset, 4);
        std::memcpy(r.data() + 4, &c.weight, 4);
        std::memcpy(r.data() + 24, &c.response, 8);
        double g = 0;
        convertOldExposureRecord(39, r, g);
        EXPECT_EQ(g, c.response);
        int32_t stored = 0;
        std::memcpy(&stored, r.data(), 4);
        EXPECT_EQ(stored, c.stored) << c.offset << " " << c.weight;
    }
}

TEST(ProjectFileExposure, LensAndExposureRecordsRoundTrip)
{
    tImageProjection p;
    p.distortion = new ZTRegistration::ImageDistortion();
    p.distortion->a = 0.01;
    p.distortion->shiftLandscape[1] = -0.2;
    p.distortion->lensType = 3;
    p.vpZ = 0.5;
    p.extra2 = 7;
    ZTRegistration::_ImgExposureParams e;
    e.exposure = 1.5;
    e.emor[4] = 0.1;
    e.whiteBalance[2] = 1.2;
    p.setExposureParams(e);
    const int32_t settings[4] = {1, 2, 3, 4};
    ProjectOutStream out;
    writeLensRecord(out, p, settings);
    ASSERT_EQ(out.size(), 4u + 64 + 4 + 64 + 16);
    // Marks where the exposure record begins, to check where the lens reader stops and to cut the
    // exposure record alone.
    const size_t lensEnd = out.size();
    writeExposureRecord(out, p);

    tImageProjection r;
    int32_t rs[4] = {};
    ProjectInStream in(out.bytes().data(), out.size());
    ASSERT_TRUE(readLensRecord(in, 46, false, r, rs));
    ASSERT_NE(r.distortion, nullptr);
    EXPECT_EQ(r.distortion->a, 0.01);
    EXPECT_EQ(r.distortion->shiftLandscape[1], -0.2);
    EXPECT_EQ(r.distortion->lensType, 3);
    EXPECT_EQ(r.vpZ, 0.5);
    EXPECT_EQ(r.extra2, 7);
    EXPECT_EQ(rs[3], 4);
    EXPECT_EQ(in.position(), lensEnd);
    ASSERT_TRUE(readExposureRecord(in, 46, r));
    EXPECT_TRUE(in.atEnd());
    ASSERT_NE(r.exposure, nullptr);
    ProjectOutStream again;
    writeLensRecord(again, r, rs);
    writeExposureRecord(again, r);
    // Writing the result again also covers stored fields that have no check of their own above.
    EXPECT_EQ(again.bytes(), out.bytes());

    // An exposure record cut short fails instead of reading on.
    ProjectInStream cut(out.bytes().data() + lensEnd, out.size() - lensEnd - 1);
    EXPECT_FALSE(readExposureRecord(cut, 46, r));
}

// The folder passed in is tried first; after that the host is asked until an answer holds the
// picture, and that folder is kept in altImagePath. An empty answer ends the search with an empty
// path.
TEST(ProjectFileExistence, MovedPicturesAreFoundThroughTheHost)
{
    testsupport::TempDir dir;
    const std::string moved = dir.file("moved");
    ASSERT_EQ(mkdir(moved.c_str(), 0755), 0);
    std::ofstream(moved + "/a.png") << "x";
    const std::wstring wmoved(moved.begin(), moved.end());

    // altImagePath is static and outlives the test, so it is cleared here and at the end to keep
    // tests independent of each other.
    ProjectFile::altImagePath.clear();
    EXPECT_EQ(ProjectFile::checkExistence(L"C:\\old\\a.png", wmoved), wmoved + L"/a.png");

    // Static variables need no capture, which lets the lambda below convert to a plain function
    // pointer.
    static std::wstring answer;
    static int asked;
    resetPanoInterface();
    panoInterface.panAlternativePath = [](const wchar_t*, wchar_t* buffer) {
        ++asked;
        // First a folder without the picture, then the right one.
        const std::wstring a = asked == 1 ? std::wstring(L"/nowhere") : answer;
        // wcsncpy pads with zeros up to 1023 characters, so the buffer has to hold at least that
        // many.
        std::wcsncpy(buffer, a.c_str(), 1023);
    };
    answer = wmoved;
    asked = 0;
    EXPECT_EQ(ProjectFile::checkExistence(L"/old/a.png", L""), wmoved + L"/a.png");
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(ProjectFile::altImagePath, wmoved);

    panoInterface.panAlternativePath = [](const wchar_t*, wchar_t* buffer) { buffer[0] = 0; };
    // altImagePath still names the moved folder, but that holds only a.png, so the search for
    // b.png comes to nothing.
    EXPECT_EQ(ProjectFile::checkExistence(L"/old/b.png", L""), L"");
    resetPanoInterface();
    ProjectFile::altImagePath.clear();
}
