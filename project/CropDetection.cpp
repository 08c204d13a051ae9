#include "project/CropDetection.h"

#include "core/PanoImage.h"
#include "project/InputImage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace kvl {

uint8_t rtab2[128];
uint8_t gtab2[128];
uint8_t btab2[128];

int mdouble_sort(const void* a, const void* b)
{
    const double x = *static_cast<const double*>(a), y = *static_cast<const double*>(b);
    if (x < y) return -1;
    if (x > y) return 1;
    return 0;
}

namespace {

// The analysed map is at most this many pixels on a side: it bounds the
// morphology and the line scan whatever the photos' size.
constexpr int kMapSide = 256;
// Width of the black frame around the map during the morphology, so that the
// clipped windows at the map's edge never see the real data's edge.
constexpr int kFrame = 16;
constexpr int kChords = 1000;
constexpr int kCandidates = 1024;
constexpr int kConsensusRounds = 5000;
// Chords whose bisectors disagree by more than this many map pixels, and
// candidates farther than this from a cluster's mean, do not count.
constexpr double kRadiusAgreement = 1.0;
constexpr double kClusterRadius = 1.5;
// Fewer valid candidates than this cannot make a trustworthy cluster.
constexpr int kMinValidCandidates = 51;
// The trimmed spread of the radii may be at most this percentage.
constexpr double kMaxSpreadPercent = 0.8;
// One map pixel and then this share of the radius are cut away so that the
// dark rim stays outside the circle.
constexpr double kShrink = 0.985;

struct Point {
    double x, y;
};

struct Chord {
    Point a, b;
};

struct Candidate {
    Point ma, da, mb, db;
    Point a1, a2, b1, b2;
    Point c;
};

double distance(Point p, Point q) { return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y)); }

// Blue, green, red and alpha of pixel x of a working image's row, 8-byte
// pixels reduced to their high bytes.
inline void readPixel(const PanoImage& img, int x, int y, uint32_t& b, uint32_t& g, uint32_t& r, uint32_t& a)
{
    if (img.bytesPerPixel == 8) {
        const uint16_t* p = img.line<uint16_t>(y) + size_t(x) * 4;
        b = p[0] >> 8, g = p[1] >> 8, r = p[2] >> 8, a = p[3] >> 8;
    } else {
        const uint8_t* p = img.line(y) + size_t(x) * 4;
        b = p[0], g = p[1], r = p[2], a = p[3];
    }
}

// Steps 1 to 3: the coverage image of the group, reduced to the map size.
std::unique_ptr<PanoImage> coverageOf(const std::vector<InputImage*>& group, int threshold, int w, int h)
{
    std::vector<uint32_t> sums(size_t(w) * size_t(h), 0);
    for (InputImage* in : group) {
        const PanoImage* img = in ? in->workImage : nullptr;
        if (!img || !img->hasMemory() || (img->bytesPerPixel != 4 && img->bytesPerPixel != 8)) continue;
        const int iw = std::min(w, int(img->width)), ih = std::min(h, int(img->height));
        for (int y = 0; y < ih; ++y)
            for (int x = 0; x < iw; ++x) {
                uint32_t b, g, r, a;
                readPixel(*img, x, y, b, g, r, a);
                if (a != 0xFF) sums[size_t(y) * size_t(w) + size_t(x)] += b + g + r;
            }
    }
    auto coverage = std::make_unique<PanoImage>(w, h, tPixelType(4));
    const uint32_t t = 3u * uint32_t(group.size());
    const uint32_t half = t / 2;
    for (int y = 0; y < h; ++y) {
        auto* row = coverage->line<uint32_t>(y);
        for (int x = 0; x < w; ++x) {
            const uint32_t v = (sums[size_t(y) * size_t(w) + size_t(x)] + half) / t;
            row[x] = v > uint32_t(threshold) ? 0x00FFFFFFu : 0u;
        }
    }
    if (w > kMapSide || h > kMapSide) {
        const double s = std::min(double(kMapSide) / w, double(kMapSide) / h);
        const int rw = std::max(2, int(w * s + 0.5));
        const int rh = std::max(2, int(h * s + 0.5));
        coverage.reset(coverage->scale(rw, rh, tPixelType(0)));
    }
    return coverage;
}

