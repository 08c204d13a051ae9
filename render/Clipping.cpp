#include "render/Clipping.h"

#include "core/ImageDistortion.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace kvl::ZTRenderer {

namespace {
constexpr double kTwoPi = 2.0 * kPi;
// Start of the perspective method's source box; also the bound every box
// coordinate is clamped to before it becomes an int, so that a point mapped
// near infinity cannot overflow the conversion.
constexpr double kBoxLimit = 1073741824.0;
// Vertices this close to a plane count on neither side of it.
constexpr double kOnPlane = 0.001;
// Crossing parameter below which an edge counts as parallel to the plane.
constexpr double kParallel = 0.0001;
// Fan pieces whose doubled area in direction space is this small are dropped.
constexpr double kDegenerateArea = 1e-7;
// Seam crossings whose unwrapped pans are this close take the tilt of the
// point on the pan-0 side.
constexpr double kSeamPanEpsilon = 1e-5;

inline int truncated(double v) { return int(std::clamp(v, -kBoxLimit, kBoxLimit)); }

// An integer box built from doubles: a bound moves when a coordinate lies
// beyond it, to that coordinate truncated toward zero.
struct IntBox {
    int minX, minY, maxX, maxY;

    void extend(double x, double y)
    {
        if (x < minX)
            minX = truncated(x);
        if (x > maxX)
            maxX = truncated(x);
        if (y < minY)
            minY = truncated(y);
        if (y > maxY)
            maxY = truncated(y);
    }

    bool misses(const _trect& area) const
    {
        return minX > area.right || maxX < area.left || minY > area.bottom || maxY < area.top;
    }

    // One pixel more on every side that lies inside the area, the area's own
    // edge where the box reaches it.
    _trect grownWithin(const _trect& area) const
    {
        return {minX <= area.left ? area.left : minX - 1, minY <= area.top ? area.top : minY - 1,
                maxX >= area.right ? area.right : maxX + 1, maxY >= area.bottom ? area.bottom : maxY + 1};
    }
};

struct AngleBox {
    double minPan = kTwoPi, minTilt = kPi / 2.0, maxPan = 0.0, maxTilt = -kPi / 2.0;

    void extend(double pan, double tilt)
    {
        minPan = std::min(minPan, pan);
        maxPan = std::max(maxPan, pan);
        extendTilt(tilt);
    }
    void extendTilt(double tilt)
    {
        minTilt = std::min(minTilt, tilt);
        maxTilt = std::max(maxTilt, tilt);
    }
};

inline bool insideArea(const _t2DR& p, const _trect& area)
{
    return area.left <= p.x && p.x < area.right && area.top <= p.y && p.y < area.bottom;
}

inline _t2DR lerp(const _t2DR& s, const _t2DR& e, double t)
{
    return {s.x + t * (e.x - s.x), s.y + t * (e.y - s.y), s.r + t * (e.r - s.r)};
}

inline double crossLength(const _t2DR& o, const _t2DR& a, const _t2DR& b)
{
    const double ax = a.x - o.x, ay = a.y - o.y, az = a.r - o.r;
    const double bx = b.x - o.x, by = b.y - o.y, bz = b.r - o.r;
    const double cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
    return std::sqrt(cx * cx + cy * cy + cz * cz);
}

} // namespace

Clipping::Clipping(const mappingTransform& source, const mappingTransform& target, bool wholeArea)
    : mapper(false, source, target), wholeArea(wholeArea)
{
    if (target.type != kTransformRectilinear)
        return;
    // The frustum through the camera centre and the output's edges, in the
    // frame the target's matrix expects its directions.
    const double h = std::atan(target.width / (2.0 * target.focal));
    const double v = std::atan(std::tan(h) * target.height / target.width);
    planes = {{0.0, 0.0, 1.0, -target.tiltMin},
              {std::cos(h), 0.0, std::sin(h), 0.0},
              {-std::cos(h), 0.0, std::sin(h), 0.0},
              {0.0, std::cos(v), std::sin(v), 0.0},
              {0.0, -std::cos(v), std::sin(v), 0.0}};
}

