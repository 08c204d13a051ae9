// Interest points and image lists for the matching tests: points with chosen
// or random descriptors, owned by input images that the fixture frees.
#pragma once

#include "project/InputImage.h"
#include "project/InputImageFeatures.h"

#include <array>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace fixtures {

using kvl::ZTDetection::Feature;

// Copies the descriptor into its own array, so d may be a temporary. The copy's length comes from
// Feature::kDescriptorSize and not from d, so that constant must not exceed 64.
inline Feature* floatFeature(float x, float y, const std::array<float, 64>& d)
{
    auto* f = new Feature;
    f->x = x;
    f->y = y;
    f->descriptor = new float[Feature::kDescriptorSize];
    std::memcpy(f->descriptor, d.data(), sizeof(float) * Feature::kDescriptorSize);
    return f;
}

inline Feature* binaryFeature(float x, float y, const std::array<uint8_t, 32>& d)
{
    auto* f = new Feature;
    f->x = x;
    f->y = y;
    f->hasBinaryDescriptor = 1;
    // The allocation follows the class constant while the copy follows d's 32 bytes, so the
    // constant must be at least 32.
    f->binaryDescriptor = new uint8_t[Feature::kBinaryDescriptorBytes];
    std::memcpy(f->binaryDescriptor, d.data(), d.size());
    return f;
}

inline std::array<float, 64> randomDescriptor(std::mt19937& rng)
{
    std::uniform_real_distribution<float> u(0.0f, 0.25f);
    std::array<float, 64> d;
    for (float& v : d)
        v = u(rng);
    return d;
}

// Takes d by value, so the caller's descriptor stays as the common truth for the next image. With
// an amount of 0.004 two copies lie about 0.03 apart, against about 0.8 for two unrelated random
// descriptors.
inline std::array<float, 64> nudged(std::array<float, 64> d, std::mt19937& rng, float amount)
{
    std::uniform_real_distribution<float> u(-amount, amount);
    for (float& v : d)
        v += u(rng);
    return d;
}

// A project's image list whose images own their feature lists.
struct Images {
    // Holding the images by pointer keeps the raw pointers in list valid while this vector grows.
    std::vector<std::unique_ptr<kvl::InputImage>> owned;
    kvl::InputImages list;

    explicit Images(int n)
    {
        for (int i = 0; i < n; ++i) {
            owned.push_back(std::make_unique<kvl::InputImage>());
            list.push_back(owned.back().get());
        }
    }
    kvl::ZTDetection::FeaturesList& features(int i) { return owned[std::size_t(i)]->features; }
    Feature* add(int i, Feature* f)
    {
        features(i).push_back(f);
        return f;
    }
};

} // namespace fixtures
