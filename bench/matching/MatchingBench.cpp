// Matching benchmark: two overlapping large photos are detected once, then
// matched by the kd-tree (on the pool and on one thread) and by hashing of
// binary codes derived from the same descriptors, each followed by the pair
// collection and RANSAC verification. When the peer library is present its
// FLANN kd-tree, FLANN hashing and brute-force matchers run in the same
// process on the same descriptors; their matches go through the same pair
// collection and verification, and the time ratios are printed.
//
//   bench_matching [photo1 photo2 [repetitions]]
// Without photos: the first two of the folder $ZENTREL_BENCH_ROW, or of
// tests/data/moon360.
#include "align/FeatureMatch.h"
#include "align/MatchingImgPair.h"
#include "core/PanoImage.h"
#include "core/ThreadPool.h"
#include "project/InputImage.h"
#include "singlerow/FeatureExtraction.h"

#ifdef ZENTREL_BENCH_PEER
#include "PeerMatch.h"
#endif

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>

using namespace kvl;
using namespace kvl::ZTMatching;
using ZTDetection::Feature;
using ZTDetection::FeaturesList;

namespace {

// Runs f once and returns the elapsed wall-clock seconds. steady_clock never runs backwards, so a
// change of the system time cannot distort a measurement.
double seconds(const std::function<void()>& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Reads a photo into a four-byte-per-pixel PanoImage and returns null when Qt cannot decode it,
// which main reports before it exits with 1.
std::unique_ptr<PanoImage> load(const std::string& path)
{
    const QImage q = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB888);
    if (q.isNull())
        return nullptr;
    auto img = std::make_unique<PanoImage>(q.width(), q.height(), pxBGRA8);
    // Qt's RGB888 stores red first, while the target wants blue first, so bytes 0 and 2 swap
    // places: pixel x = 2 reads bytes 6, 7, 8 and writes them to 10, 9, 8. Rows go through
    // constScanLine and line because either image may pad its rows. The fourth byte is set to 0.
    for (int y = 0; y < q.height(); ++y) {
        const uchar* in = q.constScanLine(y);
        uint8_t* out = img->line(y);
        for (int x = 0; x < q.width(); ++x) {
            out[4 * x] = in[3 * x + 2];
            out[4 * x + 1] = in[3 * x + 1];
            out[4 * x + 2] = in[3 * x];
            out[4 * x + 3] = 0;
        }
    }
    return img;
}

// 256 comparisons of descriptor values at fixed random position pairs: a
// binary code for the hashing matchers, the same for ours and the peer's.
void addBinaryCodes(FeaturesList& list)
{
    // The generator is seeded anew on each call, so both photos get the same 256 position pairs.
    // Codes made from different pairs could not be compared bit by bit.
    std::mt19937 rng(2024);
    std::uniform_int_distribution<int> pick(0, Feature::kDescriptorSize - 1);
    int pairs[256][2];
    for (auto& p : pairs) {
        p[0] = pick(rng);
        // Redraws until the two positions differ; a value compared with itself would give a bit
        // that is 0 for every point.
        do
            p[1] = pick(rng);
        while (p[1] == p[0]);
    }
    for (Feature* f : list) {
        // The trailing parentheses zero the array, which the loop needs because it only ever sets
        // bits. Comparison i goes to bit i % 8 of byte i / 8: i = 19 sets bit 3 of byte 2. Equal
        // values leave the bit 0. The 256 bits take 32 bytes, the stride runPeer copies.
        f->binaryDescriptor = new uint8_t[Feature::kBinaryDescriptorBytes]();
        for (int i = 0; i < 256; ++i)
            if (f->descriptor[pairs[i][0]] > f->descriptor[pairs[i][1]])
                f->binaryDescriptor[i / 8] |= uint8_t(1u << (i % 8));
    }
}

// Result of one matcher. The matching time and the verification time are kept apart, so the ratios
// that print shows compare matching alone.
struct Outcome {
    double seconds = 0.0;
    int32_t matches = 0;
    int32_t inliers = 0;
    double verifySeconds = 0.0;
};

// Switches every point between its float and its binary descriptor by changing just the flag. Both
// descriptors stay in place, so the switch can go either way and runPeer can copy both whatever
// the flag says.
void setBinary(InputImages& images, bool binary)
{
    for (InputImage* im : images)
        for (Feature* f : im->features)
            f->hasBinaryDescriptor = binary ? 1 : 0;
}

// Judges the matches that currently stand in the points' neighbour slots, so it has to follow a
// matcher run. The match count is taken first because the pair is constructed with it, and
// inlierCount is read once verifyPairs has returned. The seconds field stays 0 here; the callers
// fill it in.
Outcome pairAndVerify(InputImages& images, tpoint size1, tpoint size2)
{
    Outcome o;
    o.matches = MatchingImgPair::countMatches(images, 0, 1);
    MatchingImgPair pair(images, 0, 1, size1, size2, 1.0, 1.0, o.matches, nullptr, nullptr);
    std::vector<MatchingImgPair*> pairs{&pair};
    o.verifySeconds = seconds([&] { verifyPairs(pairs, GlobalRegConfig, nullptr, {}); });
    o.inliers = pair.inlierCount;
    return o;
}

Outcome runOurs(InputImages& images, bool binary, int repetitions, tpoint s1, tpoint s2)
{
    setBinary(images, binary);
    // Larger than any real run, so the first repetition always replaces it. main keeps repetitions
    // at 1 or more, otherwise this value would be reported as the time.
    double best = 1e30;
    for (int r = 0; r < repetitions; ++r)
        best = std::min(best, seconds([&] {
                            // The matcher is constructed anew inside the timed call, so its setup
                            // counts towards the time in every repetition.
                            FeatureMatch(&GlobalRegConfig).matchImageListFeatures(images, nullptr, nullptr, {});
                        }));
    Outcome o = pairAndVerify(images, s1, s2);
    o.seconds = best;
    return o;
}

void print(const char* name, const Outcome& o, double reference)
{
    std::printf("%-48s %9.1f ms  %6d matches  %6d inliers  (RANSAC %.1f ms)", name, o.seconds * 1e3, o.matches,
                o.inliers, o.verifySeconds * 1e3);
    // A reference of 0 marks one of our own rows and leaves the ratio out. For a peer that takes
    // 0.3 s against our 0.2 s this prints x1.50, so values above 1 mean the peer is slower.
    if (reference > 0)
        std::printf("  x%.2f of ours", o.seconds / reference);
    std::printf("\n");
}

#ifdef ZENTREL_BENCH_PEER
// Both directions of the peer's matches enter the points' first slot, so
// the pair collection takes each match once, as it does for ours.
Outcome runPeer(bench::PeerMethod method, InputImages& images, int repetitions, tpoint s1, tpoint s2, int checks,
                double ratio, double maxDistance)
{
    // The points are flattened in list order, so row i of a buffer is point i of its list and the
    // returned query and train numbers can index the lists directly. The strides of 64 floats and
    // 32 bytes must agree with those peerMatch divides by. This copying happens before the clock
    // starts.
    FeaturesList& fa = images[0]->features;
    FeaturesList& fb = images[1]->features;
    std::vector<float> a, b;
    std::vector<uint8_t> ab, bb;
    for (Feature* f : fa) {
        a.insert(a.end(), f->descriptor, f->descriptor + 64);
        ab.insert(ab.end(), f->binaryDescriptor, f->binaryDescriptor + 32);
    }
    for (Feature* f : fb) {
        b.insert(b.end(), f->descriptor, f->descriptor + 64);
        bb.insert(bb.end(), f->binaryDescriptor, f->binaryDescriptor + 32);
    }
    std::vector<bench::PeerPair> forward, backward;
    double best = 1e30;
    for (int r = 0; r < repetitions; ++r)
        best = std::min(best, seconds([&] {
                            forward = bench::peerMatch(method, a, b, ab, bb, checks, ratio, maxDistance);
                            backward = bench::peerMatch(method, b, a, bb, ab, checks, ratio, maxDistance);
                        }));
    // Clears every slot first; matches left from the previous matcher would otherwise be counted
    // as the peer's.
    for (InputImage* im : images)
        for (Feature* f : im->features)
            for (auto& s : f->neighbours)
                s = {};
    // The second value is the index of the image that holds the matched point: 1 for forward
    // matches, 0 for backward ones. peerMatch returns at most one match per query, so slot 0 is
    // written no more than once for each point.
    for (const auto& m : forward)
        fa[std::size_t(m.query)]->neighbours[0] = {fb[std::size_t(m.train)], 1, m.distance, m.ratio};
    for (const auto& m : backward)
        fb[std::size_t(m.query)]->neighbours[0] = {fa[std::size_t(m.train)], 0, m.distance, m.ratio};
    Outcome o = pairAndVerify(images, s1, s2);
    o.seconds = best;
    return o;
}
#endif

} // namespace

