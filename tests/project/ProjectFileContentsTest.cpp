/*
 * Tests the byte format of project files through writeProjectContents() and readProjectBytes(),
 * without a document or photos. sampleProject() turns a Shape into matching options and contents,
 * sampleBytes() writes them, and the tests compare, cut, patch or randomly damage the bytes and
 * read them back. Options and contents belong together: the reader fills both, and the writer
 * needs both to give the same file again.
 */
#include "project/ProjectFileContents.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>

using namespace kvl;

namespace {

// images counts the photos as stored; a closed row has one list entry more, the repeat of the
// first photo. level decides which sections sampleProject() fills.
struct Shape {
    const char* name;
    int32_t level;
    int32_t images;
    bool closedRow;
    bool imported;
};

// Returns a new[] array that starts with its own total length, so total must be at least 4.
// blob(40, 0x11) holds 36 fill bytes after the length; blob(4, 0) is a length with no content.
uint8_t* blob(int32_t total, uint8_t fill)
{
    uint8_t* b = new uint8_t[size_t(total)];
    std::memset(b, fill, size_t(total));
    std::memcpy(b, &total, 4);
    return b;
}

// A record is its 32-bit type followed directly by the 32-bit body values. historyRecord(3, {3000,
// 750}) gives 12 bytes, and an empty body leaves the 4 bytes of the type.
std::vector<uint8_t> historyRecord(int32_t type, std::initializer_list<int32_t> body)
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

// A project of the given shape with something in every section, its options
// kept consistent with what a reader derives from them.
void sampleProject(const Shape& shape, PanoramaOptions& o, ProjectContents& c)
{
    o.config.repeatFirst = shape.closedRow;
    o.config.focalLength = 18.0;
    o.config.focalSearch = 1;
    o.config.cropWidth = 6000;
    o.config.cropHeight = 1500;
    o.config.lensConfirmed = true;
    o.config.interpolation = 1;
    o.config.expMatch = true;
    o.config.converterFactor = 1600;
    o.renderScale = 0.75;
    o.lensMode = kLensStrongDistortion;
    o.focalLengthSetting = 18.0;
    o.reservedK[3] = 3.5;
    o.expMatchAmount = 0.8;
    o.maskControlPoints = true;
    o.wbMatch = true;
    o.wbGlobal[0] = 1.1;
    o.viewerSettingsBlob = blob(40, 0x11);
    o.viewerFovBlob = blob(4, 0);

    // Five photos in a closed row make six list entries. storedImageCount() takes the repeat off
    // again, so the header says five.
    const int32_t listSize = shape.images + (shape.closedRow ? 1 : 0);
    HeaderState state;
    state.level = shape.level;
    state.imported = shape.imported;
    state.sixteenBit = true;
    state.imageCount = storedImageCount(listSize, shape.closedRow);
    // The header is built from the options, so they have to be filled in before this call.
    c.header = buildHeader(o, state);
    c.settings.pixelType = 0x1000;
    c.settings.cylindrical = true;
    c.settings.flagC = true;
    c.settings.stepSetting = 3;
    c.settings.interpolation = o.config.interpolation;
    c.location.latitude = -33.86;
    c.location.hasPosition = 1;
    c.location.z = 12.0;
    c.thumbnail = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3};

