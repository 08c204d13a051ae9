/*
 * Builds small synthetic image lists, runs the matcher over them and reads the result back from
 * the four neighbour slots of each point. In the generated scenes a point's x coordinate carries
 * its scene point number, so a match is right when both ends have the same x. Several tests repeat
 * a run with and without worker threads. The thread pool is global, so they stop it before
 * choosing a thread count and stop it again at the end.
 */
#include "FeatureFixtures.h"

#include "align/FeatureMatch.h"
#include "core/ThreadPool.h"

#include <gtest/gtest.h>

#include <set>

using namespace kvl;
using namespace kvl::ZTMatching;
using fixtures::floatFeature;
using kvl::ZTDetection::Feature;

namespace {

// Returns a copy of the global configuration after initialising it. Tests keep the copy in a local
// variable because the matcher is given its address.
_REGISTRATION_CONFIG defaults()
{
    InitRegistrationConfig();
    return GlobalRegConfig;
}

// n images over one scene of `points` descriptors; image i sees every point
// with its own small noise, plus `clutter` points of its own.
struct Scene {
    fixtures::Images images;
    std::vector<std::vector<Feature*>> byPoint; // [point][image]

    Scene(int n, int points, int clutter, unsigned seed) : images(n)
    {
        // A fixed seed rebuilds the same scene for each run, which is what lets serial and pooled
        // results be compared.
        std::mt19937 rng(seed);
        std::vector<std::array<float, 64>> truth;
        for (int p = 0; p < points; ++p)
            truth.push_back(fixtures::randomDescriptor(rng));
        byPoint.resize(std::size_t(points));
        for (int i = 0; i < n; ++i) {
            // x records the scene point and y the image. Scene points go in before the clutter, so
            // the first entries of each feature list are points 0, 1, 2 and so on.
            for (int p = 0; p < points; ++p)
                byPoint[std::size_t(p)].push_back(
                    images.add(i, floatFeature(float(p), float(i), fixtures::nudged(truth[std::size_t(p)], rng, 0.004f))));
            // Clutter sits at x = -1, which no scene point uses, so the tests can tell it apart.
            for (int c = 0; c < clutter; ++c)
                images.add(i, floatFeature(-1, -1, fixtures::randomDescriptor(rng)));
        }
    }
};

TEST(FeatureMatch, LeafBudget)
{
    const _REGISTRATION_CONFIG c = defaults();
    // 8 % of 200 is only 16, so the floor of 200 decides here. 8 % of 100000 would be 8000, where
    // the cap of 780 decides instead.
    EXPECT_EQ(FeatureMatch::leafBudget(c, 200), 200);   // two images of 100: max(200, 16)
    EXPECT_EQ(FeatureMatch::leafBudget(c, 5000), 400);  // 8 %
    EXPECT_EQ(FeatureMatch::leafBudget(c, 100000), 780);
    EXPECT_EQ(FeatureMatch::leafBudget(c, 2000000000), 780); // no overflow of 8 x I
}

// Four slots, each naming a different image and the same scene point. With
// five images every other image has a slot and each match is found from
// both sides; with six a point keeps its four best images.
TEST(FeatureMatch, MatchesSymmetricallyOneSlotPerImage)
{
    const _REGISTRATION_CONFIG config = defaults();
    for (int n : {5, 6})
    for (int threads : {0, 4}) {
        SCOPED_TRACE(threads);
        SCOPED_TRACE(n);
        ThreadPool::pool.stop();
        if (threads)
            ThreadPool::pool.start(threads);
        Scene scene(n, 120, 30, 2);
        FeatureMatch matcher(&config);
        ASSERT_TRUE(matcher.matchImageListFeatures(scene.images.list, nullptr, nullptr, {}));
        int filled = 0;
        for (int i = 0; i < n; ++i)
            for (Feature* f : scene.images.features(i)) {
                EXPECT_EQ(f->imageIndex, i);
                std::set<int> seen;
                for (const auto& s : f->neighbours) {
                    if (!s.feature)
                        continue;
                    ++filled;
                    EXPECT_NE(s.imageIndex, i);
                    EXPECT_EQ(s.imageIndex, s.feature->imageIndex);
                    // The insertion fails if an earlier slot of this point already named the same
                    // image.
                    EXPECT_TRUE(seen.insert(s.imageIndex).second);
                    EXPECT_LE(s.ratio, config.ratio);
                    // Clutter may find a partner by chance, so only scene points are held to the
                    // right answer.
                    if (f->x >= 0) {
                        EXPECT_EQ(s.feature->x, f->x); // same scene point
                        bool back = false;
                        for (const auto& r : s.feature->neighbours)
                            back |= r.feature == f;
                        // With six images the partner has five candidates for four slots and may
                        // have dropped this point's image, so the link back is not required.
                        EXPECT_TRUE(back || n == 6);
                    }
                }
            }
        // Each scene point of each image holds four partners.
        EXPECT_GE(filled, n * 120 * 4);
    }
    ThreadPool::pool.stop();
}

TEST(FeatureMatch, TwoImagesUseOneSlotAndPooledEqualsInline)
{
    const _REGISTRATION_CONFIG config = defaults();
    auto run = [&](int threads) {
        ThreadPool::pool.stop();
        if (threads)
            ThreadPool::pool.start(threads);
        Scene scene(2, 100, 40, 4);
        FeatureMatch(&config).matchImageListFeatures(scene.images.list, nullptr, nullptr, {});
        std::vector<std::pair<float, double>> out;
        for (int i = 0; i < 2; ++i)
            for (Feature* f : scene.images.features(i)) {
                // With two images there is a single other image to name, so the slots after the
                // first must stay empty.
                for (int j = 1; j < 4; ++j)
                    EXPECT_EQ(f->neighbours[j].feature, nullptr);
                // -2 marks an unmatched point, distinct from clutter at -1 and from scene points 0
                // to 99. The distance is kept as well, so the comparison below demands exactly
                // equal values from both runs.
                out.push_back({f->neighbours[0].feature ? f->neighbours[0].feature->x : -2.f,
                               f->neighbours[0].distance});
            }
        ThreadPool::pool.stop();
        return out;
    };
    const auto serial = run(0);
    EXPECT_EQ(run(3), serial);
    int matched = 0;
    // The first 100 entries belong to image 0's scene points in order, so entry p must name point
    // p.
    for (int p = 0; p < 100; ++p)
        matched += serial[std::size_t(p)].first == float(p);
    EXPECT_EQ(matched, 100);
}

TEST(FeatureMatch, ExcludedAndOutsideRectanglePointsTakeNoPart)
{
    const _REGISTRATION_CONFIG config = defaults();
    Scene scene(2, 50, 0, 6);
    Feature* excluded = scene.byPoint[3][1];
    // An excluded point gets a stale match and a wrong image index beforehand. The checks below
    // show that matching still clears its slot and renumbers it.
    excluded->excluded = 1;
    excluded->neighbours[0] = {scene.byPoint[3][0], 7, 0.1, 0.2};
    excluded->imageIndex = 9;
    // Image 0's rectangle keeps points with x in [10, 40).
    _trect r0{10, -5, 40, 5};
    // The null entry gives image 1 no rectangle. Its points outside [10, 40) stay unmatched all
    // the same, because their partners in image 0 take no part.
    std::vector<_trect*> rects{&r0, nullptr};
    FeatureMatch matcher(&config);
    ASSERT_TRUE(matcher.matchImageListFeatures(scene.images.list, &rects, nullptr, {}));
    EXPECT_EQ(excluded->imageIndex, 1);
    EXPECT_EQ(excluded->neighbours[0].feature, nullptr);
    for (int p = 0; p < 50; ++p) {
        Feature* a = scene.byPoint[std::size_t(p)][0];
        const bool inside = p >= 10 && p < 40 && p != 3;
        EXPECT_EQ(a->neighbours[0].feature != nullptr, inside) << p;
        // Comparing "is empty" for inequality with inside means that the slot is filled exactly
        // when inside is true.
        EXPECT_NE(scene.byPoint[std::size_t(p)][1]->neighbours[0].feature == nullptr, inside) << p;
    }
    // A rectangle list shorter than the image list is refused.
    std::vector<_trect*> shortList{&r0};
    EXPECT_FALSE(matcher.matchImageListFeatures(scene.images.list, &shortList, nullptr, {}));
}

TEST(FeatureMatch, RatioTestBoundary)
{
    fixtures::Images images(2);
    Feature* a = images.add(0, new Feature);
    Feature* b = images.add(0, new Feature);
    Feature* c = images.add(1, new Feature);
    // The last value of a slot is its ratio. One equal to the limit of 0.74 is kept, and one just
    // above it is dropped.
    a->neighbours[0] = {c, 1, 0.2, 0.74};
    b->neighbours[0] = {c, 1, 0.2, 0.7400001};
    FeatureMatch::ratioTest(images.list, 1, 0.74);
    EXPECT_EQ(a->neighbours[0].feature, c);
    EXPECT_EQ(b->neighbours[0].feature, nullptr);
    // A rejected slot loses its image index as well as its feature pointer.
    EXPECT_EQ(b->neighbours[0].imageIndex, -1);
}

TEST(FeatureMatch, ProgressCoversTheCallersRange)
{
    const _REGISTRATION_CONFIG config = defaults();
    for (int threads : {0, 3}) {
        SCOPED_TRACE(threads);
        ThreadPool::pool.stop();
        if (threads)
            ThreadPool::pool.start(threads);
        Scene scene(4, 30, 0, 8);
        // The matcher's share runs from 25 to 50 of 100. Four images advance it by 6.25 each, so
        // the first report is 31.25 of 100, or 3125 of 10000, and the last is 5000.
        const _tprogress_info range{25, 50, 100};
        std::vector<std::pair<int, int>> calls;
        // The callback appends without a lock, so reports must come one at a time, and the
        // comparison also fixes their order.
        FeatureMatch(&config).matchImageListFeatures(scene.images.list, nullptr, &range,
                                                     [&](int v, int r) { calls.push_back({v, r}); });
        EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{3125, 10000}, {3750, 10000}, {4375, 10000}, {5000, 10000}}));
    }
    ThreadPool::pool.stop();
}

