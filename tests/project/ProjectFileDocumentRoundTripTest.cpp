// Whole projects through the project file: JPEG photos made by ImageMagick
// are loaded through the built modules into a document whose stitcher and
// layer list are small recording stand-ins; the project with edits, masks,
// crops, lens records, overlaps, layers, hotspots, a location, a finished
// panorama and its thumbnail is saved, loaded into a new project and saved
// again, which must give the same file. Files of old versions are crafted
// with the section codecs and read with the result codes the main window
// acts on. Skipped when ImageMagick is missing.
#include "PanoramaDocumentSupport.h"
#include "OldProjectFiles.h"

#include "core/ExposureCorrection.h"
#include "core/HostInterface.h"
#include "core/ImageDistortion.h"
#include "core/ThreadPool.h"
#include "filters/EffectRecord.h"
#include "imageio/ImageFormats.h"
#ifdef ZENTREL_FILTER_BRIDGE
#include "output/PFilters.h"
#endif
#include "core/PathUtils.h"
#include "project/Hotspots.h"
#include "project/LayerImages.h"
#include "project/ProjectFile.h"
#include "project/ProjectFileStitchAccess.h"
#include "singlerow/OldSRExposureCorrection.h"
#include "support/TempDir.h"

#include <QImage>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace kvl;

namespace {

using Bytes = std::vector<uint8_t>;
using zentrel_test::craftFile;
using zentrel_test::craftOldStitchedFile;

// The shell looks the name up without running the tool, and system() returns 0 when it is found.
bool haveTool(const char* name) { return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0; }
bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }
std::wstring wide(const std::string& s) { return Utf8ToWString(s); }

// A file that cannot be opened gives an empty result, so a caller that uses the bytes as its
// reference should first check that there are some.
Bytes fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void expectSameBytes(const Bytes& again, const Bytes& saved)
{
    // The form with four iterators stops at the end of the shorter file, so when one is the
    // beginning of the other, the offset reported is the shorter length.
    const auto diff = std::mismatch(saved.begin(), saved.end(), again.begin(), again.end());
    EXPECT_TRUE(again == saved) << "sizes " << saved.size() << " and " << again.size() << ", first difference at "
                                << (diff.first - saved.begin());
}

// A document with a stitcher that keeps what it is given and hands it back
// when the project is saved, and the real overlay layer list.
class StitchDocument : public testdoc::TestDocument, public ProjectStitchAccess {
public:
    template <class... Args>
    explicit StitchDocument(Args&&... args) : testdoc::TestDocument(std::forward<Args>(args)...)
    {
        // These two hooks are what makes the project file see a stitcher and a layer list. Tests
        // that need a document without a stitcher use TestDocument itself.
        hooks.stitch = this;
        hooks.layers = &layerStore;
    }

    bool sixteen = false;
    // Stands for the stitch: a test fills these lists before saving, and rebuildFromProject()
    // overwrites them on loading, so a second save writes what the first load delivered.
    std::vector<std::array<int32_t, 2>> placements;
    std::vector<std::vector<uint8_t>> tiles;
    std::vector<std::array<int32_t, 2>> values;
    ImportedView view;
    StoredCrop applied;
    LayerImagesStore layerStore{this};
    // The layers as the project file stores them.
    std::vector<StoredLayer> layerList()
    {
        std::vector<StoredLayer> stored;
        layerStore.storedLayers(stored);
        return stored;
    }
    // A layer of the picture at layer.path.
    void addLayer(const StoredLayer& layer) { ASSERT_TRUE(layerStore.restoreLayer(layer, wide(layer.path))); }
    // Set to false to act as a stitcher whose rebuild fails. The two members below tell a test how
    // often the loader asked for a rebuild and with which data.
    bool rebuildSucceeds = true;
    int rebuilds = 0;
    ProjectRebuild lastRebuild;

    bool worksIn16Bit() const override { return sixteen; }
    void setWorksIn16Bit(bool s) override { sixteen = s; }
    void storedPlacements(std::vector<std::array<int32_t, 2>>& p) override { p = placements; }
    void storedOverlaps(std::vector<std::vector<uint8_t>>& t, std::vector<std::array<int32_t, 2>>& v) override
    {
        t = tiles;
        v = values;
    }
    ImportedView importedView() override { return view; }
    // Marks the document as imported too, so that a loaded project saves its view again without
    // help from the test.
    void setImportedView(const ImportedView& v) override
    {
        imported = true;
        view = v;
    }
    // Draws a gradient that depends on nothing but position and size: blue grows to the right,
    // green downwards, red stays at 0x80. Two saves of the same size therefore get the same
    // thumbnail, which the byte comparison of whole files relies on.
    bool renderThumb(uint8_t* bgra, int32_t w, int32_t h) override
    {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                uint8_t* p = bgra + (size_t(y) * size_t(w) + size_t(x)) * 4;
                p[0] = uint8_t(x * 255 / w);
                p[1] = uint8_t(y * 255 / h);
                p[2] = 0x80;
                p[3] = 0;
            }
        return true;
    }
    StoredCrop appliedCrop() override { return applied; }
    bool rebuildFromProject(const ProjectRebuild& data) override
    {
        ++rebuilds;
        lastRebuild = data;
        placements = data.placements;
        tiles = data.overlapTiles;
        values = data.overlapValues;
        // The stitch lays the row out again; its crop has the stored height.
        crop[3] = crop[2] + options->config.cropHeight;
        // Stage 10 is a stitched row. A failed rebuild leaves the stage as it was, and the loader
        // answers with kProjectCancelled.
        if (rebuildSucceeds)
            state->stage = 10;
        return rebuildSucceeds;
    }
    bool restoreFinished(const StoredCrop& crop) override
    {
        // Rendering gives the document its finished panorama again.
        applied = crop;
        // The picture is 400 x 100 like the one fillProject() makes, so the finished panorama
        // keeps its 4:1 shape.
        if (!result)
            result = new PanoImage(400, 100, pxBGRA8);
        // Stage 12 is a finished panorama, so saving the loaded project writes level 3 again.
        state->stage = 12;
        return true;
    }
};

// The tile block of one overlap: its count, then 24 bytes a tile.
std::vector<uint8_t> tileBlock(int32_t count, uint8_t fill)
{
    // The fill also covers the first four bytes, which the count then replaces. tileBlock(2, 0x11)
    // is 52 bytes long and tileBlock(0, 0) is just the count.
    std::vector<uint8_t> b(4 + size_t(count) * kOverlapTileBytes, fill);
    std::memcpy(b.data(), &count, 4);
    return b;
}

// The host callbacks set in SetUp() capture nothing, so what they read and report lives at
// namespace scope. SetUp() clears it, or one test's answers would reach the next.
int32_t hostCancelled = 0;
std::wstring askedFor;
std::wstring offeredFolder;

