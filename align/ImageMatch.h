// kvl::ZTMatching::ImageMatch: the verified pairs of one alignment and their
// connected sets. Pairs linked through shared images form a set; only the
// largest set is kept, with the root mean square of its control points'
// errors. The single-row stitcher fills and queries it on its own thread for
// one alignment; it owns the pairs. Nothing fails: no pairs give no set.
#pragma once

#include "align/MatchingImgPair.h"

#include <cstdint>
#include <vector>

namespace kvl {
class InputImages;
}

namespace kvl::ZTMatching {

struct PairSet {
    int32_t count = 0;
    std::vector<MatchingImgPair*> pairs; // in the order reached; room for every pair of the container
    double rmsError = 0.0;
};

class ImageMatch {
public:
    explicit ImageMatch(InputImages* images) : images(images) {}
    ~ImageMatch();
    ImageMatch(const ImageMatch&) = delete;
    ImageMatch& operator=(const ImageMatch&) = delete;

    // Rebuilds the sets from the pairs and keeps the largest (the earliest
    // among equals), measured.
    void createSets();
    // Adds to set, depth first, every pair of pairList not yet in a set
    // that is linked to image. The walk keeps its own stack, so a long chain
    // of pairs cannot exhaust the thread's.
    void addToSetRek(PairSet* set, const std::vector<MatchingImgPair*>& pairList, int32_t image);
    // The first set with the most pairs, or null.
    PairSet* getLargestImgSet() const;

    InputImages* images; // not owned
    std::vector<MatchingImgPair*> pairs; // owned, in the order they were added
    std::vector<PairSet*> sets;          // owned; at most one after createSets

private:
    void deleteSets();
    void measure(PairSet& set);
};

} // namespace kvl::ZTMatching
