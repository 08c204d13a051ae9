/*
 * Grows one connected group of photos from the strongest pair. Each round places a photo, adjusts
 * the group over the pairs inside it, then picks the next photo across the group's edge. Pairs of
 * 0-1 with 50 inliers, 1-2 with 40 and 0-2 with 20 place 0, 1, 2. Image indexes must lie in [0,
 * imageCount), as they are used unchecked.
 */
#include "align/RowPlacement.h"

#include <algorithm>

namespace kvl::ZTRegistration {

std::vector<int32_t> placeRowPhotos(ImageAdjustment& adjust, int32_t imageCount,
                                    const std::vector<ZTMatching::MatchingImgPair*>& pairs, double* meanError)
{
    std::vector<int32_t> placed;
    double mean = 0.0;
    if (meanError)
        *meanError = 0.0;
    if (pairs.empty() || imageCount <= 0)
        return placed;
    std::vector<bool> in(size_t(imageCount), false);
    auto pairsAmongPlaced = [&] {
        std::vector<ZTMatching::MatchingImgPair*> out;
        for (auto* p : pairs)
            if (in[size_t(p->image1)] && in[size_t(p->image2)])
                out.push_back(p);
        return out;
    };
    const ZTMatching::MatchingImgPair* first = *std::max_element(
        pairs.begin(), pairs.end(), [](auto* a, auto* b) { return a->inlierCount < b->inlierCount; });
    for (int32_t next = first->image1; next >= 0;) {
        placed.push_back(next);
        // Marked before the pairs are gathered, so the new photo's own pairs take part in its
        // placement.
        in[size_t(next)] = true;
        if (placed.size() > 1) {
            const std::vector<ZTMatching::MatchingImgPair*> among = pairsAmongPlaced();
            adjust.setOntoBestMatchingPartner(int32_t(placed.size()), placed.data(), among);
            // The adjustment after each photo only gives the next photo a
            // good start; the last pass converges from there.
            const int32_t limit = adjust.iterationLimit;
            adjust.iterationLimit = kPlacementIterations;
            adjust.adjust(int32_t(placed.size()), placed.data(), among, false, false, &mean, false);
            // Restored so that the last pass runs with the caller's limit.
            adjust.iterationLimit = limit;
        }
        // The unplaced photo with the most points shared with a placed one.
        int32_t best = 0;
        next = -1;
        for (auto* p : pairs) {
            const bool a = in[size_t(p->image1)], b = in[size_t(p->image2)];
            // Skips pairs with both photos placed or both unplaced. Pairs without inliers never
            // pass, and ties keep the earlier pair.
            if (a == b || p->inlierCount <= best)
                continue;
            best = p->inlierCount;
            next = a ? p->image2 : p->image1;
        }
    }
    adjust.adjust(int32_t(placed.size()), placed.data(), pairsAmongPlaced(), true, false, &mean, true);
    if (meanError)
        *meanError = mean;
    return placed;
}

} // namespace kvl::ZTRegistration
