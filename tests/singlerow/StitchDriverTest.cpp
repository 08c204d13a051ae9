// The single-row stitch driver on photos of the sample row read through the
// built modules: the stages it runs and skips, the closing copy of a closed
// row, the checkpoints and their removal, cancel and out-of-memory failures,
// and a stitched project saved and loaded back.
#include "singlerow/PanoramaSingleRow.h"

#include "core/Config.h"
#include "core/ExposureCorrection.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "core/PathUtils.h"
#include "core/ThreadPool.h"
#include "imageio/ImageFormats.h"
#include "imageio/FileRemoval.h"
#include "project/EditBackup.h"
#include "project/ImgHistory.h"
#include "project/Mask.h"
#include "project/PanoramaOptions.h"
#include "project/ProjectFile.h"
#include "project/ProjectFileStitchAccess.h"
#include "singlerow/Overlap.h"
#include "singlerow/SingleCrop.h"
#include "singlerow/StitchLevels.h"
#include "support/TempDir.h"
#include "SingleRowFixture.h"
#include "StreamPoolEnvironment.h"
#include "../project/OldProjectFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

using namespace kvl;
using namespace kvl::singlerow;

namespace {

const auto* const poolEnvironment = ::testing::AddGlobalTestEnvironment(new StreamPoolEnvironment);

// The host's cancel flag: raised at the given poll (counting from 1), then
// held until the driver clears it.
int pollsUntilCancel = -1;
int polls = 0;
bool cancelRaised = false;
int cancelResets = 0;
int hostCanceled()
{
    ++polls;
    if (pollsUntilCancel > 0 && polls >= pollsUntilCancel) cancelRaised = true;
    return cancelRaised ? 1 : 0;
}
void hostResetCanceled()
{
    ++cancelResets;
    cancelRaised = false;
    pollsUntilCancel = -1;
}
std::wstring lastStatus;
std::vector<std::wstring> statusesAfterCancel;
void hostSetStatus(const wchar_t* text)
{
    lastStatus = text ? text : L"";
    if (cancelRaised) statusesAfterCancel.push_back(lastStatus);
}

// The progress reported while the focal length is estimated, and a cancel
// raised at the first of them (the user pressing Cancel as the step starts).
bool cancelAtEstimate = false;
double estimateProgressAfterCancel = -1.0;
void hostSetProgress(int done, int total)
{
    if (lastStatus.find(L"Brennweite") == std::wstring::npos || total <= 0) return;
    if (cancelRaised)
        estimateProgressAfterCancel = std::max(estimateProgressAfterCancel, double(done) / total);
    else if (cancelAtEstimate)
        cancelRaised = true;
}

// The document with the driver's stages counted, and an allocation failure
// that can be injected into the aligner or into warp and blend.
class Doc : public PanoramaSingleRow {
public:
    using PanoramaSingleRow::PanoramaSingleRow;
    int aligners = 0, overlapChecks = 0, detailRuns = 0, warpRuns = 0;
    bool failAlign = false, failWarp = false;

    struct FailingAligner : OldSingleRowAlign {
        using OldSingleRowAlign::OldSingleRowAlign;
        bool align(std::vector<PanoImage*>&, bool, bool, bool) override { throw std::bad_alloc(); }
    };
    std::unique_ptr<OldSingleRowAlign> createAligner(bool useOld) override
    {
        ++aligners;
        if (failAlign) return std::make_unique<FailingAligner>(OldAlignSettings(), unwarpedSource);
        return PanoramaSingleRow::createAligner(useOld);
    }
    void MaxOverlapCheck(int i) override
    {
        ++overlapChecks;
        PanoramaSingleRow::MaxOverlapCheck(i);
    }
    bool AlignDetailsAll(const std::vector<std::vector<_tileoffset>>* t,
                         const std::vector<std::array<int32_t, 2>>* z) override
    {
        ++detailRuns;
        return PanoramaSingleRow::AlignDetailsAll(t, z);
    }
    using PanoramaSingleRow::matchNeighbourExposures;
    bool WarpNBlendAll() override
    {
        ++warpRuns;
        if (failWarp) throw std::bad_alloc();
        return PanoramaSingleRow::WarpNBlendAll();
    }
};

class StitchDriver : public SingleRowFixture<Doc> {
protected:
    StitchDriver() : SingleRowFixture(3, panoSingleRow, L"Reihe") {}
    void SetUp() override
    {
        SingleRowFixture::SetUp();
        panoInterface.canceled = hostCanceled;
        panoInterface.resetCanceled = hostResetCanceled;
        panoInterface.setStatus = hostSetStatus;
        panoInterface.setProgress = hostSetProgress;
        panoInterface.writeJPG2Mem = moduleWriteJPG2Mem;
        panoInterface.freeJPGMem = moduleFreeJPGMem;
        pollsUntilCancel = -1;
        polls = 0;
        cancelRaised = false;
        cancelResets = 0;
        lastStatus.clear();
        cancelAtEstimate = false;
        estimateProgressAfterCancel = -1.0;
        statusesAfterCancel.clear();
    }

    void load(int count)
    {
        std::vector<std::wstring> paths;
        for (int i = 1; i <= count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "img%02d.jpg", i);
            paths.push_back(Utf8ToWString(std::string(ZENTREL_SOURCE_DIR) + "/tests/data/moon360/" + name));
        }
        ASSERT_TRUE(doc->loadImages(paths, false, nullptr, 12, true));
        ASSERT_EQ(doc->images.size(), size_t(count));
        ASSERT_EQ(project.state.stage, kStageImagesLoaded);
    }
    // A stitched open row of count photos.
    void stitched(int count)
    {
        load(count);
        ASSERT_TRUE(doc->Stitch(false, false, nullptr, nullptr, true));
        ASSERT_EQ(project.state.stage, kStageStitched);
    }
    // A copy of every working image's pixels.
    std::vector<std::unique_ptr<PanoImage>> workingPixels() const
    {
        std::vector<std::unique_ptr<PanoImage>> copies;
        for (InputImage* in : doc->images)
            copies.emplace_back(new PanoImage(in->workImage));
        return copies;
    }
    static bool samePixels(const PanoImage& a, const PanoImage& b)
    {
        if (a.width != b.width || a.height != b.height || a.bytesPerPixel != b.bytesPerPixel) return false;
        for (int y = 0; y < a.height; ++y)
            if (std::memcmp(a.line(y), b.line(y), size_t(a.width) * size_t(a.bytesPerPixel)) != 0) return false;
        return true;
    }
    // The checkpoint files in the temporary folder.
    QStringList checkpoints(const char* kind) const
    {
        return QDir(QString::fromStdString(temp.path())).entryList({QString("pan*%1*.bmp").arg(kind)}, QDir::Files);
    }
};

