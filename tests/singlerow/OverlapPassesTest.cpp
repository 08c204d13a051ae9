// The passes over all overlaps of a row: the overlap check's worked values,
// the details alignment (searched, replayed from stored tiles, skipped) and
// warp and blend on four workers against the overlaps done one by one.
#include "singlerow/OverlapPasses.h"

#include "core/PanoImage.h"
#include "singlerow/Overlap.h"
#include "support/TempDir.h"
#include "StreamPoolEnvironment.h"
#include "TexturedRow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace kvl;
using namespace kvl::singlerow;
using namespace zentrel_test;

namespace {

const auto* const poolEnvironment = ::testing::AddGlobalTestEnvironment(new StreamPoolEnvironment);

TEST(OverlapPasses, OverlapCheckWorkedValues)
{
    struct Case {
        int leftWidth, rightWidth, overlap;
        bool pending;
        int leftAfter, rightAfter, overlapAfter;
    };
    const Case cases[] = {
        {1000, 800, 500, true, 900, 700, 300}, // surplus 100 cut from both
        {1000, 800, 700, true, 700, 500, 100}, // surplus 300
        {400, 400, 450, true, 250, 250, 150},  // overlap wider than a photo: a third
        {1000, 800, 400, true, 1000, 800, 400}, // no surplus
        {1000, 800, 700, false, 1000, 800, 700}, // not pending: never cut
    };
    for (const Case& c : cases) {
        PanoImage left(c.leftWidth, 4, pxBGRA8), right(c.rightWidth, 4, pxBGRA8);
        right.srState.overlapX = c.overlap;
        right.srState.checkPending = c.pending;
        MaxOverlapCheck(&left, &right);
        EXPECT_EQ(left.width, c.leftAfter) << c.overlap;
        EXPECT_EQ(right.width, c.rightAfter) << c.overlap;
        EXPECT_EQ(right.srState.overlapX, c.overlapAfter) << c.overlap;
        EXPECT_FALSE(right.srState.checkPending);
        EXPECT_EQ(left.width + left.srState.cropRight, c.leftWidth);
        EXPECT_EQ(right.width + right.srState.cropLeft, c.rightWidth);
        // A second call without a new pending flag changes nothing.
        MaxOverlapCheck(&left, &right);
        EXPECT_EQ(right.srState.overlapX, c.overlapAfter);
    }
}

TEST(OverlapPasses, OverlapCheckCountsCroppedColumnsInTheFullWidth)
{
    // Already cropped by 100 on the right: the full width stays 1000.
    PanoImage left(900, 4, pxBGRA8), right(800, 4, pxBGRA8);
    left.srState.cropRight = 100;
    right.srState.overlapX = 500;
    right.srState.checkPending = true;
    MaxOverlapCheck(&left, &right);
    EXPECT_EQ(right.srState.overlapX, 300);
    EXPECT_EQ(left.srState.cropRight, 100); // set to the new cut, not added
    EXPECT_EQ(left.width, 800);
}

TEST(OverlapPasses, CropsRecordTheCutAndKeepTheOutlineInside)
{
    PanoImage image(100, 4, pxBGRA8);
    const double outline[4][2] = {{2, 0}, {97, 1}, {99, 3}, {0, 3}};
    for (auto& quad : image.srState.outline)
        std::memcpy(quad, outline, sizeof outline);
    image.crop_left(10);
    EXPECT_EQ(image.srState.cropLeft, 10);
    const double afterLeft[4] = {0, 87, 89, 0};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(image.srState.outline[0][k][0], afterLeft[k]) << k;
    image.crop_right(5); // width 90 -> 85, right corners at most 84
    EXPECT_EQ(image.srState.cropRight, 5);
    const double afterRight[4] = {0, 84, 84, 0};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(image.srState.outline[0][k][0], afterRight[k]) << k;
        // The saved outline stays the warp's: a reload puts it back.
        EXPECT_EQ(image.srState.outline[1][k][0], outline[k][0]) << k;
    }
    image.crop_left(3); // the count is the last cut, not a sum
    EXPECT_EQ(image.srState.cropLeft, 3);
    image.crop_left(0); // outside 1 .. width - 1: nothing happens
    EXPECT_EQ(image.srState.cropLeft, 3);
    EXPECT_EQ(image.width, 82);
}

