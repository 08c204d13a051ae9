// Resampling on the worker pool: a rotation-and-scale warp whose samples
// cross every border (and so the per-thread neighbourhood blocks) must give
// the same image on one thread and on several, for every kernel, pixel type
// and wrap flag, and through remapPixel.
#include "core/ThreadPool.h"
#include "resample/KernelTestSupport.h"

#include <atomic>
#include <cmath>
#include <set>
#include <thread>
#include <vector>

namespace kvl::test {
namespace {

class KernelThreads : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ThreadPool::pool.start(4); }
};

constexpr int kOutW = 72;
constexpr int kOutH = 60;

// Source position of output pixel (x, y): rotated by 0.4 rad, scaled by 0.8
// and shifted so that the warp overhangs the source on every side.
void sourcePosition(int x, int y, int srcW, int srcH, double& sx, double& sy)
{
    const double c = std::cos(0.4), s = std::sin(0.4);
    const double u = (x - kOutW / 2.0) * 0.8, v = (y - kOutH / 2.0) * 0.8;
    sx = c * u - s * v + srcW / 2.0;
    sy = s * u + c * v + srcH / 2.0;
}

template <class PX>
std::vector<PX> warp(const tbaseImageData& src, int mode, bool wrap, bool viaRemap, int threads,
                     std::set<std::thread::id>& used)
{
    return warpOnPool<PX>(kOutW, kOutH, threads, [&](int x, int y) {
        double sx, sy;
        sourcePosition(x, y, src.width, src.height, sx, sy);
        if (!viaRemap) return sample<PX>(src, mode, wrap, sx, sy);
        PX p{};
        if constexpr (isIntegerPixel<PX>()) src.remapPixel(sx, sy, p);
        return p;
    }, used);
}

template <class PX>
void expectSameOnOneAndSeveralThreads()
{
    Lcg rng(2024);
    auto src = makeImage<PX>(50, 40, [&](int, int) {
        // A few pixels without data, so that compensation takes part.
        const bool hole = rng.next() % 23 == 0;
        PX p = makePixel<PX>(rng.unit(), rng.unit(), rng.unit(), 0.1 + 0.9 * rng.unit());
        if (hole) setInvalid(p);
        return p;
    });
    std::set<std::thread::id> parallelThreads;
    for (int mode = 0; mode < kKernelCount; ++mode) {
        for (bool wrap : {false, true}) {
            std::set<std::thread::id> single;
            const std::vector<PX> one = warp<PX>(*src, mode, wrap, false, 1, single);
            const std::vector<PX> many = warp<PX>(*src, mode, wrap, false, 4, parallelThreads);
            EXPECT_EQ(single.size(), 1u);
            ASSERT_EQ(std::memcmp(one.data(), many.data(), one.size() * sizeof(PX)), 0)
                << "mode " << mode << (wrap ? " wrap" : "");
        }
    }
    // The loops really ran on more than one thread.
    EXPECT_GT(parallelThreads.size(), 1u);
}

TEST_F(KernelThreads, SameOutputOnOneAndSeveralThreads)
{
    expectSameOnOneAndSeveralThreads<pixel8>();
    expectSameOnOneAndSeveralThreads<pixel16>();
    expectSameOnOneAndSeveralThreads<pixelHalf>();
    expectSameOnOneAndSeveralThreads<pixelFloat>();
}

TEST_F(KernelThreads, RemapPixelSameOnOneAndSeveralThreads)
{
    Lcg rng(77);
    auto src = makeImage<pixel8>(50, 40, [&](int, int) {
        return makePixel<pixel8>(rng.unit(), rng.unit(), rng.unit(), rng.unit());
    });
    std::set<std::thread::id> used;
    for (int mode = 0; mode <= ipNearest; ++mode) {
        src->interpolationMode = mode;
        const std::vector<pixel8> one = warp<pixel8>(*src, mode, false, true, 1, used);
        const std::vector<pixel8> many = warp<pixel8>(*src, mode, false, true, 4, used);
        ASSERT_EQ(std::memcmp(one.data(), many.data(), one.size() * sizeof(pixel8)), 0) << "mode " << mode;
    }
}

} // namespace
} // namespace kvl::test