TEST_F(StitchDriver, OpenRowGoesThroughEveryStage)
{
    load(4);
    ASSERT_TRUE(doc->Stitch(false, false, nullptr, nullptr, true));
    EXPECT_EQ(project.state.stage, kStageStitched);
    EXPECT_TRUE(project.state.modified);
    EXPECT_EQ(project.options.config.focalSearch, 2) << "the focal length is known after a stitch";
    ASSERT_EQ(doc->overlaps.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const Overlap* o = doc->overlaps[i];
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->left, doc->images[i]->workImage);
        EXPECT_EQ(o->right, doc->images[i + 1]->workImage);
        EXPECT_GT(o->width, 0) << i;
        EXPECT_TRUE(o->right->srState.blended) << i;
    }
    EXPECT_EQ(checkpoints("_oi_").size(), 4);
    EXPECT_EQ(checkpoints("_wp_").size(), 4);
    EXPECT_EQ(doc->aligners, 1);
    EXPECT_EQ(doc->detailRuns, 1);
    EXPECT_EQ(doc->warpRuns, 1);
}

TEST_F(StitchDriver, StageZeroReturnsFalseAndTouchesNothing)
{
    project.state.stage = 0;
    EXPECT_FALSE(doc->Stitch(true, false, nullptr, nullptr, true));
    EXPECT_EQ(project.state.stage, 0);
    EXPECT_FALSE(project.state.modified);
    EXPECT_FALSE(project.options.config.repeatFirst);
    EXPECT_EQ(doc->aligners, 0);
    EXPECT_EQ(cancelResets, 0) << "stage 0 is not a failure";
    EXPECT_TRUE(checkpoints("").isEmpty());
}

// The sensor table applies on every call, before the stage is looked at.
TEST_F(StitchDriver, SensorFormatSetsTheSensorSize)
{
    struct Case {
        int code;
        double w, h, wantW, wantH;
    } cases[] = {{0, 1, 1, 36.0, 24.0}, {1, 1, 1, 36.0, 24.0}, {2, 1, 1, 30.2, 10.0}, {3, 1, 1, 30.2, 16.7},
                 {4, 1, 1, 25.2, 16.7}, {5, 1.5, 120, 2.0, 100.0}, {5, 23.5, 15.6, 23.5, 15.6}, {7, 1.5, 120, 1.5, 120}};
    project.state.stage = 0;
    for (const Case& c : cases) {
        _panoconfig& cfg = project.options.config;
        cfg.cameraType = c.code;
        cfg.filmWidth = c.w;
        cfg.filmHeight = c.h;
        doc->Stitch(false, false, nullptr, nullptr, false);
        EXPECT_DOUBLE_EQ(cfg.filmWidth, c.wantW) << c.code;
        EXPECT_DOUBLE_EQ(cfg.filmHeight, c.wantH) << c.code;
    }
}

TEST_F(StitchDriver, SingleImageGoesStraightToBlendedAndGetsLevels)
{
    load(1);
    ASSERT_TRUE(doc->Stitch(false, false, nullptr, nullptr, true));
    EXPECT_EQ(project.state.stage, kStageStitched);
    EXPECT_TRUE(doc->overlaps.empty());
    EXPECT_EQ(doc->overlapChecks, 0);
    EXPECT_EQ(doc->detailRuns, 0);
    EXPECT_EQ(doc->warpRuns, 0);
    const _panoconfig& cfg = project.options.config;
    EXPECT_GE(cfg.autoBlackLevel, 0);
    EXPECT_LE(cfg.autoBlackLevel, 25);
    EXPECT_GE(cfg.autoWhiteLevel, 234);
    EXPECT_LE(cfg.autoWhiteLevel, 255);
    EXPECT_DOUBLE_EQ(cfg.autoExposureFactor, 1.0) << "one photo of factor 1";
}

TEST_F(StitchDriver, ClosedRowGetsACopyOfTheFirstPhotoAndOneOverlapPerPhoto)
{
    load(10);
    ASSERT_TRUE(doc->Stitch(true, false, nullptr, nullptr, true));
    EXPECT_TRUE(project.options.config.repeatFirst);
    ASSERT_EQ(doc->images.size(), 11u);
    ASSERT_EQ(doc->overlaps.size(), 10u);
    const InputImage& first = *doc->images.front();
    const InputImage& copy = *doc->images.back();
    EXPECT_EQ(copy.useCount, 1);
    EXPECT_EQ(copy.workImage->_fileInfo.path, first.workImage->_fileInfo.path);
    EXPECT_EQ(copy.workImage->width, first.workImage->width);
    EXPECT_FALSE(copy.image && copy.image->hasMemory()) << "like image 0, only the working image stays in memory";
    for (size_t i = 0; i < doc->images.size(); ++i)
        EXPECT_TRUE(doc->images[i]->workImage->srState.expMatched) << i;
    ASSERT_NE(copy.projection.exposure, nullptr);
    EXPECT_DOUBLE_EQ(copy.projection.exposure->exposure, first.projection.exposure->exposure);
    EXPECT_EQ(checkpoints("_oi_").size(), 11) << "the copy is backed up with the photos";
    // The reset of a failed or undone stitch takes the copy out again.
    doc->reset();
    EXPECT_EQ(doc->images.size(), 10u);
    EXPECT_FALSE(project.options.config.repeatFirst);
}

