#include "core/ImagePicking.h"

#include "core/ImageProjection.h"
#include "render/Mapper.h"

#include <algorithm>
#include <cmath>

namespace kvl {

void rankPairings(double s1, double s2, double c1, double c2, double (&angles)[4]);

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kRadToDeg = 180.0 / kPi;
// Radius a hit must beat in getImageAt; any real normalised radius is smaller.
constexpr double kNoHitRadius = 1000.0;
// Below this, a quadratic's leading term is treated as degenerate.
constexpr double kDegenerate = 1e-5;
// Distance under which a drag orientation counts as exact.
constexpr double kExactDistance = 1e-4;
// Marks a candidate sine or cosine that the quadratic could not produce.
constexpr double kNoCandidate = -10.0;

bool inside(const tImageDimension& dim, const _t2DR& p)
{
    return p.x >= 0.0 && p.x < dim.width && p.y >= 0.0 && p.y < dim.height && p.r >= 0.0;
}

// Maps a direction into the image of an inverse mapper whose start is
// direction space.
bool mapDirection(const ZTRenderer::Mapper& mapper, const tP4D& d, _t2DR& p)
{
    p = {d.x, d.y, d.z};
    return mapper.inverseTransform(p);
}

ZTRenderer::Mapper directionMapper(tImageProjection& projection, const tImageDimension& dim, bool withLens)
{
    return ZTRenderer::Mapper(true, projection.getInverseMapping(dim, 0.0, withLens), ZTRenderer::mappingTransform());
}

void keyDirections(tImageProjection& projection, const tImageDimension& dim, tP4D (&d)[9])
{
    projection.getVertices(dim, d[0], d[1], d[2], d[3]);
    projection.getEdgeMiddles(dim, d[4], d[5], d[6], d[7]);
    projection.getImgCenter(dim, d[8]);
}

struct Roots {
    double first;
    double second;
};

double candidate(double v)
{
    v = std::clamp(v, -1.0, 1.0);
    return std::isnan(v) ? kNoCandidate : v;
}

// Roots of A t^2 + B t + C; without two real roots the second is the vertex
// and the first the caller's substitute.
Roots solveQuadratic(double A, double B, double C, double substitute)
{
    const double D = B * B - 4.0 * A * C;
    if (D <= 0.0)
        return {candidate(substitute), candidate(-B / (2.0 * A))};
    const double r = std::sqrt(D);
    return {candidate((-B - r) / (2.0 * A)), candidate((r - B) / (2.0 * A))};
}

struct AngleStage {
    Roots sine;
    Roots cosine;
    // Angles of the four sine-cosine pairings, best first: [0] and [1] are the
    // best and second-best of findAngles.
    double angles[4];
};

// Angle t with cos t * q + sin t * p = target, from sine and cosine
// quadratics; the substitute stands in for a missing first sine root.
AngleStage solveAngle(double q, double p, double target, double sineSubstitute)
{
    AngleStage st;
    const double E = q * q + p * p;
    if (E < kDegenerate) {
        st.sine = {1.0, 1.0};
        st.cosine = {1.0, 1.0};
    } else {
        st.sine = solveQuadratic(E, -2.0 * target * p, target * target - q * q, sineSubstitute);
        st.cosine = solveQuadratic(E, -2.0 * target * q, target * target - p * p, st.sine.first);
    }
    rankPairings(st.sine.second, st.sine.first, st.cosine.second, st.cosine.first, st.angles);
    return st;
}

tP4D rotateYX(double yawRad, double pitchRad, const tP4D& d)
{
    const tmatrix4x4 r = VirtualCamera::getWorldTransform(nullptr, yawRad, pitchRad, 0.0);
    tP4D v{d.x, d.y, d.z, 0.0};
    return r * v;
}
} // namespace

// The four pairings of two candidate sines with two candidate cosines, as
// angles ordered by |sin^2 + cos^2 - 1| (stable, so ties keep this order).
void rankPairings(double s1, double s2, double c1, double c2, double (&angles)[4])
{
    const double pairs[4][2] = {{s1, c2}, {s2, c1}, {s1, c1}, {s2, c2}};
    double score[4];
    int order[4] = {0, 1, 2, 3};
    for (int i = 0; i < 4; ++i)
        score[i] = std::fabs(pairs[i][0] * pairs[i][0] + pairs[i][1] * pairs[i][1] - 1.0);
    std::stable_sort(order, order + 4, [&](int a, int b) { return score[a] < score[b]; });
    for (int i = 0; i < 4; ++i)
        angles[i] = std::atan2(pairs[order[i]][0], pairs[order[i]][1]);
}

