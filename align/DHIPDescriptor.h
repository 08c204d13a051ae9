// The polar gradient descriptor: a 33 x 33 patch around each interest point,
// resampled from the detector's pyramid at the point's scale, turned to its
// intensity-centroid orientation, and its Gaussian-weighted gradients averaged
// over 16 overlapping polar sectors into 64 L2-normalised floats. One object
// per image detection, on that detection's thread. Points whose patch leaves
// the image are deleted; only allocation can fail (std::bad_alloc).
#pragma once

#include "align/DHIPDetector.h"
#include "project/InputImageFeatures.h"

#include <cstdint>
#include <vector>

namespace kvl::ZTDetection {

class DHIPDescriptor {
public:
    static constexpr int kPatchSize = 33;
    static constexpr int kCentre = 16;
    static constexpr int kSectors = 16;
    static constexpr int kInnerSectors = 5;

    explicit DHIPDescriptor(const DHIPDetector& detector);

    // Describes every point in list order, setting its orientation and
    // descriptor; points whose patch box leaves level 0 are deleted and leave
    // the list.
    void describe(std::vector<Feature*>& features);
    // One point; false when its patch box leaves level 0 (the point is left
    // untouched for the caller to delete).
    bool describe(Feature& feature);

    // Appends the patch indices (row x 33 + column) of the integer offsets
    // whose distance lies in [rMin, rMax] and whose angle lies in
    // [angleFrom, angleTo), both widened by 2 degrees.
    void fillCoordLut_polar(std::vector<uint32_t>& lut, float rMin, float rMax, float angleFrom, float angleTo,
                            float centre) const;

    const std::vector<int32_t>& halfWidths() const { return rowHalfWidths; }
    const std::vector<std::vector<uint32_t>>& sectors() const { return sectorLuts; }

private:
    const DHIPDetector& detector;
    int32_t patchSize = kPatchSize;
    int32_t orientationRadius = 10;
    std::vector<int32_t> rowHalfWidths;
    std::vector<std::vector<uint32_t>> sectorLuts;
    std::vector<float> weights;   // Gaussian weight per patch pixel
    std::vector<float> gradientX; // weighted gradients of the turned patch
    std::vector<float> gradientY;
    // The resampled and the turned patch.
    std::vector<uint8_t> patch;
    std::vector<uint8_t> turned;
};

} // namespace kvl::ZTDetection
