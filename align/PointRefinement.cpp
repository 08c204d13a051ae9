#include "align/PointRefinement.h"

#include "align/JamaLU.h"
#include "core/PanoImage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace kvl::ZTMatching {

namespace {

// The patch: (2 kRadius + 1)^2 samples, weighted by a Gaussian so that the
// pixels next to the point count most and the homography's error at the
// patch's rim counts least.
constexpr int kRadius = 6;
constexpr double kSigma = 4.0;
constexpr int kSide = 2 * kRadius + 1;
// Gauss-Newton steps, and the step below which a point has settled.
constexpr int kMaxSteps = 15;
constexpr double kSettled = 1e-3;
// The detector's position is right to about half a pixel of the reduced
// copy; a point that wanders farther has locked onto another feature.
constexpr double kMaxMove = 2.0;
// The weakest direction of the patch's brightness gradient must carry this
// much (squared grey levels per pixel, weighted mean): a patch of sky or
// water with a little noise only wanders.
constexpr double kMinTexture = 9.0;
// But where a pair's photos are soft throughout, fewer than a quarter of its
// points may carry that, and the rest would keep the detector's coarser
// positions: then the quarter with the most texture is fitted, as long as
// it carries this much (noise of a grey level and a half alone gives about
// one).
constexpr double kPairShare = 0.25;
constexpr double kMinSoftTexture = 2.0;
// The two patches must agree this well after the fit (normalised correlation).
constexpr double kMinCorrelation = 0.9;
// The exposure ratio of two photos of one row stays well inside this.
constexpr double kMinGain = 0.25, kMaxGain = 4.0;
// A pair needs this many points for its homography.
constexpr int32_t kMinPoints = 8;

using Homography = std::array<double, 9>;

// Coordinates moved to their mean and scaled to a mean distance of sqrt 2,
// so the homography's equations are well conditioned.
struct Normaliser {
    double mx = 0.0, my = 0.0, s = 1.0;
};

template <class Get>
Normaliser normaliser(int32_t n, Get get)
{
    Normaliser t;
    for (int32_t i = 0; i < n; ++i) {
        const auto [x, y] = get(i);
        t.mx += x;
        t.my += y;
    }
    t.mx /= n;
    t.my /= n;
    double d = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const auto [x, y] = get(i);
        d += std::hypot(x - t.mx, y - t.my);
    }
    d /= n;
    t.s = d > 0.0 ? std::sqrt(2.0) / d : 1.0;
    return t;
}

// The pair's homography from first to second by least squares (h33 = 1) in
// normalised coordinates; false when the points do not determine it.
bool fitHomography(const std::vector<_ControlPointPair>& p, int32_t n, Normaliser& a, Normaliser& b, Homography& h)
{
    a = normaliser(n, [&](int32_t i) { return std::pair{p[size_t(i)].x1, p[size_t(i)].y1}; });
    b = normaliser(n, [&](int32_t i) { return std::pair{p[size_t(i)].x2, p[size_t(i)].y2}; });
    TNT::Array2D<double> m(8, 8, 0.0);
    TNT::Array1D<double> r(8, 0.0);
    auto add = [&](const double (&row)[8], double value) {
        for (int i = 0; i < 8; ++i) {
            r[i] += row[i] * value;
            for (int j = 0; j < 8; ++j)
                m[i][j] += row[i] * row[j];
        }
    };
    for (int32_t i = 0; i < n; ++i) {
        const _ControlPointPair& c = p[size_t(i)];
        const double x = (c.x1 - a.mx) * a.s, y = (c.y1 - a.my) * a.s;
        const double u = (c.x2 - b.mx) * b.s, v = (c.y2 - b.my) * b.s;
        add({x, y, 1.0, 0.0, 0.0, 0.0, -x * u, -y * u}, u);
        add({0.0, 0.0, 0.0, x, y, 1.0, -x * v, -y * v}, v);
    }
    JAMA::LU<double> lu(m);
    if (!lu.isNonsingular())
        return false;
    const TNT::Array1D<double> s = lu.solve(r);
    if (s.dim() != 8)
        return false;
    for (int i = 0; i < 8; ++i) {
        if (!std::isfinite(s[i]))
            return false;
        h[size_t(i)] = s[i];
    }
    h[8] = 1.0;
    return true;
}