    for (int32_t i = 0; i < shape.images; ++i) {
        ProjectImageRecord image;
        // Image 1 gets an absolute path and the others a bare file name, so both forms go through
        // the file.
        image.name.path = i == 1 ? "/photos/elsewhere/IMG_" + std::to_string(i) + ".CR2" : "IMG_" + std::to_string(i) + ".JPG";
        image.name.width = 4000 + i;
        image.name.height = 3000;
        image.loadOptions[0] = uint8_t(i);
        image.loadOptions[16] = 2;
        image.history.records.push_back(historyRecord(0, {90}));
        if (i % 2) {
            // The two raw bytes added below make this record 4 + 8 + 2 = 14 bytes long, so a
            // reader that counts in whole 32-bit values would lose its place.
            std::vector<uint8_t> filter = historyRecord(4, {2, 17});
            filter.insert(filter.end(), {0xAA, 0xBB});
            image.history.records.push_back(filter);
            image.history.records.push_back(historyRecord(2, {256, 512, 768, 1024, 1, 2, 3, 4}));
        }
        if (i != 2) {
            image.hasMask = true;
            image.mask.width = 37;
            image.mask.height = 5;
            // One bit a pixel with rows filled up to whole bytes: 37 pixels need 5 bytes, and 5
            // rows make 25.
            image.mask.bits.assign(5 * 5, 0);
            // The step depends on the image, 3 bytes for image 0 and 4 for image 1, so exchanged
            // masks would be noticed.
            for (size_t b = 0; b < image.mask.bits.size(); b += 3 + i)
                image.mask.bits[b] = uint8_t(0xF0 | b);
        }
        image.circularCrop.radius = 0.9 + i * 0.01;
        c.images.push_back(std::move(image));
    }
    if (shape.imported) {
        c.importedView.hfov = 360.0;
        c.importedView.verticalCentre = 0.5;
        c.importedView.firstFov = 360.0;
        c.importedView.pitch = 2.0;
        c.importedView.hasAngles = true;
    }
    if (shape.level >= 2) {
        for (int32_t i = 0; i < listSize; ++i) {
            ProjectEntryRecord e;
            e.x = 100 * i;
            e.y = -i;
            // Even entries get a distortion and odd ones keep the null pointer, so both a present
            // and an absent record are stored.
            if (i % 2 == 0) {
                e.projection->distortion = new ZTRegistration::ImageDistortion();
                e.projection->distortion->b = 0.02 * (i + 1);
                e.projection->distortion->lensType = 3;
            }
            e.projection->vpX = 0.1 * i;
            ZTRegistration::_ImgExposureParams x;
            x.exposure = 1.0 + 0.1 * i;
            x.whiteBalance[0] = 0.9;
            e.projection->setExposureParams(x);
            e.settings[0] = i;
            c.entries.push_back(std::move(e));
        }
        if (!shape.imported) {
            // Overlaps lie between neighbours, so six entries have five of them and a single entry
            // has none.
            for (int32_t k = 0; k + 1 < listSize; ++k) {
                const int32_t tiles = k % 3;
                // The tile count followed by 24 bytes a tile: k = 2 gives two tiles and 52 bytes,
                // k = 3 gives none and 4 bytes.
                std::vector<uint8_t> block(4 + 24 * size_t(tiles), uint8_t(k + 1));
                std::memcpy(block.data(), &tiles, 4);
                c.overlapTiles.push_back(block);
                c.overlapValues.push_back({k, -k});
            }
        }
        StoredLayer layer;
        layer.is3D = 1;
        layer.fov = 20;
        layer.viewAngle = 5;
        layer.path = "logo.png";
        c.layers = {layer, layer};
        c.layers[1].path = "/art/Über.png";
    }
    if (shape.level >= 3) {
        c.crop.present = true;
        // None of these is a multiple of 256 (i = 0 gives 2563), so losing the low byte would
        // show.
        for (int i = 0; i < 8; ++i)
            c.crop.values[i] = 256 * (i + 10) + 3;
        c.crop.closedRowValue = 42;
        c.crop.fillColour = 0x203040;
        c.resultHistory.records.push_back(historyRecord(5, {}));
        c.resultHistory.records.push_back(historyRecord(3, {3000, 750}));
        StoredHotspot outline;
        outline.type = 5;
        outline.text = "Tür";
        outline.info = "<b>Info</b>";
        outline.outline = {{0.1, 0.1}, {0.2, 0.1}, {0.2, 0.3}};
        StoredHotspot picture;
        picture.type = 6;
        picture.bitmapPath = ":/hotspots/1x/rings.png";
        picture.frameCount = 32;
        picture.duration = 1.28;
        c.hotspots = {outline, picture};
    }
}

// Add new shapes at the end: tests use entries 0 to 4 by index. The first two must differ in
// nothing but their level, because their file sizes are compared.
const Shape kShapes[] = {
    {"level 0", 0, 3, false, false},
    {"level 1", 1, 3, false, false},
    {"closed row of five at level 2", 2, 5, true, false},
    {"finished panorama", 3, 4, false, false},
    {"closed row at level 3", 3, 5, true, false},
    {"imported panorama", 3, 1, false, true},
    {"no images", 0, 0, false, false},
};

std::vector<uint8_t> sampleBytes(const Shape& shape)
{
    PanoramaOptions o;
    ProjectContents c;
    sampleProject(shape, o, c);
    return writeProjectContents(c, o);
}

} // namespace

