// The thumbnail arrangement's geometry: thumbnail rectangles in the table,
// the grid and the cloud, the force-directed cloud layout, the table of
// unassigned images, hit tests and the border crossing of connection lines.
#include "docview/ThumbnailRenderer.h"

#include "widgets/ViewFlags.h"
#include "core/HostInterface.h"
#include "core/ImageDimension.h"
#include "core/PanoImage.h"
#include "docview/DisplayProps.h"
#include "view3d/PanoramaMultiRow.h"
#include "view3d/Renderer3D.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <random>

namespace kvl {

// A reference, not a copy: writing through either name changes the one size that both classes
// read.
int& ThumbnailRenderer::thumbSize = ViewFlags::thumbSize;

namespace {

constexpr double kTwoPi = 6.283185307179586;
// The force layout's fixed schedule.
constexpr int kIterations = 200;
constexpr double kCooling = 0.985;
// Below this a distance or component counts as zero.
constexpr double kTiny = 0.0001;
// Repulsion inside the core radius is k^2 / ln(d / 2), which divides by
// zero at d = 2 and turns attractive below it; the argument is held above 1
// so that close images push apart hard but finitely.
constexpr double kMinLogArgument = 1.01;
// Angular neighbours kept per image.
constexpr int kNeighbours = 4;
// The canvas area the initial placement gives each image.
constexpr double kAreaPerImage = 60000.0;

// Brings the stored size into 32 to 512, so 0 counts as 32 and 1000 as 512. The geometry below
// uses this value and not thumbSize itself.
int T() { return std::clamp(ThumbnailRenderer::thumbSize, 32, 512); }

QString tr(const char* text) { return QCoreApplication::translate("ThumbnailRenderer", text); }

double length(const _tpointd& p) { return std::sqrt(p.x * p.x + p.y * p.y); }

// A component whose magnitude is below kTiny becomes +kTiny.
_tpointd nonZero(_tpointd d)
{
    if (std::fabs(d.x) < kTiny) d.x = kTiny;
    if (std::fabs(d.y) < kTiny) d.y = kTiny;
    return d;
}

tP4D centreDirection(InputImage* image)
{
    const PanoImage* p = image ? image->workImage : nullptr;
    const tImageDimension dim = p ? makeImageDimension(p->width, p->height) : makeImageDimension(1, 1);
    return image->projection.direction(dim);
}

// A missing document or state counts as stage 0 and so takes the table and grid branches, not the
// cloud.
int stageOf(const PanoramaMultiRow* document) { return document && document->state ? document->state->stage : 0; }

} // namespace

ThumbnailRenderer::ThumbnailRenderer()
    : unassignedText(tr("Nicht zugeordnete Bilder: %d").toStdWString()),
      includedText(tr("Im Panorama enthaltene Bilder: %d -  ").toStdWString()),
      qualityText(tr("Mittlere Abweichung %.2f %% / Qualität der Übereinstimmung: %ls").toStdWString()),
      qualityWords{tr("Sehr gut").toStdWString(), tr("Gut").toStdWString(), tr("Relativ gut").toStdWString(),
                   tr("Nicht gut").toStdWString(), tr("Schlecht").toStdWString()}
{
    try {
        // The environment's locale can be one the system does not have; std::locale then throws,
        // and the classic locale takes its place.
        numberLocale = std::locale("");
    } catch (const std::runtime_error&) {
        numberLocale = std::locale::classic();
    }
}

// Finds one scale for the whole document, the largest up to 1 at which each image fits a T() by
// T() square. With T() at 200, a 4000 x 3000 image sets 0.05; a following 3000 x 6000 one would
// still be 300 high and lowers it to 0.0333. getThumbPosition reads the result, so this has to run
// again after the size or the images change.
void ThumbnailRenderer::updateScale(PanoramaMultiRow* document)
{
    thumbScale = 1.0;
    const int t = T();
    for (const InputImage* i : document->images) {
        const PanoImage* p = i ? i->workImage : nullptr;
        if (!p) continue;
        if (t < thumbScale * p->width) thumbScale = double(t) / p->width;
        if (t < thumbScale * p->height) thumbScale = double(t) / p->height;
    }
}

// First finds the thumbnail's centre for the arrangement in force, then lays the scaled size and
// the margin around it. The result is in document coordinates, before scrolling. A bad index gives
// an all-zero rectangle; an image without pixels gives one of no size, apart from the margin.
_trect ThumbnailRenderer::getThumbPosition(PanoramaMultiRow* document, int i, int margin) const
{
    _trect r{0, 0, 0, 0};
    if (!document || i < 0 || size_t(i) >= document->images.size()) return r;
    const InputImage* image = document->images[size_t(i)];
    const PanoImage* p = image ? image->workImage : nullptr;
    int w = p ? int(p->width * thumbScale + 0.5) : 0;
    int h = p ? int(p->height * thumbScale + 0.5) : 0;
    const int q = quarterTurn(document->alignment.rotation);
    if (q == 1 || q == 3) std::swap(w, h);

    const int t = T(), s = spacing(), fs = Renderer3D::fatFontLineSpacing;
    // At least four columns, which also keeps the divisions by C away from zero.
    const int C = std::max(4, int(document->tableColumns));
    int cx = 0, cy = 0;
    const int n = int(document->images.size());
    if (stageOf(document) <= 4 && !document->alignment.enabled) {
        // Cells repeat every t + s. With t = 100, s = 10 and C = 4, image 5 is in column 1, row 1,
        // and its centre is at 110 + 50 + 10 = 170 both ways.
        cx = (i % C) * (t + s) + t / 2 + s;
        cy = (i / C) * (t + s) + t / 2 + s;
    } else if (stageOf(document) <= 4) {
        const GridAlign& grid = document->alignment;
        int row = -1, column = -1;
        grid.getGridPosition(i, n, row, column);
        if (row >= 0 && column >= 0) {
            cx = column * (t + 2 * s) + t / 2 + 2 * s;
            cy = row * (t + 2 * s) + t / 2 + 2 * s + fs;
        } else {
            // Images without a grid cell go into a table below the grid, packed without gaps:
            // those before startImage keep their index, those behind the last cell move up by the
            // number of cells. With g = 2 and 3 x 4 cells, images 0 and 1 keep slots 0 and 1, and
            // image 14 gets slot 2.
            const int g = std::max(0, int(grid.startImage));
            const int R = std::max(1, int(grid.rows)), Q = std::max(1, int(grid.columns));
            const int64_t cells = int64_t(R) * Q;
            const int K = n - g;
            bool placed = true;
            int64_t k = i;
            // An image within the grid's own range that has no cell is not put in the table
            // either; its centre stays at 0, 0.
            if (i >= g && i < g + cells)
                placed = false;
            else if (i >= g + cells)
                k = i - cells;
            if (placed) {
                // The grid rows that are really filled decide where the table starts. For order 0
                // this is a division rounded up: 10 images in 4 columns give (3 + 10) / 4 = 3
                // rows.
                const int rowsUsed = grid.order == 0 ? int((Q - 1 + std::min<int64_t>(K, cells)) / Q) : std::min(K, R);
                cx = int(k % C) * (t + s) + t / 2 + s;
                cy = t / 2 + 3 * s + int(k / C) * (t + s) + rowsUsed * (t + 2 * s) + 16 + 2 * fs;
            }
        }
    } else {
        // Cloud positions are indexed by the place in panoramaList, table positions by slot. When
        // the cloud's size no longer matches the list, the stored positions are stale and the
        // centre stays at 0, 0 until updateCloudThumbPositions has run.
        const int k = document->listPosition(image);
        const bool computed = cloudPositions.size() == document->panoramaList.size();
        if (computed && k >= 0 && size_t(k) < cloudPositions.size()) {
            cx = int(cloudPositions[size_t(k)].x);
            cy = int(cloudPositions[size_t(k)].y);
        } else if (k < 0 && tableCount > 0 && size_t(i) < tableSlots.size() && tableSlots[size_t(i)] >= 0 &&
                   size_t(tableSlots[size_t(i)]) < tablePositions.size()) {
            const _tpointd& c = tablePositions[size_t(tableSlots[size_t(i)])];
            cx = int(c.x);
            cy = int(c.y);
        }
    }
    // Taking w - w / 2 on the right keeps the odd pixel: a width of 75 runs from cx - 37 to cx +
    // 38.
    r.left = cx - w / 2 - margin;
    r.right = cx + w - w / 2 + margin;
    r.top = cy - h / 2 - margin;
    r.bottom = cy + h - h / 2 + margin;
    return r;
}

// The force drops sharply at 2c. With c = 120 it is about k^2 / 4.8 just below a distance of 240
// and k^2 / 240 from there on, so thumbnails that would overlap are driven apart while distant
// ones barely notice each other.
double ThumbnailRenderer::repulsion(double d, double k, double c)
{
    return d < 2 * c ? k * k / std::log(std::max(kMinLogArgument, d / 2)) : k * k / d;
}

// Places the panorama's images by simulated forces: all push each other away, matched pairs and
// angular neighbours pull together. The pairs hold places in panoramaList, or -1. The result does
// not depend on the thumbnail size, and the inputs are stored with it so that
// updateCloudThumbPositions can tell whether it still holds.
void ThumbnailRenderer::layoutCloud(PanoramaMultiRow* document, const std::vector<std::pair<int32_t, int32_t>>& pairs)
{
    const std::vector<InputImage*>& L = document->panoramaList;
    const int n = int(L.size());
    const int m = int(pairs.size());
    cloudLayout.assign(size_t(n), _tpointd{});
    cloudCount = n;
    hasCloudLayout = true;
    pairIndices = pairs;
    pairCount = m;
    if (n == 0) return;

    // Angular neighbours: for each image the nearest few by the angle of
    // their centres, filled into the first slot that is farther.
    const int K = std::min(kNeighbours, n - 1);
    // Row i occupies K entries from i * K. The start angle of a full turn is larger than anything
    // acos returns, so an empty slot accepts the first image offered.
    std::vector<std::pair<double, int>> neighbourSlots(size_t(n) * size_t(std::max(K, 0)), {kTwoPi, -1});
    std::vector<tP4D> directions(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) directions[size_t(i)] = centreDirection(L[size_t(i)]);
    for (int i = 0; i < n && K > 0; ++i) {
        const tP4D& a = directions[size_t(i)];
        for (int j = 0; j < n; ++j) {
            if (j == i) continue;
            const tP4D& b = directions[size_t(j)];
            const double la = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
            const double lb = std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z);
            const double dot = la > 0 && lb > 0 ? (a.x * b.x + a.y * b.y + a.z * b.z) / (la * lb) : 1.0;
            // Rounding can push the cosine of two equal directions slightly above 1, for which
            // acos would return not a number.
            const double angle = std::acos(std::clamp(dot, -1.0, 1.0));
            for (int k = 0; k < K; ++k) {
                auto& slot = neighbourSlots[static_cast<size_t>(i * K + k)];
                if (slot.first > angle) {
                    slot = {angle, j};
                    break;
                }
            }
        }
    }

