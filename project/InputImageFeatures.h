// The interest points of one input image as the alignment's detector leaves
// them: position, scale, orientation, a 64-value descriptor (or a 32-byte
// binary descriptor) and the matcher's four best partners, each point and both
// arrays owned by the list. The input image keeps, copies and frees the list;
// the detector fills it, the matcher writes the partner slots. One thread at a
// time per list.
#pragma once

#include <cstdint>
#include <vector>

namespace kvl::ZTDetection {

struct Feature;

// One match slot: the best partner of a point in one other image.
struct _NNInfo {
    Feature* feature = nullptr; // partner in another image's list; null when empty
    int32_t imageIndex = -1;    // partner's image, -1 when empty
    double distance = 0.0;      // descriptor distance to the partner
    double ratio = 0.0;         // best / second-best distance there; 0 without a second
};

struct Feature {
    static constexpr int kDescriptorSize = 64;
    static constexpr int kBinaryDescriptorBytes = 32;
    static constexpr int kNeighbourSlots = 4;

    int32_t scaleIndex = 0;  // response map 0..7 the point was found in (3 x level + kernel)
    float x = 0.0f;          // position in pixels of the full-resolution image
    float y = 0.0f;
    float scale = 0.0f;      // detection scale, 1.2 .. 4.8
    float response = 0.0f;   // absolute determinant-of-Hessian response at detection
    float orientation = 0.0f; // dominant orientation, radians in -pi..pi
    uint8_t keep = 0;        // scratch mark of the grid thinning and the pair collection
    uint8_t excluded = 0;    // nonzero: matching ignores the point
    int32_t gridKey = 0;     // (cell row << 16) | (cell column & 0xFFFF) of the last thinning
    int32_t hasBinaryDescriptor = 0; // 0: descriptor is set; nonzero: binaryDescriptor is
    float* descriptor = nullptr;          // kDescriptorSize floats, owned
    uint8_t* binaryDescriptor = nullptr;  // kBinaryDescriptorBytes bytes, owned
    float weight = 0.5f;     // a control point weighs the sum of its two features
    int32_t imageIndex = 0;  // the point's image, written by the matcher
    _NNInfo neighbours[kNeighbourSlots];

    Feature() = default;
    // Deep copy of the values and both arrays. The partner slots are left
    // empty: they point into other images' lists, which a copy does not own.
    Feature(const Feature& other);
    Feature& operator=(const Feature&) = delete;
    ~Feature();
};

// The detector's output and each input image's feature list.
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
