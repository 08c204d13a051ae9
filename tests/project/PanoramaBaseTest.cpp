// The document's own operations without image files: row layout, reset,
// proposed save format, load messages and the waiting protocol of the
// parallel loaders.
#include "PanoramaDocumentSupport.h"

#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "imageio/ImageFormats.h"
#include "imageio/ImageLoadFakes.h"
#include "project/Hotspots.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <thread>

using namespace kvl;
using testdoc::TestDocument;

namespace {

int thumbnailUpdates = 0;
std::wstring lastError;

class PanoramaBaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetPanoInterface();
        thumbnailUpdates = 0;
        lastError.clear();
        panoInterface.updateThumbnail = [] { ++thumbnailUpdates; };
        panoInterface.messageBoxError = [](const wchar_t* text, const wchar_t*) {
            lastError = text;
            return kAnswerOk;
        };
        loadErrorAt = -1;
    }
    void TearDown() override { resetPanoInterface(); }

    // An input image whose working copy is w x h, with its row placement values.
    InputImage* addImage(int w, int h, int overlapX, int overlapY)
    {
        auto* img = new InputImage;
        img->workImage = new PanoImage(w, h, pxBGRA8);
        img->workImage->srState.overlapX = overlapX;
        img->workImage->srState.overlapY = overlapY;
        doc.images.push_back(img);
        ++img->useCount;
        return img;
    }

    PanoramaProject project{7};
    TestDocument doc{&project, panoSingleRow, L"Test"};
};

TEST_F(PanoramaBaseTest, PhotosAreLaidOutInARow)
{
    // Three 1000-pixel photos overlapping by 200 and 300: 2500 wide.
    InputImage* a = addImage(1000, 600, 0, 0);
    InputImage* b = addImage(1000, 600, 200, -10);
    InputImage* c = addImage(1000, 600, 300, 5);
    doc.SizeUpdate();
    EXPECT_EQ(doc.width, 2500);
    EXPECT_EQ(a->workImage->srState.placeX, 0);
    EXPECT_EQ(b->workImage->srState.placeX, 800);
    EXPECT_EQ(c->workImage->srState.placeX, 1500);
    // Offsets -10 then +5: the first photo moves down instead of the second up.
    EXPECT_EQ(a->workImage->srState.placeY, 10);
    EXPECT_EQ(b->workImage->srState.placeY, 0);
    EXPECT_EQ(c->workImage->srState.placeY, 5);
    EXPECT_EQ(doc.height, 610);
    EXPECT_EQ(thumbnailUpdates, 1);
    doc.SizeUpdate();
    EXPECT_EQ(thumbnailUpdates, 1) << "an unchanged size asks for no new thumbnail";
}

TEST_F(PanoramaBaseTest, WithoutPhotosTheResultGivesTheSize)
{
    doc.SizeUpdate();
    EXPECT_EQ(doc.width, 0);
    doc.result = new PanoImage(300, 120, pxBGRA8);
    doc.SizeUpdate();
    EXPECT_EQ(doc.width, 300);
    EXPECT_EQ(doc.height, 120);
    // A working copy without pixels does not count either.
    addImage(50, 50, 0, 0)->workImage->freeMemory();
    doc.SizeUpdate();
    EXPECT_EQ(doc.width, 300);
}

TEST_F(PanoramaBaseTest, LoadingIsRefusedOnceStitchingBegan)
{
    project.state.stage = 2;
    EXPECT_FALSE(doc.loadImages({L"/nonexistent/a.jpg"}, true, nullptr, 12, false));
    EXPECT_EQ(project.state.stage, 2);
    EXPECT_FALSE(project.state.modified);
    EXPECT_TRUE(lastError.empty());
}

TEST_F(PanoramaBaseTest, AMissingPhotoIsNamedInTheMessage)
{
    EXPECT_FALSE(doc.loadImages({L"/nonexistent/zentrel/a.jpg"}, true, nullptr, 12, false));
    EXPECT_EQ(lastError, L"Datei /nonexistent/zentrel/a.jpg nicht gefunden!");
    EXPECT_TRUE(doc.images.empty());
    EXPECT_EQ(project.state.stage, 1);
    EXPECT_TRUE(project.state.modified);
    lastError.clear();
    EXPECT_FALSE(doc.loadImages({L"/nonexistent/zentrel/a.jpg"}, true, nullptr, 12, true));
    EXPECT_TRUE(lastError.empty()) << "quiet loads show nothing";
    EXPECT_TRUE(doc.loadImages({}, true, nullptr, 12, false));
}

