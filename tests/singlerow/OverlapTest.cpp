#include "singlerow/Overlap.h"

#include "StreamPoolEnvironment.h"
#include "align/PhotoFixtures.h"

#include "core/ImageData.h"
#include "core/PanoImage.h"
#include "core/Pixel.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

using namespace kvl;
using namespace kvl::singlerow;

namespace {

const auto* const blendEnvironment = ::testing::AddGlobalTestEnvironment(new StreamPoolEnvironment);

const std::string kRow = std::string(ZENTREL_SOURCE_DIR) + "/tests/data/moon360/";

std::unique_ptr<PanoImage> loadPhoto(const std::string& file)
{
    const QImage q(QString::fromStdString(kRow + file));
    return q.isNull() ? nullptr : zentrel_test::toPano(q);
}

std::unique_ptr<PanoImage> solid(int w, int h, uint8_t v, uint8_t alpha = 0)
{
    std::unique_ptr<PanoImage> img(new PanoImage(w, h, pxBGRA8));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = img->line(y) + 4 * x;
            p[0] = p[1] = p[2] = v;
            p[3] = alpha;
        }
    return img;
}

// A field of w x h zeroed float pairs.
std::unique_ptr<timageMem> zeroField(int w, int h)
{
    std::unique_ptr<timageMem> f(new timageMem(uint32_t(w), uint32_t(h), 8));
    for (int y = 0; y < h; ++y)
        std::memset(f->rows[y], 0, size_t(w) * 8);
    return f;
}

float fieldAt(const timageMem& f, int x, int y, int c) { return reinterpret_cast<const float*>(f.rows[y])[2 * x + c]; }

// The warp as a whole displacement field defines it: strip pixel (j, i) is
// the photo sampled bilinearly at (j + dx, i + dy) from the strip's origin
// (ox, oy) in the photo; the strip is then written over that part of the
// photo. The reference the passes' row-by-row warp is held to.
std::unique_ptr<PanoImage> fieldWarp(PanoImage& photo, const timageMem& field, int ox, int oy, int w, int h)
{
    std::unique_ptr<PanoImage> strip(new PanoImage(w, h, tPixelType(photo.pixelType)));
    const size_t bpp = size_t(photo.bytesPerPixel);
    for (int i = 0; i < h; ++i) {
        const float* f = reinterpret_cast<const float*>(field.rows[i]);
        for (int j = 0; j < w; ++j) {
            const double x = double(float(j) + f[2 * j] + float(ox));
            const double y = double(f[2 * j + 1] + float(i) + float(oy));
            if (bpp == 8) {
                pixel16 p;
                photo.remapPixelWith<pixel16>(ipBilinear, x, y, p);
                std::memcpy(strip->line(i) + 8 * size_t(j), &p, 8);
            } else {
                pixel8 p;
                photo.remapPixelWith<pixel8>(ipBilinear, x, y, p);
                std::memcpy(strip->line(i) + 4 * size_t(j), &p, 4);
            }
        }
    }
    for (int i = 0; i < h; ++i)
        std::memcpy(photo.line(oy + i) + bpp * size_t(ox), strip->line(i), size_t(w) * bpp);
    return strip;
}

// A w x h photo of pseudo-random colours (the same for the same seed), with
// data everywhere but in a few "no data" pixels.
std::unique_ptr<PanoImage> noise(int w, int h, tPixelType type, uint32_t seed)
{
    std::unique_ptr<PanoImage> img(new PanoImage(w, h, type));
    const int bytes = img->bytesPerPixel;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = img->line(y) + size_t(bytes) * size_t(x);
            for (int b = 0; b < bytes; ++b) {
                seed = seed * 1664525u + 1013904223u;
                p[b] = uint8_t(seed >> 24);
            }
            const bool empty = (x * 7 + y * 3) % 29 == 0;
            for (int b = bytes - bytes / 4; b < bytes; ++b)
                p[b] = empty ? 0xFF : 0;
        }
    return img;
}

bool sameBytes(const PanoImage& a, const PanoImage& b, int width, int height)
{
    for (int y = 0; y < height; ++y)
        if (std::memcmp(a.line(y), b.line(y), size_t(width) * size_t(a.bytesPerPixel)) != 0)
            return false;
    return true;
}

} // namespace