    // Start from yaw and pitch, scaled to a canvas of kAreaPerImage each.
    double minYaw = 360, maxYaw = 0, minPitch = 90, maxPitch = -90;
    for (const InputImage* image : L) {
        minYaw = std::min(minYaw, image->projection.yaw);
        maxYaw = std::max(maxYaw, image->projection.yaw);
        minPitch = std::min(minPitch, image->projection.pitch);
        maxPitch = std::max(maxPitch, image->projection.pitch);
    }
    // The first image's field of view stands for the size of an image in both spans, so that a
    // single image still has an extent.
    const double phi = L[0]->projection.fov;
    // A damaged pose can make the spans empty or not a number: at least one
    // unit each keeps the scale finite.
    double Wd = std::min(360.0, maxYaw - minYaw + phi) / 360.0 * 1024.0;
    double Hd = std::min(180.0, maxPitch - minPitch + phi) / 180.0 * 512.0;
    if (!(Wd >= 1.0)) Wd = 1.0;
    if (!(Hd >= 1.0)) Hd = 1.0;
    // Scales the canvas so that W * H is n * kAreaPerImage while its proportions stay. Four images
    // over the full sphere get 240000 units, about 693 x 346.
    const double a = std::sqrt(n * kAreaPerImage / (Wd * Hd));
    const double W = Wd * a, H = Hd * a;
    std::vector<_tpointd> p(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        const tImageProjection& pose = L[size_t(k)]->projection;
        p[size_t(k)] = {pose.yaw / 360.0 * W, (90.0 - pose.pitch) / 360.0 * H};
        if (!std::isfinite(p[size_t(k)].x)) p[size_t(k)].x = 0;
        if (!std::isfinite(p[size_t(k)].y)) p[size_t(k)].y = 0;
    }