TEST(OverlapPasses, ExpectedTileCountOfAStrip)
{
    PanoImage left(200, 20, pxBGRA8), right(200, 20, pxBGRA8);
    right.srState.overlapX = 100;
    Overlap o(&left, &right, false, 0, 1);
    ASSERT_EQ(o.width, 100);
    ASSERT_EQ(o.height, 20);
    EXPECT_EQ(o.leafEstimate(), 4); // 100 -> 50 -> 25, then 13 and 10 are below 16
}

TEST(OverlapPasses, StoredTilesMustFitTheirOverlap)
{
    struct Case {
        const char* what;
        std::vector<_tileoffset> tiles;
        bool fits;
        int32_t width = 100, height = 20;
    };
    const int32_t big = 1 << 30;
    const Case cases[] = {
        {"two halves", {{{0, 0, 50, 20}, {3, -1}}, {{50, 0, 100, 20}, {-4, 2}}}, true},
        {"none", {}, true},
        {"hand-set offset twice the overlap", {{{0, 0, 100, 20}, {200, -200}}}, true},
        {"beyond the right edge", {{{50, 0, 101, 20}, {0, 0}}}, false},
        {"above the top", {{{0, -1, 50, 20}, {0, 0}}}, false},
        {"empty", {{{10, 0, 10, 20}, {0, 0}}}, false},
        {"upside down", {{{0, 20, 50, 0}, {0, 0}}}, false},
        {"int extremes", {{{-big, -big, big, big}, {0, 0}}}, false},
        {"offset far outside", {{{0, 0, 100, 20}, {201, 0}}}, false},
        {"covering the overlap twice", {{{0, 0, 100, 20}, {0, 0}}, {{0, 0, 100, 20}, {0, 0}}}, false},
        // Neighbours set apart: the search leaves empty tiles on the edge.
        {"empty tiles on a gap", {{{0, 0, 0, 24}, {0, 0}}, {{0, 24, 0, 49}, {0, 0}}}, true, 0, 792},
        {"a tile wider than a gap", {{{0, 0, 1, 24}, {0, 0}}}, false, 0, 792},
        {"upside down on a gap", {{{0, 24, 0, 0}, {0, 0}}}, false, 0, 792},
        {"below a gap", {{{0, 780, 0, 800}, {0, 0}}}, false, 0, 792},
        {"offset far outside a gap", {{{0, 0, 0, 24}, {0, 1585}}}, false, 0, 792},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tilesFitOverlap(c.tiles, c.width, c.height), c.fits) << c.what;
}

// A strip wider than the photo it would be written into (the photo narrowed
// by a crop after the overlap was built) is refused, not copied past the row.
TEST(OverlapPasses, StripWiderThanItsPhotoIsRefused)
{
    PanoImage left(200, 20, pxBGRA8), right(200, 20, pxBGRA8);
    for (PanoImage* p : {&left, &right})
        for (int y = 0; y < p->height; ++y)
            std::memset(p->line(y), 0x40, size_t(p->width) * 4);
    right.srState.overlapX = 150;
    Overlap o(&left, &right, false, 0, 1);
    o.tiles = {{{0, 0, 150, 20}, {2, 1}}};
    ASSERT_TRUE(o.stripFitsPhotos());
    right.crop_left(95); // now 105 wide: the 150-column strip no longer fits
    ASSERT_FALSE(o.stripFitsPhotos());
    EXPECT_EQ(o.warpRightStrip()->width, 150); // the strip is made, the photo left alone
    o.warpLeftStrip(nullptr);
    o.warpStrips();
    o.makeBlendBuffers();
    o.multiband_overlap_blend();
    for (int y = 0; y < right.height; ++y)
        for (int x = 0; x < right.width; ++x)
            ASSERT_EQ(right.line(y)[4 * x], 0x40) << x << "," << y;
}

