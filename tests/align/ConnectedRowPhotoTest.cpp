// A closed row of ten real photos through matching, verification, area
// filtration and connected sets: one set spans the whole row, and the thinned
// control points still span each overlap.
#include "align/AreaFiltration.h"
#include "align/FeatureMatch.h"
#include "align/ImageMatch.h"
#include "align/MatchingImgPair.h"
#include "align/PhotoFixtures.h"
#include "align/RegistrationConfig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>

using namespace kvl;
using namespace kvl::ZTMatching;

namespace {

const std::string kData = std::string(ZENTREL_SOURCE_DIR) + "/tests/data/moon360/";
constexpr int kPhotos = 10;
// One focal length is passed for both photos of a pair, so the whole row is treated as shot with a
// single lens setting.
constexpr double kFocal = 768.392851;
constexpr int32_t kMaxPointsPerPair = 30;

// The stitcher's acceptance of a verified pair: enough inliers for its
// matches, spread over a tenth of each photo in at least one direction.
bool accepted(const MatchingImgPair& p)
{
    // The bar rises with the number of matches: 100 matches need 0.22 * 100 + 5 = 27 inliers, and
    // a pair with a single match count of 1 would still need 6.
    if (p.inlierCount < 0.22 * p.matchCapacity + 5)
        return false;
    for (int side = 0; side < 2; ++side) {
        const tpoint size = side ? p.size2 : p.size1;
        // The minimum starts at the photo's size and the maximum at 0, so the first point inside
        // the photo replaces both.
        int32_t minX = size.x, minY = size.y, maxX = 0, maxY = 0;
        for (int32_t i = 0; i < p.inlierCount; ++i) {
            const _ControlPointPair& c = p.inliers[std::size_t(i)];
            const int32_t x = int32_t(side ? c.x2 : c.x1), y = int32_t(side ? c.y2 : c.y1);
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
        // Multiplying by 10 keeps the test in integers. In an 800 by 600 photo the inliers must
        // span more than 80 columns or more than 60 rows; exactly 80 by 60 fails.
        if (!(10 * (maxX - minX) > size.x || 10 * (maxY - minY) > size.y))
            return false;
    }
    return true;
}

// Bounding box of the first n points, in the coordinates of the pair's first photo. The count is
// passed separately because entries past inlierCount do not belong to the result. It needs n of at
// least 1: the limits start inverted, and with no point the area would be infinite.
struct Box {
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    Box(const std::vector<_ControlPointPair>& v, int32_t n)
    {
        for (int32_t i = 0; i < n; ++i) {
            minX = std::min(minX, v[std::size_t(i)].x1), maxX = std::max(maxX, v[std::size_t(i)].x1);
            minY = std::min(minY, v[std::size_t(i)].y1), maxY = std::max(maxY, v[std::size_t(i)].y1);
        }
    }
    double area() const { return (maxX - minX) * (maxY - minY); }
};

// Compares exactly, without a tolerance, because thinning may choose among the inliers but must
// not alter their values.
bool sameRecord(const _ControlPointPair& a, const _ControlPointPair& b)
{
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 && a.error == b.error;
}

} // namespace

TEST(ConnectedRowPhoto, ClosedRowFormsOneSetAndThinnedPointsSpanTheOverlaps)
{
    // Matching and verification below read GlobalRegConfig, so it has to be filled first.
    InitRegistrationConfig();
    // Owns the images while list holds plain pointers to them, so it must live as long as the
    // matching uses list.
    std::vector<std::unique_ptr<InputImage>> owned;
    InputImages list;
    for (int i = 1; i <= kPhotos; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "img%02d.jpg", i);
        const QImage photo(QString::fromStdString(kData + name));
        ASSERT_FALSE(photo.isNull()) << name;
        owned.push_back(std::make_unique<InputImage>());
        list.push_back(owned.back().get());
        zentrel_test::detectInto(*owned.back(), photo);
    }
    ASSERT_TRUE(FeatureMatch(&GlobalRegConfig).matchImageListFeatures(list, nullptr, nullptr, {}));

