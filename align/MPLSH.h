// kvl::ZTMatching::MPLSH: multi-probe hashing of the 256-bit binary
// descriptors of every image of a matching call. Twelve tables each key a
// feature by 20 fixed descriptor bits; a query probes its own key and every
// key within Hamming distance 2 of it and ranks the candidates by their full
// Hamming distance. Built and queried on the matcher's thread, read-only
// while queried. Nothing fails.
#pragma once

#include "project/InputImageFeatures.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace kvl::ZTMatching {

struct LshTable {
    std::unordered_map<uint32_t, std::vector<uint32_t>> buckets; // key -> feature indices
    std::vector<uint64_t> usedKeys; // one bit per key present in buckets
    uint64_t keyRange = 0;
    int32_t keyBits = 0;
    std::vector<uint64_t> keyMask; // the descriptor bits that form the key

    uint32_t keyOf(const uint8_t* descriptor) const;
    bool used(uint32_t key) const { return (usedKeys[key >> 6] >> (key & 63)) & 1u; }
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
};

} // namespace kvl::ZTMatching
