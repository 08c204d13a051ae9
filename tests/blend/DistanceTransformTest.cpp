// One-dimensional squared distance transform against the brute-force
// definition d[q] = min over p of (q - p)^2 + f[p].
#include "blend/DistanceTransform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace kvl::ZTRenderer;

namespace {
// Runs the one-row transform on random and tiny inputs and compares it with a quadratic search.
// Work owns the input, output and scratch arrays and passes raw pointers to them through e, so the
// vectors must not reallocate while e is in use. The minimum sizes of z and v leave room for what
// is written even for an empty row.
struct Work {
    std::vector<float> f, d, z;
    std::vector<int32_t> v;
    edt e;
    explicit Work(const std::vector<float>& input)
        : f(input), d(input.size(), -1.f), z(std::max<size_t>(input.size() + 1, 2)), v(std::max<size_t>(input.size(), 1))
    {
        e = {f.data(), d.data(), v.data(), z.data()};
    }
};

std::vector<float> bruteForce(const std::vector<float>& f)
{
    std::vector<float> d(f.size());
    for (size_t q = 0; q < f.size(); ++q) {
        float best = 3e38f;
        for (size_t p = 0; p < f.size(); ++p) {
            // Both indices become int first, since subtracting size_t values would wrap whenever p
            // exceeds q.
            const float dq = float(int(q) - int(p));
            best = std::min(best, dq * dq + f[p]);
        }
        d[q] = best;
    }
    return d;
}
} // namespace

TEST(DistanceTransform, MatchesTheDefinition)
{
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> value(0.f, 400.f);
    std::bernoulli_distribution feature(0.1);
    for (int trial = 0; trial < 60; ++trial) {
        // Lengths stay within 1 to 97: trial 13 gives 1 + 91 = 92, trial 14 wraps to 1 + 98 % 97 =
        // 2.
        const int n = 1 + trial * 7 % 97;
        std::vector<float> f(n);
        for (float& x : f)
            x = trial % 2 ? (feature(rng) ? 0.f : 1e32f) : value(rng); // masks and general inputs
        if (trial % 2)
            f[rng() % n] = 0.f; // at least one feature sample
        Work w(f);
        float lo = 1e32f, hi = -1e32f;
        NFT_2::DT_1D(n, w.e, lo, hi);
        const std::vector<float> expected = bruteForce(f);
        for (int q = 0; q < n; ++q)
            ASSERT_FLOAT_EQ(w.d[q], expected[q]) << "trial " << trial << " q " << q;
        EXPECT_EQ(lo, *std::min_element(expected.begin(), expected.end()));
        EXPECT_EQ(hi, *std::max_element(expected.begin(), expected.end()));
    }
}

TEST(DistanceTransform, TinyInputsAndRunningExtremes)
{
    Work one({7.5f});
    float lo = 1e32f, hi = -1e32f;
    NFT_2::DT_1D(1, one.e, lo, hi);
    EXPECT_EQ(one.d[0], 7.5f);
    EXPECT_EQ(lo, 7.5f);
    EXPECT_EQ(hi, 7.5f);

    Work none({});
    // The length is already 2, so assign keeps the storage and the pointer in e stays valid; the
    // 5s prove that the call writes both bounds.
    none.z.assign(2, 5.f);
    NFT_2::DT_1D(0, none.e, lo, hi);
    EXPECT_EQ(none.v[0], 0);
    EXPECT_EQ(none.z[0], -1e32f);
    EXPECT_EQ(none.z[1], 1e32f);

    // The extremes only widen: earlier rows' values stay.
    Work row({0.f, 1e32f, 1e32f});
    // The row yields 0, 1 and 4, all within -3 to 100, so neither extreme may move.
    lo = -3.f;
    hi = 100.f;
    NFT_2::DT_1D(3, row.e, lo, hi);
    EXPECT_EQ(row.d[2], 4.f);
    EXPECT_EQ(lo, -3.f);
    EXPECT_EQ(hi, 100.f);
}
