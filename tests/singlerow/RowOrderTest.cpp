// Which way a row runs, from the solved yaws (a table of rows), and what the
// real driver does with the sample row given right to left or with two
// photos exchanged: it stops before warping, says which way the photos run
// (or which photo steps back), and leaves the photos as loaded; a row the
// user chose to keep as given is stitched.
#include "singlerow/RowOrder.h"

#include "core/DiskStreamImgManager.h"
#include "core/HostInterface.h"
#include "core/PathUtils.h"
#include "core/ThreadPool.h"
#include "imageio/ImageFormats.h"
#include "project/PanoramaProject.h"
#include "singlerow/EngineStart.h"
#include "singlerow/PanoramaSingleRow.h"
#include "support/FreshSettings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace kvl;
using namespace kvl::singlerow;

namespace {

// Feeds rowOrderFromPoses photos that carry nothing but a yaw. Each step is taken the short way
// round the circle: 336 to 12 counts as 36 degrees to the right, not 324 to the left.
TEST(RowOrder, TheStepsBetweenNeighboursTellTheWay)
{
    struct Case {
        const char* what;
        std::vector<double> yaws;
        RowOrder::Kind kind;
        // Positions, counted from 0, of the photos whose next neighbour does not lie further
        // right: 108 to 72 gives 2, the place of 108, and a step of zero, as in 0 to 0, counts
        // too. A row that runs wholly to the left leaves the list empty.
        std::vector<int> stepsBack;
    } cases[] = {
        {"left to right", {0, 36, 72, 108}, RowOrder::leftToRight, {}},
        {"across the seam", {300, 336, 12, 48}, RowOrder::leftToRight, {}},
        {"right to left", {108, 72, 36, 0}, RowOrder::rightToLeft, {}},
        {"right to left across the seam", {12, 336, 300}, RowOrder::rightToLeft, {}},
        {"two exchanged", {0, 36, 108, 72, 144}, RowOrder::mixed, {2}},
        {"one in place twice", {0, 0, 36}, RowOrder::mixed, {0}},
        {"one photo", {10}, RowOrder::unknown, {}},
    };
    for (const Case& c : cases) {
        // The row holds plain pointers; growing this vector moves the unique_ptrs but not the
        // photos, so the pointers stay valid.
        std::vector<std::unique_ptr<InputImage>> owned;
        InputImages row;
        for (double yaw : c.yaws) {
            owned.push_back(std::make_unique<InputImage>());
            owned.back()->projection.yaw = yaw;
            row.push_back(owned.back().get());
        }
        const RowOrder order = rowOrderFromPoses(row, int(row.size()));
        EXPECT_EQ(order.kind, c.kind) << c.what;
        EXPECT_EQ(order.stepsBack, c.stepsBack) << c.what;
    }
}

const std::string kRow = std::string(ZENTREL_SOURCE_DIR) + "/tests/data/moon360/";
constexpr int kWorkingMegapixels = 1;

// The host asks for its folder through a function without arguments, so the path lives here. SetUp
// must fill it before the engine starts, and the returned pointer holds only until the string is
// next assigned.
std::wstring streamFolder;
const wchar_t* tempPath() { return streamFolder.c_str(); }
int answerOk(const wchar_t*, const wchar_t*) { return kAnswerOk; }
int answerYes(const wchar_t*, const wchar_t*) { return kAnswerYes; }

// The thread pool runs for the whole suite, while engine, settings and stream folder are set up
// anew for each test. The host callbacks answer every message at once, so no dialog waits for a
// user.
class RowOrderStitch : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ThreadPool::pool.start(3); }
    static void TearDownTestSuite() { ThreadPool::pool.stop(); }
    void SetUp() override
    {
        streamFolder = Utf8ToWString(streams.path());
        tPanoInterface host{};
        host.panoTempPath = tempPath;
        host.messageBoxError = answerOk;
        host.progMsgBoxError = answerOk;
        host.messageBoxQuestion = answerYes;
        startEngine(&host);
        testsupport::freshStitchSettings();
        ZTRenderer::DiskStreamImgManager::initialize(streamFolder);
        ASSERT_TRUE(formats.setup(Utf8ToWString(std::string(ZENTREL_BINARY_DIR) + "/bin/io/")).ok());
    }
    void TearDown() override
    {
        // Formats outlives the fixture, whose own formats object is destroyed after TearDown.
        Formats = nullptr;
        ZTRenderer::DiskStreamImgManager::shutdown();
        resetPanoInterface();
    }
    std::vector<std::wstring> files(const std::vector<int>& numbers)
    {
        std::vector<std::wstring> paths;
        for (int n : numbers) {
            char name[16];
            std::snprintf(name, sizeof name, "img%02d.jpg", n);
            paths.push_back(Utf8ToWString(kRow + name));
        }
        return paths;
    }

    // Members are destroyed in reverse order: formats, which is given the addresses of both lists,
    // goes before them, and the temporary folder goes last.
    testsupport::TempDir streams;
    FormatFilterList openList, saveList;
    ImageFormats formats{&openList, &saveList};
};

TEST_F(RowOrderStitch, ARowOutOfOrderStopsBeforeWarpingUnlessKeptAsGiven)
{
    struct Case {
        const char* what;
        std::vector<int> photos;
        bool closed;
        RowOrder::Kind kind;
        // Positions in the row, not file numbers: photo 4 stands at position 2 and steps back to
        // photo 3.
        std::vector<int> stepsBack;
    } cases[] = {
        {"closed row right to left", {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, true, RowOrder::rightToLeft, {}},
        {"partial row right to left", {5, 4, 3, 2, 1}, false, RowOrder::rightToLeft, {}},
        {"two photos exchanged", {1, 2, 4, 3, 5}, false, RowOrder::mixed, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new project for each case, so that an accepted order does not carry over to the next.
        PanoramaProject project(1);
        auto* doc = new PanoramaSingleRow(&project, panoSingleRow, L"Reihe");
        project.document = doc;
        fillDocumentHooks(*doc);
        ASSERT_TRUE(doc->loadImages(files(c.photos), true, nullptr, kWorkingMegapixels, true));
        EXPECT_FALSE(doc->Stitch(c.closed, false, nullptr, nullptr, true));
        EXPECT_EQ(doc->rowOrder.kind, c.kind);
        EXPECT_EQ(doc->rowOrder.stepsBack, c.stepsBack);
        EXPECT_EQ(project.state.stage, kStageImagesLoaded);
        // A stitched closed row holds its first photo again at the end, 11 images for 10 files;
        // after the stop there must be 10 again.
        EXPECT_EQ(doc->images.size(), c.photos.size()) << "the closing copy went with the stop";

        // The same document is stitched again without reloading, which works only if the stop left
        // its photos usable.
        doc->rowOrderAccepted = true;
        EXPECT_TRUE(doc->Stitch(c.closed, false, nullptr, nullptr, true));
        EXPECT_EQ(project.state.stage, kStageStitched);
    }
}

TEST_F(RowOrderStitch, ARowLeftToRightIsStitchedAndSaidToBeSo)
{
    PanoramaProject project(1);
    auto* doc = new PanoramaSingleRow(&project, panoSingleRow, L"Reihe");
    project.document = doc;
    fillDocumentHooks(*doc);
    ASSERT_TRUE(doc->loadImages(files({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), true, nullptr, kWorkingMegapixels, true));
    EXPECT_TRUE(doc->Stitch(true, false, nullptr, nullptr, true));
    // The order is recorded on success too, here without rowOrderAccepted being set.
    EXPECT_EQ(doc->rowOrder.kind, RowOrder::leftToRight);
}

} // namespace
