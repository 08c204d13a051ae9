/*
 * Pins down the bytes of the project file's fixed-size parts and what their readers make of them
 * in older versions. Most tests fill a structure, write it through a ProjectOutStream, check the
 * size or the bytes at known offsets, then read the same bytes back through a ProjectInStream
 * under a chosen version number. Destinations are often seeded with odd values first, so that a
 * field the reader leaves alone can be told from one it sets. The tests share no state, and a
 * failing offset or size here means that existing project files would be read differently.
 */
#include "project/ProjectFileSections.h"

#include "project/ProjectFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

using namespace kvl;

namespace {

// Goes through writeHeader so that the tests compare the bytes as stored in the file, not the
// memory layout of pano_header, which may hold padding.
std::vector<uint8_t> headerBytes(const pano_header& h)
{
    ProjectOutStream out;
    writeHeader(out, h);
    return out.bytes();
}

} // namespace

TEST(ProjectFileHeader, FlagBytesFollowTheOptions)
{
    PanoramaOptions o;
    // The header has room for one interpolation bit only, 0x02 of flag byte A. A 3 therefore just
    // sets the bit, and a reader that has nothing but the header gets 1 back.
    o.config.interpolation = 3;
    o.fillGaps = 1;
    o.fillColour = 0x102030;
    o.adaptiveBlending = true;
    o.focalWarningDone = true;
    o.autoOptimize = true;
    o.optimizeModeR = 1;
    o.optimizeModeF = 2;
    o.workMegapixels = 24;
    HeaderState state;
    state.level = 2;
    state.oldAlignment = true;
    state.imported = true;
    state.sixteenBit = true;
    state.document = true;
    state.imageCount = 5;
    const std::vector<uint8_t> b = headerBytes(buildHeader(o, state));
    // Sixteen bytes in all. The work megapixels (24) sit in byte 6, the flag bytes 8 and 9 come to
    // 0xCF and 0x66, and the image count 5 fills bytes 12 to 15, low byte first.
    const std::vector<uint8_t> expected = {'P', 'A', 'P', 'F', 46, 2, 24, 0, 0x01 | 0x02 | 0x04 | 0x08 | 0x40 | 0x80,
                                           0x02 | 0x04 | 0x20 | 0x40, 0, 0, 5, 0, 0, 0};
    EXPECT_EQ(b, expected);

    // White fill colour with fillGaps 1 sets no bit; fillGaps 2 sets 0x10.
    o.fillColour = 0xFFFFFF;
    // The mask 0x18 covers both gap filling bits: 0x08, which the coloured fill above had set, and
    // 0x10.
    EXPECT_EQ(buildHeader(o, state).flagsA & 0x18, 0);
    o.fillGaps = 2;
    EXPECT_EQ(buildHeader(o, state).flagsA & 0x18, 0x10);
}

TEST(ProjectFileHeader, ReaderTakesTheFlagsByVersion)
{
    // Each row gives raw header bytes and the options they must produce. In the second row flag
    // byte A is 0x13: bit 0x02 gives interpolation 1 and bit 0x10 gives fillGaps 2, while flag
    // byte B with 0x02 alone turns adaptive blending on and leaves the focal warning open.
    struct Case {
        uint8_t version, flagsA, flagsB, megapixels;
        bool focalWarning, adaptive;
        uint8_t interpolation, workMegapixels;
        int32_t fillGaps;
    } cases[] = {
        {46, 0x01, 0x04, 12, true, false, 0, 12, 0},
        {46, 0x03 | 0x10, 0x02, 255, false, true, 1, 255, 2}, // focal warning bit clear
        {10, 0x01 | 0x08, 0x00, 12, true, false, 0, 200, 1},  // up to 10: warning counts as done
        {12, 0x01, 0x00, 12, false, false, 0, 200, 0},        // byte 6 used from 13 only
    };
    for (const Case& c : cases) {
        PanoramaOptions o;
        // 200 appears in no header of the table, so finding it afterwards proves that the reader
        // ignored byte 6, as it must for versions 10 and 12.
        o.workMegapixels = 200;
        o.fillGaps = 0;
        pano_header h;
        h.version = c.version;
        h.flagsA = c.flagsA;
        h.flagsB = c.flagsB;
        h.workMegapixels = c.megapixels;
        applyHeaderToOptions(h, o);
        // The cast makes the trace print a number; a uint8_t would be printed as a character.
        SCOPED_TRACE(int(c.version));
        EXPECT_EQ(o.fileVersion, c.version);
        EXPECT_EQ(o.focalWarningDone, c.focalWarning);
        EXPECT_EQ(o.adaptiveBlending, c.adaptive);
        EXPECT_EQ(o.config.interpolation, c.interpolation);
        EXPECT_EQ(o.workMegapixels, c.workMegapixels);
        EXPECT_EQ(o.fillGaps, c.fillGaps);
    }
}

