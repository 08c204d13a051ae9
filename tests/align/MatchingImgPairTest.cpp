/*
 * Builds small sets of linked features by hand and checks how an image pair collects its matches
 * from them and how RANSAC verification then thins them out. The neighbour links are the input:
 * constructing a pair copies the matches between its two images into stores sized at that moment,
 * so features and links must be complete before that. Verification later sets the inlier count,
 * which bounds the valid part of the inlier store. The thread pool and the configuration are
 * process-wide, so tests that depend on them stop or reinitialise them first.
 */
#include "FeatureFixtures.h"

#include "align/MatchingImgPair.h"
#include "core/ThreadPool.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kvl;
using namespace kvl::ZTMatching;
using kvl::ZTDetection::Feature;

namespace {

// Returns a copy of the freshly initialised global configuration, so a test can change its
// settings without touching the global one.
_REGISTRATION_CONFIG defaults()
{
    InitRegistrationConfig();
    return GlobalRegConfig;
}

Feature* point(fixtures::Images& images, int image, float x, float y, float orientation = 0.f)
{
    auto* f = new Feature;
    f->x = x;
    f->y = y;
    f->orientation = orientation;
    f->imageIndex = image;
    return images.add(image, f);
}

// Links one way only; a mutual match takes two calls. g's image index is copied here, so it must
// be set before linking.
void link(Feature* f, int slot, Feature* g, double distance)
{
    f->neighbours[slot] = {g, g->imageIndex, distance, 0.0};
}

const tpoint kSize{1000, 800};

// a0 and b0 name each other but count as one match, while b1 -> a1 exists only on image 1's side
// and must still be found. With the links to image 2 left out, that makes 2.
TEST(MatchingImgPair, TakesEveryMatchOnceFromEitherSide)
{
    fixtures::Images images(3);
    Feature* a0 = point(images, 0, 1, 2, 0.1f);
    Feature* a1 = point(images, 0, 3, 4);
    Feature* b0 = point(images, 1, 10, 20, 0.3f);
    Feature* b1 = point(images, 1, 30, 40);
    Feature* b2 = point(images, 1, 50, 60);
    Feature* c0 = point(images, 2, 0, 0);
    b0->weight = 0.25f;
    link(a0, 0, b0, 0.11); // a0 -> b0, also found from b0's side
    link(a0, 1, c0, 0.5);  // another image: not this pair's
    link(b0, 0, a0, 0.11);
    link(b1, 2, a1, 0.22); // only from image 1's side
    link(b2, 0, c0, 0.3);
    ASSERT_EQ(MatchingImgPair::countMatches(images.list, 0, 1), 2);
    MatchingImgPair pair(images.list, 0, 1, kSize, kSize, 900, 950, 2, nullptr, nullptr);
    ASSERT_EQ(pair.matchCapacity, 2);
    ASSERT_EQ(pair.matches.size(), 2u);
    EXPECT_EQ(pair.inliers.size(), 2u);
    const _ControlPointPair& m0 = pair.matches[0];
    EXPECT_EQ(m0.x1, 1);
    EXPECT_EQ(m0.y2, 20);
    // The orientations are floats: 0.3f differs from 0.3 by about 1.2e-8, hence a tolerance
    // instead of equality.
    EXPECT_NEAR(m0.angle1, 0.1, 1e-7);
    EXPECT_NEAR(m0.angle2, 0.3, 1e-7);
    EXPECT_EQ(m0.error, 0.11);
    // 0.75 is 1 - 0.25, the weight given to b0 above.
    EXPECT_EQ(m0.weight, 0.75);
    EXPECT_EQ(pair.matches[1].x1, 3);
    EXPECT_EQ(pair.matches[1].x2, 30);
    EXPECT_EQ(pair.matches[1].error, 0.22);
    EXPECT_EQ(b0->keep, 1);
    EXPECT_EQ(b1->keep, 0);
    // Construction fills the stores and the capacity but leaves both counts at zero; inlierCount
    // is set by the verification.
    EXPECT_EQ(pair.matchCount, 0);
    EXPECT_EQ(pair.inlierCount, 0);
    EXPECT_FALSE(pair.distortion1);
}

// The count comes from the caller: a count below the matches found, above
// what the feature lists can name, or negative never overruns the stores.
TEST(MatchingImgPair, StoresNeverExceedTheCountOrTheMatches)
{
    fixtures::Images images(2);
    for (int p = 0; p < 10; ++p)
        link(point(images, 0, float(p), 0), 0, point(images, 1, float(p), 1), 0.1);
    ASSERT_EQ(MatchingImgPair::countMatches(images.list, 0, 1), 10);
    struct Case {
        int32_t n;
        int32_t stored;
    } cases[] = {{10, 10}, {4, 4}, {0, 0}, {-3, 0}, {1 << 30, 10}, {INT32_MAX, 10}};
    // The stored number is n clamped to 0..10, the matches that exist. The huge counts would
    // otherwise ask for stores of a billion entries or more.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        MatchingImgPair pair(images.list, 0, 1, kSize, kSize, 900, 900, c.n, nullptr, nullptr);
        EXPECT_EQ(pair.matchCapacity, c.stored);
        EXPECT_EQ(int32_t(pair.matches.size()), c.stored);
        EXPECT_EQ(int32_t(pair.inliers.size()), c.stored);
    }
    // Image indices outside the list give an empty pair.
    MatchingImgPair outside(images.list, 0, 5, kSize, kSize, 900, 900, 10, nullptr, nullptr);
    EXPECT_EQ(outside.matchCapacity, 0);
    EXPECT_EQ(MatchingImgPair::countMatches(images.list, -1, 1), 0);
}