int main(int argc, char** argv)
{
    // Without photos named, the first two of the row folder ZENTREL_BENCH_ROW
    // (e.g. moon12_big from bench/stitch/make_sample_rows.py), or else of the
    // repository's small moon row.
    const char* rowFolder = std::getenv("ZENTREL_BENCH_ROW");
    // A variable that is set but empty counts as not set.
    const std::string root = rowFolder && *rowFolder ? std::string(rowFolder) + "/"
                                                     : std::string(ZENTREL_SOURCE_DIR) + "/tests/data/moon360/";
    // Both photos must be named; a single argument is ignored and the folder's images are used.
    const std::string p1 = argc > 2 ? argv[1] : root + "img01.jpg";
    const std::string p2 = argc > 2 ? argv[2] : root + "img02.jpg";
    const int repetitions = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;

    // Has to come before anything that reads GlobalRegConfig, such as the leaf budget and the
    // matchers.
    InitRegistrationConfig();
    ThreadPool::pool.start(idealThreadCount());

    InputImage im1, im2;
    InputImages images{&im1, &im2};
    tpoint sizes[2];
    double detect = 0.0;
    for (int i = 0; i < 2; ++i) {
        // The pixels are needed for detection only and are freed at the end of each pass; the size
        // is kept for the later verification.
        auto pano = load(i == 0 ? p1 : p2);
        if (!pano) {
            std::fprintf(stderr, "cannot read %s\n", i == 0 ? p1.c_str() : p2.c_str());
            return 1;
        }
        sizes[i] = {pano->width, pano->height};
        _trect rect{0, 0, pano->width, pano->height};
        std::vector<Feature*> found;
        // Adds up over both photos, with file reading and decoding left out.
        detect += seconds([&] { singlerow::extractImageFeatures(found, pano.get(), 1.0, rect); });
        for (Feature* f : found)
            images[std::size_t(i)]->features.push_back(f);
        addBinaryCodes(images[std::size_t(i)]->features);
    }
    const int32_t total = int32_t(im1.features.size() + im2.features.size());
    // Worked out from the points of both photos together, and also handed to the peers' FLANN
    // searches as their number of checks.
    const int32_t checks = FeatureMatch::leafBudget(GlobalRegConfig, total);
    std::printf("photos %dx%d and %dx%d: %zu + %zu features (detection %.2f s, %d workers), leaf budget %d, best of %d\n",
                sizes[0].x, sizes[0].y, sizes[1].x, sizes[1].y, im1.features.size(), im2.features.size(), detect,
                ThreadPool::pool.threadCount(), checks, repetitions);

    const Outcome pooled = runOurs(images, false, repetitions, sizes[0], sizes[1]);
    print("ours kd-tree, pool", pooled, 0);
    // The pooled run must come before this. From here on our matchers run on the calling thread,
    // which makes their times comparable with the single-threaded peers.
    ThreadPool::pool.stop();
    const Outcome single = runOurs(images, false, repetitions, sizes[0], sizes[1]);
    print("ours kd-tree, 1 thread", single, 0);
    const Outcome hashed = runOurs(images, true, repetitions, sizes[0], sizes[1]);
    print("ours multi-probe hashing (1 thread)", hashed, 0);
    setBinary(images, false);

#ifdef ZENTREL_BENCH_PEER
    using bench::PeerMethod;
    const _REGISTRATION_CONFIG& c = GlobalRegConfig;
    // Pairs each peer with the run of ours it is measured against: float matchers with the
    // single-thread kd-tree and its ratio and distance limits, binary matchers with hashing and
    // the Hamming limits.
    struct Peer {
        PeerMethod method;
        const Outcome* ours;
        double ratio, maxDistance;
    } peers[] = {
        {PeerMethod::FlannKdTree, &single, c.ratio, c.maxDescriptorDistance},
        {PeerMethod::FlannKdTree1, &single, c.ratio, c.maxDescriptorDistance},
        {PeerMethod::BruteForceL2, &single, c.ratio, c.maxDescriptorDistance},
        {PeerMethod::FlannLsh, &hashed, c.hammingRatio, double(c.maxHammingDistance)},
        {PeerMethod::BruteForceHamming, &hashed, c.hammingRatio, double(c.maxHammingDistance)},
    };
    std::printf("peers (one thread each; ratio = peer time / ours on one thread):\n");
    for (const Peer& p : peers) {
        // Overwrites the neighbour slots of both images, which is harmless to our figures because
        // they were already copied into their Outcome values.
        const Outcome o = runPeer(p.method, images, repetitions, sizes[0], sizes[1], checks, p.ratio, p.maxDistance);
        print(bench::peerName(p.method), o, p.ours->seconds);
    }
#else
    std::printf("peer matchers not built (OpenCV not found)\n");
#endif
    return 0;
}