// The mask editor takes a stitched row back to its loaded photos and
// stitches it again: a mask drawn on the first photo then must reach the
// closing copy too, as it does when the saved project is opened.
TEST_F(StitchDriver, AMaskDrawnOnTheFirstPhotoAfterStitchingReachesTheClosingCopy)
{
    load(10);
    ASSERT_TRUE(doc->Stitch(true, false, nullptr, nullptr, true));
    ASSERT_EQ(doc->images.size(), 11u);
    for (bool drawn : {true, false}) {
        SCOPED_TRACE(drawn ? "drawn" : "removed");
        ASSERT_TRUE(doc->restoreStarted());
        InputImage& first = *doc->images.front();
        if (drawn) {
            BinaryImage* bitmap = Mask::newBitmap(first.workImage->width, first.workImage->height);
            for (int y = 10; y < 30; ++y)
                for (int x = 10; x < 40; ++x)
                    Mask::setBit(*bitmap, x, y);
            first.mask.set(bitmap);
            first.applyMaskToWork();
        } else {
            first.mask.clear();
            first.unmaskWork();
        }
        ASSERT_TRUE(doc->Stitch(true, false, nullptr, nullptr, true));
        ASSERT_EQ(doc->images.size(), 11u);
        const InputImage& copy = *doc->images.back();
        ASSERT_EQ(copy.mask.bitmap != nullptr, drawn);
        if (drawn) {
            EXPECT_TRUE(Mask::bit(*copy.mask.bitmap, 20, 20));
            EXPECT_FALSE(Mask::bit(*copy.mask.bitmap, 50, 50));
            // A later run over the warped row leaves the warped copy alone:
            // the mask acts on the photo, never on its warp.
            auto pixels = [](const PanoImage& image) {
                std::vector<uint8_t> all;
                for (int y = 0; y < image.height; ++y)
                    all.insert(all.end(), image.rows[y],
                               image.rows[y] + size_t(image.width) * size_t(image.bytesPerPixel));
                return all;
            };
            const std::vector<uint8_t> before = pixels(*copy.workImage);
            ASSERT_TRUE(doc->Stitch(true, false, nullptr, nullptr, true));
            const std::vector<uint8_t> after = pixels(*doc->images.back()->workImage);
            EXPECT_TRUE(before == after);
        }
    }
}

TEST_F(StitchDriver, ClosingCopyIsMadeOnlyOnAFreshRunFromPhotos)
{
    load(3);
    // A run that resumes after the photos were backed up never adds the copy.
    ASSERT_TRUE(doc->startStitch());
    ASSERT_TRUE(doc->Stitch(true, false, nullptr, nullptr, true));
    EXPECT_EQ(doc->images.size(), 3u);
    doc->reset();
    ASSERT_EQ(doc->images.size(), 3u);
    // Nor does a run from a project file: the file lists the copy.
    ASSERT_TRUE(doc->Stitch(true, true, nullptr, nullptr, false));
    EXPECT_EQ(doc->images.size(), 3u);
}

TEST_F(StitchDriver, ImportedPanoramaKeepsItsLoadedCheckpointAsTheWarpedOne)
{
    load(1);
    doc->importedPanoFlag = true;
    ASSERT_TRUE(doc->Stitch(false, false, nullptr, nullptr, true));
    EXPECT_EQ(project.state.stage, kStageStitched);
    EXPECT_TRUE(checkpoints("_wp_").isEmpty());
    const PanoImage& w = *doc->images[0]->workImage;
    EXPECT_EQ(w.secondBackup.path, w.backup.path);
    EXPECT_EQ(w.secondBackup.isSourceFile, w.backup.isSourceFile);
    // Rolling back drops the warped record but keeps the file both named.
    const std::wstring loaded = w.backup.path;
    ASSERT_TRUE(doc->restoreStarted());
    EXPECT_TRUE(w.secondBackup.path.empty());
    EXPECT_TRUE(QFile::exists(QString::fromStdWString(loaded)));
}

TEST_F(StitchDriver, StitchedProjectIsOnlyRefreshed)
{
    stitched(3);
    for (int32_t stage : {int32_t(kStageStitched), int32_t(kStageRendered)}) {
        project.state.stage = stage;
        project.state.modified = false;
        const int aligners = doc->aligners, details = doc->detailRuns, warps = doc->warpRuns;
        const int checks = doc->overlapChecks;
        ASSERT_TRUE(doc->Stitch(false, false, nullptr, nullptr, true));
        EXPECT_EQ(project.state.stage, stage);
        EXPECT_TRUE(project.state.modified);
        EXPECT_EQ(doc->aligners, aligners);
        EXPECT_EQ(doc->detailRuns, details);
        EXPECT_EQ(doc->warpRuns, warps);
        EXPECT_EQ(doc->overlapChecks, checks);
    }
}

TEST_F(StitchDriver, WorkingDepthFollowsTheSixteenBitSwitch)
{
    stitched(2);
    doc->highBitDepth = true;
    ASSERT_TRUE(doc->Stitch(false, false, nullptr, nullptr, true));
    for (InputImage* in : doc->images)
        EXPECT_EQ(in->workImage->pixelType, pxBGRA16);
    EXPECT_EQ(doc->overlaps[0]->left, doc->images[0]->workImage) << "the overlaps follow their images";
    EXPECT_EQ(doc->overlaps[0]->right, doc->images[1]->workImage);
    doc->highBitDepth = false;
    ASSERT_TRUE(doc->Stitch(false, false, nullptr, nullptr, true));
    for (InputImage* in : doc->images) {
        EXPECT_EQ(in->workImage->pixelType, pxBGRA8);
        EXPECT_FALSE(in->workImage->secondBackup.path.empty()) << "the checkpoints moved with the pixels";
    }
    EXPECT_EQ(checkpoints("_wp_").size(), 2);
}

TEST_F(StitchDriver, CallAtBlendedStageOnlyMatchesExposureAndSetsLevels)
{
    stitched(3);
    project.state.stage = kStageBlended;
    project.options.config.autoBlackLevel = 99;
    const int warps = doc->warpRuns;
    ASSERT_TRUE(doc->Stitch(false, false, nullptr, nullptr, true));
    EXPECT_EQ(project.state.stage, kStageStitched);
    EXPECT_EQ(doc->warpRuns, warps);
    EXPECT_LE(project.options.config.autoBlackLevel, 25);
}

