/*
 * Exercises ExifInfo as a store of tags, as the owner of one raw EXIF block, and as the code that
 * stamps a software name into that block. The tag tests fill a store through addTag or addExifTag
 * and read it back; some getters remember their first answer, so the order of filling and asking
 * matters. The block tests build a small TIFF with TiffBytes, wrap it with rawExifBlock, and pass
 * it to stampSoftwareName directly or hand a kvl::palloc copy to a store for adjustSoftwareName. A
 * wrapped block starts with a two-byte big-endian length and has its TIFF at byte 8, so TIFF
 * offset 200 is block offset 208. The last two tests write image files and compare what exiftool
 * reads from them.
 */
#include "imageio/ExifInfo.h"

#include "core/HostInterface.h"
#include "support/JpegExifWriter.h"
#include "modules/ModuleHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <random>

using kvl::ExifInfo;
using testsupport::TiffBytes;

namespace {

// Goes through addExifTag, so a second call with the same id on one store replaces the value and
// numbers of the first tag with that id instead of appending another.
void addTag(ExifInfo& e, int id, const char* value, std::initializer_list<unsigned> numbers = {})
{
    // Numbers not given stay zero, so {50} arrives as 50, 0, 0, 0, 0, 0. The list may hold at most
    // six values, because the loop below does not check the index.
    unsigned n[6] = {0, 0, 0, 0, 0, 0};
    int i = 0;
    for (unsigned v : numbers)
        n[i++] = v;
    e.addExifTag(id, "tag", value, n);
}

unsigned floatBits(float f)
{
    // Copying the bytes keeps the bit pattern where a cast would convert the value: 300.0f becomes
    // 0x43960000, not 300.
    unsigned u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Text at a position of a raw block (block offsets, not TIFF offsets).
std::string textAt(const std::vector<uint8_t>& block, size_t at, size_t n)
{
    return std::string(block.begin() + long(at), block.begin() + long(at + n));
}

} // namespace

TEST(ExifInfoTags, AddReplacesTheFirstTagWithTheIdAndKeepsItsName)
{
    ExifInfo e;
    e.addExifTag(271, "first", "A", nullptr);
    // Pushed straight into the vector because addExifTag would overwrite the existing tag 271 and
    // leave only one.
    e.tags.push_back(e.tags[0]); // a second tag with the same id, as a module may report it
    e.tags[1].name = "second";
    unsigned n[6] = {1, 2, 3, 4, 5, 6};
    // The new value and numbers land in the first match while its old name stays, and the second
    // tag with the id is left alone.
    e.addExifTag(271, "renamed", "B", n);
    ASSERT_EQ(e.tagCount(), 2);
    EXPECT_EQ(e.tags[0].name, "first");
    EXPECT_EQ(e.tags[0].value, "B");
    EXPECT_EQ(e.tags[0].numbers[5], 6u);
    EXPECT_EQ(e.tags[1].value, "A");

    // Removal also takes just the first match, so the tag named "second" moves up to index 0.
    e.removeExifTag(271);
    ASSERT_EQ(e.tagCount(), 1);
    EXPECT_EQ(e.tags[0].name, "second");
    e.removeExifTag(999); // absent: nothing happens
    EXPECT_EQ(e.tagCount(), 1);
}

TEST(ExifInfoTags, FocalLengthSkipsZeroPartsAndCachesTheFirstAnswer)
{
    ExifInfo e;
    addTag(e, kvl::exifTagFocalLength, "", {50, 0});
    addTag(e, kvl::exifTagFocalLength, "", {35, 2});
    double f = -1;
    // The answer is numerator over denominator, here 35 / 2 = 17.5.
    ASSERT_TRUE(e.getFocalLength(&f));
    EXPECT_DOUBLE_EQ(f, 17.5);
    // A null output pointer gives false even though a focal length was found a moment ago.
    EXPECT_FALSE(e.getFocalLength(nullptr));

    ExifInfo late;
    // Asking an empty store fixes the outcome as "none". Code that fills a store therefore has to
    // add the focal length before anything asks for it.
    EXPECT_FALSE(late.getFocalLength(&f));
    addTag(late, kvl::exifTagFocalLength, "", {24, 1});
    EXPECT_FALSE(late.getFocalLength(&f)) << "the first answer is cached";

    ExifInfo e35;
    addTag(e35, kvl::exifTagFocalLength35, "", {0});
    addTag(e35, kvl::exifTagFocalLength35, "", {28});
    ASSERT_TRUE(e35.get35mmFilmFocalLength(&f));
    EXPECT_DOUBLE_EQ(f, 28.0);
}

TEST(ExifInfoTags, MakeAndModelNeedBothAndCacheTheOutcome)
{
    ExifInfo both;
    // Model goes in before make to show that the lookup does not depend on the order of the tags.
    addTag(both, kvl::exifTagModel, "EOS 300D DIGITAL");
    addTag(both, kvl::exifTagMake, "Canon");
    std::string make, model;
    both.getExifMakeModel(&make, &model);
    EXPECT_EQ(make, "Canon");
    EXPECT_EQ(model, "EOS 300D DIGITAL");
    std::string make2, model2;
    // Fresh strings show that the second call delivers both texts again and does not rely on what
    // the first call left in its outputs.
    both.getExifMakeModel(&make2, &model2);
    EXPECT_EQ(make2 + "/" + model2, "Canon/EOS 300D DIGITAL");

    ExifInfo makeOnly;
    addTag(makeOnly, kvl::exifTagMake, "NIKON");
    // The strings start with known text so that an output that was not written can be told from
    // one that was.
    std::string m = "old", d = "old";
    makeOnly.getExifMakeModel(&m, &d);
    EXPECT_EQ(m, "NIKON");
    EXPECT_EQ(d, "old");
    std::string m2 = "keep", d2 = "keep";
    // With the model absent, the first call still delivered the make, but the remembered outcome
    // is a failure, so this repeat writes neither string.
    makeOnly.getExifMakeModel(&m2, &d2);
    EXPECT_EQ(m2 + d2, "keepkeep");
}

// A rational may carry two integers or the bit patterns of two floats. Read as integers, the float
// pair 0x43960000 / 0x3F800000 would give about 1.06 instead of 300, so the getter has to
// recognise the second form. A zero denominator counts as no resolution.
TEST(ExifInfoTags, XResolutionReadsIntegerAndFloatRationals)
{
    const struct {
        unsigned num, den;
        bool found;
        double expected;
    } cases[] = {
        {300, 1, true, 300.0},
        {floatBits(300.0f), floatBits(1.0f), true, 300.0},
        {720, 2, true, 360.0},
        {300, 0, false, 0.0},
    };
    for (const auto& c : cases) {
        ExifInfo e;
        addTag(e, kvl::exifTagXResolution, "", {c.num, c.den});
        // An impossible resolution as the starting value: if it is still -7 after a false return,
        // the getter left its output alone.
        double r = -7;
        EXPECT_EQ(e.getXResolution(r), c.found) << c.num << "/" << c.den;
        EXPECT_DOUBLE_EQ(r, c.found ? c.expected : -7.0);
    }
}

// The number is parsed from index 1 on, skipping blanks and stopping at the first character that
// is not a digit: "# 8 rotated" gives 8, and "xy" has no digits and gives 0. The return value
// tells only whether the tag is there, so callers can get true without a usable orientation.
TEST(ExifInfoTags, OrientationIsReadFromTheSecondCharacterOn)
{
    const struct {
        const char* text;
        bool present;
        int expected;
    } cases[] = {
        {"6", true, -1},   // too short: true, output untouched
        {"#6", true, 6},
        {"# 8 rotated", true, 8},
        {"xy", true, 0},
        {nullptr, false, -1},
    };
    for (const auto& c : cases) {
        ExifInfo e;
        if (c.text)
            addTag(e, kvl::exifTagOrientation, c.text);
        // Minus one cannot come from the table's texts, so it marks an output that was not
        // written.
        int o = -1;
        EXPECT_EQ(e.getOrientation(&o), c.present) << (c.text ? c.text : "(none)");
        EXPECT_EQ(o, c.expected) << (c.text ? c.text : "(none)");
    }
    ExifInfo dated;
    std::string date;
    // Unlike the focal length, a missing date is not remembered: the same store answers once the
    // tag has been added.
    EXPECT_FALSE(dated.getCreationDate(date));
    addTag(dated, kvl::exifTagDateTimeOriginal, "2024:06:01 12:00:00");
    EXPECT_TRUE(dated.getCreationDate(date));
    EXPECT_EQ(date, "2024:06:01 12:00:00");
}

namespace {

// A block with one IFD of `entries` entries whose Software entry (index
// `softwareIndex`, in IFD `softwareIfd` of a two-IFD chain when asked) has
// `count` bytes at TIFF offset 200.
struct StampCase {
    const char* what;
    bool bigEndian;
    // Size of the Software field in bytes, including its terminating zeros; it decides which name
    // fits.
    uint32_t count;
    bool secondIfd;
    bool changed;
    // Null when no name fits and the block has to stay as it was.
    const char* expected; // stamped text when changed
};

// Lays out the first IFD at TIFF offset 8 with two entries, which ends at 8 + 2 + 24 + 4 = 38, so
// the second IFD at 60 and the text at 200 do not overlap it. The offsets are fixed, and tests
// rely on the text being at 200.
std::vector<uint8_t> softwareBlock(bool be, uint32_t count, bool secondIfd, uint16_t type = 2)
{
    TiffBytes t(be);
    t.header(8);
    const size_t ifd0 = 8, ifd1 = 60;
    t.u16(ifd0, 2);
    // Four bytes fit into the entry itself, so this value is stored inline and not as an offset.
    t.entry(ifd0, 0, 271, 2, 4, 0x41424300);
    // When Software belongs in the second IFD, this entry becomes tag 272 with the same count and
    // offset, so the search has to pass over it and follow the link.
    t.entry(ifd0, 1, secondIfd ? 272 : 305, type, count, 200);
    t.u32(ifd0 + 2 + 24, secondIfd ? uint32_t(ifd1) : 0);
    if (secondIfd) {
        t.u16(ifd1, 1);
        t.entry(ifd1, 0, 305, type, count, 200);
        t.u32(ifd1 + 2 + 12, 0);
    }
    // One character fewer than the count leaves the last byte for the terminating zero; the check
    // keeps a count of 0 from wrapping around.
    t.text(200, std::string(count ? count - 1 : 0, 'c'));
    t.u16(200 + count + 16, 0); // room behind the field
    return testsupport::rawExifBlock(t.bytes());
}

} // namespace

// The long name is taken when the field has at least its length plus two bytes, otherwise the
// short name under the same rule, otherwise nothing is written. The cases sit on both sides of
// each limit: a field of longLen + 1 bytes gets the short name, and one of shortLen + 1 bytes is
// left alone.
TEST(ExifInfoSoftware, StampChoosesTheTextThatFitsWithTwoZeros)
{
    const size_t longLen = std::strlen(kvl::kSoftwareNameLong);
    const size_t shortLen = std::strlen(kvl::kSoftwareNameShort);
    const StampCase cases[] = {
        {"long field, II", false, 40, false, true, kvl::kSoftwareNameLong},
        {"long field, MM", true, 40, false, true, kvl::kSoftwareNameLong},
        {"exactly long + 2", false, uint32_t(longLen + 2), false, true, kvl::kSoftwareNameLong},
        {"one short of long + 2", true, uint32_t(longLen + 1), false, true, kvl::kSoftwareNameShort},
        {"exactly short + 2", false, uint32_t(shortLen + 2), false, true, kvl::kSoftwareNameShort},
        {"one short of short + 2", false, uint32_t(shortLen + 1), false, false, nullptr},
        {"in the second IFD", true, 32, true, true, kvl::kSoftwareNameLong},
    };
    for (const StampCase& c : cases) {
        std::vector<uint8_t> block = softwareBlock(c.bigEndian, c.count, c.secondIfd);
        const std::vector<uint8_t> before = block;
        EXPECT_EQ(ExifInfo::stampSoftwareName(block.data(), block.size()), c.changed) << c.what;
        if (!c.changed) {
            EXPECT_EQ(block, before) << c.what;
            continue;
        }
        const size_t at = 8 + 200, n = std::strlen(c.expected);
        EXPECT_EQ(textAt(block, at, n), c.expected) << c.what;
        // The whole rest of the field must be zero, not just two bytes, so that no tail of the old
        // text survives behind a shorter name.
        EXPECT_EQ(textAt(block, at + n, c.count - n), std::string(c.count - n, '\0')) << c.what;
        // Nothing outside the field moves.
        for (size_t i = 0; i < block.size(); ++i)
            if (i < at || i >= at + c.count)
                ASSERT_EQ(block[i], before[i]) << c.what << " byte " << i;
    }
}

TEST(ExifInfoSoftware, MalformedAndHostileBlocksAreLeftUnchanged)
{
    struct Hostile {
        const char* what;
        std::vector<uint8_t> block;
    };
    std::vector<Hostile> cases;
    // Builds a well-formed block with one Software entry of 20 bytes (19 characters and a zero)
    // and applies the edit last, so that the edit overwrites finished fields. TIFF offsets used by
    // the edits: 8 entry count, 10 tag, 12 type, 14 value count, 18 value offset, 22 link to the
    // next IFD.
    auto make = [](auto edit, bool be = false) {
        TiffBytes t(be);
        t.header(8);
        t.u16(8, 1);
        t.entry(8, 0, 305, 2, 20, 100);
        t.u32(8 + 14, 0);
        t.text(100, "Camera firmware 1.0");
        edit(t);
        return testsupport::rawExifBlock(t.bytes());
    };
    cases.push_back({"not ASCII", make([](TiffBytes& t) { t.u16(8 + 4, 7); })});
    cases.push_back({"value offset far behind the block", make([](TiffBytes& t) { t.u32(8 + 10, 60000); })});
    // The field would span 110 to 130, while the text written at 100 ends the data around 120.
    cases.push_back({"value runs past the end", make([](TiffBytes& t) { t.u32(8 + 10, 110); })});
    // In 32 bits, 100 + 0xFFFFFFF0 wraps to 84, which looks like an end inside the block.
    cases.push_back({"huge count", make([](TiffBytes& t) { t.u32(8 + 6, 0xFFFFFFF0u); })});
    // Here the sum wraps as well: 0xFFFFFFF8 + 64 gives 56 in 32 bits, so a bounds check on the
    // plain sum would accept it.
    cases.push_back({"offset wraps around", make([](TiffBytes& t) {
                         t.u32(8 + 6, 64);
                         t.u32(8 + 10, 0xFFFFFFF8u);
                     })});
    // A field at 8 to 28 would put the name over the entry count and the entry that describes it.
    cases.push_back({"value covers its own entry", make([](TiffBytes& t) { t.u32(8 + 10, 8); })});
    cases.push_back({"value inside the header", make([](TiffBytes& t) { t.u32(8 + 10, 2); })});
    // Entry 0 is turned into tag 271 so that the search does not stop at a Software entry before
    // the count of 5000, or 60000 bytes of entries, comes into play.
    cases.push_back({"entry count beyond the block", make([](TiffBytes& t) {
                         t.u16(8, 5000);
                         t.entry(8, 0, 271, 2, 20, 100);
                     })});
    cases.push_back({"first IFD beyond the block", make([](TiffBytes& t) { t.u32(4, 4000); })});
    // The low 16 bits of 65544 are 8, the offset of the real IFD, so cutting the offset to 16 bits
    // would find a valid directory.
    cases.push_back({"first IFD of 65536 or more", make([](TiffBytes& t) { t.u32(4, 65536 + 8); })});
    cases.push_back({"first entry count zero", make([](TiffBytes& t) { t.u16(8, 0); })});
    // With no Software tag to end the search, only a guard against loops does. The next case needs
    // the same for a cycle of two, 8 to 40 and back to 8.
    cases.push_back({"IFD links to itself", make([](TiffBytes& t) {
                         t.entry(8, 0, 271, 2, 20, 100);
                         t.u32(8 + 14, 8);
                     })});
    cases.push_back({"two IFDs link to each other", make([](TiffBytes& t) {
                         t.entry(8, 0, 271, 2, 20, 100);
                         t.u32(8 + 14, 40);
                         t.u16(40, 1);
                         t.entry(40, 0, 272, 2, 20, 100);
                         t.u32(40 + 14, 8);
                     })});
    cases.push_back({"next IFD beyond the block", make([](TiffBytes& t) {
                         t.entry(8, 0, 271, 2, 20, 100);
                         t.u32(8 + 14, 0x7FFFFFFF);
                     })});
    // 0x4949 ^ 0x0101 is 0x4848, so the mark reads "HH", which is neither II nor MM.
    cases.push_back({"bad byte order", make([](TiffBytes& t) { t.u16(0, 0x4949 ^ 0x0101); })});
    // Written big-endian, 0x2A00 becomes the bytes 2A 00, the little-endian form of 42, under an
    // MM mark.
    cases.push_back({"MM with the magic of II", make([](TiffBytes& t) { t.u16(2, 0x2A00); }, true)});
    {
        std::vector<uint8_t> tiny = make([](TiffBytes&) {});
        tiny[0] = 0;
        tiny[1] = 11; // length 11: nothing to read
        cases.push_back({"length field of 11", tiny});
        std::vector<uint8_t> longer = make([](TiffBytes&) {});
        // The field now claims 65535 bytes for a much smaller buffer, so the size argument has to
        // limit the reading as well.
        longer[0] = 0xFF; // the length claims more than there is
        longer[1] = 0xFF;
        longer[24] = 0x60; // value offset 60000: inside the claimed length, past the buffer
        longer[25] = 0xEA;
        cases.push_back({"length field beyond the buffer", longer});
    }
    for (Hostile& c : cases) {
        // Exactly sized buffers: a read or write past them shows under the
        // address sanitizer; in any build the bytes must not change.
        std::vector<uint8_t> block = c.block;
        EXPECT_FALSE(ExifInfo::stampSoftwareName(block.data(), block.size())) << c.what;
        EXPECT_EQ(block, c.block) << c.what;
    }
}

TEST(ExifInfoSoftware, StoreOwnsAndStampsTheLoaderBlock)
{
    std::vector<uint8_t> block = softwareBlock(false, 24, false);
    {
        ExifInfo e;
        e.adjustSoftwareName(); // no block: nothing to do
        // The store's destructor returns the block to the host allocator, so the memory has to
        // come from kvl::palloc and must not be freed here.
        uint8_t* raw = kvl::palloc(int32_t(block.size()));
        std::memcpy(raw, block.data(), block.size());
        *e.rawExifSlot() = raw;
        e.adjustSoftwareName();
        EXPECT_EQ(textAt(std::vector<uint8_t>(raw, raw + block.size()), 208, std::strlen(kvl::kSoftwareNameLong)),
                  kvl::kSoftwareNameLong);
    } // the destructor releases the block through the host allocator
}

// A save changes the copy it writes (resolution, GPS, Software), never the
// photo's own store.
TEST(ExifInfoSoftware, ACloneOwnsItsTagsAndBlock)
{
    const std::vector<uint8_t> block = softwareBlock(false, 24, false);
    ExifInfo photo;
    photo.addExifTag(kvl::exifTagMake, "Make", "Canon", nullptr);
    uint8_t* raw = kvl::palloc(int32_t(block.size()));
    std::memcpy(raw, block.data(), block.size());
    *photo.rawExifSlot() = raw;

    std::unique_ptr<ExifInfo> copy(photo.clone());
    ASSERT_NE(copy->rawExif, nullptr);
    // Two stores holding the same pointer would both release it, so the clone needs memory of its
    // own.
    EXPECT_NE(copy->rawExif, photo.rawExif);
    EXPECT_EQ(std::vector<uint8_t>(copy->rawExif, copy->rawExif + block.size()), block);
    ASSERT_EQ(copy->tags.size(), 1u);
    EXPECT_EQ(copy->tags[0].value, "Canon");

    // Changes both parts of the copy, block and tags, so that anything still shared would show up
    // in the photo.
    copy->adjustSoftwareName();
    copy->addExifTag(kvl::exifTagModel, "Model", "EOS", nullptr);
    EXPECT_EQ(std::vector<uint8_t>(photo.rawExif, photo.rawExif + block.size()), block);
    EXPECT_EQ(photo.tags.size(), 1u);

    // A store without a block must clone to a null pointer and not to an empty allocation.
    ExifInfo empty;
    std::unique_ptr<ExifInfo> none(empty.clone());
    EXPECT_EQ(none->rawExif, nullptr);
    EXPECT_TRUE(none->tags.empty());
}

// Random damage to well-formed blocks: the stamp must never touch a byte
// outside the block's own length, and must leave the block alone whenever
// it reports no change.
TEST(ExifInfoSoftware, MutatedBlocksNeverWriteOutsideTheirLength)
{
    std::vector<std::vector<uint8_t>> seeds;
    for (bool be : {false, true})
        for (bool second : {false, true})
            seeds.push_back(softwareBlock(be, 30, second));
    // A fifth starting block with several tags, laid out by tiffFromTags instead of the fixed
    // offsets of softwareBlock.
    ExifInfo camera;
    addTag(camera, kvl::exifTagMake, "Canon");
    addTag(camera, kvl::exifTagModel, "Canon EOS 300D DIGITAL");
    addTag(camera, kvl::exifTagSoftware, "Firmware Version 1.1.1");
    addTag(camera, kvl::exifTagFocalLength, "", {18, 1});
    seeds.push_back(testsupport::rawExifBlock(testsupport::tiffFromTags(camera, true)));

    // A fixed seed repeats the same sequence of damage, so a reported run number can be
    // reproduced.
    std::mt19937 rng(20240611);
    const auto start = std::chrono::steady_clock::now();
    int runs = 0, stamped = 0;
    for (; runs < 200000; ++runs) {
        std::vector<uint8_t> block = seeds[rng() % seeds.size()];
        const int edits = 1 + int(rng() % 4);
        for (int k = 0; k < edits; ++k) {
            const size_t at = rng() % block.size();
            switch (rng() % 4) {
            case 0: block[at] ^= uint8_t(1u << (rng() % 8)); break;
            case 1: block[at] = uint8_t(rng()); break;
            case 2: // a plausible or absurd 16-bit number
                block[at] = uint8_t(rng() % 3 == 0 ? 0xFF : 0);
                if (at + 1 < block.size())
                    block[at + 1] = uint8_t(rng());
                break;
            // The new size lies between 1 and the old size, so the block never becomes empty and
            // the remainders by block.size() stay valid.
            default: block.resize(1 + rng() % block.size()); break; // truncation
            }
        }
        const std::vector<uint8_t> before = block;
        // Taken after the edits, since these may have changed the length bytes themselves. A block
        // of one byte has no length field and counts as 0.
        const size_t declared = block.size() >= 2 ? (size_t(block[0]) << 8 | block[1]) : 0;
        const bool changed = ExifInfo::stampSoftwareName(block.data(), block.size());
        if (!changed) {
            ASSERT_EQ(block, before) << "run " << runs;
            continue;
        }
        ++stamped;
        // The first 16 bytes are the 8 in front of the TIFF and its 8-byte header, which no stamp
        // may alter. The upper limit is the declared length, which can be smaller than the buffer.
        for (size_t i = 0; i < block.size(); ++i)
            if (block[i] != before[i])
                ASSERT_TRUE(i >= 16 && i < declared) << "run " << runs << " byte " << i;
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(3))
            break;
    }
    // Without one stamped block the range check above would never have run and the test would pass
    // without proving anything.
    EXPECT_GT(stamped, 0) << "the mutations should keep some blocks well-formed";
    RecordProperty("mutations", runs);
}