TEST(Overlap, SearchSettingsAndGammaTable)
{
    OverlapSearchValues v;
    EXPECT_EQ(v[0], 16);
    EXPECT_EQ(v[1], 6);
    EXPECT_EQ(v[2], 66);
    EXPECT_EQ(v[3], 9);
    v.set(4, 12);
    EXPECT_EQ(v[0], 8);
    EXPECT_EQ(v[1], 8);
    v.set(40, 1);
    EXPECT_EQ(v[0], 32);
    EXPECT_EQ(v[1], 2);
    const uint8_t* g = ImageCompare::Gamma18();
    const int at[] = {0, 1, 16, 64, 128, 200, 255};
    const int want[] = {0, 12, 55, 118, 174, 223, 255};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(g[at[i]], want[i]) << at[i];
}

TEST(Overlap, CompareNeedsAnEighthOfCommonData)
{
    auto a = solid(16, 16, 100);
    auto b = solid(16, 16, 110);
    EXPECT_DOUBLE_EQ(ImageCompare::compare(a.get(), b.get(), 0, 0), 30.0);
    EXPECT_DOUBLE_EQ(ImageCompare::compare(a.get(), b.get(), 1, -1), 30.0);
    auto empty = solid(16, 16, 110, 0xFF);
    EXPECT_DOUBLE_EQ(ImageCompare::compare(a.get(), empty.get(), 0, 0), 765.0);
    // Only a corner of b has data: fewer than one pair in eight.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (x >= 5 || y >= 5)
                b->line(y)[4 * x + 3] = 0xFF;
    EXPECT_DOUBLE_EQ(ImageCompare::compare(a.get(), b.get(), 0, 0), 765.0);
}

TEST(Overlap, GeometryLeafEstimateAndTileWeights)
{
    auto left = solid(100, 61, 90);
    auto right = solid(80, 70, 90);
    right->srState.overlapX = 40;
    right->srState.overlapY = 5; // right image lies 5 rows lower
    Overlap o(left.get(), right.get(), true, 0, 1);
    EXPECT_EQ(o.width, 40);
    EXPECT_EQ(o.height, 56); // min(61, 70 + 5) - 5
    EXPECT_EQ(o.blendStart(), 0);
    EXPECT_EQ(o.blendEnd(), 40);
    EXPECT_EQ(o.leftX0(), 60);
    EXPECT_EQ(o.leftY0(), 5);
    EXPECT_EQ(o.rightY0(), 0);
    // 40 x 56, T 16, D 6: 56 -> 28 (t 2), 40 -> 20 (t 4); then (20+1)/2 and (28+1)/2 < 16.
    EXPECT_EQ(o.leafEstimate(), 4);

    // A regular 2 x 2 tiling with one offset: inside, the weights of
    // neighbouring tiles add up to one, so the field is offset times share.
    o.tiles = {{{0, 0, 20, 28}, {4, -2}}, {{20, 0, 40, 28}, {4, -2}}, {{0, 28, 20, 56}, {4, -2}},
               {{20, 28, 40, 56}, {4, -2}}};
    auto f = zeroField(40, 56);
    o.tile_warp(f.get(), true, false);
    for (int y : {3, 20, 30, 50})
        for (int x : {2, 15, 25, 39}) {
            EXPECT_NEAR(fieldAt(*f, x, y, 0), 4.0f * x / 40.0f, 1e-3) << x << "," << y;
            EXPECT_NEAR(fieldAt(*f, x, y, 1), -2.0f * x / 40.0f, 1e-3) << x << "," << y;
        }
    auto g = zeroField(40, 56);
    o.tile_warp(g.get(), false, false);
    EXPECT_NEAR(fieldAt(*g, 10, 10, 0), -4.0f * (1.0f - 10 / 40.0f), 1e-3);
}

