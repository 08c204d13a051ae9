// Saving through the registry: the parameter block of a save (resolution,
// XMP, profile, EXIF), the resolution patch of raw EXIF blocks including
// hostile ones, the bounded Software stamp, failures that must answer false,
// and the render-to-disk save with its outcomes.
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "imageio/ExifInfo.h"
#include "ImageLoadFakes.h"
#include "imageio/ImageLoading.h"
#include "imageio/ImgMetadata.h"
#include "imageio/LocationInformation.h"
#include "imageio/DiskRenderDocument.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

using namespace kvl;

namespace {

using Bytes = std::vector<uint8_t>;

// A raw EXIF block as loaders hand it over: big-endian length, "Exif\0\0",
// then a TIFF header and IFD0 with XResolution, YResolution and Software,
// followed by their values. Offsets of the values can be overridden.
struct RawExif {
    bool bigEndian = false;
    uint32_t xOffset = 0, yOffset = 0, softwareOffset = 0; // 0: where they belong
    // Offset of the directory that follows IFD0, where 0 ends the chain. A value of 8 leads back
    // to IFD0 itself.
    uint32_t nextIfd = 0;
    Bytes bytes;

    // Positions are offsets in the TIFF part, as the format itself counts them. The added 8 skips
    // the two length bytes and the six bytes of "Exif\0\0". The buffer must already have its full
    // size.
    void put16(size_t at, uint32_t v)
    {
        uint8_t* p = &bytes[8 + at];
        bigEndian ? (p[0] = uint8_t(v >> 8), p[1] = uint8_t(v)) : (p[0] = uint8_t(v), p[1] = uint8_t(v >> 8));
    }
    // Writes two halves in the chosen byte order, and put16 drops the bits above its 16. The value
    // 72 becomes 48 00 00 00 in Intel order and 00 00 00 48 in Motorola order.
    void put32(size_t at, uint32_t v)
    {
        bigEndian ? (put16(at, v >> 16), put16(at + 2, v)) : (put16(at, v), put16(at + 2, v >> 16));
    }
    uint32_t get32(size_t at) const
    {
        const uint8_t* p = &bytes[8 + at];
        // The top byte is widened to uint32_t before the shift, since a byte of 128 or more
        // shifted by 24 would not fit a signed int.
        return bigEndian ? uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]
                         : uint32_t(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0];
    }
    Bytes build()
    {
        // Header 8, IFD at 8: count, 3 entries, next offset = 8 + 2 + 36 + 4 = 50;
        // values: X at 50, Y at 58, Software text at 66 (12 bytes).
        const size_t tiff = 78;
        bytes.assign(8 + tiff, 0);
        // The length is big-endian whatever order the TIFF part uses, and it includes its own two
        // bytes: 8 + 78 = 86, stored as 0 and 86.
        bytes[0] = uint8_t((8 + tiff) >> 8), bytes[1] = uint8_t(8 + tiff);
        std::memcpy(&bytes[2], "Exif\0\0", 6);
        if (bigEndian) {
            bytes[8] = 'M', bytes[9] = 'M', bytes[10] = 0, bytes[11] = 42;
            bytes[12] = 0, bytes[13] = 0, bytes[14] = 0, bytes[15] = 8;
        } else {
            bytes[8] = 'I', bytes[9] = 'I', bytes[10] = 42, bytes[11] = 0;
            bytes[12] = 8, bytes[13] = 0, bytes[14] = 0, bytes[15] = 0;
        }
        put16(8, 3);
        auto entry = [&](int i, uint32_t tag, uint32_t type, uint32_t count, uint32_t value) {
            // Each directory entry takes 12 bytes after the two byte count, so the three start at
            // 10, 22 and 34 and end at 46, where the next offset is stored.
            size_t at = 10 + 12 * size_t(i);
            put16(at, tag), put16(at + 2, type), put32(at + 4, count), put32(at + 8, value);
        };
        // Type 5 is a rational of two 32 bit numbers, too large for the entry's value field, so
        // the field holds an offset instead. An override of 0 selects the regular place.
        entry(0, 282, 5, 1, xOffset ? xOffset : 50);
        entry(1, 283, 5, 1, yOffset ? yOffset : 58);
        entry(2, 305, 2, 12, softwareOffset ? softwareOffset : 66);
        put32(46, nextIfd);
        // Both resolutions start as 72 over 1. They are written at their regular places even when
        // an entry points elsewhere, so a skipped patch can be recognised by the 72 left there.
        put32(50, 72), put32(54, 1), put32(58, 72), put32(62, 1);
        // Eleven bytes are copied and the twelfth is still 0 from the assign above, which
        // completes the 12 bytes the entry declares.
        std::memcpy(&bytes[8 + 66], "Camera 1.0\0", 11);
        return bytes;
    }
};

} // namespace

