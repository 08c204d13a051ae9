#include "align/ImageMatch.h"

#include <algorithm>
#include <cmath>

namespace kvl::ZTMatching {

ImageMatch::~ImageMatch()
{
    deleteSets();
    for (MatchingImgPair* p : pairs)
        delete p;
}

void ImageMatch::deleteSets()
{
    for (PairSet* s : sets)
        delete s;
    sets.clear();
}

void ImageMatch::createSets()
{
    deleteSets();
    for (MatchingImgPair* p : pairs)
        p->inSet = 0;
    for (MatchingImgPair* p : pairs) {
        if (p->inSet)
            continue;
        auto* set = new PairSet;
        set->pairs = std::make_unique<MatchingImgPair*[]>(pairs.size());
        set->pairs[0] = p;
        set->count = 1;
        p->inSet = 1;
        sets.push_back(set);
        addToSetRek(set, pairs, p->image1);
        addToSetRek(set, pairs, p->image2);
    }
    PairSet* largest = getLargestImgSet();
    for (PairSet*& s : sets)
        if (s != largest) {
            delete s;
            s = nullptr;
        }
    sets.erase(std::remove(sets.begin(), sets.end(), nullptr), sets.end());
    if (largest)
        measure(*largest);
}

// Depth first; the depth is the longest chain of newly reached pairs, which
// the stitcher's window of images keeps short.
void ImageMatch::addToSetRek(PairSet* set, const std::vector<MatchingImgPair*>& pairList, int32_t image)
{
    for (MatchingImgPair* p : pairList) {
        if (p->inSet)
            continue;
        int32_t next;
        if (p->image1 == image)
            next = p->image2;
        else if (p->image2 == image)
            next = p->image1;
        else
            continue;
        set->pairs[std::size_t(set->count++)] = p;
        p->inSet = 1;
        addToSetRek(set, pairList, next);
    }
}

PairSet* ImageMatch::getLargestImgSet() const
{
    PairSet* best = nullptr;
    for (PairSet* s : sets)
        if (!best || s->count > best->count)
            best = s;
    return best;
}

void ImageMatch::measure(PairSet& set)
{
    double total = 0.0;
    int64_t points = 0;
    for (int32_t k = 0; k < set.count; ++k) {
        MatchingImgPair& p = *set.pairs[std::size_t(k)];
        const int32_t n = std::min<int64_t>(p.inlierCount, int64_t(p.inliers.size()));
        double sum = 0.0;
        for (int32_t i = 0; i < n; ++i)
            sum += p.inliers[std::size_t(i)].error * p.inliers[std::size_t(i)].error;
        p.rmsError = n > 0 ? std::sqrt(sum / n) : 0.0;
        total += sum;
        points += std::max(n, 0);
    }
    set.rmsError = points > 0 ? std::sqrt(total / double(points)) : 0.0;
}

} // namespace kvl::ZTMatching
