/*
 * Builds trees over generated 64-value descriptors and checks them from the bottom up: the shape
 * of the tree and its split values, the order of the axes, the queue that holds postponed
 * branches, the nearest-neighbour search, and the slot update that keeps one best feature per
 * image. A search starts from the root that a build leaves behind and writes into an array of
 * slots, which the caller must reset first because their distances steer the search. Results are
 * judged against independent, slower answers: a sorted list for the queue, an exhaustive scan for
 * exact neighbours, and a second search written with a plain array. The random generators have
 * fixed seeds, so a failure repeats from run to run.
 */
#include "FeatureFixtures.h"

#include "align/FeatureMatch.h"
#include "align/KDTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

using namespace kvl;
using namespace kvl::ZTMatching;
using fixtures::floatFeature;

namespace {

// The result is a copy of the global, so each test owns its config. The tests declare it before
// the tree that receives its address, and it therefore outlives that tree.
_REGISTRATION_CONFIG defaults()
{
    InitRegistrationConfig();
    return GlobalRegConfig;
}

// The search compares new candidates with the distances already in the slots, so results left from
// an earlier query would narrow the next one. Image -1 marks a slot that belongs to no image yet.
void resetSlots(_NNInfo* nearest, int k)
{
    for (int j = 0; j < k; ++j)
        nearest[j] = {nullptr, -1, FeatureMatch::kEmptyDistance, 0.0};
}

// Every leaf once; an inner node has both children and gives the median of
// its points (by rank) to the right.
int checkSubtree(const KDTreeNode* node, std::set<const Feature*>& seen)
{
    // A set feature pointer is what makes a node a leaf. The insertion fails if the same feature
    // was already met in another leaf, and the caller compares the returned leaf count with n to
    // notice lost points.
    if (node->feature) {
        EXPECT_TRUE(seen.insert(node->feature).second);
        return 1;
    }
    EXPECT_TRUE(node->left && node->right);
    EXPECT_EQ(node->left->parent, node);
    EXPECT_EQ(node->right->parent, node);
    const int nl = checkSubtree(node->left, seen);
    const int nr = checkSubtree(node->right, seen);
    // Integer division gives the odd point to the right: 7 points split into 3 and 4, 3 points
    // into 1 and 2.
    EXPECT_EQ(nl, (nl + nr) / 2);
    return nl + nr;
}

// Walks all leaves below n instead of trusting any split value, so checkSplits has an answer that
// does not depend on what it checks.
float minOn(const KDTreeNode* n, int axis)
{
    if (n->feature)
        return n->feature->descriptor[axis];
    return std::min(minOn(n->left, axis), minOn(n->right, axis));
}
float maxOn(const KDTreeNode* n, int axis)
{
    if (n->feature)
        return n->feature->descriptor[axis];
    return std::max(maxOn(n->left, axis), maxOn(n->right, axis));
}
void checkSplits(const KDTreeNode* n)
{
    if (n->feature)
        return;
    // Both comparisons admit equality, since points that share the split value may lie on either
    // side of it. The build test provokes this by giving every third point the same value on axis
    // 5.
    EXPECT_LE(maxOn(n->left, n->axis), n->split);
    EXPECT_GE(minOn(n->right, n->axis), n->split);
    checkSplits(n->left);
    checkSplits(n->right);
}

TEST(KDTree, BuildsABalancedTreeOverEveryPoint)
{
    const _REGISTRATION_CONFIG config = defaults();
    std::mt19937 rng(3);
    for (int n : {1, 2, 3, 7, 64, 257}) {
        SCOPED_TRACE(n);
        fixtures::Images images(1);
        std::vector<Feature*> all;
        for (int i = 0; i < n; ++i) {
            auto d = fixtures::randomDescriptor(rng);
            if (i % 3 == 0)
                d[5] = 0.5f; // many equal values on one axis
            all.push_back(images.add(0, floatFeature(0, 0, d)));
        }
        KDTree tree(&config);
        tree.build(all.data(), n);
        std::set<const Feature*> seen;
        EXPECT_EQ(checkSubtree(tree.root, seen), n);
        checkSplits(tree.root);
        // The same input builds the same tree.
        KDTree again(&config);
        // The second build starts from the fixture's list, in the order of adding, because the
        // first one may have rearranged `all`. Equal arrays afterwards mean that both builds left
        // the pointers in the same order.
        std::vector<Feature*> copy(images.features(0).begin(), images.features(0).end());
        again.build(copy.data(), n);
        EXPECT_EQ(copy, all);
    }
}

TEST(KDTree, AxesAreOrderedByDescendingVariance)
{
    const _REGISTRATION_CONFIG config = defaults();
    fixtures::Images images(1);
    std::vector<Feature*> all;
    for (int i = 0; i < 10; ++i) {
        std::array<float, 64> d{};
        d[7] = float(i);        // largest spread
        d[3] = float(i % 2);    // next
        d[60] = 0.1f * float(i % 3);
        all.push_back(images.add(0, floatFeature(0, 0, d)));
    }
    KDTree tree(&config);
    tree.sortAxes(all.data(), 10);
    EXPECT_EQ(tree.axes[0].axis, 7);
    EXPECT_EQ(tree.axes[1].axis, 3);
    EXPECT_EQ(tree.axes[2].axis, 60);
    // Axis 7 holds 0 to 9, with mean 4.5 and mean square 28.5, so the variance is 28.5 - 20.25 =
    // 8.25. That is division by n; dividing by n - 1 would give about 9.17. Axis 3 has 0.25 and
    // axis 60 about 0.0069.
    EXPECT_NEAR(tree.axes[0].variance, 8.25, 1e-12);
    const KDAxis a{2.0, 0}, b{1.0, 1};
    // The larger variance compares as smaller, which puts it first in an ascending sort.
    EXPECT_EQ(axis_var_cmp(&a, &b), -1);
    EXPECT_EQ(axis_var_cmp(&b, &a), 1);
    EXPECT_EQ(axis_var_cmp(&a, &a), 0);
}

TEST(KDTree, QueuePopsSmallestPriorityOldestFirstAndGrows)
{
    minPriorityNodeQueue q(2);
    KDTreeNode nodes[6];
    const double pr[6] = {0.5, 0.1, 0.5, 0.3, 0.1, 0.9};
    for (int i = 0; i < 6; ++i)
        q.push({&nodes[i], pr[i]});
    EXPECT_EQ(q.capacityNow(), 8); // 2 -> 4 -> 8
    // Nodes 1 and 4 share 0.1 and leave in push order, then node 3 with 0.3, nodes 0 and 2 with
    // 0.5, and node 5 with 0.9.
    const int order[6] = {1, 4, 3, 0, 2, 5};
    for (int i : order)
        EXPECT_EQ(q.pop().node, &nodes[i]);
    EXPECT_TRUE(q.empty());
}

// Long runs of pushes and pops with many equal priorities: every pop is the
// smallest priority left, the oldest of equal ones, as a sorted list gives.
TEST(KDTree, QueuePopsInPriorityThenPushOrderOverLongRuns)
{
    std::mt19937 rng(21);
    minPriorityNodeQueue q(4);
    std::vector<KDTreeNode> nodes(5000);
    // Pairs compare by priority first and push number second, so among equal priorities the oldest
    // stands in front.
    std::vector<std::pair<double, int>> pending; // (priority, push number), kept sorted
    int pushed = 0;
    for (int step = 0; step < 20000; ++step) {
        // About two of three steps push, so the queue keeps growing over the run while pops are
        // mixed in. An empty list forces a push, so pop is not called on an empty queue.
        if (pending.empty() || rng() % 3 != 0) {
            // Only 50 priorities occur, from 0 to 6.125, which makes ties frequent. Multiples of
            // 0.125 are exact in binary, so they can be compared with plain equality.
            const double priority = double(rng() % 50) * 0.125;
            // There are more pushes than nodes, so nodes are reused: push 5003 takes node 3. The
            // pop side applies the same remainder to find the expected node.
            const int id = pushed++ % int(nodes.size());
            q.push({&nodes[std::size_t(id)], priority});
            pending.insert(std::upper_bound(pending.begin(), pending.end(), std::make_pair(priority, pushed - 1)),
                           {priority, pushed - 1});
        } else {
            const _pnode got = q.pop();
            const auto want = pending.front();
            pending.erase(pending.begin());
            ASSERT_EQ(got.priority, want.first) << "step " << step;
            ASSERT_EQ(got.node, &nodes[std::size_t(want.second % int(nodes.size()))]) << "step " << step;
        }
        ASSERT_EQ(q.size(), int(pending.size()));
    }
}

TEST(KDTree, SingleLeafTreeFindsNothingOfItsOwnImage)
{
    const _REGISTRATION_CONFIG config = defaults();
    std::mt19937 rng(1);
    fixtures::Images images(2);
    Feature* only = images.add(0, floatFeature(0, 0, fixtures::randomDescriptor(rng)));
    only->imageIndex = 0;
    Feature* query = images.add(1, floatFeature(0, 0, fixtures::randomDescriptor(rng)));
    query->imageIndex = 1;
    std::vector<Feature*> all{only};
    KDTree tree(&config);
    tree.build(all.data(), 1);
    ASSERT_TRUE(tree.root && tree.root->feature == only);
    _NNInfo nearest[1];
    resetSlots(nearest, 1);
    // The fifth argument is the image to leave out. Here it is the image of the only leaf, so the
    // slot must stay empty and can serve the next call without a reset.
    tree.findkNN_BBF(only, tree.root, nearest, 1, 0, 0.4, 10);
    EXPECT_EQ(nearest[0].feature, nullptr);
    tree.findkNN_BBF(query, tree.root, nearest, 1, 1, 0.4, 10);
    EXPECT_EQ(nearest[0].feature, only);
    EXPECT_NEAR(nearest[0].distance, KDTree::distance(query, only), 1e-12);
}

// Queries are nudged copies of points of three other images; the search with
// the default leaf budget returns each planted partner, and with an unlimited
// budget it agrees with an exhaustive search in every slot.
TEST(KDTree, FindsPlantedNeighboursAndAgreesWithExhaustiveSearch)
{
    const _REGISTRATION_CONFIG config = defaults();
    std::mt19937 rng(5);
    fixtures::Images images(4);
    std::vector<Feature*> all;
    for (int img = 0; img < 3; ++img)
        for (int i = 0; i < 400; ++i) {
            Feature* f = images.add(img, floatFeature(0, 0, fixtures::randomDescriptor(rng)));
            f->imageIndex = img;
            all.push_back(f);
        }
    // The build gets its own array, so `all` keeps the order of adding and the index q * 11 picks
    // points from all three images.
    std::vector<Feature*> tree_points = all;
    KDTree tree(&config);
    tree.build(tree_points.data(), int32_t(tree_points.size()));

    int found = 0;
    for (int q = 0; q < 100; ++q) {
        Feature* planted = all[std::size_t(q * 11)];
        // The descriptor given here is a placeholder that the copy below overwrites.
        Feature* query = images.add(3, floatFeature(0, 0, fixtures::nudged(
                                                               std::array<float, 64>{}, rng, 0.0f)));
        std::copy(planted->descriptor, planted->descriptor + 64, query->descriptor);
        // Each of the 64 values moves by 0.003, which puts the query at a Euclidean distance of
        // 0.003 * 8 = 0.024 from its partner.
        for (int d = 0; d < 64; ++d)
            query->descriptor[d] += (d % 2 ? 0.003f : -0.003f);
        query->imageIndex = 3;
        _NNInfo nearest[3];
        resetSlots(nearest, 3);
        tree.findkNN_BBF(query, tree.root, nearest, 3, 3, 0.4, 200);
        bool hit = false;
        for (auto& s : nearest)
            hit |= s.feature == planted;
        found += hit;

        // Exhaustive: every leaf visited.
        _NNInfo full[3];
        resetSlots(full, 3);
        // A budget of 1048576 is far above the 1200 leaves, so it cannot end the search. Three
        // slots for three images leave room for the best of each.
        tree.findkNN_BBF(query, tree.root, full, 3, 3, 1e9, 1 << 20);
        for (int img = 0; img < 3; ++img) {
            const Feature* best = nullptr;
            double bestD = 1e30;
            for (const Feature* f : all)
                if (f->imageIndex == img && KDTree::distance(query, f) < bestD) {
                    bestD = KDTree::distance(query, f);
                    best = f;
                }
            const _NNInfo* slot = nullptr;
            for (auto& s : full)
                if (s.imageIndex == img)
                    slot = &s;
            ASSERT_NE(slot, nullptr);
            EXPECT_EQ(slot->feature, best);
            // A ratio leaves 0 only when a second candidate of the same image has been seen, so
            // this also shows that each image offered at least two.
            EXPECT_GT(slot->ratio, 0.0);
            EXPECT_LT(slot->ratio, 1.0);
        }
    }
    EXPECT_EQ(found, 100);
}

// The search written the plain way: the frontier a sorted array, each entry
// inserted before the first one of smaller or equal priority and the last
// one popped, every leaf read through its point.
void plainSearch(const Feature* query, const KDTreeNode* root, _NNInfo* nearest, int32_t k, int32_t key,
                 double limitDist, int32_t checks, double ratio)
{
    auto visit = [&](const KDTreeNode* leaf) {
        if (leaf->feature->imageIndex != key)
            FeatureMatch::insertFeature(leaf->feature, KDTree::distance(query, leaf->feature), nearest, k);
    };
    // A lone leaf has no split to take a priority from, so it is visited directly.
    if (root->feature) {
        visit(root);
        return;
    }
    std::vector<_pnode> frontier;
    auto push = [&](const KDTreeNode* node, double priority) {
        // Priorities fall towards the back. With {0.5, 0.1} a new 0.1 goes between the two, so the
        // older 0.1 is popped first.
        auto at = std::find_if(frontier.begin(), frontier.end(), [&](const _pnode& e) { return e.priority <= priority; });
        frontier.insert(at, {const_cast<KDTreeNode*>(node), priority});
    };
    push(root, std::fabs(query->descriptor[root->axis] - root->split));
    // Each pass ends in exactly one leaf, so the budget counts leaves and not inner nodes.
    for (int32_t visited = 0; !frontier.empty() && visited < checks; ++visited) {
        const KDTreeNode* node = frontier.back().node;
        frontier.pop_back();
        if (!node->feature) {
            double worst = nearest[0].distance;
            for (int32_t j = 1; j < k; ++j)
                worst = std::max(worst, nearest[j].distance);
            // A feature farther than the slot's best can still matter, because it raises that
            // slot's ratio. Against a best of d, a candidate at e gives d / e, which exceeds
            // `ratio` only while e < d / ratio. With worst 0.2 and ratio 0.8 the limit is 0.25. It
            // stays fixed for the whole descent, and branches already queued are not tested again.
            const double limit = std::min(worst / ratio, limitDist);
            while (!node->feature) {
                const double v = query->descriptor[node->axis];
                const double s = node->split;
                if (v <= s) {
                    // The two sides treat a gap equal to the limit differently. With limit 0.25, v
                    // = 0.25 and s = 0.5 drop the right branch, while v = 0.5 and s = 0.25 queue
                    // the left one. Results are compared to the bit, so neither test may be
                    // rewritten in the form of the other.
                    if (s < limit + v)
                        push(node->right, std::fabs(v - s));
                    node = node->left;
                } else {
                    if (v - limit <= s)
                        push(node->left, std::fabs(v - s));
                    node = node->right;
                }
            }
        }
        visit(node);
    }
}

// With small leaf budgets the results depend on the exact order of the
// visits: the search must give the plain search's slots to the bit, also
// when coarse descriptor values make many priorities equal.
TEST(KDTree, SearchVisitsInThePlainSearchOrder)
{
    const _REGISTRATION_CONFIG config = defaults();
    for (float step : {0.0f, 0.03125f, 0.125f}) {
        std::mt19937 rng(unsigned(9 + step * 64));
        fixtures::Images images(5);
        std::vector<Feature*> all;
        for (int img = 0; img < 5; ++img)
            for (int i = 0; i < 300; ++i) {
                std::array<float, 64> d = fixtures::randomDescriptor(rng);
                if (step > 0)
                    for (float& v : d)
                        v = std::round(v / step) * step;
                Feature* f = images.add(img, floatFeature(0, 0, d));
                f->imageIndex = img;
                all.push_back(f);
            }
        std::vector<Feature*> points = all;
        KDTree tree(&config);
        tree.build(points.data(), int32_t(points.size()));
        // All budgets are well below the 1500 leaves, so a different visiting order shows up as
        // different slots.
        for (int32_t checks : {1, 3, 17, 60, 250}) {
            for (std::size_t q = 0; q < all.size(); q += 7) {
                SCOPED_TRACE(::testing::Message() << "step " << step << ", budget " << checks << ", query " << q);
                const Feature* query = all[q];
                _NNInfo got[4], want[4];
                resetSlots(got, 4);
                resetSlots(want, 4);
                // Queries are themselves points of the tree. Leaving out their own image keeps
                // them from finding themselves, and the other four images match the four slots.
                tree.findkNN_BBF(query, tree.root, got, 4, query->imageIndex, 0.4, checks);
                plainSearch(query, tree.root, want, 4, query->imageIndex, 0.4, checks, config.ratio);
                for (int j = 0; j < 4; ++j) {
                    ASSERT_EQ(got[j].feature, want[j].feature) << "slot " << j;
                    ASSERT_EQ(got[j].imageIndex, want[j].imageIndex) << "slot " << j;
                    ASSERT_EQ(got[j].distance, want[j].distance) << "slot " << j;
                    ASSERT_EQ(got[j].ratio, want[j].ratio) << "slot " << j;
                }
            }
        }
    }
}

// One call of insertFeature on two slots. The expected ratio always refers to slot 0, whichever
// slot takes the candidate.
struct InsertCase {
    const char* name;
    // Slots before: image and distance (image -1: empty); candidate image and distance.
    int slotImages[2];
    double slotDistances[2];
    double slotRatios[2];
    int candidateImage;
    double distance;
    bool candidateIsSlot0;
    // Expected: which slot holds the candidate (-1: none), its ratio, the other slot untouched.
    int expectSlot;
    double expectRatio0;
};

// The ratio is the best distance over the second best of the same image. A best of 0.2 followed by
// 0.4 gives 0.5, and 0.1 taking over from 0.2 also gives 0.5. Another image gets in only by
// beating the worst slot: 0.25 displaces 0.3, but 0.35 displaces nothing. Two zero distances would
// mean 0 / 0, so the old ratio stays.
const InsertCase kInsert[] = {
    {"fills an empty slot", {1, -1}, {0.3, 0}, {0, 0}, 2, 0.5, false, 1, 0.0},
    {"replaces the worse other image", {1, 2}, {0.3, 0.2}, {0, 0}, 3, 0.25, false, 0, 0.0},
    {"leaves better slots alone", {1, 2}, {0.3, 0.2}, {0, 0}, 3, 0.35, false, -1, 0.0},
    {"second candidate of an image sets the ratio", {1, 2}, {0.2, 0.5}, {0, 0}, 1, 0.4, false, -1, 0.5},
    {"better candidate takes the slot with the ratio", {1, 2}, {0.2, 0.5}, {0, 0}, 1, 0.1, false, 0, 0.5},
    {"zero after zero keeps the ratio", {1, 2}, {0.0, 0.5}, {0.25, 0}, 1, 0.0, false, -1, 0.25},
    {"the slot's own feature is ignored", {1, 2}, {0.2, 0.5}, {0, 0}, 1, 0.05, true, 0, 0.0},
};

TEST(KDTree, InsertFeatureKeepsTheBestOfEachImage)
{
    for (const auto& c : kInsert) {
        SCOPED_TRACE(c.name);
        Feature others[2], candidate;
        _NNInfo nearest[2];
        for (int j = 0; j < 2; ++j) {
            others[j].imageIndex = c.slotImages[j];
            // A slot with image -1 stays as declared, which is the empty state that the first case
            // fills.
            if (c.slotImages[j] >= 0)
                nearest[j] = {&others[j], c.slotImages[j], c.slotDistances[j], c.slotRatios[j]};
        }
        Feature* cand = c.candidateIsSlot0 ? &others[0] : &candidate;
        candidate.imageIndex = c.candidateImage;
        const _NNInfo before[2] = {nearest[0], nearest[1]};
        FeatureMatch::insertFeature(cand, c.distance, nearest, 2);
        for (int j = 0; j < 2; ++j) {
            if (j == c.expectSlot && !c.candidateIsSlot0) {
                EXPECT_EQ(nearest[j].feature, cand);
                EXPECT_EQ(nearest[j].imageIndex, c.candidateImage);
                EXPECT_EQ(nearest[j].distance, c.distance);
            } else if (j != 0 || c.expectRatio0 == 0.0) {
                // The own-feature case also ends here for slot 0: its distance must stay 0.2
                // although the call offers 0.05.
                EXPECT_EQ(nearest[j].feature, before[j].feature);
                EXPECT_EQ(nearest[j].distance, before[j].distance);
            }
        }
        EXPECT_DOUBLE_EQ(nearest[0].ratio, c.expectRatio0);
        // The first two cases do not touch slot 0's ratio either.
    }
}

} // namespace