TEST(ProjectFileHeader, LevelAndStoredCounts)
{
    // The strongest condition decides the level. With the other arguments off, a first argument of
    // 0, 10 and 12 gives 0, 2 and 3, while a non-zero second or a true third argument lifts even a
    // lower value to 3.
    EXPECT_EQ(projectLevel(12, 0, false, false), 3);
    EXPECT_EQ(projectLevel(10, 1, false, false), 3);
    EXPECT_EQ(projectLevel(5, 0, true, false), 3);
    EXPECT_EQ(projectLevel(10, 0, false, false), 2);
    EXPECT_EQ(projectLevel(9, 0, false, true), 1);
    EXPECT_EQ(projectLevel(0, 0, false, false), 0);

    EXPECT_EQ(storedImageCount(1, true), 1) << "a single image is never a repeat";
    // A repeated first image is left out of the stored count, so six list entries are stored as 5.
    // listEntryCount below has to undo exactly this, or the reader would expect the wrong number
    // of records.
    EXPECT_EQ(storedImageCount(6, true), 5);
    EXPECT_EQ(storedImageCount(6, false), 6);
    EXPECT_EQ(storedImageCount(0, true), 0) << "an empty list never stores a negative count";

    PanoramaOptions o;
    o.config.repeatFirst = true;
    pano_header h;
    h.imageCount = 5;
    EXPECT_EQ(listEntryCount(h, o), 6);
    // The imported flag switches the extra entry off even though repeatFirst is still set, so the
    // stored 5 is the whole list.
    h.flagsA |= kFlagAImported;
    EXPECT_EQ(listEntryCount(h, o), 5);
    // Assigning instead of or-ing drops the imported flag again, so the result of 1 comes from the
    // count itself: a single image has no repeat to add back.
    h.flagsA = kFlagAAlways;
    h.imageCount = 1;
    EXPECT_EQ(listEntryCount(h, o), 1);
}

TEST(ProjectFileHeader, IsProjectAcceptsVersionsBelow47)
{
    testsupport::TempDir dir;
    // The check needs the four magic bytes plus the version byte. Five bytes are therefore enough
    // for "oldest", and "four bytes" fails although its magic is right.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool project;
    } cases[] = {
        {"current", {'P', 'A', 'P', 'F', 46, 0, 0, 0}, true},
        {"oldest", {'P', 'A', 'P', 'F', 0}, true},
        {"too new", {'P', 'A', 'P', 'F', 47, 0, 0, 0}, false},
        {"four bytes", {'P', 'A', 'P', 'F'}, false},
        {"wrong magic", {'P', 'A', 'P', 'G', 46}, false},
        {"empty", {}, false},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file(std::string(c.name) + ".dud");
        // The stream is a temporary that is destroyed at the end of this statement, which flushes
        // and closes the file before isProject opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size());
        // Widening the path character by character is only right for ASCII, so the names in the
        // table have to stay ASCII.
        EXPECT_EQ(ProjectFile::isProject(std::wstring(path.begin(), path.end())), c.project) << c.name;
    }
    EXPECT_FALSE(ProjectFile::isProject(dir.wpath() + L"absent.dud"));
}

