/*
 * Checks the seam blender on small made-up pictures whose right answer follows by hand or by a
 * second route. In 16-bit levels an alpha of 0xFFFF, which is -1 when read signed, marks a pixel
 * without data, and 0 marks one that has it. Early tests blend two flat photos through their
 * overlap; later ones drive the steps directly: edge marking, mask blur, pyramid building and
 * merging, and mapping photos and masks into levels. Level rows can be paged, so a row taken with
 * getLine goes back with unlockLine once its bytes are used.
 */
#include "singlerow/DiskBlendingSR.h"

#include "StreamPoolEnvironment.h"
#include "singlerow/Overlap.h"

#include "core/PanoImage.h"
#include "core/DiskStreamImgManager.h"
#include "core/StreamImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace kvl;
using namespace kvl::singlerow;
using kvl::ZTRenderer::StreamImage;

namespace {

// Registered while statics are initialised, so the environment is set up before the first test
// runs. GoogleTest owns the object and deletes it; the pointer is here just to make the call
// happen.
const auto* const blendEnvironment = ::testing::AddGlobalTestEnvironment(new StreamPoolEnvironment);

// A flat grey photo with data everywhere: with one value per photo, whatever changes across a
// blended strip comes from the weights and not from the picture.
std::unique_ptr<PanoImage> solid(int w, int h, uint8_t v)
{
    std::unique_ptr<PanoImage> img(new PanoImage(w, h, pxBGRA8));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = img->line(y) + 4 * x;
            p[0] = p[1] = p[2] = v;
            p[3] = 0;
        }
    return img;
}

// The alpha is the fourth 16-bit word of an 8-byte pixel, hence byte 6. It is copied out before
// the row is unlocked, since the pointer is not to be used after that.
uint16_t alphaOf(StreamImage* s, int x, int y)
{
    uint16_t a;
    std::memcpy(&a, s->getLine(y, true) + 8 * x + 6, 2);
    s->unlockLine(y);
    return a;
}

} // namespace

// The ramp is the left photo's weight out of 255. It falls to 0 before the right end: at width 20
// the last two columns are 0. A strip one column wide gets weight 0, so it goes to the right
// photo, and an empty strip gives an empty ramp.
TEST(DiskBlendingSR, CrossFadeRampOfTheCoarsestLevel)
{
    const std::vector<uint8_t> w20 = {255, 255, 253, 248, 239, 227, 211, 191, 169, 142,
                                      113, 86,  64,  44,  28,  16,  7,   2,   0,   0};
    EXPECT_EQ(crossFadeRow(20), w20);
    EXPECT_EQ(crossFadeRow(3), (std::vector<uint8_t>{255, 255, 0}));
    EXPECT_EQ(crossFadeRow(2), (std::vector<uint8_t>{255, 0}));
    EXPECT_EQ(crossFadeRow(1), (std::vector<uint8_t>{0}));
    EXPECT_TRUE(crossFadeRow(0).empty());
}

// The expected counts follow from halving the smaller side until it drops below 14, that last
// level included: 60, 30, 15, 8 makes 4 levels, while 13 x 200 and 20 x 10 start below 14 and have
// one. The seam level is half the count rounded down, so 5 levels give 2.
TEST(DiskBlendingSR, LevelsAndSeamLevelOfBothForms)
{
    auto a = solid(400, 300, 10), b = solid(400, 300, 10);
    struct Case { int w, h, levels, seamLevel; };
    const Case cases[] = {{20, 10, 1, 0}, {13, 200, 1, 0}, {30, 30, 3, 1}, {60, 60, 4, 2}, {200, 200, 5, 2}};
    for (const Case& c : cases) {
        const _trect r{0, 0, c.w, c.h};
        ZTRenderer::BlenderOptions o;
        DiskBlendingSR blender(a.get(), b.get(), &r, &r, o);
        EXPECT_TRUE(o.overlapMode);
        EXPECT_EQ(blender.levelCount, c.levels) << c.w << "x" << c.h;
        EXPECT_EQ(blender.seamLevel, c.seamLevel) << c.w << "x" << c.h;
        EXPECT_EQ(blender.minLevelSize, 14);
    }
    // The constructor writes the mode back into the caller's options. Starting from true shows
    // that the panorama form really sets it to false.
    ZTRenderer::BlenderOptions o;
    o.overlapMode = true;
    DiskBlendingSR pano(_tFOVSection{0, 360, 45, -45}, kTransformCylindrical, 1000, 300, false, o);
    EXPECT_FALSE(o.overlapMode);
    EXPECT_FALSE(pano.wrap360);
    EXPECT_EQ(pano.minLevelSize, 8);
    EXPECT_EQ(pano.seamLevel, 1);
}