struct PairMap {
    Normaliser a, b;
    Homography h;

    // Where (x, y) of the first photo lands in the second; false behind the
    // homography's horizon.
    bool map(double x, double y, double& u, double& v) const
    {
        const double nx = (x - a.mx) * a.s, ny = (y - a.my) * a.s;
        const double w = h[6] * nx + h[7] * ny + h[8];
        if (!(std::fabs(w) > 1e-9))
            return false;
        u = (h[0] * nx + h[1] * ny + h[2]) / w / b.s + b.mx;
        v = (h[3] * nx + h[4] * ny + h[5]) / w / b.s + b.my;
        return std::isfinite(u) && std::isfinite(v);
    }
};

// Solves the 4 x 4 system a x = b by elimination with partial pivoting;
// false when it is singular.
bool solve4(double (&a)[4][4], double (&b)[4], double (&x)[4])
{
    constexpr int n = 4;
    for (int c = 0; c < n; ++c) {
        int pivot = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c]))
                pivot = r;
        if (!(std::fabs(a[pivot][c]) > 1e-12))
            return false;
        std::swap(a[c], a[pivot]);
        std::swap(b[c], b[pivot]);
        for (int r = c + 1; r < n; ++r) {
            const double f = a[r][c] / a[c][c];
            for (int k = c; k < n; ++k)
                a[r][k] -= f * a[c][k];
            b[r] -= f * b[c];
        }
    }
    for (int r = n - 1; r >= 0; --r) {
        double s = b[r];
        for (int k = r + 1; k < n; ++k)
            s -= a[r][k] * x[k];
        x[r] = s / a[r][r];
    }
    return true;
}

struct Patch {
    std::array<double, kSide * kSide> weight;
    double total = 0.0;
    Patch()
    {
        for (int j = -kRadius; j <= kRadius; ++j)
            for (int i = -kRadius; i <= kRadius; ++i) {
                const size_t k = size_t((j + kRadius) * kSide + i + kRadius);
                weight[k] = std::exp(-double(i * i + j * j) / (2.0 * kSigma * kSigma));
                total += weight[k];
            }
    }
};

const Patch& patch()
{
    static const Patch p;
    return p;
}

// What the fit of one point starts from: the homography's local warp at the
// point (one step in the first photo is J times one step in the second), the
// first photo's patch and how much texture it holds.
struct PointPatch {
    double jxx = 1.0, jxy = 0.0, jyx = 0.0, jyy = 1.0;
    std::array<double, kSide * kSide> t;
    double weakest = 0.0;
};

// False where the point cannot be fitted: its patch leaves the first photo or
// holds pixels without data, or the warp there is no near-similarity.
bool preparePatch(const _ControlPointPair& c, const PairMap& pair, const GreyPlane& first, PointPatch& p)
{
    const auto& w = patch().weight;
    const double reach = kRadius + 1.0;
    if (!first.holds(c.x1, c.y1, reach))
        return false;
    // The homography's local warp at the point: one step in the first photo
    // is J times one step in the second.
    double u0, v0, ux, vx, uy, vy;
    if (!pair.map(c.x1 + 1.0, c.y1, ux, vx) || !pair.map(c.x1 - 1.0, c.y1, u0, v0))
        return false;
    const double jxx = (ux - u0) / 2.0, jyx = (vx - v0) / 2.0;
    if (!pair.map(c.x1, c.y1 + 1.0, uy, vy) || !pair.map(c.x1, c.y1 - 1.0, u0, v0))
        return false;
    const double jxy = (uy - u0) / 2.0, jyy = (vy - v0) / 2.0;
    const double det = jxx * jyy - jxy * jyx;
    if (!(det > 0.5 && det < 2.0))
        return false;
    p.jxx = jxx;
    p.jxy = jxy;
    p.jyx = jyx;
    p.jyy = jyy;

    auto& t = p.t;
    double sxx = 0.0, syy = 0.0, sxy = 0.0, sw = 0.0;
    for (int j = -kRadius; j <= kRadius; ++j)
        for (int i = -kRadius; i <= kRadius; ++i) {
            const size_t k = size_t((j + kRadius) * kSide + i + kRadius);
            const double x = c.x1 + i, y = c.y1 + j;
            t[k] = first.at(x, y);
            const double gx = (first.at(x + 1.0, y) - first.at(x - 1.0, y)) / 2.0;
            const double gy = (first.at(x, y + 1.0) - first.at(x, y - 1.0)) / 2.0;
            if (!std::isfinite(t[k]) || !std::isfinite(gx) || !std::isfinite(gy))
                return false;
            sxx += w[k] * gx * gx;
            syy += w[k] * gy * gy;
            sxy += w[k] * gx * gy;
            sw += w[k];
        }
    const double tr = (sxx + syy) / sw, dt = (sxx * syy - sxy * sxy) / (sw * sw);
    p.weakest = tr / 2.0 - std::sqrt(std::max(0.0, tr * tr / 4.0 - dt));
    return true;
}

