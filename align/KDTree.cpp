#include "align/KDTree.h"

#include "align/FeatureMatch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

namespace kvl::ZTMatching {

namespace {
// Added to the seed of every inner node's pivot generator.
constexpr uint32_t kPivotSeed = 12345678u;

// Distances are summed in single precision in eight running sums: one sum
// would chain 64 dependent additions per leaf, which dominates the search.
constexpr int kLanes = 8;
static_assert(Feature::kDescriptorSize % kLanes == 0);
// The search looks at the partial sum after this many components.
constexpr int kPartialComponents = Feature::kDescriptorSize / 2;
static_assert(kPartialComponents % kLanes == 0);

void addSquares(float (&lane)[kLanes], const float* a, const float* b, int from, int to)
{
    for (int d = from; d < to; d += kLanes)
        for (int l = 0; l < kLanes; ++l) {
            const float e = a[d + l] - b[d + l];
            lane[l] += e * e;
        }
}

// The distance from the running sums. The sums only grow with further
// components, and so does this, so a partial one is a lower bound of the
// whole distance, never above it.
double laneDistance(const float (&lane)[kLanes])
{
    const float sum = ((lane[0] + lane[1]) + (lane[2] + lane[3])) + ((lane[4] + lane[5]) + (lane[6] + lane[7]));
    return double(std::sqrt(sum));
}
} // namespace

minPriorityNodeQueue::minPriorityNodeQueue(int32_t capacity_) : capacity(std::max(capacity_, 1))
{
    entries.reserve(std::size_t(capacity));
}

void minPriorityNodeQueue::push(const _pnode& entry)
{
    if (count == capacity) {
        capacity *= 2;
        entries.reserve(std::size_t(capacity));
    }
    const Entry e{entry, pushed++};
    entries.push_back(e);
    std::size_t i = std::size_t(count);
    while (i > 0) {
        const std::size_t parent = (i - 1) / 4;
        if (!popsFirst(e, entries[parent]))
            break;
        entries[i] = entries[parent];
        i = parent;
    }
    entries[i] = e;
    ++count;
}

_pnode minPriorityNodeQueue::pop()
{
    const _pnode top = entries.front().node;
    const Entry last = entries.back();
    entries.pop_back();
    --count;
    const std::size_t n = std::size_t(count);
    if (n > 0) {
        std::size_t i = 0;
        for (;;) {
            const std::size_t first = 4 * i + 1;
            if (first >= n)
                break;
            std::size_t best = first;
            const std::size_t end = std::min(first + 4, n);
            for (std::size_t c = first + 1; c < end; ++c)
                if (popsFirst(entries[c], entries[best]))
                    best = c;
            if (!popsFirst(entries[best], last))
                break;
            entries[i] = entries[best];
            i = best;
        }
        entries[i] = last;
    }
    return top;
}

int axis_var_cmp(const void* a, const void* b)
{
    const double va = static_cast<const KDAxis*>(a)->variance;
    const double vb = static_cast<const KDAxis*>(b)->variance;
    return va > vb ? -1 : (va < vb ? 1 : 0);
}

KDTree::KDTree(const _REGISTRATION_CONFIG* config_) : config(config_)
{
    for (int d = 0; d < axisCount; ++d)
        axes[d] = {0.0, d};
}

void KDTree::sortAxes(Feature* const* features, int32_t n)
{
    for (int d = 0; d < axisCount; ++d) {
        double mean = 0.0, variance = 0.0;
        if (n > 0) {
            for (int32_t i = 0; i < n; ++i)
                mean += features[i]->descriptor[d];
            mean /= n;
            for (int32_t i = 0; i < n; ++i) {
                const double e = features[i]->descriptor[d] - mean;
                variance += e * e;
            }
            variance /= n;
        }
        axes[d] = {variance, d};
    }
    std::qsort(axes, std::size_t(axisCount), sizeof(KDAxis), axis_var_cmp);
}

void KDTree::build(Feature** features, int32_t n)
{
    root = nullptr;
    nodes.clear();
    leafDescriptors.clear();
    n = std::max(n, 0);
    sortAxes(features, n);
    // A tree over n points has 2n - 1 nodes; reserved, they never move.
    nodes.reserve(n > 0 ? std::size_t(2 * n - 1) : 0);
    scratch.resize(std::size_t(n));
    leafBase = features;
    root = populateTree(features, n, 0, nullptr);
    leafBase = nullptr;
    scratch.clear();
    scratch.shrink_to_fit();
    // The partition left the points in leaf order.
    constexpr std::size_t d = std::size_t(Feature::kDescriptorSize);
    leafDescriptors.resize(std::size_t(n) * d);
    for (int32_t i = 0; i < n; ++i)
        std::copy(features[i]->descriptor, features[i]->descriptor + d, leafDescriptors.data() + std::size_t(i) * d);
}

KDTreeNode* KDTree::populateTree(Feature** f, int32_t n, int32_t depth, KDTreeNode* parent)
{
    if (n < 1)
        return nullptr;
    const int32_t axis = axes[depth % axisCount].axis;
    KDTreeNode* node = &nodes.emplace_back();
    node->axis = axis;
    node->parent = parent;
    if (n == 1) {
        node->feature = f[0];
        node->leaf = int32_t(f - leafBase);
        node->image = f[0]->imageIndex;
        return node;
    }
    if (scratch.size() < std::size_t(n))
        scratch.resize(std::size_t(n));

    // Quick-select of the median along the axis with a pivot generator that
    // depends only on the subtree, so the tree is a function of its input.
    std::minstd_rand pivots(uint32_t(n) + uint32_t(axis) + kPivotSeed);
    const int32_t m = n / 2;
    int32_t lo = 0, hi = n - 1, t = m;
    while (lo < hi) {
        Feature* pivot = f[lo + int32_t(pivots() % uint32_t(hi - lo + 1))];
        const float pv = pivot->descriptor[axis];
        // Stable partition around the pivot: lower values first, then the
        // pivot, then the equal and higher ones, each group in its order.
        int32_t c = 0, upper = 0;
        Feature** high = scratch.data();
        for (int32_t i = lo; i <= hi; ++i) {
            Feature* e = f[i];
            if (e == pivot)
                continue;
            if (e->descriptor[axis] < pv)
                f[lo + c++] = e;
            else
                high[upper++] = e;
        }
        f[lo + c] = pivot;
        std::copy(high, high + upper, f + lo + c + 1);
        if (c == t)
            break;
        if (c < t) {
            t = t - c - 1;
            lo = lo + c + 1;
        } else {
            hi = lo + c - 1;
        }
    }

    node->split = double(f[m]->descriptor[axis]);
    node->left = populateTree(f, m, depth + 1, node);
    node->right = populateTree(f + m, n - m, depth + 1, node);
    return node;
}

double KDTree::distance(const Feature* a, const Feature* b) { return distance(a->descriptor, b->descriptor); }

double KDTree::distance(const float* a, const float* b)
{
    float lane[kLanes] = {};
    addSquares(lane, a, b, 0, Feature::kDescriptorSize);
    return laneDistance(lane);
}

void KDTree::findkNN_BBF(const Feature* query, const KDTreeNode* start, _NNInfo* slots, int32_t k, int32_t key,
                         double limitDist, int32_t checks) const
{
    if (!start)
        return;
    const float* q = query->descriptor;
    auto visitLeaf = [&](const KDTreeNode* leaf) {
        if (leaf->image == key)
            return;
        const float* d = leaf->leaf >= 0
                             ? leafDescriptors.data() + std::size_t(leaf->leaf) * std::size_t(Feature::kDescriptorSize)
                             : leaf->feature->descriptor;
        // Half the components first: a point already farther than anything
        // it could displace is left there.
        float lane[kLanes] = {};
        addSquares(lane, q, d, 0, kPartialComponents);
        if (!FeatureMatch::mayImprove(leaf->image, laneDistance(lane), slots, k))
            return;
        addSquares(lane, q, d, kPartialComponents, Feature::kDescriptorSize);
        FeatureMatch::insertFeature(leaf->feature, leaf->image, laneDistance(lane), slots, k);
    };
    if (start->feature) {
        visitLeaf(start);
        return;
    }
    minPriorityNodeQueue queue(checks);
    auto* top = const_cast<KDTreeNode*>(start);
    queue.push({top, std::fabs(query->descriptor[top->axis] - top->split)});
    const double ratio = config->ratio;
    int32_t visited = 0;
    while (!queue.empty() && visited < checks) {
        const KDTreeNode* node = queue.pop().node;
        if (!node->feature) {
            double worst = slots[0].distance;
            if (k >= 2)
                for (int32_t j = 1; j < k; ++j)
                    worst = std::max(worst, slots[j].distance);
            const double bound = worst / ratio;
            const double limit = bound <= limitDist ? bound : limitDist;
            while (!node->feature) {
                const double v = query->descriptor[node->axis];
                const double s = node->split;
                if (v <= s) {
                    if (s < limit + v)
                        queue.push({node->right, std::fabs(v - s)});
                    node = node->left;
                } else {
                    if (v - limit <= s)
                        queue.push({node->left, std::fabs(v - s)});
                    node = node->right;
                }
            }
        }
        visitLeaf(node);
        ++visited;
    }
}

} // namespace kvl::ZTMatching
