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
#include "project/ProjectFileContents.h"
#include "align/PanoramaOrientation.h"
#include "core/VirtualCamera.h"
#include "singlerow/EngineStart.h"
#include "support/AnsweringEngine.h"
#include "support/TempDir.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace kvl;
using namespace kvl::singlerow;

namespace {


// One import to run through save and open. The name also becomes the project's file name and the
// test's name, so it has to be unique and made of letters and digits. With all three angles left
// at 0 the straightening step is skipped.
struct ImportCase {
    const char* name;
    double fov;
    // The straightening's turn (yaw from the middle, pitch, roll), degrees.
    double yaw = 0, pitch = 0, roll = 0;
};

// Degrees to radians, for the world transform; the projection's own angles stay in degrees.
constexpr double kDeg = 3.141592653589793 / 180.0;

// GoogleTest finds this by argument lookup and prints the case by its name instead of dumping its
// bytes.
void PrintTo(const ImportCase& c, std::ostream* out) { *out << c.name; }

// The rendered panorama's colour rows (the BGRA result without its alpha).
std::vector<std::vector<uint8_t>> colourRows(const PanoImage& image)
{
    std::vector<std::vector<uint8_t>> rows;
    for (int y = 0; y < int(image.height); ++y) {
        const uint8_t* line = image.line(y);
        std::vector<uint8_t> row;
        // Four bytes a pixel are stepped over and the first three kept: pixel 2 gives bytes 8, 9
        // and 10. Going through line(y) for each row keeps any padding between rows out of the
        // comparison.
        for (int x = 0; x < int(image.width); ++x)
            row.insert(row.end(), line + 4 * x, line + 4 * x + 3);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Mean over all colour bytes, 0 when there are no rows, so that a missing picture reads as black
// in the messages.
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
    // Runs once for the whole suite: the engine is started on the shared folder and the source
    // picture written there, and each test then imports that same pano.jpg.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(testsupport::startAnsweringEngine(Utf8ToWString(folder().path())));
        // A wide strip of the sample row stands in for a finished panorama.
        const QImage photo(QString::fromStdString(std::string(ZENTREL_SOURCE_DIR) + "/tests/data/moon360/img01.jpg"));
        ASSERT_FALSE(photo.isNull());
        // Half size and at most 120 rows, which keeps the repeated stitching and rendering small.
        const QImage strip = photo.scaled(photo.width() / 2, photo.height() / 2).copy(0, 0, photo.width() / 2, 120);
        ASSERT_TRUE(strip.save(QString::fromStdString(folder().file("pano.jpg"))));
    }
    static void TearDownTestSuite() { testsupport::stopAnsweringEngine(); }
    static testsupport::TempDir& folder()
    {
        // Created at the first call and kept until the program ends, so the set-up, the tests and
        // both helpers see one folder and the files in it.
        static testsupport::TempDir d;
        return d;
    }

    // What the import does: the panorama as the one image of a project of
    // the imported kind, its field of view, perhaps straightened, stitched,
    // rendered and saved. Gives the file's bytes and the rendered rows.
    static std::vector<char> importAndSave(const ImportCase& c, std::vector<std::vector<uint8_t>>& rendered)
    {
        const std::string file = folder().file(std::string(c.name) + ".zpr");
        PanoramaProject project(1);
        auto* doc = new PanoramaSingleRow(&project, panoSingleRow, L"Import");
        project.document = doc;
        fillDocumentHooks(*doc);
        doc->importedPanoFlag = true;
        doc->importedHorizon = 0.5;
        EXPECT_TRUE(doc->loadImages({Utf8ToWString(folder().file("pano.jpg"))}, false, nullptr, -1, false));
        // loadImages is checked with EXPECT, which does not stop the function, and images[0] is
        // used further down. The empty result stands for a failed import.
        if (doc->images.empty()) return {};
        doc->importedFov = c.fov;
        // A full 360 degrees closes on itself, so the first image is repeated at the seam. open()
        // checks that this setting comes back from the file.
        project.options.config.repeatFirst = c.fov >= 360.0;
        // With exposure matching and correction off, the comparison rests on the stitch and the
        // turn alone.
        project.options.config.expMatch = false;
        project.options.config.expCorr = false;
        // An import without angles skips this block and keeps the horizon matrix the document came
        // with.
        if (c.yaw != 0 || c.pitch != 0 || c.roll != 0) {
            // What the straighten step leaves: the pixels turned, the turn
            // kept in the document's horizon matrix.
            doc->CalcFOV(tPanoEditMode(0));
            tImageProjection& p = doc->images[0]->projection;
            // Half the section's width, read after CalcFOV. The projection counts yaw from the
            // left edge while the case counts it from the middle: in a section 360 wide a yaw of
            // 12 becomes 192.
            const double half = (doc->section.panRight - doc->section.panLeft) / 2;
            p.yaw = half + c.yaw;
            p.pitch = c.pitch;
            p.roll = c.roll;
            PanoramaOrientation orientation(&doc->images, &engineReprojection());
            EXPECT_TRUE(orientation.applyPanoramaStraightenHorizon(doc->images[0], doc->section, tTransformType(2)));
            const tP4D origin{0, 0, 0, 1};
            // The matrix takes the case's own yaw, without the half width added above, and in
            // radians.
            doc->horizonMatrix = VirtualCamera::getWorldTransform(&origin, c.yaw * kDeg, c.pitch * kDeg, c.roll * kDeg);
            // The pixels already carry the turn, so the projection goes back to the middle with no
            // pitch or roll. Left in place, the angles would turn the picture a second time in the
            // stitch below.
            p.yaw = half;
            p.pitch = p.roll = 0.0;
        }
        EXPECT_TRUE(doc->Stitch(project.options.config.repeatFirst, false, nullptr, nullptr, true));
        // An existing crop is respected; one is worked out only when none is set, and before
        // rendering.
        if (!doc->cropSet()) doc->calcCrop(false);
        // ASSERT macros cannot be used in a function that returns a value, hence the recorded
        // failure and the explicit return.
        if (!doc->render() || !doc->result) {
            ADD_FAILURE() << "the import itself did not render";
            return {};
        }
        rendered = colourRows(*doc->result);
        // Two black panoramas would compare equal, so the import has to show a real picture before
        // it serves as the reference.
        EXPECT_GT(meanOf(rendered), 20.0) << "the import itself rendered no picture";
        EXPECT_EQ(ProjectFile::saveProject(Utf8ToWString(file), &project), 1);
        std::ifstream in(file, std::ios::binary);
        return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // Opens a saved project as the program does; its rendered rows and,
    // when asked, the bytes of the project saved again.
    static int open(const std::vector<char>& bytes, bool wholeTurn, std::vector<std::vector<uint8_t>>& opened,
                    std::vector<uint8_t>* savedAgain = nullptr)
    {
        // This changes the working directory of the whole process and nothing sets it back, so
        // relative paths used from here on resolve inside the test folder.
        EXPECT_EQ(chdir(folder().path().c_str()), 0);
        PanoramaProject project(2);
        // Starts at a value that differs from the 3 expected below, so a load that never sets the
        // level is noticed.
        int level = -1;
        const int result = testsupport::openProjectBytes(bytes.data(), bytes.size(), project, level);
        // A failed read goes back to the caller before the document is touched.
        if (result != kProjectReadOk) return result;
        PanoramaBase* doc = project.document;
        EXPECT_EQ(level, 3);
        EXPECT_TRUE(doc->importedPano());
        EXPECT_EQ(project.options.config.repeatFirst, wholeTurn);
        // Without a result the rows stay empty, and expectSame then reports the size instead of
        // this function reading a null image.
        if (doc->result) opened = colourRows(*doc->result);
        if (savedAgain) {
            const std::string file = folder().file("again.zpr");
            EXPECT_EQ(ProjectFile::saveProject(Utf8ToWString(file), &project), 1);
            std::ifstream in(file, std::ios::binary);
            savedAgain->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return result;
    }

    // Demands byte equality, with no tolerance: the opened project has to repeat the same stitch
    // and turn as the import.
    static void expectSame(const std::vector<std::vector<uint8_t>>& opened,
                           const std::vector<std::vector<uint8_t>>& rendered)
    {
        // The sizes are compared first because the loop indexes both sides by the same row number.
        // A difference in width shows up in the row comparison.
        ASSERT_EQ(opened.size(), rendered.size()) << "the opened project holds no panorama of the saved size";
        for (size_t y = 0; y < opened.size(); ++y)
            ASSERT_EQ(opened[y], rendered[y]) << "row " << y << " (mean " << meanOf(opened) << " against "
                                              << meanOf(rendered) << ")";
    }
};

// The import's rows are the reference; the project is then opened from the saved bytes alone, in a
// new PanoramaProject, so nothing can carry over in memory.
TEST_P(ImportedPanoramaProject, OpensAgainWithTheSamePanorama)
{
    const ImportCase& c = GetParam();
    std::vector<std::vector<uint8_t>> rendered;
    const std::vector<char> bytes = importAndSave(c, rendered);
    ASSERT_FALSE(HasFatalFailure());
    std::vector<std::vector<uint8_t>> opened;
    ASSERT_EQ(open(bytes, c.fov >= 360.0, opened), kProjectReadOk);
    expectSame(opened, rendered);
}

INSTANTIATE_TEST_SUITE_P(Views, ImportedPanoramaProject,
                         ::testing::Values(ImportCase{"HalfATurn", 180.0}, ImportCase{"AWholeTurn", 360.0},
                                           ImportCase{"ANarrowView", 75.0},
                                           ImportCase{"StraightenedByPitchAndRoll", 180.0, 0.0, 4.0, -2.5},
                                           ImportCase{"AWholeTurnStraightenedAllWays", 360.0, 12.0, -3.0, 1.5}),
                         [](const ::testing::TestParamInfo<ImportCase>& info) { return info.param.name; });

// Stored angles that are not numbers: the panorama opens as it was
// imported, never turned by them, and saved again it stores no such angle.
TEST_F(ImportedPanoramaProject, AnglesThatAreNotNumbersTurnNothing)
{
    // A TEST_F on this parameterized fixture has no parameter, so GetParam must not be called
    // here; the test builds its own case, a half turn without straightening.
    std::vector<std::vector<uint8_t>> rendered;
    const std::vector<char> bytes = importAndSave(ImportCase{"plain", 180.0}, rendered);
    ASSERT_FALSE(HasFatalFailure());
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        double yaw, pitch, roll;
    } damages[] = {{"yaw", nan, 0, 0}, {"pitch", 0, inf, 0}, {"roll", 0, 0, -inf}, {"all", nan, nan, nan}};
    // Each pass reads the undamaged bytes anew, so the damages do not add up. The file is changed
    // through the program's own reader and writer, which keeps it well formed apart from the
    // angles.
    for (const auto& d : damages) {
        SCOPED_TRACE(d.what);
        PanoramaOptions options;
        ProjectContents contents;
        ASSERT_EQ(readProjectBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), options, contents),
                  kProjectReadOk);
        // Even an import that was not straightened stores angles. If it did not, the values set
        // below might never reach the file and the test would prove nothing.
        ASSERT_TRUE(contents.importedView.hasAngles);
        contents.importedView.yaw = d.yaw;
        contents.importedView.pitch = d.pitch;
        contents.importedView.roll = d.roll;
        const std::vector<uint8_t> damaged = writeProjectContents(contents, options);
        std::vector<std::vector<uint8_t>> opened;
        std::vector<uint8_t> again;
        ASSERT_EQ(open(std::vector<char>(damaged.begin(), damaged.end()), false, opened, &again), kProjectReadOk);
        // The reference was rendered without any turn, so a match shows that the bad angle was
        // dropped as a whole.
        expectSame(opened, rendered);
        ASSERT_EQ(readProjectBytes(again.data(), again.size(), options, contents), kProjectReadOk);
        const ImportedView& v = contents.importedView;
        // isfinite refuses NaN and both infinities, so one check covers all four damages.
        EXPECT_TRUE(std::isfinite(v.yaw) && std::isfinite(v.pitch) && std::isfinite(v.roll))
            << v.yaw << " " << v.pitch << " " << v.roll;
    }
}

} // namespace