// The strip is columns 30 to 49 of the left photo and 0 to 19 of the right one, so column x of the
// right photo lies on column 30 + x of the left. The mask ends after x = 17 because the ramp is 0
// at 18 and 19.
TEST(DiskBlendingSR, NarrowStripIsCrossFadedOverItsWholeWidth)
{
    // 20 x 10: a single level; the ramp is the weight, the mask where it is above 0.
    auto left = solid(50, 10, 200);
    auto right = solid(40, 10, 40);
    const _trect lr{30, 0, 50, 10}, rr{0, 0, 20, 10};
    ZTRenderer::BlenderOptions o;
    DiskBlendingSR blender(left.get(), right.get(), &lr, &rr, o);
    BlendMask mask = blender.overlapBlend();
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->width, 20);
    EXPECT_EQ(mask->height, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(maskBit(*mask, x, y), x <= 17) << x << "," << y;
    // Colours follow the ramp from the left photo's to the right photo's;
    // both photos hold them.
    const std::vector<uint8_t> ramp = crossFadeRow(20);
    // At x = 10 the ramp is 113, so the colour is (200 * 113 + 40 * 142) / 255, about 111. Columns
    // 0 and 1 are left out: their ramp is 255, and the alpha formula below, 254 minus the ramp,
    // would fall under zero.
    for (int x = 2; x < 18; ++x) {
        const double want = (200.0 * ramp[size_t(x)] + 40.0 * (255 - ramp[size_t(x)])) / 255.0;
        EXPECT_NEAR(right->line(5)[4 * x], want, 2.0) << x;
        EXPECT_EQ(left->line(5)[4 * (30 + x)], right->line(5)[4 * x]);
        EXPECT_EQ(left->line(5)[4 * (30 + x) + 3], 254 - ramp[size_t(x)]);
    }
    EXPECT_EQ(right->line(5)[3 * 4 + 3], 0); // the right photo's alpha stays
}

// The smaller side is 120, enough for several levels, so this goes through the pyramid instead of
// the single ramp. Both ways of placing the seam must keep the photos' own colours at the two ends
// of the strip.
TEST(DiskBlendingSR, WideStripMeetsBothPhotosAtItsEnds)
{
    for (bool seams : {false, true}) {
        auto left = solid(300, 120, 180);
        auto right = solid(300, 120, 60);
        const _trect lr{100, 0, 300, 120}, rr{0, 0, 200, 120};
        ZTRenderer::BlenderOptions o;
        o.optimizeSeams = seams;
        DiskBlendingSR blender(left.get(), right.get(), &lr, &rr, o);
        ASSERT_GE(blender.levelCount, 4);
        BlendMask mask = blender.overlapBlend();
        ASSERT_TRUE(mask);
        // The blend is already written into both photos when overlapBlend returns, and the result
        // levels have been released.
        EXPECT_TRUE(blender.resultPyramid.empty());
        for (int y : {0, 60, 119}) {
            EXPECT_NEAR(right->line(y)[0], 180, 3) << y;
            EXPECT_NEAR(right->line(y)[4 * 199], 60, 3) << y;
            int prev = right->line(y)[0];
            for (int x = 1; x < 200; ++x) { // monotonic, no step
                const int v = right->line(y)[4 * x];
                // A rise of 1 is let through for rounding. The fall from 180 to 60 is spread over
                // 200 columns, so a drop of more than 8 between neighbours would mean a visible
                // edge; a hard seam would drop 120 at once.
                EXPECT_LE(v, prev + 1) << x;
                EXPECT_LE(prev - v, 8) << x;
                prev = v;
            }
        }
        EXPECT_TRUE(maskBit(*mask, 0, 60));
        EXPECT_FALSE(maskBit(*mask, 199, 60));
    }
}

