#include "align/KDTree.h"

#include "align/FeatureMatch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

namespace kvl::ZTMatching {

namespace {
// Added to the seed of every inner node's pivot generator.
constexpr uint32_t kPivotSeed = 12345678u;
} // namespace

minPriorityNodeQueue::minPriorityNodeQueue(int32_t capacity_) : capacity(std::max(capacity_, 1))
{
    heap.reserve(std::size_t(capacity));
}

void minPriorityNodeQueue::clear(int32_t capacity_)
{
    capacity = std::max(capacity_, 1);
    count = 0;
    pushed = 0;
    heap.clear();
    heap.reserve(std::size_t(capacity));
}

void minPriorityNodeQueue::push(const _pnode& entry)
{
    if (count == capacity) {
        capacity *= 2;
        heap.reserve(std::size_t(capacity));
    }
    // Adding zero turns a negative zero into zero; the bits of other
    // non-negative priorities stay as they are.
    const double priority = entry.priority + 0.0;
    Entry e;
    std::memcpy(&e.priority, &priority, sizeof(priority));
    e.order = pushed++;
    e.node = entry.node;
    // Sift up from the end: four children per parent.
    std::size_t hole = heap.size();
    heap.emplace_back();
    Entry* h = heap.data();
    while (hole > 0) {
        const std::size_t parent = (hole - 1) / 4;
        if (!before(e, h[parent]))
            break;
        h[hole] = h[parent];
        hole = parent;
    }
    h[hole] = e;
    ++count;
}

_pnode minPriorityNodeQueue::pop()
{
    Entry* h = heap.data();
    double priority;
    std::memcpy(&priority, &h[0].priority, sizeof(priority));
    const _pnode top{h[0].node, priority};
    const Entry last = h[heap.size() - 1];
    heap.pop_back();
    --count;
    const std::size_t n = heap.size();
    // Sift the last entry down from the root into the smallest child's place.
    std::size_t hole = 0;
    for (;;) {
        const std::size_t first = 4 * hole + 1;
        if (first >= n)
            break;
        std::size_t best = first;
        const std::size_t end = std::min(first + 4, n);
        for (std::size_t c = first + 1; c < end; ++c)
            if (before(h[c], h[best]))
                best = c;
        if (!before(h[best], last))
            break;
        h[hole] = h[best];
        hole = best;
    }
    if (n > 0)
        h[hole] = last;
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
    // Single precision in eight running sums: one sum would chain 64
    // dependent additions per leaf, which dominates the search.
    constexpr int kLanes = 8;
    static_assert(Feature::kDescriptorSize % kLanes == 0);
    float lane[kLanes] = {};
    for (int d = 0; d < Feature::kDescriptorSize; d += kLanes)
        for (int l = 0; l < kLanes; ++l) {
            const float e = a[d + l] - b[d + l];
            lane[l] += e * e;
        }
    const float sum = ((lane[0] + lane[1]) + (lane[2] + lane[3])) + ((lane[4] + lane[5]) + (lane[6] + lane[7]));
    return double(std::sqrt(sum));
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
        FeatureMatch::insertFeature(leaf->feature, leaf->image, distance(q, d), slots, k);
    };
    if (start->feature) {
        visitLeaf(start);
        return;
    }
    // One queue per thread, emptied for each query: a search pushes
    // thousands of entries, and its memory is better kept than made anew.
    thread_local minPriorityNodeQueue queue(1);
    queue.clear(checks);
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
