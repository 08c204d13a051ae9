/*
 * Checks a multi-probe hash index over 256-bit descriptors: the XOR masks it probes with, the key
 * bits of its twelve tables, and the neighbour search built on both. Descriptors are made by
 * setting or flipping chosen bits, so expected keys and Hamming distances follow by counting. The
 * caller fills the result arrays with sentinels before findkNN updates them in place. Returned
 * indices are positions in the feature list the index was built from.
 */
#include "FeatureFixtures.h"

#include "align/MPLSH.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kvl::ZTMatching;
using fixtures::binaryFeature;
using kvl::ZTDetection::Feature;

namespace {

using Bits = std::array<uint8_t, 32>;

// Bit i lies in byte i / 8 at position i % 8, lowest bit first: bit 19 sets 0x08 in byte 2.
Bits withBits(std::initializer_list<int> bits)
{
    Bits b{};
    for (int i : bits)
        b[std::size_t(i / 8)] |= uint8_t(1u << (i % 8));
    return b;
}

// Inverts a run of count bits in a copy, so the result is exactly count away from the argument in
// Hamming distance. The run must end within the 256 bits.
Bits flipped(Bits b, int from, int count)
{
    for (int i = from; i < from + count; ++i)
        b[std::size_t(i / 8)] ^= uint8_t(1u << (i % 8));
    return b;
}

TEST(MPLSH, ProbeMasks)
{
    MPLSH index({});
    index.maskCount = 0;
    // Masks of at most 2 out of 20 bits: 1 + 20 + 190 = 211.
    index.countXorMasks(0, 20, 2);
    EXPECT_EQ(index.maskCount, 211);
    index.maskCount = 0;
    index.countXorMasks(0, 20, 0);
    EXPECT_EQ(index.maskCount, 1);
    uint32_t masks[7];
    index.maskCount = 0;
    index.fillXorMask(0, 3, 2, masks);
    EXPECT_EQ(index.maskCount, 7);
    // Depth first from the highest bit: 0, then 4 with its extensions 6 and 5, then 2 with 3, then
    // 1. Mask 7 is absent because it needs three bits.
    EXPECT_EQ(std::vector<uint32_t>(masks, masks + 7), (std::vector<uint32_t>{0, 4, 6, 5, 2, 3, 1}));
    // The built index holds the 211 masks of depth 2: all distinct, at most two bits.
    ASSERT_EQ(index.xorMasks.size(), 211u);
    EXPECT_EQ(index.xorMasks[1], 1u << 19);
    EXPECT_EQ(index.xorMasks[2], (1u << 19) | (1u << 18));
    auto sorted = index.xorMasks;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (uint32_t m : sorted)
        EXPECT_LE(__builtin_popcount(m), 2);
}

TEST(MPLSH, KeysTakeTwentyFixedBitsPerTable)
{
    std::vector<int> low;
    for (int i = 0; i < 20; ++i)
        low.push_back(i);
    Bits b{};
    for (int i : low)
        b[std::size_t(i / 8)] |= uint8_t(1u << (i % 8));
    MPLSH index({});
    ASSERT_EQ(index.tables.size(), 12u);
    EXPECT_EQ(index.tables[0].keyOf(b.data()), 0xFFFFFu);
    EXPECT_EQ(index.tables[1].keyOf(b.data()), 1u); // bit 19 is table 1's first key bit
    // Table t starts at bit 19 t, so neighbours share one bit; from table 2 (bit 38) on, none
    // reaches bits 0..19.
    for (int t = 2; t < 12; ++t)
        EXPECT_EQ(index.tables[std::size_t(t)].keyOf(b.data()), 0u);
    // Table 11 reads bits 209..228; bit 228 is its highest key bit, 229 is in no table.
    EXPECT_EQ(index.tables[11].keyOf(withBits({228}).data()), 1u << 19);
    for (const auto& table : index.tables)
        EXPECT_EQ(table.keyOf(withBits({229, 240, 255}).data()), 0u);
}

TEST(MPLSH, KeepsTheNearestCandidatesAndNeverTheQuerysImage)
{
    fixtures::Images images(3);
    const Bits base = withBits({1, 5, 30, 77, 100, 150, 200});
    Feature* query = images.add(0, binaryFeature(0, 0, base));
    Feature* twin = images.add(0, binaryFeature(0, 0, base)); // same image, distance 0
    // Found in this order through table 0 (bits 0..19 untouched): 10, 20, 30, 40, 15.
    std::vector<Feature*> others;
    for (int d : {10, 20, 30, 40, 15})
        others.push_back(images.add(1, binaryFeature(0, 0, flipped(base, 20, d))));
    std::vector<Feature*> all{query, twin};
    all.insert(all.end(), others.begin(), others.end());
    for (Feature* f : images.features(0))
        f->imageIndex = 0;
    for (Feature* f : images.features(1))
        f->imageIndex = 1;
    MPLSH index(all);
    uint32_t idx[4];
    int32_t dist[4];
    std::fill(idx, idx + 4, MPLSH::kNoIndex);
    // 257 is one more than the largest distance between 256-bit descriptors, so it marks a slot
    // still empty.
    std::fill(dist, dist + 4, 257);
    // Five candidates lie within 69 but there are four slots: 15, found last, has to displace 40.
    index.findkNN(query, 69, idx, dist, 4);
    std::vector<int32_t> got(dist, dist + 4);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<int32_t>{10, 15, 20, 30}));
    for (uint32_t i : idx)
        EXPECT_NE(index.features[i]->imageIndex, 0);
    // A candidate beyond the limit never enters.
    std::fill(idx, idx + 4, MPLSH::kNoIndex);
    std::fill(dist, dist + 4, 257);
    index.findkNN(query, 12, idx, dist, 4);
    std::sort(dist, dist + 4);
    EXPECT_EQ(dist[0], 10);
    EXPECT_EQ(dist[1], 257);
}