// A photo's brightness set by hand survives a stitch resumed after an edit
// of the details or the blends; a new stitch from the photos starts from
// every photo's own brightness.
TEST_F(StitchDriver, ABrightnessSetByHandSurvivesAResumedStitchButNotANewOne)
{
    stitched(3);
    for (int32_t resumeAt : {int32_t(kStageBlended), int32_t(kStageDetailsAligned), int32_t(kStageOverlapChecked)}) {
        SCOPED_TRACE(resumeAt);
        ASSERT_NE(doc->images[1]->projection.exposure, nullptr);
        doc->images[1]->projection.exposure->gain2 = 1.5;
        project.state.stage = resumeAt;
        ASSERT_TRUE(doc->Stitch(false, false, nullptr, nullptr, true));
        ASSERT_EQ(project.state.stage, kStageStitched);
        EXPECT_DOUBLE_EQ(doc->images[1]->projection.exposure->gain2, 1.5);
    }
    doc->reset();
    ASSERT_EQ(project.state.stage, kStageImagesLoaded);
    ASSERT_TRUE(doc->Stitch(false, false, nullptr, nullptr, true));
    ASSERT_NE(doc->images[1]->projection.exposure, nullptr);
    EXPECT_DOUBLE_EQ(doc->images[1]->projection.exposure->gain2, 1.0);
}

TEST_F(StitchDriver, ResumedRunWithoutOverlapsCreatesThemWithoutTheOverlapCheck)
{
    stitched(3);
    for (Overlap* o : doc->overlaps)
        delete o;
    doc->overlaps.clear();
    for (InputImage* in : doc->images)
        in->workImage->srState.blended = false;
    project.state.stage = kStageOverlapChecked;
    const int checks = doc->overlapChecks;
    ASSERT_TRUE(doc->Stitch(false, false, nullptr, nullptr, true));
    EXPECT_EQ(doc->overlapChecks, checks);
    ASSERT_EQ(doc->overlaps.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(doc->overlaps[i]->index, int(i));
        EXPECT_EQ(doc->overlaps[i]->overlapCount, 2);
        EXPECT_TRUE(doc->overlaps[i]->right->srState.blended);
    }
    EXPECT_EQ(project.state.stage, kStageStitched);
}

// A resumed stitch whose photo moved since its overlaps were made gives the
// row that a run with a freshly made record for the moved overlap gives:
// the moved overlap is made anew for the new placement, not kept for the
// old one (the other overlap is kept in both).
TEST_F(StitchDriver, ResumedRunWithAMovedPhotoMatchesAFreshRun)
{
    constexpr int kShift = 24; // pixels more overlap for the last photo
    // Stitches three photos, moves the last one and resumes after the
    // overlap check, with the moved overlap's record kept (resumed) or made
    // afresh for the new placement.
    auto moveAndResume = [&](Doc& d, PanoramaProject& p, bool keepOverlaps) {
        std::vector<std::wstring> paths;
        for (const char* name : {"img01.jpg", "img02.jpg", "img03.jpg"})
            paths.push_back(Utf8ToWString(std::string(ZENTREL_SOURCE_DIR) + "/tests/data/moon360/" + name));
        if (!d.loadImages(paths, false, nullptr, 12, true) || !d.Stitch(false, false, nullptr, nullptr, true))
            return false;
        if (d.overlaps.size() != 2) return false;
        for (InputImage* in : d.images)
            in->workImage->srState.blended = false;
        d.images[2]->workImage->srState.overlapX += kShift;
        if (!keepOverlaps) {
            delete d.overlaps[1];
            d.overlaps[1] =
                new Overlap(d.images[1]->workImage, d.images[2]->workImage, p.options.adaptiveBlending, 1, 2);
        }
        p.state.stage = kStageOverlapChecked;
        return d.Stitch(false, false, nullptr, nullptr, true);
    };
    ASSERT_TRUE(moveAndResume(*doc, project, true));
    PanoramaProject freshProject(3);
    freshProject.options.initConfig();
    auto* fresh = new Doc(&freshProject, panoSingleRow, L"Reihe");
    freshProject.document = fresh;
    ASSERT_TRUE(moveAndResume(*fresh, freshProject, false));

    ASSERT_EQ(doc->overlaps.size(), 2u);
    ASSERT_EQ(fresh->overlaps.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const Overlap& a = *doc->overlaps[i];
        const Overlap& b = *fresh->overlaps[i];
        EXPECT_EQ(a.alignedWidth, b.alignedWidth);
        EXPECT_EQ(a.alignedOffsetY, b.alignedOffsetY);
        EXPECT_EQ(a.alignedWidth, a.right->srState.overlapX) << "made for the photo's placement";
        EXPECT_EQ(a.tiles, b.tiles);
    }
    for (size_t i = 0; i < doc->images.size(); ++i)
        EXPECT_TRUE(samePixels(*doc->images[i]->workImage, *fresh->images[i]->workImage)) << "photo " << i;
    delete freshProject.document;
    freshProject.document = nullptr;
}

TEST_F(StitchDriver, CheckpointsAreNamedAfterProcessDocumentAndSlot)
{
    stitched(2);
    char oi[128], wp[128];
    std::snprintf(oi, sizeof oi, "pan%llx_3_%llx_oi_", (unsigned long long)hostProcessId(),
                  (unsigned long long)(uintptr_t)doc);
    std::snprintf(wp, sizeof wp, "pan%llx_3_0_%llx_wp_", (unsigned long long)hostProcessId(),
                  (unsigned long long)(uintptr_t)doc);
    for (int i = 0; i < 2; ++i) {
        const PanoImage& w = *doc->images[size_t(i)]->workImage;
        EXPECT_EQ(w.backup.path, temp.wpath() + Utf8ToWString(oi) + std::to_wstring(i) + L".bmp");
        EXPECT_EQ(w.secondBackup.path, temp.wpath() + Utf8ToWString(wp) + std::to_wstring(i) + L".bmp");
        EXPECT_FALSE(w.backup.isSourceFile);
        EXPECT_FALSE(w.secondBackup.isSourceFile);
    }
    EXPECT_EQ(checkpoints("_oi_").size(), 2);
    EXPECT_EQ(checkpoints("_wp_").size(), 2);
    // The crop and resize caches go with the document too.
    std::ofstream(temp.file("pan_crop")) << "x";
    std::ofstream(WStringToUtf8(resizeCachePath())) << "x";
    delete project.document;
    project.document = nullptr;
    EXPECT_TRUE(QDir(QString::fromStdString(temp.path())).entryList(QDir::Files).isEmpty())
        << QDir(QString::fromStdString(temp.path())).entryList(QDir::Files).join(" ").toStdString();
}

