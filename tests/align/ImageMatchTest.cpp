// Connected sets of verified pairs: the largest set survives, measured.
#include "align/ImageMatch.h"

#include "project/InputImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

using namespace kvl;
using namespace kvl::ZTMatching;

namespace {

InputImages noImages;

MatchingImgPair* makePair(int32_t i, int32_t j, std::vector<double> errors = {})
{
    auto* p = new MatchingImgPair(noImages, i, j, {800, 600}, {800, 600}, 700.0, 700.0, 0, nullptr, nullptr);
    for (double e : errors) {
        _ControlPointPair c;
        c.error = e;
        p->inliers.push_back(c);
    }
    p->inlierCount = int32_t(errors.size());
    return p;
}

std::vector<std::pair<int32_t, int32_t>> keptPairs(const ImageMatch& m)
{
    std::vector<std::pair<int32_t, int32_t>> out;
    if (const PairSet* s = m.getLargestImgSet())
        for (int32_t k = 0; k < s->count; ++k)
            out.emplace_back(s->pairs[std::size_t(k)]->image1, s->pairs[std::size_t(k)]->image2);
    return out;
}

} // namespace

TEST(ImageMatch, TheLargestSetSurvivesTheEarliestOnTies)
{
    using P = std::vector<std::pair<int32_t, int32_t>>;
    struct Case {
        const char* name;
        P pairs;
        P kept; // in the order the depth-first walk reaches them
    } cases[] = {
        {"two equal sets", {{0, 1}, {1, 2}, {3, 4}, {4, 5}}, {{0, 1}, {1, 2}}},
        {"second set larger", {{0, 1}, {3, 4}, {4, 5}, {5, 6}}, {{3, 4}, {4, 5}, {5, 6}}},
        {"linked through the second image", {{2, 3}, {0, 1}, {1, 2}, {5, 6}}, {{2, 3}, {1, 2}, {0, 1}}},
        {"depth first", {{0, 1}, {1, 2}, {0, 3}, {2, 4}}, {{0, 1}, {0, 3}, {1, 2}, {2, 4}}},
        {"closed row of ten",
         {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}, {0, 9}},
         {{0, 1}, {0, 9}, {8, 9}, {7, 8}, {6, 7}, {5, 6}, {4, 5}, {3, 4}, {2, 3}, {1, 2}}},
    };
    for (const Case& c : cases) {
        ImageMatch m(&noImages);
        for (const auto& p : c.pairs)
            m.pairs.push_back(makePair(p.first, p.second));
        m.createSets();
        ASSERT_EQ(m.sets.size(), 1u) << c.name;
        EXPECT_EQ(keptPairs(m), c.kept) << c.name;
        // the pairs of deleted sets were reached too
        for (const MatchingImgPair* p : m.pairs)
            EXPECT_EQ(p->inSet, 1) << c.name;
    }
}

TEST(ImageMatch, NoPairsGiveNoSet)
{
    ImageMatch m(&noImages);
    m.createSets();
    EXPECT_TRUE(m.sets.empty());
    EXPECT_EQ(m.getLargestImgSet(), nullptr);
}

// Root mean square of the inliers' errors per pair and over the set; a pair
// without inliers measures 0 and adds nothing.
TEST(ImageMatch, KeptSetIsMeasured)
{
    ImageMatch m(&noImages);
    m.pairs.push_back(makePair(0, 1, {3.0, 4.0}));
    m.pairs.push_back(makePair(1, 2, {}));
    m.pairs.push_back(makePair(2, 3, {1.0, 1.0, 1.0, 1.0}));
    m.pairs[1]->rmsError = 99.0;
    m.createSets();
    const PairSet* s = m.getLargestImgSet();
    ASSERT_NE(s, nullptr);
    EXPECT_DOUBLE_EQ(m.pairs[0]->rmsError, std::sqrt(12.5));
    EXPECT_DOUBLE_EQ(m.pairs[1]->rmsError, 0.0);
    EXPECT_DOUBLE_EQ(m.pairs[2]->rmsError, 1.0);
    EXPECT_DOUBLE_EQ(s->rmsError, std::sqrt(29.0 / 6.0));

    // A count beyond the stored records reads only what is there.
    m.pairs[0]->inlierCount = 1000;
    m.createSets();
    EXPECT_DOUBLE_EQ(m.pairs[0]->rmsError, std::sqrt(12.5));
}

// Building again replaces the first result with the same single set.
TEST(ImageMatch, BuildingTwiceGivesTheSameSet)
{
    ImageMatch m(&noImages);
    for (auto p : std::vector<std::pair<int, int>>{{0, 1}, {3, 4}, {4, 5}, {5, 6}})
        m.pairs.push_back(makePair(p.first, p.second, {2.0}));
    m.createSets();
    const auto first = keptPairs(m);
    m.createSets();
    EXPECT_EQ(m.sets.size(), 1u);
    EXPECT_EQ(keptPairs(m), first);
    EXPECT_DOUBLE_EQ(m.getLargestImgSet()->rmsError, 2.0);
}