// Images of several hundred points are searched in pieces on the workers,
// and an image without points still takes its turn: the same neighbours as
// on the caller's thread, and one progress report per image.
TEST(FeatureMatch, LargeImagesAndAnEmptyOneOnTheWorkers)
{
    const _REGISTRATION_CONFIG config = defaults();
    auto run = [&](int threads, std::vector<std::pair<int, int>>& calls) {
        ThreadPool::pool.stop();
        if (threads)
            ThreadPool::pool.start(threads);
        Scene scene(3, 700, 0, 12);
        // Scene gives each image the same number of points, so the empty one is appended by hand,
        // to owned and list alike, as index 3.
        scene.images.owned.push_back(std::make_unique<InputImage>());
        scene.images.list.push_back(scene.images.owned.back().get());
        const _tprogress_info range{25, 50, 100};
        FeatureMatch(&config).matchImageListFeatures(scene.images.list, nullptr, &range,
                                                     [&](int v, int r) { calls.push_back({v, r}); });
        std::vector<std::pair<float, double>> out;
        for (int i = 0; i < 3; ++i)
            for (Feature* f : scene.images.features(i))
                for (int j = 0; j < 2; ++j) {
                    const auto& slot = f->neighbours[j];
                    out.push_back({slot.feature ? slot.feature->x : -2.f, slot.distance});
                }
        ThreadPool::pool.stop();
        return out;
    };
    std::vector<std::pair<int, int>> serialCalls, pooledCalls;
    const auto serial = run(0, serialCalls);
    EXPECT_EQ(run(3, pooledCalls), serial);
    const std::vector<std::pair<int, int>> expected{{3125, 10000}, {3750, 10000}, {4375, 10000}, {5000, 10000}};
    EXPECT_EQ(serialCalls, expected);
    EXPECT_EQ(pooledCalls, expected);
    int matched = 0;
    // Each feature left two consecutive entries, and each image has 700 features. Entry 1402 is
    // therefore feature 701, which is point 1 of image 1, and both its slots must name point 1.
    for (std::size_t i = 0; i < serial.size(); i += 2)
        matched += serial[i].first == float(i / 2 % 700) && serial[i + 1].first == float(i / 2 % 700);
    EXPECT_EQ(matched, 3 * 700);
}

