// The stitched document runs the overlap passes itself: its overlap check
// cuts back a too-wide overlap of its working photos, and its warp and blend
// blends every overlap of its row.
#include "singlerow/PanoramaSingleRow.h"

#include "core/PanoImage.h"
#include "project/InputImage.h"
#include "project/PanoramaProject.h"
#include "singlerow/OverlapPasses.h"
#include "StreamPoolEnvironment.h"
#include "TexturedRow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace kvl;
using namespace kvl::singlerow;
using namespace zentrel_test;

namespace {

const auto* const poolEnvironment = ::testing::AddGlobalTestEnvironment(new StreamPoolEnvironment);

// A document holding a textured row: it takes the photos and overlaps over.
struct DocumentRow {
    PanoramaProject project{3};
    std::unique_ptr<PanoramaSingleRow> doc;

    DocumentRow(Row& row)
    {
        doc = std::make_unique<PanoramaSingleRow>(&project, panoSingleRow, L"t");
        for (auto& photo : row.photos) {
            auto* in = new InputImage();
            in->useCount = 1;
            in->workImage = photo.release();
            doc->images.push_back(in);
        }
        for (auto& o : row.owned)
            doc->overlaps.push_back(o.release());
    }
};

TEST(DocumentOverlapPasses, OverlapCheckCutsBackTheDocumentsPendingOverlap)
{
    // 100-column photos overlapping by 80: the overlap is cut to half the
    // smaller photo's width less the surplus taken from each side.
    Row row(3, 100, 20, 20);
    DocumentRow d(row);
    PanoImage* left = d.doc->images[0]->workImage;
    PanoImage* right = d.doc->images[1]->workImage;
    right->srState.checkPending = true;
    d.doc->MaxOverlapCheck(0);
    EXPECT_FALSE(right->srState.checkPending);
    EXPECT_EQ(right->srState.overlapX, 80 - 2 * 30);
    EXPECT_EQ(left->srState.cropRight, 30);
    EXPECT_EQ(right->srState.cropLeft, 30);
    EXPECT_EQ(left->width, 70);
    EXPECT_EQ(right->width, 70);
    // Without a pending check, and out of range, nothing changes.
    d.doc->MaxOverlapCheck(0);
    d.doc->MaxOverlapCheck(-1);
    d.doc->MaxOverlapCheck(2);
    EXPECT_EQ(right->srState.overlapX, 20);
    EXPECT_EQ(d.doc->images[2]->workImage->srState.overlapX, 80);
}

TEST(DocumentOverlapPasses, WarpAndBlendBlendsEveryOverlapAsThePassesDo)
{
    // The same row blended by the passes directly is the expected result.
    Row expectedRow(3, 120, 64, 80, 2);
    OverlapPasses passes(expectedRow.images, expectedRow.overlaps, {});
    ASSERT_TRUE(passes.AlignDetailsAll(nullptr, nullptr));
    ASSERT_TRUE(passes.WarpNBlendAll());

    Row row(3, 120, 64, 80, 2);
    ASSERT_TRUE(OverlapPasses(row.images, row.overlaps, {}).AlignDetailsAll(nullptr, nullptr));
    std::vector<std::unique_ptr<PanoImage>> before;
    for (PanoImage* p : row.images)
        before.push_back(copyOf(*p));
    DocumentRow d(row);
    ASSERT_TRUE(d.doc->WarpNBlendAll());
    for (size_t i = 1; i < d.doc->images.size(); ++i)
        EXPECT_TRUE(d.doc->images[i]->workImage->srState.blended) << i;
    EXPECT_FALSE(samePixels(*d.doc->images[1]->workImage, *before[1]));
    for (size_t i = 0; i < d.doc->images.size(); ++i)
        EXPECT_TRUE(samePixels(*d.doc->images[i]->workImage, *expectedRow.images[i])) << i;
}

} // namespace
