// Seam path optimisation: movable pieces from the contour flags, conversion
// and splicing of new courses, the cost image, the redraw of single-pixel
// contours, and whole scenes through the nearest-feature transform: the
// optimised seam steers round an object that only one photo shows, and one
// worker and the pool both give valid seams.
#include "blend/MaskOptimize.h"
#include "blend/NearestFeatureTransform.h"
#include "blend/PathFinder.h"
#include "tests/blend/StreamFixture.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <random>
#include <string>

using namespace kvl;
using namespace kvl::ZTRenderer;
using blendtest::StreamTest;

namespace {

const auto* const poolEnvironment = ::testing::AddGlobalTestEnvironment(new blendtest::PoolEnvironment);

using Pixel = pixel16s;

} // namespace

TEST(MoveablePieces, FoundFromTheMovableFlags)
{
    struct Case {
        const char* flags; // one letter per contour point, 12 points
        std::vector<std::pair<int, int>> pieces;
    } cases[] = {
        {"FFMMMFFFFFFF", {{1, 4}}},
        {"FMMFFMMMFFFF", {{0, 2}, {4, 7}}},
        {"MMFFFFFFFMMM", {{8, 1}}},          // across the contour's start
        {"MMMMMMMMMMMM", {{0, 0}}},          // movable all along
        {"FFFFFFFFFFFF", {}},
        {"MFFFFFFFFFFF", {{11, 0}}},         // one movable point, across the start
    };
    for (const auto& c : cases) {
        MaskOptimize opt(false, nullptr, nullptr, nullptr);
        opt.contours.push_back(blendtest::squareContour(2, 2, 3, c.flags));
        opt.findMoveablePaths();
        std::vector<std::pair<int, int>> got;
        for (const MoveablePath& p : opt.paths) {
            EXPECT_EQ(p.contour, &opt.contours[0]);
            got.push_back({p.startSegment, p.endSegment});
        }
        EXPECT_EQ(got, c.pieces) << c.flags;
    }
}

TEST(MoveablePieces, NewCoursesAreSplicedIntoTheContour)
{
    MaskOptimize opt(false, nullptr, nullptr, nullptr);
    // 4 x 4 square of 16 steps; the right side (segments 3..5) is replaced
    // by a course bulging one pixel outward.
    opt.contours.push_back(blendtest::squareContour(0, 0, 4, "FFFMMMFFFFFFFFFF"));
    Contour& c = opt.contours[0];
    MoveablePath piece{&c, 2, 6, {{3, 0}, {4, 1}, {5, 2}, {4, 3}, {4, 4}}};
    // Segment 2 runs (2,0)->(3,0), segment 6 runs (4,2)->(4,3): the course
    // goes from segment 2's second point to segment 6's first.
    piece.points = {{3, 0}, {4, 1}, {5, 2}, {4, 2}};
    Contour converted;
    MaskOptimize::moveablePath2Contour(piece, converted);
    ASSERT_EQ(converted.size(), 5u);
    EXPECT_EQ(converted.front().p1, (tpoint{2, 0}));
    EXPECT_EQ(converted.front().p2, (tpoint{3, 0}));
    EXPECT_EQ(converted.back().p1, (tpoint{4, 2}));
    EXPECT_EQ(converted.back().p2, (tpoint{4, 3}));
    opt.paths.push_back(piece);
    opt.spliceContours();
    // Segments 0..1, the five new ones, then 7..15.
    ASSERT_EQ(c.size(), 2u + 5u + 9u);
    for (size_t j = 0; j + 1 < c.size(); ++j) EXPECT_EQ(c[j].p2, c[j + 1].p1) << j;
    EXPECT_EQ(c.back().p2, c.front().p1);

    // A piece across the start replaces the tail and the head of the contour.
    MaskOptimize across(false, nullptr, nullptr, nullptr);
    across.contours.push_back(blendtest::squareContour(0, 0, 4, "MMFFFFFFFFFFFFMM"));
    Contour& d = across.contours[0];
    // Segment 13 runs (0,3)->(0,2), segment 1 runs (1,0)->(2,0).
    MoveablePath wrapPiece{&d, 13, 1, {{0, 2}, {1, 1}}};
    across.paths.push_back(wrapPiece);
    across.spliceContours();
    ASSERT_EQ(d.size(), 3u + 11u);
    EXPECT_EQ(d.front().p1, (tpoint{0, 3}));
    EXPECT_EQ(d.front().p2, (tpoint{0, 2}));
    EXPECT_EQ(d[2].p2, (tpoint{2, 0}));
    for (size_t j = 0; j + 1 < d.size(); ++j) EXPECT_EQ(d[j].p2, d[j + 1].p1) << j;
    EXPECT_EQ(d.back().p2, d.front().p1);
}