// Widths 1 and 2 are the edge cases here: at width 1 the left and the right side are the same
// column, and at width 2 there is no column between them.
TEST(DiskBlendingSR, InvalidEdgeRestoresEveryAlpha)
{
    for (int w : {1, 2, 3, 9}) {
        std::unique_ptr<StreamImage> level(StreamImage::create(w, 5, pxBGRA16S, ZTRenderer::fillTransparentBlack));
        for (int y = 0; y < 5; ++y) {
            uint8_t* row = level->getLine(y, false);
            for (int x = 0; x < w; ++x) {
                // Each pixel gets its own alpha, row 3 column 2 holding 302, so a value put back
                // in the wrong place shows up as well as one that is lost.
                const uint16_t a = uint16_t(100 * y + x);
                std::memcpy(row + 8 * x + 6, &a, 2);
            }
            level->unlockLine(y);
        }
        for (bool right : {false, true}) {
            // The returned values are the sole copy of the overwritten alphas. They go back to
            // resetInvalidEdge with the same side, before the other side is marked.
            const std::vector<uint16_t> saved = DiskBlendingSR::setInvalidEdge(level.get(), right);
            EXPECT_EQ(alphaOf(level.get(), right ? w - 1 : 0, 2), 0xFFFF);
            if (w >= 5) // b = (w - 1) / 2 pixels of the top row from that side
                EXPECT_EQ(alphaOf(level.get(), right ? w - 2 : 1, 0), 0xFFFF);
            DiskBlendingSR::resetInvalidEdge(level.get(), right, saved);
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < w; ++x)
                    EXPECT_EQ(alphaOf(level.get(), x, y), 100 * y + x) << w << " " << x << "," << y;
        }
    }
}

// A value of 255 means no data: such a pixel stays as it is and adds neither value nor weight to
// its neighbours. The others get a 1-2-1 by 2-4-2 by 1-2-1 mean divided by the weights that took
// part.
TEST(DiskBlendingSR, MaskBlurOverPixelsWithData)
{
    std::unique_ptr<StreamImage> m(StreamImage::create(5, 5, pxGrey8, ZTRenderer::fillWhite));
    auto put = [&](int x, int y, uint8_t v) {
        m->getLine(y, false)[x] = v;
        m->unlockLine(y);
    };
    auto get = [&](int x, int y) {
        const int v = m->getLine(y, true)[x];
        m->unlockLine(y);
        return v;
    };
    put(2, 2, 100); // alone: only the centre counts
    DiskBlendingSR::maskBlur(m.get());
    EXPECT_EQ(get(2, 2), 100);
    EXPECT_EQ(get(1, 2), 255);
    // The two results are 67 and 33. The second needs the unblurred 100 of its left neighbour; had
    // it read the 67 just written there, it would come out as 22.
    put(3, 2, 0); // a neighbour: (4*100 + 2*0 + 1) / 6, and (4*0 + 2*100 + 3) / 6
    DiskBlendingSR::maskBlur(m.get());
    EXPECT_EQ(get(2, 2), (400 + 3) / 6);
    EXPECT_EQ(get(3, 2), (200 + 3) / 6);
    // A 1-pixel-wide image: only vertical neighbours.
    std::unique_ptr<StreamImage> col(StreamImage::create(1, 3, pxGrey8, ZTRenderer::fillWhite));
    for (int y = 0; y < 3; ++y) {
        col->getLine(y, false)[0] = uint8_t(y * 60);
        col->unlockLine(y);
    }
    DiskBlendingSR::maskBlur(col.get());
    // Straight neighbours weigh 2 and the centre 4, so the divisor is 8 and the 4 rounds: 484 / 8
    // gives 60.
    EXPECT_EQ(col->getLine(1, true)[0], (2 * 0 + 4 * 60 + 2 * 120 + 4) / 8);
    col->unlockLine(1);
    // Other pixel types are left alone.
    std::unique_ptr<StreamImage> wide(StreamImage::create(3, 3, pxBGRA16S, ZTRenderer::fillWhite));
    DiskBlendingSR::maskBlur(wide.get());
}