// The program's warps (the blend passes' two halves, one overlap's warp and
// blend, the blend editor's buffers) make each row's displacements just
// before they warp the row; the strips and photos they leave are the bytes
// the whole displacement field gives, whatever the tiling: tents
// overlapping, reaching the overlap's edges or lying inside it, in 8 and 16
// bits.
TEST(Overlap, RowByRowWarpGivesTheWholeFieldsBytes)
{
    struct Case {
        const char* what;
        tPixelType type;
        std::vector<_tileoffset> tiles;
    };
    const Case cases[] = {
        {"2 x 2",
         pxBGRA8,
         {{{0, 0, 20, 28}, {3, -2}}, {{20, 0, 40, 28}, {-1, 4}}, {{0, 28, 20, 56}, {2, 2}}, {{20, 28, 40, 56}, {-3, -1}}}},
        {"uneven, 16 bits", pxBGRA16, {{{0, 0, 13, 56}, {5, 1}}, {{13, 0, 40, 30}, {-2, 3}}, {{13, 30, 40, 56}, {1, -4}}}},
        {"one tile inside", pxBGRA8, {{{10, 10, 30, 40}, {2, -3}}}},
        {"no tiles", pxBGRA16, {}},
    };
    for (const Case& c : cases) {
        // Two copies of the same pair of photos: 40 x 56 overlap, the right
        // photo 5 rows lower.
        auto photos = [&] {
            std::pair<std::unique_ptr<PanoImage>, std::unique_ptr<PanoImage>> p{noise(100, 61, c.type, 1),
                                                                                noise(80, 70, c.type, 2)};
            p.second->srState.overlapX = 40;
            p.second->srState.overlapY = 5;
            return p;
        };
        auto [la, ra] = photos();
        auto [lb, rb] = photos();
        Overlap a(la.get(), ra.get(), true, 0, 1), b(lb.get(), rb.get(), true, 0, 1);
        ASSERT_EQ(a.width, 40);
        ASSERT_EQ(a.height, 56);
        a.tiles = b.tiles = c.tiles;

        // The whole fields, right side first as the passes warp.
        auto fr = zeroField(40, 56);
        a.tile_warp(fr.get(), false, false);
        const std::unique_ptr<PanoImage> rsA = fieldWarp(*ra, *fr, 0, a.rightY0(), 40, 56);
        auto fl = zeroField(40, 56);
        a.tile_warp(fl.get(), true, false);
        const std::unique_ptr<PanoImage> lsA = fieldWarp(*la, *fl, a.leftX0(), a.leftY0(), 40, 56);

        const std::unique_ptr<PanoImage> rsB = b.warpRightStrip();
        ASSERT_TRUE(rsB) << c.what;
        b.warpLeftStrip(rsB.get());
        EXPECT_TRUE(sameBytes(*rsA, *rsB, 40, 56)) << c.what;
        EXPECT_TRUE(sameBytes(*la, *lb, 100, 61)) << c.what;
        EXPECT_TRUE(sameBytes(*ra, *rb, 80, 70)) << c.what;
        // The tiles did move pixels.
        if (!c.tiles.empty())
            EXPECT_FALSE(sameBytes(*la, *noise(100, 61, c.type, 1), 100, 61)) << c.what;

        // One overlap's warp and blend warps both sides in one call, and the
        // blend editor warps them into its buffers: the same bytes.
        auto [lc, rc] = photos();
        Overlap one(lc.get(), rc.get(), true, 0, 1);
        one.tiles = c.tiles;
        one.warpStrips();
        EXPECT_TRUE(sameBytes(*la, *lc, 100, 61)) << c.what;
        EXPECT_TRUE(sameBytes(*ra, *rc, 80, 70)) << c.what;
        auto [ld, rd] = photos();
        Overlap editor(ld.get(), rd.get(), true, 0, 1);
        editor.tiles = c.tiles;
        editor.makeBlendBuffers();
        ASSERT_TRUE(editor.hasBlendBuffers()) << c.what;
        EXPECT_TRUE(sameBytes(*lsA, *editor.leftBlendBuffer, 40, 56)) << c.what;
        EXPECT_TRUE(sameBytes(*rsA, *editor.rightBlendBuffer, 40, 56)) << c.what;
        EXPECT_TRUE(sameBytes(*la, *ld, 100, 61)) << c.what;
    }
}