TEST(MatchingImgPair, CopiesLensModelsOnlyInPairs)
{
    fixtures::Images images(2);
    ZTRegistration::ImageDistortion lens;
    lens.a = 0.01;
    MatchingImgPair both(images.list, 0, 1, kSize, kSize, 900, 900, 0, &lens, &lens);
    ASSERT_TRUE(both.distortion1 && both.distortion2);
    EXPECT_EQ(both.distortion2->a, 0.01);
    // The pair holds its own copy, so the caller's lens need not outlive it.
    EXPECT_NE(both.distortion1.get(), &lens);
    MatchingImgPair one(images.list, 0, 1, kSize, kSize, 900, 900, 0, &lens, nullptr);
    // With one lens missing, the other is dropped too.
    EXPECT_FALSE(one.distortion1 || one.distortion2);
}

// A pair whose true matches follow a shift of image 2 against image 1, plus
// outliers spread over image 1 (inside the overlap) and wrong orientations.
std::unique_ptr<MatchingImgPair> shiftedPair(fixtures::Images& images, int inliers, int outliers, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> ux(50, 950), uy(50, 750);
    for (int p = 0; p < inliers; ++p) {
        const float x = ux(rng), y = uy(rng);
        // The true matches share the shift x1 - x2 = 30, y2 - y1 = 12 and equal orientations.
        link(point(images, 0, x, y), 0, point(images, 1, x - 30.0f, y + 12.0f), 0.1);
    }
    // Outliers get independent positions at both ends and an orientation of 2 radians on image 2's
    // side against 0 on the other.
    for (int p = 0; p < outliers; ++p)
        link(point(images, 0, ux(rng), uy(rng)), 0, point(images, 1, ux(rng), uy(rng), 2.0f), 0.2);
    const int32_t n = MatchingImgPair::countMatches(images.list, 0, 1);
    return std::make_unique<MatchingImgPair>(images.list, 0, 1, kSize, kSize, 900, 900, n, nullptr, nullptr);
}

struct PruneCase {
    int inliers, outliers;
    bool kept;
};

