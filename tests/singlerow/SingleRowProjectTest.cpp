// A stitched single-row project through the project file: two sample photos
// are loaded into the real document, laid out by a stand-in for the stitching
// driver, rendered and saved; loading the file into a new document brings it
// back to its stage, and a rendered project renders the same pixels again.
#include "singlerow/PanoramaSingleRow.h"

#include "core/DiskStreamImgManager.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "core/PathUtils.h"
#include "core/ThreadPool.h"
#include "imageio/ExportLayers.h"
#include "imageio/ImageFormats.h"
#include "singlerow/EngineStart.h"
#include "project/EditBackup.h"
#include "project/LayerImages.h"
#include "project/ProjectFile.h"
#include "project/ProjectFileStitchAccess.h"
#include "support/TempDir.h"
#include "../project/OldProjectFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace kvl;
using namespace kvl::singlerow;

namespace {

// The document with a stand-in for the stitching driver: the row keeps the
// overlaps it was given, every photo is valid over its whole rectangle.
class RowDocument : public PanoramaSingleRow {
public:
    using PanoramaSingleRow::PanoramaSingleRow;
    int stitches = 0;
    bool lastFromProject = false;

    bool Stitch(bool closed360, bool fromProject, const std::vector<std::vector<_tileoffset>>*,
                const std::vector<std::array<int32_t, 2>>*, bool) override
    {
        ++stitches;
        lastFromProject = fromProject;
        if (!startStitch()) return false;
        for (InputImage* in : images) {
            SingleRowState& s = in->workImage->srState;
            const double w = in->workImage->width - 1, h = in->workImage->height - 1;
            const double c[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
            std::memcpy(s.outline[0], c, sizeof c);
            s.warped = true;
            // The driver matches the neighbours' exposures when asked to.
            s.expMatched = options->config.expMatch;
        }
        // The driver's focal-length search ends with the focal length found
        // and fixed; the user's search mode stays in focalSearchSetting.
        options->config.focalSearch = 2;
        SizeUpdate();
        state->stage = kStageStitched;
        return calcCrop(closed360);
    }
};

// The rendered panorama's rows, copied out to compare with later.
std::vector<std::vector<uint8_t>> resultRows(const RowDocument& doc)
{
    std::vector<std::vector<uint8_t>> rows;
    for (int y = 0; y < int(doc.result->height); ++y)
        rows.emplace_back(doc.result->line(y), doc.result->line(y) + size_t(doc.result->width) * 4);
    return rows;
}

class SingleRowProject : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ThreadPool::pool.start(3);
        ZTRenderer::DiskStreamImgManager::initialize(Utf8ToWString(streams().path()));
    }
    static void TearDownTestSuite()
    {
        ZTRenderer::DiskStreamImgManager::shutdown();
        ThreadPool::pool.stop();
    }
    static testsupport::TempDir& streams()
    {
        static testsupport::TempDir d;
        return d;
    }
    void SetUp() override
    {
        resetPanoInterface();
        panoInterface.messageBoxError = [](const wchar_t*, const wchar_t*) { return kAnswerOk; };
        panoInterface.writeJPG2Mem = moduleWriteJPG2Mem;
        panoInterface.freeJPGMem = moduleFreeJPGMem;
        ASSERT_TRUE(formats.setup(Utf8ToWString(std::string(ZENTREL_BINARY_DIR) + "/bin/io/")).ok());
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldCwd = cwd;
    }
    void TearDown() override
    {
        EXPECT_EQ(chdir(oldCwd.c_str()), 0);
        Formats = nullptr;
        resetPanoInterface();
    }