TEST(ProjectFileContents, SaveLoadSaveIsByteIdentical)
{
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        const std::vector<uint8_t> first = sampleBytes(shape);
        PanoramaOptions o;
        ProjectContents c;
        ASSERT_EQ(readProjectBytes(first.data(), first.size(), o, c), kProjectReadOk);
        // A value the reader drops would be written back as its default and change the bytes. A
        // value the writer drops both times would not show here, which is why
        // ReadBackHoldsEveryField compares values.
        EXPECT_EQ(writeProjectContents(c, o), first);
        EXPECT_EQ(o.fileVersion, 46);
        // The samples make a good starting corpus for the fuzz target.
        if (const char* folder = std::getenv("ZENTREL_PROJECT_SEEDS")) {
            // The pointer difference is the shape's index, so the files are named 0.dud to 6.dud.
            std::ofstream seed(std::string(folder) + "/" + std::to_string(&shape - kShapes) + ".dud", std::ios::binary);
            seed.write(reinterpret_cast<const char*>(first.data()), std::streamsize(first.size()));
        }
    }
}

TEST(ProjectFileContents, ReadBackHoldsEveryField)
{
    PanoramaOptions wo;
    ProjectContents w;
    sampleProject(kShapes[4], wo, w);
    const std::vector<uint8_t> bytes = writeProjectContents(w, wo);

    PanoramaOptions o;
    ProjectContents c;
    ASSERT_EQ(readProjectBytes(bytes.data(), bytes.size(), o, c), kProjectReadOk);
    // Five stored images, six list entries, five overlaps.
    // The header is a packed record: copy the field before the comparison
    // binds a reference to it.
    const int32_t storedImages = c.header.imageCount;
    EXPECT_EQ(storedImages, 5);
    ASSERT_EQ(c.images.size(), 5u);
    EXPECT_EQ(c.entries.size(), 6u);
    EXPECT_EQ(c.overlapTiles.size(), 5u);
    // Overlap k was given the pair {k, -k}.
    EXPECT_EQ(c.overlapValues[4][1], -4);
    EXPECT_EQ(c.images[1].name.path, w.images[1].name.path);
    EXPECT_EQ(c.images[3].history.records, w.images[3].history.records);
    EXPECT_FALSE(c.images[2].hasMask);
    EXPECT_EQ(c.images[4].mask.bits, w.images[4].mask.bits);
    EXPECT_EQ(c.images[4].circularCrop.radius, w.images[4].circularCrop.radius);
    // Copies: the location record is packed, a reference into it is misaligned.
    EXPECT_EQ(double(c.location.latitude), -33.86);
    EXPECT_EQ(double(c.location.z), 12.0);
    EXPECT_EQ(c.thumbnail, w.thumbnail);
    EXPECT_EQ(c.settings.stepSetting, 3);
    // The sample sets the pixel type and the cylindrical flag in the settings section, not in the
    // options. The reader carries them over, and cylindrical becomes projection 1.
    EXPECT_EQ(o.pixelType, 0x1000);
    EXPECT_EQ(o.renderProjection, 1);
    EXPECT_EQ(o.lensMode, kLensStrongDistortion);
    EXPECT_EQ(o.reservedK[3], 3.5);
    EXPECT_TRUE(o.config.repeatFirst);
    EXPECT_EQ(o.config.converterFactor, 1600);
    EXPECT_EQ(o.expMatchAmount, 0.8);
    EXPECT_TRUE(o.maskControlPoints);
    EXPECT_EQ(o.wbGlobal[0], 1.1);
    ASSERT_NE(o.viewerSettingsBlob, nullptr);
    EXPECT_EQ(o.viewerSettingsBlob[39], 0x11);
    ASSERT_NE(c.entries[4].projection->distortion, nullptr);
    // Exact comparison works because the same expression gave the value and the file keeps the
    // full double.
    EXPECT_EQ(c.entries[4].projection->distortion->b, 0.02 * 5);
    EXPECT_EQ(c.entries[5].projection->vpX, 0.1 * 5);
    EXPECT_EQ(c.entries[3].projection->distortion, nullptr);
    EXPECT_EQ(c.layers[1].path, "/art/Über.png");
    EXPECT_EQ(c.crop.closedRowValue, 42);
    EXPECT_EQ(c.resultHistory.records.size(), 2u);
    ASSERT_EQ(c.hotspots.size(), 2u);
    EXPECT_EQ(c.hotspots[0].text, "Tür");
    EXPECT_EQ(c.hotspots[0].outline.size(), 3u);
    EXPECT_EQ(c.hotspots[1].bitmapPath, ":/hotspots/1x/rings.png");
}