// Every photo of a load is probed for its header once and read once, photo 0
// included, whose probe also decides the working scale and the loaders: the
// probe travels with the photo. Camera RAW photos, loaded on several
// workers, alike.
TEST_F(PanoramaBaseTest, EachPhotoIsProbedOnceAndReadOnce)
{
    for (const bool raw : {false, true}) {
        fakes::Script script;
        script.raw = raw;
        script.width = 2000;
        script.height = 1500;
        fakes::Registry registry({script});
        Formats = &registry.formats;
        testsupport::TempDir dir;
        std::vector<std::wstring> paths;
        for (const char* name : {"a.fake", "b.fake", "c.fake"}) {
            std::ofstream(dir.file(name)) << "x";
            paths.push_back(dir.wpath() + std::wstring(name, name + std::strlen(name)));
        }
        PanoramaProject p{8};
        TestDocument d{&p, panoSingleRow, L"Count"};
        ASSERT_TRUE(d.loadImages(paths, false, nullptr, 1, true)) << "raw " << raw;
        EXPECT_EQ(d.images.size(), 3u);
        EXPECT_NEAR(p.options.workScale, std::sqrt(1.0 / 3.0), 1e-9) << "photo 0's probe sets the scale";

        std::map<std::wstring, std::pair<int, int>> opens; // path -> probes, reads
        for (const fakes::Call& c : fakes::state().calls)
            if (c.command == fcRead) {
                auto& count = opens[c.path];
                (c.block.infoOnly ? count.first : count.second) += 1;
            }
        ASSERT_EQ(opens.size(), 3u) << "raw " << raw;
        for (const std::wstring& path : paths)
            EXPECT_EQ(opens[path], (std::pair<int, int>{1, 1})) << "raw " << raw;
        Formats = nullptr;
    }
}

TEST_F(PanoramaBaseTest, LoadMessagesKeepAnyPathWithoutTouchingTheLocale)
{
    const std::string localeBefore = std::setlocale(LC_CTYPE, nullptr);
    const std::wstring path = L"/tmp/Stra\u00dfe/\u65e5\u672c/\U0001F600 bild.jpg";
    struct Case {
        int status;
        std::wstring text;
    } cases[] = {
        {1, L"Datei " + path + L" nicht gefunden!"},
        {2, L"Fehler beim Laden von " + path + L"!"},
        {3, L"Unbekanntes Bildformat in Datei " + path + L"!"},
        {0, L""},
        {4, L""},
    };
    for (const Case& c : cases) {
        lastError.clear();
        EXPECT_EQ(PanoramaBase::imageLoadErrorText(path, c.status), c.text) << c.status;
        PanoramaBase::showImageLoadError(path, c.status);
        EXPECT_EQ(lastError, c.text) << c.status;
    }
    EXPECT_EQ(localeBefore, std::setlocale(LC_CTYPE, nullptr));
    // A path of any length is cut to the host's 1,024 characters.
    EXPECT_EQ(PanoramaBase::imageLoadErrorText(std::wstring(5000, L'x'), 1).size(), 1024u);
}

TEST_F(PanoramaBaseTest, ProposedSaveFormat)
{
    FormatFilterList open, save;
    ImageFormats formats(&open, &save);
    formats.tiffId = 1;
    formats.jpegId = 2;
    formats.psdId = 3;
    formats.psbId = 4;
    formats.pngId = 5;
    formats.rawId = 6;
    Formats = &formats;
    InputImage* img = addImage(10, 10, 0, 0);
    img->image = new PanoImage(10, 10, pxBGRA8);
    struct Case {
        int sourceFormat;
        int32_t pixelType;
        int expected;
    } cases[] = {
        {2, pxBGRAFloat, 2}, // the photos' format wins
        {1, pxBGRA8, 1},     {3, pxBGRA16, 3}, {4, pxBGRA8, 4},
        {5, pxBGRA8, 2},     // PNG photos: JPEG for 8 bits
        {5, pxBGRA16, 1},    // and TIFF for 16 bits
        {6, pxBGRAFloat, -1}, // RAW photos with a float result: no float format in this build
        {6, pxBGRAHalf, -1},
        {6, pxGrey8, 6},     // any other type: the photos' format
    };
    for (const Case& c : cases) {
        img->image->_fileInfo.options.formatId = c.sourceFormat;
        EXPECT_EQ(doc.proposeSaveFormatID(c.pixelType), c.expected) << c.sourceFormat << "/" << c.pixelType;
    }
    project.state.saveFormat = 5;
    EXPECT_EQ(doc.proposeSaveFormatID(pxBGRA8), 5) << "the user's choice";
    Formats = nullptr;
}