// The similarity pass prunes a pair with fewer than 4 inliers, or fewer than
// 0.6 (0.22 overlap + 5); the projective pass then keeps the true matches.
TEST(MatchingImgPair, VerificationPrunesWeakPairs)
{
    const _REGISTRATION_CONFIG config = defaults();
    // With all matches in the overlap, 12 of 20 needs 0.6 (4.4 + 5) = 5.6 and stays; 12 of 132
    // needs 20.4 and goes; 60 of 180 needs 26.8 and stays. Three inliers fail the minimum of 4.
    const PruneCase cases[] = {{12, 8, true}, {3, 0, false}, {12, 120, false}, {60, 120, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inliers << " inliers, " << c.outliers << " outliers");
        fixtures::Images images(2);
        auto pair = shiftedPair(images, c.inliers, c.outliers, 21);
        std::vector<MatchingImgPair*> pairs{pair.get()};
        RansacLoopContext context{&pairs, &config};
        ransac_loop(0, &context);
        if (!c.kept) {
            EXPECT_EQ(pair->inlierCount, 0);
            continue;
        }
        // Exact equality: no true match may be lost and no outlier may slip in.
        EXPECT_EQ(pair->inlierCount, c.inliers);
        EXPECT_GE(pair->inOverlapCount, c.inliers);
        // The inlier store is sized for all matches, so only its first inlierCount entries are
        // results.
        for (int i = 0; i < pair->inlierCount; ++i) {
            EXPECT_FLOAT_EQ(float(pair->inliers[std::size_t(i)].x1 - pair->inliers[std::size_t(i)].x2), 30.0f);
        }
    }
}

TEST(MatchingImgPair, VerificationModesAndPoolAgree)
{
    _REGISTRATION_CONFIG config = defaults();
    struct Mode {
        bool configured, skipCoarse;
    } modes[] = {{true, false}, {false, false}, {true, true}};
    for (const auto& m : modes) {
        SCOPED_TRACE(testing::Message() << m.configured << m.skipCoarse);
        config.ransacConfigured = m.configured;
        config.ransacSkipCoarse = m.skipCoarse;
        std::vector<int32_t> counts[2];
        // The whole set is rebuilt for each thread count because verification writes its results
        // into the pairs. Zero threads means a stopped pool.
        for (int threads : {0, 3}) {
            ThreadPool::pool.stop();
            if (threads)
                ThreadPool::pool.start(threads);
            // Declared before the pairs, so the images are destroyed after them.
            std::vector<std::unique_ptr<fixtures::Images>> sets;
            std::vector<std::unique_ptr<MatchingImgPair>> owned;
            std::vector<MatchingImgPair*> pairs;
            for (int p = 0; p < 5; ++p) {
                sets.push_back(std::make_unique<fixtures::Images>(2));
                // Pair p has 30 + p true matches, so a result stored under the wrong pair would
                // show in the counts.
                owned.push_back(shiftedPair(*sets.back(), 30 + p, 10, unsigned(40 + p)));
                pairs.push_back(owned.back().get());
            }
            const _tprogress_info range{0, 100, 100};
            int reports = 0;
            verifyPairs(pairs, config, &range, [&](int, int) { ++reports; });
            EXPECT_GE(reports, 1);
            for (MatchingImgPair* pr : pairs)
                counts[threads ? 1 : 0].push_back(pr->inlierCount);
        }
        ThreadPool::pool.stop();
        EXPECT_EQ(counts[0], counts[1]);
        for (int p = 0; p < 5; ++p)
            EXPECT_EQ(counts[0][std::size_t(p)], 30 + p);
    }
}

TEST(MatchingImgPair, ProgressMapsIntoTheCallersRange)
{
    const _tprogress_info range{25, 50, 100};
    std::vector<std::pair<int, int>> calls;
    const ProgressFn fn = [&](int v, int r) { calls.push_back({v, r}); };
    // One of four pairs done in the range 25..50 of 100 is 25 + 25 / 4 = 31.25, reported as 3125
    // of 10000; four of four gives 5000. The empty callback below adds no call.
    ransac_loop_progress(range, fn, 1, 4);
    ransac_loop_progress(range, fn, 4, 4);
    ransac_loop_progress(range, {}, 4, 4);
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{3125, 10000}, {5000, 10000}}));
}

TEST(MatchingImgPair, PairWithoutMatchesIsSkipped)
{
    const _REGISTRATION_CONFIG config = defaults();
    fixtures::Images images(2);
    MatchingImgPair empty(images.list, 0, 1, kSize, kSize, 900, 900, 0, nullptr, nullptr);
    // The list may hold null entries as well as pairs without matches; neither the missing
    // progress range nor the empty callback may matter.
    std::vector<MatchingImgPair*> pairs{&empty, nullptr};
    verifyPairs(pairs, config, nullptr, {});
    EXPECT_EQ(empty.inlierCount, 0);
    EXPECT_EQ(empty.inOverlapCount, 0);
}

} // namespace