TEST(DiskBlendingSR, MaskBlurOfATallMaskIsTheBlurOfItsUnblurredRows)
{
    // Many rows (the blur runs in bands of rows on the workers): every
    // pixel other than 255 becomes the 1-2-1 / 2-4-2 / 1-2-1 mean of its
    // unblurred neighbours other than 255, rounded half up.
    const int w = 29, h = 203;
    std::unique_ptr<StreamImage> m(StreamImage::create(w, h, pxGrey8, ZTRenderer::fillWhite));
    std::vector<uint8_t> before(size_t(w) * h);
    // A fixed seed gives the same mask on each run, so a failure can be repeated.
    uint32_t seed = 11;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = m->getLine(y, false);
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            // Values run from 0 to 319 and those above 255 are cut to 255, which leaves about a
            // fifth of the mask without data, scattered among the rest.
            const int v = int((seed >> 16) % 320);
            row[x] = before[size_t(y) * w + x] = uint8_t(v > 255 ? 255 : v);
        }
        m->unlockLine(y);
    }
    // The expected values below are worked out from the copy in before, since the blur overwrites
    // the mask in place. A band that read a neighbouring band's finished rows would differ at
    // their border.
    DiskBlendingSR::maskBlur(m.get());
    static const int k[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = m->getLine(y, true);
        for (int x = 0; x < w; ++x) {
            const int old = before[size_t(y) * w + x];
            int s = 0, n = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int yy = y + dy, xx = x + dx;
                    if (yy < 0 || yy >= h || xx < 0 || xx >= w) continue;
                    const int v = before[size_t(yy) * w + xx];
                    if (v == 255) continue;
                    s += k[dy + 1][dx + 1] * v;
                    n += k[dy + 1][dx + 1];
                }
            // A pixel with data counts itself with weight 4, so n is at least 4 where the division
            // happens. Where the old value is 255, n can be 0, and the condition keeps that case
            // away from the division.
            ASSERT_EQ(row[x], old == 255 ? 255 : (s + n / 2) / n) << x << "," << y;
        }
        m->unlockLine(y);
    }
}