    RowDocument* newDocument(PanoramaProject& project)
    {
        auto* doc = new RowDocument(&project, panoSingleRow, L"Reihe");
        project.document = doc;
        return doc;
    }
    // Two neighbouring photos of the sample row, the second overlapping the
    // first by 300 pixels, stitched by the stand-in.
    void stitchedRow(PanoramaProject& project, RowDocument& doc)
    {
        const std::string dirName = std::string(ZENTREL_SOURCE_DIR) + "/tests/data/moon360/";
        ASSERT_TRUE(doc.loadImages({Utf8ToWString(dirName + "img01.jpg"), Utf8ToWString(dirName + "img02.jpg")},
                                   false, nullptr, 12, true));
        ASSERT_EQ(doc.images.size(), 2u);
        doc.images[1]->workImage->srState.overlapX = 300;
        ASSERT_TRUE(doc.Stitch(false, false, nullptr, nullptr, false));
        project.options.config.lensConfirmed = true;
    }
    int load(const std::string& path, PanoramaProject& project, int* level = nullptr)
    {
        auto* in = new std::ifstream(path, std::ios::binary);
        pano_header header;
        in->read(reinterpret_cast<char*>(&header), sizeof header);
        EXPECT_TRUE(in->good() && headerIsReadable(header));
        EXPECT_EQ(chdir(path.substr(0, path.rfind('/')).c_str()), 0);
        wchar_t buffer[1024] = {};
        int lvl = -1;
        const int result = ProjectFile::loadSingleRow(in, header, &project, &lvl, buffer, nullptr);
        if (level) *level = lvl;
        return result;
    }