TEST(ProjectFileSettings, PixelTypeBitsAndFlags)
{
    // The pixel type is coded in bits 0x01 and 0x80 of the first byte, which together tell four
    // types apart: neither bit, the low one, the high one, or both. A type outside these four
    // cannot survive a round trip and comes back as 4.
    struct Case {
        int32_t pixelType;
        uint8_t word;
        int32_t readBack;
    } cases[] = {
        {4, 0x00, 4}, {0x1000, 0x01, 0x1000}, {0x400000, 0x80, 0x400000}, {0x100000, 0x81, 0x100000},
        {0x2000, 0x00, 4}, // any other pixel type is stored as 8-bit
    };
    for (const Case& c : cases) {
        SettingsBlock s;
        s.pixelType = c.pixelType;
        ProjectOutStream out;
        writeSettingsBlock(out, s);
        // The block has a fixed size of 256 bytes whatever it holds. The assertion also stops the
        // test before it indexes into a shorter buffer.
        ASSERT_EQ(out.size(), 256u);
        EXPECT_EQ(out.bytes()[0], c.word);
        ProjectInStream in(out.bytes().data(), out.size());
        SettingsBlock r;
        ASSERT_TRUE(readSettingsBlock(in, 46, r));
        EXPECT_EQ(r.pixelType, c.readBack);
    }

    SettingsBlock s;
    // The six flags take the bits 0x02 to 0x40, which add up to 0x7E. Bits 0x01 and 0x80 belong to
    // the pixel type and stay clear here.
    s.cylindrical = s.oldLensModel = s.flagC = s.flagF = s.lensFixed = s.vignettingFixed = true;
    s.stepSetting = 0x01020304;
    s.interpolation = 2;
    ProjectOutStream out;
    writeSettingsBlock(out, s);
    EXPECT_EQ(out.bytes()[0], 0x7E);
    // Integers are stored low byte first, so 0x01020304 begins with 0x04.
    EXPECT_EQ(out.bytes()[4], 0x04);
    EXPECT_EQ(out.bytes()[8], 2);
    // The rest of the block is unused and has to be written as zeros.
    for (size_t i = 9; i < 256; ++i)
        ASSERT_EQ(out.bytes()[i], 0) << i;

    // The step setting counts from version 32, the interpolation from 40.
    struct VersionCase {
        int32_t version, step;
        uint8_t interpolation;
    } versions[] = {{31, -1, 9}, {32, 0x01020304, 9}, {40, 0x01020304, 2}};
    for (const VersionCase& v : versions) {
        ProjectInStream in(out.bytes().data(), out.size());
        SettingsBlock r;
        // -1 and 9 differ from the stored values, so they remain only where the version tells the
        // reader to ignore the field. The bytes are the same for all three versions; only the
        // version number passed in changes.
        r.stepSetting = -1;
        r.interpolation = 9;
        ASSERT_TRUE(readSettingsBlock(in, v.version, r));
        EXPECT_EQ(r.stepSetting, v.step) << v.version;
        EXPECT_EQ(r.interpolation, v.interpolation) << v.version;
        // The flags do not depend on these version limits and must be read even at 31.
        EXPECT_TRUE(r.cylindrical && r.oldLensModel && r.flagC && r.flagF && r.lensFixed && r.vignettingFixed);
    }
}

TEST(ProjectFileLocation, ShortBlockOfOldVersionsClearsThePlanarPart)
{
    LocationInformation loc;
    loc.longitude = 151.2;
    loc.altitudeEdited = 1;
    loc.x = 3.0;
    loc.hasXY = 1;
    loc.z = -2.0;
    ProjectOutStream out;
    writeLocationBlock(out, loc);
    ASSERT_EQ(out.size(), 135u);

    // Versions 30 to 36 have a 107-byte block, later ones 135 bytes, and 29 has none. The seed of
    // 7.0 separates the outcomes for x: it stays 7.0 when no block is read, becomes 0.0 after a
    // short block and 3.0 after a full one. A short block must not leave a stale position behind.
    struct Case {
        int32_t version;
        size_t consumed;
        double x;
    } cases[] = {{29, 0, 7.0}, {30, 107, 0.0}, {36, 107, 0.0}, {37, 135, 3.0}};
    for (const Case& c : cases) {
        LocationInformation r;
        r.x = 7.0;
        ProjectInStream in(out.bytes().data(), out.size());
        ASSERT_TRUE(readLocationBlock(in, c.version, r));
        EXPECT_EQ(in.position(), c.consumed) << c.version;
        EXPECT_EQ(double(r.x), c.x) << c.version;
        if (c.version >= 30) {
            EXPECT_EQ(double(r.longitude), 151.2);
            EXPECT_EQ(r.altitudeEdited, 1);
        }
    }
}

