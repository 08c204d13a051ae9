// Refreshing one half of a warped working image from its checkpoint (the
// warped photo as it was before any overlap was blended into it). Each photo
// of a row carries the blend of its left overlap in its left half and that
// of its right overlap in its right half, split at the middle of its full
// warped width; editing one overlap puts back only the halves that overlap
// touches, so the neighbouring overlaps keep their blends.
// GUI thread; a checkpoint whose size does not match leaves the image alone.
#pragma once

#include <memory>

namespace kvl {

class ColorManagement;
class PanoImage;

namespace singlerow {

// The image's checkpoint (its second backup) loaded into an image of its
// own; null when it cannot be read.
std::unique_ptr<PanoImage> loadWarpedCheckpoint(const PanoImage* image, ColorManagement* cm);

// Copies the checkpoint's right half into the image (nothing without a
// checkpoint). Without keepSize the
// columns cropped on the right come back first (the image widens and its
// right crop becomes 0).
void refreshRightHalf(PanoImage* image, const PanoImage* checkpoint, bool keepSize);
// The same for the left half; without keepSize the columns cropped on the
// left come back (the image's columns move right) and its left crop becomes 0.
void refreshLeftHalf(PanoImage* image, const PanoImage* checkpoint, bool keepSize);

} // namespace singlerow
} // namespace kvl