// Steps 4 to 6: the morphology on a framed copy, then the byte map.
std::vector<uint8_t> cleanedMap(const PanoImage& coverage)
{
    const int w = coverage.width, h = coverage.height;
    PanoImage framed(w + 2 * kFrame, h + 2 * kFrame, tPixelType(4));
    for (int y = 0; y < framed.height; ++y) std::memset(framed.line(y), 0, size_t(framed.width) * 4);
    for (int y = 0; y < h; ++y) std::memcpy(framed.line(y + kFrame) + kFrame * 4, coverage.line(y), size_t(w) * 4);
    // An opening takes bright specks away, the closing after it fills dark
    // gaps and notches in the disc.
    CropDetection::applyMinimum(&framed);
    for (int i = 0; i < 6; ++i) CropDetection::applyMaximum(&framed);
    for (int i = 0; i < 5; ++i) CropDetection::applyMinimum(&framed);
    std::vector<uint8_t> map(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = framed.line(y + kFrame) + kFrame * 4;
        for (int x = 0; x < w; ++x) map[size_t(y) * size_t(w) + size_t(x)] = src[size_t(x) * 4];
    }
    return map;
}

// Step 7: the disc's two borders on each of the m lines (rows when the map
// is at least as wide as high, else columns); -1 where the disc is missing
// or touches the picture's edge.
int borderTable(const std::vector<uint8_t>& map, int w, int h, std::vector<int32_t>& first, std::vector<int32_t>& second)
{
    const bool rows = w >= h;
    const int m = rows ? h : w;
    const int len = rows ? w : h;
    first.assign(size_t(m), -1);
    second.assign(size_t(m), -1);
    auto at = [&](int line, int pos) {
        return rows ? map[size_t(line) * size_t(w) + size_t(pos)] : map[size_t(pos) * size_t(w) + size_t(line)];
    };
    const int middle = len / 2;
    int n = 0;
    for (int line = 0; line < m; ++line) {
        for (int pos = 0; pos < middle; ++pos)
            if (at(line, pos) != 0) {
                first[size_t(line)] = pos == 0 ? -1 : pos;
                break;
            }
        for (int pos = len - 1; pos > middle; --pos)
            if (at(line, pos) != 0) {
                second[size_t(line)] = pos == len - 1 ? -1 : pos;
                break;
            }
        if (first[size_t(line)] >= 0 && second[size_t(line)] >= 0) ++n;
    }
    return n;
}

// Step 10: one candidate centre from chords a and b; c = (-1, -1) when
// rejected.
Candidate candidateOf(const Chord& chordA, const Chord& chordB)
{
    Candidate k;
    k.a1 = chordA.a, k.a2 = chordA.b, k.b1 = chordB.a, k.b2 = chordB.b;
    const Point ma{(k.a1.x + k.a2.x) * 0.5, (k.a1.y + k.a2.y) * 0.5};
    const Point mb{(k.b1.x + k.b2.x) * 0.5, (k.b1.y + k.b2.y) * 0.5};
    const double dxA = k.a2.x - k.a1.x, dyA = k.a2.y - k.a1.y;
    const double dxB = k.b2.x - k.b1.x, dyB = k.b2.y - k.b1.y;
    k.ma = ma, k.mb = mb;
    k.da = {-dyA, dxA};
    k.db = {-dyB, dxB};
    k.c = {-1.0, -1.0};
    if (std::fabs(dyA) <= 0.001) return k;
    const double j = (dxA * (-dyB)) / (-dyA) - dxB;
    if (j == 0.0) return k;
    const double t = ((mb.y - ma.y) - ((mb.x - ma.x) * dxA) / (-dyA)) / j;
    const Point c{t * (-dyB) + mb.x, t * dxB + mb.y};
    if (c.x < 0.0) {
        k.c = c;
        return k;
    }
    const double rA1 = distance(c, k.a1), rA2 = distance(c, k.a2), rB = distance(c, k.b2);
    const double mean = (((rA1 + rA2) + rB) + rB) * 0.25;
    if (std::fabs(mean - rA1) > kRadiusAgreement || std::fabs(mean - rA2) > kRadiusAgreement ||
        std::fabs(mean - rB) > kRadiusAgreement)
        return k;
    k.c = c;
    return k;
}