TEST(Overlap, SeamPassOnlyForAdaptiveZonesWiderThan24)
{
    EXPECT_TRUE(Overlap::blendOptions(true, 25).optimizeSeams);
    EXPECT_FALSE(Overlap::blendOptions(true, 24).optimizeSeams);
    EXPECT_FALSE(Overlap::blendOptions(false, 400).optimizeSeams);
    const ZTRenderer::BlenderOptions o = Overlap::blendOptions(true, 100);
    EXPECT_EQ(o.inpaintMethod, inpaintFillColor);
    EXPECT_EQ(o.fillColor[0] + o.fillColor[1] + o.fillColor[2] + o.fillColor[3], 0);
    EXPECT_TRUE(o.inpaintInStripes);
    EXPECT_EQ(o.inpaintStripeRows, 64);
}

TEST(Overlap, StripHistogramsCountWhereBothStripsHaveData)
{
    auto left = solid(10, 4, 0), right = solid(10, 4, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 10; ++x) {
            uint8_t* p = left->line(y) + 4 * x;
            p[0] = 30; // blue
            p[1] = 60;
            p[2] = 90;
            right->line(y)[4 * x + 2] = 200;
        }
    for (int x = 0; x < 10; ++x)
        right->line(0)[4 * x + 3] = 0xFF; // row 0 of the right strip has no data
    auto other = solid(1, 1, 0);
    Overlap o(other.get(), other.get(), false, 0, 1);
    o.do_overlapping_hist(left.get(), right.get());
    EXPECT_EQ(o.leftStripHistogram.count, 30u);
    EXPECT_EQ(o.rightStripHistogram.count, 30u);
    // Bytes 0, 1, 2 and their mean, in that order: blue, green, red, mean.
    EXPECT_EQ(o.leftStripHistogram.channel[0].bins[30], 30u);
    EXPECT_EQ(o.leftStripHistogram.channel[1].bins[60], 30u);
    EXPECT_EQ(o.leftStripHistogram.channel[2].bins[90], 30u);
    EXPECT_EQ(o.leftStripHistogram.channel[3].bins[60], 30u);
    EXPECT_EQ(o.rightStripHistogram.channel[2].bins[200], 30u);
    auto none = solid(10, 4, 0, 0xFF);
    o.do_overlapping_hist(left.get(), none.get());
    EXPECT_EQ(o.leftStripHistogram.count, 1u);
    EXPECT_EQ(o.leftStripHistogram.channel[0].bins[30], 0u);
}

TEST(Overlap, BlendZonesFromFilesAreClampedAndEmptyZonesSkipped)
{
    struct Case { int start, end, wantStart, wantEnd; };
    const Case cases[] = {{-5, 30, 0, 30}, {25, 10, 10, 10}, {0, 99, 0, 40}, {40, 40, 40, 40}, {-3, -1, 0, 0}};
    for (const Case& c : cases) {
        auto left = solid(100, 20, 200);
        auto right = solid(80, 20, 40);
        right->srState.overlapX = 40;
        Overlap o(left.get(), right.get(), false, 0, 1);
        o.setBlendZone(c.start, c.end);
        o.multiband_overlap_blend();
        EXPECT_EQ(o.blendStart(), c.wantStart);
        EXPECT_EQ(o.blendEnd(), c.wantEnd);
        EXPECT_EQ(o.blendMask != nullptr, c.wantEnd > c.wantStart);
        // Left of the zone only the left photo keeps data, right of it only
        // the right one; inside it the right photo holds the blend.
        for (int x = 0; x < 40; ++x) {
            const bool leftHas = left->line(10)[4 * (60 + x) + 3] != 0xFF;
            const bool rightHas = right->line(10)[4 * x + 3] != 0xFF;
            if (x < c.wantStart)
                EXPECT_TRUE(leftHas && !rightHas) << x;
            else if (x >= c.wantEnd)
                EXPECT_TRUE(!leftHas && rightHas) << x;
            else
                EXPECT_TRUE(rightHas) << x;
        }
    }
}

