// kvl::ZTMatching::KDTree: one randomised kd-tree over the float descriptors
// of every image of a matching call, searched best bin first with a bounded
// number of leaf visits for the nearest descriptors of other images. The
// matcher builds it on its thread and frees it after the search; the built
// tree is read-only, so searches of several images may run at once, each with
// its own queue and slots. Nothing fails; an empty tree finds nothing.
#pragma once

#include "align/RegistrationConfig.h"
#include "project/InputImageFeatures.h"

#include <cstdint>
#include <vector>

namespace kvl::ZTMatching {

using ZTDetection::_NNInfo;
using ZTDetection::Feature;

struct KDTreeNode {
    double split = 0.0;
    int32_t axis = 0;
    // At leaves: the leaf's place in the tree's packed descriptors, and its
    // point's image, so that a visit reads neither the point nor its array.
    int32_t leaf = -1;
    int32_t image = 0;
    KDTreeNode* parent = nullptr;
    KDTreeNode* left = nullptr;
    KDTreeNode* right = nullptr;
    Feature* feature = nullptr; // set exactly at leaves
};

struct _pnode {
    KDTreeNode* node;
    double priority;
};

// The search frontier: always hands out the entry of smallest priority, and
// of equal priorities the one pushed first. Kept as a four-ary heap ordered
// by (priority, push number), which pops in exactly the order a sorted array
// would at a logarithmic cost per push with half the levels of a binary heap.
// The search keeps one queue per thread and clears it between queries.
class minPriorityNodeQueue {
public:
    explicit minPriorityNodeQueue(int32_t capacity);
    void push(const _pnode& entry);
    _pnode pop();
    // Empties the queue for a search with the given capacity, keeping the memory.
    void clear(int32_t capacity);
    bool empty() const { return count == 0; }
    int32_t size() const { return count; }
    int32_t capacityNow() const { return capacity; }

private:
    // Priorities are distances, never negative (a negative zero counts as
    // zero), and non-negative doubles order as their bit patterns, so the
    // heap compares two unsigned words.
    struct Entry {
        uint64_t priority;
        uint64_t order;
        KDTreeNode* node;
    };
    static bool before(const Entry& a, const Entry& b)
    {
        return a.priority < b.priority || (a.priority == b.priority && a.order < b.order);
    }

    std::vector<Entry> heap;
    int32_t capacity;
    int32_t count = 0;
    uint64_t pushed = 0;
};

struct KDAxis {
    double variance;
    int32_t axis;
};

// Orders axes by descending variance: -1 when a's variance is larger.
int axis_var_cmp(const void* a, const void* b);

class KDTree {
public:
    explicit KDTree(const _REGISTRATION_CONFIG* config);
    KDTree(const KDTree&) = delete;
    KDTree& operator=(const KDTree&) = delete;

    // Orders the 64 axes by the variance of the n descriptors.
    void sortAxes(Feature* const* features, int32_t n);
    // Sorts the axes, builds the tree over the features (reordered in place,
    // into the order of the leaves) and keeps it as root.
    void build(Feature** features, int32_t n);

    // Improves the k slots with the nearest features of images other than
    // key, visiting at most checks leaves.
    void findkNN_BBF(const Feature* query, const KDTreeNode* root, _NNInfo* slots, int32_t k, int32_t key,
                     double limitDist, int32_t checks) const;

    static double distance(const Feature* a, const Feature* b);
    static double distance(const float* a, const float* b);

    int32_t axisCount = Feature::kDescriptorSize;
    const _REGISTRATION_CONFIG* config;
    KDAxis axes[Feature::kDescriptorSize];
    KDTreeNode* root = nullptr;

private:
    // Builds the subtree over features[0, n) (reordered in place).
    KDTreeNode* populateTree(Feature** features, int32_t n, int32_t depth, KDTreeNode* parent);

    // The nodes, in the order they were made (the search walks them from
    // the root down, so neighbours in the tree lie near in memory).
    std::vector<KDTreeNode> nodes;
    // Every leaf's descriptor, in leaf order: the search's distances read
    // these rather than the points' own arrays scattered over the heap.
    std::vector<float> leafDescriptors;
    Feature** leafBase = nullptr;     // the build's feature array
    std::vector<Feature*> scratch; // partition buffer of populateTree
};

} // namespace kvl::ZTMatching