TEST(ProjectFileContents, LevelsEndWhereTheyShould)
{
    // A level-0 file ends after the viewer blobs and reads the white balance
    // at its end without failing; adding the configuration makes level 1.
    const std::vector<uint8_t> level0 = sampleBytes(kShapes[0]);
    const std::vector<uint8_t> level1 = sampleBytes(kShapes[1]);
    // The two shapes differ just in level, so 128 bytes is the size of the stored configuration.
    EXPECT_EQ(level1.size(), level0.size() + 128);
    PanoramaOptions o;
    // The sample's own focal length is 18.0, so 77.0 can only survive if the reader leaves the
    // configuration alone.
    o.config.focalLength = 77.0;
    ProjectContents c;
    ASSERT_EQ(readProjectBytes(level0.data(), level0.size(), o, c), kProjectReadOk);
    EXPECT_EQ(o.config.focalLength, 77.0) << "level 0 keeps the configuration's defaults";
    EXPECT_FALSE(o.config.lensConfirmed);
    EXPECT_TRUE(c.entries.empty());
}

TEST(ProjectFileContents, WriterKeepsCountsTheReaderDerives)
{
    // Entries and overlaps follow from the header and the configuration; a
    // caller that hands too few or too many still gets a readable file.
    PanoramaOptions o;
    ProjectContents c;
    sampleProject(kShapes[2], o, c); // six list entries, five overlaps
    // Three mismatches at once: too few entries, no overlap values, and nine tile blocks for five
    // overlaps.
    c.entries.resize(2);
    c.overlapValues.clear();
    c.overlapTiles.resize(9);
    const std::vector<uint8_t> bytes = writeProjectContents(c, o);
    PanoramaOptions ro;
    ProjectContents r;
    ASSERT_EQ(readProjectBytes(bytes.data(), bytes.size(), ro, r), kProjectReadOk);
    EXPECT_EQ(r.entries.size(), 6u);
    EXPECT_EQ(r.entries[1].x, 100);
    // The sample had 500 here. The entry was cut off above, so the writer filled the gap with a
    // default record.
    EXPECT_EQ(r.entries[5].x, 0);
    EXPECT_EQ(r.overlapTiles.size(), 5u);
    EXPECT_EQ(r.overlapValues.size(), 5u);
}

TEST(ProjectFileContents, PathsTheReaderWouldRefuseStopTheSave)
{
    PanoramaOptions o;
    ProjectContents c;
    sampleProject(kShapes[0], o, c);
    EXPECT_TRUE(contentsCanBeStored(c));
    // The slash and 1022 letters make 1023 bytes, the longest path the reader takes.
    c.images[1].name.path = "/" + std::string(1022, 'a');
    EXPECT_TRUE(contentsCanBeStored(c)) << "1023 bytes still fit";
    std::vector<uint8_t> bytes = writeProjectContents(c, o);
    PanoramaOptions r;
    ProjectContents rc;
    EXPECT_EQ(readProjectBytes(bytes.data(), bytes.size(), r, rc), kProjectReadOk);

    c.images[1].name.path += "a";
    EXPECT_FALSE(contentsCanBeStored(c));
    bytes = writeProjectContents(c, o);
    // The writer does not refuse the path itself, so contentsCanBeStored() has to be asked before
    // writing.
    EXPECT_EQ(readProjectBytes(bytes.data(), bytes.size(), r, rc), kProjectReadError) << "why the save must stop";
    // The explicit length keeps the zero byte inside the string; a plain literal would end after
    // the first letter.
    c.images[1].name.path = std::string("a\0b", 3);
    EXPECT_FALSE(contentsCanBeStored(c));
}

TEST(ProjectFileContents, FlagByteBBitZeroIsNoValidProject)
{
    std::vector<uint8_t> bytes = sampleBytes(kShapes[0]);
    bytes[9] |= kFlagBInvalid;
    PanoramaOptions o;
    ProjectContents c;
    EXPECT_EQ(readProjectBytes(bytes.data(), bytes.size(), o, c), kProjectNotValid);
    // Cleared again so that the version alone, one above the 46 that is written, causes the second
    // refusal.
    bytes[9] &= uint8_t(~kFlagBInvalid);
    bytes[4] = 47;
    EXPECT_EQ(readProjectBytes(bytes.data(), bytes.size(), o, c), kProjectNotValid);
}

TEST(ProjectFileContents, EveryTruncationIsAReadError)
{
    for (const Shape& shape : kShapes) {
        if (shape.level < 3)
            continue; // lower levels legitimately end early
        SCOPED_TRACE(shape.name);
        const std::vector<uint8_t> bytes = sampleBytes(shape);
        // Up to one byte short of the whole file. Below 16 bytes the header itself is incomplete,
        // which gives the other code.
        for (size_t n = 0; n < bytes.size(); ++n) {
            PanoramaOptions o;
            ProjectContents c;
            const int result = readProjectBytes(bytes.data(), n, o, c);
            ASSERT_EQ(result, n < 16 ? kProjectNotValid : kProjectReadError) << "length " << n;
        }
    }
}