    static std::vector<char> bytesOf(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The first byte where two saved files differ, or -1 when they are the same.
    static long firstDifference(const std::string& a, const std::string& b)
    {
        const std::vector<char> x = bytesOf(a), y = bytesOf(b);
        const size_t n = std::min(x.size(), y.size());
        for (size_t i = 0; i < n; ++i)
            if (x[i] != y[i]) return long(i);
        return x.size() == y.size() ? -1 : long(n);
    }

    testsupport::TempDir dir;
    FormatFilterList openList, saveList;
    ImageFormats formats{&openList, &saveList};
    std::string oldCwd;
};

TEST_F(SingleRowProject, InsertedPhotosGetWorkingCopyAndThumbnail)
{
    const std::string wide = dir.file("wide.jpg"), tall = dir.file("tall.jpg");
    ASSERT_EQ(std::system(("convert -size 300x100 xc:'#408020' '" + wide + "'").c_str()), 0);
    ASSERT_EQ(std::system(("convert -size 100x300 xc:'#408020' '" + tall + "'").c_str()), 0);
    PanoramaProject p;
    RowDocument* doc = newDocument(p);
    ASSERT_TRUE(doc->loadImages({Utf8ToWString(wide), Utf8ToWString(tall)}, true, nullptr, 12, true));
    ASSERT_EQ(doc->images.size(), 2u);
    struct Expect {
        int w, h, tw, th;
    } expect[2] = {{300, 100, 128, 42}, {100, 300, 42, 128}};
    for (int i = 0; i < 2; ++i) {
        const InputImage& in = *doc->images[size_t(i)];
        ASSERT_NE(in.workImage, nullptr);
        ASSERT_NE(in.thumbnail, nullptr);
        EXPECT_EQ(int(in.workImage->width), expect[i].w) << i;
        EXPECT_EQ(int(in.workImage->height), expect[i].h) << i;
        EXPECT_EQ(int(in.thumbnail->width), expect[i].tw) << i;
        EXPECT_EQ(int(in.thumbnail->height), expect[i].th) << i;
        EXPECT_EQ(in.thumbnail->pixelType, pxBGRA8);
        EXPECT_FALSE(in.image && in.image->hasMemory()) << "the full-size photo is not kept in memory";
        EXPECT_EQ(in.workImage->_fileInfo.path, Utf8ToWString(i == 0 ? wide : tall)) << "reloaded from its file";
    }
}

TEST_F(SingleRowProject, StitchedProjectLoadsBackToItsStage)
{
    const std::string file = dir.file("row.dud");
    _tRotatedRect crop{};
    {
        PanoramaProject p;
        RowDocument* doc = newDocument(p);
        stitchedRow(p, *doc);
        crop = doc->cropQuad;
        ASSERT_EQ(ProjectFile::saveProject(Utf8ToWString(file), &p), 1);
    }
    PanoramaProject p;
    RowDocument* doc = newDocument(p);
    int level = -1;
    EXPECT_EQ(load(file, p, &level), kProjectReadOk);
    EXPECT_EQ(level, 2);
    EXPECT_EQ(p.state.stage, kStageStitched);
    EXPECT_EQ(doc->stitches, 1);
    EXPECT_TRUE(doc->lastFromProject);
    ASSERT_EQ(doc->images.size(), 2u);
    EXPECT_EQ(doc->images[1]->workImage->srState.overlapX, 300) << "the stored placement";
    for (int k = 0; k < 4; ++k) {
        EXPECT_DOUBLE_EQ(doc->cropQuad.p[k].x, crop.p[k].x);
        EXPECT_DOUBLE_EQ(doc->cropQuad.p[k].y, crop.p[k].y);
    }
}

// Loading a stitched project and saving it unchanged writes the same bytes:
// nothing the first save stored is lost or altered on the way back in.
TEST_F(SingleRowProject, StitchedProjectSavedAgainAfterLoadingIsTheSameFile)
{
    const std::string file = dir.file("row.dud"), again = dir.file("row2.dud");
    {
        PanoramaProject p;
        RowDocument* doc = newDocument(p);
        stitchedRow(p, *doc);
        ASSERT_EQ(ProjectFile::saveProject(Utf8ToWString(file), &p), 1);
    }
    PanoramaProject p;
    newDocument(p);
    ASSERT_EQ(load(file, p), kProjectReadOk);
    ASSERT_EQ(ProjectFile::saveProject(Utf8ToWString(again), &p), 1);
    EXPECT_EQ(firstDifference(file, again), -1);
}

TEST_F(SingleRowProject, OldGammaProjectLoadsIntoTheDocumentWithItsExposureConverted)
{
    // A stitched file of version 21 with gamma-and-levels settings and a
    // brightened photo, its photo a sample picture stored as a.jpg.
    const std::string sample = std::string(ZENTREL_SOURCE_DIR) + "/tests/data/moon360/img01.jpg";
    {
        std::ifstream from(sample, std::ios::binary);
        std::ofstream(dir.file("a.jpg"), std::ios::binary) << from.rdbuf();
    }
    const _panoconfig config = zentrel_test::oldGammaConfig();
    // The file with the photo's record of the given gamma, loaded into a new
    // project and document.
    auto loadWithGamma = [&](double gamma, PanoramaProject& p) -> RowDocument* {
        const OldExposureRecord record = zentrel_test::oldMatchRecord(gamma);
        const std::string file = dir.file("old21.dud");
        const zentrel_test::Bytes bytes = zentrel_test::craftOldStitchedFile(21, config, record);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        RowDocument* doc = newDocument(p);
        int level = -1;
        EXPECT_EQ(load(file, p, &level), kProjectReadOk);
        EXPECT_EQ(level, 2);
        return doc;
    };

    PanoramaProject p;
    RowDocument* doc = loadWithGamma(1.5, p);
    EXPECT_EQ(doc->stitches, 1);
    EXPECT_EQ(p.state.stage, kStageStitched);
    zentrel_test::expectConvertedOldGammaConfig(p.options.config);
    ASSERT_EQ(doc->images.size(), 1u);
    const double f = doc->images[0]->projection.exposure->exposure;
    EXPECT_TRUE(zentrel_test::isSearchFactor(f)) << f;
    EXPECT_LT(f, 1.0) << "the photo was brighter than the project";

    // The photo's own gamma counts: its exposures were matched when the row
    // was stitched again, so the record is converted, not taken as neutral.
    PanoramaProject plain;
    RowDocument* plainDoc = loadWithGamma(1.0, plain);
    ASSERT_EQ(plainDoc->images.size(), 1u);
    EXPECT_LT(f, plainDoc->images[0]->projection.exposure->exposure);
    EXPECT_TRUE(doc->images[0]->workImage->srState.lutValid);
}

// A document the engine filled keeps a layer list of its own: a layer put on
// it saves with the project and loads back into a new document, the second
// save loads back the same, and the graphics mode's Cancel works on the
// same list.
TEST_F(SingleRowProject, EngineFilledDocumentSavesAndLoadsItsLayers)
{
    const std::string picture = std::string(ZENTREL_SOURCE_DIR) + "/tests/data/moon360/img03.jpg";
    const std::string file = dir.file("layered.dud"), again = dir.file("layered2.dud");
    StoredLayer stored;
    stored.is3D = 0;
    stored.viewX = 0.25;
    stored.viewY = 0.75;
    stored.viewWidth = 0.3;
    stored.viewAngle = 0.1;
    stored.renderX = 0.6;
    stored.renderWidth = 0.15;
    {
        PanoramaProject p;
        RowDocument* doc = newDocument(p);
        fillDocumentHooks(*doc);
        ASSERT_NE(doc->hooks.layers, nullptr);
        ASSERT_NE(doc->hooks.layerImages, nullptr);
        stitchedRow(p, *doc);
        ASSERT_TRUE(doc->hooks.layers->restoreLayer(stored, Utf8ToWString(picture)));
        ASSERT_NE(doc->layers, nullptr);
        ASSERT_EQ(ProjectFile::saveProject(Utf8ToWString(file), &p), 1);
    }
    PanoramaProject p;
    RowDocument* doc = newDocument(p);
    fillDocumentHooks(*doc);
    EXPECT_EQ(load(file, p), kProjectReadOk);
    ASSERT_NE(doc->layers, nullptr);
    ASSERT_EQ(doc->layers->layers.size(), 1u);
    const _LayerImage& l = doc->layers->layers[0];
    ASSERT_NE(l.image, nullptr);
    EXPECT_FALSE(l.is3D);
    EXPECT_EQ(l.viewX, 0.25);
    EXPECT_EQ(l.viewY, 0.75);
    EXPECT_EQ(l.viewWidth, 0.3);
    EXPECT_EQ(l.viewAngle, 0.1);
    EXPECT_EQ(l.renderX, 0.6);
    EXPECT_EQ(l.renderWidth, 0.15);
    // Saved again, the file is the same and the layer loads back once more.
    ASSERT_EQ(ProjectFile::saveProject(Utf8ToWString(again), &p), 1);
    EXPECT_EQ(firstDifference(file, again), -1);
    {
        PanoramaProject p2;
        RowDocument* doc2 = newDocument(p2);
        fillDocumentHooks(*doc2);
        EXPECT_EQ(load(again, p2), kProjectReadOk);
        ASSERT_NE(doc2->layers, nullptr);
        ASSERT_EQ(doc2->layers->layers.size(), 1u);
        EXPECT_EQ(doc2->layers->layers[0].viewX, 0.25);
        EXPECT_EQ(doc2->layers->layers[0].renderX, 0.6);
    }

    // The graphics mode's snapshot reaches the same list without being given it.
    int32_t current = -1;
    EditBackup backup(doc, &current, nullptr, nullptr);
    backup.InitEditBackup(kEditGraphics);
    doc->layers->layers[0].viewX = 0.9;
    backup.Restore(kEditGraphics);
    ASSERT_EQ(doc->layers->layers.size(), 1u);
    EXPECT_EQ(doc->layers->layers[0].viewX, 0.25);
}

// A layer whose picture is gone when the project is opened is named, not
// dropped in silence; the rest of the project loads.
TEST_F(SingleRowProject, MissingLayerPictureIsReported)
{
    static std::vector<std::wstring> errors;
    errors.clear();
    panoInterface.messageBoxError = [](const wchar_t* text, const wchar_t*) {
        errors.push_back(text ? text : L"");
        return kAnswerOk;
    };
    const std::string picture = dir.file("logo.jpg"), file = dir.file("logo.dud");
    {
        std::ifstream in(std::string(ZENTREL_SOURCE_DIR) + "/tests/data/moon360/img03.jpg", std::ios::binary);
        std::ofstream(picture, std::ios::binary) << in.rdbuf();
    }
    StoredLayer stored;
    stored.viewWidth = stored.renderWidth = 0.2;
    {
        PanoramaProject p;
        RowDocument* doc = newDocument(p);
        stitchedRow(p, *doc);
        ASSERT_TRUE(doc->hooks.layers->restoreLayer(stored, Utf8ToWString(picture)));
        ASSERT_EQ(ProjectFile::saveProject(Utf8ToWString(file), &p), 1);
    }
    ASSERT_EQ(std::remove(picture.c_str()), 0);
    PanoramaProject p;
    RowDocument* doc = newDocument(p);
    EXPECT_EQ(load(file, p), kProjectReadOk);
    EXPECT_TRUE(!doc->layers || doc->layers->layers.empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], L"Datei " + Utf8ToWString(picture) + L" nicht gefunden!");
}