TEST(OverlapPasses, TileBlocksRoundTripAndMalformedOnesAreRefused)
{
    const std::vector<_tileoffset> tiles = {{{0, 0, 8, 8}, {1, -2}}, {{8, 0, 16, 8}, {3, 4}}};
    std::vector<_tileoffset> back;
    const QByteArray block = encodeTileBlock(tiles);
    EXPECT_EQ(block.size(), 4 + 2 * 24);
    ASSERT_TRUE(decodeTileBlock(block, back));
    EXPECT_EQ(back, tiles);
    const int32_t negative = -1, huge = kMaxStoredTiles + 1;
    const QByteArray bad[] = {
        QByteArray(),                                                         // no count
        block.left(block.size() - 1),                                         // last record cut short
        QByteArray(reinterpret_cast<const char*>(&negative), 4),              // negative count
        QByteArray(reinterpret_cast<const char*>(&huge), 4) + QByteArray(64, 0), // implausible count
    };
    for (const QByteArray& b : bad) {
        EXPECT_FALSE(decodeTileBlock(b, back)) << b.size();
        EXPECT_TRUE(back.empty());
    }
}

TEST(OverlapPasses, DetailsSearchEveryOverlapOnceAndKeepFoundTiles)
{
    Row row(4, 120, 64, 80, 2);
    for (PanoImage* p : row.images)
        p->srState.blended = true;
    int32_t stage = 0;
    OverlapPasses passes(row.images, row.overlaps, {}, &stage);
    ASSERT_TRUE(passes.AlignDetailsAll(nullptr, nullptr));
    EXPECT_EQ(stage, 8);
    for (size_t i = 0; i < row.overlaps.size(); ++i) {
        EXPECT_FALSE(row.overlaps[i]->tiles.empty()) << i;
        EXPECT_FALSE(row.images[i + 1]->srState.blended) << i;
    }
    // The right photo of every pair lies 2 rows lower in the scene: the
    // tiles must find that.
    int found = 0, total = 0;
    for (Overlap* o : row.overlaps)
        for (const _tileoffset& t : o->tiles) {
            ++total;
            found += std::abs(t.offset.y - 2) <= 1;
        }
    EXPECT_GE(found * 4, total * 3) << found << " of " << total;
    // A second run keeps what the first found, edits included.
    row.overlaps[1]->tiles[0].offset = tpoint{7, 7};
    const std::vector<_tileoffset> kept = row.overlaps[1]->tiles;
    ASSERT_TRUE(passes.AlignDetailsAll(nullptr, nullptr));
    EXPECT_EQ(row.overlaps[1]->tiles, kept);
}

TEST(OverlapPasses, DetailsReplayStoredTilesAndBands)
{
    Row row(3, 120, 64, 80);
    for (PanoImage* p : row.images)
        p->srState.blended = true;
    const std::vector<_tileoffset> first = {{{0, 0, 20, 64}, {1, 0}}, {{20, 0, 40, 64}, {2, 1}}};
    const std::vector<_tileoffset> second = {{{0, 0, 40, 64}, {-1, 3}}};
    const std::vector<QByteArray> tilesA = {encodeTileBlock(first), encodeTileBlock(second)};
    const std::vector<StoredBlendBand> tilesB = {{5, 30}, {10, 20}};
    row.overlaps[0]->tiles = {{{0, 0, 1, 1}, {9, 9}}}; // replaced by the stored block
    OverlapPasses passes(row.images, row.overlaps, {});
    ASSERT_TRUE(passes.AlignDetailsAll(&tilesA, &tilesB));
    EXPECT_EQ(row.overlaps[0]->tiles, first);
    EXPECT_EQ(row.overlaps[1]->tiles, second);
    EXPECT_EQ(row.overlaps[0]->blendStart(), 5);
    EXPECT_EQ(row.overlaps[0]->blendEnd(), 30);
    EXPECT_EQ(row.overlaps[1]->blendStart(), 10);
    EXPECT_EQ(row.overlaps[1]->progressTotal, 1);
    EXPECT_FALSE(row.images[1]->srState.blended);
    EXPECT_FALSE(row.images[2]->srState.blended);
}

