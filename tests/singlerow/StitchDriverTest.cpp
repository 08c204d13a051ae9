// The single-row stitch driver on photos of the sample row read through the
// built modules: the stages it runs and skips, the closing copy of a closed
// row, the checkpoints and their removal, cancel and out-of-memory failures,
// and a stitched project saved and loaded back.
#include "singlerow/PanoramaSingleRow.h"

#include "core/Config.h"
#include "core/DiskStreamImgManager.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "core/PathUtils.h"
#include "core/ThreadPool.h"
#include "imageio/ImageFormats.h"
#include "project/PanoramaOptions.h"
#include "singlerow/Overlap.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>

#include <memory>
#include <new>
#include <string>
#include <vector>

using namespace kvl;
using namespace kvl::singlerow;

namespace {

std::wstring tempFolder;
const wchar_t* testTempPath() { return tempFolder.c_str(); }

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
void hostSetStatus(const wchar_t* text) { lastStatus = text ? text : L""; }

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
    bool WarpNBlendAll() override
    {
        ++warpRuns;
        if (failWarp) throw std::bad_alloc();
        if (getenv("SD_DEBUG"))
            for (Overlap* o : overlaps)
                fprintf(stderr, "ov %d: L %dx%d R %dx%d ox %d oy %d w %d h %d zone %d..%d tiles %zu crop %d %d\n", o->index,
                        o->left->width, o->left->height, o->right->width, o->right->height, o->right->srState.overlapX,
                        o->right->srState.overlapY, o->width, o->height, o->blendZoneStart, o->blendZoneEnd,
                        o->tiles.size(), o->left->srState.cropRight, o->right->srState.cropLeft);
        return PanoramaSingleRow::WarpNBlendAll();
    }
};

class StitchDriver : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ThreadPool::pool.start(4);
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
        tempFolder = temp.wpath();
        panoInterface.panoTempPath = testTempPath;
        panoInterface.canceled = hostCanceled;
        panoInterface.resetCanceled = hostResetCanceled;
        panoInterface.setStatus = hostSetStatus;
        pollsUntilCancel = -1;
        polls = 0;
        cancelRaised = false;
        cancelResets = 0;
        lastStatus.clear();
        ASSERT_TRUE(formats.setup(Utf8ToWString(std::string(ZENTREL_BINARY_DIR) + "/bin/io/")).ok());
        // The settings' defaults, as the settings file gives them.
        globalConfig.defaultFocalLength = 40.0;
        globalConfig.defaultFilmWidth = 36.0;
        globalConfig.defaultFilmHeight = 24.0;
        globalConfig.minOverlap = 10;
        globalConfig.maxOverlap = 85;
        globalConfig.maxVertOffset = 10;
        project.options.initConfig();
        doc = new Doc(&project, panoSingleRow, L"Reihe");
        project.document = doc;
    }
    void TearDown() override
    {
        Formats = nullptr;
        resetPanoInterface();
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
    // The checkpoint files in the temporary folder.
    QStringList checkpoints(const char* kind) const
    {
        return QDir(QString::fromStdString(temp.path())).entryList({QString("pan*%1*.bmp").arg(kind)}, QDir::Files);
    }

    testsupport::TempDir temp;
    FormatFilterList openList, saveList;
    ImageFormats formats{&openList, &saveList};
    PanoramaProject project{3};
    Doc* doc = nullptr; // owned by the project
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

} // namespace
