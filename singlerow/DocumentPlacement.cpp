#include "singlerow/DocumentPlacement.h"

#include "core/Config.h"
#include "core/ImageProjection.h"
#include "core/PanoImage.h"
#include "core/Pixel.h"
#include "project/InputImage.h"
#include "project/PanoramaOptions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kvl::singlerow {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180.0;

// Patches of the overlap: half side, how far the first search reaches from
// the whole-pixel placement (a turn of a degree moves the ends of a tall
// overlap by several pixels), and the second search around the fitted turn.
constexpr int kHalf = 16;
constexpr int kFirstReach = 9;
constexpr int kSecondReach = 2;
// A patch is placed only where it has texture in both directions (along a
// single edge any shift fits) and where the pieces agree well.
constexpr double kMinSpread = 6.0;
constexpr double kMinCornerness = 0.25;
constexpr double kMinCorrelation = 0.8;
// Rows of patches are this far apart; the overlap's columns get three.
constexpr int kRowStep = 40;
constexpr int kMinPatches = 6;
// Turns and shifts beyond these are no refinement of the overlap search.
constexpr double kMaxTurnDegrees = 5.0;
constexpr double kMaxShift = 12.0;
// A stored placement beyond these is no placement of a scanned page.
constexpr double kMaxStoredTurn = 45.0;
constexpr double kMaxStoredShift = 1e6;

// The grey levels of an image (no data: NaN), 0 .. 255.
struct Grey {
    int width = 0, height = 0;
    std::vector<float> v;
    float at(int x, int y) const { return v[size_t(y) * size_t(width) + size_t(x)]; }
};

Grey greyOf(const PanoImage& image)
{
    Grey g;
    g.width = image.width;
    g.height = image.height;
    g.v.assign(size_t(g.width) * size_t(g.height), std::nanf(""));
    if (!image.hasMemory())
        return g;
    const bool wide = image.bytesPerPixel == 8;
    for (int y = 0; y < g.height; ++y) {
        float* out = g.v.data() + size_t(y) * size_t(g.width);
        if (wide) {
            const uint16_t* p = reinterpret_cast<const uint16_t*>(image.line(y));
            for (int x = 0; x < g.width; ++x, p += 4)
                if ((p[3] >> 8) != 0xFF)
                    out[x] = float(p[0] + p[1] + p[2]) / (3.0f * 257.0f);
        } else {
            const uint8_t* p = image.line(y);
            for (int x = 0; x < g.width; ++x, p += 4)
                if (p[3] != 0xFF)
                    out[x] = float(p[0] + p[1] + p[2]) / 3.0f;
        }
    }
    return g;
}

// The patch of side 2 kHalf + 1 centred on (cx, cy); false where it leaves
// the image or holds a pixel without data.
bool patchAt(const Grey& g, int cx, int cy, std::vector<double>& out)
{
    if (cx - kHalf < 0 || cy - kHalf < 0 || cx + kHalf >= g.width || cy + kHalf >= g.height)
        return false;
    out.clear();
    for (int y = cy - kHalf; y <= cy + kHalf; ++y)
        for (int x = cx - kHalf; x <= cx + kHalf; ++x) {
            const float v = g.at(x, y);
            if (std::isnan(v))
                return false;
            out.push_back(v);
        }
    return true;
}

// Whether a patch can be placed in both directions: enough spread, and the
// weaker gradient direction not far below the stronger one.
bool placeable(const std::vector<double>& p)
{
    const int side = 2 * kHalf + 1;
    double sum = 0, squares = 0;
    for (double v : p) {
        sum += v;
        squares += v * v;
    }
    const double n = double(p.size());
    if (squares / n - (sum / n) * (sum / n) < kMinSpread * kMinSpread)
        return false;
    double xx = 0, yy = 0, xy = 0;
    for (int y = 1; y + 1 < side; ++y)
        for (int x = 1; x + 1 < side; ++x) {
            const double gx = (p[size_t(y * side + x + 1)] - p[size_t(y * side + x - 1)]) / 2;
            const double gy = (p[size_t((y + 1) * side + x)] - p[size_t((y - 1) * side + x)]) / 2;
            xx += gx * gx;
            yy += gy * gy;
            xy += gx * gy;
        }
    const double root = std::sqrt((xx - yy) * (xx - yy) / 4 + xy * xy);
    const double high = (xx + yy) / 2 + root, low = (xx + yy) / 2 - root;
    return high > 0 && low / high >= kMinCornerness;
}