double findAngles(double s1, double s2, double c1, double c2, double* best, double* second)
{
    double angles[4];
    rankPairings(s1, s2, c1, c2, angles);
    *best = angles[0];
    *second = angles[1];
    return *second;
}

int VirtualCamera::getImageAt(const std::vector<PickableImage>& images, int x, int y, double* u, double* v,
                              double* uNoLens, double* vNoLens, int width, int height, bool, bool) const
{
    ZTRenderer::Mapper mapper(true, ZTRenderer::mappingTransform(), getViewMapping(width, height));
    int found = -1;
    double bestRadius = kNoHitRadius;
    _t2DR withLens{-1.0, -1.0, 0.0}, withoutLens{0.0, 0.0, 0.0};
    for (size_t i = 0; i < images.size(); ++i) {
        const PickableImage& image = images[i];
        if (!image.projection)
            continue;
        mapper.setInverseSource(image.projection->getInverseMapping(image.dimension, 0.0, true));
        _t2DR p{double(x), double(y), 0.0};
        if (!mapper.inverseTransform(p) || !inside(image.dimension, p))
            continue;
        mapper.setInverseSource(image.projection->getInverseMapping(image.dimension, 0.0, false));
        _t2DR plain{double(x), double(y), 0.0};
        mapper.inverseTransform(plain);
        if (image.selected) {
            found = int(i);
            withLens = p;
            withoutLens = plain;
            break;
        }
        if (p.r < bestRadius) {
            bestRadius = p.r;
            found = int(i);
            withLens = p;
            withoutLens = plain;
        }
    }
    *u = withLens.x;
    *v = withLens.y;
    *uNoLens = withoutLens.x;
    *vNoLens = withoutLens.y;
    return found;
}

bool VirtualCamera::hitsImage(const PickableImage* image, const tP4D& direction, double& u, double& v)
{
    if (!image || !image->projection)
        return false;
    const ZTRenderer::Mapper mapper = directionMapper(*image->projection, image->dimension, true);
    _t2DR p;
    const bool ok = mapDirection(mapper, direction, p);
    u = p.x;
    v = p.y;
    return ok && inside(image->dimension, p);
}

bool VirtualCamera::hitsImageNearly(const tImageDimension& dim, const ZTRenderer::Mapper& mapper,
                                    const tP4D& direction, double marginDeg)
{
    auto hits = [&](const tP4D& d) {
        _t2DR p;
        return mapDirection(mapper, d, p) && inside(dim, p);
    };
    if (marginDeg == 0.0)
        return hits(direction);
    const double m = marginDeg * kDegToRad;
    // The probes turn about the world axes: diagonals first, then the axes.
    const double probes[9][2] = {{0, 0}, {m, m}, {m, -m}, {-m, m}, {-m, -m}, {m, 0}, {-m, 0}, {0, m}, {0, -m}};
    for (const auto& probe : probes)
        if (hits(rotateYX(probe[0], probe[1], direction)))
            return true;
    return false;
}

bool VirtualCamera::hasOverlaps(const PickableImage* a, const std::vector<PickableImage>& list, double marginDeg)
{
    if (!a || !a->projection || list.empty())
        return false;
    tP4D keysA[9];
    keyDirections(*a->projection, a->dimension, keysA);
    const ZTRenderer::Mapper intoA = directionMapper(*a->projection, a->dimension, true);
    for (const PickableImage& b : list) {
        if (!b.projection)
            continue;
        const ZTRenderer::Mapper intoB = directionMapper(*b.projection, b.dimension, true);
        for (const tP4D& d : keysA)
            if (hitsImageNearly(b.dimension, intoB, d, marginDeg))
                return true;
        tP4D keysB[9];
        keyDirections(*b.projection, b.dimension, keysB);
        for (const tP4D& d : keysB)
            if (hitsImageNearly(a->dimension, intoA, d, marginDeg))
                return true;
    }
    return false;
}