TEST(ProjectFileOptions, ValuesPresentByVersion)
{
    PanoramaOptions o;
    o.renderScale = 0.5;
    o.falloffMode = 3;
    o.falloffParam = 1.5;
    o.rewarpParam = 2.5;
    o.falloffModeMr = 4;
    // The value in memory is 128, but the file uses its own small numbers for the lens mode, so
    // the writer has to translate it.
    o.lensMode = kLensStrongDistortion;
    o.barrelDistortion = 7;
    o.lensModeMr = 2;
    o.reservedI = 9;
    for (int i = 0; i < 4; ++i)
        o.reservedJ[i] = 10 + i;
    for (int i = 0; i < 9; ++i)
        o.reservedK[i] = 20 + i;
    o.focalLengthSetting = 35.0;
    o.focalSearchSetting = 2;
    ProjectOutStream out;
    writeOptionValues(out, o);
    ASSERT_EQ(out.size(), 168u);
    int32_t storedLens = 0;
    // Offset 32 follows the render scale (8 bytes), the falloff mode (4), two doubles (16) and
    // falloffModeMr (4). memcpy is used because values in the byte buffer need not be aligned for
    // their type.
    std::memcpy(&storedLens, out.bytes().data() + 32, 4);
    EXPECT_EQ(storedLens, 2) << "128 is stored as 2";
    double firstK = 0;
    // Offset 84 is 32 plus four integers, the four doubles of reservedJ and one more integer: 32 +
    // 16 + 32 + 4.
    std::memcpy(&firstK, out.bytes().data() + 84, 8);
    EXPECT_EQ(firstK, 28.0) << "reservedK starts with element 8";

    // The sizes grow with the fields: 20 bytes at version 7, 36 more at 8, 76 more at 9, 24 more
    // at 11 and 12 more at 17, which gives the 168 of the current writer.
    struct Case {
        int32_t version;
        size_t consumed;
    } cases[] = {{6, 0}, {7, 20}, {8, 56}, {9, 132}, {11, 156}, {16, 156}, {17, 168}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // Only the fields of the version, in order: build that file.
        ProjectOutStream file;
        // The render scale arrived later than the falloff fields but stands before them, so the
        // reader has to go by version at each position and cannot treat new fields as appended.
        if (c.version >= 11)
            file.writeDouble(0.5);
        if (c.version >= 7) {
            file.writeInt32(3);
            file.writeDouble(1.5);
            file.writeDouble(2.5);
        }
        if (c.version >= 11)
            for (int32_t v : {4, 4, 7, 2}) // stored 4 reads as 3
                file.writeInt32(v);
        if (c.version >= 8) {
            file.writeInt32(0);
            for (int i = 0; i < 4; ++i)
                file.writeDouble(10 + i);
        }
        if (c.version >= 9) {
            file.writeInt32(0);
            // The nine values are stored in this shuffled order. Each one is 20 plus its index, so
            // the check further down shows that the reader put every value back in its own place.
            for (int i : {8, 2, 3, 6, 0, 1, 4, 5, 7})
                file.writeDouble(20 + i);
        }
        if (c.version >= 17) {
            file.writeDouble(35.0);
            file.writeInt32(2);
        }
        EXPECT_EQ(file.size(), c.consumed);
        PanoramaOptions r;
        // Below version 17 the file has no focal settings and the reader copies these two from the
        // configuration, hence the 50.0 and 1 expected at the end. The configuration has to be
        // filled before the call.
        r.config.focalLength = 50.0;
        r.config.focalSearch = 1;
        r.reservedI = 5;
        ProjectInStream in(file.bytes().data(), file.size());
        ASSERT_TRUE(readOptionValues(in, c.version, r));
        // Reaching the end exactly shows that the reader took every field of this version and none
        // of a later one.
        EXPECT_TRUE(in.atEnd());
        EXPECT_EQ(r.falloffMode, c.version >= 7 ? 3 : 0);
        if (c.version < 11) {
            // Both modes are set to 1 when the file is too old to hold them.
            EXPECT_EQ(r.falloffModeMr, 1);
            EXPECT_EQ(r.lensModeMr, 1);
        } else {
            EXPECT_EQ(r.lensMode, 3);
            EXPECT_EQ(r.renderScale, 0.5);
        }
        // The 5 seeded above must be overwritten by the stored 0 as soon as the field exists.
        if (c.version >= 8) {
            EXPECT_EQ(r.reservedI, 0);
        }
        if (c.version >= 9) {
            for (int i = 0; i < 9; ++i)
                EXPECT_EQ(r.reservedK[i], 20 + i);
        }
        EXPECT_EQ(r.focalLengthSetting, c.version >= 17 ? 35.0 : 50.0);
        EXPECT_EQ(r.focalSearchSetting, c.version >= 17 ? 2 : 1);
    }
}