class ProjectFileDocument : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ThreadPool::pool.start(3); }
    static void TearDownTestSuite() { ThreadPool::pool.stop(); }

    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp() at once, so oldCwd stays empty. TearDown() still runs
        // and uses that to tell whether there is a folder to go back to.
        if (!haveTool("convert"))
            GTEST_SKIP() << "ImageMagick is not installed";
        resetPanoInterface();
        hostCancelled = 0;
        askedFor.clear();
        offeredFolder.clear();
        // Answers OK without showing anything, so an error during a load or save cannot stop the
        // run to wait for a user.
        panoInterface.messageBoxError = [](const wchar_t*, const wchar_t*) { return kAnswerOk; };
        panoInterface.writeJPG2Mem = moduleWriteJPG2Mem;
        panoInterface.freeJPGMem = moduleFreeJPGMem;
        panoInterface.canceled = [] { return int(hostCancelled); };
        // Plays the user who is asked for the folder of a missing picture. askedFor keeps the last
        // path asked for, and an empty offeredFolder is copied as an empty string, which declines.
        // At most 1023 characters are copied, which leaves room for the final zero in a buffer of
        // 1024.
        panoInterface.panAlternativePath = [](const wchar_t* path, wchar_t* buffer) {
            askedFor = path;
            std::wcsncpy(buffer, offeredFolder.c_str(), 1023);
            offeredFolder.clear(); // answer once, then decline
        };
        ASSERT_TRUE(formats.setup(wide(std::string(ZENTREL_BINARY_DIR) + "/bin/io/")).ok());
        // load() changes into the project's folder, which is a temporary one. The folder is
        // remembered here so that TearDown() can leave it before it is removed.
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldCwd = cwd;
        // A static member, so a folder chosen in one test would otherwise still be searched in the
        // next.
        ProjectFile::altImagePath.clear();
    }
    void TearDown() override
    {
        if (!oldCwd.empty())
            EXPECT_EQ(chdir(oldCwd.c_str()), 0);
        Formats = nullptr;
        resetPanoInterface();
    }

    // Writes a picture of a single colour, replacing a file already at that path, and returns the
    // path so that calls can stand inside lists. The path is put between single quotes for the
    // shell, so it must not contain one.
    std::string jpeg(const std::string& path, int w, int h, const std::string& colour)
    {
        EXPECT_TRUE(run("convert -size " + std::to_string(w) + "x" + std::to_string(h) + " xc:'" + colour +
                        "' -quality 90 '" + path + "'"));
        return path;
    }

    // Ties a new single-row document to the project. The pointer returned is for looking at the
    // document; the tests do not delete it.
    template <typename Doc> Doc* newDocument(PanoramaProject& project)
    {
        auto* doc = new Doc(&project, panoSingleRow, L"Reihe");
        project.document = doc;
        return doc;
    }

    bool loadPhotos(PanoramaBase& doc, const std::vector<std::string>& paths)
    {
        std::vector<std::wstring> w;
        for (const std::string& p : paths)
            w.push_back(wide(p));
        return doc.loadImages(w, false, nullptr, 12, true);
    }

    // Opens the file as the main window does: header read and checked, the
    // project file's folder made current.
    int load(const std::string& path, PanoramaProject& project, int* level = nullptr, std::wstring* missing = nullptr,
             const wchar_t* altFolder = nullptr)
    {
        // The stream is passed on with the header already read, so the loader continues at the
        // first byte after it. It is not closed or deleted here.
        auto* in = new std::ifstream(path, std::ios::binary);
        pano_header header;
        in->read(reinterpret_cast<char*>(&header), sizeof header);
        EXPECT_TRUE(in->good() && headerIsReadable(header));
        // Photos in the project's folder are stored by name alone, so they are found through the
        // current folder. The path must therefore contain a slash.
        EXPECT_EQ(chdir(path.substr(0, path.rfind('/')).c_str()), 0);
        // Zeroed, so a load that reports nothing hands back an empty text. The level starts at -1
        // for the same reason: a loader that does not set it is noticed.
        wchar_t buffer[1024] = {};
        int lvl = -1;
        const int result = ProjectFile::loadSingleRow(in, header, &project, &lvl, buffer, altFolder);
        if (level)
            *level = lvl;
        if (missing)
            *missing = buffer;
        return result;
    }

    testsupport::TempDir dir;
    // Declared before formats, which gets their addresses, so they are built first and destroyed
    // after it.
    FormatFilterList openList, saveList;
    ImageFormats formats{&openList, &saveList};
    std::string oldCwd;
};

// Masks a band of the photo's working copy.
void setMaskOf(InputImage& image, int top)
{
    BinaryImage* mask = Mask::newBitmap(image.workImage->width, image.workImage->height);
    // Clears whole rows with their filling bytes, so the stored mask does not depend on what the
    // memory held before.
    std::memset(mask->data, 0, size_t(mask->bytesPerLine) * size_t(mask->height));
    // Thirty rows from top and columns 3 to 76, both cut off at the picture's edge: a photo of 48
    // x 32 with top 4 gets rows 4 to 31 and columns 3 to 47.
    for (int y = top; y < std::min(top + 30, mask->height); ++y)
        for (int x = 3; x < std::min(77, mask->width); ++x)
            Mask::setBit(*mask, x, y);
    image.mask.set(mask);
}
void setMask(InputImage& image) { setMaskOf(image, 10); }

// Builds a finished project of three photos with everything the file holds.
void fillProject(PanoramaProject& project, StitchDocument& doc, const std::string& elsewhere,
                 const std::string& badge)
{
    PanoramaOptions& o = project.options;
    o.renderScale = 0.75;
    o.falloffMode = 2;
    o.falloffParam = 0.3;
    o.lensMode = 128;
    o.reservedJ[2] = 4.5;
    o.reservedK[8] = -1.25;
    // A stitched project is loaded with the focal length search on, which
    // takes the focal length as its setting.
    o.config.focalLength = 17.5;
    o.focalLengthSetting = 17.5;
    o.focalSearchSetting = 1;
    o.config.interpolation = 3;
    o.config.lensConfirmed = true;
    o.config.focalSearch = 2;
    o.fillGaps = 1;
    o.fillColour = 0x102030;
    o.adaptiveBlending = true;
    o.expMatchAmount = 0.5;
    o.wbGlobal[1] = 1.125;
    o.wbMatch = true;
    o.maskControlPoints = true;
    o.pixelType = 0x1000;
    o.renderProjection = 1;
    o.lensFixed = true;
    // Stage 12 makes the save write a finished panorama, which is level 3 of the file.
    project.state.stage = 12;
    project.state.flagC = true;
    project.state.stepSetting = 3;
    doc.sixteen = true;
    // Left, right, top and bottom. Saving takes the differences as the crop size: 3990 - 10 = 3980
    // wide and 995 - 5 = 990 high.
    doc.crop[0] = 10;
    doc.crop[1] = 3990;
    doc.crop[2] = 5;
    doc.crop[3] = 995;

    // The edits go into the histories alone; the pixels in this document stay as loaded. Half a
    // turn and a flip can be replayed by the loader itself, while the filter on the third photo
    // needs the plug-in.
    doc.images[0]->history.addQuarterRotation(180);
    doc.images[1]->history.addFlip();
    const uint8_t params[5] = {1, 2, 3, 4, 5};
    doc.images[2]->history.addFilter(7, params, 5);
    setMask(*doc.images[1]);
    doc.images[2]->projection.circularCrop = {0.4, 0.6, 0.3};
    // The values depend on the photo's index, so records that come back in the wrong order fail
    // the checks: exposure is 1.0, 1.25 and 1.5, and the optimise masks are 5, 6 and 7.
    for (size_t i = 0; i < doc.images.size(); ++i) {
        tImageProjection& p = doc.images[i]->projection;
        p.vpX = 0.01 * double(i);
        p.vpZ = -0.5;
        p.distortion = new ZTRegistration::ImageDistortion();
        p.distortion->a = 0.001 * double(i + 1);
        p.distortion->lensType = 1;
        // Loading the photo may already have made this record, so it is created just when it is
        // missing.
        if (!p.exposure)
            p.exposure = new ZTRegistration::ExposureCorrection();
        p.exposure->exposure = 1.0 + 0.25 * double(i);
        doc.images[i]->optimizeMask = 0x5 + int32_t(i);
        doc.images[i]->lensGroup = int32_t(i % 2);
    }
    doc.placements = {{0, 0}, {150, 3}, {300, -2}};
    // Three photos have two overlaps, so there are two tile blocks and two value pairs for three
    // placements. The differing tile counts give blocks of different length.
    doc.tiles = {tileBlock(2, 0x11), tileBlock(1, 0x22)};
    doc.values = {{4, 5}, {6, 7}};
    // This picture lies outside the project's folder and keeps its full path in the file; the
    // badge of the second layer lies beside the project and is stored by name. The last number,
    // 0.8, is the render angle that the test reads back.
    doc.addLayer(StoredLayer{1, 10, 20, 30, 40, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, elsewhere});
    StoredLayer flat;
    flat.viewX = 0.25;
    flat.renderAngle = 1.5;
    flat.path = badge;
    doc.addLayer(flat);

    LocationInformation* location = doc.location();
    location->latitude = 47.25;
    location->longitude = -11.5;
    location->hasPosition = 1;
    location->altitude = 812.0;

    // Has the 4:1 shape of the document size of 4000 x 1000 that the test sets; the thumbnail of
    // 224 x 56 has it too.
    doc.result = new PanoImage(400, 100, pxBGRA8);
    doc.resultHistory.addFlip();
    // The crop limits of 10 and 995 from above, stored in units of 1/256 pixel.
    doc.applied.values[0] = 10 * 256;
    doc.applied.values[7] = 995 * 256;
    doc.applied.closedRowValue = 1;
    doc.applied.fillColour = 0x102030;

    hotSpotv3* outline = new hotSpotv3;
    outline->type = outline->originalType = hsOutline;
    outline->outline = new HotspotOutline;
    outline->outline->points = {{1, 2}, {30, 2}, {30, 40}, {1, 40}};
    // The two escapes are the UTF-8 bytes of one letter, written so that the text does not depend
    // on the encoding of the source.
    outline->text = "Gipfelkreuz \xc3\xbc";
    outline->href = "https://example.org/";
    outline->data5 = "daten";
    doc.hotspots->addHotspot(outline);
    // No outline is given, unlike for the hotspot before. The loader has to work the arrow's seven
    // points out from its type and box.
    hotSpotv3* arrow = new hotSpotv3;
    arrow->type = arrow->originalType = hsArrowRight;
    arrow->x = 100;
    arrow->y = 50;
    arrow->w = 20;
    arrow->h = 10;
    arrow->info = "Info";
    doc.hotspots->addHotspot(arrow);
    hotSpotv3* flare = Hotspots::createHotspot(200, 60, 64, 64, 9, 0x112233, 0x445566, 1, L"");
    // A failed ASSERT leaves this function but not the test that called it, which then goes on
    // with an incomplete project and fails at its own checks.
    ASSERT_NE(flare, nullptr);
    flare->rotate = 12.5f;
    doc.hotspots->addHotspot(flare);
    hotSpotv3* bitmap = Hotspots::createHotspot(300, 70, 16, 16, hsBitmap, 0, 0, 3, wide(badge));
    ASSERT_NE(bitmap, nullptr);
    bitmap->embedded = 1;
    bitmap->target = "_blank";
    doc.hotspots->addHotspot(bitmap);
}