// The single-row document wires its own layer access when it is built, so
// no binary can forget it; a layer access the host sets replaces it and is
// kept by a later fill.
TEST(EngineFilledDocument, HasItsOwnLayerAccessAndKeepsTheOneTheHostSet)
{
    PanoramaProject p;
    PanoramaSingleRow doc(&p, panoSingleRow, L"Reihe");
    ASSERT_NE(doc.ownLayerStore, nullptr);
    EXPECT_EQ(doc.hooks.layers, doc.ownLayerStore);
    EXPECT_EQ(doc.hooks.layerImages, doc.ownLayerStore);

    LayerImagesStore hostStore(&doc);
    doc.hooks.layers = &hostStore;
    fillDocumentHooks(doc);
    EXPECT_EQ(doc.hooks.layers, &hostStore);
    ProjectLayerAccess* installed = doc.hooks.layers;
    fillDocumentHooks(doc); // a second call changes nothing
    EXPECT_EQ(doc.hooks.layers, installed);
}

TEST_F(SingleRowProject, RenderedProjectLoadsBackRenderedWithTheSamePixels)
{
    const std::string file = dir.file("rendered.dud");
    std::vector<std::vector<uint8_t>> pixels;
    {
        PanoramaProject p;
        RowDocument* doc = newDocument(p);
        stitchedRow(p, *doc);
        ASSERT_TRUE(doc->render());
        ASSERT_EQ(p.state.stage, kStageRendered);
        ASSERT_NE(doc->result, nullptr);
        pixels = resultRows(*doc);
        ASSERT_EQ(ProjectFile::saveProject(Utf8ToWString(file), &p), 1);
    }
    PanoramaProject p;
    RowDocument* doc = newDocument(p);
    int level = -1;
    EXPECT_EQ(load(file, p, &level), kProjectReadOk);
    EXPECT_EQ(level, 3);
    EXPECT_EQ(p.state.stage, kStageRendered);
    ASSERT_NE(doc->result, nullptr);
    ASSERT_EQ(size_t(doc->result->height), pixels.size());
    ASSERT_EQ(size_t(doc->result->width) * 4, pixels[0].size());
    for (size_t y = 0; y < pixels.size(); ++y)
        ASSERT_EQ(std::memcmp(doc->result->line(int(y)), pixels[y].data(), pixels[y].size()), 0) << "row " << y;
}