void Clipping::boundingBox(std::vector<_t2DR>& outline, const _trect& area, std::vector<_trect>& rects,
                           LineDrawer*)
{
    if (wholeArea) {
        rects.push_back(area);
        return;
    }
    const tTransformType t = mapper.forwardTo.type;
    if (t == kTransformDirection || t == kTransformFlat)
        flatBox(outline, area, rects);
    else if (t == kTransformRectilinear)
        planarBox(outline, area, rects);
    else
        angleBox(outline, area, rects);
}

void Clipping::flatBox(std::vector<_t2DR>& outline, const _trect& area, std::vector<_trect>& rects)
{
    if (outline.empty())
        return;
    IntBox box{area.right + 1, area.bottom + 1, area.left - 1, area.top - 1};
    for (_t2DR& p : outline) {
        mapper.transform(p);
        box.extend(p.x, p.y);
    }
    if (box.misses(area))
        return;
    // Right and bottom are exclusive: the column and row of the largest
    // mapped point belong to the image, so they end one further.
    rects.push_back({std::max(box.minX, area.left), std::max(box.minY, area.top),
                     box.maxX >= area.right ? area.right : box.maxX + 1,
                     box.maxY >= area.bottom ? area.bottom : box.maxY + 1});
}

void Clipping::project(_tTriangle::Vertex& v) const
{
    v.projected = v.direction;
    v.visible = mapper.transform(v.projected);
}

void Clipping::planarBox(std::vector<_t2DR>& outline, const _trect& area, std::vector<_trect>& rects)
{
    mappingTransform& from = mapper.forwardFrom;
    mappingTransform& to = mapper.forwardTo;
    const int limit = int(kBoxLimit);
    IntBox src{limit, limit, -limit, -limit};
    for (_t2DR& p : outline) {
        if (from.distortion)
            from.distortion->applyDistortionAndLensType(p.x, p.y, from, false);
        src.extend(p.x, p.y);
    }
    const double midX = src.minX + (src.maxX - src.minX) * 0.5;
    const double midY = src.minY + (src.maxY - src.minY) * 0.5;
    // The inner point is the centre of the box, so that the eight triangles
    // of a curved source tile the box exactly.
    const double grid[9][2] = {{double(src.minX), double(src.minY)}, {double(src.maxX), double(src.minY)},
                               {double(src.maxX), double(src.maxY)}, {double(src.minX), double(src.maxY)},
                               {midX, midY},
                               {midX, double(src.minY)}, {double(src.maxX), midY},
                               {midX, double(src.maxY)}, {double(src.minX), midY}};

    // Grid points to directions: no lens (the outline is already ideal) and
    // the direction rule as the target.
    ZTRegistration::ImageDistortion* const lens = from.distortion;
    const tTransformType targetType = to.type;
    from.distortion = nullptr;
    to.type = kTransformDirection;
    _tTriangle::Vertex vs[9];
    for (int i = 0; i < 9; ++i) {
        vs[i].direction = {grid[i][0], grid[i][1], 0.0};
        mapper.transform(vs[i].direction);
    }
    // Directions to output pixels: the direction rule as the source.
    to.type = targetType;
    const tTransformType sourceType = from.type;
    from.type = kTransformDirection;
    for (auto& v : vs)
        project(v);

    enum { V1, V2, V3, V4, C, M1, M2, M3, M4 };
    static const int kTwo[2][3] = {{V1, V2, V3}, {V3, V4, V1}};
    static const int kEight[8][3] = {{V1, M1, C}, {C, M4, V1}, {M1, V2, M2}, {M2, C, M1},
                                     {C, M2, V3}, {V3, M3, C}, {M4, C, M3}, {M3, V4, M4}};
    const bool flatImage = sourceType == kTransformRectilinear && (!lens || !isFisheyeLens(lens->lensType));
    std::vector<_tTriangle> pieces;
    const int count = flatImage ? 2 : 8;
    for (int i = 0; i < count; ++i) {
        const int* idx = flatImage ? kTwo[i] : kEight[i];
        culling({{vs[idx[0]], vs[idx[1]], vs[idx[2]]}}, pieces, area);
    }

    IntBox out{area.right, area.bottom, area.left, area.top};
    for (const _tTriangle& t : pieces)
        for (const auto& v : t.v)
            out.extend(v.projected.x, v.projected.y);
    from.distortion = lens;
    from.type = sourceType;

    if (pieces.empty() || out.misses(area))
        return;
    rects.push_back(out.grownWithin(area));
}