// Normalised cross-correlation of two patches of the same size.
double correlation(const std::vector<double>& a, const std::vector<double>& b)
{
    const double n = double(a.size());
    double ma = 0, mb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        ma += a[i];
        mb += b[i];
    }
    ma /= n;
    mb /= n;
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double da = a[i] - ma, db = b[i] - mb;
        ab += da * db;
        aa += da * da;
        bb += db * db;
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : -1.0;
}

// Where the left patch lies in the right piece, searched `reach` pixels
// either way of (gx, gy): the best whole position, then the vertex of a
// parabola through its neighbours in each direction.
bool locate(const std::vector<double>& patch, const Grey& right, int gx, int gy, int reach, double& fx, double& fy)
{
    const int side = 2 * reach + 1;
    std::vector<double> scores(size_t(side * side), -2.0);
    std::vector<double> candidate;
    int best = -1;
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            if (!patchAt(right, gx + dx, gy + dy, candidate))
                continue;
            const int k = (dy + reach) * side + dx + reach;
            scores[size_t(k)] = correlation(patch, candidate);
            if (best < 0 || scores[size_t(k)] > scores[size_t(best)])
                best = k;
        }
    if (best < 0 || scores[size_t(best)] < kMinCorrelation)
        return false;
    const int bx = best % side, by = best / side;
    // A best position on the edge of the search is no peak.
    if (bx == 0 || by == 0 || bx == side - 1 || by == side - 1)
        return false;
    auto vertex = [](double m, double c, double p) {
        const double d = m - 2 * c + p;
        return d < 0 ? std::clamp(0.5 * (m - p) / d, -0.5, 0.5) : 0.0;
    };
    const double c = scores[size_t(best)];
    fx = gx + (bx - reach) + vertex(scores[size_t(best - 1)], c, scores[size_t(best + 1)]);
    fy = gy + (by - reach) + vertex(scores[size_t(best - side)], c, scores[size_t(best + side)]);
    return true;
}

struct Match {
    double lx, ly; // continuous point of the left piece
    double rx, ry; // the same point of the right piece
};

// The turn and shift taking right points onto left points (least squares),
// over the matches marked in `use`.
FlatPlacement fitRigid(const std::vector<Match>& m, const std::vector<bool>& use)
{
    double n = 0, lx = 0, ly = 0, rx = 0, ry = 0;
    for (size_t i = 0; i < m.size(); ++i)
        if (use[i]) {
            n += 1;
            lx += m[i].lx;
            ly += m[i].ly;
            rx += m[i].rx;
            ry += m[i].ry;
        }
    lx /= n;
    ly /= n;
    rx /= n;
    ry /= n;
    double cross = 0, dot = 0;
    for (size_t i = 0; i < m.size(); ++i)
        if (use[i]) {
            const double ax = m[i].rx - rx, ay = m[i].ry - ry, bx = m[i].lx - lx, by = m[i].ly - ly;
            dot += ax * bx + ay * by;
            cross += ax * by - ay * bx;
        }
    const double t = std::atan2(cross, dot);
    FlatPlacement p;
    p.angle = t / kDegree;
    p.x = lx - (std::cos(t) * rx - std::sin(t) * ry);
    p.y = ly - (std::sin(t) * rx + std::cos(t) * ry);
    return p;
}

void apply(const FlatPlacement& p, double x, double y, double& ox, double& oy)
{
    const double c = std::cos(p.angle * kDegree), s = std::sin(p.angle * kDegree);
    ox = c * x - s * y + p.x;
    oy = s * x + c * y + p.y;
}

} // namespace