TEST(ImageSave, ResolutionPatchOfRawExifBlocks)
{
    struct Case {
        const char* name;
        bool bigEndian;
        uint32_t xOffset, yOffset, nextIfd;
        double dpi;
        int patched;
        uint32_t x, y; // numerators afterwards
    };
    // The patch writes tenths over 10, so 254.04 dpi becomes 2540 over 10. An offset of 80 lies
    // past the 78 byte TIFF part but inside the guard bytes added below, so only the length stored
    // in the block rules it out. A bad offset costs just that one value: the other is still
    // patched and counted. The looping chain must end, and 0xfffffff0 must not wrap around in 32
    // bits.
    const Case cases[] = {
        {"Intel order", false, 0, 0, 0, 300.0, 2, 3000, 3000},
        {"Motorola order", true, 0, 0, 0, 300.0, 2, 3000, 3000},
        {"rounded in tenths", false, 0, 0, 0, 254.04, 2, 2540, 2540},
        {"value offset past the block", false, 5000, 0, 0, 300.0, 1, 72, 3000},
        {"value straddles the end", false, 80, 0, 0, 300.0, 1, 72, 3000},
        {"directory chain loops onto itself", false, 5000, 5000, 8, 300.0, 0, 72, 72},
        {"next directory past the block", false, 0, 5000, 0xfffffff0, 300.0, 1, 3000, 72},
    };
    for (const Case& c : cases) {
        RawExif raw;
        raw.bigEndian = c.bigEndian;
        raw.xOffset = c.xOffset, raw.yOffset = c.yOffset, raw.nextIfd = c.nextIfd;
        Bytes block = raw.build();
        Bytes guarded = block;
        guarded.resize(block.size() + 64, 0xAB); // bytes beyond the block's own length
        // The patch runs on the enlarged copy, and get32 reads from this member, so the checks
        // below see what was patched.
        raw.bytes = guarded;
        // The size handed over includes the 64 guard bytes. The function is thereby told that
        // there is more room than the block itself claims.
        EXPECT_EQ(exifResolutionPatch(raw.bytes.data(), raw.bytes.size(), c.dpi), c.patched) << c.name;
        EXPECT_EQ(raw.get32(50), c.x) << c.name;
        EXPECT_EQ(raw.get32(58), c.y) << c.name;
        // A changed numerator is only right together with its new denominator: 3000 over 10 is 300
        // dpi, while 3000 over the former 1 would not be.
        if (c.x != 72)
            EXPECT_EQ(raw.get32(54), 10u) << c.name;
        for (size_t i = block.size(); i < raw.bytes.size(); ++i)
            ASSERT_EQ(raw.bytes[i], 0xAB) << c.name << ": wrote past the block at " << i;
    }
    // Blocks too short or without a TIFF header are left alone.
    Bytes tiny = {0, 11, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42};
    EXPECT_EQ(exifResolutionPatch(tiny.data(), tiny.size(), 300), 0);
    RawExif bad;
    Bytes junk = bad.build();
    // Byte 10 is the low byte of the TIFF mark 42 in Intel order, behind the length, the "Exif"
    // text and the two order letters.
    junk[10] = 43;
    EXPECT_EQ(exifResolutionPatch(junk.data(), junk.size(), 300), 0);
    EXPECT_EQ(exifResolutionPatch(nullptr, 0, 300), 0);
}