TEST(ProjectFileBlobs, LengthsAreZeroOrAtLeastFourAndWithinTheFile)
{
    // The stored length counts its own four bytes, so 6 means two bytes of content and 4 means
    // none. Lengths of 1 to 3 are impossible, and the value is signed: four bytes of 0xFF are -1.
    // A length of 4 still yields a blob, unlike 0.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool ok;
        int32_t length; // 0: no blob
    } cases[] = {
        {"absent", {0, 0, 0, 0}, true, 0},
        {"just its length", {4, 0, 0, 0}, true, 4},
        {"with content", {6, 0, 0, 0, 0xAB, 0xCD}, true, 6},
        {"length below four", {3, 0, 0, 0}, false, 0},
        {"negative length", {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4}, false, 0},
        {"longer than the file", {0x10, 0, 0, 0, 1, 2}, false, 0},
        {"huge length", {0xFF, 0xFF, 0xFF, 0x7F, 1, 2}, false, 0},
        {"cut inside the length", {4, 0}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectInStream in(c.bytes.data(), c.bytes.size());
        // A pointer that is neither null nor valid shows that the reader sets it in every case,
        // also on failure. Were it left as it is, the delete[] below would be handed a bad
        // address.
        uint8_t* blob = reinterpret_cast<uint8_t*>(1);
        EXPECT_EQ(readViewerBlob(in, blob), c.ok);
        if (c.length == 0) {
            EXPECT_EQ(blob, nullptr);
        } else {
            ASSERT_NE(blob, nullptr);
            // The blob keeps its length in its first four bytes, which is how writeViewerBlob can
            // store it again without being told a size.
            EXPECT_EQ(std::vector<uint8_t>(blob, blob + c.length), c.bytes);
            ProjectOutStream out;
            writeViewerBlob(out, blob);
            EXPECT_EQ(out.bytes(), c.bytes);
        }
        // The caller owns the blob and has to free it with delete[]; for a null pointer that does
        // nothing.
        delete[] blob;
    }
    ProjectOutStream none;
    writeViewerBlob(none, nullptr);
    EXPECT_EQ(none.bytes(), (std::vector<uint8_t>{0, 0, 0, 0}));
}