    // The simulation runs on a canvas 1024 wide; c and A are converted to the same units, and the
    // last line of the method divides v out again.
    const double v = 1024.0 / W;
    for (_tpointd& q : p) {
        q.x *= v;
        q.y *= v;
    }
    const double c = 100.0 * v * 1.2;
    const double A = H * v * 1024.0;
    // The length that balances the forces: more images or more pairs on the same area make it
    // shorter.
    const double k = std::sqrt(A / (m + n));
    coreRadius = c;
    area = A;
    // The jitter that separates equal poses comes from a generator of its
    // own seeded with n: the same arrangement every time, and nobody else's
    // random sequence disturbed.
    std::minstd_rand jitter{static_cast<uint32_t>(n)};
    auto shake = [&jitter] { return double(jitter() % 4 + 1); };

    std::vector<_tpointd> D(static_cast<size_t>(n));
    // The longest move allowed in a round. It starts at k and shrinks by kCooling each time, to
    // about 5% of k after 200 rounds, so the cloud settles instead of swinging.
    double t = k;
    const double reach = std::sqrt(A);
    for (int iteration = 0; iteration < kIterations; ++iteration) {
        // All forces are summed from the positions of the previous round, and images move only in
        // the last loop. This loop must come first because it resets D, to which the attraction
        // then adds.
        for (int i = 0; i < n; ++i) {
            _tpointd& Di = D[size_t(i)];
            Di = {0, 0};
            for (int j = 0; j < n; ++j) {
                if (j == i) continue;
                _tpointd d{p[size_t(i)].x - p[size_t(j)].x, p[size_t(i)].y - p[size_t(j)].y};
                if (std::fabs(d.x) < kTiny) d.x = shake();
                if (std::fabs(d.y) < kTiny) d.y = shake();
                const double dist = std::max(kTiny, length(d));
                if (dist > reach) continue;
                const double F = repulsion(dist, k, c);
                Di.x += d.x / dist * F;
                Di.y += d.y / dist * F;
            }
        }
        // Pulls both ends towards each other with equal force. Inside 2c the pull is zero, so it
        // does not work against the strong repulsion there. At a distance of 300 with k = 150 the
        // force is 600, of which a matched pair's weight of 0.4 leaves 240.
        auto attract = [&](int from, int to, double weight) {
            const _tpointd d = nonZero({p[size_t(from)].x - p[size_t(to)].x, p[size_t(from)].y - p[size_t(to)].y});
            const double dist = std::max(kTiny, length(d));
            const double F = dist < 2 * c ? 0.0 : dist * dist / k;
            D[size_t(from)].x -= weight * F * d.x / dist;
            D[size_t(from)].y -= weight * F * d.y / dist;
            D[size_t(to)].x += weight * F * d.x / dist;
            D[size_t(to)].y += weight * F * d.y / dist;
        };
        // A pair with an end outside the panorama has -1 there and exerts no pull, though it still
        // counts in m.
        for (const auto& pair : pairs)
            if (pair.first >= 0 && pair.second >= 0) attract(pair.second, pair.first, 0.4);
        for (int i = 0; i < n; ++i)
            for (int s = 0; s < K; ++s) {
                const int j = neighbourSlots[static_cast<size_t>(i * K + s)].second;
                // Slots fill from the front, so the first empty one ends the row. Two images that
                // list each other are attracted twice.
                if (j < 0) break;
                attract(i, j, 0.1);
            }
        for (int i = 0; i < n; ++i) {
            const double len = std::max(kTiny, length(D[size_t(i)]));
            // Only the length is capped, not the direction: with t = 50 a displacement of (300,
            // 400) becomes a move of (30, 40).
            const double step = std::min(t, len);
            p[size_t(i)].x += D[size_t(i)].x / len * step;
            p[size_t(i)].y += D[size_t(i)].y / len * step;
        }
        t *= kCooling;
    }
    for (int i = 0; i < n; ++i) cloudLayout[size_t(i)] = {p[size_t(i)].x / v, p[size_t(i)].y / v};
}