TEST(ImageSave, FixedPointResolution)
{
    struct Case {
        double dpi;
        int32_t fixed;
    };
    // The result is dpi * 65536, so 0.5 gives 32768 and 72 gives 0x480000. Values that do not fit
    // 32 bits stop at the nearest limit instead of wrapping, in both directions.
    const Case cases[] = {
        {300.0, 19660800}, {72.0, 0x480000}, {0.5, 32768}, {1e9, 0x7fffffff}, {-1e9, INT32_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dpiToFixed(c.dpi), c.fixed) << c.dpi;
}

namespace {

struct SaveSetup {
    testsupport::TempDir dir;
    // A file in the test's folder; an empty name stays empty.
    std::wstring out(const char* name) const
    {
        // The name is appended directly to wpath() and widened byte by byte, which is enough for
        // the plain ASCII names used here.
        return *name ? dir.wpath() + std::wstring(name, name + std::strlen(name)) : std::wstring();
    }
    fakes::MessageBoxes boxes;
    // A single default script, so 0 is the only valid format id in tests that use this setup.
    fakes::Registry reg{{fakes::Script()}};
    PanoImage image{4, 2, pxBGRA8};
    ImgMetadata meta;
    SaveSetup()
    {
        meta.exif = new ExifInfo;
        RawExif raw;
        Bytes block = raw.build();
        // The raw block is allocated with palloc because its counterpart pfree releases it, as the
        // stamp test does when it puts in another block.
        meta.exif->rawExif = palloc(int32_t(block.size()));
        std::memcpy(meta.exif->rawExif, block.data(), block.size());
    }
};

// Reads in Intel order only, which is what RawExif builds by default and what SaveSetup stores.
uint32_t rawNumerator(const Bytes& raw, size_t tiffOffset)
{
    const uint8_t* p = &raw[8 + tiffOffset];
    return uint32_t(p[0]) | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}

} // namespace

TEST(ImageSave, BlockCarriesResolutionExifXmpAndProfile)
{
    struct Case {
        double dpi;
        bool withMetadata;
        int32_t fixed;
        uint32_t exifX;
    };
    // At 300 dpi the EXIF numerator becomes 3000 tenths. At 72 dpi the block keeps its 72 over 1,
    // where a patch would have left 720 over 10. A negative value still reaches the fixed point
    // fields as -65536 but leaves the EXIF value alone. Without metadata the 300 is not passed on
    // and the block falls back to 72 dpi.
    const Case cases[] = {
        {300.0, true, 19660800, 3000},
        {72.0, true, 0x480000, 72},
        {-1.0, true, -65536, 72},
        {300.0, false, 0x480000, 0},
    };
    for (const Case& c : cases) {
        SaveSetup s;
        s.meta.dpi = c.dpi;
        const uint8_t own[3] = {1, 2, 3};
        s.image.setProfile(own, 3);
        // The working profile differs from the image's own in length and content, so the bytes
        // that reach the module show which of the two was used.
        uint8_t working[4] = {7, 7, 7, 7};
        ASSERT_TRUE(s.reg.formats.save(&s.image, c.withMetadata ? &s.meta : nullptr, s.out("p.tif").c_str(), 0, "<x:xmpmeta/>",
                                       working, 4));
        ASSERT_EQ(fakes::state().calls.size(), 1u);
        const fakes::Call& call = fakes::state().calls[0];
        EXPECT_EQ(call.command, fcWrite);
        EXPECT_EQ(call.block.xResolution, c.fixed) << c.dpi;
        EXPECT_EQ(call.block.yResolution, c.fixed) << c.dpi;
        EXPECT_EQ(call.block.width, 4);
        EXPECT_EQ(call.block.filePixelType, 4);
        // The context is compared as the address of the base class part, which in C++ need not
        // equal the address of the whole PanoImage once it is held as an untyped pointer.
        EXPECT_EQ(call.block.saveLineContext, static_cast<tbaseImageData*>(&s.image));
        EXPECT_EQ(call.xmp, "<x:xmpmeta/>");
        EXPECT_EQ(call.icc, (Bytes{7, 7, 7, 7}));
        EXPECT_EQ(s.image.iccProfileSize, 0) << "the image's own profile is released before the write";
        if (c.withMetadata) {
            ASSERT_FALSE(call.rawExif.empty());
            EXPECT_EQ(rawNumerator(call.rawExif, 50), c.exifX) << c.dpi;
            EXPECT_EQ(call.block.exifContext, s.meta.exif);
            // The Software text is the program's own now.
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(&call.rawExif[8 + 66]), 7), "Zentrel");
        } else {
            EXPECT_TRUE(call.rawExif.empty());
        }
        EXPECT_TRUE(s.boxes.shown().empty());
    }
}