TEST(DiskBlendingSR, LaplaceAndMergeEqualsBandsBuiltFirstThenMerged)
{
    // Two identical panorama blenders, levels paged in blocks of a few rows
    // under a small budget: one builds both pyramids' Laplacian bands and
    // then merges level by level, the other merges Gaussian levels that it
    // turns into bands stripe by stripe (the result's too, or only the
    // current pyramid's when the result is built already). Every level of
    // the result must come out the same to the byte.
    const int w = 301, h = 157;
    struct Case { bool wrap, resultBands; };
    for (const Case c : {Case{false, true}, Case{true, true}, Case{true, false}}) {
        ZTRenderer::BlenderOptions oa, ob;
        const _tFOVSection sec{0, c.wrap ? 360.0 : 200.0, 30, -30};
        DiskBlendingSR a(sec, kTransformCylindrical, w, h, c.wrap, oa), b(sec, kTransformCylindrical, w, h, c.wrap, ob);
        // The budget and the block limit are set before the levels are allocated. The limit is
        // nine rows of level 0, 301 * 8 * 9 = 21672 bytes.
        ZTRenderer::DiskStreamImgManager::limitBudget(6);
        for (DiskBlendingSR* d : {&a, &b}) {
            d->setLevelBlockLimit(w * 8 * 9);
            d->allocPyramid(d->resultPyramid, 0, false);
            d->allocPyramid(d->currentPyramid, 0, false);
            d->allocPyramid(d->maskPyramid, 0, true);
        }
        ASSERT_GE(a.levelCount, 4);
        // Level 0 of both layers: colours, with holes of no data; masks on every level.
        uint32_t seed = 3;
        auto next = [&] {
            seed = seed * 1103515245u + 12345u;
            return int((seed >> 16) & 0x7FFF);
        };
        for (int layer = 0; layer < 2; ++layer)
            for (int y = 0; y < h; ++y) {
                std::vector<int16_t> px(size_t(w) * 4);
                for (int x = 0; x < w; ++x) {
                    // The first layer lacks data in columns 201 to 239, the second in columns 0 to
                    // 89 and at about one pixel in fifty beyond. The merge thus meets places with
                    // both layers, with one alone, and with ragged single holes.
                    const bool hole = layer == 0 ? (x > 200 && x < 240) : (x < 90 || next() % 50 == 0);
                    for (int ch = 0; ch < 3; ++ch) px[size_t(x) * 4 + ch] = int16_t(next() % 32768);
                    px[size_t(x) * 4 + 3] = hole ? int16_t(-1) : int16_t(next() % 3 == 0 ? 0x4000 : 0);
                }
                // Both blenders get the bytes of one generated row. Drawing the numbers separately
                // for each would advance the seed and give them different pictures.
                for (DiskBlendingSR* d : {&a, &b}) {
                    StreamImage* l = layer == 0 ? d->resultPyramid[0] : d->currentPyramid[0];
                    std::memcpy(l->getLine(y, false), px.data(), px.size() * 2);
                    l->unlockLine(y);
                }
            }
        // Masks are filled on each level independently instead of being scaled down from level 0,
        // so a merge that took its weights from the wrong level would not match by chance.
        for (int k = 0; k < a.maskPyramid.size(); ++k)
            for (int y = 0; y < a.maskPyramid[k]->height; ++y) {
                std::vector<uint8_t> m(size_t(a.maskPyramid[k]->width));
                for (uint8_t& v : m) v = uint8_t(next() % 256);
                for (DiskBlendingSR* d : {&a, &b}) {
                    std::memcpy(d->maskPyramid[k]->getLine(y, false), m.data(), m.size());
                    d->maskPyramid[k]->unlockLine(y);
                }
            }
        const _trect whole{0, 0, w, h};
        a.buildGaussLaplace(a.resultPyramid, whole);
        a.buildGaussLaplace(a.currentPyramid, whole);
        a.mergeLevels(whole);
        // This choice and the flag given to laplaceAndMerge belong together: with true the result
        // arrives as Gaussian levels and is turned into bands during the merge, with false its
        // bands are built here beforehand.
        if (c.resultBands) {
            // The render decodes its next photo at this call: after level 1
            // is built and before level 2, whose pixels still read as no data.
            constexpr uint16_t kNoData = 0xFFFF;
            int calls = 0;
            // The points looked at come from around column 40, row 40 of level 0, where this layer
            // has data. No data read there therefore means that the level is not built yet, not
            // that it has a hole.
            b.buildGauss(b.resultPyramid, b.levelCount, whole, [&] {
                ++calls;
                EXPECT_NE(alphaOf(b.resultPyramid[1], 20, 20), kNoData);
                EXPECT_EQ(alphaOf(b.resultPyramid[2], 10, 10), kNoData);
            });
            EXPECT_EQ(calls, 1);
            EXPECT_NE(alphaOf(b.resultPyramid[2], 10, 10), kNoData);
        } else
            b.buildGaussLaplace(b.resultPyramid, whole);
        b.buildGauss(b.currentPyramid, b.levelCount, whole);
        b.laplaceAndMerge(whole, c.resultBands);
        EXPECT_FALSE(a.checkSwapErrors());
        EXPECT_FALSE(b.checkSwapErrors());
        for (int k = 0; k < a.resultPyramid.size(); ++k) {
            StreamImage* ra = a.resultPyramid[k];
            StreamImage* rb = b.resultPyramid[k];
            const size_t bytes = size_t(ra->width) * 8;
            for (int y = 0; y < ra->height; ++y) {
                // The comparison is kept in a variable so that both rows are unlocked before the
                // assertion, which leaves the test at once when it fails.
                const int same = std::memcmp(ra->getLine(y, true), rb->getLine(y, true), bytes);
                ra->unlockLine(y);
                rb->unlockLine(y);
                ASSERT_EQ(same, 0) << "wrap " << c.wrap << " bands " << c.resultBands << " level " << k << " row " << y;
            }
            // The current pyramid is used up either way: it reads as no data.
            const int16_t* p = reinterpret_cast<const int16_t*>(b.currentPyramid[k]->getLine(0, true));
            EXPECT_EQ(p[3], -1);
            b.currentPyramid[k]->unlockLine(0);
        }
        // Zero lifts the small budget again, so the tests that follow run with the machine's own.
        ZTRenderer::DiskStreamImgManager::limitBudget(0);
    }
}

