// Rows stitched by the real driver and saved to disk, at the stitched stage
// and after an in-memory render. Saving rolls the row back to its warped
// checkpoints and checks the overlaps again; on rows whose check crops a
// photo at that point (photos in reverse order, a photo turned on its side,
// a photo of noise) every overlap must still lie inside its two photos, and
// the written file must be the panorama the document measures.
#include "singlerow/PanoramaSingleRow.h"

#include "core/Config.h"
#include "core/DiskStreamImgManager.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "core/PathUtils.h"
#include "core/ThreadPool.h"
#include "imageio/ImageFormats.h"
#include "imageio/ImgMetadata.h"
#include "project/PanoramaProject.h"
#include "singlerow/EngineStart.h"
#include "singlerow/Overlap.h"
#include "support/FreshSettings.h"
#include "support/TempDir.h"

#include <QImage>
#include <QRandomGenerator>
#include <QTransform>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kvl;
using namespace kvl::singlerow;

namespace {

const std::string kRow = std::string(ZENTREL_SOURCE_DIR) + "/tests/data/moon360/";
// The working copies the stitch tool makes: small enough for a quick test.
constexpr int kWorkingMegapixels = 1;

std::wstring streamFolder;
const wchar_t* tempPath() { return streamFolder.c_str(); }
int answerOk(const wchar_t*, const wchar_t*) { return kAnswerOk; }
int answerYes(const wchar_t*, const wchar_t*) { return kAnswerYes; }

struct RowCase {
    const char* name;
    std::vector<std::string> photos; // moon360 names, "turned:NAME" or "noise"
};

const RowCase kRows[] = {
    {"reversed", {"img05.jpg", "img04.jpg", "img03.jpg", "img02.jpg", "img01.jpg"}},
    {"turned", {"img01.jpg", "img02.jpg", "turned:img03.jpg", "img04.jpg", "img05.jpg"}},
    {"noise", {"img01.jpg", "img02.jpg", "noise", "img03.jpg", "img04.jpg"}},
};

void PrintTo(const RowCase& row, std::ostream* out) { *out << row.name; }

class StitchedRowToDisk : public ::testing::TestWithParam<RowCase> {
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
        Formats = nullptr;
        ZTRenderer::DiskStreamImgManager::shutdown();
        resetPanoInterface();
    }

    // The photo files of a row: sample photos as they are, turned by a
    // quarter, or a photo of noise of the samples' size.
    std::vector<std::wstring> photoFiles(const RowCase& row)
    {
        std::vector<std::wstring> files;
        for (const std::string& p : row.photos) {
            std::string path = kRow + p;
            if (p.rfind("turned:", 0) == 0) {
                path = dir.file("turned.jpg");
                const QImage turned =
                    QImage(QString::fromStdString(kRow + p.substr(7))).transformed(QTransform().rotate(90));
                EXPECT_TRUE(turned.save(QString::fromStdString(path), "JPG", 95));
            } else if (p == "noise") {
                path = dir.file("noise.jpg");
                QImage noise(800, 600, QImage::Format_RGB32);
                QRandomGenerator random(78);
                for (int y = 0; y < noise.height(); ++y)
                    for (int x = 0; x < noise.width(); ++x)
                        noise.setPixel(x, y, random.generate() | 0xFF000000u);
                EXPECT_TRUE(noise.save(QString::fromStdString(path), "JPG", 95));
            }
            files.push_back(Utf8ToWString(path));
        }
        return files;
    }

    // Every overlap as built lies inside both photos as they are now.
    static void expectOverlapsInsidePhotos(const PanoramaSingleRow& doc)
    {
        for (const Overlap* o : doc.overlaps) {
            ASSERT_NE(o, nullptr);
            EXPECT_TRUE(o->stripFitsPhotos()) << "overlap " << o->index << ": width " << o->width << ", photos "
                                              << o->left->width << " and " << o->right->width;
            EXPECT_EQ(o->alignedWidth, o->right->srState.overlapX) << "overlap " << o->index;
            EXPECT_EQ(o->alignedOffsetY, o->right->srState.overlapY) << "overlap " << o->index;
        }
    }

    // Saves the panorama to disk: the file is the panorama the document
    // measured before, and saving leaves the row as it was.
    void saveAndCheck(PanoramaSingleRow& doc, const std::string& name)
    {
        int w = 0, h = 0;
        doc.projectedRenderSize(w, h, nullptr);
        const std::string path = dir.file(name);
        ImgMetadata meta;
        ASSERT_TRUE(formats.saveDiskRenderImgAndFlash(&doc, &meta, Utf8ToWString(path).c_str(), formats.jpegId,
                                                      nullptr, true));
        expectOverlapsInsidePhotos(doc);
        const QImage back(QString::fromStdString(path));
        EXPECT_EQ(back.width(), w);
        EXPECT_EQ(back.height(), h);
        int wAfter = 0, hAfter = 0;
        doc.projectedRenderSize(wAfter, hAfter, nullptr);
        EXPECT_EQ(wAfter, w);
        EXPECT_EQ(hAfter, h);
    }

    testsupport::TempDir dir, streams;
    FormatFilterList openList, saveList;
    ImageFormats formats{&openList, &saveList};
};

TEST_P(StitchedRowToDisk, SavesAtTheStitchedAndTheRenderedStage)
{
    const RowCase& row = GetParam();
    PanoramaProject project(1);
    auto* doc = new PanoramaSingleRow(&project, panoSingleRow, L"Reihe");
    project.document = doc;
    fillDocumentHooks(*doc);
    ASSERT_TRUE(doc->loadImages(photoFiles(row), true, nullptr, kWorkingMegapixels, true));
    ASSERT_EQ(doc->images.size(), row.photos.size());
    // The user chose to stitch these rows as given.
    doc->rowOrderAccepted = true;
    ASSERT_TRUE(doc->Stitch(false, false, nullptr, nullptr, true));
    if (!doc->cropSet()) doc->calcCrop(false);
    ASSERT_EQ(project.state.stage, kStageStitched);
    ASSERT_GE(formats.jpegId, 0);

    saveAndCheck(*doc, "stitched.jpg");
    EXPECT_EQ(project.state.stage, kStageStitched);

    ASSERT_TRUE(doc->render());
    ASSERT_EQ(project.state.stage, kStageRendered);
    saveAndCheck(*doc, "rendered.jpg");
}

INSTANTIATE_TEST_SUITE_P(Rows, StitchedRowToDisk, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

} // namespace
