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
    uint64_t v = 0;
    for (int b = 0; b < 8; ++b)
        v |= uint64_t(d[w * 8 + b]) << (8 * b);
    return v;
}
} // namespace

uint32_t LshTable::keyOf(const uint8_t* descriptor) const
{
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

MPLSH::MPLSH(std::vector<ZTDetection::Feature*> features_) : features(std::move(features_))
{
    count = int32_t(features.size());
    descriptors.resize(std::size_t(count) * std::size_t(descriptorBytes));
    for (int32_t i = 0; i < count; ++i)
        std::memcpy(&descriptors[std::size_t(i) * descriptorBytes], features[i]->binaryDescriptor,
                    std::size_t(descriptorBytes));

    maskCount = 0;
    countXorMasks(0, keyBits, uint32_t(probeDepth));
    xorMasks.assign(std::size_t(maskCount), 0u);
    maskCount = 0;
    fillXorMask(0, keyBits, uint32_t(probeDepth), xorMasks.data());

    tables.assign(std::size_t(tableCount), LshTable{});
    const int words = (descriptorBytes + 7) / 8;
    for (int32_t t = 0; t < tableCount; ++t) {
        LshTable& table = tables[t];
        table.buckets.clear();
        table.buckets.max_load_factor(1.0f);
        table.keyBits = keyBits;
        table.keyMask.assign(std::size_t(words), 0);
        for (int b = kTableStride * t; b < kTableStride * t + keyBits; ++b)
            table.keyMask[b / kWordBits] |= uint64_t(1) << (b % kWordBits);
        for (int32_t i = 0; i < count; ++i)
            table.buckets[table.keyOf(&descriptors[std::size_t(i) * descriptorBytes])].push_back(uint32_t(i));
        table.keyRange = uint64_t(1) << keyBits;
        table.usedKeys.assign(std::size_t((table.keyRange >> 6) + 1), 0);
        for (const auto& entry : table.buckets)
            table.usedKeys[entry.first >> 6] |= uint64_t(1) << (entry.first & 63);
    }
}

void MPLSH::countXorMasks(uint32_t mask, int32_t bits, uint32_t depth)
{
    ++maskCount;
    if (depth == 0)
        return;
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
    for (int w = 0; w < kDescriptorBytes / 8; ++w)
        d += __builtin_popcountll(descriptorWord(a, w) ^ descriptorWord(b, w));
    return d;
}

void MPLSH::findkNN(const ZTDetection::Feature* query, int32_t limit, uint32_t* indices, int32_t* dists,
                    int32_t m) const
{
    if (m < 1 || !query->binaryDescriptor)
        return;
    int32_t worst = dists[0];
    for (const LshTable& table : tables) {
        const uint32_t q = table.keyOf(query->binaryDescriptor);
        for (uint32_t x : xorMasks) {
            const uint32_t key = q ^ x;
            if (!table.used(key))
                continue;
            for (uint32_t i : table.buckets.find(key)->second) {
                if (features[i]->imageIndex == query->imageIndex)
                    continue;
                const int32_t d = hamming(query->binaryDescriptor, &descriptors[std::size_t(i) * descriptorBytes]);
                if (d > limit || d > worst)
                    continue;
                if (std::find(indices, indices + m, i) != indices + m)
                    continue;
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