// Moves the point's second position to where the second photo's pixels
// match the patch; false when it keeps its position.
bool fitPatch(_ControlPointPair& c, const PointPatch& p, const GreyPlane& second)
{
    const auto& w = patch().weight;
    const double sw = patch().total;
    const auto& t = p.t;
    const double jxx = p.jxx, jxy = p.jxy, jyx = p.jyx, jyy = p.jyy;
    const double reachB = kRadius * (std::fabs(jxx) + std::fabs(jxy) + std::fabs(jyx) + std::fabs(jyy)) + kMaxMove + 2.0;
    double dx = 0.0, dy = 0.0, gain = 1.0, offset = 0.0;
    std::array<double, kSide * kSide> s;
    bool settled = false;
    for (int step = 0; step < kMaxSteps && !settled; ++step) {
        const double px = c.x2 + dx, py = c.y2 + dy;
        if (!second.holds(px, py, reachB))
            return false;
        double m[4][4] = {}, rhs[4] = {};
        for (int j = -kRadius; j <= kRadius; ++j)
            for (int i = -kRadius; i <= kRadius; ++i) {
                const size_t k = size_t((j + kRadius) * kSide + i + kRadius);
                const double x = px + jxx * i + jxy * j, y = py + jyx * i + jyy * j;
                const double v = second.at(x, y);
                const double gx = (second.at(x + 1.0, y) - second.at(x - 1.0, y)) / 2.0;
                const double gy = (second.at(x, y + 1.0) - second.at(x, y - 1.0)) / 2.0;
                if (!std::isfinite(v) || !std::isfinite(gx) || !std::isfinite(gy))
                    return false;
                s[k] = v;
                const double row[4] = {gain * gx, gain * gy, v, 1.0};
                const double r = t[k] - (gain * v + offset);
                for (int a = 0; a < 4; ++a) {
                    rhs[a] += w[k] * row[a] * r;
                    for (int b = 0; b < 4; ++b)
                        m[a][b] += w[k] * row[a] * row[b];
                }
            }
        double delta[4];
        if (!solve4(m, rhs, delta))
            return false;
        dx += delta[0];
        dy += delta[1];
        gain += delta[2];
        offset += delta[3];
        if (!std::isfinite(dx) || !std::isfinite(dy) || std::hypot(dx, dy) > kMaxMove || gain < kMinGain ||
            gain > kMaxGain)
            return false;
        settled = std::hypot(delta[0], delta[1]) < kSettled;
    }
    if (!settled)
        return false;

    // The patches' agreement at the last samples taken.
    double mt = 0.0, ms = 0.0;
    for (size_t k = 0; k < t.size(); ++k) {
        mt += w[k] * t[k];
        ms += w[k] * s[k];
    }
    mt /= sw;
    ms /= sw;
    double ct = 0.0, cs = 0.0, cts = 0.0;
    for (size_t k = 0; k < t.size(); ++k) {
        ct += w[k] * (t[k] - mt) * (t[k] - mt);
        cs += w[k] * (s[k] - ms) * (s[k] - ms);
        cts += w[k] * (t[k] - mt) * (s[k] - ms);
    }
    if (!(ct > 0.0 && cs > 0.0) || cts / std::sqrt(ct * cs) < kMinCorrelation)
        return false;
    c.x2 += dx;
    c.y2 += dy;
    return true;
}

