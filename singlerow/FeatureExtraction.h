// Feature extraction of the single-row stitcher: interest points with their
// polar descriptors for the photos of the focal-length refinement's window,
// one photo per pool worker. Each call owns its detector; the only shared
// state is each photo's own feature list, touched by one worker. Out of memory
// throws std::bad_alloc; a photo without usable pixels gets no features.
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

// Loop body: detects photo index of the DetectionWindow that context points to
// into that photo's feature list.
void sr_detection_loop(int index, void* context);
// Progress of the loop: detection fills the first quarter of the refinement's bar.
void sr_detection_progress(int done, int total);

// Runs the loop over the whole window on the pool (threads below 1: the ideal
// count) with its progress.
void detectWindowFeatures(DetectionWindow& window, int threads = 0);

} // namespace singlerow
} // namespace kvl