TEST_F(PanoramaBaseTest, ResetReturnsToANewProjectWithTheSamePhotos)
{
    InputImage* img = addImage(100, 80, 0, 0);
    img->setLens(0.1, 0.2, 0.3, 0.4, {0.01, 0.02}, {0.03, 0.04}, 3, false);
    img->projection.yaw = 30;
    img->projection.fov = 70;
    img->projection.vpX = 1;
    img->projection.projectionType = kTransformCylindrical;
    img->projection.exposure->exposure = 2.5;
    project.options.viewerSettingsBlob = new uint8_t[8]{8, 0, 0, 0, 1, 2, 3, 4};
    project.options.flatView.isSet = true;
    project.options.workScale = 0.5;
    project.options.lensMode = 3;
    project.state.stage = 9;
    project.state.flagE = true;
    project.state.view[17] = 4;
    doc.hotspots->addHotspot(Hotspots::createHotspot(0.5, 0.5, 0.1, 0.1, hsLensFlareFirst, 0, 0, 0, L""));
    doc.crop[1] = 77;
    doc.resultHistory.addResize(5, 5);

    doc.reset();
    EXPECT_EQ(doc.restoredStarted, 1);
    const tImageProjection& p = img->projection;
    EXPECT_DOUBLE_EQ(p.yaw, 0.0);
    EXPECT_DOUBLE_EQ(p.fov, 45.0);
    EXPECT_DOUBLE_EQ(p.vpX, 0.0);
    EXPECT_DOUBLE_EQ(p.circularCrop.radius, -1.0);
    EXPECT_EQ(p.projectionType, kTransformRectilinear);
    ASSERT_NE(p.distortion, nullptr);
    EXPECT_DOUBLE_EQ(p.distortion->a, 0.0);
    EXPECT_DOUBLE_EQ(p.distortion->shiftLandscape[1], 0.0);
    EXPECT_DOUBLE_EQ(p.exposure->exposure, 1.0);
    EXPECT_EQ(project.options.viewerSettingsBlob, nullptr);
    EXPECT_FALSE(project.options.flatView.isSet);
    EXPECT_DOUBLE_EQ(project.options.workScale, 0.5);
    EXPECT_EQ(project.state.stage, 1);
    EXPECT_FALSE(project.state.flagE);
    EXPECT_EQ(project.state.view[17], 0);
    EXPECT_TRUE(doc.hotspots->list.empty());
    EXPECT_DOUBLE_EQ(doc.crop[1], 0.0);
    EXPECT_TRUE(doc.resultHistory.records.empty());
    EXPECT_EQ(doc.images.size(), 1u);

    // An imported panorama is not reset.
    doc.imported = true;
    project.state.stage = 12;
    doc.reset();
    EXPECT_EQ(project.state.stage, 12);
}

// The fault of the plain protocol: once a photo had failed, photo 0 skipped
// its turn, and the photos waiting for photo 0 waited for ever. Here photo 1
// starts first and fails (its file is missing): a failed photo has nothing
// to prepare and does not wait. Photo 0 fails after it and opens the working
// profile to the first photo that loads (settled after the loop), so no
// loader is left waiting for it.
TEST_F(PanoramaBaseTest, PhotoZeroReleasesTheWaitersAfterAnEarlierFailure)
{
    const std::vector<std::wstring> paths = {L"/nonexistent/0.jpg", L"/nonexistent/1.jpg", L"/nonexistent/2.jpg"};
    PanoramaBase::LoadJob job;
    job.document = &doc;
    job.paths = &paths;
    job.results.assign(3, nullptr);
    job.status.assign(3, 0);
    job.damage.assign(3, 0);
    job.deferred.assign(3, 0);
    project.state.hasImages = false;
    loadErrorAt = -1;

    auto first = std::async(std::launch::async, [&] { PanoramaBase::loadOne(1, &job); });
    EXPECT_EQ(first.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "a failed photo does not wait";
    EXPECT_EQ(loadErrorAt.load(), 1);
    EXPECT_FALSE(job.profileOpen);
    PanoramaBase::loadOne(0, &job);
    EXPECT_TRUE(job.profileOpen) << "photo 0 failed: the waiters are released";
    EXPECT_FALSE(project.state.hasImages) << "no profile was settled";
    EXPECT_EQ(job.status[1], 1);
    EXPECT_EQ(doc.prepared.load(), 0);
    EXPECT_EQ(loadErrorAt.load(), 0) << "the lowest failure is kept";
    // A later failure of a photo after it does not hide the first one.
    PanoramaBase::loadOne(2, &job);
    EXPECT_EQ(loadErrorAt.load(), 0);
}

TEST_F(PanoramaBaseTest, ThumbnailsKeepTheAspectRatio)
{
    struct Case {
        int w, h, tw, th;
    } cases[] = {{1000, 500, 128, 64}, {300, 900, 42, 128}, {100, 60, 100, 60}, {4000, 10, 128, 1}};
    for (const Case& c : cases) {
        PanoImage img(c.w, c.h, pxBGRA8);
        for (int y = 0; y < c.h; ++y) std::memset(img.rows[y], 0, size_t(c.w) * 4);
        PanoImage* t = PanoramaBase::makeThumbnail(&img);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->width, c.tw) << c.w << "x" << c.h;
        EXPECT_EQ(t->height, c.th) << c.w << "x" << c.h;
        delete t;
    }
    PanoImage empty(10, 10, pxBGRA8);
    empty.freeMemory();
    EXPECT_EQ(PanoramaBase::makeThumbnail(&empty), nullptr);
}