TEST_F(SingleRowProject, LayersLieOverTheRenderedPanoramaAndTheResultComesBack)
{
    PanoramaProject p;
    RowDocument* doc = newDocument(p);
    stitchedRow(p, *doc);
    ASSERT_TRUE(doc->render());
    const int W = int(doc->result->width), H = int(doc->result->height);
    const std::vector<std::vector<uint8_t>> before = resultRows(*doc);
    // After the render the working copies wait on disk; the export brings
    // them in and must leave them there again.
    for (InputImage* in : doc->images) ASSERT_FALSE(in->workImage->hasMemory());

    _SimpleImage d{};
    int32_t w = 0, h = 0;
    doc->InitRenderToFiles(&d, &w, &h, false, true);
    EXPECT_EQ(w, W);
    EXPECT_EQ(h, H);
    EXPECT_FALSE(doc->hasInMemoryResult()) << "the result waits on disk while the layers render";
    for (int k = 0; k < 2; ++k) {
        _SimpleImage layer{};
        doc->RenderToFile(k, &layer);
        ASSERT_EQ(layer.width, W);
        ASSERT_EQ(layer.pixelType, int32_t(pxBGRA8));
        const int y = H / 2;
        const uint8_t* line = layer.getLine(layer.lineContext, y);
        // Photo 0 covers the left end only, photo 1 the right end only (plain
        // alpha: 255 covered); where a photo alone covers the panorama, the
        // layer holds the panorama's colours.
        const int own = k == 0 ? 20 : W - 20, other = k == 0 ? W - 20 : 20;
        EXPECT_EQ(line[4 * own + 3], 255) << k;
        EXPECT_EQ(line[4 * other + 3], 0) << k;
        for (int c = 0; c < 3; ++c)
            EXPECT_LE(std::abs(int(line[4 * own + c]) - int(before[size_t(y)][4 * size_t(own) + c])), 2) << k;
        layer.unlockLine(layer.lineContext, y);
    }
    // Without a description of its own the caller (the TIFF series) reads the
    // shared one; it names no lines once the stage has ended.
    doc->RenderToFile(1, nullptr);
    const _SimpleImage& shared = ExportLayers::render2f;
    ASSERT_NE(shared.getLine, nullptr);
    EXPECT_EQ(shared.width, W);
    EXPECT_EQ(shared.height, H);
    EXPECT_EQ(shared.getLine(shared.lineContext, H / 2)[4 * (W - 20) + 3], 255);
    shared.unlockLine(shared.lineContext, H / 2);
    doc->ExitRenderToFiles();
    EXPECT_EQ(ExportLayers::render2f.getLine, nullptr);
    ASSERT_TRUE(doc->hasInMemoryResult());
    for (InputImage* in : doc->images) EXPECT_FALSE(in->workImage->hasMemory());
    // So the panorama measures the result, as the view and the scaling need.
    doc->SizeUpdate();
    EXPECT_EQ(doc->width, W);
    EXPECT_EQ(doc->height, H);
    for (int y = 0; y < H; ++y)
        ASSERT_EQ(std::memcmp(doc->result->line(y), before[size_t(y)].data(), before[size_t(y)].size()), 0) << y;
    EXPECT_EQ(p.state.stage, kStageRendered);

    // The layered exports through the real format modules.
    const std::string tiff = dir.file("layers.tif"), psd = dir.file("layers.psd");
    EXPECT_EQ(ExportLayers::exportMultipageTIFF(formats, *doc, Utf8ToWString(tiff)), ExportLayers::ExportResult::ok);
    EXPECT_EQ(ExportLayers::exportLayeredPSD(formats, *doc, Utf8ToWString(psd)), ExportLayers::ExportResult::ok);
    for (const std::string& f : {tiff, psd}) {
        std::ifstream in(f, std::ios::binary | std::ios::ate);
        EXPECT_GT(int64_t(in.tellg()), int64_t(W) * H) << f;
    }
    ASSERT_TRUE(doc->hasInMemoryResult());
    EXPECT_EQ(std::memcmp(doc->result->line(H / 2), before[size_t(H / 2)].data(), before[0].size()), 0);
}

