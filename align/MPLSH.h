// kvl::ZTMatching::MPLSH: multi-probe hashing of the 256-bit binary
// descriptors of every image of a matching call. Twelve tables each key a
// feature by 20 fixed descriptor bits; a query probes its own key and every
// key within Hamming distance 2 of it and ranks the candidates by their full
// Hamming distance. Built and queried on the matcher's thread, read-only
// while queried. Nothing fails.
#pragma once

#include "project/InputImageFeatures.h"

#include <cstdint>
#include <vector>

namespace kvl::ZTMatching {

// One hash table: the features keyed by 20 descriptor bits. The buckets are
// stored flat: a key's rank among the keys present (from the bit set and a
// running count per 64-bit word) indexes the start of its feature indices,
// which keep the order the features were inserted in. A probe is thus a bit
// test, and a hit two array reads, with no hashing and no chains.
struct LshTable {
    std::vector<uint64_t> usedKeys;     // one bit per key present
    std::vector<uint32_t> keysBefore;   // keys present in the words before each word
    std::vector<uint32_t> bucketStart;  // per present key, by rank; one more at the end
    std::vector<uint32_t> bucketItems;  // feature indices, bucket after bucket
    uint64_t keyRange = 0;
    int32_t keyBits = 0;
    std::vector<uint64_t> keyMask; // the descriptor bits that form the key

    uint32_t keyOf(const uint8_t* descriptor) const;
    bool used(uint32_t key) const { return (usedKeys[key >> 6] >> (key & 63)) & 1u; }
    // Fills the table from the keys of features 0..n-1 in order.
    void build(const std::vector<uint32_t>& keys);
    // The indices stored under a present key, in insertion order.
    const uint32_t* bucketBegin(uint32_t key) const { return bucketItems.data() + bucketStart[rank(key)]; }
    const uint32_t* bucketEnd(uint32_t key) const { return bucketItems.data() + bucketStart[rank(key) + 1]; }

private:
    uint32_t rank(uint32_t key) const
    {
        const uint64_t below = usedKeys[key >> 6] & ((uint64_t(1) << (key & 63)) - 1);
        return keysBefore[key >> 6] + uint32_t(__builtin_popcountll(below));
    }
};

class MPLSH {
public:
    static constexpr int32_t kDescriptorBytes = ZTDetection::Feature::kBinaryDescriptorBytes;
    static constexpr int32_t kTableCount = 12;
    static constexpr int32_t kKeyBits = 20;
    static constexpr int32_t kProbeDepth = 2;
    // Marks an unused result slot of findkNN.
    static constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

    // Copies the descriptors and builds the probe masks and the tables over
    // features (all of which carry a binary descriptor).
    explicit MPLSH(std::vector<ZTDetection::Feature*> features);

    void countXorMasks(uint32_t mask, int32_t bits, uint32_t depth);
    void fillXorMask(uint32_t mask, int32_t bits, uint32_t depth, uint32_t* out);

    // Improves the m results (indices into features, Hamming distances) with
    // the nearest features of other images at distance <= limit.
    void findkNN(const ZTDetection::Feature* query, int32_t limit, uint32_t* indices, int32_t* dists,
                 int32_t m) const;

    static int32_t hamming(const uint8_t* a, const uint8_t* b);

    std::vector<uint8_t> descriptors;
    int32_t descriptorBytes = kDescriptorBytes;
    int32_t count = 0;
    std::vector<ZTDetection::Feature*> features;
    int32_t tableCount = kTableCount;
    int32_t keyBits = kKeyBits;
    int32_t probeDepth = kProbeDepth;
    std::vector<LshTable> tables;
    int32_t maskCount = 0;
    std::vector<uint32_t> xorMasks;
    // Each feature's image, packed beside the descriptors so that the probe
    // loop does not chase every candidate's record.
    std::vector<int32_t> imageOf;
};

} // namespace kvl::ZTMatching