TEST_F(ProjectFileDocument, AFinishedProjectSavedAndLoadedSavesToTheSameFile)
{
    // A second folder, for the picture that must not lie beside the project file.
    testsupport::TempDir other;
    const std::vector<std::string> photos = {jpeg(dir.file("a.jpg"), 200, 150, "#804020"),
                                             jpeg(dir.file("b.jpg"), 200, 150, "#2060a0"),
                                             jpeg(dir.file("c.jpg"), 200, 150, "#30c030")};
    const std::string elsewhere = jpeg(other.file("logo.jpg"), 40, 20, "#ffffff");
    const std::string badge = jpeg(dir.file("badge.jpg"), 16, 16, "#ff0000");
    const std::string file1 = dir.file("p.dud"), file2 = dir.file("q.dud");

    PanoramaProject first;
    auto* doc = newDocument<StitchDocument>(first);
    ASSERT_TRUE(loadPhotos(*doc, photos));
    ASSERT_EQ(doc->images.size(), 3u);
    fillProject(first, *doc, elsewhere, badge);
    doc->width = 4000;
    doc->height = 1000;
    first.state.modified = true;
    ASSERT_EQ(ProjectFile::saveProject(wide(file1), &first), 1);
    EXPECT_TRUE(first.state.flagB);
    EXPECT_FALSE(first.state.modified);
    EXPECT_DOUBLE_EQ(first.options.config.cropWidth, 3980.0);
    EXPECT_DOUBLE_EQ(first.options.config.cropHeight, 990.0);

    // The file as written: level 3, names without folder where they lie in
    // the project's folder, and a thumbnail of 224 x 56 in JPEG.
    const Bytes saved = fileBytes(file1);
    // Read with the codec alone first, because the loader turns stored names into full paths and
    // would hide how they were written.
    PanoramaOptions scratch;
    ProjectContents contents;
    ASSERT_EQ(readProjectBytes(saved.data(), saved.size(), scratch, contents), kProjectReadOk);
    EXPECT_EQ(contents.level(), 3);
    EXPECT_EQ(contents.header.flagsA & kFlagASixteenBit, kFlagASixteenBit);
    ASSERT_EQ(contents.images.size(), 3u);
    EXPECT_EQ(contents.images[0].name.path, "a.jpg");
    EXPECT_EQ(contents.images[0].name.width, 200);
    ASSERT_EQ(contents.layers.size(), 2u);
    EXPECT_EQ(contents.layers[0].path, elsewhere);
    EXPECT_EQ(contents.layers[1].path, "badge.jpg");
    ASSERT_FALSE(contents.thumbnail.empty());
    const QImage thumb = QImage::fromData(contents.thumbnail.data(), int(contents.thumbnail.size()), "JPG");
    EXPECT_EQ(thumb.width(), 224);
    EXPECT_EQ(thumb.height(), 56);

    PanoramaProject second;
    auto* back = newDocument<StitchDocument>(second);
    int level = -1;
    std::wstring message;
    // Without the filter plug-in the third photo's filter is not replayed:
    // the project loads whole and says so, naming the photo and the edit.
    ASSERT_EQ(load(file1, second, &level, &message), kProjectHistoryNotReplayed);
    EXPECT_NE(message.find(wide(photos[2])), std::wstring::npos) << WStringToUtf8(message);
    EXPECT_NE(message.find(L"Filter"), std::wstring::npos) << WStringToUtf8(message);
    EXPECT_EQ(level, 3);
    EXPECT_EQ(back->rebuilds, 1);
    EXPECT_TRUE(back->lastRebuild.fromProject);
    EXPECT_FALSE(back->lastRebuild.is360);
    EXPECT_TRUE(second.state.flagB);
    // The rebuild alone leads to stage 10; 12 shows that restoreFinished() ran after it.
    EXPECT_EQ(second.state.stage, 12);
    ASSERT_EQ(back->images.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back->images[i]->image->_fileInfo.path, wide(photos[i]));
        const tImageProjection& p = back->images[i]->projection;
        EXPECT_DOUBLE_EQ(p.vpX, 0.01 * double(i));
        ASSERT_NE(p.distortion, nullptr);
        EXPECT_DOUBLE_EQ(p.distortion->a, 0.001 * double(i + 1));
        // The render needs the lens's inverse, built for the photo.
        ZTRegistration::ImageDistortion built(*p.distortion);
        const PanoImage* photo = back->images[i]->image;
        // The reference is built from the loaded coefficients and the photo's size. The same
        // calculation on the same input gives the same doubles, so the tables can be compared byte
        // by byte.
        built.updateInverse(photo->width, photo->height);
        ASSERT_NE(p.distortion->inverseTable, nullptr);
        EXPECT_EQ(std::memcmp(p.distortion->inverseTable, built.inverseTable,
                              sizeof(double) * ZTRegistration::ImageDistortion::kInverseTableSize),
                  0);
        ASSERT_NE(p.exposure, nullptr);
        EXPECT_DOUBLE_EQ(p.exposure->exposure, 1.0 + 0.25 * double(i));
        EXPECT_EQ(back->images[i]->optimizeMask, 0x5 + int32_t(i));
    }
    // The filter was not replayed, but its record has to stay in the history, or the next save
    // would lose the edit.
    EXPECT_EQ(storedHistoryOf(back->images[2]->history).records, storedHistoryOf(doc->images[2]->history).records);
    ASSERT_NE(back->images[1]->mask.bitmap, nullptr);
    // setMask() starts at column 3 and row 10, so this is the first pixel set and the next line
    // checks its left neighbour, just outside the mask.
    EXPECT_TRUE(Mask::bit(*back->images[1]->mask.bitmap, 3, 10));
    EXPECT_FALSE(Mask::bit(*back->images[1]->mask.bitmap, 2, 10));
    EXPECT_EQ(back->images[0]->mask.bitmap, nullptr);
    EXPECT_DOUBLE_EQ(back->images[2]->projection.circularCrop.radius, 0.3);
    EXPECT_DOUBLE_EQ(back->location()->latitude, 47.25);
    EXPECT_DOUBLE_EQ(second.options.renderScale, 0.75);
    EXPECT_EQ(second.options.lensMode, 128);
    EXPECT_DOUBLE_EQ(second.options.reservedK[8], -1.25);
    EXPECT_EQ(second.options.config.interpolation, 3);
    EXPECT_EQ(second.options.fillColour, 0x102030u);
    EXPECT_EQ(second.state.stepSetting, 3);
    EXPECT_TRUE(second.state.flagC);
    EXPECT_TRUE(back->sixteen);
    ASSERT_EQ(back->layerList().size(), 2u);
    EXPECT_EQ(back->layerList()[0].path, elsewhere);
    EXPECT_DOUBLE_EQ(back->layerList()[0].renderAngle, 0.8);
    EXPECT_EQ(back->applied.closedRowValue, 1);
    EXPECT_EQ(back->resultHistory.records.size(), 1u);
    ASSERT_EQ(back->hotspots->list.size(), 4u);
    const hotSpotv3& o = *back->hotspots->list[0];
    EXPECT_EQ(o.text, "Gipfelkreuz \xc3\xbc");
    ASSERT_NE(o.outline, nullptr);
    EXPECT_EQ(o.outline->count(), 4);
    const hotSpotv3& a = *back->hotspots->list[1];
    ASSERT_NE(a.outline, nullptr) << "arrows get their shape back";
    EXPECT_EQ(a.outline->count(), 7);
    EXPECT_NE(back->hotspots->list[2]->picture, nullptr) << "lens flares get their icon back";
    ASSERT_NE(back->hotspots->list[3]->picture, nullptr);
    EXPECT_EQ(back->hotspots->list[3]->bitmapPath, wide(badge));

    // Every field the file holds came back: saving again gives the same bytes.
    back->width = 4000;
    back->height = 1000;
    ASSERT_EQ(ProjectFile::saveProject(wide(file2), &second), 1);
    expectSameBytes(fileBytes(file2), saved);
}