TEST_F(SingleRowProject, RenderToDiskWritesTheSamePixelsAsTheInMemoryRender)
{
    PanoramaProject p;
    RowDocument* doc = newDocument(p);
    stitchedRow(p, *doc);
    ASSERT_TRUE(doc->render());
    const int W = int(doc->result->width), H = int(doc->result->height);
    const std::vector<std::vector<uint8_t>> memory = resultRows(*doc);

    const std::string tiff = dir.file("pano.tif");
    ImgMetadata meta;
    ASSERT_GE(formats.tiffId, 0);
    ASSERT_TRUE(formats.saveDiskRenderImgAndFlash(doc, &meta, Utf8ToWString(tiff).c_str(), formats.tiffId, nullptr,
                                                  true));
    EXPECT_EQ(p.state.stage, kStageStitched);
    EXPECT_NE(formats.readXMPData(Utf8ToWString(tiff).c_str()), "empty");

    ImageReader reader;
    reader.path = Utf8ToWString(tiff);
    reader.loadParameter = 46;
    ASSERT_TRUE(formats.loadImage(reader.path.c_str(), nullptr, nullptr, nullptr, reader.options, nullptr, nullptr,
                                  true, 46, nullptr, false));
    reader.options.sourcePixelType = reader.options.pixelType;
    PanoImage back(reader);
    ASSERT_TRUE(back.readFromFile(nullptr, nullptr, false));
    ASSERT_EQ(int(back.width), W);
    ASSERT_EQ(int(back.height), H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_LE(std::abs(int(back.line(y)[4 * x + c]) - int(memory[size_t(y)][4 * size_t(x) + c])), 1)
                    << x << "," << y;
}

} // namespace