TEST(OverlapPasses, DetailsSkipDocumentsGaplessPairsAndFailOnMissingOverlaps)
{
    {
        Row row(3, 120, 64, 80);
        OverlapPasses passes(row.images, row.overlaps, {true, false});
        EXPECT_TRUE(passes.AlignDetailsAll(nullptr, nullptr));
        for (Overlap* o : row.overlaps)
            EXPECT_TRUE(o->tiles.empty());
    }
    {
        Row row(3, 120, 64, 80);
        row.images[1]->srState.overlapX = 0;
        row.images[1]->srState.blended = true;
        OverlapPasses passes(row.images, row.overlaps, {});
        EXPECT_TRUE(passes.AlignDetailsAll(nullptr, nullptr));
        EXPECT_TRUE(row.overlaps[0]->tiles.empty());
        EXPECT_TRUE(row.images[1]->srState.blended);
        EXPECT_FALSE(row.overlaps[1]->tiles.empty());
    }
    {
        Row row(3, 120, 64, 80);
        std::vector<Overlap*> missing = {row.overlaps[0], nullptr};
        OverlapPasses passes(row.images, missing, {});
        EXPECT_FALSE(passes.AlignDetailsAll(nullptr, nullptr));
    }
    {
        Row row(1, 120, 64, 80);
        int32_t stage = 0;
        OverlapPasses passes(row.images, row.overlaps, {}, &stage);
        EXPECT_FALSE(passes.AlignDetailsAll(nullptr, nullptr));
        EXPECT_EQ(stage, 8);
    }
}

TEST(OverlapPasses, WarpAndBlendOnWorkersMatchesOneOverlapAtATime)
{
    Row parallel(5, 120, 64, 80, 2), serial(5, 120, 64, 80, 2);
    OverlapPasses a(parallel.images, parallel.overlaps, {});
    OverlapPasses b(serial.images, serial.overlaps, {});
    ASSERT_TRUE(a.AlignDetailsAll(nullptr, nullptr));
    ASSERT_TRUE(b.AlignDetailsAll(nullptr, nullptr));
    int32_t stage = 0;
    OverlapPasses withStage(parallel.images, parallel.overlaps, {}, &stage);
    ASSERT_TRUE(withStage.WarpNBlendAll());
    EXPECT_EQ(stage, 9);
    for (Overlap* o : serial.overlaps)
        o->WarpNBlend();
    for (size_t i = 0; i < parallel.images.size(); ++i) {
        EXPECT_TRUE(samePixels(*parallel.images[i], *serial.images[i])) << i;
        if (i > 0)
            EXPECT_TRUE(parallel.images[i]->srState.blended);
    }
    for (size_t i = 0; i < parallel.overlaps.size(); ++i)
        EXPECT_EQ(parallel.overlaps[i]->leftStripHistogram.count, serial.overlaps[i]->leftStripHistogram.count);
}