TEST_F(PanoramaBaseTest, BackupsNameEveryWorkingCopy)
{
    char tmpl[] = "/tmp/zentrel-backup-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = std::string(tmpl) + "/";
    addImage(20, 10, 0, 0);
    addImage(30, 10, 0, 0);
    for (InputImage* img : doc.images)
        for (int y = 0; y < img->workImage->height; ++y) std::memset(img->workImage->rows[y], 0x40, size_t(img->workImage->width) * 4);
    const std::wstring prefix(dir.begin(), dir.end());
    ASSERT_TRUE(doc.backupAll(prefix + L"b", true));
    const BackupFile& r = doc.images[1]->workImage->secondBackup;
    EXPECT_EQ(r.path, prefix + L"b1.bmp");
    EXPECT_FALSE(r.isSourceFile);
    EXPECT_EQ(r.width, 30);
    EXPECT_EQ(r.reserved, -1);
    EXPECT_TRUE(FileExists(r.path));
    // An image without a working copy spoils the result but not the others.
    addImage(5, 5, 0, 0);
    delete doc.images[2]->workImage;
    doc.images[2]->workImage = nullptr;
    EXPECT_FALSE(doc.backupAll(prefix + L"c", false));
    EXPECT_TRUE(FileExists(prefix + L"c0.bmp"));
    // The temporary copies go with the images.
    for (InputImage* img : doc.images)
        if (img->workImage) img->workImage->deleteTmpFile(tmpBothFiles);
    EXPECT_FALSE(FileExists(r.path));
    std::system(("rm -rf '" + dir + "'").c_str());
}

} // namespace

namespace {

// Camera RAW photos are developed again on every reload, so their reload
// copy is a temporary BMP; other photos reload from their file.
TEST_F(PanoramaBaseTest, ReloadCopiesOfRawPhotosAreTemporaryFiles)
{
    char tmpl[] = "/tmp/zentrel-temp-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    static std::wstring tempDir;
    tempDir = std::wstring(tmpl, tmpl + std::strlen(tmpl)) + L"/";
    panoInterface.panoTempPath = [] { return tempDir.c_str(); };
    panoInterface.getRAWFilterID = [] { return 6; };
    addImage(16, 8, 0, 0);
    addImage(16, 8, 0, 0);

    PanoImage photo(16, 8, pxBGRA8);
    for (int y = 0; y < 8; ++y) std::memset(photo.rows[y], 0x33, 16 * 4);
    photo._fileInfo.options.formatId = 2;
    doc.saveTempFile(&photo, 6);
    EXPECT_TRUE(photo.backup.isSourceFile);
    EXPECT_EQ(photo.backup.orientation, 6);
    EXPECT_EQ(photo.backup.width, 16);
    EXPECT_EQ(photo.backup.reserved, -1);
    EXPECT_TRUE(photo.backup.path.empty());

    photo._fileInfo.options.formatId = 6;
    doc.saveTempFile(&photo, 6);
    EXPECT_FALSE(photo.backup.isSourceFile);
    EXPECT_EQ(photo.backup.orientation, 0);
    const std::wstring& path = photo.backup.path;
    ASSERT_EQ(path.compare(0, tempDir.size() + 3, tempDir + L"pan"), 0);
    EXPECT_NE(path.find(L"_7_0_"), std::wstring::npos) << "project number and pool slot";
    EXPECT_NE(path.find(L"__ffs_"), std::wstring::npos);
    EXPECT_EQ(path.compare(path.size() - 5, 5, L"2.bmp"), 0) << "the number of images ends the name";
    EXPECT_TRUE(FileExists(path));
    PanoImage back(16, 8, pxBGRA8);
    ASSERT_TRUE(back.reload(photo.backup, nullptr));
    EXPECT_EQ(back.rows[7][63], 0x33);
    EXPECT_TRUE(photo.deleteTmpFile(tmpBothFiles));
    EXPECT_FALSE(FileExists(path));
    std::system(("rm -rf '" + std::string(tmpl) + "'").c_str());
}

} // namespace
