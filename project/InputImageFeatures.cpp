/*
 * Copying and freeing of feature points that own their descriptor arrays through raw pointers.
 * copyFrom empties the list with clearAll, then clones point by point through the copy
 * constructor, whose arrays the destructor later frees.
 */
#include "project/InputImageFeatures.h"

#include <cstring>
#include <memory>

namespace kvl::ZTDetection {

Feature::Feature(const Feature& other)
    : scaleIndex(other.scaleIndex), x(other.x), y(other.y), scale(other.scale), response(other.response),
      orientation(other.orientation), keep(other.keep), excluded(other.excluded), gridKey(other.gridKey),
      hasBinaryDescriptor(other.hasBinaryDescriptor), weight(other.weight), imageIndex(other.imageIndex)
{
    // The destructor does not run when a constructor throws, so these guards free the first array
    // if allocating the second fails.
    std::unique_ptr<float[]> values;
    std::unique_ptr<uint8_t[]> bits;
    if (other.descriptor) {
        values.reset(new float[kDescriptorSize]);
        std::memcpy(values.get(), other.descriptor, sizeof(float) * kDescriptorSize);
    }
    if (other.binaryDescriptor) {
        bits.reset(new uint8_t[kBinaryDescriptorBytes]);
        std::memcpy(bits.get(), other.binaryDescriptor, kBinaryDescriptorBytes);
    }
    descriptor = values.release();
    binaryDescriptor = bits.release();
}

Feature::~Feature()
{
    delete[] descriptor;
    delete[] binaryDescriptor;
}

void FeaturesList::clearAll()
{
    for (Feature* f : *this) delete f;
    clear();
}

void FeaturesList::copyFrom(const FeaturesList& other)
{
    // Without this, clearAll would delete the points about to be copied.
    if (&other == this) return;
    clearAll();
    reserve(other.size());
    for (const Feature* f : other) push_back(new Feature(*f));
}

} // namespace kvl::ZTDetection
