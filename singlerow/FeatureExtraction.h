// Feature extraction of the single-row stitcher: interest points with their
// polar descriptors for the photos of the focal-length refinement's window.
// The window's photos share the pool pass by pass: each photo's response
// maps in bands of rows, its points' descriptors in runs, every item writing
// only its own rows or points. Out of memory throws std::bad_alloc; a photo
// without usable pixels gets no features.
#pragma once

#include "align/RegistrationConfig.h"
#include "core/Rect.h"
#include "project/InputImage.h"
#include "project/InputImageFeatures.h"

#include <vector>

namespace kvl {

class PanoImage;

namespace singlerow {

// Replaces out (emptied by the caller) by the described features of image
// found inside rect (pixels of image). scale is image's width over the width
// of the image in whose pixels positions are wanted; below 1 every position
// is divided by it. Reads the detection values of settings.
void extractImageFeatures(std::vector<ZTDetection::Feature*>& out, PanoImage* image, double scale, _trect& rect,
                          const _REGISTRATION_CONFIG& settings = GlobalRegConfig);

// What the parallel detection loop works on: the refinement window's photos
// and the factor (1.0 or less) by which working images are reduced first.
struct DetectionWindow {
    std::vector<InputImage*> images;
    double featureDetectionScale = 1.0;
    // Positions in the working image's pixels instead of the full-size
    // image's, for callers whose solver works on the working images.
    bool workingPixels = false;
};

// Progress of the detection: done of total photos fill the first quarter of
// the refinement's bar.
void sr_detection_progress(int done, int total);

// Detects every photo of the window into its feature list, on the pool
// (threads below 1: the ideal count) with its progress; the same points as
// extractImageFeatures on each photo's reduced copy, in the photo's pixels.
void detectWindowFeatures(DetectionWindow& window, int threads = 0);

} // namespace singlerow
} // namespace kvl
