// The kd-tree's best-bin-first search at the size of a row's focal-length
// step: twelve images of 2,500 float descriptors each, every query searched
// on one thread with the full leaf budget. The descriptors are made here
// (points seen by neighbouring images with some noise, unit length), so the
// figures and the printed result checksum are the same on every machine; a
// change that keeps the search's results keeps the checksum.
//
//   bench_kdtree [rounds]
#include "align/FeatureMatch.h"
#include "align/KDTree.h"
#include "align/RegistrationConfig.h"
#include "bench/support/BestTime.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace kvl;
using namespace kvl::ZTMatching;
using ZTDetection::_NNInfo;
using ZTDetection::Feature;

int main(int argc, char** argv)
{
    constexpr int kImages = 12, kPerImage = 2500, kSlots = 4, kSize = Feature::kDescriptorSize;
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    InitRegistrationConfig();
    const _REGISTRATION_CONFIG& config = GlobalRegConfig;

    // Half of an image's points are scene points its right neighbour sees too.
    std::mt19937 rng(17);
    std::normal_distribution<float> gauss(0.0f, 1.0f);
    std::vector<std::vector<float>> scene(kImages * kPerImage / 2, std::vector<float>(kSize));
    for (auto& s : scene)
        for (float& v : s) v = std::fabs(gauss(rng));
    std::vector<std::unique_ptr<Feature>> owned;
    std::vector<Feature*> features;
    for (int i = 0; i < kImages; ++i)
        for (int p = 0; p < kPerImage; ++p) {
            auto f = std::make_unique<Feature>();
            f->descriptor = new float[kSize];
            // Even points are this image's share, odd ones its left neighbour's.
            const int owner = p % 2 == 0 ? i : (i + kImages - 1) % kImages;
            const std::vector<float>& base = scene[std::size_t(owner * (kPerImage / 2) + p / 2)];
            double norm = 0.0;
            for (int d = 0; d < kSize; ++d) {
                f->descriptor[d] = std::fabs(base[std::size_t(d)] + 0.25f * gauss(rng));
                norm += double(f->descriptor[d]) * f->descriptor[d];
            }
            for (int d = 0; d < kSize; ++d) f->descriptor[d] = float(f->descriptor[d] / std::sqrt(norm));
            f->imageIndex = i;
            features.push_back(f.get());
            owned.push_back(std::move(f));
        }
    std::vector<Feature*> queries = features;

    const int32_t checks = FeatureMatch::leafBudget(config, int32_t(features.size()));
    KDTree tree(&config);
    const double build = benchsupport::bestSeconds([&] { tree.build(features.data(), int32_t(features.size())); }, 1);
    uint64_t checksum = 0;
    const double search = benchsupport::bestSeconds(
        [&] {
            checksum = 1469598103934665603ull;
            for (const Feature* q : queries) {
                _NNInfo slots[kSlots];
                for (_NNInfo& s : slots) s = {nullptr, -1, FeatureMatch::kEmptyDistance, 0.0};
                tree.findkNN_BBF(q, tree.root, slots, kSlots, q->imageIndex, config.maxDescriptorDistance, checks);
                for (const _NNInfo& s : slots) {
                    uint64_t bits;
                    std::memcpy(&bits, &s.distance, 8);
                    checksum = (checksum ^ bits ^ uint64_t(s.imageIndex + 1)) * 1099511628211ull;
                }
            }
        },
        rounds);
    std::printf("%zu descriptors in %d images, leaf budget %d: build %.1f ms, search %.1f ms (%.2f us a query, "
                "best of %d), results %016llx\n",
                features.size(), kImages, checks, build * 1e3, search * 1e3, search * 1e6 / double(queries.size()),
                rounds, static_cast<unsigned long long>(checksum));
    return 0;
}
