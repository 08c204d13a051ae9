/*
 * Builds the rotation, translation and projection matrices of a viewing camera and clips segments
 * to its viewport and depth range. The world and camera transforms each come with an inverse that
 * reverses the factor order and the signs. getMapping leads from directions into the view,
 * getViewMapping leads back, and pixelToDirection hands the latter to a Mapper to turn a pixel
 * into a unit vector. Both mappings are rebuilt from the record on each call, with degrees
 * converted to radians on the way.
 */
#include "core/VirtualCamera.h"

#include "render/Mapper.h"

#include <algorithm>
#include <cmath>

namespace kvl {

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kDegToRad = kPi / 180.0;
// Segments shorter than this after clipping are not worth drawing.
constexpr double kMinClippedLength = 0.01;

tP4D origin() { return {0.0, 0.0, 0.0, 1.0}; }

// x brought into [0, period) by whole periods.
double wrapInto(double x, double period)
{
    double r = std::fmod(x, period);
    if (r < 0.0)
        r += period;
    // A tiny negative remainder plus the period can round to the period itself, as -1e-20 + 360
    // does; returning 0 keeps the range half-open.
    return r >= period ? 0.0 : r;
}
} // namespace

// A positive a takes forward (0, 0, 1) to (0, -sin a, cos a), which is upwards because y points
// down.
tmatrix4x4 rotationX(double a)
{
    tmatrix4x4 r = identity4x4();
    const double c = std::cos(a), s = std::sin(a);
    r.m[1][1] = c;
    r.m[1][2] = -s;
    r.m[2][1] = s;
    r.m[2][2] = c;
    return r;
}

tmatrix4x4 rotationY(double a)
{
    tmatrix4x4 r = identity4x4();
    const double c = std::cos(a), s = std::sin(a);
    r.m[0][0] = c;
    r.m[0][2] = s;
    r.m[2][0] = -s;
    r.m[2][2] = c;
    return r;
}

tmatrix4x4 rotationZ(double a)
{
    tmatrix4x4 r = identity4x4();
    const double c = std::cos(a), s = std::sin(a);
    r.m[0][0] = c;
    r.m[0][1] = -s;
    r.m[1][0] = s;
    r.m[1][1] = c;
    return r;
}

tmatrix4x4 translation(double x, double y, double z)
{
    tmatrix4x4 r = identity4x4();
    r.m[0][3] = x;
    r.m[1][3] = y;
    r.m[2][3] = z;
    return r;
}

tmatrix4x4 VirtualCamera::getWorldTransform(const tP4D* p, double yaw, double pitch, double roll)
{
    const tP4D o = p ? *p : origin();
    return rotationY(yaw) * rotationX(pitch) * rotationZ(roll) * translation(o.x, o.y, o.z);
}

tmatrix4x4 VirtualCamera::getInverseWorldTransform(const tP4D* p, double yaw, double pitch, double roll)
{
    const tP4D o = p ? *p : origin();
    return translation(-o.x, -o.y, -o.z) * rotationZ(-roll) * rotationX(-pitch) * rotationY(-yaw);
}

// Undoes roll first, then yaw, then pitch, whereas getInverseWorldTransform undoes roll last.
// Without a position the two agree when roll is 0; otherwise they must not be exchanged.
tmatrix4x4 VirtualCamera::getCameraTransform(const tP4D* p, double yaw, double pitch, double roll)
{
    const tP4D o = p ? *p : origin();
    return rotationX(-pitch) * rotationY(-yaw) * rotationZ(-roll) * translation(-o.x, -o.y, -o.z);
}

tmatrix4x4 VirtualCamera::getInverseCameraTransform(const tP4D* p, double yaw, double pitch, double roll)
{
    const tP4D o = p ? *p : origin();
    return translation(o.x, o.y, o.z) * rotationZ(roll) * rotationY(yaw) * rotationX(pitch);
}