FlatPlacement compose(const FlatPlacement& a, const FlatPlacement& b)
{
    FlatPlacement r;
    r.angle = a.angle + b.angle;
    apply(a, b.x, b.y, r.x, r.y);
    return r;
}

bool refinePair(const PanoImage& left, const PanoImage& right, int overlapX, int overlapY,
                FlatPlacement& rightInLeft)
{
    const double shiftX = double(left.width - overlapX), shiftY = double(overlapY);
    rightInLeft = FlatPlacement{0.0, shiftX, shiftY};
    if (overlapX <= 2 * kHalf + 2 || left.width <= 0 || right.width <= 0)
        return false;
    const Grey l = greyOf(left), r = greyOf(right);
    // The overlap in the left piece: its columns, and the rows both share.
    const int x0 = std::max(0, int(shiftX)), x1 = std::min(left.width, int(shiftX) + right.width);
    const int y0 = std::max(0, int(shiftY)), y1 = std::min(left.height, int(shiftY) + right.height);
    const int margin = kHalf + kFirstReach + 1;
    std::vector<Match> matches;
    std::vector<std::vector<double>> patches;
    std::vector<double> patch;
    for (int y = y0 + margin; y < y1 - margin; y += kRowStep)
        for (int k = 1; k <= 3; ++k) {
            const int x = x0 + (x1 - x0) * k / 4;
            if (x - margin < x0 || x + margin >= x1 || !patchAt(l, x, y, patch) || !placeable(patch))
                continue;
            double fx, fy;
            if (!locate(patch, r, int(x - shiftX), int(y - shiftY), kFirstReach, fx, fy))
                continue;
            // Sample index i is the middle of pixel i: continuous i + 0.5.
            matches.push_back({x + 0.5, y + 0.5, fx + 0.5, fy + 0.5});
            patches.push_back(patch);
        }
    if (int(matches.size()) < kMinPatches)
        return false;
    // Patches that disagree with the fitted turn are dropped, then each
    // patch is searched again close to where the fit puts it.
    std::vector<bool> use(matches.size(), true);
    FlatPlacement fit;
    for (int round = 0; round < 3; ++round) {
        fit = fitRigid(matches, use);
        const FlatPlacement inverse = compose(FlatPlacement{-fit.angle, 0, 0}, FlatPlacement{0, -fit.x, -fit.y});
        std::vector<double> off(matches.size());
        for (size_t i = 0; i < matches.size(); ++i) {
            double px, py;
            apply(inverse, matches[i].lx, matches[i].ly, px, py);
            off[i] = std::hypot(px - matches[i].rx, py - matches[i].ry);
        }
        std::vector<double> sorted = off;
        std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
        const double limit = std::max(1.0, 3.0 * sorted[sorted.size() / 2]);
        for (size_t i = 0; i < matches.size(); ++i)
            use[i] = off[i] <= limit;
        if (std::count(use.begin(), use.end(), true) < kMinPatches)
            return false;
    }
    const FlatPlacement inverse = compose(FlatPlacement{-fit.angle, 0, 0}, FlatPlacement{0, -fit.x, -fit.y});
    std::vector<Match> fine;
    for (size_t i = 0; i < matches.size(); ++i) {
        double px, py, fx, fy;
        apply(inverse, matches[i].lx, matches[i].ly, px, py);
        if (locate(patches[i], r, int(std::lround(px - 0.5)), int(std::lround(py - 0.5)), kSecondReach, fx, fy))
            fine.push_back({matches[i].lx, matches[i].ly, fx + 0.5, fy + 0.5});
    }
    if (int(fine.size()) < kMinPatches)
        return false;
    const FlatPlacement refined = fitRigid(fine, std::vector<bool>(fine.size(), true));
    // The overlap search was right to a few pixels; anything farther is a
    // false fit of a repetitive texture.
    if (!(std::fabs(refined.angle) <= kMaxTurnDegrees) || !(std::fabs(refined.x - shiftX) <= kMaxShift) ||
        !(std::fabs(refined.y - shiftY) <= kMaxShift))
        return false;
    rightInLeft = refined;
    return true;
}