// A cancel at any poll of the run: the project is back at its photos as
// loaded, the flag cleared, no checkpoint left.
TEST_F(StitchDriver, CancelAnywhereResetsTheProject)
{
    load(3);
    std::vector<std::pair<int, int>> sizes;
    for (InputImage* in : doc->images)
        sizes.emplace_back(in->workImage->width, in->workImage->height);
    // Count the polls of a whole run first.
    ASSERT_TRUE(doc->Stitch(false, false, nullptr, nullptr, true));
    const int total = polls;
    ASSERT_GT(total, 4);
    doc->reset();
    for (int at : {1, 2, 3, total / 4, total / 2, 3 * total / 4, total - 1, total}) {
        ASSERT_EQ(project.state.stage, kStageImagesLoaded);
        polls = 0;
        cancelResets = 0;
        pollsUntilCancel = at;
        EXPECT_FALSE(doc->Stitch(true, false, nullptr, nullptr, true)) << at;
        EXPECT_EQ(project.state.stage, kStageImagesLoaded) << at;
        EXPECT_EQ(cancelResets, 1) << at;
        EXPECT_FALSE(cancelRaised) << at;
        EXPECT_TRUE(doc->overlaps.empty()) << at;
        ASSERT_EQ(doc->images.size(), 3u) << "the closing copy is gone " << at;
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(doc->images[i]->workImage->width, sizes[i].first) << at;
            EXPECT_EQ(doc->images[i]->workImage->height, sizes[i].second) << at;
        }
        EXPECT_TRUE(checkpoints("").isEmpty()) << at;
    }
}

// The focal-length estimate on large photos takes seconds a stage: a Cancel
// pressed as it starts ends it at the detection, without a matching, a
// growth or the older method starting the work over.
TEST_F(StitchDriver, ACancelDuringTheFocalEstimateEndsItAtTheNextStage)
{
    load(3);
    cancelAtEstimate = true;
    EXPECT_FALSE(doc->Stitch(false, false, nullptr, nullptr, true));
    EXPECT_EQ(project.state.stage, kStageImagesLoaded);
    EXPECT_EQ(cancelResets, 1);
    EXPECT_GE(estimateProgressAfterCancel, 0.0) << "the estimate reported progress";
    EXPECT_LE(estimateProgressAfterCancel, 0.25) << "the detection is the first quarter of the step";
    for (const std::wstring& status : statusesAfterCancel)
        EXPECT_NE(status.find(L"Brennweite"), std::wstring::npos) << "no later step began";
}

TEST_F(StitchDriver, OutOfMemoryResetsTheProjectAndSaysSo)
{
    struct Case {
        const char* where;
        bool inAligner, inWarp;
    } cases[] = {{"alignment", true, false}, {"warp and blend", false, true}};
    load(3);
    for (const Case& c : cases) {
        doc->failAlign = c.inAligner;
        doc->failWarp = c.inWarp;
        lastStatus.clear();
        EXPECT_FALSE(doc->Stitch(true, false, nullptr, nullptr, true)) << c.where;
        EXPECT_EQ(project.state.stage, kStageImagesLoaded) << c.where;
        EXPECT_TRUE(doc->stitchRanOutOfMemory()) << c.where;
        EXPECT_EQ(doc->images.size(), 3u) << c.where;
        EXPECT_TRUE(doc->overlaps.empty()) << c.where;
        EXPECT_EQ(QString::fromStdWString(lastStatus).toStdString(), std::string(kStitchOutOfMemoryText)) << c.where;
        EXPECT_TRUE(checkpoints("").isEmpty()) << c.where;
        for (InputImage* in : doc->images)
            EXPECT_TRUE(in->workImage && in->workImage->hasMemory()) << c.where;
    }
    // The project stitches once memory suffices again.
    doc->failAlign = doc->failWarp = false;
    EXPECT_TRUE(doc->Stitch(false, false, nullptr, nullptr, true));
    EXPECT_FALSE(doc->stitchRanOutOfMemory()) << "the mark is the last stitch's";
}

// A stitched project opens at its stage with its tiles and renders the
// same panorama, a photo's brightness set by hand in the exposure step
// included: opening matches the photos again, but the user's factor stays.
TEST_F(StitchDriver, StitchedProjectSavesLoadsAtItsStageAndRendersTheSame)
{
    stitched(3);
    doc->images[1]->projection.exposure->gain2 = 1.5;
    doc->UpdateImgLUTs();
    ASSERT_TRUE(doc->calcCrop(false));
    const std::string file = temp.file("row.dud");
    ASSERT_EQ(ProjectFile::saveProject(Utf8ToWString(file), &project), 1);

    PanoramaProject again(3);
    auto* loaded = new Doc(&again, panoSingleRow, L"Reihe");
    again.document = loaded;
    {
        auto* in = new std::ifstream(file, std::ios::binary);
        pano_header header;
        in->read(reinterpret_cast<char*>(&header), sizeof header);
        ASSERT_TRUE(in->good() && headerIsReadable(header));
        wchar_t message[1024] = {};
        int level = -1;
        ASSERT_EQ(ProjectFile::loadSingleRow(in, header, &again, &level, message, nullptr), kProjectReadOk);
    }
    EXPECT_EQ(again.state.stage, kStageStitched);
    EXPECT_EQ(loaded->aligners, 1);
    EXPECT_EQ(again.options.config.focalSearch, 2);
    EXPECT_DOUBLE_EQ(loaded->images[1]->projection.exposure->gain2, 1.5);
    ASSERT_EQ(loaded->overlaps.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(loaded->overlaps[i]->tiles, doc->overlaps[i]->tiles) << "stored tiles put back, not searched";
        EXPECT_EQ(loaded->overlaps[i]->blendStart(), doc->overlaps[i]->blendStart());
        EXPECT_EQ(loaded->overlaps[i]->blendEnd(), doc->overlaps[i]->blendEnd());
    }
    // The crop is the stitch command's step after the stitch, as before saving.
    ASSERT_TRUE(loaded->calcCrop(false));
    ASSERT_TRUE(doc->render());
    ASSERT_TRUE(loaded->render());
    ASSERT_NE(doc->result, nullptr);
    ASSERT_NE(loaded->result, nullptr);
    EXPECT_TRUE(samePixels(*doc->result, *loaded->result));
}