TEST_F(ProjectFileDocument, AClosedRowGetsItsRepeatOfTheFirstPhotoBack)
{
    const std::vector<std::string> photos = {jpeg(dir.file("a.jpg"), 120, 90, "#804020"),
                                             jpeg(dir.file("b.jpg"), 120, 90, "#2060a0")};
    const std::string file1 = dir.file("p.dud"), file2 = dir.file("q.dud");
    PanoramaProject first;
    auto* doc = newDocument<StitchDocument>(first);
    ASSERT_TRUE(loadPhotos(*doc, photos));
    // Set on the first photo alone; the loader has to give it to the repeat as well.
    setMask(*doc->images[0]);
    // The list holds the repeat of the first photo at its end.
    auto* repeat = new InputImage(doc->images[0]);
    repeat->useCount = 1;
    doc->images.push_back(repeat);
    doc->SizeUpdate();
    // Tells the save that the last list entry is the repeat. With it three entries are stored as
    // two photos.
    first.options.config.repeatFirst = true;
    first.options.config.lensConfirmed = true;
    first.options.config.focalSearch = 2; // as a stitched project is loaded
    first.state.stage = 10;
    // Placements and overlaps count the repeat, although the photo itself is not stored again:
    // three entries and two overlaps for two photos.
    doc->placements = {{0, 0}, {70, 1}, {140, 2}};
    doc->tiles = {tileBlock(1, 0x31), tileBlock(3, 0x32)};
    doc->values = {{1, 2}, {3, 4}};
    ASSERT_EQ(ProjectFile::saveProject(wide(file1), &first), 1);
    const Bytes saved = fileBytes(file1);
    // The image count is the 32-bit value at byte 12 of the header.
    int32_t stored = 0;
    std::memcpy(&stored, saved.data() + 12, 4);
    EXPECT_EQ(stored, 2) << "the repeat is not stored";

    PanoramaProject second;
    auto* back = newDocument<StitchDocument>(second);
    ASSERT_EQ(load(file1, second), kProjectReadOk);
    ASSERT_EQ(back->images.size(), 3u);
    EXPECT_EQ(back->images[2]->image->_fileInfo.path, wide(photos[0]));
    EXPECT_NE(back->images[2]->mask.bitmap, nullptr) << "the repeat takes the first photo's mask";
    // The closed row has to reach the stitcher too, with the data for three entries and not just
    // for the two photos in the file.
    EXPECT_TRUE(back->lastRebuild.is360);
    EXPECT_EQ(back->lastRebuild.placements.size(), 3u);
    EXPECT_EQ(back->lastRebuild.overlapTiles.size(), 2u);
    ASSERT_EQ(ProjectFile::saveProject(wide(file2), &second), 1);
    expectSameBytes(fileBytes(file2), saved);
}

TEST_F(ProjectFileDocument, AnImportedPanoramaKeepsItsView)
{
    const std::vector<std::string> photos = {jpeg(dir.file("pano.jpg"), 400, 100, "#804020")};
    const std::string file1 = dir.file("p.dud"), file2 = dir.file("q.dud");
    PanoramaProject first;
    auto* doc = newDocument<StitchDocument>(first);
    ASSERT_TRUE(loadPhotos(*doc, photos));
    // The stage is not raised, so the project is saved at level 1: with its configuration but
    // without a stitch. The imported view is stored at this level already.
    doc->imported = true;
    doc->view.hfov = 360.0;
    doc->view.verticalCentre = 0.4;
    doc->view.hasAngles = true;
    doc->view.firstFov = 360.0;
    doc->view.yaw = 180.0;
    doc->view.pitch = 2.0;
    first.options.config.lensConfirmed = true;
    first.options.config.repeatFirst = true;
    ASSERT_EQ(ProjectFile::saveProject(wide(file1), &first), 1);

    PanoramaProject second;
    auto* back = newDocument<StitchDocument>(second);
    int level = -1;
    ASSERT_EQ(load(file1, second, &level), kProjectReadOk);
    EXPECT_EQ(level, 1);
    EXPECT_TRUE(back->imported);
    EXPECT_DOUBLE_EQ(back->view.hfov, 360.0);
    EXPECT_DOUBLE_EQ(back->view.pitch, 2.0);
    EXPECT_TRUE(second.options.config.repeatFirst) << "a full turn closes the row";
    ASSERT_EQ(ProjectFile::saveProject(wide(file2), &second), 1);
    expectSameBytes(fileBytes(file2), fileBytes(file1));
}