void VirtualCamera::imageAngles(const PickableImage* image, tP4D a, tP4D b, double* yaw, double* pitch)
{
    if (!image || !image->projection)
        return;
    const tImageProjection& proj = *image->projection;
    const tmatrix4x4 m0 = proj.orientationMatrix(0.0, 0.0, proj.roll * kDegToRad, true);
    a.w = 0.0;
    tP4D w = m0 * a;
    const double wl = length3(w), bl = length3(b);
    if (!(wl > 0.0) || !(bl > 0.0)) {
        *yaw = proj.yaw;
        *pitch = proj.pitch;
        return;
    }
    w = {w.x / wl, w.y / wl, w.z / wl, 0.0};
    const tP4D bn{b.x / bl, b.y / bl, b.z / bl, 0.0};

    // Pitch: cos p w.y - sin p w.z = b.y. The squared quadratics lose the
    // signs: a sine and a cosine of different angles can pair up just as well
    // as the right ones (every pairing scores 0 when |s| and |c| complement
    // each other). The two best pairings come first; the other two follow, so
    // that the distance test below can still find the exact orientation.
    const AngleStage pitchStage = solveAngle(w.y, -w.z, bn.y, kNoCandidate);

    // Yaw for each pitch: cos y v.x + sin y v.z = b.x with v = Rx(p) w.
    struct Combo {
        double yaw, pitch;
    };
    Combo combos[16];
    int count = 0;
    double substitute = pitchStage.cosine.first;
    double yaws[4][4];
    for (int i = 0; i < 4; ++i) {
        const double p = std::clamp(pitchStage.angles[i], -kPi / 2, kPi / 2);
        const tP4D v = rotateYX(0.0, p, w);
        const AngleStage yawStage = solveAngle(v.x, v.z, bn.x, substitute);
        substitute = yawStage.cosine.first;
        for (int j = 0; j < 4; ++j)
            yaws[i][j] = yawStage.angles[j];
    }
    // The best two yaws of the best two pitches in their usual order, then
    // every other pairing.
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            combos[count++] = {yaws[i][j], std::clamp(pitchStage.angles[i], -kPi / 2, kPi / 2)};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (i >= 2 || j >= 2)
                combos[count++] = {yaws[i][j], std::clamp(pitchStage.angles[i], -kPi / 2, kPi / 2)};

    double chosenYaw = 0.0, chosenPitch = 0.0;
    bool chosen = false;
    double bestChange = 360.0;
    double nearest = -1.0, nearestYaw = 0.0, nearestPitch = 0.0;
    for (int k = 0; k < count; ++k) {
        const Combo& c = combos[k];
        const tP4D r = rotateYX(c.yaw, c.pitch, w);
        const double dist = std::sqrt((r.x - bn.x) * (r.x - bn.x) + (r.y - bn.y) * (r.y - bn.y) +
                                      (r.z - bn.z) * (r.z - bn.z));
        if (dist < kExactDistance) {
            const double change =
                std::fabs(c.yaw * kRadToDeg - proj.yaw) + std::fabs(c.pitch * kRadToDeg - proj.pitch);
            if (change < bestChange) {
                bestChange = change;
                chosenYaw = c.yaw;
                chosenPitch = c.pitch;
                chosen = true;
            }
        }
        if (nearest < 0.0 || dist < nearest) {
            nearest = dist;
            nearestYaw = c.yaw;
            nearestPitch = c.pitch;
        }
    }
    double outYaw, outPitch;
    if (chosen) {
        outYaw = chosenYaw * kRadToDeg;
        outPitch = chosenPitch * kRadToDeg;
    } else if (nearest < 1.0) {
        outYaw = nearestYaw * kRadToDeg;
        outPitch = nearestPitch * kRadToDeg;
    } else {
        outYaw = proj.yaw;
        outPitch = proj.pitch;
    }
    outPitch = std::clamp(outPitch, -90.0, 90.0);
    outYaw = std::fmod(outYaw, 360.0);
    if (outYaw < 0.0)
        outYaw += 360.0;
    if (outYaw >= 360.0)
        outYaw = 0.0;
    *yaw = outYaw;
    *pitch = outPitch;
}

} // namespace kvl