// Save, load, save again writes the same bytes, for projects the real
// driver brought to each stage a project is saved at: photos loaded,
// stitched, rendered. The user's own focal-length preset (40 mm) must come
// back although the stitch found and fixed another one.
TEST_F(StitchDriver, ProjectSavedAgainAfterLoadingIsTheSameFileAtEveryStage)
{
    struct Case {
        const char* what;
        int32_t stage;
    };
    const Case cases[] = {
        {"photos loaded", kStageImagesLoaded},
        {"stitched", kStageStitched},
        {"rendered", kStageRendered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PanoramaProject first(3);
        first.options.initConfig();
        first.options.config.focalSearch = 1; // estimate, around the preset
        first.options.focalSearchSetting = 1;
        auto* d = new Doc(&first, panoSingleRow, L"Reihe");
        first.document = d;
        std::vector<std::wstring> paths;
        for (const char* name : {"img01.jpg", "img02.jpg", "img03.jpg"})
            paths.push_back(Utf8ToWString(std::string(ZENTREL_SOURCE_DIR) + "/tests/data/moon360/" + name));
        ASSERT_TRUE(d->loadImages(paths, false, nullptr, 12, true));
        if (c.stage >= kStageStitched) {
            ASSERT_TRUE(d->Stitch(false, false, nullptr, nullptr, true));
            ASSERT_TRUE(d->calcCrop(false));
        }
        if (c.stage >= kStageRendered) ASSERT_TRUE(d->render());
        ASSERT_EQ(first.state.stage, c.stage);
        if (c.stage >= kStageStitched)
            ASSERT_NE(first.options.config.focalLength, 40.0) << "the stitch estimates its own focal length";
        const std::string file = temp.file("stage.dud"), again = temp.file("stage2.dud");
        ASSERT_EQ(ProjectFile::saveProject(Utf8ToWString(file), &first), 1);

        PanoramaProject second(3);
        auto* loaded = new Doc(&second, panoSingleRow, L"Reihe");
        second.document = loaded;
        {
            auto* in = new std::ifstream(file, std::ios::binary);
            pano_header header;
            in->read(reinterpret_cast<char*>(&header), sizeof header);
            ASSERT_TRUE(in->good() && headerIsReadable(header));
            wchar_t message[1024] = {};
            int level = -1;
            ASSERT_EQ(ProjectFile::loadSingleRow(in, header, &second, &level, message, nullptr), kProjectReadOk);
        }
        EXPECT_EQ(second.state.stage, c.stage);
        EXPECT_EQ(second.options.focalLengthSetting, 40.0) << "the user's preset";
        if (c.stage >= kStageRendered) {
            ASSERT_TRUE(d->result && loaded->result);
            EXPECT_TRUE(samePixels(*d->result, *loaded->result)) << "the panorama renders the same again";
        }
        ASSERT_EQ(ProjectFile::saveProject(Utf8ToWString(again), &second), 1);
        std::ifstream a(file, std::ios::binary), b(again, std::ios::binary);
        const std::vector<char> x{std::istreambuf_iterator<char>(a), std::istreambuf_iterator<char>()};
        const std::vector<char> y{std::istreambuf_iterator<char>(b), std::istreambuf_iterator<char>()};
        ASSERT_FALSE(x.empty());
        const auto diff = std::mismatch(x.begin(), x.end(), y.begin(), y.end());
        EXPECT_TRUE(diff.first == x.end() && diff.second == y.end())
            << "first difference at byte " << (diff.first - x.begin()) << " of " << x.size() << " / " << y.size();
        delete first.document;
        first.document = nullptr;
        delete second.document;
        second.document = nullptr;
    }
}

// Warp and blend with adaptive seams gives the same pixels on any number of
// workers and on every run: a row stitched on eight workers, several times,
// is byte for byte the row stitched on one.
TEST_F(StitchDriver, AdaptiveBlendIsTheSameOnEveryRunAndWorkerCount)
{
    constexpr int kPhotos = 5;
    constexpr int kRuns = 4;
    constexpr int kManyWorkers = 8;
    struct PoolSize {
        ~PoolSize()
        {
            // The test program's own pool again.
            ThreadPool::pool.stop();
            ThreadPool::pool.start(4);
        }
    } restore;
    auto stitchOn = [&](int workers) {
        ThreadPool::pool.stop();
        ThreadPool::pool.start(workers);
        PanoramaProject row(3);
        row.options.initConfig();
        row.options.adaptiveBlending = true;
        auto* d = new Doc(&row, panoSingleRow, L"Reihe");
        row.document = d;
        std::vector<std::wstring> paths;
        for (int i = 1; i <= kPhotos; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "img%02d.jpg", i);
            paths.push_back(Utf8ToWString(std::string(ZENTREL_SOURCE_DIR) + "/tests/data/moon360/" + name));
        }
        std::vector<std::unique_ptr<PanoImage>> pixels;
        if (d->loadImages(paths, false, nullptr, 12, true) && d->Stitch(false, false, nullptr, nullptr, true))
            for (InputImage* in : d->images)
                pixels.emplace_back(new PanoImage(in->workImage));
        delete row.document;
        row.document = nullptr;
        return pixels;
    };
    const std::vector<std::unique_ptr<PanoImage>> one = stitchOn(1);
    ASSERT_EQ(one.size(), size_t(kPhotos));
    for (int run = 0; run < kRuns; ++run) {
        const std::vector<std::unique_ptr<PanoImage>> many = stitchOn(kManyWorkers);
        ASSERT_EQ(many.size(), one.size()) << "run " << run;
        for (size_t i = 0; i < one.size(); ++i)
            EXPECT_TRUE(samePixels(*one[i], *many[i])) << "run " << run << ", photo " << i;
    }
}