class OptimiseTest : public StreamTest {
protected:
    StreamImage* levelImage(int w, int h, const std::function<Pixel(int, int)>& f) { return build<Pixel>(w, h, pxBGRA16S, f); }

    // The coarse optimisation level of a seam-level image: 4 x 4 block
    // means of the pixels with data.
    StreamImage* coarse(int w, int h, const std::function<Pixel(int, int)>& f)
    {
        return levelImage(w / 4, h / 4, [&](int cx, int cy) {
            int sum[3] = {}, n = 0;
            for (int y = 4 * cy; y < 4 * cy + 4; ++y)
                for (int x = 4 * cx; x < 4 * cx + 4; ++x) {
                    const Pixel p = f(x, y);
                    if (uint16_t(p.c[3]) >= kNoDataAlpha) continue;
                    for (int k = 0; k < 3; ++k) sum[k] += p.c[k];
                    ++n;
                }
            if (n == 0) return Pixel{{0, 0, 0, -1}};
            return Pixel{{int16_t(sum[0] / n), int16_t(sum[1] / n), int16_t(sum[2] / n), 0}};
        });
    }

    // The seam mask of two seam-level images, optimised or not.
    std::vector<uint8_t> seam(int w, int h, const std::function<Pixel(int, int)>& result,
                              const std::function<Pixel(int, int)>& image, bool optimise)
    {
        StreamImage* a = levelImage(w, h, result);
        StreamImage* b = levelImage(w, h, image);
        StreamImage* ca = coarse(w, h, result);
        StreamImage* cb = coarse(w, h, image);
        StreamImage* mask = make(w, h, pxGrey8);
        NFT nft;
        nft.width = w;
        nft.height = h;
        nft.optimizeSeams = optimise;
        _trect rect;
        nft.createImageMasks(a, b, mask, rect);
        nft.nearestFeatureTransform(mask, &rect, false, a, b, ca, cb, 0);
        return read<uint8_t>(mask);
    }

    // Object pixels on the kept and on the taken side of the seam.
    static std::pair<int, int> split(const std::vector<uint8_t>& m, int w, int h, const std::function<bool(int, int)>& object)
    {
        int kept = 0, taken = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (object(x, y)) (m[size_t(y * w + x)] == 255 ? kept : taken)++;
        return {kept, taken};
    }

    // A valid seam between a result on the left and a new image on the
    // right: every row inside goes over from one to the other within
    // [x0, x1], an odd number of times (a seam that wiggles up and down
    // leaves one-pixel inlets).
    static void expectOneCrossing(const std::vector<uint8_t>& m, int w, int h, int x0, int x1)
    {
        for (int y = 1; y < h - 1; ++y) {
            EXPECT_EQ(m[size_t(y * w + x0)], 255) << "row " << y;
            EXPECT_EQ(m[size_t(y * w + x1)], 0) << "row " << y;
            int changes = 0;
            for (int x = x0 + 1; x <= x1; ++x) changes += m[size_t(y * w + x)] != m[size_t(y * w + x - 1)];
            EXPECT_EQ(changes % 2, 1) << "row " << y;
            EXPECT_LE(changes, 5) << "row " << y;
        }
    }
};

TEST_F(OptimiseTest, CostImageWeighsTheDisagreeingDetail)
{
    struct Case { int16_t a[3], b[3]; uint8_t flag; uint8_t cost; } cases[] = {
        {{500, 500, 500}, {500, 500, 500}, 0xC0, 0},
        {{0, 1000, 0}, {0, 0, 0}, 0xC0, 13},
        {{20000, 20000, 20000}, {0, 0, 0}, 0xC0, 180},
        {{32767, 32767, 32767}, {-32768, -32768, -32768}, 0xC0, 254},
        {{0, 1000, 0}, {0, 0, 0}, 0x80, 255},
        {{0, 1000, 0}, {0, 0, 0}, 0x40, 255},
    };
    const int n = int(std::size(cases));
    StreamImage* a = levelImage(n, 1, [&](int x, int) { return Pixel{{cases[x].a[0], cases[x].a[1], cases[x].a[2], 0}}; });
    StreamImage* b = levelImage(n, 1, [&](int x, int) { return Pixel{{cases[x].b[0], cases[x].b[1], cases[x].b[2], 0}}; });
    // Coarse levels: zero colour with data, or without data at all; a tap
    // without data counts as 0 either way.
    StreamImage* zero = levelImage(n, 1, [](int, int) { return Pixel{{0, 0, 0, 0}}; });
    StreamImage* none = levelImage(n, 1, [](int, int) { return Pixel{{9000, 9000, 9000, -1}}; });
    for (StreamImage* coarse : {zero, none}) {
        // The optimiser owns its copy of the flags.
        build<uint8_t>(n, 1, pxGrey8, [&](int x, int) { return cases[x].flag; });
        MaskOptimize opt(false, nullptr, nullptr, images.back().release());
        images.pop_back();
        auto cost = opt.buildCostImage(a, b, coarse, coarse);
        const std::vector<uint8_t> got = read<uint8_t>(cost.get());
        for (int i = 0; i < n; ++i) EXPECT_EQ(got[size_t(i)], cases[i].cost) << "case " << i;
    }
}