TEST(ImageSave, XmpPlaceholderAndMissingProfile)
{
    SaveSetup s;
    // "empty" is what readXMPData answers when there is no XMP. Saving that answer must not write
    // the word into the file, so it counts the same as a null text.
    ASSERT_TRUE(s.reg.formats.save(&s.image, nullptr, s.out("p.tif").c_str(), 0, "empty", nullptr, 0));
    ASSERT_TRUE(s.reg.formats.save(&s.image, nullptr, s.out("p.tif").c_str(), 0, nullptr, nullptr, 0));
    for (const fakes::Call& call : fakes::state().calls) {
        EXPECT_EQ(call.xmp, "");
        EXPECT_EQ(call.block.iccDataSlot, nullptr);
    }
}

TEST(ImageSave, SoftwareStampStaysInsideTheBlock)
{
    // The Software entry claims a value far beyond the block; the stamp must
    // neither write there nor past the block's own length.
    SaveSetup s;
    RawExif hostile;
    hostile.softwareOffset = 70; // 12 bytes from 70 run past the 78-byte TIFF part
    Bytes block = hostile.build();
    pfree(s.meta.exif->rawExif);
    // The block is followed by 32 bytes of a known pattern that belong to the allocation but not
    // to the block's stored length of 86.
    s.meta.exif->rawExif = palloc(int32_t(block.size() + 32));
    std::memcpy(s.meta.exif->rawExif, block.data(), block.size());
    std::memset(s.meta.exif->rawExif + block.size(), 0xCD, 32);
    // An entry that cannot be stamped is no reason to fail, so the save itself still has to
    // succeed.
    ASSERT_TRUE(s.reg.formats.save(&s.image, &s.meta, s.out("p.tif").c_str(), 0, nullptr, nullptr, 0));
    for (size_t i = block.size(); i < block.size() + 32; ++i)
        ASSERT_EQ(s.meta.exif->rawExif[i], 0xCD) << "stamped past the block at " << i;
}

TEST(ImageSave, FailuresAnswerFalseWithTheSaveMessage)
{
    const std::wstring message = L"Fehler: Fehler beim Speichern! Bild wurde nicht gespeichert.";
    struct Case {
        const char* name;
        const char* file; // in the test's folder; null for no path at all
        int32_t id;
        uint64_t answer;
        size_t calls;
        const char* reason; // the line above the path; null when the box names no file
    };
    // A writer that only says "failed" into a folder with room and rights
    // leaves the reason open; the path is named all the same.
    const Case cases[] = {
        {"module refuses", "p.tif", 0, 0, 1, ""},
        {"empty path", "", 0, 1, 0, nullptr},
        {"no path", nullptr, 0, 1, 0, nullptr},
        {"unknown entry", "p.tif", 7, 1, 0, nullptr},
        {"folder missing", "missing/p.tif", 0, 1, 0, "Der Ordner existiert nicht.\n"},
    };
    for (const Case& c : cases) {
        SaveSetup s;
        // Set after the setup is built, because its Registry brings in the script that is changed
        // here.
        fakes::state().scripts[0].writeAnswer = c.answer;
        const std::wstring path = c.file ? s.out(c.file) : std::wstring();
        EXPECT_FALSE(s.reg.formats.save(&s.image, nullptr, c.file ? path.c_str() : nullptr, c.id, nullptr, nullptr, 0))
            << c.name;
        EXPECT_EQ(fakes::state().calls.size(), c.calls) << c.name;
        // For the missing folder this is the message, a blank line, the reason on a line of its
        // own and then "Datei: " with the path. With an empty reason the path follows the blank
        // line directly.
        const std::wstring expected =
            c.reason ? message + L"\n\n" + std::wstring(c.reason, c.reason + std::strlen(c.reason)) + L"Datei: " + path : message;
        // Comparing the whole list also proves that exactly one box was shown.
        EXPECT_EQ(s.boxes.shown(), std::vector<std::wstring>{expected}) << c.name;
    }
    SaveSetup s;
    fakes::state().scripts[0].writeAnswer = 0;
    EXPECT_FALSE(s.reg.formats.saveAsJPEG(&s.image, s.out("t.jpg").c_str(), nullptr));
    fakes::state().scripts[0].writeAnswer = 1;
    EXPECT_TRUE(s.reg.formats.saveAsJPEG(&s.image, s.out("t.jpg").c_str(), nullptr));
    const _FormatRecord& b = fakes::state().calls.back().block;
    // saveAsJPEG takes no metadata, so the block carries 72 dpi and no EXIF context.
    EXPECT_EQ(b.xResolution, 0x480000);
    EXPECT_EQ(b.linePixelType, 4);
    EXPECT_EQ(b.exifContext, nullptr);
}