void VirtualCamera::getWorldAngles(const tmatrix4x4* m, double* yaw, double* pitch, double* roll)
{
    // In Ry x Rx x Rz the third column is (sin yaw cos pitch, -sin pitch, cos yaw cos pitch) and
    // the second row starts with cos pitch sin roll, cos pitch cos roll, so cos pitch cancels in
    // both atan2 calls. The clamp keeps a rounding excess from turning asin into NaN.
    const auto& a = m->m;
    *yaw = std::atan2(a[0][2], a[2][2]);
    *pitch = std::asin(std::clamp(-a[1][2], -1.0, 1.0));
    *roll = std::atan2(a[1][0], a[1][1]);
    if (*yaw < 0.0)
        *yaw += 2.0 * kPi;
    if (*roll < 0.0)
        *roll += 2.0 * kPi;
}

void VirtualCamera::normalizeYPR_deg(double* yaw, double* pitch, double* roll)
{
    *pitch = wrapInto(*pitch + 180.0, 360.0) - 180.0;
    // Beyond the vertical, the same orientation is reached by facing the other way upside down:
    // pitch 100, yaw 30, roll 0 ends as pitch 80, yaw 210, roll 180. After this branch pitch lies
    // in [-90, 0], so the next one cannot apply as well.
    if (*pitch < -90.0) {
        *yaw -= 180.0;
        *roll += 180.0;
        *pitch = -180.0 - *pitch;
    }
    if (*pitch > 90.0) {
        *yaw -= 180.0;
        *roll += 180.0;
        *pitch = 180.0 - *pitch;
    }
    *yaw = wrapInto(*yaw, 360.0);
    *roll = wrapInto(*roll, 360.0);
}

bool VirtualCamera::clipLine(_tpointd& p1, _tpointd& p2, int width, int height)
{
    if ((p1.x < 0 && p2.x < 0) || (p1.y < 0 && p2.y < 0) || (p1.x >= width && p2.x >= width) ||
        (p1.y >= height && p2.y >= height))
        return false;

    const double m = width - 1;
    // The slope is taken once from the uncut segment, so that moving the first end does not bend
    // the line for the second. With width 100, (-10, 0) to (10, 20) has slope 1 and its first end
    // moves to (0, 10).
    const double k = std::fabs(p2.x - p1.x) > 1e-5 ? (p2.y - p1.y) / (p2.x - p1.x) : 1000.0 * height;
    for (_tpointd* p : {&p1, &p2}) {
        if (p->x < 0) {
            p->y -= p->x * k;
            p->x = 0;
        } else if (p->x >= width) {
            p->y -= (p->x - m) * k;
            p->x = m;
        }
    }
    if ((p1.y < 0 && p2.y < 0) || (p1.x >= width && p2.x >= width) || (p1.y >= height && p2.y >= height))
        return false;

    const double n = height - 1;
    const double s = std::fabs(p2.y - p1.y) > 1e-5 ? (p2.x - p1.x) / (p2.y - p1.y) : 1000.0 * width;
    for (_tpointd* p : {&p1, &p2}) {
        if (p->y < 0) {
            p->x -= p->y * s;
            p->y = 0;
        } else if (p->y >= height) {
            p->x -= (p->y - n) * s;
            p->y = n;
        }
    }
    // The y pass shifts x again, and the x pass skips an end between width - 1 and width, so both
    // ends are brought into 0..m here.
    p1.x = std::clamp(p1.x, 0.0, m);
    p2.x = std::clamp(p2.x, 0.0, m);
    return std::hypot(p2.x - p1.x, p2.y - p1.y) >= kMinClippedLength;
}