// The configuration is stored as 128 bytes with gaps between the fields. The offsets are part of
// the file format, so a field that moves breaks the reading of every existing project.
TEST(ProjectFileStitchConfig, FieldsAtTheirStoredOffsets)
{
    _panoconfig c;
    c.repeatFirst = true;
    c.focalLength = 17.5;
    c.spherical = true;
    c.useConverter = true;
    c.focalSearch = 2;
    c.reservedB = -3;
    c.converterFactor = 1400;
    c.cropWidth = 4000;
    c.expCorr = true;
    c.autoWhiteLevel = 250;
    c.autoExposureFactor = 0.25;
    c.lensConfirmed = true;
    c.legacyDistortion = -12;
    c.interpolation = 3;
    ProjectOutStream out;
    writeStitchConfig(out, c);
    const std::vector<uint8_t>& b = out.bytes();
    ASSERT_EQ(b.size(), 128u);
    // Compares as many bytes as the type of the value has. The casts in the calls are therefore
    // needed: a plain -3 would read four bytes at 60 and take in the converter factor at 62 as
    // well.
    auto at = [&](size_t offset, auto value) {
        decltype(value) v;
        std::memcpy(&v, b.data() + offset, sizeof v);
        return v == value;
    };
    EXPECT_EQ(b[0], 1);
    EXPECT_TRUE(at(8, 17.5));
    EXPECT_EQ(b[40], 1);
    EXPECT_EQ(b[43], 1);
    EXPECT_TRUE(at(44, int32_t(2)));
    EXPECT_TRUE(at(60, int16_t(-3)));
    EXPECT_TRUE(at(62, uint16_t(1400)));
    EXPECT_TRUE(at(64, 4000.0));
    EXPECT_EQ(b[97], 1);
    EXPECT_TRUE(at(104, int32_t(250)));
    EXPECT_TRUE(at(112, 0.25));
    EXPECT_EQ(b[120], 1);
    EXPECT_TRUE(at(124, int16_t(-12)));
    EXPECT_EQ(b[126], 0) << "padding";
    EXPECT_EQ(b[127], 3) << "interpolation is the last byte";
    // The gaps must be written as zeros, not as whatever memory held, so that equal settings give
    // equal files.
    for (size_t pad : {1, 7, 98, 99, 108, 111, 123})
        EXPECT_EQ(b[pad], 0) << pad;

    _panoconfig r;
    ProjectInStream in(b.data(), b.size());
    ASSERT_TRUE(readStitchConfig(in, r));
    // Writing the result once more and comparing all the bytes also covers the fields that have no
    // check of their own above.
    ProjectOutStream again;
    writeStitchConfig(again, r);
    EXPECT_EQ(again.bytes(), b);
}