std::vector<FlatPlacement> chainPlacements(const std::vector<FlatPlacement>& pairs,
                                           const std::vector<int>& widths, const std::vector<int>& heights)
{
    std::vector<FlatPlacement> pieces(1);
    for (const FlatPlacement& p : pairs)
        pieces.push_back(compose(pieces.back(), p));
    double mean = 0;
    for (const FlatPlacement& p : pieces)
        mean += p.angle;
    mean /= double(pieces.size());
    // Turned about the first piece's middle.
    const double cx = widths.empty() ? 0.0 : widths[0] / 2.0, cy = heights.empty() ? 0.0 : heights[0] / 2.0;
    const FlatPlacement level =
        compose(FlatPlacement{0, cx, cy}, compose(FlatPlacement{-mean, 0, 0}, FlatPlacement{0, -cx, -cy}));
    for (FlatPlacement& p : pieces)
        p = compose(level, p);
    return pieces;
}

FlatFrame flatFrameFor(const FlatPlacement& placement, int width, int height)
{
    FlatFrame f;
    f.placement = placement;
    f.width = width;
    f.height = height;
    double mx, my;
    apply(placement, width / 2.0, height / 2.0, mx, my);
    f.column = std::isfinite(mx) ? std::round(mx - width / 2.0) : 0.0;
    f.line = std::isfinite(my) ? std::round(my - height / 2.0) : 0.0;
    return f;
}

FlatFrame scaledFlatFrame(const FlatFrame& frame, double factor, int width, int height)
{
    FlatFrame f = frame;
    f.placement.x *= factor;
    f.placement.y *= factor;
    f.column *= factor;
    f.line *= factor;
    f.width = width;
    f.height = height;
    return f;
}

void frameToPiece(const FlatFrame& frame, double x, double y, double& sx, double& sy)
{
    const double t = frame.placement.angle * kDegree;
    const double c = std::cos(t), s = std::sin(t);
    const double qx = frame.column + x + 0.5 - frame.placement.x, qy = frame.line + y + 0.5 - frame.placement.y;
    sx = c * qx + s * qy - 0.5;
    sy = -s * qx + c * qy - 0.5;
}

void flatInnerBox(const FlatFrame& frame, int pieceWidth, int pieceHeight, double box[4])
{
    // The piece's corners in frame samples.
    double x[4], y[4];
    const double corners[4][2] = {{0, 0}, {double(pieceWidth), 0}, {double(pieceWidth), double(pieceHeight)},
                                  {0, double(pieceHeight)}};
    for (int k = 0; k < 4; ++k) {
        apply(frame.placement, corners[k][0], corners[k][1], x[k], y[k]);
        x[k] -= frame.column;
        y[k] -= frame.line;
    }
    box[0] = std::max(x[0], x[3]);
    box[1] = std::max(y[0], y[1]);
    box[2] = std::min(x[1], x[2]);
    box[3] = std::min(y[2], y[3]);
}

bool documentPlacedFlat(const _panoconfig& config) { return config.reservedB == kDocumentPlacedFlat; }

void storeFlatPlacement(tImageProjection& p, const FlatPlacement& placement)
{
    p.vpReserved = placement.x;
    p.extra1 = placement.y;
    p.extra2 = placement.angle;
}

FlatPlacement storedFlatPlacement(const tImageProjection& p)
{
    FlatPlacement placement;
    placement.x = p.vpReserved;
    placement.y = p.extra1;
    placement.angle = p.extra2;
    return placement;
}

std::vector<FlatPlacement> storedDocumentPlacements(const std::vector<InputImage*>& pieces)
{
    std::vector<FlatPlacement> placements;
    for (const InputImage* in : pieces) {
        if (!in)
            return {};
        const FlatPlacement p = storedFlatPlacement(in->projection);
        if (!(std::fabs(p.angle) <= kMaxStoredTurn) || !(std::fabs(p.x) <= kMaxStoredShift) ||
            !(std::fabs(p.y) <= kMaxStoredShift))
            return {};
        placements.push_back(p);
    }
    return placements;
}

} // namespace kvl::singlerow
