// Places the photos of a row one by one from their verified pairs: the
// photos of the strongest pair first, then always the unplaced photo that
// shares the most points with a placed one, set beside its best partner and
// followed by a short adjustment of every placed photo; a last robust pass
// fits the lens. Photos no pair reaches stay unplaced.
// Thread contract: on the caller's thread (the adjustment runs its own loops).
#pragma once

#include "align/ImageAdjustment.h"
#include "align/MatchingImgPair.h"

#include <cstdint>
#include <vector>

namespace kvl::ZTRegistration {

// Solver iterations of the adjustment after each placed photo; the last
// pass runs the adjustment's own.
constexpr int32_t kPlacementIterations = 8;

// The placed photos in placing order (empty without pairs); the last pass's
// mean residual in pixels goes to *meanError.
std::vector<int32_t> placeRowPhotos(ImageAdjustment& adjust, int32_t imageCount,
                                    const std::vector<ZTMatching::MatchingImgPair*>& pairs, double* meanError);

} // namespace kvl::ZTRegistration