TEST(Overlap, TwoViewsOfARealPhotoAlignWarpAndBlendWithoutAStep)
{
    auto photo = loadPhoto("img01.jpg");
    ASSERT_TRUE(photo);
    ASSERT_GE(photo->width, 800);
    // Left: the first 500 columns. Right: a second view whose column u, row v
    // shows the photo at (u + 300 + 7, v + 5), turned by 0.25 degrees about
    // the middle of the overlap.
    const int Lw = 500, ov = 200, tx = 7, ty = 5, H = 560;
    const double a = 0.25 * M_PI / 180.0, cx = Lw - ov / 2.0, cy = H / 2.0;
    std::unique_ptr<PanoImage> left(photo->crop(_trect{0, 0, Lw - 1, photo->height - 1}));
    std::unique_ptr<PanoImage> right(new PanoImage(480, H, pxBGRA8));
    photo->interpolationMode = ipBilinear;
    for (int v = 0; v < H; ++v)
        for (int u = 0; u < 480; ++u) {
            const double x = u + Lw - ov + tx - cx, y = v + ty - cy;
            pixel8 p;
            photo->remapPixel<pixel8>(cx + std::cos(a) * x - std::sin(a) * y, cy + std::sin(a) * x + std::cos(a) * y,
                                      p);
            std::memcpy(right->line(v) + 4 * u, &p, 4);
        }
    right->srState.overlapX = ov;
    right->srState.overlapY = 0;
    Overlap o(left.get(), right.get(), true, 0, 1);
    ASSERT_EQ(o.width, ov);
    ASSERT_EQ(o.height, H);
    o.alignDetails(false);
    ASSERT_FALSE(o.tiles.empty());
    // Every tile finds the offset with the rotation's share at its centre.
    int within = 0;
    for (const _tileoffset& t : o.tiles) {
        const double mx = (t.rect.left + t.rect.right) / 2.0 + Lw - ov - cx;
        const double my = (t.rect.top + t.rect.bottom) / 2.0 - cy;
        const double ex = tx + (std::cos(a) - 1) * mx - std::sin(a) * my;
        const double ey = ty + std::sin(a) * mx + (std::cos(a) - 1) * my;
        if (std::abs(t.offset.x - ex) <= 1.0 && std::abs(t.offset.y - ey) <= 1.0)
            ++within;
    }
    std::printf("moon overlap: %zu tiles, %d within a pixel of the true offset\n", o.tiles.size(), within);
    EXPECT_GE(within * 10, int(o.tiles.size()) * 9);

    // Warped through the tiles, the two strips show the same picture; with
    // no displacement they ghost.
    auto ghosting = [&](const std::vector<_tileoffset>& tiles) {
        std::unique_ptr<PanoImage> l(new PanoImage(left.get())), r(new PanoImage(right.get()));
        Overlap c(l.get(), r.get(), true, 0, 1);
        c.tiles = tiles;
        c.makeBlendBuffers();
        const PanoImage* ls = c.leftBlendBuffer;
        const PanoImage* rs = c.rightBlendBuffer;
        double sum = 0;
        long count = 0;
        for (int y = 20; y < H - 20; ++y)
            for (int x = 0; x < ov; ++x)
                for (int k = 0; k < 3; ++k, ++count)
                    sum += std::abs(int(ls->line(y)[4 * x + k]) - int(rs->line(y)[4 * x + k]));
        return sum / double(count);
    };
    std::vector<_tileoffset> still = o.tiles;
    for (_tileoffset& t : still)
        t.offset = tpoint{0, 0};
    // The floor: the tiles with the true offsets (both views are resampled,
    // so the strips never agree exactly on this detailed texture).
    std::vector<_tileoffset> truth = o.tiles;
    for (_tileoffset& t : truth) {
        const double mx = (t.rect.left + t.rect.right) / 2.0 + Lw - ov - cx;
        const double my = (t.rect.top + t.rect.bottom) / 2.0 - cy;
        t.offset = tpoint{int(std::lround(tx + (std::cos(a) - 1) * mx - std::sin(a) * my)),
                          int(std::lround(ty + std::sin(a) * mx + (std::cos(a) - 1) * my))};
    }
    const double aligned = ghosting(o.tiles), unaligned = ghosting(still), floor = ghosting(truth);
    std::printf("moon overlap: strips differ by %.2f levels aligned, %.2f with the true offsets, %.2f without\n",
                aligned, floor, unaligned);

    o.WarpNBlend();
    EXPECT_TRUE(right->srState.blended);
    // The composite across both ends of the blend zone: left photo, then the
    // blended strip (held by the right photo), then the right photo alone.
    double step = 0, natural = 0;
    for (int y = 20; y < H - 20; ++y) {
        const uint8_t* q0 = right->line(y) + 4 * (ov - 1);
        const uint8_t* q1 = right->line(y) + 4 * ov;
        const uint8_t* l0 = left->line(y) + 4 * (Lw - ov - 1);
        const uint8_t* l1 = right->line(y);
        const uint8_t* p0 = photo->line(y) + 4 * (Lw - 1);
        const uint8_t* p1 = photo->line(y) + 4 * Lw;
        const uint8_t* p2 = photo->line(y) + 4 * (Lw - ov - 1);
        const uint8_t* p3 = photo->line(y) + 4 * (Lw - ov);
        for (int c = 0; c < 3; ++c) {
            step += std::abs(int(q1[c]) - int(q0[c])) + std::abs(int(l1[c]) - int(l0[c]));
            natural += std::abs(int(p1[c]) - int(p0[c])) + std::abs(int(p3[c]) - int(p2[c]));
        }
    }
    const double meanErr = aligned;
    std::printf("moon overlap: border step %.2f levels against %.2f between the same columns of the photo\n",
                step / (H - 40) / 6.0, natural / (H - 40) / 6.0);
    EXPECT_LT(meanErr, floor + 1.0);
    EXPECT_GT(unaligned, 2 * meanErr);
    // No visible step: the borders differ no more than neighbouring columns do, within a level.
    EXPECT_LT(step / (H - 40) / 6.0, natural / (H - 40) / 6.0 + 1.0);
}