// What the store writes must read back in an independent EXIF reader.
TEST(ExifInfoFiles, ExiftoolReadsTheStampedBlockAndTheTagsBack)
{
    if (!testsupport::exiftoolAvailable())
        GTEST_SKIP() << "exiftool is not installed";
    for (bool be : {false, true}) {
        ExifInfo e;
        addTag(e, kvl::exifTagMake, "Canon");
        addTag(e, kvl::exifTagModel, "Canon EOS 300D DIGITAL");
        // With 29 characters the field has room for the long name and its two zeros, which the
        // check on Software expects.
        addTag(e, kvl::exifTagSoftware, "Camera firmware 1.0.2 build 7");
        addTag(e, kvl::exifTagOrientation, "", {6});
        addTag(e, kvl::exifTagXResolution, "", {300, 1});
        addTag(e, kvl::exifTagDateTimeOriginal, "2024:06:01 12:34:56");
        addTag(e, kvl::exifTagFocalLength, "", {185, 10});
        addTag(e, kvl::exifTagFocalLength35, "", {29});
        std::vector<uint8_t> block = testsupport::rawExifBlock(testsupport::tiffFromTags(e, be));
        uint8_t* raw = kvl::palloc(int32_t(block.size()));
        std::memcpy(raw, block.data(), block.size());
        e.rawExif = raw;
        e.adjustSoftwareName();
        // The stamp changed the store's memory, not the vector, so the bytes are fetched back
        // before the file is written.
        block.assign(raw, raw + block.size());

        const std::string path = testsupport::testFilePath(be ? "stamp-mm.jpg" : "stamp-ii.jpg");
        ASSERT_TRUE(testsupport::writeJpegWithMetadata(path, block, ""));
        auto tags = testsupport::exiftoolRead(
            path, {"Software", "Make", "Model", "Orientation", "XResolution", "DateTimeOriginal", "FocalLength",
                   "FocalLengthIn35mmFormat"});
        EXPECT_EQ(tags["Software"], kvl::kSoftwareNameLong);
        EXPECT_EQ(tags["Make"], "Canon");
        EXPECT_EQ(tags["Model"], "Canon EOS 300D DIGITAL");
        EXPECT_EQ(tags["Orientation"], "6");
        EXPECT_EQ(tags["XResolution"], "300");
        EXPECT_EQ(tags["DateTimeOriginal"], "2024:06:01 12:34:56");
        // 185 / 10, stored as a rational.
        EXPECT_EQ(tags["FocalLength"], "18.5");
        EXPECT_EQ(tags["FocalLengthIn35mmFormat"], "29");
    }
}