TEST(ProjectFileStitchConfig, ReaderCorrectsOldVersions)
{
    _panoconfig c;
    c.useExif = true;
    c.useConverter = true;
    c.converterFactor = 1500;
    c.legacyLensFlag = true;
    c.legacyDistortion = 40;
    c.focalLength = 24.0;
    c.focalSearch = 1;
    // No row below expects this 5. Before version 40 bit 0x02 of flag byte A decides, and from 40
    // the value already in the options stays, so the settings block has to be read before the
    // configuration.
    c.interpolation = 5;
    ProjectOutStream out;
    writeStitchConfig(out, c);

    // One file is read as five versions. At version 1 Exif and converter are reset, the factor to
    // 1000; up to 10 the legacy fields give lens mode 1 and barrel 40; later versions keep the 7
    // and 3 set in the options before the call.
    struct Case {
        int32_t version;
        uint8_t flagsA;
        uint8_t interpolationBefore;
        bool useExif;
        int32_t lensMode, barrel;
        double focalLengthSetting;
        uint8_t interpolation;
    } cases[] = {
        {1, 0x03, 0, false, 1, 40, 24.0, 1},  // up to 1: converter off; up to 10: legacy lens
        {10, 0x01, 0, true, 1, 40, 24.0, 0},
        {16, 0x01, 0, true, 7, 3, 24.0, 0},   // up to 16: focal settings from the configuration
        {17, 0x03, 0, true, 7, 3, 99.0, 1},   // before 40 the interpolation is flag byte A's
        {40, 0x03, 2, true, 7, 3, 99.0, 2},   // from 40 what the settings block gave
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.version);
        PanoramaOptions o;
        o.lensMode = 7;
        o.barrelDistortion = 3;
        o.focalLengthSetting = 99.0;
        o.config.interpolation = k.interpolationBefore;
        ProjectInStream in(out.bytes().data(), out.size());
        ASSERT_TRUE(readStitchConfigIntoOptions(in, k.version, k.flagsA, o));
        EXPECT_EQ(o.config.useExif, k.useExif);
        EXPECT_EQ(o.config.converterFactor, k.version <= 1 ? 1000 : 1500);
        EXPECT_EQ(o.lensMode, k.lensMode);
        EXPECT_EQ(o.barrelDistortion, k.version <= 1 ? 40 : k.barrel);
        EXPECT_EQ(o.focalLengthSetting, k.focalLengthSetting);
        EXPECT_EQ(o.config.interpolation, k.interpolation);
        // These two hold for every version in the table.
        EXPECT_TRUE(o.config.lensConfirmed);
        EXPECT_FALSE(o.config.reservedC);
    }
    // A focal search of 2 (the stitch fixed its focal length) gives the
    // preset the configuration's focal length only in files that never
    // stored the preset; a later file keeps the user's own.
    c.focalSearch = 2;
    ProjectOutStream two;
    writeStitchConfig(two, c);
    for (const auto& [version, preset] : {std::pair{16, 24.0}, std::pair{17, 99.0}, std::pair{46, 99.0}}) {
        PanoramaOptions o;
        o.focalLengthSetting = 99.0;
        ProjectInStream in(two.bytes().data(), two.size());
        ASSERT_TRUE(readStitchConfigIntoOptions(in, version, 0x01, o));
        EXPECT_EQ(o.focalLengthSetting, preset) << "version " << version;
    }
}

// The block grew in two steps: versions 25 to 40 store two doubles, and the later layout adds four
// more, the angles among them, for 48 bytes. hasAngles tells the caller whether the angles came
// from the file.
TEST(ProjectFileImportedView, FieldsByVersionAndTheOldYawOrigin)
{
    ImportedView v;
    v.hfov = 360.0;
    v.verticalCentre = 0.5;
    v.firstFov = 60.0;
    v.yaw = 0.0;
    v.pitch = 1.0;
    v.roll = 2.0;
    ProjectOutStream out;
    writeImportedView(out, v);
    ASSERT_EQ(out.size(), 48u);
    // With an hfov of 360 the yaw correction for older versions is 180 - 360 / 2 = 0, so 42 and 43
    // agree here. The case after the loop uses another width to make the correction visible.
    struct Case {
        int32_t version;
        size_t consumed;
        double hfov, yaw;
        bool angles;
    } cases[] = {{24, 0, 10.0, -1.0, false}, {25, 16, 360.0, -1.0, false}, {40, 16, 360.0, -1.0, false},
                 {42, 48, 360.0, 0.0, true}, {43, 48, 360.0, 0.0, true}};
    for (const Case& c : cases) {
        ImportedView r;
        r.hfov = 10.0;
        r.yaw = -1.0;
        ProjectInStream in(out.bytes().data(), out.size());
        ASSERT_TRUE(readImportedView(in, c.version, r));
        EXPECT_EQ(in.position(), c.consumed) << c.version;
        EXPECT_EQ(r.hfov, c.hfov) << c.version;
        EXPECT_EQ(r.yaw, c.yaw) << c.version;
        EXPECT_EQ(r.hasAngles, c.angles) << c.version;
    }
    // Version 41 and 42 store the yaw with another origin.
    v.hfov = 200.0;
    v.yaw = 10.0;
    ProjectOutStream old;
    writeImportedView(old, v);
    ImportedView r;
    ProjectInStream in(old.bytes().data(), old.size());
    ASSERT_TRUE(readImportedView(in, 41, r));
    // Half of the field of view goes off and 180 degrees come on: 10 + 180 - 200 / 2 = 90.
    EXPECT_EQ(r.yaw, 10.0 + 180.0 - 100.0);
}