// Runs the costly force layout only when its inputs changed, then derives pixel positions, the
// table of unassigned images and the document's extent from it on each call. A new thumbnail size
// or column count therefore rearranges nothing within the cloud.
void ThumbnailRenderer::updateCloudThumbPositions(PanoramaMultiRow* document)
{
    if (!document) return;
    const std::vector<InputImage*>& L = document->panoramaList;
    const int n = int(L.size());
    const int nImages = int(document->images.size());
    std::vector<std::pair<int32_t, int32_t>> pairs;
    if (const ZTMatching::PairSet* set = document->match.getLargestImgSet()) {
        const int count = std::clamp(int(set->count), 0, int(set->pairs.size()));
        for (int j = 0; j < count; ++j) {
            const ZTMatching::MatchingImgPair* pair = set->pairs[size_t(j)];
            // Translates an index into the document's images to a place in panoramaList; a bad
            // index gives -1.
            auto position = [&](int index) {
                return index >= 0 && index < nImages ? document->listPosition(document->images[size_t(index)]) : -1;
            };
            pairs.push_back(pair ? std::make_pair(position(pair->image1), position(pair->image2))
                                 : std::make_pair(-1, -1));
        }
    }
    // Compares image count and pairs, not poses; clearing hasCloudLayout forces a new layout.
    const bool reuse = hasCloudLayout && int(pairs.size()) == pairCount && n == cloudCount && pairs == pairIndices &&
                       !(cloudPositions.empty() && n == 1);
    if (!reuse) layoutCloud(document, pairs);

    // Final placement: the layout at the thumbnail scale, a margin of s
    // around the cloud and a headline band above it.
    const double r = T() / 2.0;
    const int s = spacing(), fs = Renderer3D::fatFontLineSpacing;
    cloudPositions.resize(size_t(n));
    double minX = 10000000, minY = 10000000, maxX = -10000000, maxY = -10000000;
    // A hundred layout units become half a thumbnail: with T() at 200 the layout is used as it is,
    // at 100 it is halved.
    for (int k = 0; k < n; ++k) {
        _tpointd q{cloudLayout[size_t(k)].x * r / 100.0, cloudLayout[size_t(k)].y * r / 100.0};
        cloudPositions[size_t(k)] = q;
        if (q.x < minX) minX = int(q.x);
        if (q.y < minY) minY = int(q.y);
        if (q.x > maxX) maxX = int(q.x);
        if (q.y > maxY) maxY = int(q.y);
    }
    const double P = r + s;
    const int H1 = int(12 * spacingFactor + 0.5) + fs;
    int X0 = 0, Y0 = 0, cloudHeight = H1 + 2 * s, cloudWidth = 2 * s;
    if (n > 0) {
        // Puts the leftmost centre half a thumbnail plus s from the edge. With minX = 40 and P =
        // 110, X0 is -70 and that centre lands at 110; maxX = 340 then gives a width of 450 + 70 =
        // 520.
        X0 = int(minX - P);
        Y0 = int(minY - P);
        for (_tpointd& q : cloudPositions) q = {q.x - X0, q.y - Y0 + H1};
        cloudHeight = int(maxY + P) - Y0;
        cloudWidth = int(P + maxX) - X0;
    }

    // The images outside the panorama in a table above the cloud.
    const int C = std::max(4, int(document->tableColumns));
    const int t = T();
    tableCount = std::max(0, nImages - n);
    tableImages.clear();
    tableSlots.clear();
    tablePositions.clear();
    if (tableCount < 1) {
        cloudTop = 0;
        document->extentHeight = cloudHeight;
    } else {
        // tableImages leads from slot to image, tableSlots from image to slot or -1, and
        // tablePositions holds the centre for each slot. getThumbPosition and hitsThumb rely on
        // the three agreeing.
        tableImages.resize(size_t(tableCount));
        tableSlots.assign(size_t(nImages), -1);
        tablePositions.resize(size_t(tableCount));
        int u = 0;
        for (int i = 0; i < nImages && u < tableCount; ++i) {
            if (document->listPosition(document->images[size_t(i)]) >= 0) continue;
            tableImages[size_t(u)] = i;
            tableSlots[size_t(i)] = u;
            tablePositions[size_t(u)] = {double(s + (t + s) / 2 + (u % C) * (t + s)),
                                         double(fs + 2 * s + (t + s) / 2 + (u / C) * (t + s))};
            ++u;
        }
        // The table's height, by which the cloud moves down. Five images in four columns need one
        // row beyond the first, so t + s is added once.
        const int S = 2 * s + H1 + t + (t + s) * ((tableCount - 1) / C);
        for (_tpointd& q : cloudPositions) q.y += S;
        cloudTop = S;
        document->extentHeight = S + cloudHeight;
    }
    document->extentWidth = cloudWidth;
}