TEST_F(ProjectFileDocument, MovedPhotosAreReportedAndFoundInTheChosenFolder)
{
    // The project file is saved in this folder while the photos still lie in the other one, so it
    // stores their full paths.
    testsupport::TempDir moved;
    const std::vector<std::string> photos = {jpeg(dir.file("a.jpg"), 120, 90, "#804020"),
                                             jpeg(dir.file("b.jpg"), 120, 90, "#2060a0")};
    const std::string project = moved.file("p.dud");
    {
        PanoramaProject p;
        auto* doc = newDocument<StitchDocument>(p);
        ASSERT_TRUE(loadPhotos(*doc, photos));
        p.state.stage = 10;
        p.options.config.lensConfirmed = true;
        doc->placements = {{0, 0}, {60, 0}};
        // One overlap without tiles: the block is just its count of zero.
        doc->tiles = {tileBlock(0, 0)};
        doc->values = {{0, 0}};
        doc->addLayer(StoredLayer{0, 0, 0, 0, 0, 0.5, 0.5, 0.2, 0, 0.5, 0.5, 0.2, 0,
                                             jpeg(dir.file("logo.jpg"), 10, 10, "#000000")});
        ASSERT_EQ(ProjectFile::saveProject(wide(project), &p), 1);
    }
    // Afterwards the pictures lie beside the project, but the stored paths still lead to the old
    // folder. rename() cannot cross file systems, so both temporary folders must lie on the same
    // one.
    for (const char* name : {"a.jpg", "b.jpg", "logo.jpg"})
        ASSERT_EQ(std::rename(dir.file(name).c_str(), moved.file(name).c_str()), 0);

    PanoramaProject p1;
    newDocument<StitchDocument>(p1);
    std::wstring missing;
    EXPECT_EQ(load(project, p1, nullptr, &missing), kProjectMissingImage);
    // Both photos are gone, and the load stops at the first one and reports its stored path.
    EXPECT_EQ(missing, wide(photos[0]));

    // The main window asks for a folder and loads again with it; layer
    // pictures are looked for there too.
    PanoramaProject p2;
    auto* doc = newDocument<StitchDocument>(p2);
    // The folder is given twice: through this static member for the pictures of layers, and as an
    // argument for the photos.
    ProjectFile::altImagePath = moved.wpath();
    EXPECT_EQ(load(project, p2, nullptr, nullptr, moved.wpath().c_str()), kProjectReadOk);
    ASSERT_EQ(doc->images.size(), 2u);
    EXPECT_EQ(doc->images[1]->image->_fileInfo.path, wide(moved.file("b.jpg")));
    ASSERT_EQ(doc->layerList().size(), 1u);
    EXPECT_EQ(doc->layerList()[0].path, moved.file("logo.jpg"));
    EXPECT_TRUE(askedFor.empty()) << "nothing to ask when the folder holds the picture";
}

TEST_F(ProjectFileDocument, MissingOrOversizedPicturesOfLayersAndHotspotsAreLeftOut)
{
    const std::vector<std::string> photos = {jpeg(dir.file("a.jpg"), 120, 90, "#804020")};
    const std::string logo = jpeg(dir.file("logo.jpg"), 10, 10, "#000000");
    const std::string small = jpeg(dir.file("small.jpg"), 16, 16, "#ff0000");
    const std::string gone = jpeg(dir.file("gone.jpg"), 16, 16, "#00ff00");
    const std::string project = dir.file("p.dud");
    {
        PanoramaProject p;
        auto* doc = newDocument<StitchDocument>(p);
        ASSERT_TRUE(loadPhotos(*doc, photos));
        p.state.stage = 10;
        p.options.config.lensConfirmed = true;
        doc->addLayer(StoredLayer{1, 0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0, 0, logo});
        // Both pictures have to exist here, because createHotspot() is given their paths and must
        // succeed. They are removed or replaced after the save.
        for (const std::string& picture : {small, gone}) {
            hotSpotv3* h = Hotspots::createHotspot(10, 10, 16, 16, hsBitmap, 0, 0, 3, wide(picture));
            ASSERT_NE(h, nullptr);
            doc->hotspots->addHotspot(h);
        }
        // Needs no picture file, so it has to remain when the other two are left out. Its outline
        // is not set here; the loader works out the 64 points.
        hotSpotv3* circle = new hotSpotv3;
        circle->type = circle->originalType = hsCircle;
        circle->w = circle->h = 8;
        doc->hotspots->addHotspot(circle);
        ASSERT_EQ(ProjectFile::saveProject(wide(project), &p), 1);
    }
    // The layer's picture goes as well. The user is asked for more than one picture in this load,
    // and askedFor keeps the last.
    ASSERT_EQ(std::remove(logo.c_str()), 0);
    ASSERT_EQ(std::remove(gone.c_str()), 0);
    jpeg(small, 2000, 500, "#ff0000"); // hotspot pictures are at most 1024 pixels wide and high
    PanoramaProject p;
    auto* doc = newDocument<StitchDocument>(p);
    EXPECT_EQ(load(project, p), kProjectReadOk);
    EXPECT_EQ(askedFor, wide(gone)) << "the user is asked for the last missing picture";
    EXPECT_TRUE(doc->layerList().empty());
    ASSERT_EQ(doc->hotspots->list.size(), 1u);
    EXPECT_EQ(doc->hotspots->list[0]->type, hsCircle);
    ASSERT_NE(doc->hotspots->list[0]->outline, nullptr);
    EXPECT_EQ(doc->hotspots->list[0]->outline->count(), 64);
}

TEST_F(ProjectFileDocument, AStitchedProjectWithoutAStitcherKeepsItsDataAndSaysItWasNotRebuilt)
{
    const std::vector<std::string> photos = {jpeg(dir.file("a.jpg"), 120, 90, "#804020"),
                                             jpeg(dir.file("b.jpg"), 120, 90, "#2060a0")};
    const std::string project = dir.file("p.dud");
    {
        PanoramaProject p;
        auto* doc = newDocument<StitchDocument>(p);
        ASSERT_TRUE(loadPhotos(*doc, photos));
        p.state.stage = 10;
        p.options.config.lensConfirmed = true;
        p.options.expMatchAmount = 0.25;
        doc->images[1]->projection.vpY = 0.125;
        ASSERT_EQ(ProjectFile::saveProject(wide(project), &p), 1);
    }
    PanoramaProject p;
    // The plain test document registers no stitcher, so there is nobody to rebuild the stitch that
    // the file holds.
    auto* doc = newDocument<testdoc::TestDocument>(p);
    int level = -1;
    // The result says that the stitch is missing, not that nothing was loaded: the photos, the
    // options and the per-photo records are checked to be there.
    EXPECT_EQ(load(project, p, &level), kProjectCancelled);
    EXPECT_EQ(level, 2);
    ASSERT_EQ(doc->images.size(), 2u);
    // The stage falls back to what the document really has, although the file was saved at stage
    // 10.
    EXPECT_EQ(p.state.stage, kStageImagesLoaded);
    EXPECT_DOUBLE_EQ(p.options.expMatchAmount, 0.25);
    EXPECT_DOUBLE_EQ(doc->images[1]->projection.vpY, 0.125) << "the stored records are put back";
    EXPECT_FALSE(p.state.flagB);

    // A stitcher whose rebuild fails gives the same answer.
    PanoramaProject q;
    auto* failing = newDocument<StitchDocument>(q);
    failing->rebuildSucceeds = false;
    EXPECT_EQ(load(project, q), kProjectCancelled);
}

// Saving a stitched project needs the stitcher's stage: without it the save
// fails (the file could not be loaded back to the stage it claims) and
// writes nothing; the same project before stitching saves as before.
TEST_F(ProjectFileDocument, AStitchedProjectWithoutAStitcherIsNotSaved)
{
    const std::vector<std::string> photos = {jpeg(dir.file("a.jpg"), 120, 90, "#804020"),
                                             jpeg(dir.file("b.jpg"), 120, 90, "#2060a0")};
    const std::string project = dir.file("p.dud");
    PanoramaProject p;
    auto* doc = newDocument<testdoc::TestDocument>(p);
    ASSERT_TRUE(loadPhotos(*doc, photos));
    p.options.config.lensConfirmed = true;
    // A stitched row and a finished panorama are both refused. These cases come before the save
    // that succeeds, because the check that no file was written needs the path to be unused.
    for (const int32_t stage : {10, 12}) {
        p.state.stage = stage;
        p.state.modified = true;
        EXPECT_EQ(ProjectFile::saveProject(wide(project), &p), 0) << "stage " << stage;
        EXPECT_FALSE(std::ifstream(project).good()) << "stage " << stage << " wrote a file";
        // The changes are not on disk, so the project has to remain marked as changed.
        EXPECT_TRUE(p.state.modified) << "stage " << stage;
    }
    // Lowering the stage is the one change made here, which shows that the stitch was the reason
    // for the refusal.
    p.state.stage = kStageImagesLoaded;
    EXPECT_EQ(ProjectFile::saveProject(wide(project), &p), 1);
    EXPECT_TRUE(std::ifstream(project).good());
}

