// An imported panorama taken in as the program's import does it, perhaps
// straightened, rendered and saved; the project opened again renders the
// same panorama, on the stitch the real driver runs (a load that skipped it
// rendered black, and the file forgot the straightening).
#include "singlerow/PanoramaSingleRow.h"

#include "core/Config.h"
#include "core/DiskStreamImgManager.h"
#include "core/HostInterface.h"
#include "core/PathUtils.h"
#include "core/ThreadPool.h"
#include "imageio/ImageFormats.h"
#include "project/InputImage.h"
#include "project/PanoramaProject.h"
#include "project/ProjectFile.h"
#include "align/PanoramaOrientation.h"
#include "core/VirtualCamera.h"
#include "singlerow/EngineStart.h"
#include "support/AnsweringEngine.h"
#include "support/TempDir.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace kvl;
using namespace kvl::singlerow;

namespace {


struct ImportCase {
    const char* name;
    double fov;
    // The straightening's turn (yaw from the middle, pitch, roll), degrees.
    double yaw = 0, pitch = 0, roll = 0;
};

constexpr double kDeg = 3.141592653589793 / 180.0;

void PrintTo(const ImportCase& c, std::ostream* out) { *out << c.name; }

// The rendered panorama's colour rows (the BGRA result without its alpha).
std::vector<std::vector<uint8_t>> colourRows(const PanoImage& image)
{
    std::vector<std::vector<uint8_t>> rows;
    for (int y = 0; y < int(image.height); ++y) {
        const uint8_t* line = image.line(y);
        std::vector<uint8_t> row;
        for (int x = 0; x < int(image.width); ++x)
            row.insert(row.end(), line + 4 * x, line + 4 * x + 3);
        rows.push_back(std::move(row));
    }
    return rows;
}

double meanOf(const std::vector<std::vector<uint8_t>>& rows)
{
    double sum = 0;
    size_t n = 0;
    for (const auto& row : rows)
        for (uint8_t v : row) {
            sum += v;
            ++n;
        }
    return n ? sum / double(n) : 0.0;
}

class ImportedPanoramaProject : public ::testing::TestWithParam<ImportCase> {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(testsupport::startAnsweringEngine(Utf8ToWString(folder().path())));
        // A wide strip of the sample row stands in for a finished panorama.
        const QImage photo(QString::fromStdString(std::string(ZENTREL_SOURCE_DIR) + "/tests/data/moon360/img01.jpg"));
        ASSERT_FALSE(photo.isNull());
        const QImage strip = photo.scaled(photo.width() / 2, photo.height() / 2).copy(0, 0, photo.width() / 2, 120);
        ASSERT_TRUE(strip.save(QString::fromStdString(folder().file("pano.jpg"))));
    }
    static void TearDownTestSuite() { testsupport::stopAnsweringEngine(); }
    static testsupport::TempDir& folder()
    {
        static testsupport::TempDir d;
        return d;
    }
};

TEST_P(ImportedPanoramaProject, OpensAgainWithTheSamePanorama)
{
    const std::string file = folder().file(std::string(GetParam().name) + ".zpr");
    std::vector<std::vector<uint8_t>> rendered;
    {
        // What the import does: the panorama as the one image of a project
        // of the imported kind, its field of view, stitched and rendered.
        PanoramaProject project(1);
        auto* doc = new PanoramaSingleRow(&project, panoSingleRow, L"Import");
        project.document = doc;
        fillDocumentHooks(*doc);
        doc->importedPanoFlag = true;
        doc->importedHorizon = 0.5;
        ASSERT_TRUE(doc->loadImages({Utf8ToWString(folder().file("pano.jpg"))}, false, nullptr, -1, false));
        doc->importedFov = GetParam().fov;
        project.options.config.repeatFirst = GetParam().fov >= 360.0;
        project.options.config.expMatch = false;
        project.options.config.expCorr = false;
        const ImportCase& c = GetParam();
        if (c.yaw != 0 || c.pitch != 0 || c.roll != 0) {
            // What the straighten step leaves: the pixels turned, the turn
            // kept in the document's horizon matrix.
            doc->CalcFOV(tPanoEditMode(0));
            tImageProjection& p = doc->images[0]->projection;
            const double half = (doc->section.panRight - doc->section.panLeft) / 2;
            p.yaw = half + c.yaw;
            p.pitch = c.pitch;
            p.roll = c.roll;
            PanoramaOrientation orientation(&doc->images, &engineReprojection());
            ASSERT_TRUE(orientation.applyPanoramaStraightenHorizon(doc->images[0], doc->section, tTransformType(2)));
            const tP4D origin{0, 0, 0, 1};
            doc->horizonMatrix = VirtualCamera::getWorldTransform(&origin, c.yaw * kDeg, c.pitch * kDeg, c.roll * kDeg);
            p.yaw = half;
            p.pitch = p.roll = 0.0;
        }
        ASSERT_TRUE(doc->Stitch(project.options.config.repeatFirst, false, nullptr, nullptr, true));
        if (!doc->cropSet()) doc->calcCrop(false);
        ASSERT_TRUE(doc->render());
        rendered = colourRows(*doc->result);
        ASSERT_GT(meanOf(rendered), 20.0) << "the import itself rendered no picture";
        ASSERT_EQ(ProjectFile::saveProject(Utf8ToWString(file), &project), 1);
    }

    ASSERT_EQ(chdir(folder().path().c_str()), 0);
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    pano_header header;
    ASSERT_GE(bytes.size(), sizeof header);
    std::memcpy(&header, bytes.data(), sizeof header);
    auto* stream = new std::istringstream(std::string(bytes.data() + sizeof header, bytes.size() - sizeof header));
    PanoramaProject project(2);
    auto* doc = new PanoramaSingleRow(&project, panoSingleRow, L"Import");
    project.document = doc;
    fillDocumentHooks(*doc);
    wchar_t missing[1024] = {};
    int level = -1;
    ASSERT_EQ(ProjectFile::loadSingleRow(stream, header, &project, &level, missing, nullptr), kProjectReadOk);
    EXPECT_EQ(level, 3);
    EXPECT_TRUE(doc->importedPano());
    EXPECT_EQ(project.options.config.repeatFirst, GetParam().fov >= 360.0);
    ASSERT_NE(doc->result, nullptr);
    const std::vector<std::vector<uint8_t>> opened = colourRows(*doc->result);
    ASSERT_EQ(opened.size(), rendered.size());
    ASSERT_EQ(opened[0].size(), rendered[0].size());
    for (size_t y = 0; y < opened.size(); ++y)
        ASSERT_EQ(opened[y], rendered[y]) << "row " << y << " (mean " << meanOf(opened) << " against "
                                          << meanOf(rendered) << ")";
}

INSTANTIATE_TEST_SUITE_P(Views, ImportedPanoramaProject,
                         ::testing::Values(ImportCase{"HalfATurn", 180.0}, ImportCase{"AWholeTurn", 360.0},
                                           ImportCase{"ANarrowView", 75.0},
                                           ImportCase{"StraightenedByPitchAndRoll", 180.0, 0.0, 4.0, -2.5},
                                           ImportCase{"AWholeTurnStraightenedAllWays", 360.0, 12.0, -3.0, 1.5}),
                         [](const ::testing::TestParamInfo<ImportCase>& info) { return info.param.name; });

} // namespace