void Clipping::culling(_tTriangle triangle, std::vector<_tTriangle>& out, const _trect& area)
{
    const auto& tv = triangle.v;
    if (!tv[0].visible && !tv[1].visible && !tv[2].visible)
        return;
    if (tv[0].visible && tv[1].visible && tv[2].visible && insideArea(tv[0].projected, area) &&
        insideArea(tv[1].projected, area) && insideArea(tv[2].projected, area)) {
        out.push_back(triangle);
        return;
    }

    std::vector<_t2DR> polygon = {tv[0].direction, tv[1].direction, tv[2].direction};
    bool clipped = false;
    for (const Plane& plane : planes) {
        try {
            std::vector<double> dist(polygon.size());
            int above = 0, below = 0;
            for (size_t i = 0; i < polygon.size(); ++i) {
                dist[i] = plane.distance(polygon[i]);
                above += dist[i] > kOnPlane;
                below += dist[i] < -kOnPlane;
            }
            if (above == 0 || below == 0)
                continue;
            std::vector<_t2DR> next;
            next.reserve(polygon.size() + 2);
            const size_t n = polygon.size();
            for (size_t i = 0; i < n; ++i) {
                const _t2DR& s = polygon[i];
                const _t2DR& e = polygon[(i + 1) % n];
                const double d1 = dist[i], d2 = dist[(i + 1) % n];
                const double t = std::fabs(d1 - d2) <= kParallel ? 0.0 : d1 / (d1 - d2);
                if (d1 < 0.0 && d2 < 0.0)
                    continue;
                if (d1 > 0.0 && d2 > 0.0) {
                    next.push_back(e);
                } else if (d1 > 0.0 && d2 < 0.0) {
                    next.push_back(lerp(s, e, t));
                } else {
                    next.push_back(lerp(s, e, t));
                    next.push_back(e);
                }
            }
            polygon.swap(next);
            clipped = true;
        } catch (const std::bad_alloc&) {
            // Clipping is an optimisation: a plane that cannot be applied is skipped.
        }
    }

    std::vector<_tTriangle> pieces;
    if (!clipped) {
        pieces.push_back(triangle);
    } else if (polygon.size() >= 2) {
        const size_t n = polygon.size();
        for (size_t i = 1; i < n; ++i) {
            const _t2DR& q0 = polygon[0];
            const _t2DR& qa = polygon[i];
            const _t2DR& qb = polygon[(i + 1) % n];
            if (crossLength(q0, qa, qb) <= kDegenerateArea)
                continue;
            _tTriangle piece;
            piece.v[0].direction = q0;
            piece.v[1].direction = qa;
            piece.v[2].direction = qb;
            for (auto& v : piece.v)
                project(v);
            pieces.push_back(piece);
        }
    }

    for (const _tTriangle& piece : pieces) {
        const auto& pv = piece.v;
        bool keep = insideArea(pv[0].projected, area) || insideArea(pv[1].projected, area) ||
                    insideArea(pv[2].projected, area);
        if (!keep) {
            const double minX = std::min({pv[0].projected.x, pv[1].projected.x, pv[2].projected.x});
            const double maxX = std::max({pv[0].projected.x, pv[1].projected.x, pv[2].projected.x});
            const double minY = std::min({pv[0].projected.y, pv[1].projected.y, pv[2].projected.y});
            const double maxY = std::max({pv[0].projected.y, pv[1].projected.y, pv[2].projected.y});
            keep = minX < area.right && maxX >= area.left && minY < area.bottom && maxY >= area.top;
        }
        if (keep)
            out.push_back(piece);
    }
}