TEST_F(ProjectFileDocument, AFailedSaveLeavesThePreviousFileWhole)
{
    const std::vector<std::string> photos = {jpeg(dir.file("a.jpg"), 120, 90, "#804020")};
    const std::string project = dir.file("p.dud");
    PanoramaProject p;
    auto* doc = newDocument<testdoc::TestDocument>(p);
    ASSERT_TRUE(loadPhotos(*doc, photos));
    ASSERT_EQ(ProjectFile::saveProject(wide(project), &p), 1);
    // The reference for the end of the test: after four failed saves the file must still hold
    // these bytes.
    const Bytes before = fileBytes(project);
    ASSERT_FALSE(before.empty());

    // An image without its working copy: nothing to take its records from.
    PanoImage* work = doc->images[0]->workImage;
    doc->images[0]->workImage = nullptr;
    p.state.modified = true;
    EXPECT_EQ(ProjectFile::saveProject(wide(project), &p), 0);
    // Put back before the next case, so that the next save fails for its own reason and the
    // document has its picture again when it is destroyed.
    doc->images[0]->workImage = work;
    // A path the file cannot hold (1,024 bytes and more).
    work->_fileInfo.path = L"/" + std::wstring(1100, L'x') + L".jpg";
    // A slash, 1100 letters and the ending make 1105 bytes, too long for a stored path.
    EXPECT_EQ(ProjectFile::saveProject(wide(project), &p), 0);
    // A folder in the way of the file.
    EXPECT_EQ(ProjectFile::saveProject(dir.wpath() + L"no/such/folder/p.dud", &p), 0);
    EXPECT_EQ(ProjectFile::saveProject(wide(project), nullptr), 0);
    EXPECT_EQ(fileBytes(project), before);
    EXPECT_TRUE(p.state.modified);
}

TEST_F(ProjectFileDocument, CancellingAndUnreadablePhotosEndTheLoad)
{
    const std::vector<std::string> photos = {jpeg(dir.file("a.jpg"), 120, 90, "#804020")};
    const std::string project = dir.file("p.dud");
    {
        PanoramaProject p;
        auto* doc = newDocument<testdoc::TestDocument>(p);
        ASSERT_TRUE(loadPhotos(*doc, photos));
        ASSERT_EQ(ProjectFile::saveProject(wide(project), &p), 1);
    }
    // Set before the load begins, so the loader finds the cancel request the first time it asks
    // the host.
    hostCancelled = 1;
    PanoramaProject p1;
    newDocument<testdoc::TestDocument>(p1);
    EXPECT_EQ(load(project, p1), kProjectCancelled);
    // Taken back, or the next load would end as cancelled before it came to the damaged photo.
    hostCancelled = 0;

    // The file remains but is no longer a picture, so the answer is kProjectLoadFailed and not the
    // code for a missing photo.
    std::ofstream(photos[0], std::ios::binary | std::ios::trunc) << "no picture in here";
    PanoramaProject p2;
    newDocument<testdoc::TestDocument>(p2);
    EXPECT_EQ(load(project, p2), kProjectLoadFailed);
}

// The stitcher's side of an old file: it lays the row out again, matches
// the exposures (here: marks the photo matched) and converts the old
// settings, then rebuilds the tables.
class OldExposureStitcher : public StitchDocument {
public:
    using StitchDocument::StitchDocument;
    // Counts the calls before doing the real work. Nothing in this class calls it, so the single
    // call the test expects comes from the code that converts the settings or loads the project.
    void UpdateImgLUTs() override
    {
        ++tableRebuilds;
        singlerow::updateImgLUTs(*this);
    }
    bool rebuildFromProject(const ProjectRebuild& data) override
    {
        for (InputImage* img : images)
            if (img->workImage)
                img->workImage->srState.expMatched = true;
        singlerow::convertOldProjectExposure(*this, data);
        // Comes last, because it records the data and raises the stage, which ends the rebuild.
        return StitchDocument::rebuildFromProject(data);
    }
    int tableRebuilds = 0;
};

TEST_F(ProjectFileDocument, OldGammaSettingsLoadConvertedIntoTheResponseModel)
{
    jpeg(dir.file("a.jpg"), 120, 90, "#804020");
    const _panoconfig config = zentrel_test::oldGammaConfig();
    const OldExposureRecord record = zentrel_test::oldMatchRecord(1.5);

    const std::string path = dir.file("old21.dud");
    // A stitched file of version 21, with the old settings and one match record for its single
    // photo.
    const Bytes bytes = craftOldStitchedFile(21, config, record);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               std::streamsize(bytes.size()));
    PanoramaProject p;
    auto* doc = newDocument<OldExposureStitcher>(p);
    int level = -1;
    ASSERT_EQ(load(path, p, &level), kProjectReadOk);
    EXPECT_EQ(level, 2);
    ASSERT_EQ(doc->rebuilds, 1);
    ASSERT_EQ(doc->lastRebuild.oldMatchRecords.size(), 1u);
    int32_t stored = 0;
    std::memcpy(&stored, doc->lastRebuild.oldMatchRecords[0].data(), 4);
    // The record holds the factor of 1.5 in thousandths, as an integer.
    EXPECT_EQ(stored, 1500) << "the record as the file holds it";

    zentrel_test::expectConvertedOldGammaConfig(p.options.config);
    ASSERT_EQ(doc->images.size(), 1u);
    const double f = doc->images[0]->projection.exposure->exposure;
    // The factor comes out of a search in steps, so the test asks whether it is a value the search
    // can reach and does not expect one exact number.
    EXPECT_TRUE(zentrel_test::isSearchFactor(f)) << f;
    EXPECT_LT(f, 1.0) << "the photo was brighter than the project";
    EXPECT_EQ(doc->tableRebuilds, 1);
    EXPECT_TRUE(doc->images[0]->workImage->srState.lutValid);
}