namespace {

// A document whose render stage follows a script.
class ScriptedDocument : public DiskRenderDocument {
public:
    // The two failing outcomes both return false and differ only in the result slot: RenderFails
    // sets it to 1 and CropUnset leaves it untouched. That difference decides whether the user
    // gets a message.
    enum Outcome { Rendered, RenderFails, CropUnset };
    Outcome outcome = Rendered;
    // Tells the test whether a module call was recorded, which it must know before it looks at the
    // last call.
    bool moduleCalled = false;
    bool callbackGiven = false;
    uint8_t profile[2] = {5, 6};

    bool renderToDisk(FormatEntryProc entry, _FormatRecord* block, FormatResultSlot* result, RenderedImageCallback callback,
                      bool) override
    {
        callbackGiven = callback != nullptr;
        if (outcome == CropUnset)
            return false;
        if (outcome == RenderFails) {
            *result = 1;
            return false;
        }
        // Without a file name nothing is written, yet the stage returns true with a result of 1.
        // The save as a whole still has to answer false for an empty path.
        if (!block->fileName || !*block->fileName) {
            *result = 1;
            return true;
        }
        // The module reads size and pixel types from the block, so they have to be filled in
        // before the entry is called.
        block->width = 8, block->height = 4, block->imagePixelType = block->linePixelType = 4;
        // The module answers into a 64 bit slot, while the caller of the render stage expects 32
        // bits, so the answer is narrowed after the call.
        uint64_t slot = 0;
        entry(fcWrite, block, &slot);
        moduleCalled = true;
        *result = int32_t(slot);
        return true;
    }
    LocationInformation* where = nullptr;
    LocationInformation* location() override { return where; }
    const uint8_t* workingProfileData() const override { return profile; }
    int32_t workingProfileSize() const override { return 2; }
};

} // namespace

TEST(ImageSave, RenderToDiskAnswersWhetherAFileWasWritten)
{
    struct Case {
        const char* name;
        const char* file;
        ScriptedDocument::Outcome outcome;
        uint64_t moduleAnswer;
        bool quiet;
        bool expected;
        size_t messages;
    };
    // A message appears when the crop is unset, when the module refuses and when the folder is
    // missing. An empty path and a failed render stay silent. The quiet flag takes away the
    // message but leaves the answer false.
    const Case cases[] = {
        {"written", "pano.tif", ScriptedDocument::Rendered, 1, false, true, 0},
        {"empty path", "", ScriptedDocument::Rendered, 1, false, false, 0},
        {"render failed", "pano.tif", ScriptedDocument::RenderFails, 1, false, false, 0},
        {"crop unset", "pano.tif", ScriptedDocument::CropUnset, 1, false, false, 1},
        {"crop unset, quiet", "pano.tif", ScriptedDocument::CropUnset, 1, true, false, 0},
        {"module refused", "pano.tif", ScriptedDocument::Rendered, 0, false, false, 1},
        {"module refused, quiet", "pano.tif", ScriptedDocument::Rendered, 0, true, false, 0},
        {"folder missing", "missing/pano.tif", ScriptedDocument::Rendered, 1, false, false, 1},
    };
    for (const Case& c : cases) {
        SaveSetup s;
        fakes::state().scripts[0].writeAnswer = c.moduleAnswer;
        ScriptedDocument doc;
        doc.outcome = c.outcome;
        const std::wstring path = s.out(c.file);
        EXPECT_EQ(s.reg.formats.saveDiskRenderImgAndFlash(&doc, &s.meta, path.c_str(), 0, nullptr, c.quiet), c.expected)
            << c.name;
        EXPECT_EQ(s.boxes.shown().size(), c.messages) << c.name;
        // The global name is set in each case, even when the path is empty or the save fails.
        EXPECT_EQ(DiskImageOutputFilenameShort, path) << c.name;
        if (doc.moduleCalled) {
            const fakes::Call& call = fakes::state().calls.back();
            // The bytes 5 and 6 come from the document's working profile, so this shows that the
            // render save asks the document and not the metadata for it.
            EXPECT_EQ(call.icc, (Bytes{5, 6})) << c.name;
            EXPECT_EQ(call.block.exifContext, s.meta.exif) << c.name;
            EXPECT_EQ(call.block.xResolution, 0x480000) << c.name;
        }
    }
}