// The texture a point of this pair needs to be fitted, from the texture of
// each of its points (negative where a point cannot be fitted).
double pairGate(std::vector<double> texture)
{
    if (texture.empty())
        return kMinTexture;
    const size_t k = std::min(texture.size() - 1, size_t(double(texture.size()) * (1.0 - kPairShare)));
    std::nth_element(texture.begin(), texture.begin() + std::ptrdiff_t(k), texture.end());
    return std::clamp(texture[k], kMinSoftTexture, kMinTexture);
}

} // namespace

bool GreyPlane::holds(double x, double y, double margin) const
{
    return x - margin >= left && y - margin >= top && x + margin <= left + width - 1 &&
           y + margin <= top + height - 1;
}

float GreyPlane::at(double x, double y) const
{
    x -= left;
    y -= top;
    const int x0 = std::min(int(x), width - 2), y0 = std::min(int(y), height - 2);
    const float fx = float(x - x0), fy = float(y - y0);
    const float* p = values.data() + size_t(y0) * size_t(width) + size_t(x0);
    const float top = p[0] + (p[1] - p[0]) * fx;
    const float bottom = p[width] + (p[width + 1] - p[width]) * fx;
    return top + (bottom - top) * fy;
}

GreyPlane greyPlaneOf(const PanoImage& image, int left, int top, int right, int bottom)
{
    GreyPlane g;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, image.width);
    bottom = std::min(bottom, image.height);
    if ((image.bytesPerPixel != 4 && image.bytesPerPixel != 8) || right - left < 2 || bottom - top < 2 ||
        !image.rows)
        return g;
    g.left = left;
    g.top = top;
    g.width = right - left;
    g.height = bottom - top;
    g.values.resize(size_t(g.width) * size_t(g.height));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int y = 0; y < g.height; ++y) {
        float* out = g.values.data() + size_t(y) * size_t(g.width);
        if (image.bytesPerPixel == 4) {
            const uint8_t* p = image.rows[top + y] + 4 * size_t(left);
            for (int x = 0; x < g.width; ++x, p += 4)
                out[x] = p[3] == 255 ? nan : float(int(p[0]) + int(p[1]) + int(p[2])) / 3.0f;
        } else {
            const uint16_t* p = reinterpret_cast<const uint16_t*>(image.rows[top + y]) + 4 * size_t(left);
            for (int x = 0; x < g.width; ++x, p += 4)
                out[x] = p[3] == 65535 ? nan : float(int(p[0]) + int(p[1]) + int(p[2])) / 768.0f;
        }
    }
    return g;
}

int32_t refinePairPoints(std::vector<_ControlPointPair>& points, int32_t count, const GreyPlane& first,
                         const GreyPlane& second)
{
    const int32_t n = std::min(count, int32_t(points.size()));
    if (n < kMinPoints || first.width < 2 || second.width < 2)
        return 0;
    PairMap pair;
    if (!fitHomography(points, n, pair.a, pair.b, pair.h))
        return 0;
    std::vector<double> texture(size_t(n), -1.0);
    PointPatch p;
    for (int32_t i = 0; i < n; ++i)
        if (preparePatch(points[size_t(i)], pair, first, p))
            texture[size_t(i)] = p.weakest;
    const double gate = pairGate(texture);
    int32_t moved = 0;
    for (int32_t i = 0; i < n; ++i)
        if (texture[size_t(i)] >= gate && preparePatch(points[size_t(i)], pair, first, p) &&
            fitPatch(points[size_t(i)], p, second))
            ++moved;
    return moved;
}

} // namespace kvl::ZTMatching
