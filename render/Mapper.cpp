/*
 * Converts pixel positions between a source picture and a target projection, in both directions. A
 * conversion has two stages: a pixel becomes a direction in homogeneous coordinates, then that
 * direction becomes a pixel on the other side, and each stage branches on its side's projection
 * type. The setters must run first: they copy the two descriptions and derive the steps and
 * offsets that the transforms only read, with separate pairs for forward and inverse. The row
 * version of the inverse does shared work once per row. Where the inverse finds no source, x is -1
 * and r is negative.
 */
#include "render/Mapper.h"

#include "core/ImageDistortion.h"

#include <algorithm>
#include <cmath>

namespace kvl::ZTRenderer {

namespace {
constexpr double kTwoPi = 2.0 * kPi;
// A cylinder's forward rows are held short of the poles (+-89.91 degrees).
constexpr double kCylinderTiltClamp = 1.5692255304681018;

struct Dir {
    double x, y, z, w;
};

// Multiplies without dividing by w; a caller whose matrix holds a perspective has to divide
// itself.
inline Dir apply(const tmatrix4x4& m, double x, double y, double z, double w)
{
    return {m.m[0][0] * x + m.m[0][1] * y + m.m[0][2] * z + m.m[0][3] * w,
            m.m[1][0] * x + m.m[1][1] * y + m.m[1][2] * z + m.m[1][3] * w,
            m.m[2][0] * x + m.m[2][1] * y + m.m[2][2] * z + m.m[2][3] * w,
            m.m[3][0] * x + m.m[3][1] * y + m.m[3][2] * z + m.m[3][3] * w};
}

// Pan is 0 along +z and grows towards +x, within one turn. For x = -1, z = 0 theta is 180 degrees,
// 90 - 180 gives -90, and the added turn makes it 270.
inline double panOf(double x, double z)
{
    double theta = std::atan2(z, x);
    if (theta < 0.0)
        theta += kTwoPi;
    double pan = kPi / 2.0 - theta;
    if (pan < 0.0)
        pan += kTwoPi;
    return pan;
}

inline double tiltOf(double x, double y, double z)
{
    // The zero vector also ends here and counts as straight down (-90 degrees), where atan2 would
    // have given 0.
    if (x == 0.0 && z == 0.0)
        return y > 0.0 ? kPi / 2.0 : -kPi / 2.0;
    return std::atan2(y, std::sqrt(x * x + z * z));
}

// The inverse of panOf and tiltOf; both sides must keep the same axes or the two mapping
// directions drift apart.
inline Dir fromAngles(double pan, double tilt)
{
    const double ce = std::cos(tilt);
    return {std::sin(pan) * ce, std::sin(tilt), std::cos(pan) * ce, 1.0};
}

inline bool isPlanar(tTransformType t) { return t == kTransformRectilinear || t == kTransformPlanarView; }

inline void noSource(_t2DR& p) { p = {-1.0, -1.0, -1.0}; }

// Inverse stage 2 for a planar source, after its matrix: a direction of the
// photo's frame to its pixel (lens applied). Shared by the general and the
// line paths.
inline bool projectIntoPhoto(const mappingTransform& F, const Dir& q, _t2DR& p)
{
    // Points behind the camera would project mirrored through the centre, and z = 0 would divide
    // by zero. The negated test rejects NaN too.
    if (!(q.z > 0.0)) {
        noSource(p);
        return false;
    }
    double u = F.focal * q.x / q.z;
    double v = F.focal * q.y / q.z;
    if (F.distortion) {
        _t2DR lens{u, v, 0.0};
        F.distortion->applyInverseLensTypeAndDistortion(lens, F);
        // A negative r is the lens's failure mark; it is passed on so that the caller can read it
        // from the point alone.
        if (lens.r < 0.0) {
            p = {-1.0, -1.0, lens.r};
            return false;
        }
        u = lens.x;
        v = lens.y;
        p.r = lens.r;
    } else {
        // Without a lens r is the distance from the centre scaled by invHalfDiagonal; with one,
        // the lens supplies r.
        p.r = std::sqrt(u * u + v * v) * F.invHalfDiagonal;
    }
    p.x = u + F.centre.x;
    p.y = v + F.centre.y;
    return true;
}

inline bool toPlanarSource(const mappingTransform& F, const Dir& d, _t2DR& p)
{
    return projectIntoPhoto(F, apply(F.matrix, d.x, d.y, d.z, d.w), p);
}

} // namespace

// Order: pan from, pan to, tilt from, tilt to. The radian tables come from their own constants, so
// changing the degree tables does not change them, and no mapping here reads the degree tables.
double Mapper::maxSphericalViewDeg[4] = {0.0, 360.0, -90.0, 90.0};
double Mapper::maxCylindricalViewDeg[4] = {0.0, 360.0, -70.0, 70.0};
const double Mapper::maxSphericalViewRad[4] = {kSphericalViewRad[0], kSphericalViewRad[1], kSphericalViewRad[2],
                                               kSphericalViewRad[3]};
const double Mapper::maxCylindricalViewRad[4] = {kCylindricalViewRad[0], kCylindricalViewRad[1],
                                                 kCylindricalViewRad[2], kCylindricalViewRad[3]};

// Only one direction is set up. A mapper built as inverse must not be used with transform() until
// the forward setters have run, and the other way round.
Mapper::Mapper(bool inverse, const mappingTransform& from, const mappingTransform& to)
{
    if (inverse) {
        setInverseSource(from);
        setInverseTarget(to);
    } else {
        setForwardSource(from);
        setForwardTarget(to);
    }
}

// A source reuses the range fields with other meanings: for a panoramic source tiltMin holds the
// centre's pan, tiltMax its tilt and panMin the angle per pixel. Passing a source through update()
// instead would read these as angular bounds.
void Mapper::prepareSource(mappingTransform& m)
{
    m.setCommonDerived();
    if (m.type == kTransformCylindrical || m.type == kTransformSpherical) {
        m.centrePan = m.tiltMin;
        m.centreTilt = m.tiltMax;
        m.angleStep = m.panMin;
        m.tanTerm = std::tan(m.tiltMax) * m.focal;
    } else if (m.type == kTransformLittlePlanet) {
        m.centrePan = m.tiltMin;
        m.centreTilt = m.tiltMax;
    }
}

// Here the range fields are real bounds in radians for panoramic targets. A full turn over 3600
// columns gives an angleStep of 0.1 degrees and a halfAngleStep of 0.05, which moves a column
// index to its pixel's centre. Width and height must not be 0.
void Mapper::update(mappingTransform& m, bool, bool)
{
    m.setCommonDerived();
    if (m.type == kTransformCylindrical || m.type == kTransformSpherical) {
        m.tgtPanMin = m.panMin;
        m.tgtPanMax = m.panMax;
        m.tgtTiltMin = m.tiltMin;
        m.tgtTiltMax = m.tiltMax;
        m.angleStep = (m.panMax - m.panMin) / m.width;
        m.halfAngleStep = m.angleStep / 2.0;
        m.tiltStep = (m.tiltMax - m.tiltMin) / m.height;
        m.halfTiltStep = m.tiltStep / 2.0;
        m.pixelsPerRadian = m.width / (m.panMax - m.panMin);
        // Shifts the tangent scale so that tiltMin falls at the top of the picture.
        m.tanTerm = -m.pixelsPerRadian * std::tan(m.tiltMin);
    } else if (m.type == kTransformLittlePlanet) {
        m.centrePan = m.tiltMin;
        m.centreTilt = m.tiltMax;
    }
}

void Mapper::setForwardSource(const mappingTransform& from)
{
    forwardFrom = from;
    prepareSource(forwardFrom);
}

void Mapper::setForwardTarget(const mappingTransform& to)
{
    forwardTo = to;
    update(forwardTo);
}

void Mapper::setInverseSource(const mappingTransform& from)
{
    inverseFrom = from;
    prepareSource(inverseFrom);
}

void Mapper::setInverseTarget(const mappingTransform& to)
{
    inverseTo = to;
    update(inverseTo);
}

// For a planar or flat source p.r is an input, used as the depth z of the pixel. For a planar
// target p is written even when the result is false because the depth is out of range.
bool Mapper::transform(_t2DR& p) const
{
    const mappingTransform& F = forwardFrom;
    const mappingTransform& T = forwardTo;

    // Stage 1: pixel of the source to a direction.
    Dir d;
    double dx = p.x - F.centre.x;
    double dy = p.y - F.centre.y;
    if (isPlanar(F.type)) {
        if (F.distortion)
            F.distortion->applyDistortionAndLensType(dx, dy, F, true);
        d = apply(F.matrix, dx, dy, p.r, 1.0);
    } else if (F.type == kTransformCylindrical || F.type == kTransformSpherical) {
        // inverseTransform undoes this rotation with the opposite signs; change both together.
        const double ca = std::cos(F.imageRotation), sa = std::sin(F.imageRotation);
        const double dxr = dx * ca - dy * sa;
        const double dyr = dx * sa + dy * ca;
        const double u = dxr * F.angleStep + F.centrePan;
        // Cylinder rows are linear in the tangent of the tilt, sphere rows in the tilt itself. In
        // both, dyr = 0 gives the centre's tilt.
        const double t = F.type == kTransformCylindrical ? std::atan((F.tanTerm - dyr) / F.focal)
                                                         : F.centreTilt - dyr * F.angleStep;
        const double f = F.focal;
        // This tilt runs against the direction's y axis, hence the minus; the inverse makes up for
        // it by adding the tilt where this stage subtracts.
        d = apply(F.matrix, f * std::sin(u) * std::cos(t), -f * std::sin(t), f * std::cos(u) * std::cos(t), 1.0);
    } else if (F.type == kTransformFlat) {
        const Dir q = apply(F.matrix, dx, dy, p.r, 1.0);
        d = {q.x + F.centre.x, q.y + F.centre.y, q.z, q.w};
    } else {
        d = {p.x, p.y, p.r, 1.0};
    }

    // Stage 2: direction to a pixel of the target.
    if (isPlanar(T.type)) {
        const Dir q = apply(T.matrix, d.x, d.y, d.z, d.w);
        // For a planar target tiltMin and tiltMax hold a depth range, compared with z before the
        // division by w.
        const bool inDepth = T.tiltMin <= q.z && q.z <= T.tiltMax;
        double x = q.x, y = q.y;
        // After the division, -1..1 spans the picture: with centre.x = 960, a quotient of 0.5
        // gives 480 and finally column 1440. A zero w leaves the raw values, to avoid dividing by
        // it.
        if (q.w != 0.0) {
            x = T.centre.x * q.x / q.w;
            y = T.centre.y * q.y / q.w;
        }
        if (T.distortion) {
            _t2DR lens{x, y, 0.0};
            T.distortion->applyInverseLensTypeAndDistortion(lens, T);
            if (lens.r < 0.0) {
                p = lens;
                p.x = -1.0;
                return false;
            }
            x = lens.x;
            y = lens.y;
            p.r = lens.r;
        } else {
            p.r = std::sqrt(x * x + y * y) * T.invHalfDiagonal;
        }
        p.x = x + T.centre.x;
        p.y = y + T.centre.y;
        return inDepth;
    }
    if (T.type == kTransformCylindrical || T.type == kTransformSpherical) {
        const double pan = panOf(d.x, d.z);
        double tilt = tiltOf(d.x, d.y, d.z);
        // With 3600 columns from pan 0, a pan of 90.05 degrees gives (90.05 - 0.05) / 0.1 = column
        // 900.
        p.x = (pan - T.tgtPanMin - T.halfAngleStep) / T.angleStep;
        if (T.type == kTransformCylindrical) {
            // The tangent has no bound at the poles; at the clamp it is about 637, which keeps the
            // row finite.
            tilt = std::clamp(tilt, -kCylinderTiltClamp, kCylinderTiltClamp);
            p.y = std::tan(tilt) * T.pixelsPerRadian - 0.5 + T.tanTerm;
        } else {
            p.y = (tilt - T.tgtTiltMin - T.halfTiltStep) / T.tiltStep;
        }
        return true;
    }
    if (T.type == kTransformFlat) {
        const Dir q = apply(T.matrix, d.x - T.centre.x, d.y - T.centre.y, d.z, d.w);
        p.x = q.x + T.centre.x;
        p.y = q.y + T.centre.y;
        return true;
    }
    // Types without a branch above, little planet among them, hand the direction on as the pixel.
    p = {d.x, d.y, d.z};
    return true;
}

// Each false return leaves x and y at -1 and r negative, so the line version can drop the result.
// On success r is the radius for planar and flat sources and 0 for panoramic ones.
bool Mapper::inverseTransform(_t2DR& p) const
{
    const mappingTransform& T = inverseTo;
    const mappingTransform& F = inverseFrom;

    // Stage 1: pixel of the output to a direction.
    Dir d;
    double x = p.x, y = p.y;
    if (isPlanar(T.type)) {
        if (T.distortion)
            T.distortion->applyDistortionAndLensType(x, y, T, false);
        // For a planar output panMin and panMax are the horizontal and vertical projection scales,
        // not angles. With width 1000, x = 750 and panMin = 2, a is 0.5 / 2 = 0.25.
        const double a = (2.0 * x / T.width - 1.0) / T.panMin;
        const double b = (2.0 * y / T.height - 1.0) / T.panMax;
        const Dir q = apply(T.matrix, a, b, 1.0, 1.0);
        // w is reset to 1 here, while the line version carries it through its combined matrix. The
        // two agree as long as T.matrix yields w = 1 or F.matrix does not use w.
        d = {q.x, q.y, q.z, 1.0};
    } else if (T.type == kTransformCylindrical || T.type == kTransformSpherical) {
        const double pan = x * T.angleStep + T.tgtPanMin + T.halfAngleStep;
        const double tilt = T.type == kTransformCylindrical
                                ? std::atan((y - T.tanTerm) / T.pixelsPerRadian)
                                : y * T.tiltStep + T.tgtTiltMin + T.halfTiltStep;
        // The pan's upper limit is excluded, so the seam of a full turn belongs to one side only;
        // both tilt limits are included, which keeps the poles.
        if (!(T.limits[0] <= pan && pan < T.limits[1] && T.limits[2] <= tilt && tilt <= T.limits[3])) {
            noSource(p);
            return false;
        }
        d = fromAngles(pan, tilt);
        if (T.type == kTransformSpherical && !T.directTarget)
            d = apply(T.matrix, d.x, d.y, d.z, 1.0);
    } else if (T.type == kTransformLittlePlanet) {
        // Inverse stereographic projection. panMin is the zoom, and the added 0.02 keeps the
        // radius above zero at zoom 0. Dividing by the longer side preserves the aspect. c is the
        // angle from the view's centre: zoom 20 gives R = 0.1, and rho = 0.2 is then 90 degrees
        // away.
        const double s = T.panMin;
        const double R = s / 250.0 + 0.02;
        const double scale = std::max(T.width, T.height);
        const double nx = (x - T.centre.x) / scale;
        const double ny = (y - T.centre.y) / scale;
        const double rho = std::sqrt(nx * nx + ny * ny);
        const double c = 2.0 * std::atan2(rho, 2.0 * R);
        // At the exact centre rho and ny are 0; the floor turns 0 / 0 into 0, so the latitude
        // becomes -L.
        const double rhoSafe = std::max(rho, 1e-7);
        const double L = T.centreTilt, P = T.centrePan;
        const double lat = std::asin(std::sin(-L) * std::cos(c) + ny * std::sin(c) * std::cos(L) / rhoSafe);
        double den = rhoSafe * std::cos(L) * std::cos(c) - ny * std::sin(-L) * std::sin(c);
        if (std::fabs(den) < 1e-7)
            den = 1e-7;
        const double l1 = std::atan2(nx * std::sin(c), den) + P + kPi;
        // Both cases equal -l1 up to a full turn, so the direction's pan is l1: the picture's
        // centre looks at P plus half a turn.
        const double lon = l1 > kPi ? kTwoPi - l1 : -l1;
        d = {-std::sin(lon) * std::cos(lat), std::sin(lat), std::cos(lon) * std::cos(lat), 1.0};
    } else if (T.type == kTransformFlat) {
        const Dir q = apply(T.matrix, x - T.centre.x, y - T.centre.y, 0.0, 1.0);
        d = {q.x + T.centre.x, q.y + T.centre.y, q.z, q.w};
    } else {
        d = {x, y, p.r, 1.0};
    }

    // Stage 2: direction to a pixel of the source.
    if (isPlanar(F.type))
        return toPlanarSource(F, d, p);
    if (F.type == kTransformCylindrical || F.type == kTransformSpherical) {
        const Dir q = apply(F.matrix, d.x, d.y, d.z, d.w);
        const double tilt = tiltOf(q.x, q.y, q.z);
        // A panoramic source spans at most one turn about its centre: the
        // pan is taken within half a turn of it, so that the part of a source
        // on the far side of pan 0 lands on its own columns (and not one
        // turn beyond them, where only a wrapping sampler would find it).
        double rel = panOf(q.x, q.z) - F.centrePan;
        // Brings the difference into -180..180 degrees. With the centre at 10 and a pan of 350,
        // 340 becomes -20, which is left of the centre.
        rel -= kTwoPi * std::floor((rel + kPi) / kTwoPi);
        const double du = rel / F.angleStep;
        const double dv = F.type == kTransformCylindrical ? F.tanTerm + F.focal * std::tan(tilt)
                                                          : (tilt + F.centreTilt) / F.angleStep;
        const double ca = std::cos(F.imageRotation), sa = std::sin(F.imageRotation);
        double dx = du * ca + dv * sa;
        double dy = -du * sa + dv * ca;
        if (F.distortion) {
            _t2DR lens{dx, dy, 0.0};
            F.distortion->applyInverseLensTypeAndDistortion(lens, F);
            if (lens.r < 0.0) {
                p = {-1.0, -1.0, lens.r};
                return false;
            }
            dx = lens.x;
            dy = lens.y;
        }
        p = {dx + F.centre.x, dy + F.centre.y, 0.0};
        return true;
    }
    if (F.type == kTransformFlat) {
        const Dir q = apply(F.matrix, d.x - F.centre.x, d.y - F.centre.y, d.z, d.w);
        p.r = std::sqrt(q.x * q.x + q.y * q.y) * F.invHalfDiagonal;
        p.x = q.x + F.centre.x;
        p.y = q.y + F.centre.y;
        return true;
    }
    p = {d.x, d.y, d.z};
    return true;
}

// The buffer is indexed by the absolute column, so it must reach x1 - 1 even when x0 is large.
// With a step of 4 over 0..10, columns 0, 4 and 8 are computed and the rest keep the mark set
// here.
void Mapper::inverseTransformLine(_t2DR* buffer, int x0, int x1, int step, int y) const
{
    if (x0 >= x1)
        return;
    if (step < 1)
        step = 1;
    if (step >= 2)
        for (int x = x0; x < x1; ++x) {
            buffer[x].x = -1.0;
            buffer[x].r = -1.0;
        }

    const mappingTransform& T = inverseTo;
    const mappingTransform& F = inverseFrom;
    // Photos (planar sources exactly of type 1) into planar, cylindrical or
    // spherical outputs are the renderer's common cases: the row's work is
    // done once, and no per-pixel dispatch on the two types is left.
    if (F.type == kTransformRectilinear && T.type == kTransformRectilinear) {
        // One product replaces two matrix applications per pixel; the order matters, the output's
        // matrix acting first.
        const tmatrix4x4 C = F.matrix * T.matrix;
        for (int x = x0; x < x1; x += step) {
            double px = x, py = y;
            if (T.distortion)
                T.distortion->applyDistortionAndLensType(px, py, T, false);
            const double a = (2.0 * px / T.width - 1.0) / T.panMin;
            const double b = (2.0 * py / T.height - 1.0) / T.panMax;
            // C already holds the source's matrix: only the projection is left.
            projectIntoPhoto(F, apply(C, a, b, 1.0, 1.0), buffer[x]);
        }
        return;
    }
    // The tilt is constant along a row, so its sine and cosine are taken once. This path checks
    // fixed bounds and uses neither T.limits nor T.matrix.
    if (F.type == kTransformRectilinear && (T.type == kTransformSpherical || T.type == kTransformCylindrical)) {
        double tilt, tiltLimit;
        if (T.type == kTransformSpherical) {
            tilt = y * T.tiltStep + T.tgtTiltMin + T.halfTiltStep;
            tiltLimit = kPi / 2.0;
        } else {
            // The same angle as in inverseTransform, since pixelsPerRadian is 1 / angleStep and
            // tanTerm holds the tangent of tiltMin.
            tilt = std::atan(y * T.angleStep + std::tan(T.tgtTiltMin));
            tiltLimit = kCylindricalViewRad[3];
        }
        if (!(tilt >= -tiltLimit && tilt <= tiltLimit)) {
            for (int x = x0; x < x1; x += step)
                noSource(buffer[x]);
            return;
        }
        const double se = std::sin(tilt), ce = std::cos(tilt);
        for (int x = x0; x < x1; x += step) {
            const double pan = x * T.angleStep + T.tgtPanMin + T.halfAngleStep;
            // Columns outside a single turn get no source, so an output wider than 360 degrees
            // does not repeat the photo.
            if (!(pan >= 0.0 && pan < kTwoPi)) {
                noSource(buffer[x]);
                continue;
            }
            toPlanarSource(F, {std::sin(pan) * ce, se, std::cos(pan) * ce, 1.0}, buffer[x]);
        }
        return;
    }

    for (int x = x0; x < x1; x += step) {
        // r goes in with the position because an output type without its own branch uses it as z.
        _t2DR p{double(x), double(y), buffer[x].r};
        inverseTransform(p);
        buffer[x] = p;
    }
}

} // namespace kvl::ZTRenderer