TEST(Overlap, FineTuningAndBlendEditingAreReversible)
{
    auto photo = loadPhoto("img02.jpg");
    ASSERT_TRUE(photo);
    std::unique_ptr<PanoImage> left(photo->crop(_trect{0, 0, 499, 399}));
    std::unique_ptr<PanoImage> right(photo->crop(_trect{300, 0, 799, 399}));
    right->srState.overlapX = 200;
    Overlap o(left.get(), right.get(), true, 0, 1);
    o.alignDetails(false);
    o.WarpNBlend();
    const std::unique_ptr<PanoImage> blendedRight(new PanoImage(right.get()));
    auto same = [](const PanoImage& a, const PanoImage& b) {
        for (int y = 0; y < a.height; ++y)
            if (std::memcmp(a.line(y), b.line(y), size_t(a.width) * 4))
                return false;
        return true;
    };
    // Fine-tuning: previews change the right image, leaving restores it
    // and blends again with unchanged tiles: the same pixels.
    o.enter_manual_finetune();
    EXPECT_TRUE(o.inFineTuning());
    EXPECT_FALSE(right->srState.blended);
    EXPECT_EQ(o.selectedTiles, std::vector<int>{0});
    EXPECT_EQ(o.savedTiles, o.tiles);
    o.tiles[0].offset.x += 3;
    o.tile_preview(0);
    o.tiles = o.savedTiles;
    o.tile_preview(0);
    o.exit_manual_finetune();
    EXPECT_FALSE(o.inFineTuning());
    EXPECT_TRUE(o.savedTiles.empty());
    // The right image's overlap columns came back from the backup and were
    // blended again from already blended pixels: close to the first blend.
    double diff = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 200 * 4; ++x)
            diff += std::abs(int(right->line(y)[x]) - int(blendedRight->line(y)[x]));
    EXPECT_LT(diff / (400.0 * 800.0), 2.0);

    // Blend editing: buffers from the current images, every zone change
    // blends from them, so going back to a zone gives the same pixels.
    o.makeBlendBuffers();
    ASSERT_TRUE(o.hasBlendBuffers());
    o.setBlendZone(40, 120);
    o.manual_overlap_blend();
    const std::unique_ptr<PanoImage> r1(new PanoImage(right.get()));
    o.setBlendZone(0, 200);
    o.manual_overlap_blend();
    EXPECT_FALSE(same(*right, *r1)) << "another zone blends other pixels";
    o.setBlendZone(40, 120);
    o.manual_overlap_blend();
    EXPECT_TRUE(same(*right, *r1));
    o.deleteBlendBuffers();
    EXPECT_FALSE(o.hasBlendBuffers());
}