bool VirtualCamera::clipLine3D(tP4D& p1, tP4D& p2) const
{
    if ((p1.z <= nearClip && p2.z <= nearClip) || (p1.z >= farClip && p2.z >= farClip))
        return false;
    // Moves one end along the segment onto the plane: with the plane at z = 1, (0, 0, 0) to (4, 0,
    // 4) gives t = 0.25 and the point (1, 0, 1). The moved end's w is set to the plane's depth
    // too.
    auto cut = [](tP4D& a, tP4D& b, double plane, bool moveFirst) {
        const double dz = b.z - a.z;
        const double t = std::fabs(dz) <= 1e-6 ? 1e7 : (plane - a.z) / dz;
        tP4D& target = moveFirst ? a : b;
        const double x = a.x + t * (b.x - a.x);
        const double y = a.y + t * (b.y - a.y);
        target = {x, y, plane, plane};
    };
    if (p1.z < nearClip && p2.z > nearClip)
        cut(p1, p2, nearClip, true);
    else if (p2.z < nearClip && p1.z > nearClip)
        cut(p1, p2, nearClip, false);
    if (p1.z > farClip && p2.z < farClip)
        cut(p1, p2, farClip, true);
    else if (p2.z > farClip && p1.z < farClip)
        cut(p1, p2, farClip, false);
    return true;
}

ZTRenderer::mappingTransform VirtualCamera::getMapping(int width, int height, bool withoutRotation) const
{
    const double W = width, H = height;
    const double t = std::tan(fov * kDegToRad / 2.0);
    const tmatrix4x4 camera = withoutRotation
                                  ? identity4x4()
                                  : getCameraTransform(nullptr, yaw * kDegToRad, pitch * kDegToRad, roll * kDegToRad);
    tmatrix4x4 perspective = identity4x4();
    // The last row makes w the depth z, and the depth row sends near to -1 and far to 1 after the
    // division: near 1 and far 3 give 2z - 3, so z = 1 yields -1/1 and z = 3 yields 3/3. The
    // vertical scale carries the aspect ratio, so pixels stay square.
    perspective.m[0][0] = 1.0 / t;
    perspective.m[1][1] = W / (H * t);
    perspective.m[2][2] = (farClip + nearClip) / (farClip - nearClip);
    perspective.m[2][3] = -2.0 * farClip * nearClip / (farClip - nearClip);
    perspective.m[3][2] = 1.0;
    perspective.m[3][3] = 0.0;

    ZTRenderer::mappingTransform m;
    m.width = W;
    m.height = H;
    m.focal = W / (2.0 * t);
    m.tiltMin = nearClip;
    m.tiltMax = farClip;
    m.matrix = perspective * camera;
    m.type = kTransformRectilinear;
    m.setLimits(ZTRenderer::kSphericalViewRad);
    m.setCommonDerived();
    return m;
}

ZTRenderer::mappingTransform VirtualCamera::getViewMapping(int width, int height) const
{
    const double W = width, H = height;
    const double t = std::tan(fov * kDegToRad / 2.0);
    ZTRenderer::mappingTransform m;
    m.width = W;
    m.height = H;
    m.focal = W / (2.0 * t);
    m.panMin = 1.0 / t;         // horizontal projection scale
    m.panMax = W / (H * t);     // vertical projection scale
    m.matrix = getInverseCameraTransform(nullptr, yaw * kDegToRad, pitch * kDegToRad, roll * kDegToRad);
    m.type = kTransformRectilinear;
    m.setCommonDerived();
    return m;
}

// Needs viewWidth and viewHeight filled in, since the mapping is built from them. The mapper
// overwrites p with the direction, its z in p.r; a zero vector is returned undivided.
tP4D VirtualCamera::pixelToDirection(const _tpointd& point) const
{
    const ZTRenderer::Mapper mapper(true, ZTRenderer::mappingTransform(), getViewMapping(viewWidth, viewHeight));
    _t2DR p{point.x, point.y, 0.0};
    mapper.inverseTransform(p);
    tP4D d{p.x, p.y, p.r, 0.0};
    const double len = length3(d);
    if (len > 0.0) {
        d.x /= len;
        d.y /= len;
        d.z /= len;
    }
    return d;
}

} // namespace kvl