    std::vector<MatchingImgPair*> candidates;
    const tpoint size{800, 600};
    // Starting j above i visits each of the 45 pairs once and puts the lower index first, which
    // the neighbour check at the end relies on.
    for (int32_t i = 0; i < kPhotos; ++i)
        for (int32_t j = i + 1; j < kPhotos; ++j) {
            const int32_t n = MatchingImgPair::countMatches(list, i, j);
            if (n > 0)
                candidates.push_back(new MatchingImgPair(list, i, j, size, size, kFocal, kFocal, n, nullptr, nullptr));
        }
    // Has to run before accepted(), which judges the pairs by their inliers.
    verifyPairs(candidates, GlobalRegConfig, nullptr, {});

    ImageMatch match(&list);
    // Splits the candidates: accepted pairs move on to match.pairs and the others are deleted.
    // From here on candidates still holds pointers to deleted pairs, so it must not be read again.
    for (MatchingImgPair* p : candidates) {
        if (accepted(*p))
            match.pairs.push_back(p);
        else
            delete p;
    }

    for (MatchingImgPair* p : match.pairs) {
        SCOPED_TRACE(testing::Message() << "pair " << p->image1 << "-" << p->image2);
        // Copied before filterPair changes the pair in place; the checks on origin, extent and
        // repeatability all need the full set of inliers.
        const std::vector<_ControlPointPair> before(p->inliers.begin(), p->inliers.begin() + p->inlierCount);
        const int32_t count = p->inlierCount;
        AreaFiltration::filterPair(*p, kMaxPointsPerPair);
        // The limit is a cap, not a target: 80 inliers become 30, while 12 stay 12.
        EXPECT_EQ(p->inlierCount, std::min(count, kMaxPointsPerPair));
        for (int32_t i = 0; i < p->inlierCount; ++i)
            EXPECT_TRUE(std::any_of(before.begin(), before.end(),
                                    [&](const _ControlPointPair& b) { return sameRecord(b, p->inliers[std::size_t(i)]); }));
        // The thinned points still span most of the inliers' extent.
        const Box all(before, count), kept(p->inliers, p->inlierCount);
        EXPECT_GT(kept.area(), 0.6 * all.area());
        // The baseline is what plain truncation to the cap would keep, so a selection that bunches
        // up more than that fails.
        const Box firstFew(before, std::min(count, kMaxPointsPerPair));
        EXPECT_GE(kept.area(), firstFew.area()) << "no narrower than the first inliers alone";
        // And the same inliers give the same selection.
        std::vector<_ControlPointPair> again = before;
        int32_t againCount = count;
        // Filters the untouched copy through the other entry point. The loop below compares by
        // index, so the order must repeat as well as the choice.
        AreaFiltration(&again, &againCount).filter(kMaxPointsPerPair);
        ASSERT_EQ(againCount, p->inlierCount);
        for (int32_t i = 0; i < againCount; ++i)
            EXPECT_TRUE(sameRecord(again[std::size_t(i)], p->inliers[std::size_t(i)]));
        std::printf("pair %d-%d: %d matches, %d inliers -> %d control points, extent kept %.0f%% (first %d "
                    "inliers: %.0f%%)\n",
                    p->image1, p->image2, p->matchCapacity, count, p->inlierCount, 100.0 * kept.area() / all.area(),
                    kMaxPointsPerPair, 100.0 * firstFew.area() / all.area());
    }

    match.createSets();
    const PairSet* set = match.getLargestImgSet();
    ASSERT_NE(set, nullptr);
    std::set<int32_t> images;
    std::set<std::pair<int32_t, int32_t>> pairs;
    for (int32_t k = 0; k < set->count; ++k) {
        images.insert(set->pairs[std::size_t(k)]->image1);
        images.insert(set->pairs[std::size_t(k)]->image2);
        pairs.emplace(set->pairs[std::size_t(k)]->image1, set->pairs[std::size_t(k)]->image2);
    }
    EXPECT_EQ(images.size(), std::size_t(kPhotos));
    // The modulo closes the ring: for i = 9 the neighbour is 0, and min and max turn that into the
    // key (0, 9), lower index first as the pairs were built.
    for (int32_t i = 0; i < kPhotos; ++i)
        EXPECT_TRUE(pairs.count({std::min(i, (i + 1) % kPhotos), std::max(i, (i + 1) % kPhotos)}))
            << "neighbours " << i << " and " << (i + 1) % kPhotos << ", the row closes";
    EXPECT_GT(set->rmsError, 0.0);
    std::printf("one set of %d pairs over %zu photos, rms descriptor distance %.4f\n", set->count, images.size(),
                set->rmsError);
}