TEST_F(OptimiseTest, SinglePixelContourIsDrawnAsNothing)
{
    StreamImage* mask = build<uint8_t>(5, 5, pxGrey8, [](int, int) { return uint8_t(7); });
    MaskOptimize opt(false, mask, nullptr, nullptr);
    opt.contours.push_back({{true, {2, 2}, true, {2, 2}}});
    opt.contours.push_back(blendtest::squareContour(0, 0, 1, "MMMM"));
    opt.redrawMask();
    const std::vector<uint8_t> m = read<uint8_t>(mask);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(m[size_t(y * 5 + x)], (x <= 1 && y <= 1) ? 255 : 0) << x << "," << y;
}

namespace {

// Two photos of one textured scene at the seam level; the new photo also
// shows a flat object (a passer-by) in the middle of the overlap.
struct Scene {
    static constexpr int W = 120, H = 60;
    static bool inObject(int x, int y) { return x >= 52 && x <= 68 && y >= 18 && y <= 40; }
    static int16_t texture(int x, int y, int k)
    {
        const unsigned v = unsigned(x * 7919 + y * 104729 + k * 1299709);
        return int16_t(12000 + int((v * 2654435761u) >> 20) % 4000);
    }
    static Pixel result(int x, int y)
    {
        if (x >= 80) return Pixel{{0, 0, 0, -1}};
        return Pixel{{texture(x, y, 0), texture(x, y, 1), texture(x, y, 2), 0}};
    }
    static Pixel image(int x, int y)
    {
        if (x < 40) return Pixel{{0, 0, 0, -1}};
        if (inObject(x, y)) return Pixel{{3000, 25000, 3000, 0}};
        return Pixel{{texture(x, y, 0), texture(x, y, 1), texture(x, y, 2), 0}};
    }
};

} // namespace

TEST_F(OptimiseTest, OptimisedSeamAvoidsAnObjectInTheOverlap)
{
    const int W = Scene::W, H = Scene::H;
    for (int optimise = 0; optimise < 2; ++optimise)
        for (int parallel = 0; parallel < 2; ++parallel)
            blendtest::withWorkers(parallel, [&] {
                const std::vector<uint8_t> m = seam(W, H, Scene::result, Scene::image, optimise);
                const auto [kept, taken] = split(m, W, H, Scene::inObject);
                SCOPED_TRACE(testing::Message() << (optimise ? "optimised" : "plain") << (parallel ? ", pool" : ", one worker"));
                if (!optimise) {
                    // The middle of the overlap cuts the object.
                    EXPECT_GT(kept, 0);
                    EXPECT_GT(taken, 0);
                    return;
                }
                EXPECT_TRUE(kept == 0 || taken == 0) << kept << " kept, " << taken << " taken";
                expectOneCrossing(m, W, H, 40, 85);
            });
}