// The 5 x 5 filter of applyMinimum (Max false) and applyMaximum.
template <bool Max>
void extremeFilter(PanoImage* image)
{
    if (!image || !image->hasMemory() || image->bytesPerPixel != 4) return;
    const int w = image->width, h = image->height;
    if (size_t(w) * size_t(h) == 0) return;
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
    const uint8_t start = Max ? 0 : 255;
    auto better = [](uint8_t a, uint8_t b) { return Max ? std::max(a, b) : std::min(a, b); };
    // The extreme of column c over the row window, into the three tables.
    auto column = [&](int c, int y0, int y1) {
        uint8_t b = start, g = start, r = start;
        for (int y = y0; y <= y1; ++y) {
            const uint8_t* p = image->line(y) + size_t(c) * 4;
            b = better(b, p[0]), g = better(g, p[1]), r = better(r, p[2]);
        }
        btab2[c % 128] = b, gtab2[c % 128] = g, rtab2[c % 128] = r;
    };
    for (int y = 0; y < h; ++y) {
        const int y0 = std::max(0, y - 2), y1 = std::min(h - 1, y + 2);
        uint8_t* dst = out.data() + size_t(y) * size_t(w) * 4;
        for (int x = 0; x < w; ++x) {
            const int x0 = std::max(0, x - 2), x1 = std::min(w - 1, x + 2);
            if (x == 0) {
                for (int c = x0; c <= x1; ++c) column(c, y0, y1);
            } else if (x + 2 <= w - 1) {
                column(x1, y0, y1);
            }
            uint8_t b = start, g = start, r = start;
            for (int c = x0; c <= x1; ++c)
                b = better(b, btab2[c % 128]), g = better(g, gtab2[c % 128]), r = better(r, rtab2[c % 128]);
            dst[size_t(x) * 4] = b, dst[size_t(x) * 4 + 1] = g, dst[size_t(x) * 4 + 2] = r, dst[size_t(x) * 4 + 3] = 0;
        }
    }
    for (int y = 0; y < h; ++y) std::memcpy(image->line(y), out.data() + size_t(y) * size_t(w) * 4, size_t(w) * 4);
}

} // namespace

void CropDetection::applyMinimum(PanoImage* image) { extremeFilter<false>(image); }
void CropDetection::applyMaximum(PanoImage* image) { extremeFilter<true>(image); }