// Photos whose two overlaps meet (overlaps of half the photo) or share
// columns (more than half): the warp on the workers gives the pixels and
// strip histograms of warping one overlap after the other, then blending.
TEST(OverlapPasses, NarrowPhotosWarpOnWorkersAsOneOverlapAfterTheOther)
{
    for (int step : {60, 56}) {
        for (int run = 0; run < 3; ++run) {
            Row parallel(9, 120, 64, step, 2), serial(9, 120, 64, step, 2);
            OverlapPasses a(parallel.images, parallel.overlaps, {});
            OverlapPasses b(serial.images, serial.overlaps, {});
            ASSERT_TRUE(a.AlignDetailsAll(nullptr, nullptr));
            ASSERT_TRUE(b.AlignDetailsAll(nullptr, nullptr));
            ASSERT_TRUE(a.WarpNBlendAll());
            for (Overlap* o : serial.overlaps)
                o->warpStrips();
            for (Overlap* o : serial.overlaps) {
                o->multiband_overlap_blend();
                o->right->srState.blended = true;
            }
            for (size_t i = 0; i < parallel.images.size(); ++i)
                EXPECT_TRUE(samePixels(*parallel.images[i], *serial.images[i])) << step << ", photo " << i;
            for (size_t i = 0; i < parallel.overlaps.size(); ++i) {
                const Overlap& p = *parallel.overlaps[i];
                const Overlap& q = *serial.overlaps[i];
                EXPECT_EQ(p.tiles, q.tiles) << step << ", overlap " << i;
                EXPECT_EQ(p.leftStripHistogram.count, q.leftStripHistogram.count) << step << ", overlap " << i;
                for (int c = 0; c < 4; ++c)
                    for (int v = 0; v < 256; ++v) {
                        ASSERT_EQ(p.leftStripHistogram.channel[c].bins[v], q.leftStripHistogram.channel[c].bins[v])
                            << step << ", overlap " << i;
                        ASSERT_EQ(p.rightStripHistogram.channel[c].bins[v], q.rightStripHistogram.channel[c].bins[v])
                            << step << ", overlap " << i;
                    }
            }
        }
    }
}

// A degenerate alignment can record an overlap wider than the photos (one
// column wide photos, two columns of overlap): the strip stays inside them.
TEST(OverlapPasses, OverlapRecordedWiderThanThePhotosStaysInsideThem)
{
    Row row(2, 1, 60, 0);
    row.images[1]->srState.overlapX = 2;
    row.overlaps[0]->Reinit();
    EXPECT_EQ(row.overlaps[0]->width, 1);
    EXPECT_EQ(row.overlaps[0]->leftX0(), 0);
    OverlapPasses passes(row.images, row.overlaps, {});
    passes.AlignDetailsAll(nullptr, nullptr);
    EXPECT_TRUE(passes.WarpNBlendAll());
    EXPECT_TRUE(row.images[1]->srState.blended);
}

TEST(OverlapPasses, WarpAndBlendSkipBlendedOverlapsAndNeedTwoPhotos)
{
    Row row(3, 120, 64, 80, 2);
    OverlapPasses passes(row.images, row.overlaps, {});
    ASSERT_TRUE(passes.AlignDetailsAll(nullptr, nullptr));
    row.images[1]->srState.blended = true;
    PanoImage before0(120, 64, pxBGRA8), before1(120, 64, pxBGRA8);
    for (int y = 0; y < 64; ++y) {
        std::memcpy(before0.line(y), row.images[0]->line(y), 120 * 4);
        std::memcpy(before1.line(y), row.images[1]->line(y), 120 * 4);
    }
    ASSERT_TRUE(passes.WarpNBlendAll());
    EXPECT_TRUE(samePixels(before0, *row.images[0])); // only overlap 0 touches photo 0
    EXPECT_FALSE(samePixels(before1, *row.images[1])); // its right columns belong to overlap 1
    for (int y = 0; y < 64; ++y) // its left columns belong to the skipped overlap 0
        EXPECT_EQ(std::memcmp(before1.line(y), row.images[1]->line(y), 40 * 4), 0) << y;

    Row single(1, 120, 64, 80);
    int32_t stage = 0;
    OverlapPasses one(single.images, single.overlaps, {}, &stage);
    EXPECT_FALSE(one.WarpNBlendAll());
    EXPECT_EQ(stage, 9);
}

} // namespace