namespace {

// Spans a w by h output over a rectangle of panorama coordinates. The corners go top left, top
// right, bottom left, bottom right; swapping the middle two would turn the mapping on its side.
_tmapping quad(int w, int h, int x0, int y0, int x1, int y1)
{
    _tmapping m;
    m.width = w;
    m.height = h;
    m.p[0] = {x0, y0};
    m.p[1] = {x1, y0};
    m.p[2] = {x0, y1};
    m.p[3] = {x1, y1};
    return m;
}

// Reads one 16-bit channel of a pixel, c running from 0 to 3 with 3 the alpha.
uint16_t word(StreamImage* s, int x, int y, int c)
{
    uint16_t v;
    std::memcpy(&v, s->getLine(y, true) + 8 * x + 2 * c, 2);
    s->unlockLine(y);
    return v;
}

} // namespace

TEST(DiskBlendingSR, PhotosMapIntoLevelZeroThroughTheirTables)
{
    // The first channel tells the column and the second the row, so a sampled pixel shows where in
    // the photo it was taken. The values stay below 256: at most 190 and 180.
    std::unique_ptr<PanoImage> photo(new PanoImage(20, 10, pxBGRA8));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            uint8_t* p = photo->line(y) + 4 * x;
            p[0] = uint8_t(10 * x);
            p[1] = uint8_t(20 * y);
            p[2] = 7;
            p[3] = 0;
        }
    // A reversed table makes a value that went past it easy to tell from one that went through.
    for (int i = 0; i < 256; ++i)
        photo->srState.lut[i] = uint8_t(255 - i);
    photo->srState.placeX = 100;
    photo->srState.placeY = 50;
    for (bool halve : {false, true}) {
        // The output starts 5 columns left of the photo and runs 10 past it.
        std::unique_ptr<StreamImage> dst(StreamImage::create(35, 10, pxBGRA16S, ZTRenderer::fillTransparentBlack));
        const _tmapping m = quad(35, 10, 95, 50, 130, 60);
        DiskBlendingSR::map2pyramidSingle(photo.get(), dst.get(), &m, ipNearest, nullptr, halve);
        for (int y : {0, 9})
            for (int x : {0, 7, 24}) {
                // Output column 7 is photo column 2: 255 - 20 = 235, shifted up to 60160, or 30080
                // when halved. Halving brings the largest value, 65280, down to 32640, which fits
                // a signed 16-bit word.
                const int want = ((255 - 10 * (x - 5)) << 8) >> (halve ? 1 : 0);
                if (x >= 5 && x < 25) {
                    EXPECT_EQ(word(dst.get(), x, y, 0), want) << x << "," << y;
                    EXPECT_EQ(word(dst.get(), x, y, 1), ((255 - 20 * y) << 8) >> (halve ? 1 : 0));
                    EXPECT_EQ(word(dst.get(), x, y, 3), 0);
                } else {
                    EXPECT_EQ(word(dst.get(), x, y, 3), 0xFFFF) << "kept its fill at " << x;
                }
            }
        // The walk stops at the first point past the photo: column 25 is x = 20,
        // sampled without data and written as such; 26 on keep their fill.
        EXPECT_GE(word(dst.get(), 25, 3, 3), 65280);
        EXPECT_EQ(word(dst.get(), 26, 3, 0), 0);
        EXPECT_EQ(word(dst.get(), 30, 3, 3), 0xFFFF);
    }
    // 16-bit photos go through the table.
    std::unique_ptr<PanoImage> wide(new PanoImage(photo.get(), pxBGRA16));
    wide->srState.placeX = 100;
    wide->srState.placeY = 50;
    std::vector<uint16_t> table(65536);
    // Halving through the table, with the halve flag off, shows that the change comes from the
    // table. The alpha must arrive as it was in the photo.
    for (int i = 0; i < 65536; ++i)
        table[size_t(i)] = uint16_t(i / 2);
    std::unique_ptr<StreamImage> dst(StreamImage::create(20, 10, pxBGRA16S, ZTRenderer::fillTransparentBlack));
    const _tmapping m = quad(20, 10, 100, 50, 120, 60);
    DiskBlendingSR::map2pyramidSingle(wide.get(), dst.get(), &m, ipNearest, table.data(), false);
    uint16_t src[4];
    // The output starts exactly at the photo's place, so output and photo coordinates are equal
    // and pixel (6, 4) can be compared directly.
    std::memcpy(src, wide->line(4) + 8 * 6, 8);
    EXPECT_EQ(word(dst.get(), 6, 4, 0), src[0] / 2);
    EXPECT_EQ(word(dst.get(), 6, 4, 3), src[3]);
}

