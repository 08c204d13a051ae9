// Importing JPEG photos that are read straight into their working copies:
// when a photo's header reads but its pixels do not, the photo fails as a
// photo read whole fails, and the working profile is the one the first photo
// that loads settles, whether that is photo 0, or a later one after photo 0
// (or more) failed; every working copy is the one the photo read whole,
// converted into that profile and scaled gives, to the byte; and so is the
// closing copy of a closed row's photo 0.
#include "singlerow/PanoramaSingleRow.h"

#include "core/PanoImage.h"
#include "core/PathUtils.h"
#include "imageio/ColorManagement.h"
#include "project/PanoramaProject.h"
#include "singlerow/EngineStart.h"
#include "support/AnsweringEngine.h"
#include "support/GeneratedJpeg.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace kvl;
using namespace kvl::singlerow;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kPhotos = 3;
// 1600 x 1200 photos under a limit of 1 megapixel shrink to 1155 x 866.
constexpr int kWorkingMegapixels = 1;

struct Case {
    const char* what;
    std::vector<int> failing; // photos whose pixels cannot be read
    int settles;              // the photo whose profile becomes the working one
};

const Case kCases[] = {
    {"every photo reads", {}, 0},
    {"photo 0 fails past its header", {0}, 1},
    {"photos 0 and 1 fail past their headers", {0, 1}, 2},
    {"photo 1 fails past its header", {1}, 0},
};

class ReducedImport : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { ASSERT_TRUE(testsupport::startAnsweringEngine(Utf8ToWString(streams.path()), 4)); }
    void TearDown() override { testsupport::stopAnsweringEngine(); }

    testsupport::TempDir dir, streams;
};

TEST_P(ReducedImport, FailsAsAWholeReadAndSettlesTheProfileOfTheFirstPhotoThatLoads)
{
    const Case c = GetParam();
    std::vector<std::wstring> paths;
    std::vector<Bytes> profiles;
    for (int i = 0; i < kPhotos; ++i) {
        testsupport::GeneratedJpeg photo;
        photo.width = 1600;
        photo.height = 1200;
        photo.shade = 50 * i;
        photo.icc = testsupport::rgbTestProfile(1.8 + 0.2 * i, 0.62 + 0.02 * i);
        photo.failsPastHeader = std::find(c.failing.begin(), c.failing.end(), i) != c.failing.end();
        const std::string path = dir.file("img0" + std::to_string(i) + ".jpg");
        ASSERT_TRUE(testsupport::writeGeneratedJpeg(path, photo));
        paths.push_back(Utf8ToWString(path));
        profiles.push_back(photo.icc);
        if (photo.failsPastHeader) {
            ASSERT_TRUE(InputImage::probeFile(paths.back(), nullptr, 0).recognised);
            ASSERT_NE(InputImage(paths.back(), nullptr, 0).loadStatus, loadOk) << "the photo reads whole";
        }
    }

    PanoramaProject project(1);
    auto* doc = new PanoramaSingleRow(&project, panoSingleRow, L"Reihe");
    project.document = doc;
    fillDocumentHooks(*doc);
    EXPECT_EQ(doc->loadImages(paths, true, nullptr, kWorkingMegapixels, true), c.failing.empty());
    ASSERT_EQ(doc->images.size(), size_t(kPhotos) - c.failing.size());
    ASSERT_EQ(doc->unreadableAt.size(), c.failing.size());
    for (size_t k = 0; k < c.failing.size(); ++k) EXPECT_EQ(doc->unreadableAt[k].second, paths[size_t(c.failing[k])]);

    const Bytes& settled = profiles[size_t(c.settles)];
    ASSERT_EQ(doc->workingProfileSize(), int32_t(settled.size()));
    EXPECT_EQ(Bytes(doc->workingProfileData(), doc->workingProfileData() + settled.size()), settled);

    for (const InputImage* in : doc->images) {
        ASSERT_TRUE(in->workImage && in->workImage->hasMemory());
        ASSERT_TRUE(in->image && !in->image->hasMemory());
        EXPECT_EQ(in->workImage->width, 1155);
        EXPECT_EQ(in->workImage->height, 866);
        InputImage whole(in->workImage->_fileInfo.path, nullptr, 0);
        ASSERT_EQ(whole.loadStatus, loadOk);
        ColorManagement::applyColorProfile(whole.image, doc->colorManagement);
        std::unique_ptr<PanoImage> expected(whole.image->scale(1155, 866, tPixelType(0)));
        ASSERT_TRUE(expected);
        bool same = true;
        for (int y = 0; y < expected->height && same; ++y)
            same = std::memcmp(expected->line(y), in->workImage->line(y), size_t(expected->width) * 4) == 0;
        EXPECT_TRUE(same) << WStringToUtf8(in->workImage->_fileInfo.path);
        EXPECT_EQ(in->workImage->iccProfileSize, expected->iccProfileSize);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ReducedImport, ::testing::ValuesIn(kCases));

// The closing copy of a closed row, made when the stitch starts.
class ClosingRow : public PanoramaSingleRow {
public:
    using PanoramaSingleRow::PanoramaSingleRow;
    using PanoramaSingleRow::appendClosingCopy;
};

// The closing copy of photo 0 is read from its file as the import read it,
// straight into its working copy, and that copy is the one the photo reloaded
// whole and scaled gives.
TEST_F(ReducedImport, TheClosingCopyIsReadAsTheImportReadPhotoZero)
{
    std::vector<std::wstring> paths;
    for (int i = 0; i < 2; ++i) {
        testsupport::GeneratedJpeg photo;
        photo.width = 1600;
        photo.height = 1200;
        photo.shade = 70 * i;
        photo.icc = testsupport::rgbTestProfile(2.0 + 0.3 * i, 0.63);
        const std::string path = dir.file("row0" + std::to_string(i) + ".jpg");
        ASSERT_TRUE(testsupport::writeGeneratedJpeg(path, photo));
        paths.push_back(Utf8ToWString(path));
    }
    PanoramaProject project(1);
    auto* doc = new ClosingRow(&project, panoSingleRow, L"Reihe");
    project.document = doc;
    fillDocumentHooks(*doc);
    ASSERT_TRUE(doc->loadImages(paths, true, nullptr, kWorkingMegapixels, true));
    doc->appendClosingCopy();
    ASSERT_EQ(doc->images.size(), 3u);
    const InputImage* first = doc->images.front();
    const InputImage* closing = doc->images.back();
    ASSERT_TRUE(closing->workImage && closing->workImage->hasMemory());
    ASSERT_TRUE(closing->image);
    EXPECT_FALSE(closing->image->hasMemory());
    EXPECT_EQ(closing->workImage->_fileInfo.path, paths[0]);

    PanoImage whole(first->image);
    whole.backup = first->image->backup;
    ASSERT_TRUE(whole.reload(whole.backup, doc->colorManagement));
    std::unique_ptr<PanoImage> expected(whole.scale(1155, 866, tPixelType(0)));
    ASSERT_TRUE(expected);
    ASSERT_EQ(closing->workImage->width, expected->width);
    ASSERT_EQ(closing->workImage->height, expected->height);
    bool same = true;
    for (int y = 0; y < expected->height && same; ++y)
        same = std::memcmp(expected->line(y), closing->workImage->line(y), size_t(expected->width) * 4) == 0;
    EXPECT_TRUE(same);
    EXPECT_EQ(closing->workImage->iccProfileSize, expected->iccProfileSize);
}

} // namespace