TEST(ProjectFileWhiteBalance, EndOfFileIsFineOnlyBelowLevelTwo)
{
    PanoramaOptions o;
    o.wbMatch = true;
    o.wbGlobal[1] = 1.25;
    ProjectOutStream out;
    writeWhiteBalance(out, o);
    ASSERT_EQ(out.size(), 26u);
    for (int32_t level : {0, 1, 2}) {
        PanoramaOptions r;
        // Stands for a file that ends before the white balance. Below level 2 this counts as
        // success and leaves the stream unmarked; from level 2 on the block is required, so the
        // read fails and ranShort reports it.
        ProjectInStream empty(nullptr, 0);
        EXPECT_EQ(readWhiteBalance(empty, 46, level, r), level < 2) << level;
        EXPECT_EQ(empty.ranShort(), level >= 2) << level;
        EXPECT_FALSE(r.wbMatch);
        ProjectInStream full(out.bytes().data(), out.size());
        ASSERT_TRUE(readWhiteBalance(full, 46, level, r));
        EXPECT_TRUE(full.atEnd());
        EXPECT_TRUE(r.wbMatch);
        EXPECT_EQ(r.wbGlobal[1], 1.25);
    }
    // Version 40 and 45 store only the global balance.
    PanoramaOptions r;
    // Skips the first two of the 26 bytes, which version 45 does not have, and leaves the three
    // doubles of the global balance.
    ProjectInStream in(out.bytes().data() + 2, 24);
    ASSERT_TRUE(readWhiteBalance(in, 45, 2, r));
    EXPECT_FALSE(r.wbMatch);
    EXPECT_EQ(r.wbGlobal[1], 1.25);
}

TEST(ProjectFileGrid, BlockLayoutAndValidation)
{
    GridBlock g;
    g.enabled = true;
    g.rows = 2;
    g.columns = 3;
    g.horizontalOverlap = 30.0;
    g.rotation = -4.5;
    g.startCorner = 3;
    g.metaData = true;
    // The last reserved byte is set to show that the reserved bytes are carried along and that
    // they end the block: index 27 lands at offset 123, so they start at 96.
    g.reserved[27] = 0x5A;
    ProjectOutStream out;
    writeGridBlock(out, g);
    ASSERT_EQ(out.size(), 124u);
    const std::vector<uint8_t>& b = out.bytes();
    double overlap = 0, rotation = 0;
    // Offset 20 is not a multiple of 8, so the doubles are copied out rather than read through a
    // pointer.
    std::memcpy(&overlap, b.data() + 20, 8);
    std::memcpy(&rotation, b.data() + 68, 8);
    EXPECT_EQ(overlap, 30.0) << "doubles are 4-byte aligned";
    EXPECT_EQ(rotation, -4.5);
    EXPECT_EQ(b[88], 3);
    EXPECT_EQ(b[92], 1);
    EXPECT_EQ(b[123], 0x5A);
    GridBlock r;
    ProjectInStream in(b.data(), b.size());
    ASSERT_TRUE(readGridBlock(in, r));
    ProjectOutStream again;
    writeGridBlock(again, r);
    EXPECT_EQ(again.bytes(), b);

    struct Case {
        const char* name;
        size_t offset;
        int32_t value;
    } bad[] = {{"no rows", 4, 0}, {"negative columns", 8, -2}, {"negative start image", 76, -1}};
    for (const Case& c : bad) {
        std::vector<uint8_t> damaged = b;
        std::memcpy(damaged.data() + c.offset, &c.value, 4);
        GridBlock kept;
        kept.rows = 7;
        ProjectInStream din(damaged.data(), damaged.size());
        EXPECT_FALSE(readGridBlock(din, kept)) << c.name;
        // A bad value is reported through the same flag as missing bytes, although the block was
        // complete, so a caller needs to check for one kind of failure only.
        EXPECT_TRUE(din.ranShort()) << c.name;
        // The block is checked before it is handed over, so a rejected one leaves the destination
        // as it was.
        EXPECT_EQ(kept.rows, 7) << c.name;
    }
}
