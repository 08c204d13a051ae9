// A rendered project saved by the real stitch driver, with one stored value
// damaged at a time: tile rectangles and offsets the overlap cannot hold,
// placements, a render scale and a crop beyond what the photos can make.
// Each load must end at once with the read error, never rebuild or render
// from the damaged value; the undamaged file loads.
#include "singlerow/PanoramaSingleRow.h"

#include "core/Config.h"
#include "core/DiskStreamImgManager.h"
#include "core/HostInterface.h"
#include "core/PathUtils.h"
#include "core/ThreadPool.h"
#include "imageio/ImageFormats.h"
#include "project/PanoramaProject.h"
#include "project/ProjectFile.h"
#include "project/ProjectFileContents.h"
#include "project/TileOffset.h"
#include "singlerow/EngineStart.h"
#include "support/AnsweringEngine.h"
#include "support/TempDir.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace kvl;
using namespace kvl::singlerow;

namespace {


// The first stored tile of the first overlap that has one.
_tileoffset* firstTile(ProjectContents& c)
{
    for (std::vector<uint8_t>& block : c.overlapTiles) {
        int32_t count = 0;
        if (block.size() >= sizeof count + sizeof(_tileoffset)) std::memcpy(&count, block.data(), sizeof count);
        if (count > 0) return reinterpret_cast<_tileoffset*>(block.data() + sizeof count);
    }
    return nullptr;
}

struct Damage {
    const char* name;
    std::function<bool(ProjectContents&, PanoramaOptions&)> apply; // false: nothing to damage
};

const Damage kDamages[] = {
    {"TileOfMinus1e300",
     [](ProjectContents& c, PanoramaOptions&) {
         _tileoffset* t = firstTile(c);
         const double bad = -1e300;
         if (t) std::memcpy(&t->rect, &bad, sizeof bad);
         return t != nullptr;
     }},
    {"TileBeyondTheOverlap",
     [](ProjectContents& c, PanoramaOptions&) {
         _tileoffset* t = firstTile(c);
         if (t) t->rect.right = 100000;
         return t != nullptr;
     }},
    {"TileOffsetFarOutside",
     [](ProjectContents& c, PanoramaOptions&) {
         _tileoffset* t = firstTile(c);
         if (t) t->offset.x = 1 << 30;
         return t != nullptr;
     }},
    {"PlacementFarOutside",
     [](ProjectContents& c, PanoramaOptions&) {
         if (c.entries.size() < 2) return false;
         c.entries[1].x = -23700000;
         c.entries[1].y = 17100000;
         return true;
     }},
    {"RenderScaleBeyondFullSize",
     [](ProjectContents&, PanoramaOptions& o) {
         o.renderScale = 1e6;
         return true;
     }},
    {"CropFarOutside",
     [](ProjectContents& c, PanoramaOptions&) {
         if (!c.crop.present) return false;
         c.crop.values[2] = INT32_MAX;
         return true;
     }},
};

void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

class DamagedStitchedProject : public ::testing::TestWithParam<Damage> {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(testsupport::startAnsweringEngine(Utf8ToWString(folder().path())));
        // Quarter-size neighbours of the sample row, stitched, rendered and
        // saved; once more stitched as a closed row, which three photos of a
        // whole turn leave with a wide gap before the closing copy.
        std::vector<std::wstring> photos;
        for (const char* name : {"img01.jpg", "img02.jpg", "img03.jpg"}) {
            const QImage full(QString::fromStdString(std::string(ZENTREL_SOURCE_DIR) + "/tests/data/moon360/" + name));
            const std::string path = folder().file(name);
            ASSERT_TRUE(full.scaled(full.width() / 4, full.height() / 4).save(QString::fromStdString(path)));
            photos.push_back(Utf8ToWString(path));
        }
        stitchAndSave(photos, false, "row.zpr", saved());
        stitchAndSave(photos, true, "closed.zpr", savedClosed());
    }
    static void stitchAndSave(const std::vector<std::wstring>& photos, bool closed, const char* name,
                              std::vector<uint8_t>& bytes)
    {
        PanoramaProject project(closed ? 3 : 1);
        auto* doc = new PanoramaSingleRow(&project, panoSingleRow, L"Reihe");
        project.document = doc;
        fillDocumentHooks(*doc);
        ASSERT_TRUE(doc->loadImages(photos, true, nullptr, 1, true));
        ASSERT_TRUE(doc->Stitch(closed, false, nullptr, nullptr, true));
        if (!doc->cropSet()) doc->calcCrop(false);
        ASSERT_TRUE(doc->render());
        const std::string file = folder().file(name);
        ASSERT_EQ(ProjectFile::saveProject(Utf8ToWString(file), &project), 1);
        std::ifstream in(file, std::ios::binary);
        bytes = std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void TearDownTestSuite() { testsupport::stopAnsweringEngine(); }
    static testsupport::TempDir& folder()
    {
        static testsupport::TempDir d;
        return d;
    }
    static std::vector<uint8_t>& saved()
    {
        static std::vector<uint8_t> bytes;
        return bytes;
    }
    static std::vector<uint8_t>& savedClosed()
    {
        static std::vector<uint8_t> bytes;
        return bytes;
    }

    // Loads a whole project file's bytes into a new document beside the photos.
    static int load(const std::vector<uint8_t>& bytes, int& stage)
    {
        EXPECT_EQ(chdir(folder().path().c_str()), 0);
        PanoramaProject project(2);
        int level = -1;
        const int result =
            testsupport::openProjectBytes(reinterpret_cast<const char*>(bytes.data()), bytes.size(), project, level);
        stage = project.state.stage;
        return result;
    }
};

TEST_F(DamagedStitchedProject, TheUndamagedFileLoadsRendered)
{
    ASSERT_FALSE(saved().empty());
    int stage = 0;
    EXPECT_EQ(load(saved(), stage), kProjectReadOk);
    EXPECT_EQ(stage, kStageRendered);
}

// A closed row whose photos do not go round is stored with its closing copy
// set apart from the last photo by the rest of the turn, farther than a
// photo's side, and with empty tiles on that overlap: the program's own file
// loads back rendered. Set apart by more than a turn, it is damaged.
TEST_F(DamagedStitchedProject, AClosedRowThatDoesNotGoRoundLoadsRendered)
{
    ASSERT_FALSE(savedClosed().empty());
    PanoramaOptions options;
    ProjectContents contents;
    ASSERT_EQ(readProjectBytes(savedClosed().data(), savedClosed().size(), options, contents), kProjectReadOk);
    ASSERT_EQ(contents.entries.size(), 4u) << "three photos and the closing copy";
    const QImage photo(QString::fromStdString(folder().file("img01.jpg")));
    ASSERT_LT(contents.entries.back().x, -std::max(photo.width(), photo.height())) << "the row closed after all";
    int stage = 0;
    EXPECT_EQ(load(savedClosed(), stage), kProjectReadOk);
    EXPECT_EQ(stage, kStageRendered);

    contents.entries.back().x = -23700000;
    stage = 0;
    EXPECT_EQ(load(writeProjectContents(contents, options), stage), kProjectReadError);
    EXPECT_LT(stage, kStageRendered);
}

TEST_P(DamagedStitchedProject, FailsWithTheReadError)
{
    ASSERT_FALSE(saved().empty());
    PanoramaOptions options;
    ProjectContents contents;
    ASSERT_EQ(readProjectBytes(saved().data(), saved().size(), options, contents), kProjectReadOk);
    ASSERT_TRUE(GetParam().apply(contents, options)) << "the saved row holds nothing of this kind";
    const std::vector<uint8_t> damaged = writeProjectContents(contents, options);
    int stage = 0;
    EXPECT_EQ(load(damaged, stage), kProjectReadError);
    EXPECT_LT(stage, kStageRendered);
}

INSTANTIATE_TEST_SUITE_P(Values, DamagedStitchedProject, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

} // namespace