void Clipping::angleBox(std::vector<_t2DR>& outline, const _trect& area, std::vector<_trect>& rects)
{
    mappingTransform& from = mapper.forwardFrom;
    mappingTransform& to = mapper.forwardTo;

    // Outline to (pan, tilt upward, Z).
    const tTransformType targetType = to.type;
    to.type = kTransformDirection;
    for (_t2DR& p : outline) {
        mapper.transform(p);
        const double X = p.x, Y = p.y, Z = p.r;
        double pan, tilt;
        if (X == 0.0 && Z == 0.0) {
            pan = kPi / 2.0;
            tilt = Y > 0.0 ? -kPi / 2.0 : kPi / 2.0;
        } else {
            double alpha;
            if (X == 0.0) {
                alpha = Z > 0.0 ? kPi / 2.0 : 3.0 * kPi / 2.0;
            } else {
                alpha = std::atan2(Z, X);
                if (alpha < 0.0)
                    alpha += kTwoPi;
            }
            pan = kPi / 2.0 - alpha;
            if (pan < 0.0)
                pan += kTwoPi;
            tilt = -std::atan2(Y, std::sqrt(X * X + Z * Z));
        }
        p = {pan, tilt, Z};
    }
    to.type = targetType;

    // Walk the closed outline; an edge that jumps by more than half a turn
    // crosses the seam, and the points after it go into the other box.
    AngleBox boxes[2];
    int current = 0, crossings = 0, up = 0, down = 0;
    const size_t n = outline.size();
    for (size_t i = 0; i < n; ++i) {
        const double p1 = outline[i].x, t1 = outline[i].y;
        const double p2 = outline[(i + 1) % n].x, t2 = outline[(i + 1) % n].y;
        boxes[current].extend(p1, t1);
        if (std::fabs(p1 - p2) <= kPi)
            continue;
        ++crossings;
        const int other = 1 - current;
        double seamTilt;
        if (p2 > p1) {
            const double d = p1 - (p2 - kTwoPi);
            const double s = std::fabs(d) <= kSeamPanEpsilon ? 0.0 : (t1 - t2) / d;
            seamTilt = t1 - p1 * s;
            boxes[current].minPan = 0.0;
            boxes[other].maxPan = kTwoPi;
            ++up;
        } else {
            const double d = p2 - (p1 - kTwoPi);
            const double s = std::fabs(d) <= kSeamPanEpsilon ? 0.0 : (t2 - t1) / d;
            seamTilt = t2 - p2 * s;
            boxes[current].maxPan = kTwoPi;
            boxes[other].minPan = 0.0;
            ++down;
        }
        boxes[current].extendTilt(seamTilt);
        boxes[other].extendTilt(seamTilt);
        current = other;
    }
    if (crossings % 2 == 1) {
        // An outline that crosses the seam once encloses a pole.
        boxes[0].minPan = std::min(boxes[0].minPan, boxes[1].minPan);
        boxes[0].maxPan = std::max(boxes[0].maxPan, boxes[1].maxPan);
        boxes[0].extendTilt(boxes[1].minTilt);
        boxes[0].extendTilt(boxes[1].maxTilt);
        if (up >= down)
            boxes[0].maxTilt = kPi / 2.0;
        else
            boxes[0].minTilt = -kPi / 2.0;
        boxes[1] = AngleBox();
    }

    // The corners of each box, as directions, into output pixels.
    const tTransformType sourceType = from.type;
    from.type = kTransformDirection;
    for (const AngleBox& b : boxes) {
        if (!(b.maxPan > b.minPan && b.maxTilt > b.minTilt))
            continue;
        const double corners[4][2] = {
            {b.minPan, b.minTilt}, {b.maxPan, b.minTilt}, {b.minPan, b.maxTilt}, {b.maxPan, b.maxTilt}};
        std::vector<_t2DR> path(4);
        for (int i = 0; i < 4; ++i) {
            const double p = corners[i][0], t = corners[i][1];
            path[i] = {std::sin(p) * std::cos(t), -std::sin(t), std::cos(p) * std::cos(t)};
            mapper.transform(path[i]);
        }
        boundingBoxOfPath(path, area, rects);
    }
    from.type = sourceType;
}

bool Clipping::boundingBoxOfPath(const std::vector<_t2DR>& path, const _trect& area, std::vector<_trect>& rects)
{
    IntBox box{area.right + 1, area.bottom + 1, -1, -1};
    for (const _t2DR& p : path)
        box.extend(p.x, p.y);
    if (path.empty() || box.misses(area))
        return false;
    rects.push_back(box.grownWithin(area));
    return true;
}

} // namespace kvl::ZTRenderer
