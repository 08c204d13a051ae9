/*
 * Finds near neighbours of binary descriptors by multi-probe hashing. The constructor packs the
 * descriptors into one array, lists the XOR masks once for all tables, then builds each table from
 * keys sampled at its own run of descriptor bits. A query computes its key per table, XORs it with
 * each mask to reach buckets whose keys differ in a few bits, and ranks what it finds there by
 * full Hamming distance. Tables store only feature indices, which point into the packed
 * descriptors and image numbers.
 */
#include "align/MPLSH.h"

#include <algorithm>
#include <cstring>

namespace kvl::ZTMatching {

namespace {
constexpr int kWordBits = 64;
constexpr int kDescriptorBits = MPLSH::kDescriptorBytes * 8;
// Each table starts this many bits after the previous one, so that the
// twelve 20-bit key sets spread over the descriptor and neighbours share one.
constexpr int kTableStride = (kDescriptorBits - MPLSH::kKeyBits) / MPLSH::kTableCount;

uint64_t descriptorWord(const uint8_t* d, int w)
{
    // Assembled by shifts, so the array needs no alignment and the result doesn't depend on the
    // host's byte order.
    uint64_t v = 0;
    for (int b = 0; b < 8; ++b)
        v |= uint64_t(d[w * 8 + b]) << (8 * b);
    return v;
}
} // namespace

uint32_t LshTable::keyOf(const uint8_t* descriptor) const
{
    // Packs the masked bits together, lowest first: with mask 10100 and word 10000, bit 2 gives
    // key bit 0 (clear) and bit 4 gives key bit 1 (set), so the key is 2.
    uint32_t key = 0, weight = 1;
    for (std::size_t w = 0; w < keyMask.size(); ++w) {
        const uint64_t word = descriptorWord(descriptor, int(w));
        for (uint64_t bits = keyMask[w]; bits; bits &= bits - 1) {
            const uint64_t bit = bits & (~bits + 1);
            if (word & bit)
                key += weight;
            weight <<= 1;
        }
    }
    return key;
}

void LshTable::build(const std::vector<uint32_t>& keys)
{
    keyRange = uint64_t(1) << keyBits;
    usedKeys.assign(std::size_t((keyRange >> 6) + 1), 0);
    for (uint32_t key : keys)
        usedKeys[key >> 6] |= uint64_t(1) << (key & 63);
    keysBefore.assign(usedKeys.size(), 0);
    uint32_t present = 0;
    for (std::size_t w = 0; w < usedKeys.size(); ++w) {
        keysBefore[w] = present;
        present += uint32_t(__builtin_popcountll(usedKeys[w]));
    }
    // Counting sort by rank keeps each bucket in insertion order.
    bucketStart.assign(std::size_t(present) + 1, 0);
    // Counts go one place up so that the running sum yields starts: keys {5, 2, 5} have ranks 1,
    // 0, 1, counts {0, 1, 2}, starts {0, 1, 3} and items {1, 0, 2}.
    for (uint32_t key : keys)
        ++bucketStart[rank(key) + 1];
    for (std::size_t r = 1; r < bucketStart.size(); ++r)
        bucketStart[r] += bucketStart[r - 1];
    bucketItems.assign(keys.size(), 0);
    // A copy serves as write cursors, leaving bucketStart intact for lookups.
    std::vector<uint32_t> fill(bucketStart.begin(), bucketStart.end() - 1);
    for (std::size_t i = 0; i < keys.size(); ++i)
        bucketItems[fill[rank(keys[i])]++] = uint32_t(i);
}

MPLSH::MPLSH(std::vector<ZTDetection::Feature*> features_) : features(std::move(features_))
{
    count = int32_t(features.size());
    descriptors.resize(std::size_t(count) * std::size_t(descriptorBytes));
    imageOf.resize(std::size_t(count));
    for (int32_t i = 0; i < count; ++i)
        imageOf[std::size_t(i)] = features[std::size_t(i)]->imageIndex;
    for (int32_t i = 0; i < count; ++i)
        std::memcpy(&descriptors[std::size_t(i) * descriptorBytes], features[i]->binaryDescriptor,
                    std::size_t(descriptorBytes));

    // Count first, then fill: maskCount is both the total and the write position, so it must
    // return to zero in between.
    maskCount = 0;
    countXorMasks(0, keyBits, uint32_t(probeDepth));
    xorMasks.assign(std::size_t(maskCount), 0u);
    maskCount = 0;
    fillXorMask(0, keyBits, uint32_t(probeDepth), xorMasks.data());

    tables.assign(std::size_t(tableCount), LshTable{});
    const int words = (descriptorBytes + 7) / 8;
    std::vector<uint32_t> keys(static_cast<std::size_t>(count));
    for (int32_t t = 0; t < tableCount; ++t) {
        LshTable& table = tables[std::size_t(t)];
        table.keyBits = keyBits;
        table.keyMask.assign(std::size_t(words), 0);
        for (int b = kTableStride * t; b < kTableStride * t + keyBits; ++b)
            table.keyMask[std::size_t(b / kWordBits)] |= uint64_t(1) << (b % kWordBits);
        for (int32_t i = 0; i < count; ++i)
            keys[std::size_t(i)] = table.keyOf(&descriptors[std::size_t(i) * descriptorBytes]);
        table.build(keys);
    }
}

void MPLSH::countXorMasks(uint32_t mask, int32_t bits, uint32_t depth)
{
    ++maskCount;
    if (depth == 0)
        return;
    // Only bits below b may be added next, so each combination arises once: 3 bits at depth 2 give
    // 000, 100, 110, 101, 010, 011 and 001.
    for (int32_t b = bits - 1; b >= 0; --b)
        countXorMasks(mask | (1u << b), b, depth - 1);
}

void MPLSH::fillXorMask(uint32_t mask, int32_t bits, uint32_t depth, uint32_t* out)
{
    out[maskCount++] = mask;
    if (depth == 0)
        return;
    for (int32_t b = bits - 1; b >= 0; --b)
        fillXorMask(mask | (1u << b), b, depth - 1, out);
}

int32_t MPLSH::hamming(const uint8_t* a, const uint8_t* b)
{
    int32_t d = 0;
    // Works in whole words, so the descriptor length must be a multiple of 8 bytes.
    for (int w = 0; w < kDescriptorBytes / 8; ++w)
        d += __builtin_popcountll(descriptorWord(a, w) ^ descriptorWord(b, w));
    return d;
}

void MPLSH::findkNN(const ZTDetection::Feature* query, int32_t limit, uint32_t* indices, int32_t* dists,
                    int32_t m) const
{
    if (m < 1 || !query->binaryDescriptor)
        return;
    // The caller fills the slots beforehand, with no distance above dists[0]; otherwise closer
    // candidates could be dropped at first.
    int32_t worst = dists[0];
    for (const LshTable& table : tables) {
        const uint32_t q = table.keyOf(query->binaryDescriptor);
        for (uint32_t x : xorMasks) {
            const uint32_t key = q ^ x;
            if (!table.used(key))
                continue;
            for (const uint32_t* it = table.bucketBegin(key); it != table.bucketEnd(key); ++it) {
                const uint32_t i = *it;
                if (imageOf[i] == query->imageIndex)
                    continue;
                const int32_t d = hamming(query->binaryDescriptor, &descriptors[std::size_t(i) * descriptorBytes]);
                if (d > limit || d > worst)
                    continue;
                // The same feature can turn up through several tables, but may hold only one slot.
                if (std::find(indices, indices + m, i) != indices + m)
                    continue;
                // Replaces the last of the largest distances: {9, 4, 9} gives slot 2. The slots
                // therefore end up unsorted.
                int32_t slot = 0;
                for (int32_t r = 1; r < m; ++r)
                    if (dists[r] >= dists[slot])
                        slot = r;
                indices[slot] = i;
                dists[slot] = d;
                worst = *std::max_element(dists, dists + m);
            }
        }
    }
}

} // namespace kvl::ZTMatching