// Returns the index into the document's images, or -1. Rectangles are shifted by the scroll
// offsets to meet x and y; left and top edges belong to a thumbnail, right and bottom ones do not.
// Where thumbnails overlap, the first one tested wins.
int ThumbnailRenderer::hitsThumb(int x, int y, PanoramaMultiRow* document, DisplayProps* view) const
{
    if (!document) return -1;
    const int sx = scrollValue(view, true, 1), sy = scrollValue(view, false, 1);
    auto contains = [&](int i) {
        const _trect r = getThumbPosition(document, i, 0);
        return r.left - sx <= x && x < r.right - sx && r.top - sy <= y && y < r.bottom - sy;
    };
    const int n = int(document->images.size());
    if (stageOf(document) <= 4) {
        for (int i = 0; i < n; ++i)
            if (contains(i)) return i;
        return -1;
    }
    // With stale positions the rectangles would gather around 0, 0 and a click there would hit the
    // wrong image, so nothing is hit.
    if (!document->panoramaList.empty() && cloudPositions.size() != document->panoramaList.size()) return -1;
    if (tableCount > 0) {
        if (int(tablePositions.size()) != tableCount) return -1;
        for (int u = 0; u < tableCount; ++u)
            if (contains(tableImages[size_t(u)])) return tableImages[size_t(u)];
    }
    for (const InputImage* image : document->panoramaList) {
        const auto it = std::find(document->images.begin(), document->images.end(), image);
        if (it == document->images.end()) continue;
        const int i = int(it - document->images.begin());
        if (contains(i)) return i;
    }
    return -1;
}

