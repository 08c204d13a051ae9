// Importing photos far larger than the memory budget: the loaders hold no
// more full-size photos at once than the budget has room for (one when a
// single photo exceeds it), so the import's peak does not grow with the
// number of photos; a JPEG photo that shrinks to its working copy is not
// held whole at all, and its working copy is the one the photo read whole
// gives, to the byte; and the row stitched and rendered from such an import,
// under that budget, is the row stitched and rendered with the machine's
// whole memory, to the byte.
#include "singlerow/PanoramaSingleRow.h"

#include "core/Config.h"
#include "core/DiskStreamImgManager.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "core/PathUtils.h"
#include "core/StreamImage.h"
#include "core/ThreadPool.h"
#include "imageio/ColorManagement.h"
#include "imageio/ImageFormats.h"
#include "project/PanoramaProject.h"
#include "project/PhotoAllowance.h"
#include "singlerow/EngineStart.h"
#include "support/AnsweringEngine.h"
#include "support/ProcessStatus.h"
#include "support/TempDir.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace kvl;
using namespace kvl::singlerow;

namespace {

const std::string kRow = std::string(ZENTREL_SOURCE_DIR) + "/tests/data/moon360/";
constexpr int kWorkingMegapixels = 1;
// The sample photos enlarged four times: 3200 x 2400, 30.7 MB a photo at
// full size, so that two of them do not fit a budget of one block.
constexpr int kEnlargement = 4;
constexpr int kLoaders = 4;

class BudgetedImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::startAnsweringEngine(Utf8ToWString(streams.path()), kLoaders));
    }
    void TearDown() override
    {
        ZTRenderer::DiskStreamImgManager::limitBudget(0);
        testsupport::stopAnsweringEngine();
    }

    // The first `count` sample photos, enlarged.
    std::vector<std::wstring> largePhotos(int count)
    {
        std::vector<std::wstring> files;
        for (int i = 1; i <= count; ++i) {
            const std::string name = "img0" + std::to_string(i) + ".jpg";
            const std::string path = dir.file(name);
            const QImage photo(QString::fromStdString(kRow + name));
            EXPECT_FALSE(photo.isNull()) << name;
            const QImage large = photo.scaled(photo.size() * kEnlargement, Qt::IgnoreAspectRatio,
                                              Qt::SmoothTransformation);
            EXPECT_TRUE(large.save(QString::fromStdString(path), "JPG", 92)) << name;
            files.push_back(Utf8ToWString(path));
        }
        return files;
    }

    struct Row {
        PanoramaProject project{1};
        PanoramaSingleRow* doc = nullptr;
        Row()
        {
            doc = new PanoramaSingleRow(&project, panoSingleRow, L"Reihe");
            project.document = doc;
            fillDocumentHooks(*doc);
        }
    };

    static int64_t fullBytes() { return PhotoAllowance::photoBytes(800 * kEnlargement, 600 * kEnlargement, pxBGRA8); }

    testsupport::TempDir dir, streams;
};