bool CropDetection::detectFisheyeCropGroup(std::vector<InputImage*>& group, int threshold)
{
    if (group.empty() || !group.front() || !group.front()->workImage) return false;
    int w = group.front()->workImage->width, h = group.front()->workImage->height;
    if (w <= 0 || h <= 0) return false;

    std::unique_ptr<PanoImage> coverage = coverageOf(group, threshold, w, h);
    if (!coverage) return false;
    w = coverage->width, h = coverage->height;
    const std::vector<uint8_t> map = cleanedMap(*coverage);
    coverage.reset();

    std::vector<int32_t> first, second;
    const int n = borderTable(map, w, h, first, second);
    const bool rows = w >= h;
    const int m = rows ? h : w;
    if (n <= m / 4) return false;

    std::vector<Chord> chords;
    chords.reserve(kChords);
    std::srand(unsigned(n + 12345678));
    while (int(chords.size()) < kChords) {
        const int i1 = std::rand() % m;
        const int i2 = std::rand() % m;
        if (first[size_t(i1)] < 0 || second[size_t(i2)] < 0) continue;
        if (rows)
            chords.push_back({{double(first[size_t(i1)]), double(i1)}, {double(second[size_t(i2)]), double(i2)}});
        else
            chords.push_back({{double(i1), double(first[size_t(i1)])}, {double(i2), double(second[size_t(i2)])}});
    }

    std::vector<Candidate> candidates;
    candidates.reserve(kCandidates);
    std::srand(unsigned(n + kChords + 123678));
    for (int i = 0; i < kCandidates; ++i) {
        const int a = std::rand() % kChords;
        int b;
        do b = std::rand() % kChords;
        while (b == a);
        candidates.push_back(candidateOf(chords[size_t(a)], chords[size_t(b)]));
    }

    std::vector<const Candidate*> valid;
    for (const Candidate& k : candidates)
        if (k.c.x >= 0.0 && k.c.y >= 0.0) valid.push_back(&k);
    const int q = int(valid.size());
    if (q < 4) return false;

    std::srand(unsigned(q));
    std::vector<int> bestList, list;
    Point centre{0.0, 0.0};
    for (int round = 0; round < kConsensusRounds; ++round) {
        int g[4];
        for (int i = 0; i < 4; ++i) {
            bool repeated;
            do {
                g[i] = std::rand() % q;
                repeated = false;
                for (int j = 0; j < i; ++j) repeated = repeated || g[j] == g[i];
            } while (repeated);
        }
        Point mean{0.0, 0.0};
        for (int i = 0; i < 4; ++i) mean.x += valid[size_t(g[i])]->c.x, mean.y += valid[size_t(g[i])]->c.y;
        mean.x *= 0.25, mean.y *= 0.25;
        double spread = 0.0;
        for (int i = 0; i < 4; ++i) spread += distance(mean, valid[size_t(g[i])]->c);
        if (spread * 0.25 > kClusterRadius) continue;
        list.assign(g, g + 4);
        for (int k = 0; k < q; ++k) {
            if (k == g[0] || k == g[1] || k == g[2] || k == g[3]) continue;
            if (distance(mean, valid[size_t(k)]->c) < kClusterRadius) list.push_back(k);
        }
        if (list.size() >= bestList.size()) {
            bestList = list;
            Point sum{0.0, 0.0};
            for (int k : bestList) sum.x += valid[size_t(k)]->c.x, sum.y += valid[size_t(k)]->c.y;
            centre = {sum.x / double(bestList.size()), sum.y / double(bestList.size())};
        }
    }
    const int best = int(bestList.size());
    if (q < kMinValidCandidates || best <= q / 7) return false;

    std::vector<double> radii;
    radii.reserve(size_t(best) * 4);
    for (int k : bestList) {
        const Candidate& c = *valid[size_t(k)];
        radii.push_back(distance(centre, c.a1));
        radii.push_back(distance(centre, c.a2));
        radii.push_back(distance(centre, c.b1));
        radii.push_back(distance(centre, c.b2));
    }
    std::qsort(radii.data(), radii.size(), sizeof(double), mdouble_sort);
    const int count = 4 * best;
    const int k = std::max(0, count / 5 - 1);
    const int len = count - 2 * k;
    double sum = 0.0;
    for (int i = k; i < count - k; ++i) sum += radii[size_t(i)];
    const double radius = sum / len;
    double squares = 0.0;
    for (int i = k; i < count - k; ++i) squares += (radii[size_t(i)] - radius) * (radii[size_t(i)] - radius);
    const double sigma = std::sqrt(squares / len);
    if (sigma / radius * 100.0 > kMaxSpreadPercent) return false;

    for (InputImage* in : group) {
        if (!in || in->projection.circularCrop.radius >= 0.0) continue;
        in->projection.circularCrop.x = centre.x / (w - 1);
        in->projection.circularCrop.y = centre.y / (h - 1);
        in->projection.circularCrop.radius = ((radius - 1.0) * kShrink) / (m * 0.5);
    }
    return true;
}

} // namespace kvl