TEST(ImageSave, SizeClassBoundariesOfTheSaveList)
{
    // Six savers standing for TIFF, BigTIFF, PNG, Photoshop, JPEG and the
    // large Photoshop document; the thresholds are exclusive.
    fakes::Registry reg(std::vector<fakes::Script>(6));
    ImageFormats& f = reg.formats;
    // The ids are assigned by hand to the six scripts, so an expected list such as {1, 4, 5} reads
    // as BigTIFF, JPEG and the large Photoshop document.
    f.tiffId = 0, f.bigTiffId = 1, f.pngId = 2, f.psdId = 3, f.jpegId = 4, f.psbId = 5;
    struct Case {
        int32_t w, h, bpp;
        std::vector<int32_t> allowed;
    };
    // Sizes are width * height * bytes per pixel: 15992 * 8192 * 16 is 1999 * 1048576, and one
    // more row drops PNG and Photoshop. Above 3999 MiB, or 4,193,255,424 bytes, plain TIFF goes as
    // well. A side longer than 30000 also drops PNG and Photoshop, and one longer than 65500 drops
    // JPEG. The limits themselves are still allowed.
    const Case cases[] = {
        {1000, 1000, 4, {0, 1, 2, 3, 4, 5}},
        {15992, 8192, 16, {0, 1, 2, 3, 4, 5}}, // exactly 1999 MiB
        {15992, 8193, 16, {0, 1, 4, 5}},
        {15996, 16384, 16, {0, 1, 4, 5}},      // exactly 3999 MiB
        {15996, 16385, 16, {1, 4, 5}},
        {30000, 10, 4, {0, 1, 2, 3, 4, 5}},
        {10, 30001, 4, {0, 1, 4, 5}},
        {65500, 10, 4, {0, 1, 4, 5}},
        {65501, 10, 4, {0, 1, 5}},
        {70000, 20000, 4, {1, 5}},             // 4,200,000,000 RGB bytes and a long side
    };
    for (const Case& c : cases) {
        std::vector<int32_t> listed;
        // Positions count from 1. Seven steps are enough for a full list of six plus one position
        // past its end.
        for (int32_t position = 1; position <= 7; ++position) {
            int32_t id = f.saveIndexToID(c.w, c.h, c.bpp, position);
            if (position > int32_t(c.allowed.size())) {
                // A position past the list answers BigTIFF, which is allowed in all the sizes
                // above.
                EXPECT_EQ(id, 1) << "past the list";
                break;
            }
            listed.push_back(id);
            // The two lookups must be inverse to each other. With {1, 4, 5} position 2 gives id 4,
            // and id 4 has to give position 2 again.
            EXPECT_EQ(f.saveIndex(c.w, c.h, c.bpp, id), position);
        }
        EXPECT_EQ(listed, c.allowed) << c.w << "x" << c.h << "x" << c.bpp;
    }
}