TEST_F(ProjectFileDocument, FilesOfEveryVersionReadWithTheirResultCodes)
{
    jpeg(dir.file("a.jpg"), 120, 90, "#804020");
    // storedWidth is the width the file claims for a photo that is really 120 pixels wide, and a
    // cut of 0 leaves the file whole. expected holds plain codes: 0 for a file that reads, 2 for
    // no valid project, 5 for one that ends too early and 9 for a photo of another size than
    // stored.
    struct Case {
        int version;
        int32_t storedWidth;
        uint8_t flagsB;
        size_t cut;
        int expected;
    };
    const Case cases[] = {
        {0, 120, 0, 0, 0},   {2, 120, 0, 0, 0},   {3, 120, 0, 0, 0},     {8, 120, 0, 0, 0},
        {10, 120, 0, 0, 0},  {17, 120, 0, 0, 0},  {18, 120, 0, 0, 0},    {21, 120, 0, 0, 0},
        {27, 120, 0, 0, 0},  {30, 120, 0, 0, 0},  {33, 120, 0, 0, 0},    {36, 120, 0, 0, 0},
        {37, 120, 0, 0, 0},  {46, 120, 0, 0, 0},
        // The stored size is checked from version 31 on.
        {30, 121, 0, 0, 0},  {31, 121, 0, 0, 9},  {46, 64, 0, 0, 9},
        // Flag byte B bit 0 marks no valid project.
        {20, 120, 0x01, 0, 2}, {46, 120, 0x01, 0, 2},
        // A file that ends inside its per-image sections.
        {46, 120, 0, 6, 5},  {12, 120, 0, 4, 5},  {46, 120, 0, 40, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " width " << c.storedWidth << " cut " << c.cut);
        const std::string path = dir.file("v" + std::to_string(c.version) + ".dud");
        const Bytes bytes = craftFile(c.version, c.storedWidth, c.flagsB, c.cut);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   std::streamsize(bytes.size()));
        PanoramaProject p;
        auto* doc = newDocument<testdoc::TestDocument>(p);
        int level = -1;
        EXPECT_EQ(load(path, p, &level), c.expected);
        // The checks below are for a loaded project, which the refused files do not give.
        if (c.expected != kProjectReadOk)
            continue;
        EXPECT_EQ(level, 0);
        ASSERT_EQ(doc->images.size(), 1u);
        EXPECT_EQ(doc->images[0]->history.records.size(), 1u);
        // The photo is 120 x 90, so a quarter turn makes it 90 wide.
        EXPECT_EQ(doc->images[0]->workImage->width, 90) << "the stored quarter rotation is applied";
        // The location is stored from version 30 on; an older file leaves it at zero.
        EXPECT_DOUBLE_EQ(doc->location()->latitude, c.version >= 30 ? 12.5 : 0.0);
        // The render scale is stored from version 11 on; before that the option keeps its default
        // of 1.0.
        EXPECT_DOUBLE_EQ(p.options.renderScale, c.version >= 11 ? 0.5 : 1.0);
        EXPECT_TRUE(p.state.flagB);
    }
}

// Damaged files: bytes of a saved project changed, cut or repeated with a
// fixed seed; every load ends in one of the result codes, never in a crash,
// and a file that reads at all still gives a usable project.
TEST_F(ProjectFileDocument, DamagedProjectFilesEndInAResultCode)
{
    // Small photos, because they are read again in hundreds of rounds.
    const std::vector<std::string> photos = {jpeg(dir.file("a.jpg"), 48, 32, "#804020"),
                                             jpeg(dir.file("b.jpg"), 48, 32, "#2060a0")};
    const std::string logo = jpeg(dir.file("logo.jpg"), 8, 8, "#000000");
    const std::string project = dir.file("p.dud"), damaged = dir.file("d.dud");
    {
        PanoramaProject p;
        auto* doc = newDocument<StitchDocument>(p);
        ASSERT_TRUE(loadPhotos(*doc, photos));
        // Stage 12 puts the stitch, the layers, the crop and the hotspots into the file, so the
        // damage can reach those sections too.
        p.state.stage = 12;
        p.options.config.lensConfirmed = true;
        setMaskOf(*doc->images[1], 4);
        doc->images[0]->history.addFlip();
        doc->placements = {{0, 0}, {30, 1}};
        doc->tiles = {tileBlock(2, 0x11)};
        doc->values = {{4, 5}};
        doc->addLayer(StoredLayer{1, 0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0, 0, logo});
        doc->result = new PanoImage(60, 20, pxBGRA8);
        hotSpotv3* outline = new hotSpotv3;
        outline->type = outline->originalType = hsOutline;
        outline->outline = new HotspotOutline;
        outline->outline->points = {{1, 2}, {30, 2}, {30, 20}};
        outline->text = "Text";
        doc->hotspots->addHotspot(outline);
        ASSERT_EQ(ProjectFile::saveProject(wide(project), &p), 1);
    }
    const Bytes original = fileBytes(project);
    // Longer runs by hand: ZENTREL_DAMAGE_ROUNDS and ZENTREL_DAMAGE_SEED.
    const char* roundsText = std::getenv("ZENTREL_DAMAGE_ROUNDS");
    const char* seedText = std::getenv("ZENTREL_DAMAGE_SEED");
    // atoi() gives 0 for text that is not a number, and max() makes that one round, so a mistyped
    // value still runs something.
    const int rounds = roundsText ? std::max(1, std::atoi(roundsText)) : 250;
    std::mt19937 random(seedText ? uint32_t(std::strtoul(seedText, nullptr, 10)) : 20261212u);
    int read = 0;
    for (int round = 0; round < rounds; ++round) {
        Bytes b = original;
        const int edits = 1 + int(random() % 4);
        // Stops once a cut has left nothing behind the header, which also keeps the modulus below
        // from becoming zero.
        for (int e = 0; e < edits && b.size() > kProjectHeaderBytes; ++e) {
            // Keep the header readable: the main window refuses the others.
            const size_t at = kProjectHeaderBytes + random() % (b.size() - kProjectHeaderBytes);
            switch (random() % 4) {
            case 0: b[at] = uint8_t(random()); break;
            case 1: b[at] ^= uint8_t(1u << (random() % 8)); break;
            case 2: b.resize(std::max<size_t>(at, kProjectHeaderBytes)); break;
            default: {
                const int32_t big = int32_t(random());
                // A value that would reach beyond the end is dropped, so the edit does not write
                // outside the buffer.
                if (at + 4 <= b.size())
                    std::memcpy(b.data() + at, &big, 4);
            }
            }
        }
        // The stream is a temporary and closes at the end of this statement, so the whole file is
        // on disk before load() opens it.
        std::ofstream(damaged, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
        PanoramaProject p;
        auto* doc = newDocument<StitchDocument>(p);
        const int result = load(damaged, p);
        // Set up after the load, because the trace also shows the result.
        SCOPED_TRACE(testing::Message() << "round " << round << " result " << result);
        EXPECT_TRUE(result == 0 || result == 2 || result == 3 || result == 4 || result == 5 || result == 6 ||
                    result == 9);
        if (result == kProjectReadOk) {
            ++read;
            // A changed configuration may close the row: the first photo repeats.
            EXPECT_EQ(doc->images.size(), p.options.config.repeatFirst ? 3u : 2u);
        }
    }
    EXPECT_GT(read, 0) << "some changes leave a file that still reads";
}

// Stands in for the stitcher's crop of a rotated rectangle: crops to the
// corners' bounding box.
struct BoxCrop : RotatedCrop {
    int calls = 0;
    // The corners are x and y pairs that begin at the top left and run clockwise, so values 0 and
    // 1 are the top left and values 4 and 5 the bottom right. The box includes its last column and
    // row, hence the - 1: 10 to 70 becomes 10 to 69, which is 60 pixels.
    bool cropRotated(tbaseImageData* image, tbaseImageData*, const double corners[8]) override
    {
        ++calls;
        _trect box;
        box.left = int(corners[0]);
        box.top = int(corners[1]);
        box.right = int(corners[4]) - 1;
        box.bottom = int(corners[5]) - 1;
        // Gives a new picture, or null when the crop is not possible. On success its contents
        // replace the caller's picture, so the caller's pointer stays valid, and the temporary
        // object is deleted.
        auto* cropped = static_cast<PanoImage*>(image)->crop(box);
        if (!cropped)
            return false;
        *static_cast<PanoImage*>(image) = *cropped;
        delete cropped;
        return true;
    }
};

TEST_F(ProjectFileDocument, AHistoryThatCannotBeReplayedIsReportedWithThePhotoAndTheEdit)
{
    const std::vector<std::string> photos = {jpeg(dir.file("a.jpg"), 120, 90, "#804020"),
                                             jpeg(dir.file("b.jpg"), 120, 90, "#2060a0")};
    const std::string file = dir.file("p.dud");
    PanoramaProject first;
    auto* doc = newDocument<StitchDocument>(first);
    ASSERT_TRUE(loadPhotos(*doc, photos));
    // Corners in 1/256 pixel: x from 10 to 70 and y from 5 to 45, so the edited photo is 60 x 40.
    const int32_t corners[8] = {10 * 256, 5 * 256, 70 * 256, 5 * 256, 70 * 256, 45 * 256, 10 * 256, 45 * 256};
    // Just the history entry is added; the working copy stays at 120 x 90. The loader has to make
    // the crop itself.
    doc->images[1]->history.addCrop(corners);
    first.options.config.lensConfirmed = true;
    first.options.config.focalSearch = 2;
    first.state.stage = 10;
    doc->placements = {{0, 0}, {70, 1}};
    doc->tiles = {tileBlock(1, 0x31)};
    doc->values = {{1, 2}};
    ASSERT_EQ(ProjectFile::saveProject(wide(file), &first), 1);

    // No crop to replay with: the load stops before the stitch is rebuilt on
    // the uncropped photo, and names the photo and the crop.
    {
        PanoramaProject p;
        auto* back = newDocument<StitchDocument>(p);
        std::wstring message;
        EXPECT_EQ(load(file, p, nullptr, &message), kProjectHistoryNotReplayed);
        EXPECT_NE(message.find(wide(photos[1])), std::wstring::npos) << WStringToUtf8(message);
        EXPECT_NE(message.find(L"Zuschnitt"), std::wstring::npos) << WStringToUtf8(message);
        // Differs from the filter case, where the load went on: a missing filter changes pixels,
        // but a missing crop leaves the photo at another size than the stitch was made for.
        EXPECT_EQ(back->rebuilds, 0);
        EXPECT_FALSE(p.state.flagB);
    }
    // With the crop offered, the same file loads and the photo has its edited size.
    {
        PanoramaProject p;
        auto* back = newDocument<StitchDocument>(p);
        BoxCrop crop;
        // Has to be set before load(), because the histories are replayed during the load.
        back->hooks.crop = &crop;
        std::wstring message;
        ASSERT_EQ(load(file, p, nullptr, &message), kProjectReadOk) << WStringToUtf8(message);
        EXPECT_EQ(crop.calls, 1);
        EXPECT_EQ(back->rebuilds, 1);
        ASSERT_EQ(back->images.size(), 2u);
        EXPECT_EQ(back->images[1]->workImage->width, 60);
        EXPECT_EQ(back->images[1]->workImage->height, 40);
    }
}

TEST_F(ProjectFileDocument, StoredResizesAreReplayedUnlessTheyCannotBeEdits)
{
    jpeg(dir.file("a.jpg"), 120, 90, "#804020");
    struct Case {
        int32_t w, h;
        int expected;
    };
    // Apart from the first, sizes that no edit can have made: a zero, a negative side, and two
    // whose area does not fit into a signed 32-bit number, 2 to the power of 40 and 4294967294
    // pixels.
    const Case cases[] = {{60, 45, kProjectReadOk}, {0, 45, kProjectReadError}, {60, -1, kProjectReadError},
                          {1 << 20, 1 << 20, kProjectReadError}, {2147483647, 2, kProjectReadError}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        const std::string path = dir.file("r.dud");
        // The last three arguments add a resize to the given size to the photo's history.
        const Bytes bytes = craftFile(46, 120, 0, 0, true, c.w, c.h);
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        PanoramaProject p;
        auto* doc = newDocument<testdoc::TestDocument>(p);
        EXPECT_EQ(load(path, p), c.expected);
        if (c.expected == kProjectReadOk) {
            ASSERT_EQ(doc->images.size(), 1u);
            EXPECT_EQ(doc->images[0]->workImage->width, 60);
        } else {
            EXPECT_TRUE(doc->images.empty()) << "nothing is loaded from a damaged file";
        }
    }
}

} // namespace