TEST(ProjectFileContents, HostileCountsFailWithAReadError)
{
    // count-overflow: each count in turn set to the largest int32 and to -1.
    PanoramaOptions wo;
    ProjectContents w;
    sampleProject(kShapes[3], wo, w);
    const std::vector<uint8_t> good = writeProjectContents(w, wo);
    struct Case {
        const char* name;
        size_t offset;
    } cases[] = {
        {"image count", 12},
        {"thumbnail length", 16 + 256 + 135 + 168},
    };
    for (const Case& k : cases) {
        // The largest int32 overflows when multiplied, -1 is negative, and 1 << 24 is a plausible
        // number that far exceeds what the file holds.
        for (int32_t value : {0x7FFFFFFF, -1, 1 << 24}) {
            std::vector<uint8_t> bytes = good;
            std::memcpy(bytes.data() + k.offset, &value, 4);
            PanoramaOptions o;
            ProjectContents c;
            EXPECT_EQ(readProjectBytes(bytes.data(), bytes.size(), o, c), kProjectReadError) << k.name << " " << value;
        }
    }
}

// Random damage to real files of every shape: the reader must answer with one
// of its codes, and what it accepts must write and read back again.
TEST(ProjectFileContents, MutatedFilesNeverCrashTheReader)
{
    std::vector<std::vector<uint8_t>> seeds;
    for (const Shape& shape : kShapes)
        seeds.push_back(sampleBytes(shape));
    const int32_t interesting[] = {0, 1, -1, 3, 4, 0x7F, 0xFF, 1023, 1024, 0x7FFFFFFF, int32_t(0x80000000),
                                   1 << 16, 1 << 24, 10383359, 10383360};
    // The C++ standard fixes this generator's sequence, so a seed gives the same numbers
    // everywhere; a distribution class in place of % would lose that.
    std::mt19937 rng(20261212);
    // A fixed number of runs keeps the test repeatable (a few seconds).
    constexpr int kRuns = 10000;
    int runs = 0, accepted = 0;
    for (; runs < kRuns; ) {
        std::vector<uint8_t> bytes = seeds[rng() % seeds.size()];
        const int mutations = 1 + int(rng() % 6);
        // The size check also stops the damage once a cut has left 16 bytes or less, which keeps
        // the modulus below above zero.
        for (int m = 0; m < mutations && bytes.size() > 16; ++m) {
            const size_t at = 4 + rng() % (bytes.size() - 4); // keep the magic
            switch (rng() % 6) {
            case 0: bytes[at] ^= uint8_t(1u << (rng() % 8)); break;
            case 1: bytes[at] = uint8_t(rng()); break;
            case 2:
                if (at + 4 <= bytes.size()) {
                    const int32_t v = interesting[rng() % (sizeof interesting / sizeof *interesting)];
                    std::memcpy(bytes.data() + at, &v, 4);
                }
                break;
            case 3: bytes.resize(at); break;
            case 4: bytes.insert(bytes.begin() + long(at), size_t(1 + rng() % 40), uint8_t(rng())); break;
            case 5: bytes.erase(bytes.begin() + long(at), bytes.begin() + long(std::min(bytes.size(), at + 1 + rng() % 40))); break;
            }
        }
        if (rng() % 3 == 0 && bytes.size() > 4)
            bytes[4] = uint8_t(rng() % 47); // any readable version
        PanoramaOptions o;
        ProjectContents c;
        const int result = readProjectBytes(bytes.data(), bytes.size(), o, c);
        ASSERT_TRUE(result == kProjectReadOk || result == kProjectNotValid || result == kProjectReadError)
            << "run " << runs << " answered " << result;
        if (result == kProjectReadOk) {
            ++accepted;
            // The writer stores the current version and leaves out what the reader skipped, so
            // this file may differ from the damaged one and is only required to read.
            const std::vector<uint8_t> again = writeProjectContents(c, o);
            PanoramaOptions o2;
            ProjectContents c2;
            ASSERT_EQ(readProjectBytes(again.data(), again.size(), o2, c2), kProjectReadOk) << "run " << runs;
        }
        ++runs;
    }
    EXPECT_GT(accepted, 0) << "some damage must leave a readable file";
    RecordProperty("runs", runs);
    RecordProperty("accepted", accepted);
}