TEST(ImageSave, RenderToDiskWritesTheDocumentsLocation)
{
    SaveSetup s;
    LocationInformation where;
    where.latitude = -33.8675, where.longitude = 151.207;
    where.hasPosition = 1, where.positionEdited = 1;
    ScriptedDocument doc;
    doc.where = &where;
    ASSERT_TRUE(s.reg.formats.saveDiskRenderImgAndFlash(&doc, &s.meta, s.out("pano.jpg").c_str(), 0, nullptr, true));
    const fakes::Call& call = fakes::state().calls.back();
    // The camera's raw block gives way to the tags, which carry the position.
    EXPECT_TRUE(call.rawExif.empty());
    const _exif_tag_info* ref = s.meta.exif->findTag(1);
    const _exif_tag_info* latitude = s.meta.exif->findTag(2);
    // Both pointers are followed below, so a missing tag must stop the test here.
    ASSERT_TRUE(ref && latitude);
    // The sign goes into the reference letter and the numbers stay positive: 33.8675 degrees south
    // is 33 degrees and 0.8675 * 60 = 52.05 minutes. Degrees are at index 0 and whole minutes at
    // index 2.
    EXPECT_EQ(ref->value, "S");
    EXPECT_EQ(latitude->numbers[0], 33u);
    EXPECT_EQ(latitude->numbers[2], 52u);
}

namespace {

// A file that cannot be opened reads as an empty string, which matches neither of the expected
// contents.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Names that begin with a dot are not counted, which leaves out the entries for the folder itself
// and its parent. A folder that cannot be opened counts as 0.
int filesIn(const std::string& folder)
{
    int n = 0;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

} // namespace

// Every save hands the module a temporary beside the file (same folder, same
// extension): only a complete write takes the file's place, with the mode
// of the file it replaces; a write that fails halfway leaves the previous
// file byte for byte and no temporary behind.
TEST(ImageSave, OnlyACompleteWriteReplacesThePreviousFile)
{
    enum Saver { plain, jpeg, renderToDisk };
    struct Case {
        const char* name;
        uint64_t answer;
        bool replaced;
    };
    const Case cases[] = {{"complete", 1, true}, {"failed halfway", 0, false}};
    // The three ways to save share the same promise, so each runs through a complete and a failed
    // write.
    for (Saver saver : {plain, jpeg, renderToDisk}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "saver " << int(saver) << ", " << c.name);
            SaveSetup s;
            const std::string target = s.dir.file("pano.jpg");
            // The temporary stream closes at the end of this statement, so the old content is on
            // disk before the mode is changed and the save begins.
            std::ofstream(target, std::ios::binary) << "previous panorama";
            chmod(target.c_str(), 0640);
            // The module writes this text in both cases and only its answer differs. In the failed
            // case there is thus real output that must not reach the target.
            fakes::state().scripts[0].writes = "new panorama";
            fakes::state().scripts[0].writeAnswer = c.answer;
            const std::wstring path = s.out("pano.jpg");
            bool saved = false;
            ScriptedDocument doc;
            switch (saver) {
            case plain: saved = s.reg.formats.save(&s.image, nullptr, path.c_str(), 0, nullptr, nullptr, 0); break;
            case jpeg: saved = s.reg.formats.saveAsJPEG(&s.image, path.c_str(), nullptr); break;
            case renderToDisk:
                saved = s.reg.formats.saveDiskRenderImgAndFlash(&doc, nullptr, path.c_str(), 0, nullptr, true);
                break;
            }
            EXPECT_EQ(saved, c.replaced);
            EXPECT_EQ(readAll(target), c.replaced ? "new panorama" : "previous panorama");
            EXPECT_EQ(filesIn(s.dir.path()), 1) << "no temporary is left behind";
            struct stat st {};
            ASSERT_EQ(stat(target.c_str(), &st), 0);
            // Checked after the failure as well, where the previous file must keep its mode along
            // with its content.
            EXPECT_EQ(st.st_mode & 0777, 0640u);
            ASSERT_FALSE(fakes::state().calls.empty());
            const std::wstring written = fakes::state().calls.back().path;
            // The path recorded by the module must be the temporary and not the target, since
            // writing to the target directly would destroy the old file before the outcome is
            // known.
            EXPECT_NE(written, path);
            // Being in the same folder keeps the temporary on the same file system, where a rename
            // can replace the target in one step.
            EXPECT_EQ(written.compare(0, s.dir.wpath().size(), s.dir.wpath()), 0) << "beside the file";
            EXPECT_EQ(written.substr(written.size() - 4), L".jpg");
        }
    }
}