#ifdef ZENTREL_FILTER_BRIDGE
// A photo sharpened through the filter plug-in keeps the filter in its edit
// history: a load with the plug-in's bridge set replays it with the stored
// parameters to the same pixels; a load without the plug-in keeps the photo
// as it was read and says which step was not applied.
TEST_F(ProjectFileDocument, AFilteredPhotoIsReplayedThroughTheFilterBridge)
{
    PFilters fx;
    QString error;
    ASSERT_EQ(fx.load(QString::fromUtf8(ZENTREL_BINARY_PATH("/bin/")) + QLatin1String(kFilterPluginFile), nullptr, &error), 6)
        << error.toStdString();
    // Global state that points to a local object, so it is set back to null at the end of the
    // test.
    FX = &fx;
    fillFilterSlots(panoInterface);
    // Two different settings of the same filter: the first is used for the edit, the second is the
    // filter's own setting while the project is loaded.
    const int32_t strong = 2, light = 0;
    // The block points to the variable itself and takes its four bytes as the parameters, so the
    // variable has to live as long as the block is used.
    RawFilterParams block{fxIdSharpen, 4, reinterpret_cast<uint8_t*>(const_cast<int32_t*>(&strong))};
    fx.setParams(&block);

    const std::string photo = std::string(ZENTREL_SOURCE_DIR) + "/tests/data/moon360/img01.jpg";
    const std::string file = dir.file("p.dud");
    // Collects the visible pixels row by row and leaves out filling bytes at the row ends, whose
    // content says nothing about the picture.
    auto pixels = [](const PanoImage* image) {
        Bytes b;
        for (int y = 0; y < image->height; ++y)
            b.insert(b.end(), image->line(y), image->line(y) + size_t(image->width) * size_t(image->bytesPerPixel));
        return b;
    };
    // Kept outside the blocks below, because the loads after the save are compared with these
    // pixels.
    Bytes read, filtered;
    {
        PanoramaProject p;
        auto* doc = newDocument<StitchDocument>(p);
        ASSERT_TRUE(loadPhotos(*doc, {photo}));
        InputImage& img = *doc->images[0];
        read = pixels(img.workImage);
        ASSERT_TRUE(fx.applyFilter(doc, img.workImage, &img.history, kFilterMenuIdFirst));
        filtered = pixels(img.workImage);
        // If the filter changed nothing, a load that left it out would look the same as one that
        // replayed it.
        ASSERT_NE(filtered, read);
        ASSERT_EQ(img.history.records.size(), 1u);
        ASSERT_EQ(ProjectFile::saveProject(wide(file), &p), 1);
    }
    // The filter's own parameters differ now: the replay must use the stored ones.
    block.bytes = reinterpret_cast<uint8_t*>(const_cast<int32_t*>(&light));
    fx.setParams(&block);
    {
        PanoramaProject p;
        auto* back = newDocument<StitchDocument>(p);
        // The bridge is what lets the loader run the filter; the block after this one loads the
        // same file without it.
        back->hooks.filters = fx.historyBridge();
        std::wstring message;
        ASSERT_EQ(load(file, p, nullptr, &message), kProjectReadOk) << WStringToUtf8(message);
        EXPECT_TRUE(message.empty()) << WStringToUtf8(message);
        ASSERT_EQ(back->images.size(), 1u);
        EXPECT_TRUE(pixels(back->images[0]->workImage) == filtered) << "byte for byte the filtered photo";
        RawFilterParams own{};
        // The replay has to switch the filter to the stored strength of 2 for a moment and then
        // put the value of 0 back.
        ASSERT_TRUE(fx.getParams(kFilterMenuIdFirst, &own));
        EXPECT_EQ(std::memcmp(own.bytes, &light, 4), 0) << "the filter's own parameters come back";
    }
    {
        PanoramaProject p;
        auto* back = newDocument<StitchDocument>(p);
        std::wstring message;
        EXPECT_EQ(load(file, p, nullptr, &message), kProjectHistoryNotReplayed);
        EXPECT_NE(message.find(L"Filter"), std::wstring::npos) << WStringToUtf8(message);
        EXPECT_NE(message.find(wide(photo)), std::wstring::npos) << WStringToUtf8(message);
        ASSERT_EQ(back->images.size(), 1u);
        // The photo is kept as read from its file, so the user still gets the project, together
        // with the message about the step left out.
        EXPECT_TRUE(pixels(back->images[0]->workImage) == read);
    }
    FX = nullptr;
}
#endif
