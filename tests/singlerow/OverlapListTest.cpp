/*
 * Blends two overlapping cuts of one photo and checks that two later operations bring back exactly
 * the same bytes: rebuilding the strips for editing, and restoring an edit snapshot after the
 * blend zone was changed. The pixels from before the warp are kept first, because warping and
 * blending write into the working photos. The overlap list fetches those kept pixels again when it
 * rebuilds, and the snapshot works through the same list.
 */
#include "singlerow/OverlapList.h"

#include "StreamPoolEnvironment.h"

#include "../project/PanoramaDocumentSupport.h"
#include "core/PanoImage.h"
#include "project/EditBackup.h"
#include "project/InputImage.h"
#include "project/PanoramaProject.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>

using namespace kvl;
using namespace kvl::singlerow;

namespace {

// Registered during static initialisation, before the tests run; the constant exists only to make
// that call. GoogleTest owns the environment.
const auto* const blendEnvironment = ::testing::AddGlobalTestEnvironment(new StreamPoolEnvironment);

// The caller must keep x0 + w within the photo's width, as whole row pieces are copied without a
// check.
PanoImage* photoWindow(int x0, int w)
{
    const QImage q = QImage(QString::fromStdString(std::string(ZENTREL_SOURCE_DIR) + "/tests/data/moon360/img03.jpg"))
                         .convertToFormat(QImage::Format_ARGB32);
    auto* img = new PanoImage(w, q.height(), pxBGRA8);
    for (int y = 0; y < q.height(); ++y) {
        std::memcpy(img->line(y), q.constScanLine(y) + 4 * x0, size_t(w) * 4);
        // Qt gives an opaque photo 255 in the fourth byte; the working photos here carry 0.
        for (int x = 0; x < w; ++x)
            img->line(y)[4 * x + 3] = 0;
    }
    return img;
}

// The warped backups: every working copy as it was before the overlap warps.
struct Backups : WarpedPixels {
    std::map<PanoImage*, std::unique_ptr<PanoImage>> kept;
    int reloads = 0;
    int restores = 0;
    void keep(PanoImage* img) { kept[img].reset(new PanoImage(img)); }
    void reload(PanoImage* img)
    {
        ++reloads;
        // Throws if the photo was never kept.
        const PanoImage& k = *kept.at(img);
        for (int y = 0; y < img->height; ++y)
            std::memcpy(img->line(y), k.line(y), size_t(img->width) * 4);
    }
    // Either half brings back the whole photo, which suits a row where each photo has just one
    // overlap.
    void reloadWarpedRightHalf(PanoImage* img, bool) override { reload(img); }
    void reloadWarpedLeftHalf(PanoImage* img, bool) override { reload(img); }
    void restoreBlended(bool) override { ++restores; }
};

bool samePixels(const PanoImage& a, const PanoImage& b)
{
    for (int y = 0; y < a.height; ++y)
        if (std::memcmp(a.line(y), b.line(y), size_t(a.width) * 4))
            return false;
    return true;
}

} // namespace

// The blending panel's Reset through the snapshot, with a real overlap: the
// zone comes back and the strip is blended again from freshly warped pixels,
// giving exactly the blend the zone had.
TEST(OverlapList, BlendingResetBlendsTheSavedZoneAgain)
{
    PanoramaProject project{1};
    testdoc::TestDocument doc{&project, panoSingleRow, L"Overlaps"};
    // Columns 0 to 499 and 300 to 799 share 200 columns, the overlap set below.
    for (int x0 : {0, 300}) {
        auto* image = new InputImage();
        image->workImage = photoWindow(x0, 500);
        image->useCount = 1;
        doc.images.push_back(image);
    }
    PanoImage* left = doc.images[0]->workImage;
    PanoImage* right = doc.images[1]->workImage;
    right->srState.overlapX = 200;
    Backups backups;
    backups.keep(left);
    backups.keep(right);
    OverlapList list(backups);
    list.overlaps.emplace_back(new Overlap(left, right, true, 0, 1));
    Overlap& o = *list.overlapAt(0);
    EXPECT_EQ(list.overlapAt(1), nullptr);
    o.alignDetails(false);
    o.WarpNBlend();
    const std::unique_ptr<PanoImage> blendedL(new PanoImage(left)), blendedR(new PanoImage(right));

    // Entering blend editing rebuilds the strips and blends them again: the same pixels.
    list.restoreBlendedOverlap(0);
    // One reload for each of the two photos.
    EXPECT_EQ(backups.reloads, 2);
    ASSERT_TRUE(o.hasBlendBuffers());
    EXPECT_TRUE(samePixels(*left, *blendedL));
    EXPECT_TRUE(samePixels(*right, *blendedR));

    int32_t current = 0;
    project.options.adaptiveBlending = true;
    EditBackup backup(&doc, &current, &list, nullptr);
    for (bool buffersKept : {true, false}) {
        SCOPED_TRACE(buffersKept ? "being edited" : "edited earlier");
        if (!o.hasBlendBuffers())
            list.restoreBlendedOverlap(0);
        backup.InitEditBackup(kEditBlending);
        o.setBlendZone(40, 120);
        o.manual_overlap_blend();
        // Proves the edit changed pixels, so the equality after Restore means something.
        EXPECT_FALSE(samePixels(*right, *blendedR));
        // Without buffers, Restore has to make them again before it can blend.
        if (!buffersKept)
            list.deleteBlendBuffers();
        backup.Restore(kEditBlending);
        // 0 to 200 is the full overlap, replacing the edited 40 to 120.
        EXPECT_EQ(o.blendStart(), 0);
        EXPECT_EQ(o.blendEnd(), 200);
        EXPECT_TRUE(o.hasBlendBuffers());
        EXPECT_TRUE(samePixels(*left, *blendedL));
        EXPECT_TRUE(samePixels(*right, *blendedR));
        backup.ExitEditBackup();
    }
    EXPECT_EQ(backups.restores, 0);
    list.deleteBlendBuffers();
    EXPECT_FALSE(o.hasBlendBuffers());
}