TEST_F(OptimiseTest, SeamAvoidsTheAstronautWhoMovedBetweenTwoPhotos)
{
    // Two photos of the same lunar ground, the second slightly brighter and
    // noisier and showing an astronaut in the middle of the overlap.
    QImage ground(QString(ZENTREL_SOURCE_DIR) + "/tests/data/blend/moon-ground.png");
    QImage astronaut(QString(ZENTREL_SOURCE_DIR) + "/tests/data/blend/moon-astronaut.png");
    ASSERT_FALSE(ground.isNull());
    ASSERT_FALSE(astronaut.isNull());
    ground = ground.convertToFormat(QImage::Format_Grayscale8);
    astronaut = astronaut.convertToFormat(QImage::Format_Grayscale8);
    const int W = ground.width(), H = ground.height();
    const int ax = 100, ay = 36, aw = astronaut.width(), ah = astronaut.height();
    const auto grey = [](int v) { return Pixel{{int16_t(v << 7), int16_t(v << 7), int16_t(v << 7), 0}}; };
    const auto none = Pixel{{0, 0, 0, -1}};
    const auto onAstronaut = [&](int x, int y) { return x >= ax && x < ax + aw && y >= ay && y < ay + ah; };
    const auto result = [&](int x, int y) { return x < 160 ? grey(ground.pixelColor(x, y).red()) : none; };
    const auto image = [&](int x, int y) {
        if (x < 80) return none;
        const int v = onAstronaut(x, y) ? astronaut.pixelColor(x - ax, y - ay).red() : ground.pixelColor(x, y).red();
        const int noise = int((unsigned(x * 7919 + y * 104729) * 2654435761u) >> 29) - 4;
        return grey(std::clamp(v + 6 + noise, 0, 255));
    };
    const auto [plainKept, plainTaken] = split(seam(W, H, result, image, false), W, H, onAstronaut);
    EXPECT_GT(plainKept, 0);
    EXPECT_GT(plainTaken, 0);
    const std::vector<uint8_t> m = seam(W, H, result, image, true);
    const auto [kept, taken] = split(m, W, H, onAstronaut);
    EXPECT_TRUE(kept == 0 || taken == 0) << kept << " kept, " << taken << " taken";
    expectOneCrossing(m, W, H, 80, 165);
}

TEST_F(OptimiseTest, IslandSeamsAndClosedPanoramasGiveValidMasks)
{
    const int W = 96, H = 64;
    struct Case {
        const char* name;
        std::function<bool(int, int)> result, image; // covered pixels
        bool wrap;
    } cases[] = {
        // Both photos cover everything but a hole each; the overlap spans
        // the whole width, so a closed panorama measures across the wrap.
        {"two holes", [](int x, int y) { return (x - 24) * (x - 24) + (y - 32) * (y - 32) >= 64; },
         [](int x, int y) { return (x - 70) * (x - 70) + (y - 30) * (y - 30) >= 81; }, false},
        {"two holes, closed", [](int x, int y) { return (x - 24) * (x - 24) + (y - 32) * (y - 32) >= 64; },
         [](int x, int y) { return (x - 70) * (x - 70) + (y - 30) * (y - 30) >= 81; }, true},
        // The result is a disk, the new photo misses its centre: the kept
        // area is a ring inside the overlap whose contours are searched as
        // cycles round the hole.
        {"ring", [](int x, int y) { return (x - 48) * (x - 48) + (y - 32) * (y - 32) < 625; },
         [](int x, int y) { return (x - 48) * (x - 48) + (y - 32) * (y - 32) >= 16; }, false},
    };
    const auto texture = [](int x, int y) { return int16_t(9000 + int((unsigned(x * 7919 + y * 104729) * 2654435761u) >> 20) % 3000); };
    for (const Case& c : cases) {
        const auto result = [&](int x, int y) { return c.result(x, y) ? Pixel{{texture(x, y), texture(x, y), texture(x, y), 0}} : Pixel{{0, 0, 0, -1}}; };
        const auto image = [&](int x, int y) {
            return c.image(x, y) ? Pixel{{int16_t(texture(x, y) + 50), texture(x, y), texture(x, y), 0}} : Pixel{{0, 0, 0, -1}};
        };
        for (int parallel = 0; parallel < 2; ++parallel)
            blendtest::withWorkers(parallel, [&] {
                StreamImage* a = levelImage(W, H, result);
                StreamImage* b = levelImage(W, H, image);
                StreamImage* ca = coarse(W, H, result);
                StreamImage* cb = coarse(W, H, image);
                StreamImage* mask = make(W, H, pxGrey8);
                NFT nft;
                nft.width = W;
                nft.height = H;
                nft.optimizeSeams = true;
                _trect rect;
                nft.createImageMasks(a, b, mask, rect);
                nft.nearestFeatureTransform(mask, &rect, c.wrap, a, b, ca, cb, 0);
                const std::vector<uint8_t> m = read<uint8_t>(mask);
                SCOPED_TRACE(testing::Message() << c.name << (parallel ? ", pool" : ", one worker"));
                int kept = 0;
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x) {
                        const uint8_t v = m[size_t(y * W + x)];
                        ASSERT_TRUE(v == 0 || v == 255) << x << "," << y;
                        const bool inRect = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
                        // Inside the overlap's rectangle, where only one
                        // photo has data, that photo is taken.
                        if (inRect && c.result(x, y) && !c.image(x, y)) EXPECT_EQ(v, 255) << x << "," << y;
                        if (inRect && !c.result(x, y) && c.image(x, y)) EXPECT_EQ(v, 0) << x << "," << y;
                        kept += v == 255;
                    }
                EXPECT_GT(kept, 0);
                EXPECT_LT(kept, W * H);
            });
    }
}