TEST(PhotoAllowance, LetsPhotosWaitUntilTheyFitAndOneAlwaysGoes)
{
    PhotoAllowance allowance(100, 3);
    allowance.take(150); // alone it goes, however large
    std::atomic<bool> second{false};
    std::thread waiting([&] {
        allowance.take(40);
        second = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(second) << "a photo went beside one that fills the allowance";
    allowance.take(10, true); // the photo the others wait for never waits
    allowance.give(150);
    waiting.join();
    EXPECT_TRUE(second);
    EXPECT_EQ(allowance.peak(), 160);
    allowance.give(40);
    allowance.give(10);

    // The count of photos limits as well as their bytes.
    PhotoAllowance two(0, 2);
    two.take(1);
    two.take(1);
    std::atomic<bool> third{false};
    std::thread late([&] {
        two.take(1);
        third = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(third);
    two.give(1);
    late.join();
    EXPECT_TRUE(third);

    EXPECT_EQ(PhotoAllowance::photoBytes(10, 20, pxBGRA8), 800);
    EXPECT_EQ(PhotoAllowance::photoBytes(10, 20, pxBGRA16), 1600);
    EXPECT_EQ(PhotoAllowance::photoBytes(-1, 20, pxBGRA8), 0);
}

TEST_F(BudgetedImport, HoldsNoMorePhotosAtOnceThanTheBudgetHasRoomFor)
{
    if (!testsupport::peakResetWorks()) GTEST_SKIP() << "the kernel does not reset the peak resident mark";
    const std::vector<std::wstring> photos = largePhotos(8);
    ZTRenderer::DiskStreamImgManager::limitBudget(1);
    const int64_t budget = int64_t(ZTRenderer::DiskStreamImgManager::allowedBlocksInMemory.load()) *
                           ZTRenderer::StreamImage::kBlockLimit;
    ASSERT_LT(budget, 2 * fullBytes()) << "two photos would fit the budget";

    Row row;
    const long growth = testsupport::peakGrowthKiB([&] {
        ASSERT_TRUE(row.doc->loadImages(photos, true, nullptr, kWorkingMegapixels, true));
    });
    ASSERT_EQ(row.doc->images.size(), photos.size());
    int64_t working = 0;
    for (const InputImage* in : row.doc->images) {
        ASSERT_NE(in->workImage, nullptr);
        working += int64_t(in->workImage->width) * in->workImage->height * in->workImage->bytesPerPixel;
        // The photo itself is read again from its file when the render
        // needs it, not kept.
        ASSERT_NE(in->image, nullptr);
        EXPECT_FALSE(in->image->hasMemory());
    }
    // The loaders on all workers would hold four photos at once: 123 MB
    // beside the working copies. Held to the budget they hold one.
    const long allowedKiB = long((fullBytes() + working) / 1024) + 16 * 1024;
    EXPECT_LT(growth, allowedKiB) << "photos of " << fullBytes() / 1024 << " KiB, budget " << budget / 1024
                                  << " KiB, working copies " << working / 1024 << " KiB";
}

TEST_F(BudgetedImport, APhotoThatShrinksToItsWorkingCopyIsNeverHeldWhole)
{
    if (!testsupport::peakResetWorks()) GTEST_SKIP() << "the kernel does not reset the peak resident mark";
    const std::vector<std::wstring> photos = largePhotos(4);
    ZTRenderer::DiskStreamImgManager::limitBudget(1);

    Row row;
    const long growth = testsupport::peakGrowthKiB([&] {
        ASSERT_TRUE(row.doc->loadImages(photos, true, nullptr, kWorkingMegapixels, true));
    });
    ASSERT_EQ(row.doc->images.size(), photos.size());
    int64_t working = 0;
    for (size_t i = 0; i < photos.size(); ++i) {
        const InputImage* in = row.doc->images[i];
        ASSERT_TRUE(in->workImage && in->workImage->hasMemory());
        ASSERT_TRUE(in->image && !in->image->hasMemory());
        working += int64_t(in->workImage->width) * in->workImage->height * in->workImage->bytesPerPixel;
        // The working copy the photo read whole gives.
        InputImage whole(photos[i], nullptr, 0);
        ASSERT_EQ(whole.loadStatus, loadOk);
        ColorManagement::applyColorProfile(whole.image, row.doc->colorManagement);
        std::unique_ptr<PanoImage> expected(
            whole.image->scale(in->workImage->width, in->workImage->height, tPixelType(0)));
        ASSERT_TRUE(expected);
        bool same = true;
        for (int y = 0; y < expected->height && same; ++y)
            same = std::memcmp(expected->line(y), in->workImage->line(y), size_t(expected->width) * 4) == 0;
        EXPECT_TRUE(same) << "working copy of photo " << i;
        EXPECT_EQ(in->workImage->_fileInfo.path, photos[i]);
        EXPECT_TRUE(in->workImage->backup.isSourceFile) << "the render reads the photo again from its file";
        EXPECT_EQ(in->workImage->backup.width, 800 * kEnlargement);
    }
    // Beside the working copies, the loaders hold a few lines of each photo
    // and the decoders' own buffers: far less than one photo at full size.
    const long allowedKiB = long(working / 1024) + long(fullBytes() / 1024) / 2;
    EXPECT_LT(growth, allowedKiB) << "photos of " << fullBytes() / 1024 << " KiB, working copies "
                                  << working / 1024 << " KiB";
}

TEST_F(BudgetedImport, StitchesAndRendersTheSameRowAsWithTheWholeMemory)
{
    const std::vector<std::wstring> photos = largePhotos(3);
    std::vector<std::vector<uint8_t>> working;
    std::vector<uint8_t> panorama;
    int width = 0, height = 0;
    for (const int blocks : {0, 1}) {
        SCOPED_TRACE(blocks ? "budget of one block" : "the machine's budget");
        ZTRenderer::DiskStreamImgManager::limitBudget(blocks);
        Row row;
        ASSERT_TRUE(row.doc->loadImages(photos, true, nullptr, kWorkingMegapixels, true));
        ASSERT_EQ(row.doc->images.size(), photos.size());
        for (size_t i = 0; i < photos.size(); ++i) {
            const PanoImage* w = row.doc->images[i]->workImage;
            ASSERT_TRUE(w && w->hasMemory());
            std::vector<uint8_t> pixels;
            for (int y = 0; y < w->height; ++y) {
                const uint8_t* line = w->line(y);
                pixels.insert(pixels.end(), line, line + size_t(w->width) * size_t(w->bytesPerPixel));
            }
            if (blocks == 0)
                working.push_back(std::move(pixels));
            else
                EXPECT_TRUE(pixels == working[i]) << "working copy of photo " << i;
        }
        row.doc->rowOrderAccepted = true;
        ASSERT_TRUE(row.doc->Stitch(false, false, nullptr, nullptr, true));
        if (!row.doc->cropSet()) row.doc->calcCrop(false);
        ASSERT_TRUE(row.doc->render());
        // The render lowers the budget for its own steps and puts back the
        // one it found, not the machine's.
        EXPECT_EQ(ZTRenderer::DiskStreamImgManager::budgetLimit(), blocks);
        const PanoImage* result = row.doc->result;
        ASSERT_TRUE(result && result->hasMemory());
        std::vector<uint8_t> pixels;
        for (int y = 0; y < result->height; ++y) {
            const uint8_t* line = result->line(y);
            pixels.insert(pixels.end(), line, line + size_t(result->width) * size_t(result->bytesPerPixel));
        }
        if (blocks == 0) {
            panorama = std::move(pixels);
            width = result->width;
            height = result->height;
        } else {
            EXPECT_EQ(result->width, width);
            EXPECT_EQ(result->height, height);
            EXPECT_TRUE(pixels == panorama) << "the panorama rendered under the small budget differs";
        }
    }
}

} // namespace
