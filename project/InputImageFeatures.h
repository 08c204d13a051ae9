// The interest points of one input image as the alignment's detector leaves
// them: position, scale, a 64-value descriptor and a 32-byte bit code, each
// point and both arrays owned by the list. The input image keeps, copies and
// frees the list; only the detector fills it. One thread at a time.
#pragma once

#include <cstdint>
#include <vector>

namespace kvl::ZTDetection {

struct Feature {
    static constexpr int kDescriptorSize = 64;
    static constexpr int kBitCodeBytes = 32;

    double x = 0.0;
    double y = 0.0;
    double scale = 0.0;
    float* descriptor = nullptr; // kDescriptorSize values, owned
    uint8_t* bitCode = nullptr;  // kBitCodeBytes bytes, owned

    Feature() = default;
    Feature(const Feature& other);
    Feature& operator=(const Feature&) = delete;
    ~Feature();
};

class FeaturesList : public std::vector<Feature*> {
public:
    FeaturesList() = default;
    FeaturesList(const FeaturesList&) = delete;
    FeaturesList& operator=(const FeaturesList&) = delete;
    ~FeaturesList() { clearAll(); }

    // Deletes every point with its arrays and empties the list.
    void clearAll();
    // Replaces the points by deep copies of other's.
    void copyFrom(const FeaturesList& other);
};

} // namespace kvl::ZTDetection