// The final render of the whole sample row, closed into a full turn, is
// the same byte for byte on one worker and on eight: its dither follows the
// row, not the way rows were shared among the workers.
TEST_F(StitchDriver, FinalRenderOfTheClosedRowIsTheSameOnOneAndEightWorkers)
{
    struct PoolSize {
        ~PoolSize()
        {
            ThreadPool::pool.stop();
            ThreadPool::pool.start(4);
        }
    } restore;
    load(10);
    ASSERT_TRUE(doc->Stitch(true, false, nullptr, nullptr, true));
    ASSERT_TRUE(doc->calcCrop(true));
    auto renderOn = [&](int workers) {
        ThreadPool::pool.stop();
        ThreadPool::pool.start(workers);
        std::unique_ptr<PanoImage> copy;
        if (doc->render() && doc->result) copy.reset(new PanoImage(doc->result));
        return copy;
    };
    const std::unique_ptr<PanoImage> one = renderOn(1);
    const std::unique_ptr<PanoImage> eight = renderOn(8);
    ASSERT_TRUE(one && eight);
    ASSERT_GT(one->width, 1000) << "the whole row";
    EXPECT_TRUE(samePixels(*one, *eight));
}

// The final render maps a layer's photos a few at a time, each few in one
// walk over the layer's level 0 and each photo through a re-warp of its own.
// However many photos share a walk, on an open row and on a closed one, the
// panorama is the same byte for byte.
struct WalkRow {
    int photos;
    bool closed;
};
class FinalRenderWalks : public StitchDriver, public ::testing::WithParamInterface<WalkRow> {};

TEST_P(FinalRenderWalks, ThePanoramaIsTheSameHoweverManyPhotosShareAWalk)
{
    load(GetParam().photos);
    ASSERT_TRUE(doc->Stitch(GetParam().closed, false, nullptr, nullptr, true));
    ASSERT_TRUE(doc->calcCrop(true));
    auto renderWith = [&](size_t perWalk) {
        doc->photosPerWalk = perWalk;
        std::unique_ptr<PanoImage> copy;
        if (doc->render() && doc->result) copy.reset(new PanoImage(doc->result));
        return copy;
    };
    const std::unique_ptr<PanoImage> single = renderWith(1);
    ASSERT_TRUE(single);
    for (size_t perWalk : {2, 3}) {
        const std::unique_ptr<PanoImage> shared = renderWith(perWalk);
        ASSERT_TRUE(shared) << perWalk;
        EXPECT_TRUE(samePixels(*single, *shared)) << perWalk << " photos a walk";
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, FinalRenderWalks, ::testing::Values(WalkRow{5, false}, WalkRow{10, true}),
                         [](const ::testing::TestParamInfo<WalkRow>& info) {
                             return std::string(info.param.closed ? "Closed" : "Open") +
                                    std::to_string(info.param.photos);
                         });

// The edit-mode snapshot of a stitched row: editing the tiles of an overlap
// and restoring the snapshot brings back the overlap's tiles and pixels.
TEST_F(StitchDriver, EditSnapshotRestoresTheOverlapsOfAStitchedRow)
{
    stitched(3);
    int32_t current = -1;
    EditBackup backup(doc, &current, doc->overlapListAccess(), nullptr);
    ASSERT_EQ(doc->overlapListAccess()->overlapCount(), 2);
    const auto before = workingPixels();
    backup.InitEditBackup(kEditDetails);
    Overlap* o = doc->overlaps[1];
    const std::vector<_tileoffset> tiles = o->tiles;
    ASSERT_FALSE(tiles.empty());
    for (_tileoffset& t : o->tiles)
        t.offset.x += 3;
    o->right->srState.blended = false;
    doc->reloadWarpedRightHalf(o->left, true);
    doc->reloadWarpedLeftHalf(o->right, true);
    o->WarpNBlend();
    EXPECT_FALSE(samePixels(*before[2], *doc->images[2]->workImage)) << "the edit shows";
    backup.Restore(kEditDetails);
    EXPECT_EQ(o->tiles, tiles);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(samePixels(*before[i], *doc->images[i]->workImage)) << i;
}

// Replacing a photo of a stitched row by the same picture warps it again,
// rewrites its warped checkpoint and blends its overlaps again: the row
// comes out as it was.
TEST_F(StitchDriver, ReplacedPhotoIsBlendedIntoItsOverlapsAgain)
{
    stitched(3);
    const auto before = workingPixels();
    const std::wstring oldCheckpoint = doc->images[1]->workImage->secondBackup.path;
    doc->images[1]->selected = true;
    const std::string photo = std::string(ZENTREL_SOURCE_DIR) + "/tests/data/moon360/img02.jpg";
    ASSERT_EQ(doc->replaceImages({Utf8ToWString(photo)}), 1);
    EXPECT_EQ(project.state.stage, kStageStitched);
    const PanoImage& replaced = *doc->images[1]->workImage;
    EXPECT_FALSE(replaced.secondBackup.path.empty()) << "a new warped checkpoint";
    EXPECT_TRUE(QFile::exists(QString::fromStdWString(replaced.secondBackup.path)));
    for (Overlap* ov : doc->overlaps)
        EXPECT_TRUE(ov->right->srState.blended);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(samePixels(*before[i], *doc->images[i]->workImage)) << i;
    EXPECT_FALSE(QFile::exists(QString::fromStdWString(oldCheckpoint)) && oldCheckpoint != replaced.secondBackup.path)
        << "the old warped checkpoint is not left behind";
}

// A photo replaced in a stitched row is matched to its neighbours again,
// as opening the saved project matches it: a brighter copy of the middle
// photo gets a larger factor, not the one the old photo was given.
TEST_F(StitchDriver, AReplacedPhotoIsMatchedToItsNeighboursAgain)
{
    stitched(3);
    const auto ratio = [&] {
        return doc->images[1]->projection.exposure->exposure / doc->images[0]->projection.exposure->exposure;
    };
    const double before = ratio();
    QImage photo(QString::fromStdString(std::string(ZENTREL_SOURCE_DIR) + "/tests/data/moon360/img02.jpg"));
    photo = photo.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            const auto up = [](int v) { return std::min(255, v * 13 / 10); };
            line[x] = qRgb(up(qRed(line[x])), up(qGreen(line[x])), up(qBlue(line[x])));
        }
    }
    testsupport::TempDir d;
    const std::string brighter = d.file("img02.jpg");
    ASSERT_TRUE(photo.save(QString::fromStdString(brighter), "JPEG", 95));
    doc->images[1]->selected = true;
    ASSERT_EQ(doc->replaceImages({Utf8ToWString(brighter)}), 1);
    EXPECT_GT(ratio(), before * 1.2) << "matched on the old photo: " << before;
    EXPECT_TRUE(doc->images[1]->workImage->srState.lutValid);
}