TEST(FeatureMatch, TooFewPointsOrImagesLeaveSlotsEmpty)
{
    const _REGISTRATION_CONFIG config = defaults();
    Scene one(1, 20, 0, 1);
    for (Feature* f : one.images.features(0))
        f->neighbours[0] = {f, 0, 0.1, 0.0};
    FeatureMatch(&config).matchImageListFeatures(one.images.list, nullptr, nullptr, {});
    for (Feature* f : one.images.features(0))
        EXPECT_EQ(f->neighbours[0].feature, nullptr);
    fixtures::Images empty(3);
    EXPECT_TRUE(FeatureMatch(&config).matchImageListFeatures(empty.list, nullptr, nullptr, {}));
}

// Binary descriptors take the hashing path: noisy copies of the same code in
// three images find each other, and clutter does not pass the ratio test.
TEST(FeatureMatch, BinaryDescriptorsMatchThroughHashing)
{
    const _REGISTRATION_CONFIG config = defaults();
    std::mt19937 rng(12);
    fixtures::Images images(3);
    std::vector<std::vector<Feature*>> byPoint(80);
    for (int p = 0; p < 80; ++p) {
        std::array<uint8_t, 32> code;
        for (auto& v : code)
            v = uint8_t(rng());
        for (int i = 0; i < 3; ++i) {
            auto noisy = code;
            // Picking the same bit twice undoes the flip, so a copy differs from the code in at
            // most 6 bits and two copies in at most 12 of 256. Unrelated random codes differ in
            // about 128.
            for (int k = 0; k < 6; ++k) {
                const int bit = int(rng() % 256);
                noisy[std::size_t(bit / 8)] ^= uint8_t(1u << (bit % 8));
            }
            byPoint[std::size_t(p)].push_back(images.add(i, fixtures::binaryFeature(float(p), 0, noisy)));
        }
    }
    FeatureMatch(&config).matchImageListFeatures(images.list, nullptr, nullptr, {});
    int right = 0, wrong = 0;
    for (int i = 0; i < 3; ++i)
        for (Feature* f : images.features(i))
            for (int j = 0; j < 2; ++j)
                if (const Feature* g = f->neighbours[j].feature) {
                    (g->x == f->x ? right : wrong)++;
                    EXPECT_LT(f->neighbours[j].distance, config.maxHammingDistance);
                }
    EXPECT_EQ(wrong, 0);
    // Of the 3 * 80 * 2 = 480 possible matches at least 432 must be found. Hashing may miss some,
    // but a wrong match is not tolerated.
    EXPECT_GE(right, 3 * 80 * 2 * 9 / 10);
}

} // namespace
