/*
 * Groups pairs into connected sets by following the images they share, drops all but one set and
 * computes its errors. The inSet mark on the pairs carries the state between createSets and
 * addToSetRek: both skip a marked pair, so createSets puts each pair into one set only. Sets
 * merely point at pairs, so rebuilding them leaves the pairs intact.
 */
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
        set->pairs.reserve(pairs.size());
        set->pairs.push_back(p);
        set->count = 1;
        p->inSet = 1;
        sets.push_back(set);
        // The second walk picks up what the first did not reach. Pairs 0-1, 1-2 and 3-4 give a set
        // of two pairs and a set of one.
        addToSetRek(set, pairs, p->image1);
        addToSetRek(set, pairs, p->image2);
    }
    PairSet* largest = getLargestImgSet();
    // Pairs of the dropped sets keep inSet at 1, so the mark does not tell whether a pair is in
    // the kept set.
    for (PairSet*& s : sets)
        if (s != largest) {
            delete s;
            s = nullptr;
        }
    sets.erase(std::remove(sets.begin(), sets.end(), nullptr), sets.end());
    if (largest)
        measure(*largest);
}

void ImageMatch::addToSetRek(PairSet* set, const std::vector<MatchingImgPair*>& pairList, int32_t image)
{
    // One frame per image reached: the image and where its walk through the
    // list goes on once the images reached from it are done.
    struct Frame {
        int32_t image;
        std::size_t next;
    };
    std::vector<Frame> stack{{image, 0}};
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next >= pairList.size()) {
            stack.pop_back();
            continue;
        }
        MatchingImgPair* p = pairList[f.next++];
        if (p->inSet)
            continue;
        int32_t reached;
        if (p->image1 == f.image)
            reached = p->image2;
        else if (p->image2 == f.image)
            reached = p->image1;
        else
            continue;
        set->pairs.push_back(p);
        ++set->count;
        p->inSet = 1;
        // Growing the stack can move its frames, so f must not be used after this.
        stack.push_back({reached, 0});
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
    // Pools the squares so that every point weighs the same: one point of error 3 and three of
    // error 1 give sqrt(12 / 4), about 1.73, not 2, the mean of the two pair values.
    set.rmsError = points > 0 ? std::sqrt(total / double(points)) : 0.0;
}

} // namespace kvl::ZTMatching