// The neighbour matching on strip histograms made up for the purpose: the
// same spread of tones seen through photos of known exposures (in the
// default response's linear light). Every measured pair ends matched, the
// closing pair of a closed row as well as the others, so the factors do not
// drift along the row; the closing copy keeps the first photo's factor; a
// strip counting fewer pixels than a twentieth of its right photo is not
// measured, and a photo with no measured pair keeps its factor unmatched.
TEST_F(StitchDriver, NeighbourMatchingMeetsEveryPairTheClosingOneToo)
{
    ResponseTables tables;
    tables.build();
    // The scene's tones; a photo of exposure e shows them through the
    // response with its irradiance times e.
    std::vector<uint32_t> scene(256, 0);
    for (int v = 25; v < 225; ++v)
        scene[size_t(v)] = 40u + uint32_t(v % 11) * 9u;
    auto seenAt = [&](double e, uint64_t count, Histogram& h) {
        uint8_t lut[256];
        exposureLut(1.0 / e, tables, lut);
        uint64_t total = 0;
        for (HistogramChannel& ch : h.channel)
            std::fill(ch.bins, ch.bins + 256, 0u);
        for (int v = 0; v < 256; ++v)
            total += scene[size_t(v)];
        for (int v = 0; v < 256; ++v)
            for (HistogramChannel& ch : h.channel)
                ch.bins[lut[v]] += uint32_t(scene[size_t(v)] * count / total);
        h.count = count;
    };
    struct Case {
        const char* name;
        bool closed;
        double exposure[4];      // the photos' true exposures
        uint64_t stripCount[4];  // pixels of overlap i's strips (right photo of 100 x 50)
        bool matched[4];
    } cases[] = {
        {"closed ring", true, {1.0, 1.35, 0.8, 1.2}, {1000, 1000, 1000, 1000}, {true, true, true, true}},
        {"open row", false, {1.0, 1.35, 0.8, 1.2}, {1000, 1000, 1000, 0}, {true, true, true, true}},
        {"open row, small middle strip", false, {1.0, 1.35, 0.8, 1.2}, {1000, 249, 1000, 0},
         {true, true, true, true}},
        {"open row, last photo unmeasured", false, {1.0, 1.35, 0.8, 1.2}, {1000, 1000, 249, 0},
         {true, true, true, false}},
    };
    for (const Case& c : cases) {
        PanoramaProject p;
        Doc d(&p, panoSingleRow, L"t");
        p.options.config.repeatFirst = c.closed;
        const int images = c.closed ? 5 : 4;
        for (int i = 0; i < images; ++i) {
            auto* in = new InputImage();
            in->useCount = 1;
            in->workImage = new PanoImage(100, 50, pxBGRA8);
            std::memset(in->workImage->buffer, 0x40, size_t(100) * 50 * 4);
            in->workImage->srState.expMatched = true; // from an earlier run
            in->projection.exposure = new ZTRegistration::ExposureCorrection();
            in->projection.exposure->exposure = 0.7;  // what an earlier run left
            d.images.push_back(in);
        }
        for (int i = 0; i + 1 < images; ++i) {
            auto* o = new Overlap(d.images[size_t(i)]->workImage, d.images[size_t(i) + 1]->workImage, false, i,
                                  images - 1);
            seenAt(c.exposure[i], c.stripCount[i], o->leftStripHistogram);
            seenAt(c.exposure[(i + 1) % 4], c.stripCount[i], o->rightStripHistogram);
            d.overlaps.push_back(o);
        }
        d.matchNeighbourExposures();
        auto factor = [&](int i) { return d.images[size_t(i)]->projection.exposure->exposure; };
        double logs = 0;
        int matched = 0;
        for (int i = 0; i < 4; ++i) {
            const PanoImage& w = *d.images[size_t(i)]->workImage;
            EXPECT_EQ(w.srState.expMatched, c.matched[i]) << c.name << " " << i;
            EXPECT_EQ(w.srState.lutValid, c.matched[i]) << c.name << " " << i;
            if (!c.matched[i]) {
                EXPECT_EQ(factor(i), 0.7) << c.name << " " << i << ": an unmeasured photo keeps its factor";
                continue;
            }
            logs += std::log(factor(i));
            ++matched;
        }
        EXPECT_NEAR(logs / matched, 0.0, 1e-6) << c.name << ": the factors keep a geometric mean of 1";
        // Every measured pair, the closing one included, is met: no error
        // is handed on along the row to be left at its end.
        for (int i = 0; i + 1 < images; ++i) {
            const int j = (i + 1) % 4;
            if (!c.matched[i] || !c.matched[j] || c.stripCount[i] < 250) continue;
            EXPECT_NEAR(std::log(factor(j) / factor(i)), std::log(c.exposure[j] / c.exposure[i]), 0.01)
                << c.name << ": photos " << i << " and " << j;
            // Through their tables both photos show a scene tone alike.
            uint8_t seenI[256], seenJ[256];
            exposureLut(1.0 / c.exposure[i], tables, seenI);
            exposureLut(1.0 / c.exposure[j], tables, seenJ);
            const uint8_t* lutI = d.images[size_t(i)]->workImage->srState.lut;
            const uint8_t* lutJ = d.images[size_t(i) + 1]->workImage->srState.lut;
            for (int v : {60, 128, 190})
                EXPECT_NEAR(lutI[seenI[v]], lutJ[seenJ[v]], 2) << c.name << ": photos " << i << " and " << j;
        }
        if (c.closed) {
            const InputImage& copy = *d.images.back();
            EXPECT_TRUE(copy.workImage->srState.expMatched) << "the closing copy is the first photo";
            EXPECT_EQ(copy.projection.exposure->exposure, factor(0));
            EXPECT_EQ(0, std::memcmp(copy.workImage->srState.lut, d.images[0]->workImage->srState.lut, 256));
        }
    }
}

} // namespace
