/*
 * Finds close partners in other images for the features of an image set and keeps them in each
 * feature's neighbour slots. matchImageListFeatures numbers the features by image, empties their
 * slots and takes one of two paths: a k-d tree searched in chunks on the worker pool, or a hash
 * index queried in a plain loop. Both paths then mirror the matches with bidirectionalMatch and
 * drop ambiguous ones with ratioTest, in that order. insertFeature holds the rule for filling
 * slots and keeps the ratio that the test reads.
 */
#include "align/FeatureMatch.h"

#include "align/KDTree.h"
#include "align/MPLSH.h"
#include "project/InputImage.h"

#include <algorithm>
#include <atomic>
#include <memory>

namespace kvl::ZTMatching {

using ZTDetection::_NNInfo;
using ZTDetection::Feature;

namespace {

// Slots a point fills: its best partners in at most this many other images.
constexpr int32_t kMaxSlots = Feature::kNeighbourSlots;
// The leaf budget grows by this share (percent) of the point count.
constexpr int32_t kChecksPercent = 8;
// Results per hashing query when only one slot is used, and the extra
// results beyond the slots otherwise.
constexpr int32_t kSingleSlotResults = 4;
constexpr int32_t kExtraResults = 2;
// Hamming distances of 256-bit descriptors are below this.
constexpr int32_t kNoHamming = 257;

// Features one pool item searches: images differ much in their counts and
// are fewer than the workers often, so the work is dealt out in pieces.
constexpr std::size_t kSearchChunk = 256;

// Features first .. last - 1 of one image.
struct SearchChunk {
    std::size_t image, first, last;
};

// Shared by the pool items of one tree search. Everything is set before the loop starts; while it
// runs the items change only the atomic counters here.
struct SearchContext {
    std::vector<SearchChunk> chunks;
    std::unique_ptr<std::atomic<int>[]> chunksLeft; // per image
    InputImages* images;
    const std::vector<_trect*>* rects;
    const KDTree* tree;
    double limit;
    int32_t checks;
    int32_t k;
    std::atomic<int> finished{0};
};

// The right and bottom edges lie outside, so a point at x = right is rejected. Without a rectangle
// every point passes.
bool insideRect(const Feature* f, const _trect* r)
{
    return !r || (r->left <= f->x && f->x < r->right && r->top <= f->y && f->y < r->bottom);
}

// The index is not checked here: matchTree first turns away a list shorter than the images.
const _trect* rectOf(const std::vector<_trect*>* rects, std::size_t image)
{
    return rects ? (*rects)[image] : nullptr;
}

// The distance keeps its old value. An empty slot is known by its null feature, which
// insertFeature tests before it reads a distance.
void emptySlot(_NNInfo& s)
{
    s.feature = nullptr;
    s.imageIndex = -1;
    s.ratio = 0.0;
}

} // namespace

void FeatureMatch::insertFeature(Feature* candidate, double d, _NNInfo* slots, int32_t k)
{
    insertFeature(candidate, candidate->imageIndex, d, slots, k);
}

// Scans the slots in order and stops at the first that holds the candidate itself, is empty or
// belongs to the same image. If none does, the farthest slot beyond d is overwritten: with
// distances 50, 90 and 70, d = 60 replaces the 90, while d = 95 changes nothing.
void FeatureMatch::insertFeature(Feature* candidate, int32_t image, double d, _NNInfo* slots, int32_t k)
{
    int32_t replace = -1;
    double largest = 0.0;
    for (int32_t j = 0; j < k; ++j) {
        _NNInfo& s = slots[j];
        if (s.feature == candidate)
            return;
        if (!s.feature) {
            s = {candidate, image, d, 0.0};
            return;
        }
        // Two candidates from one image compete for its slot, and the loser only shapes the ratio
        // of nearest to second nearest. With distances above kZeroDistance, a slot at 100 offered
        // 80 becomes 80 with ratio 0.8; a later 90 raises the ratio to 80 / 90 = 0.89, and a later
        // 120 leaves it, as 0.67 is lower.
        if (s.imageIndex == image) {
            if (d < s.distance) {
                if (s.distance > kZeroDistance)
                    s.ratio = d / s.distance;
                s.feature = candidate;
                s.distance = d;
            } else if (d > kZeroDistance && s.distance / d > s.ratio) {
                s.ratio = s.distance / d;
            }
            return;
        }
        if (s.distance > d && s.distance > largest) {
            largest = s.distance;
            replace = j;
        }
    }
    // The ratio restarts at 0 because the evicted entry's ratio compared candidates of another
    // image.
    if (replace >= 0)
        slots[replace] = {candidate, image, d, 0.0};
}

// Offers each feature to its partners' slots at the distance already found. It writes to slots of
// other features, so it must not run until the searches have ended.
void FeatureMatch::bidirectionalMatch(InputImages& images, int32_t k)
{
    for (InputImage* image : images) {
        if (!image)
            continue;
        for (Feature* f : image->features)
            for (int32_t j = 0; j < k; ++j)
                if (Feature* g = f->neighbours[j].feature)
                    insertFeature(f, f->neighbours[j].distance, g->neighbours, k);
    }
}

// Each feature lies in exactly one chunk, so its slots are written by one thread and need no lock.
void FeatureMatch::findNeighboursVector(int index, void* context)
{
    auto* c = static_cast<SearchContext*>(context);
    const SearchChunk& chunk = c->chunks[std::size_t(index)];
    const InputImage* image = (*c->images)[chunk.image];
    if (image) {
        const _trect* rect = rectOf(c->rects, chunk.image);
        _NNInfo slots[kMaxSlots];
        for (std::size_t i = chunk.first; i < chunk.last; ++i) {
            Feature* f = image->features[i];
            for (int32_t j = 0; j < c->k; ++j)
                slots[j] = {nullptr, -1, kEmptyDistance, 0.0};
            if (!f->excluded && f->descriptor && insideRect(f, rect))
                c->tree->findkNN_BBF(f, c->tree->root, slots, c->k, int32_t(chunk.image), c->limit, c->checks);
            // Results at or beyond the limit are not copied, which leaves those slots empty as
            // matchImageListFeatures set them.
            for (int32_t j = 0; j < c->k; ++j)
                if (slots[j].distance < c->limit)
                    f->neighbours[j] = slots[j];
        }
    }
    // fetch_sub returns the count before the subtraction, so 1 marks the image's last chunk,
    // whichever thread finishes it. A null image's chunk is counted too.
    if (c->chunksLeft[chunk.image].fetch_sub(1) == 1)
        c->finished.fetch_add(1);
}

bool FeatureMatch::matchImageListFeatures(InputImages& images, const std::vector<_trect*>* rects,
                                          const _tprogress_info* progressRange, const ProgressFn& progress)
{
    // The first feature found decides the path for the whole set.
    bool binary = false;
    for (const InputImage* image : images)
        if (image && !image->features.empty()) {
            binary = image->features.front()->hasBinaryDescriptor != 0;
            break;
        }

    int32_t featureCount = 0;
    for (std::size_t i = 0; i < images.size(); ++i) {
        if (!images[i])
            continue;
        for (Feature* f : images[i]->features) {
            f->imageIndex = int32_t(i);
            for (_NNInfo& s : f->neighbours)
                emptySlot(s);
        }
        featureCount += int32_t(images[i]->features.size());
    }
    const int32_t n = int32_t(images.size());
    if (featureCount <= 1 || n <= 1)
        return true;
    // An image has at most n - 1 others to match, and null entries count in n.
    const int32_t k = std::min(kMaxSlots, n - 1);

    if (binary) {
        matchHashes(images, k);
        return true;
    }
    return matchTree(images, rects, progressRange, progress, featureCount, k);
}

bool FeatureMatch::matchTree(InputImages& images, const std::vector<_trect*>* rects,
                             const _tprogress_info* progressRange, const ProgressFn& progress,
                             int32_t featureCount, int32_t k)
{
    if (rects && rects->size() < images.size())
        return false;
    std::vector<Feature*> eligible;
    eligible.reserve(std::size_t(featureCount));
    for (std::size_t i = 0; i < images.size(); ++i) {
        if (!images[i])
            continue;
        const _trect* rect = rectOf(rects, i);
        for (Feature* f : images[i]->features)
            if (!f->excluded && f->descriptor && insideRect(f, rect))
                eligible.push_back(f);
    }
    // The budget follows the count of all features, including those left out of the tree.
    const int32_t checks = leafBudget(*config, featureCount);

    KDTree tree(config);
    tree.build(eligible.data(), int32_t(eligible.size()));

    SearchContext context;
    context.images = &images;
    context.rects = rects;
    context.tree = &tree;
    context.limit = config->maxDescriptorDistance;
    context.checks = checks;
    context.k = k;
    context.chunksLeft = std::make_unique<std::atomic<int>[]>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const std::size_t count = images[i] ? images[i]->features.size() : 0;
        // For example, 600 features give the chunks 0 to 256, 256 to 512 and 512 to 600, and a
        // counter of 3.
        int pieces = 0;
        // An image without features still has one (empty) piece, so that it
        // counts as finished.
        for (std::size_t first = 0; first < count || pieces == 0; first += kSearchChunk, ++pieces)
            context.chunks.push_back({i, first, std::min(count, first + kSearchChunk)});
        context.chunksLeft[i].store(pieces);
    }