TEST(MPLSH, ProbesFindNeighboursWithTwoFlippedKeyBitsPerTable)
{
    std::mt19937 rng(9);
    fixtures::Images images(2);
    std::vector<Feature*> all;
    std::vector<Bits> bases;
    for (int i = 0; i < 300; ++i) {
        Bits b;
        for (auto& v : b)
            v = uint8_t(rng());
        bases.push_back(b);
        Feature* f = images.add(0, binaryFeature(0, 0, b));
        f->imageIndex = 0;
        all.push_back(f);
    }
    int found = 0;
    // Steps of 7 over 0..294 make the 43 queries counted at the end.
    for (int i = 0; i < 300; i += 7) {
        // Two bits flipped in every table's key, plus a few outside any key.
        Bits q = bases[std::size_t(i)];
        // Offsets 2 and 9 avoid the bits shared by neighbouring tables, so each key differs in
        // exactly two bits and no table gives an exact hit. The distance is 24 + 3 = 27, below the
        // limit of 69.
        for (int t = 0; t < 12; ++t) {
            q = flipped(q, 19 * t + 2, 1);
            q = flipped(q, 19 * t + 9, 1);
        }
        q = flipped(q, 240, 3);
        Feature* f = images.add(1, binaryFeature(0, 0, q));
        f->imageIndex = 1;
        MPLSH index(all);
        uint32_t idx[4];
        int32_t dist[4];
        std::fill(idx, idx + 4, MPLSH::kNoIndex);
        std::fill(dist, dist + 4, 257);
        index.findkNN(f, 69, idx, dist, 4);
        for (int r = 0; r < 4; ++r)
            if (idx[r] == uint32_t(i)) {
                EXPECT_EQ(dist[r], MPLSH::hamming(q.data(), bases[std::size_t(i)].data()));
                ++found;
            }
    }
    EXPECT_EQ(found, 43);
}

} // namespace