TEST(DiskBlendingSR, BlendMaskMapsIntoAMaskLevel)
{
    auto left = solid(100, 20, 50), right = solid(100, 20, 50);
    // The overlap is 40 columns wide, panorama columns 60 to 99, which is just what the mapping
    // below covers. With the zone starting at 10, output column x is mask column x - 10: 12 falls
    // on bit 2, which is set, and 25 on bit 15, which is clear.
    right->srState.overlapX = 40;
    Overlap o(left.get(), right.get(), false, 0, 1);
    o.setBlendZone(10, 30);
    o.blendMask = newBlendMask(20, 20);
    // One bit per pixel, the highest bit of a byte leftmost. The first eight columns are set,
    // which gives them to the left photo.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 8; ++x)
            o.blendMask->data[size_t(y) * size_t(o.blendMask->bytesPerLine)] |= uint8_t(0x80 >> x);
    for (bool invert : {false, true}) {
        std::unique_ptr<StreamImage> mask(StreamImage::create(40, 20, pxGrey8, ZTRenderer::fillWhite));
        const _tmapping m = quad(40, 20, 60, 0, 100, 20);
        DiskBlendingSR::mapBinary2Alpha(&o, mask.get(), &m, invert, 1.0);
        const uint8_t* row = mask->getLine(5, true);
        // Inverting swaps 0 and 255 over the whole level, also outside the zone, so one set of
        // expected values serves both photos.
        const int flip = invert ? 255 : 0;
        EXPECT_EQ(row[3], 255 ^ flip) << "left of the zone";
        EXPECT_EQ(row[12], 255 ^ flip) << "on the left photo's side of the mask";
        EXPECT_EQ(row[25], 0 ^ flip) << "on the right photo's side";
        EXPECT_EQ(row[35], 0 ^ flip) << "beyond the mask";
        mask->unlockLine(5);
    }
    // No mask: nothing is written.
    o.blendMask.reset();
    // The level starts black because column 3 would become 255 if a mask were mapped, as above; a
    // 0 there shows that the call left it alone.
    std::unique_ptr<StreamImage> mask(StreamImage::create(40, 20, pxGrey8, ZTRenderer::fillBlack));
    const _tmapping m = quad(40, 20, 60, 0, 100, 20);
    DiskBlendingSR::mapBinary2Alpha(&o, mask.get(), &m, false, 1.0);
    EXPECT_EQ(mask->getLine(5, true)[3], 0);
    mask->unlockLine(5);
}