// Returns where the segment from p to q crosses the border, trying left, top, right and bottom in
// turn. With p inside there is one crossing: for a 100 x 50 rectangle at the origin, (50, 25) to
// (200, 25) leaves at (100, 25). A segment crossing twice yields the edge tried first.
_tpointd ThumbnailRenderer::intersection(_tpointd p, _tpointd q, const _trect& r)
{
    const _tpointd edges[4][2] = {
        {{double(r.left), double(r.top)}, {double(r.left), double(r.bottom)}},
        {{double(r.left), double(r.top)}, {double(r.right), double(r.top)}},
        {{double(r.right), double(r.top)}, {double(r.right), double(r.bottom)}},
        {{double(r.right), double(r.bottom)}, {double(r.left), double(r.bottom)}},
    };
    auto unit = [](_tpointd d) {
        const double len = length(d);
        return len < 1e-9 ? d : _tpointd{d.x / len, d.y / len};
    };
    const _tpointd dir{q.x - p.x, q.y - p.y};
    const _tpointd ud = unit(dir);
    for (const auto& e : edges) {
        const _tpointd de{e[1].x - e[0].x, e[1].y - e[0].y};
        const _tpointd ue = unit(de);
        if (length({ue.x - ud.x, ue.y - ud.y}) < 0.00001) continue;
        // p + t dir = e0 + u de
        const double den = dir.x * de.y - dir.y * de.x;
        // Parallel lines have no single crossing. This also covers p equal to q, where each edge
        // is passed over and the top left corner is returned.
        if (den == 0.0) continue;
        const double wx = e[0].x - p.x, wy = e[0].y - p.y;
        const double t = (wx * de.y - wy * de.x) / den;
        const double u = (wx * dir.y - wy * dir.x) / den;
        if (t >= 0 && t <= 1 && u >= 0 && u <= 1) return {e[0].x + u * de.x, e[0].y + u * de.y};
    }
    return {double(r.left), double(r.top)};
}

} // namespace kvl