// The tags of the store as our TIFF module writes them, read by an
// independent EXIF reader.
TEST(ExifInfoFiles, ExiftoolReadsTheMainTagsFromATiff)
{
    if (!testsupport::exiftoolAvailable())
        GTEST_SKIP() << "exiftool is not installed";
    harness::ExifStore e;
    addTag(e, kvl::exifTagMake, "NIKON CORPORATION");
    addTag(e, kvl::exifTagModel, "NIKON D70");
    addTag(e, kvl::exifTagSoftware, kvl::kSoftwareNameLong);
    addTag(e, kvl::exifTagOrientation, "", {1});
    addTag(e, kvl::exifTagDateTimeOriginal, "2024:06:01 12:34:56");
    addTag(e, kvl::exifTagFocalLength, "", {185, 10});
    const std::string path = testsupport::testFilePath("tags.tif");
    auto image = harness::pattern(9, 7, 4, false);
    harness::SaveOptions o;
    o.exif = &e;
    // No XResolution tag is added to this store, so the 240 that exiftool reports has to come from
    // this option.
    o.dpi = 240.0;
    harness::Host& host = harness::host();
    ASSERT_TRUE(harness::save(host.formats, host.formats.tiffId, harness::widen(path), *image, o));
    auto tags = testsupport::exiftoolRead(
        path, {"Software", "Make", "Model", "Orientation", "XResolution", "DateTimeOriginal", "FocalLength"});
    EXPECT_EQ(tags["Software"], kvl::kSoftwareNameLong);
    EXPECT_EQ(tags["Make"], "NIKON CORPORATION");
    EXPECT_EQ(tags["Model"], "NIKON D70");
    EXPECT_EQ(tags["Orientation"], "1");
    EXPECT_EQ(tags["XResolution"], "240");
    EXPECT_EQ(tags["DateTimeOriginal"], "2024:06:01 12:34:56");
    EXPECT_EQ(tags["FocalLength"], "18.5");
}
