// The seam's two grassfire distance transforms on all of the pool's workers:
// each depth image's rectangle is cut into column strips, one worker per
// strip, that run down the rows (and back up) together. Used by
// NFT::applyDistanceTransforms on the calling thread; the workers touch only
// their own strip's pixels and hand each other per-row carries through
// atomics. Out of memory in a worker reaches the caller as std::bad_alloc.
#pragma once

#include "blend/NearestFeatureTransform.h"

namespace kvl::ZTRenderer {

// Columns a strip should have at least, so that a row of a strip outweighs
// the hand-over of its carry.
constexpr int kMinGrassfireStripColumns = 1024;

// Strips per image for a rectangle `columns` wide with the pool as it is now.
int grassfireStripCount(int columns);

// The same values, to the bit, as grassfireDistanceFunc on both images of
// the job, for depth images whose covered pixels hold positive whole numbers
// and the others 0 (the seam writes 1 and 0). Each pass runs a row once and
// then lowers what the carries reach, where grassfireDistanceFunc sweeps a
// closed panorama's rows twice, so even one strip per image is quicker.
// Distances too large to stay exact in a float take grassfireDistanceFunc on
// two workers. When the workers cannot all run at once (a small pool, or a
// loop already holding it), the strips take their rows in turn on the
// calling thread. keepAlive, when set, is called with (-1, -1) on the
// calling thread between bands of rows.
void grassfireInStrips(const GrassfireJob& job, int strips, SeamProgress keepAlive);

} // namespace kvl::ZTRenderer
