// Rolling one overlap of a warped and blended row back for tile editing:
// its two halves come back from the warped checkpoints (BMP files, as the
// stitcher writes them), the neighbouring overlaps keep their blends, and
// leaving the editing without changes gives the row back byte for byte.
#include "singlerow/OverlapList.h"

#include "imageio/BmpIO.h"
#include "singlerow/OverlapPasses.h"
#include "singlerow/WarpedHalves.h"
#include "support/TempDir.h"
#include "StreamPoolEnvironment.h"
#include "TexturedRow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace kvl;
using namespace kvl::singlerow;
using namespace zentrel_test;

namespace {

const auto* const poolEnvironment = ::testing::AddGlobalTestEnvironment(new StreamPoolEnvironment);

// The document side as the stitcher has it: halves from the checkpoints.
class CheckpointHalves : public WarpedPixels {
public:
    void reloadWarpedRightHalf(PanoImage* image, bool keepSize) override
    {
        refreshRightHalf(image, loadWarpedCheckpoint(image, nullptr).get(), keepSize);
    }
    void reloadWarpedLeftHalf(PanoImage* image, bool keepSize) override
    {
        refreshLeftHalf(image, loadWarpedCheckpoint(image, nullptr).get(), keepSize);
    }
    void restoreBlended(bool) override {}
};

bool sameColumns(const PanoImage& a, const PanoImage& b, int first, int end)
{
    for (int y = 0; y < a.height; ++y)
        if (std::memcmp(a.line(y) + 4 * first, b.line(y) + 4 * first, size_t(end - first) * 4) != 0)
            return false;
    return true;
}

// Colours only: the edited strip's alpha is tinted.
bool sameColours(const PanoImage& a, const PanoImage& b, int first, int end)
{
    for (int y = 0; y < a.height; ++y)
        for (int x = first; x < end; ++x)
            if (std::memcmp(a.line(y) + 4 * x, b.line(y) + 4 * x, 3) != 0)
                return false;
    return true;
}

struct Fixture : ::testing::Test {
    testsupport::TempDir temp;
    Row row{3, 120, 64, 80, 2};
    CheckpointHalves halves;
    OverlapList list{halves};
    std::vector<std::unique_ptr<PanoImage>> warped, blended;

    void SetUp() override
    {
        for (size_t i = 0; i < row.images.size(); ++i) {
            PanoImage* p = row.images[i];
            const std::wstring path = temp.wpath() + L"w_wp_" + std::to_wstring(i) + L".bmp";
            ASSERT_TRUE(BmpIO::saveAsRGBBMP(p, path.c_str()));
            p->secondBackup.path = path;
            p->secondBackup.isSourceFile = false;
            p->secondBackup.width = p->width;
            p->secondBackup.height = p->height;
            warped.push_back(copyOf(*p));
        }
        // The list owns its overlaps: hand the row's over.
        for (auto& o : row.owned)
            list.overlaps.push_back(std::move(o));
        OverlapPasses passes(row.images, row.overlaps, {});
        ASSERT_TRUE(passes.AlignDetailsAll(nullptr, nullptr));
        ASSERT_TRUE(passes.WarpNBlendAll());
        for (PanoImage* p : row.images)
            blended.push_back(copyOf(*p));
    }
};

TEST_F(Fixture, TileEditingBringsBackTheHalvesOfItsOverlapOnly)
{
    Overlap* o = row.overlaps[1];
    const std::vector<_tileoffset> tiles = o->tiles;
    list.restoreLAligned(1);
    ASSERT_TRUE(o->inFineTuning());
    EXPECT_FALSE(row.images[2]->srState.blended);
    EXPECT_EQ(o->tiles, tiles); // the tiles found stay
    // Photo 1: its left half keeps overlap 0's blend, its right half is the
    // warped photo again (the edited strip's alpha is tinted).
    EXPECT_TRUE(sameColumns(*row.images[1], *blended[1], 0, 60));
    EXPECT_TRUE(sameColours(*row.images[1], *warped[1], 60, 120));
    // Photo 2: its left half outside the strip is the warped photo again.
    EXPECT_TRUE(sameColumns(*row.images[2], *warped[2], o->width, 60));
    EXPECT_TRUE(sameColumns(*row.images[0], *blended[0], 0, 120));

    // Leaving without an edit gives the blended row back exactly.
    o->exit_manual_finetune();
    EXPECT_FALSE(o->inFineTuning());
    EXPECT_TRUE(row.images[2]->srState.blended);
    for (size_t i = 0; i < row.images.size(); ++i)
        EXPECT_TRUE(samePixels(*row.images[i], *blended[i])) << i;
    EXPECT_EQ(o->tiles, tiles);
}

TEST_F(Fixture, TileEditingOfAnUnblendedOverlapDoesNothing)
{
    row.images[1]->srState.blended = false;
    list.restoreLAligned(0);
    EXPECT_FALSE(row.overlaps[0]->inFineTuning());
    for (size_t i = 0; i < row.images.size(); ++i)
        EXPECT_TRUE(samePixels(*row.images[i], *blended[i])) << i;
}

TEST_F(Fixture, BlendEditingBringsBackTheHalvesAndBlendsAgain)
{
    list.restoreBlendedOverlap(0);
    EXPECT_TRUE(row.overlaps[0]->hasBlendBuffers());
    EXPECT_TRUE(sameColumns(*row.images[1], *blended[1], 60, 120)); // overlap 1's blend stays
    EXPECT_TRUE(sameColumns(*row.images[2], *blended[2], 0, 120));
}

} // namespace