    // Reported on the waiting thread: one report per finished image, in order,
    // however the pool's wake-ups fall.
    const int total = int(images.size());
    int reported = 0;
    auto report = [&] {
        if (!progress || !progressRange)
            return;
        // Several images may finish between two calls, so each gets its own report. With a range
        // of 0 to 0.5 and four images, the second reports 25.
        for (int done = context.finished.load(); reported < done;) {
            ++reported;
            const double share = double(reported) / total;
            progress(int((progressRange->from + (progressRange->to - progressRange->from) * share) * 100.0),
                     int(progressRange->scale * 100.0));
        }
    };
    // Pieces go to whichever worker is free: their searches differ much in
    // cost, and a fixed share per worker left one worker searching alone
    // at the end.
    ComputeParallel::forInTurn(0, int(context.chunks.size()), 0, findNeighboursVector, &context,
                               [&](int, int) { report(); }, 1);
    // Catches images that finished after the last wake-up; the running count keeps earlier ones
    // from being reported twice.
    report();

    // Mirroring comes before the test because it can still raise a partner's ratio, and the test
    // empties the slots that mirroring reads.
    bidirectionalMatch(images, k);
    ratioTest(images, k, config->ratio);
    return true;
}

void FeatureMatch::matchHashes(InputImages& images, int32_t k)
{
    std::vector<Feature*> all;
    for (InputImage* image : images)
        if (image)
            for (Feature* f : image->features)
                if (f->binaryDescriptor)
                    all.push_back(f);
    {
        const MPLSH index(all);
        // Asks for more results than slots because hits in the query's own image are dropped
        // below, and a second hit in another image is needed for its ratio. Five slots ask for 7
        // results.
        const int32_t m = k == 1 ? kSingleSlotResults : k + kExtraResults;
        uint32_t indices[kMaxSlots + kExtraResults];
        int32_t dists[kMaxSlots + kExtraResults];
        const int32_t limit = config->maxHammingDistance;
        for (Feature* q : all) {
            std::fill(indices, indices + m, MPLSH::kNoIndex);
            std::fill(dists, dists + m, kNoHamming);
            index.findkNN(q, limit, indices, dists, m);
            for (int32_t r = 0; r < m; ++r) {
                if (indices[r] == MPLSH::kNoIndex || dists[r] >= limit)
                    continue;
                Feature* g = index.features[indices[r]];
                if (g->imageIndex != q->imageIndex)
                    insertFeature(g, double(dists[r]), q->neighbours, k);
            }
        }
    }
    bidirectionalMatch(images, k);
    ratioTest(images, k, config->hammingRatio);
}

int32_t FeatureMatch::leafBudget(const _REGISTRATION_CONFIG& config, int32_t featureCount)
{
    // The product is taken in 64 bits so that large counts cannot overflow. 10000 features give
    // 800, raised to minChecks or cut to maxChecks; the upper limit wins if the two conflict.
    return std::min(config.maxChecks,
                    std::max(config.minChecks, int32_t((int64_t(kChecksPercent) * featureCount) / 100)));
}

// A slot whose image offered a single candidate still has ratio 0 and passes any non-negative
// limit. Each slot is judged alone, so a match may survive in one direction only.
void FeatureMatch::ratioTest(InputImages& images, int32_t k, double ratio)
{
    for (InputImage* image : images)
        if (image)
            for (Feature* f : image->features)
                for (int32_t j = 0; j < k; ++j)
                    if (f->neighbours[j].feature && f->neighbours[j].ratio > ratio) {
                        // Slots are emptied in place without closing the gap, so readers must
                        // check every slot rather than stop at the first empty one.
                        f->neighbours[j].feature = nullptr;
                        f->neighbours[j].imageIndex = -1;
                    }
}

} // namespace kvl::ZTMatching
